/*
 * Keeps a graph as built and derives the graph as shown from it, with free helpers that turn mouse
 * positions into data values, name plot methods and read or write chart colours. TGraphChart holds
 * built_, a stack of zooms, per-series presentation choices and optional titles, and every change
 * to any of these calls apply(). apply() rebuilds shown_ from built_ in a fixed order: titles,
 * chosen methods, legend samples, then the newest zoom, and it bumps revision_. ZoomTo fails until
 * SetGraph or Rebuilt has supplied a graph. SetGraph drops zooms and titles but keeps presentation
 * choices, and Rebuilt keeps all three.
 */
#include "tarv/plots/graphchart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tarv {

namespace {

// Indexed by the ordinal of TPlotMethod.
constexpr std::array<std::string_view, 11> methodnames{
    "Line", "Point", "Points plus line", "Points plus spline", "Ribbon", "Spline", "Step", "Area", "Bar",
    "Best-fit curve", "Best-fit line"};

// The round step of an axis showing Range: an eighth of it rounded up to
// 1, 2, 2.5 or 5 times a power of ten (fine enough that the whole steps
// around a dragged area add little to it).
double roundstep(double Range) {
  // Callers pass a positive range, as ZoomTo does. Example: Range 37 gives raw 4.625 and p 1, so
  // the step is 5; Range 80 gives raw 10 and p 10, so the step is 10.
  const double raw = Range / 8.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 2.5, 5.0}) {
    // The tiny tolerance stops a raw value that is already round, such as 2.5, from being pushed
    // to the next multiple by rounding error.
    if (raw <= m * p * (1 + 1e-9)) return m * p;
  }
  // Reached when raw is above 5p, e.g. raw 7 gives 10.
  return 10.0 * p;
}

// How a series looks, as far as its sample in the legend goes.
enum class Look { line, points, pointsline, ribbon, mark };

// A series with no chosen method keeps its built look: a step line shows as a line and any other
// kind as a mark.
Look lookof(const TGraphSeries& s) {
  const bool step = s.Kind == TSeriesKind::StepLine;
  if (!s.Method) return step ? Look::line : Look::mark;
  switch (*s.Method) {
    case TPlotMethod::Line:
    case TPlotMethod::Spline:
    case TPlotMethod::Step: return Look::line;
    case TPlotMethod::Point: return Look::points;
    case TPlotMethod::PointsPlusLine:
    case TPlotMethod::PointsPlusSpline: return Look::pointsline;
    case TPlotMethod::Ribbon: return Look::ribbon;
    // Area, Bar and the best-fit methods have no sample of their own and fall back to the series
    // kind.
    default: return step ? Look::line : Look::mark;  // drawn as its kind
  }
}

