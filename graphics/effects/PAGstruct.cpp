// The particle generator's records: the type-11 record reader with its version gates, the definition's
// duplication, copy and release, the timebase properties, the particle pool and the run-time set's
// release.
#include "graphics/effects/PAGstruct.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/base/RandomManager.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "engine/base/Timer.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "graphics/kit/MATstruct.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"

PAG_tdst_P_* PAG_g_GlobalParticlePool = nullptr;
uint64_t PAG_g_SectionMaps[PAG_Cl_NbSectionMaps] = {};
int32_t PAG_sgi_GenId = 2;

// ---- Timebase properties -------------------------------------------------------------------------

float PAG_tdst_TimebaseProperty::Evalutate(float t, int loop) const {
  if (pst_Keys == nullptr) return 0.0f;
  const int32_t n = uw_NbKeys;
  if (n <= 1) return pst_Keys[0].f_Value;
  if (loop != 0) t = std::fmod(t, pst_Keys[n - 1].f_Time);
  int32_t k = 1;
  while (k < n - 1 && !(t < pst_Keys[k].f_Time)) ++k;
  if (t > pst_Keys[k].f_Time) t = pst_Keys[k].f_Time;
  const PAG_tdst_TimebaseKey& a = pst_Keys[k - 1];
  const PAG_tdst_TimebaseKey& b = pst_Keys[k];
  return a.f_Value + (t - a.f_Time) / (b.f_Time - a.f_Time) * (b.f_Value - a.f_Value);
}

// ---- The pool ------------------------------------------------------------------------------------

namespace {

bool Taken(int32_t block) { return ((PAG_g_SectionMaps[block / 64] >> (block % 64)) & 1u) != 0; }
void Mark(int32_t block, bool taken) {
  const uint64_t bit = uint64_t{1} << (block % 64);
  PAG_g_SectionMaps[block / 64] =
      taken ? (PAG_g_SectionMaps[block / 64] | bit) : (PAG_g_SectionMaps[block / 64] & ~bit);
}
int32_t BlocksFor(int32_t count) { return (count + PAG_Cl_BlockSize - 1) / PAG_Cl_BlockSize; }

}  // namespace

PAG_tdst_P_* PAG_Pool_GetHandleForParticles(int32_t count) {
  if (PAG_g_GlobalParticlePool == nullptr || count <= 0) return nullptr;
  const int32_t need = BlocksFor(count);
  int32_t run = 0;
  for (int32_t block = 0; block < PAG_Cl_PoolBlocks; ++block) {
    run = Taken(block) ? 0 : run + 1;
    if (run < need) continue;
    const int32_t first = block - need + 1;
    for (int32_t b = first; b <= block; ++b) Mark(b, true);
    return PAG_g_GlobalParticlePool + first * PAG_Cl_BlockSize;
  }
  return nullptr;
}

void PAG_Pool_ReleaseHandle(PAG_tdst_P_* particles, int32_t count) {
  if (particles == nullptr || PAG_g_GlobalParticlePool == nullptr || count <= 0) return;
  const ptrdiff_t index = particles - PAG_g_GlobalParticlePool;
  if (index < 0 || index >= PAG_Cl_PoolParticles) return;  // host: not a pool address
  const int32_t first = static_cast<int32_t>(index / PAG_Cl_BlockSize);
  const int32_t end = std::min(first + BlocksFor(count), PAG_Cl_PoolBlocks);
  for (int32_t b = first; b < end; ++b) Mark(b, false);
}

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
  uint32_t U32() { return r.U32LE(); }
  uint16_t U16() { return r.U16LE(); }
  uint8_t U8() { return r.U8(); }
  int8_t S8() { return r.S8(); }
  float F() { return r.F32LE(); }
  void F(float* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = F();
  }
};

void FreeKeys(PAG_tdst_Struct_* s) {
  for (PAG_tdst_TimebaseProperty& p : s->ast_Timebase) {
    _MEM_Free(p.pst_Keys);
    p.pst_Keys = nullptr;
    p.uw_NbKeys = 0;
  }
}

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

PAG_tdst_Struct_* NewStruct() {
  auto* s = static_cast<PAG_tdst_Struct_*>(_MEM_p_Alloc(sizeof(PAG_tdst_Struct_), "PAG_Struct"));
  if (s == nullptr) return nullptr;
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->ul_SoundEvent = PAG_Cul_NoSoundEvent;
  GRO_Struct_Init(&s->st_Id, GRO_ParticleGenerator);
  return s;
}

// The animation step byte of records below version 47: 2b as a signed byte, negated when above 1.
int8_t OldAnimStep(int8_t b) {
  int8_t v = static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(b) * 2u));
  if (v > 1) v = static_cast<int8_t>(-v);
  return v;
}

// Reads the body into s. False for a record that ends early or whose keys cannot be allocated.
bool ReadRecord(Reader& in, PAG_tdst_Struct_* s, uint32_t header, uint32_t keys[7]) {
  uint32_t capacity = in.U32();
  if (capacity > 32 && capacity % 32 < 16) capacity -= capacity % 32;
  const uint32_t v = header < 21 ? in.U32() : header;
  s->ul_Flags = in.U32();
  if (v < 16) s->ul_Flags |= PAG_Flag_HeightMargin;
  s->ul_Options = v >= 20 ? in.U32() : 0;
  s->c_Shape = in.S8();
  s->c_SpeedMode = in.S8();
  if (v >= 37)
    s->c_RenderMode = static_cast<int8_t>(in.U8());
  else
    s->c_RenderMode = (s->ul_Flags & 0x10000000u) != 0 ? PAG_Render_Objects : PAG_Render_Quads;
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
  s->l_NbSlots = 1;
  s->l_Capacity = static_cast<int32_t>(std::min(capacity, uint32_t{PAG_Cl_MaxCapacity}));
  s->ul_RunFlags = (s->ul_Options & PAG_Option_StartStopped) != 0 ? 0 : PAG_Run_Emitting;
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
  return in.r.ok();
}

}  // namespace

void* PAG_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                             uint32_t version) {
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || end < *cursor) return nullptr;
  PAG_tdst_Struct_* s = NewStruct();
  if (s == nullptr) return nullptr;
  Reader in{host::ByteReader(*cursor, end)};
  uint32_t keys[7] = {};
  if (!ReadRecord(in, s, version, keys)) {
    // Host: the reader stops at the record's end; a damaged record is refused whole.
    OSReport("PAG: particle generator record (version %u) is damaged\n", static_cast<unsigned>(version));
    FreeKeys(s);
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

// ---- The definition's life -----------------------------------------------------------------------

void PAG_CopyFrom(PAG_tdst_Struct_* target, const PAG_tdst_Struct_* source) {
  if (target == nullptr || source == nullptr || target == source) return;
  if (target->st_Id.i_Type == GRO_ParticleGenerator) FreeKeys(target);
  const uint32_t sortKey = target->ul_SortKey;
  const uint32_t sortGroup = target->ul_SortGroup;
  const int32_t refs = target->st_Id.l_NbRef;
  std::memcpy(static_cast<void*>(target), source, sizeof *target);
  target->ul_SortKey = sortKey;
  target->ul_SortGroup = sortGroup;
  target->st_Id.l_NbRef = refs;
  // The copy owns keys of its own.
  for (PAG_tdst_TimebaseProperty& p : target->ast_Timebase) {
    if (p.pst_Keys == nullptr || p.uw_NbKeys == 0) {
      p.pst_Keys = nullptr;
      continue;
    }
    const uint32_t bytes = p.uw_NbKeys * uint32_t{sizeof(PAG_tdst_TimebaseKey)};
    auto* keys = static_cast<PAG_tdst_TimebaseKey*>(_MEM_p_Alloc(bytes, "PAG_Keys"));
    if (keys != nullptr) std::memcpy(keys, p.pst_Keys, bytes);
    p.pst_Keys = keys;
    if (keys == nullptr) p.uw_NbKeys = 0;
  }
}

PAG_tdst_Struct_* PAG_Duplicate(PAG_tdst_Struct_* source, const char*, uint32_t) {
  if (source == nullptr) return nullptr;
  PAG_tdst_Struct_* s = NewStruct();
  if (s == nullptr) return nullptr;
  PAG_CopyFrom(s, source);
  s->st_Id.l_NbRef = 0;
  return s;
}

void PAG_Free(void* record) {
  auto* s = static_cast<PAG_tdst_Struct_*>(record);
  if (s == nullptr || s->st_Id.i_Type != GRO_ParticleGenerator) return;
  if (--s->st_Id.l_NbRef > 0) return;
  FreeKeys(s);
  GRO_Struct_Free(&s->st_Id);
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(s));
  _MEM_Free(s);
}

void PAG_AddRef(PAG_tdst_Struct_* record) { GRO_AddRef(record != nullptr ? &record->st_Id : nullptr); }
void PAG_Release(PAG_tdst_Struct_* record) { PAG_Free(record); }

namespace {

// The run-time set of the object being initialised when its visual shows a generator.
PAG_tdst_Buffers_* InitObjectBuffers(bool needType) {
  const GFX_tdst_ShellHooks_* h = GFX_pst_GetShellHooks();
  OBJ_tdst_GameObject_* o =
      h != nullptr && h->pfnp_CurrentInitObject != nullptr ? h->pfnp_CurrentInitObject() : nullptr;
  if (o == nullptr || o->pst_Base == nullptr) return nullptr;
  if (needType && (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  auto* visual = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  if (visual == nullptr) return nullptr;
  if (needType && (visual->pst_Object == nullptr || visual->pst_Object->i_Type != GRO_ParticleGenerator))
    return nullptr;
  return static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers);
}

}  // namespace

void PAG_Reinit(GRO_tdst_Struct_* record) {
  auto* s = reinterpret_cast<PAG_tdst_Struct_*>(record);
  if (s == nullptr) return;
  ++s->l_ResetCounter;
  if (PAG_tdst_Buffers_* b = InitObjectBuffers(false)) PAG_SyncBufferWithGenerator(s, b);
}

void PAG_Reset(PAG_tdst_Struct_* record, int32_t mode) {
  if (record == nullptr) return;
  ++record->l_ResetCounter;
  if (mode == -1) return;
  if (PAG_tdst_Buffers_* b = InitObjectBuffers(true)) PAG_SyncBufferWithGenerator(record, b);
}

void PAG_GetTexturesUsed(GRO_tdst_Struct_*, char* used, GRO_tdst_Struct_* material) {
  MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(material), reinterpret_cast<uint8_t*>(used));
}

int32_t PAG_l_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  return 1;
}


void PAG_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_ParticleGenerator];
  row.pfnp_CreateFromBuffer = &PAG_p_CreateFromBuffer;
  row.pfnp_Duplicate = [](GRO_tdst_Struct_* source, char* name, uint32_t flags) -> void* {
    return PAG_Duplicate(reinterpret_cast<PAG_tdst_Struct_*>(source), name, flags);
  };
  row.pfn_Destroy = &PAG_Free;
  row.pfn_GetTexturesUsed = &PAG_GetTexturesUsed;
  row.pfnl_HasSomethingToRender = &PAG_l_HasSomethingToRender;
  row.pfn_Render = &PAG_Render;
  row.pfn_Reinit = &PAG_Reinit;
  std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
  // Host: the console placed the pool inside the archive's load buffer, where a load could overwrite it;
  // here it is the module's own block, made once and kept for the program's life.
  if (PAG_g_GlobalParticlePool == nullptr)
    PAG_g_GlobalParticlePool = static_cast<PAG_tdst_P_*>(
        _MEM_p_AllocAlign(PAG_Cl_PoolParticles * uint32_t{sizeof(PAG_tdst_P_)}, 32, "PAG_Pool"));
}

void PAG_Close() {}

float* PAG_pf_ScriptParam(PAG_tdst_Struct_* record, int32_t index) {
  if (record == nullptr || index < 0 || index >= PAG_Cl_NbScriptParams || index == PAG_Cl_ParamByte)
    return nullptr;
  if (index == 33) return &record->f_FrequencyMin;
  if (index == 34) return &record->f_FrequencyMax;
  return &record->af_ScriptParams[index];
}

PAG_tdst_Struct_* PAG_pst_GetGameObjectParticleGenerator(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr)
    return nullptr;
  const auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  if (visual == nullptr || visual->pst_Object == nullptr ||
      visual->pst_Object->i_Type != GRO_ParticleGenerator)
    return nullptr;
  return reinterpret_cast<PAG_tdst_Struct_*>(visual->pst_Object);
}

// ---- Run-time sets and their generators ----------------------------------------------------------

namespace {

constexpr uint32_t kIdWrapBit = 0x08000000;
constexpr int32_t kMaxGrownSlots = 32;
constexpr uint8_t kMiscParticlesDone = 0x8;

const GFX_tdst_ShellHooks_* Shell() { return GFX_pst_GetShellHooks(); }

float Rand(float low, float high) {
  return RandomManager::Instance()->RandFloat(RandomManager::Local, low, high);
}

PAG_tdst_Generator_* FindGenerator(PAG_tdst_Buffers_* b, int32_t id) {
  if (b == nullptr || b->pst_Generators == nullptr) return nullptr;
  for (int32_t i = 0; i < b->l_NbSlots; ++i)
    if (b->pst_Generators[i].l_Id != 0 && b->pst_Generators[i].l_Id == id) return &b->pst_Generators[i];
  return nullptr;
}

// Zeroes a slot and gives it the set's flags.
void BlankSlot(PAG_tdst_Generator_* g, const PAG_tdst_Buffers_* b) {
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  g->ul_Flags = b->ul_Flags;
  g->ul_RunFlags = b->ul_RunFlags;
}

template <typename T>
T* Zeroed(int32_t count, const char* tag) {
  const uint32_t bytes = static_cast<uint32_t>(count) * uint32_t{sizeof(T)};
  void* p = _MEM_p_Alloc(bytes, tag);
  if (p != nullptr) std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// A per-particle copy of the 3D object, in the current world, with a material of its own.
OBJ_tdst_GameObject_* CopyObject(OBJ_tdst_GameObject_* object) {
  const GFX_tdst_ShellHooks_* h = Shell();
  if (h == nullptr || h->pfnp_DuplicateObject == nullptr) return nullptr;
  OBJ_tdst_GameObject_* copy = h->pfnp_DuplicateObject(object);
  GRO_tdst_Visu_* visual = VisualOf(copy);
  if (visual == nullptr) return copy;
  if (visual->pst_Object != nullptr && visual->pst_Object->i_Type == GRO_ParticleGenerator &&
      visual->p_ParticleBuffers != nullptr) {
    auto* b = static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers);
    b->ul_RunFlags |= PAG_Run_Emitting;
    b->ul_Options |= PAG_Option_NeverDrawn | PAG_Option_StopWhenSpent;
  }
  const GRO_tdst_Visu_* source = VisualOf(object);
  if (source != nullptr && source->pst_Material != nullptr) {
    MAT_tdst_Material_* own =
        MAT_DuplicateMaterial(reinterpret_cast<MAT_tdst_Material_*>(source->pst_Material));
    if (own != nullptr) {
      auto* ownGro = reinterpret_cast<GRO_tdst_Struct_*>(own);
      GRO_AddRef(ownGro);
      GRO_Release(visual->pst_Material);
      visual->pst_Material = ownGro;
    }
  }
  return copy;
}

}  // namespace

void* PAG_AllocateBufferStruct(void* visual) {
  auto* b = Zeroed<PAG_tdst_Buffers_>(1, "PAG_Buffers");
  if (b == nullptr) return nullptr;
  b->l_SyncReset = -1;
  auto* v = static_cast<GRO_tdst_Visu_*>(visual);
  if (v != nullptr) {
    v->p_ParticleBuffers = b;
    if (v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_ParticleGenerator)
      PAG_SyncBufferWithGenerator(reinterpret_cast<PAG_tdst_Struct_*>(v->pst_Object), b);
  }
  return b;
}

void PAG_SyncBufferWithGenerator(PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b) {
  if (b == nullptr || s == nullptr || b->l_SyncReset == s->l_ResetCounter) return;
  PAG_FreeBuffers(b);
  if (s->l_NbSlots == 0) s->l_NbSlots = 1;
  b->l_NbSlots = s->l_NbSlots;
  b->l_Capacity = s->l_Capacity;
  b->ul_Flags = s->ul_Flags;
  b->ul_Options = s->ul_Options;
  b->ul_RunFlags = s->ul_RunFlags;
  b->pst_Generators =
      b->l_Capacity != 0 ? Zeroed<PAG_tdst_Generator_>(b->l_NbSlots, "PAG_Generators") : nullptr;
  if (b->pst_Generators != nullptr) {
    PAG_tdst_Generator_& g = b->pst_Generators[0];
    g.ul_Flags = b->ul_Flags;
    g.ul_RunFlags = b->ul_RunFlags;
    b->l_NbInUse = 1;
    g.l_Id = 1;
    MATH_SetIdentityMatrix(&g.st_WorldMatrix);
    g.st_WorldMatrix.lType = 0;
    g.l_Budget = b->l_Capacity;
    g.p_Attached = nullptr;
    g.w_StripHead = PAG_Cw_NoStrip;
    g.l_StripState = 2;
  } else {
    b->l_NbSlots = 0;  // host: no slot array, so no slot to walk
  }
  b->l_SyncReset = s->l_ResetCounter;
  b->f_PauseLeft = Rand(s->f_PauseMin, s->f_PauseMax);
  b->f_Frequency = Rand(s->f_FrequencyMin, s->f_FrequencyMax);
  if (s->c_RenderMode == PAG_Render_Strips && s->uc_StripGrowth == 2)
    b->f_Frequency = static_cast<float>(b->l_Capacity) / (s->f_LifeMin + s->f_BirthMin + s->f_DeathMin);
  b->f_EmitTimeLeft = Rand(s->f_EmitTimeMin, s->f_EmitTimeMax);
  s->f_StartDelayLeft = Rand(s->f_StartDelayMin, s->f_StartDelayMax);
}

