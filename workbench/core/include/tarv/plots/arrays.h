// Arrays: the growable arrays of the plot readers and the graphs.
//
// Entries live in chunks of 16000 values; entry i is element i mod 16000 of
// chunk i div 16000, the last chunk holding only the remaining entries. At
// most 256,000,000 entries. Indexes start at 0. Access outside the bounds
// never fails: Get yields the out-of-range value and Put is dropped.
//
// A sizing that fails leaves the array empty and returns false; when the
// failure was a lack of memory, LastError() holds the text the caller shows
// in its error dialog: "Out Of Memory Error", "Unknown error while
// allocating memory" for any other failure of the allocation, and "" for a
// request above the limit or below 0, which is refused silently.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tarv {

inline constexpr std::int32_t ArrChunkSize = 16000;
inline constexpr std::int32_t ArrMaxEntries = 256000000;
inline constexpr char OutOfMemoryMsg[] = "Out Of Memory Error";
inline constexpr char UnknownAllocErrorMsg[] = "Unknown error while allocating memory";

namespace detail {

// The chunked storage shared by both element types.
template <class T>
class ChunkedArray {
 public:
  virtual ~ChunkedArray() = default;

  std::int32_t ArrSize() const { return size_; }
  std::size_t NumChunks() const { return chunks_.size(); }
  const std::string& LastError() const { return error_; }

  T Get(std::int32_t Indeks, T outside) const {
    if (Indeks < 0 || Indeks >= size_) return outside;
    return chunks_[static_cast<std::size_t>(Indeks / ArrChunkSize)][static_cast<std::size_t>(Indeks % ArrChunkSize)];
  }
  void Put(std::int32_t Indeks, T Value) {
    if (Indeks < 0 || Indeks >= size_) return;
    chunks_[static_cast<std::size_t>(Indeks / ArrChunkSize)][static_cast<std::size_t>(Indeks % ArrChunkSize)] = Value;
  }
  void Fill(T FillValue) {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const std::size_t n = chunklength(c);
      for (std::size_t i = 0; i < n; ++i) chunks_[c][i] = FillValue;
    }
  }

 protected:
  // One chunk of n values, or nullptr when there is no memory for it.
  virtual std::unique_ptr<T[]> AllocateChunk(std::size_t n) noexcept {
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
  }

  bool resize(std::int32_t NumEntries, bool fill, T FillValue) {
    release();
    error_.clear();
    if (NumEntries == 0) return true;
    if (NumEntries < 0 || NumEntries > ArrMaxEntries) return false;
    const std::size_t n = static_cast<std::size_t>((NumEntries - 1) / ArrChunkSize + 1);
    try {
      chunks_.reserve(n);
      for (std::size_t c = 0; c < n; ++c) {
        const std::size_t len = c + 1 < n ? static_cast<std::size_t>(ArrChunkSize)
                                          : static_cast<std::size_t>(NumEntries) - static_cast<std::size_t>(ArrChunkSize) * (n - 1);
        std::unique_ptr<T[]> chunk = AllocateChunk(len);
        if (!chunk) throw std::bad_alloc();
        // Every entry starts with a known value.
        for (std::size_t i = 0; i < len; ++i) chunk[i] = fill ? FillValue : T{};
        chunks_.push_back(std::move(chunk));
      }
    } catch (const std::bad_alloc&) {
      release();
      error_ = OutOfMemoryMsg;
      return false;
    } catch (...) {
      release();
      error_ = UnknownAllocErrorMsg;
      return false;
    }
    size_ = NumEntries;
    return true;
  }

  void release() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  std::size_t chunklength(std::size_t c) const {
    return c + 1 < chunks_.size() ? static_cast<std::size_t>(ArrChunkSize)
                                  : static_cast<std::size_t>(size_) - static_cast<std::size_t>(ArrChunkSize) * c;
  }

  std::int32_t size_ = 0;
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::string error_;
};

}  // namespace detail

class TMyArrayOfSingle : public detail::ChunkedArray<float> {
 public:
  // The value of every entry outside the bounds (the float nearest -9.0E9).
  static constexpr float OutOfRange = -9.0E9f;
  // The value of every entry after sizing.
  static constexpr float Initial = -9.0f;

  // Frees the old storage, then allocates NumEntries entries filled with -9.0.
  bool SetSize(std::int32_t NumEntries) { return resize(NumEntries, true, Initial); }
  float Get(std::int32_t Indeks) const { return ChunkedArray::Get(Indeks, OutOfRange); }
};

class TMyArrayOfInt : public detail::ChunkedArray<std::int32_t> {
 public:
  static constexpr std::int32_t OutOfRange = -9999;

  // Frees the old storage, then allocates NumEntries entries, each 0.
  bool SetSize(std::int32_t NumEntries) { return resize(NumEntries, false, 0); }
  std::int32_t Get(std::int32_t Indeks) const { return ChunkedArray::Get(Indeks, OutOfRange); }
};

class TMy2DArrayOfSingle {
 public:
  virtual ~TMy2DArrayOfSingle() = default;

  // Frees every row, then creates R rows of C entries each (filled with
  // -9.0). R = 0 or C = 0 leaves the array empty and yields true. When any
  // row cannot be allocated, every row is freed, Rows = Cols = 0, and the
  // result is false.
  bool SetSize(std::int32_t R, std::int32_t C);
  float Get(std::int32_t R, std::int32_t C) const;
  void Put(std::int32_t R, std::int32_t C, float Value);
  std::int32_t GetCols() const { return cols_; }
  std::int32_t GetRows() const { return rows_; }
  const std::string& LastError() const { return error_; }

 protected:
  // A new, empty row.
  virtual std::unique_ptr<TMyArrayOfSingle> NewRow() const { return std::make_unique<TMyArrayOfSingle>(); }

 private:
  void release();

  std::int32_t rows_ = 0;
  std::int32_t cols_ = 0;
  std::vector<std::unique_ptr<TMyArrayOfSingle>> list_;
  std::string error_;
};

}  // namespace tarv