// The legend's sample of series k as it looks, at its place in the box.
void addsample(std::vector<TGraphAnnotation>& out, const TGraphSeries& s, Look look, const TLegendBox& box, int k,
               TAnnotationRole role) {
  const TLegendPlace p = LegendSamplePlace(box, k);
  const TChartLine line = s.Line.value_or(TChartLine::ThinSolid);
  const auto entry = [&](double x, double y, TAnnotationKind kind, TChartLine l, TColor c) {
    out.push_back({x, y, kind, l, c, "", role, 0});
  };
  // Each sample line is three entries: a start, a continuation to the far end and a closing
  // NoSymbol entry.
  const auto drawline = [&](double x1, double x2) {
    entry(x1, p.Y, TAnnotationKind::LineStart, line, s.Color);
    entry(x2, p.Y, TAnnotationKind::LineContinue, line, s.Color);
    entry(x2, p.Y, TAnnotationKind::NoSymbol, TChartLine::ThinSolid, s.Color);
  };
  // A rectangle is two corner entries followed by an entry whose kind says how to fill or outline
  // it.
  const auto rect = [&](double xlo, double xhi, double ylo, double yhi, TAnnotationKind kind, TColor c) {
    entry(xlo, yhi, TAnnotationKind::RectTopLeft, TChartLine::ThinSolid, c);
    entry(xhi, ylo, TAnnotationKind::RectBottomRight, TChartLine::ThinSolid, c);
    entry(xlo, yhi, kind, TChartLine::ThinSolid, c);
  };
  // A square about as wide on screen as it is high.
  const double hw = 0.03 * box.Width, hh = 0.023 * box.Height;
  const auto square = [&](double x) { rect(x - hw, x + hw, p.Y - hh, p.Y + hh, TAnnotationKind::RectFilled, s.Color); };
  switch (look) {
    case Look::line: drawline(p.X1, p.X2); break;
    case Look::points: square((p.X1 + p.X2) / 2); break;
    case Look::pointsline:
      drawline(p.X1, p.X2);
      // The two squares are inset by their half width so they sit within the ends of the line.
      square(p.X1 + hw);
      square(p.X2 - hw);
      break;
    case Look::ribbon:
      // The ribbon is 4 % of the box height tall: filled in the series colour, then outlined in
      // RibbonEdge of it over the same bounds.
      rect(p.X1, p.X2, p.Y - 0.02 * box.Height, p.Y + 0.02 * box.Height, TAnnotationKind::RectFilled, s.Color);
      rect(p.X1, p.X2, p.Y - 0.02 * box.Height, p.Y + 0.02 * box.Height, TAnnotationKind::RectThin,
           RibbonEdge(s.Color));
      break;
    case Look::mark: {
      // The dash of a high or a low drawn as its mark alone, as wide as the
      // range bar.
      const double mid = box.Left + 0.575 * box.Width;
      drawline(mid - 0.025 * box.Width, mid + 0.025 * box.Width);
      break;
    }
  }
}

// The legend shows each series as it is drawn: the samples of the series
// presented otherwise than built take the place of the built ones.
void legendsamples(TGraphDescription& g) {
  // Only departures are redrawn: series 0 and 1 when they do not look like a line, and series 8 to
  // 10 when they do not look like a mark.
  if (!g.Legend) return;
  const auto has = [&](std::size_t k) { return k < g.Series.size(); };
  const auto look = [&](std::size_t k) { return lookof(g.Series[k]); };
  const bool hist = has(0) && look(0) != Look::line;
  const bool median = has(1) && look(1) != Look::line;
  // Requiring series 10 also guarantees that series 8 and 9 exist for the lookups below.
  const bool records = g.Legend->Records && has(10);
  // If either record series is not a mark, both range samples are redrawn, since they share one
  // role.
  const bool range = records && !(look(8) == Look::mark && look(9) == Look::mark);
  const bool mean = records && look(10) != Look::mark;
  if (!hist && !median && !range && !mean) return;
  const auto replaced = [&](TAnnotationRole r) {
    return (hist && r == TAnnotationRole::HistorySample) || (median && r == TAnnotationRole::MedianSample) ||
           (range && r == TAnnotationRole::RecordRangeSample) || (mean && r == TAnnotationRole::RecordMeanSample);
  };
  // Old samples of every replaced role are removed before the new ones are added, so no role is
  // drawn twice.
  std::erase_if(g.Annotations, [&](const TGraphAnnotation& a) { return replaced(a.Role); });
  if (hist) addsample(g.Annotations, g.Series[0], look(0), *g.Legend, 0, TAnnotationRole::HistorySample);
  if (median) addsample(g.Annotations, g.Series[1], look(1), *g.Legend, 1, TAnnotationRole::MedianSample);
  if (range) {
    for (const int k : {8, 9}) {
      const auto& s = g.Series[static_cast<std::size_t>(k)];
      addsample(g.Annotations, s, lookof(s), *g.Legend, k, TAnnotationRole::RecordRangeSample);
    }
  }
  if (mean) addsample(g.Annotations, g.Series[10], look(10), *g.Legend, 10, TAnnotationRole::RecordMeanSample);
}

