// The graph as the forecaster handles it: zoom in and back, the cursor
// prompt, the presentations offered and refused, titles, and what a new
// graph keeps.
#include "tarv/plots/graphchart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "graphsample.h"

namespace {

using M = tarv::TPlotMethod;
using tarv::TZoomArea;

// A graph area from (100, 50) to (700, 450) over x 0..30 and y 0..100.
tarv::TGraphLayout layout() {
  tarv::TGraphLayout l;
  l.Width = 750;
  l.Height = 500;
  l.Left = 100;
  l.Right = 700;
  l.Top = 50;
  l.Bottom = 450;
  l.XMin = 0;
  l.XMax = 30;
  l.YMin = 0;
  l.YMax = 100;
  return l;
}

// The annotations but the tick marks.
std::vector<tarv::TGraphAnnotation> notick(std::vector<tarv::TGraphAnnotation> a) {
  std::erase_if(a, [](const tarv::TGraphAnnotation& e) { return e.Role == tarv::TAnnotationRole::XTick; });
  return a;
}

// ---- Presentations ---------------------------------------------------------------------------

TEST(GraphChart, SevenPresentationsAreOfferedAndFourAreNot) {
  std::vector<std::string> names;
  for (const M m : tarv::OfferedPlotMethods()) names.emplace_back(tarv::PlotMethodName(m));
  EXPECT_EQ(names, (std::vector<std::string>{"Line", "Point", "Points plus line", "Points plus spline", "Ribbon",
                                             "Spline", "Step"}));
  for (const M m : {M::Area, M::Bar, M::BestFitCurve, M::BestFitLine}) {
    EXPECT_FALSE(tarv::PlotMethodOffered(m)) << tarv::PlotMethodName(m);
  }
  EXPECT_EQ(tarv::PlotMethodName(M::BestFitCurve), "Best-fit curve");

  // The history, the median and the three record series are offered them;
  // the bands are not (a band is a pair of series).
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  const std::vector<tarv::TSeriesChoice> choices = chart.SeriesChoices();
  ASSERT_EQ(choices.size(), 5u);
  std::vector<std::string> series;
  for (const auto& c : choices) series.push_back(c.Name);
  EXPECT_EQ(series, (std::vector<std::string>{"History", "Outlook median", "Record high", "Record low",
                                              "Long-term mean"}));
  EXPECT_EQ(choices[0].Series, 0);
  EXPECT_EQ(choices[2].Series, 8);
  EXPECT_EQ(choices[0].Current, M::Step);
  EXPECT_EQ(choices[0].Choices.size(), 7u);
  // A record series may go back to its own mark.
  EXPECT_EQ(choices[2].Current, std::nullopt);
  ASSERT_EQ(choices[2].Choices.size(), 8u);
  EXPECT_EQ(choices[2].Choices[0], std::nullopt);
  EXPECT_EQ(tarv::ChoiceName(std::nullopt), "High-low-close mark");
  for (const auto& c : choices) {
    for (const auto& m : c.Choices) EXPECT_TRUE(!m || tarv::PlotMethodOffered(*m)) << c.Name;
  }

  // Refused: what is not offered, a band, a series that does not exist.
  const std::uint64_t before = chart.Revision();
  for (const M m : {M::Area, M::Bar, M::BestFitCurve, M::BestFitLine}) EXPECT_FALSE(chart.SetPresentation(0, m));
  EXPECT_FALSE(chart.SetPresentation(0, std::nullopt));
  EXPECT_FALSE(chart.SetPresentation(2, M::Line));
  EXPECT_FALSE(chart.SetPresentation(11, M::Line));
  EXPECT_EQ(chart.Revision(), before);
  EXPECT_EQ(chart.Shown(), chart.Built());

  // Each offered one reaches the shown series.
  for (const M m : tarv::OfferedPlotMethods()) {
    ASSERT_TRUE(chart.SetPresentation(9, m));
    EXPECT_EQ(chart.Shown().Series[9].Method, m);
    EXPECT_EQ(chart.SeriesChoices()[3].Current, m);
  }
  EXPECT_TRUE(chart.SetPresentation(9, std::nullopt));
  EXPECT_EQ(chart.Shown().Series[9].Method, std::nullopt);

  // The menu's choice goes to every series that offers it.
  chart.SetAllPresentations(M::Ribbon);
  for (const std::size_t k : {0, 1, 8, 9, 10}) EXPECT_EQ(chart.Shown().Series[k].Method, M::Ribbon) << k;
  for (const std::size_t k : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(chart.Shown().Series[k].Method, std::nullopt) << k;
  chart.SetAllPresentations(M::Area);
  EXPECT_EQ(chart.Shown().Series[0].Method, M::Ribbon);
}

// The legend shows each series as it is drawn, and the menu's "As Built"
// puts every series back.
TEST(GraphChart, TheLegendShowsEachSeriesAsItIsDrawn) {
  using K = tarv::TAnnotationKind;
  using R = tarv::TAnnotationRole;
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  ASSERT_TRUE(s.graph().Legend.has_value());
  const tarv::TLegendBox box = *s.graph().Legend;
  EXPECT_TRUE(chart.AsBuilt());

  // The places of the samples are those of the built legend: beside the
  // history's line, across the middle bar, left of "max", "min", "mean".
  const auto& built = s.graph().Annotations;
  const auto first = [&](const std::vector<tarv::TGraphAnnotation>& a, auto match) {
    const auto it = std::find_if(a.begin(), a.end(), match);
    return it == a.end() ? nullptr : &*it;
  };
  const auto role = [](R r, K k) { return [r, k](const tarv::TGraphAnnotation& a) { return a.Role == r && a.Kind == k; }; };
  const auto text = [](const char* t) { return [t](const tarv::TGraphAnnotation& a) { return a.Text == t; }; };
  const auto place = [&](int k) { return tarv::LegendSamplePlace(box, k); };
  ASSERT_NE(first(built, role(R::HistorySample, K::LineStart)), nullptr);
  EXPECT_DOUBLE_EQ(first(built, role(R::HistorySample, K::LineStart))->Y, place(0).Y);
  EXPECT_DOUBLE_EQ(first(built, role(R::HistorySample, K::LineStart))->X, place(0).X1);
  EXPECT_DOUBLE_EQ(first(built, role(R::MedianSample, K::LineStart))->Y, place(1).Y);
  EXPECT_DOUBLE_EQ(first(built, text("max"))->Y, place(8).Y);
  EXPECT_DOUBLE_EQ(first(built, text("min"))->Y, place(9).Y);
  EXPECT_DOUBLE_EQ(first(built, text("mean"))->Y, place(10).Y);
  EXPECT_LT(place(8).X2, first(built, text("max"))->X);

  // The record high as a line: the range bar goes; the high's sample is a
  // line at "max", the low's, still a mark, a dash at "min"; the mean keeps
  // its band.
  ASSERT_TRUE(chart.SetPresentation(8, M::Line));
  {
    const auto& a = chart.Shown().Annotations;
    EXPECT_EQ(first(a, role(R::RecordRangeSample, K::RectFilled)), nullptr);
    EXPECT_NE(first(a, role(R::RecordMeanSample, K::RectFilled)), nullptr);
    std::vector<const tarv::TGraphAnnotation*> lines;
    for (const auto& e : a) {
      if (e.Role == R::RecordRangeSample && e.Kind == K::LineStart) lines.push_back(&e);
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0]->Y, place(8).Y);
    EXPECT_DOUBLE_EQ(lines[0]->X, place(8).X1);
    EXPECT_EQ(lines[0]->Line, s.graph().Series[8].Line);
    EXPECT_EQ(lines[0]->Color, s.graph().Series[8].Color);
    EXPECT_DOUBLE_EQ(lines[1]->Y, place(9).Y);
    EXPECT_NEAR(lines[1]->X, box.Left + 0.55 * box.Width, 1e-9);
    EXPECT_FALSE(chart.AsBuilt());
  }

  // History in points, the mean in a ribbon: a square and a band with a
  // darker edge, no line.
  ASSERT_TRUE(chart.SetPresentation(0, M::Point));
  ASSERT_TRUE(chart.SetPresentation(10, M::Ribbon));
  {
    const auto& a = chart.Shown().Annotations;
    EXPECT_EQ(first(a, role(R::HistorySample, K::LineStart)), nullptr);
    const auto* square = first(a, role(R::HistorySample, K::RectFilled));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->Color, s.graph().Series[0].Color);
    const auto* corner = first(a, role(R::HistorySample, K::RectBottomRight));
    EXPECT_NEAR((square->X + corner->X) / 2, (place(0).X1 + place(0).X2) / 2, 1e-9);
    EXPECT_NEAR((square->Y + corner->Y) / 2, place(0).Y, 1e-9);
    const auto* edge = first(a, role(R::RecordMeanSample, K::RectThin));
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->Color, tarv::RibbonEdge(s.graph().Series[10].Color));
    // The texts and the rest of the legend stay.
    EXPECT_NE(first(a, text("Simulated")), nullptr);
    EXPECT_NE(first(a, text("Outlooks")), nullptr);
  }

  // Back as built: the graph as first built.
  chart.ResetPresentations();
  EXPECT_TRUE(chart.AsBuilt());
  EXPECT_EQ(chart.Shown(), chart.Built());

  // The median alone in points: its sample is a square, the history's is
  // still its line.
  ASSERT_TRUE(chart.SetPresentation(1, M::Point));
  {
    const auto& a = chart.Shown().Annotations;
    EXPECT_EQ(first(a, role(R::MedianSample, K::LineStart)), nullptr);
    const auto* square = first(a, role(R::MedianSample, K::RectFilled));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->Color, s.graph().Series[1].Color);
    EXPECT_NE(first(a, role(R::HistorySample, K::LineStart)), nullptr);
  }
  chart.ResetPresentations();
  // Step for the history is as built.
  ASSERT_TRUE(chart.SetPresentation(0, M::Step));
  EXPECT_EQ(chart.Shown(), chart.Built());
}

