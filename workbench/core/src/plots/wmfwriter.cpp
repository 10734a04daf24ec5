/*
 * Builds a placeable Windows metafile in memory. Drawing calls append little-endian records to one
 * byte string, and pens, brushes and fonts are created once and then selected by their index.
 * Bytes() puts the two headers in front of the records and appends the end record. The canvas
 * keeps the current selections and text settings in cur_ so that unchanged ones are not recorded
 * again, and Clip and Unclip save and restore them in pairs. GraphToWmf draws a graph onto a
 * canvas of the export size and returns its bytes.
 */
#include "tarv/plots/wmfwriter.h"

#include <algorithm>
#include <filesystem>

#include "basin/paths.h"

namespace tarv {

namespace {

void u16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Values outside the 16-bit range are clamped before the two's-complement bytes are taken: 40000
// is written as 32767, and -1 as the bytes FF FF.
void i16(std::string& s, int v) { u16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)))); }
void u32(std::string& s, std::uint32_t v) {
  u16(s, v & 0xFFFF);
  u16(s, v >> 16);
}
// Only the low three bytes of the colour are kept, and the fourth byte is written as zero.
void colour(std::string& s, TColor c) { u32(s, static_cast<std::uint32_t>(c) & 0x00FFFFFFu); }

std::uint16_t penstyle(TPenDash d) {
  switch (d) {
    case TPenDash::Solid: return wmf::PsSolid;
    case TPenDash::Dash: return wmf::PsDash;
    case TPenDash::Dot: return wmf::PsDot;
    case TPenDash::DashDot: return wmf::PsDashDot;
    case TPenDash::DashDotDot: return wmf::PsDashDotDot;
  }
  return wmf::PsSolid;
}

}  // namespace

std::string ToWindows1252(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A two-byte sequence of U+0080..U+07FF; of those Latin-1's upper half
    // is the same in Windows-1252.
    if ((b & 0xE0) == 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // Example: "é" is C3 A9, giving (0x03 << 6) | 0x29 = 0xE9, which is written as that one
      // byte; U+0080..U+009F fall outside the kept range and become "?".
      const unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      out.push_back(cp >= 0xA0 && cp <= 0xFF ? static_cast<char>(cp) : '?');
      i += 2;
      continue;
    }
    // Anything else: one "?" for the whole sequence.
    std::size_t n = (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    // A three- or four-byte lead takes only the continuation bytes that follow it, so a sequence
    // cut short at the end still gives one "?"; a stray continuation byte or other invalid byte
    // takes just itself.
    std::size_t k = 1;
    while (k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
    out.push_back('?');
    i += k;
  }
  return out;
}

// Width and height are clamped to 1..32767 so they fit the 16-bit fields of the records and of the
// placeable header. Records list their parameters last first, so the extent gives height before
// width, just as Rectangle and TextOut give y before x.
TWmfCanvas::TWmfCanvas(int Width, int Height, int UnitsPerInch)
    : width_(std::clamp(Width, 1, 32767)), height_(std::clamp(Height, 1, 32767)), inch_(UnitsPerInch) {
  std::string p;
  u16(p, 8);  // anisotropic: the window maps onto the placeable bounds
  record(wmf::SetMapMode, p);
  p.clear();
  i16(p, 0);
  i16(p, 0);
  record(wmf::SetWindowOrg, p);
  p.clear();
  i16(p, height_);
  i16(p, width_);
  record(wmf::SetWindowExt, p);
  p.clear();
  u16(p, 1);  // transparent: texts and the gaps of dotted lines leave the ground
  record(wmf::SetBkMode, p);
}

// A record's size in 16-bit words counts the two-word size and the function word, so a
// SelectObject with one 2-byte parameter is 4 words. Odd parameter lengths are padded with a zero
// byte, and the largest size is kept for the header.
void TWmfCanvas::record(std::uint16_t function, const std::string& params) {
  std::string p = params;
  if (p.size() % 2 != 0) p.push_back('\0');
  const auto words = static_cast<std::uint32_t>(3 + p.size() / 2);
  u32(records_, words);
  u16(records_, function);
  records_ += p;
  maxrecord_ = std::max(maxrecord_, words);
}

// Each object is created once; later uses select it again.
int TWmfCanvas::object(std::uint16_t create, const std::string& params) {
  // Objects are matched on the create function and the exact parameter bytes. The returned index
  // is the position in creation order, which select writes as the handle.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].first == create && objects_[i].second == params) return static_cast<int>(i);
  }
  record(create, params);
  objects_.emplace_back(create, params);
  return static_cast<int>(objects_.size() - 1);
}

