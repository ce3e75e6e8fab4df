// Sound data read from files: the list of sound packages on the disc ("AudioInfo.bin") and the loading
// manager that knows them, sound banks (event id and audio type by index), and the per-world lists of
// worlds that cannot be heard from it. Every reader is bounded by the bytes it is given: a count that runs
// past the end, or keys out of order, make a bank or sector list damaged and it is refused; the package
// list reads each key it lacks as 0xFFFFFFFF.
#pragma once

#include <cstdint>
#include <set>

#include "engine/audio/AudioInfo.h"

// ---- Package list -----------------------------------------------------------------------------------

// "AudioInfo.bin": a little-endian count, then that many package keys; keys past the end of the file
// count as 0xFFFFFFFF (kept once). False when the file is shorter than its count: keys holds what was
// read (none when even the count is missing).
bool AUDIO_ReadAudioInfo(const uint8_t* data, uint32_t size, std::set<uint32_t>& keys);

class CLoadingManager {
 public:
  static CLoadingManager* ms_pInstance;
  static void CreateInstance();
  static void DeleteInstance();

  // Reads the package list from the disc; a missing file leaves no package known, a short one the keys
  // it holds and 0xFFFFFFFF.
  bool Initialize();
  bool LoadAudioInfoFile(const char* path = "game:sound\\bin\\AudioInfo.bin");
  // 0 for a key the list does not know (the sound engine is not asked), else the sound engine's handle
  // (-1 as a pointer when the load failed).
  void* LoadPackage(uint32_t key);
  bool UnloadPackage(void* handle);
  // By the package's name, the key written "0x%08x"; false for another name or a package not loaded.
  bool UnloadPackage(const char* name);
  void DoLoading() {}
  const std::set<uint32_t>& Keys() const { return m_Keys; }
  void SetKeys(const std::set<uint32_t>& keys) { m_Keys = keys; }

 private:
  std::set<uint32_t> m_Keys;
};

// ---- Audio logger -----------------------------------------------------------------------------------

namespace Quor {
class File;
}

// The audio manager's logger: its two files of the framework's device manager are never opened, and every
// message is discarded.
class CAudioLogger {
 public:
  static CAudioLogger ms_Instance;
  CAudioLogger() = default;
  ~CAudioLogger();
  CAudioLogger(const CAudioLogger&) = delete;
  CAudioLogger& operator=(const CAudioLogger&) = delete;
  void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  Quor::File* m_pFiles[2] = {nullptr, nullptr};
};

// ---- Sound banks ------------------------------------------------------------------------------------

// A bank's sound event: nine int32 in file order. The engine reads the event id and its audio type; the
// other seven words are kept as loaded.
struct SSoundEvent {
  int32_t i_Kept0 = -1;
  int32_t i_EventId = -1;                               // -1 none
  int32_t i_AudioType = CAudioInfo::kDefaultAudioType;  // eAudioType
  int32_t i_Kept3 = 1;
  int32_t i_Kept4 = 0;
  int32_t i_Kept5 = 0;
  int32_t i_Kept6 = 0;
  int32_t i_Kept7 = 0;
  int32_t i_Kept8 = 0;
  int32_t EventId() const { return i_EventId; }
  int32_t AudioType() const { return i_AudioType; }
};
static_assert(sizeof(SSoundEvent) == 9 * sizeof(int32_t), "a sound event is its nine file words");

class CAudioBank {
 public:
  explicit CAudioBank(uint32_t count);
  ~CAudioBank();
  CAudioBank(const CAudioBank&) = delete;
  CAudioBank& operator=(const CAudioBank&) = delete;

  void AddRef() { ++m_iRefCount; }
  // Deletes the bank when the last reference goes; true when it did.
  bool RemoveRef();
  int32_t GetRefCount() const { return m_iRefCount; }

  const SSoundEvent* pst_GetSoundEventFromIndex(uint32_t index) const;
  uint32_t GetEventCount() const { return m_uiEventCount; }
  const char* GetName() const { return m_szName; }

  // Loads from the bytes; the bytes consumed, 0 for damaged data (the bank is left as it was). An
  // unknown version consumes its 4 bytes and leaves the bank as it was.
  uint32_t Load(const uint8_t* data, uint32_t size);

  // The loader's callback for sound-bank keys: the bank (as the loader's value), 0 for a missing, empty
  // or damaged file.
  static uintptr_t SND_ul_CallbackLoadAudioBank(uint32_t key);

 private:
  friend uint32_t AUDIO_SoundBank_Load_Version_1(CAudioBank* bank, const uint8_t* data, uint32_t size);
  void FreeEvents();

  char m_szName[256] = {};
  uint32_t m_uiEventCount = 0;
  SSoundEvent** m_ppEvents = nullptr;
  int32_t m_iRefCount = 0;
};

// The body of a version-1 bank, after its version word: the bytes consumed, 0 for damaged data (the
// bank is left as it was).
uint32_t AUDIO_SoundBank_Load_Version_1(CAudioBank* bank, const uint8_t* data, uint32_t size);

// ---- Inaudible sectors ------------------------------------------------------------------------------

struct SInaudibleSector {
  uint32_t count = 0;
  uint32_t* keys = nullptr;
};

class CInaudibleSectors {
 public:
  // Entries of 8 bytes (key, skipped word), or 4 in pre-built binary streams. Null for an empty or
  // damaged file (a size that is not a whole number of entries, keys not strictly ascending).
  static SInaudibleSector* Read(const uint8_t* data, uint32_t size, uint32_t entrySize);
  // The loader's callback for inaudible-sector keys: the list (as the loader's value), 0 for a missing,
  // empty or damaged file. Pre-built binary streams (speed mode, read mode 2) hold 4-byte entries.
  static uintptr_t Callback(uint32_t key);
  static void Destroy(SInaudibleSector** sector);
  // The list in force, null for none. GetCurrent chooses it again, at most once per engine time, from the
  // collision report that pairs the first main actor with an object of some world.
  static void SetCurrent(SInaudibleSector* sector) { ms_pLastInaudibleSector = sector; }
  static SInaudibleSector* GetCurrent();
  static bool IsAudibleInWorld(uint32_t worldKey);
  static bool Contains(const SInaudibleSector* sector, uint32_t worldKey);
  // -1, 0 or 1 as the first key is below, equal to or above the second.
  static int32_t CompareULONG(uint32_t a, uint32_t b);

 private:
  static SInaudibleSector* ms_pLastInaudibleSector;
  static double ms_fTimeToSetSectorInaudible;
};
