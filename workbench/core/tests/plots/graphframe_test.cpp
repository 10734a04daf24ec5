// The outlook graph as a description: point counts, axes, titles, series,
// annotations and the legend of a monthly plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tarv/plots/graphframe.h"
#include "testsupport/dates.h"
#include "testsupport/plotfiles.h"
#include "testsupport/plotlake.h"

namespace {

using tarv::TAnnotationKind;
using tarv::TDataInterval;
using tarv::TDataType;
using testsupport::seq;

// Plot data of one slot: nh history values, no outlook periods whose nine
// quantile rows hold base + row, record limits (or none).
struct Slot {
  tarv::TPlotData data;
  Slot(int slot, std::vector<float> hist, int no, float base, bool records = false, float recmax = 0,
       float recmin = 0) {
    data.AllocateSlot(slot);
    const auto s = static_cast<std::size_t>(slot);
    data.HData[s].SetSize(static_cast<int32_t>(hist.size()));
    for (std::size_t i = 0; i < hist.size(); ++i) data.HData[s].Put(static_cast<int32_t>(i), hist[i]);
    data.OData[s].SetSize(9, no);
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < no; ++c) data.OData[s].Put(r, c, base + static_cast<float>(r));
    }
    const std::vector<int32_t> pct{5, 10, 20, 30, 50, 70, 80, 90, 95};
    data.OtlkProbValues.SetSize(9);
    for (int i = 0; i < 9; ++i) data.OtlkProbValues.Put(i, pct[static_cast<std::size_t>(i)]);
    data.NumOtlkProbValues = 9;
    if (records) {
      data.RecMax[s].Fill(recmax);
      data.RecMin[s].Fill(recmin);
      data.RecAvg[s].Fill((recmax + recmin) / 2);
    }
  }
};

// A reader of the over-lake option that is never asked (no precip_nbs here).
tarv::TGFrame frame() {
  return tarv::TGFrame("/nowhere/", [](const std::string&, std::string&) { return false; });
}

std::vector<std::string> texts(const std::vector<tarv::TVertAnnotation>& v) {
  std::vector<std::string> out;
  for (const auto& a : v) out.push_back(a.Text);
  return out;
}

// ---- A whole lake ----------------------------------------------------------------------

// The plot page's load: every data type of Sandor's monthly table into its
// slot, the record limits, then a graph of each.
TEST(GraphFrame, EveryDataTypeOfAMonthlyTablePlots) {
  plotlake::SandorLake lake(plotlake::lakespec({15, 3, 2015}, 12));
  ASSERT_TRUE(lake.sandor({"month", "quiet"}));
  std::array<float, 12> mx{}, mn{};
  mx.fill(30.0f);
  mn.fill(-30.0f);
  const std::vector<testsupport::LimitsBlock> blocks{
      {"Mean Over-Land Air Temperature (C)", "", {{"MAX ", mx}, {"MIN ", mn}, {"MEAN", mx}}}};
  testsupport::writelimits(lake.file("LIMITS.STC"), blocks);

  std::vector<std::string> sent;
  tarv::TPlotData data([&](const std::string& m) { sent.push_back(m); });
  std::vector<std::string> labels;
  data.GetOtlkDataTypes(lake.dir(), "STC", TDataInterval::monthly, true, labels);
  ASSERT_EQ(labels.size(), 24u);
  tarv::TGFrame g(lake.dir());
  int32_t nhist = 18;
  for (int slot = 0; slot < static_cast<int>(labels.size()); ++slot) {
    const TDataType t = tarv::DataTypeStringLongToDataType(labels[static_cast<std::size_t>(slot)]);
    SCOPED_TRACE(labels[static_cast<std::size_t>(slot)]);
    ASSERT_NE(t, TDataType::undefinedDT);
    ASSERT_TRUE(data.AllocateSlot(slot));
    int32_t hs = 0, os = 0, oe = 0, no = 0;
    ASSERT_TRUE(data.FillPlotArrays("STC", lake.dir(), true, t, TDataInterval::monthly, slot, hs, os, oe, nhist, no));
    data.ReadLimits(t, slot, lake.dir(), "STC");
    g.MakePlot(data, t, TDataInterval::monthly, slot, "STC", hs, os, oe);
    EXPECT_EQ(g.NumHistPoints, 18);
    EXPECT_EQ(g.NumOtlkPoints, 13);
    EXPECT_DOUBLE_EQ(g.FcstStartDateLinePos, 18.0 + 14.0 / 31.0);
    EXPECT_EQ(g.DoRecordLines, t == TDataType::landairtemp);
    EXPECT_GT(g.Graph.YAxis.Max, g.Graph.YAxis.Min);
    EXPECT_GT(g.Graph.YAxis.Step, 0.0);
    // The median of the first outlook month is in the series and in view.
    const double first = g.Graph.Series[1].Y[0];
    EXPECT_DOUBLE_EQ(first, data.OData[static_cast<std::size_t>(slot)].Get(4, 0));
    EXPECT_GE(first, g.Graph.YAxis.Min);
    EXPECT_LE(first, g.Graph.YAxis.Max);
  }
  EXPECT_EQ(g.Graph.MainTitle, "Lake St. Clair Total Moisture Storage (cm)");
}

// ---- Point counts and the x axis -------------------------------------------------------

