// The private parameters a path or a hardware voice applies, converted from a sound's public
// parameters through the first listener: final pitch with the Doppler factor, final volume with the
// distance attenuation of the sound's rolloff curve, and a position in one of three formats (0 stereo
// pan, 1 pan and front/back surround value, 2 angle around the listener). With the geometry behind it:
// pan, surround value, Doppler factor, object angle, the matrix-surround coefficients by angle, the
// stereo pan law, and the queries the voice managers use (distance to the listener, scaling toward
// it, speaker positions around it).
#pragma once

#include <cstdint>

#include "sound/engine/play/sndparam.h"

enum _tdePositionFormat : int32_t { SND_ePositionPan = 0, SND_ePositionPanDolby = 1, SND_ePositionAngle = 2 };

// 7 is no speaker; 0 the centre, 1 and 2 the front pair, 3 and 4 the rear pair, 5 the listener's
// own direction.
enum _tdeSpeaker : int32_t { SND_eSpeakerNone = 7 };
// The precomputed angles 0, 30, 45, 90, 120 and 135 degrees.
enum _SND_tdeAngle : int32_t { SND_eAngle0 = 0, SND_eAngle30 = 1, SND_eAngle45 = 2, SND_eAngle90 = 3,
                               SND_eAngle120 = 4, SND_eAngle135 = 5 };

struct _PrivateSoundParam {
  int32_t rPitch;
  int32_t rVol;
  _tdePositionFormat ePositionFormat;
  // Format 0: ucPan in the first byte; format 1: ucPan then ucDolby; format 2: lAngle, the whole word.
  union {
    struct {
      uint8_t ucPan;
      uint8_t ucDolby;
    };
    int32_t lAngle;
  } uPosition;
  SND_tdstOccObstParam stOccObst;
};

// ---- Vectors ---------------------------------------------------------------------------------------

// The engine's distance: the pseudo-norm of (x, y) combined the same way with z.
float SND_fn_fPseudoNormeVectorSnd(const SND_tdstVectorFloat& v);
float SND_fn_fScalaireVectorSnd(const SND_tdstVectorFloat& p, const SND_tdstVectorFloat& q);

// ---- Software occlusion and obstruction ----------------------------------------------------------
// The attenuation of what a software output cannot filter: occlusion presets whose kind is the volume,
// and the obstruction when the project does not filter it. Cached per output.
struct _tdstSWOccObst {
  uint32_t ulNbOcclusions;
  SND_tdstOccObstParam::Occlusion astOcclusions[2];
  float fObstruction;
  int32_t rAttenuation;  // 16.16 dB
};

// The attenuation in dB (-96 to 0) of an occlusion and obstruction block; 0 when a preset is unknown.
float SND_fn_fGetSWOccObstAttenuationdB(const SND_tdstOccObstParam* param);
// Adds the block's attenuation (from the cache while the block is unchanged) to the volume.
void SND_fn_vApplySoftwareOccObst(_tdstSWOccObst* cache, _SoundParam* param);

// ---- Conversion ------------------------------------------------------------------------------------

void SND_fn_vSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format);
// Chooses the format for the resource (a sample that is not mono, or a multitrack track of more than
// one channel, converts in format 0, centred), then converts. `track` is a multitrack track or -1.
void SND_fn_vBestConvertionForSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format,
                                                 const _tdstBlockResourceMem* res, int32_t track);
void Snd_ParConv_ConvertWithNoPosition(_SoundParam* param, _PrivateSoundParam* out);
void Snd_ParConv_ConvertWithNoMicro(_SoundParam* param, _PrivateSoundParam* out);
void Snd_ParConv_ConvertWithOneMicro(_SoundParam* param, _PrivateSoundParam* out);
// The distance attenuation in dB: 0 for a sound without position, -96 without a listener or when the
// sound is not linked to it, else the rolloff curve's value at the distance to the first listener.
float SND_GetVolumeAttenuationFromRolloff(const _SoundParam& param);

// ---- Geometry --------------------------------------------------------------------------------------

uint8_t SND_fn_ucPositionToPan(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& micro,
                               const SND_tdstVectorFloat& normal, const SND_tdstVectorFloat& tangent);
uint8_t SND_fn_ucPositionToDolby(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& micro,
                                 const SND_tdstVectorFloat& normal);
float SND_fn_fDopplerPitch(const SND_tdstVectorFloat& pos, const SND_tdstVectorFloat& speed,
                           const SND_tdstVectorFloat& micro, const SND_tdstVectorFloat& microSpeed);
// The angle of a position around the first listener in turns (0 in front, 0.25 to the right).
float fn_fGetObjectAngleWithMicroNor(const SND_tdstVectorFloat* pos);
// Matrix-surround coefficients of a surround angle 0 to 719: cos(45 + i/2) and cos(45 - i/2) degrees.
float SND_fn_fGetDolbyLtCoef(int32_t angle);
float SND_fn_fGetDolbyRtCoef(int32_t angle);
// The previous surround angle (0 to 719) moved by the shortest step to the new sound angle (0 to 359).
int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t previous, int32_t angle);
// Left and right volumes (16.16 dB) of a volume at a pan, each floored at -96 dB.
void SND_fn_vVolPanToVolLR(int32_t volume, uint8_t pan, int32_t* left, int32_t* right);

float SND_GetSoundObjectDistanceToMic(const _SoundParam& param);
void SND_ScaleSoundObjectDistanceToMic(_SoundParam& param, float factor);
SND_tdstVectorFloat SND_GetSpeakerPositionFromAngle(_SND_tdeAngle angle, _tdeSpeaker speaker);

// The channel count of a multitrack's track: by default its element's; a player may install its own
// query (null restores the default).
using SND_tdfnTrackChannels = uint32_t (*)(const _tdstBlockResourceMem* res, int32_t track);
void SND_SetTrackChannelsQuery(SND_tdfnTrackChannels query);
