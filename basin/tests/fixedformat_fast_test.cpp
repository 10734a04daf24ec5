// The formatter's fast paths against its general interpreter: every value
// written through a format's flat plan, and every field read by the quick
// conversion, gives the same bytes and the same bits as the interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "basin/fixedformat.h"

namespace {

using basin::ff::Format;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Values where the quick digits could go wrong: exact ties of the rounding
// (in binary), values that round up into a new digit, negative zero and
// negative values that round to zero, the missing-value markers, numbers
// too wide for the fields, too large for the quick digits, tiny, Inf, NaN.
std::vector<double> edgevalues() {
  std::vector<double> v{0.0,       -0.0,        0.125,      -0.125,    0.375,     2.5,      -2.5,
                        0.5,       1.5,         0.005,      0.0049999, -0.004,    -0.005,   9.995,
                        99.995,    999.9999,    9999.9995,  99999.995, 1.0e7,     -1.0e7,   12345678.0,
                        1.0e10,    -1.0e10,     1.0e15,     4.5e15,    9.0e15,    1.0e16,   1.0e300,
                        -1.0e300,  1.0e-300,    -1.0e-300,  5e-324,    kInf,      -kInf,    kNaN,
                        -9999.9,   -9999.99,    -999.999,   0.05,      0.95,      1.0 / 3,  2.0 / 3,
                        0.45,      100.0,       -100.0,     0.999,     -0.999,    1e-5,     0.0000005};
  // The float values that the tables write.
  for (const float f : {-9999.9f, 0.005f, 0.015f, 0.025f, 1.005f, 2.675f, 12.345f, -0.0049f, 0.1f, 0.7f,
                        99.995f, 3.14159f, 1.0e-6f, 123456.79f, -0.0f, 33.335f}) {
    v.push_back(f);
  }
  // Halves at every scale of the decimals used: k + 0.5 units of the last place.
  for (int d = 0; d <= 5; ++d) {
    for (int k : {0, 1, 2, 7, 12, 99, 1234}) {
      v.push_back((k + 0.5) / std::pow(10.0, d));
      v.push_back(-(k + 0.5) / std::pow(10.0, d));
    }
  }
  std::mt19937_64 rng(20260101);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-8, 9);
  for (int i = 0; i < 4000; ++i) {
    const double x = mant(rng) * std::pow(10.0, expo(rng));
    v.push_back(x);
    v.push_back(static_cast<float>(x));
  }
  // Values on the grid of the decimals, where rounding decides on the last bit.
  std::uniform_int_distribution<int> units(-200000, 200000);
  for (int i = 0; i < 2000; ++i) {
    const int u = units(rng);
    v.push_back(u / 100.0);
    v.push_back(u / 1000.0 + 0.0005);
    v.push_back(static_cast<float>(u / 1000.0 + 0.0005));
  }
  return v;
}

TEST(FixedFormatFastPath, RealsAsTheInterpreterWritesThem) {
  const std::vector<double> values = edgevalues();
  for (const char* spec : {"(F8.2)", "(F8.3)", "(F8.0)", "(F7.3)", "(F8.5)", "(F3.2)", "(F4.1)", "(F2.0)",
                           "(F1.0)", "(F0.2)", "(F0.0)", "(F0.5)", "(F12.4)", "(F20.15)", "(F30.15)",
                           "(F9.0)", "(5X, F6.1)", "(F8.2, :, ' tail')"}) {
    const Format f(spec);
    ASSERT_TRUE(f.has_plan()) << spec;
    for (const double x : values) {
      EXPECT_EQ(f.write(x), f.write_interpreted(x)) << spec << " of " << x;
      const auto xf = static_cast<float>(x);
      EXPECT_EQ(f.write(xf), f.write_interpreted(xf)) << spec << " of float " << xf;
    }
  }
}

