// Personalities: small records loaded from the archive and shared by key between objects (a header, a
// list of values, moments made of value pairs, an opaque block), which the compiled scripts read to tune
// an object's behaviour. The manager lists every loaded personality, counts its users, deletes one when
// its last user goes and itself when its list is empty.
//
// File (little-endian): u16 version (0), u16 second value, u16 value count A, u16 moment count M, s32
// value, u32 id, A x s32, M moments {s32 value, u32 pair count P, P x {s32, s32}}, u32 block size B, B
// bytes. Every read is bounded by the buffer; a damaged file leaves the personality unloaded.
#pragma once

#include <cstdint>
#include <vector>

class AI_Personality {
 public:
  struct AI_st_Moment {
    int32_t l_Value = 0;
    uint32_t ul_NbPairs = 0;
    int32_t* pl_Pairs = nullptr;  // ul_NbPairs pairs
    // Host: the cursor comes with its end; false when the moment runs past it.
    bool LoadBinary(char** cursor, const char* end, int version);
    void Unload();
  };

  virtual ~AI_Personality() { Unload(); }
  // Nothing when already loaded or without data; a version other than 0 or damaged data leaves it
  // unloaded. True once loaded.
  bool LoadBinary(char* data, uint32_t size);
  void Unload();

  uint32_t b_Loaded = 0;
  int32_t l_Value = 0;
  uint32_t ul_Id = 0;
  int32_t l_NbUses = 0;
  uint16_t uw_Version = 0;
  uint16_t uw_Value2 = 10;
  uint16_t uw_NbValues = 0;
  uint16_t uw_NbMoments = 0;
  int32_t* pl_Values = nullptr;
  AI_st_Moment* pst_Moments = nullptr;
  uint32_t ul_BlockSize = 0;
  char* pc_Block = nullptr;
};

class AI_PersonalityMgr {
 public:
  static AI_PersonalityMgr* Get();
  static AI_PersonalityMgr* ms_PersonalityMgr;

  // Deletes every personality still listed, whatever its use count.
  virtual ~AI_PersonalityMgr();
  AI_Personality* GetPersonality(const char* name) const;
  AI_Personality* CreatePersonality(const char* name);
  // One use less; the last use deletes it, and the manager goes with its last personality.
  void DestroyPersonality(AI_Personality* personality);

  std::vector<AI_Personality*> m_List;
};

// The load callback for a personality key: null for an empty file, else a new personality.
uintptr_t AI_ul_PersonalityLoadingCallback(uint32_t key);
// After each object's reference: one use more.
void AI_PersonalityPostLoadingCallback(uintptr_t personality);