void PAG_AllocateOneGenerator(PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, int32_t slot) {
  if (s == nullptr || b == nullptr || b->pst_Generators == nullptr || slot < 0 || slot >= b->l_NbSlots)
    return;
  PAG_tdst_Generator_& g = b->pst_Generators[slot];
  const int32_t n = b->l_Capacity;
  g.pst_P = PAG_Pool_GetHandleForParticles(n);
  g.pst_Objects = nullptr;
  g.pul_Colors = nullptr;
  g.pf_Ages = nullptr;
  g.pw_StripPrev = g.pw_StripNext = nullptr;
  g.puw_StripDistance = nullptr;
  g.pst_StripAxes = nullptr;
  g.w_StripHead = PAG_Cw_NoStrip;
  g.l_StripState = 2;
  g.puc_Variants = nullptr;
  g.pf_AttractorTimers = nullptr;
  g.pst_Extra = nullptr;
  if (g.pst_P == nullptr) return;
  g.l_SlotCapacity = n;
  if (s->c_RenderMode == PAG_Render_Objects) {
    g.pst_Objects = Zeroed<PAG_tdst_P_Object_>(n, "PAG_Objects");
    const bool fades =
        ((s->ul_Options & PAG_Option_Timebase) != 0 && s->ast_Timebase[6].pst_Keys != nullptr) ||
        (s->aul_Colors[0] >> 24) != (s->aul_Colors[1] >> 24);
    if (g.pst_Objects != nullptr && s->pst_Object3D != nullptr && fades)
      for (int32_t i = 0; i < n; ++i) g.pst_Objects[i].pst_Object = CopyObject(s->pst_Object3D);
  }
  if ((s->ul_Options & (PAG_Option_AltColors | PAG_Option_ColorRecords)) != 0)
    g.pul_Colors = Zeroed<uint32_t>(4 * n, "PAG_Colors");
  if (s->c_RenderMode == PAG_Render_Objects && (s->uc_3DOptions & 0x2) != 0)
    g.pf_Ages = Zeroed<float>(n, "PAG_Ages");
  if (s->c_RenderMode == PAG_Render_Strips) {
    g.pw_StripPrev = Zeroed<int16_t>(n, "PAG_StripPrev");
    g.pw_StripNext = Zeroed<int16_t>(n, "PAG_StripNext");
    g.puw_StripDistance = Zeroed<uint16_t>(n, "PAG_StripDist");
    if (s->ul_StripAxisSwitch != 0) g.pst_StripAxes = Zeroed<MATH_tdst_Vector_>(n, "PAG_StripAxes");
  }
  if ((s->ul_Options & (PAG_Option_Timebase | PAG_Option_Swing | PAG_Option_Disturbed)) != 0 ||
      s->c_AttractorMode == 4)
    g.pst_Extra = Zeroed<PAG_tdst_P_ExtraInfo_>(n, "PAG_Extra");
  if ((s->ul_Options & PAG_Option_Timebase) != 0 && s->ast_Timebase[7].pst_Keys != nullptr &&
      s->uc_FrameVariants != 0 && s->uc_SheetColumns != 0 && s->uc_SheetRows != 0)
    g.puc_Variants = Zeroed<uint8_t>(n, "PAG_Variants");
  const bool attractor =
      (s->ul_Options & PAG_Option_Attractor) != 0 || (s->ul_Flags & PAG_Flag_Attractor) != 0;
  if (attractor && s->c_AttractorMode == 2 && s->af_Attractor[0] > 0.0f)
    g.pf_AttractorTimers = Zeroed<float>(n, "PAG_AttrTimers");
}

void PAG_FreeOneGenerator(PAG_tdst_Generator_* g, PAG_tdst_Buffers_* b, bool) {
  if (g == nullptr || b == nullptr) return;
  const int32_t capacity = g->l_SlotCapacity != 0 ? g->l_SlotCapacity : b->l_Capacity;
  PAG_Pool_ReleaseHandle(g->pst_P, capacity);
  g->pst_P = nullptr;
  if (g->p_Attached != nullptr) LOA_g_HandleManager.ReleaseHandle(g->p_Attached);
  g->p_Attached = nullptr;
  if (g->pst_Objects != nullptr) {
    const GFX_tdst_ShellHooks_* h = Shell();
    const bool reinit = h != nullptr && h->pfnb_ReinitInProgress != nullptr && h->pfnb_ReinitInProgress();
    for (int32_t k = 0; k < capacity; ++k) {
      OBJ_tdst_GameObject_*& o = g->pst_Objects[k].pst_Object;
      if (o == nullptr) continue;
      if (!reinit && h != nullptr && h->pfn_DetachAndRemove != nullptr) h->pfn_DetachAndRemove(o);
      o = nullptr;
    }
  }
  void** owned[] = {
      reinterpret_cast<void**>(&g->pst_Objects),   reinterpret_cast<void**>(&g->pul_Colors),
      reinterpret_cast<void**>(&g->pf_Ages),       reinterpret_cast<void**>(&g->pw_StripPrev),
      reinterpret_cast<void**>(&g->pw_StripNext),  reinterpret_cast<void**>(&g->puw_StripDistance),
      reinterpret_cast<void**>(&g->pst_StripAxes), reinterpret_cast<void**>(&g->pst_Extra),
      reinterpret_cast<void**>(&g->puc_Variants),  reinterpret_cast<void**>(&g->pf_AttractorTimers)};
  for (void** p : owned) {
    _MEM_Free(*p);
    *p = nullptr;
  }
  g->l_Id = 0;
}

void PAG_FreeBuffers(void* buffers) {
  auto* b = static_cast<PAG_tdst_Buffers_*>(buffers);
  if (b == nullptr) return;
  for (int32_t i = 0; b->pst_Generators != nullptr && i < b->l_NbSlots; ++i) {
    PAG_tdst_Generator_& g = b->pst_Generators[i];
    if (g.l_Id <= 0) {
      std::memset(static_cast<void*>(&g), 0, sizeof g);
      continue;
    }
    // The drawn objects stay: only the set's pointers to them go.
    const int32_t capacity = g.l_SlotCapacity != 0 ? g.l_SlotCapacity : b->l_Capacity;
    if (g.pst_Objects != nullptr)
      for (int32_t k = 0; k < capacity; ++k) g.pst_Objects[k].pst_Object = nullptr;
    PAG_FreeOneGenerator(&g, b, false);
  }
  _MEM_Free(b->pst_Generators);
  b->pst_Generators = nullptr;
  b->l_NbInUse = 0;
  b->l_NbSlots = 0;
}

int32_t PAG_i_AddGenerator(PAG_tdst_Struct_*, OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                           const MATH_tdst_Vector_* axisX, const MATH_tdst_Vector_* axisY,
                           const MATH_tdst_Vector_* axisZ, OBJ_tdst_GameObject_* attached, float height) {
  GRO_tdst_Visu_* visual = VisualOf(object);
  auto* b = visual != nullptr ? static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers) : nullptr;
  if (b == nullptr) return -1;
  if (b->l_NbInUse >= b->l_NbSlots) {
    for (int32_t i = 1; i < b->l_NbSlots; ++i) {
      const PAG_tdst_Generator_& g = b->pst_Generators[i];
      const bool ending = (b->ul_RunFlags & PAG_Run_Ending) != 0 && (g.ul_RunFlags & PAG_Run_Ending) != 0;
      if (g.l_Id != 0 && g.uw_Alive == 0 && (ending || g.l_Budget == 0)) PAG_DelGenerator(b, g.l_Id);
    }
  }
  if (b->l_NbInUse >= b->l_NbSlots) {
    if (b->l_NbSlots >= kMaxGrownSlots) return -1;
    const uint32_t bytes = static_cast<uint32_t>(b->l_NbSlots + 2) * uint32_t{sizeof(PAG_tdst_Generator_)};
    void* grown = b->pst_Generators != nullptr ? _MEM_p_Realloc(b->pst_Generators, bytes)
                                               : _MEM_p_Alloc(bytes, "PAG_Generators");
    if (grown == nullptr) return -1;
    b->pst_Generators = static_cast<PAG_tdst_Generator_*>(grown);
    BlankSlot(&b->pst_Generators[b->l_NbSlots], b);
    BlankSlot(&b->pst_Generators[b->l_NbSlots + 1], b);
    b->l_NbSlots += 2;
  }
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesDone);
  PAG_tdst_Generator_* g = nullptr;
  for (int32_t i = 0; i < b->l_NbSlots && g == nullptr; ++i)
    if (b->pst_Generators[i].l_Id == 0) g = &b->pst_Generators[i];
  if (g == nullptr) return -1;
  ++b->l_NbInUse;
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  g->l_Id = PAG_sgi_GenId++;
  if ((PAG_sgi_GenId & static_cast<int32_t>(kIdWrapBit)) != 0) PAG_sgi_GenId = 2;
  g->l_Budget = b->l_Capacity;
  if (attached != nullptr) g->p_Attached = LOA_g_HandleManager.GetHandleForPtr(attached, 1);
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1}, kOne = {1, 1, 1};
  const MATH_tdst_Vector_ at = position != nullptr ? *position : MATH_tdst_Vector_{0, 0, 0};
  const bool noAxes = (axisX == nullptr && axisY == nullptr && axisZ == nullptr) ||
                      (axisX != nullptr && axisX->x == 0.0f && axisX->y == 0.0f && axisX->z == 0.0f);
  if (noAxes) {
    if (attached != nullptr || object->pst_GlobalMatrix == nullptr) {
      MATH_SetMatrixWithType(&g->st_WorldMatrix, &kI, &kJ, &kK, &at, &kOne, 0.0f, 6);
    } else {
      MATH_CopyMatrix(&g->st_WorldMatrix, object->pst_GlobalMatrix);
      g->st_WorldMatrix.T = at;
      g->st_WorldMatrix.lType |= MATH_Ci_Translation;
    }
  } else {
    MATH_SetMatrixWithType(&g->st_WorldMatrix, axisX != nullptr ? axisX : &kI, axisY != nullptr ? axisY : &kJ,
                           axisZ != nullptr ? axisZ : &kK, &at, &kOne, 0.0f, 6);
  }
  MATH_CopyMatrix(&g->st_LocalMatrix, &g->st_WorldMatrix);
  g->f_HeightReference = height;
  return g->l_Id;
}

void PAG_DelGenerator(PAG_tdst_Buffers_* b, int32_t id) {
  PAG_tdst_Generator_* g = FindGenerator(b, id);
  if (g == nullptr) return;
  if (g->p_Attached != nullptr) LOA_g_HandleManager.ReleaseHandle(g->p_Attached);
  g->p_Attached = nullptr;
  PAG_FreeOneGenerator(g, b, false);
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  --b->l_NbInUse;
}

void PAG_SetGeneratorFlag(PAG_tdst_Buffers_* b, int32_t id, uint32_t bits, int32_t on) {
  if (PAG_tdst_Generator_* g = FindGenerator(b, id))
    g->ul_Flags = on != 0 ? (g->ul_Flags | bits) : (g->ul_Flags & ~bits);
}

void PAG_SetGeneratorRuntimeFlag(PAG_tdst_Buffers_* b, int32_t id, uint32_t bits, int32_t on) {
  if (PAG_tdst_Generator_* g = FindGenerator(b, id))
    g->ul_RunFlags = on != 0 ? (g->ul_RunFlags | bits) : (g->ul_RunFlags & ~bits);
}

void PAG_GetGeneratorAxis(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Generator_* g,
                          MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, MATH_tdst_Vector_*, MATH_tdst_Vector_*,
                          MATH_tdst_Vector_*, MATH_tdst_Vector_*, MATH_tdst_Vector_** resultA,
                          MATH_tdst_Vector_** resultB, int32_t* screenAligned) {
  if (resultA != nullptr) *resultA = a;
  if (resultB != nullptr) *resultB = b;
  if (screenAligned != nullptr) *screenAligned = 0;
  if (s == nullptr || a == nullptr || b == nullptr) return;
  static const MATH_tdst_Matrix_ kIdentity = [] {
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    return m;
  }();
  const MATH_tdst_Matrix_* M = g != nullptr && g->st_WorldMatrix.lType != 0 ? &g->st_WorldMatrix
                               : object != nullptr && object->pst_GlobalMatrix != nullptr
                                   ? object->pst_GlobalMatrix
                                   : &kIdentity;
  GDInterface* d = GDInterface::GetCurrent();
  const MATH_tdst_Matrix_* C = d != nullptr ? &d->st_Camera.st_Matrix : &kIdentity;
  const auto axis = [&](uint8_t code, MATH_tdst_Vector_* out) {
    switch (code) {
      case 1:
        *out = M->I;
        break;
      case 2:
        *out = M->J;
        break;
      case 3:
        *out = M->K;
        break;
      case 4:
        *out = C->I;
        break;
      case 5:
        *out = C->J;
        break;
      default:
        break;
    }
  };
  const uint8_t p = s->uc_Axis1, q = s->uc_Axis2;
  if (p != 0 && q != 0 && p != q) {
    axis(p, a);
    axis(q, b);
    return;
  }
  if (q != 0) {
    axis(q, b);
    MATH_CrossProduct(a, b, &C->K);
    MATH_NormalizeEqualVector(a);
    return;
  }
  GRO_tdst_Visu_* visual = VisualOf(object);
  const auto* set =
      visual != nullptr ? static_cast<const PAG_tdst_Buffers_*>(visual->p_ParticleBuffers) : nullptr;
  const uint32_t flags = set != nullptr ? set->ul_Flags : 0;
  const uint32_t options = set != nullptr ? set->ul_Options : 0;
  const bool rotated = (options & PAG_Option_EmitterRotation) != 0;
  if ((flags & 0x04000000u) != 0) {
    *a = rotated ? M->J : MATH_tdst_Vector_{0, 1, 0};
    *b = rotated ? M->K : MATH_tdst_Vector_{0, 0, 1};
  } else if ((flags & 0x80000u) != 0) {
    *a = rotated ? M->I : MATH_tdst_Vector_{1, 0, 0};
    *b = rotated ? M->K : MATH_tdst_Vector_{0, 0, 1};
  } else if ((flags & 0x08000000u) != 0) {
    *a = rotated ? M->I : MATH_tdst_Vector_{1, 0, 0};
    *b = rotated ? M->J : MATH_tdst_Vector_{0, 1, 0};
  } else if ((options & 0x10000000u) != 0) {
    *a = {1, 0, 0};
    *b = {0, 1, 0};
  } else if ((options & 0x20000000u) != 0) {
    const MATH_tdst_Vector_ z = {0, 0, 1};
    MATH_tdst_Vector_ t;
    MATH_CrossProduct(&t, &C->I, &z);
    MATH_CrossProduct(a, &z, &t);
    *b = {0, 0, -1};
  } else {
    *a = C->I;
    *b = C->J;
    if (screenAligned != nullptr) *screenAligned = 1;
  }
}

// ---- The shell's services ------------------------------------------------------------------------

namespace {
const PAG_tdst_ShellHooks_* s_pPagHooks = nullptr;
}  // namespace

void PAG_SetShellHooks(const PAG_tdst_ShellHooks_* hooks) { s_pPagHooks = hooks; }
const PAG_tdst_ShellHooks_* PAG_pst_GetShellHooks() { return s_pPagHooks; }

// ---- Emission ------------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float k2Pi = 6.28318530717958f;
constexpr float kStep = 1.0f / 60.0f;

int32_t RandInt(int32_t low, int32_t high) {
  return RandomManager::Instance()->RandInt(RandomManager::Local, low, high);
}

// The run-time set of a particle object: its visual must carry a definition and a set.
PAG_tdst_Buffers_* SetOf(OBJ_tdst_GameObject_* o) {
  GRO_tdst_Visu_* v = VisualOf(o);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_ParticleGenerator) return nullptr;
  return static_cast<PAG_tdst_Buffers_*>(v->p_ParticleBuffers);
}

OBJ_tdst_GameObject_* Attached(const PAG_tdst_Generator_& g) {
  if (g.p_Attached == nullptr) return nullptr;
  OBJ_tdst_GameObject_* o = nullptr;
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(g.p_Attached, &o);
  return o;
}

int32_t Capacity(const PAG_tdst_Generator_& g, const PAG_tdst_Buffers_* b) {
  return g.l_SlotCapacity != 0 ? g.l_SlotCapacity : b->l_Capacity;
}

const MATH_tdst_Matrix_* GlobalOf(OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_GlobalMatrix != nullptr ? o->pst_GlobalMatrix : &MATH_gst_IdentityMatrix;
}

MATH_tdst_Vector_ V(float x, float y, float z) { return MATH_tdst_Vector_{x, y, z}; }
MATH_tdst_Vector_ Add(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return V(a.x + b.x, a.y + b.y, a.z + b.z);
}
MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return V(a.x - b.x, a.y - b.y, a.z - b.z);
}
MATH_tdst_Vector_ Mul(const MATH_tdst_Vector_& a, float f) { return V(a.x * f, a.y * f, a.z * f); }
MATH_tdst_Vector_ Cross(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  MATH_tdst_Vector_ r;
  MATH_CrossProduct(&r, &a, &b);
  return r;
}
MATH_tdst_Vector_ Unit(MATH_tdst_Vector_ a) {
  MATH_NormalizeEqualAnyVector(&a);
  return a;
}
float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) { return MATH_f_DotProduct(&a, &b); }
MATH_tdst_Vector_ Transform(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_TransformVertex(&r, m, &v);
  return r;
}
MATH_tdst_Vector_ Turn(const MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& v) {
  MATH_tdst_Vector_ r;
  MATH_TransformVector(&r, m, &v);
  return r;
}

// A float to an unsigned word as the console converts it, kept within the word.
uint32_t ToU32(float f) {
  if (!(f > 0.0f)) return 0;
  return f >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(f);
}

uint8_t Frames(const PAG_tdst_Struct_* s) { return static_cast<uint8_t>(s->uc_SheetColumns * s->uc_SheetRows); }

bool AttractorOn(const PAG_tdst_Struct_* s) {
  return (s->ul_Options & PAG_Option_Attractor) != 0 || (s->ul_Flags & PAG_Flag_Attractor) != 0;
}

// A position of the particle's space in the world (emitter space under option 0x200).
MATH_tdst_Vector_ WorldPosition(const PAG_tdst_Buffers_* b, OBJ_tdst_GameObject_* o, const MATH_tdst_Vector_& p) {
  if ((b->ul_Options & PAG_Option_EmitterSpace) == 0) return p;
  if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) return Transform(GlobalOf(o), p);
  return Add(p, GlobalOf(o)->T);
}

void SetBaseMatrix(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_& at) {
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1}, kOne = {1, 1, 1};
  MATH_SetMatrixWithType(m, &kI, &kJ, &kK, &at, &kOne, 0.0f, 6);
}

// Adds a generator at a position to another particle object; its id, or -1.
int32_t SpawnAt(OBJ_tdst_GameObject_* target, const MATH_tdst_Vector_& at) {
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1};
  return PAG_i_AddGenerator(nullptr, target, &at, &kI, &kJ, &kK, nullptr, 0.0f);
}

// The emission frame: the base axes turned by the shape angles, and the emission point.
void EmissionFrame(const PAG_tdst_Struct_* s, MATH_tdst_Vector_* I, MATH_tdst_Vector_* J, MATH_tdst_Vector_* K,
                   MATH_tdst_Vector_* o) {
  MATH_tdst_Matrix_ rx, ry, rz;
  constexpr float kDeg = kPi / 180.0f;
  MATH_MakeRotationMatrix_XAxis(&rx, -s->af_ShapeAngles[0] * kDeg, true);
  MATH_MakeRotationMatrix_YAxis(&ry, -s->af_ShapeAngles[1] * kDeg, true);
  MATH_MakeRotationMatrix_ZAxis(&rz, -s->af_ShapeAngles[2] * kDeg, true);
  const auto rotate = [&](MATH_tdst_Vector_ v) { return Turn(&rx, Turn(&ry, Turn(&rz, v))); };
  *I = rotate(V(1, 0, 0));
  *J = rotate(V(0, 1, 0));
  *K = rotate(V(0, 0, 1));
  *o = V(-s->st_Offset.x, -s->st_Offset.z, -s->st_Offset.y);
}

