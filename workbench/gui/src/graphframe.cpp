/*
 * Draws graph descriptions with a Qt painter and carries that drawing to every target: the plot
 * page's widget, images, BMP and PDF bytes, the clipboard and printers. TQtCanvas turns each
 * canvas call from DrawGraph into painter calls. The file-local paint() sets up the coordinate
 * system for a screen, image or page, and every export funnels through it. TGraphView keeps one
 * rendered pixmap per chart revision and size, and paints the cursor prompt, focus frame and
 * rubber band over it. Zooms and presentation changes go to the chart, then changed() repaints and
 * notifies.
 */
#include "graphframe.h"

#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRubberBand>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygon>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "basin/paths.h"
#include "tarv/plots/wmfwriter.h"
#include "tarv/runtime/dialogs.h"

namespace tarv {

namespace {

Qt::PenStyle qdash(TPenDash d) {
  switch (d) {
    case TPenDash::Solid: return Qt::SolidLine;
    case TPenDash::Dash: return Qt::DashLine;
    case TPenDash::Dot: return Qt::DotLine;
    case TPenDash::DashDot: return Qt::DashDotLine;
    case TPenDash::DashDotDot: return Qt::DashDotDotLine;
  }
  // Reached only for a value outside the listed enumerators, which falls back to a solid line.
  return Qt::SolidLine;
}

QPolygon qpolygon(const std::vector<TCanvasPoint>& Points) {
  QPolygon poly;
  poly.reserve(static_cast<int>(Points.size()));
  for (const TCanvasPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
  return poly;
}

QFont qfont(const TCanvasFont& Font) {
  QFont f(QString::fromStdString(Font.Face));
  // Pixel size, not point size, so text scales with the logical canvas on pages; a height of 0 or
  // less becomes 1.
  f.setPixelSize(std::max(1, Font.Height));
  f.setBold(Font.Bold);
  return f;
}

QPen qpen(const TCanvasPen& p) {
  // An invisible pen becomes Qt::NoPen so that rectangles and polygons fill without an outline;
  // widths below 1 are raised to 1.
  if (!p.Visible) return QPen(Qt::NoPen);
  return QPen(QBrush(GraphColour(p.Color)), std::max(1, p.Width), qdash(p.Dash), Qt::FlatCap, Qt::MiterJoin);
}

// Draws the graph over the painter's whole target of Width x Height device
// units: pixels for screens and images; for pages a logical canvas 1000
// units high of the target's shape, so that lines and texts keep their
// proportions at any printer resolution.
void paint(const TGraphDescription& g, QPainter& p, int Width, int Height, bool page) {
  // Screens and images draw in their own device units, so w and h stay Width and Height unless
  // page is set.
  int w = Width, h = Height;
  if (page) {
    h = 1000;
    // Example: a viewport of 3300 x 2550 gives w = lround(1000 * 3300 / 2550) = 1294, so the
    // window is 1294 x 1000 logical units mapped onto the whole viewport.
    w = std::max(1, static_cast<int>(std::lround(1000.0 * Width / std::max(1, Height))));
    p.setWindow(0, 0, w, h);
    p.setViewport(0, 0, Width, Height);
  }
  TQtCanvas c(p);
  DrawGraph(g, c, w, h);
}

// The whole graph on one landscape page of a paint device (printer or PDF).
bool paintpage(const TGraphDescription& g, QPagedPaintDevice& device) {
  QPainter p;
  // Fails when the device cannot start painting, for example an unopenable printer; nothing is
  // drawn then.
  if (!p.begin(&device)) return false;
  const QRect r = p.viewport();
  paint(g, p, r.width(), r.height(), true);
  // The result of end() is reported, so a device that fails while finishing the page also counts
  // as a failure.
  return p.end();
}

// The graph as a one-page landscape PDF document; empty when it could not
// be drawn.
QByteArray pdfbytes(const TGraphDescription& g) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QString::fromStdString(g.MainTitle));
    pdf.setCreator(QStringLiteral("Tarv"));
    // A failed page gives an empty array, which every caller treats as failure.
    if (!paintpage(g, pdf)) return {};
  }
  return buffer.data();
}

bool writepdf(const TGraphDescription& g, const std::string& file) {
  const QByteArray bytes = pdfbytes(g);
  // An empty document or an empty name fails before anything on disk is touched.
  return !bytes.isEmpty() && !file.empty() &&
         basin::paths::replacefile(std::filesystem::path(file), bytes.toStdString());
}

