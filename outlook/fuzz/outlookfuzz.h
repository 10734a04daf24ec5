// The lake tree that the outlook fuzz targets read from, and the seed files
// of their corpora.
//
// The tree is written once per process by the testsupport writers (a
// one-month forecast from 1 March 2015, scenario years 1951-1953, lake
// files for level mode too, the history from 1 January 2015) in the
// scratch directory of testsupport/fuzzing.h. An input becomes
// one file of that lake directory, written only when its bytes differ from
// what the file holds; every other file stays as written. Each input starts
// from reset module states, as a program run does.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "outlook/sandr_subs.h"
#include "testsupport/fuzzing.h"
#include "testsupport/outlookfiles.h"

namespace outlookfuzz {

// The lake of the tree.
testsupport::OutlookLakeSpec lakespec();

// The lake directory, written on first use.
const std::filesystem::path& lakedir();

// A file of the lake directory takes these bytes (written only when they
// differ from the file's present bytes).
void put(const std::string& name, std::string_view bytes);
// The file's bytes as the tree holds them (after put, the bytes put).
const std::string& original(const std::string& name);

// The start of an input: the core's and sandr_subs' states reset, messages
// dropped, the running program's profile, thislakedir the lake directory.
void begin(const sandr_subs::Profile& profile);
// The end of an input: every file closed, the states reset.
void end();

// The set-up that a run does before it reads any scenario year (SIMULATE,
// BSNNM, EBSNNM, AREA, the output dates of the interval), on sound files,
// recorded once and put back into sandr_subs::state by restore().
void restore(int32_t interval, bool levelmode, bool docms);

// The seeds of the targets (testsupport/fuzzing.h), made from the files of
// the tree and the testsupport writers.
std::vector<testsupport::fuzz::Seed> otlkwgtsseeds();
std::vector<testsupport::fuzz::Seed> outlooksetupseeds();
std::vector<testsupport::fuzz::Seed> outlookyearseeds();
std::vector<testsupport::fuzz::Seed> outlookhistoryseeds();

// The history files that readhistory reads for the lake (its meteorology
// over the lake, two of its land subbasins' provisional meteorology, the
// runoff summary, the evaporation model's output).
inline constexpr std::array<const char*, 6> historyfiles{"STC00.PRV", "STC01.PRV", "STC02.PRV",
                                                         "STCALL.SUM", "ZSEVAPPR.STC", "ZSEVAP.STC"};

}  // namespace outlookfuzz
