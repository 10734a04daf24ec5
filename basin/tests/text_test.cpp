/*
 * Tests the vorneutil text helpers: character classes, case changes, moving leading blanks,
 * splitting configuration lines at an equals sign, splitting command lines into words, tab- and
 * comma-separated fields, and joining a directory to a file name. Each test feeds literal strings
 * and checks the outputs written back through reference arguments. The path test also checks the
 * message sink: nothing is reported while errorlevel is 0, and once errorlevel is nonzero the call
 * adds a traceback line naming itself.
 */
#include <gtest/gtest.h>

#include <array>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "testsupport/messages.h"

using namespace vorneutil;

TEST(TextHelpers, CharacterClassesAndCase) {
  // Space and printable punctuation count as special; letters, digits, tab and DEL do not.
  EXPECT_TRUE(charisspecial(' '));
  EXPECT_TRUE(charisspecial('-'));
  EXPECT_TRUE(charisspecial('~'));
  EXPECT_FALSE(charisspecial('a'));
  EXPECT_FALSE(charisspecial('7'));
  EXPECT_FALSE(charisspecial('\t'));
  EXPECT_FALSE(charisspecial('\x7f'));
  // Only ASCII letters change case; the byte \xe9, the digit, the dash and the trailing blanks
  // pass through both calls unchanged.
  std::string s = "abc-xyz 1\xe9  ";
  caps(s);
  EXPECT_EQ(s, "ABC-XYZ 1\xe9  ");
  small(s);
  EXPECT_EQ(s, "abc-xyz 1\xe9  ");
  std::string t = "   ab";
  // The leading blanks move to the end, so the length stays five: "   ab" becomes "ab   ".
  stripleadingblanks(t);
  EXPECT_EQ(t, "ab   ");
}

TEST(TextHelpers, ConfigurationLines) {
  // Key and value are trimmed and split at the first '=' only. A line without '=' clears both to
  // empty, and "KEY=   " gives an empty value.
  struct Case { const char* line; const char* key; const char* value; } cases[] = {
      {"  SupDir  =  C:\\A\\B   ", "SupDir", "C:\\A\\B"},
      {"A=B=C", "A", "B=C"},
      {"no equals sign here", "", ""},
      {"=X", "", "X"},
      {"KEY=   ", "KEY", ""},
  };
  for (const auto& c : cases) {
    // Both outputs start as "old" so each case shows they are overwritten, not left as they were.
    std::string key = "old", value = "old";
    parsecfgline(c.line, key, value);
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(value, c.value) << c.line;
  }
  std::string key, value;
  // The trailing 4 and 5 cap the lengths: "LONGKEY" becomes "LONG" and "abcdefghij" becomes
  // "abcde".
  parsecfgline("LONGKEY=abcdefghij", key, value, 4, 5);
  EXPECT_EQ(key, "LONG");
  EXPECT_EQ(value, "abcde");
}

TEST(TextHelpers, CommandLineWords) {
  std::array<std::string, 3> args;
  int32_t n = -1;
  // Words are split on spaces only, so the tab stays inside "two\tx"; n counts the words found.
  parsecmdline("  one   two\tx    three  ", args, 20, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(args[0], "one");
  EXPECT_EQ(args[1], "two\tx");
  EXPECT_EQ(args[2], "three");

  std::array<std::string, 2> two{"keep1", "keep2"};
  // n still counts all three words although the array holds two; the extra word is dropped.
  parsecmdline("one two three", two, 20, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(two[1], "two");
  std::array<std::string, 2> untouched{"keep1", "keep2"};
  // A blank line gives n of 0 and leaves the entries untouched.
  parsecmdline("     ", untouched, 20, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(untouched[0], "keep1");
  // The third argument caps each word's length: "abcdefgh" with 3 gives "abc".
  parsecmdline("abcdefgh", untouched, 3, n);
  EXPECT_EQ(untouched[0], "abc");

  // The index is 1-based; an index past the last word, zero or negative gives an empty string.
  EXPECT_EQ(parsecmdlineonearg("one two", 2), "two");
  EXPECT_EQ(parsecmdlineonearg("one two", 3), "");
  EXPECT_EQ(parsecmdlineonearg("one two", 0), "");
  EXPECT_EQ(parsecmdlineonearg("one two", -1), "");
  EXPECT_EQ(parsecmdlineonearg("  one   two  ", 1), "one");
}

TEST(TextHelpers, TabAndCommaSeparatedFields) {
  std::array<std::string, 3> args;
  int32_t n = 0;
  // Blanks after the tab are trimmed, but the space inside "b c" stays.
  parsetabdelimitedline("a\t  b c", args, 10, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(args[0], "a");
  EXPECT_EQ(args[1], "b c");
  // Two tabs in a row give an empty middle field, so n is 3.
  parsetabdelimitedline("a\t\tb", args, 10, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(args[1], "");
  EXPECT_EQ(args[2], "b");

  std::array<std::string, 3> f;
  // By default every slot is written, and slots with no field are cleared; fields beyond the array
  // are dropped.
  parsecommasepline("a,,b", f, 10);
  EXPECT_EQ(f, (std::array<std::string, 3>{"a", "", "b"}));
  parsecommasepline("a,b", f, 10);
  EXPECT_EQ(f, (std::array<std::string, 3>{"a", "b", ""}));
  parsecommasepline("a,", f, 10);
  EXPECT_EQ(f, (std::array<std::string, 3>{"a", "", ""}));
  parsecommasepline("w,x,y,z", f, 10);
  EXPECT_EQ(f, (std::array<std::string, 3>{"w", "x", "y"}));
  std::array<std::string, 3> keep{"1", "2", "3"};
  // With false, slots past the last field keep their old contents.
  parsecommasepline("a", keep, 10, false);
  EXPECT_EQ(keep, (std::array<std::string, 3>{"a", "2", "3"}));
}

TEST(TextHelpers, PathAndFileName) {
  testsupport::MessageCapture msgs;
  // The file's own directory is dropped whether it uses '/' or '\\', and the name is trimmed and
  // upper-cased. The directory gets a trailing separator, and an empty directory takes the file's
  // path.
  struct Case { const char* dir; const char* file; const char* fp; const char* fn; } cases[] = {
      {"", "/data/sup/sup01.clm", "/data/sup/", "SUP01.CLM"},
      {"/lakes/Sup", "x\\SUP01.CLM", "/lakes/Sup/", "SUP01.CLM"},
      {"/lakes/Sup/", "sup01.clm  ", "/lakes/Sup/", "SUP01.CLM"},
      {"..\\sup\\", "SUPALL.SUM", "..\\sup\\", "SUPALL.SUM"},  // relative stays relative
      {"", "SUPALL.SUM", "", "SUPALL.SUM"},
  };
  for (const auto& c : cases) {
    std::string fp, fn;
    processpathandfilename(c.dir, c.file, fp, fn);
    EXPECT_EQ(fp, c.fp) << c.dir << " | " << c.file;
    EXPECT_EQ(fn, c.fn) << c.dir << " | " << c.file;
  }
  EXPECT_TRUE(msgs.lines().empty());
  // With errorlevel already nonzero, the same call appends a traceback line.
  errorprocess::state.errorlevel = 1;
  std::string fp, fn;
  processpathandfilename("", "X", fp, fn);
  EXPECT_EQ(msgs.lines(), std::vector<std::string>{"[traceback] : ProcessPathAndFileName"});
}