// A row of fields written at once: the bytes of the fields one by one, the
// values not shown replaced, after what the string held; any format.
TEST(FixedFormatFastPath, ARowOfFieldsAsTheFieldsOneByOne) {
  std::vector<float> row;
  for (const double x : edgevalues()) row.push_back(static_cast<float>(x));
  const auto shown = [](float x) { return x > -999.998f && x < 9999.999f; };
  for (const char* spec : {"(F8.3)", "(F8.0)", "(F8.2)", "(F3.2)", "(F20.15)", "(F30.15)", "(I8)"}) {
    const Format f(spec);
    const std::string other(f.write(1.0f).size(), '-');
    std::string expected = "head";
    for (const float x : row) {
      if (shown(x)) {
        expected += f.write_interpreted(x);
      } else {
        expected += other;
      }
    }
    std::string got = "head";
    f.append_each(got, row, shown, other);
    EXPECT_EQ(got, expected) << spec;
  }
}

// Rows of floats in eight-column fields, whose digits are made a field at
// a time from the float's exact decimal value: every value of the row as the
// interpreter writes it alone, at the edges of what fits (seven digits, six
// with a minus), on exact ties of the last decimal, for every whole part the
// fields can hold, for negative zero, overflow and the values not shown.
TEST(FixedFormatFastPath, RowsOfFloatsAtTheEdgesOfTheirFields) {
  const float missing = -999.999f;  // not shown: the row's marker instead
  std::vector<float> row{0.0f, -0.0f, 1e-30f, -1e-30f, 1e-45f, -1e-45f, std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                         1e30f, -1e30f, missing, -9999.99f, 99999.99f, -99999.99f};
  // Around the largest values that fit with d decimals, with and without a
  // minus, and around the halves of the last decimal near zero.
  const auto around = [&](float x) {
    float up = x;
    float down = x;
    for (int k = 0; k < 4; ++k) {
      row.push_back(up);
      row.push_back(-up);
      row.push_back(down);
      row.push_back(-down);
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
      down = std::nextafter(down, 0.0f);
    }
  };
  for (const double unit : {1.0, 0.01, 0.001}) {
    around(static_cast<float>(1e7 * unit - unit / 2));
    around(static_cast<float>(1e6 * unit - unit / 2));
    around(static_cast<float>(unit / 2));
    around(static_cast<float>(unit * 1.5));
  }
  // Exact ties of the last decimal: odd multiples of 1/2, 1/8 and 1/16.
  for (int k = -4001; k <= 4001; k += 2) {
    row.push_back(static_cast<float>(k) / 2.0f);
    row.push_back(static_cast<float>(k) / 8.0f);
    row.push_back(static_cast<float>(k) / 16.0f);
    row.push_back(static_cast<float>(k) / 16.0f + 1234.0f);
  }
  // Every whole part of four digits, every decimal of three.
  for (int h = 0; h < 10000; ++h) {
    row.push_back(static_cast<float>(h) + 0.25f);
    row.push_back(-static_cast<float>(h) - static_cast<float>(h % 1000) / 1000.0f);
  }
  // Floats of every size that the fields hold and more, both signs.
  std::mt19937 rng(56);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> expo(-5, 8);
  for (int i = 0; i < 20000; ++i) {
    const auto x = static_cast<float>(mant(rng) * std::pow(10.0, expo(rng)));
    row.push_back(i % 2 == 0 ? x : -x);
  }
  const auto shown = [missing](float x) { return x != missing; };
  for (const char* spec : {"(F8.3)", "(F8.2)", "(F8.0)"}) {
    const Format f(spec);
    const std::string other = "  ------";
    std::string expected = "head";
    for (const float x : row) expected += shown(x) ? f.write_interpreted(x) : other;
    std::string got = "head";
    f.append_each(got, row, shown, other);
    ASSERT_EQ(got.size(), expected.size()) << spec;
    for (std::size_t k = 0; k < row.size(); ++k) {
      const std::size_t at = 4 + 8 * k;
      ASSERT_EQ(got.substr(at, 8), expected.substr(at, 8)) << spec << " of " << row[k];
    }
  }
}