bool printpdf(const TGraphDescription& g, const std::string& file, const PrintLog& log) {
  if (!writepdf(g, file)) return false;
  // The log line is written only after the PDF was successfully written.
  if (log) log("No printer found; graph written to PDF file: " + file);
  return true;
}

QByteArray bmpbytes(const TGraphDescription& g) {
  const QImage image = GraphImage(g, BmpExportWidth, BmpExportHeight);
  // Room for the whole file at once (a bitmap takes at most four bytes a
  // pixel), so that the buffer is not copied as it grows.
  QByteArray bytes;
  bytes.reserve(image.sizeInBytes() + 1024);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // An image that cannot be encoded gives an empty array rather than a partial file.
  if (!image.save(&buffer, "BMP")) return {};
  buffer.close();
  return bytes;
}

// The pop-up menu's text of a presentation, with its access key.
QString methodmenutext(TPlotMethod m) {
  switch (m) {
    case TPlotMethod::Line: return QStringLiteral("&Line");
    case TPlotMethod::Point: return QStringLiteral("P&oint");
    case TPlotMethod::PointsPlusLine: return QStringLiteral("Points plus l&ine");
    case TPlotMethod::PointsPlusSpline: return QStringLiteral("Points plus s&pline");
    case TPlotMethod::Ribbon: return QStringLiteral("&Ribbon");
    case TPlotMethod::Spline: return QStringLiteral("&Spline");
    case TPlotMethod::Step: return QStringLiteral("S&tep");
    default: {
      // Methods without a hand-made menu text use their plain name, which has no access key.
      const std::string_view name = PlotMethodName(m);
      return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
  }
}

// True when there is either a default printer or any installed printer at all.
bool haveprinter() { return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty(); }

}  // namespace

QColor GraphColour(TColor Colour) {
  const auto v = static_cast<std::uint32_t>(Colour);
  // Red is in the low byte, then green, then blue; example: 0x00FF8040 gives red 64, green 128,
  // blue 255, and any higher byte is ignored.
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// ---- The painter canvas -------------------------------------------------------------------------

TQtCanvas::TQtCanvas(QPainter& Painter) : p_(Painter) {
  // Lines stay crisp without antialiasing while text is smoothed; the transparent background keeps
  // dashed pens and text from painting behind themselves.
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
  p_.setBackgroundMode(Qt::TransparentMode);
}

void TQtCanvas::SetPen(const TCanvasPen& Pen) {
  pen_ = Pen;
  p_.setPen(qpen(Pen));
}

void TQtCanvas::SetBrush(std::optional<TColor> Color) {
  p_.setBrush(Color ? QBrush(GraphColour(*Color)) : QBrush(Qt::NoBrush));
}

void TQtCanvas::SetFont(const TCanvasFont& Font) {
  p_.setFont(qfont(Font));
  vertical_ = Font.Vertical;
}

// Only remembered: the painter's pen holds the line pen, and the text colour is applied inside
// Text alone.
void TQtCanvas::SetTextColor(TColor Color) { textcolor_ = Color; }

void TQtCanvas::Polyline(const std::vector<TCanvasPoint>& Points) {
  // Fewer than two points draw nothing.
  if (Points.size() >= 2) p_.drawPolyline(qpolygon(Points));
}

void TQtCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
  // Sides given in reverse are clamped to zero extent; example: Left 10 and Right 5 give width 0.
  p_.drawRect(QRect(Left, Top, std::max(0, Right - Left), std::max(0, Bottom - Top)));
}

void TQtCanvas::Polygon(const std::vector<TCanvasPoint>& Points) {
  if (Points.size() >= 2) p_.drawPolygon(qpolygon(Points));
}