TEST(GraphFrame, EighteenHistoryAndTwelveOutlookMonths) {
  Slot s(0, std::vector<float>(18, 5.0f), 12, 4.0f);
  tarv::TGFrame g = frame();
  // History January 2014 .. June 2015, outlook July 2015 .. June 2016.
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2014), seq(1, 7, 2015),
             seq(30, 6, 2016));
  EXPECT_EQ(g.NumTotalPoints, 30);
  EXPECT_EQ(g.NumHistPoints, 18);
  EXPECT_EQ(g.NumOtlkPoints, 12);
  EXPECT_DOUBLE_EQ(g.FcstStartDateLinePos, 18.0);
  ASSERT_EQ(g.Graph.Series.size(), 8u);  // no record limits
  for (const auto& series : g.Graph.Series) EXPECT_EQ(series.X.size(), 31u);
  EXPECT_DOUBLE_EQ(g.Graph.XAxis.Min, 0.0);
  EXPECT_DOUBLE_EQ(g.Graph.XAxis.Max, 30.0);
  EXPECT_DOUBLE_EQ(g.Graph.XAxis.Step, 1.0);
  EXPECT_FALSE(g.Graph.XAxis.GridNumbers);
  // Labels at January, April, July and October, but no July (the start's
  // month) in any year.
  EXPECT_EQ(texts(g.Graph.VertAnnotations),
            (std::vector<std::string>{"|hJan 14", "|hApr", "|hOct", "|hJan 15", "|hApr", "|hOct", "|hJan 16", "|hApr"}));
  EXPECT_DOUBLE_EQ(g.Graph.VertAnnotations[0].X, 0.8);  // the first period, a January
  EXPECT_DOUBLE_EQ(g.Graph.VertAnnotations[1].X, 3.5);
  EXPECT_EQ(g.NextVertAnnotationIndex, 8);

  // Series 0 continues the history to the first median; series 1 gives the
  // last outlook period its width; bars stand at the centres.
  const auto& hist = g.Graph.Series[0];
  EXPECT_DOUBLE_EQ(hist.Y[17], 5.0);
  EXPECT_DOUBLE_EQ(hist.X[18], 18.0);
  EXPECT_DOUBLE_EQ(hist.Y[18], 8.0);  // median row 4 = 4 + 4
  EXPECT_DOUBLE_EQ(hist.Y[19], tarv::GraphNullValue);
  const auto& med = g.Graph.Series[1];
  EXPECT_DOUBLE_EQ(med.X[0], 18.0);
  EXPECT_DOUBLE_EQ(med.X[12], 30.0);
  EXPECT_DOUBLE_EQ(med.Y[12], 8.0);
  EXPECT_DOUBLE_EQ(med.Y[13], tarv::GraphNullValue);
  const std::vector<std::pair<double, double>> bands{{4, 6}, {6, 10}, {10, 12}};  // rows 0-2, 2-6, 6-8
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_DOUBLE_EQ(g.Graph.Series[2 * j + 2].X[18], 18.5);
    EXPECT_DOUBLE_EQ(g.Graph.Series[2 * j + 2].Y[18], bands[j].first);
    EXPECT_DOUBLE_EQ(g.Graph.Series[2 * j + 3].Y[29], bands[j].second);
    EXPECT_DOUBLE_EQ(g.Graph.Series[2 * j + 2].Y[0], tarv::GraphNullValue);
  }
  EXPECT_EQ(g.OtlkBarProbs, (std::vector<int32_t>{5, 20, 80, 95}));
}

TEST(GraphFrame, AStartInAprilDrawsNoAprilLabel) {
  Slot s(0, std::vector<float>(18, 5.0f), 12, 4.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 10, 2013), seq(1, 4, 2015),
             seq(31, 3, 2016));
  EXPECT_EQ(texts(g.Graph.VertAnnotations),
            (std::vector<std::string>{"|hOct", "|hJan 14", "|hJul", "|hOct", "|hJan 15", "|hJul", "|hOct", "|hJan 16"}));
  EXPECT_DOUBLE_EQ(g.Graph.VertAnnotations[0].X, 0.6);
}

TEST(GraphFrame, ForecastStartPositionOfEachInterval) {
  tarv::TGFrame g = frame();
  struct Case {
    TDataInterval di;
    int32_t h, s, e;
    int nt, nh;
    double pos;
  };
  const std::vector<Case> cases{
      // The 16th of a 30-day month: half of the month precedes the start.
      {TDataInterval::monthly, seq(1, 12, 2013), seq(16, 6, 2015), seq(30, 6, 2016), 31, 18, 18.5},
      {TDataInterval::daily, seq(1, 6, 2015), seq(16, 6, 2015), seq(30, 6, 2015), 30, 15, 15.0},
      {TDataInterval::weekly, seq(2, 6, 2015), seq(16, 6, 2015), seq(13, 7, 2015), 6, 2, 2.0},
      // 16 June lies in the third quarter-month (16-23): its first day.
      {TDataInterval::qtrmonthly, seq(1, 6, 2015), seq(16, 6, 2015), seq(30, 6, 2015), 4, 2, 2.0},
      {TDataInterval::yearly, seq(1, 1, 2013), seq(1, 7, 2015), seq(31, 12, 2016), 4, 2, 2.0 + 181.0 / 365.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.di));
    g.TimeStep = c.di;
    g.HistSSeq = c.h;
    g.OtlkSSeq = c.s;
    g.OtlkESeq = c.e;
    g.ComputeNumPoints();
    EXPECT_EQ(g.NumTotalPoints, c.nt);
    EXPECT_EQ(g.NumHistPoints, c.nh);
    EXPECT_EQ(g.NumOtlkPoints, c.nt - c.nh);
    EXPECT_DOUBLE_EQ(g.FcstStartDateLinePos, c.pos);
  }
}

