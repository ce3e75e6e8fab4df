// The game callbacks the sound engine calls during its frame synchronisation: the listener's position
// and orientation, each sound's position, speed, coefficients, switches, multilayer values, obstruction,
// audibility, rolloff and remote speakers, and the wave markers playing sounds have reached.
#pragma once

#include <cstdint>

struct SND_tdstVectorFloat;
struct SND_tdstOccObstParam;
struct SND_tdstWaveMarkerOccurence;
struct SND_tdstAllRetSoundObject;
struct SND_tdstAllRetSoundMicro;

class CRuloCallbacks {
 public:
  static void CallbackMicrophonePOS(void* listener, void* unused, SND_tdstVectorFloat& out);
  static void CallbackMicrophoneSPEED(void* listener, void* unused, SND_tdstVectorFloat& out);
  static void CallbackMicrophoneNORMAL(void* listener, void* unused, SND_tdstVectorFloat& out);
  static void CallbackMicrophoneTANGEANT(void* listener, void* unused, SND_tdstVectorFloat& out);

  static void CallbackSoundObjectPOS(void* object, void* extra, SND_tdstVectorFloat& out);
  static void CallbackSoundObjectSPEED(void* object, void* extra, SND_tdstVectorFloat& out);
  static bool CallbackSoundObjectExtraCoef(void* object, void* extra, uint32_t index, float& a, float& b,
                                           float& c);
  static int32_t CallbackSoundObjectSwitch(void* object, void* extra, uint32_t switchId);
  static float CallbackSoundObjectMultiLayerParameter(void* object, void* extra, uint32_t layer);
  static int32_t CallbackSoundObjectMultiLayerActivationFlag(void* object, void* extra, uint32_t layer);
  static int32_t CallbackSoundObjectOccObst(void* object, void* extra, SND_tdstOccObstParam& params);
  static int32_t CallbackSoundObjectLink(void* object, void* extra, void* listener);
  static void CallbackObjectInfo(void* object, char* buffer, int32_t length);
  static int32_t CallbackSoundObjectRollOff(void* object, void* extra, uint32_t& id);
  static void CallbackWaveMarkers(uint32_t count, const SND_tdstWaveMarkerOccurence* markers);
  static void CallbackSoundObjectWiimoteSpeaker(void* object, void* extra, int32_t soundId, uint32_t& mask);

  // The eleven words of an object type (words 7 to 9 null) and the four listener words.
  static void FillObjectCallbacks(SND_tdstAllRetSoundObject& out);
  static void FillMicroCallbacks(SND_tdstAllRetSoundMicro& out);
};
