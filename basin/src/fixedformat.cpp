// Fixed-width formatting: compiling formats, writing and reading records.
#include "basin/fixedformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <utility>

#include "basin/vorneutil_text.h"

namespace basin::ff {

using detail::Op;
using detail::Step;
using detail::Target;
using detail::Value;

namespace {

constexpr int kMaxDepth = 16;           // nesting of parenthesised groups
constexpr int kMaxCount = 32767;        // repeat counts, A widths, X and T columns
constexpr int kMaxNumericWidth = 255;   // w, d and m of I, F and E
constexpr int kMaxExponentDigits = 9;   // e of Ew.dEe
// Room for the longest fixed-point text: sign, 309 integer digits, point, d.
constexpr std::size_t kNumberBuffer = 2 * kMaxNumericWidth + 320;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_data(Op::Kind k) {
  return k == Op::Kind::Int || k == Op::Kind::Fixed || k == Op::Kind::Exp || k == Op::Kind::Text;
}

// ---------------------------------------------------------------------------
// Compiling

class Parser {
 public:
  Parser(std::string_view spec, std::vector<Op>& ops, std::string& literals)
      : s_(spec), ops_(ops), lits_(literals) {}

  void run() {
    list(0);
    if (at_end()) return;
    fail("unbalanced ')'");
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::invalid_argument("fixed format \"" + std::string(s_) + "\": " + what +
                                " at column " + std::to_string(i_ + 1));
  }

  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool at_end() {
    skip_blanks();
    return i_ >= s_.size();
  }
  char peek() {
    skip_blanks();
    return i_ < s_.size() ? vorneutil::capchar(s_[i_]) : '\0';
  }

  // An unsigned number (blanks between its digits are ignored); -1 when none.
  int number(int limit) {
    if (!is_digit(peek())) return -1;
    long v = 0;
    while (is_digit(peek())) {
      v = v * 10 + (s_[i_] - '0');
      if (v > limit) fail("number too large");
      ++i_;
    }
    return static_cast<int>(v);
  }

  int required(int limit, const char* what) {
    const int v = number(limit);
    if (v < 0) fail(what);
    return v;
  }

  void push(Op op) { ops_.push_back(op); }

  // A numeric descriptor's letter passed, its kind and its width.
  void numeric(Op& op, Op::Kind kind) {
    ++i_;
    op.kind = kind;
    op.w = required(kMaxNumericWidth, "width expected");
  }

  // The number after the '.' that must come next (what: its name).
  int decimals(const char* what) {
    if (peek() != '.') fail("'.' expected");
    ++i_;
    return required(kMaxNumericWidth, what);
  }

  void list(int depth) {
    bool any = false;
    bool comma = false;
    for (;;) {
      const char c = peek();
      if (c == '\0' || c == ')') {
        if (comma) fail("descriptor expected after ','");
        if (c == '\0' && depth > 0) fail("missing ')'");
        return;
      }
      if (c == ',') {
        if (!any || comma) fail("misplaced ','");
        comma = true;
        ++i_;
        continue;
      }
      item(depth);
      any = true;
      comma = false;
    }
  }

