// The particle generator's record: the type-11 record reader with its version gates and the object keys
// it leaves to the loader.
#include <algorithm>

#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"

// ---- The record ----------------------------------------------------------------------------------

namespace {

uintptr_t GameObjectCallback(uint32_t key) {
  const GFX_tdst_ShellHooks_* h = GFX_pst_GetShellHooks();
  return h != nullptr && h->pfnul_GameObjectCallback != nullptr ? h->pfnul_GameObjectCallback(key) : 0;
}

// An object key of the record: resolved by the loader once its object is loaded; 0 names none.
void ObjectRef(uint32_t key, OBJ_tdst_GameObject_** field) {
  *field = nullptr;
  if (key == 0) return;
  _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(field), &GameObjectCallback, 1);
}

// The record's values, read before anything is kept, so a damaged record leaves nothing behind.
struct Reader {
  host::ByteReader r;
  uint32_t U32() { return r.U32(); }
  uint16_t U16() { return r.U16(); }
  uint8_t U8() { return r.U8(); }
  int8_t S8() { return r.S8(); }
  float F() { return r.F32(); }
  void F(float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = F();
  }
};

// A timebase property: a key count, then (time, value) pairs. False when the record ends first or the
// keys cannot be allocated.
bool ReadTimebase(Reader& in, PAG_tdst_TimebaseProperty* p) {
  const uint16_t n = in.U16();
  if (in.r.failed() || in.r.remaining() < size_t{n} * 8) return false;
  p->uw_NbKeys = n;
  p->pst_Keys = nullptr;
  if (n == 0) return true;
  p->pst_Keys = static_cast<PAG_tdst_TimebaseKey*>(
      _MEM_p_Alloc(n * uint32_t{sizeof(PAG_tdst_TimebaseKey)}, "PAG_Keys"));
  if (p->pst_Keys == nullptr) return false;
  for (uint16_t i = 0; i < n; ++i) {
    p->pst_Keys[i].f_Time = in.F();
    p->pst_Keys[i].f_Value = in.F();
  }
  return true;
}

// The animation step byte of records below version 47: 2b as a signed byte, negated when above 1.
int8_t OldAnimStep(int8_t b) {
  int8_t v = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(b) * 2u));
  if (v > 1) v = static_cast<int8_t>(-v);
  return v;
}

// The record's steps, in the order of its fields. Each reads what its version gives; v is the record's
// version, header the version its header gave (the later fields go by that one).

// Behaviour and option flags, the shape, the speed mode and the render mode.
void ReadKinds(Reader& in, PAG_tdst_Struct_* s, uint32_t v) {
  s->ul_Flags = in.U32();
  if (v < 16) s->ul_Flags |= PAG_Flag_HeightMargin;
  s->ul_Options = v >= 20 ? in.U32() : 0;
  s->c_Shape = in.S8();
  s->c_SpeedMode = in.S8();
  if (v >= 37)
    s->c_RenderMode = static_cast<int8_t>(in.U8());
  else
    s->c_RenderMode = (s->ul_Flags & PAG_Flag_ObjectSpace) != 0 ? PAG_Render_Objects : PAG_Render_Quads;
}

// The emission offset and the motion: shape sizes, emission periods, speeds, spreads, sizes, phases,
// acceleration and friction.
void ReadMotion(Reader& in, PAG_tdst_Struct_* s, uint32_t v) {
  if (v >= 29) {
    s->st_Offset.x = in.F();
    s->st_Offset.y = in.F();
  }
  s->st_Offset.z = in.F();
  if (v >= 30) {
    s->f_FloorRotation = in.F();
    s->f_CeilingRotation = in.F();
    s->f_RotationFriction = in.F();
  }
  in.F(s->af_ShapeSize, 3);
  if (v >= 36) {
    s->f_EmitTimeMin = in.F();
    s->f_EmitTimeMax = in.F();
    s->f_FrequencyMin = in.F();
    s->f_FrequencyMax = in.F();
    s->f_PauseMin = in.F();
    s->f_PauseMax = in.F();
  } else {
    s->f_FrequencyMin = s->f_FrequencyMax = in.F();
  }
  s->f_SpeedMin = in.F();
  s->f_SpeedMax = in.F();
  if (v >= 26) s->f_EmitterVelocity = in.F();
  if (v >= 27) s->f_Wind = in.F();
  s->f_Spread1 = in.F();
  s->f_Spread2 = in.F();
  s->f_WidthMin = in.F();
  s->f_WidthMax = in.F();
  s->f_HeightMin = in.F();
  s->f_HeightMax = in.F();
  if (v >= 31) {
    s->f_Stretch1 = in.F();
    s->f_Stretch2 = in.F();
  }
  if (v >= 32) s->f_SwingPeriodMin = in.F();
  s->f_LifeMin = in.F();
  s->f_LifeMax = in.F();
  s->f_DeathMin = in.F();
  s->f_DeathMax = in.F();
  s->f_BirthMin = in.F();
  s->f_BirthMax = in.F();
  s->st_Acceleration.x = in.F();
  s->st_Acceleration.y = in.F();
  s->st_Acceleration.z = in.F();
  s->f_Friction = in.F();
  s->f_DeathGrowth = in.F();
}

