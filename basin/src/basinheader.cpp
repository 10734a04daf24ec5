/*
 * Reads and writes a basin header file as fixed-length text records of reclen bytes, each holding
 * textlength characters of text and a newline. The record helpers set the File's record length for
 * one call and restore it afterwards, so a File opened with another length can be passed in. The
 * parse and compose pairs map the program and date records to fields through one shared set of
 * fixed-column formats. The descriptor field alone is read or patched by opening the file with
 * records as wide as that field.
 */
#include "basin/basinheader.h"

#include <algorithm>

#include "basin/fixedformat.h"

namespace basin::basinheader {

namespace {

// The header's formats, compiled once at their first use.
struct Formats {
  // The write format ends with one blank that the read format does not cover.
  ff::Format runoffread{"(2I3, A4)"};
  ff::Format runoffwrite{"(2I3, A4, 1X)"};
  ff::Format countandoption{"(I3, 3X, A4)"};
  ff::Format evaporation{"(3X, I3)"};
  ff::Format date{"(2I3, I5)"};
  ff::Format i3{"(I3)"};
};
const Formats& formats() {
  static const Formats f;
  return f;
}

}  // namespace

// The text is cut or blank-padded to textlength and a newline is appended: with a textlength of 5,
// "ABCDEFG" would give "ABCDE" and a newline.
std::string record(std::string_view text) {
  std::string rec(text.substr(0, textlength));
  rec.resize(textlength, ' ');
  rec += '\n';
  return rec;
}

std::string lakecode(std::string_view record1) { return std::string(record1.substr(0, 3)); }

// Runoff headers carry the count, descriptor and precipitation option; any other form carries only
// the descriptor in columns 4-6.
bool parseprogram(std::string_view text, Form form, Program& p) {
  if (form == Form::runoff) return formats().runoffread.read(text, &p.numsubbasins, &p.descriptor, &p.precipoption);
  return formats().evaporation.read(text, &p.descriptor);
}

bool parsecountandoption(std::string_view text, Program& p) {
  return formats().countandoption.read(text, &p.numsubbasins, &p.precipoption);
}

std::string composeprogram(Form form, const Program& p) {
  if (form == Form::runoff) return formats().runoffwrite.write(p.numsubbasins, p.descriptor, p.precipoption);
  return formats().evaporation.write(p.descriptor);
}

bool parsedate(std::string_view text, calendar::Dmy& d) {
  return formats().date.read(text, &d.day, &d.month, &d.year);
}

std::string composedate(const calendar::Dmy& d) { return formats().date.write(d.day, d.month, d.year); }

// The record length is restored whether or not the read succeeds, and the newline byte after the
// text is dropped.
bool readtext(File& f, int64_t k, std::string& text) {
  char rec[reclen];
  const std::size_t old = f.reclen();
  f.setreclen(reclen);
  const bool ok = f.readrec(k, rec);
  f.setreclen(old);
  if (!ok) return false;
  text.assign(rec, textlength);
  return true;
}

bool writetext(File& f, int64_t k, std::string_view text) {
  const std::string rec = record(text);
  const std::size_t old = f.reclen();
  f.setreclen(reclen);
  // A failed flush counts as a failed write.
  const bool ok = f.writerec(k, rec) && f.flush();
  f.setreclen(old);
  return ok;
}

bool readprogram(File& f, Form form, Program& p) {
  std::string text;
  return readtext(f, program, text) && parseprogram(text, form, p);
}

bool writeprogram(File& f, Form form, const Program& p) {
  return writetext(f, program, composeprogram(form, p));
}

bool readdate(File& f, int64_t k, calendar::Dmy& d) {
  std::string text;
  return readtext(f, k, text) && parsedate(text, d);
}

bool writedate(File& f, int64_t k, const calendar::Dmy& d) { return writetext(f, k, composedate(d)); }

bool patchrecord(const std::filesystem::path& p, int64_t k, std::string_view text) {
  File f;
  if (!f.open(p, OpenMode::update, reclen)) return false;
  const bool ok = writetext(f, k, text);
  // A failed close makes the result false even after a good write.
  return f.close() && ok;
}

// Columns 4-6 of record 2 are bytes 15-17 of the file: record 6 of a file
// of 3-byte records.
namespace {
constexpr int64_t descriptorslot = (reclen + descriptoroffset) / descriptorwidth + 1;
// The assert keeps the field on a slot boundary, so one slot read covers exactly the field.
static_assert((descriptorslot - 1) * descriptorwidth == reclen + descriptoroffset);
}  // namespace

bool readdescriptor(const std::filesystem::path& p, int32_t& descriptor) {
  File f;
  char field[descriptorwidth];
  if (!f.open(p, OpenMode::read, descriptorwidth) || !f.readrec(descriptorslot, field)) return false;
  int32_t v = 0;
  if (!formats().i3.read(std::string_view(field, descriptorwidth), &v)) return false;
  descriptor = v;
  return true;
}

bool patchdescriptor(const std::filesystem::path& p, int32_t descriptor) {
  File f;
  if (!f.open(p, OpenMode::update, descriptorwidth)) return false;
  const bool ok = f.writerec(descriptorslot, formats().i3.write(descriptor));
  return f.close() && ok;
}

}  // namespace basin::basinheader
