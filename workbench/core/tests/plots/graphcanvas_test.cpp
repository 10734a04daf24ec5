// Drawing a graph description on a canvas: what each presentation becomes,
// null values left out, annotations in front, text sizes and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "graphsample.h"
#include "tarv/plots/graphcanvas.h"
#include "tarv/plots/graphchart.h"

namespace {

using tarv::TAnnotationKind;
using tarv::TCanvasPoint;
using tarv::TChartLine;
using tarv::TGraphDescription;
using tarv::TSeriesKind;

constexpr double N = tarv::GraphNullValue;

// Every drawing call with the canvas state it was made in.
struct Op {
  enum Kind { kline, krect, ktext, kpoly } kind = kline;
  tarv::TCanvasPen pen;
  std::optional<tarv::TColor> brush;
  tarv::TCanvasFont font;
  tarv::TColor textcolor = 0;
  bool clipped = false;
  std::vector<TCanvasPoint> points;  // a rectangle: top-left, bottom-right
  std::string text;
  tarv::THAlign h = tarv::THAlign::Left;
  tarv::TVAlign v = tarv::TVAlign::Top;
};

class Recorder final : public tarv::TGraphCanvas {
 public:
  std::vector<Op> ops;
  int clips = 0, unclips = 0;

  void SetPen(const tarv::TCanvasPen& p) override { pen_ = p; }
  void SetBrush(std::optional<tarv::TColor> c) override { brush_ = c; }
  void SetFont(const tarv::TCanvasFont& f) override { font_ = f; }
  void SetTextColor(tarv::TColor c) override { textcolor_ = c; }
  void Polyline(const std::vector<TCanvasPoint>& p) override { push(Op::kline).points = p; }
  void Rectangle(int l, int t, int r, int b) override { push(Op::krect).points = {{l, t}, {r, b}}; }
  void Polygon(const std::vector<TCanvasPoint>& p) override { push(Op::kpoly).points = p; }
  void Text(int x, int y, std::string_view s, tarv::THAlign h, tarv::TVAlign v) override {
    Op& o = push(Op::ktext);
    o.points = {{x, y}};
    o.text = std::string(s);
    o.h = h;
    o.v = v;
  }
  void Clip(int, int, int, int) override {
    ++clips;
    clipped_ = true;
  }
  void Unclip() override {
    ++unclips;
    clipped_ = false;
  }

  std::vector<const Op*> texts(const std::string& s) const {
    std::vector<const Op*> out;
    for (const Op& o : ops) {
      if (o.kind == Op::ktext && o.text == s) out.push_back(&o);
    }
    return out;
  }
  // The index of the first drawing call that matches.
  template <class F>
  std::ptrdiff_t first(F f) const {
    const auto it = std::find_if(ops.begin(), ops.end(), f);
    return it == ops.end() ? -1 : it - ops.begin();
  }

 private:
  Op& push(Op::Kind k) {
    Op o;
    o.kind = k;
    o.pen = pen_;
    o.brush = brush_;
    o.font = font_;
    o.textcolor = textcolor_;
    o.clipped = clipped_;
    ops.push_back(std::move(o));
    return ops.back();
  }
  tarv::TCanvasPen pen_;
  std::optional<tarv::TColor> brush_;
  tarv::TCanvasFont font_;
  tarv::TColor textcolor_ = 0;
  bool clipped_ = false;
};

// A small graph: x 0..4, y 0..100, no annotations.
TGraphDescription small() {
  TGraphDescription g;
  g.TitleFont = g.LabelFont = "Arial";
  g.DeskColor = 0xC0C0C0;
  g.BackColor = 0xFFFFFF;
  g.XAxis = {0, 4, 1, "", false};
  g.YAxis = {0, 100, 20, "Runoff (mm)", true};
  return g;
}

tarv::TGraphSeries series(TSeriesKind k, tarv::TColor c, std::vector<double> x, std::vector<double> y) {
  tarv::TGraphSeries s;
  s.Kind = k;
  s.Color = c;
  if (k != TSeriesKind::HighLowBar) s.Line = TChartLine::MediumSolid;
  s.X = std::move(x);
  s.Y = std::move(y);
  return s;
}

// ---- Series ----------------------------------------------------------------------------------

TEST(GraphCanvas, StepLineLevelsThenRisersAndBreaksAtNulls) {
  TGraphDescription g = small();
  g.Series.push_back(series(TSeriesKind::StepLine, 0x0000FF, {0, 1, 2, 3, 4}, {10, 20, N, 40, 50}));
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  std::vector<const Op*> lines;
  for (const Op& o : r.ops) {
    if (o.kind == Op::kline && o.pen.Color == 0x0000FF) lines.push_back(&o);
  }
  // Points 0-1 make one step, and point 1, the last before the missing
  // point 2, keeps its own level up to x 2; points 3-4 another step.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->points, (std::vector<TCanvasPoint>{
                                  {l.PX(0), l.PY(10)}, {l.PX(1), l.PY(10)}, {l.PX(1), l.PY(20)}, {l.PX(2), l.PY(20)}}));
  EXPECT_EQ(lines[1]->points,
            (std::vector<TCanvasPoint>{{l.PX(3), l.PY(40)}, {l.PX(4), l.PY(40)}, {l.PX(4), l.PY(50)}}));
  EXPECT_TRUE(lines[0]->clipped);
  // Medium is two units per 500 of height.
  EXPECT_EQ(lines[0]->pen.Width, 2);
  EXPECT_EQ(l.Pen(0, TChartLine::MediumSolid).Width, 2);
  EXPECT_EQ(tarv::GraphLayout(g, 1300, 1000).Pen(0, TChartLine::MediumSolid).Width, 4);
  EXPECT_EQ(tarv::GraphLayout(g, 1300, 1000).Pen(0, TChartLine::Dot).Width, 1);
}

