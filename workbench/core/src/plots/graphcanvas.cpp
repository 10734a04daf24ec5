#include "tarv/plots/graphcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "tarv/common/viewtype.h"

namespace tarv {

namespace {

int iround(double v) { return static_cast<int>(std::lround(v)); }

bool present(double v) { return std::isfinite(v) && v != GraphNullValue; }

// The decimals a value needs to be written exactly (at most max).
int decimals(double v, int max) {
  double p = 1.0;
  int d = 0;
  while (d < max && std::fabs(v * p - std::nearbyint(v * p)) > 1e-6 * p) {
    ++d;
    p *= 10.0;
  }
  return d;
}

// Clipping to the graph area switched on and off as the drawing needs it.
class Clipper {
 public:
  Clipper(TGraphCanvas& c, const TGraphLayout& l) : c_(c), l_(l) {}
  ~Clipper() { set(false); }
  Clipper(const Clipper&) = delete;
  Clipper& operator=(const Clipper&) = delete;
  void set(bool on) {
    if (on == on_) return;
    if (on) {
      c_.Clip(l_.Left, l_.Top, l_.Right + 1, l_.Bottom + 1);
    } else {
      c_.Unclip();
    }
    on_ = on;
  }

 private:
  TGraphCanvas& c_;
  const TGraphLayout& l_;
  bool on_ = false;
};

struct Pt {
  double X = 0, Y = 0;
};

// The shapes inside the graph area. The canvas clips them to the area; in
// a zoom they are also cut at the area's edges, in canvas units before
// rounding, so that nothing is drawn beyond them (for readers of a file
// that ignore its clipping) and lines towards far-off points keep their
// direction. The whole graph draws its shapes as they are, held within a
// few canvas sizes of the area.
class Shapes {
 public:
  Shapes(TGraphCanvas& c, const TGraphLayout& l, bool cut) : c_(c), l_(l), cut_(cut) {}

  Pt at(double X, double Y) const { return {l_.FX(X), l_.FY(Y)}; }
  TCanvasPoint round(Pt p) const {
    return {iround(std::clamp(p.X, -4.0 * l_.Width, 5.0 * l_.Width)),
            iround(std::clamp(p.Y, -4.0 * l_.Height, 5.0 * l_.Height))};
  }

  // A polyline of at least two points.
  void line(const std::vector<Pt>& p) {
    if (!cut_) {
      std::vector<TCanvasPoint> q;
      q.reserve(p.size());
      for (const Pt& v : p) q.push_back(round(v));
      c_.Polyline(q);
      return;
    }
    std::vector<TCanvasPoint> run;
    const auto flush = [&] {
      if (run.size() >= 2) c_.Polyline(run);
      run.clear();
    };
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      Pt a = p[i], b = p[i + 1];
      bool froma = false, tob = false;
      if (!cutsegment(a, b, froma, tob)) {
        flush();
        continue;
      }
      if (!froma || run.empty()) {
        flush();
        run.push_back(round(a));
      }
      run.push_back(round(b));
      if (!tob) flush();
    }
    flush();
  }

  // A rectangle filled with the brush and outlined with the pen; MinOne:
  // at least one unit wide and high.
  void rect(double Left, double Top, double Right, double Bottom, bool MinOne = false) {
    if (cut_) {
      Left = std::max(Left, double(l_.Left));
      Top = std::max(Top, double(l_.Top));
      Right = std::min(Right, double(l_.Right));
      Bottom = std::min(Bottom, double(l_.Bottom));
      if (Right < Left || Bottom < Top) return;
    }
    const TCanvasPoint tl = round({Left, Top});
    TCanvasPoint br = round({Right, Bottom});
    if (MinOne) {
      if (br.Y - tl.Y < 1) br.Y = tl.Y + 1;
      br.X = std::max(br.X, tl.X + 1);
    }
    c_.Rectangle(tl.X, tl.Y, br.X, br.Y);
  }

