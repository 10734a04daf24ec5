// Drawing an outlook graph (TGraphDescription) on a canvas. The drawing is
// written once, here, over a small canvas interface that each output
// implements: the metafile writer (wmfwriter.h) and the Qt painter of the
// workbench's views (screen, bitmap, printer).
//
// Canvas coordinates are whole units, x to the right and y downwards, over
// an area of Width x Height units (pixels of a bitmap or a widget, logical
// units of a metafile or a printed page).
//
// What is drawn, back to front:
//   desk (DeskColor) over the whole area, the graph area (BackColor),
//   series: high-low bars (filled, BarWidth of a period wide, between the
//     two series of a pair), step lines, high-low-close marks (a vertical
//     line from low to high, a short tick to the right at the close), then
//     the series drawn in a presentation chosen for them (below);
//   graph annotations in their order (lines, polylines, thin and filled
//     rectangles, texts at 85 % of the base text size), then the dotted
//     vertical lines with their texts at 100 % ("|h" texts stand under the
//     graph as x-axis labels);
//   the frame of the graph area, the y axis with its numbers and title
//     (labels bold), the main title (bold) and the subtitle.
// A point whose x or y is the null value (or not finite) is not drawn: a
// step line breaks there, a bar or mark of that period is left out. Lines
// and shapes stay inside the graph area: the canvas clips them, and in a
// zoom (TGraphDescription::Zoomed) they are also cut at its edges, so that
// a file's drawing stays within its frame for readers that ignore clipping.
// A text annotation whose anchor lies outside the area is left out.
//
// Presentations (TGraphSeries::Method) of a step line or of one series of a
// high-low-close mark. A step line's points are levels (point i holds from
// its x to the next point's x): presented otherwise, each level is a point
// at the middle of its step; a high-low-close series shows each point in
// the middle of its period (TGraphSeries::PeriodOffset), as the history
// and median show theirs. Line: straight lines from point to point;
// Spline: a smooth curve through them that keeps between two points to
// their range of y (a monotone cubic); Point: a filled square at each
// point; Points plus line or spline: both; Ribbon: each line piece as a
// band seen at a slant (filled in the series' colour, edged darker); Step:
// levels with risers (a high-low-close series: each level over its own
// period). Lines break at a missing point; a point whose neighbours are
// both missing is shown as a square. A step line that continues into
// another (its last point is the other's first: the history into the
// median at the forecast start) is joined to it in the presentations that
// draw lines, as the steps join there: to the other's first point as
// presented, or to the corner of the other's step. Each series is drawn as chosen for
// it, whatever the others': the vertical line of a mark needs both high and
// low as marks; with one of them presented otherwise, the other's mark is
// a short dash at its level (0.2 of a period wide, centred on the mark's
// x). Area, Bar and the best-fit presentations are not drawn: a series that
// asks for one is drawn as its kind, as are the high-low bars, which are
// pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/plots/graphframe.h"

namespace tarv {

struct TCanvasPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TCanvasPoint&, const TCanvasPoint&) = default;
};

enum class TPenDash : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

struct TCanvasPen {
  TColor Color = 0;
  TPenDash Dash = TPenDash::Solid;
  int Width = 1;         // canvas units
  bool Visible = true;   // false: shapes get no outline
  friend bool operator==(const TCanvasPen&, const TCanvasPen&) = default;
};

struct TCanvasFont {
  std::string Face;
  int Height = 10;        // character height in canvas units
  bool Bold = false;
  bool Vertical = false;  // turned a quarter left: the text reads upwards
  friend bool operator==(const TCanvasFont&, const TCanvasFont&) = default;
};

// Where a text stands relative to its anchor, in the text's own direction.
enum class THAlign : std::uint8_t { Left, Centre, Right };
enum class TVAlign : std::uint8_t { Top, Middle, Bottom };

class TGraphCanvas {
 public:
  virtual ~TGraphCanvas() = default;
  virtual void SetPen(const TCanvasPen& Pen) = 0;
  // The fill of rectangles; none leaves them hollow.
  virtual void SetBrush(std::optional<TColor> Color) = 0;
  virtual void SetFont(const TCanvasFont& Font) = 0;
  virtual void SetTextColor(TColor Color) = 0;
  virtual void Polyline(const std::vector<TCanvasPoint>& Points) = 0;
  // Filled with the brush, outlined with the pen.
  virtual void Rectangle(int Left, int Top, int Right, int Bottom) = 0;
  // A closed shape through the points, filled and outlined as a rectangle.
  virtual void Polygon(const std::vector<TCanvasPoint>& Points) = 0;
  virtual void Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) = 0;
  // Later drawing stays inside the rectangle until Unclip; pen, brush, font
  // and text colour stay as they were last set.
  virtual void Clip(int Left, int Top, int Right, int Bottom) = 0;
  virtual void Unclip() = 0;
};

// Where the parts of a graph fall on a canvas of Width x Height units.
struct TGraphLayout {
  int Width = 0, Height = 0;
  int BaseText = 0;                     // base text size
  int TitleText = 0, SubTitleText = 0;  // main title, subtitle
  int LabelText = 0;                    // axis numbers and titles
  int GraphAnnotationText = 0;          // graph annotations (85 %)
  int LineAnnotationText = 0;           // vertical-line texts (100 %)
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // the graph area
  int TitleTop = 0, SubTitleTop = 0;             // the titles, centred
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;

  // Canvas position of a data value (kept within a few canvas sizes of the
  // area so that far-off values stay representable).
  int PX(double X) const;
  int PY(double Y) const;
  // The same, neither rounded nor held.
  double FX(double X) const;
  double FY(double Y) const;
  // Pen width of a line style (one unit per 500 units of height for a thin
  // line; dashed and dotted lines are one unit wide).
  TCanvasPen Pen(TColor Color, TChartLine Line) const;
  bool Inside(int X, int Y) const { return X >= Left && X <= Right && Y >= Top && Y <= Bottom; }
};

TGraphLayout GraphLayout(const TGraphDescription& Graph, int Width, int Height);

// The y-axis numbers as drawn: from the axis minimum by the step up to the
// maximum, with the fewest decimals that write no two ticks alike and none
// more than a tenth of a step off its value, never "-0".
std::vector<std::pair<double, std::string>> YAxisNumbers(const TGraphAxis& Axis);
// Those numbers tell every tick apart, each within a tenth of a step of its
// value (at most six decimals): an axis finer than that is no axis to show.
bool YAxisNumbersApart(const TGraphAxis& Axis);

// The x-axis labels as drawn (vertical annotations): the built ones; in a
// zoom of a monthly axis (FirstMonth), the months in view instead, each in
// the middle of its part in view: every month when the labels have room,
// else every second, third (the quarters), sixth or twelfth month; the
// first label and each one of a new year carry the year ("Jan 15",
// "Mar 15"). A month whose part in view (with the months up to the next
// label) is narrower than its label has none.
std::vector<TVertAnnotation> XAxisLabels(const TGraphDescription& Graph, const TGraphLayout& Layout);

// A text without its placement code ("|l", "|c", "|r", "|h"), and the code's
// letter (0 when none).
std::pair<char, std::string_view> SplitPlacementCode(std::string_view Text);

// The edge of a ribbon: its colour darker (three fifths of each part).
TColor RibbonEdge(TColor Colour);

// The face a graph's texts are drawn in: Face, or Arial when none is set.
std::string GraphFontFace(const std::string& Face);

void DrawGraph(const TGraphDescription& Graph, TGraphCanvas& Canvas, int Width, int Height);

}  // namespace tarv
