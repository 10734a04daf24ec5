/*
 * Checks the FTP settings dialog TFormFTP by driving it the way a user would. Each test builds a
 * CfgFtp from predictable entries and calls Open on it. It then types into the boxes, changes the
 * selection and clicks buttons. Finally it closes with FormClose(ok) and, after OK, calls TakeBack
 * to copy the result into the configuration. Entries sit at indices 1 to FTPEntries, while the
 * combo index counts from 0. The form and the test share one credentials file in a temporary
 * directory, and ScriptedDialogs both answers and records every dialog the form shows.
 */
#include "tarv/station/optftp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/scripteddialogs.h"
#include "tarv/config/cfgfile.h"
#include "tarv/config/credentials.h"
#include "testsupport/tempdir.h"

using tarv::Answer;
using tarv::TFormFTP;
using tarv::CfgFtp;
using tarv::TMyFtpInfo;
using Names = std::vector<std::string>;

namespace {

// Every field is derived from the name, so the boxes can be predicted. For example, "B" gives host
// "host.B", user "userB", password "pwB", files "B1.txt;B2.txt" and save-as "/data/B.MCC".
TMyFtpInfo entry(const std::string& name) {
  TMyFtpInfo f;
  f.CfgName = name;
  f.HostName = "host." + name;
  f.UserName = "user" + name;
  f.Password = "pw" + name;
  f.FileList = name + "1.txt;" + name + "2.txt";
  f.SaveAs = tarv::CfgPath("/data/" + name + ".MCC");
  return f;
}

// The FTP part of a configuration with the entries named, the current one
// being `current`.
CfgFtp config(const Names& names, const std::string& current) {
  CfgFtp c;
  // The pre-increment fills from slot 1 and leaves slot 0 unused. For {"A","B"}, slot 1 holds A,
  // slot 2 holds B and FTPEntries ends at 2.
  for (const std::string& n : names) c.FTPInfoArr[++c.FTPEntries] = entry(n);
  // FTPInfoNow is a separate copy, and its name decides which entry Open selects. A name that
  // matches no entry selects none.
  c.FTPInfoNow = entry(current);
  return c;
}

Names names(int count) {
  Names n;
  for (int i = 1; i <= count; ++i) n.push_back("C" + std::to_string(i));
  return n;
}

struct FtpForm {
  testsupport::TempDir tmp{false};
  ScriptedDialogs dialogs;
  // The form reads passwords from the same path the tests write to, so a store saved before Open
  // is seen by it.
  TFormFTP form{dialogs, tmp / "Tarv.credentials"};

  // The five boxes are joined with '|', so a form with every box empty reads "||||".
  std::string boxes() const {
    return form.EBHostName + "|" + form.EBUserName + "|" + form.EBPassword + "|" + form.EBFiles +
           "|" + form.EBSaveAs;
  }
  Names stored() const {
    Names n;
    // Reads the form's working array from 1 to FtpEntries, the same layout that config builds.
    for (int i = 1; i <= form.FtpEntries(); ++i) n.push_back(form.InfoArray()[i].CfgName);
    return n;
  }
};

}  // namespace

TEST(FormFTP, OpensOnTheCurrentEntryInAnyCaseWithTheStoresPasswords) {
  FtpForm f;
  tarv::TCredentialStore store(f.tmp / "Tarv.credentials");
  store.SetPassword("b", "fromstore");
  ASSERT_TRUE(store.Save());
  CfgFtp c = config({"A", "B", "C"}, "A");
  // The current name is the lowercase "b". Open must still match "B" regardless of case, select
  // combo index 1 and show the stored password instead of "pwB".
  c.FTPInfoNow.CfgName = "b";
  f.form.Open(c);
  EXPECT_EQ(f.form.CBCfgNameItems(), (Names{"A", "B", "C"}));
  EXPECT_EQ(f.form.CBCfgNameItemIndex(), 1);
  EXPECT_EQ(f.form.CBCfgNameText(), "B");
  EXPECT_EQ(f.boxes(), "host.B|userB|fromstore|B1.txt;B2.txt|/data/B.MCC");
  EXPECT_TRUE(f.form.BtnDeleteEnabled());
  EXPECT_TRUE(f.form.BtnOKEnabled());
  // A has no password in the store, so it keeps the one from the configuration.
  EXPECT_EQ(f.form.InfoArray()[1].Password, "pwA");  // the store holds none for A

  // A fresh dialog: no entries, Delete disabled until it holds one.
  FtpForm empty;
  empty.form.Open(CfgFtp{});
  EXPECT_TRUE(empty.form.CBCfgNameItems().empty());
  EXPECT_FALSE(empty.form.BtnDeleteEnabled());
  EXPECT_EQ(empty.boxes(), "||||");
}

