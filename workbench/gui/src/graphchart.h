// The chart's own windows on the plot page: the customisation dialog, the
// export dialog and the graph in a maximised window of its own. The
// dialogs only gather the forecaster's answer (Result); the plot page's
// model applies it (TPltFrame::Customize, TPltFrame::ExportGraph).
#pragma once

#include <QDialog>
#include <vector>

#include "tarv/plots/graphchart.h"
#include "tarv/plots/plotframe.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarv {

class TGraphView;

// "Customize Graph": the titles (MainTitle, SubTitle, YAxisTitle,
// XAxisTitle), a colour button per ChartColourNames entry (Colour0,
// Colour1, ...: the colour picker), and per series a box of its
// presentations (Presentation0, ...: only those offered).
class TChartCustomizeDialog final : public QDialog {
 public:
  TChartCustomizeDialog(const TChartCustomization& Current, const std::vector<TSeriesChoice>& Series,
                        QWidget* Parent = nullptr);
  TChartCustomization Result() const;
  // What the colour picker of entry i would do.
  void SetColour(std::size_t I, TColor Colour);

 private:
  void showcolour(std::size_t I);

  TChartCustomization value_;
  std::vector<TSeriesChoice> series_;
  QLineEdit *main_ = nullptr, *sub_ = nullptr, *ytitle_ = nullptr, *xtitle_ = nullptr;
  std::vector<QPushButton*> colours_;
  std::vector<QComboBox*> presentations_;
};

// "Export Graph": the format (FormatWMF, FormatBMP, FormatPDF), the
// destination (ToFile with the FileName box and its Browse button, or
// ToClipboard). Choosing a format gives the file name that format's
// extension.
class TGraphExportDialog final : public QDialog {
 public:
  explicit TGraphExportDialog(const TGraphExport& Proposal, QWidget* Parent = nullptr);
  TGraphExport Result() const;

 private:
  void kindchanged();
  void destinationchanged();

  QRadioButton *wmf_ = nullptr, *bmp_ = nullptr, *pdf_ = nullptr;
  QRadioButton *tofile_ = nullptr, *toclipboard_ = nullptr;
  QLineEdit* file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The graph maximised in a window of its own, over the same chart: a zoom
// or presentation chosen there is the page's too.
class TGraphWindow final : public QDialog {
 public:
  TGraphWindow(TGraphChart& Chart, QWidget* Parent = nullptr);
  TGraphView* View() const { return view_; }

 private:
  TGraphView* view_ = nullptr;
};

}  // namespace tarv
