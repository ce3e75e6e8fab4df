// The decision system: loading its chunks and answering their queries about a mind.
#include "engine/script/AIfunctions_decision.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/base/BAScrc.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/Timer.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

// Turns a binary file into a table of linked chunks, and answers from it whether predicates hold,
// what attributes are worth and which behaviours a mind may pick now. AIReader walks the file
// through a shared cursor and a failure flag; the system reads its string pool, creates each chunk
// by class id and lets it load itself, then checks the links before the recursive walks may follow
// them. Chunks name each other by index and look the target up through pst_System. Filtering a
// behaviour set draws on the mind's attributes, its predicate bits and its memory of earlier
// plays. One shared AI_System holds the table, and it refuses a second load until Unload has run.
AI_System* AI_System::msp_AI_System = nullptr;
// Takes the file's flag only while LoadBinary reads the debug pool; both LoadBinary and Unload
// leave it false.
bool AI_System::mb_UseDebugString = false;
bool AI_System::mb_IsLogDebug = false;

namespace {

constexpr unsigned kLog = 0;
constexpr uint32_t kMaxRuleSetSlots = 4;
constexpr uint32_t kMaxRowWords = 64;
// A predicate id addresses rows with 10 bits and a behaviour's memory slot is 16 bits wide: rows and
// memory tables past these can never be read, and a file asking for more is damaged.
constexpr uint32_t kMaxRows = 0x400;
constexpr uint32_t kMaxMemory = 0x10000;
// Attribute references may name each other; the computation stops at this depth.
constexpr int kMaxRefDepth = 16;

// Gives zeroed memory without running constructors, so T must be valid as all zero bytes. Null
// means a count of 0 as well as a failure, so callers deal with 0 first.
template <class T>
T* AllocArray(uint64_t count) {
  // The product is taken in 64 bits because the allocator takes a 32-bit size: 0x40000000
  // four-byte items make 4294967296 bytes, which would wrap to 0 and is refused instead.
  const uint64_t bytes = count * sizeof(T);
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

// Reinterprets the word's bits and converts nothing: 0x3F800000 gives 1.0, while the integer 1
// gives a tiny fraction close to 0. The copy avoids reading an integer through a float pointer.
float Bits(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

unsigned ToUnsigned(float f) {
  // The console's conversion: saturating, a NaN and negatives give 0.
  if (!(f > 0.0f)) return 0;
  // 4294967296 is 2 to the 32nd, the first value that does not fit; casting it or more to unsigned
  // is undefined in C++, so it is caught before the cast. Below it the fraction is dropped: 2.9
  // gives 2.
  if (f >= 4294967296.0f) return UINT32_MAX;
  return static_cast<unsigned>(f);
}

// Reads the words that chunks start with. From version 1 on the file holds the name's CRC and an
// offset into the debug strings; version 0 holds an offset into the string pool, and the CRC is
// computed here. That is why the pool must be loaded, and pst_System set, before a chunk loads.
bool LoadHeader(AIChunk* c, AIReader& r, int version) {
  c->ul_Header = r.U32();
  if (version != 0) {
    c->ul_NameCrc = r.U32();
    c->l_DebugName = static_cast<int32_t>(r.U32());
  } else {
    const uint32_t offset = r.U32();
    c->ul_NameCrc = AI_crc32(c->pst_System != nullptr ? c->pst_System->st_Strings.GetString(offset) : nullptr);
    // A negative offset means no debug name, and GetDebugName then returns null.
    c->l_DebugName = -1;
  }
  // From version 4 on the header has one more word. Nothing uses it, but it must be read or the
  // fields after it would be taken from the wrong place.
  if (version >= 4) r.U32();
  return !r.bad;
}

// A string pool {u32 kept, u32 size, bytes}, little-endian like the rest of the file.
bool LoadPool(Tools_StringPool& pool, AIReader& r) {
  pool.ResizeBuffer(0);
  pool.m_Header = r.U32();
  const uint32_t size = r.U32();
  // The size comes from the file, so it is compared with what is left before the buffer is
  // allocated and the bytes are copied.
  if (r.bad || size > r.Left()) {
    r.bad = true;
    return false;
  }
  if (size == 0) return true;
  if (!pool.ResizeBuffer(size)) return false;
  std::memcpy(pool.m_pBuffer, *r.cursor, size);
  pool.m_Used = size;
  *r.cursor += size;
  return true;
}

// The chunks that a reset, a predicate test or a behaviour filter goes on to from this one.
void ForEachFollowed(const AIChunk* c, void (*visit)(uint32_t index, void* context), void* context) {
  auto list = [&](const AIIndexList& l) {
    for (uint32_t i = 0; i < l.ul_Nb; ++i) visit(l.pul_Indices[i], context);
  };
  // These tests are separate, not an else chain, because one chunk can match several: a behaviour
  // set is also predicated, and a behaviour set reference is both of these and has its own link
  // besides. A walk that starts to follow another kind of link must have that link added here, or
  // the check at load would not cover it.
  if (auto* p = dynamic_cast<const AIChunkPredicated*>(c)) list(p->st_Predicates);
  if (auto* set = dynamic_cast<const AIChunkSet*>(c)) list(set->st_Children);
  if (auto* rule = dynamic_cast<const AIRule*>(c)) list(rule->st_Children);
  if (auto* behaviours = dynamic_cast<const AIBehaviourSet*>(c)) list(behaviours->st_Weighted);
  if (auto* ref = dynamic_cast<const AIBehaviourSetRef*>(c)) visit(ref->ul_Ref, context);
  if (auto* ref = dynamic_cast<const AIPredicateSetRef*>(c)) visit(ref->ul_Ref, context);
  if (auto* weighted = dynamic_cast<const WeightedChunkBase*>(c)) visit(weighted->ul_Index, context);
}

// Host: the walks over the chunks recurse along these links, and a file whose chunks name each other in
// a cycle made them recurse until the stack overflowed (the console trusted its files). A file whose
// links hold a cycle, or a chain deeper than the walks may go, is refused at load. The search keeps its
// own stack, so a deep file cannot overflow this one.
constexpr uint32_t kMaxChunkDepth = 64;

// A depth-first search over the whole table. A chunk is kNew until reached, kOpen while it is on
// the stack and kDone when everything below it is finished; meeting an open chunk again means a
// cycle. A finished chunk is not searched again, so chunks shared by many parents cost little.
bool ChunkLinksAreSound(AI_System* system) {
  const uint32_t n = system->ul_NbChunks;
  enum : uint8_t { kNew, kOpen, kDone };
  std::vector<uint8_t> state(n, kNew);
  std::vector<uint32_t> depth(n, 0);  // the longest chain below a finished chunk, itself counted
  struct Frame {
    uint32_t chunk;
    std::vector<uint32_t> next;
    size_t at;
  };
  std::vector<Frame> stack;
  // Each chunk is tried as a start, since some may not be reachable from chunk 0 or from each
  // other.
  for (uint32_t root = 0; root < n; ++root) {
    if (state[root] != kNew) continue;
    // Collects the links once when a chunk is entered; the frame's position then says which of
    // them comes next.
    auto open = [&](uint32_t i) {
      Frame f{i, {}, 0};
      ForEachFollowed(system->GetChunk(i), [](uint32_t index, void* out) {
        static_cast<std::vector<uint32_t>*>(out)->push_back(index);
      }, &f.next);
      state[i] = kOpen;
      stack.push_back(std::move(f));
    };
    open(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.at == top.next.size()) {
        // The depth is known only after the links are done. In a chain A to B to C, C gets 1, B
        // gets 2 and A gets 3. A chain of 64 chunks passes and one of 65 is refused.
        uint32_t below = 0;
        for (uint32_t i : top.next)
          if (i < n && depth[i] > below) below = depth[i];
        depth[top.chunk] = below + 1;
        state[top.chunk] = kDone;
        stack.pop_back();
        if (below + 1 > kMaxChunkDepth) return false;
        continue;
      }
      const uint32_t next = top.next[top.at++];
      if (next >= n || system->GetChunk(next) == nullptr) continue;  // links to nothing are followed to nothing
      if (state[next] == kOpen) return false;                          // a cycle
      // This may grow the stack and move its frames, so the reference top must not be used after
      // it. The loop takes it anew on each round.
      if (state[next] == kNew) open(next);
    }
  }
  return true;
}

// Resets the listed chunks, which may go on to reset their own children. Indices that name no
// chunk are skipped. The recursion ends because the load refused cycles.
void ResetChildren(AI_System* s, const AIIndexList& list) {
  for (uint32_t i = 0; s != nullptr && i < list.ul_Nb; ++i) {
    AIChunk* c = s->GetChunk(list.pul_Indices[i]);
    if (c != nullptr) c->Reset();
  }
}

}  // namespace

// ---- Reading ----------------------------------------------------------------------------------------

uint32_t AIReader::Left() const {
  // Gives 0 for a null cursor or one at or past the end, so the subtraction cannot go negative and
  // turn into a huge unsigned count.
  return *cursor != nullptr && *cursor < end ? static_cast<uint32_t>(end - *cursor) : 0;
}

// The shared cursor moves only over what was read.
uint32_t AIReader::U32() {
  host::ByteReader r(*cursor, Left());
  const uint32_t v = r.U32();
  // A failed read gives 0, leaves the cursor where it was and sets bad, which no read clears.
  // Loaders can therefore read several fields in a row and test bad once at the end. A 0 alone
  // does not show a failure.
  if (r.failed()) {
    bad = true;
    return 0;
  }
  *cursor += 4;
  return v;
}

uint16_t AIReader::U16() {
  host::ByteReader r(*cursor, Left());
  const uint16_t v = r.U16();
  if (r.failed()) {
    bad = true;
    return 0;
  }
  *cursor += 2;
  return v;
}

float AIReader::F32() { return Bits(U32()); }

// Reads a count and then that many indices, replacing what the list held. An empty list is a
// success with a null array.
bool AIIndexList::Load(AIReader& r) {
  Free();
  const uint32_t n = r.U32();
  if (r.bad) return false;
  // Compares by division so that a large count cannot overflow: with 40 bytes left, at most 10
  // indices are accepted. The reads in the loop below then cannot run out, which is why it does
  // not test bad.
  if (n > r.Left() / 4) {
    r.bad = true;
    return false;
  }
  if (n == 0) return true;
  pul_Indices = AllocArray<uint32_t>(n);
  if (pul_Indices == nullptr) return false;
  // The count is set only once the array exists, so a failed allocation leaves an empty list and
  // not a count without storage.
  ul_Nb = n;
  for (uint32_t i = 0; i < n; ++i) pul_Indices[i] = r.U32();
  return true;
}

void AIIndexList::Free() {
  _MEM_Free(pul_Indices);
  pul_Indices = nullptr;
  ul_Nb = 0;
}

// ---- Chunks -----------------------------------------------------------------------------------------

bool AIChunk::LoadBinary(AIReader& r, int version) { return LoadHeader(this, r, version); }

const char* AIChunk::GetDebugName() const {
  if (pst_System == nullptr || l_DebugName < 0) return nullptr;
  return pst_System->st_DebugStrings.GetString(static_cast<uint32_t>(l_DebugName));
}

bool AIChunkPredicated::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version) || !st_Predicates.Load(r)) return false;
  ul_Mode = r.U32();
  return !r.bad;
}

