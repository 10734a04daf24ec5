// Fixed-width formatting. The expected output strings were produced with
// gfortran 12 from the same format texts and values.
#include "basin/fixedformat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/inchild.h"

using basin::ff::Format;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct IntCase {
  const char* spec;
  std::int64_t value;
  const char* expected;
};

TEST(FixedFormatWrite, Integers) {
  const IntCase cases[] = {
      {"(I5)", 0, "    0"},
      {"(I5)", 42, "   42"},
      {"(I5)", -42, "  -42"},
      {"(I5)", 99999, "99999"},
      {"(I5)", 100000, "*****"},
      {"(I5)", -9999, "-9999"},
      {"(I5)", -10000, "*****"},
      {"(I1)", -1, "*"},
      {"(I1)", 0, "0"},
      {"(I3.3)", 7, "007"},
      {"(I3.3)", -7, "***"},
      {"(I4.3)", -7, "-007"},
      {"(I2.2)", 5, "05"},
      {"(I4.4)", 12345, "****"},
      {"(I5.0)", 0, "     "},
      {"(I5.0)", 3, "    3"},
      {"(I0)", 0, "0"},
      {"(I0)", -123, "-123"},
      {"(I0)", 123456789012, "123456789012"},
      {"(I0)", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {"(I20)", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {"(I0.3)", 5, "005"},
      {"(I0.0)", 0, " "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.spec).write(c.value), c.expected) << c.spec << " of " << c.value;
  }
}

struct RealCase {
  const char* spec;
  double value;
  const char* expected;
};

TEST(FixedFormatWrite, FixedPoint) {
  const RealCase cases[] = {
      // rounding of the exact binary value, ties to even only when exact
      {"(F8.2)", 0.0, "    0.00"},
      {"(F8.2)", 1.005, "    1.00"},
      {"(F8.2)", 2.675, "    2.67"},
      {"(F8.2)", 1.115, "    1.11"},
      {"(F8.2)", 0.005, "    0.01"},
      {"(F8.2)", 0.015, "    0.01"},
      {"(F8.2)", 0.125, "    0.12"},
      {"(F8.2)", 0.375, "    0.38"},
      {"(F8.2)", 12345.678, "12345.68"},
      {"(F8.2)", 99999.994, "99999.99"},
      {"(F8.2)", 99999.995, "99999.99"},
      {"(F8.2)", -9999.994, "-9999.99"},
      {"(F8.2)", -9999.995, "********"},
      {"(F8.2)", 1234567.0, "********"},
      {"(F8.2)", 1e30, "********"},
      {"(F8.2)", 1e-300, "    0.00"},
      // negative zero and negatives that round to zero keep their minus
      {"(F8.2)", -0.0, "   -0.00"},
      {"(F8.2)", -0.001, "   -0.00"},
      {"(F8.2)", -0.004, "   -0.00"},
      {"(F8.2)", -0.005, "   -0.01"},
      {"(F8.2)", -0.006, "   -0.01"},
      // Fw.0 keeps its point
      {"(F8.0)", 2.0, "      2."},
      {"(F8.0)", 2.5, "      2."},
      {"(F8.0)", 3.5, "      4."},
      {"(F8.0)", 1.5, "      2."},
      {"(F8.0)", 0.4, "      0."},
      {"(F8.0)", 0.5, "      0."},
      {"(F8.0)", -0.4, "     -0."},
      {"(F8.0)", -0.5, "     -0."},
      {"(F8.0)", 12345678.0, "********"},
      {"(F8.0)", -1234567.0, "********"},
      // the leading zero goes when the field is too narrow for it
      {"(F3.2)", 0.5, ".50"},
      {"(F3.2)", -0.5, "***"},
      {"(F4.2)", -0.5, "-.50"},
      {"(F5.2)", -0.5, "-0.50"},
      {"(F2.1)", 0.04, ".0"},
      {"(F3.1)", -0.04, "-.0"},
      {"(F3.1)", -0.0, "-.0"},
      {"(F4.1)", -0.04, "-0.0"},
      {"(F3.0)", 0.4, " 0."},
      {"(F2.0)", 0.4, "0."},
      {"(F1.0)", 0.4, "*"},
      {"(F2.0)", -0.4, "**"},
      {"(F3.0)", -0.4, "-0."},
      // minimal width
      {"(F0.2)", 0.5, ".50"},
      {"(F0.2)", -0.5, "-.50"},
      {"(F0.2)", 123.456, "123.46"},
      {"(F0.2)", 0.0, ".00"},
      {"(F0.2)", -0.0, "-.00"},
      {"(F0.2)", -0.001, "-.00"},
      {"(F0.0)", 2.5, "2."},
      {"(F0.0)", 0.4, "0."},
      {"(F0.3)", 1e20, "100000000000000000000.000"},
      {"(F20.15)", 0.1, "   0.100000000000000"},
      // Inf and NaN
      {"(F8.2)", kNaN, "     NaN"},
      {"(F8.2)", kInf, "Infinity"},
      {"(F8.2)", -kInf, "    -Inf"},
      {"(F3.0)", kInf, "Inf"},
      {"(F3.0)", -kInf, "***"},
      {"(F4.0)", -kInf, "-Inf"},
      {"(F2.0)", kNaN, "**"},
      {"(F0.1)", kInf, "Inf"},
      {"(F0.1)", -kInf, "-Inf"},
      {"(F0.1)", kNaN, "NaN"},
      {"(F9.0)", -kInf, "-Infinity"},
      {"(F12.0)", -kInf, "   -Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.spec).write(c.value), c.expected) << c.spec << " of " << c.value;
  }
}

TEST(FixedFormatWrite, FloatValuesUseTheirExactBinaryValue) {
  EXPECT_EQ(Format("(F20.15)").write(0.1f), "   0.100000001490116");
  EXPECT_EQ(Format("(F10.3)").write(0.1f), "     0.100");
  EXPECT_EQ(Format("(F8.2)").write(-999.9f), " -999.90");
  EXPECT_EQ(Format("(F5.1)").write(-999.9f), "*****");
  EXPECT_EQ(Format("(F6.1)").write(-999.9f), "-999.9");
  EXPECT_EQ(Format("(F8.2)").write(2.675f), "    2.67");
  EXPECT_EQ(Format("(F8.2)").write(1.005f), "    1.00");
  EXPECT_EQ(Format("(F12.1)").write(16777217.0f), "  16777216.0");
  EXPECT_EQ(Format("(E20.12)").write(0.1f), "  0.100000001490E+00");
}

TEST(FixedFormatWrite, FixedPointRoundsAsPrintf) {
  // Random values and decimal halves near rounding ties, in fields wide enough
  // for printf's text; '#' keeps the point of %.0f as F editing does.
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_int_distribution<std::int64_t> mantissa(0, 99999999);
  std::uniform_real_distribution<double> exponent(-10.0, 14.0);
  char fmt[16];
  char expected[128];
  for (int k = 0; k < 20000; ++k) {
    const int d = decimals(rng);
    double x;
    if (k % 2 == 0) {
      x = std::pow(10.0, exponent(rng));
    } else {
      x = (static_cast<double>(mantissa(rng)) + 0.5) / std::pow(10.0, d + (k % 3));
    }
    if (k % 5 == 0) x = -x;
    if (k % 7 == 0) x = static_cast<double>(static_cast<float>(x));
    std::snprintf(fmt, sizeof fmt, "(F40.%d)", d);
    std::snprintf(expected, sizeof expected, "%#40.*f", d, x);
    ASSERT_EQ(Format(fmt).write(x), expected) << fmt << " of " << x;
  }
}

TEST(FixedFormatWrite, Exponent) {
  const RealCase cases[] = {
      {"(E13.6E2)", 1.5e10, " 0.150000E+11"},
      {"(E13.6)", 1.5e10, " 0.150000E+11"},
      {"(E13.6)", -1.5e10, "-0.150000E+11"},
      {"(E13.6)", 0.0, " 0.000000E+00"},
      {"(E13.6)", -0.0, "-0.000000E+00"},
      {"(E13.6)", -1.5e-10, "-0.150000E-09"},
      {"(E13.6)", 1.0, " 0.100000E+01"},
      {"(E13.6)", 0.1, " 0.100000E+00"},
      {"(E13.6)", 9.9999995e10, " 0.100000E+12"},
      // without Ee a three-digit exponent drops the E
      {"(E13.6)", 1e99, " 0.100000+100"},
      {"(E13.6)", 1e100, " 0.100000+101"},
      {"(E13.6)", 1e-99, " 0.100000E-98"},
      {"(E13.6)", 1e-100, " 0.100000E-99"},
      {"(E13.6)", 1e-300, " 0.100000-299"},
      {"(E13.6)", 1e300, " 0.100000+301"},
      {"(E13.6E2)", 1.5e-100, " 0.150000E-99"},
      {"(E13.6E3)", 1.5e10, "0.150000E+011"},
      {"(E13.6E1)", 1.5e10, "*************"},
      {"(E13.6E1)", 1.5, "  0.150000E+1"},
      {"(E13.6E1)", 0.0, "  0.000000E+0"},
      {"(E13.6E4)", 1.5e-10, ".150000E-0009"},
      {"(E10.1E1)", 5.0, "    0.5E+1"},
      // narrow fields
      {"(E12.6)", 1.5e10, "0.150000E+11"},
      {"(E11.6)", 1.5e10, ".150000E+11"},
      {"(E10.6)", 1.5e10, "**********"},
      {"(E12.6)", -1.5e10, "-.150000E+11"},
      {"(E7.1)", 5.0, "0.5E+01"},
      {"(E6.1)", 5.0, ".5E+01"},
      {"(E5.1)", 5.0, "*****"},
      {"(E6.1)", -5.0, "******"},
      // rounding
      {"(E10.3)", 0.99995, " 0.100E+01"},
      {"(E10.3)", 0.99949, " 0.999E+00"},
      {"(E10.3)", 0.1235, " 0.123E+00"},
      {"(E10.3)", 0.1225, " 0.122E+00"},
      {"(E10.2)", 0.125, "  0.12E+00"},
      {"(E10.2)", 0.375, "  0.38E+00"},
      // Inf and NaN
      {"(E13.6)", kNaN, "          NaN"},
      {"(E13.6)", kInf, "     Infinity"},
      {"(E13.6)", -kInf, "    -Infinity"},
      {"(E4.1)", -kInf, "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Format(c.spec).write(c.value), c.expected) << c.spec << " of " << c.value;
  }
}

TEST(FixedFormatWrite, Text) {
  EXPECT_EQ(Format("(A4,'|')").write("ab"), "  ab|");
  EXPECT_EQ(Format("(A2,'|')").write(std::string("abcd")), "ab|");
  EXPECT_EQ(Format("(A,'|')").write(std::string_view("abc")), "abc|");
  EXPECT_EQ(Format("(A,'|')").write(""), "|");
  EXPECT_EQ(Format("(A3,'|')").write(""), "   |");
  EXPECT_EQ(Format("(A3)").write('z'), "  z");
  char buffer[8] = "xy";
  const char* pointer = buffer;
  EXPECT_EQ(Format("(A,A)").write(buffer, pointer), "xyxy");
  EXPECT_EQ(Format("(2I3, A4, 1X, A1)").write(1, 2, "xy", "z"), "  1  2  xy z");
}

TEST(FixedFormatWrite, Literals) {
  EXPECT_EQ(Format("('it''s',1X,\"say \"\"hi\"\"\")").write(), "it's say \"hi\"");
  EXPECT_EQ(Format("(' DateSequence: Year .LE. BaseYear   MM/DD/YYYY=', I2.2,'/',I2.2,'/',I4)")
                .write(3, 7, 1999),
            " DateSequence: Year .LE. BaseYear   MM/DD/YYYY=03/07/1999");
  EXPECT_EQ(Format("(I2.2,'/',I2.2,'/',I4.4)").write(12, 31, 999), "12/31/0999");
  EXPECT_EQ(Format("('(a,b)',I2)").write(1), "(a,b) 1");
}

struct RecordCase {
  const char* spec;
  std::vector<int> values;
  const char* expected;
};

TEST(FixedFormatWrite, RecordsRepeatsAndReversion) {
  const RecordCase cases[] = {
      // output stops at the first data descriptor without a value, after literals
      {"(I3,'x')", {5}, "  5x"},
      {"('a',I3,'b',I3,'c')", {1}, "a  1b"},
      {"(I3,'abc')", {}, ""},
      {"('abc',I3)", {}, "abc"},
      {"(A)", {}, ""},
      {"()", {}, ""},
      // new records
      {"(I3,/,'abc',I3)", {5}, "  5\nabc"},
      {"(I2,/)", {1}, " 1\n"},
      {"(I2,//I2)", {1, 2}, " 1\n\n 2"},
      {"(I2,2/I2)", {1, 2}, " 1\n\n 2"},
      {"(1X,I3/1X,I3)", {1, 2}, "   1\n   2"},
      {"(I2,:,'x')", {1}, " 1"},
      {"(I2,:,'x')", {1, 2}, " 1x\n 2"},
      // groups and reversion to the last top-level group
      {"(2(I2,2(I1)))", {11, 2, 3, 44, 5, 6}, "11234456"},
      {"(I2,2(I1),(I3))", {11, 2, 3, 44, 5, 6}, "1123 44\n  5\n  6"},
      {"(I2,2(I1,I2),3X)", {11, 2, 3, 44, 5, 6, 7}, "112 3* 5\n6 7"},
      {"(2(1X,I3))", {1, 2, 3}, "   1   2\n   3"},
      {"('ab',I2)", {1, 2}, "ab 1\nab 2"},
      {"(3I2)", {1, 2, 3, 4, 5, 6, 7}, " 1 2 3\n 4 5 6\n 7"},
      {"3I2", {1, 2, 3, 4}, " 1 2 3\n 4"},
      {"3(I2)", {1, 2, 3, 4}, " 1 2 3\n 4"},
      // a format without data descriptors is not repeated for leftover values
      {"('abc')", {5}, "abc"},
      // positioning: no blanks of their own at the end of a record
      {"(I3,5X)", {1}, "  1"},
      {"(I3,5X,'|')", {1}, "  1     |"},
      {"(I3,TR4,I3)", {1, 2}, "  1      2"},
      {"(I3,T10,I3,TL5,I1)", {1, 2, 3}, "  1    3   2"},
      {"(I3,T2,'ab')", {123}, "1ab"},
      {"(T5,I3,T1,I2)", {123, 45}, "45  123"},
  };
  for (const auto& c : cases) {
    std::string out;
    const Format f(c.spec);
    const auto& v = c.values;
    switch (v.size()) {
      case 0: out = f.write(); break;
      case 1: out = f.write(v[0]); break;
      case 2: out = f.write(v[0], v[1]); break;
      case 3: out = f.write(v[0], v[1], v[2]); break;
      case 4: out = f.write(v[0], v[1], v[2], v[3]); break;
      case 6: out = f.write(v[0], v[1], v[2], v[3], v[4], v[5]); break;
      case 7: out = f.write(v[0], v[1], v[2], v[3], v[4], v[5], v[6]); break;
      default: FAIL() << "no call for " << v.size() << " values";
    }
    EXPECT_EQ(out, c.expected) << c.spec;
  }
}

TEST(FixedFormatWrite, MixedValuesAndRecords) {
  EXPECT_EQ(Format("(5X,3(F8.2,1X))").write(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0),
            "         1.00     2.00     3.00\n    4.00     5.00     6.00\n    7.00");
  EXPECT_EQ(Format("(I4,2F6.1)").write(1, 2.0, 3.0, 4, 5.0), "   1   2.0   3.0\n   4   5.0");
  EXPECT_EQ(Format("(I3,T10,I3,TL5,I1,T2,A1)").write(1, 2, 3, "q"), " q1    3   2");
  EXPECT_EQ(Format("(I5,T2,A)").write(12345, "x"), "1x345");
}

TEST(FixedFormatWrite, ConvertsBetweenIntegersAndReals) {
  // a real given to I is rounded to the nearest integer, halves away from zero
  EXPECT_EQ(Format("(3I4)").write(2.5, -2.5, 2.4f), "   3  -3   2");
  EXPECT_EQ(Format("(I4)").write(kNaN), "****");
  EXPECT_EQ(Format("(I4)").write(1e30), "****");
  // integers of any width given to F and E
  EXPECT_EQ(Format("(F8.2,E13.6)").write(3, 15000000000LL), "    3.00 0.150000E+11");
  EXPECT_EQ(Format("(I0,1X,I3)").write(std::numeric_limits<std::uint64_t>::max(),
                                         static_cast<std::int8_t>(-5)),
            "18446744073709551615  -5");
  EXPECT_EQ(Format("(I3)").write(static_cast<std::uint16_t>(65535)), "***");
  // texts given to numbers and numbers given to texts show as asterisks
  EXPECT_EQ(Format("(I4,F5.1,A3,A)").write("x", "y", 1, 2.0), "*************");
}

TEST(FixedFormatWrite, AppendStartsTheRecordAtTheEndOfTheText) {
  std::string out = "ab";
  Format("(I3,T1,'X')").append(out, 7);
  EXPECT_EQ(out, "abX 7");
  Format("(/I2)").append(out, 1);
  EXPECT_EQ(out, "abX 7\n 1");
}

// A record that cannot be added to the output for want of memory fails
// where it is written, with std::bad_alloc, which the programs turn into
// their "Out of memory"; it never ends the program. Run in a child whose
// memory is bounded, the output growing until an allocation fails.
TEST(FixedFormatWrite, AnAllocationFailureReachesTheWriter) {
  if (!testsupport::allocationfailurethrows()) GTEST_SKIP() << "this build's allocator ends the process instead";
  if (const std::string why = testsupport::unboundable(std::size_t{64} << 20); !why.empty()) GTEST_SKIP() << why;
  const testsupport::ChildOutcome o = testsupport::inchild(
      [] {
        static const Format f("(I4, 12F8.2)");
        std::string out;
        try {
          for (int32_t k = 0;; ++k) f.append(out, k, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f);
        } catch (const std::bad_alloc&) {
          return std::string("out of memory after ") + (out.size() > 1000 ? "many records" : "few records");
        }
      },
      std::size_t{64} << 20, 30);
  EXPECT_EQ(o.text, "out of memory after many records");
}

// ---------------------------------------------------------------------------

TEST(FixedFormatSpec, AcceptsFortranSpellings) {
  EXPECT_EQ(Format("i3, f 8 . 2 ,a").write(1, 2.0, "x"), "  1    2.00x");
  EXPECT_EQ(Format("(2I3A4,1XA1)").write(1, 2, "xy", "z"), "  1  2  xy z");
  EXPECT_EQ(Format("( 2 ( I2 ) )").write(1, 2, 3), " 1 2\n 3");
  EXPECT_EQ(Format("(X,I1,'a'/'b')").write(1), " 1a\nb");
  EXPECT_EQ(Format("").write(), "");
  EXPECT_EQ(Format("((I3))((I2))").write(1, 2, 3), "  1 2\n 3");
}

TEST(FixedFormatSpec, RejectsMalformedFormats) {
  const char* bad[] = {
      "(I3",     "I3)",       "(Q5)",       "(F8)",        "(F8.)",     "(E0.3)",
      "(E10.0)", "(E10.3E0)", "(A0)",       "('abc)",      "(3'x')",    "(0I3)",
      "(I3,,I3)", "(,I3)",    "(I3,)",      "(I4.5)",      "(T0)",      "(2T5)",
      "(3:)",    "(1P,F8.2)", "(I)",        "(3)",         "(F8.2.1)",  "(I99999)",
      "((((((((((((((((((I1))))))))))))))))))",
  };
  for (const char* spec : bad) {
    EXPECT_THROW(Format{spec}, std::invalid_argument) << spec;
  }
  try {
    Format f("(I3, Q5)");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "fixed format \"(I3, Q5)\": unknown edit descriptor at column 6");
  }
}

// ---------------------------------------------------------------------------

struct ReadIntCase {
  const char* record;
  bool ok;
  std::int64_t value;
};

TEST(FixedFormatRead, Integers) {
  const ReadIntCase cases[] = {
      {"1 2", true, 12},       {"", true, 0},           {"   ", true, 0},
      {" -12", true, -12},     {"- 1 2", true, -12},    {"+ 5", true, 5},
      {"2147483647", true, 2147483647},                 {"-2147483648", true, -2147483648LL},
      {"2147483648", false, 0}, {"99999999999", false, 0},
      {"  -", false, 0},       {"+", false, 0},         {"1.5", false, 0},
      {"1x", false, 0},        {"1e2", false, 0},       {"1-", false, 0},
  };
  const Format f("(I12)");
  for (const auto& c : cases) {
    std::int32_t v = -777;
    EXPECT_EQ(f.read(c.record, &v), c.ok) << '"' << c.record << '"';
    EXPECT_EQ(v, c.ok ? c.value : -777) << '"' << c.record << '"';
  }
  std::int64_t big = 0;
  EXPECT_TRUE(f.read("99999999999", &big));
  EXPECT_EQ(big, 99999999999);
  EXPECT_FALSE(Format("(I20)").read("9223372036854775808", &big));
  EXPECT_TRUE(Format("(I20)").read("-9223372036854775808", &big));
  EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
  std::int16_t small = 0;
  EXPECT_FALSE(Format("(I6)").read("32768", &small));
  EXPECT_TRUE(Format("(I6)").read("-32768", &small));
  EXPECT_EQ(small, -32768);
}

struct ReadRealCase {
  const char* spec;
  const char* record;
  bool ok;
  double value;
};

TEST(FixedFormatRead, Reals) {
  const ReadRealCase cases[] = {
      // implied decimals when the field has no point
      {"(F10.2)", "         1", true, 0.01},
      {"(F10.2)", "12", true, 0.12},
      {"(F10.2)", "1234", true, 12.34},
      {"(F10.6)", "         1", true, 0.000001},
      {"(F8.0)", "12", true, 12.0},
      {"(E8.3)", "15", true, 0.015},
      {"(F10.2)", ".5", true, 0.5},
      {"(F10.2)", "5.", true, 5.0},
      {"(F10.2)", "-1.5", true, -1.5},
      {"(F10.2)", "  1 . 5 ", true, 1.5},
      // exponent forms, with implied decimals applied to the digits
      {"(F10.2)", "1.5E+03", true, 1500.0},
      {"(F10.2)", " 1.5E+3 ", true, 1500.0},
      {"(F10.2)", "15e2", true, 15.0},
      {"(F10.2)", "15D03", true, 150.0},
      {"(F10.2)", "15+03", true, 150.0},
      {"(F10.2)", "15-03", true, 1.5e-4},
      {"(F10.2)", "1.5e 3", true, 1500.0},
      {"(F10.2)", "1.5 +3", true, 1500.0},
      {"(F10.2)", "1.5d-3", true, 1.5e-3},
      {"(F10.2)", "1.5q3", true, 1500.0},
      {"(F10.2)", "1E400", true, kInf},
      {"(F10.2)", "-1E400", true, -kInf},
      {"(F10.2)", "1E-400", true, 0.0},
      {"(F10.2)", "-INF", true, -kInf},
      {"(F10.2)", "Infinity", true, kInf},
      // no mantissa digits: zero, negative unless the sign stands alone
      {"(F10.2)", "", true, 0.0},
      {"(F10.2)", ".", true, 0.0},
      {"(F10.2)", "-.", true, -0.0},
      {"(F10.2)", "-", true, 0.0},
      {"(F10.2)", "+", true, 0.0},
      {"(F10.2)", "E5", true, 0.0},
      {"(F10.2)", "-E5", true, -0.0},
      {"(F10.2)", "-0", true, -0.0},
      // not a number
      {"(F10.2)", "1.5x", false, 0},
      {"(F10.2)", "1,5", false, 0},
      {"(F10.2)", "1.5E", false, 0},
      {"(F10.2)", "1.5E+", false, 0},
      {"(F10.2)", "E", false, 0},
      {"(F10.2)", "1.5e+3e", false, 0},
      {"(F10.2)", "1.5-", false, 0},
      {"(F10.2)", "1.5+3.", false, 0},
      {"(F10.2)", "1..5", false, 0},
      {"(F10.2)", "1+-3", false, 0},
      {"(F10.2)", "infinite", false, 0},
  };
  for (const auto& c : cases) {
    double v = -777;
    EXPECT_EQ(Format(c.spec).read(c.record, &v), c.ok) << c.spec << " \"" << c.record << '"';
    EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(c.ok ? c.value : -777.0))
        << c.spec << " \"" << c.record << "\" gave " << v;
  }
  double v = 0;
  EXPECT_TRUE(Format("(F8.2)").read("NaN", &v));
  EXPECT_TRUE(std::isnan(v));
}

TEST(FixedFormatRead, TwoLeadingSignsAreNoNumber) {
  // A Fortran reader refuses them; taking the second sign for an exponent
  // would read "--150000" as zero.
  const char* const records[] = {"--150000", "+-5", "-+1.5", " - -2", "--", "++1E3", "-+.5"};
  const char* const specs[] = {"(F10.2)", "(E13.6)", "(F8.0)", "(I10)"};
  for (const char* spec : specs) {
    for (const char* record : records) {
      double v = -777;
      int32_t i = -777;
      const bool integer = spec[1] == 'I';
      EXPECT_FALSE(integer ? Format(spec).read(record, &i) : Format(spec).read(record, &v))
          << spec << " \"" << record << '"';
      EXPECT_EQ(v, -777);
      EXPECT_EQ(i, -777);
    }
  }
  // One sign and an exponent sign remain a number.
  double v = 0;
  EXPECT_TRUE(Format("(F10.2)").read("-15-03", &v));
  EXPECT_EQ(v, -1.5e-4);
}

TEST(FixedFormatRead, FloatTargetsGetTheNearestFloat) {
  float f = 0;
  EXPECT_TRUE(Format("(F8.0)").read("0.1", &f));
  EXPECT_EQ(f, 0.1f);
  EXPECT_TRUE(Format("(F8.1)").read("1", &f));
  EXPECT_EQ(f, 0.1f);
  EXPECT_TRUE(Format("(E8.3)").read("15", &f));
  EXPECT_EQ(f, 0.015f);
  // just above the midpoint of 1 and the next float: rounding through double
  // would land on the midpoint and then on 1
  EXPECT_TRUE(Format("(F22.0)").read("1.0000000596046447755", &f));
  EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
  EXPECT_TRUE(Format("(F8.0)").read("1e39", &f));
  EXPECT_EQ(f, std::numeric_limits<float>::infinity());
  EXPECT_TRUE(Format("(F8.0)").read("-1e-50", &f));
  EXPECT_TRUE(f == 0.0f && std::signbit(f));
  // an I field into a real target
  double d = 0;
  EXPECT_TRUE(Format("(I5)").read("  -42", &d));
  EXPECT_EQ(d, -42.0);
}

TEST(FixedFormatRead, Text) {
  std::string a;
  std::string b;
  EXPECT_TRUE(Format("(A5)").read("ab", &a));
  EXPECT_EQ(a, "ab   ");
  EXPECT_TRUE(Format("(2X,A3,A)").read("abcdefg", &a, &b));
  EXPECT_EQ(a, "cde");
  EXPECT_EQ(b, "fg");
  EXPECT_TRUE(Format("(A3,A)").read(" x", &a, &b));
  EXPECT_EQ(a, " x ");
  EXPECT_EQ(b, "");
  std::int32_t n = -1;
  EXPECT_TRUE(Format("(A,I2)").read("abc", &a, &n));  // A takes the rest: I2 reads blanks
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(n, 0);
}

TEST(FixedFormatRead, Records) {
  // a typical data line, with a short record padded with blanks
  static const Format line("(I4, 1X, 3F8.2, A4)");
  std::int32_t year = 0;
  double x[3] = {};
  std::string tag;
  EXPECT_TRUE(line.read("1999    1.25   -2.5      300", &year, &x[0], &x[1], &x[2], &tag));
  EXPECT_EQ(year, 1999);
  EXPECT_EQ(x[0], 1.25);
  EXPECT_EQ(x[1], -2.5);
  EXPECT_EQ(x[2], 3.0);
  EXPECT_EQ(tag, "    ");

  // literals skip their width; T and TL move within the record
  std::int32_t m = 0;
  std::int32_t d = 0;
  std::int32_t y = 0;
  EXPECT_TRUE(Format("(I2.2,'/',I2.2,'/',I4)").read("03/07/1999", &m, &d, &y));
  EXPECT_EQ(m * 1000000 + d * 10000 + y, 3071999);
  EXPECT_TRUE(Format("(T7,I4,TL10,I2,TR1,I2)").read("03/07/1999", &y, &m, &d));
  EXPECT_EQ(m * 1000000 + d * 10000 + y, 3071999);

  // reading stops after the last target; no target is fine
  EXPECT_TRUE(Format("(I2,I2,/,I2)").read(" 1", &m));
  EXPECT_TRUE(Format("(I2)").read("xx"));

  // "/" and reversion need further records
  const std::string_view two[] = {" 1 2", " 3 4"};
  std::int32_t v[4] = {};
  EXPECT_FALSE(Format("(2I2)").read(two[0], &v[0], &v[1], &v[2]));
  EXPECT_TRUE(Format("(2I2)").read(two, &v[0], &v[1], &v[2], &v[3]));
  EXPECT_EQ(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], 1234);
  EXPECT_TRUE(Format("(I2/I2)").read(two, &v[0], &v[1]));
  EXPECT_EQ(v[0] * 10 + v[1], 13);
  EXPECT_FALSE(Format("(I2,2/I2)").read(two, &v[0], &v[1]));
  EXPECT_FALSE(Format("(I2)").read(std::span<const std::string_view>(), &v[0]));

  // a failure keeps the targets stored before it
  v[0] = v[1] = v[2] = 0;
  EXPECT_FALSE(Format("(3I2)").read(" 5 x 7", &v[0], &v[1], &v[2]));
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[2], 0);
}

TEST(FixedFormatRead, RefusesMismatchedTargets) {
  std::int32_t i = 0;
  double x = 0;
  std::string s;
  EXPECT_FALSE(Format("(F5.1)").read("  1.0", &i));
  EXPECT_FALSE(Format("(I5)").read("    1", &s));
  EXPECT_FALSE(Format("(A5)").read("    1", &x));
  EXPECT_FALSE(Format("(I0)").read("1", &i));
  EXPECT_FALSE(Format("(F0.2)").read("1", &x));
}

}  // namespace
