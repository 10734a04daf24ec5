// GraphFrame: one outlook graph as a description that a renderer draws. For
// one lake, one data type and one interval it holds the history of the
// recent past, the outlook median, three outlook probability bands per
// period and, in monthly plots with complete record limits, the record high,
// record low and long-term mean of each calendar month; the axes with their
// ranges and tick spacing, the titles, and the free annotations at data
// coordinates (datum and regulation lines, the forecast-start line, part
// labels, tick marks, the legend box). Nothing here draws.
//
// Series of a plot (points NumTotalPoints + 1 each, every value the null
// value until set):
//
//   series  content                         kind             colour       line
//   0       history                         step line        ColorHist    LineStyleHist
//   1       outlook median                  step line        Color50P     LineStyleMedian
//   2, 3    lower band (boundaries 0-1)     high-low bar     ColorOtlk 1  -
//   4, 5    middle band (boundaries 1-2)    high-low bar     ColorOtlk 2  -
//   6, 7    upper band (boundaries 2-3)     high-low bar     ColorOtlk 1  -
//   8-10    record high, low, mean          high-low-close   ColorRec     LineStyleRecord, -Record, -LTMean
//           (only with DoRecordLines)
//
// The bar boundaries are quantile rows 0, 2, 6 and 8 of the slot's outlook
// data (5, 20, 80 and 95 % in the standard tables), the median row 4. Only
// monthly plots carry data series.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/plots/plotdata.h"
#include "tarv/common/viewtype.h"

namespace tarv {

// The null value of x and y data (MyNullDataValueInt as a floating value).
inline constexpr double GraphNullValue = static_cast<double>(MyNullDataValueInt);

// Line styles of series and annotations.
enum class TChartLine : std::uint8_t {
  ThinSolid,
  MediumSolid,
  ThickSolid,
  ExtraThickSolid,
  MediumThinSolid,
  MediumThickSolid,
  Dash,
  Dot,
  DashDot,
  DashDotDot
};

TChartLine MyPlotLineTypeToSubsetLineType(TMyPlotLineType T);
TChartLine MyPlotLineTypeToAnnotationLineType(TMyPlotLineType T);

enum class TSeriesKind : std::uint8_t { StepLine, HighLowBar, HighLowClose };

// The presentations a chart knows for a series of points (the forecaster
// may choose among the first seven, graphchart.h).
enum class TPlotMethod : std::uint8_t {
  Line,
  Point,
  PointsPlusLine,
  PointsPlusSpline,
  Ribbon,
  Spline,
  Step,
  Area,
  Bar,
  BestFitCurve,
  BestFitLine
};

struct TGraphSeries {
  TSeriesKind Kind = TSeriesKind::StepLine;
  TColor Color = 0;
  std::optional<TChartLine> Line;  // none for the bars
  std::vector<double> X, Y;        // one entry per point
  // The presentation chosen for a step line or a high-low-close series;
  // none: as its kind (graphcanvas.h says how each is drawn).
  std::optional<TPlotMethod> Method;
  // A high-low-close series: where its marks stand in their periods (a
  // period is one unit of x and begins at X - PeriodOffset; the middle by
  // default). Presented otherwise, each point stands in the middle of its
  // period, as the levels of a step line do, and a step covers its whole
  // period.
  double PeriodOffset = 0.5;
  friend bool operator==(const TGraphSeries&, const TGraphSeries&) = default;
};

// Kinds of graph annotation entries.
enum class TAnnotationKind : std::uint8_t {
  NoSymbol,         // a text, or the end of a line
  LineStart,        // a line of style Line begins here
  LineContinue,     // ... and continues to here
  PolyStart,        // a polyline begins here
  PolyEnd,          // ... and ends here, drawn in style Line
  RectTopLeft,      // corners of a rectangle
  RectBottomRight,
  RectThin,         // a thin rectangle over the last two corners
  RectFilled        // a filled rectangle over them
};

// What an annotation is part of, for the views that draw it otherwise: a
// zoom draws the tick marks at its own bottom and keeps the label of a line
// it shows in view; presentations chosen for the series change their
// samples in the legend box.
enum class TAnnotationRole : std::uint8_t {
  Plain,
  XTick,              // a tick mark on the x axis
  LineLabel,          // the text of the horizontal line at LabelledY
  HistorySample,      // the legend's sample of the history
  MedianSample,       // ... of the outlook median
  RecordRangeSample,  // ... of the record high and low (one bar)
  RecordMeanSample    // ... of the long-term mean
};

struct TGraphAnnotation {
  double X = 0, Y = 0;
  TAnnotationKind Kind = TAnnotationKind::NoSymbol;
  TChartLine Line = TChartLine::ThinSolid;  // LineStart and PolyEnd
  TColor Color = 0;
  std::string Text;  // may begin with "|l" (left-aligned) or "|c" (centred)
  TAnnotationRole Role = TAnnotationRole::Plain;
  double LabelledY = 0;  // a LineLabel's line
  friend bool operator==(const TGraphAnnotation&, const TGraphAnnotation&) = default;
};

// Where the legend box stands, in data units: its top-left corner, its
// width and height; Records: it shows the record series.
struct TLegendBox {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Records = false;
  friend bool operator==(const TLegendBox&, const TLegendBox&) = default;
};

// A dotted vertical line at X carrying a text ("|h" places it as an x-axis
// label).
struct TVertAnnotation {
  double X = 0;
  TColor Color = 0;
  std::string Text;
  friend bool operator==(const TVertAnnotation&, const TVertAnnotation&) = default;
};

struct TGraphAxis {
  double Min = 0, Max = 1, Step = 1;
  std::string Title;
  bool GridNumbers = true;
  friend bool operator==(const TGraphAxis&, const TGraphAxis&) = default;
};

// Everything a renderer needs to draw one graph. Fixed settings of every
// chart: annotations drawn in front of the data (graph annotation texts at
// 85 %, vertical-line texts at 100 % of the base text size), no grid lines,
// the y axis scaled to YAxis, x and y values equal to GraphNullValue not
// drawn, labels bold, black text, landscape as the default print
// orientation.
struct TGraphDescription {
  static constexpr int GraphAnnotationTextPercent = 85;
  static constexpr int LineAnnotationTextPercent = 100;

