// The private parameters a path applies, converted from a sound's public parameters: final pitch,
// final volume and a position in one of the position formats (0 stereo pan, 2 angle around the
// listener). The listener conversion is not built yet: every sound converts as one without position.
#pragma once

#include <cstdint>

#include "sound/engine/play/sndparam.h"

enum _tdePositionFormat : int32_t { SND_ePositionPan = 0, SND_ePositionPanDolby = 1, SND_ePositionAngle = 2 };

struct _PrivateSoundParam {
  int32_t rPitch;
  int32_t rVol;
  _tdePositionFormat ePositionFormat;
  union {
    uint8_t ucPan;
    int32_t lAngle;
  } uPosition;
  SND_tdstOccObstParam stOccObst;
};

void SND_fn_vSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format);
// Chooses the format for the resource (a sample that is not mono converts in format 0), then converts.
void SND_fn_vBestConvertionForSndParToPrivSndPar(_SoundParam* param, _PrivateSoundParam* out, _tdePositionFormat format,
                                                 const _tdstBlockResourceMem* res, int32_t track);
// Left and right volumes (16.16 dB) of a volume at a pan, each floored at -96 dB.
void SND_fn_vVolPanToVolLR(int32_t volume, uint8_t pan, int32_t* left, int32_t* right);