// The position of a new particle on the emission shape, before placement.
MATH_tdst_Vector_ ShapePoint(PAG_tdst_Struct_* s, PAG_tdst_P_& p, const MATH_tdst_Vector_& I,
                             const MATH_tdst_Vector_& J, const MATH_tdst_Vector_& K, const MATH_tdst_Vector_& o,
                             OBJ_tdst_GameObject_* mesh, GEO_tdst_Object_* geo, GEO_VertexBuffer* vb,
                             const uint16_t* list, uint16_t listCount) {
  const float s1 = s->af_ShapeSize[0], s2 = s->af_ShapeSize[1], s3 = s->af_ShapeSize[2];
  const auto disk = [&]() {
    const float a = Rand(0.0f, 4.0f * kPi), r = Rand(0.0f, s1);
    return Add(o, Add(Mul(I, r * fOptCos(a)), Mul(K, r * fOptSin(a))));
  };
  const auto circle = [&]() {
    const float a = Rand(0.0f, 4.0f * kPi);
    return Add(o, Add(Mul(I, s1 * fOptCos(a)), Mul(K, s1 * fOptSin(a))));
  };
  const auto ball = [&](float phiLow) {
    const float th = Rand(0.0f, k2Pi), ph = Rand(phiLow, kPi / 2.0f), r = Rand(0.0f, s1);
    return Add(o, Add(Add(Mul(I, r * fOptCos(th) * fOptCos(ph)), Mul(J, r * fOptSin(th) * fOptCos(ph))),
                      Mul(K, r * fOptSin(ph))));
  };
  switch (s->c_Shape) {
    case 0:
      return o;
    case 1:
      return Add(o, Add(Mul(I, s1 * Rand(-1.0f, 1.0f)), Mul(K, s2 * Rand(-1.0f, 1.0f))));
    case 2:
      return disk();
    case 3: {
      const MATH_tdst_Vector_ d = disk();
      return Add(d, Mul(J, -s2 * Rand(0.0f, 1.0f)));
    }
    case 4:
      return ball(-kPi / 2.0f);
    case 5: {
      const MATH_tdst_Vector_ a = Add(o, Add(Mul(I, s1 * Rand(-1.0f, 1.0f)), Mul(K, s2 * Rand(-1.0f, 1.0f))));
      return Add(a, Mul(J, -Rand(0.0f, s3)));
    }
    case 6: {
      if (geo == nullptr) return V(0, 0, 0);
      if ((s->ul_Flags & PAG_Flag_MeshAttach) != 0) {
        const int32_t triangles = geo->l_NbElements > 0 ? geo->dst_Element[0].l_NbTriangles : 0;
        const auto tri = static_cast<uint16_t>(static_cast<int32_t>(Rand(0.0f, static_cast<float>(triangles))));
        const float w1 = Rand(0.0f, 1.0f), w2 = Rand(0.0f, 1.0f), w3 = Rand(0.0f, 1.0f);
        const float sum = w1 + w2 + w3;
        const auto weight = [&](float w) {
          return static_cast<uint8_t>(sum > 0.0f ? static_cast<uint32_t>(w * 255.0f / sum) : 85u);
        };
        uint8_t packed[8] = {};
        std::memcpy(packed, &tri, 2);
        packed[2] = 0;  // element 0
        packed[3] = weight(w1);
        packed[4] = weight(w2);
        packed[5] = weight(w3);
        p.st_Speed.x = Rand(s->f_SpeedMin, s->f_SpeedMax);
        std::memcpy(&p.st_Speed.y, packed, 8);
        p.ul_Flags |= PAG_P_Attached;
        return V(0, 0, 0);
      }
      const uint32_t count = vb != nullptr ? vb->GetNumPosition() : 0;
      if (count == 0) return V(0, 0, 0);
      uint32_t index;
      if (list != nullptr && listCount != 0) {
        const auto k = static_cast<uint32_t>(Rand(0.0f, static_cast<float>(listCount)));
        index = list[std::min<uint32_t>(k, listCount - 1u)];
      } else {
        index = static_cast<uint32_t>(Rand(0.0f, static_cast<float>(count)));
      }
      index = std::min(index, count - 1);
      MATH_tdst_Vector_ v = {0, 0, 0};
      vb->GetPositionCmpr(index, &v);
      return Transform(GlobalOf(mesh), v);
    }
    case 8:
      return circle();
    case 9: {
      const MATH_tdst_Vector_ c = circle();
      return Add(c, Mul(J, -s2 * Rand(0.0f, 1.0f)));
    }
    case 10:
      return ball(0.0f);
    case 11: {
      const float a = Rand(-kPi, kPi);
      const float sg = a < 0.0f ? -1.0f : 1.0f, b = std::fabs(a);
      float u, v;
      if (b < kPi / 4.0f) {
        u = 1.0f;
        v = sg * std::tan(b);
      } else if (b < kPi / 2.0f) {
        u = std::tan(kPi / 2.0f - b);
        v = sg;
      } else if (b < 3.0f * kPi / 4.0f) {
        u = -std::tan(b - kPi / 2.0f);
        v = sg;
      } else {
        u = -1.0f;
        v = sg * std::tan(kPi - b);
      }
      return Add(o, Add(Mul(I, s1 * u), Mul(K, s2 * v)));
    }
    default:
      return V(0, 0, 0);
  }
}

GEO_tdst_Object_* MeshGeometry(const PAG_tdst_Struct_* s) {
  GRO_tdst_Visu_* v = VisualOf(s->pst_MeshObject);
  return v != nullptr && v->pst_Object != nullptr ? GRO_p_GetMainGeo(v->pst_Object) : nullptr;
}

}  // namespace

uint32_t PAG_SetupRotation(float angleMin, float angleMax, float speedMin, float speedMax) {
  float a = Rand(angleMin, angleMax);
  while (std::fabs(a) > k2Pi) a += a < 0.0f ? k2Pi : -k2Pi;
  a *= 81.48733f;
  uint32_t w = 0;
  if (a < 0.0f) {
    w |= 0x80000000u;
    a = -a;
  }
  w |= (ToU32(a) & 0x1FFu) << 22;
  float sp = Rand(speedMin, speedMax) * 10430.38f;
  if (sp < 0.0f) {
    w |= 0x8000u;
    sp = -sp;
  }
  w |= ToU32(sp) & 0x7FFFu;
  return w;
}

void PAG_ComputeSpeed(MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* point, PAG_tdst_Struct_* s,
                      const MATH_tdst_Matrix_* m, GEO_VertexBuffer* vb) {
  const float sp = Rand(s->f_SpeedMin, s->f_SpeedMax);
  const MATH_tdst_Vector_ &X = m->I, &Y = m->J, &Z = m->K;
  switch (s->c_SpeedMode) {
    case 0:
      *speed = Mul(Y, -sp);
      break;
    case 1: {
      const float a = Rand(-s->f_Spread1, s->f_Spread1);
      *speed = Add(Mul(Y, -sp * fOptCos(a)), Mul(X, sp * fOptSin(a)));
      break;
    }
    case 2: {
      const float a = Rand(-s->f_Spread1, s->f_Spread1), b = Rand(-s->f_Spread2, s->f_Spread2);
      *speed = Add(Add(Mul(Y, -sp * fOptCos(a) * fOptCos(b)), Mul(X, sp * fOptSin(a) * fOptCos(b))),
                   Mul(Z, sp * fOptSin(b)));
      break;
    }
    case 3: {
      const MATH_tdst_Vector_ d = Sub(*point, m->T);
      const float len = MATH_f_NormVector(&d);
      *speed = len != 0.0f ? Mul(d, sp / len) : V(0, 0, 0);
      break;
    }
    case 4:
      if (vb != nullptr && vb->GetNumNormal() > 0) {
        MATH_tdst_Vector_ n = {0, 0, 0};
        vb->GetNormalCmpr(0, &n);
        *speed = Mul(n, sp);
        if (s->f_Spread1 != 0.0f || s->f_Spread2 != 0.0f) {
          speed->x += Rand(s->f_Spread1, s->f_Spread2);
          speed->y += Rand(s->f_Spread1, s->f_Spread2);
          speed->z += Rand(s->f_Spread1, s->f_Spread2);
        }
      }
      break;
    default:
      break;
  }
}

int32_t PAG_SetupGeneratorForGenerate(PAG_tdst_Generator_* g, OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s,
                                      PAG_tdst_Buffers_* b, PAG_tdst_P_** particles, MATH_tdst_Matrix_** matrix,
                                      MATH_tdst_Vector_* pathStep, MATH_tdst_Vector_* emitterVelocity,
                                      int32_t slot, float dt, int32_t count, GEO_VertexBuffer*) {
  static MATH_tdst_Matrix_ s_Emission;
  if ((g->ul_RunFlags & PAG_Run_Ending) != 0 || (b->ul_RunFlags & PAG_Run_Ending) != 0) return 0;
  OBJ_tdst_GameObject_* attached = Attached(*g);
  if (attached != nullptr) {
    MATH_tdst_Matrix_ parent;
    MATH_CopyMatrix(&parent, GlobalOf(attached));
    if ((b->ul_Options & PAG_Option_EmitterSpace) != 0) {
      MATH_ClearTranslation(&parent);
      if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) {
        const MATH_tdst_Vector_ t = parent.T;
        const uint32_t type = parent.lType & ~MATH_Ci_Rotation;
        MATH_SetIdentityMatrix(&parent);
        parent.T = t;
        parent.lType = type;
      }
    }
    MATH_MulMatrixMatrix(&g->st_WorldMatrix, &g->st_LocalMatrix, &parent);
  }
  g->f_EmitAccumulator += dt;
  int32_t n = static_cast<int32_t>(b->f_CurrentFrequency * g->f_EmitAccumulator);
  if (b->f_CurrentFrequency != 0.0f) g->f_EmitAccumulator -= static_cast<float>(n) / b->f_CurrentFrequency;
  if ((g->ul_RunFlags & PAG_Run_FirstEmission) == 0 && n <= 0) n = 1;
  int32_t capacity = Capacity(*g, b);
  if (s->c_RenderMode == PAG_Render_Strips && s->uc_StripGrowth == 1 && g->pst_P != nullptr &&
      g->uw_Alive + n > capacity) {
    // The slot's storage grows to the new capacity; the set's capacity follows for slots set up later.
    const int32_t grown = g->uw_Alive + n + 1;
    b->l_Capacity = grown;
    PAG_tdst_P_* fresh = PAG_Pool_GetHandleForParticles(grown);
    if (fresh != nullptr) std::memcpy(static_cast<void*>(fresh), g->pst_P, sizeof(PAG_tdst_P_) * capacity);
    PAG_Pool_ReleaseHandle(g->pst_P, capacity);
    g->pst_P = fresh;
    if (fresh == nullptr) {
      g->uw_Alive = 0;
      g->l_SlotCapacity = 0;
      return 1;
    }
    const auto regrow = [&](auto*& array) {
      using T = std::remove_reference_t<decltype(*array)>;
      auto* next = static_cast<T*>(_MEM_p_Alloc(static_cast<uint32_t>(grown) * uint32_t{sizeof(T)}, "PAG_Strip"));
      if (next != nullptr) {
        std::memset(static_cast<void*>(next), 0, sizeof(T) * grown);
        if (array != nullptr) std::memcpy(static_cast<void*>(next), array, sizeof(T) * capacity);
      }
      _MEM_Free(array);
      array = next;
    };
    regrow(g->pw_StripPrev);
    regrow(g->pw_StripNext);
    regrow(g->puw_StripDistance);
    if (s->ul_StripAxisSwitch != 0) regrow(g->pst_StripAxes);
    // Host: every per-particle array of the slot follows, so no slot outgrows its storage.
    if (g->pul_Colors != nullptr) {
      auto* next = static_cast<uint32_t*>(_MEM_p_Alloc(static_cast<uint32_t>(grown) * 16u, "PAG_Colors"));
      if (next != nullptr) {
        std::memset(next, 0, static_cast<size_t>(grown) * 16u);
        std::memcpy(next, g->pul_Colors, static_cast<size_t>(capacity) * 16u);
      }
      _MEM_Free(g->pul_Colors);
      g->pul_Colors = next;
    }
    if (g->pst_Extra != nullptr) regrow(g->pst_Extra);
    if (g->puc_Variants != nullptr) regrow(g->puc_Variants);
    if (g->pf_AttractorTimers != nullptr) regrow(g->pf_AttractorTimers);
    g->l_SlotCapacity = grown;
    capacity = grown;
    if (g->pw_StripPrev == nullptr || g->pw_StripNext == nullptr || g->puw_StripDistance == nullptr) {
      g->uw_Alive = 0;
      return 0;
    }
  }
  if (count != 0) n = count;
  if (g->uw_Alive + n > capacity) n = capacity - g->uw_Alive;
  if ((g->ul_Flags & PAG_Flag_Budget) != 0 && count == 0) {
    n = std::min(n, g->l_Budget);
    g->l_Budget = std::max(g->l_Budget - n, 0);
  }
  if (n < 0) return 0;
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesDone);
  MATH_CopyMatrix(&s_Emission, g->st_WorldMatrix.lType != 0 ? &g->st_WorldMatrix : GlobalOf(object));
  if (attached == nullptr && (b->ul_Options & PAG_Option_EmitterSpace) != 0) {
    MATH_ClearTranslation(&s_Emission);
    if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) {
      const uint32_t type = s_Emission.lType & ~MATH_Ci_Rotation;
      MATH_SetIdentityMatrix(&s_Emission);
      s_Emission.lType = type;
    }
  }
  *matrix = &s_Emission;
  if (g->pst_P == nullptr) PAG_AllocateOneGenerator(s, b, slot);
  if (g->pst_P == nullptr) return 0;
  *particles = g->pst_P;
  const auto startPath = [&]() {
    g->st_PrevPos = s_Emission.T;
    *pathStep = V(0, 0, 0);
    *emitterVelocity = V(0, 0, 0);
    g->uw_EmitterFlags |= 0x8000u;
  };
  if ((b->ul_Options & PAG_Option_InheritVelocity) != 0 && n != 0) {
    if ((g->uw_EmitterFlags & 0x8000u) != 0) {
      *emitterVelocity = Mul(Sub(s_Emission.T, g->st_PrevPos), s->f_EmitterVelocity);
      if ((b->ul_Flags & PAG_Flag_PathSpread) == 0) g->st_PrevPos = s_Emission.T;
    } else {
      startPath();
    }
  }
  if ((b->ul_Flags & PAG_Flag_PathSpread) != 0 && n != 0) {
    if ((g->uw_EmitterFlags & 0x8000u) != 0) {
      *pathStep = Mul(Sub(s_Emission.T, g->st_PrevPos), 1.0f / static_cast<float>(n));
      const MATH_tdst_Vector_ old = g->st_PrevPos;
      g->st_PrevPos = s_Emission.T;
      s_Emission.T = old;
    } else {
      startPath();
    }
  }
  if (s->c_RenderMode == PAG_Render_Strips) {
    if (g->l_StripState == 1) n = count;
    else if (g->l_StripState == 2 && b->f_Frequency == 0.0f) n = 0;
  }
  return n;
}

