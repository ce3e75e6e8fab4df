// The object effects of the character-effect modifier: instances of duplicated effect objects, their
// placement, fades and drive, the program-wide link table, and the freezing of object effects and of
// modifiers by type.
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "platform/host/hook_table.h"

#include <cstring>
#include <initializer_list>

#include "engine/anim/ANI.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/LIGHT.h"

// Copies an effect's template object into the world, fades the copy in and out on its own clock
// and removes it once its lifetime is reached. Creation appends to the modifier's packed instance
// array and to the link table shared by all modifiers. The per-frame pass resolves templates
// first, then steps each instance: clock, ratio, noise, placement, then the values of its light or
// beam generator. Destruction removes the link, detaches the copy and closes the gap in the array.
// World operations go through a hook table, and without its duplicate entry nothing starts.
CFXLink s_astCFXLinks[CFX_Cul_MaxLinks];
// Entries below this count are live and packed; removal moves the last one into the gap. Adding
// and removing both hold the eCS_BeamsAndSoftBodies section, since the count and the entries must
// change together.
uint32_t s_ulCFXLinksCount = 0;

namespace {

host::HookTable<MDF_tdst_ObjectFXHooks_> s_Hooks("object effects");
// The table in force, or one whose slots are all empty.
const MDF_tdst_ObjectFXHooks_& Hooks() { return s_Hooks.InForce(); }

// Degrees to radians: an angle of 90 becomes about 1.5708.
constexpr float kDegrees = 0.017453333f;
constexpr int32_t kReinitNewCopy = 13;

OBJ_tdst_GameObject_* Resolve(LOA_Handle h) {
  OBJ_tdst_GameObject_* o = nullptr;
  if (h != nullptr) LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  return o;
}

// The object an element attaches to: -3 the given object (else as -2), -1 the owner, -2 the owner's
// reference, any other channel the reference's object of that channel, or the reference itself.
OBJ_tdst_GameObject_* Attachment(MDF_CharacterFX* modifier, int32_t channel, OBJ_tdst_GameObject_* object) {
  // The result may be null, when there is no owner or the owner has no reference, so callers test
  // it before placing anything.
  OBJ_tdst_GameObject_* owner = modifier->pst_GO;
  // Channel -3 is handled first because without an object it turns into -2 and must still pass
  // through the tests below.
  if (channel == -3) {
    if (object != nullptr) return object;
    channel = -2;
  }
  if (channel == -1) return owner;
  OBJ_tdst_GameObject_* reference = owner != nullptr ? ANI_pst_GetReference(owner) : nullptr;
  if (channel == -2 || reference == nullptr) return reference;
  // The script-channel lookup runs only for a reference with a base and a visual or animation
  // flag. The channel is cut to its low byte, so 0x105 looks up channel 5.
  if (reference->pst_Base != nullptr &&
      (reference->ul_IdentityFlags & (OBJ_IdFlag_Visual | OBJ_IdFlag_Anim)) != 0)
    if (OBJ_tdst_GameObject_* c =
            ANI_pst_GetObjectByAICanal(reference, static_cast<uint32_t>(channel) & 0xFFu))
      return c;
  return reference;
}

// An object without a global matrix, or no object, counts as sitting at the origin unrotated, so
// callers always get a usable matrix.
MATH_tdst_Matrix_ Global(OBJ_tdst_GameObject_* o) {
  MATH_tdst_Matrix_ m;
  if (o != nullptr && o->pst_GlobalMatrix != nullptr)
    m = *o->pst_GlobalMatrix;
  else
    MATH_SetIdentityMatrix(&m);
  return m;
}

// The animated object's channel-255 object, which stands in for an animated object without the modifier.
OBJ_tdst_GameObject_* Channel255(OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0) return nullptr;
  return ANI_pst_GetObjectByAICanal(ANI_pst_GetReference(o), 255);
}

void Freeze(MDF_Modifier* m, int32_t freeze) {
  if (freeze != 0)
    m->SetFlagsOn(MDF_C_Modifier_Inactive);
  else
    m->SetFlagsOff(MDF_C_Modifier_Inactive);
}