TEST(FormFTP, EditsFollowTheEntryAcrossSelectionsAndCancelDiscardsThem) {
  FtpForm f;
  CfgFtp c = config({"A", "B"}, "A");
  const CfgFtp before = c;
  f.form.Open(c);
  f.form.EBHostName = "edited.A";
  // Leaving A stores the boxes into A before B is loaded. Selecting index 0 again brings back
  // "edited.A", while B's stored host stays unchanged.
  f.form.CBCfgNameChange(1);
  EXPECT_EQ(f.boxes(), "host.B|userB|pwB|B1.txt;B2.txt|/data/B.MCC");
  f.form.CBCfgNameChange(0);
  EXPECT_EQ(f.form.EBHostName, "edited.A");
  EXPECT_EQ(f.form.InfoArray()[2].HostName, "host.B");
  // Cancel: the page takes nothing back, the configuration is as it was.
  f.form.FormClose(false);
  // FormClose(false) takes nothing back, so c still equals the copy made before Open.
  EXPECT_EQ(c, before);

  // OK: the edit and the selected entry go back.
  f.form.Open(c);
  f.form.EBUserName = "newuser";
  f.form.CBCfgNameChange(1);
  f.form.FormClose(true);
  f.form.TakeBack(c);
  EXPECT_EQ(c.FTPInfoArr[1].UserName, "newuser");
  // FTPEntryNum counts from 1, so combo index 1 becomes entry 2.
  EXPECT_EQ(c.FTPEntryNum, 2);
  EXPECT_EQ(c.FTPInfoNow.CfgName, "B");
  EXPECT_EQ(c.FTPEntries, 2);
}

TEST(FormFTP, SelectingWhileTheBoxesShowNoEntryChangesNoEntry) {
  FtpForm f;
  CfgFtp c = config({"A", "B"}, "none of them");
  f.form.Open(c);
  // Index -1 means no entry matched the current name "none of them".
  EXPECT_EQ(f.form.CBCfgNameItemIndex(), -1);
  f.form.EBHostName = "typed";
  f.form.CBCfgNameChange(0);
  // With nothing selected, the typed host belongs to no entry. Selecting A overwrites the box, and
  // neither stored entry picks up "typed".
  EXPECT_EQ(f.form.EBHostName, "host.A");
  EXPECT_EQ(f.form.InfoArray()[1].HostName, "host.A");
  EXPECT_EQ(f.form.InfoArray()[2].HostName, "host.B");
}

TEST(FormFTP, HoldsAtMostTwentyFiveEntries) {
  FtpForm f;
  f.form.Open(config(names(24), "C1"));
  f.form.BtnNewCfgClick();
  // With 24 entries one more fits, so naming mode starts: OK is disabled and the boxes are
  // cleared.
  ASSERT_TRUE(f.form.Naming());
  EXPECT_FALSE(f.form.BtnOKEnabled());
  EXPECT_EQ(f.form.EBCfgName, "New Configuration");
  EXPECT_EQ(f.boxes(), "||||");
  f.form.EBCfgName = "Fresh";
  f.form.EBHostName = "fresh.host";
  f.form.BtnSaveClick();
  EXPECT_FALSE(f.form.Naming());
  EXPECT_EQ(f.form.FtpEntries(), 25);
  EXPECT_EQ(f.form.CBCfgNameText(), "Fresh");
  EXPECT_EQ(f.form.Ftp().HostName, "fresh.host");
  EXPECT_TRUE(f.dialogs.shown.empty());

  // At 25 entries the click shows only the error and leaves the boxes holding the last entry.
  f.form.BtnNewCfgClick();  // refused: nothing else happens
  EXPECT_FALSE(f.form.Naming());
  EXPECT_EQ(f.dialogs.shown,
            Names{"error: You already have 25 entries saved.  That is the maximum."});
  EXPECT_EQ(f.form.EBHostName, "fresh.host");

  // OK with nothing selected would add a 26th: refused, nothing stored.
  FtpForm full;
  full.form.Open(config(names(25), "not stored"));
  full.form.FormClose(true);
  EXPECT_EQ(full.form.FtpEntries(), 25);
  // OK with nothing selected would append a 26th entry. It is refused, and the entry number stays
  // 0.
  EXPECT_EQ(full.form.FtpEntryNum(), 0);
  EXPECT_EQ(full.dialogs.shown,
            Names{"error: Maximum number of stored configurations was exceeded."});
}

TEST(FormFTP, RefusesANameThatExistsInAnyCase) {
  // "b" clashes with "B" and "alpha" clashes with "Alpha", so names are compared regardless of
  // case.
  for (const char* typed : {"b", "B", "alpha"}) {
    FtpForm f;
    f.form.Open(config({"Alpha", "B"}, "Alpha"));
    f.form.BtnNewCfgClick();
    f.form.EBCfgName = typed;
    f.form.BtnSaveClick();
    EXPECT_TRUE(f.form.Naming()) << typed;
    EXPECT_EQ(f.dialogs.shown, Names{"error: That configuration name already exists."});
    EXPECT_EQ(f.form.FtpEntries(), 2);
  }
}

