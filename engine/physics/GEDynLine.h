// A line element that follows its object: it keeps the vertices and normal it was loaded with, from which
// the event object writes the moved ones and to which reinitialisation returns.
#pragma once

#include "engine/physics/GELine.h"

class GEDynLine : public GELine {
 public:
  GEDynLine();
  uint32_t GetSaveType() const override { return 2; }
  void Reinit() override;
  uint32_t Load(char* buffer, const char* end) override;

  void GetInitVertice(uint32_t index, MATH_tdst_Vector_** out) {
    *out = index == 0 ? &m_stInitVertex0 : &m_stInitVertex1;
  }
  void GetInitNormal(MATH_tdst_Vector_** out) { *out = &m_stInitNormal; }

 private:
  MATH_tdst_Vector_ m_stInitVertex0;
  MATH_tdst_Vector_ m_stInitVertex1;
  MATH_tdst_Vector_ m_stInitNormal;
};
