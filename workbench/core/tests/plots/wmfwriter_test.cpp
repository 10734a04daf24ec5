// Placeable metafiles of the outlook graphs, read back record by record, and
// converted by libwmf's wmf2svg where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graphsample.h"
#include "tarv/plots/graphchart.h"
#include "tarv/plots/wmfwriter.h"
#include "testsupport/programs.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
namespace wmf = tarv::wmf;
using testsupport::readfile;

std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b.at(at)) |
                                    (static_cast<unsigned char>(b.at(at + 1)) << 8));
}
std::int16_t i16(const std::string& b, std::size_t at) { return static_cast<std::int16_t>(u16(b, at)); }
std::uint32_t u32(const std::string& b, std::size_t at) {
  return u16(b, at) | (static_cast<std::uint32_t>(u16(b, at + 2)) << 16);
}

struct Record {
  std::uint16_t function = 0;
  std::string params;
};

// A metafile taken apart; every structural rule is checked on the way.
struct Metafile {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t inch = 0, objects = 0;
  std::uint32_t maxrecord = 0;
  std::vector<Record> records;

  explicit Metafile(const std::string& b) { parse(b); }

  void parse(const std::string& b) {
    EXPECT_GE(b.size(), 40u + 6u);
    if (b.size() < 46) return;
    EXPECT_EQ(u32(b, 0), wmf::PlaceableKey);
    EXPECT_EQ(u16(b, 4), 0);
    left = i16(b, 6);
    top = i16(b, 8);
    right = i16(b, 10);
    bottom = i16(b, 12);
    inch = u16(b, 14);
    EXPECT_EQ(u32(b, 16), 0u);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= u16(b, i);
    EXPECT_EQ(u16(b, 20), sum) << "checksum";
    EXPECT_EQ(u16(b, 22), 1);       // in memory
    EXPECT_EQ(u16(b, 24), 9);       // header words
    EXPECT_EQ(u16(b, 26), 0x0300);  // version
    EXPECT_EQ(static_cast<std::size_t>(u32(b, 28)) * 2, b.size() - 22) << "size in words";
    objects = u16(b, 32);
    maxrecord = u32(b, 34);
    EXPECT_EQ(u16(b, 38), 0);
    std::uint32_t largest = 0;
    for (std::size_t at = 40; at < b.size();) {
      ASSERT_LE(at + 6, b.size());
      const std::uint32_t words = u32(b, at);
      ASSERT_GE(words, 3u);
      ASSERT_LE(at + words * 2, b.size());
      largest = std::max(largest, words);
      records.push_back({u16(b, at + 4), b.substr(at + 6, words * 2 - 6)});
      at += words * 2;
    }
    EXPECT_EQ(maxrecord, largest);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, wmf::Eof);
    EXPECT_EQ(records.back().params.size(), 0u);
  }

  std::vector<const Record*> of(std::uint16_t f) const {
    std::vector<const Record*> out;
    for (const Record& r : records) {
      if (r.function == f) out.push_back(&r);
    }
    return out;
  }
  // The texts of the TEXTOUT records.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Record* r : of(wmf::TextOut)) out.push_back(r->params.substr(2, static_cast<std::size_t>(i16(r->params, 0))));
    return out;
  }
};

// A shape as a metafile player draws it: the pen and brush records selected
// at that point (kept across SAVEDC and RESTOREDC), whether a clip held
// then, and its points.
struct Played {
  std::uint16_t function = 0;
  std::string pen, brush;
  std::string params;
  bool clipped = false;
};

std::vector<Played> play(const Metafile& m) {
  std::vector<std::string> objects;
  struct Dc {
    std::string pen, brush;
    bool clipped = false;
  } dc;
  std::vector<Dc> saved;
  std::vector<Played> out;
  for (const Record& r : m.records) {
    switch (r.function) {
      case wmf::CreatePenIndirect:
      case wmf::CreateBrushIndirect:
      case wmf::CreateFontIndirect: objects.push_back(std::to_string(r.function) + ":" + r.params); break;
      case wmf::SelectObject: {
        const std::string& o = objects.at(u16(r.params, 0));
        if (o.starts_with(std::to_string(wmf::CreatePenIndirect))) dc.pen = o;
        if (o.starts_with(std::to_string(wmf::CreateBrushIndirect))) dc.brush = o;
        break;
      }
      case wmf::SaveDC: saved.push_back(dc); break;
      case wmf::IntersectClipRect: dc.clipped = true; break;
      case wmf::RestoreDC:
        EXPECT_EQ(i16(r.params, 0), -1);
        if (!saved.empty()) {
          dc = saved.back();
          saved.pop_back();
        }
        break;
      case wmf::Polyline:
      case wmf::Polygon:
      case wmf::Rectangle: out.push_back({r.function, dc.pen, dc.brush, r.params, dc.clipped}); break;
      default: break;
    }
  }
  return out;
}

