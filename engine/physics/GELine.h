// Line elements of collision event objects: the abstract element GEObject, the fixed segment GELine and
// the segment GEDynLine that keeps its loaded position so that it can follow its object and be put back.
// What the event objects need of them: construction by save type, the record reader, reinitialisation
// and the vertex and normal accessors.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

class GEObject {
 public:
  virtual ~GEObject() = default;
  virtual uint32_t GetType() const = 0;
  virtual uint32_t GetSaveType() const = 0;
  virtual void Reinit() = 0;
  // Reads the element's record at the buffer; the bytes used, 0 when the record does not fit.
  // Host: the reader is bounded by the end of the data.
  virtual uint32_t Load(const char* buffer, const char* end) = 0;
};

class GELine : public GEObject {
 public:
  static constexpr uint32_t kSaveType = 1;
  // Header bit 31: the extra word follows; bits 30 and 31 are not part of the sub type.
  static constexpr uint32_t kExtraFollows = 0x80000000u;
  static constexpr uint32_t kSubTypeMask = 0x3FFFFFFFu;

  uint32_t GetType() const override { return 1; }
  uint32_t GetSaveType() const override { return kSaveType; }
  void Reinit() override {}
  uint32_t Load(const char* buffer, const char* end) override;

  void GetVertice(uint32_t index, MATH_tdst_Vector_** out) {
    *out = index == 0 ? &m_stVertex0 : &m_stVertex1;
  }
  void GetNormal(MATH_tdst_Vector_** out) { *out = &m_stNormal; }
  uint32_t GetSubType() const { return m_ulSubType; }
  float GetValue() const { return m_fValue; }
  uint32_t GetExtra() const { return m_ulExtra; }

 protected:
  uint32_t m_ulSubType = 0;
  MATH_tdst_Vector_ m_stVertex0 = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ m_stVertex1 = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ m_stNormal = {0.0f, 0.0f, 1.0f};
  float m_fValue = 0.0f;
  uint32_t m_ulExtra = 0;
};

class GEDynLine : public GELine {
 public:
  static constexpr uint32_t kSaveType = 2;

  uint32_t GetSaveType() const override { return kSaveType; }
  void Reinit() override;
  uint32_t Load(const char* buffer, const char* end) override;

  void GetInitVertice(uint32_t index, MATH_tdst_Vector_** out) {
    *out = index == 0 ? &m_stInitVertex0 : &m_stInitVertex1;
  }
  void GetInitNormal(MATH_tdst_Vector_** out) { *out = &m_stInitNormal; }

 private:
  MATH_tdst_Vector_ m_stInitVertex0 = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ m_stInitVertex1 = {0.0f, 0.0f, 0.0f};
  MATH_tdst_Vector_ m_stInitNormal = {0.0f, 0.0f, 0.0f};
};