// Tests the listed predicates in order and stops at the first that decides. With All, one that
// fails gives false; with Any, one that holds gives true. An empty list is therefore true for All
// and false for Any. An unknown mode is false.
bool AIChunkPredicated::IsOK(AIMind* mind) {
  if (ul_Mode != AI_ePredicate_All && ul_Mode != AI_ePredicate_Any) return false;
  for (uint32_t i = 0; i < st_Predicates.ul_Nb; ++i) {
    AIChunk* c = pst_System != nullptr ? pst_System->GetChunk(st_Predicates.pul_Indices[i]) : nullptr;
    auto* p = dynamic_cast<AIPredicate*>(c);
    // An index that names no chunk, or a chunk that is not a predicate, counts as not holding: it
    // fails an All list and is passed over in an Any list.
    const bool holds = p != nullptr && p->IsTrue(mind);
    if (ul_Mode == AI_ePredicate_Any && holds) return true;
    if (ul_Mode == AI_ePredicate_All && !holds) {
      if (AI_System::Tracing()) {
        const char* name = c != nullptr ? c->GetDebugName() : nullptr;
        LOG_Msg(kLog, 0, "REJECTED because of %s%s\n", p != nullptr && p->IsInverse() ? "not " : "",
                name != nullptr ? name : "");
      }
      return false;
    }
  }
  return ul_Mode == AI_ePredicate_All;
}

