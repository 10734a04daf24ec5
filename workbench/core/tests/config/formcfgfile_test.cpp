#include "tarv/config/formcfgfile.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/tempdir.h"

namespace tarv {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Dialogs answered from a script: each question takes the next answer, each
// picker the next path (nothing: the user cancelled). Everything asked or
// told is kept, and what kind of dialog it was.
class ScriptedDialogs final : public Dialogs {
 public:
  std::deque<Answer> answers;
  std::deque<std::optional<std::string>> picks;
  Lines questions;
  Lines kinds;  // "message", "error", "yesno", "yesnocancel"
  std::vector<FileRequest> requests;

  void tell(Notice kind, std::string_view text) override {
    questions.emplace_back(text);
    kinds.emplace_back(kind == Notice::message ? "message" : "error");
  }
  Answer ask(Question kind, std::string_view text, Answer dflt) override {
    questions.emplace_back(text);
    kinds.emplace_back(kind == Question::yesno ? "yesno" : "yesnocancel");
    if (answers.empty()) return dflt;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<std::string> pick(Picker, const FileRequest& r) override {
    requests.push_back(r);
    if (picks.empty()) return std::nullopt;
    std::optional<std::string> p = picks.front();
    picks.pop_front();
    return p;
  }
};

// The dialog opened over a program whose configuration came from Tarv.CFG
// in a temporary directory (the file itself is not there until written).
class CfgDialog : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  TMyGlobal g;
  ScriptedDialogs dlg;
  Lines errors;
  TCfgFile cfgfile = make();
  std::string tarvcfg = (tmp / "Tarv.CFG").string();

  // An existing directory under the temporary one.
  std::string d(const std::string& path) {
    const fs::path p = tmp.path().string() + path;
    fs::create_directories(p);
    return p.string();
  }

  TCfgFile make() {
    TCfgFileEnv env;
    env.ErrorDialog = [this](const std::string& m) { errors.push_back(m); };
    env.StatusMessage = [](const std::string&) {};
    env.CredentialsFile = tmp / "Tarv.credentials";
    return TCfgFile(env);
  }

  CfgDialog() {
    TMyCfgInfo& c = g.GlobalCfgInfo;
    c.Dirs.CfgName = "Spring outlook";
    for (int i = 1; i <= 10; ++i) c.Dirs.LakeDirs[i] = tarv::CfgPath(d("/lakes/" + std::to_string(i)));
    c.Simulate.SimFileFcstLen = 9;
    c.Station.StnDatSrc = "mccfile";
    c.Plot.PlotInfo.NumHVals = 5;
    g.ConfigFileName = tarvcfg;
  }

  // Opened as the main window opens it.
  TFormCFGFile open() {
    TFormCFGFile f(g, dlg, cfgfile);
    f.InitialLoad();
    return f;
  }
  // A configuration file on disk made from cfg.
  void writecfg(const std::string& path, const TMyCfgInfo& cfg) { ASSERT_TRUE(cfgfile.WriteCfgFile(path, cfg)); }
  TMyCfgInfo readcfg(const std::string& path) {
    TMyCfgInfo c;
    EXPECT_TRUE(cfgfile.ReadCfgFile(path, c));
    return c;
  }
};

TEST_F(CfgDialog, InitialFillIsNotAnEdit) {
  TFormCFGFile f = open();
  EXPECT_EQ(f.EBCfgFile, tarvcfg);
  EXPECT_EQ(f.EBCfgName, "Spring outlook");
  EXPECT_EQ(f.EBDirs[8], d("/lakes/8"));
  EXPECT_FALSE(f.CfgInfoIsDirty);
  EXPECT_FALSE(f.GlobalCfgToBeChanged);
  EXPECT_EQ(f.CfgInfo, g.GlobalCfgInfo);
  // A change while the opener fills the boxes is not counted either.
  f.DoingInitialLoad = true;
  f.EditDir(1, d("/other"));
  EXPECT_FALSE(f.CfgInfoIsDirty);
  EXPECT_FALSE(f.GlobalCfgToBeChanged);
}

TEST_F(CfgDialog, OkWithoutEditsChangesNothing) {
  const TMyCfgInfo before = g.GlobalCfgInfo;
  TFormCFGFile f = open();
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.GlobalCfgInfo, before);
  EXPECT_EQ(g.ConfigFileName, tarvcfg);
  EXPECT_FALSE(fs::exists(tarvcfg));
  EXPECT_TRUE(dlg.questions.empty());
}

