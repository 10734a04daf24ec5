// The outlook graphs drawn with Qt: the painter canvas behind the one
// drawing of a graph description (tarv/plots/graphcanvas.h), the graph widget of
// the plot page, the bitmap export and printing.
//
// Printing: on the default printer in landscape, with or without the print
// dialog. Where no printer exists the graph is written as a one-page PDF
// file instead (landscape letter), named in the log; with
// TARV_NONINTERACTIVE=1 the print dialog is logged and answered with its
// default (print).
#pragma once

#include <QRegion>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "tarv/plots/graphcanvas.h"

class QImage;
class QPainter;

namespace tarv {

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

// The widget that shows one graph, drawn to its size.
class TGraphView final : public QWidget {
 public:
  explicit TGraphView(QWidget* Parent = nullptr);
  void SetGraph(TGraphDescription Graph);
  const TGraphDescription& Graph() const { return graph_; }

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  TGraphDescription graph_;
  bool hasgraph_ = false;
};

// The graph drawn into an image of Width x Height pixels.
QImage GraphImage(const TGraphDescription& Graph, int Width, int Height);

// Writes the graph as a BMP of BmpExportWidth x BmpExportHeight pixels to
// ExportFileName(FileName), replacing an older file only by a whole new one.
// False when it cannot be written.
bool SendGraphToBMPFile(const TGraphDescription& Graph, std::string_view FileName);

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