void TQtCanvas::Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) {
  // A large box with one corner, edge or centre at the anchor, the text
  // aligned in it accordingly.
  constexpr int big = 32000;
  // With big = 32000 a right-aligned box spans -32000..0, so its right edge sits on the anchor;
  // centred boxes start at -16000.
  const int x0 = H == THAlign::Left ? 0 : H == THAlign::Right ? -big : -big / 2;
  const int y0 = V == TVAlign::Top ? 0 : V == TVAlign::Bottom ? -big : -big / 2;
  const int flags = (H == THAlign::Left ? Qt::AlignLeft : H == THAlign::Right ? Qt::AlignRight : Qt::AlignHCenter) |
                    (V == TVAlign::Top ? Qt::AlignTop : V == TVAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter) |
                    Qt::TextDontClip | Qt::TextSingleLine;
  // Saved and restored so that the text pen, translation and rotation do not leak into the next
  // line drawn.
  p_.save();
  p_.setPen(GraphColour(textcolor_));
  p_.translate(X, Y);
  // A vertical font turns the box about the anchor, so the text reads bottom-up with the same
  // alignment rules.
  if (vertical_) p_.rotate(-90.0);
  p_.drawText(QRect(x0, y0, big, big), flags, QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
  p_.restore();
}

void TQtCanvas::Clip(int Left, int Top, int Right, int Bottom) {
  // The clip in force before the canvas clipped is captured only on the first Clip after an
  // Unclip, so a later Clip does not record the canvas's own clip as the prior one.
  if (!clipped_) {
    hadclip_ = p_.hasClipping();
    priorclip_ = p_.clipRegion();
  }
  // With an earlier clip the rectangle narrows the current clip; without one it replaces any
  // rectangle set by a previous Clip.
  p_.setClipRect(QRect(Left, Top, std::max(0, Right - Left), std::max(0, Bottom - Top)),
                 hadclip_ ? Qt::IntersectClip : Qt::ReplaceClip);
  clipped_ = true;
}

void TQtCanvas::Unclip() {
  // Unclip without a matching Clip leaves the painter untouched.
  if (!clipped_) return;
  if (hadclip_) {
    p_.setClipRegion(priorclip_);
  } else {
    p_.setClipping(false);
  }
  clipped_ = false;
}

// ---- The widget ---------------------------------------------------------------------------------

TGraphView::TGraphView(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("MyGraph"));
  setMinimumSize(200, 150);
  setMouseTracking(true);
  // Reached by Tab as by a click: its menu is then the Menu key's or
  // Shift+F10's.
  setFocusPolicy(Qt::StrongFocus);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->setObjectName(QStringLiteral("ZoomBand"));
  // Placed now so the box has a size before any graph arrives; chart_ already points at own_ here.
  promptrect_ = promptplace();
}

std::vector<QRect> TGraphView::TitleRects() const {
  std::vector<QRect> out;
  // No graph gives no rectangles; an empty title is also skipped, so zero, one or two rectangles
  // come back.
  if (!chart_->HasGraph()) return out;
  const TGraphDescription& g = chart_->Shown();
  const TGraphLayout l = Layout();
  const auto rect = [&](const std::string& text, int size, bool bold, int top) {
    if (text.empty()) return;
    const QFontMetrics fm(qfont({GraphFontFace(g.TitleFont), size, bold, false}));
    const int w = fm.horizontalAdvance(QString::fromStdString(text));
    // Centred on the layout's width at the title's top, measured with the title font face, size
    // and weight.
    out.emplace_back(l.Width / 2 - w / 2, top, w, fm.height());
  };
  rect(g.MainTitle, l.TitleText, true, l.TitleTop);
  rect(g.SubTitle, l.SubTitleText, false, l.SubTitleTop);
  return out;
}

QRect TGraphView::promptplace() const {
  const QFontMetrics fm(font());
  // As wide as the longest text of the y axis, at the top left of the
  // view, or where that would cover a title, at the top left of the graph
  // area.
  int w = fm.horizontalAdvance(QStringLiteral("Y value: 0"));
  if (chart_->HasGraph()) {
    const TGraphAxis& y = chart_->Shown().YAxis;
    for (const double v : {y.Min, y.Max}) {
      // Both axis ends are measured with one more digit, so the widest prompt still fits inside
      // the box.
      w = std::max(w, fm.horizontalAdvance(QString::fromStdString(CursorPrompt(y, v) + "0")));
    }
  }
  // The 8 extra pixels of width match the 4-pixel text inset used when the prompt is painted.
  QRect box(4, 2, w + 8, fm.height() + 4);
  for (const QRect& t : TitleRects()) {
    if (!box.intersects(t)) continue;
    const TGraphLayout l = Layout();
    box.moveTopLeft(QPoint(l.Left + 2, l.Top + 2));
    break;
  }
  return box;
}

void TGraphView::SetChart(TGraphChart* Chart) {
  // cached_ is cleared because the new chart's revision may equal the one cached from the previous
  // chart.
  chart_ = Chart != nullptr ? Chart : &own_;
  cached_ = false;
  update();
}

void TGraphView::SetGraph(TGraphDescription Graph) {
  chart_->SetGraph(std::move(Graph));
  update();
}

