// The animation mixer: slots, frequencies, coefficients, the play calls and the reference matrix that
// keeps root motion continuous.
#include "engine/anim/AMIXanimix.h"

#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"

namespace {

// The event player's globals and the frame step that a play call changes, restored on return.
struct SavedContext {
  // The member initialisers take the snapshot when a local is declared, so it must be declared
  // before the first global is changed. The destructor then restores on each return path, and
  // nested calls each undo their own changes. The two magic-box accumulator pointers are not
  // covered here; PlayAnimixMagicBox resets them itself.
  OBJ_tdst_GameObject_* owner = EVE_gpst_OwnerGAO;
  OBJ_tdst_GameObject_* current = EVE_gpst_CurrentGAO;
  EVE_tdst_Data_* data = EVE_gpst_CurrentData;
  EVE_tdst_ListTracks_* list = EVE_gpst_CurrentListTracks;
  MATH_tdst_Matrix_* ref = EVE_gpst_CurrentRefMatrix;
  int32_t mirrored = EVE_gb_PlayMirrored;
  int32_t canFlash = EVE_gb_CanFlash;
  int32_t notMax = EVE_gb_CurrentAnimixSlotNotMAX;
  float step = GetStep();
  ~SavedContext() {
    EVE_gpst_OwnerGAO = owner;
    EVE_gpst_CurrentGAO = current;
    EVE_gpst_CurrentData = data;
    EVE_gpst_CurrentListTracks = list;
    EVE_gpst_CurrentRefMatrix = ref;
    EVE_gb_PlayMirrored = mirrored;
    EVE_gb_CanFlash = canFlash;
    EVE_gb_CurrentAnimixSlotNotMAX = notMax;
    SetStep(step);
  }
  // Without a clock the step reads as 0 and SetStep does nothing.
  static float GetStep() {
    const CTimeManager* clock = CTimeManager::GetInstance();
    return clock != nullptr ? clock->GetDT() : 0.0f;
  }
  static void SetStep(float dt) {
    if (CTimeManager* clock = CTimeManager::GetInstance()) clock->SetDT(dt);
  }
};

// Saves nothing, so the caller needs a SavedContext first. The reference matrix is not set here
// either; it has to be chosen before playing.
void PointAt(AMIX_cl_Slot* slot, OBJ_tdst_GameObject_* object) {
  EVE_gpst_OwnerGAO = object;
  EVE_gpst_CurrentGAO = object;
  EVE_gpst_CurrentData = &slot->st_Data;
  EVE_gpst_CurrentListTracks = slot->st_Data.pst_ListTracks;
}

float TrackTime(EVE_tdst_Data_* data, int32_t index) {
  float t = 0.0f;
  EVE_GetTracksTime(data, index, &t, nullptr);
  return t;
}

// The hook is optional and the result may be null; PlayAnimixMagicBox then uses an identity
// matrix.
MATH_tdst_Matrix_* FlashMatrix(OBJ_tdst_GameObject_* object) {
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  return h.pfnp_GetFlashMatrix != nullptr ? h.pfnp_GetFlashMatrix(object) : nullptr;
}

// Bones-only mode: the step that brings track 0 back to the time of track 2 (track 1 with at most two
// tracks), zeroed below 0.001.
float BonesOnlyStep(AMIX_cl_Slot* slot, ANI_tdst_Anim_* anim, float step) {
  // The carried or passed time just decides whether to realign; once non-zero, it is replaced by
  // the distance between the tracks. Track 0 at 0.5 and track 2 at 0.4 give 0.1, while the reverse
  // gives a negative distance and therefore 0. Blend flag 0x04 suppresses the step.
  if ((anim->uc_MagicBoxState & ANI_C_MagicBox_CarriedTime) != 0) step = anim->f_CarriedTime;
  if ((anim->uc_BlendFlags & 0x04) != 0) step = 0.0f;
  if (step != 0.0f) {
    const EVE_tdst_ListTracks_* list = slot->st_Data.pst_ListTracks;
    const int32_t other = list != nullptr && list->uw_NumTracks > 2 ? 2 : 1;
    step = TrackTime(&slot->st_Data, 0) - TrackTime(&slot->st_Data, other);
    if (step < 0.001f) step = 0.0f;
  }
  return step;
}

// Called after the bones have played. The magic-box calls read the carried time without clearing
// it, so clearing it earlier would make the two halves of a frame use different steps.
void ConsumeCarriedTime(ANI_tdst_Anim_* anim) {
  anim->uc_MagicBoxState = static_cast<uint8_t>(anim->uc_MagicBoxState & ~ANI_C_MagicBox_CarriedTime);
  anim->f_CarriedTime = 0.0f;
}

// A bone's local transform as the mixer averages it: rotation and translation.
struct QuatTransform {
  // Rotation is held as a quaternion because averaging matrix entries does not in general give a
  // rotation.
  MATH_tdst_Quaternion_ q;
  MATH_tdst_Vector_ t;
};

// Returns a live pointer into the bone's hierarchy, or null when the bone has none; callers skip
// such bones.
MATH_tdst_Matrix_* LocalMatrix(OBJ_tdst_GameObject_* bone) {
  if (bone == nullptr || bone->pst_Base == nullptr || bone->pst_Base->pst_Hierarchy == nullptr ||
      (bone->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0)
    return nullptr;
  return &bone->pst_Base->pst_Hierarchy->st_LocalMatrix;
}

// The smallest of the skeleton table length, the gizmo count and ANI_C_MaxBones; the last keeps
// indices inside the fixed pose arrays of PlayAnimix. An object without gizmos counts 0 bones, so
// nothing is mixed.
uint32_t BoneCount(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton) {
  if (skeleton == nullptr || skeleton->pst_AllObjects == nullptr || skeleton->pst_AllObjects->base == nullptr)
    return 0;
  uint32_t n = static_cast<uint32_t>(skeleton->pst_AllObjects->next - skeleton->pst_AllObjects->base);
  const OBJ_tdst_GizmoSet_* g = object->pst_Base != nullptr ? object->pst_Base->pst_AddMatrix : nullptr;
  const uint32_t gizmos = g != nullptr && g->l_NbGizmos > 0 ? static_cast<uint32_t>(g->l_NbGizmos) : 0;
  if (n > gizmos) n = gizmos;
  return n < ANI_C_MaxBones ? n : ANI_C_MaxBones;
}

// The index must be below BoneCount, as the table is not checked here. A hole in the table becomes
// null.
OBJ_tdst_GameObject_* Bone(OBJ_tdst_Group_* skeleton, uint32_t i) {
  void* p = skeleton->pst_AllObjects->base[i].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

void ReadPose(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton, QuatTransform* pose, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    const MATH_tdst_Matrix_* m = LocalMatrix(Bone(skeleton, i));
    // The entry of such a bone is left unset; WritePose skips the same bone, so the value never
    // reaches a matrix.
    if (m == nullptr) continue;
    MATH_ConvertMatrixToQuaternion(&pose[i].q, m);
    pose[i].t = m->T;
  }
  (void)object;
}

void WritePose(OBJ_tdst_Group_* skeleton, const QuatTransform* pose, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    MATH_tdst_Matrix_* m = LocalMatrix(Bone(skeleton, i));
    if (m == nullptr) continue;
    MATH_ConvertQuaternionToMatrix(m, &pose[i].q);
    m->T = pose[i].t;
  }
}

// x is the weight of b: at 0 or less a stays as it is, at 1 or more b is copied. The inputs are
// copied first because the result is written over a.
void MixPose(QuatTransform* a, const QuatTransform* b, uint32_t n, float x) {
  if (x <= 0.0f) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (x >= 1.0f) {
      a[i] = b[i];
      continue;
    }
    MATH_tdst_Quaternion_ other = b[i].q;
    const MATH_tdst_Quaternion_ from = a[i].q;
    MATH_QuaternionBlend(&a[i].q, &from, &other, x, true);
    const MATH_tdst_Vector_ t = a[i].t;
    MATH_BlendVector(&a[i].t, &t, &b[i].t, x);
  }
}

}  // namespace

