// Fixed-width formatting: reading and writing fixed-column text records with
// Fortran-style edit descriptors.
//
// A Format is compiled once from its text and kept (callers hold a
// `static const Format`):
//
//   static const basin::ff::Format line("(I4, 12F8.2)");
//   std::string s = line.write(year, v[0], v[1], ...);
//   bool ok = line.read(record, &year, &v[0], &v[1], ...);
//
// Descriptors (letters in either case, blanks outside literals ignored):
//   Iw  Iw.m  I0      integer, right-aligned; .m gives at least m digits
//   Fw.d  F0.d        fixed point; w = 0 is the minimal width
//   Ew.d  Ew.dEe      0.ddddE+xx exponent form (e exponent digits)
//   An  A             text, n characters or the whole text
//   nX  TRn  Tn  TLn  skip n columns, go to column n, go back n columns
//   'text' "text"     literal (a doubled quote stands for one quote)
//   /  n/             new record
//   :                 stop here when no value remains
//   r(...)  rIw ...   repeat a descriptor or a parenthesised group
// Outer parentheses and commas are optional where unambiguous.
//
// Writing follows gfortran's output exactly: asterisks fill a field too
// narrow for its value; Fw.d rounds the exact binary value correctly, keeps
// the point for d = 0 ("2.") and drops the optional leading zero when the
// field is too narrow for it (F3.2 of 0.5 is ".50"; F0.d always drops it);
// negative zero and negative values that round to zero keep their minus
// ("-0.00"); An right-justifies a shorter text and cuts a longer one to its
// first n characters. Positioning descriptors do not lengthen a record by
// themselves: trailing blanks come only from fields and literals. Several
// records are separated by '\n' (no line end after the last one). When
// values remain at the end of the format, a new record starts and the format
// continues from its last top-level parenthesised group (the whole format
// when there is none; not when that part has no data descriptor); output
// stops at the first data descriptor without a value, after any literals
// before it. Values: integers of any width, float,
// double, std::string, std::string_view, const char*, char (one character).
// A float or double given to I is rounded to the nearest integer (halves away
// from zero); an integer given to F or E is converted to double; a text given
// to a numeric descriptor, or a number given to A, writes asterisks.
//
// Reading takes one record (or a span of records for formats with "/" or
// reversion) and stores into int16_t*, int32_t*, int64_t*, float*, double*
// and std::string* targets. A short record is padded with blanks; blanks in
// a numeric field are ignored and an all-blank field reads 0; a real field
// without a point has d implied decimals; an exponent may be written E+03,
// e3, D03, d-3, +03 or -03 after the digits (Q also, as gfortran); a sign
// may lead. As gfortran, a real field without mantissa digits ("-", ".",
// "E5") reads as zero, and Inf, Infinity and NaN are read. float targets receive
// the float nearest to the decimal text (converted directly, not through
// double). An I field may be stored into a float or double target; F or E
// into an integer target is refused. An gives the n characters as they
// stand, blanks kept; A alone reads to the end of the record. A literal
// skips its own width. read() returns false on a character that does not
// belong, an integer out of range for its target, a mismatched target, or
// a format needing more records than given; the targets stored before the
// failure keep their new values. Reading stops after the last target.
//
// Formats made of fields, literals, nX and ':' only (the tables' "(9F8.2)",
// "(I4, A1, I2)", "(A, 9(5X, I2, '%'))") are also compiled into a flat plan:
// when exactly as many values are given as the plan has fields, write()
// walks the plan instead of the interpreter, and produces the digits of
// Iw.m of an integer and of Fw.d of a real itself; every other case (an
// exact tie of the rounding, values too large for the quick digits, Inf,
// NaN, E, A) goes to the interpreter's own routine for that field. The
// bytes are the same either way: write_interpreted() and read_interpreted()
// bypass the fast paths so that tests can compare the two. Reading takes a
// real of plain digits with at most 19 significant digits in one step when
// its value is exactly a quotient of two representable numbers (the same
// nearest float or double as the full conversion).
//
// A malformed format text makes the constructor throw std::invalid_argument
// (formats are constants: that is a programming error). Nothing else throws
// except std::bad_alloc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace basin::ff {

