// Atomic object loading: the object factory's builders for the five object kinds, their references to
// other objects, the dependency walks, unloading, soft and hard reloads, the language reload of
// resources, and the public and private functions that load, get, unload and check atomic objects.
//
// Every object starts with a 40-byte header (bytes 32..35 the type, 36..39 the allocation kind, both
// big-endian). Loaded images stay in the file's byte order, with two host rules: an atomic id that the
// build turns into a reference is overwritten, in place, by the entry index in native order; and table
// and list offsets stay offsets (checked against the object's size at load), so an image never holds a
// host address.
#pragma once

#include <cstdint>

#include "platform/host/bytes.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/sndCString.h"

namespace Rulo {

constexpr uint32_t kObjectHeaderSize = 40;
constexpr uint32_t kEventHeadSize = 68;
constexpr uint32_t kResourceDiskHeadSize = 128;
constexpr uint32_t kResourceMemHeadSize = 152;
constexpr uint32_t kProjectHeadSize = 244;
constexpr uint32_t kRolloffHeadSize = 8;

// Word access to loaded images, whose offsets were checked against the object's size at load.
inline uint32_t ReadBE32(const void* base, uint32_t offset) {
  return host::ByteReader(static_cast<const uint8_t*>(base) + offset, 4, host::Endian::kBig).U32();
}
inline void WriteBE32(void* base, uint32_t offset, uint32_t value) {
  host::ByteWriter(static_cast<uint8_t*>(base) + offset, 4).U32BE(value);
}
uint32_t ReadRef(const void* base, uint32_t offset);
void WriteRef(void* base, uint32_t offset, uint32_t index);

// The resource image (least form of the playback side's layout): the 152-byte memory head holds the
// disk head's 128 bytes, then the streamed sound data reference at 128 and the data size at 132;
// the data follows at 152.
namespace ResourceLayout {
constexpr uint32_t kKind = 4;
constexpr uint32_t kFlags = 8;  // bit 0 streamed, bit 1 localised, bit 2 has a prefetch part
constexpr uint32_t kSndData = 12;  // the memory sound data, or the prefetch part when streamed
constexpr uint32_t kPrefetchLength = 16;
constexpr uint32_t kDataLength = 20;
constexpr uint32_t kListOffset = 24;  // from the start of the data (multitracks)
constexpr uint32_t kListCount = 28;
// Sequences, switches, randoms, themes and multilayers keep their list's offset in the common word at
// 12 and their count in a word of their own kind (ListCountWord).
constexpr uint32_t kContainerListOffset = 12;
constexpr uint32_t kThemeOutroOffset = 48;  // from the part table; -1 none
// A random's choice state, native words written at load over head words the random does not use:
// cycle reset pending, last choice, last element, choices left, cycle-start guard, silence taken.
constexpr uint32_t kRandomState = 64;
constexpr uint32_t kStreamedSndData = 128;
constexpr uint32_t kDataSize = 132;
constexpr uint32_t kFlagStreamed = 1;
constexpr uint32_t kFlagLocalised = 2;
constexpr uint32_t kFlagPrefetch = 4;
// Element size of a kind's list and where its reference sits; 0 for kinds without a list.
uint32_t ElementSize(uint32_t kind);
uint32_t ElementRefOffset(uint32_t kind);
uint32_t ListOffsetWord(uint32_t kind);
uint32_t ListCountWord(uint32_t kind);
}  // namespace ResourceLayout

namespace Private {

// Builds a resource's memory head from its disk head (the kinds 1 to 9); false for any other kind or a
// list that does not fit the data.
bool SND_fn_bLoadResBinarySnd(const uint8_t* diskHead, uint8_t* memory, void* unused, uint8_t* data,
                              uint32_t dataSize);

int32_t LoadObjectFromMemory(uint32_t id, const void* data, uint32_t size, void*& object, uint32_t& userData);
int32_t LoadObjectFromFile(uint32_t id, void*& object, uint32_t& userData);
int32_t RuloLoadObject(uint32_t id, const void* data, uint32_t size, void*& object, uint32_t& userData);
void* MallocAtomic(uint32_t size, uint32_t type, uint32_t& userData, uint32_t allocationKind);
void FreeAtomicObjectMemory(void* data, uint32_t userData);

// A byte-wise comparison of two heads where only the ranges may differ.
struct _SND_tdstValidDataAddress {
  uint32_t first;
  uint32_t end;
};
bool IsSoftReloadPossible(const void* current, const void* fresh, uint32_t length,
                          const _SND_tdstValidDataAddress* ranges, uint32_t rangeCount);

bool SND_VerifyAtomicDependencies(uint32_t id, bool checkStreamedFiles);
// 1 always; the resolved or bare file name of the object ("%08x.bao", "%08x.sbao", or in package mode
// the streamed file a package registered).
int32_t SND_GetAtomicObjectFileName(uint32_t id, bool streamed, bool resolve, sndCString& name);
uint32_t SND_GetAtomicObjectType(const SNDObjectHandlePriv& handle);

SNDObjectHandlePriv SND_LoadAtomicObjectImpl(uint32_t id, const void* data, uint32_t size);
int32_t SND_ReloadAtomicObjectImpl(uint32_t id, const void* data, uint32_t size);
SNDObjectHandlePriv SND_GetAtomicObjectImpl(uint32_t id);
int32_t SND_UnloadAtomicObjectImpl(uint32_t id);
bool SND_IsLoadedAtomicObjectImpl(uint32_t id, bool verifyDependencies, bool checkStreamedFiles);
bool SND_fn_bInitDataLoadSnd_Atomic();
bool SND_fn_bDesInitDataLoadSnd_Atomic();
int32_t SND_fn_vReloadDataForLanguageChange_Atomic();
void ReloadResourceForLanguageChange(uint32_t id);
// A counted handle to the resource's sound data in memory, or the null handle.
ObjectHandle<SndData> GetSndDataForResource(const ObjectHandle<_tdstBlockResourceMem>& resource);

}  // namespace Private
}  // namespace Rulo

class SNDObjectHandle;

// The public functions of atomic loading (the call frame of the command system).
int32_t SND_LoadAtomicObject(SNDObjectHandle& handle, uint32_t id, const void* data, uint32_t size, uint32_t notify);
SNDObjectHandle SND_LoadAtomicObject(uint32_t id, const void* data, uint32_t size, uint32_t notify);
void SND_GetAtomicObject(SNDObjectHandle& handle, uint32_t id);
SNDObjectHandle SND_GetAtomicObject(uint32_t id);
void SND_GetSoundEventHandleFromId(SNDObjectHandle& handle, uint32_t id);
int32_t SND_UnloadAtomicObject(uint32_t id);
bool SND_IsLoadedAtomicObject(uint32_t id, bool verifyDependencies, bool checkStreamedFiles);
int32_t SND_fn_vSetAtomicLoadingPolicy(int32_t policy);
int32_t SND_fn_eGetAtomicLoadingPolicy();
bool SND_IsAtomicLazy();
