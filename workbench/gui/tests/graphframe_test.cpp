// Outlook graphs drawn with Qt: the bitmap read back, the PDF that stands in
// for a printer, the widget drawn offscreen. Pixels are compared only where
// no text can reach (fonts differ between machines).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphchart.h"
#include "graphframe.h"
#include "tarv/plots/graphcanvas.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readfile;

constexpr tarv::TColor Desk = 0xC0C0C0, Back = 0xFFFFFF, Band = 0x80FFFF, Box = 0xFF0000, Line = 0x0000FF;
constexpr double N = tarv::GraphNullValue;

// x 0..4, y 0..100: one high-low bar from 20 to 80 at period 2, a step line
// at 10 with a missing point, a filled box in front of the bar's upper right
// corner.
tarv::TGraphDescription graph() {
  tarv::TGraphDescription g;
  g.MainTitle = "Lake Superior Runoff to the Lake (mm)";
  g.SubTitle = "Forecast Start Date: July 1, 2015";
  g.TitleFont = g.LabelFont = "Arial";
  g.DeskColor = Desk;
  g.BackColor = Back;
  g.XAxis = {0, 4, 1, "", false};
  g.YAxis = {0, 100, 20, "Runoff (mm)", true};
  tarv::TGraphSeries bar;
  bar.Kind = tarv::TSeriesKind::HighLowBar;
  bar.Color = Band;
  bar.X = {N, N, 2.5, N, N};
  bar.Y = {N, N, 20, N, N};
  tarv::TGraphSeries top = bar;
  top.Y = {N, N, 80, N, N};
  tarv::TGraphSeries step;
  step.Kind = tarv::TSeriesKind::StepLine;
  step.Color = Line;
  step.Line = tarv::TChartLine::ThickSolid;
  step.X = {0, 1, 2, N, 4};
  step.Y = {10, 10, 10, N, 10};
  g.Series = {step, bar, top};
  tarv::TGFrame f;
  f.Graph = g;
  int k = 0;
  f.DrawFilledRegion(Box, k, 2.7, 3.5, 60, 90);
  f.DrawTextString("|cOutlook", 0, 3, 95, k);
  f.DrawXAxisText("|hJan 15", 0, 0.5, k);
  return f.Graph;
}

