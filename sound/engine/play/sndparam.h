// Play parameters and resource blocks: the parameter block every play and set-parameter call carries,
// the one-word resource reference, the resource type codes and the type-independent queries on a
// loaded resource (its common head, its length, its channel class, the volume offset it adds).
//
// A resource in memory is the data loader's image: the 128-byte file head kept in its big-endian order,
// the loader's words at 128 and 132, then the data part at 152. The common head is read at the file
// offsets (0 id, 4 type, 20 volume offset, 24 second word); a sample's own words at theirs (sndresource.h).
#pragma once

#include <cstdint>

#include "sound/engine/CallbackClasses.h"
#include "sound/engine/data/RuloObjectManager.h"

// The occlusion block (CallbackClasses.h) is the one the game's callbacks fill.
static_assert(sizeof(SND_tdstOccObstParam) == 104, "the occlusion block is 104 bytes");

// ulFlags bits.
constexpr uint32_t SND_C_PARAM_NO_POSITION = 1u;
constexpr uint32_t SND_C_PARAM_NO_DOPPLER = 2u;
constexpr uint32_t SND_C_PARAM_DYNAMIC = 8u;
// ulRequestWord when a theme is to start with its first part.
constexpr uint32_t SND_C_THEME_NO_STARTING_PART = 0xFFF;

// The parameters of one play request; copied whole, holds no owned pointers.
struct _SoundParam {
  void* pvGameObject;  // -1: the sound belongs to no object
  void* pvObjectType;
  void* pvUserData;
  int32_t lSoundRequestId;
  void* pvEvent;
  int32_t rPitch;  // 16.16 factor, 0x10000 unchanged
  int32_t rVol;    // 16.16 dB, 0 full level
  uint8_t ucPan;   // 64 centre
  SND_tdstVectorFloat stPos;
  SND_tdstVectorFloat stSpeed;
  uint32_t ulFlags;
  SND_tdstOccObstParam stOccObst;
  uint32_t ulRolloffId;  // -1 none
  uint32_t ulRequestWord;  // a theme's starting part, SND_C_THEME_NO_STARTING_PART for none
  uint32_t ulNbMicros;
  void* pvMicro;
  uint32_t bLinkedToMicro;
};

// A resource reference as resources, slots and voices hold it: an uncounted registry index.
using _tduRefRes = Rulo::UnionFriendlyObjectHandle<_tdstBlockResourceMem>;

// Resource type codes.
enum : uint32_t {
  SND_C_RES_NONE = 0,
  SND_C_RES_SAMPLE = 1,
  SND_C_RES_SEQUENCE = 2,
  SND_C_RES_SWITCH = 3,
  SND_C_RES_RANDOM = 4,
  SND_C_RES_THEME = 5,
  SND_C_RES_MULTITRACK = 6,
  SND_C_RES_MULTILAYER = 7,
  SND_C_RES_SILENCE = 8,
  SND_C_RES_SYNTHESIS = 9,
};

// The -96 dB floor as the volume offset writes it.
constexpr int32_t SND_C_PARAM_VOLUME_FLOOR = static_cast<int32_t>(0xFFA00000u);

namespace SndRes {

// A big-endian word of the resource's file head (offset below 128).
uint32_t Word(const _tdstBlockResourceMem* res, uint32_t offset);
// The data part and its size in bytes.
const uint8_t* Data(const _tdstBlockResourceMem* res);
uint32_t DataSize(const _tdstBlockResourceMem* res);
// The loader's native word at offset (the references it wrote in place).
uint32_t NativeWord(const _tdstBlockResourceMem* res, uint32_t offset);

inline uint32_t Id(const _tdstBlockResourceMem* res) { return Word(res, 0); }
inline uint32_t Type(const _tdstBlockResourceMem* res) { return Word(res, 4); }
inline int32_t VolumeOffset(const _tdstBlockResourceMem* res) { return static_cast<int32_t>(Word(res, 20)); }

}  // namespace SndRes

// rVol += offset, floored at exactly -96 dB.
void UpdateDynVolume(_SoundParam* param, int32_t offset);