// The colours, floor and ceiling, rotation ranges and the sprite sheet.
void ReadLooks(Reader& in, PAG_tdst_Struct_* s, uint32_t v) {
  // The record gives birth, life, death, end; the structure keeps life, death, birth, end.
  static constexpr int kColourSlot[4] = {2, 0, 1, 3};
  for (int slot : kColourSlot) s->aul_Colors[slot] = in.U32();
  if ((s->ul_Options & PAG_Option_AltColors) != 0)
    for (int slot : kColourSlot) s->aul_Colors[4 + slot] = in.U32();
  s->f_FloorHeight = in.F();
  s->f_FloorBounce = in.F();
  s->f_CeilingHeight = in.F();
  s->f_CeilingBounce = in.F();
  in.F(s->af_Rotation, 4);
  s->uc_SheetColumns = in.U8();
  s->uc_SheetRows = in.U8();
  s->c_AnimStepMin = in.S8();
  if (v >= 47) {
    s->c_AnimStepMax = in.S8();
  } else {
    s->c_AnimStepMin = s->c_AnimStepMax = OldAnimStep(s->c_AnimStepMin);
  }
  if (v <= 20) {
    const int32_t step = std::min(4 * int32_t{s->c_AnimStepMin}, int32_t{127});
    s->c_AnimStepMin = s->c_AnimStepMax =
        static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(step) & 0xFFu));
  }
  if (v >= 42) s->uc_Mirror = in.U8();
}

// The object keys with their counts and limits, and the render mode's own values.
void ReadReferences(Reader& in, PAG_tdst_Struct_* s, uint32_t v, uint32_t keys[7]) {
  keys[0] = in.U32();  // mesh
  if (v >= 49) {
    keys[1] = in.U32();  // trail
    s->uw_TrailLimit = in.U16();
  }
  keys[2] = in.U32();  // death-start burst
  s->uw_DeathStartCount = in.U16();
  keys[3] = in.U32();  // death spawn A
  s->uw_DeathSpawnLimitA = in.U16();
  if (v >= 16) {
    keys[4] = in.U32();  // death spawn B
    s->uw_DeathSpawnLimitB = in.U16();
  }
  if (v >= 37 && s->c_RenderMode == PAG_Render_Objects) {
    keys[5] = in.U32();  // the 3D object
    s->uc_3DOptions = in.U8();
    if (v >= 38) {
      s->c_3DTextureLevel = in.S8();
      s->f_ScrollU = in.F();
      s->f_ScrollV = in.F();
    }
    if (v >= 40) {
      s->f_Scale3DMin = in.F();
      s->f_Scale3DMax = in.F();
    }
  } else if (v >= 37 && s->c_RenderMode == PAG_Render_Strips) {
    if (v >= 39) s->l_StripA = in.S8();
    if (v == 45) s->l_StripB = in.S8();
    if (v >= 46) {
      s->l_StripB = static_cast<int32_t>(in.U32());
      s->ul_StripAxisSwitch = in.U32();
    }
    if (v >= 48) s->uc_StripGrowth = in.U8();
  } else if (v >= 14 && v <= 36) {
    const uint32_t key = in.U32();
    if (s->c_RenderMode == PAG_Render_Objects) {
      keys[5] = key;
      s->uc_3DOptions = (s->ul_Options & PAG_Option_FrameBlend) != 0 ? 1 : 0;
    }
  }
}