QRgb rgb(tarv::TColor c) {
  return qRgb(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The colour of the image at data point (x, y) of the layout.
QRgb at(const QImage& img, const tarv::TGraphLayout& l, double x, double y) {
  return img.pixel(l.PX(x), l.PY(y)) | 0xFF000000u;
}

// ---- Bitmap ----------------------------------------------------------------------------------------

TEST(GraphView, BitmapReadBackWithItsSizeAndColours) {
  testsupport::TempDir t;
  const tarv::TGraphDescription g = graph();
  const std::string name = (t.path() / "SUP_RUNLK.BMP").string();
  ASSERT_TRUE(tarv::SendGraphToBMPFile(g, name));
  EXPECT_EQ(readfile(name).substr(0, 2), "BM");
  QImage img;
  ASSERT_TRUE(img.load(QString::fromStdString(name), "BMP"));
  ASSERT_EQ(img.width(), 750);
  ASSERT_EQ(img.height(), 500);
  const tarv::TGraphLayout l = tarv::GraphLayout(g, 750, 500);

  // Desk in the corners, graph background inside the frame.
  EXPECT_EQ(img.pixel(2, 497) | 0xFF000000u, rgb(Desk));
  EXPECT_EQ(img.pixel(747, 497) | 0xFF000000u, rgb(Desk));
  EXPECT_EQ(at(img, l, 1.5, 50), rgb(Back));
  // The frame is black.
  EXPECT_EQ(img.pixel(l.Left, l.PY(50)) | 0xFF000000u, qRgb(0, 0, 0));
  // The bar covers its period's centre 0.9 wide, between 20 and 80.
  EXPECT_EQ(at(img, l, 2.5, 30), rgb(Band));
  EXPECT_EQ(at(img, l, 2.1, 70), rgb(Band));
  EXPECT_EQ(at(img, l, 2.5, 85), rgb(Back));
  EXPECT_EQ(at(img, l, 2.02, 50), rgb(Back));
  // The filled box stands in front of the bar.
  EXPECT_EQ(at(img, l, 2.8, 70), rgb(Box));
  EXPECT_EQ(at(img, l, 3.2, 70), rgb(Box));
  // The step line at 10 up to x = 2; none after the missing point.
  EXPECT_EQ(at(img, l, 0.3, 10), rgb(Line));
  EXPECT_EQ(at(img, l, 1.5, 10), rgb(Line));
  EXPECT_EQ(at(img, l, 3.5, 10), rgb(Back));

  // An older file is replaced; a folder that does not exist fails.
  ASSERT_TRUE(tarv::SendGraphToBMPFile(g, name));
  EXPECT_FALSE(tarv::SendGraphToBMPFile(g, t.dir() + "none/A.BMP"));
  EXPECT_FALSE(fs::exists(t.path() / "none"));
}

TEST(GraphView, ImageOfAnySizeAndOfAnEmptyGraph) {
  const QImage small = tarv::GraphImage(graph(), 120, 80);
  EXPECT_EQ(small.size(), QSize(120, 80));
  const QImage empty = tarv::GraphImage(tarv::TGraphDescription{}, 300, 200);
  EXPECT_EQ(empty.size(), QSize(300, 200));
}

// ---- Printing without a printer ---------------------------------------------------------------------

int pages(const std::string& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
  return static_cast<int>(QString::fromLatin1(pdf.data(), static_cast<qsizetype>(pdf.size())).count(page));
}

TEST(GraphView, PrintingWithoutAPrinterWritesAOnePagePdfNamedInTheLog) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer exists here";
  testsupport::TempDir t;
  const std::string pdf = tarv::GraphPdfFileName(t.dir(), "SUP", "RUNLK");
  EXPECT_EQ(pdf, t.dir() + "SUP_RUNLK.PDF");
  EXPECT_EQ(tarv::GraphPdfFileName(t.path().string(), "SUP", "RUNLK"), pdf);
  std::vector<std::string> log;
  const auto logger = [&](const std::string& s) { log.push_back(s); };

  EXPECT_EQ(tarv::SendGraphToPrinterNoDialog(graph(), pdf, logger), tarv::TPrintOutcome::WrittenToPdf);
  std::string bytes = readfile(pdf);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_EQ(pages(bytes), 1);
  EXPECT_EQ(log, std::vector<std::string>{"No printer found; graph written to PDF file: " + pdf});

  // With the dialog: none to show without a printer; the same PDF, replaced.
  fs::remove(pdf);
  EXPECT_EQ(tarv::SendGraphToPrinterWithDialog(graph(), nullptr, pdf, logger), tarv::TPrintOutcome::WrittenToPdf);
  bytes = readfile(pdf);
  EXPECT_EQ(pages(bytes), 1);
  EXPECT_EQ(log.size(), 2u);

  // A PDF that cannot be written is a failure, logged as nothing written.
  EXPECT_EQ(tarv::SendGraphToPrinterNoDialog(graph(), t.dir() + "none/SUP_RUNLK.PDF", logger),
            tarv::TPrintOutcome::Failed);
  EXPECT_EQ(log.size(), 2u);
}

// ---- The widget -----------------------------------------------------------------------------------

TEST(GraphView, OffscreenWidgetDrawsTheGraphAtItsSize) {
  tarv::TGraphView w;
  w.resize(600, 400);
  w.show();
  QApplication::processEvents();
  // Before a graph: the window colour only.
  EXPECT_EQ(w.grab().size(), QSize(600, 400));
  w.SetGraph(graph());
  QApplication::processEvents();
  const QImage shot = w.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(600, 400));
  const tarv::TGraphLayout l = tarv::GraphLayout(w.Graph(), 600, 400);
  EXPECT_EQ(shot.pixel(2, 397) | 0xFF000000u, rgb(Desk));
  EXPECT_EQ(at(shot, l, 2.5, 30), rgb(Band));
  EXPECT_EQ(at(shot, l, 2.8, 70), rgb(Box));
  // Redrawn at a new size.
  w.resize(300, 200);
  QApplication::processEvents();
  EXPECT_EQ(w.grab().size(), QSize(300, 200));
}

// ---- Handling the graph --------------------------------------------------------------------------

// A text without its access key's mark.
QString plain(QString t) { return t.remove(QLatin1Char('&')); }

// The view shown at 750 x 500 with the sample graph drawn once.
struct Shown {
  tarv::TGraphView w;
  Shown() {
    w.resize(750, 500);
    w.SetGraph(graph());
    w.show();
    QApplication::processEvents();
  }
  tarv::TGraphLayout layout() const { return w.Layout(); }
  QPoint at(double x, double y) const { return {layout().PX(x), layout().PY(y)}; }
};