// Returns null for a missing modifier, a missing array or an index outside 0 to ul_NbObjectFX - 1,
// which makes freezing and unfreezing such an index do nothing.
tdstCharacterFX_BeamManager_* ObjectFX(MDF_CharacterFX* modifier, int32_t index) {
  if (modifier == nullptr || modifier->dst_ObjectFX == nullptr || index < 0 ||
      static_cast<uint32_t>(index) >= modifier->ul_NbObjectFX)
    return nullptr;
  return &modifier->dst_ObjectFX[index];
}

}  // namespace

void MDF_SetObjectFXHooks(const MDF_tdst_ObjectFXHooks_* hooks) {
  s_Hooks.Install(hooks);
}
const MDF_tdst_ObjectFXHooks_* MDF_pst_GetObjectFXHooks() {
  return s_Hooks.Get();
}

void GAO_ModifierCharacterFX_BeamGetMatrix(MATH_tdst_Matrix_* out, OBJ_tdst_GameObject_* attachment,
                                           const tdstCharacterFX_BeamManager_* fx) {
  // Host: behaviour 0x10 negated X for a drawer whose animation part was mirrored; no animation part here
  // carries that mark, so the scale is the effect's own.
  MATH_tdst_Matrix_ rx, ry, rz, rxy, m;
  MATH_SetIdentityMatrix(&rx);
  MATH_SetIdentityMatrix(&ry);
  MATH_SetIdentityMatrix(&rz);
  MATH_MakeRotationMatrix_XAxis(&rx, fx->st_Rotation.x * kDegrees, true);
  MATH_MakeRotationMatrix_YAxis(&ry, fx->st_Rotation.y * kDegrees, true);
  MATH_MakeRotationMatrix_ZAxis(&rz, fx->st_Rotation.z * kDegrees, true);
  // The rotations are multiplied in the order X, Y, Z. Changing the order turns the effect
  // differently as soon as two angles are non-zero.
  MATH_MulMatrixMatrix(&rxy, &rx, &ry);
  MATH_MulMatrixMatrix(&m, &rxy, &rz);
  const MATH_tdst_Vector_& s = fx->st_Scale;
  if (s.x != 1.0f || s.y != 1.0f || s.z != 1.0f) MATH_SetScale(&m, &s);
  MATH_tdst_Vector_ t = fx->st_Offset;
  MATH_tdst_Matrix_ g = Global(attachment);
  // Here the offset is added along the world axes: an offset of (0, 0, 1) on an attachment at (5,
  // 0, 0) gives (5, 0, 1) however the attachment is turned. Otherwise the offset turns with the
  // attachment through the matrix product below.
  if ((fx->ul_Behaviour & CFX_Cul_BeamPositionOnly) != 0) {
    t.x += g.T.x;
    t.y += g.T.y;
    t.z += g.T.z;
    MATH_SetTranslation(&m, &t);
    *out = m;
    return;
  }
  MATH_SetTranslation(&m, &t);
  MATH_MulMatrixMatrix(out, &m, &g);
}

