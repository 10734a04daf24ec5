/*
 * Holds a two-dimensional array of floats as a list of row objects, each sized to the column
 * count. SetSize rebuilds it from empty. Get and Put check bounds against rows_ and cols_, which
 * are nonzero only after a successful SetSize.
 */
#include "tarv/plots/arrays.h"

#include <new>

namespace tarv {

void TMy2DArrayOfSingle::release() {
  // The rows go last first.
  while (!list_.empty()) list_.pop_back();
  list_.shrink_to_fit();
  rows_ = 0;
  cols_ = 0;
}

bool TMy2DArrayOfSingle::SetSize(std::int32_t R, std::int32_t C) {
  release();
  error_.clear();
  // Zero in either dimension gives an empty array and succeeds; zero is checked first, so (0, -1)
  // succeeds too.
  if (R == 0 || C == 0) return true;
  if (R < 0 || C < 0) return false;
  try {
    list_.reserve(static_cast<std::size_t>(R));
    for (std::int32_t r = 0; r < R; ++r) {
      std::unique_ptr<TMyArrayOfSingle> row = NewRow();
      // When a row cannot be sized, its error becomes the array's and the array is emptied.
      if (!row->SetSize(C)) {
        // A row without its entries would read as out of range everywhere:
        // the whole array fails instead.
        error_ = row->LastError();
        release();
        return false;
      }
      list_.push_back(std::move(row));
    }
  } catch (const std::bad_alloc&) {
    release();
    error_ = OutOfMemoryMsg;
    return false;
  }
  rows_ = R;
  cols_ = C;
  return true;
}

float TMy2DArrayOfSingle::Get(std::int32_t R, std::int32_t C) const {
  // Out of bounds, Get returns the row type's OutOfRange value and Put does nothing.
  if (R < 0 || R >= rows_ || C < 0 || C >= cols_) return TMyArrayOfSingle::OutOfRange;
  return list_[static_cast<std::size_t>(R)]->Get(C);
}

void TMy2DArrayOfSingle::Put(std::int32_t R, std::int32_t C, float Value) {
  if (R < 0 || R >= rows_ || C < 0 || C >= cols_) return;
  list_[static_cast<std::size_t>(R)]->Put(C, Value);
}

}  // namespace tarv