TEST(GraphView, DragARectangleToZoomAndGoBackByKeyDoubleClickOrMenu) {
  Shown s;
  const tarv::TGraphDescription whole = s.w.Graph();
  // x 1..3 and y 32..88, widened to whole steps of 10.
  const auto zoom = [&] {
    guitest::drag(&s.w, s.at(1, 88), s.at(3, 32));
    ASSERT_TRUE(s.w.Chart().Zoomed());
    EXPECT_NEAR(s.w.Graph().XAxis.Min, 1, 0.02);
    EXPECT_NEAR(s.w.Graph().XAxis.Max, 3, 0.02);
    EXPECT_DOUBLE_EQ(s.w.Graph().YAxis.Min, 30);
    EXPECT_DOUBLE_EQ(s.w.Graph().YAxis.Max, 90);
  };
  zoom();
  guitest::drag(&s.w, s.at(1.5, 50), s.at(1.5, 40) + QPoint(3, 0));  // too narrow: nothing
  EXPECT_DOUBLE_EQ(s.w.Graph().YAxis.Max, 90);

  // A second drag within the zoom: a second level.
  const tarv::TGraphDescription first = s.w.Graph();
  const auto zoomagain = [&] {
    guitest::drag(&s.w, s.at(1.5, 80), s.at(2.5, 50));
    ASSERT_EQ(s.w.Chart().ZoomLevels(), 2u);
    EXPECT_NEAR(s.w.Graph().XAxis.Min, 1.5, 0.02);
  };
  zoomagain();

  // Escape: back one level, then to the whole graph.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&s.w, &escape);
  EXPECT_EQ(s.w.Graph(), first);
  QApplication::sendEvent(&s.w, &escape);
  EXPECT_FALSE(s.w.Chart().Zoomed());
  EXPECT_EQ(s.w.Graph(), whole);

  // A double click: to the whole graph at once.
  zoom();
  zoomagain();
  guitest::mouse(&s.w, QEvent::MouseButtonDblClick, s.at(2, 60), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(s.w.Graph(), whole);

  // Undo Zoom: back one level.
  zoom();
  zoomagain();
  const auto menu = s.w.MakeMenu();
  auto* undo = menu->findChild<QAction*>(QStringLiteral("UndoZoom"));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->text(), QStringLiteral("&Undo Zoom"));
  ASSERT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(s.w.Graph(), first);
  s.w.MakeMenu()->findChild<QAction*>(QStringLiteral("UndoZoom"))->trigger();
  EXPECT_EQ(s.w.Graph(), whole);
  EXPECT_FALSE(s.w.MakeMenu()->findChild<QAction*>(QStringLiteral("UndoZoom"))->isEnabled());

  // The right button does not zoom.
  guitest::mouse(&s.w, QEvent::MouseButtonPress, s.at(1, 90), Qt::RightButton, Qt::RightButton);
  guitest::mouse(&s.w, QEvent::MouseButtonRelease, s.at(3, 30), Qt::RightButton, Qt::NoButton);
  EXPECT_FALSE(s.w.Chart().Zoomed());
}

