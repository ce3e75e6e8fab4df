// Motion-recognition runtime persistence: two-dimensional numeric tables in one row-major array from
// the library heap. Persisted as "rows", "cols", then rows x cols elements; registered as
// "matrixDynamic<int32>" and "matrixDynamic<float>".
#pragma once

#include <cstdint>

#include "motion/archive.h"
#include "motion/typeManager.h"

namespace VeVeza {

template <class T>
class matrixBase {
 public:
  virtual ~matrixBase() = default;
  virtual void setRowColCount(int32_t newRows, int32_t newCols) = 0;
  virtual void setData(T* newData) = 0;
  // Writes value into every element.
  void set(T value) {
    const int64_t n = static_cast<int64_t>(rows) * cols;
    for (int64_t i = 0; i < n; ++i) data[i] = value;
  }

  T* data = nullptr;
  int32_t rows = 0;
  int32_t cols = 0;
};

template <class T>
class matrixDynamic : public persistent, public matrixBase<T> {
  static_assert(sizeof(T) == 4, "matrices hold 4-byte elements");
  VEVEZA_PERSISTENT_GLUE(matrixDynamic)

 public:
  static constexpr uint32_t persistedMinimum = 8;

  matrixDynamic() = default;
  matrixDynamic(const matrixDynamic&) = delete;
  matrixDynamic& operator=(const matrixDynamic&) = delete;
  ~matrixDynamic() override {
    heapDeleteArray(this->data);
    this->data = nullptr;
  }

  static const char* getTypeNameStatic() {
    return registration<matrixDynamic>::buildName(
        {"matrixDynamic<", typeTraits<T>::getTypeNameStatic(), ">"});
  }

  // A resize to the same element count keeps the storage and its elements in memory order. Counts
  // outside the limits (negative, or a product past 32 bits) leave an empty 0 x 0 matrix on this host.
  void setRowColCount(int32_t newRows, int32_t newCols) override {
    const int64_t product = static_cast<int64_t>(newRows) * newCols;
    if (newRows < 0 || newCols < 0 || product > INT32_MAX) {
      newRows = 0;
      newCols = 0;
    }
    if (static_cast<int64_t>(newRows) * newCols == static_cast<int64_t>(this->rows) * this->cols) {
      this->rows = newRows;
      this->cols = newCols;
      return;
    }
    heapDeleteArray(this->data);
    this->data = nullptr;
    this->rows = newRows;
    this->cols = newCols;
    const int32_t n = newRows * newCols;
    if (n > 0) {
      this->data = heapNewArray<T>(static_cast<uint32_t>(n));
      if (this->data == nullptr) this->rows = this->cols = 0;
    }
  }
  void setData(T*) override {}

  void persist(archive& ar) override {
    int32_t r = this->rows;
    int32_t c = this->cols;
    ar.persist("rows", r);
    ar.persist("cols", c);
    if (ar.isReading()) {
      const int64_t product = static_cast<int64_t>(r) * c;
      if (r < 0 || c < 0 || product > INT32_MAX || !ar.checkCount(static_cast<int32_t>(product), sizeof(T))) {
        ar.fail("bad matrix shape");
        setRowColCount(0, 0);
        return;
      }
      setRowColCount(r, c);
      if (static_cast<int64_t>(this->rows) * this->cols != product) {
        ar.fail("out of library memory");
        return;
      }
    }
    const int32_t n = this->rows * this->cols;
    consoleFormatterBase* formatter = ar.getFormatter();
    int32_t wrap = 0;
    if (c != 1 && formatter != nullptr) wrap = formatter->setArrayWrap(c);
    ar.persistArray("data", this->data, n);
    if (c != 1 && formatter != nullptr) formatter->setArrayWrap(wrap);
  }
};

extern const float Inf;

}  // namespace VeVeza