namespace detail {

// One value to write, as the engine sees it.
struct Value {
  enum class Kind : std::uint8_t { Int, UInt, Real, Text };
  Kind kind = Kind::Int;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double r = 0.0;
  const char* s = nullptr;
  std::size_t n = 0;
};

// One target to read into.
struct Target {
  enum class Kind : std::uint8_t { I16, I32, I64, F32, F64, Text };
  Kind kind;
  void* p;
};

template <class>
inline constexpr bool unsupported = false;

template <class T>
Value make_value(const T& v) {
  using U = std::remove_cv_t<T>;
  Value x;
  if constexpr (std::is_same_v<U, bool>) {
    static_assert(unsupported<T>, "bool cannot be written with a fixed format");
  } else if constexpr (std::is_same_v<U, char>) {
    x.kind = Value::Kind::Text;
    x.s = &v;
    x.n = 1;
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    x.kind = Value::Kind::Int;
    x.i = static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<U>) {
    x.kind = Value::Kind::UInt;
    x.u = static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_same_v<U, float> || std::is_same_v<U, double>) {
    x.kind = Value::Kind::Real;
    x.r = static_cast<double>(v);
  } else if constexpr (std::is_array_v<U> &&
                       std::is_same_v<std::remove_cv_t<std::remove_extent_t<U>>, char>) {
    x.kind = Value::Kind::Text;
    x.s = v;
    const void* nul = std::memchr(v, 0, std::extent_v<U>);
    x.n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - v) : std::extent_v<U>;
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    x.kind = Value::Kind::Text;
    x.s = v;
    x.n = v ? std::strlen(v) : 0;
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    const std::string_view t(v);
    x.kind = Value::Kind::Text;
    x.s = t.data();
    x.n = t.size();
  } else {
    static_assert(unsupported<T>, "type cannot be written with a fixed format");
  }
  return x;
}

template <class T>
Target make_target(T* p) {
  static_assert(!std::is_const_v<T>, "read targets must be writable");
  if constexpr (std::is_same_v<T, float>) {
    return {Target::Kind::F32, p};
  } else if constexpr (std::is_same_v<T, double>) {
    return {Target::Kind::F64, p};
  } else if constexpr (std::is_same_v<T, std::string>) {
    return {Target::Kind::Text, p};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                       sizeof(T) == 2) {
    return {Target::Kind::I16, p};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                       sizeof(T) == 4) {
    return {Target::Kind::I32, p};
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                       sizeof(T) == 8) {
    return {Target::Kind::I64, p};
  } else {
    static_assert(unsupported<T>, "type cannot be read with a fixed format");
    return {Target::Kind::I32, p};
  }
}

// One compiled descriptor.
struct Op {
  enum class Kind : std::uint8_t {
    Int,         // Iw.m
    Fixed,       // Fw.d
    Exp,         // Ew.dEe (e = 0: the default exponent form)
    Text,        // An (w = 0: A alone)
    Skip,        // nX, TRn
    Column,      // Tn (w = n - 1)
    Back,        // TLn
    Literal,     // text at lit of the literal pool
    Slash,       // n records
    Colon,       // stop when no value remains
    GroupBegin,  // w = repeat count, link = index of its GroupEnd
    GroupEnd,    // link = index of its GroupBegin
  };
  Kind kind;
  std::uint16_t repeat = 1;  // repeat count of a data descriptor or "/"
  std::int32_t w = 0;
  std::int32_t d = 0;  // Fw.d, Ew.d; m of Iw.m
  std::int32_t e = 0;
  std::uint32_t link = 0;    // group link, or literal offset
  std::uint32_t length = 0;  // literal length
};

// One step of the flat plan of a format.
struct Step {
  enum class Kind : std::uint8_t { Field, Skip, Literal, Colon };
  Kind kind;
  bool quick;   // Iw.m (w > 0, m > 0) or Fw.d (d <= 15): digits made here
  Op op;        // the field's descriptor; w of Skip; literal of Literal
};

}  // namespace detail

class Format {
 public:
  // Compiles spec; throws std::invalid_argument naming the fault and its column.
  explicit Format(std::string_view spec);

