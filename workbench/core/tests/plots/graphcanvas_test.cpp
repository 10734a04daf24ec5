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

// The history presented otherwise joins the median across the forecast
// start, as the steps join there: to the median's first point as
// presented, or to the corner of its step; in points alone nothing joins.
TEST(GraphCanvas, HistoryAndMedianJoinAcrossTheForecastStart) {
  using M = tarv::TPlotMethod;
  constexpr tarv::TColor H = 0x0000FE, Md = 0x00FE00;
  graphsample::SampleGraph sample;  // 18 history months, the median 40 from month 18
  TGraphDescription g = sample.graph();
  g.Series[0].Color = H;
  g.Series[1].Color = Md;
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  const double med = g.Series[1].Y[0];
  const TCanvasPoint middle{l.PX(18.5), l.PY(med)}, corner{l.PX(18), l.PY(med)};
  const auto draw = [&](std::optional<M> hist, std::optional<M> median) {
    g.Series[0].Method = hist;
    g.Series[1].Method = median;
    Recorder r;
    tarv::DrawGraph(g, r, 750, 500);
    return std::pair{drawnin(r, H), drawnin(r, Md)};
  };
  const auto centre = [](const std::vector<TCanvasPoint>& sq) {
    return TCanvasPoint{(sq[0].X + sq[1].X - 1) / 2, (sq[0].Y + sq[1].Y - 1) / 2};
  };

  for (const M m : {M::Line, M::Spline, M::PointsPlusLine, M::PointsPlusSpline}) {
    const std::string name(tarv::PlotMethodName(m));
    // Both presented: the history's line runs on to the median's first
    // point, where the median's own line begins.
    auto [h, md] = draw(m, m);
    ASSERT_EQ(h.lines.size(), 1u) << name;
    EXPECT_EQ(h.lines[0].front(), (TCanvasPoint{l.PX(0.5), l.PY(g.Series[0].Y[0])})) << name;
    EXPECT_EQ(h.lines[0].back(), middle) << name;
    ASSERT_EQ(md.lines.size(), 1u) << name;
    EXPECT_EQ(md.lines[0].front(), middle) << name;
    // The join is no point of the history's: 18 squares.
    if (m == M::PointsPlusLine || m == M::PointsPlusSpline) {
      EXPECT_EQ(h.squares.size(), 18u) << name;
      for (const auto& sq : h.squares) EXPECT_NE(centre(sq), middle) << name;
    }
    // The median as its step: to the step's corner.
    std::tie(h, md) = draw(m, std::nullopt);
    ASSERT_EQ(h.lines.size(), 1u) << name;
    EXPECT_EQ(h.lines[0].back(), corner) << name;
    // The history as its step: the median's line begins at the corner.
    std::tie(h, md) = draw(std::nullopt, m);
    ASSERT_EQ(md.lines.size(), 1u) << name;
    EXPECT_EQ(md.lines[0].front(), corner) << name;
  }
  // A ribbon joins with one more band.
  auto [rh, rmd] = draw(M::Ribbon, M::Ribbon);
  ASSERT_EQ(rh.polygons.size(), 18u);
  EXPECT_EQ(rh.polygons.back()[1], middle);
  // Points alone: nothing joins.
  auto [ph, pmd] = draw(M::Point, M::Point);
  EXPECT_TRUE(ph.lines.empty());
  EXPECT_EQ(ph.squares.size(), 18u);
  EXPECT_EQ(centre(pmd.squares.front()), middle);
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

// The record series of a plot, each in the presentation chosen for it,
// whatever the others': 30 months of record high 95, low 5 and mean 50 in
// one colour, told apart by their levels.
TEST(GraphCanvas, EachRecordSeriesIsDrawnAsChosenInItsMonths) {
  using M = tarv::TPlotMethod;
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  const tarv::TColor rec = s.graph().Series[8].Color;
  const tarv::TGraphLayout l = tarv::GraphLayout(s.graph(), 750, 500);
  // The shapes in the record colour at one level: each a line of points.
  const auto at = [&](const Recorder& r, double y) {
    std::vector<std::vector<TCanvasPoint>> out;
    for (const Op& o : r.ops) {
      if (o.kind == Op::kline && o.pen.Color == rec && o.points.front().Y == l.PY(y) &&
          o.points.back().Y == l.PY(y) && o.points.front().X < l.Right) {
        out.push_back(o.points);
      }
    }
    return out;
  };
  const auto draw = [&] {
    Recorder r;
    tarv::DrawGraph(chart.Shown(), r, 750, 500);
    return r;
  };

  // As built: a bar from the low to the high at 0.3 of each month, the mean
  // a tick to the right of it.
  {
    const Recorder r = draw();
    int bars = 0;
    for (const Op& o : r.ops) {
      if (o.kind == Op::kline && o.pen.Color == rec &&
          o.points == std::vector<TCanvasPoint>{{l.PX(4.3), l.PY(5)}, {l.PX(4.3), l.PY(95)}}) {
        ++bars;
      }
    }
    EXPECT_EQ(bars, 1);
    EXPECT_EQ(at(r, 50).size(), 30u);
  }

  // The high as a line: it joins the middles of the months; the low, still
  // a mark, is a dash at its level in every month.
  ASSERT_TRUE(chart.SetPresentation(8, M::Line));
  {
    const Recorder r = draw();
    const auto high = at(r, 95);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].front(), (TCanvasPoint{l.PX(0.5), l.PY(95)}));
    EXPECT_EQ(high[0].back(), (TCanvasPoint{l.PX(29.5), l.PY(95)}));
    const auto low = at(r, 5);
    ASSERT_EQ(low.size(), 30u);
    EXPECT_EQ(low[4], (std::vector<TCanvasPoint>{{l.PX(4.2), l.PY(5)}, {l.PX(4.4), l.PY(5)}}));
    EXPECT_EQ(at(r, 50).size(), 30u);  // the mean's ticks
  }

  // In points, every month's point in its middle, as the history's.
  ASSERT_TRUE(chart.SetPresentation(9, M::Point));
  {
    const Recorder r = draw();
    int squares = 0;
    for (const Op& o : r.ops) {
      if (o.kind != Op::krect || o.brush != rec) continue;
      const int x = (o.points[0].X + o.points[1].X - 1) / 2, y = (o.points[0].Y + o.points[1].Y - 1) / 2;
      if (y == l.PY(5)) {
        EXPECT_EQ(x, l.PX(squares + 0.5)) << squares;
        ++squares;
      }
    }
    EXPECT_EQ(squares, 30);
    EXPECT_TRUE(at(r, 5).empty());
  }

  // In steps: each month's level over its own month, the last one included.
  chart.SetAllPresentations(M::Step);
  {
    const Recorder r = draw();
    for (const double y : {5.0, 50.0, 95.0}) {
      const auto steps = at(r, y);
      ASSERT_EQ(steps.size(), 1u) << y;
      EXPECT_EQ(steps[0].front(), (TCanvasPoint{l.PX(0), l.PY(y)})) << y;
      EXPECT_EQ(steps[0].back(), (TCanvasPoint{l.PX(30), l.PY(y)})) << y;
    }
  }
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

