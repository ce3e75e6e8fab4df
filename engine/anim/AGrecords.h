// Animation-graph records: the clips and poses of a bank with the trigger bindings, receive information,
// property groups, related clips and events they carry, read from the bank's file and kept; nothing in
// this system evaluates them. Records other than clips and poses come from their bank's pools. Host: the
// loaders read through the bounded reader; a read past the end fails the reader, and the bank refuses
// the file.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/host/bytes.h"

struct AG_AnimGraph;

// Two 32-bit words of trigger bits, cleared on construction.
template <int N>
struct DcBitfield {
  uint32_t aul_Words[N] = {};
  void Clear() {
    for (uint32_t& w : aul_Words) w = 0;
  }
};

struct DfTriggerAnalog {
  uint32_t ul_Value;
  float f_Value;
};

struct DfTriggerBind {
  DcBitfield<2> ast_Triggers[4];
  std::map<int32_t, DfTriggerAnalog> m_Analogs;
  DfTriggerBind* pst_Next;
  uint32_t ul_Packed;  // bits 16..23 the record's first byte, bits 0..7 its second

  void Init();
  void LoadBinary(host::ByteReader& r, int32_t version);
};

struct AG_ReceiveInfo {
  int16_t w_Value;
  uint32_t ul_Value;
  void LoadBinary(host::ByteReader& r);
};

struct AG_Property {
  uint32_t ul_Id;
  float f_Value;
  void LoadBinary(host::ByteReader& r);
};

struct AG_GroupProperties {
  std::vector<AG_Property*>* pst_Properties;
  uint32_t ul_Word;
  float f_Value;
  int32_t l_GroupId;

  void Init();
  // Gives every property back to the bank and frees the list.
  void Clear(AG_AnimGraph* bank);
  // Properties the pool cannot give are read over.
  void LoadBinary(host::ByteReader& r, int32_t version, AG_AnimGraph* bank);
};

struct AG_RelatedClips {
  int16_t aw_Clips[32];
  char asz_Name[32];
  void LoadBinary(host::ByteReader& r);
};

// A clip event, added at run time by a bank's users (none in this system).
struct tTagEvent {
  uint32_t ul_Id;
  float f_Time;
};

struct DfTagClip {
  AG_AnimGraph* pst_Bank;
  uint32_t ul_ClipWord;
  DfTriggerBind* pst_FirstTriggerBind;
  char ac_Tag[8];
  int16_t w_ShortA;
  uint8_t uc_ByteA;
  uint8_t uc_ByteB;
  float f_FloatA, f_FloatB, f_FloatC;
  AG_ReceiveInfo st_ReceiveInfo;
  uint8_t uc_ByteC;
  uint32_t ul_WordB;
  int16_t w_ShortB, w_ShortC;
  std::vector<AG_GroupProperties*>* pst_Groups;
  uint32_t ul_GroupWord;
  int16_t w_ShortD, w_ShortE, w_ShortF, w_ShortG;
  float f_FloatD;
  std::vector<tTagEvent*>* pst_Events;
  uint32_t ul_NbEvents;
  AG_RelatedClips* pst_RelatedClips;
  uint16_t uw_FinalShort;

  void Init();
  void LoadBinary(host::ByteReader& r, int32_t version);
  void UnLoad();
  tTagEvent* GetEvent(uint32_t i) const;
  void DeleteAllEvents();
  void DeleteTriggerBindSequence();
  void EmptyGroupProperties();
};

struct DfTagPose {
  uint16_t uw_TagId;
  int16_t w_A, w_B, w_C;
  AG_AnimGraph* pst_Bank;
  uint8_t uc_PoseByte;
  uint32_t ul_PoseWord;
  AG_GroupProperties* pst_Group;

  void Init();
  void LoadBinary(host::ByteReader& r, int32_t version);
  void UnLoad();
  void SetTagId(uint16_t id) { uw_TagId = id; }
};

// The CRC-32 of a zero-terminated text through the engine's CRC; 0 for null.
uint32_t crc32(const char* text);

// The authoring vocabulary kept with the records (nothing reads it).
struct DfStringMapper {
  const char* psz_Name;
  int32_t l_Value;
};
extern const DfStringMapper AG_gast_TriggerNames[10];
extern const DfStringMapper AG_gast_AuthoringStates[8];
extern const DfStringMapper AG_gast_ContactNames[4];
extern const DfStringMapper AG_gast_DirectionNames[5];
extern const DfStringMapper AG_gast_ZoneNames[9];
extern const DfStringMapper AG_gast_ClipKindNames[24];
// The name of a value in a list by linear search, or null.
const char* DfStringMapper_GetName(const DfStringMapper* list, uint32_t count, int32_t value);
