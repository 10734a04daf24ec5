/*
 * Builds the text of plot input files for tests and writes them with CRLF line ends. A limits file
 * is a title line, then each block's heading line followed by its rows in a fixed column format,
 * then a closing END line. The other helpers derive the path of a lake's all-met file and write
 * its integer data with the kind that matches its extension.
 */
#include "testsupport/plotfiles.h"

#include "basin/fixedformat.h"
#include "testsupport/lakefiles.h"

namespace testsupport {

namespace df = basin::datafiles;

std::vector<std::string> limitslines(std::span<const LimitsBlock> blocks, std::string_view title) {
  // The format object is parsed once and shared by every call. Each row needs at least twelve
  // values, because all twelve indexes are written.
  static const basin::ff::Format row("(A4, 12F8.2)");
  std::vector<std::string> lines{std::string(title)};
  for (const auto& b : blocks) {
    // The heading is the label alone when the comment is empty; with label "X" and comment "c" it
    // becomes "X {c}".
    lines.push_back(b.comment.empty() ? b.label : b.label + " {" + b.comment + "}");
    for (const auto& r : b.rows) {
      const auto& v = r.values;
      lines.push_back(row.write(r.word, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                v[9], v[10], v[11]));
    }
  }
  // END closes the file even when blocks is empty, giving just the title and END.
  lines.emplace_back("END");
  return lines;
}

void writelimits(const std::filesystem::path& p, std::span<const LimitsBlock> blocks,
                 std::string_view title) {
  writecrlf(p, limitslines(blocks, title));
}

std::filesystem::path allmetpath(const std::filesystem::path& lakedir, std::string_view lake,
                                 bool clm) {
  // The suffix is joined directly to the lake text, so lake "SUP" with clm true gives
  // lakedir/SUPALL.CLM.
  return lakedir / (std::string(lake) + (clm ? "ALL.CLM" : "ALL.PRV"));
}

void writeallmet(const std::filesystem::path& lakedir, std::string_view lake, bool clm,
                 int32_t first, std::span<const int16_t> raw, const IntHeader& header) {
  // The data kind is chosen by the same flag as the file's extension, so the file's name and its
  // contents stay consistent.
  writeintfile(allmetpath(lakedir, lake, clm), clm ? df::Kind::nnclm : df::Kind::nnprv, first, raw,
               header);
}

}  // namespace testsupport
