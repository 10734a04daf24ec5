#include "graphframe.h"

#include <QBuffer>
#include <QImage>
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
#include "tarv/runtime/dialogs.h"

namespace tarv {

namespace {

QColor qcolor(TColor c) {
  const auto v = static_cast<std::uint32_t>(c);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

Qt::PenStyle qdash(TPenDash d) {
  switch (d) {
    case TPenDash::Solid: return Qt::SolidLine;
    case TPenDash::Dash: return Qt::DashLine;
    case TPenDash::Dot: return Qt::DotLine;
    case TPenDash::DashDot: return Qt::DashDotLine;
    case TPenDash::DashDotDot: return Qt::DashDotDotLine;
  }
  return Qt::SolidLine;
}

QPen qpen(const TCanvasPen& p) {
  if (!p.Visible) return QPen(Qt::NoPen);
  return QPen(QBrush(qcolor(p.Color)), std::max(1, p.Width), qdash(p.Dash), Qt::FlatCap, Qt::MiterJoin);
}

// Draws the graph over the painter's whole target of Width x Height device
// units: pixels for screens and images; for pages a logical canvas 1000
// units high of the target's shape, so that lines and texts keep their
// proportions at any printer resolution.
void paint(const TGraphDescription& g, QPainter& p, int Width, int Height, bool page) {
  int w = Width, h = Height;
  if (page) {
    h = 1000;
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
  if (!p.begin(&device)) return false;
  const QRect r = p.viewport();
  paint(g, p, r.width(), r.height(), true);
  return p.end();
}

bool printpdf(const TGraphDescription& g, const std::string& file, const PrintLog& log) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    pdf.setTitle(QString::fromStdString(g.MainTitle));
    pdf.setCreator(QStringLiteral("Tarv"));
    if (!paintpage(g, pdf)) return false;
  }
  if (file.empty() || !basin::paths::replacefile(std::filesystem::path(file), buffer.data().toStdString())) {
    return false;
  }
  if (log) log("No printer found; graph written to PDF file: " + file);
  return true;
}

bool haveprinter() { return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty(); }

}  // namespace

// ---- The painter canvas -------------------------------------------------------------------------

TQtCanvas::TQtCanvas(QPainter& Painter) : p_(Painter) {
  p_.setRenderHint(QPainter::Antialiasing, false);
  p_.setRenderHint(QPainter::TextAntialiasing, true);
  p_.setBackgroundMode(Qt::TransparentMode);
}

void TQtCanvas::SetPen(const TCanvasPen& Pen) {
  pen_ = Pen;
  p_.setPen(qpen(Pen));
}

void TQtCanvas::SetBrush(std::optional<TColor> Color) {
  p_.setBrush(Color ? QBrush(qcolor(*Color)) : QBrush(Qt::NoBrush));
}

void TQtCanvas::SetFont(const TCanvasFont& Font) {
  QFont f(QString::fromStdString(Font.Face));
  f.setPixelSize(std::max(1, Font.Height));
  f.setBold(Font.Bold);
  p_.setFont(f);
  vertical_ = Font.Vertical;
}

void TQtCanvas::SetTextColor(TColor Color) { textcolor_ = Color; }

void TQtCanvas::Polyline(const std::vector<TCanvasPoint>& Points) {
  if (Points.size() < 2) return;
  QPolygon poly;
  poly.reserve(static_cast<int>(Points.size()));
  for (const TCanvasPoint& pt : Points) poly << QPoint(pt.X, pt.Y);
  p_.drawPolyline(poly);
}

void TQtCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
  p_.drawRect(QRect(Left, Top, std::max(0, Right - Left), std::max(0, Bottom - Top)));
}

void TQtCanvas::Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) {
  // A large box with one corner, edge or centre at the anchor, the text
  // aligned in it accordingly.
  constexpr int big = 32000;
  const int x0 = H == THAlign::Left ? 0 : H == THAlign::Right ? -big : -big / 2;
  const int y0 = V == TVAlign::Top ? 0 : V == TVAlign::Bottom ? -big : -big / 2;
  const int flags = (H == THAlign::Left ? Qt::AlignLeft : H == THAlign::Right ? Qt::AlignRight : Qt::AlignHCenter) |
                    (V == TVAlign::Top ? Qt::AlignTop : V == TVAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter) |
                    Qt::TextDontClip | Qt::TextSingleLine;
  p_.save();
  p_.setPen(qcolor(textcolor_));
  p_.translate(X, Y);
  if (vertical_) p_.rotate(-90.0);
  p_.drawText(QRect(x0, y0, big, big), flags, QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
  p_.restore();
}

void TQtCanvas::Clip(int Left, int Top, int Right, int Bottom) {
  if (!clipped_) {
    hadclip_ = p_.hasClipping();
    priorclip_ = p_.clipRegion();
  }
  p_.setClipRect(QRect(Left, Top, std::max(0, Right - Left), std::max(0, Bottom - Top)),
                 hadclip_ ? Qt::IntersectClip : Qt::ReplaceClip);
  clipped_ = true;
}

void TQtCanvas::Unclip() {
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
}

void TGraphView::SetGraph(TGraphDescription Graph) {
  graph_ = std::move(Graph);
  hasgraph_ = true;
  update();
}

void TGraphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!hasgraph_) {
    p.fillRect(rect(), palette().window());
    return;
  }
  paint(graph_, p, width(), height(), false);
}

// ---- Files and printers -------------------------------------------------------------------------

QImage GraphImage(const TGraphDescription& Graph, int Width, int Height) {
  QImage image(std::max(1, Width), std::max(1, Height), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  paint(Graph, p, image.width(), image.height(), false);
  p.end();
  return image;
}

bool SendGraphToBMPFile(const TGraphDescription& Graph, std::string_view FileName) {
  const std::string name = ExportFileName(FileName);
  if (name.empty()) return false;
  const QImage image = GraphImage(Graph, BmpExportWidth, BmpExportHeight);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "BMP")) return false;
  return basin::paths::replacefile(std::filesystem::path(name), buffer.data().toStdString());
}

std::string GraphPdfFileName(std::string_view LakeDir, std::string_view Code, std::string_view Type) {
  std::string f(LakeDir);
  if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
  return f + std::string(Code) + "_" + std::string(Type) + ".PDF";
}

TPrintOutcome SendGraphToPrinterNoDialog(const TGraphDescription& Graph, const std::string& PdfFile,
                                         const PrintLog& Log) {
  if (!haveprinter()) {
    return printpdf(Graph, PdfFile, Log) ? TPrintOutcome::WrittenToPdf : TPrintOutcome::Failed;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QString::fromStdString(Graph.MainTitle));
  return paintpage(Graph, printer) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

TPrintOutcome SendGraphToPrinterWithDialog(const TGraphDescription& Graph, QWidget* Parent,
                                           const std::string& PdfFile, const PrintLog& Log) {
  if (!haveprinter()) return SendGraphToPrinterNoDialog(Graph, PdfFile, Log);
  if (noninteractive()) {
    if (Log) Log("Print dialog: answered with its default, the graph printed on the default printer");
    return SendGraphToPrinterNoDialog(Graph, PdfFile, Log);
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QString::fromStdString(Graph.MainTitle));
  QPrintDialog dialog(&printer, Parent);
  if (dialog.exec() != QDialog::Accepted) return TPrintOutcome::Cancelled;
  return paintpage(Graph, printer) ? TPrintOutcome::Printed : TPrintOutcome::Failed;
}

}  // namespace tarv