TEST(FormFTP, SmallCancelRestoresTheSelectedEntry) {
  FtpForm f;
  f.form.Open(config({"A", "B"}, "B"));
  f.form.EBFiles = "changed.txt";
  // The click stores EBFiles into B before naming starts, which is why "changed.txt" survives
  // BtnCan2Click.
  f.form.BtnNewCfgClick();  // stores the boxes into B first
  f.form.EBHostName = "half typed";
  f.form.BtnCan2Click();
  EXPECT_FALSE(f.form.Naming());
  EXPECT_TRUE(f.form.BtnOKEnabled());
  EXPECT_EQ(f.form.CBCfgNameText(), "B");
  EXPECT_EQ(f.boxes(), "host.B|userB|pwB|changed.txt|/data/B.MCC");
  EXPECT_EQ(f.stored(), (Names{"A", "B"}));

  // Without any entry the boxes are emptied.
  FtpForm none;
  none.form.Open(CfgFtp{});
  none.form.BtnNewCfgClick();
  none.form.EBHostName = "x";
  none.form.BtnCan2Click();
  EXPECT_EQ(none.boxes(), "||||");
  EXPECT_EQ(none.form.FtpEntries(), 0);
}

TEST(FormFTP, OkWithNothingSelectedAddsAnEntryWithoutAName) {
  FtpForm f;
  f.form.Open(config({"A"}, "elsewhere"));
  f.form.EBHostName = "typed.host";
  f.form.FormClose(true);
  // OK with no selection appends an entry with an empty name that holds the typed boxes. The entry
  // number stays 0.
  EXPECT_EQ(f.stored(), (Names{"A", ""}));
  EXPECT_EQ(f.form.InfoArray()[2].HostName, "typed.host");
  EXPECT_EQ(f.form.FtpEntryNum(), 0);
}

TEST(FormFTP, DeletingTheMiddleEntryKeepsTheOrderAndItsPasswordLeavesTheStore) {
  FtpForm f;
  const auto creds = f.tmp / "Tarv.credentials";
  CfgFtp c = config({"A", "B", "C"}, "A");
  std::string message;
  // The passwords of A, B and C are written to the store first, so that removing B's can be seen
  // later.
  ASSERT_TRUE(tarv::StoreFtpPasswords(creds, c, {}, message));

  f.form.Open(c);
  f.form.CBCfgNameChange(1);
  // Answering no keeps all three entries, but the question is still recorded, which is why it
  // appears twice below.
  f.dialogs.answer = Answer::no;
  f.form.BtnDeleteClick();
  EXPECT_EQ(f.stored(), (Names{"A", "B", "C"}));
  f.dialogs.answer = Answer::yes;
  f.form.BtnDeleteClick();
  EXPECT_EQ(f.dialogs.shown,
            (Names{"yesno: Are you sure you want to delete the current entry?",
                   "yesno: Are you sure you want to delete the current entry?"}));
  EXPECT_EQ(f.stored(), (Names{"A", "C"}));
  EXPECT_EQ(f.form.FtpEntries(), 2);
  EXPECT_EQ(f.form.CBCfgNameItems(), (Names{"A", "C"}));
  // A, the current configuration, is shown again.
  EXPECT_EQ(f.form.CBCfgNameText(), "A");
  EXPECT_EQ(f.form.EBHostName, "host.A");

  f.form.FormClose(true);
  f.form.TakeBack(c);
  EXPECT_EQ(f.form.DeletedNames(), Names{"B"});
  // Passing DeletedNames removes B's password, while A's and C's stay in the store.
  ASSERT_TRUE(tarv::StoreFtpPasswords(creds, c, f.form.DeletedNames(), message));
  tarv::TCredentialStore store(creds);
  ASSERT_TRUE(store.Load());
  EXPECT_FALSE(store.Password("B").has_value());
  EXPECT_EQ(store.Password("A").value_or(""), "pwA");
  EXPECT_EQ(store.Password("C").value_or(""), "pwC");
  EXPECT_EQ(c.FTPEntries, 2);
  EXPECT_EQ(c.FTPInfoArr[2].CfgName, "C");
  EXPECT_TRUE(c.FTPInfoArr[3].CfgName.empty());  // no stale slot behind the count
}

TEST(FormFTP, SaveAsPickerStartsInTheBoxesDirectory) {
  FtpForm f;
  f.form.Open(config({"A"}, "A"));
  f.dialogs.picked = "/other/IN.MCC";
  f.form.SaveAsBtnClick();
  ASSERT_EQ(f.dialogs.requests.size(), 1u);
  // The picker starts in the box's directory, the path up to and including its last separator,
  // with the box's full path as the file name.
  EXPECT_EQ(f.dialogs.requests[0].directory, "/data/");
  EXPECT_EQ(f.dialogs.requests[0].filename, "/data/A.MCC");
  EXPECT_EQ(f.form.EBSaveAs, "/other/IN.MCC");
  f.dialogs.picked.reset();
  // With picked reset the picker returns nothing, so the box keeps the path it had.
  f.form.SaveAsBtnClick();
  EXPECT_EQ(f.form.EBSaveAs, "/other/IN.MCC");
}
