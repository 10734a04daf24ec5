// A lake tree for an outlook run, with the lake directory current and the
// messages captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

// Some files of a directory as they stand, to check that a run left them
// alone: their bytes and modes, and the names in the directory.
class Snapshot {
 public:
  Snapshot(std::filesystem::path dir, std::vector<std::string> files)
      : dir_(std::move(dir)), files_(std::move(files)), names_(names(dir_)) {
    for (const std::string& f : files_) {
      bytes_.push_back(testsupport::readfile(dir_ / f));
      modes_.push_back(std::filesystem::status(dir_ / f).permissions());
    }
  }
  const std::string& bytes(std::size_t k) const { return bytes_[k]; }
  // Every file as it was; the directory holds what it held and the names
  // added, nothing else.
  void expectkept(std::vector<std::string> added) const {
    for (std::size_t k = 0; k < files_.size(); ++k) {
      const std::string now = testsupport::readfile(dir_ / files_[k]);
      EXPECT_TRUE(now == bytes_[k]) << files_[k] << ": " << now.size() << " bytes, " << bytes_[k].size() << " before";
      EXPECT_EQ(std::filesystem::status(dir_ / files_[k]).permissions(), modes_[k]) << files_[k];
    }
    std::vector<std::string> expected = names_;
    for (std::string& a : added) {
      if (std::find(expected.begin(), expected.end(), a) == expected.end()) expected.push_back(std::move(a));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(dir_), expected);
  }

 private:
  static std::vector<std::string> names(const std::filesystem::path& dir) {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  }
  std::filesystem::path dir_;
  std::vector<std::string> files_;
  std::vector<std::string> names_;
  std::vector<std::string> bytes_;
  std::vector<std::filesystem::perms> modes_;
};

inline const std::string errorint = " This ERROR.INT file created by Tarv forecast package\r\n";

}  // namespace sandortest