// The graph g as the zoom z shows it.
void zoomview(TGraphDescription& g, const TZoomArea& z, double step) {
  g.XAxis.Min = z.XMin;
  g.XAxis.Max = z.XMax;
  g.YAxis.Min = z.YMin;
  g.YAxis.Max = z.YMax;
  // Only the Y axis gets the round step; the X step is left as built.
  g.YAxis.Step = step;
  g.Zoomed = true;
  const double dx = z.XMax - z.XMin, dy = z.YMax - z.YMin;
  // The tick marks in view, at its bottom, 2 % of its height.
  std::vector<TGraphAnnotation> ticks;
  for (const TGraphAnnotation& a : g.Annotations) {
    // Only tick starts strictly inside the X range are kept. Each becomes a short mark from the
    // view bottom upward, e.g. YMin 10 and YMax 20 give a tick from 10 to 10.2.
    if (a.Role != TAnnotationRole::XTick || a.Kind != TAnnotationKind::PolyStart || !(a.X > z.XMin && a.X < z.XMax)) {
      continue;
    }
    TGraphAnnotation from = a, to = a;
    from.Y = z.YMin;
    to.Kind = TAnnotationKind::PolyEnd;
    to.Y = z.YMin + 0.02 * dy;
    ticks.push_back(from);
    ticks.push_back(to);
  }
  // Every old tick, end points included, is removed and the rebuilt ticks are put first.
  std::erase_if(g.Annotations, [](const TGraphAnnotation& a) { return a.Role == TAnnotationRole::XTick; });
  g.Annotations.insert(g.Annotations.begin(), ticks.begin(), ticks.end());
  // A line in view keeps its label in view: at the left of the view, and
  // just over the line when its own place is out of view.
  for (TGraphAnnotation& a : g.Annotations) {
    // Labels of lines outside the Y view are left untouched.
    if (a.Role != TAnnotationRole::LineLabel || !(a.LabelledY >= z.YMin && a.LabelledY <= z.YMax)) continue;
    if (!(a.X >= z.XMin && a.X <= z.XMax)) a.X = z.XMin + 0.02 * dx;
    // A label placed out of view goes 0.3 % of the view height above its line.
    if (!(a.Y >= z.YMin && a.Y <= z.YMax)) a.Y = a.LabelledY + 0.003 * dy;
  }
}

}  // namespace

// ---- Presentations ---------------------------------------------------------------------------

std::string_view PlotMethodName(TPlotMethod Method) {
  const std::size_t i = static_cast<std::size_t>(Method);
  // An ordinal past the table gives an empty name.
  return i < methodnames.size() ? methodnames[i] : std::string_view();
}

const std::vector<TPlotMethod>& OfferedPlotMethods() {
  // Area, Bar and the best-fit methods are named but not offered.
  static const std::vector<TPlotMethod> offered{TPlotMethod::Line,   TPlotMethod::Point,
                                                TPlotMethod::PointsPlusLine, TPlotMethod::PointsPlusSpline,
                                                TPlotMethod::Ribbon, TPlotMethod::Spline,
                                                TPlotMethod::Step};
  return offered;
}

bool PlotMethodOffered(TPlotMethod Method) {
  const auto& o = OfferedPlotMethods();
  return std::find(o.begin(), o.end(), Method) != o.end();
}

std::string_view ChoiceName(std::optional<TPlotMethod> Choice) {
  // An empty choice stands for the high-low-close mark presentation.
  return Choice ? PlotMethodName(*Choice) : std::string_view("High-low-close mark");
}

// ---- Cursor prompt ---------------------------------------------------------------------------