  std::string MainTitle;  // bold, in TitleFont
  std::string SubTitle;   // in TitleFont
  std::string TitleFont, LabelFont;
  TColor DeskColor = 0, BackColor = 0;
  TGraphAxis XAxis, YAxis;
  double BarWidth = 0.9;  // of a period
  std::vector<TGraphSeries> Series;
  std::vector<TGraphAnnotation> Annotations;
  std::vector<TVertAnnotation> VertAnnotations;
  // The legend box of a monthly plot.
  std::optional<TLegendBox> Legend;
  // The axes show a part of the graph (the forecaster's zoom): shapes are
  // cut at the graph area's edges and the month labels follow the view
  // (graphcanvas.h).
  bool Zoomed = false;
  // The calendar month (1..12) and year of the period at x = 0 when the x
  // axis counts months; FirstMonth 0 otherwise.
  int FirstMonth = 0, FirstYear = 0;
  friend bool operator==(const TGraphDescription&, const TGraphDescription&) = default;
};

// Where the legend box shows series Series (0 the history, 1 the median, 8,
// 9 and 10 the record high, low and mean) beside its text: a sample from X1
// to X2 at Y. The record samples stand left of "max", "min" and "mean".
struct TLegendPlace {
  double X1 = 0, X2 = 0, Y = 0;
};
TLegendPlace LegendSamplePlace(const TLegendBox& Box, int Series);

// Export of a graph: a bitmap 750 x 500 pixels, a metafile with the extent
// 1300 x 1000, under a name of at most 255 characters. A longer name is
// refused, never shortened (a shortened name would be another file).
inline constexpr int BmpExportWidth = 750, BmpExportHeight = 500;
inline constexpr int WmfExportWidth = 1300, WmfExportHeight = 1000;
inline constexpr std::size_t MaxExportNameLength = 255;
bool ExportNameFits(std::string_view FileName);

// The chart datum of the lake levels by lake code (0 for other codes), and
// Lake Superior's regulation limits.
float ChartDatum(std::string_view Bsn);
inline constexpr float SupUpperRegLimit = 183.865f, SupLowerRegLimit = 182.755f;

// The y-axis limits and tick step for the data range YMin..YMax (margins
// already added) of a data type. The axis always spans the data range: the
// whole steps counted from zero (or from the margin beyond the data) go on
// until they pass the data's other end. The types whose limits are
// otherwise free (over-land air temperature, flows, supply) get limits on
// whole steps of a round size. The search for the step always ends: a
// range that is not positive (flat data) takes a step of 1, a plot without
// any value (YMin above YMax) is treated as flat at zero, and the axis
// always spans at least one step.
void ComputeYAxisLimitsAndStepSize(TDataType DataType, double YMin, double YMax, double& YaxMin,
                                   double& YaxMax, double& YStep);
// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least
// Step.
double RoundStepUp(double Step);
// The tick step of an axis range: a fifth of it (1 when 1 < Range <= 5),
// rounded up to the next value of 1, 2, 3, 4, 5, 10, 15, ..., 5000.
double YStepForRange(float Range);

class TGFrame {
 public:
  // Reads the over-lake precipitation option of a basin header file (for
  // the axis title of precip_nbs).
  TGFrame(std::string BsnnmDir = {}, OverLakeCodeReader ReadOption = {});