void PAG_ProcessGeneratorForGenerate(PAG_tdst_Generator_* g, OBJ_tdst_GameObject_* object, int32_t n,
                                     PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, PAG_tdst_P_* particles,
                                     MATH_tdst_Matrix_* M, MATH_tdst_Vector_* pathStep,
                                     MATH_tdst_Vector_* emitterVelocity, GEO_tdst_Object_* geo,
                                     GEO_VertexBuffer* vb, uint16_t* vertexList, uint16_t vertexCount) {
  if (particles == nullptr || n <= 0) return;
  MATH_tdst_Vector_ I, J, K, o;
  EmissionFrame(s, &I, &J, &K, &o);
  MATH_tdst_Vector_ e = {0, 0, 0};
  PAG_ComputeSpeed(&e, &M->T, s, M, vb);
  MATH_tdst_Vector_ stripStep = {0, 0, 0};
  const bool strips = s->c_RenderMode == PAG_Render_Strips;
  if (strips) {
    MATH_tdst_Vector_ start;
    if (g->uw_Alive > n && g->w_StripHead >= 0 && g->w_StripHead < g->uw_Alive)
      start = Sub(particles[g->w_StripHead].st_Pos, o);
    else
      start = Add(M->T, Mul(e, static_cast<float>(n) / 60.0f));
    stripStep = Mul(Sub(start, M->T), 1.0f / static_cast<float>(n));
    M->T = start;
  }
  M->lType |= MATH_Ci_Translation;
  const int32_t capacity = Capacity(*g, b);
  PAG_tdst_Buffers_* trailSet = SetOf(s->pst_TrailObject);
  for (int32_t k = 0; k < n && g->uw_Alive < capacity; ++k) {
    if ((b->ul_Flags & PAG_Flag_PathSpread) != 0) M->T = Add(M->T, *pathStep);
    const float width = Rand(s->f_WidthMin, s->f_WidthMax);
    const float height = (b->ul_Flags & PAG_Flag_Square) != 0 ? width : Rand(s->f_HeightMin, s->f_HeightMax);
    const int32_t i = g->uw_Alive++;
    if (g->pf_Ages != nullptr) g->pf_Ages[i] = 0.0f;
    PAG_tdst_P_& p = particles[i];
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    const int32_t stateAtStart = g->l_StripState;
    bool joint = false;
    if (g->pw_StripPrev != nullptr) {
      if (g->w_StripHead != PAG_Cw_NoStrip) g->pw_StripPrev[g->w_StripHead] = static_cast<int16_t>(i);
      g->pw_StripPrev[i] = PAG_Cw_NoStrip;
      g->pw_StripNext[i] = g->w_StripHead;
      g->w_StripHead = static_cast<int16_t>(i);
      g->puw_StripDistance[i] = 0;
      if (g->l_StripState == 1) {
        p.ul_Flags = PAG_P_StripJoint | PAG_P_StripBreak | PAG_P_Death;
        g->l_StripState = 2;
        joint = true;
      } else if (g->l_StripState != 0) {
        p.ul_Flags = PAG_P_StripJoint | PAG_P_Death;
        g->l_StripState = 0;
        joint = true;
      }
    }
    if ((g->ul_RunFlags & PAG_Run_FirstEmission) == 0) {
      g->ul_RunFlags |= PAG_Run_FirstEmission;
      if (s->ul_SoundEvent != PAG_Cul_NoSoundEvent && s_pPagHooks != nullptr && s_pPagHooks->pfn_SoundEvent)
        s_pPagHooks->pfn_SoundEvent(s->ul_SoundEvent, g);
    }
    p.f_PhaseLeft = 0.0f;
    p.f_AnimTime = 0.0f;
    {
      int32_t step = s->c_AnimStepMin == s->c_AnimStepMax ? s->c_AnimStepMin
                                                          : RandInt(s->c_AnimStepMin, s->c_AnimStepMax);
      step /= 2;
      if (step == 0 && (s->c_AnimStepMin != 0 || s->c_AnimStepMax != 0)) step = 1;
      p.uc_AnimStep = step < 0 ? static_cast<uint8_t>((-step & 0x7F) | 0x80) : static_cast<uint8_t>(step);
    }
    if (g->puc_Variants != nullptr) g->puc_Variants[i] = static_cast<uint8_t>(RandInt(0, s->uc_FrameVariants));
    if (g->pf_AttractorTimers != nullptr) g->pf_AttractorTimers[i] = 0.0f;
    PAG_tdst_P_ExtraInfo_* x = g->pst_Extra != nullptr ? &g->pst_Extra[i] : nullptr;
    if (x != nullptr) {
      x->st_Disturbance = V(0, 0, 0);
      if ((b->ul_Options & PAG_Option_Disturbed) != 0) {
        x->f_RotationDisturbance = 0.0f;
        x->ul_Color = 0;
        p.ul_Flags &= ~PAG_P_DeathColorCaptured;
      }
    }
    if ((b->ul_Options & PAG_Option_Timebase) != 0) {
      if (x != nullptr) {
        const auto byte = [&](int32_t k2) {
          return ToU32(s->ast_Timebase[k2].Evalutate(0.0f, 0) * 255.0f + 0.5f) & 0xFFu;
        };
        x->ul_Color = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (byte(6) << 24);
      }
    } else if ((b->ul_Options & PAG_Option_AltColors) != 0 && g->pul_Colors != nullptr) {
      uint32_t* c = &g->pul_Colors[4 * i];
      const bool shared = (b->ul_Options & PAG_Option_SharedColorDraw) != 0;
      const float t0 = Rand(0.0f, 1.0f);
      const float t1 = shared ? t0 : Rand(0.0f, 1.0f);
      const float t2 = shared ? t0 : Rand(0.0f, 1.0f);
      const float t3 = shared ? t0 : Rand(0.0f, 1.0f);
      c[0] = COLOR_ul_Blend(s->aul_Colors[2], s->aul_Colors[6], t0);
      c[1] = COLOR_ul_Blend(s->aul_Colors[0], s->aul_Colors[4], t1);
      c[2] = COLOR_ul_Blend(s->aul_Colors[1], s->aul_Colors[5], t2);
      c[3] = COLOR_ul_Blend(s->aul_Colors[3], s->aul_Colors[7], t3);
    }
    if ((b->ul_Options & PAG_Option_Timebase) != 0) {
      p.f_PhaseLeft = Rand(s->f_TimebaseLifeMin, s->f_TimebaseLifeMax);
      p.ul_Flags &= ~(PAG_P_Birth | PAG_P_Death);
    } else if (!joint) {
      if (s->f_BirthMax != 0.0f) {
        p.f_PhaseLeft = Rand(s->f_BirthMin, s->f_BirthMax);
        p.ul_Flags = PAG_P_Birth;
      }
      if (p.f_PhaseLeft == 0.0f) {
        p.f_PhaseLeft = Rand(s->f_LifeMin, s->f_LifeMax);
        p.ul_Flags = 0;
        if (p.f_PhaseLeft == 0.0f && s->f_DeathMax != 0.0f) {
          p.f_PhaseLeft = Rand(s->f_DeathMin, s->f_DeathMax);
          p.ul_Flags = PAG_P_Death;
        }
      }
    }
    p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
    p.f_Width = width;
    p.f_Height = height;
    if (s->c_RenderMode == PAG_Render_Objects && g->pst_Objects != nullptr) {
      PAG_tdst_P_Object_& r = g->pst_Objects[i];
      r.f_DepthScale = (b->ul_Flags & PAG_Flag_Square) != 0 ? width : Rand(s->f_Scale3DMin, s->f_Scale3DMax);
      if (PAG_tdst_Buffers_* inner = SetOf(r.pst_Object)) {
        inner->l_SyncReset = -1;
        PAG_SyncBufferWithGenerator(PAG_pst_GetGameObjectParticleGenerator(r.pst_Object), inner);
        inner->ul_RunFlags |= PAG_Run_Emitting;
        inner->ul_Flags |= PAG_Flag_ObjectSpace;
        inner->ul_Options |= PAG_Option_NeverDrawn | PAG_Option_StopWhenSpent;
      }
    }
    if (g->pw_StripNext != nullptr && g->w_StripHead >= 0) {
      const int16_t head = g->w_StripHead, older = g->pw_StripNext[head];
      g->puw_StripDistance[head] =
          stateAtStart == 2 || older < 0 || older >= capacity
              ? 0
              : static_cast<uint16_t>(g->puw_StripDistance[older] + 1);
    }
    if (g->pst_StripAxes != nullptr) {
      MATH_tdst_Vector_ a = {0, 0, 0}, axisB = {0, 0, 0};
      MATH_tdst_Vector_ *ra = nullptr, *rb = nullptr;
      const uint32_t saved = b->ul_Options;
      b->ul_Options |= PAG_Option_EmitterRotation;
      PAG_GetGeneratorAxis(object, s, g, &a, &axisB, nullptr, nullptr, nullptr, nullptr, &ra, &rb, nullptr);
      b->ul_Options = saved;
      g->pst_StripAxes[i] = Unit(*rb);
    }
    if ((b->ul_Options & PAG_Option_Swing) != 0) {
      if (x != nullptr) x->f_RotationDisturbance = Rand(0.0f, 6.28f);
      const int32_t m = std::rand() & 3;
      if ((m & 1) != 0) p.ul_Flags |= PAG_P_MirrorU;
      if ((m & 2) != 0) p.ul_Flags |= PAG_P_MirrorV;
    }
    if ((s->uc_Mirror & 0x1) != 0 || ((s->uc_Mirror & 0x2) != 0 && RandInt(0, 2) != 0)) p.ul_Flags |= PAG_P_MirrorU;
    if ((s->uc_Mirror & 0x4) != 0 || ((s->uc_Mirror & 0x8) != 0 && RandInt(0, 2) != 0)) p.ul_Flags |= PAG_P_MirrorV;
    const int32_t frames = Frames(s);
    if ((b->ul_Options & PAG_Option_AnimRandomStart) != 0 && frames > 1) {
      const int32_t f = std::min(frames - 1, std::max(0, static_cast<int32_t>(Rand(0.0f, static_cast<float>(frames)))));
      p.ul_Flags |= (static_cast<uint32_t>(f) << 8) & PAG_P_FrameMask;
    }
    p.st_Pos = ShapePoint(s, p, I, J, K, o, s->pst_MeshObject, geo, vb, vertexList, vertexCount);
    M->T = Sub(M->T, stripStep);
    if ((b->ul_Options & (PAG_Option_EmitterSpace | PAG_Option_EmitterRotation)) != 0)
      p.st_Pos = Transform(M, p.st_Pos);
    else
      p.st_Pos = Add(p.st_Pos, M->T);
    if ((b->ul_Flags & (PAG_Flag_MeshAttach | PAG_Flag_NoSpeed)) == 0) PAG_ComputeSpeed(&p.st_Speed, &p.st_Pos, s, M, vb);
    if ((b->ul_Options & PAG_Option_InheritVelocity) != 0) p.st_Speed = Add(p.st_Speed, *emitterVelocity);
    if ((b->ul_Options & PAG_Option_MeshSpeed) != 0 && s->pst_MeshObject != nullptr)
      p.st_Speed = Turn(GlobalOf(s->pst_MeshObject), p.st_Speed);
    PAG_tdst_P_Object_* rec =
        s->c_RenderMode == PAG_Render_Objects && g->pst_Objects != nullptr ? &g->pst_Objects[i] : nullptr;
    if ((b->ul_Flags & PAG_Flag_Rotate) != 0) {
      p.ul_Rotation = PAG_SetupRotation(s->af_Rotation[0], s->af_Rotation[1], s->af_Rotation[2], s->af_Rotation[3]);
      if (rec != nullptr) {
        if ((s->uc_3DOptions & 0x1) != 0) {
          p.ul_Rotation = rec->ul_Rotation2 = rec->ul_Rotation3 = 0;
        } else {
          rec->ul_Rotation2 =
              PAG_SetupRotation(s->af_Rotation2[0], s->af_Rotation2[1], s->af_Rotation2[2], s->af_Rotation2[3]);
          rec->ul_Rotation3 =
              PAG_SetupRotation(s->af_Rotation3[0], s->af_Rotation3[1], s->af_Rotation3[2], s->af_Rotation3[3]);
        }
      }
    } else {
      p.ul_Rotation = 0;
      if (rec != nullptr) rec->ul_Rotation2 = rec->ul_Rotation3 = 0;
    }
    if (trailSet != nullptr) {
      const MATH_tdst_Vector_ at = WorldPosition(b, object, p.st_Pos);
      if (s->pst_TrailObject != object &&
          (s->uw_TrailLimit == 0 || s->uw_TrailLimit > trailSet->l_NbInUse)) {
        const int32_t id = SpawnAt(s->pst_TrailObject, at);
        if (FindGenerator(trailSet, id) != nullptr) p.l_TrailGenerator = id;
      }
    }
  }
}

void PAG_Generate(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, float dt,
                  int32_t count, bool, uint16_t* vertices, uint16_t vertexCount) {
  if (b == nullptr || s == nullptr || object == nullptr || b->pst_Generators == nullptr) return;
  if (b->f_CurrentFrequency == 0.0f && count == 0) return;
  GEO_tdst_Object_* geo = MeshGeometry(s);
  // Host: a skinned mesh emits from its own vertices; the display's skinned copy is not kept here.
  GEO_VertexBuffer* vb = geo != nullptr && geo->st_VertexBuffer.GetNumPosition() > 0 ? &geo->st_VertexBuffer : nullptr;
  for (int32_t i = 0; i < b->l_NbSlots; ++i) {
    PAG_tdst_Generator_* g = &b->pst_Generators[i];
    if (g->l_Id == 0) continue;
    PAG_tdst_P_* particles = nullptr;
    MATH_tdst_Matrix_* M = nullptr;
    MATH_tdst_Vector_ path = {0, 0, 0}, velocity = {0, 0, 0};
    const int32_t n = PAG_SetupGeneratorForGenerate(g, object, s, b, &particles, &M, &path, &velocity, i, dt, count, vb);
    if (n != 0 && M != nullptr)
      PAG_ProcessGeneratorForGenerate(g, object, n, s, b, g->pst_P, M, &path, &velocity, geo, vb, vertices, vertexCount);
  }
}

// ---- Update --------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kControlKilled = 0x04000000;
constexpr uint32_t kControlNoFadeA = 0x08000000;
constexpr uint32_t kControlNoFadeB = 0x10000000;

// What one update pass shares between its slots and particles.
struct Pass {
  OBJ_tdst_GameObject_* object;
  PAG_tdst_Struct_* s;
  PAG_tdst_Buffers_* b;
  float dt;
  float F, C, k3, L;
  MATH_tdst_Vector_ A;
  GEO_tdst_Object_* mesh;
  PAG_tdst_Buffers_* spawnA;
  PAG_tdst_Buffers_* spawnB;
  PAG_tdst_Buffers_* burst;
  PAG_tdst_Buffers_* trail;
  MATH_tdst_Matrix_ inverseAttractor;
};

float Wrap(float a, float limit, float by) {
  while (a > limit) a -= by;
  while (a < -limit) a += by;
  return a;
}

// A fixed spread of the swing ranges over the pool: what the record's address gave on the console.
uint32_t SpreadBits(const PAG_tdst_P_* p) {
  const ptrdiff_t index = PAG_g_GlobalParticlePool != nullptr ? p - PAG_g_GlobalParticlePool : 0;
  return static_cast<uint32_t>(index) * uint32_t{sizeof(PAG_tdst_P_)};
}

float SwingPeriod(const PAG_tdst_Struct_* s, uint32_t bits) {
  const float q = static_cast<float>(bits & 0x70u) / 112.0f;
  return s->f_SwingPeriodMin + q * (s->f_DisturberPush - s->f_SwingPeriodMin);
}

float SwingPhase(float time, float period) {
  if (!(period > 0.0f)) return 0.0f;
  return std::fmod(time, period) / period;
}

// The angle of a rotation word grows (or shrinks, against its speed's sign) by its speed times k.
uint32_t AdvanceRotation(uint32_t w, float k) {
  const auto d = static_cast<int32_t>(static_cast<float>(w & 0x7FFFu) * k);
  int32_t mag = static_cast<int32_t>((w >> 16) & 0x7FFFu);
  const bool same = ((w >> 15) & 1u) == (w >> 31);
  mag = same ? mag + d : mag - d;
  return (w & 0x8000FFFFu) | ((static_cast<uint32_t>(mag) & 0x7FFFu) << 16);
}

uint32_t ScaleRotationSpeed(uint32_t w, float f) {
  return (w & 0xFFFF8000u) | (ToU32(static_cast<float>(w & 0x7FFFu) * f) & 0x7FFFu);
}

int32_t StripState(const PAG_tdst_Generator_& g, int16_t j) {
  if (j == PAG_Cw_NoStrip || j < 0 || j >= g.uw_Alive) return 2;
  const PAG_tdst_P_& q = g.pst_P[j];
  if ((q.ul_Flags & PAG_P_StripJoint) != 0) return 1;
  if ((q.ul_Flags & PAG_P_Death) != 0 && q.f_PhaseLeft <= 0.0f) return 2;
  return 0;
}

void Unlink(PAG_tdst_Generator_& g, int32_t i) {
  const int16_t prev = g.pw_StripPrev[i], next = g.pw_StripNext[i];
  const auto valid = [&](int16_t j) { return j >= 0 && j < g.uw_Alive; };
  if (valid(prev)) g.pw_StripNext[prev] = next;
  if (valid(next)) g.pw_StripPrev[next] = prev;
  g.pw_StripPrev[i] = g.pw_StripNext[i] = PAG_Cw_NoStrip;
  if (g.w_StripHead == i) g.w_StripHead = prev != PAG_Cw_NoStrip ? prev : next;
}

// The removal decision at the end of the death phase: true when the particle goes.
bool Goes(Pass& c, PAG_tdst_Generator_& g, int32_t i) {
  PAG_tdst_P_& p = g.pst_P[i];
  if (g.pw_StripPrev != nullptr && g.pw_StripNext != nullptr) {
    p.f_PhaseLeft = 0.0f;
    const int32_t sP = StripState(g, g.pw_StripPrev[i]), sN = StripState(g, g.pw_StripNext[i]);
    bool go;
    if ((p.ul_Flags & PAG_P_StripJoint) != 0) {
      const bool head = g.w_StripHead == i;
      go = (!head && sP != 0 && sN != 0) || (head && g.uw_Alive == 1 && g.l_Budget == 0 && sP != 0 && sN != 0);
      if (go && head) {
        g.w_StripHead = PAG_Cw_NoStrip;
        g.l_StripState = 2;
      }
    } else {
      go = sP != 0 && sN != 0;
      if (!go) p.ul_Flags = (p.ul_Flags & ~PAG_P_Birth) | PAG_P_StripJoint | PAG_P_Death;
    }
    if (!go) return false;
    p.ul_Flags = (p.ul_Flags & ~(PAG_P_Birth | PAG_P_StripJoint | PAG_P_StripBreak)) | PAG_P_Death;
    const bool wasHead = g.w_StripHead == i;
    Unlink(g, i);
    if (wasHead && g.w_StripHead == i) g.w_StripHead = PAG_Cw_NoStrip;
    return true;
  }
  if (c.s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr) {
    OBJ_tdst_GameObject_* drawn = g.pst_Objects[i].pst_Object;
    PAG_tdst_Buffers_* inner = SetOf(drawn);
    if (inner == nullptr) return true;
    if ((inner->ul_RunFlags & PAG_Run_Ending) == 0) {
      inner->ul_RunFlags |= PAG_Run_Ending;
      for (int32_t k = 0; inner->pst_Generators != nullptr && k < inner->l_NbSlots; ++k)
        if (inner->pst_Generators[k].l_Id != 0) {
          inner->pst_Generators[k].ul_RunFlags |= PAG_Run_Ending;
          inner->pst_Generators[k].l_Budget = 0;
        }
      if (PAG_tdst_Struct_* d = PAG_pst_GetGameObjectParticleGenerator(drawn); d != nullptr &&
                                                                              d->c_RenderMode == PAG_Render_Strips)
        d->uc_StripClose = 1;
    }
    return (inner->ul_RunFlags & PAG_Run_Emitting) == 0;
  }
  return true;
}

// A particle goes: spawns where it ends, its trail ends, the last particle fills its place.
void Remove(Pass& c, PAG_tdst_Generator_& g, int32_t i) {
  PAG_tdst_P_& p = g.pst_P[i];
  const MATH_tdst_Vector_ at = WorldPosition(c.b, c.object, p.st_Pos);
  const struct {
    OBJ_tdst_GameObject_* object;
    PAG_tdst_Buffers_* set;
    uint16_t limit;
  } spawns[2] = {{c.s->pst_DeathSpawnA, c.spawnA, c.s->uw_DeathSpawnLimitA},
                 {c.s->pst_DeathSpawnB, c.spawnB, c.s->uw_DeathSpawnLimitB}};
  for (const auto& sp : spawns) {
    if (sp.set == nullptr || sp.object == c.object) continue;
    if (sp.limit != 0 && sp.limit <= sp.set->l_NbInUse) continue;
    const int32_t id = SpawnAt(sp.object, at);
    PAG_SetGeneratorFlag(sp.set, id, PAG_Flag_Budget, 1);
  }
  if (c.trail != nullptr && p.l_TrailGenerator != 0) {
    if (PAG_tdst_Generator_* t = FindGenerator(c.trail, p.l_TrailGenerator)) {
      t->ul_Flags |= PAG_Flag_Budget;
      t->ul_RunFlags |= PAG_Run_Ending;
      t->l_Budget = 0;
    }
  }
  const int32_t last = g.uw_Alive - 1;
  --g.uw_Alive;
  if (i >= last) return;
  g.pst_P[i] = g.pst_P[last];
  if (g.pf_Ages != nullptr) g.pf_Ages[i] = g.pf_Ages[last];
  if (g.pul_Colors != nullptr) std::memcpy(&g.pul_Colors[4 * i], &g.pul_Colors[4 * last], 16);
  if (g.pst_Extra != nullptr) g.pst_Extra[i] = g.pst_Extra[last];
  if (g.puc_Variants != nullptr) g.puc_Variants[i] = g.puc_Variants[last];
  if (g.pf_AttractorTimers != nullptr) g.pf_AttractorTimers[i] = g.pf_AttractorTimers[last];
  if (g.pst_Objects != nullptr) {
    OBJ_tdst_GameObject_* hole = g.pst_Objects[i].pst_Object;
    g.pst_Objects[i] = g.pst_Objects[last];
    g.pst_Objects[last].pst_Object = hole;
  }
  if (g.pw_StripPrev != nullptr && g.pw_StripNext != nullptr && g.puw_StripDistance != nullptr) {
    const int16_t prev = g.pw_StripPrev[last], next = g.pw_StripNext[last];
    g.pw_StripPrev[i] = prev;
    g.pw_StripNext[i] = next;
    g.puw_StripDistance[i] = g.puw_StripDistance[last];
    if (g.pst_StripAxes != nullptr) g.pst_StripAxes[i] = g.pst_StripAxes[last];
    if (prev >= 0 && prev < g.uw_Alive) g.pw_StripNext[prev] = static_cast<int16_t>(i);
    if (next >= 0 && next < g.uw_Alive) g.pw_StripPrev[next] = static_cast<int16_t>(i);
    if (g.w_StripHead == last) g.w_StripHead = static_cast<int16_t>(i);
  }
}

void TriangleMotion(Pass& c, PAG_tdst_P_& p) {
  GEO_tdst_Object_* geo = c.mesh;
  if (geo == nullptr || geo->l_NbElements <= 0) return;
  uint8_t packed[8];
  std::memcpy(packed, &p.st_Speed.y, 8);
  uint16_t tri;
  std::memcpy(&tri, packed, 2);
  const uint8_t element = packed[2];
  if (element >= geo->l_NbElements) return;
  const GEO_tdst_ElementIndexedTriangles_& e = geo->dst_Element[element];
  const GEO_VertexBuffer& vb = geo->st_VertexBuffer;
  const bool buffered = vb.GetNumPosition() > 0 && e.st_IndexBuffer.GetData() != nullptr;
  const uint32_t triangles = buffered ? e.st_IndexBuffer.GetVertexCount() / 3 : e.l_NbTriangles;
  if (triangles == 0) return;
  if (tri >= triangles) tri = 0;
  std::memcpy(packed, &tri, 2);
  std::memcpy(&p.st_Speed.y, packed, 8);
  MATH_tdst_Vector_ pos = {0, 0, 0}, nrm = {0, 0, 0};
  bool normals = false;
  for (int32_t k = 0; k < 3; ++k) {
    const float w = static_cast<float>(packed[3 + k]) / 255.0f;
    MATH_tdst_Vector_ v = {0, 0, 0}, n = {0, 0, 0};
    if (buffered) {
      const uint32_t index = e.st_IndexBuffer.GetPositionIndex(3 * tri + static_cast<uint32_t>(k));
      if (index >= vb.GetNumPosition()) return;
      vb.GetPositionCmpr(index, &v);
      if (index < vb.GetNumNormal()) {
        vb.GetNormalCmpr(index, &n);
        normals = true;
      }
    } else {
      if (e.dst_Triangle == nullptr || geo->dst_Point == nullptr) return;
      const uint16_t index = e.dst_Triangle[tri].auw_Index[k];
      if (index >= geo->l_NbPoints) return;
      v = geo->dst_Point[index];
      if (geo->dst_PointNormal != nullptr) {
        n = geo->dst_PointNormal[index];
        normals = true;
      }
    }
    pos = Add(pos, Mul(v, w));
    nrm = Add(nrm, Mul(n, w));
  }
  if ((c.s->ul_Flags & PAG_Flag_MeshNormalOffset) != 0 && normals) pos = Add(pos, Mul(nrm, p.st_Speed.x));
  p.st_Pos = Transform(GlobalOf(c.s->pst_MeshObject), pos);
}