TEST(GraphCanvas, BarsSpanTheirPairAndAreDrawnBehindLinesAndMarks) {
  TGraphDescription g = small();
  g.BarWidth = 0.9;
  g.Series.push_back(series(TSeriesKind::StepLine, 0x000001, {0, 1, 2}, {50, 60, 70}));
  g.Series.push_back(series(TSeriesKind::HighLowBar, 0x00A000, {0.5, 1.5, 2.5}, {20, N, 30}));
  g.Series.push_back(series(TSeriesKind::HighLowBar, 0x00A000, {0.5, 1.5, 2.5}, {40, 45, 35}));
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F0, {0.3, 1.3, N}, {90, N, 90}));
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F0, {0.3, 1.3, N}, {5, 5, 5}));
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F1, {0.3, 1.3, N}, {50, 50, 50}));
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);

  std::vector<const Op*> bars;
  for (const Op& o : r.ops) {
    if (o.kind == Op::krect && o.brush == 0x00A000) bars.push_back(&o);
  }
  // The middle period's lower end is missing: two bars, filled, no outline.
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[0]->points, (std::vector<TCanvasPoint>{{l.PX(0.05), l.PY(40)}, {l.PX(0.95), l.PY(20)}}));
  EXPECT_EQ(bars[1]->points, (std::vector<TCanvasPoint>{{l.PX(2.05), l.PY(35)}, {l.PX(2.95), l.PY(30)}}));
  EXPECT_FALSE(bars[0]->pen.Visible);

  // High-low-close: the first period has its bar and its close tick, the
  // second (no high) only its tick, the third (no x) nothing.
  std::vector<const Op*> marks, ticks;
  for (const Op& o : r.ops) {
    if (o.kind == Op::kline && o.pen.Color == 0x0000F0) marks.push_back(&o);
    if (o.kind == Op::kline && o.pen.Color == 0x0000F1) ticks.push_back(&o);
  }
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0]->points, (std::vector<TCanvasPoint>{{l.PX(0.3), l.PY(5)}, {l.PX(0.3), l.PY(90)}}));
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[1]->points, (std::vector<TCanvasPoint>{{l.PX(1.3), l.PY(50)}, {l.PX(1.5), l.PY(50)}}));

  // Bars behind the marks, the marks behind the step line.
  const auto bar = r.first([](const Op& o) { return o.kind == Op::krect && o.brush == 0x00A000; });
  const auto mark = r.first([](const Op& o) { return o.kind == Op::kline && o.pen.Color == 0x0000F0; });
  const auto step = r.first([](const Op& o) { return o.kind == Op::kline && o.pen.Color == 0x000001; });
  EXPECT_LT(bar, mark);
  EXPECT_LT(mark, step);
}

// ---- Presentations ------------------------------------------------------------------------------

// What a series' drawing calls in its colour are: lines, squares, polygons.
struct Drawn {
  std::vector<std::vector<TCanvasPoint>> lines, squares, polygons;
};