// ---- Slots --------------------------------------------------------------------------------------------

void AMIX_cl_Slot::SetTrackList(EVE_tdst_ListTracks_* list) {
  if (list != nullptr) {
    EVE_InitData(&st_Data, list);
    for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
      EVE_tdst_Track_* t = &list->pst_AllTracks[k];
      // These flags, and the flash flag below, are written into the list itself and are seen by
      // whoever else plays it. The running flags in pst_ListParam belong to this slot's data.
      t->uw_Flags |= EVE_C_Track_RunningInit | EVE_C_Track_Loop;
      if (st_Data.pst_ListParam != nullptr && k < st_Data.uw_NumParams)
        st_Data.pst_ListParam[k].uw_Flags |= EVE_C_Params_Running;
    }
    if (list->uw_NumTracks > 0 && list->pst_AllTracks[0].pst_AllEvents != nullptr &&
        list->pst_AllTracks[0].uw_NumEvents > 0)
      list->pst_AllTracks[0].pst_AllEvents[0].w_Flags |= EVE_C_EventFlag_Flash;
  } else {
    st_Data.pst_ListTracks = nullptr;
  }
  uw_NumFrames = EVE_GetTrackNumFrames(list, 0);
  f_TimeWeight = 0.0f;
  // Time weight and end state describe the previous list, so they must not survive the change.
  // Other flags, such as the one giving the slot count, are kept.
  uw_Flags = static_cast<uint16_t>(uw_Flags & ~(AMIX_C_Slot_Resync | AMIX_C_Slot_AtEnd));
}

void AMIX_cl_Slot::Duplicate(const AMIX_cl_Slot& other) {
  uw_Flags = other.uw_Flags;
  uw_NumFrames = other.uw_NumFrames;
  f_Frequency = other.f_Frequency;
  f_Coeff = other.f_Coeff;
  f_TimeWeight = other.f_TimeWeight;
  // SetTrackList clears two flags and zeroes the time weight, so both are put back afterwards. The
  // list's instance count is not raised here; InitSlots does that.
  const uint16_t flags = uw_Flags;
  SetTrackList(other.st_Data.pst_ListTracks);
  uw_Flags = flags;
  f_TimeWeight = other.f_TimeWeight;
}

// The phase is a fraction of the slot's cycle, which lets slots of different lengths be aligned:
// phase 0.5 of 90 frames gives track time 0.75.
void AMIX_cl_Slot::SetTracksTime(float phase) {
  EVE_SetTracksTime(&st_Data, phase * static_cast<float>(uw_NumFrames) / 60.0f);
  uw_Flags = static_cast<uint16_t>(uw_Flags & ~AMIX_C_Slot_Resync);
}

float AMIX_cl_Slot::GetTime() { return TrackTime(&st_Data, 0); }

// t goes in as the frame step and comes back as what was left after a track end, or 0 when none
// ended. At frequency 30 a step of 0.02 advances the tracks by 0.01. A pending frequency evaluates
// the tracks without advancing them. The caller must have set the reference matrix.
int32_t AMIX_cl_Slot::Play(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* anim,
                           float* t) {
  SavedContext saved;
  PointAt(this, object);
  const float step = part != nullptr && part->uc_PendingFrequency != 0 ? 0.0f : *t * f_Frequency / 60.0f;
  SavedContext::SetStep(step);
  EVE_gb_PlayMirrored = (anim->uw_Flag & ANI_C_AnimFlag_Mirrored) != 0 ? 1 : 0;
  float left = 0.0f;
  const int32_t ended = EVE_b_RunAllTracks(&st_Data, &left);
  *t = ended != 0 ? left : 0.0f;
  return ended;
}