  void polygon(const std::vector<Pt>& p) {
    std::vector<Pt> v = p;
    if (cut_) {
      // Cut at each edge of the area in turn.
      const auto edge = [&](auto inside, auto meet) {
        std::vector<Pt> out;
        for (std::size_t i = 0; i < v.size(); ++i) {
          const Pt a = v[i], b = v[(i + 1) % v.size()];
          if (inside(a)) {
            out.push_back(a);
            if (!inside(b)) out.push_back(meet(a, b));
          } else if (inside(b)) {
            out.push_back(meet(a, b));
          }
        }
        v = std::move(out);
      };
      const auto atx = [](double x) {
        return [x](Pt a, Pt b) { return Pt{x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X)}; };
      };
      const auto aty = [](double y) {
        return [y](Pt a, Pt b) { return Pt{a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y}; };
      };
      const double L = l_.Left, R = l_.Right, T = l_.Top, B = l_.Bottom;
      edge([L](Pt a) { return a.X >= L; }, atx(L));
      edge([R](Pt a) { return a.X <= R; }, atx(R));
      edge([T](Pt a) { return a.Y >= T; }, aty(T));
      edge([B](Pt a) { return a.Y <= B; }, aty(B));
      if (v.size() < 3) return;
    }
    std::vector<TCanvasPoint> q;
    for (const Pt& x : v) q.push_back(round(x));
    c_.Polygon(q);
  }

 private:
  // The part of the segment a-b inside the area (Liang-Barsky): false when
  // none; froma / tob: a / b were kept as they are.
  bool cutsegment(Pt& a, Pt& b, bool& froma, bool& tob) const {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    double t0 = 0, t1 = 1;
    const auto side = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    if (!side(-dx, a.X - l_.Left) || !side(dx, l_.Right - a.X) || !side(-dy, a.Y - l_.Top) ||
        !side(dy, l_.Bottom - a.Y)) {
      return false;
    }
    froma = t0 == 0;
    tob = t1 == 1;
    const Pt from{a.X + t0 * dx, a.Y + t0 * dy}, to{a.X + t1 * dx, a.Y + t1 * dy};
    a = from;
    b = to;
    return true;
  }

  TGraphCanvas& c_;
  const TGraphLayout& l_;
  bool cut_;
};

void drawbars(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Shapes& sh) {
  const auto& s = g.Series;
  for (std::size_t k = 0; k + 1 < s.size(); ++k) {
    if (s[k].Kind != TSeriesKind::HighLowBar || s[k + 1].Kind != TSeriesKind::HighLowBar) continue;
    c.SetPen({s[k].Color, TPenDash::Solid, 1, false});
    c.SetBrush(s[k].Color);
    const std::size_t n = std::min({s[k].X.size(), s[k].Y.size(), s[k + 1].Y.size()});
    for (std::size_t i = 0; i < n; ++i) {
      const double x = s[k].X[i], y1 = s[k].Y[i], y2 = s[k + 1].Y[i];
      if (!present(x) || !present(y1) || !present(y2)) continue;
      sh.rect(l.FX(x - g.BarWidth / 2), l.FY(std::max(y1, y2)), l.FX(x + g.BarWidth / 2), l.FY(std::min(y1, y2)),
              true);
    }
    ++k;  // the pair's second series
  }
}

// How a series is drawn: as its kind (none) or in the presentation chosen.
std::optional<TPlotMethod> presentation(const TGraphSeries& s) {
  if (!s.Method || s.Kind == TSeriesKind::HighLowBar) return std::nullopt;
  switch (*s.Method) {
    case TPlotMethod::Area:
    case TPlotMethod::Bar:
    case TPlotMethod::BestFitCurve:
    case TPlotMethod::BestFitLine: return std::nullopt;
    case TPlotMethod::Step:
      if (s.Kind == TSeriesKind::StepLine) return std::nullopt;
      break;
    default: break;
  }
  return s.Method;
}

bool drawnasits(const TGraphSeries& s, TSeriesKind k) { return s.Kind == k && !presentation(s); }

void drawhighlowclose(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Shapes& sh) {
  const auto& s = g.Series;
  for (std::size_t k = 0; k + 2 < s.size(); ++k) {
    if (s[k].Kind != TSeriesKind::HighLowClose || s[k + 1].Kind != TSeriesKind::HighLowClose ||
        s[k + 2].Kind != TSeriesKind::HighLowClose) {
      continue;
    }
    const auto& hi = s[k];
    const auto& lo = s[k + 1];
    const auto& cl = s[k + 2];
    const std::size_t n = std::min({hi.X.size(), hi.Y.size(), lo.Y.size(), cl.Y.size()});
    const TCanvasPen barpen = l.Pen(hi.Color, hi.Line.value_or(TChartLine::ThinSolid));
    const TCanvasPen closepen = l.Pen(cl.Color, cl.Line.value_or(TChartLine::ThinSolid));
    const bool himark = drawnasits(hi, TSeriesKind::HighLowClose), lomark = drawnasits(lo, TSeriesKind::HighLowClose);
    for (std::size_t i = 0; i < n; ++i) {
      const double x = hi.X[i];
      if (!present(x)) continue;
      if (himark && lomark) {
        if (present(hi.Y[i]) && present(lo.Y[i])) {
          c.SetPen(barpen);
          sh.line({sh.at(x, lo.Y[i]), sh.at(x, hi.Y[i])});
        }
      } else {
        // The other one presented otherwise: a short dash at the level.
        for (const auto* one : {himark ? &hi : nullptr, lomark ? &lo : nullptr}) {
          if (one == nullptr || !present(one->Y[i])) continue;
          c.SetPen(l.Pen(one->Color, one->Line.value_or(TChartLine::ThinSolid)));
          sh.line({sh.at(x - 0.1, one->Y[i]), sh.at(x + 0.1, one->Y[i])});
        }
      }
      if (present(cl.Y[i]) && drawnasits(cl, TSeriesKind::HighLowClose)) {
        c.SetPen(closepen);
        sh.line({sh.at(x, cl.Y[i]), sh.at(x + 0.2, cl.Y[i])});
      }
    }
    k += 2;
  }
}

