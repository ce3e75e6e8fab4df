// The particle generator's records: the type-11 record reader with its version gates, the definition's
// duplication, copy and release, the timebase properties, the particle pool and the run-time set's
// release.
#include "graphics/effects/PAGstruct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/RandomManager.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFX.h"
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

void PAG_Render(OBJ_tdst_GameObject_*) {}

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
  PAG_Pool_ReleaseHandle(g->pst_P, b->l_Capacity);
  g->pst_P = nullptr;
  if (g->p_Attached != nullptr) LOA_g_HandleManager.ReleaseHandle(g->p_Attached);
  g->p_Attached = nullptr;
  if (g->pst_Objects != nullptr) {
    const GFX_tdst_ShellHooks_* h = Shell();
    const bool reinit = h != nullptr && h->pfnb_ReinitInProgress != nullptr && h->pfnb_ReinitInProgress();
    for (int32_t k = 0; k < b->l_Capacity; ++k) {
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
    if (g.pst_Objects != nullptr)
      for (int32_t k = 0; k < b->l_Capacity; ++k) g.pst_Objects[k].pst_Object = nullptr;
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