// A canvas that hands every call on to the metafile canvas and keeps, for
// each shape, the pen and brush it was drawn with as the metafile encodes
// them.
class Tee final : public tarv::TGraphCanvas {
 public:
  explicit Tee(tarv::TWmfCanvas& w) : w_(w) {}
  std::vector<std::pair<tarv::TCanvasPen, std::optional<tarv::TColor>>> shapes;
  std::vector<bool> clipped;  // of each shape
  void SetPen(const tarv::TCanvasPen& p) override {
    pen_ = p;
    w_.SetPen(p);
  }
  void SetBrush(std::optional<tarv::TColor> c) override {
    brush_ = c;
    w_.SetBrush(c);
  }
  void SetFont(const tarv::TCanvasFont& f) override { w_.SetFont(f); }
  void SetTextColor(tarv::TColor c) override { w_.SetTextColor(c); }
  void Polyline(const std::vector<tarv::TCanvasPoint>& p) override {
    shapes.emplace_back(pen_, brush_);
    clipped.push_back(clips_ > 0);
    w_.Polyline(p);
  }
  void Rectangle(int l, int t, int r, int b) override {
    shapes.emplace_back(pen_, brush_);
    clipped.push_back(clips_ > 0);
    w_.Rectangle(l, t, r, b);
  }
  void Polygon(const std::vector<tarv::TCanvasPoint>& p) override {
    if (p.size() >= 2) {
      shapes.emplace_back(pen_, brush_);
      clipped.push_back(clips_ > 0);
    }
    w_.Polygon(p);
  }
  void Text(int x, int y, std::string_view s, tarv::THAlign h, tarv::TVAlign v) override { w_.Text(x, y, s, h, v); }
  void Clip(int l, int t, int r, int b) override {
    ++clips_;
    w_.Clip(l, t, r, b);
  }
  void Unclip() override {
    if (clips_ > 0) --clips_;
    w_.Unclip();
  }

 private:
  tarv::TWmfCanvas& w_;
  tarv::TCanvasPen pen_;
  std::optional<tarv::TColor> brush_;
  int clips_ = 0;
};

// The pen record's style, width and colour, and the brush record's style and
// colour, as the metafile writes them.
std::string penof(const tarv::TCanvasPen& p) {
  const std::uint16_t style = !p.Visible                           ? wmf::PsNull
                              : p.Dash == tarv::TPenDash::Dash       ? wmf::PsDash
                              : p.Dash == tarv::TPenDash::Dot        ? wmf::PsDot
                              : p.Dash == tarv::TPenDash::DashDot    ? wmf::PsDashDot
                              : p.Dash == tarv::TPenDash::DashDotDot ? wmf::PsDashDotDot
                                                                     : wmf::PsSolid;
  return std::to_string(style) + " " + std::to_string(p.Width) + " " + std::to_string(p.Color);
}
std::string penof(const std::string& record) {
  const std::string r = record.substr(record.find(':') + 1);
  return std::to_string(u16(r, 0)) + " " + std::to_string(i16(r, 2)) + " " + std::to_string(u32(r, 6));
}
std::string brushof(const std::optional<tarv::TColor>& c) {
  return c ? std::to_string(wmf::BsSolid) + " " + std::to_string(*c) : std::to_string(wmf::BsNull);
}
std::string brushof(const std::string& record) {
  const std::string r = record.substr(record.find(':') + 1);
  return u16(r, 0) == wmf::BsNull ? std::to_string(wmf::BsNull)
                                  : std::to_string(u16(r, 0)) + " " + std::to_string(u32(r, 2));
}