void TWmfCanvas::select(int& current, int index) {
  // Nothing is recorded when the object is already selected, so repeated Set calls with the same
  // values add no records.
  if (current == index) return;
  std::string p;
  u16(p, static_cast<std::uint16_t>(index));
  record(wmf::SelectObject, p);
  current = index;
}

void TWmfCanvas::SetPen(const TCanvasPen& Pen) {
  std::string p;
  // A hidden pen keeps its width and colour but uses the null style. The width is at least 1, and
  // the zero after it is the unused second half of the width.
  u16(p, Pen.Visible ? penstyle(Pen.Dash) : wmf::PsNull);
  i16(p, std::max(1, Pen.Width));
  i16(p, 0);
  colour(p, Pen.Color);
  select(cur_.Pen, object(wmf::CreatePenIndirect, p));
}

void TWmfCanvas::SetBrush(std::optional<TColor> Color) {
  std::string p;
  // A missing colour gives a hollow brush with colour 0, so all hollow brushes share one object;
  // the last word is the hatch.
  u16(p, Color ? wmf::BsSolid : wmf::BsNull);
  colour(p, Color.value_or(0));
  u16(p, 0);
  select(cur_.Brush, object(wmf::CreateBrushIndirect, p));
}

void TWmfCanvas::SetFont(const TCanvasFont& Font) {
  // Height and direction are kept for Text, which shifts middle-aligned text by half this height.
  fontheight_ = std::max(1, Font.Height);
  fontvertical_ = Font.Vertical;
  std::string p;
  i16(p, -fontheight_);             // character height
  i16(p, 0);                        // width: as the face has it
  i16(p, Font.Vertical ? 900 : 0);  // escapement and orientation, tenths of a degree
  i16(p, Font.Vertical ? 900 : 0);
  i16(p, Font.Bold ? 700 : 400);
  p += std::string{'\0', '\0', '\0', '\0'};  // italic, underline, strike-out, ANSI character set
  p += std::string{'\0', '\0', '\0', '\0'};  // precisions, quality, pitch and family: defaults
  // The face is cut to 31 bytes and padded with zeros to 32, so it always ends in a zero byte.
  std::string face = ToWindows1252(Font.Face).substr(0, 31);
  face.resize(32, '\0');
  p += face;
  select(cur_.Font, object(wmf::CreateFontIndirect, p));
}

void TWmfCanvas::SetTextColor(TColor Color) {
  // The comparison uses the masked 24 bits, so colours that differ only in the top byte record
  // nothing new.
  const std::int64_t c = static_cast<std::uint32_t>(Color) & 0x00FFFFFFu;
  if (cur_.TextColor == c) return;
  std::string p;
  colour(p, Color);
  record(wmf::SetTextColor, p);
  cur_.TextColor = c;
}

void TWmfCanvas::Polyline(const std::vector<TCanvasPoint>& Points) {
  // Long lines go in pieces that share their end points.
  constexpr std::size_t piece = 4000;
  // Each piece after the first starts at the last point of the one before, hence the step of piece
  // - 1: 9000 points go as 0..3999, 3999..7998 and 7998..8999. Fewer than two points record
  // nothing.
  for (std::size_t start = 0; start + 1 < Points.size(); start += piece - 1) {
    const std::size_t n = std::min(piece, Points.size() - start);
    std::string p;
    i16(p, static_cast<int>(n));
    for (std::size_t i = start; i < start + n; ++i) {
      i16(p, Points[i].X);
      i16(p, Points[i].Y);
    }
    record(wmf::Polyline, p);
  }
}

void TWmfCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
  std::string p;
  i16(p, Bottom);
  i16(p, Right);
  i16(p, Top);
  i16(p, Left);
  record(wmf::Rectangle, p);
}

void TWmfCanvas::Polygon(const std::vector<TCanvasPoint>& Points) {
  if (Points.size() < 2) return;
  std::string p;
  // At most the first 4000 points are written.
  const std::size_t n = std::min<std::size_t>(Points.size(), 4000);
  i16(p, static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) {
    i16(p, Points[i].X);
    i16(p, Points[i].Y);
  }
  record(wmf::Polygon, p);
}

