// Animation graph banks: the bank object, its file in versions 0 to 8, its record pools and name
// registers, the manager, and the links of banks to game objects.
#include "engine/anim/AGanimgraph.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AGIdriver.h"
#include "engine/anim/AGfightmatrix.h"
#include "engine/anim/ANI.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "framework/blockinglock.h"

namespace {

// Each multi-byte field of a bank file is read in this byte order, so the result does not depend
// on the host's own.
constexpr host::Endian kLE = host::Endian::kLittle;
constexpr unsigned kLogModule = 64;
// The fewest bytes a record of each pool takes in the file.
constexpr uint32_t kMinTriggerBind = 37, kMinRelatedClip = 96, kMinGroup = 16, kMinProperty = 8;

// Made by the first AG_AnimGraphMgr::Get and freed by DestroyAnimGraph once the list of banks is
// empty, so a manager pointer must not be kept across a DestroyAnimGraph call.
AG_AnimGraphMgr* g_Manager = nullptr;
// The result of the deferred fight-matrix loads, which the banks do not keep.
uintptr_t g_FightMatrixSink = 0;

// Gives zero-filled memory without running constructors. Null means either a failed allocation or
// a count of zero, so a caller that allows zero has to test the count as well, as LoadBinary does.
template <typename T>
T* Zeroed(uint64_t count) {
  if (count == 0 || count * sizeof(T) > 0x7FFFFFFFu) return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(count * sizeof(T));
  void* p = _MEM_p_Alloc(bytes, "ENG::AG::AnimGraph");
  if (p != nullptr) std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}

// The count is followed by all kMax CRC slots, however few are in use, so the whole array is read
// to keep the reader in step. A count above kMax fails the load.
bool ReadEnum(host::ByteReader& r, AG_DynamicEnum* e) {
  e->ul_Count = r.U32(kLE);
  for (uint32_t& c : e->aul_Crc) c = r.U32(kLE);
  return r.ok() && e->ul_Count <= AG_DynamicEnum::kMax;
}

// The index of a name's CRC in a list, adding it when asked and room is left; -1 otherwise, *full telling
// a full list apart.
int32_t FindOrAdd(AG_DynamicEnum* e, const char* name, bool add, bool* full) {
  *full = false;
  // Names are compared by CRC alone, and the strings are not kept. Entries are only appended, so
  // an index handed out earlier stays valid until the tables are reset or loaded.
  const uint32_t crc = crc32(name);
  const uint32_t n = e->ul_Count < AG_DynamicEnum::kMax ? e->ul_Count : AG_DynamicEnum::kMax;
  for (uint32_t i = 0; i < n; ++i)
    if (e->aul_Crc[i] == crc) return static_cast<int32_t>(i);
  if (!add) return -1;
  if (n >= AG_DynamicEnum::kMax) {
    *full = true;
    return -1;
  }
  // The new entry's index is the old count: with 3 names in the list, the fourth gets index 3 and
  // the count becomes 4.
  e->aul_Crc[n] = crc;
  e->ul_Count = n + 1;
  return static_cast<int32_t>(n);
}

// The pool size a file asks for: at least 2; never more than the records the rest of the file could
// hold (host: a damaged size would otherwise reserve gigabytes).
uint32_t PoolSize(int32_t asked, uint32_t remaining, uint32_t minBytes) {
  // The signed test comes before the cast, so a negative size becomes 2 and not a huge number.
  // Example: 500 trigger binds asked for with 3700 bytes left gives 3700 / 37 = 100 records; with
  // 10 bytes left the division gives 0 and the floor of 2 applies.
  uint64_t n = asked > 2 ? static_cast<uint32_t>(asked) : 2u;
  const uint64_t most = remaining / minBytes;
  if (n > most) n = most > 2 ? most : 2;
  return static_cast<uint32_t>(n);
}

}  // namespace

// Entries stand in the order of the recognized-property index, and kGroupOf in
// MapRecognizedProperties runs parallel to them, so a change of order or length has to be made in
// both. The names are looked up by CRC: another spelling would find another register entry, or
// none.
const DfStringMapper AG_gast_RecognizedPropertyNames[eRP_Count] = {
    {"Unblockable", 0},       {"BlendFreeze", 1},      {"BlendRealFreeze", 2},     {"BlendStopMagicBox", 3},
    {"BlendDifferential", 4}, {"BlendPropressive", 5}, {"BlendEaseIn", 6},         {"BlendEaseOut", 7},
    {"BlendTime", 8},         {"MirrorAnim", 9},       {"InterruptableAfter", 10}, {"EntryPoint", 11},
    {"NoGravity", 12},        {"DynamicSpeed", 13},    {"TimeBeforeNext", 14},     {"HeadTracking", 15}};