TEST(FixedFormatFastPath, IntegersAsTheInterpreterWritesThem) {
  std::vector<int64_t> values{0,    1,     -1,     9,          10,         -9,         -10,       99,
                              100,  -99,   -100,   999,        1000,       9999,       10000,     -999,
                              -1000, 12345, 1999, 2026,      INT32_MAX,  INT32_MIN,  INT64_MAX, INT64_MIN};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<int32_t>(rng()) >> (rng() % 31));
  for (const char* spec : {"(I4)", "(I2)", "(I1)", "(I8)", "(I3.3)", "(I4.4)", "(I2.2)", "(I5.3)", "(I20)",
                           "(I0)", "(I3.0)", "(I5, '-', I2)", "(3I10)"}) {
    const Format f(spec);
    ASSERT_TRUE(f.has_plan()) << spec;
    for (const int64_t k : values) {
      if (std::string(spec) == "(I5, '-', I2)") {
        EXPECT_EQ(f.write(k, k % 100), f.write_interpreted(k, k % 100)) << spec << " of " << k;
      } else if (std::string(spec) == "(3I10)") {
        EXPECT_EQ(f.write(k, -k / 3, k / 7), f.write_interpreted(k, -k / 3, k / 7)) << spec << " of " << k;
      } else {
        EXPECT_EQ(f.write(k), f.write_interpreted(k)) << spec << " of " << k;
        EXPECT_EQ(f.write(static_cast<uint64_t>(k)), f.write_interpreted(static_cast<uint64_t>(k)))
            << spec << " of " << static_cast<uint64_t>(k);
      }
    }
  }
}

// Records of the tables: literals, repeated groups, texts, blanks of nX
// (also before a text of no characters, which writes nothing), ':' and the
// cases the plan leaves to the interpreter (fewer or more values than
// fields, formats with a new record or T).
TEST(FixedFormatFastPath, RecordsAsTheInterpreterWritesThem) {
  struct Case {
    const char* spec;
    bool planned;
  };
  const Case cases[] = {{"(9F8.2)", true},
                        {"(A, 9(5X, I2, '%'))", true},
                        {"(I4, A1, I2, A1, I2)", true},
                        {"(I4.4, '-', I2.2, '-', I2.2)", true},
                        {"(I5, F7.3, F8.2, F8.5)", true},
                        {"('Outlooks start on ', A3, I3, ',', I5)", true},
                        {"(3X, A, 2X, '', A, 4X)", true},
                        {"(2X, A, :, 'x')", true},
                        {"(E13.6E2, F8.2)", true},
                        {"(F8.2, /, F8.2)", false},
                        {"(T5, F8.2, TL3, I2)", false}};
  for (const Case& c : cases) {
    const Format f(c.spec);
    EXPECT_EQ(f.has_plan(), c.planned) << c.spec;
  }
  const auto same = [](const Format& f, const auto&... v) {
    EXPECT_EQ(f.write(v...), f.write_interpreted(v...));
    std::string a = "prefix";
    f.append(a, v...);
    EXPECT_EQ(a, "prefix" + f.write_interpreted(v...));
  };
  same(Format("(9F8.2)"), 1.0f, -2.5f, 0.125f, -0.0f, 1e9f, 3.14159f, -9999.9f, kNaN, 0.005);
  same(Format("(9F8.2)"), 1.0f, 2.0f);                                   // fewer values
  same(Format("(9F8.2)"), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11.5, 12.25);  // reversion
  same(Format("(A, 9(5X, I2, '%'))"), "YYYY/MM/DD", 5, 10, 20, 30, 50, 70, 80, 90, 95);
  same(Format("(A, 9(5X, I2, '%'))"), "YYYY", 5, 10, 200, -30, 50, 70, 80, 90, 95);
  same(Format("(I4, A1, I2, A1, I2)"), 2026, '/', 12, '-', 4);
  same(Format("(I4.4, '-', I2.2, '-', I2.2)"), 26, 1, 31);
  same(Format("(I5, F7.3, F8.2, F8.5)"), 1931, 0.0111111f, 123.456f, 0.95f);
  same(Format("('Outlooks start on ', A3, I3, ',', I5)"), "Jun", 1, 2020);
  same(Format("(3X, A, 2X, '', A, 4X)"), "", "");
  same(Format("(3X, A, 2X, '', A, 4X)"), "ab", "");
  same(Format("(3X, A, 2X, '', A, 4X)"), "", "cd");
  same(Format("(2X, A, :, 'x')"), "ab");
  same(Format("(2X, A, :, 'x')"), "ab", "cd");
  same(Format("(E13.6E2, F8.2)"), 1.5e10, 2.0);
  // A real given to I and a text given to a number: the interpreter's own routine.
  same(Format("(F8.2, I3)"), "text", 2.5);
  same(Format("(I4)"), 2.5);
  same(Format("(I3.3)"), -7.5f);
  same(Format("(I4)"), "ab");
  same(Format("(F8.2, /, F8.2)"), 1.0, 2.0);
  same(Format("(T5, F8.2, TL3, I2)"), 1.0, 2);
}

