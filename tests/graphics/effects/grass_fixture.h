// Grass test fixtures: field records made by the grass writer, slot objects that show a geometry, and
// the reading of a record into a field.
#pragma once

#include <cstring>
#include <string>

#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GrassField.h"
#include "graphics/kit/GEOobject.h"
#include "tools/grasswriter.h"

namespace grass_test {

// A record of `count` patches in a row along x, 16 units square and 2 high, every sample at height 128,
// size channel 63, red 63, blue 32, every cell at density 15 allowing slot 0; nodes over them in order.
inline tools::GrassFieldDesc Field(uint32_t version, int count) {
  tools::GrassFieldDesc d;
  d.version = version;
  d.flags = 0x10;
  d.slots[0].key = 0;
  const uint32_t sample = 63u | (0u << 6) | (32u << 12) | (63u << 18) | (128u << 24);
  for (int i = 0; i < count; ++i) {
    const float min[3] = {16.0f * i, 0, 0}, max[3] = {16.0f * (i + 1), 16, 2};
    d.patches.push_back(tools::UniformGrassPatch(min, max, sample, 0, 0xF1));
  }
  d.nodes = tools::GrassNodesOver(d.patches);
  return d;
}

// Reads a record body; null when refused. `used` gets the bytes the reader took.
inline GRA_tdst_GrassField* Read(const std::string& body, uint32_t version, size_t* used = nullptr) {
  char* cursor = const_cast<char*>(body.data());
  void* f = GRA_GrassField_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, version);
  if (used != nullptr) *used = static_cast<size_t>(cursor - body.data());
  return static_cast<GRA_tdst_GrassField*>(f);
}
inline GRA_tdst_GrassField* Read(const tools::GrassFieldDesc& d, size_t* used = nullptr) {
  return Read(tools::WriteGrassRecord(d), d.version, used);
}

inline void Drop(GRA_tdst_GrassField* f) {
  if (f == nullptr) return;
  f->st_Id.l_NbRef = 0;
  GRA_GrassField_Free(f);
}

// A game object whose visual shows a geometry of no element, with a box volume `height` tall.
struct SlotObject {
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  GEO_tdst_Object_ mesh{};
  OBJ_tdst_BoundingVolume_ bv{};
  MATH_tdst_Matrix_ matrix{};

  explicit SlotObject(float height = 0.5f) {
    std::memset(static_cast<void*>(&mesh), 0, sizeof mesh);
    GRO_Struct_Init(&mesh.st_Id, GRO_Geometric);
    visual.pst_Object = &mesh.st_Id;
    base.pst_Visu = &visual;
    object.ul_IdentityFlags = OBJ_IdFlag_Visual;
    object.pst_Base = &base;
    bv.st_GMin = {-0.1f, -0.1f, 0.0f};
    bv.st_GMax = {0.1f, 0.1f, height};
    object.pst_BV = &bv;
    matrix.w = 1.0f;
    matrix.I.x = matrix.J.y = matrix.K.z = 1.0f;
    object.pst_GlobalMatrix = &matrix;
  }
};

}  // namespace grass_test