// Plays the pose half of a frame whose root half belongs to PlayMagicBox. Tracks 0 and 1 are
// stopped for the call, since running them here would advance the root a second time.
void AMIX_cl_Slot::PlayBones(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part, ANI_tdst_Anim_* anim,
                             int32_t bonesOnly, float t) {
  EVE_tdst_ListTracks_* list = st_Data.pst_ListTracks;
  if (list == nullptr || st_Data.pst_ListParam == nullptr) return;
  SavedContext saved;
  PointAt(this, object);
  // The magic-box tracks must not move the object.
  const uint32_t kept = list->uw_NumTracks < 4 ? list->uw_NumTracks : 4;
  uint16_t bits[4] = {};
  // The running bits of up to four tracks are remembered, because track 3 may be stopped below as
  // well.
  for (uint32_t k = 0; k < kept && k < st_Data.uw_NumParams; ++k) {
    bits[k] = st_Data.pst_ListParam[k].uw_Flags & EVE_C_Params_Running;
    if (k < 2) st_Data.pst_ListParam[k].uw_Flags &= ~EVE_C_Params_Running;
  }
  // With blend bit 0x04 set and 0x08 clear, track 3 is held back while track 0 is more than 0.001
  // behind track 2.
  if (bonesOnly != 0 && (anim->uc_BlendFlags & 0x0C) == 0x04 && kept == 4) {
    const int32_t other = list->uw_NumTracks > 2 ? 2 : 1;
    if (TrackTime(&st_Data, 0) + 0.001f < TrackTime(&st_Data, other))
      st_Data.pst_ListParam[3].uw_Flags &= ~EVE_C_Params_Running;
  }
  EVE_gb_CanFlash = 0;
  EVE_gb_PlayMirrored = (anim->uw_Flag & ANI_C_AnimFlag_Mirrored) != 0 ? 1 : 0;
  float remaining = t;
  // Bones-only mode plays again what a track end left over; bounded so that tracks of zero length end.
  for (int32_t pass = 0; pass < 8; ++pass) {
    float step = remaining * f_Frequency / 60.0f;
    if (bonesOnly == 0 && part != nullptr && part->uc_PendingFrequency != 0) step = 0.0f;
    SavedContext::SetStep(step);
    float left = 0.0f;
    const int32_t ended = EVE_b_RunAllTracks(&st_Data, &left);
    // A full play takes one pass. The zero-frequency test also protects the division below.
    if (bonesOnly == 0 || ended == 0 || left == 0.0f || f_Frequency == 0.0f) break;
    // Undoes the frequency scaling, since the next pass applies it again: 0.1 left at frequency 30
    // becomes 0.2, which yields a step of 0.1.
    remaining = 60.0f * left / f_Frequency;
  }
  // Puts back just the running bit, so other flags changed during playback are kept.
  for (uint32_t k = 0; k < kept && k < st_Data.uw_NumParams; ++k)
    st_Data.pst_ListParam[k].uw_Flags =
        static_cast<uint16_t>((st_Data.pst_ListParam[k].uw_Flags & ~EVE_C_Params_Running) | bits[k]);
}

int32_t AMIX_cl_Slot::PlayMagicBox(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_*,
                                   ANI_tdst_Anim_* anim, float* t) {
  EVE_tdst_ListTracks_* list = st_Data.pst_ListTracks;
  if (list == nullptr || st_Data.pst_ListParam == nullptr || list->uw_NumTracks == 0) {
    *t = 0.0f;
    return 0;
  }
  SavedContext saved;
  PointAt(this, object);
  const uint16_t count = list->uw_NumTracks;
  // The list is shortened for the call so that the player stops after the root tracks, one or two
  // of them. The count lives in the list itself and must be restored before anything else uses it,
  // so no return may be added in between.
  list->uw_NumTracks = count > 1 && list->pst_AllTracks[1].IsMagicBoxGizmo() ? 2 : 1;
  SavedContext::SetStep(*t * f_Frequency / 60.0f);
  EVE_gb_PlayMirrored = (anim->uw_Flag & ANI_C_AnimFlag_Mirrored) != 0 ? 1 : 0;
  float left = 0.0f;
  const int32_t ended = EVE_b_RunAllTracks(&st_Data, &left);
  list->uw_NumTracks = count;
  *t = ended != 0 ? left : 0.0f;
  return ended;
}

// Evaluates the root tracks with a zero step against an identity reference, which leaves the
// animation's own root transform in the object's magic-box matrix. That matrix is overwritten, so
// the caller has to save it, as RecomputeRefMatrix does.
void AMIX_cl_Slot::ComputeAbsoluteMagicBoxMatrix(OBJ_tdst_GameObject_* object, ANI_tdst_Anim_* anim) {
  MATH_tdst_Matrix_ identity;
  MATH_SetIdentityMatrix(&identity);
  SavedContext saved;
  EVE_gpst_CurrentRefMatrix = &identity;
  MATH_ClearScale(OBJ_pst_GetMagicBoxMatrix(object));
  EVE_gb_CanFlash = 0;
  // Played outside the world's event pass, so that the tracks do not recompute the references again.
  int32_t* running = ANI_gst_ShellHooks().pb_EventTracksRunning;
  const int32_t wasRunning = running != nullptr ? *running : 0;
  if (running != nullptr) *running = 0;
  float t = 0.0f;
  PlayMagicBox(object, nullptr, anim, &t);
  // This flag is outside SavedContext and has to be restored by hand.
  if (running != nullptr) *running = wasRunning;
}

// ---- The mixer ----------------------------------------------------------------------------------------

uint32_t AMIX_cl_Animix::GetNumberOfSlots() const {
  // The flag on slot 0 states how large the slot array is. It must match the allocation, because
  // the loops over the slots take their bound from it or from AMIX_C_MaxSlots.
  if (mpo_Slots == nullptr) return 0;
  return (mpo_Slots[0].uw_Flags & AMIX_C_Slot_EightSlots) != 0 ? AMIX_C_MaxSlots : 1;
}

bool AMIX_cl_Animix::HasAnimix() const {
  return mpo_Slots != nullptr && (mpo_Slots[0].uw_Flags & AMIX_C_Slot_EightSlots) != 0;
}

