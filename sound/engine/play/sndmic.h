// The play layer's listeners (micros): a list of records holding each listener's position, speed,
// normal and tangent. Only the first listener of the list positions sounds. The list has no lock of
// its own: it changes and is read on the thread that runs sound commands, under the sound API lock.
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"

struct _SND_tdstInitStruct;

// A listener's position, speed, normal and tangent.
struct _MicroParam {
  SND_tdstVectorFloat position, speed, normal, tangent;
};

struct SND_tdstMicro {
  _MicroParam stParam;
  SND_tdstMicro* pNext;
  SND_tdstMicro* pPrevious;
  void* pList;
};

// Empties the list; 1.
int32_t SND_fn_eInitSxdMic(const _SND_tdstInitStruct* init);
// A new listener at the tail of the list, or null when no record could be allocated.
void* SND_fn_hCreateMicroSxdMic(const _MicroParam* param);
// A handle that is not in the list is ignored.
void SND_fn_vSetMicroParamSxdMic(void* micro, const _MicroParam* param);
// A null handle, or one that is not in the list, is refused and changes nothing.
void SND_fn_vDestroyMicroSxdMic(void* micro);
// The first listener's position; (0, 0, 0) without a listener.
SND_tdstVectorFloat SND_GetMicroPosition();
// The first listener, null without one.
const _MicroParam* SND_GetFirstMicro();
int32_t SND_GetNbMicros();
