// The decision system: a graph of typed chunks (rule sets, rules, behaviour sets, weighted behaviours,
// predicates, minds with attributes, a level calibrator) loaded from one archive file and shared by every
// object that uses it, and the queries its chunks answer about a mind. Chunks refer to each other by their
// index in the system's chunk array. The compiled scripts create the per-object contexts and ask the
// questions; the engine loads, counts users and destroys.
//
// File (little-endian): u32 version (0 to 4); from version 1 a u32 debug-strings flag and the debug pool;
// the string pool; u32 N and N chunks {u32 class id, body}; u32 R and R root indices; from version 2 the
// two memory sizes; the calibrator's and the default mind's chunk indices. A pool is {u32 kept, u32 size,
// bytes}. Every read is bounded by the buffer; a rule set with more than 4 slots, a mind with more than 64
// words per row, a truncated or unknown chunk leave the system unloaded with a report.
#pragma once

#include <cstdint>

#include "engine/base/Tools_StringPool.h"

class AI_System;
class AIMind;

enum eAIAttributeType : uint32_t {
  AI_eAttribute_Integer = 0,
  AI_eAttribute_String = 1,
  AI_eAttribute_Real = 2,
  AI_eAttribute_Calibrated = 3,
  AI_eAttribute_Unset = 4,
};

enum eAIMemoryPlayed : uint32_t { AI_eMemory_Rules = 0, AI_eMemory_Behaviours = 1 };

// The class identifiers of the decision file's chunks (AI_System::CreateObject).
enum eAIChunkClass : uint32_t {
  AI_eChunk_RuleSet = 1,
  AI_eChunk_ChunkSet = 2,
  AI_eChunk_Rule = 3,
  AI_eChunk_WeightedRule = 4,
  AI_eChunk_BehaviourSet = 5,
  AI_eChunk_BehaviourSetRef = 6,
  AI_eChunk_BehaviourInline = 7,
  AI_eChunk_WeightedBehaviour = 8,
  AI_eChunk_Mind = 9,
  AI_eChunk_MindAttribute = 10,
  AI_eChunk_MindAttributeRef = 11,
  AI_eChunk_Predicate = 12,
  AI_eChunk_PredicateSet = 13,
  AI_eChunk_PredicateSetRef = 14,
  AI_eChunk_LevelCalibrator = 15,
};

// A predicated chunk's mode: every predicate must hold, or one is enough.
enum eAIPredicateMode : uint32_t { AI_ePredicate_All = 0, AI_ePredicate_Any = 1 };

// A reference attribute's operation on its source value a and its own operand b; any other value gives a.
enum eAIAttributeOperation : uint32_t {
  AI_eOperation_Multiply = 0,         // a x b
  AI_eOperation_Add = 1,              // a + b
  AI_eOperation_Divide = 2,           // a / b
  AI_eOperation_DivideInverse = 3,    // b / a
  AI_eOperation_Subtract = 4,         // a - b, at least 0
  AI_eOperation_SubtractInverse = 5,  // b - a, at least 0
  AI_eOperation_None = 7,             // the default: a
};

constexpr uint32_t AI_Cul_NoIndex = 0xFFFFFFFFu;
constexpr uint16_t AI_Cuw_NoAttribute = 0xFFFF;

// The bounded cursor every chunk reads with: a read past the end gives 0 and marks the data bad.
struct AIReader {
  char** cursor;
  const char* end;
  bool bad = false;
  uint32_t U32();
  uint16_t U16();
  float F32();
  uint32_t Left() const;
};

// A list of chunk indices read as {u32 count, count x u32}.
struct AIIndexList {
  uint32_t* pul_Indices = nullptr;
  uint32_t ul_Nb = 0;
  bool Load(AIReader& r);
  void Free();
};

class AIChunk {
 public:
  explicit AIChunk(uint32_t classId) : ul_ClassId(classId) {}
  virtual ~AIChunk() = default;
  // Host: the cursor comes with its end; false when the body is damaged or past a limit.
  virtual bool LoadBinary(AIReader& r, int version);
  virtual void Reset() {}
  const char* GetDebugName() const;