// Fields as the tables' readers see them, and the cases the quick
// conversion must leave alone.
std::vector<std::string> readfields() {
  std::vector<std::string> v{"        ", "       0", "    -0.0", "      -0", "       -", "       .",
                             "      +.", "   -.5  ", "  1 2. 3", "  12.345", " -12.345", "    1234",
                             "   -1234", "1.5E3   ", "   1e-3 ", "  +1.25 ", "--1.0   ", "1.2.3   ",
                             "  12a   ", " Inf    ", "  NaN   ", "16777216", "16777217", "16777218",
                             "33554433", "9007199254740993", "0.1", ".1", "0.3", "3.4028236e38",
                             "12345678901234567890", "00000000000000000000001.5", "0.00000000001",
                             "-9999.90", "-9999.9", "  175.44", "   0.005", "1+5", "1-5", "  1.0D2"};
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> len(1, 12);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> pick(0, 19);
  for (int i = 0; i < 20000; ++i) {
    std::string s;
    const int n = len(rng);
    for (int k = 0; k < n; ++k) {
      const int p = pick(rng);
      if (p == 0 && s.find('.') == std::string::npos) {
        s += '.';
      } else if (p == 1) {
        s += ' ';
      } else if (p == 2 && k == 0) {
        s += '-';
      } else {
        s += static_cast<char>('0' + digit(rng));
      }
    }
    v.push_back(s);
  }
  return v;
}

template <class T>
bool samebits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FixedFormatFastPath, RealsReadAsTheInterpreterReadsThem) {
  for (const char* spec : {"(F8.2)", "(F9.0)", "(F10.6)", "(F30.0)", "(F30.12)", "(F8.25)", "(E12.4)"}) {
    const Format f(spec);
    for (const std::string& field : readfields()) {
      float a = 7.0f;
      float b = 7.0f;
      EXPECT_EQ(f.read(field, &a), f.read_interpreted(field, &b)) << spec << " [" << field << "]";
      EXPECT_TRUE(samebits(a, b)) << spec << " [" << field << "] " << a << " " << b;
      double c = 7.0;
      double d = 7.0;
      EXPECT_EQ(f.read(field, &c), f.read_interpreted(field, &d)) << spec << " [" << field << "]";
      EXPECT_TRUE(samebits(c, d)) << spec << " [" << field << "] " << c << " " << d;
    }
  }
  // A record of the lake-level files.
  const Format day("(F8.2, 3F9.0)");
  float v[4] = {};
  float w[4] = {};
  const std::string rec = std::string("  183.41") + "    2075." + "   -1979." + "      12.";
  ASSERT_TRUE(day.read(rec, &v[0], &v[1], &v[2], &v[3]));
  ASSERT_TRUE(day.read_interpreted(rec, &w[0], &w[1], &w[2], &w[3]));
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(samebits(v[k], w[k])) << k;
  EXPECT_EQ(v[0], 183.41f);
  EXPECT_EQ(v[2], -1979.0f);
}

}  // namespace