// The further rotations, layout axes, sound event, attractor (with its object key) and disturbance values,
// then the level-of-detail floor (0.5 and the option on when the record gives none).
void ReadAttractor(Reader& in, PAG_tdst_Struct_* s, uint32_t v, uint32_t keys[7]) {
  if (v >= 15) {
    in.F(s->af_Rotation2, 4);
    in.F(s->af_Rotation3, 4);
  }
  if (v >= 17) {
    s->uc_Axis1 = in.U8();
    s->uc_Axis2 = in.U8();
  }
  if (v >= 18) s->ul_SoundEvent = in.U32();
  if (v >= 19) (void)in.U32();
  if (v >= 47) s->uc_AnimRate = in.U8();
  if (v >= 22) s->c_AttractorMode = in.S8();
  if (v >= 28) keys[6] = in.U32();  // attractor object
  if (v >= 22) in.F(s->af_Attractor, 5);
  if (v >= 23) s->f_AttractorScale = in.F();
  if (v >= 22) {
    s->ast_Spline[1].x = in.F();
    s->ast_Spline[1].y = in.F();
    s->ast_Spline[1].z = in.F();
  }
  if (v >= 24) {
    s->f_DisturbDamping = in.F();
    s->f_DisturbRotationDamping = in.F();
    s->f_DisturberPush = in.F();
  }
  if (v >= 25) {
    s->f_PushCapAhead = in.F();
    s->f_PushCapAside = in.F();
  }
  if ((s->ul_Options & PAG_Option_FadeFrequency) != 0) {
    s->f_LODFloor = in.F();
  } else {
    s->ul_Options |= PAG_Option_FadeFrequency;
    s->f_LODFloor = 0.5f;
  }
}

// What the header's version adds: timebase properties, shape angles, start delay, sort key, pivot.
// False when a timebase property cannot be read.
bool ReadLater(Reader& in, PAG_tdst_Struct_* s, uint32_t header) {
  const bool timebase = (s->ul_Options & PAG_Option_Timebase) != 0;
  if (header > 32 && timebase) {
    s->f_TimebaseLifeMin = in.F();
    s->f_TimebaseLifeMax = in.F();
    for (int i = 0; i < 7; ++i)
      if (!ReadTimebase(in, &s->ast_Timebase[i])) return false;
  }
  if (header > 33 && timebase) {
    s->uc_FrameVariants = in.U8();
    if (!ReadTimebase(in, &s->ast_Timebase[7])) return false;
  }
  if (header > 34) in.F(s->af_ShapeAngles, 3);
  if (header > 39) {
    s->f_StartDelayMin = in.F();
    s->f_StartDelayMax = in.F();
  }
  if (header > 40) {
    s->ul_SortKey = in.U32();
    s->ul_SortGroup = in.U32();
  }
  if (header > 43) {
    s->f_PivotU = in.F();
    s->f_PivotV = in.F();
  }
  return true;
}

// Reads the body into s. False for a record that ends early or whose keys cannot be allocated.
bool ReadRecord(Reader& in, PAG_tdst_Struct_* s, uint32_t header, uint32_t keys[7]) {
  uint32_t capacity = in.U32();
  if (capacity > 32 && capacity % 32 < 16) capacity -= capacity % 32;
  const uint32_t v = header < 21 ? in.U32() : header;
  ReadKinds(in, s, v);
  ReadMotion(in, s, v);
  ReadLooks(in, s, v);
  ReadReferences(in, s, v, keys);
  ReadAttractor(in, s, v, keys);
  s->l_NbSlots = 1;
  s->l_Capacity = static_cast<int32_t>(std::min(capacity, uint32_t{PAG_Cl_MaxCapacity}));
  s->ul_RunFlags = (s->ul_Options & PAG_Option_StartStopped) != 0 ? 0 : PAG_Run_Emitting;
  if (!ReadLater(in, s, header)) return false;
  return in.r.ok();
}

}  // namespace

void* PAG_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                             uint32_t version) {
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || end < *cursor) return nullptr;
  PAG_tdst_Struct_* s = PAG_pst_NewStruct();
  if (s == nullptr) return nullptr;
  Reader in{host::ByteReader(*cursor, end)};
  uint32_t keys[7] = {};
  if (!ReadRecord(in, s, version, keys)) {
    // Host: the reader stops at the record's end; a damaged record is refused whole.
    OSReport("PAG: particle generator record (version %u)%s is damaged\n", static_cast<unsigned>(version),
             LOA_st_CurrentFileText().sz);
    PAG_FreeTimebaseKeys(s);
    _MEM_Free(s);
    return nullptr;
  }
  ObjectRef(keys[0], &s->pst_MeshObject);
  ObjectRef(keys[1], &s->pst_TrailObject);
  ObjectRef(keys[2], &s->pst_DeathStartObject);
  ObjectRef(keys[3], &s->pst_DeathSpawnA);
  ObjectRef(keys[4], &s->pst_DeathSpawnB);
  ObjectRef(keys[5], &s->pst_Object3D);
  ObjectRef(keys[6], &s->pst_AttractorObject);
  *cursor += in.r.offset();
  return s;
}