std::optional<double> CursorValue(const TGraphLayout& Layout, int X, int Y) {
  const TGraphLayout& l = Layout;
  // The height check keeps the division below from dividing by zero.
  if (!l.Inside(X, Y) || l.Bottom <= l.Top) return std::nullopt;
  // Screen Y grows downward, so Bottom maps to YMin. Example: Top 0, Bottom 200, YMin 0, YMax 100
  // and Y 50 give 75.
  return l.YMin + static_cast<double>(l.Bottom - Y) / (l.Bottom - l.Top) * (l.YMax - l.YMin);
}

std::string CursorPrompt(const TGraphAxis& Axis, std::optional<double> Value) {
  if (!Value || !std::isfinite(*Value)) return {};
  // Two decimals are used when the axis step is not positive and finite.
  int d = 2;
  if (Axis.Step > 0 && std::isfinite(Axis.Step)) {
    // Shows one hundredth of a step: step 0.5 gives ceil(2.30) = 3 decimals, and step 10 gives 1.
    // The 1e-9 keeps exact powers of ten from gaining a digit; the result is held to 0 to 6.
    d = std::clamp(static_cast<int>(std::ceil(-std::log10(Axis.Step / 100.0) - 1e-9)), 0, 6);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, *Value);
  std::string s = buf;
  // A value that rounds to zero loses its minus sign, so "-0.00" becomes "0.00".
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return "Y value: " + s;
}

// ---- Zoom ------------------------------------------------------------------------------------

std::optional<TZoomArea> DraggedArea(const TGraphLayout& Layout, int X1, int Y1, int X2, int Y2) {
  const TGraphLayout& l = Layout;
  if (l.Right <= l.Left || l.Bottom <= l.Top) return std::nullopt;
  // The drag corners are clamped into the plot area, so a drag that runs past the edge zooms to
  // the edge.
  const int xl = std::clamp(std::min(X1, X2), l.Left, l.Right), xr = std::clamp(std::max(X1, X2), l.Left, l.Right);
  const int yt = std::clamp(std::min(Y1, Y2), l.Top, l.Bottom), yb = std::clamp(std::max(Y1, Y2), l.Top, l.Bottom);
  // Both sides must span at least MinZoomDrag pixels, which rules out clicks and thin slivers.
  if (xr - xl < MinZoomDrag || yb - yt < MinZoomDrag) return std::nullopt;
  const auto dx = [&](int x) { return l.XMin + static_cast<double>(x - l.Left) / (l.Right - l.Left) * (l.XMax - l.XMin); };
  const auto dy = [&](int y) { return l.YMin + static_cast<double>(l.Bottom - y) / (l.Bottom - l.Top) * (l.YMax - l.YMin); };
  // The bottom pixel yb gives YMin and the top pixel yt gives YMax.
  return TZoomArea{dx(xl), dx(xr), dy(yb), dy(yt)};
}

bool TGraphChart::ZoomTo(const TZoomArea& Area) {
  if (!hasgraph_) return false;
  const TZoomArea& a = Area;
  // Non-finite or empty areas are refused and leave the zoom stack unchanged.
  if (!std::isfinite(a.XMin) || !std::isfinite(a.XMax) || !std::isfinite(a.YMin) || !std::isfinite(a.YMax) ||
      !(a.XMax > a.XMin) || !(a.YMax > a.YMin)) {
    return false;
  }
  const double step = roundstep(a.YMax - a.YMin);
  TZoomArea z = a;
  // Y widens outward to whole steps while X stays as dragged. Example: 3.2 to 40.1 has step 5, so
  // the view becomes 0 to 45.
  z.YMin = std::floor(a.YMin / step + 1e-9) * step;
  z.YMax = std::ceil(a.YMax / step - 1e-9) * step;
  // Guards the case where rounding made both bounds equal.
  if (!(z.YMax > z.YMin)) z.YMax = z.YMin + step;
  // The zoom is refused without being pushed when YAxisNumbersApart rejects this axis.
  if (!YAxisNumbersApart({z.YMin, z.YMax, step, "", true})) return false;
  zooms_.push_back({z, step});
  apply();
  return true;
}

