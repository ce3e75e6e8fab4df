// The types the output stage shares with the layers above it: audio modes, position formats, output
// channels, codec ids, speakers and their angles, the hardware module record, the memory form of a
// sample resource as the renderer converts it, and the parameters a hardware voice takes.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/play/VirtualPlayer.h"
#include "sound/engine/play/sndparconv.h"

struct _SND_tdstInitStruct;
struct _MicroParam;
struct SndData;

enum _SND_tdeAudioMode : int32_t {
  SND_eAudioModeMono = 0,
  SND_eAudioModeStereo = 1,
  SND_eAudioModeSurround = 3,  // matrix-encoded
};

// The output of an output stream voice: both sides, left or right.
enum _tdeChannel : int32_t { SND_eChannelBoth = 0, SND_eChannelLeft = 1, SND_eChannelRight = 2 };

enum _SND_tdeTypeZip : uint32_t {
  SND_eTypeZipPcm = 1,
  SND_eTypeZipIma = 3,
  SND_eTypeZipOgg = 4,
  SND_eTypeZipDspAdpcm = 9,
};

// Speakers and their angles (_tdeSpeaker, _SND_tdeAngle) are the listener layer's (sndparconv.h).

// The hardware module record (_tdstHwModuleInfo) is the virtual player's (VirtualPlayer.h).

// The generic hardware-voice records; the console renderer offers no generic hardware voices.
struct _sHardwareVoiceParam {
  uint32_t ulReserved;
};
struct _sHardwareVoiceAudioParam {
  uint32_t ulReserved;
};

// The common head of a resource's memory form.
struct _tdstBlockResourceMemHead {
  uint32_t ulId;
  uint32_t ulType;  // 1 sample; 0 once unloaded
  int32_t rVolumeOffset;
  uint32_t ulCommon;
};

// The memory form of a sample resource (type 1), filled by the renderer from the file head. The source
// format's nine words are kept as the file gives them: (streamed, data reference or prefetch flag,
// prefetch reference, prefetch word, streamed reference, streamed header size, codec word, total size,
// total length in samples).
struct _tdstSampleResourceMem {
  _tdstBlockResourceMemHead stHead;
  uint32_t bStereoPan;
  uint32_t bEffectSend;
  uint32_t bLoop;
  uint32_t bSoftwareCodec;
  uint32_t bNotify;
  uint32_t bWiimoteSpeaker;
  uint32_t bUserEffects;
  uint32_t ulAttackSize;
  uint32_t ulAttackLength;
  uint32_t ulNotifyValue;
  uint32_t ulSampleRate;
  uint32_t ulNbChannels;
  uint32_t aulSourceFormat[9];
  _SND_tdeTypeZip eCodec;
  int32_t rPitchRatio;  // 16.16: sample rate / 32,000
  const uint8_t* pDspHeader[2];
  uint32_t ulDspTotalLength;
  uint32_t ulDspDataStart[2];  // nibble addresses, written when a sample voice sets up
  const uint8_t* pSoundData;   // the loaded sound-data bytes (DSP-ADPCM frames of every channel)
  uint32_t ulSoundDataSize;
  void* pWaveMarkers;
  uint32_t ulNbWaveMarkers;
  _tdeSpeaker eSpeaker;
};

// The parameters a hardware voice takes: the play parameters as the play layer has converted them
// (volume in 16.16 dB, 16.16 pitch, pan 0 to 127 with 64 the centre, surround share 0 to 128), the
// sound's occlusion and obstruction, and the keys of the game's remote-speaker callback.
struct SND_tdstHwVoiceParam {
  int32_t rVol;
  int32_t rPitch;
  uint8_t ucPan;
  uint8_t ucDolby;
  SND_tdstOccObstParam stOccObst;
  void* pvGameObject;
  void* pvObjectType;
  void* pvUserData;
  int32_t lEventId;
};

// The game's remote-speaker routing for a sound: writes the remotes (bit n: remote n) into the mask.
using SND_tdfnWiimoteSpeakerRouting = void (*)(void* object, void* user, int32_t event, uint32_t& mask);

namespace Rulo {
namespace Private {
// The look-up of a sound object type's remote-speaker routing, installed by the interface layer; null
// (the default) routes nothing to the remotes.
using WiimoteSpeakerLookup = SND_tdfnWiimoteSpeakerRouting (*)(void* objectType);
void SetWiimoteSpeakerLookup(WiimoteSpeakerLookup lookup);
WiimoteSpeakerLookup GetWiimoteSpeakerLookup();
}  // namespace Private
}  // namespace Rulo