void TWmfCanvas::Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) {
  const std::string s = ToWindows1252(Text);
  if (s.empty()) return;
  int align = H == THAlign::Left ? wmf::TaLeft : H == THAlign::Right ? wmf::TaRight : wmf::TaCenter;
  align |= V == TVAlign::Bottom ? wmf::TaBottom : wmf::TaTop;
  // Middle alignment is recorded as top alignment after this shift.
  if (V == TVAlign::Middle) {
    // The top half a character height towards the text's top: above it, or
    // left of it for a text that reads upwards.
    (fontvertical_ ? X : Y) -= fontheight_ / 2;
  }
  if (cur_.Align != align) {
    std::string p;
    u16(p, static_cast<std::uint16_t>(align));
    record(wmf::SetTextAlign, p);
    cur_.Align = align;
  }
  std::string p;
  // The text is cut to 32000 bytes and padded to an even length, so that Y and X start on a word
  // boundary.
  const std::string chars = s.substr(0, 32000);
  i16(p, static_cast<int>(chars.size()));
  p += chars;
  if (p.size() % 2 != 0) p.push_back('\0');
  i16(p, Y);
  i16(p, X);
  record(wmf::TextOut, p);
}

void TWmfCanvas::Clip(int Left, int Top, int Right, int Bottom) {
  // SaveDC and the push onto saved_ go together, and each Unclip pops one of each, so clips nest.
  record(wmf::SaveDC, {});
  saved_.push_back(cur_);
  std::string p;
  i16(p, Bottom);
  i16(p, Right);
  i16(p, Top);
  i16(p, Left);
  record(wmf::IntersectClipRect, p);
}

void TWmfCanvas::Unclip() {
  // Without a matching Clip there is nothing to restore, and nothing is recorded.
  if (saved_.empty()) return;
  std::string p;
  i16(p, -1);
  // The parameter -1 restores the most recent save.
  record(wmf::RestoreDC, p);
  // The restore brings back what was selected at the save; what was chosen
  // inside the clip stays chosen, as on every other canvas.
  const State inside = cur_;
  cur_ = saved_.back();
  saved_.pop_back();
  // select compares with the restored cur_, so only selections that differ from those at the save
  // are recorded again.
  if (inside.Pen >= 0) select(cur_.Pen, inside.Pen);
  if (inside.Brush >= 0) select(cur_.Brush, inside.Brush);
  if (inside.Font >= 0) select(cur_.Font, inside.Font);
  if (inside.TextColor >= 0 && inside.TextColor != cur_.TextColor) {
    std::string c;
    colour(c, static_cast<TColor>(inside.TextColor));
    record(wmf::SetTextColor, c);
    cur_.TextColor = inside.TextColor;
  }
  if (inside.Align >= 0 && inside.Align != cur_.Align) {
    std::string a;
    u16(a, static_cast<std::uint16_t>(inside.Align));
    record(wmf::SetTextAlign, a);
    cur_.Align = inside.Align;
  }
}

std::string TWmfCanvas::Bytes() const {
  std::string out;
  // Placeable header and its checksum.
  std::string ph;
  // The checksum is the XOR of the placeable header's first ten 16-bit words, which are the 20
  // bytes written before it.
  u32(ph, wmf::PlaceableKey);
  u16(ph, 0);
  i16(ph, 0);
  i16(ph, 0);
  i16(ph, width_);
  i16(ph, height_);
  u16(ph, static_cast<std::uint16_t>(inch_));
  u32(ph, 0);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < ph.size(); i += 2) {
    sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(ph[i]) |
                                      (static_cast<unsigned char>(ph[i + 1]) << 8));
  }
  u16(ph, sum);
  out += ph;

  std::string eof;
  u32(eof, 3);
  u16(eof, wmf::Eof);
  // The size in words covers the standard header, the records and the end record, but not the
  // placeable header. The object count gives the size of the handle table, and the largest record
  // is at least the 3 words of the end record.
  const auto words = static_cast<std::uint32_t>((wmf::MetaHeaderSize + records_.size() + eof.size()) / 2);
  u16(out, 1);
  u16(out, 9);
  u16(out, 0x0300);
  u32(out, words);
  u16(out, static_cast<std::uint16_t>(objects_.size()));
  u32(out, std::max<std::uint32_t>(maxrecord_, 3));
  u16(out, 0);
  out += records_;
  out += eof;
  return out;
}

std::string GraphToWmf(const TGraphDescription& Graph) {
  TWmfCanvas c(WmfExportWidth, WmfExportHeight);
  DrawGraph(Graph, c, WmfExportWidth, WmfExportHeight);
  return c.Bytes();
}

bool SendGraphToWMFFile(const TGraphDescription& Graph, std::string_view FileName) {
  // A name refused by ExportNameFits returns false before any drawing or writing; otherwise the
  // result is that of replacefile.
  if (!ExportNameFits(FileName)) return false;
  return basin::paths::replacefile(std::filesystem::path(FileName), GraphToWmf(Graph));
}

}  // namespace tarv
