/*
 * Fills the ellipsoid's radii and offset, copied from a source modifier when one is given, or read
 * by Load after one skipped word.
 */
#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"

#include "engine/modifiers/MDFstruct.h"

MDF_SoftBodyColl::MDF_SoftBodyColl(OBJ_tdst_GameObject_* owner, MDF_SoftBodyColl* source)
    : MDF_Modifier(owner) {
  if (source == nullptr) return;
  st_Radius = source->st_Radius;
  st_Offset = source->st_Offset;
}

uint32_t MDF_SoftBodyColl::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  r.Vec(&st_Radius);
  r.Vec(&st_Offset);
  return r.Result();
}