void MDF_CharacterFX_CreateBeamInstance(MDF_CharacterFX* modifier, tdstCharacterFX_BeamManager_* fx,
                                        OBJ_tdst_GameObject_* target, float lifetime, float speed) {
  // Room is checked before anything is duplicated, so no copy is made that has no slot to hold it.
  if (modifier == nullptr || fx == nullptr || modifier->dst_Instances == nullptr ||
      modifier->l_NbInstances >= modifier->l_MaxInstances || fx->pst_Template == nullptr)
    return;
  OBJ_tdst_GameObject_* at = Attachment(modifier, fx->l_Channel, target);
  if (at == nullptr || Hooks().pfnp_Duplicate == nullptr) return;
  const MATH_tdst_Matrix_ g = Global(at);
  WOR_tdst_World_* world = Hooks().pfnp_CurrentWorld != nullptr ? Hooks().pfnp_CurrentWorld() : nullptr;
  // The copy is made at the attachment's bare position; the effect's own offset, rotation and
  // scale come with the matrix computed next.
  OBJ_tdst_GameObject_* dup = Hooks().pfnp_Duplicate(world, fx->pst_Template, &g.T);
  if (dup == nullptr) return;
  MATH_tdst_Matrix_ place;
  GAO_ModifierCharacterFX_BeamGetMatrix(&place, at, fx);
  if (Hooks().pfn_SetInitialAbsoluteMatrix != nullptr) Hooks().pfn_SetInitialAbsoluteMatrix(dup, &place);
  if (Hooks().pfn_RestoreInitialPos != nullptr) Hooks().pfn_RestoreInitialPos(dup);
  if (Hooks().pfn_ReinitOneObject != nullptr) Hooks().pfn_ReinitOneObject(dup, kReinitNewCopy);
  MDF_Reinit(dup);
  if (Hooks().pfn_SetWorldOfObject != nullptr) Hooks().pfn_SetWorldOfObject(dup, fx->pst_Template);
  // A freeze value of 0 clears the inactive flag, so the copy's beam generator of index 0 runs
  // whatever state it came with.
  OBJ_FreezeModifierEx(dup, static_cast<int32_t>(MDF_Cul_Type_BeamGen), 0, 0);

  tdstCharacterFX_BeamInstance_& i = modifier->dst_Instances[modifier->l_NbInstances++];
  // The ratio starts at 0 in the fade-in phase; the first update corrects this for an effect
  // without fades. The lifetime is measured on the scaled clock: 2 at speed 2 is used up after 1
  // second of object time.
  i = {fx, dup, CFX_Cul_BeamFadingIn, lifetime, 0.0f, speed, 0.0f};

  CriticalSections::Enter(CriticalSections::eCS_BeamsAndSoftBodies);
  // With the table full the copy still runs, but it gets neither a link nor the linked flag.
  if (s_ulCFXLinksCount < CFX_Cul_MaxLinks) {
    s_astCFXLinks[s_ulCFXLinksCount++] = {modifier->pst_GO, dup};
    dup->uw_Status2 |= CFX_Cuw_LinkedDuplicate;
  }
  CriticalSections::Leave(CriticalSections::eCS_BeamsAndSoftBodies);
}

void NoiseRatio(tdstCharacterFX_BeamInstance_* i) {
  const tdstCharacterFX_BeamManager_* fx = i->pst_ObjectFX;
  // The noise is proportional to the ratio: 0.8 with amplitude 0.2 and a noise value of 0.5
  // becomes 0.88. A ratio of 0 stays 0, and nothing clamps the result to 1. Callers must set the
  // ratio afresh before each call, or the noise accumulates.
  i->f_Ratio +=
      i->f_Ratio * fx->f_NoiseAmplitude * g_PerlinNoiseMaker.noise1(i->f_Elapsed * fx->f_NoiseFrequency);
}