// ---- Record pools ------------------------------------------------------------------------------------

bool AG_RecordPool::Create(uint32_t records) {
  // Releases what an earlier Create left, so a pool can be sized again. Destroy runs no record
  // destructors, so records that own something must be ended before this.
  Destroy();
  // An empty pool counts as success. It has no lock, which makes Take return null.
  if (records == 0) return true;
  m_pRecords = Zeroed<char>(static_cast<uint64_t>(records) * m_ulRecordSize);
  m_pInUse = Zeroed<uint8_t>(records);
  void* lock = _MEM_p_Alloc(sizeof(Quor::BlockingLock), "ENG::AG::Pool");
  // The lock memory is freed by hand because m_pLock is not set yet, so Destroy would not see it.
  // Destroy then drops whichever of the two arrays was obtained.
  if (m_pRecords == nullptr || m_pInUse == nullptr || lock == nullptr) {
    _MEM_Free(lock);
    Destroy();
    return false;
  }
  m_pLock = new (lock) Quor::BlockingLock;
  m_ulCapacity = records;
  return true;
}

// Hands out the lowest free slot, found by a linear scan under the lock, or null when the pool is
// full or was never created. No constructor is run; a caller whose record type needs one builds it
// in place.
void* AG_RecordPool::Take() {
  if (m_pLock == nullptr) return nullptr;
  Quor::AutoLock<Quor::BlockingLock> hold(static_cast<Quor::BlockingLock*>(m_pLock));
  for (uint32_t i = 0; i < m_ulCapacity; ++i) {
    if (m_pInUse[i] != 0) continue;
    m_pInUse[i] = 1;
    ++m_ulUsed;
    char* p = m_pRecords + static_cast<size_t>(i) * m_ulRecordSize;
    // A reused slot still holds the last record's bytes. CreateRelatedClip and CreateProperty pass
    // the record on as it is, so these zeros are its whole starting state.
    std::memset(p, 0, m_ulRecordSize);
    return p;
  }
  return nullptr;
}

// True only for the exact start of a slot: with 8-byte records, base + 16 is accepted and base +
// 12 is not. It does not tell whether the slot is in use.
bool AG_RecordPool::Owns(const void* record) const {
  const char* p = static_cast<const char*>(record);
  return m_pRecords != nullptr && p >= m_pRecords &&
         p < m_pRecords + static_cast<size_t>(m_ulCapacity) * m_ulRecordSize &&
         (p - m_pRecords) % m_ulRecordSize == 0;
}

void AG_RecordPool::GiveBack(void* record) {
  if (record == nullptr || !Owns(record)) return;
  Quor::AutoLock<Quor::BlockingLock> hold(static_cast<Quor::BlockingLock*>(m_pLock));
  const size_t i = static_cast<size_t>(static_cast<char*>(record) - m_pRecords) / m_ulRecordSize;
  // A slot that is already free is left alone, so giving a record back twice does not count
  // m_ulUsed down twice.
  if (m_pInUse[i] == 0) return;
  m_pInUse[i] = 0;
  --m_ulUsed;
}

// Lets a caller walk the slots from 0 to the capacity and skip the nulls. It takes no lock, so the
// pool must not change during the walk.
void* AG_RecordPool::UsedRecord(uint32_t i) const {
  return i < m_ulCapacity && m_pInUse[i] != 0 ? m_pRecords + static_cast<size_t>(i) * m_ulRecordSize
                                              : nullptr;
}

// Frees the memory of the pool but runs no destructors of records still in use; ReleasePools deals
// with those first. The lock was built by placement new, so its destructor is called by hand.
void AG_RecordPool::Destroy() {
  if (m_pLock != nullptr) {
    static_cast<Quor::BlockingLock*>(m_pLock)->~BlockingLock();
    _MEM_Free(m_pLock);
  }
  _MEM_Free(m_pRecords);
  _MEM_Free(m_pInUse);
  m_pLock = nullptr;
  m_pRecords = nullptr;
  m_pInUse = nullptr;
  m_ulCapacity = m_ulUsed = 0;
}

// ---- The bank ----------------------------------------------------------------------------------------