// ---- Zoom ------------------------------------------------------------------------------------

TEST(GraphChart, ADraggedRectangleIsTheDataAreaUnderIt) {
  const tarv::TGraphLayout l = layout();
  EXPECT_EQ(tarv::DraggedArea(l, 200, 130, 400, 330), (TZoomArea{5, 15, 30, 80}));
  // Dragged the other way: the same.
  EXPECT_EQ(tarv::DraggedArea(l, 400, 330, 200, 130), (TZoomArea{5, 15, 30, 80}));
  // Cut to the graph area.
  EXPECT_EQ(tarv::DraggedArea(l, 50, 40, 160, 90), (TZoomArea{0, 3, 90, 100}));
  // Too small one way or the other: no zoom.
  EXPECT_EQ(tarv::DraggedArea(l, 200, 130, 203, 330), std::nullopt);
  EXPECT_EQ(tarv::DraggedArea(l, 200, 130, 400, 133), std::nullopt);
  EXPECT_EQ(tarv::DraggedArea(l, 10, 10, 90, 480), std::nullopt);
}

TEST(GraphChart, ZoomInOnRoundStepsAndBackToTheWholeGraph) {
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  EXPECT_FALSE(chart.ZoomTo({5, 15, 30, 80}));  // no graph yet
  chart.SetGraph(s.graph());
  const tarv::TGraphDescription whole = chart.Shown();

  struct Case {
    TZoomArea area;
    double ymin, ymax, step;
  };
  // Steps: an eighth of the height rounded up to 1, 2, 2.5 or 5 times a
  // power of ten; the y limits widened to whole steps.
  const std::vector<Case> cases{
      {{5, 15, 30, 80}, 30, 80, 10},                   // 50 / 8 = 6.25 -> 10
      {{5, 15, 31.7, 47.2}, 30, 48, 2},                // 15.5 / 8 = 1.94 -> 2
      {{5, 15, 41, 52}, 40, 52, 2},                    // 11 / 8 = 1.38 -> 2
      {{5, 15, 183.21, 183.33}, 183.2, 183.34, 0.02},  // 0.12 / 8 = 0.015 -> 0.02
      {{5, 15, -7, 8}, -8, 8, 2},                      // 15 / 8 = 1.88 -> 2
      {{5, 15, 6.4, 43.7}, 5, 45, 5},                  // 37.3 / 8 = 4.66 -> 5
      {{5, 15, 0.3, 2.3}, 0.25, 2.5, 0.25},            // 2 / 8 = 0.25
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(chart.ZoomTo(c.area));
    EXPECT_TRUE(chart.Zoomed());
    const tarv::TGraphDescription& g = chart.Shown();
    EXPECT_DOUBLE_EQ(g.XAxis.Min, c.area.XMin);
    EXPECT_DOUBLE_EQ(g.XAxis.Max, c.area.XMax);
    EXPECT_NEAR(g.YAxis.Min, c.ymin, 1e-9) << c.area.YMin;
    EXPECT_NEAR(g.YAxis.Max, c.ymax, 1e-9) << c.area.YMax;
    EXPECT_NEAR(g.YAxis.Step, c.step, 1e-12) << c.area.YMin;
    // Nothing else of the graph changes but its tick marks.
    EXPECT_EQ(g.Series, whole.Series);
    EXPECT_EQ(notick(g.Annotations), notick(whole.Annotations));
    EXPECT_TRUE(g.Zoomed);
  }
  EXPECT_FALSE(chart.ZoomTo({5, 5, 30, 80}));
  EXPECT_FALSE(chart.ZoomTo({5, 15, 80, 30}));

  // Seven levels in: back one level at a time.
  EXPECT_EQ(chart.ZoomLevels(), cases.size());
  chart.UndoZoom();
  EXPECT_EQ(chart.ZoomLevels(), cases.size() - 1);
  EXPECT_NEAR(chart.Shown().YAxis.Min, cases[cases.size() - 2].ymin, 1e-9);
  chart.UnzoomAll();
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_EQ(chart.Shown(), whole);

  // Dragged on the graph as laid out, then again inside the zoomed graph.
  const tarv::TGraphLayout l = tarv::GraphLayout(chart.Shown(), 750, 500);
  ASSERT_TRUE(chart.ZoomDragged(l, l.PX(18), l.PY(50), l.PX(30), l.PY(20)));
  EXPECT_NEAR(chart.Shown().XAxis.Min, 18, 0.05);
  EXPECT_NEAR(chart.Shown().XAxis.Max, 30, 0.05);
  const tarv::TGraphLayout zoomed = tarv::GraphLayout(chart.Shown(), 750, 500);
  ASSERT_TRUE(chart.ZoomDragged(zoomed, zoomed.PX(20), zoomed.PY(40), zoomed.PX(24), zoomed.PY(25)));
  EXPECT_NEAR(chart.Shown().XAxis.Min, 20, 0.05);
  EXPECT_NEAR(chart.Shown().XAxis.Max, 24, 0.05);
  EXPECT_FALSE(chart.ZoomDragged(zoomed, 300, 200, 302, 300));
  chart.UndoZoom();
  EXPECT_NEAR(chart.Shown().XAxis.Min, 18, 0.05);
  chart.UndoZoom();
  EXPECT_EQ(chart.Shown(), whole);
  chart.UndoZoom();
  EXPECT_EQ(chart.Shown(), whole);
}