// Tells whether a slot besides 0 has something to play, which makes Play take the mixing path.
// Coefficients are not looked at, so an active slot of weight 0 counts too.
bool AMIX_cl_Animix::HasAnimixSet() const {
  const uint32_t n = GetNumberOfSlots();
  for (uint32_t i = 1; i < n; ++i)
    if (mpo_Slots[i].IsActive()) return true;
  return false;
}

void AMIX_cl_Animix::SetFrequency(float f) {
  if (f == mf_Frequency) return;
  mf_Frequency = f;
  UpdateFrequencies();
}

float AMIX_cl_Animix::GetFrequency(uint32_t i) const {
  // The index one past the last slot asks for the mixer's own frequency; other indexes out of
  // range give 0.
  if (i == AMIX_C_MaxSlots) return mf_Frequency;
  return i < GetNumberOfSlots() ? mpo_Slots[i].f_Frequency : 0.0f;
}

void AMIX_cl_Animix::UpdateFrequencies() {
  if (mpo_Slots == nullptr) return;
  if (!HasAnimix()) {
    mpo_Slots[0].f_Frequency = mf_Frequency;
    return;
  }
  // All mixed slots finish their cycle together, in the coefficient-weighted mean of their lengths.
  float sum = 0.0f;
  for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
    const AMIX_cl_Slot& s = mpo_Slots[i];
    if (s.IsActive() && s.f_Coeff != 0.0f && s.uw_NumFrames != 0)
      sum += static_cast<float>(s.uw_NumFrames) * s.f_Coeff;
  }
  // Example at frequency 60 with two slots of weight 0.5 and 30 and 60 frames: the sum is 45, g is
  // 1.333, and the slots get 40 and 80. Both cycles then last 0.75. With no weighted length the
  // frequencies become 0.
  const float g = sum != 0.0f && mf_Frequency != 0.0f ? mf_Frequency / sum : 0.0f;
  for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    s.f_Frequency = s.IsActive() ? g * static_cast<float>(s.uw_NumFrames) : 0.0f;
  }
}

// Counts one more user on each slot's list, so a second call for the same slots would count them
// twice. Frequencies are recomputed only if the mixer was not at its default.
void AMIX_cl_Animix::InitSlots() {
  const uint32_t n = GetNumberOfSlots();
  for (uint32_t i = 0; i < n; ++i)
    if (EVE_tdst_ListTracks_* l = mpo_Slots[i].st_Data.pst_ListTracks) ++l->ul_NbOfInstances;
  if (mf_Frequency != AMIX_Cf_DefaultFrequency) {
    mf_Frequency = AMIX_Cf_DefaultFrequency;
    UpdateFrequencies();
  }
}

// Duplicate copies slot frequencies along with the rest, so no update follows. The smaller slot
// count bounds the copy.
void AMIX_cl_Animix::DuplicateSlots(const AMIX_cl_Animix& other) {
  mf_Frequency = other.mf_Frequency;
  const uint32_t n =
      GetNumberOfSlots() < other.GetNumberOfSlots() ? GetNumberOfSlots() : other.GetNumberOfSlots();
  for (uint32_t i = 0; i < n; ++i) mpo_Slots[i].Duplicate(other.mpo_Slots[i]);
}

void AMIX_cl_Animix::SetTrackLists(OBJ_tdst_GameObject_*, EVE_tdst_ListTracks_* const lists[AMIX_C_MaxSlots],
                                   int32_t newAction, int32_t sameItem, int32_t onlyIfChanged) {
  const uint32_t n = GetNumberOfSlots();
  // With onlyIfChanged set, one differing list is enough to reload the slots, while identical
  // lists go on playing from where they are.
  bool changed = onlyIfChanged == 0;
  for (uint32_t i = 0; i < n && !changed; ++i) changed = mpo_Slots[i].st_Data.pst_ListTracks != lists[i];
  if (changed) {
    for (uint32_t i = 0; i < n; ++i) mpo_Slots[i].SetTrackList(lists[i]);
    // Reloading zeroed the time weights, so mixing falls back to the coefficients.
    mpo_Slots[0].uw_Flags = static_cast<uint16_t>(mpo_Slots[0].uw_Flags & ~AMIX_C_Slot_TimeWeights);
  }
  if (sameItem == 0 && n > 1) {
    for (uint32_t i = 1; i < n; ++i) {
      AMIX_cl_Slot& s = mpo_Slots[i];
      // A new action drops KeepCoeff unless KeepKeepCoeff guards it, and a slot without KeepCoeff
      // loses its weight. Slot 0 then takes over the freed share.
      if (newAction != 0 && (s.uw_Flags & AMIX_C_Slot_KeepKeepCoeff) == 0)
        s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_KeepCoeff);
      if ((s.uw_Flags & AMIX_C_Slot_KeepCoeff) == 0) s.f_Coeff = 0.0f;
    }
    NormalizeFirstSlotCoeff();
  }
  // Runs last, as the frequencies depend on both the list lengths and the coefficients.
  UpdateFrequencies();
}