TEST(GraphView, TheCursorPromptShowsTheValueAtThePointerWithoutDrawingTheGraphAgain) {
  Shown s;
  const tarv::TGraphLayout l = s.layout();
  const int drawn = s.w.RenderCount();
  EXPECT_EQ(drawn, 1);
  // The y axis runs 0..100 in steps of 20: a tenth shown.
  const std::pair<QPoint, const char*> cases[] = {
      {{l.PX(2), l.Bottom}, "Y value: 0.0"},
      {{l.PX(2), l.Top}, "Y value: 100.0"},
      {{l.Left - 5, l.PY(50)}, ""},
      {{l.PX(2), l.Bottom + 3}, ""},
  };
  for (const auto& [at, want] : cases) {
    guitest::mouse(&s.w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(s.w.CursorPromptText().toStdString(), want) << at.x() << "," << at.y();
  }
  // Many moves: the prompt is drawn again in its box, the graph never.
  for (int y = l.Top; y <= l.Bottom; y += 7) {
    guitest::mouse(&s.w, QEvent::MouseMove, {l.PX(1.7), y}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(s.w.PromptRect().contains(s.w.LastPaintRegion().boundingRect())) << y;
  }
  EXPECT_EQ(s.w.RenderCount(), drawn);
  EXPECT_FALSE(s.w.PromptRect().intersects(QRect(QPoint(l.Left, l.Top), QPoint(l.Right, l.Bottom))));
  // A zoom draws it once more; so does a new size.
  guitest::drag(&s.w, s.at(1, 88), s.at(3, 32));
  QApplication::processEvents();
  EXPECT_EQ(s.w.RenderCount(), drawn + 1);
  s.w.resize(700, 450);
  QApplication::processEvents();
  EXPECT_EQ(s.w.RenderCount(), drawn + 2);
}

// The prompt's box fits its text and never covers a title: at the top left
// of a large view, inside the graph area of the smallest one.
TEST(GraphView, ThePromptBoxFitsItsTextAndLeavesTheTitlesFree) {
  tarv::TGraphView w;
  w.SetGraph(graph());
  const QFontMetrics fm(w.font());
  for (const QSize size : {QSize(750, 500), w.minimumSize(), QSize(320, 240)}) {
    w.resize(size);
    w.show();
    QApplication::processEvents();
    const tarv::TGraphLayout l = w.Layout();
    guitest::mouse(&w, QEvent::MouseMove, {l.PX(2.2), l.PY(50)}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    ASSERT_FALSE(w.CursorPromptText().isEmpty()) << size.width();
    const QRect box = w.PromptRect();
    EXPECT_GE(box.width(), fm.horizontalAdvance(w.CursorPromptText()) + 8) << size.width();
    EXPECT_LT(box.width(), fm.horizontalAdvance(QStringLiteral("Y value: -0000000.000000"))) << size.width();
    ASSERT_EQ(w.TitleRects().size(), 2u);
    for (const QRect& t : w.TitleRects()) EXPECT_FALSE(box.intersects(t)) << size.width();
    EXPECT_TRUE(w.rect().contains(box)) << size.width();
    guitest::mouse(&w, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
  }
  // The smallest view: the titles take the top, the box stands in the
  // graph area.
  w.resize(w.minimumSize());
  QApplication::processEvents();
  const tarv::TGraphLayout l = w.Layout();
  guitest::mouse(&w, QEvent::MouseMove, {l.PX(2.2), l.PY(50)}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(w.PromptRect().topLeft(), QPoint(l.Left + 2, l.Top + 2));
}

// ---- The keyboard ----------------------------------------------------------------------------------

// The access keys of a window's fields: the letter after "&" of each
// field's label (its buddy) or of its own text; every one that takes input
// has one, and no letter serves two.
std::map<QWidget*, QChar> accesskeys(QWidget& window) {
  std::map<QWidget*, QChar> keys;
  const auto key = [](const QString& t) {
    const qsizetype at = t.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < t.size() ? t.at(at + 1).toUpper() : QChar();
  };
  for (QLabel* l : window.findChildren<QLabel*>()) {
    if (l->buddy() != nullptr && !key(l->text()).isNull()) keys[l->buddy()] = key(l->text());
  }
  for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!key(b->text()).isNull()) keys[b] = key(b->text());
  }
  std::set<QChar> seen;
  for (const auto& [w, k] : keys) {
    EXPECT_TRUE(seen.insert(k).second) << "two fields on " << QString(k).toStdString() << ": "
                                       << w->objectName().toStdString();
  }
  for (QWidget* w : window.findChildren<QWidget*>()) {
    const bool field = qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
                       (qobject_cast<QAbstractButton*>(w) != nullptr &&
                        qobject_cast<QDialogButtonBox*>(w->parentWidget()) == nullptr);
    if (field && !w->objectName().startsWith(QLatin1String("qt_"))) {
      EXPECT_EQ(keys.count(w), 1u) << "no access key: " << w->objectName().toStdString();
    }
  }
  return keys;
}

// The graph takes the keyboard's focus by Tab; the Menu key and Shift+F10
// open its menu, whose entries each have an access key.
TEST(GraphView, TheKeyboardReachesTheGraphAndItsMenu) {
  QWidget page;
  auto* before = new QPushButton(QStringLiteral("Before"), &page);
  auto* w = new tarv::TGraphView(&page);
  auto* l = new QVBoxLayout(&page);
  l->addWidget(before);
  l->addWidget(w);
  w->SetGraph(graph());
  w->SetActions({[] {}, [] {}, [] {}, [] {}, {}});
  page.resize(750, 560);
  page.show();
  QApplication::setActiveWindow(&page);
  QApplication::processEvents();
  EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus);
  before->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(before, &tab);
  EXPECT_TRUE(w->hasFocus());

  for (const auto& [key, mods] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
    QString opened;
    QTimer::singleShot(0, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = popup->objectName();
        popup->close();
      }
    });
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    EXPECT_EQ(opened, QStringLiteral("GraphMenu")) << key;
  }

  // The access keys of a menu's entries, each of its own.
  const auto letters = [](const QMenu& m) {
    std::set<QChar> out;
    for (QAction* a : m.actions()) {
      if (a->isSeparator()) continue;
      const qsizetype at = a->text().indexOf(QLatin1Char('&'));
      EXPECT_GE(at, 0) << a->text().toStdString();
      if (at >= 0) {
        EXPECT_TRUE(out.insert(a->text().at(at + 1).toUpper()).second) << a->text().toStdString();
      }
    }
    return out;
  };
  const auto menu = w->MakeMenu();
  EXPECT_EQ(letters(*menu).size(), 6u);
  EXPECT_EQ(letters(*menu->findChild<QMenu*>(QStringLiteral("PlottingMethod"))).size(), 8u);
}