AG_AnimGraph::AG_AnimGraph() {
  ResetTables();
  // Fixed: the console printed the address with "%08x" into the 12-byte name; a host address is wider,
  // so the name holds its low 32 bits.
  std::snprintf(ac_Name, sizeof(ac_Name), "%08x", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)));
  // The reference taken here is given back in the destructor.
  if (AG_FightMatrixDB* db = AG_FightMatrixDB::Get()) db->AddRef();
}

// The manager must have dropped the bank from its list before this runs, as DestroyAnimGraph does.
// The check goes by name and uses Peek, so that it does not create a manager just to look.
AG_AnimGraph::~AG_AnimGraph() {
  AG_AnimGraphMgr* manager = AG_AnimGraphMgr::Peek();
  const AG_AnimGraph* listed = manager != nullptr ? manager->GetAnimGraph(ac_Name) : nullptr;
  if (listed != nullptr)
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::~AG_AnimGraph, Things are going really bad...");
  else
    UnLoadBank();
  if (AG_FightMatrixDB* db = AG_FightMatrixDB::sp_FightMatrixDB) db->DecRefCount();
  // After UnLoadBank this finds pools of capacity 0 and walks nothing; on the other branch it is
  // what frees the records.
  ReleasePools();
}

// Unset entries of the index table read 0xFFFF. Filling the recognized pairs with 0xFF bytes makes
// both words 0xFFFFFFFF, the same mark MapRecognizedProperties writes for an absent group.
void AG_AnimGraph::ResetTables() {
  for (uint16_t& e : auw_IndexTable) e = 0xFFFF;
  std::memset(ast_Enums, 0, sizeof(ast_Enums));
  std::memset(ast_Registers, 0, sizeof(ast_Registers));
  std::memset(auw_ClipTypes, 0, sizeof(auw_ClipTypes));
  std::memset(auw_ClipRelations, 0, sizeof(auw_ClipRelations));
  std::memset(ast_Recognized, 0xFF, sizeof(ast_Recognized));
}

// Walks the used slots before any pool is destroyed, because Destroy frees raw memory and sets the
// capacity to 0, after which the records could no longer be found.
void AG_AnimGraph::ReleasePools() {
  // Trigger binds carry a map of their own.
  for (uint32_t i = 0; i < o_TriggerBindPool.Capacity(); ++i)
    if (void* p = o_TriggerBindPool.UsedRecord(i)) static_cast<DfTriggerBind*>(p)->~DfTriggerBind();
  // The object behind pst_Properties lies outside the pools, so it is deleted for each group in
  // use.
  for (uint32_t i = 0; i < o_GroupPropertiesPool.Capacity(); ++i)
    if (void* p = o_GroupPropertiesPool.UsedRecord(i))
      delete static_cast<AG_GroupProperties*>(p)->pst_Properties;
  o_EventPool.Destroy();
  o_TriggerBindPool.Destroy();
  o_RelatedClipPool.Destroy();
  o_GroupPropertiesPool.Destroy();
  o_PropertyPool.Destroy();
}

// A null or too long name leaves the present name in place. Names are not cut to fit, since the
// manager finds banks by the full name; with the 12-byte field the limit is 11 characters.
void AG_AnimGraph::SetName(const char* name) {
  if (name == nullptr) return;
  if (std::strlen(name) > kNameSize - 1) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph, %s is an invalid name! Maximum length for name is %d\n", name,
            static_cast<int>(kNameSize - 1));
    return;
  }
  std::snprintf(ac_Name, sizeof(ac_Name), "%s", name);
}

// Clips come from an array sized once by LoadBinary and never grown, so their addresses and
// indices hold until UnLoadBank. The index reported is the count before it is raised, so the first
// clip gets 0.
DfTagClip* AG_AnimGraph::CreateClip(const char*, uint16_t* index) {
  if (pst_Clips == nullptr || uw_NbClips >= uw_ClipCapacity) {
    LOG_Msg(kLogModule, 3, "ERROR AG_AnimGraph::CreateClip, Unable to create more clip\n");
    return nullptr;
  }
  DfTagClip* c = &pst_Clips[uw_NbClips];
  c->Init();
  c->pst_Bank = this;
  if (index != nullptr) *index = uw_NbClips;
  ++uw_NbClips;
  return c;
}

// Takes the next element of the fixed pose array, null when it is used up. The tag id is set after
// Init so that it is the value that stays.
DfTagPose* AG_AnimGraph::CreatePose(uint16_t tagId) {
  if (pst_Poses == nullptr || uw_NbPoses >= uw_PoseCapacity) return nullptr;
  DfTagPose* p = &pst_Poses[uw_NbPoses++];
  p->pst_Bank = this;
  p->Init();
  p->SetTagId(tagId);
  return p;
}