// Every shape is played with the pen and brush it was drawn with, also after
// a clip is restored (the objects selected inside the clip go with it), and
// inside a clip exactly when it was drawn inside one.
TEST(WmfWriter, EveryShapeWithItsPenAndBrushAcrossClips) {
  graphsample::SampleGraph s;
  tarv::TWmfCanvas w(tarv::WmfExportWidth, tarv::WmfExportHeight);
  Tee tee(w);
  tarv::DrawGraph(s.graph(), tee, tarv::WmfExportWidth, tarv::WmfExportHeight);
  // And by hand: a pen and a brush chosen inside a clip, the same chosen
  // again after it.
  tee.SetPen({0x0000FF, tarv::TPenDash::Solid, 2, true});
  tee.SetBrush(0x00FF00);
  tee.Clip(0, 0, 100, 100);
  tee.SetPen({0, tarv::TPenDash::Dot, 1, true});
  tee.SetBrush(std::nullopt);
  tee.Polyline({{0, 0}, {0, 100}});
  tee.Rectangle(1, 1, 5, 5);
  tee.Unclip();
  tee.Rectangle(1, 1, 5, 5);
  tee.SetPen({0, tarv::TPenDash::Dot, 1, true});
  tee.SetBrush(std::nullopt);
  tee.Polyline({{0, 0}, {0, 100}});
  tee.Rectangle(1, 1, 5, 5);

  const std::vector<Played> played = play(Metafile(w.Bytes()));
  ASSERT_EQ(played.size(), tee.shapes.size());
  ASSERT_GT(played.size(), 60u);
  for (std::size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(penof(played[i].pen), penof(tee.shapes[i].first));
    EXPECT_EQ(played[i].clipped, tee.clipped[i]);
    if (played[i].function != wmf::Polyline) {
      EXPECT_EQ(brushof(played[i].brush), brushof(tee.shapes[i].second));
    }
  }
  // The dotted month lines among them.
  EXPECT_GE(std::count_if(played.begin(), played.end(),
                          [](const Played& p) { return p.function == wmf::Polyline && penof(p.pen).starts_with("2 1 "); }),
            8);
}

// A polyline longer than a record goes in pieces that share their end
// points: played one after the other they draw the whole line.
TEST(WmfWriter, LongPolylinesInPiecesThatShareTheirEnds) {
  std::vector<tarv::TCanvasPoint> line;
  for (int i = 0; i < 9000; ++i) line.push_back({i % 1300, (i * 7) % 1000});
  tarv::TWmfCanvas w(tarv::WmfExportWidth, tarv::WmfExportHeight);
  w.Polyline(line);
  const Metafile m(w.Bytes());
  const auto pieces = m.of(wmf::Polyline);
  ASSERT_EQ(pieces.size(), 3u);  // 4000 points a record: 0-3999, 3999-7998, 7998-8999
  std::vector<tarv::TCanvasPoint> joined;
  for (const Record* r : pieces) {
    const int n = i16(r->params, 0);
    ASSERT_GE(n, 2);
    for (int k = 0; k < n; ++k) {
      const tarv::TCanvasPoint p{i16(r->params, 2 + 4 * static_cast<std::size_t>(k)),
                                 i16(r->params, 4 + 4 * static_cast<std::size_t>(k))};
      if (k == 0 && !joined.empty()) {
        EXPECT_EQ(p, joined.back()) << "a piece starts where the one before ended";
        continue;
      }
      joined.push_back(p);
    }
  }
  EXPECT_EQ(joined, line);
  EXPECT_EQ(i16(pieces[0]->params, 0), 4000);
  EXPECT_EQ(i16(pieces[2]->params, 0), 9000 - 2 * 3999);
}

// ---- The records of one graph --------------------------------------------------------------------