// Drag after drag, the zoom stops where the y-axis numbers would no longer
// tell the ticks apart.
TEST(GraphChart, TheZoomStopsWhereTheAxisNumbersWouldRunTogether) {
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  int levels = 0;
  double centre = 96.0820101;
  for (int k = 0; k < 20; ++k) {
    const tarv::TGraphAxis& y = chart.Shown().YAxis;
    const double half = (y.Max - y.Min) / 20;
    if (!chart.ZoomTo({5, 15, centre - half, centre + half})) break;
    ++levels;
    const auto numbers = tarv::YAxisNumbers(chart.Shown().YAxis);
    ASSERT_GE(numbers.size(), 2u);
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_NE(numbers[i].second, numbers[i - 1].second) << levels;
  }
  EXPECT_GE(levels, 4);
  EXPECT_LT(levels, 20);
  EXPECT_EQ(chart.ZoomLevels(), static_cast<std::size_t>(levels));
  EXPECT_TRUE(tarv::YAxisNumbersApart(chart.Shown().YAxis));
  // What was refused: ticks a millionth apart at 96.
  EXPECT_FALSE(tarv::YAxisNumbersApart({96.082009, 96.082011, 0.0000002, "", true}));
  EXPECT_TRUE(tarv::YAxisNumbersApart({96.08, 96.09, 0.00125, "", true}));
}