  void item(int depth) {
    const std::size_t start = i_;
    const int n = number(kMaxCount);
    if (n == 0) fail("zero count");
    const auto repeat = static_cast<std::uint16_t>(n < 0 ? 1 : n);
    const char c = peek();
    Op op{};
    op.repeat = repeat;
    switch (c) {
      case '(': {
        if (depth + 1 >= kMaxDepth) fail("groups nested too deeply");
        ++i_;
        const auto begin = static_cast<std::uint32_t>(ops_.size());
        op.kind = Op::Kind::GroupBegin;
        op.w = repeat;
        op.repeat = 1;
        push(op);
        list(depth + 1);
        if (peek() != ')') fail("missing ')'");
        ++i_;
        Op end{};
        end.kind = Op::Kind::GroupEnd;
        end.link = begin;
        ops_[begin].link = static_cast<std::uint32_t>(ops_.size());
        push(end);
        return;
      }
      case 'I':
        numeric(op, Op::Kind::Int);
        op.d = 1;
        if (peek() == '.') {
          ++i_;
          op.d = required(kMaxNumericWidth, "minimum digits expected");
          if (op.w > 0 && op.d > op.w) fail("minimum digits exceed the width");
        }
        push(op);
        return;
      case 'F':
        numeric(op, Op::Kind::Fixed);
        op.d = decimals("decimals expected");
        push(op);
        return;
      case 'E':
        numeric(op, Op::Kind::Exp);
        if (op.w == 0) fail("zero width");
        op.d = decimals("decimals expected");
        if (op.d == 0) fail("zero decimals");
        if (peek() == 'E') {
          ++i_;
          op.e = required(kMaxExponentDigits, "exponent digits expected");
          if (op.e == 0) fail("zero exponent digits");
        }
        push(op);
        return;
      case 'A':
        ++i_;
        op.kind = Op::Kind::Text;
        op.w = number(kMaxCount);
        if (op.w == 0) fail("zero width");
        if (op.w < 0) op.w = 0;
        push(op);
        return;
      case 'X':
        ++i_;
        op.kind = Op::Kind::Skip;
        op.w = repeat;
        op.repeat = 1;
        push(op);
        return;
      case 'T': {
        if (n >= 0) fail("count before T");
        ++i_;
        const char t = peek();
        if (t == 'L' || t == 'R') ++i_;
        const int col = required(kMaxCount, "column expected");
        if (col == 0) fail("zero column");
        op.kind = t == 'L' ? Op::Kind::Back : t == 'R' ? Op::Kind::Skip : Op::Kind::Column;
        op.w = op.kind == Op::Kind::Column ? col - 1 : col;
        push(op);
        return;
      }
      case '\'':
      case '"': {
        if (n >= 0) fail("count before a literal");
        const char q = s_[i_++];
        op.kind = Op::Kind::Literal;
        op.link = static_cast<std::uint32_t>(lits_.size());
        for (;;) {
          if (i_ >= s_.size()) {
            i_ = start;
            fail("unterminated literal");
          }
          const char ch = s_[i_++];
          if (ch == q) {
            if (i_ < s_.size() && s_[i_] == q) {
              ++i_;
            } else {
              break;
            }
          }
          lits_.push_back(ch);
        }
        op.length = static_cast<std::uint32_t>(lits_.size() - op.link);
        push(op);
        return;
      }
      case '/':
        ++i_;
        op.kind = Op::Kind::Slash;
        push(op);
        return;
      case ':':
        if (n >= 0) fail("count before ':'");
        ++i_;
        op.kind = Op::Kind::Colon;
        push(op);
        return;
      default:
        fail(n >= 0 ? "descriptor expected after the count" : "unknown edit descriptor");
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  std::vector<Op>& ops_;
  std::string& lits_;
};

// ---------------------------------------------------------------------------
// Writing

// The w columns of the current record at pos, blank-filling any gap; pos moves past them.
char* place(std::string& out, std::size_t rec, std::size_t& pos, std::size_t w) {
  const std::size_t need = rec + pos + w;
  if (out.size() < need) out.resize(need, ' ');
  char* p = out.data() + rec + pos;
  pos += w;
  return p;
}

void put_stars(std::string& out, std::size_t rec, std::size_t& pos, int w) {
  const std::size_t n = w > 0 ? static_cast<std::size_t>(w) : 1;
  std::memset(place(out, rec, pos, n), '*', n);
}

// text right-justified in w columns (w = 0: its own width); asterisks when it does not fit.
void put_right(std::string& out, std::size_t rec, std::size_t& pos, int w, const char* text,
               std::size_t len) {
  if (w == 0) {
    std::memcpy(place(out, rec, pos, len), text, len);
    return;
  }
  const auto width = static_cast<std::size_t>(w);
  if (len > width) return put_stars(out, rec, pos, w);
  char* p = place(out, rec, pos, width);
  std::memset(p, ' ', width - len);
  std::memcpy(p + (width - len), text, len);
}

void put_int(std::string& out, std::size_t rec, std::size_t& pos, int w, int m, bool neg,
             std::uint64_t mag) {
  char buf[24 + kMaxNumericWidth];
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, mag);
  std::size_t nd = static_cast<std::size_t>(r.ptr - digits);
  if (mag == 0 && m == 0) nd = 0;
  const std::size_t zeros = static_cast<std::size_t>(m) > nd ? static_cast<std::size_t>(m) - nd : 0;
  char* p = buf;
  if (neg) *p++ = '-';
  std::memset(p, '0', zeros);
  p += zeros;
  std::memcpy(p, digits, nd);
  p += nd;
  std::size_t len = static_cast<std::size_t>(p - buf);
  if (len == 0) buf[len++] = ' ';  // I0.0 of zero: one blank
  put_right(out, rec, pos, w, buf, len);
}

// Inf and NaN as gfortran writes them in an F or E field.
void put_special(std::string& out, std::size_t rec, std::size_t& pos, int w, double x) {
  std::string_view t;
  if (std::isnan(x)) {
    t = "NaN";
  } else if (x > 0) {
    t = (w == 0 || w < 8) ? "Inf" : "Infinity";
  } else {
    t = (w == 0 || w < 9) ? "-Inf" : "-Infinity";
  }
  put_right(out, rec, pos, w, t.data(), t.size());
}

// body (without sign) right-justified with its sign; a leading "0" of body may be
// dropped when the field is too narrow for it (always for w = 0).
void put_number(std::string& out, std::size_t rec, std::size_t& pos, int w, bool neg,
                const char* body, std::size_t len, bool zero_optional) {
  const std::size_t full = len + (neg ? 1 : 0);
  bool drop = false;
  std::size_t width = static_cast<std::size_t>(w);
  if (w == 0) {
    drop = zero_optional;
    width = full - (drop ? 1 : 0);
  } else if (full > width) {
    if (!zero_optional || full - 1 > width) return put_stars(out, rec, pos, w);
    drop = true;
  }
  char* p = place(out, rec, pos, width);
  const std::size_t used = full - (drop ? 1 : 0);
  std::memset(p, ' ', width - used);
  p += width - used;
  if (neg) *p++ = '-';
  std::memcpy(p, body + (drop ? 1 : 0), len - (drop ? 1 : 0));
}

// |x| with d decimals, correctly rounded, when a double product decides it.
// With 10^d exact and the product below 2^52, every tie k + 0.5 is a double,
// so the rounded product lies on the same side of a tie as the exact one or
// on the tie itself; only that last case needs the exact digits.
// Returns the length written to buf (no point when d = 0), or 0.
std::size_t fixed_quick(char* buf, double a, int d) {
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (d < 0 || d > 15) return 0;
  const double scaled = a * kPow10[d];
  if (!(scaled < 4503599627370496.0)) return 0;
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double frac = scaled - static_cast<double>(whole);  // exact
  if (frac == 0.5) return 0;
  const std::uint64_t n = whole + (frac > 0.5 ? 1 : 0);
  char digits[24];
  const auto du = static_cast<std::size_t>(d);
  std::size_t nd = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
  char* p = buf;
  if (nd <= du) {  // 0.00ddd
    *p++ = '0';
    if (d > 0) *p++ = '.';
    std::memset(p, '0', du - nd);
    p += du - nd;
    std::memcpy(p, digits, nd);
    return static_cast<std::size_t>(p + nd - buf);
  }
  std::memcpy(p, digits, nd - du);
  p += nd - du;
  if (d > 0) {
    *p++ = '.';
    std::memcpy(p, digits + (nd - du), du);
    p += du;
  }
  return static_cast<std::size_t>(p - buf);
}

void put_fixed(std::string& out, std::size_t rec, std::size_t& pos, int w, int d, double x) {
  if (!std::isfinite(x)) return put_special(out, rec, pos, w, x);
  char buf[kNumberBuffer];
  std::size_t len = fixed_quick(buf, std::fabs(x), d);
  if (len == 0) {
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::fixed, d);
    if (r.ec != std::errc()) return put_stars(out, rec, pos, w);
    len = static_cast<std::size_t>(r.ptr - buf);
  }
  if (d == 0) buf[len++] = '.';  // the point stays
  put_number(out, rec, pos, w, std::signbit(x), buf, len, d > 0 && buf[0] == '0');
}

// ---------------------------------------------------------------------------
// Quick digits of the flat plan: the same bytes as put_int and put_fixed for
// the fields they take (Iw.m and Fw.d with 0 < w <= kQuickWidth), made in a
// record buffer that goes to out in one piece; false leaves the field to the
// general routine.

constexpr double kQuickPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kQuickMaxDecimals = 15;
constexpr int kQuickWidth = 32;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr char kBlanks[kQuickWidth + 1] = "                                ";

// The count lowest decimal digits of n, written backwards from p; n keeps the
// rest. (In the width of n's type: 32-bit division by constants is cheaper.)
template <class U>
[[gnu::always_inline]] inline char* quick_digits(char* p, U& n, int count) {
  for (; count >= 2; count -= 2) {
    const auto r = static_cast<std::size_t>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (count == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return p;
}

// Every digit of n (one "0" for zero), written backwards from p.
template <class U>
[[gnu::always_inline]] inline char* quick_number(char* p, U n) {
  while (n >= 100) {
    const auto r = static_cast<std::size_t>(n % 100);
    n /= 100;
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * r, 2);
  }
  if (n >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * static_cast<std::size_t>(n), 2);
  } else {
    *--p = static_cast<char>('0' + n);
  }
  return p;
}

// d decimals, the point and the whole part of n, written backwards from p;
// whether the whole part is 0.
template <class U>
[[gnu::always_inline]] inline char* quick_decimal(char* p, U n, int d, bool& zero) {
  p = quick_digits(p, n, d);
  *--p = '.';
  zero = n == 0;
  return quick_number(p, n);
}

// A record being made for out: fields, literals and blanks gathered in a
// buffer and appended to out in one piece by flush, which the writer calls
// when it is done. Appending can fail (std::bad_alloc), so it never runs in
// the destructor, where a failure would end the program: what a failed
// record gathered is dropped with it.
class Record {
 public:
  explicit Record(std::string& out) : out_(out) {}
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() = default;

