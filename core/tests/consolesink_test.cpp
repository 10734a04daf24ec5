#include "basin/consolesink.h"

#include <gtest/gtest.h>

#include <string>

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
    // Anything else is a line, other markers included.
    {"~B~Reading daily data prior to start of forecast...",
     " ~B~Reading daily data prior to start of forecast...\n"},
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
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " Computing monthly outlooks.\n"
            " 100% done\r"
            " 5% done\r"
            " Lake SUP\r"
            " SANDOR: Error reading file BSNNM\n");
  EXPECT_EQ(errorprocess::state.errorlevel, 0);
  EXPECT_EQ(errorprocess::setsink(nullptr), &errorprocess::consolesink);
  testsupport::resetcore();
}