MATH_tdst_Vector_ AttractorPoint(const PAG_tdst_Struct_* s) {
  return s->pst_AttractorObject != nullptr ? GlobalOf(s->pst_AttractorObject)->T : s->st_AttractorMatrix.T;
}

void AttractorMotion(Pass& c, PAG_tdst_Generator_& g, int32_t i, float step) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_P_& p = g.pst_P[i];
  const MATH_tdst_Vector_ objectT = GlobalOf(c.object)->T;
  switch (s->c_AttractorMode) {
    case 1: {
      float& factor = p.st_Speed.x;
      float& angle = p.st_Speed.y;
      float& height = p.st_Speed.z;
      if (!(angle > 0.0f)) break;
      const MATH_tdst_Vector_ d = Sub(p.st_Pos, AttractorPoint(s));
      const float q = MATH_f_SqrNormVector(&d);
      if (q > 0.0f) angle -= (0.5f / q) * 4.0f * kPi * step * s->af_Attractor[0];
      const float a = std::max(angle, 0.0f);
      const float back = step * s->af_Attractor[1];
      height = height > 0.0f ? std::max(height - back, 0.0f) : std::min(height + back, 0.0f);
      p.st_Pos = Transform(&s->st_AttractorMatrix, V(a * factor * fOptCos(a), a * factor * fOptSin(a), height));
      if (angle < kPi / 8.0f) p.ul_Flags |= PAG_P_Death;
      break;
    }
    case 2: {
      if (!(s->af_Attractor[0] > 0.0f) || g.pf_AttractorTimers == nullptr || g.pf_AttractorTimers[i] < 0.0f) break;
      MATH_tdst_Vector_ target;
      if (s->pst_AttractorObject != nullptr) target = GlobalOf(s->pst_AttractorObject)->T;
      else if (Attached(g) != nullptr) target = g.st_WorldMatrix.T;
      else target = objectT;
      if ((c.b->ul_Options & PAG_Option_EmitterSpace) != 0) target = Sub(target, objectT);
      const MATH_tdst_Vector_ d0v = Sub(target, p.st_Pos);
      const float d0 = MATH_f_NormVector(&d0v);
      p.st_Speed = Add(p.st_Speed, Mul(s->st_Acceleration, step));
      p.st_Pos = Add(p.st_Pos, Mul(p.st_Speed, step));
      const MATH_tdst_Vector_ d1 = Sub(target, p.st_Pos);
      float& timer = g.pf_AttractorTimers[i];
      timer += step;
      const float u = std::min(timer / s->af_Attractor[0], 1.0f);
      const float limit = d0 * (1.0f - u * u);
      const float len = MATH_f_NormVector(&d1);
      if (len > limit && len > 0.0f) p.st_Pos = Add(p.st_Pos, Mul(d1, 1.0f - limit / len));
      if (limit < 0.05f) timer = -1.0f;
      break;
    }
    case 3: {
      if ((p.ul_Flags & PAG_P_Death) != 0) {
        const MATH_tdst_Vector_ t0 = Add(s->ast_Spline[1], objectT);
        p.st_Pos = Add(t0, Mul(Sub(p.st_Pos, t0), 0.95f));
        break;
      }
      const MATH_tdst_Vector_ q = Mul(Sub(p.st_Pos, objectT), c.k3);
      const float h = s->af_Attractor[0] * std::fabs(c.dt);
      const float sigma = s->af_Attractor[1], rho = s->af_Attractor[2], beta = s->af_Attractor[3];
      const MATH_tdst_Vector_ n = V(q.x + h * sigma * (q.y - q.x), q.y + h * (q.x * (rho - q.z) - q.y),
                                    q.z + h * (q.x * q.y - beta * q.z));
      const MATH_tdst_Vector_ off = Sub(n, s->ast_Spline[1]);
      if (MATH_f_SqrNormVector(&off) < s->af_Attractor[4]) {
        p.ul_Flags |= PAG_P_Death | PAG_P_Contracting;
        p.f_PhaseLeft = s->f_DeathMin;
      }
      p.st_Pos = Add(Mul(n, s->f_AttractorScale), objectT);
      break;
    }
    case 4:
      PAG_AttractorSplineAttract(s, &p, g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, step);
      p.st_Pos = Add(p.st_Pos, p.st_Speed);
      break;
    case 5: {
      const MATH_tdst_Vector_ q = Transform(&c.inverseAttractor, p.st_Pos);
      const float r = std::sqrt(q.x * q.x + q.y * q.y);
      float phi = q.x != 0.0f ? std::atan(q.y / q.x) : (q.y > 0.0f ? kPi / 2.0f : q.y < 0.0f ? -kPi / 2.0f : 0.0f);
      if (q.x < 0.0f) phi += kPi;
      phi += s->af_Attractor[0];
      p.st_Pos = Transform(&s->st_AttractorMatrix, V(r * fOptCos(phi), r * fOptSin(phi), q.z));
      break;
    }
    default:
      break;
  }
}

void DefaultMotion(Pass& c, PAG_tdst_Generator_& g, int32_t i, int32_t N) {
  PAG_tdst_Struct_* s = c.s;
  // Everything the steps read is held locally: the particle's stores cannot then force reloads.
  const uint32_t flags = c.b->ul_Flags, options = c.b->ul_Options;
  const MATH_tdst_Vector_ A0 = c.A;
  const float L = c.L, F = c.F, C = c.C, friction = s->f_Friction;
  const bool floor = (flags & PAG_Flag_Floor) != 0, ceiling = (flags & PAG_Flag_Ceiling) != 0;
  const bool swing = (options & PAG_Option_Swing) != 0, disturbed = (options & PAG_Option_Disturbed) != 0;
  const bool rotFriction = (options & PAG_Option_RotationFriction) != 0 && (flags & PAG_Flag_Rotate) != 0;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  PAG_tdst_P_Object_* rec = s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr ? &g.pst_Objects[i] : nullptr;
  MATH_tdst_Vector_ pos = p.st_Pos, vel = p.st_Speed;
  const float h = (flags & PAG_Flag_HeightMargin) != 0 ? p.f_Height : 0.0f;
  const uint32_t bits = swing ? SpreadBits(&p) : 0;
  for (int32_t k = 0; k < N; ++k) {
    // Each swinging particle scales its own copy of the acceleration.
    MATH_tdst_Vector_ A = A0;
    if (swing && x != nullptr && !(floor && pos.z - h < F)) {
      const float period = SwingPeriod(s, bits);
      const float w = std::sin(k2Pi * SwingPhase(x->f_RotationDisturbance, period));
      const float amp = s->af_Rotation[0] + static_cast<float>(bits & 0xFFu) / 255.0f * (s->f_DisturbDamping - s->af_Rotation[0]);
      if (((bits >> 4) & 0xFu) > 8) vel.x = w * amp;
      else vel.y = w * amp;
      A.z *= w >= 0.0f ? 1.0f - w : -1.0f - w;
      if ((-0.65f < w && w < 0.0f) || w > 0.65f) A.z = -A.z;
    }
    if (disturbed && x != nullptr)
      pos = Add(pos, Add(Add(Mul(x->st_Disturbance, kStep / 120.0f), Mul(A, L / 120.0f)), Mul(vel, kStep)));
    else
      pos = Add(pos, Mul(vel, kStep));
    const auto contact = [&](float bounce, float rotation, uint32_t dies) {
      if ((flags & dies) != 0) {
        p.ul_Flags = PAG_P_Death;
        p.f_PhaseLeft = 0.0f;
        return;
      }
      vel.z = -vel.z * bounce;
      if ((flags & PAG_Flag_Rotate) != 0 && (options & PAG_Option_RotationFriction) != 0)
        p.ul_Rotation = ScaleRotationSpeed(p.ul_Rotation, rotation);
    };
    if (floor && pos.z - h < F) {
      pos.z = F + h;
      contact(s->f_FloorBounce, s->f_FloorRotation, PAG_Flag_FloorKills);
    } else if (!floor && ceiling && pos.z + h > C) {
      pos.z = C - h;
      contact(s->f_CeilingBounce, s->f_CeilingRotation, PAG_Flag_CeilingKills);
    } else {
      vel = Add(vel, Mul(A, L));
    }
    if ((flags & PAG_Flag_Friction) != 0) vel = Mul(vel, friction);
    if (rotFriction) {
      p.ul_Rotation = ScaleRotationSpeed(p.ul_Rotation, s->f_RotationFriction);
      if (rec != nullptr) {
        rec->ul_Rotation2 = ScaleRotationSpeed(rec->ul_Rotation2, s->f_RotationFriction);
        rec->ul_Rotation3 = ScaleRotationSpeed(rec->ul_Rotation3, s->f_RotationFriction);
      }
    }
  }
  p.st_Pos = pos;
  p.st_Speed = vel;
}

void Animate(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_& p, float step) {
  const int32_t frames = Frames(s);
  if (frames <= 1) return;
  p.f_AnimTime += step;
  const float rate = static_cast<float>(s->uc_AnimRate);
  const float ticks = s->uc_AnimRate != 0 ? p.f_AnimTime * rate : 1.0f;
  if (ticks < 1.0f) return;
  const int32_t it = ticks >= 2147483520.0f ? 0x7FFFFFFF : static_cast<int32_t>(ticks);
  const uint8_t st = p.uc_AnimStep;
  uint32_t tick = (p.ul_Flags >> 16) & 0xFFu;
  const float spent = s->uc_AnimRate != 0 ? static_cast<float>(it & 0xFF) / rate : step;
  if (st == 0 || ((st & 0x80u) != 0 && tick < (st & 0x7Fu))) {
    tick = (tick + static_cast<uint32_t>(it)) & 0xFFu;
    p.ul_Flags = (p.ul_Flags & ~PAG_P_TickMask) | (tick << 16);
    if (s->uc_AnimRate != 0) p.f_AnimTime -= static_cast<float>(it & 0xFF) / rate;
    return;
  }
  int32_t frame = static_cast<int32_t>((p.ul_Flags & PAG_P_FrameMask) >> 8);
  p.ul_Flags &= ~(PAG_P_FrameMask | PAG_P_TickMask);
  const auto move = static_cast<int8_t>((st & 0x80u) != 0 ? it : static_cast<int32_t>(st) * it);
  p.f_AnimTime -= spent;
  if ((b->ul_Options & PAG_Option_AnimPingPong) != 0) {
    if ((p.ul_Flags & PAG_P_AnimBackwards) != 0) {
      frame -= move;
      if (frame < 0) {
        frame = 1;
        p.ul_Flags &= ~PAG_P_AnimBackwards;
        p.f_AnimTime = 0.0f;
      }
    } else {
      frame += move;
      if (frame >= frames) {
        frame = std::max(frames - 2, 0);
        p.ul_Flags |= PAG_P_AnimBackwards;
        p.f_AnimTime = 0.0f;
      }
    }
  } else {
    frame += move;
    if (frame >= frames) {
      frame = (b->ul_Options & PAG_Option_AnimLoop) != 0 ? 0 : frames - 1;
      p.f_AnimTime = 0.0f;
    }
  }
  frame = std::clamp(frame, 0, frames - 1);
  p.ul_Flags |= (static_cast<uint32_t>(frame) << 8) & PAG_P_FrameMask;
}

void Rotate(Pass& c, PAG_tdst_Generator_& g, int32_t i, float k) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  const uint32_t options = c.b->ul_Options;
  const float h = (c.b->ul_Flags & PAG_Flag_HeightMargin) != 0 ? p.f_Height : 0.0f;
  const bool belowFloor = (c.b->ul_Flags & PAG_Flag_Floor) != 0 && p.st_Pos.z - h < c.F;
  if ((options & PAG_Option_Swing) != 0 && !belowFloor && x != nullptr) {
    const float period = SwingPeriod(s, SpreadBits(&p));
    float angle = s->af_Rotation[1] * std::cos(k2Pi * SwingPhase(x->f_RotationDisturbance, period));
    angle = Wrap(angle, k2Pi, k2Pi);
    p.ul_Rotation = (angle < 0.0f ? 0x80000000u : 0u) | ((ToU32(std::fabs(angle) * 512.0f / k2Pi) & 0x1FFu) << 22) | 0x1000u;
  }
  if ((options & PAG_Option_Disturbed) != 0 && x != nullptr) {
    float f = k2Pi * static_cast<float>(p.ul_Rotation & 0xFFFFu) / 65536.0f - x->f_RotationDisturbance;
    f = Wrap(f, k2Pi, kPi);
    p.ul_Rotation += ToU32(f * 65536.0f / k2Pi) << 16;
  }
  p.ul_Rotation = AdvanceRotation(p.ul_Rotation, k);
  if (s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr) {
    g.pst_Objects[i].ul_Rotation2 = AdvanceRotation(g.pst_Objects[i].ul_Rotation2, k);
    g.pst_Objects[i].ul_Rotation3 = AdvanceRotation(g.pst_Objects[i].ul_Rotation3, k);
  }
}

// One particle of a slot's pass; true when it was removed (the last one now sits at i).
bool UpdateParticle(Pass& c, PAG_tdst_Generator_& g, int32_t i, float step, int32_t N, float k) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_Buffers_* b = c.b;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  if (g.pf_Ages != nullptr) g.pf_Ages[i] += step;
  Animate(s, b, p, step);
  if ((b->ul_Options & PAG_Option_Disturbed) != 0 && x != nullptr) {
    PAG_ParticleMotionDamper(&p, x, s, step);
    if (g.pst_Disturbers != nullptr) PAG_ParticleDisperse(&p, g.pst_Disturbers, x, s, step);
  }
  const bool mode2 = AttractorOn(s) && s->c_AttractorMode == 2 && g.pf_AttractorTimers != nullptr;
  const auto mode2Rules = [&]() {
    if (!mode2) return;
    const float t = g.pf_AttractorTimers[i];
    if (s->af_Attractor[2] != 0.0f && t < 0.0f) p.f_PhaseLeft = 0.0f;
    if (s->af_Attractor[1] != 0.0f && p.f_PhaseLeft < step && t >= 0.0f) p.f_PhaseLeft = step;
  };
  mode2Rules();
  while (p.f_PhaseLeft < step) {
    if ((b->ul_Options & PAG_Option_Timebase) != 0) p.ul_Flags = (p.ul_Flags & ~PAG_P_Birth) | PAG_P_Death;
    if ((p.ul_Flags & PAG_P_Birth) != 0) {
      p.f_PhaseLeft = Rand(s->f_LifeMin, s->f_LifeMax);
      p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
      p.ul_Flags &= ~PAG_P_Birth;
    } else if ((p.ul_Flags & PAG_P_Death) == 0) {
      if (c.burst != nullptr && c.burst->pst_Generators != nullptr) {
        PAG_tdst_Generator_& first = c.burst->pst_Generators[0];
        MATH_CopyMatrix(&first.st_WorldMatrix, GlobalOf(s->pst_DeathStartObject));
        MATH_SetTranslation(&first.st_WorldMatrix, &p.st_Pos);
        PAG_Generate(s->pst_DeathStartObject, PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathStartObject),
                     c.burst, step, s->uw_DeathStartCount, false, nullptr, 0);
      }
      p.f_PhaseLeft = Rand(s->f_DeathMin, s->f_DeathMax);
      p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
      p.ul_Flags |= PAG_P_Death;
    } else {
      if (Goes(c, g, i)) {
        Remove(c, g, i);
        return true;
      }
      break;
    }
    mode2Rules();
  }
  p.f_PhaseLeft -= step;
  if ((b->ul_Options & PAG_Option_Swing) != 0 && x != nullptr) x->f_RotationDisturbance += step;
  if ((b->ul_Flags & PAG_Flag_Rotate) != 0) Rotate(c, g, i, k);
  if ((p.ul_Flags & PAG_P_Attached) != 0 && c.mesh != nullptr) {
    TriangleMotion(c, p);
  } else if (AttractorOn(s)) {
    AttractorMotion(c, g, i, step);
  } else {
    DefaultMotion(c, g, i, N);
  }
  if (c.trail != nullptr && p.l_TrailGenerator > 0) {
    if (PAG_tdst_Generator_* t = FindGenerator(c.trail, p.l_TrailGenerator))
      SetBaseMatrix(&t->st_WorldMatrix, WorldPosition(b, c.object, p.st_Pos));
  }
  return false;
}

// The short way from particle i on: each particle away from its phase's end takes the N steps of plain
// motion. Returns the first particle that needs the full update, or `alive`. Kept apart from the full
// update so that the loop's values stay in registers.
int32_t QuickRun(PAG_tdst_P_* particles, int32_t i, int32_t alive, float step, int32_t N, MATH_tdst_Vector_ AL,
                 float friction, bool slows) {
  for (; i < alive; ++i) {
    PAG_tdst_P_& p = particles[i];
    const float left = p.f_PhaseLeft;
    if (left < step) return i;
    p.f_PhaseLeft = left - step;
    MATH_tdst_Vector_ pos = p.st_Pos, vel = p.st_Speed;
    for (int32_t n = 0; n < N; ++n) {
      pos = Add(pos, Mul(vel, kStep));
      vel = Add(vel, AL);
      if (slows) vel = Mul(vel, friction);
    }
    p.st_Pos = pos;
    p.st_Speed = vel;
  }
  return alive;
}

}  // namespace

void PAG_CatmullRomSpline(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                          const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  const auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 + (-a + 3.0f * b - 3.0f * c + d) * t3);
  };
  *out = V(axis(p0->x, p1->x, p2->x, p3->x), axis(p0->y, p1->y, p2->y, p3->y), axis(p0->z, p1->z, p2->z, p3->z));
}

void PAG_AttractorSplineCalculate(PAG_tdst_Struct_* s, OBJ_tdst_GameObject_* object, float) {
  const MATH_tdst_Vector_ D = Unit(s->st_AttractorMatrix.J);
  const MATH_tdst_Vector_ O = s->st_AttractorMatrix.T;
  const MATH_tdst_Vector_ objectT = GlobalOf(object)->T;
  const MATH_tdst_Vector_ E = Unit(Sub(objectT, O));
  const float c = Dot(E, D);
  MATH_tdst_Vector_ B = D;
  if (c >= 0.0f) MATH_VectorBlendRotate(&D, &E, c, &B, nullptr);
  else if (std::acos(std::max(c, -1.0f)) > 2.61799f) MATH_VectorBlendRotate(&E, &D, -c, &B, nullptr);
  else MATH_VectorBlendRotate(&D, &E, -c, &B, nullptr);
  s->ast_Spline[0] = Sub(O, D);
  s->ast_Spline[1] = objectT;
  s->ast_Spline[3] = Add(O, Mul(D, s->af_Attractor[0]));
  s->ast_Spline[2] = Add(O, Mul(B, s->af_Attractor[1]));
  s->ast_Spline[4] = O;
}

