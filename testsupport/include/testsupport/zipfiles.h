// Zip archives read and written with libzip itself, independently of the
// archive layer, for the tests of the layer and of the programs that use it.
// Header only: include it only in tests that link libzip (the `archive`
// library brings it).
#pragma once

#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Every entry (name, content) in archive order; nothing when the archive
// cannot be opened or an entry cannot be read.
inline std::optional<ZipEntries> readzip(const std::filesystem::path& p) {
  int err = 0;
  zip_t* za = zip_open(p.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!za) return std::nullopt;
  ZipEntries entries;
  bool ok = true;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n && ok; ++i) {
    const auto idx = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_file_t* f = nullptr;
    ok = zip_stat_index(za, idx, 0, &st) == 0 && (f = zip_fopen_index(za, idx, 0)) != nullptr;
    if (!ok) break;
    std::string content(static_cast<std::size_t>(st.size), '\0');
    ok = zip_fread(f, content.data(), st.size) == static_cast<zip_int64_t>(st.size);
    zip_fclose(f);
    entries.emplace_back(st.name, std::move(content));
  }
  zip_discard(za);
  if (!ok) return std::nullopt;
  return entries;
}

// The entry names only.
inline std::vector<std::string> zipnames(const std::filesystem::path& p) {
  std::vector<std::string> names;
  if (auto e = readzip(p)) {
    for (auto& [name, content] : *e) names.push_back(name);
  }
  return names;
}

namespace detail {
// Adds the entries, stored and dated 1 January 2020; false (the archive
// discarded) when one cannot be added.
inline bool addentries(zip_t* za, const ZipEntries& entries) {
  for (const auto& [name, content] : entries) {
    zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
    const zip_int64_t i = src ? zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW) : -1;
    if (i < 0 || zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0) != 0 ||
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(i), 1577836800, 0) != 0) {
      if (src && i < 0) zip_source_free(src);
      zip_discard(za);
      return false;
    }
  }
  return true;
}
}  // namespace detail

// A new archive holding the entries as given (any names, hostile ones
// included), stored uncompressed so that tests can damage their data, and
// dated 1 January 2020 so that the same entries give the same bytes.
inline bool writezip(const std::filesystem::path& p, const ZipEntries& entries) {
  int err = 0;
  zip_t* za = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za || !detail::addentries(za, entries)) return false;
  if (zip_close(za) != 0) {
    zip_discard(za);
    return false;
  }
  return true;
}

// The bytes of the archive writezip writes for the entries (at least one),
// made in memory; nothing when it cannot be made.
inline std::optional<std::string> zipbytes(const ZipEntries& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!za) {
    if (buffer) zip_source_free(buffer);
    return std::nullopt;
  }
  zip_source_keep(buffer);  // the archive's close would free it
  if (!detail::addentries(za, entries)) {
    zip_source_free(buffer);
    return std::nullopt;
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    zip_source_free(buffer);
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
    std::string b(static_cast<std::size_t>(st.size), '\0');
    if (zip_source_read(buffer, b.data(), st.size) == static_cast<zip_int64_t>(st.size)) bytes = std::move(b);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return bytes;
}

}  // namespace testsupport