TEST(WmfWriter, AGraphRecordByRecord) {
  graphsample::SampleGraph s;
  const tarv::TGraphDescription& g = s.graph();
  const Metafile m(tarv::GraphToWmf(g));
  ASSERT_FALSE(m.records.empty());
  EXPECT_EQ(m.left, 0);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.right, 1300);
  EXPECT_EQ(m.bottom, 1000);
  EXPECT_EQ(m.inch, 200);

  // The mapping first: anisotropic, window 0,0 by 1300 x 1000, transparent
  // text ground.
  ASSERT_GE(m.records.size(), 4u);
  EXPECT_EQ(m.records[0].function, wmf::SetMapMode);
  EXPECT_EQ(u16(m.records[0].params, 0), 8);
  EXPECT_EQ(m.records[1].function, wmf::SetWindowOrg);
  EXPECT_EQ(m.records[2].function, wmf::SetWindowExt);
  EXPECT_EQ(i16(m.records[2].params, 0), 1000);  // y first
  EXPECT_EQ(i16(m.records[2].params, 2), 1300);
  EXPECT_EQ(m.records[3].function, wmf::SetBkMode);

  // Objects: created once each, selected only after creation, counted in
  // the header.
  int created = 0;
  std::vector<Record> pens, brushes, fonts;
  for (const Record& r : m.records) {
    if (r.function == wmf::CreatePenIndirect) pens.push_back(r);
    if (r.function == wmf::CreateBrushIndirect) brushes.push_back(r);
    if (r.function == wmf::CreateFontIndirect) fonts.push_back(r);
    if (r.function == wmf::CreatePenIndirect || r.function == wmf::CreateBrushIndirect ||
        r.function == wmf::CreateFontIndirect) {
      ++created;
    }
    if (r.function == wmf::SelectObject) {
      EXPECT_LT(u16(r.params, 0), created);
    }
  }
  EXPECT_EQ(m.objects, created);
  std::set<std::string> distinct;
  for (const Record& r : m.records) {
    if (r.function == wmf::CreatePenIndirect || r.function == wmf::CreateBrushIndirect ||
        r.function == wmf::CreateFontIndirect) {
      EXPECT_TRUE(distinct.insert(std::to_string(r.function) + r.params).second) << "object made twice";
    }
  }

  // Pens: the history line medium (4 units of 1000), the dotted month lines.
  const auto pen = [&](std::uint16_t style, int width, tarv::TColor c) {
    return std::any_of(pens.begin(), pens.end(), [&](const Record& r) {
      return u16(r.params, 0) == style && i16(r.params, 2) == width && u32(r.params, 6) == static_cast<std::uint32_t>(c);
    });
  };
  EXPECT_TRUE(pen(wmf::PsSolid, 4, s.frame.PI.ColorHist));
  EXPECT_TRUE(pen(wmf::PsSolid, 4, s.frame.PI.Color50P));
  EXPECT_TRUE(pen(wmf::PsDot, 1, 0));
  EXPECT_TRUE(pen(wmf::PsNull, 1, s.frame.PI.ColorOtlk[1]));
  // Brushes: each band colour and the record band, solid; hollow for frames.
  const auto brush = [&](std::uint16_t style, tarv::TColor c) {
    return std::any_of(brushes.begin(), brushes.end(), [&](const Record& r) {
      return u16(r.params, 0) == style && u32(r.params, 2) == static_cast<std::uint32_t>(c);
    });
  };
  EXPECT_TRUE(brush(wmf::BsSolid, s.frame.PI.ColorOtlk[1]));
  EXPECT_TRUE(brush(wmf::BsSolid, s.frame.PI.ColorOtlk[2]));
  EXPECT_TRUE(brush(wmf::BsSolid, s.frame.PI.ColorRec));
  EXPECT_TRUE(brush(wmf::BsSolid, s.frame.PI.ColorBG));
  EXPECT_TRUE(brush(wmf::BsNull, 0));
  // Fonts: 50-byte LOGFONTs in Arial; bold titles, an upright y-axis title.
  bool bold = false, upright = false;
  for (const Record& f : fonts) {
    ASSERT_EQ(f.params.size(), 50u);
    EXPECT_EQ(f.params.substr(18, 6), std::string("Arial\0", 6));
    EXPECT_LT(i16(f.params, 0), 0);  // character height
    bold = bold || i16(f.params, 8) == 700;
    upright = upright || i16(f.params, 4) == 900;
  }
  EXPECT_TRUE(bold);
  EXPECT_TRUE(upright);

  // Shapes and texts.
  EXPECT_GE(m.of(wmf::Rectangle).size(), 36u + 2u);  // 12 outlook months x 3 bands, desk, graph
  EXPECT_FALSE(m.of(wmf::Polyline).empty());
  for (const Record* r : m.of(wmf::Polyline)) {
    EXPECT_EQ(r->params.size(), 2u + 4u * static_cast<std::size_t>(i16(r->params, 0)));
  }
  const auto texts = m.texts();
  // Each text once; the history label also in the legend.
  const std::vector<std::pair<std::string, int>> want{{g.MainTitle, 1},
                                                      {"Forecast Start Date: July 1, 2015", 1},
                                                      {"Outlook", 1},
                                                      {"Simulated", 2},
                                                      {"Jan 15", 1},
                                                      {"Outlooks", 1},
                                                      {"95%", 1},
                                                      {g.YAxis.Title, 1}};
  for (const auto& [t, n] : want) EXPECT_EQ(std::count(texts.begin(), texts.end(), t), n) << t;
  // Every clip is restored.
  EXPECT_EQ(m.of(wmf::SaveDC).size(), m.of(wmf::RestoreDC).size());
  EXPECT_EQ(m.of(wmf::SaveDC).size(), m.of(wmf::IntersectClipRect).size());
}