  // ---- The frame's data ----
  TMyPlotInfo PI;
  TDataType DataType = TDataType::runoff_lake;
  int DTNum = 0;
  TDataInterval TimeStep = TDataInterval::monthly;
  std::string Bsn;
  int32_t HistSSeq = 0, OtlkSSeq = 0, OtlkESeq = 0;
  int NextGraphAnnotationIndex = 0, NextVertAnnotationIndex = 0;
  int NumTotalPoints = 0, NumHistPoints = 0, NumOtlkPoints = 0;
  int NumOutlooksToDraw = 3;
  std::vector<int32_t> OtlkBarProbs;  // percent of the four bar boundaries
  double LegBoxXSize = 0, LegBoxYSize = 0;
  double FcstStartDateLinePos = 0;
  bool DoRecordLines = false;
  // The directory whose BSNNM names the precipitation option.
  std::string BsnnmDir;

  // The graph as built by the last MakePlot.
  TGraphDescription Graph;

  void UpdateWithNewCfg(const CfgPlot& Cfg);
  // Applies PI to the graph: fonts, colours and line styles (undefined
  // styles fall back to medium for history and median, thin for records).
  void SyncViewWithPlotInfo();

  // Builds the graph of data type DType held in slot DTypeNum of Data, for
  // lake code Lk3, with history from SSeqHist and outlook SSeqOtlk..ESeqOtlk.
  void MakePlot(const TPlotData& Data, TDataType DType, TDataInterval TimeInt, int DTypeNum,
                std::string_view Lk3, int32_t SSeqHist, int32_t SSeqOtlk, int32_t ESeqOtlk);

  // ---- Steps, public for tests ----
  void ComputeNumPoints();
  void CalcLegendBoxSize();
  void FindOptimalLegendPosition2(double& XLeft, double& YTop) const;
  // What a legend box of LegBoxXSize x LegBoxYSize with its bottom left
  // corner at (XL, YL) hides of the history: each end of a step inside it,
  // each riser across it, and in monthly plots with records each record
  // value inside it and each record span across its edges, weighted more
  // for recent periods (before the preference for the left).
  double LegendBoxScore(double XL, double YL) const;

  // Annotation primitives; K counts the entries (NextGraphAnnotationIndex).
  void DrawAnnotationLine(TColor RColor, TChartLine LineType, double X1, double X2, double Y1, double Y2,
                          int& K);
  void DrawRectangle(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi);
  void DrawFilledRegion(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi);
  void DrawFilledRectangle(TColor RColor, int& K, double Xlo, double Xhi, double Ylo, double Yhi);
  void DrawTextString(std::string_view TxtStr, TColor RColor, double XT, double YT, int& K);
  void DrawXAxisText(std::string_view TxtStr, TColor RColor, double XT, int& K);

 private:
  const TPlotData* data_ = nullptr;
  OverLakeCodeReader readoption_;

  // The slot's water balance is in cms (its outlook table's unit).
  bool incms() const;
  std::string header() const;
  void BuildPlot();
  void SetUpAxes();
  void MonthPlot(const std::vector<float>& Median, const std::vector<std::vector<float>>& Bars);
  void BuildLegendBox3(int& NGAI, double XLeft, double YTop);
  void add(TGraphAnnotation a, int& K);
  // The role the primitives give the entries they add.
  TAnnotationRole role_ = TAnnotationRole::Plain;
  float hist(int i) const;
  float rec(const std::array<TMyArrayOfSingle, TPlotData::NumSlots>& fam, int month0) const;
};

}  // namespace tarv