Drawn drawnin(const Recorder& r, tarv::TColor c) {
  Drawn d;
  for (const Op& o : r.ops) {
    if (o.kind == Op::kline && o.pen.Color == c) d.lines.push_back(o.points);
    if (o.kind == Op::krect && o.brush == c) d.squares.push_back(o.points);
    if (o.kind == Op::kpoly && o.brush == c) d.polygons.push_back(o.points);
  }
  return d;
}

TEST(GraphCanvas, EachPresentationOfAStepLineShowsItsLevelsAtTheMiddleOfTheirSteps) {
  using M = tarv::TPlotMethod;
  constexpr tarv::TColor C = 0x0000FF;
  // Levels 10 and 20 over periods 0 and 1, none over 2, 40 over 3; the last
  // point only closes the step.
  TGraphDescription g = small();
  g.Series.push_back(series(TSeriesKind::StepLine, C, {0, 1, 2, 3, 4}, {10, 20, N, 40, 50}));
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  const TCanvasPoint a{l.PX(0.5), l.PY(10)}, b{l.PX(1.5), l.PY(20)}, lone{l.PX(3.5), l.PY(40)};
  const auto square = [&](TCanvasPoint p) {
    const int h = std::max(2, static_cast<int>(std::lround(0.25 * l.BaseText)));
    return std::vector<TCanvasPoint>{{p.X - h, p.Y - h}, {p.X + h + 1, p.Y + h + 1}};
  };

  Recorder asbuilt;
  tarv::DrawGraph(g, asbuilt, 750, 500);
  const Drawn steps = drawnin(asbuilt, C);

  struct Case {
    std::optional<M> method;
    std::size_t lines, squares, polygons;
  };
  // A level without neighbours (3) is a square in every presentation that
  // joins points.
  const std::vector<Case> cases{
      {M::Line, 1, 1, 0},   {M::Point, 0, 3, 0},  {M::PointsPlusLine, 1, 3, 0}, {M::PointsPlusSpline, 1, 3, 0},
      {M::Ribbon, 0, 1, 1}, {M::Spline, 1, 1, 0},
  };
  for (const Case& c : cases) {
    g.Series[0].Method = c.method;
    Recorder r;
    tarv::DrawGraph(g, r, 750, 500);
    const Drawn d = drawnin(r, C);
    const std::string name(tarv::PlotMethodName(*c.method));
    ASSERT_EQ(d.lines.size(), c.lines) << name;
    EXPECT_EQ(d.squares.size(), c.squares) << name;
    ASSERT_EQ(d.polygons.size(), c.polygons) << name;
    if (c.lines == 1) {
      EXPECT_EQ(d.lines[0].front(), a) << name;
      EXPECT_EQ(d.lines[0].back(), b) << name;
    }
    EXPECT_EQ(d.squares.back(), square(lone)) << name;
    if (c.squares == 3) {
      EXPECT_EQ(d.squares[0], square(a)) << name;
    }
    if (c.polygons == 1) {
      // The band from a to b and back, raised to the right.
      ASSERT_EQ(d.polygons[0].size(), 4u);
      EXPECT_EQ(d.polygons[0][0], a);
      EXPECT_EQ(d.polygons[0][1], b);
      EXPECT_EQ(d.polygons[0][2].X - b.X, b.Y - d.polygons[0][2].Y);
      EXPECT_GT(d.polygons[0][2].X, b.X);
    }
  }
  // Line: straight; Spline: through more points on the way.
  g.Series[0].Method = M::Line;
  Recorder line;
  tarv::DrawGraph(g, line, 750, 500);
  EXPECT_EQ(drawnin(line, C).lines[0], (std::vector<TCanvasPoint>{a, b}));

  // Step, and the presentations that are not offered, draw the step line as
  // built.
  for (const M m : {M::Step, M::Area, M::Bar, M::BestFitCurve, M::BestFitLine}) {
    g.Series[0].Method = m;
    Recorder r;
    tarv::DrawGraph(g, r, 750, 500);
    const Drawn d = drawnin(r, C);
    EXPECT_EQ(d.lines, steps.lines) << tarv::PlotMethodName(m);
    EXPECT_TRUE(d.squares.empty() && d.polygons.empty()) << tarv::PlotMethodName(m);
  }
}