// A step line: level from each point to the next one's x, then a riser to
// the next point's level. A missing value breaks the line after its
// predecessor's level: a period with a value always shows its step. A
// high-low-close series in steps: each level over its own period, joined
// by a riser to the next period's.
void drawsteplines(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Shapes& sh) {
  for (const auto& s : g.Series) {
    if (!drawnasits(s, TSeriesKind::StepLine) && presentation(s) != TPlotMethod::Step) continue;
    c.SetPen(l.Pen(s.Color, s.Line.value_or(TChartLine::ThinSolid)));
    const std::size_t n = std::min(s.X.size(), s.Y.size());
    std::vector<Pt> run;
    const auto flush = [&] {
      if (run.size() >= 2) sh.line(run);
      run.clear();
    };
    if (s.Kind != TSeriesKind::StepLine) {
      double end = 0;  // where the last level ended
      for (std::size_t i = 0; i < n; ++i) {
        if (!present(s.X[i]) || !present(s.Y[i])) {
          flush();
          continue;
        }
        const double from = s.X[i] - s.PeriodOffset;
        if (!run.empty() && std::fabs(from - end) > 1e-9) flush();
        run.push_back(sh.at(from, s.Y[i]));
        run.push_back(sh.at(from + 1, s.Y[i]));
        end = from + 1;
      }
      flush();
      continue;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
      if (!present(s.X[i]) || !present(s.Y[i]) || !present(s.X[i + 1])) {
        flush();
        continue;
      }
      if (run.empty()) run.push_back(sh.at(s.X[i], s.Y[i]));
      run.push_back(sh.at(s.X[i + 1], s.Y[i]));
      if (!present(s.Y[i + 1])) {
        flush();
        continue;
      }
      run.push_back(sh.at(s.X[i + 1], s.Y[i + 1]));
    }
    flush();
  }
}

// ---- Presentations ----

// A point a series shows; Join: one that only joins its line to the series
// it continues or that continues it.
struct Shown {
  Pt P;
  bool Join = false;
};

// The points a series shows in a presentation, on the canvas; a missing one
// is none.
std::vector<std::optional<Shown>> presentedpoints(const TGraphSeries& s, const Shapes& sh) {
  std::vector<std::optional<Shown>> out;
  const std::size_t n = std::min(s.X.size(), s.Y.size());
  const bool levels = s.Kind == TSeriesKind::StepLine;
  for (std::size_t i = 0; i + (levels ? 1 : 0) < n; ++i) {
    // Each value in the middle of its period.
    double x = present(s.X[i]) ? s.X[i] + (0.5 - s.PeriodOffset) : GraphNullValue;
    if (levels) x = present(s.X[i + 1]) ? (s.X[i] + s.X[i + 1]) / 2 : GraphNullValue;
    if (!present(x) || !present(s.X[i]) || !present(s.Y[i])) {
      out.emplace_back();
      continue;
    }
    out.push_back(Shown{sh.at(x, s.Y[i])});
  }
  return out;
}

// The step line that step line k continues into: the one whose first point
// is k's last (the history's last point carries the median's first level
// to the start of the outlook); -1 when none.
int continuation(const TGraphDescription& g, std::size_t k) {
  const TGraphSeries& s = g.Series[k];
  if (s.Kind != TSeriesKind::StepLine) return -1;
  std::size_t p = std::min(s.X.size(), s.Y.size());
  while (p > 0 && !(present(s.X[p - 1]) && present(s.Y[p - 1]))) --p;
  if (p < 2) return -1;
  for (std::size_t t = 0; t < g.Series.size(); ++t) {
    const TGraphSeries& n = g.Series[t];
    if (t != k && n.Kind == TSeriesKind::StepLine && !n.X.empty() && !n.Y.empty() && n.X[0] == s.X[p - 1] &&
        n.Y[0] == s.Y[p - 1]) {
      return static_cast<int>(t);
    }
  }
  return -1;
}