// Gives slot 0 what the other active slots leave of 1 and marks the heaviest slot by clearing its
// NotHeaviest flag. Weights 0.3 and 0.5 leave 0.2, and the slot with 0.5 is the heaviest.
void AMIX_cl_Animix::NormalizeFirstSlotCoeff() {
  const uint32_t n = GetNumberOfSlots();
  if (n == 0) return;
  float sum = 0.0f, heaviest = 0.0f;
  uint32_t heavy = 0;
  for (uint32_t i = 1; i < n; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (!s.IsActive()) continue;
    s.uw_Flags |= AMIX_C_Slot_NotHeaviest;
    sum += s.f_Coeff;
    if (s.f_Coeff > heaviest) {
      heaviest = s.f_Coeff;
      heavy = i;
    }
  }
  AMIX_cl_Slot& first = mpo_Slots[0];
  // May fall below 0 when the others exceed 1: 0.7 and 0.6 give -0.3. The negative value is kept
  // here and raised to 0 by the mixed play calls.
  first.f_Coeff = 1.0f - sum;
  // Slot 0 wins ties with the largest other.
  if (heavy == 0 || first.f_Coeff >= heaviest) {
    first.uw_Flags = static_cast<uint16_t>(first.uw_Flags & ~AMIX_C_Slot_NotHeaviest);
  } else {
    first.uw_Flags |= AMIX_C_Slot_NotHeaviest;
    mpo_Slots[heavy].uw_Flags = static_cast<uint16_t>(mpo_Slots[heavy].uw_Flags & ~AMIX_C_Slot_NotHeaviest);
  }
  // Slot 0 has weight again but its tracks may have drifted apart, so they are all set to the time
  // of its track 0, or to the end if the cycle is held there.
  if (first.f_Coeff != 0.0f && first.IsActive() && first.uw_NumFrames != 0 &&
      (first.uw_Flags & AMIX_C_Slot_Resync) != 0) {
    if ((first.uw_Flags & AMIX_C_Slot_AtEnd) != 0)
      EVE_SetEndOfTracks(&first.st_Data);
    else
      EVE_SetTracksTime(&first.st_Data, first.GetTime());
    first.uw_Flags = static_cast<uint16_t>(first.uw_Flags & ~AMIX_C_Slot_Resync);
  }
}

// A weight given to slot 0 does not last, because normalising replaces it with the remainder.
void AMIX_cl_Animix::SetCoeff(uint32_t slot, float c, OBJ_tdst_GameObject_*) {
  if (slot >= GetNumberOfSlots()) return;
  AMIX_cl_Slot& s = mpo_Slots[slot];
  if (c == s.f_Coeff) return;
  AMIX_cl_Slot& first = mpo_Slots[0];
  // A slot that sat out rejoins at slot 0's place in the cycle. Slot 0 at 0.25 of 30 frames is at
  // phase 0.5, so a 90-frame slot starts at 0.75; without this it would blend in out of step.
  if (c != 0.0f && (s.uw_Flags & AMIX_C_Slot_Resync) != 0 && s.IsActive() && first.uw_NumFrames != 0) {
    if ((first.uw_Flags & AMIX_C_Slot_AtEnd) != 0)
      EVE_SetEndOfTracks(&s.st_Data);
    else
      s.SetTracksTime(60.0f * first.GetTime() / static_cast<float>(first.uw_NumFrames));
    s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_Resync);
  }
  s.f_Coeff = c;
  // Must precede the frequency update, which weights the lengths with slot 0's new coefficient.
  NormalizeFirstSlotCoeff();
  UpdateFrequencies();
}

void AMIX_cl_Animix::ResetAllCoeffs() {
  const uint32_t n = GetNumberOfSlots();
  if (n == 0) return;
  AMIX_cl_Slot& first = mpo_Slots[0];
  first.f_Coeff = 1.0f;
  first.uw_Flags =
      static_cast<uint16_t>(first.uw_Flags & ~(AMIX_C_Slot_NotHeaviest | AMIX_C_Slot_TimeWeights));
  // Other slots keep their old frequency, which has no effect while their coefficient is 0.
  first.f_Frequency = mf_Frequency;
  for (uint32_t i = 1; i < n; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    s.f_Coeff = 0.0f;
    s.uw_Flags = static_cast<uint16_t>((s.uw_Flags & ~(AMIX_C_Slot_KeepCoeff | AMIX_C_Slot_KeepKeepCoeff)) |
                                       AMIX_C_Slot_NotHeaviest);
  }
}

// Spreads an accumulated time over the active slots by weight: 10 at coefficient 0.3 gives 3. Zero
// or negative input changes nothing, and the flag that makes the weights count is not set here.
void AMIX_cl_Animix::AdjustTimeAccum(float t) {
  if (t <= 0.0f) return;
  const uint32_t n = GetNumberOfSlots();
  for (uint32_t i = 0; i < n; ++i)
    if (mpo_Slots[i].IsActive()) mpo_Slots[i].f_TimeWeight = t * mpo_Slots[i].f_Coeff;
}

// t is a time on slot 0. Other slots get the same share of their own length: 0.25 of 30 frames
// becomes 0.75 of 90. If slot 0 has no frames, t is used unscaled.
void AMIX_cl_Animix::SetTracksTime(float t) {
  const uint32_t n = GetNumberOfSlots();
  if (n == 0) return;
  AMIX_cl_Slot& first = mpo_Slots[0];
  if (first.uw_NumFrames != 0) EVE_SetTracksTime(&first.st_Data, t);
  for (uint32_t i = 1; i < n; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (!s.IsActive()) continue;
    const float u = first.uw_NumFrames != 0
                        ? t / static_cast<float>(first.uw_NumFrames) * static_cast<float>(s.uw_NumFrames)
                        : t;
    EVE_SetTracksTime(&s.st_Data, u);
    s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_Resync);
  }
}

void AMIX_cl_Animix::SetEndOfTracks() {
  const uint32_t n = GetNumberOfSlots();
  for (uint32_t i = 0; i < n; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (!s.IsActive()) continue;
    EVE_SetEndOfTracks(&s.st_Data);
    s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_Resync);
  }
}

void AMIX_cl_Animix::FreeSlots(int32_t deleteLists) {
  if (mpo_Slots == nullptr) return;
  // Read before the array is freed, since the count comes from slot 0's flags.
  const uint32_t n = GetNumberOfSlots();
  for (uint32_t i = 0; i < n; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (deleteLists != 0 && s.st_Data.pst_ListTracks != nullptr)
      EVE_DeleteListTracks(s.st_Data.pst_ListTracks);
    s.st_Data.pst_ListTracks = nullptr;
    _MEM_Free(s.st_Data.pst_ListParam);
    s.st_Data.pst_ListParam = nullptr;
  }
  _MEM_Free(mpo_Slots);
  mpo_Slots = nullptr;
}