// A zoom has its tick marks at its bottom, 2 % of its height, where the
// months are in view: ice zoomed to 0..1 % or a zoom whose bottom is above
// the axis minimum.
TEST(GraphChart, ZoomedTickMarksStandAtTheBottomOfTheView) {
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  const auto ticks = [&] {
    std::vector<const tarv::TGraphAnnotation*> out;
    for (const auto& a : chart.Shown().Annotations) {
      if (a.Role == tarv::TAnnotationRole::XTick) out.push_back(&a);
    }
    return out;
  };
  ASSERT_EQ(ticks().size(), 2u * 29);
  struct Case {
    TZoomArea area;
    std::vector<double> xs;
  };
  const std::vector<Case> cases{{{3.5, 6.2, 0, 1}, {4, 5, 6}}, {{10.2, 13.9, 40, 60}, {11, 12, 13}},
                                {{0, 30, 20, 100}, {}}};
  for (const Case& c : cases) {
    chart.UnzoomAll();
    ASSERT_TRUE(chart.ZoomTo(c.area));
    const tarv::TGraphDescription& g = chart.Shown();
    const auto t = ticks();
    const std::size_t want = c.xs.empty() ? 2u * 29 : 2 * c.xs.size();
    ASSERT_EQ(t.size(), want) << c.area.XMin;
    for (std::size_t i = 0; i < t.size(); i += 2) {
      if (!c.xs.empty()) {
        EXPECT_DOUBLE_EQ(t[i]->X, c.xs[i / 2]);
      }
      EXPECT_EQ(t[i]->Kind, tarv::TAnnotationKind::PolyStart);
      EXPECT_DOUBLE_EQ(t[i]->Y, g.YAxis.Min);
      EXPECT_EQ(t[i + 1]->Kind, tarv::TAnnotationKind::PolyEnd);
      EXPECT_NEAR(t[i + 1]->Y - t[i]->Y, 0.02 * (g.YAxis.Max - g.YAxis.Min), 1e-12);
      EXPECT_DOUBLE_EQ(t[i + 1]->X, t[i]->X);
    }
  }
  chart.UnzoomAll();
  EXPECT_EQ(chart.Shown(), chart.Built());
}

