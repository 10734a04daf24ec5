// A lake tree for an outlook run, with the lake directory current and the
// messages captured.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "basin/errorprocess.h"
#include "basin/vorneutil.h"
#include "outlook/sandor_main.h"
#include "outlook/sandr_subs.h"
#include "testsupport/messages.h"
#include "testsupport/outlookfiles.h"
#include "testsupport/tempdir.h"
#include "testsupport/dates.h"

namespace sandortest {

using testsupport::seq;

using Lines = std::vector<std::string>;

class SandorTree {
 public:
  explicit SandorTree(testsupport::OutlookLakeSpec spec = testsupport::defaultoutlooklake())
      : spec_(std::move(spec)) {
    testsupport::writeoutlooklake(top_.path(), spec_);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(lakedir());
    sandr_subs::state.reset();
  }
  ~SandorTree() {
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
    sandr_subs::state.reset();
  }
  SandorTree(const SandorTree&) = delete;
  SandorTree& operator=(const SandorTree&) = delete;

  const testsupport::OutlookLakeSpec& spec() const { return spec_; }
  std::filesystem::path top() const { return top_.path(); }
  std::filesystem::path lakedir() const { return top_.path() / spec_.lake; }
  // A file of the lake directory, and its path as the messages show it.
  std::filesystem::path file(const std::string& name) const { return lakedir() / name; }
  std::string shown(const std::string& name) const { return lakedir().string() + "/" + name; }

  // do_sandor with these options; the error flag.
  int32_t run(const std::vector<std::string>& options) {
    msgs_.clear();
    int32_t errflag = -1;
    sandor_main::do_sandor(errflag, 0, options);
    return errflag;
  }
  const Lines& lines() const { return testsupport::MessageCapture::lines(); }
  void clearmessages() { msgs_.clear(); }

 private:
  testsupport::MessageCapture msgs_;
  testsupport::OutlookLakeSpec spec_;
  testsupport::TempDir top_{false};
  std::filesystem::path saved_;
};

inline const std::string errorint = " This ERROR.INT file created by Tarv forecast package\r\n";

}  // namespace sandortest