  uint32_t ul_NameCrc = 0;
  int32_t l_DebugName = -1;
  AI_System* pst_System = nullptr;
  uint32_t ul_Header = 0;
  uint32_t ul_ClassId;
};

class AIChunkPredicated : public AIChunk {
 public:
  using AIChunk::AIChunk;
  ~AIChunkPredicated() override { st_Predicates.Free(); }
  bool LoadBinary(AIReader& r, int version) override;
  // Mode 0: every predicate holds; mode 1: one holds; any other mode: false.
  virtual bool IsOK(AIMind* mind);

  AIIndexList st_Predicates;
  uint32_t ul_Mode = AI_ePredicate_All;
};

class AIValue {
 public:
  virtual ~AIValue() = default;
  virtual bool LoadBinary(AIReader& r, int version);
  // A constant gives its stored value (or bits); otherwise the mind's attribute.
  void Get(AIMind* mind, unsigned& out) const;
  void Get(AIMind* mind, float& out) const;

  uint32_t ul_Value = 0;
  uint32_t ul_Type = AI_eAttribute_Integer;
  uint16_t uw_Attribute = AI_Cuw_NoAttribute;
};

class AI_RuleSet : public AIChunk {
 public:
  AI_RuleSet() : AIChunk(1) {}
  ~AI_RuleSet() override { st_Rules.Free(); }
  bool LoadBinary(AIReader& r, int version) override;
  AIIndexList st_Rules;
  uint32_t aul_Slots[4] = {AI_Cul_NoIndex, AI_Cul_NoIndex, AI_Cul_NoIndex, AI_Cul_NoIndex};
};

class AIChunkSet : public AIChunkPredicated {
 public:
  AIChunkSet() : AIChunkPredicated(2) {}
  ~AIChunkSet() override { st_Children.Free(); }
  bool LoadBinary(AIReader& r, int version) override;
  void Reset() override;
  bool IsOK(AIMind* mind) override;
  AIIndexList st_Children;
  uint32_t ul_Enabled = 1;
};

class AIRule : public AIChunkPredicated {
 public:
  AIRule() : AIChunkPredicated(3) {}
  ~AIRule() override { st_Children.Free(); }
  bool LoadBinary(AIReader& r, int version) override;
  void Reset() override;
  AIIndexList st_Children;
  uint32_t ul_Value1 = 1;
  uint32_t ul_Value2 = 0;
  uint32_t ul_Value3 = 0xFFFFFFFFu;
  uint16_t uw_Value4 = 0xFFFF;
};

class AIBehaviour : public AIChunkPredicated {
 public:
  using AIChunkPredicated::AIChunkPredicated;
  virtual const char* GetCode() { return nullptr; }
  uint32_t ul_Kept = 0;
  uint16_t uw_MemorySlot = 0;
};

class AIBehaviourInline : public AIBehaviour {
 public:
  AIBehaviourInline() : AIBehaviour(7) {}
  bool LoadBinary(AIReader& r, int version) override;
  const char* GetCode() override;
  uint32_t ul_Code = AI_Cul_NoIndex;
};

// A chunk weighed for drawing: its weight, how often it may be played in a row, its cooldown (seconds).
class WeightedChunkBase : public AIChunk {
 public:
  using AIChunk::AIChunk;
  bool LoadBinary(AIReader& r, int version) override;
  AIChunk* GetWeighed() const;

  uint32_t ul_Index = AI_Cul_NoIndex;
  AIValue st_Weight;
  uint32_t ul_Kept = 0;
  AIValue st_MaxPlays;
  AIValue st_Cooldown;

 protected:
  void SetDefaults();
};

template <class T>
class WeightedChunk : public WeightedChunkBase {
 public:
  explicit WeightedChunk(uint32_t classId) : WeightedChunkBase(classId) { SetDefaults(); }
  T* Get() const { return dynamic_cast<T*>(GetWeighed()); }
};

