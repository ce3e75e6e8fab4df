// Geometric elements of collision event objects. The only kinds are line segments: GELine, a fixed segment
// with a normal, and GEDynLine, which keeps its loaded position so that it can follow its object's matrix
// and be put back on reinitialisation. The event object's loader makes one from its save type (1 GELine,
// 2 GEDynLine) and the element's Load reads its record.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct COL_tdst_OBBox_;
struct COL_tdst_Plane_;

class GEObject {
 public:
  virtual ~GEObject() = default;
  virtual bool IsConnected(const GEObject* other) const = 0;
  virtual float Distance(MATH_tdst_Vector_& point) const = 0;
  virtual float Distance(MATH_tdst_Vector_& point, MATH_tdst_Matrix_& matrix) const = 0;
  virtual int32_t Intersect(COL_tdst_OBBox_* box) const = 0;
  virtual int32_t Intersect(COL_tdst_Plane_* plane, MATH_tdst_Vector_* point) const = 0;
  virtual void GetCenter(MATH_tdst_Vector_& out) const = 0;
  virtual uint32_t GetType() const = 0;
  virtual uint32_t GetSaveType() const = 0;
  virtual uint32_t GetSubType() const = 0;
  // Host: const, so that C++20 finds one comparison for both operand orders.
  virtual bool operator==(const GEObject& other) const = 0;
  virtual void Reinit() = 0;
  // Reads the element's record at `buffer`; the bytes read, or 0 when the record does not fit before
  // `end` (the element is then left as it was). Host: bounded by `end`.
  virtual uint32_t Load(char* buffer, const char* end) = 0;
  virtual void Move(MATH_tdst_Vector_& d0, MATH_tdst_Vector_& d1) = 0;
};

constexpr uint32_t GE_Cul_LineExtraFollows = 0x80000000u;
constexpr uint32_t GE_Cul_LineSubTypeMask = 0x3FFFFFFFu;
// Bytes of a line record without and with its extra word.
constexpr uint32_t GE_Cul_LineRecordSize = 44;
constexpr uint32_t GE_Cul_LineRecordSizeExtra = 48;

class GELine : public GEObject {
 public:
  GELine();
  bool IsConnected(const GEObject* other) const override;
  float Distance(MATH_tdst_Vector_& point) const override;
  float Distance(MATH_tdst_Vector_& point, MATH_tdst_Matrix_& matrix) const override;
  int32_t Intersect(COL_tdst_OBBox_* box) const override;
  int32_t Intersect(COL_tdst_Plane_* plane, MATH_tdst_Vector_* point) const override;
  void GetCenter(MATH_tdst_Vector_& out) const override;
  uint32_t GetType() const override { return 1; }
  uint32_t GetSaveType() const override { return 1; }
  uint32_t GetSubType() const override { return m_ulSubType; }
  bool operator==(const GEObject& other) const override;
  void Reinit() override {}
  uint32_t Load(char* buffer, const char* end) override;
  void Move(MATH_tdst_Vector_& d0, MATH_tdst_Vector_& d1) override;

  // The address of vertex 0 or 1 (index 0 or not) and of the normal.
  void GetVertice(uint32_t index, MATH_tdst_Vector_** out) {
    *out = index == 0 ? &m_stVertex0 : &m_stVertex1;
  }
  void GetNormal(MATH_tdst_Vector_** out) { *out = &m_stNormal; }
  float GetValue() const { return m_fValue; }
  uint32_t GetExtra() const { return m_ulExtra; }

 protected:
  uint32_t m_ulSubType;
  MATH_tdst_Vector_ m_stVertex0;
  MATH_tdst_Vector_ m_stVertex1;
  MATH_tdst_Vector_ m_stNormal;
  float m_fValue;
  uint32_t m_ulExtra;
};