// A value is either a literal in ul_Value or, when uw_Attribute names one, an attribute looked up
// in the mind at each query.
bool AIValue::LoadBinary(AIReader& r, int) {
  ul_Value = r.U32();
  ul_Type = r.U32();
  uw_Attribute = r.U16();
  return !r.bad;
}

// The literal is taken as it is, without looking at ul_Type, so the caller must choose the
// overload that fits how the value was stored. An attribute comes back as a real number and is
// converted: 2.7 gives 2, and a negative or a missing mind gives 0.
void AIValue::Get(AIMind* mind, unsigned& out) const {
  if (uw_Attribute == AI_Cuw_NoAttribute) {
    out = ul_Value;
    return;
  }
  out = ToUnsigned(mind != nullptr ? mind->GetAttributeValue(uw_Attribute) : 0.0f);
}

void AIValue::Get(AIMind* mind, float& out) const {
  if (uw_Attribute == AI_Cuw_NoAttribute) {
    // The literal's bits are read as a float, so an integer stored here would not be converted to
    // its real value.
    out = Bits(ul_Value);
    return;
  }
  out = mind != nullptr ? mind->GetAttributeValue(uw_Attribute) : 0.0f;
}

bool AI_RuleSet::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version) || !st_Rules.Load(r)) return false;
  const uint32_t m = r.U32();
  if (r.bad) return false;
  // The count comes from the file and drives writes into aul_Slots, so it is checked before the
  // loop.
  if (m > kMaxRuleSetSlots) {
    LOG_Msg(kLog, 2, "AI_RuleSet::LoadBinary, %u slots, at most %u\n", m, kMaxRuleSetSlots);
    return false;
  }
  for (uint32_t i = 0; i < m; ++i) aul_Slots[i] = r.U32();
  return !r.bad;
}

bool AIChunkSet::LoadBinary(AIReader& r, int version) {
  if (!AIChunkPredicated::LoadBinary(r, version) || !st_Children.Load(r)) return false;
  ul_Enabled = r.U32();
  return !r.bad;
}

void AIChunkSet::Reset() { ResetChildren(pst_System, st_Children); }

// The enable word comes first: a disabled set fails even when its predicates would hold.
bool AIChunkSet::IsOK(AIMind* mind) { return ul_Enabled != 0 && AIChunkPredicated::IsOK(mind); }

bool AIRule::LoadBinary(AIReader& r, int version) {
  if (!AIChunkPredicated::LoadBinary(r, version) || !st_Children.Load(r)) return false;
  ul_Value1 = r.U32();
  ul_Value3 = r.U32();
  // Version 2 added a 16-bit field in the middle, not at the end. The reads must keep this order;
  // for an older file the two fields keep what they had when the chunk was created.
  if (version >= 2) {
    uw_Value4 = r.U16();
    ul_Value2 = r.U32();
  }
  return !r.bad;
}

void AIRule::Reset() { ResetChildren(pst_System, st_Children); }

bool AIBehaviourInline::LoadBinary(AIReader& r, int version) {
  if (!AIChunkPredicated::LoadBinary(r, version)) return false;
  ul_Kept = r.U32();
  // The slot picks this behaviour's entry in the mind's table of last draw times. Files before
  // version 2 do not hold it, and the code offset follows directly.
  if (version >= 2) uw_MemorySlot = r.U16();
  ul_Code = r.U32();
  return !r.bad;
}

// The code is kept as an offset into the system's string pool and looked up on each call.
const char* AIBehaviourInline::GetCode() {
  return pst_System != nullptr ? pst_System->st_Strings.GetString(ul_Code) : nullptr;
}

// The defaults are a weight of 1, at most 1000 plays and no cooldown. The cooldown is marked as
// real because FilterAt reads it as a float; the bits of 0 are also 0.0. Loading from a file
// overwrites all three.
void WeightedChunkBase::SetDefaults() {
  st_Weight.ul_Value = 1;
  st_MaxPlays.ul_Value = 1000;
  st_Cooldown.ul_Type = AI_eAttribute_Real;
  st_Cooldown.ul_Value = 0;
}

bool WeightedChunkBase::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version)) return false;
  ul_Index = r.U32();
  ul_Kept = r.U32();
  return st_Weight.LoadBinary(r, version) && st_MaxPlays.LoadBinary(r, version) &&
         st_Cooldown.LoadBinary(r, version);
}

// The index is resolved at each call and not at load, because a weighted chunk may stand in the
// file before the chunk it weighs.
AIChunk* WeightedChunkBase::GetWeighed() const {
  return pst_System != nullptr ? pst_System->GetChunk(ul_Index) : nullptr;
}

bool AIBehaviourSet::LoadBinary(AIReader& r, int version) {
  if (!AIChunkPredicated::LoadBinary(r, version) || !st_Weighted.Load(r) || !st_Second.Load(r)) return false;
  ul_WeightSum = r.U32();
  return !r.bad;
}

void AIBehaviourSet::Reset() {
  for (uint32_t i = 0; pst_System != nullptr && i < st_Weighted.ul_Nb; ++i) {
    // An entry that is missing, or is not a weighted behaviour, is skipped without a word;
    // FilterAt reports the same case in the log.
    auto* w = dynamic_cast<WeightedChunk<AIBehaviour>*>(pst_System->GetChunk(st_Weighted.pul_Indices[i]));
    AIBehaviour* b = w != nullptr ? w->Get() : nullptr;
    if (b != nullptr) b->Reset();
  }
}

int AIBehaviourSet::Filter(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count) {
  const CTimeManager* tm = CTimeManager::GetInstance();
  // Scales the manager's time by a millionth, so 2500000 becomes 2.5. Without a time manager now
  // is 0, which turns the cooldown test off in FilterAt.
  const float now = tm != nullptr ? static_cast<float>(tm->GetTime_s64()) * 0.000001f : 0.0f;
  return FilterAt(mind, out, capacity, count, now);
}

