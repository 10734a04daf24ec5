#include "basin/consolesink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "testsupport/messages.h"

namespace {

struct Rendering {
  const char* text;      // as passmsg hands it over (no trailing blanks)
  const char* console;   // the bytes printed
};

const Rendering renderings[] = {
    // Progress: three digits, leading zeros dropped, no line end.
    {"~%~005", " 5% done\r"},
    {"~%~100", " 100% done\r"},
    {"~%~000", " 0% done\r"},
    // Blanks in the field are ignored; the field is read from a blank-padded
    // message, so a short or empty one reads what is there (all blank: 0).
    {"~%~ 42", " 42% done\r"},
    {"~%~4 2", " 42% done\r"},
    {"~%~7", " 7% done\r"},
    {"~%~", " 0% done\r"},
    // Only three characters count; what follows them is not shown.
    {"~%~0995 left", " 99% done\r"},
    {"~%~-5", " -5% done\r"},
    // No number in the field: an ordinary line, marker and all.
    {"~%~abc", " ~%~abc\n"},
    {"~%~12x", " ~%~12x\n"},
    // Status: the rest of the text (leading blanks kept), no line end.
    {"~^~Reading SUP data", " Reading SUP data\r"},
    {"~^~  indented", "   indented\r"},
    {"~^~", " \r"},
    // A status-bar text is a line without its marker.
    {"~B~Reading daily data prior to start of forecast...",
     " Reading daily data prior to start of forecast...\n"},
    {"~b~  lower case", "   lower case\n"},
    {"~B~", " \n"},
    // Anything else is a line, other markers included.
    {"~P~SUP", " ~P~SUP\n"},
    {"%~005", " %~005\n"},
    {" No entry in FORECAST.CFG for Lake Level directory!  Lake level forecast aborted!",
     "  No entry in FORECAST.CFG for Lake Level directory!  Lake level forecast aborted!\n"},
    {"", " \n"},
};

}  // namespace

TEST(ConsoleSink, RendersMarkersAndLines) {
  for (const Rendering& r : renderings) {
    EXPECT_EQ(errorprocess::consoletext(r.text), r.console) << "text \"" << r.text << "\"";
  }
}

TEST(ConsoleSink, InstalledSinkPrintsTrimmedMessagesInOrderWithoutClearingTheLine) {
  testsupport::resetcore();
  EXPECT_EQ(errorprocess::installconsolesink(), nullptr);
  ::testing::internal::CaptureStdout();
  for (const char* m : {"Computing monthly outlooks.", "~%~100   ", "~%~005", "~^~Lake SUP  ",
                        "SANDOR: Error reading file BSNNM     "}) {
    errorprocess::setmessage(m);
    errorprocess::passmsg();
  }
  // The progress line is ended before the next line, once.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " Computing monthly outlooks.\n"
            " 100% done\r"
            " 5% done\r"
            " Lake SUP\r"
            "\n"
            " SANDOR: Error reading file BSNNM\n");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(errorprocess::setsink(nullptr), &errorprocess::consolesink);
  testsupport::resetcore();
}

TEST(ConsoleSink, AnOpenProgressLineIsEndedAtExitAndBeforeAStatusLine) {
  struct Case {
    std::vector<const char*> messages;
    bool exit;             // endconsoleline after the messages
    const char* console;
  };
  const Case cases[] = {
      // A run that ends on its progress: the prompt gets a line of its own.
      {{"~%~095", "~%~099"}, true, " 95% done\r 99% done\r\n"},
      // A status text after progress: the line is ended, the marker dropped.
      {{"~%~010", "~B~Reading daily data prior to start of forecast...", "~%~013"},
       true,
       " 10% done\r\n Reading daily data prior to start of forecast...\n 13% done\r\n"},
      // A progress field without a number is a line: it ends the open one too.
      {{"~%~050", "~%~abc"}, false, " 50% done\r\n ~%~abc\n"},
      // Nothing open: no extra line end, at exit or otherwise.
      {{"Computing annual outlooks.", "Done"}, true, " Computing annual outlooks.\n Done\n"},
      {{}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.console);
    testsupport::resetcore();
    errorprocess::installconsolesink();
    ::testing::internal::CaptureStdout();
    for (const char* m : c.messages) {
      errorprocess::setmessage(m);
      errorprocess::passmsg();
    }
    if (c.exit) {
      errorprocess::endconsoleline();
      errorprocess::endconsoleline();  // a second call adds nothing
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.console);
    EXPECT_EQ(errorprocess::state.consolelineopen, !c.exit && std::string(c.console).ends_with('\r'));
  }
  testsupport::resetcore();
  EXPECT_FALSE(errorprocess::state.consolelineopen);
}