void MDF_CharacterFX_UpdateBeamInstance(MDF_CharacterFX* modifier, tdstCharacterFX_BeamInstance_* i) {
  if (modifier == nullptr || i == nullptr || i->pst_ObjectFX == nullptr) return;
  const tdstCharacterFX_BeamManager_* fx = i->pst_ObjectFX;
  i->f_Elapsed += i->f_Speed * GAO_GetDT(i->pst_Duplicate);
  // With all three times at zero there is no fade: the ratio is held at 1 until the lifetime ends
  // the instance.
  if (fx->f_FadeIn == 0.0f && fx->f_Sustain == 0.0f && fx->f_FadeOut == 0.0f) {
    i->f_Ratio = 1.0f;
    i->ul_State = CFX_Cul_BeamSustained;
  } else if ((i->ul_State & CFX_Cul_BeamFadingIn) != 0) {
    // A zero fade-in gives 1 on the first step, which also avoids dividing by zero.
    float r = fx->f_FadeIn > 0.0f ? i->f_Elapsed / fx->f_FadeIn : 1.0f;
    if (r >= 1.0f) {
      r = 1.0f;
      i->ul_State = (i->ul_State & ~CFX_Cul_BeamFadingIn) | CFX_Cul_BeamSustained;
    }
    i->f_Ratio = r;
  } else if ((i->ul_State & CFX_Cul_BeamSustained) != 0) {
    // A sustain of zero or less still holds for one update, since the phase changes here but the
    // ratio is 1 until the next step.
    if (fx->f_Sustain <= 0.0f || i->f_Elapsed - fx->f_FadeIn >= fx->f_Sustain)
      i->ul_State = (i->ul_State & ~CFX_Cul_BeamSustained) | CFX_Cul_BeamFadingOut;
    i->f_Ratio = 1.0f;
  } else if ((i->ul_State & CFX_Cul_BeamFadingOut) != 0) {
    // With a fade-in of 0.5, a sustain of 1 and a fade-out of 0.5, an elapsed time of 1.75 gives 1
    // - 0.25 / 0.5 = 0.5.
    float r =
        fx->f_FadeOut > 0.0f ? 1.0f - (i->f_Elapsed - fx->f_FadeIn - fx->f_Sustain) / fx->f_FadeOut : 0.0f;
    if (r <= 0.0f) {
      r = 0.0f;
      // From here no phase bit is set, so later updates skip all the branches and the ratio stays
      // 0 while the instance waits for its lifetime.
      i->ul_State &= ~CFX_Cul_BeamFadingOut;
    }
    i->f_Ratio = r;
  }
  if ((fx->ul_Behaviour & CFX_Cul_BeamNoise) != 0) NoiseRatio(i);
  // Only the lifetime finishes an instance, not the end of its fade-out; a short lifetime cuts the
  // fades off.
  if (i->f_Elapsed >= i->f_Lifetime) i->ul_State |= CFX_Cul_BeamFinished;
  if ((fx->ul_Behaviour & CFX_Cul_BeamFollow) != 0 && i->pst_Duplicate != nullptr) {
    // The attachment is looked up again each frame, so a changed reference or channel object is
    // picked up. Without one the copy stays where it was.
    if (OBJ_tdst_GameObject_* at = Attachment(modifier, fx->l_Channel, nullptr)) {
      MATH_tdst_Matrix_ place;
      GAO_ModifierCharacterFX_BeamGetMatrix(&place, at, fx);
      if (Hooks().pfn_SetAbsoluteMatrix != nullptr)
        Hooks().pfn_SetAbsoluteMatrix(i->pst_Duplicate, &place);
    }
  }
  // Freezing stops only the drive: the clock, fades, following and lifetime go on, and the light
  // or generator keeps the last values written.
  if ((fx->ul_Flags & CFX_Cul_ObjectFXFrozen) == 0) GAO_ModifierCharacterFX_UpdateBeamGenerator(modifier, i);
}

// Full values are read from the template and scaled into the duplicate every time, so the fade
// does not compound from frame to frame. A template that no longer resolves leaves the duplicate's
// values as they are.
void GAO_ModifierCharacterFX_UpdateBeamGenerator(MDF_CharacterFX*, tdstCharacterFX_BeamInstance_* i) {
  const tdstCharacterFX_BeamManager_* fx = i->pst_ObjectFX;
  OBJ_tdst_GameObject_* dup = i->pst_Duplicate;
  OBJ_tdst_GameObject_* tmpl = fx->pst_Template;
  if ((fx->ul_Behaviour & CFX_Cul_BeamDrive) == 0 || dup == nullptr || tmpl == nullptr) return;
  const bool phase = (i->ul_State & CFX_Cul_BeamPhases) != 0;
  if ((dup->ul_IdentityFlags & OBJ_IdFlag_Light) != 0) {
    LIGHT_tdst_Light_* own = LIGHT_pst_GetLight(dup);
    const LIGHT_tdst_Light_* from = LIGHT_pst_GetLight(tmpl);
    // A light is scaled by the ratio in all three phases, so noise shows during the sustain too.
    // Outside the phases it gets 0.
    if (own != nullptr && from != nullptr && LIGHT_ul_Kind(own) <= 2)
      own->f_OcclusionFactor = phase ? from->f_OcclusionFactor * i->f_Ratio : 0.0f;
    return;
  }
  // The template's generator of beam index 0 gives the full values; the duplicate's of index 0 takes them.
  auto* from = static_cast<MDF_BeamGen*>(MDF_pst_GetByType(tmpl, MDF_Cul_Type_BeamGen, 0, 0));
  auto* own = static_cast<MDF_BeamGen*>(MDF_pst_GetByType(dup, MDF_Cul_Type_BeamGen, 0, 0));
  if (from == nullptr || own == nullptr) return;
  const bool fading = (i->ul_State & (CFX_Cul_BeamFadingIn | CFX_Cul_BeamFadingOut)) != 0;
  // During the sustain these parameters take the template's values without the ratio, so noise
  // affects a generator only while it fades. With no phase bit set they become 0.
  for (int32_t p : {0, 3, 4}) {
    float v = 0.0f;
    if (fading)
      v = from->af_Params[p] * i->f_Ratio;
    else if ((i->ul_State & CFX_Cul_BeamSustained) != 0)
      v = from->af_Params[p];
    own->af_Params[p] = v;
  }
}