// Appends the entries that may be picked now and returns the new count. It starts at the given
// count, so several sets can be gathered into one array. The result holds weighted chunks and not
// behaviours, so the weight is still at hand for the choice. The pointers belong to the system.
int AIBehaviourSet::FilterAt(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count,
                             float now) {
  for (uint32_t i = 0; pst_System != nullptr && i < st_Weighted.ul_Nb; ++i) {
    auto* w = dynamic_cast<WeightedChunk<AIBehaviour>*>(pst_System->GetChunk(st_Weighted.pul_Indices[i]));
    AIBehaviour* b = w != nullptr ? w->Get() : nullptr;
    if (b == nullptr) {
      const char* name = GetDebugName();
      LOG_Msg(kLog, 1, "AIBehaviourSet %s behaviour missing \n", name != nullptr ? name : "(no name available)");
      continue;
    }
    unsigned weight = 0;
    w->st_Weight.Get(mind, weight);
    if (AI_System::Tracing()) {
      const AIMindAttribute* from = mind != nullptr && w->st_Weight.uw_Attribute != AI_Cuw_NoAttribute
                                        ? mind->GetAttribute(w->st_Weight.uw_Attribute)
                                        : nullptr;
      const char* bname = b->GetDebugName();
      const char* aname = from != nullptr ? from->GetDebugName() : nullptr;
      LOG_Msg(kLog, 0, "  Behavior[%s] weight[%i%s%s] :\n", bname != nullptr ? bname : "",
              static_cast<int>(weight), from != nullptr ? " from " : "", aname != nullptr ? aname : "");
    }
    const float last = mind != nullptr ? mind->st_Memory.GetLastTimeDrawn(AI_eMemory_Behaviours, b->uw_MemorySlot)
                                       : 0.0f;
    // This is 0 unless the memory names this very behaviour as the last played, so the limit on
    // plays concerns only that one; after another behaviour takes its place, the count no longer
    // holds it back.
    const unsigned plays = mind != nullptr ? mind->st_Memory.GetTimesPlayed(AI_eMemory_Behaviours, b) : 0;
    float cooldown = 0.0f;
    w->st_Cooldown.Get(mind, cooldown);
    unsigned maxPlays = 0;
    w->st_MaxPlays.Get(mind, maxPlays);
    // With a last draw at 100 and a cooldown of 5, a query at 103 is turned down and one at 105
    // passes. The test is skipped while now is 0.
    if (now > 0.0f && now < last + cooldown) continue;
    // A limit of 0 keeps the behaviour out altogether, since 0 plays already reach it.
    if (plays >= maxPlays) continue;
    if (!b->IsOK(mind)) continue;
    if (weight == 0) {
      if (AI_System::Tracing()) LOG_Msg(kLog, 0, "REJECTED because of weight = 0\n");
      continue;
    }
    // A full array does not end the loop: each further match is dropped and logged, and the count
    // stays at capacity. A null array or a negative count ends in the same branch.
    if (count >= 0 && count < capacity && out != nullptr) {
      out[count++] = w;
    } else {
      LOG_Msg(kLog, 1, "AIBehaviourSet::FilterBehaviours, m_NbFilteredBehaviours >= AI_MAX_FILTERED_ELEMENTS\n");
    }
  }
  return count;
}

// The file holds a complete behaviour set before the reference, and it must be read to reach it.
// The queries below use the referenced set and not the fields read here.
bool AIBehaviourSetRef::LoadBinary(AIReader& r, int version) {
  if (!AIBehaviourSet::LoadBinary(r, version)) return false;
  ul_Ref = r.U32();
  return !r.bad;
}

AIBehaviourSet* AIBehaviourSetRef::Referenced() const {
  auto* s = pst_System != nullptr ? dynamic_cast<AIBehaviourSet*>(pst_System->GetChunk(ul_Ref)) : nullptr;
  // A reference naming itself would recurse without end.
  return s != this ? s : nullptr;
}

void AIBehaviourSetRef::Reset() {
  if (AIBehaviourSet* s = Referenced()) s->Reset();
}

// Only the referenced set's predicates decide; those loaded with this chunk are not tested. A
// reference to nothing is never OK.
bool AIBehaviourSetRef::IsOK(AIMind* mind) {
  AIBehaviourSet* s = Referenced();
  return s != nullptr && s->IsOK(mind);
}

uint32_t AIBehaviourSetRef::GetWeightSum() {
  AIBehaviourSet* s = Referenced();
  return s != nullptr ? s->GetWeightSum() : 0;
}

uint32_t AIBehaviourSetRef::Size() {
  AIBehaviourSet* s = Referenced();
  return s != nullptr ? s->Size() : 0;
}

int AIBehaviourSetRef::FilterAt(AIMind* mind, WeightedChunk<AIBehaviour>** out, int capacity, int count,
                                float now) {
  AIBehaviourSet* s = Referenced();
  // Without a target the count is handed back unchanged, so entries gathered from earlier sets are
  // kept.
  return s != nullptr ? s->FilterAt(mind, out, capacity, count, now) : count;
}

bool AIPredicate::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version)) return false;
  ul_Id = r.U32();
  ul_Inverse = r.U32();
  return !r.bad;
}

bool AIPredicate::IsTrue(AIMind* mind) {
  if (mind == nullptr) return false;
  // Comparing with the inverse flag works as an exclusive or: a set bit with inverse 0 is true,
  // with inverse 1 false. Only the low 16 bits of ul_Id address the bit. Without a mind the answer
  // is false even for an inverse predicate.
  return mind->GetPredicateValue(static_cast<uint16_t>(ul_Id & 0xFFFF)) != (ul_Inverse != 0);
}

bool AIPredicateSetRef::LoadBinary(AIReader& r, int version) {
  if (!AIPredicate::LoadBinary(r, version)) return false;
  ul_Ref = r.U32();
  return !r.bad;
}

bool AIPredicateSetRef::IsTrue(AIMind* mind) {
  // With no target the answer is false whatever ul_Inverse says, and the same goes for a target of
  // the wrong kind further down. The inversion applies only to an answer that was really computed.
  if (ul_Ref == AI_Cul_NoIndex || pst_System == nullptr) return false;
  AIChunk* c = pst_System->GetChunk(ul_Ref);
  bool own;
  if (auto* set = dynamic_cast<AIChunkPredicated*>(c))
    own = set->IsOK(mind);
  else if (auto* p = dynamic_cast<AIPredicate*>(c); p != nullptr && p != this)
    own = p->IsTrue(mind);
  else
    return false;
  return own != (ul_Inverse != 0);
}

