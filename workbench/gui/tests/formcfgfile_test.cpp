/*
 * Drives the configuration-file dialog. It opens filled from the global config, and edits in its
 * boxes mark its model dirty. OK checks the lake directories before writing them into the global
 * config and the file, and Cancel leaves both untouched. Keys are sent one by one, so the boxes
 * react as to typing. Dialog messages go to a log the tests search instead of being shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "formcfgfile.h"
#include "testsupport/tempdir.h"
#include "widgets.h"

namespace {

namespace fs = std::filesystem;

using guitest::child;

// Typed at the end of the box, or over its whole text.
void type(QLineEdit* e, const QString& text, bool over = false) {
  // Focus first, so the box takes the keys. With over set, selectAll makes the first key replace
  // the whole text; otherwise end(false) puts the cursor after the last character without
  // selecting.
  e->setFocus();
  if (over) {
    e->selectAll();
  } else {
    e->end(false);
  }
  for (const QChar ch : text) {
    // Key code 0 with the character as the event text: QLineEdit inserts that text, so any
    // character can be sent without a key code.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(e, &press);
  }
}

// Members are built in declaration order: tmp before cfgfile and tarvcfg, which use it, and log
// before dialogs, which writes to it.
struct Fixture {
  testsupport::TempDir tmp;
  tarv::TMyGlobal g;
  std::vector<std::string> log;
  tarv::LoggedDialogs dialogs{[this](std::string_view l) { log.emplace_back(l); }};
  tarv::TCfgFile cfgfile{[this] {
    tarv::TCfgFileEnv env;
    env.CredentialsFile = tmp / "Tarv.credentials";
    return env;
  }()};
  std::string tarvcfg = (tmp / "Tarv.CFG").string();
  Fixture() {
    g.ConfigFileName = tarvcfg;
    g.GlobalCfgInfo.Dirs.CfgName = "Spring";
    // Slots 1 to 10 get "/lakes/1" to "/lakes/10", so each box's expected text follows from its
    // LakeDirIndex.
    for (int i = 1; i <= 10; ++i) g.GlobalCfgInfo.Dirs.LakeDirs[i] = tarv::CfgPath("/lakes/" + std::to_string(i));
  }
};

TEST(CfgFileDialog, OpensFilledAndOkHandsTheEditsOver) {
  Fixture f;
  tarv::CfgFileDialog d(f.g, f.dialogs, f.cfgfile);
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuration File"));
  auto* file = child<QLineEdit>(d, "EBCfgFile");
  EXPECT_TRUE(file->isReadOnly());
  EXPECT_EQ(file->text().toStdString(), f.tarvcfg);
  EXPECT_EQ(child<QLineEdit>(d, "EBCfgName")->text(), QStringLiteral("Spring"));
  for (const tarv::TCfgDirBox& box : tarv::CfgDirBoxes) {
    auto* edit = child<QLineEdit>(d, std::string(box.EditName).c_str());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "/lakes/" + std::to_string(box.LakeDirIndex));
    // Each box's button is looked up by its ButtonName.
    child<QPushButton>(d, std::string(box.ButtonName).c_str());
  }
  EXPECT_FALSE(d.model().CfgInfoIsDirty);

  // A lake directory no forecast can run in: OK leaves the dialog open with
  // the focus on its box, the text selected to be typed over.
  auto* erie = child<QLineEdit>(d, "EBEriDir");
  // Slot 6 is typed over with "ERI". EBMhnDir gets "x" appended and shows up in EBDirs[8] as
  // "/lakes/8x".
  type(erie, QStringLiteral("ERI"), true);
  type(child<QLineEdit>(d, "EBMhnDir"), QStringLiteral("x"));
  EXPECT_TRUE(d.model().CfgInfoIsDirty);
  EXPECT_EQ(d.model().EBDirs[8], "/lakes/8x");
  // Rejected: the dialog stays, the global config keeps "/lakes/6" and no file is written.
  child<QPushButton>(d, "BtnOK")->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.focusWidget(), erie);
  EXPECT_EQ(erie->selectedText(), QStringLiteral("ERI"));
  EXPECT_NE(std::find(f.log.begin(), f.log.end(), "Dialog (error): No forecast can run in these lake directories:"),
            f.log.end());
  EXPECT_EQ(f.g.GlobalCfgInfo.Dirs.LakeDirs[6].Text(), "/lakes/6");
  EXPECT_FALSE(fs::exists(f.tarvcfg));
  // Restoring slot 6 lets OK through, and the "/lakes/8x" edit is then kept and the file written.
  type(erie, QStringLiteral("/lakes/6"), true);
  child<QPushButton>(d, "BtnOK")->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(f.g.GlobalCfgInfo.Dirs.LakeDirs[8].Text(), "/lakes/8x");
  EXPECT_TRUE(fs::exists(f.tarvcfg));
}

TEST(CfgFileDialog, CancelWithoutEditsClosesAndChangesNothing) {
  Fixture f;
  // A copy taken before the dialog opens, compared whole after Cancel.
  const tarv::TMyCfgInfo before = f.g.GlobalCfgInfo;
  tarv::CfgFileDialog d(f.g, f.dialogs, f.cfgfile);
  d.show();
  child<QPushButton>(d, "BtnCancel")->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(f.g.GlobalCfgInfo, before);
  EXPECT_TRUE(f.log.empty());
  EXPECT_FALSE(fs::exists(f.tarvcfg));
}

}  // namespace