// The record has a map member, so it is constructed in place; DestroyTriggerBind or ReleasePools
// must run the matching destructor before the slot's memory is reused or freed.
DfTriggerBind* AG_AnimGraph::CreateTriggerBind() {
  void* p = o_TriggerBindPool.Take();
  if (p == nullptr) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::CreateTriggerBind, failed to create more TriggerButton");
    return nullptr;
  }
  auto* b = new (p) DfTriggerBind;
  b->Init();
  return b;
}

AG_RelatedClips* AG_AnimGraph::CreateRelatedClip() {
  void* p = o_RelatedClipPool.Take();
  if (p == nullptr)
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::CreateRelatedClip, failed to create more RelatedClips");
  return static_cast<AG_RelatedClips*>(p);
}

AG_GroupProperties* AG_AnimGraph::CreateGroupProperties() {
  void* p = o_GroupPropertiesPool.Take();
  if (p == nullptr) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::CreateGroupProperties, failed to create more GroupProperties");
    return nullptr;
  }
  auto* g = static_cast<AG_GroupProperties*>(p);
  g->Init();
  return g;
}

AG_Property* AG_AnimGraph::CreateProperty() {
  void* p = o_PropertyPool.Take();
  if (p == nullptr) LOG_Msg(kLogModule, 3, "AG_AnimGraph::CreateProperty, failed to create more Property");
  return static_cast<AG_Property*>(p);
}

void AG_AnimGraph::DestroyEvent(tTagEvent* event) { o_EventPool.GiveBack(event); }

void AG_AnimGraph::DestroyTriggerBind(DfTriggerBind* bind) {
  // Ownership is tested here as well as in GiveBack, because the destructor runs first and must
  // not touch a pointer from elsewhere.
  if (bind == nullptr || !o_TriggerBindPool.Owns(bind)) return;
  bind->~DfTriggerBind();
  o_TriggerBindPool.GiveBack(bind);
}

void AG_AnimGraph::DestroyRelatedClip(AG_RelatedClips* clip) { o_RelatedClipPool.GiveBack(clip); }

void AG_AnimGraph::DestroyGroupProperties(AG_GroupProperties* group) {
  if (group == nullptr || !o_GroupPropertiesPool.Owns(group)) return;
  // Clear has to come before the slot is given back: from then on another thread may take the slot
  // and zero it.
  group->Clear(this);
  o_GroupPropertiesPool.GiveBack(group);
}

void AG_AnimGraph::DestroyProperty(AG_Property* property) { o_PropertyPool.GiveBack(property); }

// Returns the name's index in the chosen list, or -1 for a null name, a bad list number, an
// unknown name when not adding, or a full list. Only the full list is logged.
int32_t AG_AnimGraph::GetDynamicEnumId(uint32_t which, const char* name, bool add) {
  if (name == nullptr || which >= kEnums) return -1;
  bool full;
  const int32_t id = FindOrAdd(&ast_Enums[which], name, add, &full);
  if (full)
    LOG_Msg(
        kLogModule, 3,
        "AG_AnimGraph::GetDynamicEnumId, max id definition reach for the eDynamicEnum %i, contact a coder!\n",
        static_cast<int>(which));
  return id;
}

// The group number picks the register to search. It is the index of the group's name in dynamic
// enum 2, which is how MapRecognizedProperties obtains it.
int32_t AG_AnimGraph::GetPropertyId(uint32_t group, const char* name, bool add) {
  if (group >= kRegisters) {
    LOG_Msg(kLogModule, 2, "AG_AnimGraph::GetPropertyId, Invalid group id. Property name='%s'\n",
            name != nullptr ? name : "");
    return -1;
  }
  if (name == nullptr) return -1;
  bool full;
  const int32_t id = FindOrAdd(&ast_Registers[group], name, add, &full);
  if (full)
    LOG_Msg(kLogModule, 3,
            "AG_AnimGraph::GetPropertyId, Unable to add more properties in the group. Property name='%s'\n",
            name);
  return id;
}