// ---- Y axis ----------------------------------------------------------------------------------

TEST(GraphFrame, StepsOfAxisRanges) {
  const std::vector<std::pair<float, double>> cases{
      {7.3f, 2}, {10.0f, 2}, {4.0f, 1}, {0.5f, 0.1}, {40000.0f, 8000}, {114.42f, 25}, {1.0f, 0.2}, {30.0f, 10}};
  for (const auto& [range, step] : cases) EXPECT_FLOAT_EQ(tarv::YStepForRange(range), step) << range;
}

TEST(GraphFrame, AxisLimitsOfEachGroup) {
  struct Case {
    TDataType type;
    double ymin, ymax;
    double axmin, axmax, step;
  };
  const std::vector<Case> cases{
      // Evaporation between 10 and 100 with its margins.
      {TDataType::evaporation, 5.275, 104.5, 0, 125, 25},
      {TDataType::runoff_lake, 5.275, 104.5, 0, 125, 25},
      // Sign-following below zero: the top goes back to the margin above the
      // data, the bottom is counted down whole steps from it.
      {TDataType::nbs, -104.5, -5.275, 4.6475 - 125, 4.6475, 25},
      // Across zero: whole steps on both sides.
      {TDataType::surfaceflux, -40, 60, -50, 75, 25},
      // Limits left free: whole steps (margins -12 and 34, step 10).
      {TDataType::landairtemp, -10, 30, -20, 40, 10},
      {TDataType::outflow, 5990, 6420, 5900, 6500, 100},  // range 494.5: step 100
      {TDataType::inflow, 0.8, 1.3, 0.6, 1.4, 0.2},        // range 0.575: step 0.115 rounded up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    double lo = 0, hi = 0, step = 0;
    tarv::ComputeYAxisLimitsAndStepSize(c.type, c.ymin, c.ymax, lo, hi, step);
    EXPECT_NEAR(lo, c.axmin, 1e-9);
    EXPECT_NEAR(hi, c.axmax, 1e-9);
    EXPECT_NEAR(step, c.step, 1e-6);
  }
}

// Data below zero, far above zero and across it, for each kind of limits:
// the axis spans the data (here with margins), on whole steps.
TEST(GraphFrame, AxisSpansTheDataOfEverySignForEveryKindOfLimits) {
  struct Case {
    TDataType type;
    double ymin, ymax;
    double axmin, axmax, step;
  };
  const std::vector<Case> cases{
      // Net long wave: margin -66.85, step 13.37 rounded to 15; five steps
      // down from zero reach past -65.
      {TDataType::longwave, -65, -28, -75, 0, 15},
      // Far from zero: the axis from zero, step 42 rounded to 50, four steps
      // up to 200.
      {TDataType::shortwave, 100, 200, 0, 200, 50},
      {TDataType::longwave, -40, 60, -50, 75, 25},
      {TDataType::runoff_lake, 100, 200, 0, 200, 50},
      // Data from 0 to 8: the margin below zero keeps the axis at zero.
      {TDataType::icearea, -0.42, 8.4, 0, 10, 2},
      // Drawn from zero, but below it: as a sign-following type.
      {TDataType::groundwater, -65, -28, -75, 0, 15},
      {TDataType::groundwater, -40, 60, -50, 75, 25},
      // Free limits: margins -66.85 and -24.3, step 10; 95 and 210, step 25.
      {TDataType::landairtemp, -65, -28, -70, -20, 10},
      {TDataType::totalsupply, 100, 200, 75, 225, 25},
      {TDataType::landairtemp, -40, 60, -50, 75, 25},
      // Levels: one tenth of a metre below the data, one step above.
      {TDataType::meanlevel, 174.23, 174.71, 174.2, 174.9, 0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + ": " + std::to_string(c.ymin) + ".." +
                 std::to_string(c.ymax));
    double lo = 0, hi = 0, step = 0;
    tarv::ComputeYAxisLimitsAndStepSize(c.type, c.ymin, c.ymax, lo, hi, step);
    EXPECT_NEAR(lo, c.axmin, 1e-9);
    EXPECT_NEAR(hi, c.axmax, 1e-9);
    EXPECT_NEAR(step, c.step, 1e-9);
    EXPECT_LE(lo, std::max(c.ymin, 0.0));  // a margin below zero may stay off the axis
    EXPECT_GE(hi, c.ymax);
  }
  // In a whole graph: the net long wave's history and bands lie inside.
  Slot s(0, {-28.0f, -40.0f, -55.0f, -65.0f, -50.0f, -35.0f}, 3, -60.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::longwave, TDataInterval::monthly, 0, "ERI", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  // Data -65 .. -28, margins -66.9 and -26.15: from 0 down by 15 to -75.
  EXPECT_DOUBLE_EQ(g.Graph.YAxis.Max, 0.0);
  EXPECT_DOUBLE_EQ(g.Graph.YAxis.Min, -75.0);
  EXPECT_DOUBLE_EQ(g.Graph.YAxis.Step, 15.0);
}

TEST(GraphFrame, AxisSearchEndsForFlatMissingAndZeroRanges) {
  const std::vector<TDataType> types{TDataType::runoff_lake, TDataType::evaporation, TDataType::landairtemp,
                                     TDataType::meanlevel};
  const std::vector<std::pair<double, double>> ranges{
      {0, 0}, {5, 5}, {-3, -3}, {9.945e9, -9.9e9}, {183.2, 183.2}};
  for (TDataType t : types) {
    for (const auto& [ymin, ymax] : ranges) {
      SCOPED_TRACE(std::to_string(static_cast<int>(t)) + " " + std::to_string(ymin) + " " + std::to_string(ymax));
      double lo = 0, hi = 0, step = 0;
      tarv::ComputeYAxisLimitsAndStepSize(t, ymin, ymax, lo, hi, step);
      EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi));
      EXPECT_GT(step, 0.0);
      EXPECT_GT(hi, lo);
    }
  }
  // A plot without any value still builds.
  Slot s(0, std::vector<float>(6, -99999.0f), 3, -99999.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::evaporation, TDataInterval::monthly, 0, "ERI", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_GT(g.Graph.YAxis.Max, g.Graph.YAxis.Min);
  EXPECT_DOUBLE_EQ(g.Graph.Series[0].Y[0], -99999.0);
}