// ---- Attributes -------------------------------------------------------------------------------------

bool AIMindAttribute::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version)) return false;
  ul_Value = r.U32();
  ul_Type = r.U32();
  return !r.bad;
}

// Reads the calibrator's cell at row ul_Value; the column is the level that the mind passes in.
// Without a system or a calibrator, or outside the table, it is 0.
float AIMindAttribute::Calibrated(unsigned column) const {
  return pst_System != nullptr ? pst_System->GetLevelCalibratorValue(ul_Value, column) : 0.0f;
}

unsigned AIMindAttribute::GetValueInteger(unsigned column, int) {
  switch (ul_Type) {
    case AI_eAttribute_Integer: return ul_Value;
    case AI_eAttribute_Real: return ToUnsigned(Bits(ul_Value));
    case AI_eAttribute_Calibrated: return ToUnsigned(Calibrated(column));
    default: return 0;
  }
}

// Gives the same value as GetValueInteger but without dropping fractions. A string, or an unknown
// type, counts as 0 in both.
float AIMindAttribute::GetValueReal(unsigned column, int) {
  switch (ul_Type) {
    case AI_eAttribute_Integer: return static_cast<float>(ul_Value);
    case AI_eAttribute_Real: return Bits(ul_Value);
    case AI_eAttribute_Calibrated: return Calibrated(column);
    default: return 0.0f;
  }
}

const char* AIMindAttribute::GetValueString() {
  if (ul_Type != AI_eAttribute_String || pst_System == nullptr) return nullptr;
  return pst_System->st_Strings.GetString(ul_Value);
}

// Copies the name and the value but not the owning mind or the system, which the caller sets. The
// fields of a reference are copied only when both sides are references.
void AIMindAttribute::Copy(const AIMindAttribute& other) {
  ul_NameCrc = other.ul_NameCrc;
  l_DebugName = other.l_DebugName;
  ul_Value = other.ul_Value;
  ul_Type = other.ul_Type;
  auto* to = dynamic_cast<AIMindAttributeRef*>(this);
  const auto* from = dynamic_cast<const AIMindAttributeRef*>(&other);
  if (to != nullptr && from != nullptr) {
    to->ul_Operation = from->ul_Operation;
    to->uw_Source = from->uw_Source;
    to->uw_Source2 = from->uw_Source2;
  }
}

// Creates the copy by class id, so that a reference is copied as a reference. The copy is not
// entered in the system's chunk table, so Unload does not delete it there. It is freed by
// FreeResources, and only if it stands in that mind's attribute table.
AIMindAttribute* AIMindAttribute::AllocCopy(AIMind* mind) {
  if (pst_System == nullptr) return nullptr;
  auto* copy = dynamic_cast<AIMindAttribute*>(pst_System->CreateObject(ul_ClassId));
  if (copy == nullptr) return nullptr;
  copy->Copy(*this);
  copy->pst_Mind = mind;
  copy->ul_Header = 0xFFFFFFFFu;  // marks a copy made at run time, freed with its mind
  copy->b_RunTimeCopy = true;
  return copy;
}

bool AIMindAttributeRef::LoadBinary(AIReader& r, int version) {
  if (!AIMindAttribute::LoadBinary(r, version)) return false;
  ul_Operation = r.U32();
  uw_Source = r.U16();
  if (version >= 3) uw_Source2 = r.U16();
  return !r.bad;
}

// A nonzero plain asks for the stored value alone; 0 computes it from the source attribute. The
// conversion comes after the whole computation, so fractions count until then: 5 times 0.5 gives
// 2.
unsigned AIMindAttributeRef::GetValueInteger(unsigned column, int plain) {
  return plain != 0 ? AIMindAttribute::GetValueInteger(column, 0) : ToUnsigned(GetComputedValue(column));
}

float AIMindAttributeRef::GetValueReal(unsigned column, int plain) {
  return plain != 0 ? AIMindAttribute::GetValueReal(column, 0) : GetComputedValue(column);
}

// Combines a, the value of the source attribute, with b, this attribute's own value. Both are
// looked up at each call, so a change in the source shows at once. Without an owning mind the
// result is 0.
float AIMindAttributeRef::GetComputedValue(unsigned column, int depth) {
  // Two references that name each other pass the test against this, so the depth is what ends
  // them: the call past the limit counts as 0. The load check does not follow these links.
  if (pst_Mind == nullptr || depth > kMaxRefDepth) return 0.0f;
  float a = 0.0f;
  float b = 0.0f;
  // The second source is read only when the first is unset; the two are never combined.
  if (uw_Source != AI_Cuw_NoAttribute) {
    AIMindAttribute* s = pst_Mind->GetAttribute(uw_Source);
    if (s != nullptr && s != this) {
      auto* ref = dynamic_cast<AIMindAttributeRef*>(s);
      a = ref != nullptr ? ref->GetComputedValue(column, depth + 1) : s->GetValueReal(column, 0);
    }
  } else if (uw_Source2 != AI_Cuw_NoAttribute) {
    AIMindAttribute* s = pst_Mind->GetAttribute(uw_Source2);
    if (s != nullptr && s != this) {
      auto* ref = dynamic_cast<AIMindAttributeRef*>(s);
      a = ref != nullptr ? ref->GetComputedValue(column, depth + 1) : s->GetValueReal(column, 0);
    }
  }
  if (ul_Type == AI_eAttribute_Real)
    b = Bits(ul_Value);
  else if (ul_Type == AI_eAttribute_Calibrated)
    b = Calibrated(column);
  switch (ul_Operation) {
    case AI_eOperation_Multiply:
      return a * b;
    case AI_eOperation_Add:
      return a + b;
    case AI_eOperation_Divide:
      // A divisor close to 0 leaves a unchanged instead of giving an infinity: 6 divided by 0
      // stays 6.
      return std::fabs(b) > 0.00001f ? a / b : a;
    case AI_eOperation_DivideInverse:
      return std::fabs(a) > 0.00001f ? b / a : a;
    case AI_eOperation_Subtract:
      // Differences stop at 0. With a = 3 and b = 5 this gives 0, and the inverse below gives 2.
      return a - b > 0.0f ? a - b : 0.0f;
    case AI_eOperation_SubtractInverse:
      return b - a > 0.0f ? b - a : 0.0f;
    default: return a;
  }
}

