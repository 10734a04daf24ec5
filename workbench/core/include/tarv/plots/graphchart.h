// GraphChart: the outlook graph as the forecaster handles it. Over the graph
// description that TGFrame builds (graphframe.h) it keeps what the
// forecaster changes on screen and gives the description with those
// changes, which screen, files and printer all draw (graphcanvas.h):
//
//   zoom          an area of the graph (x and y) dragged as a rectangle,
//                 again and again within a zoom; undone one level at a
//                 time, or back to the whole graph at once. The zoom stops
//                 where the y-axis numbers would no longer tell the ticks
//                 apart. A zoomed graph has its tick marks at the bottom of
//                 the view, as high on screen as the whole graph's, and a
//                 line's label (chart datum, regulation limits) whose
//                 anchor is out of view while the line is in it stands at
//                 the left of the view, beside its line
//   titles        main title, subtitle and axis titles put in place of the
//                 built ones
//   presentations of the history, the outlook median and the record
//                 series: line, point, points plus line, points plus
//                 spline, ribbon, spline and step are offered; area, bar,
//                 best-fit curve and best-fit line are not. The legend box
//                 shows each series as it is drawn: its built sample
//                 (line, range bar, mean band) gives way to a sample of the
//                 presentation chosen (a line, a square, both, a band, or
//                 for a record high or low left a mark alone, its dash)
//
// A new graph (another data type or lake) ends the zoom and the titles put
// in place; the presentations chosen stay for every later graph. The same
// graph built again (its colours changed) keeps all three.
//
// The cursor prompt: the y value at the pointer, shown in a fixed place of
// the view (not following the pointer), never drawn into files.
//
// The colours the customisation offers are fields of the plot settings
// (TMyPlotInfo): the graph is built again with them, so that the legend box
// keeps the colours of the series.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/common/mytypes.h"
#include "tarv/plots/graphcanvas.h"
#include "tarv/plots/graphframe.h"

namespace tarv {

// ---- Presentations ----

// "Line", "Point", "Points plus line", "Points plus spline", "Ribbon",
// "Spline", "Step", "Area", "Bar", "Best-fit curve", "Best-fit line".
std::string_view PlotMethodName(TPlotMethod Method);
// The presentations offered, in the order of the menus.
const std::vector<TPlotMethod>& OfferedPlotMethods();
bool PlotMethodOffered(TPlotMethod Method);

// ---- Cursor prompt ----

// The y value at canvas point (X, Y) of a graph laid out by Layout; none
// outside the graph area.
std::optional<double> CursorValue(const TGraphLayout& Layout, int X, int Y);
// The prompt's text for a value on the y axis Axis: "Y value: " and the
// value to a hundredth of the axis step (at most 6 decimals); empty for
// none.
std::string CursorPrompt(const TGraphAxis& Axis, std::optional<double> Value);

// ---- Zoom ----

struct TZoomArea {
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  friend bool operator==(const TZoomArea&, const TZoomArea&) = default;
};

// The smallest rectangle (canvas units, each side) that zooms.
inline constexpr int MinZoomDrag = 4;

// The data area of a rectangle dragged from (X1, Y1) to (X2, Y2) on a graph
// laid out by Layout, cut to the graph area; none when less than
// MinZoomDrag wide or high.
std::optional<TZoomArea> DraggedArea(const TGraphLayout& Layout, int X1, int Y1, int X2, int Y2);

// ---- Customisation ----

struct TChartTitles {
  std::string Main, Sub, YAxis, XAxis;
  friend bool operator==(const TChartTitles&, const TChartTitles&) = default;
};

// The colours of the plot settings that the customisation offers, in this
// order: "Desk", "Graph background", "History", "Outlook median", "Outer
// outlook bands", "Middle outlook band", "Records", "Chart datum",
// "Regulation limits", "Forecast start line".
const std::vector<std::string_view>& ChartColourNames();
std::vector<TColor> ChartColours(const TMyPlotInfo& PI);
void SetChartColours(TMyPlotInfo& PI, const std::vector<TColor>& Colours);

// A series the forecaster may present otherwise.
struct TSeriesChoice {
  int Series = 0;    // its number in the graph
  std::string Name;  // "History", "Outlook median", "Record high", "Record low", "Long-term mean"
  // The presentations to choose from: the offered ones and, for a record
  // series, its own high-low-close mark (none).
  std::vector<std::optional<TPlotMethod>> Choices;
  // The one in use (Step for a step line as built, none for a mark).
  std::optional<TPlotMethod> Current;
};

// The name of a presentation choice: PlotMethodName, or "High-low-close
// mark" for none.
std::string_view ChoiceName(std::optional<TPlotMethod> Choice);

// What the customisation dialog shows and returns.
struct TChartCustomization {
  TChartTitles Titles;
  std::vector<TColor> Colours;                           // as ChartColourNames
  std::vector<std::optional<TPlotMethod>> Presentations;  // one per TSeriesChoice, in order
  friend bool operator==(const TChartCustomization&, const TChartCustomization&) = default;
};

class TGraphChart {
 public:
  // A new graph: the zoom and the titles put in place end, the
  // presentations chosen stay.
  void SetGraph(TGraphDescription Built);
  // The same graph built again: zoom, titles and presentations stay.
  void Rebuilt(TGraphDescription Built);
  bool HasGraph() const { return hasgraph_; }
  const TGraphDescription& Built() const { return built_; }
  // The graph as the forecaster set it: what the screen, files and printer
  // draw.
  const TGraphDescription& Shown() const { return shown_; }
  // Grows with every change of Shown.
  std::uint64_t Revision() const { return revision_; }

  // ---- Zoom ----
  bool Zoomed() const { return !zooms_.empty(); }
  // Zooms in levels gone in.
  std::size_t ZoomLevels() const { return zooms_.size(); }
  // Zooms to the area (y widened to whole steps of a round size, so that
  // the axis numbers stay round); false, changing nothing, for an empty
  // area, an area whose axis numbers would not tell the ticks apart
  // (YAxisNumbersApart), or without a graph.
  bool ZoomTo(const TZoomArea& Area);
  // Zooms to a rectangle dragged on the shown graph laid out by Layout.
  bool ZoomDragged(const TGraphLayout& Layout, int X1, int Y1, int X2, int Y2);
  // Back one level.
  void UndoZoom();
  // Back to the whole graph.
  void UnzoomAll();

  // ---- Presentations ----
  std::vector<TSeriesChoice> SeriesChoices() const;
  // False, changing nothing, for a series that cannot be presented
  // otherwise or a presentation that is not among its choices.
  bool SetPresentation(int Series, std::optional<TPlotMethod> Method);
  // Every series that offers it (the pop-up menu's choice).
  void SetAllPresentations(TPlotMethod Method);
  // Every series as first built (the pop-up menu's "As Built").
  void ResetPresentations();
  // No series is presented otherwise than built.
  bool AsBuilt() const;

  // ---- Titles ----
  TChartTitles Titles() const;
  void SetTitles(const TChartTitles& Titles);

 private:
  void apply();
  static std::optional<TSeriesChoice> choice(const TGraphDescription& g, int k);

  TGraphDescription built_, shown_;
  bool hasgraph_ = false;
  struct Zoom {
    TZoomArea Area;
    double Step = 1;  // of the y axis
  };
  std::vector<Zoom> zooms_;  // the levels, the last one shown
  std::optional<TChartTitles> titles_;
  // Presentations chosen, by series number; none: the series as built.
  std::map<int, std::optional<TPlotMethod>> chosen_;
  std::uint64_t revision_ = 0;
};

}  // namespace tarv