class AIBehaviourSet : public AIChunkPredicated {
 public:
  AIBehaviourSet() : AIChunkPredicated(5) {}
  ~AIBehaviourSet() override {
    st_Weighted.Free();
    st_Second.Free();
  }
  bool LoadBinary(AIReader& r, int version) override;
  void Reset() override;
  virtual uint32_t GetWeightSum() { return ul_WeightSum; }
  virtual uint32_t Size() { return st_Weighted.ul_Nb; }
  // Appends the weighted behaviours allowed now to out (capacity entries), from position count; returns
  // the new count.
  virtual int Filter(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count);
  // The same at a given time (seconds); Filter reads the time manager's clock.
  virtual int FilterAt(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count, float now);

  AIIndexList st_Weighted;
  AIIndexList st_Second;
  uint32_t ul_WeightSum = 0;

 protected:
  explicit AIBehaviourSet(uint32_t classId) : AIChunkPredicated(classId) {}
};

class AIBehaviourSetRef : public AIBehaviourSet {
 public:
  AIBehaviourSetRef() : AIBehaviourSet(6) {}
  bool LoadBinary(AIReader& r, int version) override;
  void Reset() override;
  bool IsOK(AIMind* mind) override;
  uint32_t GetWeightSum() override;
  uint32_t Size() override;
  int FilterAt(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count, float now) override;
  AIBehaviourSet* Referenced() const;
  uint32_t ul_Ref = AI_Cul_NoIndex;
};

class AIPredicate : public AIChunk {
 public:
  AIPredicate() : AIChunk(12) {}
  bool LoadBinary(AIReader& r, int version) override;
  virtual bool IsTrue(AIMind* mind);
  virtual bool IsInverse() { return ul_Inverse != 0; }
  uint32_t ul_Id = AI_Cul_NoIndex;
  uint32_t ul_Inverse = 0;

 protected:
  explicit AIPredicate(uint32_t classId) : AIChunk(classId) {}
};

class AIPredicateSet : public AIChunkPredicated {
 public:
  AIPredicateSet() : AIChunkPredicated(13) {}
};

class AIPredicateSetRef : public AIPredicate {
 public:
  AIPredicateSetRef() : AIPredicate(14) {}
  bool LoadBinary(AIReader& r, int version) override;
  bool IsTrue(AIMind* mind) override;
  uint32_t ul_Ref = AI_Cul_NoIndex;
};

class AIMindAttribute : public AIChunk {
 public:
  AIMindAttribute() : AIChunk(10) {}
  bool LoadBinary(AIReader& r, int version) override;
  virtual AIMindAttribute* AllocCopy(AIMind* mind);
  virtual bool IsRef() { return false; }
  virtual unsigned GetValueInteger(unsigned column, int plain);
  virtual const char* GetValueString();
  virtual float GetValueReal(unsigned column, int plain);
  void Copy(const AIMindAttribute& other);

  uint32_t ul_Value = 0;
  uint32_t ul_Type = AI_eAttribute_Unset;
  AIMind* pst_Mind = nullptr;
  // Host: set by AllocCopy. The header word alone cannot tell a copy from a loaded attribute, since a file
  // may hold any header; the mind deletes only what this marks.
  bool b_RunTimeCopy = false;

 protected:
  explicit AIMindAttribute(uint32_t classId) : AIChunk(classId) {}
  float Calibrated(unsigned column) const;
};

class AIMindAttributeRef : public AIMindAttribute {
 public:
  AIMindAttributeRef() : AIMindAttribute(11) {}
  bool LoadBinary(AIReader& r, int version) override;
  bool IsRef() override { return true; }
  unsigned GetValueInteger(unsigned column, int plain) override;
  const char* GetValueString() override { return nullptr; }
  float GetValueReal(unsigned column, int plain) override;
  float GetComputedValue(unsigned column, int depth = 0);

  uint32_t ul_Operation = AI_eOperation_None;
  uint16_t uw_Source = AI_Cuw_NoAttribute;
  uint16_t uw_Source2 = AI_Cuw_NoAttribute;
};