int32_t AMIX_cl_Animix::Play(st_PlayParams* params) {
  ANI_st_GameObjectAnim_* part = params->pst_GOAnim;
  // With nothing to play the step counts as used up, so the caller sees neither an end nor
  // left-over time.
  if (part == nullptr || part->pst_Skeleton == nullptr || mpo_Slots == nullptr || !mpo_Slots[0].IsActive()) {
    params->f_Time = 0.0f;
    return 0;
  }
  if (HasAnimixSet()) return PlayAnimix(params);
  ANI_tdst_Anim_* anim = params->pst_Anim;
  AMIX_cl_Slot& first = mpo_Slots[0];
  SavedContext saved;
  // Slot 0 plays alone here and therefore counts as the heaviest.
  EVE_gb_CurrentAnimixSlotNotMAX = 0;
  // The bones-only path uses the animation's own reference instead of the flash matrix, consumes
  // the carried time and never reports an end.
  if (params->b_BonesOnly != 0) {
    const float step = BonesOnlyStep(&first, anim, params->f_Time);
    EVE_gpst_CurrentRefMatrix = &anim->st_Ref;
    first.PlayBones(params->pst_GO, part, anim, 1, step);
    ConsumeCarriedTime(anim);
    params->f_Time = 0.0f;
    return 0;
  }
  EVE_gpst_CurrentRefMatrix = FlashMatrix(params->pst_GO);
  return first.Play(params->pst_GO, part, anim, &params->f_Time);
}

// Mixes in two stages: first the root motion of the slots, unless just the bones are wanted, then
// the pose of each weighted slot. The slots write to the same bones one after another, so each
// pose is read back before the next slot plays and the average is written at the end.
int32_t AMIX_cl_Animix::PlayAnimix(st_PlayParams* params) {
  ANI_tdst_Anim_* anim = params->pst_Anim;
  OBJ_tdst_GameObject_* object = params->pst_GO;
  AMIX_cl_Slot& first = mpo_Slots[0];
  if (first.f_Coeff < 0.0f) first.f_Coeff = 0.0f;
  int32_t ended = 0;
  const bool perSlot = (first.uw_Flags & AMIX_C_Slot_TimeWeights) != 0;
  MATH_tdst_Matrix_ matrices[AMIX_C_MaxSlots];
  MATH_tdst_Matrix_* box = OBJ_pst_GetMagicBoxMatrix(object);
  MATH_tdst_Matrix_ keptBox;
  if (box != nullptr) keptBox = *box;
  float left = params->f_Time;
  if (params->b_BonesOnly == 0) {
    // The root pass works on a copy because it overwrites f_Time with the left-over, and the bone
    // loop still needs the original step.
    st_PlayParams mb = *params;
    ended = PlayAnimixMagicBox(&mb, perSlot ? matrices : nullptr);
    left = mb.f_Time;
  }
  SavedContext saved;
  EVE_gpst_CurrentRefMatrix = params->b_BonesOnly != 0 ? &anim->st_Ref : FlashMatrix(object);
  OBJ_tdst_Group_* skeleton = params->pst_GOAnim->pst_Skeleton;
  const uint32_t bones = BoneCount(object, skeleton);
  QuatTransform a[ANI_C_MaxBones], b[ANI_C_MaxBones];
  float sum = 0.0f;
  bool any = false;
  for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (!s.IsActive() || s.f_Coeff <= 0.0f) continue;
    s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_Resync);
    const float step = params->b_BonesOnly != 0 ? BonesOnlyStep(&s, anim, params->f_Time) : params->f_Time;
    // In time-weight mode the slot's bones are played with the box matrix its own root pass
    // produced.
    if (perSlot && box != nullptr) *box = matrices[i];
    EVE_gb_CurrentAnimixSlotNotMAX = (s.uw_Flags & AMIX_C_Slot_NotHeaviest) != 0 ? 1 : 0;
    s.PlayBones(object, params->pst_GOAnim, anim, params->b_BonesOnly, step);
    // From the second played slot on, slot 0 is moved to the cycle position of the slot just
    // played.
    if (params->b_BonesOnly != 0 && any && s.uw_NumFrames != 0)
      first.SetTracksTime(60.0f * s.GetTime() / static_cast<float>(s.uw_NumFrames));
    sum += s.f_Coeff;
    if (!any) {
      ReadPose(object, skeleton, a, bones);
      any = true;
    } else {
      ReadPose(object, skeleton, b, bones);
      // A running average: weights 0.2, 0.3 and 0.5 blend with 0.6 and then 0.5, which leaves
      // shares of 0.2, 0.3 and 0.5. The weights therefore need not add up to 1.
      MixPose(a, b, bones, s.f_Coeff / sum);
    }
  }
  if (any) WritePose(skeleton, a, bones);
  if (params->b_BonesOnly != 0)
    ConsumeCarriedTime(anim);
  else if (perSlot && box != nullptr)
    *box = keptBox;
  // Slots are parked at their end together, so that none starts a new cycle ahead of the rest. The
  // next non-zero step clears the flag in PlayAnimixMagicBox.
  if (ended != 0 || (first.uw_Flags & AMIX_C_Slot_AtEnd) != 0) {
    SetEndOfTracks();
    first.uw_Flags |= AMIX_C_Slot_AtEnd;
  }
  params->f_Time = ended != 0 ? left : 0.0f;
  return ended;
}

int32_t AMIX_cl_Animix::PlayMagicBoxForBlend(st_PlayParams* params) {
  if (HasAnimixSet()) {
    st_PlayParams p = *params;
    p.b_BonesOnly = 1;
    return PlayAnimixMagicBox(&p, nullptr);
  }
  ANI_tdst_Anim_* anim = params->pst_Anim;
  // The carried time replaces the frame step but stays pending, so that the bones-only play that
  // follows still finds it.
  float t = (anim->uc_MagicBoxState & ANI_C_MagicBox_CarriedTime) != 0 ? anim->f_CarriedTime : params->f_Time;
  SavedContext saved;
  EVE_gpst_CurrentRefMatrix = &anim->st_Ref;
  const int32_t ended = mpo_Slots[0].PlayMagicBox(params->pst_GO, params->pst_GOAnim, anim, &t);
  params->f_Time = t;
  return ended;
}

