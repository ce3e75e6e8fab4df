/*
 * Answers the sound engine's questions about the listener and the playing sounds, taking the
 * values from the microphone, the engine hooks and the special audio properties. The two Fill
 * methods put the callbacks into the tables that the sound engine interface registers. A sound
 * comes as an object pointer and an extra pointer: where extra is looked at, a non-null one means
 * a generator and outranks the object. The unlocalized marker in place of an object means a sound
 * that goes with the listener. These pointers are untyped, so the marker has to be sorted out
 * before anything reads the object.
 */
#include "engine/audio/RuloCallbacks.h"

#include <cstring>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/audio/SpecialAudioProperties.h"
#include "sound/engine/api/sound3d.h"

namespace {

const OBJ_tdst_GameObject_* Obj(void* object) { return static_cast<const OBJ_tdst_GameObject_*>(object); }
bool Unlocalized(void* object) { return object == K_Object_Unlocalized; }
void Put(SND_tdstVectorFloat& out, const SAudioVector& v) { out = {v.x, v.y, v.z}; }

void FromListener(void* listener, SND_tdstVectorFloat& out, void (*get)(CMicrophone&, SAudioVector*)) {
  // Without a listener or a microphone instance, out keeps the values the sound engine passed in.
  if (listener == nullptr || CMicrophone::m_Instance == nullptr) return;
  SAudioVector v;
  get(*CMicrophone::m_Instance, &v);
  Put(out, v);
}

// Adapts the callback to the table's entry, which returns nothing. The result can be dropped
// because a false answer has already written the default coefficients.
void ExtraCoefficients(void* object, void* extra, uint32_t index, float& a, float& b, float& c) {
  CRuloCallbacks::CallbackSoundObjectExtraCoef(object, extra, index, a, b, c);
}

}  // namespace

void CRuloCallbacks::CallbackMicrophonePOS(void* listener, void*, SND_tdstVectorFloat& out) {
  FromListener(listener, out, [](CMicrophone& m, SAudioVector* v) { m.GetPosition(v); });
}
void CRuloCallbacks::CallbackMicrophoneSPEED(void* listener, void*, SND_tdstVectorFloat& out) {
  FromListener(listener, out, [](CMicrophone& m, SAudioVector* v) { m.GetSpeed(v); });
}
void CRuloCallbacks::CallbackMicrophoneNORMAL(void* listener, void*, SND_tdstVectorFloat& out) {
  FromListener(listener, out, [](CMicrophone& m, SAudioVector* v) { m.GetNormal(v); });
}
void CRuloCallbacks::CallbackMicrophoneTANGEANT(void* listener, void*, SND_tdstVectorFloat& out) {
  FromListener(listener, out, [](CMicrophone& m, SAudioVector* v) { m.GetTangeant(v); });
}

void CRuloCallbacks::CallbackSoundObjectPOS(void* object, void* extra, SND_tdstVectorFloat& out) {
  SAudioVector v;
  // A generator's request is sent with a null object, so extra has to be tested first. Without the
  // hook the generator sits at the origin.
  if (extra != nullptr) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (AudioHooks().pfn_GetGeneratorPosition != nullptr) AudioHooks().pfn_GetGeneratorPosition(extra, p);
    v = {p[0], p[1], p[2]};
  } else if (Unlocalized(object)) {
    // The sound takes the listener's own position, so it stays with it wherever the listener
    // moves.
    if (CMicrophone::m_Instance != nullptr) CMicrophone::m_Instance->GetPosition(&v);
  } else {
    AUDIO_GetObjectPosition(Obj(object), &v);
  }
  Put(out, v);
}

void CRuloCallbacks::CallbackSoundObjectSPEED(void* object, void* extra, SND_tdstVectorFloat& out) {
  SAudioVector v;
  // A generator falls through both branches and reports zero speed, as does an inactive object.
  if (extra == nullptr && Unlocalized(object)) {
    if (CMicrophone::m_Instance != nullptr) CMicrophone::m_Instance->GetSpeed(&v);
  } else if (extra == nullptr && AUDIO_IsObjectActive(Obj(object)) &&
             AudioHooks().pfn_GetObjectVelocity != nullptr) {
    float s[3] = {0.0f, 0.0f, 0.0f};
    if (AudioHooks().pfn_GetObjectVelocity(Obj(object), s)) v = {s[0], s[1], s[2]};
  }
  Put(out, v);
}

bool CRuloCallbacks::CallbackSoundObjectExtraCoef(void* object, void*, uint32_t index, float& a, float& b,
                                                  float& c) {
  if (CSpecialAudioProperties::ms_Instance.bGetSoundExtraCoeffValues(Obj(object), index, a, b, c))
    return true;
  // Written when the special properties hold nothing for this object and index, so a caller that
  // ignores the result still gets usable numbers.
  a = 1.0f;
  b = 64.0f;
  c = 0.0f;
  return false;
}

int32_t CRuloCallbacks::CallbackSoundObjectSwitch(void*, void*, uint32_t switchId) {
  // The one switch answered here; -1 tells that any other has no value.
  if (switchId != 0x3940) return -1;
  const uint8_t volume =
      AudioHooks().pfn_GetSpeakerVolume != nullptr ? AudioHooks().pfn_GetSpeakerVolume() : 0;
  // Volume 0 and a missing hook both give 0x3943; a volume of 1 or more gives 0x3942.
  return volume != 0 ? 0x3942 : 0x3943;
}