bool TGraphChart::ZoomDragged(const TGraphLayout& Layout, int X1, int Y1, int X2, int Y2) {
  const std::optional<TZoomArea> a = DraggedArea(Layout, X1, Y1, X2, Y2);
  return a && ZoomTo(*a);
}

void TGraphChart::UndoZoom() {
  if (zooms_.empty()) return;
  // Returns to the previous zoom, or to the unzoomed graph after the last one.
  zooms_.pop_back();
  apply();
}

void TGraphChart::UnzoomAll() {
  if (zooms_.empty()) return;
  zooms_.clear();
  apply();
}

// ---- Customisation ---------------------------------------------------------------------------

namespace {

// The colour fields in the order of ChartColourNames.
template <class P>
auto colourfields(P& PI) {
  // The order must match ChartColourNames; outlook index 1 is the outer bands and index 2 is the
  // middle band.
  return std::array{&PI.ColorDesk, &PI.ColorBG,     &PI.ColorHist, &PI.Color50P, &PI.ColorOtlk[1],
                    &PI.ColorOtlk[2], &PI.ColorRec, &PI.ColorCD,   &PI.ColorReg, &PI.ColorFSD};
}

}  // namespace

const std::vector<std::string_view>& ChartColourNames() {
  static const std::vector<std::string_view> names{"Desk",          "Graph background",    "History",
                                                   "Outlook median", "Outer outlook bands", "Middle outlook band",
                                                   "Records",       "Chart datum",         "Regulation limits",
                                                   "Forecast start line"};
  return names;
}

std::vector<TColor> ChartColours(const TMyPlotInfo& PI) {
  std::vector<TColor> out;
  for (const TColor* c : colourfields(PI)) out.push_back(*c);
  return out;
}

void SetChartColours(TMyPlotInfo& PI, const std::vector<TColor>& Colours) {
  const auto fields = colourfields(PI);
  // Copies as many colours as both lists hold, keeping only the low 24 bits of each.
  for (std::size_t i = 0; i < fields.size() && i < Colours.size(); ++i) *fields[i] = Colours[i] & 0xFFFFFF;
}

std::optional<TSeriesChoice> TGraphChart::choice(const TGraphDescription& g, int k) {
  if (k < 0 || static_cast<std::size_t>(k) >= g.Series.size()) return std::nullopt;
  const TSeriesKind kind = g.Series[static_cast<std::size_t>(k)].Kind;
  // High-low bars offer no choice of presentation.
  if (kind == TSeriesKind::HighLowBar) return std::nullopt;
  TSeriesChoice c;
  c.Series = k;
  static const std::map<int, std::string_view> names{
      {0, "History"}, {1, "Outlook median"}, {8, "Record high"}, {9, "Record low"}, {10, "Long-term mean"}};
  const auto n = names.find(k);
  // Series without a fixed name are numbered from 1.
  c.Name = n != names.end() ? std::string(n->second) : "Series " + std::to_string(k + 1);
  // The empty choice, meaning the mark, is offered first and only for high-low-close series.
  if (kind == TSeriesKind::HighLowClose) c.Choices.emplace_back();
  for (const TPlotMethod m : OfferedPlotMethods()) c.Choices.emplace_back(m);
  // Current is the built presentation, taken from the kind alone: Step for step lines, otherwise
  // the mark.
  c.Current = kind == TSeriesKind::StepLine ? std::optional(TPlotMethod::Step) : std::nullopt;
  return c;
}

std::vector<TSeriesChoice> TGraphChart::SeriesChoices() const {
  std::vector<TSeriesChoice> out;
  for (int k = 0; static_cast<std::size_t>(k) < built_.Series.size(); ++k) {
    std::optional<TSeriesChoice> c = choice(built_, k);
    if (!c) continue;
    const auto it = chosen_.find(k);
    // A choice the user has made replaces the built one.
    if (it != chosen_.end()) c->Current = it->second;
    out.push_back(std::move(*c));
  }
  return out;
}