// The label of a line in view stays in view: at the left of the view, over
// its line when its own place is out of view. Other texts keep their place.
TEST(GraphChart, ALineInViewKeepsItsLabel) {
  tarv::TGFrame f;
  f.Graph.XAxis = {0, 30, 1, "", false};
  f.Graph.YAxis = {182.5, 184.0, 0.1, "Level (m)", true};
  int k = 0;
  f.DrawAnnotationLine(0x800080, tarv::TChartLine::ThinSolid, 0, 30, 182.755, 182.755, k);
  f.DrawTextString("|lLower Regulation Limit", 0, 9, 182.69, k);
  f.Graph.Annotations.back().Role = tarv::TAnnotationRole::LineLabel;
  f.Graph.Annotations.back().LabelledY = 182.755;
  f.DrawTextString("|cOutlook", 0, 24, 183.9, k);
  tarv::TGraphChart chart;
  chart.SetGraph(f.Graph);
  const auto find = [&](const char* t) {
    for (const auto& a : chart.Shown().Annotations) {
      if (a.Text == t) return a;
    }
    return tarv::TGraphAnnotation{};
  };
  struct Case {
    TZoomArea area;
    double x, y;  // where the label stands
  };
  const std::vector<Case> cases{
      // Its place in view: it stays.
      {{5, 20, 182.6, 182.9}, 9, 182.69},
      // Right of its place: at the left of the view.
      {{20, 28, 182.6, 182.9}, 20 + 0.02 * 8, 182.69},
      // Above its place: just over the line.
      {{5, 20, 182.72, 182.8}, 9, 182.755 + 0.003 * 0.08},
      // Neither: both.
      {{20, 28, 182.72, 182.8}, 20 + 0.02 * 8, 182.755 + 0.003 * 0.08},
      // The line out of view: the label keeps its place (and is not drawn).
      {{20, 28, 183.0, 183.5}, 9, 182.69},
  };
  for (const Case& c : cases) {
    chart.UnzoomAll();
    ASSERT_TRUE(chart.ZoomTo(c.area));
    const tarv::TGraphAxis& y = chart.Shown().YAxis;
    const double dy = y.Max - y.Min;
    const tarv::TGraphAnnotation a = find("|lLower Regulation Limit");
    EXPECT_NEAR(a.X, c.x, 1e-9) << c.area.XMin << " " << c.area.YMin;
    // The view's y limits are round: the offset follows its height.
    EXPECT_NEAR(a.Y, c.y == 182.69 ? 182.69 : 182.755 + 0.003 * dy, 1e-9) << c.area.XMin << " " << c.area.YMin;
    EXPECT_DOUBLE_EQ(find("|cOutlook").X, 24);
  }
}