TEST(GraphFrame, SuperiorLevelsKeepTheRegulationLimitsInView) {
  Slot s(2, std::vector<float>(6, 183.1f), 3, 183.1f);
  for (int c = 0; c < 3; ++c) s.data.OData[2].Put(8, c, 183.3f);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 3; ++c) s.data.OData[2].Put(r, c, 183.2f);
  }
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::meanlevel, TDataInterval::monthly, 2, "sup", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_NEAR(g.Graph.YAxis.Step, 0.1, 1e-12);
  EXPECT_LE(g.Graph.YAxis.Min, 182.7);
  EXPECT_GE(g.Graph.YAxis.Max, 183.87);
  EXPECT_NEAR(g.Graph.YAxis.Min, 182.6, 1e-9);
  EXPECT_NEAR(g.Graph.YAxis.Max, 184.1, 1e-9);
}

// ---- Titles --------------------------------------------------------------------------------------

TEST(GraphFrame, TitlesNameMichiganHuronForItsLevelsAndFlows) {
  Slot s(0, std::vector<float>(6, 176.0f), 3, 176.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::meanlevel, TDataInterval::monthly, 0, "mic", seq(1, 1, 2015), seq(16, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_EQ(g.Graph.MainTitle, "Lake Michigan-Huron Mean Lake Level (meters, IGLD85)");
  EXPECT_EQ(g.Graph.SubTitle, "Forecast Start Date: July 16, 2015");
  EXPECT_EQ(g.Graph.YAxis.Title, "Mean Lake Level (meters, IGLD85)");
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "MIC", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_EQ(g.Graph.MainTitle, "Lake Michigan Overlake Runoff (cm)");
  EXPECT_EQ(g.Graph.SubTitle, "Forecast Start Date: July 1, 2015");
  // The flows and the supply of the lakes of Michigan-Huron too.
  const std::vector<std::pair<TDataType, std::string>> flows{
      {TDataType::inflow, "Inflow (cms)"}, {TDataType::outflow, "Outflow (cms)"},
      {TDataType::totalsupply, "Total Basin Supply (cms)"}, {TDataType::eomlevel, "End-of-month Lake Level (meters, IGLD85)"}};
  for (const char* lake : {"MIC", "hur", "GEO"}) {
    for (const auto& [t, hdr] : flows) {
      g.MakePlot(s.data, t, TDataInterval::monthly, 0, lake, seq(1, 1, 2015), seq(1, 7, 2015), seq(30, 9, 2015));
      EXPECT_EQ(g.Graph.MainTitle, "Lake Michigan-Huron " + hdr) << lake;
    }
  }
  g.MakePlot(s.data, TDataType::outflow, TDataInterval::monthly, 0, "ERI", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_EQ(g.Graph.MainTitle, "Lake Erie Outflow (cms)");
}

// ---- Records ----------------------------------------------------------------------------------------

TEST(GraphFrame, OneMissingLimitRemovesTheRecordSeries) {
  Slot s(1, std::vector<float>(6, 5.0f), 3, 4.0f, true, 20.0f, 1.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 1, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  ASSERT_TRUE(g.DoRecordLines);
  ASSERT_EQ(g.Graph.Series.size(), 11u);
  EXPECT_DOUBLE_EQ(g.Graph.Series[8].X[0], 0.3);
  EXPECT_DOUBLE_EQ(g.Graph.Series[8].Y[8], 20.0);
  EXPECT_DOUBLE_EQ(g.Graph.Series[9].Y[8], 1.0);
  EXPECT_DOUBLE_EQ(g.Graph.Series[10].Y[8], 10.5);
  EXPECT_EQ(g.Graph.Series[10].Line, tarv::TChartLine::ThinSolid);  // LineStyleLTMean
  const auto withrecords = g.Graph.Annotations.size();

  s.data.RecMin[1].Put(7, -999.99f);
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 1, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_FALSE(g.DoRecordLines);
  EXPECT_EQ(g.Graph.Series.size(), 8u);
  // The legend loses its record entries: two regions and four texts.
  EXPECT_EQ(g.Graph.Annotations.size(), withrecords - 10);
  for (const auto& a : g.Graph.Annotations) EXPECT_NE(a.Text, "Records");
}

// ---- Annotations ----------------------------------------------------------------------------------

struct Entry {
  TAnnotationKind kind;
  std::string text;
  friend bool operator==(const Entry&, const Entry&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Entry& e) {
    return o << static_cast<int>(e.kind) << ":" << e.text;
  }
};

std::vector<Entry> entries(const std::vector<tarv::TGraphAnnotation>& a, std::size_t from, std::size_t n) {
  std::vector<Entry> out;
  for (std::size_t i = from; i < std::min(a.size(), from + n); ++i) out.push_back({a[i].Kind, a[i].Text});
  return out;
}

TEST(GraphFrame, AnnotationsOfASuperiorLevelPlotInOrder) {
  Slot s(0, std::vector<float>(6, 183.4f), 3, 183.3f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::meanlevel, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  const auto& a = g.Graph.Annotations;
  // Tick marks at x = 1 .. 8, two entries each.
  const std::size_t ticks = 16;
  for (std::size_t i = 0; i < ticks; i += 2) {
    EXPECT_EQ(a[i].Kind, TAnnotationKind::PolyStart);
    EXPECT_EQ(a[i + 1].Kind, TAnnotationKind::PolyEnd);
    EXPECT_DOUBLE_EQ(a[i].X, 1.0 + static_cast<double>(i / 2));
  }
  using K = TAnnotationKind;
  const std::vector<Entry> expect{
      {K::LineStart, ""},      {K::LineContinue, ""},  {K::NoSymbol, ""},  {K::NoSymbol, "|lChart Datum"},
      {K::LineStart, ""},      {K::LineContinue, ""},  {K::NoSymbol, ""},  {K::LineStart, ""},
      {K::LineContinue, ""},   {K::NoSymbol, ""},      {K::NoSymbol, "|lUpper Regulation Limit"},
      {K::NoSymbol, "|lLower Regulation Limit"},       {K::PolyStart, ""}, {K::PolyEnd, ""},
      {K::NoSymbol, "|cSimulated"},                    {K::NoSymbol, "|cOutlook"},
      // The legend: its box, three bars with their percentages, the median, the title, the history.
      {K::RectTopLeft, ""},    {K::RectBottomRight, ""}, {K::RectFilled, ""}, {K::RectTopLeft, ""},
      {K::RectBottomRight, ""}, {K::RectThin, ""},
  };
  EXPECT_EQ(entries(a, ticks, expect.size()), expect);
  EXPECT_EQ(a.size(), ticks + 16 + 37);
  EXPECT_EQ(g.NextGraphAnnotationIndex, static_cast<int>(a.size()));
  // Datum and limits: lines across the plot, labels at 30 % of its width.
  EXPECT_FLOAT_EQ(static_cast<float>(a[ticks].Y), 183.2f);
  EXPECT_DOUBLE_EQ(a[ticks].X, 0.0);
  EXPECT_DOUBLE_EQ(a[ticks + 1].X, 9.0);
  EXPECT_DOUBLE_EQ(a[ticks + 3].X, 3.0);  // 9 x 0.3 = 2.7
  EXPECT_FLOAT_EQ(static_cast<float>(a[ticks + 4].Y), 183.865f);
  EXPECT_FLOAT_EQ(static_cast<float>(a[ticks + 7].Y), 182.755f);
  EXPECT_FLOAT_EQ(static_cast<float>(a[ticks + 10].Y), 183.87f);
  EXPECT_FLOAT_EQ(static_cast<float>(a[ticks + 11].Y), 182.69f);
  // The forecast-start line spans the y axis.
  EXPECT_DOUBLE_EQ(a[ticks + 12].Y, g.Graph.YAxis.Min);
  EXPECT_DOUBLE_EQ(a[ticks + 13].Y, g.Graph.YAxis.Max);
  EXPECT_EQ(a[ticks + 13].Line, tarv::TChartLine::MediumSolid);
  EXPECT_DOUBLE_EQ(a[ticks + 14].X, 3.0);
  EXPECT_DOUBLE_EQ(a[ticks + 15].X, 7.5);
  // The legend's last entry is the history label.
  EXPECT_EQ(a.back().Text, "Simulated");
  std::vector<std::string> legendtexts;
  for (std::size_t i = ticks + 16; i < a.size(); ++i) {
    if (!a[i].Text.empty()) legendtexts.push_back(a[i].Text);
  }
  EXPECT_EQ(legendtexts, (std::vector<std::string>{"5%", "20%", "80%", "95%", "50%", "Outlooks", "Simulated"}));
}

TEST(GraphFrame, ChartDatumOfEachLake) {
  const std::vector<std::pair<std::string, float>> cases{
      {"SUP", 183.2f}, {"mic", 176.0f}, {"HUR", 176.0f}, {"GEO", 176.0f},
      {"STC", 174.4f}, {"ERI", 173.5f}, {"ONT", 0.0f},   {"MHU", 0.0f}};
  for (const auto& [lake, datum] : cases) EXPECT_FLOAT_EQ(tarv::ChartDatum(lake), datum) << lake;
  // ONT's datum line lies at 0; a runoff plot has none.
  Slot s(0, std::vector<float>(6, 74.5f), 3, 74.6f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::eomlevel, TDataInterval::monthly, 0, "ONT", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  const auto datum = std::find_if(g.Graph.Annotations.begin(), g.Graph.Annotations.end(),
                                  [](const auto& a) { return a.Kind == TAnnotationKind::LineStart; });
  ASSERT_NE(datum, g.Graph.Annotations.end());
  EXPECT_DOUBLE_EQ(datum->Y, 0.0);
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "ONT", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  for (const auto& a : g.Graph.Annotations) EXPECT_NE(a.Text, "|lChart Datum");
}

TEST(GraphFrame, ObservedFlowsInPartLabelsAndLegend) {
  Slot s(0, std::vector<float>(6, 5000.0f), 3, 5000.0f);
  tarv::TGFrame g = frame();
  const auto has = [&](const std::string& t) {
    return std::any_of(g.Graph.Annotations.begin(), g.Graph.Annotations.end(),
                       [&](const auto& a) { return a.Text == t; });
  };
  g.MakePlot(s.data, TDataType::outflow, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_TRUE(has("|cObserved"));
  EXPECT_TRUE(has("Observed"));
  g.MakePlot(s.data, TDataType::inflow, TDataInterval::monthly, 0, "MHU", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_TRUE(has("|cSimulated"));  // the part label knows MIC, HUR and GEO only
  EXPECT_TRUE(has("Observed"));     // the legend also MHU
}

// ---- Legend ---------------------------------------------------------------------------------------------

TEST(GraphFrame, LegendSizeAndFirstCandidate) {
  // A history above every candidate box leaves the first candidate.
  Slot s(0, std::vector<float>(12, 100.0f), 6, 10.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2014), seq(1, 1, 2015),
             seq(30, 6, 2015));
  const auto& x = g.Graph.XAxis;
  const auto& y = g.Graph.YAxis;
  EXPECT_DOUBLE_EQ(g.LegBoxXSize, 0.19 * (x.Max - x.Min));
  EXPECT_NEAR(g.LegBoxYSize, 0.37 * (y.Max - y.Min), 1e-9);
  double left = 0, top = 0;
  g.FindOptimalLegendPosition2(left, top);
  const double hymax = y.Max - 0.1 * (y.Max - y.Min);
  EXPECT_DOUBLE_EQ(left, x.Min + 0.03 * 12.0);
  EXPECT_DOUBLE_EQ(top, y.Min + 0.03 * (hymax - y.Min) + g.LegBoxYSize);
  // The legend box is drawn there.
  const auto box = std::find_if(g.Graph.Annotations.begin(), g.Graph.Annotations.end(),
                                [](const auto& a) { return a.Kind == TAnnotationKind::RectTopLeft; });
  ASSERT_NE(box, g.Graph.Annotations.end());
  EXPECT_DOUBLE_EQ(box->X, left);
  EXPECT_DOUBLE_EQ(box->Y, top);
}

TEST(GraphFrame, LegendAvoidsTheHistoryCurve) {
  // A low history: the box moves up, away from it.
  Slot s(0, std::vector<float>(12, 1.0f), 6, 50.0f);
  s.data.OData[0].Put(8, 0, 100.0f);
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2014), seq(1, 1, 2015),
             seq(30, 6, 2015));
  double left = 0, top = 0;
  g.FindOptimalLegendPosition2(left, top);
  EXPECT_GT(top - g.LegBoxYSize, 1.0);
  EXPECT_DOUBLE_EQ(left, g.Graph.XAxis.Min + 0.03 * 12.0);
}

// History from November 2014 (four months), outlook March to May 2015, with
// record limits of November and December that differ from the other months'
// (all of them above the boxes below: 95, 99, 97).
struct ScoreSlot : Slot {
  ScoreSlot(std::vector<float> hist, std::array<float, 3> nov, std::array<float, 3> dec)
      : Slot(0, std::move(hist), 3, 10.0f, true, 99.0f, 95.0f) {
    data.RecAvg[0].Fill(97.0f);
    for (const auto& [month, v] : {std::pair{10, nov}, std::pair{11, dec}}) {
      data.RecMin[0].Put(month, v[0]);
      data.RecMax[0].Put(month, v[1]);
      data.RecAvg[0].Put(month, v[2]);
    }
  }
  tarv::TGFrame plot() {
    tarv::TGFrame g = frame();
    g.MakePlot(data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 11, 2014), seq(1, 3, 2015),
               seq(31, 5, 2015));
    return g;
  }
};

// Every term of the score of a legend box, worked by hand for a box of 2 x
// 30 over the history 10, 50, 20, 80 (weights 1, 1.5 and 2 for periods 0, 1
// and 2) with December's records 0 .. 40, mean 20.
TEST(GraphFrame, LegendScoreOfStepsRisersRecordsAndRecency) {
  ScoreSlot s({10.0f, 50.0f, 20.0f, 80.0f}, {95.0f, 99.0f, 97.0f}, {0.0f, 40.0f, 20.0f});
  tarv::TGFrame g = s.plot();
  ASSERT_TRUE(g.DoRecordLines);
  ASSERT_EQ(g.NumHistPoints, 4);
  g.LegBoxXSize = 2;
  g.LegBoxYSize = 30;
  // x 0.12 .. 2.12, y 2.7 .. 32.7: the step end (1, 10) 2 x 1; December's
  // records at x 1.2: the mean inside and the span across both edges,
  // 3 x 0.2 x 1.5; the step start (2, 20) 2 x 2.
  EXPECT_NEAR(g.LegendBoxScore(0.12, 2.7), 2.0 + 0.9 + 4.0, 1e-9);
  // x 1.12 .. 3.12, y 22.7 .. 52.7: the step end (2, 50) 2 x 1.5;
  // December's maximum inside and its span across the bottom, 2 x 0.2 x
  // 1.5; the riser at x 3 from 20 to 80 across the box, 1.5 x 2.
  EXPECT_NEAR(g.LegendBoxScore(1.12, 22.7), 3.0 + 0.6 + 3.0, 1e-9);
}

// The preference for the left: of raw scores 1.9 (a riser, November's span)
// and 1.5 (the same riser) the left one wins, 1.9 x 1.2 against 1.5 x 2.4.
TEST(GraphFrame, LegendPrefersTheLeft) {
  ScoreSlot s({-5.0f, 95.0f, -5.0f, 95.0f}, {-5.0f, 95.0f, 95.0f}, {95.0f, 99.0f, 97.0f});
  tarv::TGFrame g = s.plot();
  ASSERT_TRUE(g.DoRecordLines);
  g.Graph.XAxis.Min = 0;
  g.Graph.YAxis.Min = 0;
  g.Graph.YAxis.Max = 100;
  g.LegBoxXSize = 0.9;
  g.LegBoxYSize = 30;
  // Candidates x 0.12 + 0.775 IX, y 2.7 + 5 IY; every box of a column
  // scores alike (1.9, 1.5, 2.25, 3).
  EXPECT_NEAR(g.LegendBoxScore(0.12, 2.7), 1.9, 1e-9);
  EXPECT_NEAR(g.LegendBoxScore(0.895, 2.7), 1.5, 1e-9);
  double left = 0, top = 0;
  g.FindOptimalLegendPosition2(left, top);
  EXPECT_NEAR(left, 0.12, 1e-9);
  EXPECT_NEAR(top, 32.7, 1e-9);
}

TEST(GraphFrame, RecordLinesInTheirCalendarMonths) {
  Slot s(0, std::vector<float>(4, 5.0f), 3, 4.0f, true, 0.0f, 0.0f);
  for (int m = 0; m < 12; ++m) {
    s.data.RecMax[0].Put(m, 100.0f + static_cast<float>(m));
    s.data.RecMin[0].Put(m, -100.0f - static_cast<float>(m));
    s.data.RecAvg[0].Put(m, static_cast<float>(m));
  }
  tarv::TGFrame g = frame();
  // November 2014 to May 2015.
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 11, 2014), seq(1, 3, 2015),
             seq(31, 5, 2015));
  ASSERT_EQ(g.Graph.Series.size(), 11u);
  const std::vector<int> months{10, 11, 0, 1, 2, 3, 4};  // November .. May
  for (std::size_t i = 0; i < months.size(); ++i) {
    EXPECT_DOUBLE_EQ(g.Graph.Series[8].Y[i], 100.0 + months[i]) << i;
    EXPECT_DOUBLE_EQ(g.Graph.Series[9].Y[i], -100.0 - months[i]) << i;
    EXPECT_DOUBLE_EQ(g.Graph.Series[10].Y[i], months[i]) << i;
  }
}

// The three outlook bands: the outer ones in ColorOtlk 1, the middle one in
// ColorOtlk 2, in the series and in the legend's bars, which stand from a
// fifth of the box's height over 0.65 of it.
TEST(GraphFrame, BandsAndLegendBarsInTheirOwnColours) {
  Slot s(0, std::vector<float>(6, 5.0f), 3, 4.0f);
  tarv::TGFrame g = frame();
  g.PI.ColorOtlk[1] = 0x111111;
  g.PI.ColorOtlk[2] = 0x222222;
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  const std::vector<tarv::TColor> want{0x111111, 0x111111, 0x222222, 0x222222, 0x111111, 0x111111};
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(g.Graph.Series[k + 2].Color, want[k]) << k + 2;
  // The legend's filled rectangles after its box: the three bars.
  std::vector<const tarv::TGraphAnnotation*> filled;
  for (const auto& a : g.Graph.Annotations) {
    if (a.Kind == TAnnotationKind::RectFilled) filled.push_back(&a);
  }
  ASSERT_EQ(filled.size(), 4u);
  double left = 0, top = 0;
  g.FindOptimalLegendPosition2(left, top);
  const double H = g.LegBoxYSize, W = g.LegBoxXSize, E = 0.65 * H / 3;
  const double base = top - H + 0.2 * H;
  const std::vector<tarv::TColor> bars{0x111111, 0x222222, 0x111111};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(filled[i + 1]->Color, bars[i]) << i;
    EXPECT_NEAR(filled[i + 1]->X, left + 0.05 * W, 1e-9);
    EXPECT_NEAR(filled[i + 1]->Y, base + static_cast<double>(i + 1) * E, 1e-9);  // the bar's top
  }
  // The bottom corner of the lowest bar, the entry before its fill.
  const tarv::TGraphAnnotation* corner = filled[1] - 1;
  EXPECT_EQ(corner->Kind, TAnnotationKind::RectBottomRight);
  EXPECT_NEAR(corner->Y, base, 1e-9);
}

// Tick marks reach 2 % of the y range up from the bottom; the last month
// label stands at 0.2 of its period.
TEST(GraphFrame, TickHeightAndTheLastMonthLabel) {
  Slot s(0, std::vector<float>(6, 5.0f), 4, 4.0f);
  tarv::TGFrame g = frame();
  // January to June 2015, outlook July to October: the last period, October,
  // carries a label.
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(31, 10, 2015));
  const auto& y = g.Graph.YAxis;
  const auto& a = g.Graph.Annotations;
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[1].Kind, TAnnotationKind::PolyEnd);
  EXPECT_DOUBLE_EQ(a[0].Y, y.Min);
  EXPECT_NEAR(a[1].Y - a[0].Y, 0.02 * (y.Max - y.Min), 1e-9);
  ASSERT_FALSE(g.Graph.VertAnnotations.empty());
  EXPECT_EQ(g.Graph.VertAnnotations.back().Text, "|hOct");
  EXPECT_DOUBLE_EQ(g.Graph.VertAnnotations.back().X, 9.2);
}