// Plays the root tracks of each contributing slot from the same starting box and combines the
// results into one matrix. A non-null matrices array also switches the weighting from coefficients
// to accumulated time, and receives the box of each slot played.
int32_t AMIX_cl_Animix::PlayAnimixMagicBox(st_PlayParams* params, MATH_tdst_Matrix_* matrices) {
  ANI_tdst_Anim_* anim = params->pst_Anim;
  OBJ_tdst_GameObject_* object = params->pst_GO;
  AMIX_cl_Slot& first = mpo_Slots[0];
  const bool timeWeights = matrices != nullptr;
  if (first.f_Coeff < 0.0f) first.f_Coeff = 0.0f;
  // Leaving a held end: a forward step starts a new cycle, so the accumulated weights are reset,
  // whereas a backward step just clears the flag.
  if ((first.uw_Flags & AMIX_C_Slot_AtEnd) != 0) {
    if (params->f_Time > 0.0f)
      for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) mpo_Slots[i].f_TimeWeight = 0.0f;
    if (params->f_Time != 0.0f) first.uw_Flags = static_cast<uint16_t>(first.uw_Flags & ~AMIX_C_Slot_AtEnd);
  }
  float s0 = 0.0f;
  if (timeWeights)
    for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i)
      if (mpo_Slots[i].IsActive()) s0 += mpo_Slots[i].f_TimeWeight;
  MATH_tdst_Matrix_* box = OBJ_pst_GetMagicBoxMatrix(object);
  if (box == nullptr) return 0;
  const MATH_tdst_Matrix_ m0 = *box;
  SavedContext saved;
  MATH_tdst_Matrix_* ref = params->b_BonesOnly != 0 ? &anim->st_Ref : FlashMatrix(object);
  MATH_tdst_Matrix_ identity;
  MATH_SetIdentityMatrix(&identity);
  EVE_gpst_CurrentRefMatrix = ref != nullptr ? ref : &identity;
  int32_t ended = 0;
  bool firstPlayed = false, endTaken = false;
  float result = 0.0f, sum = 0.0f, delta = 0.0f;
  MATH_tdst_Quaternion_ q{0.0f, 0.0f, 0.0f, 1.0f};
  MATH_tdst_Vector_ tr{0.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
    AMIX_cl_Slot& s = mpo_Slots[i];
    if (!s.IsActive()) continue;
    // Set on active slots whether they play or not. PlayAnimix clears it where a slot has weight;
    // one that sat out keeps it, and SetCoeff then realigns that slot.
    s.uw_Flags |= AMIX_C_Slot_Resync;
    const bool plays = s.f_Coeff > 0.0f || (timeWeights && s.f_TimeWeight > 0.0f);
    if (!plays) continue;
    // Each slot has to start from the original box, or its motion would be added to that of the
    // slot before.
    if (firstPlayed) *box = m0;
    float t = params->b_BonesOnly != 0 && (anim->uc_MagicBoxState & ANI_C_MagicBox_CarriedTime) != 0
                  ? anim->f_CarriedTime
                  : params->f_Time;
    // Identity defaults, so a slot for which the player records no motion contributes none.
    s.st_MagicBoxRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    s.st_MagicBoxTranslation = {0.0f, 0.0f, 0.0f};
    EVE_gpst_CurrentAnimixMagicBoxRotation = &s.st_MagicBoxRotation;
    EVE_gpst_CurrentAnimixMagicBoxTranslation = &s.st_MagicBoxTranslation;
    EVE_gb_CurrentAnimixSlotNotMAX = (s.uw_Flags & AMIX_C_Slot_NotHeaviest) != 0 ? 1 : 0;
    const int32_t slotEnded = s.PlayMagicBox(object, params->pst_GOAnim, anim, &t);
    if (matrices != nullptr) matrices[i] = *box;
    // The left-over time comes from the first slot played, but the first slot that reports an end
    // takes precedence.
    if (!firstPlayed || (slotEnded != 0 && !endTaken)) {
      if (i != 0) {
        if (t != 0.0f && s.f_Frequency != 0.0f) {
          // Converts the left-over from this slot's rate to slot 0's: 0.04 at frequency 80 is 0.02
          // at 40.
          t *= first.f_Frequency / s.f_Frequency;
          if (params->b_BonesOnly != 0) EVE_SetEndOfTracks(&first.st_Data);
        } else if (t == 0.0f && s.uw_NumFrames != 0) {
          first.SetTracksTime(60.0f * s.GetTime() / static_cast<float>(s.uw_NumFrames));
        }
      }
      first.uw_Flags = static_cast<uint16_t>(first.uw_Flags & ~AMIX_C_Slot_Resync);
      result = t;
      if (slotEnded != 0) endTaken = true;
    }
    if (slotEnded != 0) ended = 1;
    float w;
    if (timeWeights) {
      // Time weights count frames. If they summed to 10 and slot 0 now stands at 0.2, which is
      // frame 12, the delta is 2 and a slot with coefficient 0.5 gains 1. It is measured once,
      // after the first slot has played.
      if (!firstPlayed) delta = 60.0f * first.GetTime() - s0;
      s.f_TimeWeight += delta * s.f_Coeff;
      if (s.f_TimeWeight < 0.0f) s.f_TimeWeight = 0.0f;
      sum += s.f_TimeWeight;
      w = sum != 0.0f ? s.f_TimeWeight / sum : 1.0f;
    } else {
      sum += s.f_Coeff;
      w = sum != 0.0f ? s.f_Coeff / sum : 1.0f;
    }
    if (!firstPlayed) {
      q = s.st_MagicBoxRotation;
      tr = s.st_MagicBoxTranslation;
    } else {
      const MATH_tdst_Quaternion_ from = q;
      MATH_QuaternionBlend(&q, &from, &s.st_MagicBoxRotation, w, true);
      const MATH_tdst_Vector_ t0 = tr;
      MATH_BlendVector(&tr, &t0, &s.st_MagicBoxTranslation, w);
    }
    firstPlayed = true;
  }
  // If no slot played, the box keeps its matrix.
  if (firstPlayed) {
    MATH_tdst_Matrix_ local;
    MATH_ConvertQuaternionToMatrix(&local, &q);
    local.T = tr;
    MATH_MulMatrixMatrix(box, &local, EVE_gpst_CurrentRefMatrix);
  }
  if (result != 0.0f) first.uw_Flags |= AMIX_C_Slot_AtEnd;
  // The pointers lead into the slot array and SavedContext does not restore them, so they must not
  // outlive the call.
  EVE_gpst_CurrentAnimixMagicBoxRotation = nullptr;
  EVE_gpst_CurrentAnimixMagicBoxTranslation = nullptr;
  params->f_Time = result;
  return ended;
}