void PAG_AttractorSplineAttract(PAG_tdst_Struct_* s, PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* x, float dt) {
  if (s == nullptr || p == nullptr || x == nullptr) return;
  float& u = x->st_Disturbance.x;
  if (u == 0.0f) {
    p->f_PhaseLeft = s->af_Attractor[4];
    p->f_InvPhase = p->f_PhaseLeft > 0.0f ? 1.0f / p->f_PhaseLeft : 0.0f;
  }
  const float r = 3.0f - u;
  if (p->f_PhaseLeft >= dt && p->f_PhaseLeft > 0.0f) u += dt * r / p->f_PhaseLeft;
  else if (dt > 0.0f) u += r / dt;
  if (s->f_AttractorScale != 0.0f) p->f_Width = p->f_Height = r / s->f_AttractorScale;
  const MATH_tdst_Vector_* P = s->ast_Spline;
  MATH_tdst_Vector_ Q;
  const auto bend = [&](const MATH_tdst_Vector_& toward, float by) {
    const MATH_tdst_Vector_ cr = Cross(p->st_Speed, Sub(toward, Q));
    if (!MATH_b_NulVector(&cr)) p->st_Speed = Add(p->st_Speed, Mul(Unit(cr), by));
  };
  if (u < 1.0f) {
    PAG_CatmullRomSpline(&Q, &P[0], &P[1], &P[2], &P[3], u);
    p->st_Speed = Mul(Sub(Q, p->st_Pos), 0.5f * u);
    bend(P[2], 0.15f);
  } else if (u < 2.0f) {
    PAG_CatmullRomSpline(&Q, &P[1], &P[2], &P[3], &P[4], u - 1.0f);
    p->st_Speed = Mul(Sub(Q, p->st_Pos), 0.5f * (u - 1.0f));
    bend(P[3], 0.05f);
  } else {
    PAG_CatmullRomSpline(&Q, &P[2], &P[3], &P[4], &P[4], u - 2.0f);
    p->st_Speed = Mul(Sub(Q, p->st_Pos), u - 2.0f);
    p->ul_Flags |= PAG_P_Death;
  }
}

void PAG_Update(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, float dt, bool) {
  if (!(dt > 0.0f) || b == nullptr || s == nullptr || object == nullptr) return;
  const bool strips = s->c_RenderMode == PAG_Render_Strips;
  PAG_tdst_Generator_* first = b->pst_Generators != nullptr && b->l_NbSlots > 0 ? &b->pst_Generators[0] : nullptr;
  // The emission cycle: periods of a drawn frequency, pauses between them.
  if (b->f_EmitTimeLeft > 0.0f) {
    b->f_EmitTimeLeft -= dt;
    if (b->f_EmitTimeLeft <= 0.0f) {
      b->f_Frequency = 0.0f;
      b->f_PauseLeft = std::max(Rand(s->f_PauseMin, s->f_PauseMax), 0.0001f);
      if (strips && first != nullptr) {
        first->l_StripState = 1;
        PAG_Generate(object, s, b, 0.0f, 1, false, nullptr, 0);
      }
    }
  }
  if (strips && s->uc_StripClose != 0) {
    s->uc_StripClose = 0;
    if (first != nullptr && first->l_StripState != 1) {
      first->l_StripState = 1;
      PAG_Generate(object, s, b, 0.0f, 1, false, nullptr, 0);
    }
  }
  if (b->f_PauseLeft > 0.0f) {
    b->f_PauseLeft -= dt;
    if (b->f_PauseLeft <= 0.0f) {
      b->f_Frequency = Rand(s->f_FrequencyMin, s->f_FrequencyMax);
      b->f_EmitTimeLeft = std::max(Rand(s->f_EmitTimeMin, s->f_EmitTimeMax), 0.0001f);
    }
  }
  Pass c{};
  c.object = object;
  c.s = s;
  c.b = b;
  c.dt = dt;
  c.F = s->f_FloorHeight;
  c.C = s->f_CeilingHeight;
  c.k3 = s->c_AttractorMode == 3 && s->f_AttractorScale != 0.0f ? 1.0f / s->f_AttractorScale : 0.0f;
  c.L = kStep;
  if ((b->ul_Options & PAG_Option_FadeFrequency) != 0 &&
      (object->ul_StatusAndControlFlags & (kControlNoFadeA | kControlNoFadeB)) == 0)
    c.L *= std::max(s->f_LODFloor, static_cast<float>(object->uc_InView) / 255.0f);
  c.mesh = (b->ul_Flags & PAG_Flag_MeshAttach) != 0 ? MeshGeometry(s) : nullptr;
  c.spawnA = PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathSpawnA) != nullptr ? SetOf(s->pst_DeathSpawnA) : nullptr;
  c.spawnB = PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathSpawnB) != nullptr ? SetOf(s->pst_DeathSpawnB) : nullptr;
  c.burst = SetOf(s->pst_DeathStartObject);
  c.trail = SetOf(s->pst_TrailObject);
  MATH_SetIdentityMatrix(&c.inverseAttractor);
  if (AttractorOn(s) && s->pst_AttractorObject != nullptr) {
    MATH_CopyMatrix(&s->st_AttractorMatrix, GlobalOf(s->pst_AttractorObject));
    if (s->c_AttractorMode == 4) PAG_AttractorSplineCalculate(s, object, dt);
    if (s->c_AttractorMode == 5) MATH_InvertMatrix(&c.inverseAttractor, &s->st_AttractorMatrix);
  } else if (AttractorOn(s) && s->c_AttractorMode == 5) {
    MATH_InvertMatrix(&c.inverseAttractor, &s->st_AttractorMatrix);
  }
  c.A = s->st_Acceleration;
  MATH_tdst_Vector_ wind = {0, 0, 0};
  if (s->f_Wind != 0.0f && s_pPagHooks != nullptr && s_pPagHooks->pfnb_GetWind != nullptr &&
      s_pPagHooks->pfnb_GetWind(object, &wind) != 0)
    c.A = Add(s->st_Acceleration, Mul(wind, s->f_Wind));

  for (int32_t slot = 0; b->pst_Generators != nullptr && slot < b->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = b->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    OBJ_tdst_GameObject_* attached = Attached(g);
    if (attached != nullptr && (attached->ul_StatusAndControlFlags & kControlKilled) != 0) continue;
    if (g.pst_P == nullptr) continue;
    const float t = dt + g.f_StepRemainder;
    const auto N = static_cast<int32_t>(60.0f * t);
    const float step = static_cast<float>(N) / 60.0f;
    g.f_StepRemainder = t - step;
    const float k = s->uc_AnimRate != 0 ? step * static_cast<float>(s->uc_AnimRate) : 1.0f;
    if ((b->ul_Options & PAG_Option_RelativeHeights) != 0) {
      float z;
      if (slot == 0) z = GlobalOf(object)->T.z;
      else if (g.f_HeightReference != 0.0f) z = g.f_HeightReference;
      else if (attached != nullptr) z = GlobalOf(attached)->T.z;
      else z = g.st_WorldMatrix.T.z;
      c.F = s->f_FloorHeight + z;
      c.C = s->f_CeilingHeight + z;
    }
    // Particles that only fall, bounce and slow down, away from a phase end, take the short way: the same
    // steps as the full algorithm with everything it would skip left out.
    const uint32_t flags = b->ul_Flags, options = b->ul_Options;
    const bool plain = Frames(s) <= 1 && g.pf_Ages == nullptr && c.trail == nullptr && !AttractorOn(s) &&
                       (flags & (PAG_Flag_Rotate | PAG_Flag_MeshAttach)) == 0 &&
                       (options & (PAG_Option_Disturbed | PAG_Option_Swing | PAG_Option_Timebase)) == 0;
    const MATH_tdst_Vector_ AL = Mul(c.A, c.L);
    const float friction = s->f_Friction;
    const bool floor = (flags & PAG_Flag_Floor) != 0, ceiling = (flags & PAG_Flag_Ceiling) != 0;
    const bool slows = (flags & PAG_Flag_Friction) != 0;
    const bool quick = plain && !floor && !ceiling;
    for (int32_t i = 0, alive = g.uw_Alive; i < alive;) {
      if (quick) {
        i = QuickRun(g.pst_P, i, alive, step, N, AL, slows ? friction : 1.0f, slows);
        if (i >= alive) break;
      }
      if (!UpdateParticle(c, g, i, step, N, k)) ++i;
      alive = g.uw_Alive;
    }
    if ((b->ul_Options & PAG_Option_Disturbed) != 0) PAG_DeleteGeneratorDisturberData(&g);
    if (g.uw_Alive == 0 && g.l_Budget == 0 && b->l_NbInUse <= 1) {
      PAG_FreeOneGenerator(&g, b, false);
      if ((b->ul_Options & PAG_Option_StopWhenSpent) != 0 && b->l_NbSlots == 1) {
        b->ul_RunFlags &= ~PAG_Run_Emitting;
        g.l_Budget = b->l_Capacity;
      } else {
        b->ul_RunFlags |= PAG_Run_Ended;
      }
    }
    if (g.uw_Alive == 0 && (b->ul_Options & PAG_Option_StopWhenEmpty) != 0 && b->l_NbSlots == 1) {
      PAG_FreeOneGenerator(&g, b, false);
      b->ul_RunFlags &= ~PAG_Run_Emitting;
      b->ul_Options &= ~PAG_Option_StopWhenEmpty;
      g.l_Budget = b->l_Capacity;
    }
  }
  bool running = false;
  if ((b->ul_RunFlags & PAG_Run_Emitting) != 0) {
    bool allEnding = (b->ul_RunFlags & PAG_Run_Ending) != 0;
    for (int32_t i = 0; b->pst_Generators != nullptr && i < b->l_NbSlots; ++i) {
      const PAG_tdst_Generator_& g = b->pst_Generators[i];
      if (g.l_Id == 0) continue;
      if (g.uw_Alive > 0 || (g.l_Budget != 0 && (b->ul_Flags & PAG_Flag_Budget) != 0)) running = true;
      if ((g.ul_RunFlags & PAG_Run_Ending) == 0) allEnding = false;
    }
    if (!running) running = (b->ul_Flags & PAG_Flag_Budget) == 0 && !allEnding;
  }
  if (!running) object->uc_MiscFlags |= kMiscParticlesDone;
}

// ---- The render entry ----------------------------------------------------------------------------

uint32_t ulMainActorLightInfluenceColor = 0;
uint32_t ulMainActorLightInfluenceColorLastUpdate = 0xFFFFFFFFu;

namespace {

constexpr uint32_t kODF_FromFlush = 0x4;
constexpr uint32_t kControlDrawHidden = 0x10000000;

// Fade(c, f): every channel under behaviour flag 0x2, else only alpha.
uint32_t Fade(uint32_t c, float f, uint32_t flags) {
  const uint32_t m = COLOR_ul_Mul(c, f);
  return (flags & PAG_Flag_FadeAllChannels) != 0 ? m : ((c & 0x00FFFFFFu) | (m & 0xFF000000u));
}

float LightFactor(const LIGHT_tdst_Light_* l, float d) {
  const uint32_t kind = LIGHT_ul_Kind(l);
  if (kind != 0 && kind != 2) return 1.0f;
  if (d >= l->f_Far) return 0.0f;
  if (d <= l->f_Near) return 1.0f;
  return (l->f_Far - d) / (l->f_Far - l->f_Near);
}

struct Sums {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  void Add(OBJ_tdst_GameObject_* light, OBJ_tdst_GameObject_* object) {
    GRO_tdst_Visu_* v = VisualOf(light);
    if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Light) return;
    const auto* l = reinterpret_cast<const LIGHT_tdst_Light_*>(v->pst_Object);
    const MATH_tdst_Vector_ d = Sub(GlobalOf(light)->T, GlobalOf(object)->T);
    const float f = LightFactor(l, MATH_f_NormVector(&d));
    r += f * static_cast<float>(l->ul_Color & 0xFF);
    g += f * static_cast<float>((l->ul_Color >> 8) & 0xFF);
    b += f * static_cast<float>((l->ul_Color >> 16) & 0xFF);
  }
  uint32_t Colour() const {
    const auto cap = [](float x) { return ToU32(std::min(x, 255.0f)); };
    return 0xFF000000u | cap(r) | (cap(g) << 8) | (cap(b) << 16);
  }
};

}  // namespace

void PAG_LIGHT_ComputeAverageColor(LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object, uint32_t* colour) {
  if (colour == nullptr) return;
  Sums sums;
  for (uint32_t i = 0; list != nullptr && object != nullptr && list->dpst_Light != nullptr && i < list->ul_Current; ++i)
    if (list->dpst_Light[i] != nullptr) sums.Add(list->dpst_Light[i], object);
  *colour = sums.Colour();
}

void PAG_LIGHTMIX_ComputeAverageColor(LIGHT_tdst_LightMixInfo_* mix, OBJ_tdst_GameObject_* object, uint32_t* colour) {
  if (colour == nullptr) return;
  Sums sums;
  const uint32_t n = mix != nullptr ? std::min<uint32_t>(mix->uw_Count, LIGHT_Cul_MixSlots) : 0;
  for (uint32_t i = 0; object != nullptr && i < n; ++i) {
    LOA_g_HandleManager.GetGameObjectPtrFromHandle(mix->ah_Lights[i], &mix->apst_Lights[i]);
    if (mix->apst_Lights[i] != nullptr) sums.Add(mix->apst_Lights[i], object);
  }
  *colour = sums.Colour();
}

uint32_t PAG_ValidityMask(MAT_tdst_Material_* material) {
  if (material == nullptr) return 0x11;
  auto* gro = reinterpret_cast<GRO_tdst_Struct_*>(material);
  if (gro->i_Type >= GRO_Cul_NbTypes) return 0;
  const auto validity = GRO_gast_Interface[gro->i_Type].pfnul_User_0;
  if (gro->i_Type != GRO_MaterialMulti) return validity != nullptr ? validity(gro, 0xFFFFFFFFu) : 0;
  const auto* multi = reinterpret_cast<const MAT_tdst_Multi_*>(material);
  uint32_t any = 0, all = 0xFFFFFFFFu;
  for (int32_t i = 0; i < multi->l_NumberOfSubMaterials; ++i) {
    const uint32_t m = validity != nullptr ? validity(gro, static_cast<uint32_t>(i)) : 0;
    any |= m;
    all &= m;
  }
  return (any & ~0x240u) | (all & 0x40u) | (all & 0x200u);
}

void PAG_Appearance(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_* p, const uint32_t* own,
                    PAG_tdst_P_ExtraInfo_* x, float depth, bool squareInTimebase, PAG_tdst_Look_* look) {
  const float E = p->f_InvPhase * p->f_PhaseLeft;
  look->f_Width = p->f_Width;
  look->f_Height = p->f_Height;
  look->f_Depth = depth;
  look->f_Time = 0.0f;
  if ((b->ul_Options & PAG_Option_Timebase) != 0) {
    const float t = std::max(1.0f - E, 0.0f);
    look->f_Time = t;
    look->f_Width = p->f_Width * s->ast_Timebase[0].Evalutate(t, 0);
    look->f_Height = squareInTimebase && (b->ul_Flags & PAG_Flag_Square) != 0
                         ? look->f_Width
                         : p->f_Height * s->ast_Timebase[1].Evalutate(t, 0);
    look->f_Depth = depth * s->ast_Timebase[2].Evalutate(t, 0);
    const auto byte = [&](int32_t k) { return ToU32(s->ast_Timebase[k].Evalutate(t, 0) * 255.0f + 0.5f) & 0xFFu; };
    look->ul_Color = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (byte(6) << 24);
    if (x != nullptr) x->ul_Color = look->ul_Color;
    return;
  }
  const bool ownColours = (b->ul_Options & PAG_Option_AltColors) != 0 && own != nullptr;
  const uint32_t birth = ownColours ? own[0] : s->aul_Colors[2];
  const uint32_t life = ownColours ? own[1] : s->aul_Colors[0];
  const uint32_t death = ownColours ? own[2] : s->aul_Colors[1];
  const uint32_t end = ownColours ? own[3] : s->aul_Colors[3];
  const uint32_t flags = b->ul_Flags;
  if ((p->ul_Flags & PAG_P_Birth) != 0) {
    const float f = 1.0f - E;
    look->ul_Color = COLOR_ul_Blend(birth, life, f);
    if ((flags & PAG_Flag_BirthFade) != 0) look->ul_Color = Fade(look->ul_Color, f, flags);
    if ((flags & PAG_Flag_BirthScale) != 0) {
      look->f_Width *= f;
      look->f_Height *= f;
      look->f_Depth *= f;
    }
  } else if ((p->ul_Flags & PAG_P_Death) != 0) {
    const float f = E;
    if ((b->ul_Options & (PAG_Option_Disturbed | PAG_Option_DisturbedDies)) ==
        (PAG_Option_Disturbed | PAG_Option_DisturbedDies))
      look->ul_Color = (p->ul_Flags & PAG_P_DeathColorCaptured) != 0 && x != nullptr ? x->ul_Color
                                                                                      : COLOR_ul_Blend(end, life, f);
    else
      look->ul_Color = COLOR_ul_Blend(end, death, f);
    if ((flags & PAG_Flag_DeathFade) != 0) look->ul_Color = Fade(look->ul_Color, f, flags);
    float scale = 1.0f;
    if ((flags & PAG_Flag_DeathShrink) != 0) scale = f;
    else if ((flags & PAG_Flag_DeathGrow) != 0) scale = 1.0f + (1.0f - f) * s->f_DeathGrowth;
    look->f_Width *= scale;
    look->f_Height *= scale;
    look->f_Depth *= scale;
  } else {
    look->ul_Color = COLOR_ul_Blend(death, life, E);
  }
}