// A table in cms: the axis names cms, and the record limits (millimetres)
// are not drawn.
TEST(GraphFrame, WaterBalanceOfATableInCms) {
  Slot s(0, std::vector<float>(6, 5.0f), 3, 4.0f, true, 20.0f, 1.0f);
  s.data.NBS_In_CMS = true;
  tarv::TGFrame g = frame();
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_EQ(g.Graph.YAxis.Title, "Overlake Runoff (cms)");
  EXPECT_EQ(g.Graph.MainTitle, "Lake Superior Overlake Runoff (cms)");
  EXPECT_FALSE(g.DoRecordLines);
  g.MakePlot(s.data, TDataType::watertemp, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  EXPECT_EQ(g.Graph.YAxis.Title, "Water Surface Temperature (C)");
  EXPECT_TRUE(g.DoRecordLines);
}

// ---- Primitives, styles and export ----------------------------------------------------------------

TEST(GraphFrame, NullValuesAreSkippedByLinesAndRectangles) {
  tarv::TGFrame g = frame();
  int k = 0;
  g.DrawAnnotationLine(0, tarv::TChartLine::ThinSolid, 0, 1, tarv::GraphNullValue, 5, k);
  g.DrawRectangle(0, k, 0, 1, 2, tarv::GraphNullValue);
  EXPECT_EQ(k, 0);
  EXPECT_TRUE(g.Graph.Annotations.empty());
  g.DrawFilledRectangle(0x123456, k, 0, 1, 2, 3);
  EXPECT_EQ(k, 6);
  // The filled region in the colour, its border in black.
  EXPECT_EQ(g.Graph.Annotations[2].Kind, TAnnotationKind::RectFilled);
  EXPECT_EQ(g.Graph.Annotations[2].Color, 0x123456);
  EXPECT_EQ(g.Graph.Annotations[5].Kind, TAnnotationKind::RectThin);
  EXPECT_EQ(g.Graph.Annotations[5].Color, 0);
  g.DrawTextString("  text  ", 7, 1, 2, k);
  EXPECT_EQ(g.Graph.Annotations.back().Text, "text");
  EXPECT_EQ(k, 7);
}

TEST(GraphFrame, LineStylesAndTheirFallbacks) {
  using L = tarv::TMyPlotLineType;
  using C = tarv::TChartLine;
  EXPECT_EQ(tarv::MyPlotLineTypeToSubsetLineType(L::LT_MedThin), C::MediumThinSolid);
  EXPECT_EQ(tarv::MyPlotLineTypeToSubsetLineType(L::LT_Undefined), C::ThinSolid);
  EXPECT_EQ(tarv::MyPlotLineTypeToAnnotationLineType(L::LT_MedThin), C::MediumSolid);
  EXPECT_EQ(tarv::MyPlotLineTypeToAnnotationLineType(L::LT_Thick), C::ThickSolid);
  EXPECT_EQ(tarv::MyPlotLineTypeToAnnotationLineType(L::LT_Undefined), C::MediumSolid);

  tarv::TMyCfgInfo cfg;
  tarv::TGFrame g = frame();
  cfg.Plot.PlotInfo = g.PI;
  cfg.Plot.PlotInfo.LineStyleHist = L::LT_Undefined;
  cfg.Plot.PlotInfo.LineStyleMedian = L::LT_Undefined;
  cfg.Plot.PlotInfo.LineStyleRecord = L::LT_Undefined;
  cfg.Plot.PlotInfo.LineStyleLTMean = L::LT_Undefined;
  g.UpdateWithNewCfg(cfg.Plot);
  Slot s(0, std::vector<float>(6, 5.0f), 3, 4.0f, true, 20.0f, 1.0f);
  g.MakePlot(s.data, TDataType::runoff_lake, TDataInterval::monthly, 0, "SUP", seq(1, 1, 2015), seq(1, 7, 2015),
             seq(30, 9, 2015));
  ASSERT_EQ(g.Graph.Series.size(), 11u);
  EXPECT_EQ(g.Graph.Series[0].Line, C::MediumSolid);
  EXPECT_EQ(g.Graph.Series[1].Line, C::MediumSolid);
  EXPECT_EQ(g.Graph.Series[8].Line, C::ThinSolid);
  EXPECT_EQ(g.Graph.Series[10].Line, C::ThinSolid);
  EXPECT_EQ(g.Graph.Series[2].Color, g.PI.ColorOtlk[1]);
  EXPECT_EQ(g.Graph.Series[5].Color, g.PI.ColorOtlk[2]);
  EXPECT_EQ(g.Graph.Series[7].Color, g.PI.ColorOtlk[1]);
  EXPECT_EQ(g.Graph.BackColor, 0xFFFFFF);
}

TEST(GraphFrame, ExportNamesFitIn255Characters) {
  EXPECT_TRUE(tarv::ExportNameFits("/tmp/" + std::string(246, 'x') + ".BMP"));
  EXPECT_FALSE(tarv::ExportNameFits("/tmp/" + std::string(247, 'x') + ".BMP"));
  EXPECT_FALSE(tarv::ExportNameFits(""));
}

}  // namespace