void TGraphView::Refresh() {
  // Only schedules a repaint; render() runs in the paint event itself.
  if (!cached_ || cachedrevision_ != chart_->Revision()) update();
}

TGraphLayout TGraphView::Layout() const { return GraphLayout(chart_->Shown(), width(), height()); }

void TGraphView::render() {
  const qreal ratio = devicePixelRatioF();
  // The pixmap is sized in device pixels; example: a 400 x 300 view at ratio 2 gives an 800 x 600
  // pixmap drawn in 400 x 300 logical units.
  cache_ = QPixmap(size() * ratio);
  cache_.setDevicePixelRatio(ratio);
  QPainter p(&cache_);
  paint(chart_->Shown(), p, width(), height(), false);
  p.end();
  // The revision is recorded with the pixmap so that paintEvent and Refresh can tell when it is
  // stale.
  cachedrevision_ = chart_->Revision();
  cached_ = true;
  ++renders_;
}

void TGraphView::paintEvent(QPaintEvent* Event) {
  lastpaint_ = Event->region();
  QPainter p(this);
  if (!chart_->HasGraph()) {
    // Without a graph only the window colour is filled, and the cache is left as it was.
    p.fillRect(rect(), palette().window());
    return;
  }
  // A new render happens only on a chart revision change or a logical size change; prompt and
  // focus repaints reuse the pixmap.
  if (!cached_ || cachedrevision_ != chart_->Revision() || cache_.deviceIndependentSize().toSize() != size()) render();
  p.drawPixmap(0, 0, cache_);
  if (hasFocus()) {
    // Where the keys go: a dotted frame inside the view's edge.
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel so that the dotted frame stays inside the widget.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
  if (!prompt_.isEmpty()) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(promptrect_.adjusted(0, 0, -1, -1));
    p.drawText(promptrect_.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, prompt_);
  }
}

void TGraphView::setprompt(const QString& Text) {
  // An empty text keeps the old box, so the area that last showed the prompt is the area
  // repainted.
  const QRect place = Text.isEmpty() ? promptrect_ : promptplace();
  // Nothing changed, so nothing is repainted; this keeps mouse moves within one value cheap.
  if (Text == prompt_ && place == promptrect_) return;
  // Only the old and new boxes are invalidated, so the rest of the view is not repainted.
  update(promptrect_);
  prompt_ = Text;
  promptrect_ = place;
  update(promptrect_);
}

void TGraphView::prompt(const QPoint& At) {
  if (!chart_->HasGraph()) return setprompt({});
  // The optional value is passed on whether or not the point lies in the graph area, and
  // CursorPrompt gives the text for either case.
  const std::optional<double> v = CursorValue(Layout(), At.x(), At.y());
  setprompt(QString::fromStdString(CursorPrompt(chart_->Shown().YAxis, v)));
}

void TGraphView::changed() {
  update();
  // After a zoom the value under a still pointer differs, so the prompt is recomputed at the
  // pointer's current place.
  if (underMouse()) prompt(mapFromGlobal(QCursor::pos()));
  if (changed_) changed_();
}

void TGraphView::mousePressEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  // A drag starts only with the left button, a graph shown, and the press inside the graph area;
  // other presses go to QWidget.
  if (Event->button() == Qt::LeftButton && chart_->HasGraph() && Layout().Inside(at.x(), at.y())) {
    dragfrom_ = at;
    band_->setGeometry(QRect(at, QSize()));
    return;
  }
  QWidget::mousePressEvent(Event);
}

void TGraphView::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint at = Event->position().toPoint();
  prompt(at);
  if (dragfrom_ && (Event->buttons() & Qt::LeftButton)) {
    const TGraphLayout l = Layout();
    const QRect area(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom));
    // Normalised so that dragging up or left works, then cut to the graph area; example: from
    // (100,80) to (40,30) gives the rectangle (40,30)-(100,80).
    band_->setGeometry(QRect(*dragfrom_, at).normalized() & area);
    band_->show();
  }
}

void TGraphView::mouseReleaseEvent(QMouseEvent* Event) {
  if (Event->button() != Qt::LeftButton || !dragfrom_) return QWidget::mouseReleaseEvent(Event);
  const QPoint from = *dragfrom_, to = Event->position().toPoint();
  // The drag ends before the zoom is tried, so a rejected zoom leaves no drag behind.
  dragfrom_.reset();
  band_->hide();
  // The chart decides whether the dragged rectangle is a zoom; only a zoom repaints and notifies.
  if (chart_->ZoomDragged(Layout(), from.x(), from.y(), to.x(), to.y())) changed();
}