void PAG_Render(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* V0 = VisualOf(object);
  if (V0 == nullptr || V0->pst_Object == nullptr || V0->pst_Object->i_Type != GRO_ParticleGenerator) return;
  auto* S = reinterpret_cast<PAG_tdst_Struct_*>(V0->pst_Object);
  auto* B = static_cast<PAG_tdst_Buffers_*>(V0->p_ParticleBuffers);
  GDInterface* d = GDInterface::GetCurrent();
  if (B == nullptr || d == nullptr) return;
  if ((B->ul_Options & PAG_Option_NeverDrawn) != 0) return;
  if ((B->ul_RunFlags & PAG_Run_Emitting) == 0) {
    object->uc_MiscFlags |= kMiscParticlesDone;
    return;
  }
  const bool fadeFollows = (B->ul_Options & PAG_Option_FadeFrequency) != 0 &&
                           (object->ul_StatusAndControlFlags & (kControlNoFadeA | kControlNoFadeB)) == 0;
  B->f_CurrentFrequency =
      fadeFollows ? B->f_Frequency * std::max(S->f_LODFloor, static_cast<float>(object->uc_InView) / 255.0f)
                  : B->f_Frequency;
  // Transparency, from the validity mask cached on the visual (or on the 3D object's visual).
  if (V0->ul_ValidityMask == 0) V0->ul_ValidityMask = PAG_ValidityMask(reinterpret_cast<MAT_tdst_Material_*>(V0->pst_Material));
  uint32_t mask = V0->ul_ValidityMask;
  if (S->c_RenderMode == PAG_Render_Objects) {
    GRO_tdst_Visu_* v3 = VisualOf(S->pst_Object3D);
    if (v3 != nullptr && v3->pst_Object != nullptr && v3->pst_Object->i_Type == GRO_Geometric) {
      if (v3->ul_ValidityMask == 0)
        v3->ul_ValidityMask = MAT_GetValidityMASK(reinterpret_cast<MAT_tdst_Material_*>(v3->pst_Material), -1, nullptr, 0);
      mask = v3->ul_ValidityMask;
    }
  }
  if ((mask & 0xC0u) != 0) B->ul_Flags |= PAG_Flag_Transparent;
  if ((d->ul_ObjectDrawFlags & kODF_FromFlush) == 0 && (B->ul_Flags & PAG_Flag_Transparent) != 0) {
    if (DrawListManager* m = DrawListManager::sm_pInstance != nullptr ? DrawListManager::sm_pInstance
                                                                       : DrawListManager::CreateInstance()) {
      SOFT_tdst_MatrixStack_& st = d->st_MatrixStack;
      MATH_tdst_Matrix_* current = st.pst_CurrentMatrix;
      st.pst_CurrentMatrix = &st.dst_Matrix[0];
      m->AddTransparent(object);
      st.pst_CurrentMatrix = current;
    }
    return;
  }
  PAG_SyncBufferWithGenerator(S, B);
  const CTimeManager* tm = CTimeManager::GetInstance();
  const float frameTime = tm != nullptr ? std::fabs(tm->GetDT()) : 0.0f;
  if (S->f_StartDelayLeft > 0.0f) {
    S->f_StartDelayLeft -= frameTime;
    if (S->f_StartDelayLeft > 0.0f) return;
  }
  if (B->ul_LastFrame != d->ul_FrameCount) {
    const bool running = s_pPagHooks != nullptr && s_pPagHooks->pfnb_EngineRunning != nullptr &&
                         s_pPagHooks->pfnb_EngineRunning() != 0;
    if (running && (B->ul_Flags & PAG_Flag_Frozen) == 0 && (object->ul_StatusAndControlFlags & kControlKilled) == 0) {
      if ((B->ul_Flags & PAG_Flag_NoUpdate) == 0) PAG_Update(object, S, B, frameTime, false);
      if ((B->ul_RunFlags & PAG_Run_Emitting) == 0) return;
      PAG_Generate(object, S, B, frameTime, 0, false, nullptr, 0);
    }
    if ((B->ul_Options & PAG_Option_AverageLight) != 0) {
      OBJ_tdst_GameObject_* actor =
          s_pPagHooks != nullptr && s_pPagHooks->pfnp_MainActor != nullptr ? s_pPagHooks->pfnp_MainActor() : nullptr;
      GRO_tdst_Visu_* av = VisualOf(actor);
      if ((B->ul_Options & PAG_Option_ActorLight) != 0 && av != nullptr && av->pst_LightMix != nullptr) {
        if (ulMainActorLightInfluenceColorLastUpdate == d->ul_FrameCount) {
          B->ul_LightColor = ulMainActorLightInfluenceColor;
        } else {
          PAG_LIGHTMIX_ComputeAverageColor(av->pst_LightMix, actor, &B->ul_LightColor);
          ulMainActorLightInfluenceColor = B->ul_LightColor;
          ulMainActorLightInfluenceColorLastUpdate = d->ul_FrameCount;
        }
      } else {
        LIGHT_tdst_List_ lights{};
        LIGHT_GetLightListForGameObject(&d->st_LightList, object, &lights, nullptr, true);
        PAG_LIGHT_ComputeAverageColor(&lights, object, &B->ul_LightColor);
      }
    }
    B->ul_LastFrame = d->ul_FrameCount;
  }
  if (object->uc_InView == 0 && (object->ul_StatusAndControlFlags & kControlDrawHidden) == 0) return;
  int32_t alive = 0;
  for (int32_t i = 0; B->pst_Generators != nullptr && i < B->l_NbSlots; ++i)
    if (B->pst_Generators[i].l_Id != 0) alive += B->pst_Generators[i].uw_Alive;
  if (alive != 0) {
    const uint32_t savedODF = d->ul_ObjectDrawFlags, savedDF = d->ul_DrawMask;
    d->ul_ObjectDrawFlags |= 0x8u;
    SOFT_tdst_MatrixStack_& st = d->st_MatrixStack;
    MATH_tdst_Matrix_* const savedView = d->st_Camera.pst_ObjectToCameraMatrix;
    SOFT_MatrixStack_PopAll(&st);
    MATH_tdst_Matrix_* view = (B->ul_Flags & PAG_Flag_ObjectSpace) != 0 ? &st.dst_Matrix[1] : &st.dst_Matrix[0];
    d->st_Camera.pst_ObjectToCameraMatrix = view;
    d->SetViewMatrix(view);
    switch (S->c_RenderMode) {
      case PAG_Render_Quads:
        PAG_Render2DParticles(object);
        break;
      case PAG_Render_Objects:
        if (S->pst_Object3D != nullptr) PAG_Render3DParticles(object);
        else PAG_Render2DParticles(object);
        break;
      case PAG_Render_Strips:
        PAG_RenderStripParticles(object);
        break;
      default:
        break;
    }
    d->ul_ObjectDrawFlags = savedODF;
    d->ul_DrawMask = savedDF;
    const DrawListManager* m = DrawListManager::sm_pInstance;
    const bool flushing = m != nullptr && (m->m_bFlushingTransparent != 0 || m->m_bFlushingGlow != 0);
    if (!flushing) {
      SOFT_MatrixStack_UnPopAll(&st);
      d->st_Camera.pst_ObjectToCameraMatrix = savedView;
      d->SetViewMatrix(d->st_Camera.pst_ObjectToCameraMatrix);
    }
  }
  for (int32_t i = 1; B->pst_Generators != nullptr && i < B->l_NbSlots; ++i) {
    const PAG_tdst_Generator_& g = B->pst_Generators[i];
    if (g.l_Id == 0 || g.uw_Alive != 0) continue;
    if (g.l_Budget == 0 || ((g.ul_RunFlags & PAG_Run_Ending) != 0 && (B->ul_RunFlags & PAG_Run_Ending) != 0))
      PAG_DelGenerator(B, g.l_Id);
  }
}

// ---- The renderers -------------------------------------------------------------------------------

namespace {

float DecodeAngle(uint32_t w) {
  const float a = static_cast<float>((w >> 22) & 0x1FFu) / 81.48733f;
  return (w & 0x80000000u) != 0 ? -a : a;
}

// Where the slot's particles are referred to: its attached object, its own matrix, the object, none.
const MATH_tdst_Matrix_* ReferenceMatrix(OBJ_tdst_GameObject_* object, const PAG_tdst_Generator_& g) {
  OBJ_tdst_GameObject_* a = Attached(g);
  if (a != nullptr && a->pst_GlobalMatrix != nullptr) return a->pst_GlobalMatrix;
  if (g.st_WorldMatrix.lType != 0) return &g.st_WorldMatrix;
  return GlobalOf(object);
}

// The space of the particle positions: the world, the emitter's place, or the emitter's place and turn.
void SpaceMatrix(const MATH_tdst_Matrix_* R, uint32_t options, MATH_tdst_Matrix_* M) {
  if ((options & PAG_Option_EmitterSpace) == 0) {
    MATH_SetIdentityMatrix(M);
    return;
  }
  MATH_CopyMatrix(M, R);
  if ((options & PAG_Option_EmitterRotation) == 0) {
    const MATH_tdst_Vector_ t = R->T;
    const uint32_t type = R->lType & ~(MATH_Ci_Rotation | MATH_Ci_Scale);
    MATH_SetIdentityMatrix(M);
    M->T = t;
    M->lType = type;
  }
}

// Q = Rz(c) x Ry(b) x Rx(a), the left operand applied first.
void Rotations(uint32_t w1, uint32_t w2, uint32_t w3, const MATH_tdst_Matrix_* base, MATH_tdst_Matrix_* out) {
  MATH_tdst_Matrix_ rx, ry, rz, t1, t2;
  MATH_MakeRotationMatrix_XAxis(&rx, DecodeAngle(w1), true);
  MATH_MakeRotationMatrix_YAxis(&ry, DecodeAngle(w2), true);
  MATH_MakeRotationMatrix_ZAxis(&rz, DecodeAngle(w3), true);
  MATH_Mul33MatrixMatrix(&t1, &rx, base, true);
  MATH_Mul33MatrixMatrix(&t2, &ry, &t1, true);
  MATH_Mul33MatrixMatrix(out, &rz, &t2, true);
}

bool Scratch() {
  if (GFX_gpst_GO == nullptr) GFX_NeedGeomEx(4, 4, 1, 2, 0);
  return GFX_gpst_GO != nullptr && GFX_gpst_Geo != nullptr && GFX_gpst_Geo->l_NbElements > 0;
}

// The object's ambient colour for quads and strips, and the scratch object takes its material.
uint32_t AmbientAndMaterial(OBJ_tdst_GameObject_* object, const PAG_tdst_Buffers_* b) {
  GRO_tdst_Visu_* v = VisualOf(object);
  if (GRO_tdst_Visu_* scratch = VisualOf(GFX_gpst_GO)) scratch->pst_Material = v != nullptr ? v->pst_Material : nullptr;
  if ((b->ul_Options & PAG_Option_AddAmbient) == 0) return 0;
  OBJ_tdst_GameObject_* actor =
      s_pPagHooks != nullptr && s_pPagHooks->pfnp_MainActor != nullptr ? s_pPagHooks->pfnp_MainActor() : nullptr;
  // The main actor's visual holds no particle set in this system: nothing is added.
  if ((b->ul_Options & PAG_Option_ActorLight) != 0 && actor != nullptr) return 0;
  if (v == nullptr || v->pst_AmbientLight == nullptr) return 0;
  uint32_t colour = 0;
  float factor = 1.0f;
  bool noDirectionals = false;
  LIGHT_GetInfoFromAmbientGAO(v->pst_AmbientLight, colour, factor, noDirectionals, 0);
  return colour;
}

uint32_t LitColour(uint32_t colour, const PAG_tdst_Buffers_* b, uint32_t ambient) {
  if ((b->ul_Options & PAG_Option_AverageLight) != 0)
    colour = LIGHT_ul_Interpol2Colors(colour, (b->ul_LightColor & 0x00FFFFFFu) | (colour & 0xFF000000u), 0.5f);
  if ((b->ul_Options & PAG_Option_AddAmbient) != 0 && ambient != 0) LIGHT_AddColor(&colour, ambient & 0x00FFFFFFu);
  return colour;
}

// Draws the scratch object's buffers unlit and with both faces: the draw mask is the word the device
// culls and lights by. Its bit 0x1 turns texturing on here, so it stays: the quads and strips are
// textured through the frame table and the strip distance.
void DrawScratch(GDInterface* d, OBJ_tdst_GameObject_* object, bool onlyBuffers) {
  d->ul_DrawMask = (d->ul_DrawMask & ~(0x20u | 0x100u)) | 0x800u;
  d->ul_ObjectDrawFlags &= ~0x2u;
  OBJ_tdst_GameObject_* current = d->pst_CurrentObject;
  OBJ_tdst_GameObject_* go = GFX_gpst_GO;
  if (go->pst_GlobalMatrix != nullptr) MATH_SetIdentityMatrix(go->pst_GlobalMatrix);
  const uint32_t ownFlags = go->ul_StatusAndControlFlags;
  go->ul_StatusAndControlFlags = object->ul_StatusAndControlFlags;
  d->pst_CurrentObject = go;
  d->SetViewMatrix(d->st_Camera.pst_ObjectToCameraMatrix);
  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  const int32_t points = geo->l_NbPoints;
  if (onlyBuffers) geo->l_NbPoints = 0;
  d->SetMul2X(1);
  if (geo->st_Id.i_Type < GRO_Cul_NbTypes && GRO_gast_Interface[geo->st_Id.i_Type].pfn_Render != nullptr)
    GRO_gast_Interface[geo->st_Id.i_Type].pfn_Render(go);
  d->SetMul2X(0);
  geo->l_NbPoints = points;
  // The buffers live in this frame's memory: the scratch geometry lets go of them after the draw, so
  // that the effects drawn after it through its points do not draw these quads again.
  geo->st_VertexBuffer.Clear();
  if (geo->l_NbElements > 0) geo->dst_Element[0].st_IndexBuffer.Clear();
  go->ul_StatusAndControlFlags = ownFlags;
  d->pst_CurrentObject = current;
}

void SetIndices(GEO_IndexBuffer& ib, uint32_t entry, uint32_t position, uint32_t colour, uint32_t uv) {
  ib.SetPositionIndex(entry, position);
  ib.SetColorIndex(entry, colour);
  ib.SetTexCoord0Index(entry, uv);
}

constexpr uint8_t kMapping[5][6] = {
    {0, 1, 2, 2, 3, 0}, {3, 2, 1, 1, 0, 3}, {1, 0, 3, 3, 2, 1}, {2, 3, 0, 0, 1, 2}, {1, 2, 3, 3, 0, 1}};

}  // namespace

void PAG_Render2DParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr || !Scratch()) return;
  uint32_t N = 0;
  for (int32_t i = 0; i < B->l_NbSlots; ++i)
    if (B->pst_Generators[i].l_Id != 0) N += B->pst_Generators[i].uw_Alive;
  const uint32_t columns = S->uc_SheetColumns;
  uint32_t F = Frames(S), frameRows = S->uc_SheetRows;
  const bool timebase = (B->ul_Options & PAG_Option_Timebase) != 0;
  const bool variants = timebase && S->ast_Timebase[7].pst_Keys != nullptr && S->uc_FrameVariants != 0 &&
                        S->uc_SheetColumns != 0 && S->uc_SheetRows != 0;
  if (variants) {
    F *= S->uc_FrameVariants;
    frameRows *= S->uc_FrameVariants;
  }
  const uint32_t T = std::max(1u, F);
  const bool blend = (B->ul_Options & PAG_Option_FrameBlend) != 0 && F > 1;
  const uint32_t quads = blend ? 2 * N : N;
  GEO_VertexBuffer& vb = GFX_gpst_Geo->st_VertexBuffer;
  GEO_tdst_ElementIndexedTriangles_& e0 = GFX_gpst_Geo->dst_Element[0];
  GEO_IndexBuffer& ib = e0.st_IndexBuffer;
  vb.Clear();
  vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_FrameMemory, 4 * N, 0, quads, 4 * T, 0);
  vb.Lock();
  ib.Clear();
  if (N == 0 || vb.GetNumPosition() != 4 * N || !ib.Create(GEO_IndexBuffer::Usage_FrameMemory, 6 * quads, vb, 0, 0)) {
    vb.Unlock();
    return;
  }
  ib.Lock();
  e0.l_MaterialId = 0;
  const uint32_t ambient = AmbientAndMaterial(object, B);
  // The frame table: four corners per frame, rows counted from the top of the texture.
  if (F < 2) {
    const GEO_tdst_UV_ single[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (uint32_t k = 0; k < 4; ++k) vb.SetTexCoord0(k, single[k]);
  } else {
    const float cw = 1.0f / static_cast<float>(columns), rh = 1.0f / static_cast<float>(frameRows);
    for (uint32_t k = 0; k < T; ++k) {
      const float c = static_cast<float>(k % columns), r = static_cast<float>(k / columns);
      vb.SetTexCoord0(4 * k + 0, {c * cw, 1.0f - r * rh});
      vb.SetTexCoord0(4 * k + 1, {c * cw, 1.0f - (r + 1.0f) * rh});
      vb.SetTexCoord0(4 * k + 2, {(c + 1.0f) * cw, 1.0f - (r + 1.0f) * rh});
      vb.SetTexCoord0(4 * k + 3, {(c + 1.0f) * cw, 1.0f - r * rh});
    }
  }
  const MATH_tdst_Matrix_* view = d->st_MatrixStack.pst_CurrentMatrix != nullptr ? d->st_MatrixStack.pst_CurrentMatrix
                                                                                  : &MATH_gst_IdentityMatrix;
  const bool mode1 = S->c_RenderMode == PAG_Render_Objects;
  uint32_t running = 0, colourEntry = 0;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    MATH_tdst_Vector_ a = {0, 0, 0}, bb = {0, 0, 0};
    MATH_tdst_Vector_ *A = &a, *Bx = &bb;
    PAG_GetGeneratorAxis(object, S, &g, &a, &bb, nullptr, nullptr, nullptr, nullptr, &A, &Bx, nullptr);
    const MATH_tdst_Vector_ Nq = Unit(Cross(*A, *Bx));
    if (g.pst_P == nullptr) {
      running += g.uw_Alive;
      colourEntry += blend ? 2u * g.uw_Alive : g.uw_Alive;
      continue;
    }
    MATH_tdst_Matrix_ M;
    SpaceMatrix(ReferenceMatrix(object, g), B->ul_Options, &M);
    for (int32_t i = 0; i < g.uw_Alive; ++i, ++running) {
      PAG_tdst_P_& p = g.pst_P[i];
      PAG_tdst_Look_ look;
      PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                     g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, 1.0f, true, &look);
      float w = look.f_Width, h = look.f_Height;
      MATH_tdst_Vector_ v = {0, 0, 0};
      if ((B->ul_Options & (PAG_Option_FollowVelocity | PAG_Option_Stretch)) != 0) v = Turn(view, p.st_Speed);
      if ((B->ul_Options & PAG_Option_Stretch) != 0) {
        w *= 1.0f + S->f_Stretch1 * std::fabs(v.x);
        h *= 1.0f + S->f_Stretch2 * std::fabs(v.y);
      }
      MATH_tdst_Vector_ H1 = Mul(*A, w), H2 = Mul(*Bx, h);
      if (p.ul_Rotation != 0 || (B->ul_Options & PAG_Option_FollowVelocity) != 0) {
        float angle;
        if ((B->ul_Options & PAG_Option_FollowVelocity) != 0)
          angle = v.x == 0.0f && v.y == 0.0f ? 0.0f : std::atan2(v.x, -v.y);
        else
          angle = DecodeAngle(p.ul_Rotation);
        MATH_tdst_Matrix_ turn;
        MATH_MakeRotationMatrix_AxisAngle(&turn, &Nq, angle, nullptr, true);
        H1 = Turn(&turn, H1);
        H2 = Turn(&turn, H2);
      }
      const uint32_t colour = LitColour(look.ul_Color, B, ambient);
      uint32_t c1 = colour, c2 = colour;
      if (blend) {
        const uint32_t stepBits = p.uc_AnimStep & 0x7Fu;
        float gfac = stepBits != 0 ? static_cast<float>((p.ul_Flags >> 16) & 0xFFu) / static_cast<float>(stepBits) : 0.0f;
        gfac = std::min(std::fabs(gfac), 1.0f);
        c1 = COLOR_ul_BlendAlpha(colour, colour & 0x00FFFFFFu, gfac);
        c2 = COLOR_ul_ComputeComplementAlpha(colour, c1);
      }
      uint32_t frame, next;
      if (g.puc_Variants != nullptr) {
        const float f = S->ast_Timebase[7].Evalutate(look.f_Time, (B->ul_Options & PAG_Option_AnimLoop) != 0 ? 1 : 0);
        frame = ToU32(f - 1.0f) + static_cast<uint32_t>(g.puc_Variants[i]) * columns * S->uc_SheetRows;
      } else {
        frame = (p.ul_Flags & PAG_P_FrameMask) >> 8;
      }
      if ((B->ul_Options & PAG_Option_AnimPingPong) != 0) {
        if ((p.ul_Flags & PAG_P_AnimBackwards) != 0) next = frame == 0 ? 1 : frame - 1;
        else next = frame + 1 >= F ? frame - 1 : frame + 1;
      } else {
        next = frame + 1;
        if (next >= F) next = (B->ul_Options & PAG_Option_AnimLoop) != 0 ? 0 : frame;
      }
      uint32_t firstUV = std::min(4 * frame, 4 * (T - 1)), nextUV = std::min(4 * next, 4 * (T - 1));
      if (F <= 1) firstUV = nextUV = 0;
      const uint8_t* map = (B->ul_Options & PAG_Option_TurnTexture) != 0 ? kMapping[4]
                                                                          : kMapping[(p.ul_Flags >> 4) & 0x3u];
      MATH_tdst_Vector_ corner[4];
      if (mode1) {
        if ((S->uc_3DOptions & 0x1) != 0) {
          MATH_tdst_Vector_ D = p.st_Speed;
          if (MATH_f_SqrNormVector(&D) < 0.00001f)
            D = (B->ul_Flags & 0x04000000u) != 0 ? V(1, 0, 0) : (B->ul_Flags & 0x00080000u) != 0 ? V(0, 1, 0) : V(0, 0, 1);
          const MATH_tdst_Vector_ side = Cross(D, Cross(*A, *Bx));
          H1 = Mul(Unit(D), w);
          H2 = Mul(Unit(side), h);
        } else {
          const PAG_tdst_P_Object_* rec = g.pst_Objects != nullptr ? &g.pst_Objects[i] : nullptr;
          MATH_tdst_Matrix_ Q;
          Rotations(p.ul_Rotation, rec != nullptr ? rec->ul_Rotation2 : 0, rec != nullptr ? rec->ul_Rotation3 : 0,
                    &MATH_gst_IdentityMatrix, &Q);
          H1 = Mul(Q.I, w);
          H2 = Mul(Q.J, h);
        }
        corner[0] = Transform(&M, Sub(Sub(p.st_Pos, H1), H2));
        corner[1] = Transform(&M, Add(Sub(p.st_Pos, H1), H2));
        corner[2] = Transform(&M, Add(Add(p.st_Pos, H1), H2));
        corner[3] = Transform(&M, Sub(Add(p.st_Pos, H1), H2));
      } else {
        const MATH_tdst_Vector_ c = Transform(&M, p.st_Pos);
        const float du = 2.0f * (S->f_PivotU - 0.5f), dv = 2.0f * (S->f_PivotV - 0.5f);
        constexpr float u[4] = {-1, -1, 1, 1}, vv[4] = {-1, 1, 1, -1};
        for (int32_t k = 0; k < 4; ++k) corner[k] = Add(c, Add(Mul(H1, u[k] - du), Mul(H2, vv[k] - dv)));
      }
      const uint32_t base = 4 * running;
      for (uint32_t k = 0; k < 4; ++k) vb.SetPosition(base + k, corner[k]);
      const auto quad = [&](uint32_t colourIndex, uint32_t colourValue, uint32_t uv) {
        vb.SetColor(colourIndex, colourValue);
        constexpr uint32_t kPos[6] = {0, 1, 2, 2, 3, 0};
        for (uint32_t k = 0; k < 6; ++k) SetIndices(ib, 6 * colourIndex + k, base + kPos[k], colourIndex, uv + map[k]);
      };
      quad(colourEntry++, c1, firstUV);
      if (blend) quad(colourEntry++, c2, nextUV);
    }
  }
  vb.Unlock();
  ib.Unlock();
  DrawScratch(d, object, true);
}