// Finds the reference under which the animation's present root transform leaves the object where
// it stands. With a missing reference, animation, active first slot or box, it returns and leaves
// ref untouched.
void AMIX_cl_Animix::RecomputeRefMatrix(OBJ_tdst_GameObject_* object, ANI_tdst_Anim_* anim,
                                        MATH_tdst_Matrix_* ref) {
  if (ref == nullptr || anim == nullptr) return;
  AMIX_cl_Animix& mix = anim->st_Animix;
  if (mix.mpo_Slots == nullptr || !mix.mpo_Slots[0].IsActive()) return;
  MATH_tdst_Matrix_* box = OBJ_pst_GetMagicBoxMatrix(object);
  if (box == nullptr) return;
  // The box serves as scratch output below, so the object's real placement is kept aside and put
  // back.
  const MATH_tdst_Matrix_ kept = *box;
  MATH_SetIdentityMatrix(box);
  if (!mix.HasAnimixSet()) {
    mix.mpo_Slots[0].ComputeAbsoluteMagicBoxMatrix(object, anim);
  } else {
    const bool weights = (mix.mpo_Slots[0].uw_Flags & AMIX_C_Slot_TimeWeights) != 0;
    MATH_tdst_Matrix_ store;
    int32_t mixed = 0;
    float sum = 0.0f;
    for (uint32_t i = 0; i < AMIX_C_MaxSlots; ++i) {
      AMIX_cl_Slot& s = mix.mpo_Slots[i];
      const float w = weights ? s.f_TimeWeight : s.f_Coeff;
      if (!s.IsActive() || w <= 0.0f) continue;
      MATH_SetIdentityMatrix(box);
      s.ComputeAbsoluteMagicBoxMatrix(object, anim);
      s.st_Matrix = *box;
      sum += w;
      int32_t did = 0;
      // The same running average as for poses, on whole matrices; the first weighted slot is
      // copied and later ones are blended in by their share.
      AMIX_CopyAndMixMatrices(&s.st_Matrix, &store, w / sum, mixed, &did);
      mixed = 1;
    }
    if (mixed != 0) *box = store;
  }
  const MATH_tdst_Matrix_ a = *box;
  *box = kept;
  // ref := A⁻¹ × M, so that the animation's current root transform over ref leaves the object at M.
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrixForScaledAnim(&inv, &a);
  MATH_tdst_Matrix_ m = kept;
  // With translations alone, an object at 10 whose animation root is at 3 gets a reference at 7,
  // and playing over it gives 10 again.
  MATH_MulMatrixMatrixForScaledAnim(ref, &inv, &m);
}

// Returns a live pointer, so writing through it moves the object: the local matrix for an object
// in a hierarchy, the global one otherwise.
MATH_tdst_Matrix_* OBJ_pst_GetMagicBoxMatrix(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return nullptr;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Hierarchy != nullptr)
    return &object->pst_Base->pst_Hierarchy->st_LocalMatrix;
  return object->pst_GlobalMatrix;
}

// x is the weight of bone against store. The first call copies bone into store; later ones write
// the blend to both, so bone ends up holding the running mix. didCopy is never cleared here, so
// the caller must start it at 0.
void AMIX_CopyAndMixMatrices(MATH_tdst_Matrix_* bone, MATH_tdst_Matrix_* store, float x, int32_t mixed,
                             int32_t* didCopy) {
  if (mixed == 0) {
    *store = *bone;
    if (didCopy != nullptr) *didCopy = 1;
    return;
  }
  MATH_tdst_Matrix_ blended;
  MATH_MatrixBlend(&blended, store, bone, x, true);
  // Identical translations are taken over as they are, which spares them any rounding from the
  // blend.
  if (std::memcmp(&store->T, &bone->T, sizeof(MATH_tdst_Vector_)) != 0)
    MATH_BlendVector(&blended.T, &store->T, &bone->T, x);
  else
    blended.T = store->T;
  *store = blended;
  *bone = *store;
}

void AMIX_CopyAndBlendMatrices(OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton,
                               MATH_tdst_Matrix_* store, float x, int32_t* mixed, const uint32_t* mask) {
  const uint32_t n = BoneCount(object, skeleton);
  bool copied = false;
  for (uint32_t i = 0; i < n; ++i) {
    // One mask bit per bone: bone 37 is bit 5 of word 1. A null mask selects all bones.
    if (mask != nullptr && (mask[i / 32] & (1u << (i % 32))) == 0) continue;
    MATH_tdst_Matrix_* m = LocalMatrix(Bone(skeleton, i));
    if (m == nullptr) continue;
    int32_t did = 0;
    AMIX_CopyAndMixMatrices(m, &store[i], x, *mixed, &did);
    copied = true;
  }
  // Set after the loop so that the bones of one pass are all copied or all blended. If no bone
  // qualified it stays as it was, and the next pass can still be the first.
  if (copied) *mixed = 1;
}