TEST_F(CfgDialog, EditAndOkWritesTheShownFileThenHandsTheCopyOver) {
  TFormCFGFile f = open();
  f.EditDir(5, d("/lakes/stclair"));
  f.EditCfgName("Autumn");
  EXPECT_TRUE(f.CfgInfoIsDirty);
  EXPECT_TRUE(f.GlobalCfgToBeChanged);
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[5].Text(), d("/lakes/stclair"));
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.CfgName, "Autumn");
  EXPECT_EQ(g.GlobalCfgInfo.Simulate.SimFileFcstLen, 9);  // the other settings travel along
  EXPECT_EQ(g.GlobalCfgInfo.Plot.PlotInfo.NumHVals, 5);
  const TMyCfgInfo onfile = readcfg(tarvcfg);
  EXPECT_EQ(onfile.Dirs.LakeDirs[5].Text(), d("/lakes/stclair"));
  EXPECT_EQ(onfile.Dirs.CfgName, "Autumn");
  EXPECT_FALSE(f.GlobalCfgToBeChanged);
  EXPECT_FALSE(f.CfgInfoIsDirty);
}

TEST_F(CfgDialog, EditThenCancelAsksAndEachAnswerDoesItsPart) {
  const TMyCfgInfo before = g.GlobalCfgInfo;
  struct Case {
    const char* name;
    Answer answer;
    TCfgDialogClose close;
    bool written;
  };
  const Case cases[] = {
      // Saved into the program's own file: the program goes on with what
      // that file holds.
      {"yes: saved, then closed", Answer::yes, TCfgDialogClose::Cancel, true},
      {"no: closed, nothing written", Answer::no, TCfgDialogClose::Cancel, false},
      {"cancel: stays open with the edits", Answer::cancel, TCfgDialogClose::StayOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tarvcfg);
    dlg.questions.clear();
    g.GlobalCfgInfo = before;
    TFormCFGFile f = open();
    f.EditDir(1, d("/lakes/superior"));
    dlg.answers = {c.answer};
    EXPECT_EQ(f.BtnCancelClick(), c.close);
    EXPECT_EQ(dlg.questions, Lines{std::string(CfgNotSavedQuestion)});
    EXPECT_EQ(fs::exists(tarvcfg), c.written);
    EXPECT_EQ(f.HandedOver, c.written);
    if (c.written) {
      EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[1].Text(), d("/lakes/superior"));
      EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[1].Text(), d("/lakes/superior"));
    } else {
      EXPECT_EQ(g.GlobalCfgInfo, before);
    }
    if (c.close == TCfgDialogClose::StayOpen) {
      EXPECT_EQ(f.EBDirs[1], d("/lakes/superior"));
      EXPECT_TRUE(f.GlobalCfgToBeChanged);
      EXPECT_TRUE(f.CfgInfoIsDirty);
      // The window's close button asks the same and stays open too.
      dlg.answers = {Answer::cancel};
      EXPECT_FALSE(f.FormCloseQuery());
      dlg.answers = {Answer::no};
      EXPECT_TRUE(f.FormCloseQuery());
    } else {
      EXPECT_FALSE(f.GlobalCfgToBeChanged);
    }
    EXPECT_EQ(g.ConfigFileName, tarvcfg);
  }
}