TEST(GraphCanvas, ASplinePassesThroughEveryPointSmoothly) {
  // A zig-zag (the tangents flatten at the turns) and monotone runs whose
  // slopes differ widely from piece to piece (the tangents are limited, or
  // the curve swings past the small steps beside the steep one).
  struct Case {
    const char* name;
    std::vector<double> xs, ys;
  };
  const std::vector<Case> cases{
      {"zig-zag", {0.5, 1.5, 2.5, 3.5}, {10, 80, 30, 60}},
      {"rising, steep in the middle", {0.5, 1.5, 2.5, 3.5}, {10, 11, 80, 81}},
      {"falling, steep in the middle", {0.5, 1.5, 2.5, 3.5}, {81, 80, 11, 10}},
      {"rising, uneven steps", {0.25, 0.5, 3.0, 3.75}, {10, 12, 90, 91}},
      // Flat at the turn, then a tangent five times the small rise's slope.
      {"a turn, then a small rise before a steep one", {0.5, 1.5, 2.5, 3.5}, {90, 10, 18, 90}},
  };
  for (const Case& c : cases) {
    TGraphDescription g = small();
    g.Series.push_back(series(TSeriesKind::HighLowClose, 0x00FF00, c.xs, c.ys));
    g.Series[0].Method = tarv::TPlotMethod::Spline;
    Recorder r;
    tarv::DrawGraph(g, r, 750, 500);
    const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
    const Drawn d = drawnin(r, 0x00FF00);
    ASSERT_EQ(d.lines.size(), 1u) << c.name;
    const auto& curve = d.lines[0];
    for (std::size_t k = 0; k < c.xs.size(); ++k) {
      EXPECT_NE(std::find(curve.begin(), curve.end(), TCanvasPoint{l.PX(c.xs[k]), l.PY(c.ys[k])}), curve.end())
          << c.name << ": " << c.xs[k];
    }
    // Eight pieces between two points, from left to right, never beyond the
    // two points' values (no overshoot below the dry month).
    EXPECT_GE(curve.size(), 20u) << c.name;
    EXPECT_TRUE(std::is_sorted(curve.begin(), curve.end(), [](auto p, auto q) { return p.X < q.X; })) << c.name;
    for (const TCanvasPoint& p : curve) {
      const auto k = static_cast<std::size_t>(
          std::upper_bound(c.xs.begin(), c.xs.end(), (p.X - l.Left) * 4.0 / (l.Right - l.Left)) - c.xs.begin());
      if (k == 0 || k == c.xs.size()) continue;
      const int lo = std::min(l.PY(c.ys[k - 1]), l.PY(c.ys[k])), hi = std::max(l.PY(c.ys[k - 1]), l.PY(c.ys[k]));
      EXPECT_GE(p.Y, lo) << c.name << ": " << p.X;
      EXPECT_LE(p.Y, hi) << c.name << ": " << p.X;
    }
  }
}

TEST(GraphCanvas, ARecordSeriesPresentedOtherwiseLeavesItsPartOfTheMark) {
  TGraphDescription g = small();
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F0, {0.3, 1.3}, {90, 80}));
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F2, {0.3, 1.3}, {5, 5}));
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F1, {0.3, 1.3}, {50, 50}));
  g.Series[0].Method = tarv::TPlotMethod::Line;
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  // No vertical bars (they need high and low); the highs joined; the close
  // ticks stay.
  EXPECT_EQ(drawnin(r, 0x0000F0).lines,
            (std::vector<std::vector<TCanvasPoint>>{{{l.PX(0.3), l.PY(90)}, {l.PX(1.3), l.PY(80)}}}));
  EXPECT_EQ(drawnin(r, 0x0000F1).lines.size(), 2u);
}

// ---- Annotations -------------------------------------------------------------------------------