// Resolves each recognized name to a pair of group and property indices. Example: NoGravity is
// entry 12, kGroupOf[12] is 4, which is "Physic"; if that name has index 3 in enum 2 and NoGravity
// has index 7 in register 3, the pair is {3, 7}.
void AG_AnimGraph::MapRecognizedProperties() {
  static const char* const kGroups[6] = {"AttackInfo", "Animators", "Interruption",
                                         "System",     "Physic",    "Condition"};
  static const uint8_t kGroupOf[eRP_Count] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 4, 5, 1};
  int32_t ids[6];
  for (uint32_t g = 0; g < 6; ++g) {
    // Nothing is added in these lookups, so mapping leaves the enum and the registers as they were
    // loaded.
    ids[g] = GetDynamicEnumId(2, kGroups[g], false);
    if (ids[g] < 0)
      LOG_Msg(kLogModule, 2, "AG_AnimGraph::MapRecognizedProperties, Group %s do not exist\n", kGroups[g]);
  }
  for (uint32_t p = 0; p < eRP_Count; ++p) {
    const int32_t group = ids[kGroupOf[p]];
    if (group < 0) {
      ast_Recognized[p] = {0xFFFFFFFFu, 0xFFFFFFFFu};
      continue;
    }
    const int32_t property =
        GetPropertyId(static_cast<uint32_t>(group), AG_gast_RecognizedPropertyNames[p].psz_Name, false);
    // A property missing from an existing group keeps the group index, and its -1 becomes
    // 0xFFFFFFFF, so a reader has to test the property word and not just the group.
    ast_Recognized[p] = {static_cast<uint32_t>(group), static_cast<uint32_t>(property)};
  }
}

// Brings the bank back to an empty state but keeps its name and user count. It also cleans up
// after a load that stopped midway: only clips and poses already created are counted and unloaded.
void AG_AnimGraph::UnLoadBank() {
  for (uint32_t i = 0; pst_Clips != nullptr && i < uw_NbClips; ++i) pst_Clips[i].UnLoad();
  for (uint32_t i = 0; pst_Poses != nullptr && i < uw_NbPoses; ++i) pst_Poses[i].UnLoad();
  _MEM_Free(pst_Clips);
  _MEM_Free(pst_Poses);
  pst_Clips = nullptr;
  pst_Poses = nullptr;
  uw_NbClips = uw_NbPoses = uw_ClipCapacity = uw_PoseCapacity = 0;
  _MEM_Free(p_ClipEventNames);
  p_ClipEventNames = nullptr;
  _MEM_Free(puw_FirstIndexList);
  _MEM_Free(puw_SecondIndexList);
  puw_FirstIndexList = puw_SecondIndexList = nullptr;
  ul_FirstIndexLength = ul_FirstIndexLengthCopy = 0;
  uw_SecondIndexLength = 0;
  ResetTables();
  // The pools go after the clips and poses have been unloaded, so a record handed back during that
  // unloading still finds its pool.
  ReleasePools();
  ul_Loaded = 0;
}