// Presented with lines, a step line is joined across to the one it
// continues into, or that continues into it, as the steps join there: to
// the other's first point as presented, or to the corner of its step.
void joinpresented(const TGraphDescription& g, std::size_t k, std::vector<std::optional<Shown>>& pts,
                   const Shapes& sh) {
  const TGraphSeries& s = g.Series[k];
  const int next = continuation(g, k);
  if (next >= 0) {
    const TGraphSeries& t = g.Series[static_cast<std::size_t>(next)];
    std::optional<Shown> j;
    if (presentation(t) && *presentation(t) != TPlotMethod::Step) {
      const auto first = presentedpoints(t, sh);
      if (!first.empty() && first[0]) j = Shown{first[0]->P, true};
    } else {
      j = Shown{sh.at(t.X[0], t.Y[0]), true};
    }
    // In place of the level that the last point closes.
    std::size_t p = pts.size();
    while (p > 0 && !pts[p - 1]) --p;
    if (j && p > 0) {
      if (p < pts.size()) {
        pts[p] = j;
      } else {
        pts.push_back(j);
      }
    }
  }
  for (std::size_t o = 0; o < g.Series.size(); ++o) {
    if (o == k || continuation(g, o) != static_cast<int>(k)) continue;
    const std::optional<TPlotMethod> m = presentation(g.Series[o]);
    // The other drawn as a step ends at the corner of this one's first step.
    if ((!m || *m == TPlotMethod::Step) && !pts.empty() && pts[0]) {
      pts.insert(pts.begin(), Shown{sh.at(s.X[0], s.Y[0]), true});
    }
  }
}

// The runs of points between missing ones.
std::vector<std::vector<Shown>> runs(const std::vector<std::optional<Shown>>& pts) {
  std::vector<std::vector<Shown>> out(1);
  for (const auto& p : pts) {
    if (p) {
      out.back().push_back(*p);
    } else if (!out.back().empty()) {
      out.emplace_back();
    }
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// A smooth curve through the run (x increasing), eight pieces between two
// points: a monotone cubic, which keeps between two points to their range
// of y, so that no value shows beyond its neighbours (no negative runoff
// between a dry month and a wet one). Pieces shorter than a unit are left
// out.
std::vector<Pt> splinethrough(const std::vector<Pt>& r) {
  std::vector<Pt> out;
  if (r.empty()) return out;
  const std::size_t n = r.size();
  // Slopes of the pieces and tangents at the points (Fritsch-Carlson).
  std::vector<double> d(n > 1 ? n - 1 : 0), m(n, 0.0);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double h = r[k + 1].X - r[k].X;
    d[k] = h > 0 ? (r[k + 1].Y - r[k].Y) / h : 0.0;
  }
  if (n > 1) {
    m[0] = d[0];
    m[n - 1] = d[n - 2];
  }
  for (std::size_t k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (d[k] == 0) {
      m[k] = m[k + 1] = 0;
      continue;
    }
    const double a = m[k] / d[k], b = m[k + 1] / d[k];
    if (a * a + b * b > 9) {
      const double t = 3 / std::sqrt(a * a + b * b);
      m[k] = t * a * d[k];
      m[k + 1] = t * b * d[k];
    }
  }
  out.push_back(r[0]);
  constexpr int pieces = 8;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double h = r[k + 1].X - r[k].X;
    for (int i = 1; i <= pieces; ++i) {
      const double t = static_cast<double>(i) / pieces, t2 = t * t, t3 = t2 * t;
      const double y = (2 * t3 - 3 * t2 + 1) * r[k].Y + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * r[k + 1].Y +
                       (t3 - t2) * h * m[k + 1];
      const Pt q{r[k].X + t * h, y};
      if (i == pieces || std::fabs(q.X - out.back().X) >= 1 || std::fabs(q.Y - out.back().Y) >= 1) out.push_back(q);
    }
  }
  return out;
}