// ---- Zoom --------------------------------------------------------------------------------------

// The month labels a zoom draws under the graph (the "|h" texts), with
// their x.
std::vector<std::pair<std::string, int>> monthlabels(const TGraphDescription& g, int w, int h) {
  Recorder r;
  tarv::DrawGraph(g, r, w, h);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, w, h);
  std::vector<std::pair<std::string, int>> out;
  for (const Op& o : r.ops) {
    if (o.kind == Op::ktext && o.points[0].Y > l.Bottom && o.font.Bold) out.emplace_back(o.text, o.points[0].X);
  }
  return out;
}

TEST(GraphCanvas, AZoomLabelsTheMonthsInView) {
  graphsample::SampleGraph s;  // January 2014 to June 2016
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  const auto zoom = [&](double x1, double x2) {
    chart.UnzoomAll();
    EXPECT_TRUE(chart.ZoomTo({x1, x2, 20, 60}));
    return tarv::GraphLayout(chart.Shown(), 750, 500);
  };
  using Labels = std::vector<std::pair<std::string, int>>;

  // Two months: both, the first with its year, each in the middle of its
  // part in view.
  tarv::TGraphLayout l = zoom(6.2, 8.0);
  EXPECT_EQ(monthlabels(chart.Shown(), 750, 500), (Labels{{"Jul 14", l.PX(6.6)}, {"Aug", l.PX(7.5)}}));
  // Each with its dotted line.
  Recorder r;
  tarv::DrawGraph(chart.Shown(), r, 750, 500);
  EXPECT_GE(r.first([&](const Op& o) {
    return o.kind == Op::kline && o.pen.Dash == tarv::TPenDash::Dot && o.points[0].X == l.PX(7.5);
  }),
            0);

  // Across the turn of the year: the year where it changes.
  l = zoom(10.5, 14.5);
  EXPECT_EQ(monthlabels(chart.Shown(), 750, 500),
            (Labels{{"Nov 14", l.PX(10.75)}, {"Dec", l.PX(11.5)}, {"Jan 15", l.PX(12.5)}, {"Feb", l.PX(13.5)},
                    {"Mar", l.PX(14.25)}}));

  // Inside one month: that month.
  zoom(3.2, 3.6);
  ASSERT_EQ(monthlabels(chart.Shown(), 750, 500).size(), 1u);
  EXPECT_EQ(monthlabels(chart.Shown(), 750, 500)[0].first, "Apr 14");

  // Two years on a small canvas: no room for every month; the quarters.
  zoom(0.5, 24.5);
  std::vector<std::string> small;
  for (const auto& [t, x] : monthlabels(chart.Shown(), 300, 200)) small.push_back(t);
  EXPECT_EQ(small, (std::vector<std::string>{"Jan 14", "Apr", "Jul", "Oct", "Jan 15", "Apr", "Jul", "Oct", "Jan 16"}));

  // The whole graph keeps its labels as built: the quarters but the
  // forecast start's month.
  chart.UnzoomAll();
  const tarv::TGraphLayout whole = tarv::GraphLayout(chart.Shown(), 750, 500);
  EXPECT_EQ(tarv::XAxisLabels(chart.Shown(), whole), s.graph().VertAnnotations);
  std::vector<std::string> built;
  for (const auto& [t, x] : monthlabels(chart.Shown(), 750, 500)) built.push_back(t);
  EXPECT_EQ(built, (std::vector<std::string>{"Jan 14", "Apr", "Oct", "Jan 15", "Apr", "Oct", "Jan 16", "Apr"}));
}