class AIMemory {
 public:
  struct Table {
    uint32_t ul_Count = 0;
    float* pf_LastDrawn = nullptr;
    AIChunk* pst_LastPlayed = nullptr;
    uint32_t ul_Plays = 0;
  };
  virtual ~AIMemory() { Free(); }
  bool Init(uint32_t size0, uint32_t size1);
  void Free();
  uint32_t GetTimesPlayed(uint32_t kind, const AIChunk* chunk) const;
  float GetLastTimeDrawn(uint32_t kind, uint32_t slot) const;
  Table ast_Tables[2];
};

class AIMind : public AIChunk {
 public:
  struct Row {
    uint32_t aul_Words[64];
    uint32_t aul_Predicates[2];
  };
  static_assert(sizeof(Row) == 264);

  AIMind() : AIChunk(9) {}
  ~AIMind() override { FreeResources(); }
  bool LoadBinary(AIReader& r, int version) override;
  bool PostLoadBinary(int version);
  void FreeResources();
  bool GetPredicateValue(uint16_t id) const;
  AIMindAttribute* GetAttribute(uint32_t index) const;
  float GetAttributeValue(uint32_t index) const;

  AIMemory st_Memory;
  AIMindAttribute** ppst_Attributes = nullptr;
  AIIndexList st_AttributeIndices;
  uint32_t ul_NbAttributes = 0;
  Row* pst_Rows = nullptr;
  uint32_t ul_NbRows = 0;
  uint32_t ul_Level = 0;
};

class AILevelCalibrator : public AIChunk {
 public:
  struct RowEntry {
    int32_t l_DebugName;
    uint32_t ul_NameCrc;
    float* pf_Values;
  };
  AILevelCalibrator() : AIChunk(15) {}
  ~AILevelCalibrator() override { Unload(); }
  bool LoadBinary(AIReader& r, int version) override;
  virtual void Unload();
  float GetCalibratorValue(uint32_t row, uint32_t column) const;
  uint32_t ul_Columns = 0;
  uint32_t ul_NbRows = 0;
  RowEntry* pst_Rows = nullptr;
};

// The per-object decision context; the compiled scripts create it.
struct AI_SystemContext {
  virtual ~AI_SystemContext() = default;
};

class AI_System {
 public:
  static AI_System* Get();
  static void Destroy();
  static AI_System* msp_AI_System;
  static bool mb_UseDebugString;
  static bool mb_IsLogDebug;
  static bool Tracing() { return mb_UseDebugString && mb_IsLogDebug; }

  ~AI_System() { Unload(); }
  void DecRefCount();
  // False when nothing was loaded (already loaded, no data, a newer version, damaged data).
  bool LoadBinary(char* data, uint32_t size);
  void Unload();
  AIChunk* CreateObject(uint32_t classId);
  AIChunk* GetChunk(uint32_t index) const;
  float GetLevelCalibratorValue(uint32_t row, uint32_t column) const;
  void DestroySystemContext(AI_SystemContext* context);

  uint32_t b_Loaded = 0;
  uint32_t ul_Version = 0;
  uint32_t ul_RefCount = 0;
  Tools_StringPool st_Strings;
  Tools_StringPool st_DebugStrings;
  AIChunk** ppst_Chunks = nullptr;
  uint32_t ul_NbChunks = 0;
  uint32_t* pul_Roots = nullptr;
  uint32_t ul_NbRoots = 0;
  uint32_t ul_MemorySize0 = 0;
  uint32_t ul_MemorySize1 = 0;
  AILevelCalibrator* pst_Calibrator = nullptr;
  AIMind* pst_DefaultMind = nullptr;
  AI_SystemContext* apst_Contexts[2] = {};
};

// The engine CRC-32 of the text's characters (0 for null).
uint32_t AI_crc32(const char* text);
// The load callback for a decision file: null for an empty or unloadable file, else the loaded system.
uintptr_t AI_ul_SystemLoadingCallback(uint32_t key);