  // The records for values, separated by '\n'.
  template <class... Args>
  std::string write(const Args&... values) const {
    std::string out;
    append(out, values...);
    return out;
  }

  // Appends the records for values to out; the first record starts at the
  // present end of out (T columns count from there).
  template <class... Args>
  void append(std::string& out, const Args&... values) const {
    if constexpr (sizeof...(Args) == 1 && (std::is_floating_point_v<Args> && ...)) {
      // One real for a format of one Fw.d field: straight to its digits.
      if (single_fixed_) return append_fixed(out, (static_cast<double>(values), ...));
    }
    const std::array<detail::Value, sizeof...(Args)> v{detail::make_value(values)...};
    write_values(out, v.data(), v.size());
  }

  // For a format of one Fw.d field, a row of them: for each of xs in turn,
  // the field of x when show(x), else other (w characters). The same bytes
  // as append(out, x) or out += other, value by value.
  template <class Show>
  void append_each(std::string& out, std::span<const float> xs, Show&& show, std::string_view other) const {
    if (!single_fixed_ || other.size() != fixed_width()) {
      for (const float x : xs) {
        if (show(x)) {
          append(out, x);
        } else {
          out += other;
        }
      }
      return;
    }
    // Which are shown, a piece at a time, then the piece's fields at once.
    constexpr std::size_t piece = 64;
    bool shown[piece];
    for (std::size_t k = 0; k < xs.size(); k += piece) {
      const std::span<const float> part = xs.subspan(k, std::min(piece, xs.size() - k));
      for (std::size_t i = 0; i < part.size(); ++i) shown[i] = show(part[i]);
      put_fixed_each(out, part, shown, other);
    }
  }

  // Reads targets from one record.
  template <class... Ptrs>
  bool read(std::string_view record, Ptrs... targets) const {
    return read(std::span<const std::string_view>(&record, 1), targets...);
  }

  // Reads targets from consecutive records ("/" and reversion move to the next).
  template <class... Ptrs>
  bool read(std::span<const std::string_view> records, Ptrs... targets) const {
    const std::array<detail::Target, sizeof...(Ptrs)> t{detail::make_target(targets)...};
    return read_values(records, t.data(), t.size(), true);
  }

  // write() and read() through the general interpreter alone.
  template <class... Args>
  std::string write_interpreted(const Args&... values) const {
    std::string out;
    const std::array<detail::Value, sizeof...(Args)> v{detail::make_value(values)...};
    write_values(out, v.data(), v.size(), false);
    return out;
  }
  template <class... Ptrs>
  bool read_interpreted(std::string_view record, Ptrs... targets) const {
    const std::array<detail::Target, sizeof...(Ptrs)> t{detail::make_target(targets)...};
    return read_values(std::span<const std::string_view>(&record, 1), t.data(), t.size(), false);
  }

  // Whether write() has the flat plan (see above).
  bool has_plan() const { return planned_; }

 private:
  void write_values(std::string& out, const detail::Value* v, std::size_t n, bool fast = true) const;
  void write_plan(std::string& out, const detail::Value* v) const;
  void append_fixed(std::string& out, double x) const;
  // The one Fw.d field of x written at dst, which has kPutRoom bytes of
  // room (those past the field are overwritten).
  static constexpr std::size_t kPutRoom = 32;
  std::size_t fixed_width() const;
  void put_fixed(char* dst, double x) const;
  // The fields of xs (other where not shown) appended to out: the body of
  // append_each.
  void put_fixed_each(std::string& out, std::span<const float> xs, const bool* shown, std::string_view other) const;
  bool read_values(std::span<const std::string_view> records, const detail::Target* t,
                   std::size_t n, bool fast) const;
  bool flatten(std::size_t begin, std::size_t end);

  std::vector<detail::Op> ops_;
  std::string literals_;
  std::uint32_t revert_ = 0;      // where reversion continues
  bool revert_has_data_ = false;  // whether that part consumes values
  std::vector<detail::Step> plan_;
  std::size_t plan_fields_ = 0;  // fields of the plan
  bool planned_ = false;         // whether the format has the plan
  bool single_fixed_ = false;    // the plan is one quick Fw.d field
};

}  // namespace basin::ff