TEST(GraphCanvas, AnnotationsOfAPlotStandInFrontWithTheirTextSizes) {
  graphsample::SampleGraph s;
  const TGraphDescription& g = s.graph();
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  EXPECT_EQ(l.BaseText, 14);
  EXPECT_EQ(l.GraphAnnotationText, 14 * 85 / 100);
  EXPECT_EQ(l.LineAnnotationText, 14);

  // Every data series is drawn before the first annotation.
  const auto legendbox = r.first([&](const Op& o) {
    return o.kind == Op::krect && o.brush == g.BackColor && o.points[0].X > l.Left;
  });
  const auto lastseries = r.first([&](const Op& o) { return o.kind == Op::kline && o.pen.Color == g.Series[1].Color; });
  ASSERT_GE(legendbox, 0);
  EXPECT_LT(lastseries, legendbox);

  // Graph annotation texts at 85 %, in their colour, centred on the anchor;
  // the part labels lose their placement code.
  const auto outlook = r.texts("Outlook");
  ASSERT_EQ(outlook.size(), 1u);
  EXPECT_EQ(outlook[0]->font.Height, l.GraphAnnotationText);
  EXPECT_FALSE(outlook[0]->font.Bold);
  EXPECT_EQ(outlook[0]->h, tarv::THAlign::Centre);
  EXPECT_EQ(outlook[0]->v, tarv::TVAlign::Middle);
  EXPECT_FALSE(outlook[0]->clipped);
  const double labely = g.YAxis.Max - 0.06 * (g.YAxis.Max - g.YAxis.Min);
  EXPECT_EQ(outlook[0]->points[0], (TCanvasPoint{l.PX(18 + 6.0), l.PY(labely)}));
  for (const char* t : {"Outlooks", "Records", "5%", "95%", "50%", "min", "max", "mean", "Simulated"}) {
    EXPECT_FALSE(r.texts(t).empty()) << t;
  }

  // Month labels under the graph, bold at 100 %, with their dotted lines.
  const auto jan = r.texts("Jan 15");
  ASSERT_EQ(jan.size(), 1u);
  EXPECT_EQ(jan[0]->font.Height, l.LineAnnotationText);
  EXPECT_TRUE(jan[0]->font.Bold);
  EXPECT_GT(jan[0]->points[0].Y, l.Bottom);
  EXPECT_EQ(jan[0]->points[0].X, l.PX(12.5));
  const auto dotted = r.first([&](const Op& o) {
    return o.kind == Op::kline && o.pen.Dash == tarv::TPenDash::Dot && o.points[0].X == l.PX(12.5);
  });
  EXPECT_GE(dotted, 0);

  // The forecast-start line from the bottom to the top of the graph.
  const std::vector<TCanvasPoint> fsd{{l.PX(18), l.Bottom}, {l.PX(18), l.Top}};
  EXPECT_GE(r.first([&](const Op& o) {
    return o.kind == Op::kline && o.pen.Color == s.frame.PI.ColorFSD && o.points == fsd && o.clipped;
  }),
            0);

  // Titles: main bold and larger than the subtitle.
  const auto title = r.texts(g.MainTitle);
  const auto sub = r.texts("Forecast Start Date: July 1, 2015");
  ASSERT_EQ(title.size(), 1u);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_TRUE(title[0]->font.Bold);
  EXPECT_GT(title[0]->font.Height, sub[0]->font.Height);
  EXPECT_LT(title[0]->points[0].Y, sub[0]->points[0].Y);
  EXPECT_LT(sub[0]->points[0].Y, l.Top);
  // The y-axis title reads upwards.
  const auto ytitle = r.texts(g.YAxis.Title);
  ASSERT_EQ(ytitle.size(), 1u);
  EXPECT_TRUE(ytitle[0]->font.Vertical);
  EXPECT_EQ(r.clips, r.unclips);
}

