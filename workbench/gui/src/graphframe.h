// The outlook graphs drawn with Qt: the painter canvas behind the one
// drawing of a graph description (tarv/plots/graphcanvas.h), the graph widget of
// the plot page, the bitmap and PDF exports, the clipboard and printing.
//
// Printing: on the default printer in landscape, with or without the print
// dialog. Where no printer exists the graph is written as a one-page PDF
// file instead (landscape letter), named in the log; with
// TARV_NONINTERACTIVE=1 the print dialog is logged and answered with its
// default (print).
#pragma once

#include <QPixmap>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/plots/graphcanvas.h"
#include "tarv/plots/graphchart.h"
#include "tarv/plots/plotframe.h"

class QColor;
class QImage;
class QMenu;
class QPainter;
class QRubberBand;

namespace tarv {

// The Qt colour of a graph colour (red in the low byte).
QColor GraphColour(TColor Colour);

// A canvas that draws with a painter (widget, image, printer or PDF page).
class TQtCanvas final : public TGraphCanvas {
 public:
  explicit TQtCanvas(QPainter& Painter);

  void SetPen(const TCanvasPen& Pen) override;
  void SetBrush(std::optional<TColor> Color) override;
  void SetFont(const TCanvasFont& Font) override;
  void SetTextColor(TColor Color) override;
  void Polyline(const std::vector<TCanvasPoint>& Points) override;
  void Rectangle(int Left, int Top, int Right, int Bottom) override;
  void Polygon(const std::vector<TCanvasPoint>& Points) override;
  void Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) override;
  void Clip(int Left, int Top, int Right, int Bottom) override;
  void Unclip() override;

 private:
  QPainter& p_;
  TCanvasPen pen_;
  TColor textcolor_ = 0;
  bool vertical_ = false;
  bool hadclip_ = false;
  bool clipped_ = false;
  QRegion priorclip_;
};

// The widget that shows a chart's graph (graphchart.h), drawn to its size,
// and lets the forecaster handle it:
//   drag a rectangle with the left button   zoom to it (x and y), again
//                                           within a zoom
//   Escape, "Undo Zoom"                     back one zoom level
//   double click                            back to the whole graph
//   the pointer over the graph area         the cursor prompt, "Y value: "
//                                           and the value, in a fixed box
//                                           at the top left (of the graph
//                                           area where a title is there)
//   Tab, a click                            the keyboard's focus (a dotted
//                                           frame)
//   right button, Menu key, Shift+F10       the pop-up menu: Undo Zoom,
//                                           Plotting Method (the offered
//                                           presentations, for every
//                                           series, and As Built: every
//                                           series as first built),
//                                           Customize..., Export...,
//                                           Maximize, Print..., and in the
//                                           maximised graph's window Close
// The graph is drawn once into a pixmap for each change of the chart or of
// the size; the prompt and the rubber band are drawn over that pixmap, so
// that a mouse move draws no part of the graph again.
class TGraphView final : public QWidget {
 public:
  explicit TGraphView(QWidget* Parent = nullptr);

  // The chart shown (not owned); null: the view's own.
  void SetChart(TGraphChart* Chart);
  TGraphChart& Chart() { return *chart_; }
  // A new graph for the chart.
  void SetGraph(TGraphDescription Graph);
  const TGraphDescription& Graph() const { return chart_->Shown(); }
  // Draws the graph again when the chart changed since (elsewhere).
  void Refresh();

  // Pop-up menu entries besides zoom and presentations; one without an
  // action is not listed (Close: the maximised graph's own window).
  struct TActions {
    std::function<void()> Customize, Export, Maximize, Print, Close;
  };
  void SetActions(TActions Actions) { actions_ = std::move(Actions); }
  // Called after the forecaster zoomed or chose a presentation here.
  void SetChanged(std::function<void()> Changed) { changed_ = std::move(Changed); }

  // The pop-up menu as it stands now.
  std::unique_ptr<QMenu> MakeMenu();

  // Full drawings of the graph so far.
  int RenderCount() const { return renders_; }
  // The cursor prompt's text (empty off the graph area) and its box: as
  // wide as the longest text of the y axis, at the top left of the view,
  // or where that would cover a title (a small view), at the top left of
  // the graph area.
  const QString& CursorPromptText() const { return prompt_; }
  QRect PromptRect() const { return promptrect_; }
  // Where the main title and the subtitle stand.
  std::vector<QRect> TitleRects() const;
  // Where the last paint event drew.
  const QRegion& LastPaintRegion() const { return lastpaint_; }
  // The graph's layout at the view's size.
  TGraphLayout Layout() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  void render();
  void changed();
  void prompt(const QPoint& At);
  void setprompt(const QString& Text);
  QRect promptplace() const;
  void openmenu(const QPoint& At);
  // Where the menu opened from the keyboard stands: the graph area's top left.
  QPoint keyboardmenuat() const;

  TGraphChart own_;
  TGraphChart* chart_ = &own_;
  QPixmap cache_;
  std::uint64_t cachedrevision_ = 0;
  bool cached_ = false;
  int renders_ = 0;
  QString prompt_;
  QRect promptrect_;
  QRegion lastpaint_;
  QRubberBand* band_ = nullptr;
  std::optional<QPoint> dragfrom_;
  TActions actions_;
  std::function<void()> changed_;
};

// The graph drawn into an image of Width x Height pixels.
QImage GraphImage(const TGraphDescription& Graph, int Width, int Height);

// Writes the graph as a BMP of BmpExportWidth x BmpExportHeight pixels to
// FileName, replacing an older file only by a whole new one. False when it
// cannot be written or the name does not fit (ExportNameFits).
bool SendGraphToBMPFile(const TGraphDescription& Graph, std::string_view FileName);

// Writes the graph as a one-page landscape PDF (letter) to FileName,
// replacing an older file only by a whole new one. False when it cannot be
// written.
bool SendGraphToPDFFile(const TGraphDescription& Graph, std::string_view FileName);

// Puts the graph on the clipboard in the kind's format: a metafile
// ("image/x-wmf"), a bitmap of BmpExportWidth x BmpExportHeight pixels (an
// image, and "image/bmp"), or a PDF document ("application/pdf").
bool CopyGraphToClipboard(const TGraphDescription& Graph, TGraphFileKind Kind);

enum class TPrintOutcome { Printed, WrittenToPdf, Cancelled, Failed };

using PrintLog = std::function<void(const std::string& Line)>;

// The PDF that stands in for a printout of the graph of data type Type of
// lake Code: <lake directory>/<Code>_<Type>.PDF.
std::string GraphPdfFileName(std::string_view LakeDir, std::string_view Code, std::string_view Type);

// Prints the graph on the default printer in landscape, or, without a
// printer, writes it to PdfFile (logging "No printer found; graph written
// to PDF file: " and the name).
TPrintOutcome SendGraphToPrinterNoDialog(const TGraphDescription& Graph, const std::string& PdfFile,
                                         const PrintLog& Log);
// The same after the print dialog, from which the user may cancel.
TPrintOutcome SendGraphToPrinterWithDialog(const TGraphDescription& Graph, QWidget* Parent,
                                           const std::string& PdfFile, const PrintLog& Log);

}  // namespace tarv