bool TGraphChart::SetPresentation(int Series, std::optional<TPlotMethod> Method) {
  const std::optional<TSeriesChoice> c = choice(built_, Series);
  // The method must be one of the series' choices, so an empty method is accepted only for
  // high-low-close series.
  if (!c || std::find(c->Choices.begin(), c->Choices.end(), Method) == c->Choices.end()) return false;
  // Returns true without redrawing when the choice equals the chosen one or, with none chosen, the
  // built one; count() is checked first so operator[] inserts nothing.
  if (chosen_.count(Series) != 0 ? chosen_[Series] == Method : c->Current == Method) return true;
  chosen_[Series] = Method;
  apply();
  return true;
}

void TGraphChart::SetAllPresentations(TPlotMethod Method) {
  if (!PlotMethodOffered(Method)) return;
  // Series with no choice, such as high-low bars, are skipped.
  for (const TSeriesChoice& c : SeriesChoices()) chosen_[c.Series] = Method;
  apply();
}

void TGraphChart::ResetPresentations() {
  if (chosen_.empty()) return;
  chosen_.clear();
  apply();
}

// True when every series shows its built presentation, even if chosen_ holds entries equal to the
// built ones.
bool TGraphChart::AsBuilt() const {
  for (const TSeriesChoice& c : SeriesChoices()) {
    const std::optional<TSeriesChoice> built = choice(built_, c.Series);
    if (built && c.Current != built->Current) return false;
  }
  return true;
}

TChartTitles TGraphChart::Titles() const {
  return {shown_.MainTitle, shown_.SubTitle, shown_.YAxis.Title, shown_.XAxis.Title};
}

void TGraphChart::SetTitles(const TChartTitles& Titles) {
  const TChartTitles built{built_.MainTitle, built_.SubTitle, built_.YAxis.Title, built_.XAxis.Title};
  std::optional<TChartTitles> t;
  // Titles equal to the built ones are stored as none, so a later Rebuilt shows that graph's own
  // titles.
  if (!(Titles == built)) t = Titles;
  // Nothing is redrawn when the stored titles do not change.
  if (t == titles_) return;
  titles_ = std::move(t);
  apply();
}

// ---- The graph -------------------------------------------------------------------------------

void TGraphChart::SetGraph(TGraphDescription Built) {
  built_ = std::move(Built);
  hasgraph_ = true;
  // A new graph drops zooms and custom titles but keeps presentation choices.
  zooms_.clear();
  titles_.reset();
  apply();
}

void TGraphChart::Rebuilt(TGraphDescription Built) {
  // Rebuilding keeps zooms, titles and choices and applies them to the new description.
  built_ = std::move(Built);
  hasgraph_ = true;
  apply();
}

void TGraphChart::apply() {
  // shown_ is always rebuilt from built_, so no earlier apply leaves traces.
  shown_ = built_;
  if (titles_) {
    shown_.MainTitle = titles_->Main;
    shown_.SubTitle = titles_->Sub;
    shown_.YAxis.Title = titles_->YAxis;
    shown_.XAxis.Title = titles_->XAxis;
  }
  for (const auto& [k, m] : chosen_) {
    // Choices for series that are missing or have no choice stay in chosen_ but are skipped here.
    if (!choice(shown_, k)) continue;
    shown_.Series[static_cast<std::size_t>(k)].Method = m;
  }
  // Legend samples come after the methods are set, because lookof reads each series' Method.
  legendsamples(shown_);
  if (!zooms_.empty()) zoomview(shown_, zooms_.back().Area, zooms_.back().Step);
  // revision_ increases on every apply, so any change to the shown graph shows up as a new
  // revision.
  ++revision_;
}

}  // namespace tarv