TEST(GraphCanvas, LinesOutsideTheGraphAreClippedAndTextsOutsideLeftOut) {
  TGraphDescription g = small();
  // A datum line far below the axis, with its label, and a left-aligned
  // text inside.
  tarv::TGFrame f;
  f.Graph = g;
  int k = 0;
  f.DrawAnnotationLine(0x800080, TChartLine::ThinSolid, 0, 4, 0 - 500, 0 - 500, k);
  f.DrawTextString("|lChart Datum", 0, 1, -499, k);
  f.DrawTextString("|lUpper Regulation Limit", 0x000080, 1, 60, k);
  f.DrawAnnotationLine(0x800081, TChartLine::Dash, 0, 4, N, 10, k);  // null: nothing at all
  EXPECT_EQ(k, 5);
  Recorder r;
  tarv::DrawGraph(f.Graph, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(f.Graph, 750, 500);

  const auto datum = r.first([](const Op& o) { return o.kind == Op::kline && o.pen.Color == 0x800080; });
  ASSERT_GE(datum, 0);
  EXPECT_TRUE(r.ops[static_cast<std::size_t>(datum)].clipped);
  EXPECT_EQ(r.first([](const Op& o) { return o.pen.Color == 0x800081; }), -1);
  EXPECT_TRUE(r.texts("Chart Datum").empty());
  const auto upper = r.texts("Upper Regulation Limit");
  ASSERT_EQ(upper.size(), 1u);
  EXPECT_EQ(upper[0]->h, tarv::THAlign::Left);
  EXPECT_EQ(upper[0]->v, tarv::TVAlign::Bottom);
  EXPECT_EQ(upper[0]->textcolor, 0x000080);
  EXPECT_EQ(upper[0]->points[0], (TCanvasPoint{l.PX(1), l.PY(60)}));
}

TEST(GraphCanvas, RectanglesFromTheirCorners) {
  TGraphDescription g = small();
  tarv::TGFrame f;
  f.Graph = g;
  int k = 0;
  f.DrawFilledRectangle(0x123456, k, 1, 2, 30, 70);
  Recorder r;
  tarv::DrawGraph(f.Graph, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(f.Graph, 750, 500);
  const std::vector<TCanvasPoint> corners{{l.PX(1), l.PY(70)}, {l.PX(2), l.PY(30)}};
  const auto fill = r.first([&](const Op& o) { return o.kind == Op::krect && o.points == corners; });
  ASSERT_GE(fill, 0);
  const Op& filled = r.ops[static_cast<std::size_t>(fill)];
  EXPECT_EQ(filled.brush, 0x123456);
  EXPECT_FALSE(filled.pen.Visible);
  // ... then its thin black border, hollow.
  const Op& border = r.ops[static_cast<std::size_t>(fill) + 1];
  EXPECT_EQ(border.points, corners);
  EXPECT_FALSE(border.brush.has_value());
  EXPECT_TRUE(border.pen.Visible);
  EXPECT_EQ(border.pen.Color, 0);
}

TEST(GraphCanvas, AGraphWithoutSeriesOrRangeStillDraws) {
  TGraphDescription g;  // no series, x and y ranges of zero
  g.XAxis = {3, 3, 0, "", false};
  g.YAxis = {5, 5, 0, "", true};
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  EXPECT_FALSE(r.ops.empty());
  // A canvas smaller than the margins.
  Recorder tiny;
  tarv::DrawGraph(small(), tiny, 20, 10);
  const tarv::TGraphLayout l = tarv::GraphLayout(small(), 20, 10);
  EXPECT_LT(l.Left, l.Right);
  EXPECT_LT(l.Top, l.Bottom);
}

// ---- Y-axis numbers and placement codes ---------------------------------------------------------

TEST(GraphCanvas, YAxisNumbersFollowTheStep) {
  struct Case {
    tarv::TGraphAxis axis;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {{0, 125, 25, "", true}, {"0", "25", "50", "75", "100", "125"}},
      {{182.6, 183.0, 0.1, "", true}, {"182.6", "182.7", "182.8", "182.9", "183.0"}},
      {{-50, 75, 25, "", true}, {"-50", "-25", "0", "25", "50", "75"}},
      {{-0.2, 0.2, 0.1, "", true}, {"-0.2", "-0.1", "0.0", "0.1", "0.2"}},
      {{0, 1, 0, "", true}, {}},
      // The fewest decimals that tell the ticks apart and keep each within a
      // tenth of a step of its value, never "-0".
      {{-17.719, 22.281, 10, "", true}, {"-18", "-8", "2", "12", "22"}},
      // -0.9 + 3 x 0.3 is a hair below zero.
      {{-0.9, 0.6, 0.3, "", true}, {"-0.9", "-0.6", "-0.3", "0.0", "0.3", "0.6"}},
      {{0, 0.1, 0.025, "", true}, {"0.000", "0.025", "0.050", "0.075", "0.100"}},
      {{0, 0.8241, 0.1648, "", true}, {"0.00", "0.16", "0.33", "0.49", "0.66", "0.82"}},
      {{-120.35, 4.65, 25, "", true}, {"-120", "-95", "-70", "-45", "-20", "5"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& [v, s] : tarv::YAxisNumbers(c.axis)) got.push_back(s);
    EXPECT_EQ(got, c.want) << c.axis.Min << ".." << c.axis.Max;
  }
}

TEST(GraphCanvas, PlacementCodes) {
  EXPECT_EQ(tarv::SplitPlacementCode("|lChart Datum"), (std::pair<char, std::string_view>{'l', "Chart Datum"}));
  EXPECT_EQ(tarv::SplitPlacementCode("|cOutlook"), (std::pair<char, std::string_view>{'c', "Outlook"}));
  EXPECT_EQ(tarv::SplitPlacementCode("|hJan 15"), (std::pair<char, std::string_view>{'h', "Jan 15"}));
  EXPECT_EQ(tarv::SplitPlacementCode("50%"), (std::pair<char, std::string_view>{0, "50%"}));
  EXPECT_EQ(tarv::SplitPlacementCode("|x"), (std::pair<char, std::string_view>{0, "|x"}));
}

}  // namespace
