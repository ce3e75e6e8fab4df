// A particle object for tests: a game object whose visual shows a definition read from a record made by
// the particle writer, with its run-time set, at a matrix of the test's choosing. The pool starts empty
// and generator ids start at 2 for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGstruct.h"
#include "tools/particlewriter.h"

namespace particles_test {

struct ParticleObject {
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  MATH_tdst_Matrix_ matrix{};
  PAG_tdst_Struct_* s = nullptr;
  PAG_tdst_Buffers_* b = nullptr;

  ParticleObject() {
    MATH_SetIdentityMatrix(&matrix);
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_Base = &base;
    object.pst_GlobalMatrix = &matrix;
    object.uc_InView = 255;
    base.pst_Visu = &visual;
  }
  ParticleObject(const ParticleObject&) = delete;
  ParticleObject& operator=(const ParticleObject&) = delete;
  ~ParticleObject() {
    if (b != nullptr) {
      PAG_FreeBuffers(b);
      _MEM_Free(b);
    }
    if (s != nullptr) {
      s->st_Id.l_NbRef = 0;
      PAG_Free(s);
    }
  }
  // Reads the record and builds the set; the current frequency follows the drawn one.
  void Make(const tools::ParticleRecordDesc& d) {
    const std::string body = tools::WriteParticleRecord(d);
    char* cursor = const_cast<char*>(body.data());
    s = static_cast<PAG_tdst_Struct_*>(
        PAG_p_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, d.headerVersion));
    ASSERT_NE(s, nullptr);
    visual.pst_Object = &s->st_Id;
    b = static_cast<PAG_tdst_Buffers_*>(PAG_AllocateBufferStruct(&visual));
    ASSERT_NE(b, nullptr);
    b->f_CurrentFrequency = b->f_Frequency;
  }
  // Copies changed definition fields into the set, as a rebuild would, without new draws.
  void Refresh() {
    b->ul_Flags = s->ul_Flags;
    b->ul_Options = s->ul_Options;
    if (b->pst_Generators != nullptr) b->pst_Generators[0].ul_Flags = s->ul_Flags;
  }
  PAG_tdst_Generator_& Slot(int32_t i = 0) { return b->pst_Generators[i]; }
  void Emit(float dt, int32_t count = 0) { PAG_Generate(&object, s, b, dt, count, false, nullptr, 0); }
  void Update(float dt) { PAG_Update(&object, s, b, dt, false); }
};

// Every test starts from an empty pool, id 2 and the same random sequence.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    PAG_Init();
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
    PAG_sgi_GenId = 2;
    std::srand(1);
  }
  void TearDown() override { std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps); }
};

// A record that emits still, point-shaped particles with a long main life.
inline tools::ParticleRecordDesc Plain(uint32_t capacity = 16) {
  tools::ParticleRecordDesc d;
  d.capacity = capacity;
  d.frequency[0] = d.frequency[1] = 60;
  d.life[0] = d.life[1] = 10;
  d.width[0] = d.width[1] = 1;
  d.height[0] = d.height[1] = 1;
  return d;
}

}  // namespace particles_test