void TGraphView::mouseDoubleClickEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton && chart_->Zoomed()) {
    // The first press of the double click may have started a drag, which is dropped here.
    dragfrom_.reset();
    band_->hide();
    chart_->UnzoomAll();
    changed();
    return;
  }
  QWidget::mouseDoubleClickEvent(Event);
}

void TGraphView::keyPressEvent(QKeyEvent* Event) {
  // Escape goes back one zoom level; without a zoom it goes on (a window
  // of its own closes).
  if (Event->key() == Qt::Key_Escape && chart_->Zoomed()) {
    chart_->UndoZoom();
    changed();
    return;
  }
  // The pop-up menu from the keyboard, at the top left of the graph area.
  if (Event->key() == Qt::Key_Menu || (Event->key() == Qt::Key_F10 && Event->modifiers() == Qt::ShiftModifier)) {
    openmenu(keyboardmenuat());
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TGraphView::focusInEvent(QFocusEvent* Event) {
  // Repaints to draw or erase the focus frame.
  update();
  QWidget::focusInEvent(Event);
}

void TGraphView::focusOutEvent(QFocusEvent* Event) {
  update();
  QWidget::focusOutEvent(Event);
}

void TGraphView::leaveEvent(QEvent* Event) {
  setprompt({});
  QWidget::leaveEvent(Event);
}

std::unique_ptr<QMenu> TGraphView::MakeMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("GraphMenu"));
  QAction* undo = menu->addAction(QStringLiteral("&Undo Zoom"), this, [this] {
    chart_->UndoZoom();
    changed();
  });
  undo->setObjectName(QStringLiteral("UndoZoom"));
  // Undo Zoom is listed always but enabled only while zoomed.
  undo->setEnabled(chart_->Zoomed());

  QMenu* methods = menu->addMenu(QStringLiteral("&Plotting Method"));
  methods->setObjectName(QStringLiteral("PlottingMethod"));
  const std::vector<TSeriesChoice> series = chart_->SeriesChoices();
  methods->setEnabled(!series.empty());
  for (const TPlotMethod m : OfferedPlotMethods()) {
    QAction* a = methods->addAction(methodmenutext(m), this, [this, m] {
                                      chart_->SetAllPresentations(m);
                                      changed();
                                    });
    a->setCheckable(true);
    // Checked only when every series uses this method, so mixed presentations or no series leave
    // every method unchecked.
    a->setChecked(!series.empty() && std::all_of(series.begin(), series.end(), [m](const TSeriesChoice& c) {
      return c.Current == m;
    }));
  }
  methods->addSeparator();
  QAction* asbuilt = methods->addAction(QStringLiteral("As &Built"), this, [this] {
    chart_->ResetPresentations();
    changed();
  });
  asbuilt->setObjectName(QStringLiteral("AsBuilt"));
  asbuilt->setCheckable(true);
  asbuilt->setChecked(chart_->AsBuilt());

  menu->addSeparator();
  const std::pair<const char*, const std::function<void()>*> entries[] = {{"&Customize...", &actions_.Customize},
                                                                         {"&Export...", &actions_.Export},
                                                                         {"&Maximize", &actions_.Maximize},
                                                                         {"P&rint...", &actions_.Print},
                                                                         {"C&lose", &actions_.Close}};
  for (const auto& [text, action] : entries) {
    // Entries whose action is empty are left out, which is how Close appears only in the maximised
    // window.
    if (!*action) continue;
    // The action is copied into the lambda, so the menu keeps working even if SetActions replaces
    // actions_ while it is open.
    QAction* a = menu->addAction(QLatin1String(text), this, [f = *action] { f(); });
    a->setEnabled(chart_->HasGraph());
  }
  return menu;
}

void TGraphView::contextMenuEvent(QContextMenuEvent* Event) {
  // A menu asked for from the keyboard opens at the graph area rather than at the event's
  // position.
  if (Event->reason() == QContextMenuEvent::Keyboard) return openmenu(keyboardmenuat());
  openmenu(Event->globalPos());
}

QPoint TGraphView::keyboardmenuat() const {
  const TGraphLayout l = Layout();
  // Eight pixels in from the graph area's top left, mapped to screen coordinates for QMenu::exec.
  return mapToGlobal(QPoint(l.Left + 8, l.Top + 8));
}