// ---- Memory and minds -------------------------------------------------------------------------------

bool AIMemory::Init(uint32_t size0, uint32_t size1) {
  Free();
  const uint32_t sizes[2] = {size0, size1};
  for (int k = 0; k < 2; ++k) {
    if (sizes[k] == 0) continue;
    ast_Tables[k].pf_LastDrawn = AllocArray<float>(sizes[k]);
    if (ast_Tables[k].pf_LastDrawn == nullptr) return false;
    ast_Tables[k].ul_Count = sizes[k];
  }
  return true;
}

void AIMemory::Free() {
  for (Table& t : ast_Tables) {
    _MEM_Free(t.pf_LastDrawn);
    t = Table{};
  }
}

// Each kind remembers one chunk and one count. The pointer is only compared and never followed.
uint32_t AIMemory::GetTimesPlayed(uint32_t kind, const AIChunk* chunk) const {
  return kind < 2 && chunk != nullptr && ast_Tables[kind].pst_LastPlayed == chunk ? ast_Tables[kind].ul_Plays
                                                                                   : 0;
}

float AIMemory::GetLastTimeDrawn(uint32_t kind, uint32_t slot) const {
  return kind < 2 && slot < ast_Tables[kind].ul_Count ? ast_Tables[kind].pf_LastDrawn[slot] : 0.0f;
}

bool AIMind::LoadBinary(AIReader& r, int version) {
  // Only the indices of the attributes are read here; the attributes themselves may come later in
  // the file, so PostLoadBinary turns them into pointers.
  if (!LoadHeader(this, r, version) || !st_AttributeIndices.Load(r)) return false;
  ul_NbAttributes = st_AttributeIndices.ul_Nb;
  const uint32_t words = r.U32();
  const uint32_t rows = r.U32();
  if (r.bad) return false;
  // Each row has a fixed number of words and the file says how many it fills, so a larger count
  // would write past the row.
  if (words > kMaxRowWords) {
    LOG_Msg(kLog, 2, "AIMind::LoadBinary, %u words per row, at most %u\n", words, kMaxRowWords);
    return false;
  }
  if (rows > kMaxRows || static_cast<uint64_t>(rows) * words > r.Left() / 4) {
    r.bad = true;
    return false;
  }
  if (rows != 0) {
    pst_Rows = AllocArray<Row>(rows);
    // Memory starts at zero, so words that the file does not fill read as predicates that are
    // false.
    if (pst_Rows == nullptr) return false;
    ul_NbRows = rows;
    for (uint32_t i = 0; i < rows; ++i)
      for (uint32_t w = 0; w < words; ++w) pst_Rows[i].aul_Words[w] = r.U32();
  }
  return !r.bad;
}

// Must run after all chunks are loaded, since it resolves the attribute indices through the
// system's table. An index that is not an attribute leaves a null entry, which GetAttribute
// returns as null.
bool AIMind::PostLoadBinary(int) {
  _MEM_Free(ppst_Attributes);
  ppst_Attributes = nullptr;
  if (ul_NbAttributes == 0) return true;
  ppst_Attributes = AllocArray<AIMindAttribute*>(ul_NbAttributes);
  if (ppst_Attributes == nullptr) return false;
  for (uint32_t i = 0; i < ul_NbAttributes; ++i) {
    auto* a = pst_System != nullptr
                  ? dynamic_cast<AIMindAttribute*>(pst_System->GetChunk(st_AttributeIndices.pul_Indices[i]))
                  : nullptr;
    ppst_Attributes[i] = a;
    // An attribute listed by several minds keeps the first as its owner, and a reference computes
    // its sources from that owner.
    if (a != nullptr && a->pst_Mind == nullptr) a->pst_Mind = this;
  }
  return true;
}

void AIMind::FreeResources() {
  _MEM_Free(pst_Rows);
  pst_Rows = nullptr;
  ul_NbRows = 0;
  st_AttributeIndices.Free();
  // Only the run-time copies are deleted here. The loaded attributes belong to the system's chunk
  // table, and deleting them here would free them twice.
  for (uint32_t i = 0; ppst_Attributes != nullptr && i < ul_NbAttributes; ++i)
    if (ppst_Attributes[i] != nullptr && ppst_Attributes[i]->b_RunTimeCopy) delete ppst_Attributes[i];
  _MEM_Free(ppst_Attributes);
  ppst_Attributes = nullptr;
  ul_NbAttributes = 0;
  st_Memory.Free();
}

bool AIMind::GetPredicateValue(uint16_t id) const {
  // The upper 10 bits of the id choose the row and the lower 6 one of its 64 bits. For id 229 the
  // row is 3 and the bit 37, which is bit 5 of the second 32-bit word. A row the mind does not
  // have reads as false.
  const uint32_t row = (id >> 6) & 0x3FF;
  const uint32_t bit = id & 63;
  if (row >= ul_NbRows || pst_Rows == nullptr) return false;
  return ((pst_Rows[row].aul_Predicates[bit / 32] >> (bit % 32)) & 1u) != 0;
}

AIMindAttribute* AIMind::GetAttribute(uint32_t index) const {
  return index < ul_NbAttributes && ppst_Attributes != nullptr ? ppst_Attributes[index] : nullptr;
}

float AIMind::GetAttributeValue(uint32_t index) const {
  AIMindAttribute* a = GetAttribute(index);
  // ul_Level chooses the calibrator's column, so the same attribute can be worth something else on
  // another level. An unknown attribute counts as 0.
  return a != nullptr ? a->GetValueReal(ul_Level, 0) : 0.0f;
}

// ---- Level calibrator -------------------------------------------------------------------------------