float CRuloCallbacks::CallbackSoundObjectMultiLayerParameter(void* object, void*, uint32_t layer) {
  if (Unlocalized(object) || !AUDIO_IsObjectActive(Obj(object))) return 0.0f;
  float value = 0.0f;
  return CSpecialAudioProperties::ms_Instance.bGetObjectMultiLayerValue(Obj(object), layer, value) ? value
                                                                                                   : 0.0f;
}

int32_t CRuloCallbacks::CallbackSoundObjectMultiLayerActivationFlag(void* object, void*, uint32_t layer) {
  if (Unlocalized(object)) return 0;
  bool flag = false;
  // Both must hold: the object has a flag for this layer, and the flag is set.
  return CSpecialAudioProperties::ms_Instance.bGetObjectMultiLayerFlag(Obj(object), layer, flag) && flag ? 1
                                                                                                         : 0;
}

int32_t CRuloCallbacks::CallbackSoundObjectOccObst(void* object, void*, SND_tdstOccObstParam& params) {
  float value = 0.0f;
  // Returning 0 leaves params untouched; they are filled together with the result 1.
  if (!CSpecialAudioProperties::ms_Instance.bGetSoundObstructionValueForObject(Obj(object), value)) return 0;
  params.occlusionCount = 0;
  params.obstruction = value;
  return 1;
}

int32_t CRuloCallbacks::CallbackSoundObjectLink(void* object, void* extra, void*) {
  // Generators and unlocalized sounds have no object to place in a world, so they are linked
  // before any object test.
  if (extra != nullptr || Unlocalized(object)) return 1;
  if (!AUDIO_IsObjectActive(Obj(object))) return 0;
  // The two main actors stay linked whatever the state of the sector they are in, so this test
  // precedes the world lookup.
  if (AudioHooks().pfn_GetMainActor != nullptr &&
      (AudioHooks().pfn_GetMainActor(0) == object || AudioHooks().pfn_GetMainActor(1) == object))
    return 1;
  // Without the hook the key 0xFFFFFFFF is passed on, and the sector table decides about it.
  const uint32_t world = AudioHooks().pfn_GetObjectWorldKey != nullptr
                             ? AudioHooks().pfn_GetObjectWorldKey(Obj(object))
                             : 0xFFFFFFFFu;
  return CInaudibleSectors::IsAudibleInWorld(world) ? 1 : 0;
}

void CRuloCallbacks::CallbackObjectInfo(void* object, char* buffer, int32_t length) {
  if (object == nullptr || buffer == nullptr || length <= 0) return;
  const char* text = Unlocalized(object) ? "Ghost Object" : "Perso:";
  // The copy is cut to the buffer. With length 16, "Perso:" copies 6 characters and the terminator
  // goes to index 6; with length 4, 4 characters are copied. The terminator is written if there is
  // room, so no write goes past length.
  const size_t n =
      std::strlen(text) < static_cast<size_t>(length) ? std::strlen(text) : static_cast<size_t>(length);
  std::memcpy(buffer, text, n);
  if (n < static_cast<size_t>(length)) buffer[n] = '\0';
}

int32_t CRuloCallbacks::CallbackSoundObjectRollOff(void* object, void* extra, uint32_t& id) {
  if (extra != nullptr || Unlocalized(object) || !AUDIO_IsObjectActive(Obj(object))) return 0;
  if (AudioHooks().pfn_GetSoundRolloff == nullptr) return 0;
  // The hook returns an untyped pointer that is read as SSoundRolloff, so whoever installs it must
  // return that type or null.
  const auto* rolloff = static_cast<const SSoundRolloff*>(AudioHooks().pfn_GetSoundRolloff(Obj(object)));
  if (rolloff == nullptr) return 0;
  id = rolloff->id;
  return 1;
}

void CRuloCallbacks::CallbackSoundObjectWiimoteSpeaker(void* object, void*, int32_t soundId, uint32_t& mask) {
  bool flags[4];
  CSpecialAudioProperties::ms_Instance.GetWiimoteSpeakerConfigForSound(Obj(object),
                                                                       static_cast<uint32_t>(soundId), flags);
  mask = 0;
  // Flag i becomes bit i: flags 0 and 2 set give 1 + 4 = 5.
  for (uint32_t i = 0; i < 4; ++i)
    if (flags[i]) mask |= 1u << i;
}

void CRuloCallbacks::FillObjectCallbacks(SND_tdstAllRetSoundObject& out) {
  // Clearing first leaves the entries not assigned below null, rather than holding whatever the
  // caller's struct contained.
  out = {};
  out.position = CallbackSoundObjectPOS;
  out.speed = CallbackSoundObjectSPEED;
  out.extraCoefficients = ExtraCoefficients;
  out.switchValue = CallbackSoundObjectSwitch;
  out.multiLayerParameter = CallbackSoundObjectMultiLayerParameter;
  out.multiLayerActivation = CallbackSoundObjectMultiLayerActivationFlag;
  out.occObst = CallbackSoundObjectOccObst;
  out.microLink = CallbackSoundObjectLink;
}

void CRuloCallbacks::FillMicroCallbacks(SND_tdstAllRetSoundMicro& out) {
  out.position = CallbackMicrophonePOS;
  out.speed = CallbackMicrophoneSPEED;
  out.normal = CallbackMicrophoneNORMAL;
  out.tangent = CallbackMicrophoneTANGEANT;
}