// In a zoom every shape inside the graph area is cut at its edges, and a
// line towards a far-off point keeps its direction.
TEST(GraphCanvas, AZoomCutsTheShapesAtTheGraphArea) {
  using M = tarv::TPlotMethod;
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  ASSERT_TRUE(chart.ZoomTo({4.3, 7.7, 31, 52}));
  for (const std::optional<M> m : {std::optional<M>(), std::optional(M::Ribbon), std::optional(M::PointsPlusSpline)}) {
    if (m) chart.SetAllPresentations(*m);
    Recorder r;
    tarv::DrawGraph(chart.Shown(), r, 750, 500);
    const tarv::TGraphLayout l = tarv::GraphLayout(chart.Shown(), 750, 500);
    int shapes = 0;
    for (const Op& o : r.ops) {
      if (!o.clipped || o.kind == Op::ktext) continue;
      ++shapes;
      for (const TCanvasPoint& p : o.points) {
        EXPECT_TRUE(p.X >= l.Left && p.X <= l.Right && p.Y >= l.Top && p.Y <= l.Bottom)
            << (m ? tarv::PlotMethodName(*m) : "as built") << " " << p.X << "," << p.Y;
      }
    }
    EXPECT_GT(shapes, 10);
  }

  // From (0, 10) to (4, 90) seen between x 1.9 and 2.1, y 49 and 51: the
  // piece in view passes through (2, 50) and lies on the line.
  TGraphDescription g = small();
  g.Series.push_back(series(TSeriesKind::HighLowClose, 0x0000F0, {0, 4}, {10, 90}));
  g.Series[0].Method = M::Line;
  g.Series[0].PeriodOffset = 0.5;
  g.XAxis = {1.9, 2.1, 1, "", false};
  g.YAxis = {49, 51, 0.5, "", true};
  g.Zoomed = true;
  Recorder r;
  tarv::DrawGraph(g, r, 750, 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);
  const Drawn d = drawnin(r, 0x0000F0);
  ASSERT_EQ(d.lines.size(), 1u);
  ASSERT_EQ(d.lines[0].size(), 2u);
  for (const TCanvasPoint& p : d.lines[0]) {
    const double x = l.XMin + (p.X - l.Left) * (l.XMax - l.XMin) / (l.Right - l.Left);
    const double y = l.YMin + (l.Bottom - p.Y) * (l.YMax - l.YMin) / (l.Bottom - l.Top);
    EXPECT_NEAR(y, 10 + 20 * x, 0.02) << p.X << "," << p.Y;
  }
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