TEST(GraphChart, ANewGraphEndsZoomAndTitlesButKeepsThePresentations) {
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  ASSERT_TRUE(chart.SetPresentation(0, M::Spline));
  ASSERT_TRUE(chart.ZoomTo({5, 15, 30, 80}));
  tarv::TChartTitles t = chart.Titles();
  EXPECT_EQ(t.Main, s.graph().MainTitle);
  EXPECT_EQ(t.Sub, "Forecast Start Date: July 1, 2015");
  t.Main = "Runoff";
  t.XAxis = "Months";
  chart.SetTitles(t);
  EXPECT_EQ(chart.Shown().MainTitle, "Runoff");
  EXPECT_EQ(chart.Shown().XAxis.Title, "Months");
  EXPECT_EQ(chart.Shown().YAxis.Title, s.graph().YAxis.Title);

  // Built again (colours): all stays.
  tarv::TGraphDescription again = s.graph();
  again.Series[0].Color = 0x123456;
  chart.Rebuilt(again);
  EXPECT_TRUE(chart.Zoomed());
  EXPECT_EQ(chart.Shown().MainTitle, "Runoff");
  EXPECT_EQ(chart.Shown().Series[0].Method, M::Spline);
  EXPECT_EQ(chart.Shown().Series[0].Color, 0x123456);

  // A new graph, without record series: the presentations chosen stay.
  graphsample::SampleGraph other(false);
  const std::uint64_t before = chart.Revision();
  chart.SetGraph(other.graph());
  EXPECT_GT(chart.Revision(), before);
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_EQ(chart.Shown().MainTitle, other.graph().MainTitle);
  EXPECT_EQ(chart.Shown().Series[0].Method, M::Spline);
  EXPECT_EQ(chart.Shown().Series.size(), 8u);
  EXPECT_EQ(chart.SeriesChoices().size(), 2u);
}

// ---- Cursor prompt ---------------------------------------------------------------------------

TEST(GraphChart, TheCursorPromptIsTheYValueAtThePointer) {
  const tarv::TGraphLayout l = layout();
  EXPECT_EQ(tarv::CursorValue(l, 300, 250), 50.0);
  EXPECT_EQ(tarv::CursorValue(l, 100, 450), 0.0);
  EXPECT_EQ(tarv::CursorValue(l, 700, 50), 100.0);
  EXPECT_EQ(tarv::CursorValue(l, 300, 350), 25.0);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{99, 250}, {701, 250}, {300, 49}, {300, 451}}) {
    EXPECT_EQ(tarv::CursorValue(l, x, y), std::nullopt) << x << "," << y;
  }

  struct Case {
    double step, value;
    const char* want;
  };
  // To a hundredth of the axis step.
  const std::vector<Case> cases{
      {25, 50, "Y value: 50.0"},        {25, 104.56, "Y value: 104.6"},   {2, 7.126, "Y value: 7.13"},
      {1, 7.126, "Y value: 7.13"},      {0.1, 183.4567, "Y value: 183.457"}, {1000, 12345.6, "Y value: 12346"},
      {25, -0.04, "Y value: 0.0"},      {5, -12.3456, "Y value: -12.35"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tarv::CursorPrompt({0, 100, c.step, "", true}, c.value), c.want) << c.step << " " << c.value;
  }
  EXPECT_EQ(tarv::CursorPrompt({0, 100, 25, "", true}, std::nullopt), "");
}

// ---- Colours ---------------------------------------------------------------------------------

TEST(GraphChart, TheColoursOfferedAreFieldsOfThePlotSettings) {
  tarv::TMyPlotInfo pi;
  pi.ColorDesk = 1;
  pi.ColorBG = 2;
  pi.ColorHist = 3;
  pi.Color50P = 4;
  pi.ColorOtlk[1] = 5;
  pi.ColorOtlk[2] = 6;
  pi.ColorRec = 7;
  pi.ColorCD = 8;
  pi.ColorReg = 9;
  pi.ColorFSD = 10;
  EXPECT_EQ(tarv::ChartColours(pi), (std::vector<tarv::TColor>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(tarv::ChartColourNames().size(), 10u);
  EXPECT_EQ(tarv::ChartColourNames()[4], "Outer outlook bands");
  tarv::SetChartColours(pi, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0x7F0000A0});
  EXPECT_EQ(pi.ColorOtlk[1], 0x50);
  EXPECT_EQ(pi.ColorOtlk[2], 0x60);
  EXPECT_EQ(pi.ColorOtlk[3], 0);
  EXPECT_EQ(pi.ColorFSD, 0xA0);  // 24 bits
  EXPECT_EQ(pi.ColorAvg, 0);
}

}  // namespace
