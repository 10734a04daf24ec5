// Feeds arbitrary bytes as a basin header file (BSNNM, EBSNNM, BSNNM.LEV):
// every 12-byte record through the record parsers in memory, and the file
// through the record readers and the descriptor reader and patch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "basin/basinheader.h"
#include "basin/calendar.h"
#include "basin/fileio.h"
#include "testsupport/fuzzing.h"

namespace bh = basin::basinheader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes = testsupport::fuzz::text(data, size);

  // The records in memory.
  for (std::size_t at = 0; at < bytes.size(); at += bh::reclen) {
    const std::string_view text = bytes.substr(at, bh::textlength);
    const std::string rec = bh::record(text);
    (void)bh::lakecode(text);
    for (const auto form : {bh::Form::runoff, bh::Form::evaporation}) {
      bh::Program p;
      if (bh::parseprogram(text, form, p)) {
        bh::Program q;
        bh::parseprogram(bh::composeprogram(form, p), form, q);
      }
    }
    bh::Program p;
    bh::parsecountandoption(text, p);
    basin::calendar::Dmy d;
    if (bh::parsedate(text, d)) {
      basin::calendar::Dmy e;
      bh::parsedate(bh::composedate(d), e);
    }
  }

  // The same bytes as a file.
  auto& scratch = testsupport::fuzz::Scratch::get();
  scratch.put("BSNNM", bytes);
  const auto path = scratch / "BSNNM";
  {
    basin::File f;
    if (f.open(path, basin::OpenMode::read, bh::reclen)) {
      std::string text;
      for (int64_t k = 1; k <= bh::recordcount + 1; ++k) bh::readtext(f, k, text);
      bh::Program p;
      bh::readprogram(f, bh::Form::runoff, p);
      bh::readprogram(f, bh::Form::evaporation, p);
      basin::calendar::Dmy d;
      for (int64_t k = bh::basedate; k <= bh::lumpdate; ++k) bh::readdate(f, k, d);
    }
  }
  int32_t descriptor = 0;
  if (bh::readdescriptor(path, descriptor) && size > 0) {
    bh::patchdescriptor(path, descriptor + (data[0] % 3) - 1);
    bh::readdescriptor(path, descriptor);
  }
  if (size > 1) bh::patchrecord(path, 1 + data[1] % (bh::recordcount + 1), "SUPERIOR");
  return 0;
}