// The link is found by owner and duplicate together, so the owner passed must be the object the
// modifier had when the instance was created. The pointer is cleared at the end, which makes a
// second call harmless.
void UnregisterBeamInstance(OBJ_tdst_GameObject_* owner, tdstCharacterFX_BeamInstance_* i) {
  if (i == nullptr) return;
  OBJ_tdst_GameObject_* dup = i->pst_Duplicate;
  if (dup != nullptr) {
    bool linked = false;
    CriticalSections::Enter(CriticalSections::eCS_BeamsAndSoftBodies);
    for (uint32_t k = 0; k < s_ulCFXLinksCount; ++k) {
      if (s_astCFXLinks[k].pst_Owner != owner || s_astCFXLinks[k].pst_Duplicate != dup) continue;
      // Removing entry 1 of 4 moves entry 3 into slot 1, lowers the count to 3 and zeroes slot 3.
      // For the last entry the copy is onto itself and the clearing does the work.
      s_astCFXLinks[k] = s_astCFXLinks[--s_ulCFXLinksCount];
      s_astCFXLinks[s_ulCFXLinksCount] = {};
      linked = true;
      break;
    }
    CriticalSections::Leave(CriticalSections::eCS_BeamsAndSoftBodies);
    // A duplicate that ran without a link (a full table) is left where it is.
    if (linked && Hooks().pfn_DetachFromWorlds != nullptr) Hooks().pfn_DetachFromWorlds(dup);
  }
  i->pst_Duplicate = nullptr;
}

void UnregisterAllBeamInstances(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier) {
  if (modifier == nullptr || modifier->dst_Instances == nullptr) return;
  // Goes over the whole capacity rather than the live count; slots without a duplicate are passed
  // over. The instance count is left for the caller to reset.
  for (int32_t k = 0; k < modifier->l_MaxInstances; ++k)
    UnregisterBeamInstance(owner, &modifier->dst_Instances[k]);
}

void MDF_CharacterFX_DestroyBeamInstance(OBJ_tdst_GameObject_* owner, MDF_CharacterFX* modifier,
                                         int32_t index) {
  if (modifier == nullptr || modifier->dst_Instances == nullptr || index < 0 ||
      index >= modifier->l_NbInstances)
    return;
  tdstCharacterFX_BeamInstance_* all = modifier->dst_Instances;
  // The link must go first: the slot is overwritten below, and with it the only pointer this
  // instance holds to its duplicate.
  UnregisterBeamInstance(owner, &all[index]);
  const int32_t last = --modifier->l_NbInstances;
  // Another instance may now sit at this index, so indices and pointers to instances taken before
  // the call no longer hold.
  all[index] = all[last];
  all[last] = {};
}

void MDF_CharacterFX_UpdateAllBeams(MDF_CharacterFX* modifier) {
  if (modifier == nullptr) return;
  // Templates are resolved before the instances are stepped because the drive reads pst_Template.
  // A handle that finds nothing leaves null, which also keeps new instances from starting.
  for (uint32_t k = 0; modifier->dst_ObjectFX != nullptr && k < modifier->ul_NbObjectFX; ++k)
    modifier->dst_ObjectFX[k].pst_Template = Resolve(modifier->dst_ObjectFX[k].h_Template);
  for (int32_t k = 0; modifier->dst_Instances != nullptr && k < modifier->l_NbInstances;) {
    MDF_CharacterFX_UpdateBeamInstance(modifier, &modifier->dst_Instances[k]);
    // After a destruction k stays put, because the last instance has moved into this slot and has
    // not been stepped yet.
    if ((modifier->dst_Instances[k].ul_State & CFX_Cul_BeamFinished) != 0)
      MDF_CharacterFX_DestroyBeamInstance(modifier->pst_GO, modifier, k);
    else
      ++k;
  }
}