void drawpresented(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Shapes& sh) {
  const int half = std::max(2, iround(0.25 * l.BaseText));
  const int depth = std::max(3, iround(0.5 * l.BaseText));
  for (std::size_t k = 0; k < g.Series.size(); ++k) {
    const TGraphSeries& s = g.Series[k];
    const std::optional<TPlotMethod> m = presentation(s);
    if (!m || *m == TPlotMethod::Step) continue;
    const bool lines = *m == TPlotMethod::Line || *m == TPlotMethod::PointsPlusLine;
    const bool spline = *m == TPlotMethod::Spline || *m == TPlotMethod::PointsPlusSpline;
    const bool ribbon = *m == TPlotMethod::Ribbon;
    const bool points = *m == TPlotMethod::Point || *m == TPlotMethod::PointsPlusLine ||
                        *m == TPlotMethod::PointsPlusSpline;
    const TCanvasPen pen = l.Pen(s.Color, s.Line.value_or(TChartLine::ThinSolid));
    std::vector<std::optional<Shown>> shown = presentedpoints(s, sh);
    if (lines || spline || ribbon) joinpresented(g, k, shown, sh);
    std::vector<Pt> squares;
    for (const std::vector<Shown>& run : runs(shown)) {
      std::vector<Pt> r;
      for (const Shown& p : run) {
        r.push_back(p.P);
        if (!p.Join && (points || run.size() == 1)) squares.push_back(p.P);
      }
      if (r.size() < 2) continue;
      if (lines || spline) {
        c.SetPen(pen);
        sh.line(spline ? splinethrough(r) : r);
      } else if (ribbon) {
        c.SetPen({RibbonEdge(s.Color), TPenDash::Solid, 1, true});
        c.SetBrush(s.Color);
        for (std::size_t i = 0; i + 1 < r.size(); ++i) {
          const Pt a = r[i], b = r[i + 1];
          sh.polygon({a, b, {b.X + depth, b.Y - depth}, {a.X + depth, a.Y - depth}});
        }
      }
    }
    if (squares.empty()) continue;
    c.SetPen({s.Color, TPenDash::Solid, 1, false});
    c.SetBrush(s.Color);
    for (const Pt& p : squares) {
      const TCanvasPoint q = sh.round(p);
      sh.rect(q.X - half, q.Y - half, q.X + half + 1, q.Y + half + 1);
    }
  }
}

void drawannotations(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Clipper& clip,
                     Shapes& sh) {
  std::vector<Pt> line;
  TCanvasPen linepen;
  std::optional<Pt> tl, br;
  const auto flush = [&] {
    if (line.size() >= 2) {
      clip.set(true);
      c.SetPen(linepen);
      sh.line(line);
    }
    line.clear();
  };
  const TCanvasFont font{GraphFontFace(g.LabelFont), l.GraphAnnotationText, false, false};
  for (const TGraphAnnotation& a : g.Annotations) {
    if (!present(a.X) || !present(a.Y)) {
      flush();
      continue;
    }
    const Pt p = sh.at(a.X, a.Y);
    switch (a.Kind) {
      case TAnnotationKind::LineStart:
        flush();
        linepen = l.Pen(a.Color, a.Line);
        line = {p};
        break;
      case TAnnotationKind::LineContinue:
        if (!line.empty()) line.push_back(p);
        break;
      case TAnnotationKind::PolyStart:
        flush();
        line = {p};
        break;
      case TAnnotationKind::PolyEnd:
        if (!line.empty()) {
          line.push_back(p);
          linepen = l.Pen(a.Color, a.Line);
          flush();
        }
        break;
      case TAnnotationKind::RectTopLeft:
        flush();
        tl = p;
        break;
      case TAnnotationKind::RectBottomRight:
        flush();
        br = p;
        break;
      case TAnnotationKind::RectThin:
      case TAnnotationKind::RectFilled: {
        flush();
        if (!tl || !br) break;
        clip.set(true);
        if (a.Kind == TAnnotationKind::RectThin) {
          c.SetPen(l.Pen(a.Color, TChartLine::ThinSolid));
          c.SetBrush(std::nullopt);
        } else {
          c.SetPen({a.Color, TPenDash::Solid, 1, false});
          c.SetBrush(a.Color);
        }
        sh.rect(std::min(tl->X, br->X), std::min(tl->Y, br->Y), std::max(tl->X, br->X), std::max(tl->Y, br->Y));
        break;
      }
      case TAnnotationKind::NoSymbol: {
        flush();
        const auto [code, text] = SplitPlacementCode(a.Text);
        const TCanvasPoint q = sh.round(p);
        if (text.empty() || !l.Inside(q.X, q.Y)) break;
        clip.set(false);
        c.SetFont(font);
        c.SetTextColor(a.Color);
        if (code == 'l') {
          c.Text(q.X, q.Y, text, THAlign::Left, TVAlign::Bottom);
        } else if (code == 'r') {
          c.Text(q.X, q.Y, text, THAlign::Right, TVAlign::Bottom);
        } else {
          c.Text(q.X, q.Y, text, THAlign::Centre, TVAlign::Middle);
        }
        break;
      }
    }
  }
  flush();
}

