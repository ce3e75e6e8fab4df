// The character-effect modifier: its payload, refresh, copy and destruction, the per-frame update of its
// groups and elements, the particle, alpha and sound channels, and the operations the scripts call.
#include "engine/modifiers/MDFmodifier_CharacterFX.h"

#include <new>

#include "engine/anim/ANI.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioObject.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATstruct.h"

namespace {

// Durations shorter than this count as none: particles and sounds are not timed, alphas jump to
// their end value, and a group's requested duration is ignored.
constexpr float kMinTime = 0.016f;
constexpr float kDegToRad = 0.017453333f;
constexpr float kStopFade = 0.2f;
// Extra group time kept after the end of particles, beams, sounds and after-effects, but not of
// alphas. UpdateGroup takes it off again to tell an active group from one that is merely playing
// out.
constexpr float kGroupTail = 20.0f;
constexpr uint32_t kNameLength = 128;
// Bits of the material level and the particle records read here.
constexpr uint32_t kLevelAlphaTest = 0x10;
constexpr uint32_t kLevelInvertTest = 0x80;
constexpr uint32_t kLevelLocalAlpha = 0x400;
constexpr uint32_t kLevelHidden = 0x800;
constexpr uint32_t kBuffersKeepGenerator = 0x10000;  // first flag word of the buffers
constexpr uint32_t kBuffersDieOut = 0x8;             // second flag word of the buffers
constexpr uint32_t kGeneratorUntimed = 0x10000;      // the generator object's flags
constexpr uint32_t kGeneratorDying = 0x8;            // a generator's run-time flag
// Largest instance capacity a payload may ask for: the instances are not stored in the file, so the
// bytes cannot bound it.
constexpr int32_t kMaxInstances = 4096;
constexpr int32_t kMaxRefs = 0x7FFF;  // reference and selector counts are kept in 16 bits

// ---- Allocation --------------------------------------------------------------------------------------

template <class T>
T* NewArray(int32_t count) {
  // Elements are value-initialised, and a failed allocation comes back as null instead of an
  // exception; callers report it through their result.
  return new (std::nothrow) T[static_cast<uint32_t>(count)]();
}

template <class T>
void FreeArray(T*& array) {
  delete[] array;
  array = nullptr;
}

// The array for count elements: freed for 0 or less, allocated zero-filled when missing; false when the
// allocation fails.
template <class T>
bool Fit(T*& array, int32_t count, bool* made = nullptr) {
  if (made != nullptr) *made = false;
  if (count <= 0) {
    FreeArray(array);
    return true;
  }
  // An array already there is kept without looking at its size. A count may therefore change only
  // after the array was freed, which passing through a count of 0 does.
  if (array != nullptr) return true;
  array = NewArray<T>(count);
  if (made != nullptr) *made = array != nullptr;
  return array != nullptr;
}

// ---- Objects, visuals and levels ---------------------------------------------------------------------

OBJ_tdst_GameObject_* Resolve(LOA_Handle handle) {
  OBJ_tdst_GameObject_* o = nullptr;
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(handle, &o);
  return o;
}

LOA_Handle HandleForKey(uint32_t key) {
  // Both 0 and all bits set stand for no object.
  if (key == 0 || key == 0xFFFFFFFFu) return nullptr;
  return LOA_g_HandleManager.GetHandleForKey(key, 1);
}

LOA_Handle CopyHandle(LOA_Handle source) {
  // Goes through the key to obtain a handle for the copy, because each modifier releases its own
  // handles when it is destroyed.
  return source != nullptr ? HandleForKey(LOA_g_HandleManager.GetKeyFromHandle(source)) : nullptr;
}

// Clears the handle as well, so releasing it a second time does nothing.
void Release(LOA_Handle& handle) {
  if (handle != nullptr) LOA_g_HandleManager.ReleaseHandle(handle);
  handle = nullptr;
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

PAG_tdst_Buffers_* BuffersOf(OBJ_tdst_GameObject_* o) {
  GRO_tdst_Visu_* v = VisualOf(o);
  return v != nullptr ? static_cast<PAG_tdst_Buffers_*>(v->p_ParticleBuffers) : nullptr;
}

// The level is looked up on each use and not stored. It is null when the owner has no visual or no
// material, so callers test it before reading or writing.
MAT_tdst_MTLevel_* LevelOf(MDF_CharacterFX* m, const tdstCharacterFX_AlphaManager_* a) {
  GRO_tdst_Visu_* v = VisualOf(m->pst_GO);
  if (v == nullptr || v->pst_Material == nullptr) return nullptr;
  return MAT_GetMtxLvlPtr(reinterpret_cast<MAT_tdst_Material_*>(v->pst_Material), nullptr,
                          static_cast<int32_t>(a->ul_SubMaterial), static_cast<int32_t>(a->ul_Level));
}

// The level's alpha byte (the top byte of its alpha-test word) and its 5-bit alpha field (bits 11 to 15
// of its additional flags).
int32_t AlphaByte(const MAT_tdst_MTLevel_* l) { return static_cast<int32_t>(l->ul_ExtendedFlags >> 24); }
int32_t AlphaField(const MAT_tdst_MTLevel_* l) {
  return static_cast<int32_t>((l->ul_AdditionalFlags >> 11) & 0x1F);
}
// Replaces the top byte and keeps the lower 24 bits; the value is masked, so 256 would be stored
// as 0.
void SetAlphaByte(MAT_tdst_MTLevel_* l, int32_t v) {
  l->ul_ExtendedFlags = (l->ul_ExtendedFlags & 0x00FFFFFFu) | (static_cast<uint32_t>(v & 0xFF) << 24);
}
void SetAlphaField(MAT_tdst_MTLevel_* l, int32_t v) {
  l->ul_AdditionalFlags = (l->ul_AdditionalFlags & ~0xF800u) | ((static_cast<uint32_t>(v) & 0x1F) << 11);
}
// One value on the 0 to 255 scale feeds both targets, each enabled by its own flag. The 5-bit
// field gets an eighth of it: 255 becomes 31 and 128 becomes 16.
void WriteAlpha(MAT_tdst_MTLevel_* l, const tdstCharacterFX_AlphaManager_* a, int32_t value) {
  if ((a->ul_Flags & CFX_Cul_AlphaDriveByte) != 0) SetAlphaByte(l, value);
  if ((a->ul_Flags & CFX_Cul_AlphaDriveField) != 0) SetAlphaField(l, value / 8);
}

// A float truncated to an integer, held inside the integer's range.
int32_t Truncate(float f) {
  // Converting a float outside the integer's range is undefined in C++, hence the limits;
  // 2147483520 is the largest float below 2^31. NaN fails the comparison and gives 0.
  if (!(f > -2147483520.0f)) return f != f ? 0 : INT32_MIN;
  if (f >= 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(f);
}

// Ends a particle's generator: it dies out when its buffers let it, else it is deleted.
void EndGenerator(tdstCharacterFX_ParticleManager_* p, bool letDie) {
  // The buffers are reached through pst_Object, so callers resolve it from the handle first. The
  // id is forgotten even when there are no buffers left to act on.
  if (p->l_GeneratorId == -1) return;
  PAG_tdst_Buffers_* b = BuffersOf(p->pst_Object);
  if (b != nullptr) {
    if (letDie && (b->ul_Options & kBuffersDieOut) != 0)
      PAG_SetGeneratorRuntimeFlag(b, p->l_GeneratorId, kGeneratorDying, 1);
    else
      PAG_DelGenerator(b, p->l_GeneratorId);
  }
  p->l_GeneratorId = -1;
}

CAudioManager* Audio() { return CAudioManager::ms_pInstance; }

// ---- Lookups -----------------------------------------------------------------------------------------

template <class T>
T* FindById(T* array, int32_t count, int32_t id) {
  // With duplicate ids the first element wins.
  for (int32_t i = 0; array != nullptr && i < count; ++i)
    if (array[i].l_Id == id) return &array[i];
  return nullptr;
}

// ---- Payload -----------------------------------------------------------------------------------------

uint32_t NameBytes() { return LOA_detail::IsAbsent(LOA_eBinFlags_NotInBin) ? 0u : kNameLength; }
// The skip uses the same byte count as the minimum record sizes below, so the two agree whether or
// not names are stored.
void SkipName(MDF_Reader& r) { r.Skip(NameBytes()); }

// A count: negative reads as none; false when the smallest records of that many cannot fit the bytes.
bool ReadCount(MDF_Reader& r, int32_t raw, uint32_t minSize, int32_t* out) {
  *out = raw < 0 ? 0 : raw;
  // The number is written even when the check fails; the result alone tells whether the bytes can
  // hold it.
  return r.Ok() && r.Fits(static_cast<uint64_t>(*out), minSize);
}

// These sizes mirror the readers further down and must change with them. For a particle, 40 is
// three words, two vectors of 12 bytes and the object key.
uint32_t ParticleSize() { return 40 + NameBytes(); }
uint32_t AlphaSize() { return 28 + NameBytes(); }
// Before version 4 the behaviour is a single byte; from 4 on, a scale vector and a word take 16.
// Version 13 without a name gives 52 + 16 + 8 = 76.
uint32_t BeamSize(uint32_t v) { return 52 + NameBytes() + (v < 4 ? 1 : 16) + (v > 12 ? 8 : 0); }
uint32_t SoundSize(uint32_t v) { return 20 + NameBytes() + (v > 17 ? 4 : 0) + (v > 9 ? 4 : 0); }
// The parameters are left out because their number depends on the type read from the record
// itself, so this is a lower bound.
uint32_t AfterEffectSize() { return 32 + NameBytes(); }
uint32_t GroupSize(uint32_t v) {
  return 16 + NameBytes() + (v >= 12 ? 8 : 0) + (v >= 2 ? 4 : 0) + (v >= 3 ? 4 : 0) + (v >= 5 ? 4 : 0);
}

// Reads the words that follow an after-effect's name. Their number depends on type and version,
// and n tracks both the next slot and the final count. The longest case is type 3 from version 17
// on: 4 + 1 + 3 + 6 = 14 words. A type or version without parameters consumes nothing.
void ReadAfterEffectParams(MDF_Reader& r, uint32_t v, tdstCharacterFX_AfterEffectManager_* e) {
  uint32_t n = 0;
  const auto word = [&]() { e->aul_Params[n++] = r.U32(); };
  const auto words = [&](uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) word();
  };
  switch (e->l_Type) {
    case 1:
      words(6);
      if (v > 5) word();
      if (v > 7) word();
      break;
    case 2:
    case 4:
      if (v > 6) {
        words(11);
        if (v > 10) word();
      }
      break;
    case 3:
      if (v > 13) {
        words(4);
        // Version 14 stores this colour as three floats where later versions have one packed word.
        // Packing it here keeps the following parameters in the same slots. The vector (1, 0.5, 0)
        // becomes 0xFF007FFF, its X in the lowest byte.
        if (v == 14) {
          MATH_tdst_Vector_ c;
          r.Vec(&c);
          const auto channel = [](float f) { return static_cast<uint32_t>(Truncate(f * 255.0f)) & 0xFF; };
          e->aul_Params[n++] = 0xFF000000u + (channel(c.z) << 16) + (channel(c.y) << 8) + channel(c.x);
        } else {
          word();
        }
        words(3);
        if (v > 16) words(6);
      }
      break;
    default:
      break;
  }
  e->ul_NbParams = n;
}

}  // namespace

// ---- Refresh, copy and destruction -------------------------------------------------------------------

bool GAO_ModifierCharacterFX_Refresh(MDF_CharacterFX* m) {
  // Brings arrays, reference pointers and derived values in line with the counts. It allocates
  // what is missing, frees what has a count of 0, and can be run again at any time. It must run
  // after counts, ids or element arrays change, because references hold raw pointers into those
  // arrays. An allocation failure does not stop it; it is reported at the end.
  if (m == nullptr) return false;
  bool ok = true;
  bool madeParticles = false;
  ok &= Fit(m->dst_Particles, m->l_NbParticles, &madeParticles);
  // New particles need -1 here, since an id of 0 would be taken for a running generator.
  if (madeParticles)
    for (int32_t i = 0; i < m->l_NbParticles; ++i) m->dst_Particles[i].l_GeneratorId = -1;
  ok &= Fit(m->dst_Alphas, m->l_NbAlphas);
  ok &= Fit(m->dst_ObjectFX, static_cast<int32_t>(m->ul_NbObjectFX));
  ok &= Fit(m->dst_Instances, m->l_MaxInstances);
  ok &= Fit(m->dst_Sounds, m->l_NbSounds);
  ok &= Fit(m->dst_AfterEffects, m->l_NbAfterEffects);
  ok &= Fit(m->dst_Groups, m->l_NbGroups);
  // The element arrays are settled by now, so each reference can be tied to its element by id; an
  // unknown id leaves a null pointer, which the group functions skip.
  for (int32_t i = 0; m->dst_Groups != nullptr && i < m->l_NbGroups; ++i) {
    tdstCharacterFX_GroupManager_& g = m->dst_Groups[i];
    ok &= Fit(g.dst_ParticleRefs, g.w_NbParticleRefs);
    ok &= Fit(g.dst_AlphaRefs, g.w_NbAlphaRefs);
    ok &= Fit(g.dst_BeamRefs, g.w_NbBeamRefs);
    ok &= Fit(g.dst_SoundRefs, g.w_NbSoundRefs);
    ok &= Fit(g.dst_AfterEffectRefs, g.w_NbAfterEffectRefs);
    ok &= Fit(g.dl_Selectors, g.w_NbSelectors);
    // The group's natural duration is the latest end among its resolved references. A particle
    // with delay 1 and duration 3 ends at 24 with the tail; an alpha with delay 5 and duration 2
    // ends at 7; the group gets 24.
    float natural = 0.0f;
    const auto longest = [&natural](float end) {
      if (end > natural) natural = end;
    };
    for (int32_t k = 0; g.dst_ParticleRefs != nullptr && k < g.w_NbParticleRefs; ++k) {
      tdstCharacterFX_ParticleRef_& r = g.dst_ParticleRefs[k];
      r.pst_Element = GAO_ModifierCharacterFX_FindParticle(m, r.l_Id);
      if (r.pst_Element != nullptr) longest(r.f_Delay + r.f_Duration + kGroupTail);
    }
    for (int32_t k = 0; g.dst_AlphaRefs != nullptr && k < g.w_NbAlphaRefs; ++k) {
      tdstCharacterFX_AlphaRef_& r = g.dst_AlphaRefs[k];
      r.pst_Element = GAO_ModifierCharacterFX_FindAlpha(m, r.l_Id);
      // The duration of an alpha belongs to the element, not to the reference.
      if (r.pst_Element != nullptr) longest(r.pst_Element->f_Duration + r.f_Delay);
    }
    for (int32_t k = 0; g.dst_BeamRefs != nullptr && k < g.w_NbBeamRefs; ++k) {
      tdstCharacterFX_BeamRef_& r = g.dst_BeamRefs[k];
      r.pst_Element = GAO_ModifierCharacterFX_FindBeam(m, r.l_Id);
      if (r.pst_Element != nullptr) longest(r.f_Delay + r.f_Lifetime + kGroupTail);
    }
    for (int32_t k = 0; g.dst_SoundRefs != nullptr && k < g.w_NbSoundRefs; ++k) {
      tdstCharacterFX_SoundRef_& r = g.dst_SoundRefs[k];
      r.pst_Element = GAO_ModifierCharacterFX_FindSound(m, r.l_Id);
      if (r.pst_Element != nullptr) longest(r.f_Delay + r.f_Duration + kGroupTail);
    }
    for (int32_t k = 0; g.dst_AfterEffectRefs != nullptr && k < g.w_NbAfterEffectRefs; ++k) {
      tdstCharacterFX_AfterEffectRef_& r = g.dst_AfterEffectRefs[k];
      r.pst_Element = GAO_ModifierCharacterFX_FindAfterEffect(m, r.l_Id);
      if (r.pst_Element != nullptr) longest(r.f_Delay + r.f_Duration + kGroupTail);
    }
    g.f_NaturalDuration = natural;
  }
  // Range of the group ids in use; both ends are 0 when there are no groups.
  m->l_LowestGroup = m->l_HighestGroup = 0;
  for (int32_t i = 0; m->dst_Groups != nullptr && i < m->l_NbGroups; ++i) {
    const int32_t id = m->dst_Groups[i].l_Id;
    if (i == 0 || id < m->l_LowestGroup) m->l_LowestGroup = id;
    if (i == 0 || id > m->l_HighestGroup) m->l_HighestGroup = id;
  }
  return ok;
}

namespace {

template <class T>
bool CopyArray(T*& to, const T* from, int32_t count) {
  // The old pointer is dropped, not freed. When called on the inner arrays of a copied group, it
  // still holds the source's array, which must stay untouched.
  to = nullptr;
  if (from == nullptr || count <= 0) return true;
  to = NewArray<T>(count);
  if (to == nullptr) return false;
  for (int32_t i = 0; i < count; ++i) to[i] = from[i];
  return true;
}

// Expects a modifier that owns no arrays yet, as in the constructor, since existing pointers are
// overwritten.
void CopyFrom(MDF_CharacterFX* m, const MDF_CharacterFX* s) {
  m->l_NbParticles = s->l_NbParticles;
  m->l_NbAlphas = s->l_NbAlphas;
  m->ul_NbObjectFX = s->ul_NbObjectFX;
  m->l_NbSounds = s->l_NbSounds;
  m->l_NbAfterEffects = s->l_NbAfterEffects;
  m->l_NbGroups = s->l_NbGroups;
  m->l_MaxInstances = s->l_MaxInstances;
  // Running beam instances are not copied; the refresh at the end makes an empty array of the same
  // capacity.
  m->l_NbInstances = 0;
  // An array that cannot be copied leaves its kind empty.
  if (!CopyArray(m->dst_Particles, s->dst_Particles, s->l_NbParticles)) m->l_NbParticles = 0;
  if (!CopyArray(m->dst_Alphas, s->dst_Alphas, s->l_NbAlphas)) m->l_NbAlphas = 0;
  if (!CopyArray(m->dst_ObjectFX, s->dst_ObjectFX, static_cast<int32_t>(s->ul_NbObjectFX)))
    m->ul_NbObjectFX = 0;
  if (!CopyArray(m->dst_Sounds, s->dst_Sounds, s->l_NbSounds)) m->l_NbSounds = 0;
  if (!CopyArray(m->dst_AfterEffects, s->dst_AfterEffects, s->l_NbAfterEffects)) m->l_NbAfterEffects = 0;
  // Host: the source's running generators and playing sounds stay the source's; the console's copy shared
  // them, so that stopping the copy ended the source's effects.
  for (int32_t i = 0; m->dst_Particles != nullptr && i < m->l_NbParticles; ++i) {
    tdstCharacterFX_ParticleManager_& p = m->dst_Particles[i];
    // The element copy above brought over the source's handle value; it is replaced by one the
    // copy may release itself.
    p.h_Object = CopyHandle(p.h_Object);
    p.l_GeneratorId = -1;
    p.ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
  for (int32_t i = 0; m->dst_ObjectFX != nullptr && i < static_cast<int32_t>(m->ul_NbObjectFX); ++i)
    m->dst_ObjectFX[i].h_Template = CopyHandle(m->dst_ObjectFX[i].h_Template);
  for (int32_t i = 0; m->dst_Sounds != nullptr && i < m->l_NbSounds; ++i) {
    m->dst_Sounds[i].pst_Playing = nullptr;
    m->dst_Sounds[i].ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
  // Copying a group also copies its pointers to the source's reference arrays. Each of them is
  // replaced in the loop below, or both modifiers would free the same memory.
  if (!CopyArray(m->dst_Groups, s->dst_Groups, s->l_NbGroups)) m->l_NbGroups = 0;
  for (int32_t i = 0; m->dst_Groups != nullptr && i < m->l_NbGroups; ++i) {
    tdstCharacterFX_GroupManager_& g = m->dst_Groups[i];
    const tdstCharacterFX_GroupManager_& from = s->dst_Groups[i];
    if (!CopyArray(g.dst_ParticleRefs, from.dst_ParticleRefs, from.w_NbParticleRefs)) g.w_NbParticleRefs = 0;
    if (!CopyArray(g.dst_AlphaRefs, from.dst_AlphaRefs, from.w_NbAlphaRefs)) g.w_NbAlphaRefs = 0;
    if (!CopyArray(g.dst_BeamRefs, from.dst_BeamRefs, from.w_NbBeamRefs)) g.w_NbBeamRefs = 0;
    if (!CopyArray(g.dst_SoundRefs, from.dst_SoundRefs, from.w_NbSoundRefs)) g.w_NbSoundRefs = 0;
    if (!CopyArray(g.dst_AfterEffectRefs, from.dst_AfterEffectRefs, from.w_NbAfterEffectRefs))
      g.w_NbAfterEffectRefs = 0;
    if (!CopyArray(g.dl_Selectors, from.dl_Selectors, from.w_NbSelectors)) g.w_NbSelectors = 0;
  }
  // The copied references still point at the source's elements; the refresh ties them to this
  // modifier's own by id.
  GAO_ModifierCharacterFX_Refresh(m);
}

}  // namespace

MDF_CharacterFX::MDF_CharacterFX(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* source) : MDF_Modifier(owner) {
  if (source != nullptr) CopyFrom(this, source);
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

// Effects go first: stopping them needs the element arrays and the object handles.
MDF_CharacterFX::~MDF_CharacterFX() {
  MDF_CharacterFX_DestroyFX(this);
  MDF_CharacterFX_DestroyGroups(this);
}

void MDF_CharacterFX_DestroyFX(MDF_CharacterFX* m) {
  if (m == nullptr) return;
  for (int32_t i = 0; m->dst_ObjectFX != nullptr && i < static_cast<int32_t>(m->ul_NbObjectFX); ++i)
    Release(m->dst_ObjectFX[i].h_Template);
  // Runs from the last instance to the first, so the indices still to visit stay valid if a
  // destroyed entry is taken out of the list.
  for (int32_t i = m->l_NbInstances - 1; m->dst_Instances != nullptr && i >= 0; --i)
    MDF_CharacterFX_DestroyBeamInstance(m->pst_GO, m, i);
  // Reinit resolves the particles' handles to end their generators and writes saved alphas back,
  // so it has to come before the handles are released and the counts cleared.
  m->Reinit();
  for (int32_t i = 0; m->dst_Particles != nullptr && i < m->l_NbParticles; ++i)
    Release(m->dst_Particles[i].h_Object);
  UnregisterAllBeamInstances(m->pst_GO, m);
  // With the counts at 0 the refresh frees the arrays, and the groups' references, no longer
  // finding their elements, become null.
  m->l_NbParticles = m->l_NbAlphas = m->l_NbSounds = m->l_NbAfterEffects = 0;
  m->ul_NbObjectFX = 0;
  m->l_MaxInstances = m->l_NbInstances = 0;
  GAO_ModifierCharacterFX_Refresh(m);
}

void MDF_CharacterFX_DestroyGroups(MDF_CharacterFX* m) {
  if (m == nullptr) return;
  for (int32_t i = 0; m->dst_Groups != nullptr && i < m->l_NbGroups; ++i) {
    tdstCharacterFX_GroupManager_& g = m->dst_Groups[i];
    FreeArray(g.dl_Selectors);
    g.w_NbSelectors = g.w_NbParticleRefs = g.w_NbAlphaRefs = g.w_NbBeamRefs = g.w_NbSoundRefs =
        g.w_NbAfterEffectRefs = 0;
  }
  // Two refreshes are needed. With the reference counts at 0, the first frees the arrays inside
  // each group; the second, with no groups left, frees the group array. Dropping the groups at
  // once would lose the inner pointers.
  GAO_ModifierCharacterFX_Refresh(m);
  m->l_NbGroups = 0;
  GAO_ModifierCharacterFX_Refresh(m);
}

// ---- Load --------------------------------------------------------------------------------------------

namespace {

// The version and the counts; the arrays made to fit them.
bool ReadCounts(MDF_CharacterFX* m, MDF_Reader& r, uint32_t* version) {
  // The version decides which counts are stored: beams from 2, sounds from 3, after-effects from 5
  // and the instance limit from 16. A count that is not stored is taken as 0, the limit as its
  // default.
  const uint32_t v = r.U32();
  *version = v;
  const int32_t rawParticles = r.S32();
  const int32_t rawAlphas = r.S32();
  const int32_t rawBeams = v >= 2 ? r.S32() : 0;
  const int32_t rawSounds = v >= 3 ? r.S32() : 0;
  const int32_t rawAfterEffects = v >= 5 ? r.S32() : 0;
  const int32_t rawGroups = r.S32();
  const int32_t rawMax = v >= 16 ? r.S32() : CFX_Cl_DefaultMaxInstances;
  // The limit is checked by itself because no bytes in the payload correspond to the instances.
  if (!r.Ok() || rawMax > kMaxInstances) return false;
  // Every count against the bytes its smallest records take.
  const uint64_t least =
      uint64_t{ParticleSize()} * static_cast<uint32_t>(rawParticles < 0 ? 0 : rawParticles) +
      uint64_t{AlphaSize()} * static_cast<uint32_t>(rawAlphas < 0 ? 0 : rawAlphas) +
      uint64_t{BeamSize(v)} * static_cast<uint32_t>(rawBeams < 0 ? 0 : rawBeams) +
      uint64_t{SoundSize(v)} * static_cast<uint32_t>(rawSounds < 0 ? 0 : rawSounds) +
      uint64_t{AfterEffectSize()} * static_cast<uint32_t>(rawAfterEffects < 0 ? 0 : rawAfterEffects) +
      uint64_t{GroupSize(v)} * static_cast<uint32_t>(rawGroups < 0 ? 0 : rawGroups);
  // The kinds are checked together, since each count might fit alone while their sum does not. The
  // sum is kept in 64 bits so that large counts do not wrap, and the test comes before anything is
  // allocated.
  if (!r.Fits(least, 1)) return false;
  ReadCount(r, rawParticles, ParticleSize(), &m->l_NbParticles);
  ReadCount(r, rawAlphas, AlphaSize(), &m->l_NbAlphas);
  int32_t objectFX = 0;
  ReadCount(r, rawBeams, BeamSize(v), &objectFX);
  m->ul_NbObjectFX = static_cast<uint32_t>(objectFX);
  ReadCount(r, rawSounds, SoundSize(v), &m->l_NbSounds);
  ReadCount(r, rawAfterEffects, AfterEffectSize(), &m->l_NbAfterEffects);
  ReadCount(r, rawGroups, GroupSize(v), &m->l_NbGroups);
  m->l_MaxInstances = rawMax < 0 ? 0 : rawMax;
  // Makes the arrays the readers fill; they index them without testing for null, so a failure here
  // has to end the load.
  return GAO_ModifierCharacterFX_Refresh(m);
}

void ReadParticles(MDF_CharacterFX* m, MDF_Reader& r) {
  for (int32_t i = 0; i < m->l_NbParticles && r.Ok(); ++i) {
    tdstCharacterFX_ParticleManager_& p = m->dst_Particles[i];
    p.l_Id = r.S32();
    p.l_Channel = r.S32();
    // Run-time bits in the stored flags are cleared, so that a loaded particle does not count as
    // running or about to start.
    p.ul_Flags = r.U32() & ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
    r.Vec(&p.st_Offset);
    r.Vec(&p.st_Rotation);
    SkipName(r);
    const uint32_t key = r.U32();
    // A handle is asked for only when the key was really read.
    if (r.Ok()) p.h_Object = HandleForKey(key);
    p.f_Elapsed = 0.0f;
    p.pst_Object = nullptr;
  }
}

// Each alpha keeps what its level shows now, to give back when it stops.
void ReadAlphas(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  for (int32_t i = 0; i < m->l_NbAlphas && r.Ok(); ++i) {
    tdstCharacterFX_AlphaManager_& a = m->dst_Alphas[i];
    a.l_Id = r.S32();
    a.ul_SubMaterial = r.U32();
    a.ul_Level = r.U32();
    // The saved bit is cleared too: the first ApplyAlpha saves the level's state again, and until
    // then Reinit writes nothing back.
    a.ul_Flags = r.U32() & ~(CFX_Cul_AlphaFading | CFX_Cul_StartRequested | CFX_Cul_AlphaSaved);
    // Payloads up to version 18 drive the alpha byte alone, whatever their flags say.
    if (v <= 18) a.ul_Flags = (a.ul_Flags | CFX_Cul_AlphaDriveByte) & ~CFX_Cul_AlphaDriveField;
    a.l_Start = r.S32();
    a.l_End = r.S32();
    a.f_Duration = r.F32();
    SkipName(r);
    if (MAT_tdst_MTLevel_* l = LevelOf(m, &a)) {
      if ((a.ul_Flags & CFX_Cul_AlphaDriveByte) != 0) a.l_SavedAlpha = AlphaByte(l);
      if ((a.ul_Flags & CFX_Cul_AlphaDriveField) != 0) a.l_SavedField = AlphaField(l);
      a.ul_SavedHidden = l->ul_Flags & kLevelHidden;
    }
  }
}

void ReadBeams(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  for (uint32_t i = 0; i < m->ul_NbObjectFX && r.Ok(); ++i) {
    tdstCharacterFX_BeamManager_& b = m->dst_ObjectFX[i];
    b.l_Id = r.S32();
    b.l_Channel = r.S32();
    b.ul_Flags = r.U32() & ~(CFX_Cul_Timed | CFX_Cul_ObjectFXIgnored);
    r.Vec(&b.st_Offset);
    r.Vec(&b.st_Rotation);
    SkipName(r);
    const uint32_t key = r.U32();
    if (r.Ok()) b.h_Template = HandleForKey(key);
    // The old single byte carries one option, its lowest bit, which moves to bit 1 of the present
    // behaviour word.
    if (v < 4) b.ul_Behaviour = (r.U8() & 0x1) != 0 ? 0x2u : 0u;
    b.f_FadeIn = r.F32();
    b.f_Sustain = r.F32();
    b.f_FadeOut = r.F32();
    if (v < 4) {
      b.st_Scale = {1.0f, 1.0f, 1.0f};
      b.ul_Behaviour &= 0x2u;
    } else {
      r.Vec(&b.st_Scale);
      b.ul_Behaviour = r.U32();
    }
    // Older payloads leave the noise values as the array was made.
    if (v > 12) {
      b.f_NoiseAmplitude = r.F32();
      b.f_NoiseFrequency = r.F32();
    }
  }
}

void ReadSounds(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  for (int32_t i = 0; i < m->l_NbSounds && r.Ok(); ++i) {
    tdstCharacterFX_SoundManager_& s = m->dst_Sounds[i];
    s.l_Id = r.S32();
    s.ul_Flags = r.U32() & ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
    s.l_AudioType = r.S32();
    s.ul_EventId = r.U32();
    if (v > 17) s.l_StopSetting = r.S32();
    if (v > 9) s.ul_StopEventId = r.U32();
    s.f_Duration = r.F32();
    SkipName(r);
  }
}

void ReadAfterEffects(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  for (int32_t i = 0; i < m->l_NbAfterEffects && r.Ok(); ++i) {
    tdstCharacterFX_AfterEffectManager_& e = m->dst_AfterEffects[i];
    e.ul_Flags = r.U32();
    e.l_Id = r.S32();
    e.l_Word = r.S32();
    e.l_Type = r.S32();
    r.Vec(&e.st_Vector);
    e.f_Duration = r.F32();
    SkipName(r);
    // The parameters need the type read above and stand after the name, so they come last in the
    // record.
    ReadAfterEffectParams(r, v, &e);
    e.ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
}

// The groups' heads: id, selectors, owner and reference counts; false when the references they count
// cannot fit the bytes left.
bool ReadGroups(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  // Reference counts are kept in 16 bits: a larger one cannot be held and is refused.
  const auto refCount = [&r](int16_t* out) {
    const int32_t n = r.S32();
    // A count of 40000 would turn into -25536 in 16 bits; it fails the load instead. A negative
    // count reads as 0.
    if (n > kMaxRefs) r.Fail();
    *out = static_cast<int16_t>(n < 0 ? 0 : n > kMaxRefs ? 0 : n);
  };
  uint64_t refBytes = 0;
  for (int32_t i = 0; i < m->l_NbGroups && r.Ok(); ++i) {
    tdstCharacterFX_GroupManager_& g = m->dst_Groups[i];
    g.l_Id = r.S32();
    if (v >= 12) {
      refCount(&g.w_NbSelectors);
      // The extra word is the owner value that follows the selectors. Selectors are allocated here
      // because they are stored inside the head, unlike the references.
      if (r.Fits(static_cast<uint64_t>(g.w_NbSelectors) + 1, 4) && g.w_NbSelectors > 0) {
        g.dl_Selectors = NewArray<int32_t>(g.w_NbSelectors);
        if (g.dl_Selectors == nullptr) r.Fail();
      }
      for (int32_t k = 0; k < g.w_NbSelectors && r.Ok(); ++k) g.dl_Selectors[k] = r.S32();
      g.l_OwnerValue = r.S32();
    }
    // The counts are stored alphas first, then particles, whereas the references themselves come
    // particles first.
    refCount(&g.w_NbAlphaRefs);
    refCount(&g.w_NbParticleRefs);
    if (v >= 2) refCount(&g.w_NbBeamRefs);
    if (v >= 3) refCount(&g.w_NbSoundRefs);
    if (v >= 5) refCount(&g.w_NbAfterEffectRefs);
    g.ul_Flags = r.U32() & ~(CFX_Cul_GroupPlaying | CFX_Cul_GroupTrigger);
    SkipName(r);
    const auto n = [](int16_t count) { return static_cast<uint64_t>(count); };
    // Bytes all the references will take: in version 20 a particle reference has 8 + 4 + 4 = 16,
    // so three of them need 48. The total is compared with what is left before the arrays are
    // made.
    refBytes += n(g.w_NbParticleRefs) * (8 + (v > 0 ? 4 : 0) + (v > 19 ? 4 : 0)) + n(g.w_NbAlphaRefs) * 8 +
                n(g.w_NbBeamRefs) * (8 + (v > 0 ? 4 : 0)) + n(g.w_NbSoundRefs) * (8 + (v > 0 ? 4 : 0)) +
                n(g.w_NbAfterEffectRefs) * 12;
  }
  return r.Ok() && r.Fits(refBytes, 1);
}

// The references of every group, into the arrays the refresh made for the counts.
void ReadGroupRefs(MDF_CharacterFX* m, MDF_Reader& r, uint32_t v) {
  // References follow after the heads of all groups, in the same group order. The arrays are used
  // without a null test, which relies on Load having refreshed successfully just before.
  for (int32_t i = 0; i < m->l_NbGroups && r.Ok(); ++i) {
    tdstCharacterFX_GroupManager_& g = m->dst_Groups[i];
    for (int32_t k = 0; k < g.w_NbParticleRefs; ++k) {
      tdstCharacterFX_ParticleRef_& x = g.dst_ParticleRefs[k];
      x.l_Id = r.S32();
      x.f_Delay = r.F32();
      // The duration exists from version 1 on and the kill switch from version 20; otherwise they
      // keep the values the array was made with.
      if (v > 0) x.f_Duration = r.F32();
      if (v > 19) x.l_KillOnStop = r.S32() != 0 ? 1 : 0;
    }
    for (int32_t k = 0; k < g.w_NbAlphaRefs; ++k) {
      g.dst_AlphaRefs[k].l_Id = r.S32();
      g.dst_AlphaRefs[k].f_Delay = r.F32();
    }
    for (int32_t k = 0; k < g.w_NbBeamRefs; ++k) {
      tdstCharacterFX_BeamRef_& x = g.dst_BeamRefs[k];
      x.l_Id = r.S32();
      x.f_Delay = r.F32();
      if (v > 0) x.f_Lifetime = r.F32();
    }
    for (int32_t k = 0; k < g.w_NbSoundRefs; ++k) {
      tdstCharacterFX_SoundRef_& x = g.dst_SoundRefs[k];
      x.l_Id = r.S32();
      x.f_Delay = r.F32();
      if (v > 0) x.f_Duration = r.F32();
    }
    for (int32_t k = 0; k < g.w_NbAfterEffectRefs; ++k) {
      tdstCharacterFX_AfterEffectRef_& x = g.dst_AfterEffectRefs[k];
      x.l_Id = r.S32();
      x.f_Delay = r.F32();
      x.f_Duration = r.F32();
    }
  }
}

}  // namespace

uint32_t MDF_CharacterFX::Load(char* cursor, const char* end) {
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  // Whatever was loaded before is stopped and freed first, because the refresh would keep old
  // arrays even if the new counts were larger.
  MDF_CharacterFX_DestroyFX(this);
  MDF_CharacterFX_DestroyGroups(this);
  MDF_Reader r(cursor, end);
  uint32_t v = 0;
  if (!ReadCounts(this, r, &v)) return MDF_Cul_LoadFailed;
  ReadParticles(this, r);
  ReadAlphas(this, r, v);
  ReadBeams(this, r, v);
  ReadSounds(this, r, v);
  ReadAfterEffects(this, r, v);
  if (!ReadGroups(this, r, v)) return MDF_Cul_LoadFailed;
  if (l_NbGroups > 0) {
    // The heads gave the reference counts; this refresh makes the arrays for them.
    if (!GAO_ModifierCharacterFX_Refresh(this)) return MDF_Cul_LoadFailed;
    ReadGroupRefs(this, r, v);
  }
  // Refreshed once more now that the reference ids, delays and durations are known: the previous
  // call could neither tie the references to their elements nor compute the natural durations from
  // real values.
  if (!r.Ok() || !GAO_ModifierCharacterFX_Refresh(this)) return MDF_Cul_LoadFailed;
  return r.Result();
}

// ---- Lookups -----------------------------------------------------------------------------------------

tdstCharacterFX_ParticleManager_* GAO_ModifierCharacterFX_FindParticle(MDF_CharacterFX* m, int32_t id) {
  return m != nullptr ? FindById(m->dst_Particles, m->l_NbParticles, id) : nullptr;
}
tdstCharacterFX_AlphaManager_* GAO_ModifierCharacterFX_FindAlpha(MDF_CharacterFX* m, int32_t id) {
  return m != nullptr ? FindById(m->dst_Alphas, m->l_NbAlphas, id) : nullptr;
}
tdstCharacterFX_BeamManager_* GAO_ModifierCharacterFX_FindBeam(MDF_CharacterFX* m, int32_t id) {
  return m != nullptr ? FindById(m->dst_ObjectFX, static_cast<int32_t>(m->ul_NbObjectFX), id) : nullptr;
}
tdstCharacterFX_SoundManager_* GAO_ModifierCharacterFX_FindSound(MDF_CharacterFX* m, int32_t id) {
  return m != nullptr ? FindById(m->dst_Sounds, m->l_NbSounds, id) : nullptr;
}
tdstCharacterFX_AfterEffectManager_* GAO_ModifierCharacterFX_FindAfterEffect(MDF_CharacterFX* m, int32_t id) {
  return m != nullptr ? FindById(m->dst_AfterEffects, m->l_NbAfterEffects, id) : nullptr;
}

// Chooses among the groups sharing an id. The owner filters first, then a group listing the
// selector is preferred, and after that one with no selectors or one listing 0. With group A
// without selectors and group B listing 5, selector 5 gives B and 7 gives A; if B were alone, 7
// would give null.
tdstCharacterFX_GroupManager_* GAO_ModifierCharacterFX_FindSuitableGroup(MDF_CharacterFX* m, int32_t id,
                                                                         int32_t selector, int32_t owner) {
  if (m == nullptr || m->dst_Groups == nullptr) return nullptr;
  // Fixed: the console gathered every candidate into a static list of 64 and wrote past it when more
  // groups shared the id; the candidates are the first 64.
  tdstCharacterFX_GroupManager_* candidates[CFX_Cl_MaxCandidates];
  int32_t n = 0;
  for (int32_t i = 0; i < m->l_NbGroups && n < CFX_Cl_MaxCandidates; ++i) {
    tdstCharacterFX_GroupManager_* g = &m->dst_Groups[i];
    if (g->l_Id != id) continue;
    // A value of 0 on either side, group or caller, matches any owner.
    if (g->l_OwnerValue == 0 || g->l_OwnerValue == owner || owner == 0) candidates[n++] = g;
  }
  const auto holds = [](const tdstCharacterFX_GroupManager_* g, int32_t value) {
    for (int32_t k = 0; g->dl_Selectors != nullptr && k < g->w_NbSelectors; ++k)
      if (g->dl_Selectors[k] == value) return true;
    return false;
  };
  if (selector != 0)
    for (int32_t i = 0; i < n; ++i)
      if (holds(candidates[i], selector)) return candidates[i];
  for (int32_t i = 0; i < n; ++i)
    if (candidates[i]->w_NbSelectors <= 0 || candidates[i]->dl_Selectors == nullptr ||
        holds(candidates[i], 0))
      return candidates[i];
  return nullptr;
}

OBJ_tdst_GameObject_* GAO_ModifierCharacterFX_GetGAOFromChannel(MDF_CharacterFX* m, int32_t channel,
                                                                OBJ_tdst_GameObject_* object) {
  if (m == nullptr) return nullptr;
  // Channel -3 stands for the object passed in and turns into -2 when there is none; -1 is the
  // owner and -2 its reference object. Other values pick a bone.
  if (channel == -3) {
    if (object != nullptr) return object;
    channel = -2;
  }
  if (channel == -1) return m->pst_GO;
  OBJ_tdst_GameObject_* reference = ANI_pst_GetReference(m->pst_GO);
  if (channel == -2 || reference == nullptr) return reference;
  if (reference->pst_Base != nullptr &&
      (reference->ul_IdentityFlags & (OBJ_IdFlag_Visual | OBJ_IdFlag_Anim)) != 0) {
    // The low 8 bits of the channel choose the bone, so 261 asks for 5. When no bone is found, the
    // reference object takes its place.
    OBJ_tdst_GameObject_* bone =
        ANI_pst_GetObjectByAICanal(reference, static_cast<uint32_t>(channel) & 0xFFu);
    if (bone != nullptr) return bone;
  }
  return reference;
}

// ---- Elements ----------------------------------------------------------------------------------------

void GAO_ModifierCharacterFX_ApplyParticle(MDF_CharacterFX* m, tdstCharacterFX_ParticleManager_* p,
                                           OBJ_tdst_GameObject_* object) {
  if (m == nullptr || p == nullptr) return;
  // Works on the pointer already resolved from the handle and does not resolve it here; without a
  // visual on that object nothing is started.
  OBJ_tdst_GameObject_* source = p->pst_Object;
  GRO_tdst_Visu_* visual = VisualOf(source);
  if (visual == nullptr) return;
  OBJ_tdst_GameObject_* attachment = GAO_ModifierCharacterFX_GetGAOFromChannel(m, p->l_Channel, object);
  if (attachment == nullptr) return;
  MATH_tdst_Matrix_ rx, ry, rz, xy, rotation;
  // Angles are given in degrees and combined in the order X, Y, Z; the resulting axes orient the
  // new generator.
  MATH_MakeRotationMatrix_XAxis(&rx, p->st_Rotation.x * kDegToRad, true);
  MATH_MakeRotationMatrix_YAxis(&ry, p->st_Rotation.y * kDegToRad, true);
  MATH_MakeRotationMatrix_ZAxis(&rz, p->st_Rotation.z * kDegToRad, true);
  MATH_MulMatrixMatrix(&xy, &rx, &ry);
  MATH_MulMatrixMatrix(&rotation, &xy, &rz);
  auto* buffers = static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers);
  // A restart deletes the element's earlier generator, unless the buffers are flagged to keep it
  // running beside the new one.
  if (p->l_GeneratorId != -1 && buffers != nullptr && (buffers->ul_Flags & kBuffersKeepGenerator) == 0)
    PAG_DelGenerator(buffers, p->l_GeneratorId);
  float height = 0.0f;
  GDInterface* display = GDInterface::GetCurrent();
  OBJ_tdst_GameObject_* drawn = display != nullptr ? display->pst_CurrentAnimObject : nullptr;
  if (drawn != nullptr && drawn->pst_GlobalMatrix != nullptr) {
    height = drawn->pst_GlobalMatrix->T.z;
    // 0 is what is passed when no object is being drawn, so a real height of exactly 0 is nudged
    // to stay distinct from it.
    if (height == 0.0f) height = 0.001f;
  }
  PAG_tdst_Struct_* generator = PAG_pst_GetGameObjectParticleGenerator(source);
  const int32_t id = PAG_i_AddGenerator(generator, source, &p->st_Offset, &rotation.I, &rotation.J,
                                        &rotation.K, attachment, height);
  if (buffers != nullptr) PAG_SetGeneratorRuntimeFlag(buffers, id, kGeneratorDying, 0);
  p->l_GeneratorId = id;
  p->ul_Flags &= ~CFX_Cul_StartRequested;
  p->f_Elapsed = 0.0f;
  // The timed bit makes Apply count the elapsed time and end the generator. It is not set when no
  // generator was made, when the generator object is flagged untimed, or when the duration is too
  // short; such a generator runs on until something else ends it.
  if (id != -1 && (generator == nullptr || (generator->ul_Flags & kGeneratorUntimed) == 0) &&
      p->f_Duration >= kMinTime)
    p->ul_Flags |= CFX_Cul_Timed;
}

void GAO_ModifierCharacterFX_ApplyAlpha(MDF_CharacterFX* m, tdstCharacterFX_AlphaManager_* a) {
  if (m == nullptr || a == nullptr) return;
  a->f_Elapsed = 0.0f;
  a->ul_Flags &= ~CFX_Cul_AlphaFading;
  MAT_tdst_MTLevel_* l = LevelOf(m, a);
  if (l == nullptr) return;
  // Saved once and not on later starts: a restart in the middle of a fade would otherwise record a
  // half-faded value as the one to restore.
  if ((a->ul_Flags & CFX_Cul_AlphaSaved) == 0) {
    if ((a->ul_Flags & CFX_Cul_AlphaDriveByte) != 0) a->l_SavedAlpha = AlphaByte(l);
    if ((a->ul_Flags & CFX_Cul_AlphaDriveField) != 0) a->l_SavedField = AlphaField(l);
    a->ul_SavedHidden = l->ul_Flags & kLevelHidden;
    a->ul_Flags |= CFX_Cul_AlphaSaved;
  }
  // Too short a fade writes the end value at once and leaves the fading bit clear, so no update
  // follows.
  WriteAlpha(l, a, a->f_Duration < kMinTime ? a->l_End : a->l_Start);
  if (a->f_Duration >= kMinTime) {
    a->ul_Flags |= CFX_Cul_AlphaFading;
    if ((a->ul_Flags & CFX_Cul_AlphaClearHiddenAtStart) != 0) l->ul_Flags &= ~kLevelHidden;
  }
}

void GAO_ModifierCharacterFX_UpdateAlpha(MDF_CharacterFX* m, tdstCharacterFX_AlphaManager_* a, float dt) {
  if (m == nullptr || a == nullptr) return;
  a->f_Elapsed += a->f_Speed * dt;
  int32_t value;
  bool forcing = false;
  // Once past the end, the exact end value is written, since a long frame may overshoot it. The
  // fading bit is cleared before the level is looked up, so the fade finishes even if the level is
  // gone.
  if (a->f_Duration < a->f_Elapsed) {
    a->ul_Flags &= ~CFX_Cul_AlphaFading;
    value = a->l_End;
    forcing = (a->ul_Flags & CFX_Cul_AlphaSetHiddenAtEnd) != 0;
  } else {
    // The difference is taken in 64 bits because two distant 32-bit values could overflow. From 0
    // to 255 over 2, an elapsed 0.5 gives 63.75, truncated to 63. The division relies on
    // ApplyAlpha setting the fading bit only for durations of at least kMinTime.
    const float span = static_cast<float>(static_cast<int64_t>(a->l_End) - a->l_Start);
    value = Truncate(static_cast<float>(a->l_Start) + span * a->f_Elapsed / a->f_Duration);
  }
  MAT_tdst_MTLevel_* l = LevelOf(m, a);
  if (l == nullptr) return;
  WriteAlpha(l, a, value);
  const bool inverted = (l->ul_Flags & kLevelInvertTest) != 0;
  const int32_t byte = AlphaByte(l);
  // The level is hidden when the byte reaches the end of the scale at which the alpha test shows
  // nothing: 0 with the inverted test, 255 with the plain one.
  const bool testHides = (l->ul_Flags & kLevelAlphaTest) != 0 &&
                         (a->ul_Flags & CFX_Cul_AlphaDriveByte) != 0 &&
                         ((byte == 0 && inverted) || (byte == 255 && !inverted));
  const bool fieldHides = (l->ul_Flags & kLevelLocalAlpha) != 0 &&
                          (a->ul_Flags & CFX_Cul_AlphaDriveField) != 0 && inverted && AlphaField(l) == 0;
  // The hidden bit is set or cleared on each update, so changes made to it elsewhere during a fade
  // do not last.
  if (forcing || testHides || fieldHides)
    l->ul_Flags |= kLevelHidden;
  else
    l->ul_Flags &= ~kLevelHidden;
}

void GAO_ModifierCharacterFX_ApplySound(MDF_CharacterFX* m, tdstCharacterFX_SoundManager_* s) {
  if (m == nullptr || s == nullptr || m->pst_GO == nullptr) return;
  // The returned audio object is kept so that the sound can be stopped later; it is null without
  // an audio manager.
  s->pst_Playing =
      Audio() != nullptr ? Audio()->SendEvent(s->ul_EventId, s->l_AudioType, m->pst_GO, -1) : nullptr;
  s->f_Elapsed = 0.0f;
  // An untimed sound gets no updates from Apply, so its duration does not stop it.
  if (s->f_Duration >= kMinTime)
    s->ul_Flags |= CFX_Cul_Timed;
  else
    s->ul_Flags &= ~CFX_Cul_Timed;
}

void GAO_ModifierCharacterFX_UpdateSound(MDF_CharacterFX* m, tdstCharacterFX_SoundManager_* s, float dt) {
  if (m == nullptr || s == nullptr) return;
  s->f_Elapsed += s->f_Speed * dt;
  // Both the duration and the stop setting must have passed, so the larger one decides: with 2 and
  // 5 the sound stops after 5.
  if (!(s->f_Elapsed > s->f_Duration) || s->pst_Playing == nullptr ||
      !(s->f_Elapsed > static_cast<float>(s->l_StopSetting)))
    return;
  s->ul_Flags &= ~CFX_Cul_Timed;
  // A sound with a stop event is ended by sending that event; one without is faded out directly.
  if (s->ul_StopEventId != K_SoundEventId_None) {
    if (Audio() != nullptr) Audio()->SendEvent(s->ul_StopEventId, s->l_AudioType, m->pst_GO, -1);
  } else {
    CAudioManager::StopEvent(s->pst_Playing, kStopFade);
    s->pst_Playing = nullptr;
  }
}

// ---- Groups ------------------------------------------------------------------------------------------

void GAO_ModifierCharacterFX_ApplyGroup(MDF_CharacterFX* m, tdstCharacterFX_GroupManager_* g) {
  if (m == nullptr || g == nullptr) return;
  g->f_Time = 0.0f;
  // Stretches or squeezes the group into the requested time. A natural duration of 24, tail
  // included, played in 12 gives speed 2; without a usable request the speed is 1.
  g->f_Speed = g->f_RequestedDuration > kMinTime ? g->f_NaturalDuration / g->f_RequestedDuration : 1.0f;
  // Clears the started mark of each reference, then accepts those whose delay is 0 or less. An
  // element already asked to start is left to that request, and delayed references are left to
  // UpdateGroup.
  const auto startsNow = [g](auto& ref) {
    ref.l_Started = 0;
    if (ref.pst_Element == nullptr || (ref.pst_Element->ul_Flags & CFX_Cul_StartRequested) != 0 ||
        !(ref.f_Delay <= g->f_Time))
      return false;
    ref.l_Started = 1;
    return true;
  };
  for (int32_t k = 0; g->dst_ParticleRefs != nullptr && k < g->w_NbParticleRefs; ++k) {
    tdstCharacterFX_ParticleRef_& ref = g->dst_ParticleRefs[k];
    if (!startsNow(ref)) continue;
    // Speed and duration go in before the start, because ApplyParticle decides from the duration
    // whether the particle is timed.
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
    if ((ref.pst_Element->ul_Flags & CFX_Cul_Disabled) == 0)
      GAO_ModifierCharacterFX_ApplyParticle(m, ref.pst_Element, g->pst_Target);
  }
  for (int32_t k = 0; g->dst_AlphaRefs != nullptr && k < g->w_NbAlphaRefs; ++k) {
    tdstCharacterFX_AlphaRef_& ref = g->dst_AlphaRefs[k];
    if (!startsNow(ref)) continue;
    ref.pst_Element->f_Speed = g->f_Speed;
    if ((ref.pst_Element->ul_Flags & CFX_Cul_Disabled) == 0)
      GAO_ModifierCharacterFX_ApplyAlpha(m, ref.pst_Element);
  }
  for (int32_t k = 0; g->dst_BeamRefs != nullptr && k < g->w_NbBeamRefs; ++k) {
    tdstCharacterFX_BeamRef_& ref = g->dst_BeamRefs[k];
    if (!startsNow(ref)) continue;
    // Beams differ from the other kinds: each start creates a separate instance with its own
    // lifetime and speed, so one element can run several times at once.
    if ((ref.pst_Element->ul_Flags & CFX_Cul_ObjectFXFrozen) == 0)
      MDF_CharacterFX_CreateBeamInstance(m, ref.pst_Element, g->pst_Target, ref.f_Lifetime, g->f_Speed);
  }
  for (int32_t k = 0; g->dst_SoundRefs != nullptr && k < g->w_NbSoundRefs; ++k) {
    tdstCharacterFX_SoundRef_& ref = g->dst_SoundRefs[k];
    if (!startsNow(ref)) continue;
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
    if ((ref.pst_Element->ul_Flags & CFX_Cul_Disabled) == 0)
      GAO_ModifierCharacterFX_ApplySound(m, ref.pst_Element);
  }
  for (int32_t k = 0; g->dst_AfterEffectRefs != nullptr && k < g->w_NbAfterEffectRefs; ++k) {
    tdstCharacterFX_AfterEffectRef_& ref = g->dst_AfterEffectRefs[k];
    if (!startsNow(ref)) continue;
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
  }
  // The target serves the starts made above and is then dropped; a delayed beam gets whatever
  // target has been set since.
  g->pst_Target = nullptr;
  g->ul_Flags |= CFX_Cul_GroupActive | CFX_Cul_GroupPlaying;
}

void GAO_ModifierCharacterFX_UpdateGroup(MDF_CharacterFX* m, tdstCharacterFX_GroupManager_* g, float dt) {
  if (m == nullptr || g == nullptr) return;
  // Delays are compared with scaled time: at speed 2 a delay of 4 is reached after 2.
  g->f_Time += g->f_Speed * dt;
  const float time = g->f_Time;
  // A reference whose element is running counts as started; one not started whose delay has come asks
  // its element to start with the group's speed (the frame's element steps then start it).
  const auto due = [time](auto& ref, uint32_t runningBit) {
    if (ref.pst_Element == nullptr || (ref.pst_Element->ul_Flags & CFX_Cul_StartRequested) != 0) return false;
    if ((ref.pst_Element->ul_Flags & runningBit) != 0) ref.l_Started = 1;
    if (ref.l_Started != 0 || !(ref.f_Delay <= time)) return false;
    ref.l_Started = 1;
    return true;
  };
  for (int32_t k = 0; g->dst_ParticleRefs != nullptr && k < g->w_NbParticleRefs; ++k) {
    tdstCharacterFX_ParticleRef_& ref = g->dst_ParticleRefs[k];
    if (!due(ref, CFX_Cul_Timed)) continue;
    // Raises a request instead of starting the particle directly; Apply goes through the groups
    // before the elements, so the request is served in the same call.
    ref.pst_Element->ul_Flags |= CFX_Cul_StartRequested;
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
  }
  for (int32_t k = 0; g->dst_AlphaRefs != nullptr && k < g->w_NbAlphaRefs; ++k) {
    tdstCharacterFX_AlphaRef_& ref = g->dst_AlphaRefs[k];
    if (!due(ref, CFX_Cul_AlphaFading)) continue;
    ref.pst_Element->ul_Flags |= CFX_Cul_StartRequested;
    ref.pst_Element->f_Speed = g->f_Speed;
  }
  for (int32_t k = 0; g->dst_BeamRefs != nullptr && k < g->w_NbBeamRefs; ++k) {
    tdstCharacterFX_BeamRef_& ref = g->dst_BeamRefs[k];
    // A beam element has no running bit to test here, so the started mark alone prevents a second
    // instance.
    if (!due(ref, 0)) continue;
    if ((ref.pst_Element->ul_Flags & CFX_Cul_ObjectFXFrozen) == 0)
      MDF_CharacterFX_CreateBeamInstance(m, ref.pst_Element, g->pst_Target, ref.f_Lifetime, g->f_Speed);
  }
  for (int32_t k = 0; g->dst_SoundRefs != nullptr && k < g->w_NbSoundRefs; ++k) {
    tdstCharacterFX_SoundRef_& ref = g->dst_SoundRefs[k];
    if (!due(ref, CFX_Cul_Timed)) continue;
    ref.pst_Element->ul_Flags |= CFX_Cul_StartRequested;
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
  }
  for (int32_t k = 0; g->dst_AfterEffectRefs != nullptr && k < g->w_NbAfterEffectRefs; ++k) {
    tdstCharacterFX_AfterEffectRef_& ref = g->dst_AfterEffectRefs[k];
    if (!due(ref, CFX_Cul_Timed)) continue;
    ref.pst_Element->ul_Flags |= CFX_Cul_StartRequested;
    ref.pst_Element->f_Speed = g->f_Speed;
    ref.pst_Element->f_Duration = ref.f_Duration;
  }
  // The active bit ends one tail earlier than the playing bit. With a natural duration of 24,
  // active is cleared past 4 and playing past 24; Apply keeps updating the group as long as
  // playing is set.
  if (time < 0.0f || time + kGroupTail > g->f_NaturalDuration) g->ul_Flags &= ~CFX_Cul_GroupActive;
  if (time < 0.0f || time > g->f_NaturalDuration) g->ul_Flags &= ~CFX_Cul_GroupPlaying;
}

void GAO_ModifierCharacterFX_StopGroup(OBJ_tdst_GameObject_*, MDF_CharacterFX* m,
                                       tdstCharacterFX_GroupManager_* g, int32_t kill) {
  if (m == nullptr || g == nullptr) return;
  // Elements are shared by id, so stopping a group also stops an element that another group
  // started.
  g->ul_Flags &= ~(CFX_Cul_GroupActive | CFX_Cul_GroupTrigger | CFX_Cul_GroupPlaying);
  for (int32_t k = 0; g->dst_ParticleRefs != nullptr && k < g->w_NbParticleRefs; ++k) {
    tdstCharacterFX_ParticleManager_* p = g->dst_ParticleRefs[k].pst_Element;
    if (p == nullptr || p->l_GeneratorId == -1) continue;
    p->pst_Object = Resolve(p->h_Object);
    // The generator may die out by itself only if neither the caller nor the reference asks for a
    // kill.
    EndGenerator(p, kill == 0 && g->dst_ParticleRefs[k].l_KillOnStop == 0);
    p->ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
  // Alphas stop at the value they have reached; restoring the saved state is left to Reinit.
  for (int32_t k = 0; g->dst_AlphaRefs != nullptr && k < g->w_NbAlphaRefs; ++k)
    if (tdstCharacterFX_AlphaManager_* a = g->dst_AlphaRefs[k].pst_Element)
      a->ul_Flags &= ~(CFX_Cul_AlphaFading | CFX_Cul_StartRequested);
  for (int32_t k = 0; g->dst_BeamRefs != nullptr && k < g->w_NbBeamRefs; ++k) {
    tdstCharacterFX_BeamManager_* b = g->dst_BeamRefs[k].pst_Element;
    if (b == nullptr) continue;
    MDF_CharacterFX_DestroyBeamInstancesOf(m, b);
    b->ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_ObjectFXIgnored);
  }
  for (int32_t k = 0; g->dst_SoundRefs != nullptr && k < g->w_NbSoundRefs; ++k) {
    tdstCharacterFX_SoundManager_* s = g->dst_SoundRefs[k].pst_Element;
    if (s == nullptr) continue;
    s->ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
    // A stop setting of 0 lets the sound play to its end even though its group was stopped.
    if (s->pst_Playing == nullptr || s->l_StopSetting == 0) continue;
    if (s->ul_StopEventId != K_SoundEventId_None) {
      if (Audio() != nullptr)
        Audio()->SendEvent(s->ul_StopEventId, s->l_AudioType, s->pst_Playing->GetGameObject(), -1);
    } else {
      CAudioManager::StopEvent(s->pst_Playing, kStopFade);
      s->pst_Playing = nullptr;
    }
  }
  for (int32_t k = 0; g->dst_AfterEffectRefs != nullptr && k < g->w_NbAfterEffectRefs; ++k)
    if (tdstCharacterFX_AfterEffectManager_* e = g->dst_AfterEffectRefs[k].pst_Element)
      e->ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
}

void GAO_ModifierCharacterFX_StopGroupAll(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* m, int32_t kill) {
  if (m == nullptr || m->dst_Groups == nullptr) return;
  for (int32_t i = 0; i < m->l_NbGroups; ++i)
    GAO_ModifierCharacterFX_StopGroup(owner, m, &m->dst_Groups[i], kill);
}

// ---- Per-frame update and reinitialisation -----------------------------------------------------------

void MDF_CharacterFX::Apply(GEO_tdst_Object_*) {
  // While paused, nothing advances: requests and triggers stay set and are served after the pause.
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  const float dt = GAO_GetDT(pst_GO);
  for (int32_t i = 0; dst_Groups != nullptr && i < l_NbGroups; ++i) {
    tdstCharacterFX_GroupManager_& g = dst_Groups[i];
    // A triggered group is started and not updated in the same call, so its time stays 0 until the
    // next one. The trigger is used up even when the group is disabled. The other branch takes
    // groups that are playing and not disabled.
    if ((g.ul_Flags & CFX_Cul_GroupTrigger) != 0) {
      g.ul_Flags &= ~CFX_Cul_GroupTrigger;
      if ((g.ul_Flags & CFX_Cul_GroupDisabled) == 0) GAO_ModifierCharacterFX_ApplyGroup(this, &g);
    } else if ((g.ul_Flags & (CFX_Cul_GroupDisabled | CFX_Cul_GroupPlaying)) == CFX_Cul_GroupPlaying) {
      GAO_ModifierCharacterFX_UpdateGroup(this, &g, dt);
    }
  }
  for (int32_t i = 0; dst_Particles != nullptr && i < l_NbParticles; ++i) {
    tdstCharacterFX_ParticleManager_& p = dst_Particles[i];
    // Resolved anew on each call because the object behind the handle may have changed or gone.
    p.pst_Object = Resolve(p.h_Object);
    if ((p.ul_Flags & CFX_Cul_StartRequested) != 0) {
      // A disabled element loses its request here, so enabling it later does not start it
      // belatedly.
      p.ul_Flags &= ~CFX_Cul_StartRequested;
      if ((p.ul_Flags & CFX_Cul_Disabled) == 0) GAO_ModifierCharacterFX_ApplyParticle(this, &p, nullptr);
    } else if ((p.ul_Flags & (CFX_Cul_Disabled | CFX_Cul_Timed)) == CFX_Cul_Timed) {
      p.f_Elapsed += p.f_Speed * dt;
      // When the time is up, the generator is allowed to die out, so particles already in the air
      // can finish if the buffers permit it.
      if (p.f_Elapsed >= p.f_Duration && p.l_GeneratorId != -1) {
        EndGenerator(&p, true);
        p.ul_Flags &= ~CFX_Cul_Timed;
      }
    }
  }
  for (int32_t i = 0; dst_Alphas != nullptr && i < l_NbAlphas; ++i) {
    tdstCharacterFX_AlphaManager_& a = dst_Alphas[i];
    if ((a.ul_Flags & CFX_Cul_StartRequested) != 0) {
      a.ul_Flags &= ~CFX_Cul_StartRequested;
      if ((a.ul_Flags & CFX_Cul_Disabled) == 0) GAO_ModifierCharacterFX_ApplyAlpha(this, &a);
    } else if ((a.ul_Flags & (CFX_Cul_Disabled | CFX_Cul_AlphaFading)) == CFX_Cul_AlphaFading) {
      GAO_ModifierCharacterFX_UpdateAlpha(this, &a, dt);
    }
  }
  MDF_CharacterFX_UpdateAllBeams(this);
  for (int32_t i = 0; dst_Sounds != nullptr && i < l_NbSounds; ++i) {
    tdstCharacterFX_SoundManager_& s = dst_Sounds[i];
    if ((s.ul_Flags & CFX_Cul_StartRequested) != 0) {
      s.ul_Flags &= ~CFX_Cul_StartRequested;
      if ((s.ul_Flags & CFX_Cul_Disabled) == 0) GAO_ModifierCharacterFX_ApplySound(this, &s);
    } else if ((s.ul_Flags & (CFX_Cul_Disabled | CFX_Cul_Timed)) == CFX_Cul_Timed) {
      GAO_ModifierCharacterFX_UpdateSound(this, &s, dt);
    }
  }
  // After-effects are not started here; their requests raised by the groups last until this point
  // of the same call.
  for (int32_t i = 0; dst_AfterEffects != nullptr && i < l_NbAfterEffects; ++i)
    dst_AfterEffects[i].ul_Flags &= ~CFX_Cul_StartRequested;
}

void MDF_CharacterFX::Reinit() {
  for (int32_t i = 0; dst_Particles != nullptr && i < l_NbParticles; ++i) {
    tdstCharacterFX_ParticleManager_& p = dst_Particles[i];
    p.pst_Object = Resolve(p.h_Object);
    if ((p.ul_Flags & CFX_Cul_Timed) != 0) EndGenerator(&p, true);
    p.f_Duration = 0.0f;
    p.ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
  for (int32_t i = 0; dst_Alphas != nullptr && i < l_NbAlphas; ++i) {
    tdstCharacterFX_AlphaManager_& a = dst_Alphas[i];
    a.ul_Flags &= ~(CFX_Cul_AlphaFading | CFX_Cul_StartRequested);
    MAT_tdst_MTLevel_* l = LevelOf(this, &a);
    // Levels that no alpha has changed through ApplyAlpha have nothing saved and are left alone.
    if (l == nullptr || (a.ul_Flags & CFX_Cul_AlphaSaved) == 0) continue;
    if ((a.ul_Flags & CFX_Cul_AlphaDriveByte) != 0) SetAlphaByte(l, a.l_SavedAlpha);
    if ((a.ul_Flags & CFX_Cul_AlphaDriveField) != 0) SetAlphaField(l, a.l_SavedField);
    // Puts back the hidden bit alone; the level's other flags may have been changed by others
    // meanwhile.
    l->ul_Flags = (l->ul_Flags & ~kLevelHidden) | (a.ul_SavedHidden & kLevelHidden);
  }
  MDF_CharacterFX_ReinitBeams(this);
  for (int32_t i = 0; dst_Sounds != nullptr && i < l_NbSounds; ++i) {
    dst_Sounds[i].f_Duration = 0.0f;
    dst_Sounds[i].ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
    // The sound is let go, not stopped; clearing the pointer keeps later stops from acting on it.
    dst_Sounds[i].pst_Playing = nullptr;
  }
  for (int32_t i = 0; dst_AfterEffects != nullptr && i < l_NbAfterEffects; ++i) {
    dst_AfterEffects[i].f_Duration = 0.0f;
    dst_AfterEffects[i].ul_Flags &= ~(CFX_Cul_Timed | CFX_Cul_StartRequested);
  }
}
