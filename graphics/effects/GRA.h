// Grass fields: the double-buffered list of grass disturbers and the grass steps the world drives. The
// engine call of one frame writes one list while the renders read the other; the lists change roles at
// the grass preparation before each view. A disturber's record names its modifier only to be removed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct MDF_Disturber;

// What a disturber modifier carries for the grass (its owner's fields, read when it records itself).
struct GRA_tdst_DisturberGrass {
  uint32_t ul_Switch;  // 0: the modifier does not disturb grass
  float f_Radius;
  float f_ValueA;
  uint32_t ul_Word;
  float f_ValueB;
  float f_HeightOffset;
  uint32_t ul_Contact;
  uint32_t ul_PreviousContact;
};

struct GRA_Disturber {
  const MDF_Disturber* pst_Modifier;  // only compared, never followed
  uint32_t ul_Touches;  // 1 when written; each field's render: whether the sphere reaches its root box
  MATH_tdst_Vector_ st_Position;       // world position, z raised by the height offset
  MATH_tdst_Vector_ st_LocalPosition;  // relative to the last field rendered; set by the render
  float f_Radius;
  float f_ValueA;
  uint32_t ul_Word;
  float f_ValueB;
};

struct GRA_DisturberList {
  uint32_t ul_Read;  // the list the renders read; the other is written
  std::vector<GRA_Disturber> lists[2];

  std::vector<GRA_Disturber>& Read() { return lists[ul_Read & 1u]; }
  std::vector<GRA_Disturber>& Write() { return lists[(ul_Read & 1u) ^ 1u]; }
};
extern GRA_DisturberList g_GRA_Disturbers;

// Records a disturber for this frame: its contact word moves to the previous one, and a record with the
// object's world position goes into the write list.
void GRA_DisturbGrass(OBJ_tdst_GameObject_* object, const MDF_Disturber* modifier,
                      GRA_tdst_DisturberGrass* grass);
// Takes every record of the modifier out of both lists (the order of the others may change).
void GRA_RemoveDisturber(const MDF_Disturber* modifier);

// Empties both disturber lists; called by the global reinitialisation.
void GRA_GrassField_Reset();
// Before the visible objects of a view are drawn: swaps the disturber lists, purges the streams queued
// for deletion and frees the cache entries unused for 10 seconds.
void GRA_GrassField_BeforeDraw();