  // Writes what is gathered to out (before the general routines write there,
  // and at the record's end).
  void flush() {
    if (pos_ > 0) out_.append(buf_, pos_);
    pos_ = 0;
  }
  void blanks(std::size_t n) {
    while (n > 0) {
      const std::size_t k = std::min(n, kRoom);
      std::memset(room(k), ' ', k);
      pos_ += k;
      n -= k;
    }
  }
  void text(const char* s, std::size_t n) {
    if (n > kRoom) {
      flush();
      out_.append(s, n);
      return;
    }
    std::memcpy(room(n), s, n);
    pos_ += n;
  }
  // A quick field: the w columns that end at end (w <= kQuickWidth, with
  // kQuickWidth readable bytes from end - w).
  void field(const char* end, std::size_t w) {
    std::memcpy(room(kQuickWidth), end - w, kQuickWidth);  // the bytes past w are overwritten later
    pos_ += w;
  }
  void stars(std::size_t w) {
    std::memset(room(w), '*', w);
    pos_ += w;
  }
  // n bytes to write at (n <= kSize), of which advance(k) keeps k.
  char* room(std::size_t n) {
    if (pos_ + n > kSize) flush();
    return buf_ + pos_;
  }
  void advance(std::size_t k) { pos_ += k; }

 private:
  static constexpr std::size_t kSize = 512;
  static constexpr std::size_t kRoom = kSize - kQuickWidth;
  std::string& out_;
  std::size_t pos_ = 0;
  char buf_[kSize];
};

// Iw.m (0 < w <= kQuickWidth, m > 0) of an integer.
void quick_int(Record& r, int w, int m, bool neg, std::uint64_t mag) {
  // Blanks before the digits, room for a whole field copy after them.
  char buf[2 * kQuickWidth + 24 + kMaxNumericWidth];
  char* const end = buf + kQuickWidth + 24 + kMaxNumericWidth;
  std::memcpy(end - kQuickWidth, kBlanks, kQuickWidth);
  char* p = mag <= UINT32_MAX ? quick_number(end, static_cast<std::uint32_t>(mag)) : quick_number(end, mag);
  const auto mu = static_cast<std::size_t>(m);
  while (static_cast<std::size_t>(end - p) < mu) *--p = '0';
  const auto len = static_cast<std::size_t>(end - p) + (neg ? 1 : 0);
  const auto wu = static_cast<std::size_t>(w);
  if (len > wu) return r.stars(wu);
  if (neg) *--p = '-';
  r.field(end, wu);
}

// Fw.d (0 < w <= kQuickWidth, d <= 15) of x, as fixed_quick and put_number
// together, made in buf: the field is the w characters before buf +
// kQuickEnd (with kQuickWidth readable bytes from its start).
constexpr std::size_t kQuickBuffer = 3 * kQuickWidth;
constexpr std::size_t kQuickEnd = 2 * kQuickWidth;
enum class Quick { none, field, stars };

[[gnu::always_inline]] inline Quick quick_fixed_field(char* buf, int w, int d, double x) {
  const double scaled = std::fabs(x) * kQuickPow10[d];
  if (!(scaled < 4503599627370496.0)) return Quick::none;  // also Inf and NaN
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double frac = scaled - static_cast<double>(whole);  // exact
  if (frac == 0.5) return Quick::none;  // an exact tie: the exact digits decide
  std::uint64_t n = whole + (frac > 0.5 ? 1 : 0);
  // Blanks before the digits (at most 16 digits, a point and a sign).
  char* const end = buf + kQuickEnd;
  std::memcpy(buf, kBlanks, kQuickWidth);
  std::memcpy(buf + kQuickWidth, kBlanks, kQuickWidth);
  bool zero = false;
  char* p = n <= UINT32_MAX ? quick_decimal(end, static_cast<std::uint32_t>(n), d, zero)
                            : quick_decimal(end, n, d, zero);
  const bool optional = d > 0 && zero;  // the leading "0" of "0.25"
  const bool neg = std::signbit(x);
  const auto full = static_cast<std::size_t>(end - p) + (neg ? 1 : 0);
  const auto wu = static_cast<std::size_t>(w);
  if (full > wu) {
    if (!optional || full - 1 > wu) return Quick::stars;
    *p++ = ' ';  // the optional "0" goes
  }
  if (neg) *--p = '-';
  return Quick::field;
}

// Fw.d of x written straight into dst (kQuickWidth bytes, blanks past the
// field), right to left, when it has at most w - 2 digits (the whole part's
// "0" and the decimals among them): it then fits beside its point and
// sign. The same bytes as quick_fixed_field; false, dst untouched, for any
// other x. (A field made in a buffer and copied would make the copy wait
// for every small store before it.) w and d are ints, or constants
// (std::integral_constant) for digits made without a loop.
template <class W, class D>
[[gnu::always_inline]] inline bool direct_fixed(char* dst, W w, D d, double x) {
  if (d < 0 || d > w - 3 || w > 17) return false;
  const double scaled = std::fabs(x) * kQuickPow10[d];
  if (!(scaled < kQuickPow10[w - 2] - 1.0)) return false;  // also Inf and NaN
  const auto whole = static_cast<std::uint64_t>(scaled);
  const double frac = scaled - static_cast<double>(whole);  // exact
  if (frac == 0.5) return false;  // an exact tie: the exact digits decide
  const std::uint64_t n = whole + (frac > 0.5 ? 1 : 0);
  std::memcpy(dst, kBlanks, kQuickWidth);
  bool zero = false;
  char* const end = dst + w;
  char* p = n <= UINT32_MAX ? quick_decimal(end, static_cast<std::uint32_t>(n), d, zero) : quick_decimal(end, n, d, zero);
  if (std::signbit(x)) p[-1] = '-';
  return true;
}

// The eight decimal digits of n < 10^8 (leading zeros included) as the
// byte values 0..9 of a word, the first digit in its lowest byte: the
// halves n / 10^4 and n % 10^4 split into pairs and single digits with
// multiplications, every lane at once.
[[gnu::always_inline]] inline std::uint64_t digit_bytes(std::uint32_t n) {
  const std::uint64_t halves = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t high = ((halves * 10486) >> 20) & 0x0000007f0000007fULL;  // each half / 100
  const std::uint64_t pairs = ((halves - 100 * high) << 16) + high;
  std::uint64_t tens = ((pairs * 103) >> 10) & 0x000f000f000f000fULL;  // each pair / 10
  tens += (pairs - 10 * tens) << 8;
  return tens;
}

// The columns of F8.3 fields by table: the whole part 0..9999 right-aligned
// in four columns (with a minus before it for 0..999), and the point with
// three decimals; each four characters as a word.
struct Fixed83Tables {
  std::array<std::uint32_t, 10000> whole;
  std::array<std::uint32_t, 1000> negative;
  std::array<std::uint32_t, 1000> decimals;
};

const Fixed83Tables& fixed83tables() {
  static const Fixed83Tables t = [] {
    Fixed83Tables m{};
    const auto word = [](const char* c) {
      std::uint32_t u;
      std::memcpy(&u, c, 4);
      return u;
    };
    for (std::uint32_t h = 0; h < 10000; ++h) {
      char c[4] = {' ', ' ', ' ', ' '};
      std::uint32_t r = h;
      int k = 3;
      do {
        c[k--] = static_cast<char>('0' + r % 10);
        r /= 10;
      } while (r > 0);
      m.whole[h] = word(c);
      if (h < 1000) {
        c[k] = '-';
        m.negative[h] = word(c);
        const char d[4] = {'.', static_cast<char>('0' + h / 100), static_cast<char>('0' + h / 10 % 10),
                           static_cast<char>('0' + h % 10)};
        m.decimals[h] = word(d);
      }
    }
    return m;
  }();
  return t;
}

// Fw.d of a float in a field of eight columns, written at dst as one 8-byte
// word, when x has at most seven digits (six with a minus): the field then
// needs no asterisks and keeps its leading "0". A float times 10^d (d <= 6)
// is exact in a double, so rounding that product to the nearest integer,
// ties to even, gives the correctly rounded digits of x, exact ties
// included. The same bytes as put_fixed; false, dst untouched, for any
// other x (Inf and NaN among them). t: fixed83tables(), for d = 3.
template <int D>
[[gnu::always_inline]] inline bool float_field8(char* dst, float x, const Fixed83Tables& t) {
  static_assert(D >= 0 && D <= 6);
  constexpr int point = 7 - D;  // the point's column (from 0)
  const bool neg = std::signbit(x);
  const double scaled = std::fabs(static_cast<double>(x)) * kQuickPow10[D];
  if (!(scaled < (neg ? 999999.5 : 9999999.5))) return false;
  // Below 2^52, adding and taking away 2^52 rounds to an integer, ties to
  // even (the default rounding).
  const auto n = static_cast<std::uint32_t>((scaled + 0x1p52) - 0x1p52);
  std::uint64_t word;
  if constexpr (D == 3) {
    const std::uint32_t whole = n / 1000;
    word = (neg ? t.negative[whole] : t.whole[whole]) | std::uint64_t{t.decimals[n % 1000]} << 32;
  } else {
    // The seven digits in columns 0-6, the point put between them.
    const std::uint64_t digits = digit_bytes(n) >> 8;
    const std::uint64_t before = (std::uint64_t{1} << (8 * point)) - 1;
    word = (digits & before) | (std::uint64_t{'.'} << (8 * point)) | ((digits & ~before) << 8);
    word |= 0x3030303030303030ULL & ~(std::uint64_t{0xff} << (8 * point));
    // Leading zeros of the whole part become blanks ('0' 0x30 to ' ' 0x20),
    // all but its last digit; a minus goes before the first digit (a blank,
    // 0x20, becomes '-', 0x2d: with at most six digits there is a blank).
    const int lead = __builtin_ctzll(digits | (std::uint64_t{1} << (8 * (point - 1)))) / 8;
    word -= 0x1010101010101010ULL & ((std::uint64_t{1} << (8 * lead)) - 1);
    if (neg) word += std::uint64_t{0x0d} << (8 * (lead - 1));
  }
  std::memcpy(dst, &word, 8);
  return true;
}

bool quick_fixed(Record& r, int w, int d, double x) {
  if (direct_fixed(r.room(kQuickWidth), w, d, x)) {
    r.advance(static_cast<std::size_t>(w));
    return true;
  }
  char buf[kQuickBuffer];
  switch (quick_fixed_field(buf, w, d, x)) {
    case Quick::none: return false;
    case Quick::stars: r.stars(static_cast<std::size_t>(w)); return true;
    case Quick::field: r.field(buf + kQuickEnd, static_cast<std::size_t>(w)); return true;
  }
  return false;
}

void put_exp(std::string& out, std::size_t rec, std::size_t& pos, int w, int d, int e, double x) {
  if (!std::isfinite(x)) return put_special(out, rec, pos, w, x);
  char buf[kNumberBuffer];
  char* p = buf;
  *p++ = '0';
  *p++ = '.';
  long exponent = 0;
  const double a = std::fabs(x);
  if (a == 0) {
    std::memset(p, '0', static_cast<std::size_t>(d));
  } else {
    // d.ddde+xx from to_chars becomes 0.dddd with the exponent one higher
    char sci[kMaxNumericWidth + 16];
    const auto r = std::to_chars(sci, sci + sizeof sci, a, std::chars_format::scientific, d - 1);
    if (r.ec != std::errc()) return put_stars(out, rec, pos, w);
    const char* mark = std::find(sci, r.ptr, 'e');
    *p = sci[0];
    if (d > 1) std::memcpy(p + 1, sci + 2, static_cast<std::size_t>(d - 1));
    int x10 = 0;
    const char* q = mark + 1;
    if (*q == '+') ++q;
    std::from_chars(q, r.ptr, x10);
    exponent = x10 + 1;
  }
  p += d;
  const long mag = exponent < 0 ? -exponent : exponent;
  const char sign = exponent < 0 ? '-' : '+';
  int digits;
  if (e > 0) {
    long limit = 1;
    for (int k = 0; k < e; ++k) limit *= 10;
    if (mag >= limit) return put_stars(out, rec, pos, w);
    *p++ = 'E';
    digits = e;
  } else if (mag <= 99) {
    *p++ = 'E';
    digits = 2;
  } else if (mag <= 999) {
    digits = 3;
  } else {
    return put_stars(out, rec, pos, w);
  }
  *p++ = sign;
  long v = mag;
  for (int k = digits - 1; k >= 0; --k) {
    p[k] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  p += digits;
  put_number(out, rec, pos, w, std::signbit(x), buf, static_cast<std::size_t>(p - buf), true);
}

void put_field(std::string& out, std::size_t rec, std::size_t& pos, const Op& op, const Value& v) {
  switch (op.kind) {
    case Op::Kind::Int:
      switch (v.kind) {
        case Value::Kind::Int: {
          const bool neg = v.i < 0;
          const std::uint64_t mag =
              neg ? std::uint64_t{0} - static_cast<std::uint64_t>(v.i) : static_cast<std::uint64_t>(v.i);
          return put_int(out, rec, pos, op.w, op.d, neg, mag);
        }
        case Value::Kind::UInt:
          return put_int(out, rec, pos, op.w, op.d, false, v.u);
        case Value::Kind::Real: {
          // nearest integer, halves away from zero
          if (!(std::fabs(v.r) < 9.2e18)) return put_stars(out, rec, pos, op.w);
          const long long k = std::llround(v.r);
          const bool neg = k < 0;
          const std::uint64_t mag =
              neg ? std::uint64_t{0} - static_cast<std::uint64_t>(k) : static_cast<std::uint64_t>(k);
          return put_int(out, rec, pos, op.w, op.d, neg, mag);
        }
        case Value::Kind::Text:
          return put_stars(out, rec, pos, op.w);
      }
      return;
    case Op::Kind::Fixed:
    case Op::Kind::Exp: {
      double x;
      switch (v.kind) {
        case Value::Kind::Int: x = static_cast<double>(v.i); break;
        case Value::Kind::UInt: x = static_cast<double>(v.u); break;
        case Value::Kind::Real: x = v.r; break;
        default: return put_stars(out, rec, pos, op.w);
      }
      if (op.kind == Op::Kind::Fixed) return put_fixed(out, rec, pos, op.w, op.d, x);
      return put_exp(out, rec, pos, op.w, op.d, op.e, x);
    }
    case Op::Kind::Text: {
      if (v.kind != Value::Kind::Text) return put_stars(out, rec, pos, op.w);
      if (op.w == 0 || v.n >= static_cast<std::size_t>(op.w)) {
        const std::size_t n = op.w == 0 ? v.n : static_cast<std::size_t>(op.w);
        if (n > 0) std::memcpy(place(out, rec, pos, n), v.s, n);
        return;
      }
      return put_right(out, rec, pos, op.w, v.s, v.n);
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Reading

bool parse_int(std::string_view f, std::int64_t& v) {
  bool neg = false;
  bool sign = false;
  bool digit = false;
  std::uint64_t mag = 0;
  for (const char c : f) {
    if (c == ' ') continue;
    if (c == '+' || c == '-') {
      if (sign || digit) return false;
      sign = true;
      neg = c == '-';
    } else if (is_digit(c)) {
      digit = true;
      const auto k = static_cast<std::uint64_t>(c - '0');
      if (mag > (std::numeric_limits<std::uint64_t>::max() - k) / 10) return false;
      mag = mag * 10 + k;
    } else {
      return false;
    }
  }
  if (!digit) {
    v = 0;
    return !sign;  // a sign alone is no number
  }
  constexpr auto top = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (neg) {
    if (mag > top + 1) return false;
    v = static_cast<std::int64_t>(std::uint64_t{0} - mag);
  } else {
    if (mag > top) return false;
    v = static_cast<std::int64_t>(mag);
  }
  return true;
}

void store_real(const Target& t, double dv, float fv) {
  if (t.kind == Target::Kind::F32) {
    *static_cast<float*>(t.p) = fv;
  } else {
    *static_cast<double*>(t.p) = dv;
  }
}

// "Inf", "Infinity" or "NaN" (any case, optionally signed) as gfortran reads them.
bool parse_special(std::string_view f, const Target& t) {
  char word[10];
  std::size_t n = 0;
  for (const char c : f) {
    if (c == ' ') continue;
    if (n == sizeof word) return false;
    word[n++] = vorneutil::capchar(c);
  }
  std::string_view w(word, n);
  const bool neg = !w.empty() && w.front() == '-';
  if (!w.empty() && (w.front() == '-' || w.front() == '+')) w.remove_prefix(1);
  double v;
  if (w == "INF" || w == "INFINITY") {
    v = std::numeric_limits<double>::infinity();
  } else if (w == "NAN") {
    v = std::numeric_limits<double>::quiet_NaN();
  } else {
    return false;
  }
  if (neg) v = -v;
  store_real(t, v, static_cast<float>(v));
  return true;
}

// A real field of plain digits (blanks, one sign, digits, one point) whose
// value is an integer of at most 2^24 (float) or 2^53 (double) divided by a
// power of ten that the type holds exactly: one correctly rounded division
// gives the nearest value, as the full conversion does. False for anything
// else, storing nothing.
bool quick_real(std::string_view f, int d, const Target& t) {
  static constexpr float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  static constexpr double kPow10d[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t m = 0;
  int digits = 0;  // significant digits (leading zeros not counted)
  bool any = false;
  bool neg = false;
  bool sign = false;
  bool point = false;
  int frac = 0;
  for (const char c : f) {
    if (is_digit(c)) {
      any = true;
      if (point) ++frac;
      if (m != 0 || c != '0') {
        if (++digits > 19) return false;
        m = m * 10 + static_cast<std::uint64_t>(c - '0');
      }
    } else if (c == ' ') {
      continue;
    } else if (c == '.') {
      if (point) return false;
      point = true;
    } else if ((c == '-' || c == '+') && !sign && !any && !point) {
      sign = true;
      neg = c == '-';
    } else {
      return false;
    }
  }
  if (!any) return false;
  const int scale = point ? frac : d;
  if (t.kind == Target::Kind::F32) {
    if (m > (std::uint64_t{1} << 24) || scale > 10) return false;
    const float v = static_cast<float>(m) / kPow10f[scale];
    *static_cast<float*>(t.p) = neg ? -v : v;
  } else {
    if (m > (std::uint64_t{1} << 53) || scale > 22) return false;
    const double v = static_cast<double>(m) / kPow10d[scale];
    *static_cast<double*>(t.p) = neg ? -v : v;
  }
  return true;
}

// A real field: optional sign, digits with an optional point, optional exponent.
// Without a point the last d digits are decimals. Stored in a float or double target.
bool parse_real(std::string_view f, int d, const Target& t, bool fast) {
  if (fast && quick_real(f, d, t)) return true;
  const std::size_t lead = f.find_first_not_of(" +-");
  if (lead != std::string_view::npos) {
    const char c = vorneutil::capchar(f[lead]);
    if (c == 'I' || c == 'N') return parse_special(f, t);
  }
  char buf[kMaxNumericWidth + 32];
  char* p = buf;
  bool neg = false;
  bool sign = false;
  bool any_digit = false;
  bool point = false;
  long frac = 0;
  std::size_t kept = 0;  // significant digits kept in buf (leading zeros skipped)
  bool has_exp = false;
  bool exp_digit = false;
  bool exp_neg = false;
  long exp = 0;
  int state = 0;  // 0 mantissa, 1 after the exponent letter, 2 exponent digits
  for (const char c : f) {
    if (c == ' ') continue;
    if (state == 0) {
      if (is_digit(c)) {
        any_digit = true;
        if (point) ++frac;
        if (kept > 0 || c != '0') {
          if (kept == 0 && neg) *p++ = '-';
          *p++ = c;
          ++kept;
        }
      } else if (c == '.') {
        if (point) return false;
        point = true;
      } else if (c == '+' || c == '-') {
        if (!any_digit && !point) {
          // a second sign before any digit is no number ("--150000")
          if (sign) return false;
          sign = true;
          neg = c == '-';
        } else {
          has_exp = true;
          exp_neg = c == '-';
          state = 2;
        }
      } else if (const char u = vorneutil::capchar(c); u == 'E' || u == 'D' || u == 'Q') {
        has_exp = true;
        state = 1;
      } else {
        return false;
      }
    } else if (state == 1 && (c == '+' || c == '-')) {
      exp_neg = c == '-';
      state = 2;
    } else if (is_digit(c)) {
      exp_digit = true;
      state = 2;
      exp = std::min(exp * 10 + (c - '0'), 1000000L);
    } else {
      return false;
    }
  }
  if (has_exp && !exp_digit) return false;
  const long scale = (exp_neg ? -exp : exp) - (point ? frac : d);
  double dv = 0;
  float fv = 0;
  if (kept == 0) {
    // no significant digit: zero, negative unless the sign stands alone
    const bool minus = neg && (any_digit || point || has_exp);
    dv = minus ? -0.0 : 0.0;
    fv = minus ? -0.0f : 0.0f;
  } else {
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, scale).ptr;
    const bool as_float = t.kind == Target::Kind::F32;
    const auto r = as_float ? std::from_chars(buf, p, fv, std::chars_format::scientific)
                            : std::from_chars(buf, p, dv, std::chars_format::scientific);
    if (r.ec == std::errc::result_out_of_range) {
      // beyond the type's range: infinite when large, zero when small
      const bool large = scale + static_cast<long>(kept) - 1 > 0;
      const double big = large ? std::numeric_limits<double>::infinity() : 0.0;
      dv = neg ? -big : big;
      fv = static_cast<float>(dv);
    } else if (r.ec != std::errc()) {
      return false;
    }
  }
  store_real(t, dv, fv);
  return true;
}

template <class T>
bool store_int(void* p, std::int64_t v) {
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
  *static_cast<T*>(p) = static_cast<T>(v);
  return true;
}

bool get_field(std::string_view rec, std::size_t& pos, const Op& op, const Target& t, bool fast) {
  if (op.kind == Op::Kind::Text) {
    if (t.kind != Target::Kind::Text) return false;
    auto& s = *static_cast<std::string*>(t.p);
    if (op.w == 0) {
      s.assign(pos < rec.size() ? rec.substr(pos) : std::string_view());
      pos = std::max(pos, rec.size());
    } else {
      const auto w = static_cast<std::size_t>(op.w);
      s.assign(pos < rec.size() ? rec.substr(pos, w) : std::string_view());
      s.resize(w, ' ');
      pos += w;
    }
    return true;
  }
  if (op.w == 0) return false;  // minimal widths exist for output only
  const std::string_view f = pos < rec.size() ? rec.substr(pos, static_cast<std::size_t>(op.w))
                                              : std::string_view();
  pos += static_cast<std::size_t>(op.w);
  if (op.kind == Op::Kind::Int) {
    std::int64_t v = 0;
    if (!parse_int(f, v)) return false;
    switch (t.kind) {
      case Target::Kind::I16: return store_int<std::int16_t>(t.p, v);
      case Target::Kind::I32: return store_int<std::int32_t>(t.p, v);
      case Target::Kind::I64: return store_int<std::int64_t>(t.p, v);
      case Target::Kind::F32: *static_cast<float*>(t.p) = static_cast<float>(v); return true;
      case Target::Kind::F64: *static_cast<double*>(t.p) = static_cast<double>(v); return true;
      case Target::Kind::Text: return false;
    }
    return false;
  }
  if (t.kind != Target::Kind::F32 && t.kind != Target::Kind::F64) return false;
  return parse_real(f, op.d, t, fast);
}

// Where writing or reading stands in the descriptor list: the descriptor
// (pc), the open groups with the repeats each has left, and the column in the
// record (pos). steer() takes the descriptors that only move this position,
// alike on output and input.
struct Cursor {
  struct Frame {
    std::uint32_t begin;
    std::int32_t left;
  };
  std::size_t pc = 0;
  std::size_t pos = 0;
  Frame stack[kMaxDepth];
  int sp = 0;

  // The next descriptor that writes or reads (a field, a literal, "/" or
  // ":"), after the group bounds and column moves before it; nullptr at the
  // end of the list.
  const Op* next(const std::vector<Op>& ops) {
    while (pc < ops.size()) {
      const Op& op = ops[pc];
      const bool steered = steer(op);
      ++pc;
      if (!steered) return &op;
    }
    return nullptr;
  }

  // The descriptor list once more from the reversion point, at a new record.
  void revert(std::size_t at) {
    pc = at;
    pos = 0;
    sp = 0;
  }

  // Steps over a group bound or a column move (nX, Tn, TLn); false, and
  // nothing moved, for any other descriptor.
  bool steer(const Op& op) {
    const auto w = static_cast<std::size_t>(op.w);
    switch (op.kind) {
      case Op::Kind::GroupBegin:
        stack[sp++] = {static_cast<std::uint32_t>(pc), op.w};
        return true;
      case Op::Kind::GroupEnd:
        if (--stack[sp - 1].left > 0) {
          pc = stack[sp - 1].begin;
        } else {
          --sp;
        }
        return true;
      case Op::Kind::Skip:
        pos += w;
        return true;
      case Op::Kind::Column:
        pos = w;
        return true;
      case Op::Kind::Back:
        pos = pos > w ? pos - w : 0;
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------

Format::Format(std::string_view spec) {
  Parser(spec, ops_, literals_).run();
  // "(...)" around the whole format are the format's own parentheses, not a group.
  if (ops_.size() >= 2 && ops_.front().kind == Op::Kind::GroupBegin && ops_.front().w == 1 &&
      ops_.front().link == ops_.size() - 1) {
    ops_.erase(ops_.end() - 1);
    ops_.erase(ops_.begin());
    for (Op& op : ops_) {
      if (op.kind == Op::Kind::GroupBegin || op.kind == Op::Kind::GroupEnd) --op.link;
    }
  }
  int depth = 0;
  for (std::size_t k = 0; k < ops_.size(); ++k) {
    if (ops_[k].kind == Op::Kind::GroupBegin) {
      if (depth == 0) revert_ = static_cast<std::uint32_t>(k);
      ++depth;
    } else if (ops_[k].kind == Op::Kind::GroupEnd) {
      --depth;
    }
  }
  revert_has_data_ =
      std::any_of(ops_.begin() + revert_, ops_.end(), [](const Op& op) { return is_data(op.kind); });
  planned_ = flatten(0, ops_.size());
  if (!planned_) {
    plan_.clear();
    plan_.shrink_to_fit();
  }
  plan_fields_ = static_cast<std::size_t>(
      std::count_if(plan_.begin(), plan_.end(), [](const Step& st) { return st.kind == Step::Kind::Field; }));
  single_fixed_ = plan_.size() == 1 && plan_.front().quick && plan_.front().op.kind == Op::Kind::Fixed;
}

// Appends the steps of ops_[begin, end) to the plan, groups and repeat counts
// unrolled; false when the format has a descriptor the plan does not take
// (a new record, T, TL, TR) or unrolls into too many steps.
bool Format::flatten(std::size_t begin, std::size_t end) {
  constexpr std::size_t kMaxSteps = 512;
  for (std::size_t k = begin; k < end; ++k) {
    const Op& op = ops_[k];
    switch (op.kind) {
      case Op::Kind::GroupBegin:
        for (std::int32_t r = 0; r < op.w; ++r) {
          if (!flatten(k + 1, op.link)) return false;
        }
        k = op.link;
        break;
      case Op::Kind::Int:
      case Op::Kind::Fixed:
      case Op::Kind::Exp:
      case Op::Kind::Text: {
        Step st{Step::Kind::Field, false, op};
        st.op.repeat = 1;
        st.quick = op.w > 0 && op.w <= kQuickWidth &&
                   ((op.kind == Op::Kind::Int && op.d > 0) || (op.kind == Op::Kind::Fixed && op.d <= kQuickMaxDecimals));
        for (int r = 0; r < op.repeat; ++r) plan_.push_back(st);
        break;
      }
      case Op::Kind::Skip:
        plan_.push_back({Step::Kind::Skip, false, op});
        break;
      case Op::Kind::Literal:
        plan_.push_back({Step::Kind::Literal, false, op});
        break;
      case Op::Kind::Colon:
        plan_.push_back({Step::Kind::Colon, false, op});
        break;
      default:
        return false;
    }
    if (plan_.size() > kMaxSteps) return false;
  }
  return true;
}

// The plan with exactly plan_fields_ values: every step in order, the
// blanks of nX written when a field or literal follows.
void Format::write_plan(std::string& out, const Value* v) const {
  const std::size_t rec = out.size();
  Record r(out);
  std::size_t blanks = 0;
  std::size_t vi = 0;
  for (const Step& st : plan_) {
    switch (st.kind) {
      case Step::Kind::Skip:
        blanks += static_cast<std::size_t>(st.op.w);
        continue;
      case Step::Kind::Colon:
        if (vi == plan_fields_) {
          r.flush();
          return;
        }
        continue;
      case Step::Kind::Literal:
        if (st.op.length == 0) continue;
        r.blanks(std::exchange(blanks, 0));
        r.text(literals_.data() + st.op.link, st.op.length);
        continue;
      case Step::Kind::Field:
        break;
    }
    const Value& x = v[vi++];
    const Op& op = st.op;
    if (st.quick) {
      if (op.kind == Op::Kind::Int) {
        if (x.kind == Value::Kind::Int) {
          r.blanks(std::exchange(blanks, 0));
          const bool neg = x.i < 0;
          quick_int(r, op.w, op.d, neg,
                    neg ? std::uint64_t{0} - static_cast<std::uint64_t>(x.i) : static_cast<std::uint64_t>(x.i));
          continue;
        }
        if (x.kind == Value::Kind::UInt) {
          r.blanks(std::exchange(blanks, 0));
          quick_int(r, op.w, op.d, false, x.u);
          continue;
        }
      } else if (x.kind == Value::Kind::Real) {
        // Quick fields always write at least one column.
        r.blanks(std::exchange(blanks, 0));
        if (quick_fixed(r, op.w, op.d, x.r)) continue;
      }
    }
    // The general routine fills the gap of pending blanks when it writes
    // anything (a text of no characters writes nothing).
    r.flush();
    std::size_t pos = out.size() - rec + blanks;
    put_field(out, rec, pos, op, x);
    blanks = rec + pos - out.size();
  }
  r.flush();
}

void Format::append_fixed(std::string& out, double x) const {
  const Op& op = plan_.front().op;
  char buf[kQuickBuffer];
  switch (quick_fixed_field(buf, op.w, op.d, x)) {
    case Quick::field:
      out.append(buf + kQuickEnd - op.w, static_cast<std::size_t>(op.w));
      return;
    case Quick::stars:
      out.append(static_cast<std::size_t>(op.w), '*');
      return;
    case Quick::none:
      break;
  }
  const Value v = detail::make_value(x);
  write_values(out, &v, 1, true);
}

std::size_t Format::fixed_width() const {
  return single_fixed_ ? static_cast<std::size_t>(plan_.front().op.w) : 0;
}

void Format::put_fixed(char* dst, double x) const {
  static_assert(kPutRoom == kQuickWidth);
  const Op& op = plan_.front().op;
  const auto w = static_cast<std::size_t>(op.w);
  if (direct_fixed(dst, op.w, op.d, x)) return;
  char buf[kQuickBuffer];
  std::memcpy(buf + kQuickEnd, kBlanks, kQuickWidth);  // copied past the field below
  switch (quick_fixed_field(buf, op.w, op.d, x)) {
    case Quick::field:
      std::memcpy(dst, buf + kQuickEnd - w, kQuickWidth);
      return;
    case Quick::stars:
      std::memset(dst, '*', w);
      return;
    case Quick::none:
      break;
  }
  std::string general;
  const Value v = detail::make_value(x);
  write_values(general, &v, 1, true);
  std::memcpy(dst, general.data(), std::min(general.size(), w));
}

namespace {

// A row of Fw.d fields at p (room for kQuickWidth bytes past them): each x
// of xs by put, or other where not shown.
template <class Put>
[[gnu::always_inline]] inline char* put_row(char* p, std::span<const float> xs, const bool* shown,
                                             std::string_view other, std::size_t w, Put&& put) {
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (shown[i]) {
      put(p, xs[i]);
    } else {
      std::memcpy(p, other.data(), w);
    }
    p += w;
  }
  return p;
}

}  // namespace

void Format::put_fixed_each(std::string& out, std::span<const float> xs, const bool* shown,
                            std::string_view other) const {
  const std::size_t w = fixed_width();
  const std::size_t at = out.size();
  out.resize(at + xs.size() * w + kPutRoom);
  char* p = out.data() + at;
  const Op& op = plan_.front().op;
  // The widths the tables use most, with their digits made without a loop.
  const Fixed83Tables& tables = fixed83tables();
  // Fields of eight columns with D decimals.
  const auto row8 = [&]<int D>() {
    return put_row(p, xs, shown, other, w, [this, &tables](char* dst, float x) {
      if (!float_field8<D>(dst, x, tables)) put_fixed(dst, x);
    });
  };
  if (op.w == 8 && op.d == 3) {
    p = row8.template operator()<3>();
  } else if (op.w == 8 && op.d == 2) {
    p = row8.template operator()<2>();
  } else if (op.w == 8 && op.d == 0) {
    p = row8.template operator()<0>();
  } else {
    p = put_row(p, xs, shown, other, w, [this](char* dst, float x) { put_fixed(dst, x); });
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
}

void Format::write_values(std::string& out, const Value* v, std::size_t n, bool fast) const {
  if (fast && planned_ && n == plan_fields_) return write_plan(out, v);
  std::size_t rec = out.size();
  std::size_t vi = 0;
  Cursor at;
  for (;;) {
    const Op* next = at.next(ops_);
    if (next == nullptr) {
      if (vi == n || !revert_has_data_) return;
      out.push_back('\n');
      rec = out.size();
      at.revert(revert_);
      continue;
    }
    const Op& op = *next;
    if (is_data(op.kind)) {
      for (int r = 0; r < op.repeat; ++r) {
        if (vi == n) return;
        put_field(out, rec, at.pos, op, v[vi++]);
      }
    } else if (op.kind == Op::Kind::Literal) {
      if (op.length > 0) std::memcpy(place(out, rec, at.pos, op.length), literals_.data() + op.link, op.length);
    } else if (op.kind == Op::Kind::Slash) {
      for (int r = 0; r < op.repeat; ++r) out.push_back('\n');
      rec = out.size();
      at.pos = 0;
    } else if (op.kind == Op::Kind::Colon && vi == n) {
      return;
    }
  }
}

bool Format::read_values(std::span<const std::string_view> records, const Target* t,
                         std::size_t n, bool fast) const {
  if (n == 0) return true;
  if (records.empty()) return false;
  std::size_t ri = 0;
  std::size_t ti = 0;
  Cursor at;
  for (;;) {
    const Op* next = at.next(ops_);
    if (next == nullptr) {
      if (!revert_has_data_ || ++ri >= records.size()) return false;
      at.revert(revert_);
      continue;
    }
    const Op& op = *next;
    if (is_data(op.kind)) {
      for (int r = 0; r < op.repeat; ++r) {
        if (!get_field(records[ri], at.pos, op, t[ti], fast)) return false;
        if (++ti == n) return true;
      }
    } else if (op.kind == Op::Kind::Literal) {
      at.pos += op.length;  // a literal on input skips its own width
    } else if (op.kind == Op::Kind::Slash) {
      ri += static_cast<std::size_t>(op.repeat);
      if (ri >= records.size()) return false;
      at.pos = 0;
    }
  }
}

}  // namespace basin::ff