void drawvertannotations(const TGraphDescription& g, TGraphCanvas& c, const TGraphLayout& l, Clipper& clip) {
  for (const TVertAnnotation& v : XAxisLabels(g, l)) {
    if (!present(v.X) || v.X < l.XMin || v.X > l.XMax) continue;
    const int x = l.PX(v.X);
    clip.set(true);
    c.SetPen({v.Color, TPenDash::Dot, 1, true});
    c.Polyline({{x, l.Top}, {x, l.Bottom}});
    const auto [code, text] = SplitPlacementCode(v.Text);
    if (text.empty()) continue;
    clip.set(false);
    c.SetTextColor(v.Color);
    if (code == 'h') {
      c.SetFont({GraphFontFace(g.LabelFont), l.LineAnnotationText, true, false});
      c.Text(x, l.Bottom + iround(0.4 * l.BaseText), text, THAlign::Centre, TVAlign::Top);
    } else {
      c.SetFont({GraphFontFace(g.LabelFont), l.LineAnnotationText, false, false});
      c.Text(x, l.Top + iround(0.3 * l.BaseText), text, THAlign::Centre, TVAlign::Top);
    }
  }
}

}  // namespace

TColor RibbonEdge(TColor Colour) {
  const auto v = static_cast<std::uint32_t>(Colour);
  const auto part = [&](int shift) { return ((v >> shift) & 0xFFu) * 3 / 5; };
  return static_cast<TColor>(part(0) | (part(8) << 8) | (part(16) << 16));
}

std::string GraphFontFace(const std::string& Face) { return Face.empty() ? std::string("Arial") : Face; }

// ---- Layout ----------------------------------------------------------------------------------

double TGraphLayout::FX(double X) const { return Left + (X - XMin) / (XMax - XMin) * (Right - Left); }

double TGraphLayout::FY(double Y) const { return Bottom - (Y - YMin) / (YMax - YMin) * (Bottom - Top); }

int TGraphLayout::PX(double X) const { return iround(std::clamp(FX(X), -4.0 * Width, 5.0 * Width)); }

int TGraphLayout::PY(double Y) const { return iround(std::clamp(FY(Y), -4.0 * Height, 5.0 * Height)); }

TCanvasPen TGraphLayout::Pen(TColor Color, TChartLine Line) const {
  double w = 1.0;
  TPenDash dash = TPenDash::Solid;
  switch (Line) {
    case TChartLine::ThinSolid: w = 1.0; break;
    case TChartLine::MediumThinSolid: w = 1.5; break;
    case TChartLine::MediumSolid: w = 2.0; break;
    case TChartLine::MediumThickSolid: w = 2.5; break;
    case TChartLine::ThickSolid: w = 3.0; break;
    case TChartLine::ExtraThickSolid: w = 4.0; break;
    case TChartLine::Dash: dash = TPenDash::Dash; break;
    case TChartLine::Dot: dash = TPenDash::Dot; break;
    case TChartLine::DashDot: dash = TPenDash::DashDot; break;
    case TChartLine::DashDotDot: dash = TPenDash::DashDotDot; break;
  }
  const int width = dash == TPenDash::Solid ? std::max(1, iround(w * Height / 500.0)) : 1;
  return {Color, dash, width, true};
}

namespace {

// The y-axis numbers, and whether they tell the ticks apart.
std::pair<std::vector<std::pair<double, std::string>>, bool> axisnumbers(const TGraphAxis& Axis) {
  std::vector<std::pair<double, std::string>> out;
  const double step = Axis.Step;
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(Axis.Min) || !std::isfinite(Axis.Max)) {
    return {out, false};
  }
  const double count = std::floor((Axis.Max - Axis.Min) / step + 1e-6);
  if (!(count >= 0.0) || count > 200.0) return {out, false};
  const int n = static_cast<int>(count);
  // The fewest decimals that write no two ticks alike and none more than a
  // tenth of a step off its value: a step of 0.1648 reads 0.16, 0.33, 0.49;
  // an axis from -17.719 by 10 reads -18, -8, 2.
  const auto format = [](double v, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string s = buf;
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
  };
  bool apart = false;
  for (int d = n == 0 ? decimals(Axis.Min, 4) : 0; d <= 6 && !apart; ++d) {
    out.clear();
    for (int k = 0; k <= n; ++k) {
      const double v = Axis.Min + k * step;
      out.emplace_back(v, format(v, d));
    }
    apart = true;
    for (std::size_t k = 0; k < out.size() && apart; ++k) {
      apart = (k == 0 || out[k].second != out[k - 1].second) &&
              std::fabs(std::strtod(out[k].second.c_str(), nullptr) - out[k].first) <= 0.1 * step + 1e-9;
    }
  }
  return {out, apart};
}

}  // namespace