TEST_F(CfgDialog, ClearThenOkKeepsTheOtherSettingsAndWritesNothing) {
  TFormCFGFile f = open();
  f.BtnClearClick();
  EXPECT_TRUE(dlg.questions.empty());  // nothing was edited
  EXPECT_EQ(f.EBCfgFile, "");
  EXPECT_EQ(f.EBDirs[3], "");
  EXPECT_EQ(g.ConfigFileName, "");
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  const TMyCfgInfo& c = g.GlobalCfgInfo;
  EXPECT_EQ(c.Dirs.CfgName, "");
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(c.Dirs.LakeDirs[i].Text(), "") << i;
  EXPECT_EQ(c.Station.StnDatSrc, "");                // cleared with the copy
  EXPECT_EQ(c.Simulate.SimFileFcstLen, 9);            // left alone by the clearing
  EXPECT_EQ(c.Plot.PlotInfo.NumHVals, 5);
  EXPECT_EQ(g.ConfigFileName, "");
  EXPECT_FALSE(fs::exists(tarvcfg));
  // Nothing written: only the lake directories stand there.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(tmp.path())) {
    EXPECT_TRUE(e.is_directory()) << e.path();
  }
}

TEST_F(CfgDialog, ClearAfterEditsAsksFirstAndCancelKeepsEverything) {
  TFormCFGFile f = open();
  f.EditDir(2, d("/lakes/michigan"));
  dlg.answers = {Answer::cancel};
  f.BtnClearClick();
  EXPECT_EQ(f.EBDirs[2], d("/lakes/michigan"));
  EXPECT_EQ(f.EBCfgFile, tarvcfg);
  EXPECT_TRUE(f.CfgInfoIsDirty);
  // Yes: saved under a new name first, then cleared.
  const std::string saved = (tmp / "Saved").string();
  dlg.answers = {Answer::yes};
  dlg.picks = {saved};
  f.BtnClearClick();
  EXPECT_EQ(readcfg(saved + ".cfg").Dirs.LakeDirs[2].Text(), d("/lakes/michigan"));
  EXPECT_EQ(f.EBDirs[2], "");
  EXPECT_EQ(g.ConfigFileName, "");
}

TEST_F(CfgDialog, LoadThenCancelKeepsTheProgramsSettingsAndItsFile) {
  TMyCfgInfo other = g.GlobalCfgInfo;
  other.Dirs.CfgName = "Other";
  other.Dirs.LakeDirs[6] = tarv::CfgPath(d("/elsewhere/erie"));
  other.Simulate.SimFileFcstLen = 24;
  const std::string otherfile = (tmp / "OTHER.CFG").string();
  writecfg(otherfile, other);
  const std::string otherbytes = testsupport::readfile(otherfile);
  const TMyCfgInfo before = g.GlobalCfgInfo;

  TFormCFGFile f = open();
  dlg.picks = {otherfile};
  f.BtnLoadClick();
  ASSERT_EQ(dlg.requests.size(), 1u);
  EXPECT_EQ(dlg.requests[0].directory, tmp.path().string());
  EXPECT_EQ(dlg.requests[0].filename, tarvcfg);
  EXPECT_EQ(f.EBCfgFile, otherfile);
  EXPECT_EQ(f.EBCfgName, "Other");
  EXPECT_EQ(f.EBDirs[6], d("/elsewhere/erie"));
  EXPECT_EQ(f.CfgInfo.Simulate.SimFileFcstLen, 24);
  EXPECT_TRUE(f.GlobalCfgToBeChanged);
  EXPECT_FALSE(f.CfgInfoIsDirty);
  EXPECT_EQ(g.ConfigFileName, otherfile);

  dlg.answers = {Answer::no};
  EXPECT_EQ(f.BtnCancelClick(), TCfgDialogClose::Cancel);
  EXPECT_EQ(g.GlobalCfgInfo, before);
  // The program keeps the file its settings came from: the loaded file is
  // never written over with them when the program closes.
  EXPECT_EQ(g.ConfigFileName, tarvcfg);
  EXPECT_EQ(testsupport::readfile(otherfile), otherbytes);
}