TEST(WmfWriter, TextsInWindows1252AndPaddedToWholeWords) {
  tarv::TWmfCanvas c(100, 100);
  c.SetFont({"Arial", 10, false, false});
  c.Text(10, 20, "Temp (\xC2\xB0"
                 "C) \xE2\x82\xAC",
         tarv::THAlign::Centre, tarv::TVAlign::Middle);
  const Metafile m(c.Bytes());
  const auto t = m.of(wmf::TextOut);
  ASSERT_EQ(t.size(), 1u);
  const std::string& p = t[0]->params;
  ASSERT_EQ(i16(p, 0), 11);
  EXPECT_EQ(p.substr(2, 11), "Temp (\xB0"
                             "C) ?");
  // Odd length padded: the position follows at the next word.
  EXPECT_EQ(i16(p, 14), 20 - 5);  // the top half a character above the anchor
  EXPECT_EQ(i16(p, 16), 10);
  const auto a = m.of(wmf::SetTextAlign);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(u16(a[0]->params, 0), wmf::TaCenter | wmf::TaTop);
  EXPECT_EQ(tarv::ToWindows1252("a\xFF\xC3"), "a??");
}

TEST(WmfWriter, FarCoordinatesAreHeldInSixteenBits) {
  tarv::TWmfCanvas c(100, 100);
  c.Polyline({{-100000, 5}, {100000, 5}});
  c.Rectangle(0, 0, 40000, 40000);
  const Metafile m(c.Bytes());
  const auto p = m.of(wmf::Polyline);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(i16(p[0]->params, 2), -32768);
  EXPECT_EQ(i16(p[0]->params, 6), 32767);
  const auto r = m.of(wmf::Rectangle);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(i16(r[0]->params, 0), 32767);
}

// A zoomed graph draws within the metafile's frame, whatever the reader
// makes of its clipping records: every point of every shape inside
// 1300 x 1000, with every presentation.
TEST(WmfWriter, AZoomedGraphDrawsWithinItsFrame) {
  graphsample::SampleGraph s;
  tarv::TGraphChart chart;
  chart.SetGraph(s.graph());
  ASSERT_TRUE(chart.ZoomTo({4.3, 7.7, 31, 52}));
  const auto within = [](const std::string& wmf) {
    const Metafile m(wmf);
    int shapes = 0, outside = 0;
    for (const Record& r : m.records) {
      std::vector<int> xy;
      if (r.function == wmf::Polyline || r.function == wmf::Polygon) {
        for (int k = 0; k < i16(r.params, 0); ++k) {
          xy.push_back(i16(r.params, 2 + 4 * static_cast<std::size_t>(k)));
          xy.push_back(i16(r.params, 4 + 4 * static_cast<std::size_t>(k)));
        }
      } else if (r.function == wmf::Rectangle) {
        for (std::size_t k = 0; k < 4; ++k) xy.push_back(i16(r.params, 2 * k));
        std::swap(xy[0], xy[1]);  // bottom, right, top, left: y first
        std::swap(xy[2], xy[3]);
      } else {
        continue;
      }
      ++shapes;
      for (std::size_t k = 0; k + 1 < xy.size(); k += 2) {
        if (xy[k] < 0 || xy[k] > tarv::WmfExportWidth || xy[k + 1] < 0 || xy[k + 1] > tarv::WmfExportHeight) {
          ++outside;
        }
      }
    }
    EXPECT_GT(shapes, 20);
    return outside;
  };
  EXPECT_EQ(within(tarv::GraphToWmf(chart.Shown())), 0);
  for (const tarv::TPlotMethod m : tarv::OfferedPlotMethods()) {
    chart.SetAllPresentations(m);
    EXPECT_EQ(within(tarv::GraphToWmf(chart.Shown())), 0) << tarv::PlotMethodName(m);
  }
}