// Every field of the two dialogs has an access key of its own.
TEST(GraphView, TheDialogsFieldsHaveAccessKeys) {
  tarv::TChartCustomization c;
  c.Titles = {"Main", "Sub", "Y", ""};
  c.Colours.assign(tarv::ChartColourNames().size(), 0);
  std::vector<tarv::TSeriesChoice> series;
  for (const auto& [k, name] : std::vector<std::pair<int, const char*>>{
           {0, "History"}, {1, "Outlook median"}, {8, "Record high"}, {9, "Record low"}, {10, "Long-term mean"}}) {
    tarv::TSeriesChoice s;
    s.Series = k;
    s.Name = name;
    s.Choices = {tarv::TPlotMethod::Line};
    series.push_back(s);
  }
  c.Presentations.assign(series.size(), tarv::TPlotMethod::Line);
  tarv::TChartCustomizeDialog customize(c, series);
  const auto keys = accesskeys(customize);
  EXPECT_EQ(keys.size(), 4u + 10u + 5u);
  EXPECT_EQ(keys.at(customize.findChild<QLineEdit*>(QStringLiteral("MainTitle"))), QLatin1Char('M'));
  EXPECT_EQ(keys.at(customize.findChild<QComboBox*>(QStringLiteral("Presentation2"))), QLatin1Char('D'));

  tarv::TGraphExportDialog exporter(tarv::TGraphExport{tarv::TGraphFileKind::WMF, false, "SUP_RUNLK.WMF"});
  const auto more = accesskeys(exporter);
  EXPECT_EQ(more.size(), 7u);
  EXPECT_EQ(more.at(exporter.findChild<QLineEdit*>(QStringLiteral("FileName"))), QLatin1Char('N'));
}

TEST(GraphView, TheMenuOffersOnlyTheAllowedPresentations) {
  Shown s;
  const auto menu = s.w.MakeMenu();
  auto* methods = menu->findChild<QMenu*>(QStringLiteral("PlottingMethod"));
  ASSERT_NE(methods, nullptr);
  QStringList offered;
  for (QAction* a : methods->actions()) {
    if (!a->isSeparator()) offered << plain(a->text());
  }
  EXPECT_EQ(offered, (QStringList{"Line", "Point", "Points plus line", "Points plus spline", "Ribbon", "Spline",
                                  "Step", "As Built"}));
  for (const char* never : {"Area", "Bar", "Best-fit curve", "Best-fit line"}) {
    EXPECT_FALSE(offered.contains(QLatin1String(never))) << never;
  }
  EXPECT_TRUE(methods->actions()[6]->isChecked());  // step, as built
  EXPECT_TRUE(methods->actions().back()->isChecked());
  methods->actions()[4]->trigger();
  EXPECT_EQ(s.w.Graph().Series[0].Method, tarv::TPlotMethod::Ribbon);
  const auto again = s.w.MakeMenu();
  auto* now = again->findChild<QMenu*>(QStringLiteral("PlottingMethod"));
  EXPECT_TRUE(now->actions()[4]->isChecked());
  EXPECT_FALSE(now->actions().back()->isChecked());
  // As Built puts every series back.
  now->actions().back()->trigger();
  EXPECT_EQ(s.w.Graph().Series[0].Method, std::nullopt);
  EXPECT_TRUE(s.w.Chart().AsBuilt());

  // The windows of the chart are listed when the owner has them.
  const auto texts = [](QMenu& m) {
    QStringList t;
    for (QAction* a : m.actions()) {
      if (!a->isSeparator() && a->menu() == nullptr) t << plain(a->text());
    }
    return t;
  };
  EXPECT_EQ(texts(*menu), QStringList{"Undo Zoom"});
  int opened = 0;
  s.w.SetActions({[&] { ++opened; }, [&] { ++opened; }, [&] { ++opened; }, [&] { ++opened; }, {}});
  const auto full = s.w.MakeMenu();
  EXPECT_EQ(texts(*full), (QStringList{"Undo Zoom", "Customize...", "Export...", "Maximize", "Print..."}));
  for (QAction* a : full->actions()) {
    if (a->text().endsWith(QLatin1String("...")) || plain(a->text()) == QLatin1String("Maximize")) a->trigger();
  }
  EXPECT_EQ(opened, 4);
}

}  // namespace