TEST_F(CfgDialog, LoadThenOkTakesTheLoadedFile) {
  TMyCfgInfo other = g.GlobalCfgInfo;
  other.Dirs.LakeDirs[7] = tarv::CfgPath(d("/elsewhere/ontario"));
  const std::string otherfile = (tmp / "OTHER.CFG").string();
  writecfg(otherfile, other);
  TFormCFGFile f = open();
  f.EditDir(1, d("/edited"));
  dlg.answers = {Answer::no};  // do not save the edit first
  dlg.picks = {otherfile};
  f.BtnLoadClick();
  EXPECT_EQ(dlg.questions, Lines{std::string(CfgNotSavedQuestion)});
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[7].Text(), d("/elsewhere/ontario"));
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[1].Text(), d("/lakes/1"));
  EXPECT_EQ(g.ConfigFileName, otherfile);
  EXPECT_FALSE(fs::exists(tarvcfg));
}

TEST_F(CfgDialog, SaveAsWritesTheNewFileWithTheDefaultExtension) {
  TFormCFGFile f = open();
  f.BtnSaveClick();  // nothing edited: nothing written
  EXPECT_FALSE(fs::exists(tarvcfg));
  f.EditDir(9, d("/levels"));
  const std::string name = (tmp / "Mine").string();
  dlg.picks = {name};
  f.BtnSaveAsClick();
  ASSERT_EQ(dlg.requests.size(), 1u);
  EXPECT_EQ(dlg.requests[0].title, "Save Configuration As");
  EXPECT_EQ(dlg.requests[0].filename, "ConfigFile.Cfg");
  EXPECT_EQ(dlg.requests[0].directory, tmp.path().string());
  EXPECT_EQ(readcfg(name + ".cfg").Dirs.LakeDirs[9].Text(), d("/levels"));
  EXPECT_EQ(f.EBCfgFile, name + ".cfg");
  EXPECT_FALSE(f.CfgInfoIsDirty);
  EXPECT_TRUE(f.GlobalCfgToBeChanged);
  // OK hands the copy over with the new file; Cancel instead would have
  // gone back to Tarv.CFG.
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.ConfigFileName, name + ".cfg");
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[9].Text(), d("/levels"));
}

TEST_F(CfgDialog, DirectoryPickerReplacesTheBox) {
  TFormCFGFile f = open();
  f.BtnDirClick(10);  // cancelled: nothing changes
  EXPECT_EQ(f.EBDirs[10], d("/lakes/10"));
  EXPECT_FALSE(f.GlobalCfgToBeChanged);
  ASSERT_EQ(dlg.requests.size(), 1u);
  EXPECT_EQ(dlg.requests[0].directory, d("/lakes/10"));
  dlg.picks = {std::string(d("/prog"))};
  f.BtnDirClick(10);
  EXPECT_EQ(f.EBDirs[10], d("/prog"));
  EXPECT_TRUE(f.GlobalCfgToBeChanged);
  EXPECT_TRUE(f.CfgInfoIsDirty);
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[10].Text(), d("/prog"));
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[10].Text(), d("/prog"));
}

TEST_F(CfgDialog, UnreadableFileLeavesTheCopyAsItWas) {
  TFormCFGFile f = open();
  dlg.picks = {(tmp / "MISSING.CFG").string()};
  f.BtnLoadClick();
  EXPECT_EQ(f.EBDirs[4], d("/lakes/4"));
  EXPECT_EQ(f.EBCfgFile, (tmp / "MISSING.CFG").string());
}

TEST_F(CfgDialog, TheQuestionDefaultsToSaving) {
  // Answered by its default (Yes), Cancel saves the edits into the shown
  // file, which is the program's: the program takes what the file holds,
  // and its close writes the edits back, not the old settings over them.
  TFormCFGFile f = open();
  f.EditDir(1, d("/edited"));
  EXPECT_EQ(f.BtnCancelClick(), TCfgDialogClose::Cancel);
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[1].Text(), d("/edited"));
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[1].Text(), d("/edited"));
  EXPECT_EQ(g.ConfigFileName, tarvcfg);
  writecfg(g.ConfigFileName, g.GlobalCfgInfo);  // as the program's close writes
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[1].Text(), d("/edited"));
}