void MDF_CharacterFX_DestroyBeamInstancesOf(MDF_CharacterFX* modifier, tdstCharacterFX_BeamManager_* fx) {
  if (modifier == nullptr) return;
  // Matches by address, so fx must be the element itself and not a copy of it. As in the update,
  // the index advances only when nothing was removed.
  for (int32_t k = 0; modifier->dst_Instances != nullptr && k < modifier->l_NbInstances;) {
    if (modifier->dst_Instances[k].pst_ObjectFX == fx)
      MDF_CharacterFX_DestroyBeamInstance(modifier->pst_GO, modifier, k);
    else
      ++k;
  }
}

void MDF_CharacterFX_ReinitBeams(MDF_CharacterFX* modifier) {
  if (modifier == nullptr) return;
  for (uint32_t k = 0; modifier->dst_ObjectFX != nullptr && k < modifier->ul_NbObjectFX; ++k) {
    tdstCharacterFX_BeamManager_& fx = modifier->dst_ObjectFX[k];
    fx.pst_Template = Resolve(fx.h_Template);
    // The frozen bit is not in this mask, so a frozen object effect stays frozen through a
    // reinitialisation.
    fx.ul_Flags &= ~(CFX_Cul_ObjectFXIgnored | CFX_Cul_ObjectFXCleared);
  }
  // Must precede the zeroing below, which wipes the duplicate pointers needed to find the links
  // and detach the copies.
  UnregisterAllBeamInstances(modifier->pst_GO, modifier);
  if (modifier->dst_Instances != nullptr && modifier->l_MaxInstances > 0)
    for (int32_t k = 0; k < modifier->l_MaxInstances; ++k) modifier->dst_Instances[k] = {};
  modifier->l_NbInstances = 0;
}

void GAO_ModifierCharacterFX_FreezeObjectFX(MDF_CharacterFX* modifier, int32_t index) {
  if (tdstCharacterFX_BeamManager_* fx = ObjectFX(modifier, index)) fx->ul_Flags |= CFX_Cul_ObjectFXFrozen;
}
void GAO_ModifierCharacterFX_UnFreezeObjectFX(MDF_CharacterFX* modifier, int32_t index) {
  if (tdstCharacterFX_BeamManager_* fx = ObjectFX(modifier, index)) fx->ul_Flags &= ~CFX_Cul_ObjectFXFrozen;
}

void OBJ_FreezeModifierEx(OBJ_tdst_GameObject_* object, int32_t type, int32_t index, int32_t freeze) {
  if (object == nullptr) return;
  // With type -1 the index carries the type: (-1, 30) acts on every modifier of type 30.
  if (type == -1) {
    type = index;
    index = -1;
  }
  const uint32_t t = static_cast<uint32_t>(type);
  if (index != -1) {
    MDF_Modifier* m = MDF_pst_GetByType(object, t, 0, index);
    if (m == nullptr)
      if (OBJ_tdst_GameObject_* c = Channel255(object)) m = MDF_pst_GetByType(c, t, 1, 0);
    if (m != nullptr) Freeze(m, freeze);
    return;
  }
  OBJ_tdst_GameObject_* channel = Channel255(object);
  // Ranks are tried from 0 upwards until neither object has a modifier at that rank; the bound
  // keeps the loop finite.
  for (int32_t rank = 0; rank < 0x10000; ++rank) {
    MDF_Modifier* m = MDF_pst_GetByType(object, t, 1, rank);
    if (m == nullptr && channel != nullptr) m = MDF_pst_GetByType(channel, t, 1, rank);
    if (m == nullptr) return;
    Freeze(m, freeze);
  }
}