void TGraphView::openmenu(const QPoint& At) {
  // The pointer goes to the menu and the windows it opens.
  setprompt({});
  const std::unique_ptr<QMenu> menu = MakeMenu();
  // exec blocks until the menu closes; the menu is deleted on return, when the unique_ptr goes out
  // of scope.
  menu->exec(At);
}

// ---- Files and printers -------------------------------------------------------------------------

QImage GraphImage(const TGraphDescription& Graph, int Width, int Height) {
  // Sizes below 1 are raised to 1; the white fill is needed because an RGB32 image starts
  // uninitialised.
  QImage image(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  paint(Graph, p, image.width(), image.height(), false);
  p.end();
  return image;
}

bool SendGraphToBMPFile(const TGraphDescription& Graph, std::string_view FileName) {
  // A name that does not fit is rejected before any drawing is done.
  if (!ExportNameFits(FileName)) return false;
  const QByteArray bytes = bmpbytes(Graph);
  return !bytes.isEmpty() &&
         basin::paths::replacefile(std::filesystem::path(FileName),
                                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool SendGraphToPDFFile(const TGraphDescription& Graph, std::string_view FileName) {
  if (!ExportNameFits(FileName)) return false;
  return writepdf(Graph, std::string(FileName));
}

bool CopyGraphToClipboard(const TGraphDescription& Graph, TGraphFileKind Kind) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A missing clipboard fails before any format is built.
  if (clipboard == nullptr) return false;
  auto data = std::make_unique<QMimeData>();
  switch (Kind) {
    case TGraphFileKind::WMF: {
      const std::string wmf = GraphToWmf(Graph);
      // The WMF bytes are placed as they come, without a check for emptiness.
      data->setData(QStringLiteral("image/x-wmf"), QByteArray(wmf.data(), static_cast<qsizetype>(wmf.size())));
      break;
    }
    case TGraphFileKind::BMP: {
      const QByteArray bmp = bmpbytes(Graph);
      if (bmp.isEmpty()) return false;
      // The bitmap is offered both as native image data and as raw BMP bytes, so it is drawn
      // twice.
      data->setImageData(GraphImage(Graph, BmpExportWidth, BmpExportHeight));
      data->setData(QStringLiteral("image/bmp"), bmp);
      break;
    }
    case TGraphFileKind::PDF: {
      const QByteArray pdf = pdfbytes(Graph);
      if (pdf.isEmpty()) return false;
      data->setData(QStringLiteral("application/pdf"), pdf);
      break;
    }
  }
  // Ownership passes to the clipboard here; on any earlier return the unique_ptr deletes the
  // unused data.
  clipboard->setMimeData(data.release());
  return true;
}

std::string GraphPdfFileName(std::string_view LakeDir, std::string_view Code, std::string_view Type) {
  std::string f(LakeDir);
  // A separator is added only when the directory is non-empty and lacks one; example: "dir", "A",
  // "T" gives "dir/A_T.PDF", and an empty directory gives "A_T.PDF".
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f + std::string(Code) + "_" + std::string(Type) + ".PDF";
}

TPrintOutcome SendGraphToPrinterNoDialog(const TGraphDescription& Graph, const std::string& PdfFile,
                                         const PrintLog& Log) {
  // Without any printer the PDF file replaces the printout, reported as WrittenToPdf or Failed.
  if (!haveprinter()) {
    return printpdf(Graph, PdfFile, Log) ? TPrintOutcome::WrittenToPdf : TPrintOutcome::Failed;
  }
  // No printer name is set, so the printer Qt chooses by default is used.
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QString::fromStdString(Graph.MainTitle));
  return paintpage(Graph, printer) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

TPrintOutcome SendGraphToPrinterWithDialog(const TGraphDescription& Graph, QWidget* Parent,
                                           const std::string& PdfFile, const PrintLog& Log) {
  // No printer means no dialog either; the no-dialog path writes the PDF.
  if (!haveprinter()) return SendGraphToPrinterNoDialog(Graph, PdfFile, Log);
  // A noninteractive session logs the dialog as accepted and prints directly without showing it.
  if (noninteractive()) {
    if (Log) Log("Print dialog: answered with its default, the graph printed on the default printer");
    return SendGraphToPrinterNoDialog(Graph, PdfFile, Log);
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QString::fromStdString(Graph.MainTitle));
  QPrintDialog dialog(&printer, Parent);
  // A rejected dialog prints nothing and is reported as Cancelled, not Failed.
  if (dialog.exec() != QDialog::Accepted) return TPrintOutcome::Cancelled;
  return paintpage(Graph, printer) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

}  // namespace tarv