TEST_F(CfgDialog, SaveThenCancelKeepsWhatWasSaved) {
  TFormCFGFile f = open();
  f.EditDir(2, "/saved");
  f.BtnSaveClick();
  // A later edit that is not saved is left behind (No).
  f.EditDir(3, "/unsaved");
  dlg.answers = {Answer::no};
  EXPECT_EQ(f.BtnCancelClick(), TCfgDialogClose::Cancel);
  EXPECT_EQ(dlg.questions, Lines{std::string(CfgNotSavedQuestion)});
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[2].Text(), "/saved");
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[3].Text(), d("/lakes/3"));
  EXPECT_TRUE(f.HandedOver);
  writecfg(g.ConfigFileName, g.GlobalCfgInfo);  // as the program's close writes
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[2].Text(), "/saved");

  // Saved and nothing edited since: Cancel closes without asking.
  dlg.questions.clear();
  TFormCFGFile again = open();
  again.EditDir(4, "/four");
  again.BtnSaveClick();
  EXPECT_EQ(again.BtnCancelClick(), TCfgDialogClose::Cancel);
  EXPECT_TRUE(dlg.questions.empty());
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[4].Text(), "/four");
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[4].Text(), "/four");

  // Saved under another name, then cancelled: the program keeps its file
  // and its settings, and that file is left as it was.
  const std::string before = testsupport::readfile(tarvcfg);
  const TMyCfgInfo settings = g.GlobalCfgInfo;
  TFormCFGFile other = open();
  other.EditDir(5, "/five");
  dlg.picks = {(tmp / "Other.cfg").string()};
  other.BtnSaveAsClick();
  EXPECT_EQ(other.BtnCancelClick(), TCfgDialogClose::Cancel);
  EXPECT_FALSE(other.HandedOver);
  EXPECT_EQ(g.GlobalCfgInfo, settings);
  EXPECT_EQ(g.ConfigFileName, tarvcfg);
  EXPECT_EQ(testsupport::readfile(tarvcfg), before);
  EXPECT_EQ(readcfg((tmp / "Other.cfg").string()).Dirs.LakeDirs[5].Text(), "/five");
}

TEST_F(CfgDialog, DirectoriesLoseTheirBlanksAndOkWarnsAboutUnusableOnes) {
  const std::string ontario = d("/lakes/ontario");
  const TMyCfgInfo before = g.GlobalCfgInfo;
  TFormCFGFile f = open();
  f.EditDir(7, "  " + ontario + " ");
  f.EditDir(6, "ERI");
  f.EditDir(9, ontario + "/missing");
  f.EditDir(1, "/");   // files written above it would land outside any tree
  f.EditDir(3, "\\");
  f.EditDir(2, "");  // an empty box is no directory to warn about
  // Lake directories no forecast can run in are refused, whatever else is
  // wrong: an error (Enter only dismisses it), nothing asked, the dialog
  // open with the boxes as typed but the blanks gone, the focus on the
  // first of them, nothing saved or handed over.
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::StayOpen);
  EXPECT_EQ(dlg.kinds, Lines{"error"});
  ASSERT_EQ(dlg.questions.size(), 1u);
  EXPECT_EQ(dlg.questions[0], "No forecast can run in these lake directories:\n"
                              "Lake Superior: [/] is the root of the file system\n"
                              "Lake Huron: [\\] is the root of the file system\n"
                              "Lake Erie: [ERI] is not an absolute path\n"
                              "Give each an absolute path other than the root, or leave its box empty.");
  EXPECT_EQ(f.DirToFocus, 1);
  EXPECT_EQ(f.EBDirs[7], ontario);
  EXPECT_EQ(f.EBDirs[6], "ERI");
  EXPECT_FALSE(f.HandedOver);
  EXPECT_TRUE(f.CfgInfoIsDirty);
  EXPECT_EQ(g.GlobalCfgInfo, before);
  EXPECT_FALSE(fs::exists(tarvcfg));

  // Mended, the directories left are only asked about (a relative Programs
  // directory runs nothing). No: the dialog stays open.
  dlg.questions.clear();
  dlg.kinds.clear();
  f.EditDir(1, "");
  f.EditDir(3, d("/lakes/huron"));
  f.EditDir(6, d("/lakes/erie"));
  f.EditDir(10, "PRG");
  dlg.answers = {Answer::no};
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::StayOpen);
  EXPECT_EQ(dlg.kinds, Lines{"yesno"});
  ASSERT_EQ(dlg.questions.size(), 1u);
  EXPECT_EQ(dlg.questions[0], "These directories cannot be used as they stand:\n"
                              "Lake Levels: [" + ontario + "/missing] does not exist\n"
                              "Programs: [PRG] is not an absolute path\n"
                              "Keep them as they are?");
  EXPECT_EQ(f.DirToFocus, 0);
  EXPECT_EQ(g.GlobalCfgInfo, before);
  EXPECT_FALSE(fs::exists(tarvcfg));
  // Yes keeps them: written and handed over as they stand.
  dlg.answers = {Answer::yes};
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[7].Text(), ontario);
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[9].Text(), ontario + "/missing");
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[10].Text(), "PRG");
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[1].Text(), "");
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[2].Text(), "");
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[7].Text(), ontario);
}

