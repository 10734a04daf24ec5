// Seeds of the fixedformat target: for each format of its table a record
// written with that format, and a few format texts for the compiler.
#include <cstdint>
#include <string>
#include <vector>

#include "basin/basinheader.h"
#include "basin/fixedformat.h"
#include "testsupport/fuzzing.h"

std::vector<testsupport::fuzz::Seed> fuzzseeds() {
  using basin::ff::Format;
  // Each seed is one byte indexing the target's format table, then the record text. The bytes 200
  // and 201 lie past the table's 26 entries, so those two go to the compiler.
  const auto seed = [](int which, std::string name, std::string record) {
    return testsupport::fuzz::Seed{std::move(name), std::string(1, static_cast<char>(which)) + record};
  };
  // Indices follow the table, e.g. 1 is "(2I3, A4, 1X, A1)", which reads "  7 -9BASN L" as 7, -9,
  // "BASN", a skipped blank and "L". Index 25, "(/I2)", moves to the second record, so "12" is
  // read from "xx\n12". compile_bad lacks its closing parentheses, so the compiler throws
  // invalid_argument, which the target catches.
  return {
      seed(0, "date", basin::basinheader::composedate({14, 6, 2026})),
      seed(1, "program", "  7 -9BASN L"),
      seed(2, "descriptor", "    3     L"),
      seed(7, "cglday", Format("(I4, 2I2, 12F8.0)").write(2026, 6, 2, 174.25, 174.5, -0.125, 1e6,
                                                          3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0)),
      seed(8, "cglmon", Format("(I4, 12F8.0)").write(1999, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5,
                                                     9.5, 10.5, 11.5, 12.5)),
      seed(9, "area", Format("(E13.6E2)").write(8.21e10)),
      seed(10, "forcelevels", Format("(I4, 2I3, 4F7.2)").write(2026, 6, 14, 183.2, 176.4, 175.1, 174.3)),
      seed(11, "table", Format("(A10, I5, 10F8.2)").write("Superior", 2026, 1.0, 2.0, 3.0, 4.0, 5.0,
                                                          6.0, 7.0, 8.0, 9.0, 10.0)),
      seed(13, "exp", Format("(2I2.2, I4, 5E13.6E2)").write(6, 14, 2026, 1.5e-3, -2.5e10, 0.0, 1.0, 7.0)),
      seed(15, "groups", Format("(5X,3(F8.2,1X))").write(1.25, -2.5, 1e5)),
      seed(16, "implied", "         1"),
      seed(25, "tworecords", "xx\n12"),
      seed(200, "compile_ok", "(2I3, A4, 1X, 3(F8.2, 1X), E13.6E2, 'text''s', T5, TL2, :)"),
      seed(201, "compile_bad", "(2I3, A4, (F8.2"),
  };
}