bool AILevelCalibrator::LoadBinary(AIReader& r, int version) {
  if (!LoadHeader(this, r, version)) return false;
  const uint32_t columns = r.U32();
  const uint32_t rows = r.U32();
  if (r.bad) return false;
  if (columns == 0 || rows == 0) return true;
  // A row is its name, two words from version 1 on and one word in version 0, followed by one
  // float for each column. With 3 columns that is 20 or 16 bytes.
  const uint64_t perRow = (version != 0 ? 8u : 4u) + 4ull * columns;
  if (perRow * rows > r.Left()) {
    r.bad = true;
    return false;
  }
  pst_Rows = AllocArray<RowEntry>(rows);
  if (pst_Rows == nullptr) return false;
  // The row count is set before the rows are filled. If a later allocation fails, Unload still
  // visits every row; those not reached hold null from the zeroed memory.
  ul_NbRows = rows;
  ul_Columns = columns;
  for (uint32_t i = 0; i < rows; ++i) {
    RowEntry& e = pst_Rows[i];
    if (version != 0) {
      e.ul_NameCrc = r.U32();
      e.l_DebugName = static_cast<int32_t>(r.U32());
    } else {
      e.ul_NameCrc = AI_crc32(pst_System != nullptr ? pst_System->st_Strings.GetString(r.U32()) : nullptr);
      e.l_DebugName = -1;
    }
    e.pf_Values = AllocArray<float>(columns);
    if (e.pf_Values == nullptr) return false;
    for (uint32_t c = 0; c < columns; ++c) e.pf_Values[c] = r.F32();
  }
  return !r.bad;
}

void AILevelCalibrator::Unload() {
  for (uint32_t i = 0; pst_Rows != nullptr && i < ul_NbRows; ++i) _MEM_Free(pst_Rows[i].pf_Values);
  _MEM_Free(pst_Rows);
  pst_Rows = nullptr;
  ul_NbRows = ul_Columns = 0;
}

float AILevelCalibrator::GetCalibratorValue(uint32_t row, uint32_t column) const {
  if (row >= ul_NbRows || column >= ul_Columns || pst_Rows == nullptr) return 0.0f;
  return pst_Rows[row].pf_Values[column];
}

// ---- The system -------------------------------------------------------------------------------------

uint32_t AI_crc32(const char* text) {
  if (text == nullptr) return 0;
  return BAS_g_CRC32.Get_CRC(text, static_cast<uint32_t>(std::strlen(text)));
}

// Creates the shared system on first use and returns null if there is no memory for it. It does
// not touch the reference count.
AI_System* AI_System::Get() {
  if (msp_AI_System == nullptr) msp_AI_System = new (std::nothrow) AI_System;
  return msp_AI_System;
}

void AI_System::Destroy() {
  delete msp_AI_System;
  msp_AI_System = nullptr;
}

void AI_System::DecRefCount() {
  if (ul_RefCount > 0) --ul_RefCount;
  // Deletes the shared system when the count is 0, so no caller may use the object after this. Any
  // other instance is left to its owner.
  if (ul_RefCount == 0 && this == msp_AI_System) Destroy();
}

// Maps the file's class ids to chunk types. A new type needs a case here, or files that use it
// fail to load. The caller owns the result.
AIChunk* AI_System::CreateObject(uint32_t classId) {
  AIChunk* c = nullptr;
  switch (classId) {
    case AI_eChunk_RuleSet:
      c = new (std::nothrow) AI_RuleSet;
      break;
    case AI_eChunk_ChunkSet:
      c = new (std::nothrow) AIChunkSet;
      break;
    case AI_eChunk_Rule:
      c = new (std::nothrow) AIRule;
      break;
    case AI_eChunk_WeightedRule:
      c = new (std::nothrow) WeightedChunk<AIRule>(AI_eChunk_WeightedRule);
      break;
    case AI_eChunk_BehaviourSet:
      c = new (std::nothrow) AIBehaviourSet;
      break;
    case AI_eChunk_BehaviourSetRef:
      c = new (std::nothrow) AIBehaviourSetRef;
      break;
    case AI_eChunk_BehaviourInline:
      c = new (std::nothrow) AIBehaviourInline;
      break;
    case AI_eChunk_WeightedBehaviour:
      c = new (std::nothrow) WeightedChunk<AIBehaviour>(AI_eChunk_WeightedBehaviour);
      break;
    case AI_eChunk_Mind:
      c = new (std::nothrow) AIMind;
      break;
    case AI_eChunk_MindAttribute:
      c = new (std::nothrow) AIMindAttribute;
      break;
    case AI_eChunk_MindAttributeRef:
      c = new (std::nothrow) AIMindAttributeRef;
      break;
    case AI_eChunk_Predicate:
      c = new (std::nothrow) AIPredicate;
      break;
    case AI_eChunk_PredicateSet:
      c = new (std::nothrow) AIPredicateSet;
      break;
    case AI_eChunk_PredicateSetRef:
      c = new (std::nothrow) AIPredicateSetRef;
      break;
    case AI_eChunk_LevelCalibrator:
      c = new (std::nothrow) AILevelCalibrator;
      break;
    default:
      LOG_Msg(kLog, 2, "AI_System::CreateObject, object %i undefined\n", static_cast<int>(classId));
      return nullptr;
  }
  // Set before the chunk loads, because loading a version 0 name already reads the system's
  // strings.
  if (c != nullptr) c->pst_System = this;
  return c;
}

AIChunk* AI_System::GetChunk(uint32_t index) const {
  // Any index may be passed in: one outside the table gives null, so links read from a file need
  // no check of their own but each caller must test the result.
  return ppst_Chunks != nullptr && index < ul_NbChunks ? ppst_Chunks[index] : nullptr;
}

float AI_System::GetLevelCalibratorValue(uint32_t row, uint32_t column) const {
  return pst_Calibrator != nullptr ? pst_Calibrator->GetCalibratorValue(row, column) : 0.0f;
}

// Deletes only a context registered in this system's slots; another pointer is ignored and the
// reference count stays as it is.
void AI_System::DestroySystemContext(AI_SystemContext* context) {
  if (context == nullptr) return;
  for (AI_SystemContext*& slot : apst_Contexts) {
    if (slot != context) continue;
    delete context;
    slot = nullptr;
    DecRefCount();  // may delete this system: nothing is touched after it
    return;
  }
}