TEST_F(CfgDialog, EachLakeDirectoryNoForecastCanRunInIsRefused) {
  struct Case {
    int box;
    std::string text;
    std::string line;  // of the refusal; empty: only asked about
  };
  const Case cases[] = {
      {2, "lakes/michigan", "Lake Michigan: [lakes/michigan] is not an absolute path"},
      {4, "GEO", "Georgian Bay: [GEO] is not an absolute path"},
      {5, "/tmp/..", "Lake St. Clair: [/tmp/..] is the root of the file system"},
      {7, " / ", "Lake Ontario: [/] is the root of the file system"},
      {8, "MHU", ""},  // Michigan-Huron, lake levels and programs run no forecast
      {9, "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TMyCfgInfo before = g.GlobalCfgInfo;
    dlg.questions.clear();
    dlg.kinds.clear();
    TFormCFGFile f = open();
    f.EditDir(c.box, c.text);
    // Answered by its default: Enter.
    const TCfgDialogClose closed = f.BtnOKClick();
    if (c.line.empty()) {
      EXPECT_EQ(closed, TCfgDialogClose::OK);
      EXPECT_EQ(dlg.kinds, Lines{"yesno"});
      EXPECT_EQ(f.DirToFocus, 0);
      EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[c.box].Text(), c.text);
    } else {
      EXPECT_EQ(closed, TCfgDialogClose::StayOpen);
      EXPECT_EQ(dlg.kinds, Lines{"error"});
      ASSERT_EQ(dlg.questions.size(), 1u);
      EXPECT_NE(dlg.questions[0].find("\n" + c.line + "\n"), std::string::npos) << dlg.questions[0];
      EXPECT_EQ(f.DirToFocus, c.box);
      EXPECT_FALSE(f.HandedOver);
      EXPECT_EQ(g.GlobalCfgInfo, before);
      EXPECT_FALSE(fs::exists(tarvcfg));
    }
    fs::remove(tarvcfg);
    g.GlobalCfgInfo = before;
  }
}

TEST_F(CfgDialog, BlanksOfALoadedFileGoAtOk) {
  // A configuration written by hand: blanks around a directory.
  g.GlobalCfgInfo.Dirs.LakeDirs[3] = tarv::CfgPath(" " + d("/lakes/3") + "  ");
  TFormCFGFile f = open();
  // Save writes the directories without them too.
  f.EditDir(5, " " + d("/lakes/5"));
  f.BtnSaveClick();
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[5].Text(), d("/lakes/5"));
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[3].Text(), d("/lakes/3"));
  EXPECT_EQ(f.BtnOKClick(), TCfgDialogClose::OK);
  EXPECT_TRUE(dlg.questions.empty());
  EXPECT_EQ(g.GlobalCfgInfo.Dirs.LakeDirs[3].Text(), d("/lakes/3"));
  EXPECT_EQ(readcfg(tarvcfg).Dirs.LakeDirs[3].Text(), d("/lakes/3"));
}

}  // namespace
}  // namespace tarv