// Reads the file strictly in order, with ok carrying the first failure past all later steps to one
// exit that empties the bank. The refusals before the tables are read leave the bank as it was. A
// loaded bank must go through UnLoadBank before it can be loaded again.
bool AG_AnimGraph::LoadBinary(const void* buffer, uint32_t size) {
  if (ul_Loaded != 0) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::LoadBinary, Already loaded!");
    return false;
  }
  if (buffer == nullptr) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::LoadBinary, in_Buffer Null!");
    return false;
  }
  if (size == 0) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::LoadBinary, in_Size of 0 bytes!");
    return false;
  }
  host::ByteReader r(buffer, size);
  const int32_t v = r.S32(kLE);
  if (v > kMaxVersion) {
    char text[128];
    std::snprintf(text, sizeof(text), "The AnimGraph %s is in a unsupported version format", ac_Name);
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::LoadBinary, %s\n", text);
    return false;
  }
  // Without binary data a field of kNameSize bytes stands here. It is passed over, and the bank
  // keeps the name it already has.
  if (!LOA_IsBinaryData()) r.Skip(kNameSize);
  ul_FightMatrixKey = r.U32(kLE);
  f_Param1 = r.F32(kLE);
  f_Param2 = r.F32(kLE);
  // From version 5 on one more word stands here; it is read only to step over it.
  if (v >= 5) r.U32(kLE);
  // Files before version 4 do not state their table sizes, so these defaults describe them.
  uint32_t enums = kEnums, types = kClipTypes, relations = kClipRelations, registers = 16;
  if (v >= 4) {
    enums = r.U32(kLE);
    types = r.U32(kLE);
    relations = r.U32(kLE);
    registers = r.U32(kLE);
  }
  // The sizes are checked before the loops below use them as bounds of fixed arrays. Smaller
  // tables are accepted, and the entries beyond them keep their reset values.
  bool ok = r.ok() && enums <= kEnums && types <= kClipTypes && relations <= kClipRelations &&
            registers <= kRegisters;
  for (uint32_t i = 0; ok && i < enums; ++i) ok = ReadEnum(r, &ast_Enums[i]);
  for (uint32_t i = 0; ok && i < types; ++i) auw_ClipTypes[i] = r.U16(kLE);
  for (uint32_t i = 0; ok && i < relations; ++i) auw_ClipRelations[i] = r.U16(kLE);
  // Versions up to 3 hold 2 * (4 + 160) = 328 further bytes here, which must be skipped for the
  // registers to be read from the right place.
  if (ok && v <= 3) r.Skip(2 * (4 + 160));
  for (uint32_t i = 0; ok && i < registers; ++i) ok = ReadEnum(r, &ast_Registers[i]);

  uint32_t firstLength = 0, secondLength = 0;
  int32_t pools[4] = {};
  if (ok) {
    uw_ClipCapacity = r.U16(kLE);
    uw_PoseCapacity = r.U16(kLE);
    firstLength = r.U32(kLE);
    secondLength = r.U16(kLE);
    r.U32(kLE);
    for (int32_t& p : pools) p = r.S32(kLE);
    // Every clip and pose takes bytes of the file, as do both index lists and the index table.
    const uint64_t least = uw_ClipCapacity * 40ull + uw_PoseCapacity * 15ull + 2ull * firstLength +
                           2ull * secondLength + 2ull * kIndexTable;
    // Tested before anything is allocated, so damaged counts fail here. Example: 100 clips, 20
    // poses and empty lists need at least 4000 + 300 bytes plus the index table. The sum is made
    // in 64 bits, so a large list length cannot wrap it.
    ok = r.ok() && least <= r.remaining();
  }
  if (ok) {
    pst_Clips = Zeroed<DfTagClip>(uw_ClipCapacity);
    pst_Poses = Zeroed<DfTagPose>(uw_PoseCapacity);
    puw_FirstIndexList = Zeroed<uint16_t>(firstLength);
    puw_SecondIndexList = Zeroed<uint16_t>(secondLength);
    ul_FirstIndexLength = firstLength;
    uw_SecondIndexLength = static_cast<uint16_t>(secondLength);
    // A null array is an error only when its count is not zero, since Zeroed also returns null for
    // a count of zero.
    ok = (uw_ClipCapacity == 0 || pst_Clips != nullptr) && (uw_PoseCapacity == 0 || pst_Poses != nullptr) &&
         (firstLength == 0 || puw_FirstIndexList != nullptr) &&
         (secondLength == 0 || puw_SecondIndexList != nullptr);
  }
  if (ok) {
    // Measured before the clips are read, so the limit on each pool is the whole rest of the file.
    // The pools have to stand before clips and poses are loaded, so that records can be taken from
    // them.
    const uint32_t left = static_cast<uint32_t>(r.remaining());
    ok = o_TriggerBindPool.Create(PoolSize(pools[0], left, kMinTriggerBind)) &&
         o_RelatedClipPool.Create(PoolSize(pools[1], left, kMinRelatedClip)) &&
         o_GroupPropertiesPool.Create(PoolSize(pools[2], left, kMinGroup)) &&
         o_PropertyPool.Create(PoolSize(pools[3], left, kMinProperty));
  }
  const uint16_t clips = ok ? uw_ClipCapacity : 0;
  for (uint32_t i = 0; ok && i < clips; ++i) {
    // CreateClip raises uw_NbClips before the clip is read, so a clip that fails halfway is still
    // unloaded by UnLoadBank.
    DfTagClip* c = CreateClip(nullptr, nullptr);
    if (c != nullptr) c->LoadBinary(r, v);
    ok = c != nullptr && r.ok();
  }
  const uint16_t poses = ok ? uw_PoseCapacity : 0;
  for (uint32_t i = 0; ok && i < poses; ++i) {
    DfTagPose* p = CreatePose(0);
    if (p != nullptr) p->LoadBinary(r, v);
    ok = p != nullptr && r.ok();
  }
  if (ok) {
    ul_FirstIndexLengthCopy = firstLength;
    for (uint32_t i = 0; i < firstLength; ++i) puw_FirstIndexList[i] = r.U16(kLE);
    for (uint32_t i = 0; i < secondLength; ++i) puw_SecondIndexList[i] = r.U16(kLE);
    for (uint16_t& e : auw_IndexTable) e = r.U16(kLE);
    // From version 7 the number of pairs is stored; versions 2 to 6 have a fixed 13, which leaves
    // DynamicSpeed, TimeBeforeNext and HeadTracking at 0xFFFFFFFF; older files have none.
    uint32_t recognized = 0;
    if (v >= 7)
      recognized = r.U16(kLE);
    else if (v >= 2)
      recognized = 13;
    // The list and table loops above do not test the reader, as their bounds match the arrays; a
    // file that ended early is caught here.
    ok = r.ok() && recognized <= eRP_Count;
    for (uint32_t i = 0; ok && i < recognized; ++i) {
      ast_Recognized[i].ul_Group = r.U32(kLE);
      ast_Recognized[i].ul_Property = r.U32(kLE);
    }
    ok = ok && r.ok();
  }
  if (!ok) {
    LOG_Msg(kLogModule, 3, "AG_AnimGraph::LoadBinary, %s is damaged and is not loaded\n", ac_Name);
    UnLoadBank();
    return false;
  }
  ul_Loaded = 1;
  return true;
}