// Also cleans up after a load that failed halfway: the table was zeroed when allocated, so slots
// never filled are null and are skipped. Afterwards the system is empty and can load again.
void AI_System::Unload() {
  // Minds first: they free their run-time attributes while the loaded ones still exist.
  for (uint32_t i = 0; ppst_Chunks != nullptr && i < ul_NbChunks; ++i)
    if (auto* m = dynamic_cast<AIMind*>(ppst_Chunks[i])) m->FreeResources();
  for (uint32_t i = 0; ppst_Chunks != nullptr && i < ul_NbChunks; ++i) delete ppst_Chunks[i];
  _MEM_Free(ppst_Chunks);
  ppst_Chunks = nullptr;
  ul_NbChunks = 0;
  _MEM_Free(pul_Roots);
  pul_Roots = nullptr;
  ul_NbRoots = 0;
  ul_MemorySize0 = ul_MemorySize1 = 0;
  // These two point into the chunk table just deleted and own nothing.
  pst_Calibrator = nullptr;
  pst_DefaultMind = nullptr;
  st_Strings.ResizeBuffer(0);
  st_DebugStrings.ResizeBuffer(0);
  if (BFManager* m = BFManager::GetInstance(); m != nullptr && m->MapsExist())
    m->DeleteAddress(reinterpret_cast<uintptr_t>(this));
  mb_UseDebugString = false;
  b_Loaded = 0;
}

// Reads, in order, the version, the debug strings, the strings, the chunks, the roots, the memory
// sizes, and the indices of the calibrator and the default mind. Once ok is false the later steps
// are skipped, and everything read so far is released at the end. The system counts as loaded only
// after the last step.
bool AI_System::LoadBinary(char* data, uint32_t size) {
  if (b_Loaded != 0) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, Already loaded!");
    return false;
  }
  if (data == nullptr) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, in_Buffer Null!");
    return false;
  }
  if (size == 0) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, in_Size of 0 bytes!");
    return false;
  }
  char* cursor = data;
  AIReader r{&cursor, data + size};
  const uint32_t version = r.U32();
  if (version >= 5) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, version more recent then the engine!\n");
    return false;
  }
  ul_Version = version;
  const int v = static_cast<int>(version);
  bool ok = !r.bad;
  if (ok && version >= 1) {
    mb_UseDebugString = r.U32() != 0;
    // The debug pool is read only to move the cursor past it; its contents are dropped again right
    // after.
    ok = LoadPool(st_DebugStrings, r);
    if (mb_UseDebugString) LOG_Msg(kLog, 0, "AISystem::LoadBinary: DebugString disabled\n");
    mb_UseDebugString = false;
    st_DebugStrings.ResizeBuffer(0);
  }
  ok = ok && !r.bad && LoadPool(st_Strings, r);
  uint32_t n = ok ? r.U32() : 0;
  // Every chunk takes at least its class id and a header word.
  if (ok && (r.bad || n > r.Left() / 8)) ok = false;
  if (ok && n != 0) {
    ppst_Chunks = AllocArray<AIChunk*>(n);
    ok = ppst_Chunks != nullptr;
    // Set before the chunks are created, so that Unload finds those already made if a later one
    // fails.
    if (ok) ul_NbChunks = n;
  }
  for (uint32_t i = 0; ok && i < n; ++i) {
    const uint32_t classId = r.U32();
    AIChunk* c = r.bad ? nullptr : CreateObject(classId);
    // Stored before it loads, so that a chunk whose loading fails is owned by the table and
    // deleted with it.
    ppst_Chunks[i] = c;
    ok = c != nullptr && c->LoadBinary(r, v) && !r.bad;
  }
  if (ok) {
    AIIndexList roots;
    ok = roots.Load(r);
    // The array passes to the system, and Unload frees it.
    pul_Roots = roots.pul_Indices;
    ul_NbRoots = roots.ul_Nb;
  }
  // Older files hold no sizes, so their minds get empty memory tables and last draw times read as
  // 0.
  if (ok && version >= 2) {
    ul_MemorySize0 = r.U32();
    ul_MemorySize1 = r.U32();
    if (ul_MemorySize0 > kMaxMemory || ul_MemorySize1 > kMaxMemory) ok = false;
  }
  const uint32_t calibrator = ok ? r.U32() : 0;
  const uint32_t mind = ok ? r.U32() : 0;
  ok = ok && !r.bad;
  // Runs once the table is complete, since a link may point forward to a later chunk, and before
  // anything walks along the links.
  if (ok && !ChunkLinksAreSound(this)) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, chunks that name each other in a cycle or too deep: not loaded\n");
    ok = false;
  }
  if (ok) {
    // An index that names a chunk of another kind gives null. Both may be null in a loaded system:
    // calibrated values are then 0 and there is no default mind.
    pst_Calibrator = dynamic_cast<AILevelCalibrator*>(GetChunk(calibrator));
    pst_DefaultMind = dynamic_cast<AIMind*>(GetChunk(mind));
    for (uint32_t i = 0; ok && i < ul_NbChunks; ++i)
      if (auto* m = dynamic_cast<AIMind*>(ppst_Chunks[i])) ok = m->st_Memory.Init(ul_MemorySize0, ul_MemorySize1);
    // Only the default mind gets its table of attribute pointers here; every mind got its memory
    // in the loop above.
    if (ok && pst_DefaultMind != nullptr) ok = pst_DefaultMind->PostLoadBinary(v);
  }
  if (!ok) {
    LOG_Msg(kLog, 2, "AI_System::LoadBinary, damaged or over its limits: not loaded\n");
    Unload();
    return false;
  }
  b_Loaded = 1;
  return true;
}

// Reads the file for the key from the current archive and loads it into the shared system. The
// result is the system's address as an integer, the same value that Unload removes from the file
// manager's maps; 0 means that there was no data or no system.
uintptr_t AI_ul_SystemLoadingCallback(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetCurrentArchive() : nullptr;
  uint32_t length = 0;
  char* data = archive != nullptr ? archive->ReadFileTmp(key, &length, true, false) : nullptr;
  if (data == nullptr || length == 0) {
    LOG_Msg(kLog, 2, "AI_ul_SystemLoadingCallback, file size is 0\n");
    return 0;
  }
  AI_System* system = AI_System::Get();
  if (system == nullptr) return 0;
  system->LoadBinary(data, length);
  return reinterpret_cast<uintptr_t>(system);
}