void PAG_Render3DParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr || S->pst_Object3D == nullptr) return;
  OBJ_tdst_GameObject_* O = S->pst_Object3D;
  if (O->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_ K;
  MATH_CopyMatrix(&K, O->pst_GlobalMatrix);
  MATH_tdst_Vector_ scale;
  MATH_GetScale(&scale, &K);
  const bool scroll = (S->uc_3DOptions & 0x2) != 0;
  const int32_t level = S->c_3DTextureLevel;
  bool lastShared = false;
  const MATH_tdst_Matrix_& cam = d->st_Camera.st_Matrix;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0 || g.pst_Objects == nullptr || g.pst_P == nullptr) continue;
    const bool perParticle = g.pst_Objects[0].pst_Object != nullptr;
    lastShared = !perParticle;
    const MATH_tdst_Matrix_* R = ReferenceMatrix(object, g);
    MATH_tdst_Matrix_ M;
    SpaceMatrix(R, B->ul_Options, &M);
    for (int32_t i = 0; i < g.uw_Alive; ++i) {
      PAG_tdst_P_& p = g.pst_P[i];
      PAG_tdst_P_Object_& rec = g.pst_Objects[i];
      if (perParticle) {
        O = rec.pst_Object;
        if (O == nullptr || O->pst_GlobalMatrix == nullptr) continue;
        MATH_CopyMatrix(&K, O->pst_GlobalMatrix);
        MATH_GetScale(&scale, &K);
      }
      PAG_tdst_Look_ look;
      PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                     g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, rec.f_DepthScale, false, &look);
      float w = look.f_Width, h = look.f_Height, dd = look.f_Depth;
      if (w < 0.0001f && h < 0.0001f && dd < 0.0001f) continue;
      w = std::max(w, 0.0001f);
      h = std::max(h, 0.0001f);
      dd = std::max(dd, 0.0001f);
      MATH_tdst_Matrix_* m = O->pst_GlobalMatrix;
      if ((S->uc_3DOptions & 0x1) != 0) {
        const MATH_tdst_Vector_ Fv = Unit(p.st_Speed);
        const MATH_tdst_Vector_ Z = {0, 0, 1};
        MATH_tdst_Vector_ U = Sub(Z, Mul(Fv, Dot(Fv, Z)));
        if (MATH_f_SqrNormVector(&U) > 0.05f) {
          U = Unit(U);
          m->I = Fv;
          m->J = Cross(U, Fv);
          m->K = U;
          m->lType |= MATH_Ci_Rotation;
        } else {
          MATH_CopyMatrix(m, &K);
        }
      } else if (p.ul_Rotation == 0 && rec.ul_Rotation2 == 0 && rec.ul_Rotation3 == 0) {
        MATH_CopyMatrix(m, &K);
      } else {
        MATH_tdst_Matrix_ q;
        Rotations(p.ul_Rotation, rec.ul_Rotation2, rec.ul_Rotation3, &K, &q);
        MATH_Copy33Matrix(m, &q);
        m->lType |= MATH_Ci_Rotation;
      }
      MATH_SetTranslation(m, &p.st_Pos);
      const MATH_tdst_Vector_ sc = {scale.x * w, scale.y * h, scale.z * dd};
      MATH_SetScale(m, &sc);
      MATH_tdst_Matrix_ placed;
      MATH_MulMatrixMatrix(&placed, m, &M);
      MATH_CopyMatrix(m, &placed);
      const MATH_tdst_Matrix_* rot = (B->ul_Options & PAG_Option_EmitterRotation) != 0 ? R : &MATH_gst_IdentityMatrix;
      if ((B->ul_Flags & 0x04000000u) != 0 || (B->ul_Flags & 0x00080000u) != 0) {
        MATH_tdst_Matrix_ fixed, out;
        if ((B->ul_Flags & 0x04000000u) != 0) MATH_MakeRotationMatrix_YAxis(&fixed, kPi / 2.0f, true);
        else MATH_MakeRotationMatrix_XAxis(&fixed, -kPi / 2.0f, true);
        MATH_Mul33MatrixMatrix(&out, &fixed, rot, true);
        MATH_Copy33Matrix(m, &out);
      } else if ((B->ul_Flags & 0x08000000u) != 0) {
        if ((B->ul_Options & PAG_Option_EmitterRotation) != 0) {
          MATH_CopyMatrix(m, R);
        } else {
          const MATH_tdst_Vector_ t = K.T, ks = {K.Sx, K.Sy, K.Sz};
          const uint32_t type = K.lType & ~MATH_Ci_Rotation;
          MATH_SetIdentityMatrix(&K);
          K.T = t;
          K.Sx = ks.x, K.Sy = ks.y, K.Sz = ks.z;
          K.lType = type;
        }
      } else if ((B->ul_Options & 0x10000000u) != 0) {
        const MATH_tdst_Vector_ t = K.T;
        const uint32_t type = K.lType & ~MATH_Ci_Rotation;
        const float sx = K.Sx, sy = K.Sy, sz = K.Sz;
        MATH_SetIdentityMatrix(&K);
        K.T = t;
        K.Sx = sx, K.Sy = sy, K.Sz = sz;
        K.lType = type;
      } else if ((B->ul_Options & 0x20000000u) != 0) {
        m->I = Unit(Cross(Sub(R->T, cam.T), m->K));
        m->J = Cross(m->K, m->I);
      } else if ((B->ul_Options & PAG_Option_FaceCamera) != 0) {
        m->J = Mul(cam.J, -1.0f);
        m->K = cam.K;
        m->I = Cross(m->J, m->K);
      }
      GRO_tdst_Visu_* ov = VisualOf(O);
      PAG_tdst_Buffers_* inner = perParticle ? SetOf(O) : nullptr;
      if (perParticle && ov != nullptr && ov->pst_Material != nullptr &&
          ov->pst_Material->i_Type == GRO_MaterialMultiTexture && S->ast_Timebase[6].pst_Keys != nullptr) {
        auto* mt = reinterpret_cast<MAT_tdst_MultiTexture_*>(ov->pst_Material);
        for (MAT_tdst_MTLevel_* l = mt->pst_FirstLevel; l != nullptr; l = l->pst_NextLevel) {
          l->ul_Flags = (l->ul_Flags & ~0xF800u) | (((look.ul_Color >> 24) >> 3) << 11);
          l->ul_ExtendedFlags |= 0x400u;
        }
      }
      if (scroll && level >= 0 && level < 10) {
        const float age = g.pf_Ages != nullptr ? g.pf_Ages[i] : 0.0f;
        d->af_TexOffset[level][0] = age * S->f_ScrollU;
        d->af_TexOffset[level][1] = age * S->f_ScrollV;
        d->ul_TexOffsetFlags |= 0x1u;
      }
      d->ul_ParticleTint = look.ul_Color;
      if (inner != nullptr) {
        inner->ul_Options &= ~PAG_Option_NeverDrawn;
        O->uc_InView = 1;
      }
      GRO_Render(O);
      if (perParticle) {
        if (inner != nullptr) {
          inner->ul_Options |= PAG_Option_NeverDrawn;
          O->uc_InView = 0;
        }
        MATH_CopyMatrix(O->pst_GlobalMatrix, &K);
      }
    }
  }
  if (lastShared && O != nullptr && O->pst_GlobalMatrix != nullptr) MATH_CopyMatrix(O->pst_GlobalMatrix, &K);
  if (scroll && level >= 0 && level < 10) {
    d->af_TexOffset[level][0] = d->af_TexOffset[level][1] = 0.0f;
    d->ul_TexOffsetFlags &= ~0x1u;
  }
  d->ul_ParticleTint = 0;
}

void AddEmbryonQuad(int16_t i, OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* S, PAG_tdst_Generator_* g,
                    GEO_IndexBuffer& ib, GEO_VertexBuffer& vb, uint32_t& n, int32_t point, MATH_tdst_Vector_& W0,
                    MATH_tdst_Vector_& c, MATH_tdst_Vector_& c0) {
  const int16_t newer = g->pw_StripPrev != nullptr && i >= 0 ? g->pw_StripPrev[i] : PAG_Cw_NoStrip;
  const PAG_tdst_P_* f = newer >= 0 && newer < g->uw_Alive ? &g->pst_P[newer] : nullptr;
  const auto e = static_cast<uint32_t>(point - 2);
  if (f == nullptr || (f->ul_Flags & PAG_P_StripBreak) != 0) {
    for (uint32_t k = 0; k < 6; ++k) SetIndices(ib, n + k, 0, 0, 0);
    n += 6;
    return;
  }
  constexpr uint32_t kPos[6] = {0, 1, 2, 1, 3, 2}, kCol[6] = {0, 0, 1, 0, 1, 1};
  for (uint32_t k = 0; k < 6; ++k) SetIndices(ib, n + k, 2 * e + kPos[k], e + kCol[k], 2 * e + kPos[k]);
  n += 6;
  const MATH_tdst_Vector_ X = Add(GlobalOf(object)->T, V(-S->st_Offset.x, -S->st_Offset.z, -S->st_Offset.y));
  vb.SetPosition(2 * e, Sub(X, W0));
  vb.SetPosition(2 * e + 1, Add(X, W0));
  const MATH_tdst_Vector_ a = Sub(GlobalOf(object)->T, c0), b = Sub(c0, c);
  const float den = MATH_f_NormVector(&b);
  const float r = den != 0.0f ? MATH_f_NormVector(&a) / den : 1.0f;
  const float Vc = static_cast<float>(g->puw_StripDistance[newer]) + r;
  vb.SetTexCoord0(2 * e, {0.0f, Vc});
  vb.SetTexCoord0(2 * e + 1, {1.0f, Vc});
  vb.SetColor(e, 0x00000001u);
}

void PAG_RenderStripParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr || !Scratch()) return;
  const uint32_t ambient = AmbientAndMaterial(object, B);
  const MATH_tdst_Matrix_* view = d->st_MatrixStack.pst_CurrentMatrix != nullptr ? d->st_MatrixStack.pst_CurrentMatrix
                                                                                  : &MATH_gst_IdentityMatrix;
  GEO_VertexBuffer& vb = GFX_gpst_Geo->st_VertexBuffer;
  GEO_tdst_ElementIndexedTriangles_& e0 = GFX_gpst_Geo->dst_Element[0];
  GEO_IndexBuffer& ib = e0.st_IndexBuffer;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    const bool embryo = S->l_StripB != 0 && g.uw_Alive > 1;
    const uint32_t P = g.uw_Alive + (embryo ? 1u : 0u);
    if (2 * P < 2 + 1) continue;  // 2P - 2 is 0: nothing to draw
    vb.Clear();
    vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_FrameMemory, 2 * P, 0, P, 2 * P, 0);
    vb.Lock();
    ib.Clear();
    const uint32_t entries = 6 * (P - 1);
    if (vb.GetNumPosition() != 2 * P || !ib.Create(GEO_IndexBuffer::Usage_FrameMemory, entries, vb, 0, 0)) {
      vb.Unlock();
      continue;
    }
    ib.Lock();
    e0.l_MaterialId = 0;
    if (g.pst_P == nullptr || g.pw_StripNext == nullptr || g.pw_StripPrev == nullptr || g.puw_StripDistance == nullptr) {
      vb.Unlock();
      ib.Unlock();
      continue;
    }
    // Entries the walk does not reach stay harmless: all 0.
    for (uint32_t k = 0; k < entries; ++k) SetIndices(ib, k, 0, 0, 0);
    MATH_tdst_Vector_ a = {0, 0, 0}, bb = {0, 0, 0};
    MATH_tdst_Vector_ *A = &a, *Bx = &bb;
    int32_t screen = 0;
    PAG_GetGeneratorAxis(object, S, &g, &a, &bb, nullptr, nullptr, nullptr, nullptr, &A, &Bx, &screen);
    const MATH_tdst_Vector_ Nq = Unit(Cross(*A, *Bx));
    MATH_tdst_Matrix_ M;
    SpaceMatrix(ReferenceMatrix(object, g), B->ul_Options, &M);
    const MATH_tdst_Vector_ camera = d->st_Camera.st_Matrix.T;
    uint32_t k = embryo ? 1 : 0, n = 0, visited = 0;
    MATH_tdst_Vector_ W0 = {0, 0, 0}, c0 = {0, 0, 0};
    const auto valid = [&](int16_t j) { return j >= 0 && j < g.uw_Alive; };
    int16_t prevPoint = PAG_Cw_NoStrip;
    for (int16_t i = g.w_StripHead; valid(i) && visited < g.uw_Alive; i = g.pw_StripNext[i], ++visited) {
      PAG_tdst_P_& p = g.pst_P[i];
      PAG_tdst_Look_ look;
      PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                     g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, 1.0f, true, &look);
      float w = look.f_Width;
      if ((B->ul_Options & PAG_Option_Stretch) != 0) w *= 1.0f + S->f_Stretch1 * std::fabs(Turn(view, p.st_Speed).x);
      const uint32_t colour = LitColour(look.ul_Color, B, ambient);
      const MATH_tdst_Vector_ c = Transform(&M, p.st_Pos);
      MATH_tdst_Vector_ W;
      if (g.pst_StripAxes != nullptr) {
        W = Mul(g.pst_StripAxes[i], w);
      } else {
        MATH_tdst_Vector_ T = {0, 0, 0};
        switch (S->l_StripA) {
          case 0:
            T = V(1, 0, 0);
            break;
          case 1:
            T = V(0, 1, 0);
            break;
          case 2:
            T = V(0, 0, 1);
            break;
          case 3: {
            const int16_t newer = g.pw_StripPrev[i], older = g.pw_StripNext[i];
            const bool hasNewer = valid(newer), hasOlder = valid(older);
            if (hasNewer && hasOlder) {
              const MATH_tdst_Vector_ Dp = Unit(Sub(Transform(&M, g.pst_P[newer].st_Pos), c));
              const MATH_tdst_Vector_ Dn = Unit(Sub(Transform(&M, g.pst_P[older].st_Pos), c));
              const MATH_tdst_Vector_ diff = Sub(Dp, Dn);
              T = MATH_b_NulVector(&diff) ? Dn : Unit(diff);
            } else if (hasNewer) {
              T = Unit(Sub(Transform(&M, g.pst_P[newer].st_Pos), c));
            } else if (hasOlder) {
              T = Unit(Sub(c, Transform(&M, g.pst_P[older].st_Pos)));
            }
            break;
          }
          default:
            break;  // no defined direction: a zero side vector
        }
        const MATH_tdst_Vector_ D = screen != 0 ? Unit(Sub(camera, c)) : Nq;
        W = Mul(Unit(Cross(T, D)), w);
      }
      if (embryo && visited == 1) AddEmbryonQuad(i, object, S, &g, ib, vb, n, static_cast<int32_t>(k), W0, const_cast<MATH_tdst_Vector_&>(c), c0);
      if (visited >= 1) {
        const bool hidden = valid(prevPoint) && (p.ul_Flags & PAG_P_StripJoint) != 0 &&
                            (g.pst_P[prevPoint].ul_Flags & PAG_P_StripJoint) != 0;
        constexpr uint32_t kPos[6] = {0, 1, 2, 1, 3, 2}, kCol[6] = {0, 0, 1, 0, 1, 1};
        for (uint32_t q = 0; q < 6 && n + q < entries; ++q) {
          if (hidden) SetIndices(ib, n + q, 0, 0, 0);
          else SetIndices(ib, n + q, 2 * (k - 1) + kPos[q], (k - 1) + kCol[q], 2 * (k - 1) + kPos[q]);
        }
        n += 6;
      }
      vb.SetColor(k, colour);
      vb.SetPosition(2 * k, Sub(c, W));
      vb.SetPosition(2 * k + 1, Add(c, W));
      const float Vc = static_cast<float>(g.puw_StripDistance[i]);
      vb.SetTexCoord0(2 * k, {0.0f, Vc});
      vb.SetTexCoord0(2 * k + 1, {1.0f, Vc});
      if (visited == 0) {
        W0 = W;
        c0 = c;
      }
      prevPoint = i;
      ++k;
    }
    vb.Unlock();
    ib.Unlock();
    DrawScratch(d, object, false);
    vb.Clear();
    ib.Clear();
  }
}
