// Placeable Windows metafiles (WMF) of the outlook graphs: the graph drawn
// through the metafile canvas into 1300 x 1000 logical units, so that the
// programs that read metafiles open it at 6.5 x 5 inches.
//
// Layout of a file (all fields little-endian, sizes of records in 16-bit
// words):
//
//   placeable header, 22 bytes
//     0  u32  key 9AC6CDD7 (hex)
//     4  u16  handle, 0
//     6  i16  bounding box left, top, right, bottom: 0, 0, 1300, 1000
//    14  u16  logical units per inch (200)
//    16  u32  reserved, 0
//    20  u16  checksum: XOR of the ten words before it
//   metafile header, 18 bytes
//    22  u16  type 1 (in memory), u16 header size 9 (words), u16 version 0300 (hex)
//    28  u32  size of the metafile (header and records) in words
//    32  u16  number of objects, u32 largest record in words, u16 0
//   records, each: u32 size in words (the six bytes of size and function
//   included), u16 function, parameters (words)
//     SETMAPMODE 0103 (anisotropic 8), SETWINDOWORG 020B (y, x),
//     SETWINDOWEXT 020C (y, x), SETBKMODE 0102 (transparent 1): once first;
//     CREATEPENINDIRECT 02FA (style, width x, 0, colour),
//     CREATEBRUSHINDIRECT 02FC (style, colour, hatch),
//     CREATEFONTINDIRECT 02FB (a 50-byte LOGFONT, face of at most 31
//       characters), each object created once and then only selected,
//     SELECTOBJECT 012D (object index), SETTEXTCOLOR 0209 (colour),
//     SETTEXTALIGN 012E (flags), POLYLINE 0325 (count, x y pairs),
//     POLYGON 0324 (count, x y pairs),
//     RECTANGLE 041B (bottom, right, top, left), TEXTOUT 0521 (length,
//       characters padded to a word, y, x), SAVEDC 001E,
//       INTERSECTCLIPRECT 0416 (bottom, right, top, left), RESTOREDC 0127 (-1)
//     EOF 0000, last
//   Colours are 00BBGGRR, the workbench's own colour layout. Texts are
//   written in Windows-1252; a character outside it becomes "?".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarv/plots/graphcanvas.h"

namespace tarv {

namespace wmf {
inline constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7u;
inline constexpr int PlaceableHeaderSize = 22, MetaHeaderSize = 18;
inline constexpr int UnitsPerInch = 200;
enum Function : std::uint16_t {
  Eof = 0x0000,
  SaveDC = 0x001E,
  SetBkMode = 0x0102,
  SetMapMode = 0x0103,
  RestoreDC = 0x0127,
  SelectObject = 0x012D,
  SetTextAlign = 0x012E,
  SetTextColor = 0x0209,
  SetWindowOrg = 0x020B,
  SetWindowExt = 0x020C,
  CreatePenIndirect = 0x02FA,
  CreateFontIndirect = 0x02FB,
  CreateBrushIndirect = 0x02FC,
  Polygon = 0x0324,
  Polyline = 0x0325,
  IntersectClipRect = 0x0416,
  Rectangle = 0x041B,
  TextOut = 0x0521
};
// Pen styles, brush styles and text alignment flags used.
inline constexpr std::uint16_t PsSolid = 0, PsDash = 1, PsDot = 2, PsDashDot = 3, PsDashDotDot = 4, PsNull = 5;
inline constexpr std::uint16_t BsSolid = 0, BsNull = 1;
inline constexpr std::uint16_t TaLeft = 0, TaRight = 2, TaCenter = 6, TaTop = 0, TaBottom = 8;
}  // namespace wmf

// A canvas that records its drawing as a placeable metafile.
class TWmfCanvas final : public TGraphCanvas {
 public:
  TWmfCanvas(int Width, int Height, int UnitsPerInch = wmf::UnitsPerInch);

  void SetPen(const TCanvasPen& Pen) override;
  void SetBrush(std::optional<TColor> Color) override;
  void SetFont(const TCanvasFont& Font) override;
  void SetTextColor(TColor Color) override;
  void Polyline(const std::vector<TCanvasPoint>& Points) override;
  void Rectangle(int Left, int Top, int Right, int Bottom) override;
  void Polygon(const std::vector<TCanvasPoint>& Points) override;
  void Text(int X, int Y, std::string_view Text, THAlign H, TVAlign V) override;
  void Clip(int Left, int Top, int Right, int Bottom) override;
  void Unclip() override;

  // The whole file: headers, the records so far and the closing record.
  std::string Bytes() const;

 private:
  struct State {
    int Pen = -1, Brush = -1, Font = -1;
    int Align = -1;
    std::int64_t TextColor = -1;
  };
  void record(std::uint16_t function, const std::string& params);
  int object(std::uint16_t create, const std::string& params);
  void select(int& current, int index);

  int width_, height_, inch_;
  std::string records_;
  std::uint32_t maxrecord_ = 0;
  std::vector<std::pair<std::uint16_t, std::string>> objects_;
  State cur_;
  std::vector<State> saved_;
  int fontheight_ = 10;
  bool fontvertical_ = false;
};

// Windows-1252 bytes of a UTF-8 text ("?" for what it cannot hold).
std::string ToWindows1252(std::string_view Utf8);

// The graph as a metafile of WmfExportWidth x WmfExportHeight logical units.
std::string GraphToWmf(const TGraphDescription& Graph);

// Writes GraphToWmf to the file FileName, replacing an older file of that
// name only by a whole new one. False when it cannot be written or the name
// does not fit (ExportNameFits).
bool SendGraphToWMFFile(const TGraphDescription& Graph, std::string_view FileName);

}  // namespace tarv