std::vector<std::pair<double, std::string>> YAxisNumbers(const TGraphAxis& Axis) { return axisnumbers(Axis).first; }

bool YAxisNumbersApart(const TGraphAxis& Axis) { return axisnumbers(Axis).second; }

std::vector<TVertAnnotation> XAxisLabels(const TGraphDescription& Graph, const TGraphLayout& Layout) {
  if (!Graph.Zoomed || Graph.FirstMonth < 1 || Graph.FirstMonth > 12) return Graph.VertAnnotations;
  std::vector<TVertAnnotation> out;
  // What is not a month label stays.
  for (const TVertAnnotation& v : Graph.VertAnnotations) {
    if (SplitPlacementCode(v.Text).first != 'h') out.push_back(v);
  }
  const TGraphLayout& l = Layout;
  const double period = (l.Right - l.Left) / (l.XMax - l.XMin);  // canvas units of a month
  if (!(period > 0) || !std::isfinite(period)) return out;
  // A label's width as the y axis reckons its numbers' widths, bold.
  const auto width = [&](std::size_t chars) { return 0.65 * l.LineAnnotationText * static_cast<double>(chars); };
  const double room = width(6) + 0.5 * l.BaseText;  // "Jan 15" and a gap
  int every = 12;
  for (const int k : {1, 2, 3, 6}) {
    if (k * period >= room) {
      every = k;
      break;
    }
  }
  const int first = static_cast<int>(std::floor(l.XMin)), last = static_cast<int>(std::ceil(l.XMax)) - 1;
  int shownyear = std::numeric_limits<int>::min();
  for (int i = first; i <= last; ++i) {
    const int m0 = ((Graph.FirstMonth - 1 + i) % 12 + 12) % 12;  // 0: January
    if (m0 % every != 0) continue;
    const int year = Graph.FirstYear + static_cast<int>(std::floor((Graph.FirstMonth - 1 + i) / 12.0));
    // In the middle of the month's part in view, when its label fits there.
    const double a = std::max<double>(i, l.XMin), b = std::min<double>(i + 1, l.XMax);
    std::string text = MonthCode3(m0 + 1);
    if (year != shownyear) {
      const std::string y = std::to_string(year);
      text += " " + (y.size() >= 4 ? y.substr(y.size() - 2) : y);
    }
    // The month's part in view and the months up to the next label.
    if (!(b > a) || (b - a + every - 1) * period < width(text.size())) continue;
    shownyear = year;
    out.push_back({(a + b) / 2, 0, "|h" + text});
  }
  return out;
}

std::pair<char, std::string_view> SplitPlacementCode(std::string_view Text) {
  if (Text.size() >= 2 && Text[0] == '|' &&
      (Text[1] == 'l' || Text[1] == 'c' || Text[1] == 'r' || Text[1] == 'h')) {
    return {Text[1], Text.substr(2)};
  }
  return {0, Text};
}