// ---- The manager -------------------------------------------------------------------------------------

AG_AnimGraphMgr* AG_AnimGraphMgr::Get() {
  if (g_Manager == nullptr) {
    void* p = _MEM_p_Alloc(sizeof(AG_AnimGraphMgr), "ENG::AG::AnimGraphMgr");
    if (p != nullptr) g_Manager = new (p) AG_AnimGraphMgr;
  }
  return g_Manager;
}

// Unlike Get, returns null when there is no manager instead of making one.
AG_AnimGraphMgr* AG_AnimGraphMgr::Peek() { return g_Manager; }

// Names match without regard to case, and the first bank in the list wins.
AG_AnimGraph* AG_AnimGraphMgr::GetAnimGraph(const char* name) const {
  if (name == nullptr) return nullptr;
  for (AG_AnimGraph* b : m_Banks)
    if (strcasecmp(b->ac_Name, name) == 0) return b;
  return nullptr;
}

// A null name matches no bank, so each such call makes a new one, which keeps the address-based
// name from its constructor. AG_ul_AnimGraphLoadingCallback relies on this.
AG_AnimGraph* AG_AnimGraphMgr::CreateAnimGraph(const char* name) {
  if (AG_AnimGraph* listed = GetAnimGraph(name)) return listed;
  return CreateNewAnimGraph(name);
}

AG_AnimGraph* AG_AnimGraphMgr::CreateNewAnimGraph(const char* name) {
  void* p = _MEM_p_AllocAlign(sizeof(AG_AnimGraph), 16, "ENG::AG::AnimGraph");
  if (p == nullptr) return nullptr;
  auto* bank = new (p) AG_AnimGraph;
  if (name != nullptr) bank->SetName(name);
  m_Banks.push_back(bank);
  return bank;
}

// Gives back one use and destroys the bank when none is left: 2 users become 1 and it stays, 1
// becomes 0 and it goes. A bank with 0 users goes at once.
void AG_AnimGraphMgr::DestroyAnimGraph(AG_AnimGraph* bank) {
  if (bank == nullptr) return;
  if (bank->ul_Users > 0) --bank->ul_Users;
  if (bank->ul_Users != 0) return;
  AG_AnimGraphMgr* m = g_Manager;
  bool listed = false;
  if (m != nullptr) {
    for (auto it = m->m_Banks.begin(); it != m->m_Banks.end(); ++it) {
      if (*it != bank) continue;
      // Taken off the list before its destructor runs, because the destructor looks its own name
      // up there and does not unload a bank it finds.
      m->m_Banks.erase(it);
      listed = true;
      break;
    }
  }
  // Only a bank found in the list is torn down. The archive is told of the address first, while
  // the memory is still the bank's.
  if (listed) {
    if (BFManager* archive = BFManager::GetInstance())
      archive->DeleteAddress(reinterpret_cast<uintptr_t>(bank));
    bank->~AG_AnimGraph();
    _MEM_Free(bank);
  }
  // The manager goes with its last bank. The global is cleared before the destructor runs, and the
  // next Get makes a new manager.
  if (m != nullptr && m->m_Banks.empty()) {
    g_Manager = nullptr;
    m->~AG_AnimGraphMgr();
    _MEM_Free(m);
  }
}

// ---- Banks of game objects ---------------------------------------------------------------------------

uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t key) {
  BFManager* archives = BFManager::GetInstance();
  BFArchive* archive = archives != nullptr ? archives->GetDefaultBF() : nullptr;
  if (archive == nullptr) return 0;
  uint32_t length = 0;
  char* buffer = archive->ReadFileTmp(key, &length, true, false);
  if (buffer == nullptr || length == 0) return 0;
  AG_AnimGraphMgr* manager = AG_AnimGraphMgr::Get();
  AG_AnimGraph* bank = manager != nullptr ? manager->CreateAnimGraph(nullptr) : nullptr;
  if (bank == nullptr) return 0;
  // Host: a damaged file gives no bank rather than an unloaded one.
  if (!bank->LoadBinary(buffer, length)) {
    AG_AnimGraphMgr::DestroyAnimGraph(bank);
    return 0;
  }
  // Keys of 0 and 0xFFFFFFFF request no fight matrix. The result goes to a global because the load
  // is deferred and may write after this function has returned, when a local would be gone.
  if (bank->ul_FightMatrixKey != 0 && bank->ul_FightMatrixKey != 0xFFFFFFFFu)
    _LOA_MakeFileRef(bank->ul_FightMatrixKey, &g_FightMatrixSink, AG_ul_FightMatrixCallback, LOA_C_MustExist);
  return reinterpret_cast<uintptr_t>(bank);
}

// A use is counted only when the part has both an action kit and a bank. AG_ReleaseAnimGraphOfPart
// tests the kit again to decide whether to give the use back, so the bank should be released while
// the kit is still set.
void AG_LinkPossibleAGtoGAO(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part != nullptr && part->pst_ActionKit != nullptr && part->pst_AnimGraph != nullptr)
    ++part->pst_AnimGraph->ul_Users;
}

AG_AnimGraph* ANI_p_GetAnimGraph(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  return part != nullptr ? part->pst_AnimGraph : nullptr;
}

void AG_UseInitialAnimGraph(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_AnimGraph == nullptr) {
    LOG_Msg(kLogModule, 2, "AG_UseInitialAnimGraph : Game object does not have an animgraph\n");
    return;
  }
  // With no initial bank set aside the current one was never replaced, so there is nothing to
  // restore.
  if (part->pst_InitialAnimGraph == nullptr) return;
  // Clears the driver's value, counters and entries so that none carry over to the other bank; its
  // logic driver stays attached.
  if (part->pst_Driver != nullptr) part->pst_Driver->ResetAGIDriver();
  AG_AnimGraphMgr::DestroyAnimGraph(part->pst_AnimGraph);
  // The initial kit comes back with the initial bank. The kit's own restore refuses an object that has a
  // bank, so the destroyed one is let go first.
  part->pst_AnimGraph = nullptr;
  ACT_UseInitialActionKit(object);
  part->pst_AnimGraph = part->pst_InitialAnimGraph;
  // The pointer has moved to pst_AnimGraph; clearing it here keeps a later release from treating
  // the same bank as both the current and the initial one.
  part->pst_InitialAnimGraph = nullptr;
}

void AG_ReleaseAnimGraphOfPart(ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || part->pst_AnimGraph == nullptr) return;
  if (part->pst_InitialAnimGraph != nullptr) {
    if (part->pst_Driver != nullptr) part->pst_Driver->ResetAGIDriver();
    AG_AnimGraphMgr::DestroyAnimGraph(part->pst_AnimGraph);
    part->pst_AnimGraph = part->pst_InitialAnimGraph;
    part->pst_InitialAnimGraph = nullptr;
  }
  // Host: only an object with an action kit counted itself a user (AG_LinkPossibleAGtoGAO), so only such
  // an object gives its use back; the console destroyed a shared bank of uncounted objects once per
  // object.
  if (part->pst_ActionKit != nullptr) AG_AnimGraphMgr::DestroyAnimGraph(part->pst_AnimGraph);
  part->pst_AnimGraph = nullptr;
}

// Frees the logic driver as well as the driver, so neither may be shared with another part. The
// driver's pointer is set to null before the driver is deleted, so its destructor does not see a
// freed logic driver; passing null calls no OnAttach.
void AG_ReleaseDriverOfPart(ANI_st_GameObjectAnim_* part) {
  if (part == nullptr || part->pst_Driver == nullptr) return;
  AGI_Driver* driver = part->pst_Driver;
  AGI_LogicDriver* logic = driver->GetLogicDriver();
  delete logic;
  driver->SetLogicDriver(nullptr);
  delete driver;
  part->pst_Driver = nullptr;
}