TEST(WmfWriter, APolygonIsOneRecordOfItsCorners) {
  tarv::TWmfCanvas c(100, 100);
  c.Polygon({{10, 20}, {30, 20}, {35, 15}, {15, 15}});
  c.Polygon({{1, 1}});  // no shape
  const Metafile m(c.Bytes());
  const auto p = m.of(wmf::Polygon);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0]->params.size(), 2u + 4u * 4u);
  EXPECT_EQ(i16(p[0]->params, 0), 4);
  const std::vector<int> want{10, 20, 30, 20, 35, 15, 15, 15};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(i16(p[0]->params, 2 + 2 * i), want[i]) << i;
}

// ---- Files ------------------------------------------------------------------------------------

TEST(WmfWriter, FileWrittenWholeAndNamesThatDoNotFitRefused) {
  testsupport::TempDir t;
  graphsample::SampleGraph s;
  const std::string name = (t.path() / "SUP_RUNLK.WMF").string();
  ASSERT_TRUE(tarv::SendGraphToWMFFile(s.graph(), name));
  EXPECT_EQ(readfile(name), tarv::GraphToWmf(s.graph()));

  // A name of 255 characters is written; a longer one is refused, and no
  // file is written under its first 255 characters.
  const std::string dir = t.dir() + std::string(200, 'd') + "/";
  fs::create_directory(dir);
  const std::string fits = dir + std::string(255 - dir.size() - 4, 'n') + ".WMF";
  ASSERT_EQ(fits.size(), 255u);
  EXPECT_TRUE(tarv::SendGraphToWMFFile(s.graph(), fits));
  EXPECT_TRUE(fs::exists(fits));
  const std::string longname = dir + std::string(100, 'n') + ".WMF";
  EXPECT_FALSE(tarv::SendGraphToWMFFile(s.graph(), longname));
  EXPECT_FALSE(fs::exists(longname.substr(0, 255)));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  // A folder that does not exist: false, nothing left behind.
  EXPECT_FALSE(tarv::SendGraphToWMFFile(s.graph(), t.dir() + "none/SUP_RUNLK.WMF"));
  EXPECT_FALSE(tarv::SendGraphToWMFFile(s.graph(), ""));
}

TEST(WmfWriter, Wmf2svgReadsTheGraph) {
  const fs::path tool = "/usr/bin/wmf2svg";
  // libwmf draws texts with the URW base fonts (scripts/setup installs both).
  if (!fs::exists(tool) || !fs::exists("/usr/share/fonts/type1/urw-base35")) {
    GTEST_SKIP() << "libwmf's wmf2svg or its fonts are not installed; the records are checked above";
  }
  testsupport::TempDir t;
  for (const bool records : {true, false}) {
    graphsample::SampleGraph s(records);
    // Without records, the history as a ribbon (polygons).
    tarv::TGraphDescription g = s.graph();
    if (!records) g.Series[0].Method = tarv::TPlotMethod::Ribbon;
    ASSERT_TRUE(tarv::SendGraphToWMFFile(g, (t.path() / "G.WMF").string()));
    ASSERT_EQ(testsupport::runexecutable(tool, {"-o", "G.svg", "G.WMF"}, t.path(), t.path() / "console.txt"), 0)
        << readfile(t.path() / "console.txt");
    const std::string svg = readfile(t.path() / "G.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Outlook"), std::string::npos);
    EXPECT_NE(svg.find("Forecast Start Date"), std::string::npos);
    EXPECT_EQ(svg.find("Records") != std::string::npos, records);
    EXPECT_EQ(svg.find("<polygon") != std::string::npos, !records);
  }
}

}  // namespace
