/*
 * Holds the chart's three dialogs. The customisation dialog starts from a copy of the current
 * customisation and stores colour choices in that copy as they are made; it reads the title boxes
 * and presentation combos only when Result is called. The export dialog keeps no state of its own:
 * Result reads the format and destination radio buttons and the file box, and the file name's
 * extension follows the chosen format. The graph window puts a TGraphView over the given chart and
 * opens maximised over the screen's available area.
 */
#include "graphchart.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <string>

#include "graphframe.h"

namespace tarv {

namespace {

QString text(std::string_view s) { return QString::fromStdString(std::string(s)); }

TColor tcolour(const QColor& c) {
  // Packs red into the low byte, green into the next and blue into the third: QColor(255, 128, 0)
  // gives 0x0080FF.
  return static_cast<TColor>(static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
                             (static_cast<std::uint32_t>(c.blue()) << 16));
}

QLineEdit* edit(const char* name, const std::string& value, QWidget* parent) {
  auto* e = new QLineEdit(QString::fromStdString(value), parent);
  e->setObjectName(QLatin1String(name));
  e->setMinimumWidth(360);
  return e;
}

// The dialog's labels with their access keys, one letter each across the
// customisation dialog (O and C left to OK and Cancel); a name without one
// stays as it is.
QString marked(std::string_view name, const std::vector<std::pair<std::string_view, const char*>>& keys) {
  // Matches exact names only: "Record high" gives "Recor&d high", and a name not in the list gets
  // no access key.
  for (const auto& [plain, withkey] : keys) {
    if (plain == name) return QString::fromUtf8(withkey);
  }
  return text(name);
}

const std::vector<std::pair<std::string_view, const char*>>& colourkeys() {
  static const std::vector<std::pair<std::string_view, const char*>> keys{
      {"Desk", "Des&k"},
      {"Graph background", "&Graph background"},
      {"History", "&History"},
      {"Outlook median", "Outlook m&edian"},
      {"Outer outlook bands", "Outer outlook &bands"},
      {"Middle outlook band", "M&iddle outlook band"},
      {"Records", "&Records"},
      {"Chart datum", "Chart dat&um"},
      {"Regulation limits", "Regulation &limits"},
      {"Forecast start line", "&Forecast start line"}};
  return keys;
}

const std::vector<std::pair<std::string_view, const char*>>& serieskeys() {
  static const std::vector<std::pair<std::string_view, const char*>> keys{{"History", "His&tory"},
                                                                          {"Outlook median", "Outlook medi&an"},
                                                                          {"Record high", "Recor&d high"},
                                                                          {"Record low", "Record lo&w"},
                                                                          {"Long-term mean", "Lo&ng-term mean"}};
  return keys;
}

QDialogButtonBox* okcancel(QDialog* dialog) {
  // Standard OK and Cancel buttons wired to accept and reject; the caller reads Result after
  // accept.
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace

// ---- Customisation ---------------------------------------------------------------------------

TChartCustomizeDialog::TChartCustomizeDialog(const TChartCustomization& Current,
                                             const std::vector<TSeriesChoice>& Series, QWidget* Parent)
    : QDialog(Parent), value_(Current), series_(Series) {
  setObjectName(QStringLiteral("CustomizeGraph"));
  setWindowTitle(QStringLiteral("Customize Graph"));
  auto* outer = new QVBoxLayout(this);

  auto* titles = new QGroupBox(QStringLiteral("Titles"), this);
  auto* tl = new QFormLayout(titles);
  main_ = edit("MainTitle", Current.Titles.Main, titles);
  sub_ = edit("SubTitle", Current.Titles.Sub, titles);
  ytitle_ = edit("YAxisTitle", Current.Titles.YAxis, titles);
  xtitle_ = edit("XAxisTitle", Current.Titles.XAxis, titles);
  tl->addRow(QStringLiteral("&Main title:"), main_);
  tl->addRow(QStringLiteral("&Subtitle:"), sub_);
  tl->addRow(QStringLiteral("&Y axis:"), ytitle_);
  tl->addRow(QStringLiteral("&X axis:"), xtitle_);
  outer->addWidget(titles);

  auto* colours = new QGroupBox(QStringLiteral("Colours"), this);
  auto* cl = new QGridLayout(colours);
  const auto& names = ChartColourNames();
  // Colours gets one entry per named colour: missing entries become 0 and extra ones are dropped,
  // so index i always matches button i.
  value_.Colours.resize(names.size(), 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* b = new QPushButton(colours);
    b->setObjectName(QStringLiteral("Colour%1").arg(i));
    b->setFixedWidth(60);
    colours_.push_back(b);
    showcolour(i);
    // The name is captured by value for the colour dialog's title. A cancelled colour dialog
    // returns an invalid colour and changes nothing.
    connect(b, &QPushButton::clicked, this, [this, i, name = names[i]] {
      const QColor c = QColorDialog::getColor(GraphColour(value_.Colours[i]), this, text(name));
      if (c.isValid()) SetColour(i, tcolour(c));
    });
    // Two colours per row, each a label then a button: colour 5 goes to row 2, columns 2 and 3.
    const int row = static_cast<int>(i / 2), col = static_cast<int>(i % 2) * 2;
    auto* label = new QLabel(marked(names[i], colourkeys()), colours);
    label->setBuddy(b);
    cl->addWidget(label, row, col);
    cl->addWidget(b, row, col + 1);
  }
  outer->addWidget(colours);

  auto* series = new QGroupBox(QStringLiteral("Series"), this);
  auto* sl = new QFormLayout(series);
  // One presentation per series, so a shorter list in Current gets default-constructed entries.
  value_.Presentations.resize(series_.size());
  for (std::size_t i = 0; i < series_.size(); ++i) {
    auto* box = new QComboBox(series);
    box->setObjectName(QStringLiteral("Presentation%1").arg(i));
    for (const auto& c : series_[i].Choices) box->addItem(text(ChoiceName(c)));
    const auto& choices = series_[i].Choices;
    const auto at = std::find(choices.begin(), choices.end(), value_.Presentations[i]);
    // A stored presentation that is not among the series' choices shows the first choice.
    box->setCurrentIndex(at == choices.end() ? 0 : static_cast<int>(at - choices.begin()));
    presentations_.push_back(box);
    sl->addRow(marked(series_[i].Name, serieskeys()) + QLatin1Char(':'), box);
  }
  // With no series the group is hidden rather than shown empty.
  series->setVisible(!series_.empty());
  outer->addWidget(series);
  outer->addWidget(okcancel(this));
}

void TChartCustomizeDialog::showcolour(std::size_t I) {
  colours_[I]->setStyleSheet(
      QStringLiteral("background-color: %1; border: 1px solid black; min-height: 18px;").arg(GraphColour(value_.Colours[I]).name()));
}

void TChartCustomizeDialog::SetColour(std::size_t I, TColor Colour) {
  if (I >= value_.Colours.size()) return;
  // Out-of-range indices are ignored, and only the low 24 bits are kept: 0x12345678 becomes
  // 0x345678.
  value_.Colours[I] = Colour & 0xFFFFFF;
  showcolour(I);
}

TChartCustomization TChartCustomizeDialog::Result() const {
  TChartCustomization r = value_;
  // Titles are read from the boxes at this point, in the order main, sub, Y axis, X axis.
  r.Titles = {main_->text().toStdString(), sub_->text().toStdString(), ytitle_->text().toStdString(),
              xtitle_->text().toStdString()};
  for (std::size_t i = 0; i < presentations_.size(); ++i) {
    const int k = presentations_[i]->currentIndex();
    const auto& choices = series_[i].Choices;
    // A combo with no selection (-1) leaves that series' presentation as it was in the copy.
    if (k >= 0 && static_cast<std::size_t>(k) < choices.size()) r.Presentations[i] = choices[static_cast<std::size_t>(k)];
  }
  return r;
}

// ---- Export ----------------------------------------------------------------------------------

TGraphExportDialog::TGraphExportDialog(const TGraphExport& Proposal, QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ExportGraph"));
  setWindowTitle(QStringLiteral("Export Graph"));
  auto* outer = new QVBoxLayout(this);

  auto* format = new QGroupBox(QStringLiteral("Format"), this);
  auto* fl = new QVBoxLayout(format);
  const auto radio = [](const char* name, const char* label, QWidget* parent) {
    auto* r = new QRadioButton(QLatin1String(label), parent);
    r->setObjectName(QLatin1String(name));
    return r;
  };
  wmf_ = radio("FormatWMF", "&WMF: Windows metafile, 1300 x 1000 units", format);
  bmp_ = radio("FormatBMP", "&BMP: bitmap, 750 x 500 pixels", format);
  pdf_ = radio("FormatPDF", "&PDF: one landscape page", format);
  auto* kinds = new QButtonGroup(this);
  for (auto* r : {wmf_, bmp_, pdf_}) {
    fl->addWidget(r);
    kinds->addButton(r);
  }
  outer->addWidget(format);

  auto* dest = new QGroupBox(QStringLiteral("Destination"), this);
  auto* dl = new QGridLayout(dest);
  tofile_ = radio("ToFile", "To &file", dest);
  toclipboard_ = radio("ToClipboard", "To c&lipboard", dest);
  auto* dests = new QButtonGroup(this);
  dests->addButton(tofile_);
  dests->addButton(toclipboard_);
  file_ = edit("FileName", Proposal.FileName, dest);
  browse_ = new QPushButton(QStringLiteral("B&rowse..."), dest);
  browse_->setObjectName(QStringLiteral("Browse"));
  auto* name = new QLabel(QStringLiteral("&Name:"), dest);
  name->setBuddy(file_);
  dl->addWidget(tofile_, 0, 0);
  dl->addWidget(name, 0, 1);
  dl->addWidget(file_, 0, 2);
  dl->addWidget(browse_, 0, 3);
  dl->addWidget(toclipboard_, 1, 0, 1, 4);
  outer->addWidget(dest);
  auto* buttons = okcancel(this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  outer->addWidget(buttons);

  (Proposal.Kind == TGraphFileKind::BMP ? bmp_ : Proposal.Kind == TGraphFileKind::PDF ? pdf_ : wmf_)->setChecked(true);
  (Proposal.ToClipboard ? toclipboard_ : tofile_)->setChecked(true);
  // Connected only after the proposal is checked, so opening the dialog never rewrites the
  // proposed file name.
  for (auto* r : {wmf_, bmp_, pdf_}) connect(r, &QRadioButton::toggled, this, [this](bool on) {
      // Each switch toggles two buttons; only the one turned on triggers the extension change.
      if (on) kindchanged();
    });
  for (auto* r : {tofile_, toclipboard_}) connect(r, &QRadioButton::toggled, this, [this] { destinationchanged(); });
  connect(file_, &QLineEdit::textChanged, this, [this] { destinationchanged(); });
  connect(browse_, &QPushButton::clicked, this, [this] {
    const TGraphExport now = Result();
    // The filter lists the kind's name as written and in lower case.
    const QString kind = text(GraphFileKindName(now.Kind));
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Export Graph"), file_->text(),
                                                   QStringLiteral("%1 files (*.%1 *.%2)").arg(kind, kind.toLower()));
    // A cancelled save dialog keeps the old name; a chosen file gets the current kind's extension.
    if (!f.isEmpty()) file_->setText(QString::fromStdString(WithGraphFileExtension(f.toStdString(), now.Kind)));
  });
  // Sets the enabled states once for the proposal, since the toggles are watched only from now on.
  destinationchanged();
}

void TGraphExportDialog::kindchanged() {
  // Result is read after the new radio button is on, so the extension follows the new format.
  file_->setText(QString::fromStdString(WithGraphFileExtension(file_->text().toStdString(), Result().Kind)));
}

void TGraphExportDialog::destinationchanged() {
  const bool tofile = tofile_->isChecked();
  file_->setEnabled(tofile);
  browse_->setEnabled(tofile);
  // OK needs a non-blank name only when exporting to a file; a clipboard export needs none.
  ok_->setEnabled(!tofile || !file_->text().trimmed().isEmpty());
}

TGraphExport TGraphExportDialog::Result() const {
  TGraphExport e;
  e.Kind = bmp_->isChecked() ? TGraphFileKind::BMP : pdf_->isChecked() ? TGraphFileKind::PDF : TGraphFileKind::WMF;
  e.ToClipboard = toclipboard_->isChecked();
  // A clipboard export returns an empty file name; a file export trims the spaces around the name.
  e.FileName = e.ToClipboard ? std::string() : file_->text().trimmed().toStdString();
  return e;
}

// ---- The maximised window --------------------------------------------------------------------

TGraphWindow::TGraphWindow(TGraphChart& Chart, QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("GraphWindow"));
  setWindowTitle(QString::fromStdString(Chart.Shown().MainTitle));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  view_ = new TGraphView(this);
  view_->SetChart(&Chart);
  l->addWidget(view_);
  // The whole screen, also where no window manager maximises it.
  const QScreen* screen = Parent != nullptr ? Parent->screen() : QGuiApplication::primaryScreen();
  // Without a screen the window keeps its default size and relies on the maximised state alone.
  if (screen != nullptr) setGeometry(screen->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
}

}  // namespace tarv