TGraphLayout GraphLayout(const TGraphDescription& Graph, int Width, int Height) {
  TGraphLayout l;
  l.Width = std::max(1, Width);
  l.Height = std::max(1, Height);
  const int B = std::max(6, iround(std::min(l.Height / 36.0, l.Width / 48.0)));
  l.BaseText = B;
  l.TitleText = iround(1.4 * B);
  l.SubTitleText = iround(1.1 * B);
  l.LabelText = B;
  l.GraphAnnotationText = std::max(1, B * TGraphDescription::GraphAnnotationTextPercent / 100);
  l.LineAnnotationText = std::max(1, B * TGraphDescription::LineAnnotationTextPercent / 100);

  std::size_t widest = 1;
  for (const auto& [v, s] : YAxisNumbers(Graph.YAxis)) widest = std::max(widest, s.size());
  const bool ytitle = !Graph.YAxis.Title.empty();
  l.Left = iround(0.4 * B) + (ytitle ? l.LabelText + iround(0.6 * B) : 0) +
           iround(0.6 * l.LabelText * static_cast<double>(widest)) + iround(0.6 * B);
  l.Right = l.Width - iround(1.5 * B);
  l.TitleTop = iround(0.5 * B);
  l.SubTitleTop = l.TitleTop + l.TitleText + iround(0.3 * B);
  l.Top = l.SubTitleTop + l.SubTitleText + iround(0.9 * B);
  l.Bottom = l.Height - (iround(0.4 * B) + l.LineAnnotationText + iround(0.8 * B) +
                         (Graph.XAxis.Title.empty() ? 0 : l.LabelText + iround(0.4 * B)));
  // A canvas too small for the margins gives the graph all of it.
  if (l.Right - l.Left < 10) {
    l.Left = 0;
    l.Right = l.Width - 1;
  }
  if (l.Bottom - l.Top < 10) {
    l.Top = 0;
    l.Bottom = l.Height - 1;
  }

  l.XMin = Graph.XAxis.Min;
  l.XMax = Graph.XAxis.Max;
  if (!std::isfinite(l.XMin)) l.XMin = 0;
  if (!(l.XMax > l.XMin) || !std::isfinite(l.XMax)) l.XMax = l.XMin + 1;
  l.YMin = Graph.YAxis.Min;
  l.YMax = Graph.YAxis.Max;
  if (!std::isfinite(l.YMin)) l.YMin = 0;
  if (!(l.YMax > l.YMin) || !std::isfinite(l.YMax)) l.YMax = l.YMin + 1;
  return l;
}

// ---- Drawing ---------------------------------------------------------------------------------

void DrawGraph(const TGraphDescription& Graph, TGraphCanvas& Canvas, int Width, int Height) {
  const TGraphLayout l = GraphLayout(Graph, Width, Height);
  TGraphCanvas& c = Canvas;
  const int B = l.BaseText;

  c.SetPen({Graph.DeskColor, TPenDash::Solid, 1, false});
  c.SetBrush(Graph.DeskColor);
  c.Rectangle(0, 0, l.Width, l.Height);
  c.SetPen({Graph.BackColor, TPenDash::Solid, 1, false});
  c.SetBrush(Graph.BackColor);
  c.Rectangle(l.Left, l.Top, l.Right, l.Bottom);

  {
    Clipper clip(c, l);
    clip.set(true);
    Shapes sh(c, l, Graph.Zoomed);
    drawbars(Graph, c, l, sh);
    drawhighlowclose(Graph, c, l, sh);
    drawsteplines(Graph, c, l, sh);
    drawpresented(Graph, c, l, sh);
    drawannotations(Graph, c, l, clip, sh);
    drawvertannotations(Graph, c, l, clip);
  }

  // The frame and the axes, in front.
  c.SetPen(l.Pen(0, TChartLine::ThinSolid));
  c.SetBrush(std::nullopt);
  c.Rectangle(l.Left, l.Top, l.Right, l.Bottom);
  c.SetTextColor(0);
  c.SetFont({GraphFontFace(Graph.LabelFont), l.LabelText, true, false});
  const int tick = std::max(2, iround(0.3 * B));
  for (const auto& [v, s] : YAxisNumbers(Graph.YAxis)) {
    const int y = l.PY(v);
    c.Polyline({{l.Left - tick, y}, {l.Left, y}});
    c.Text(l.Left - tick - iround(0.2 * B), y, s, THAlign::Right, TVAlign::Middle);
  }
  if (!Graph.YAxis.Title.empty()) {
    c.SetFont({GraphFontFace(Graph.LabelFont), l.LabelText, true, true});
    c.Text(iround(0.4 * B), (l.Top + l.Bottom) / 2, Graph.YAxis.Title, THAlign::Centre, TVAlign::Top);
  }
  if (!Graph.XAxis.Title.empty()) {
    c.SetFont({GraphFontFace(Graph.LabelFont), l.LabelText, true, false});
    c.Text((l.Left + l.Right) / 2, l.Height - iround(0.3 * B), Graph.XAxis.Title, THAlign::Centre, TVAlign::Bottom);
  }
  const int mid = l.Width / 2;
  if (!Graph.MainTitle.empty()) {
    c.SetFont({GraphFontFace(Graph.TitleFont), l.TitleText, true, false});
    c.Text(mid, l.TitleTop, Graph.MainTitle, THAlign::Centre, TVAlign::Top);
  }
  if (!Graph.SubTitle.empty()) {
    c.SetFont({GraphFontFace(Graph.TitleFont), l.SubTitleText, false, false});
    c.Text(mid, l.SubTitleTop, Graph.SubTitle, THAlign::Centre, TVAlign::Top);
  }
}

}  // namespace tarv
