// Animation-graph records: their initial values, their binary forms and their release to the bank's
// pools. A record the pool cannot give is read over, so that the records after it stay in step.
#include "engine/anim/AGrecords.h"

#include <cstring>
#include <new>

#include "engine/anim/AGanimgraph.h"
#include "engine/anim/AGfightmatrix.h"
#include "engine/base/BAScrc.h"
#include "engine/base/LOAread.h"

namespace {

// Fills clip and pose records from a little-endian stream whose layout depends on the file
// version, and releases what they hold. The two tag loaders drive the parse: they take binds,
// property groups and related clips from the bank in pst_Bank, which must be set beforehand, and
// UnLoad gives those records back to it. Failure is not returned but kept in the reader, so the
// caller has to ask the reader afterwards. Counts are compared with the bytes left before their
// loops start. Name tables and a CRC helper close the code.
constexpr host::Endian kLE = host::Endian::kLittle;

// Fields absent from binary data are left out of the reader's bytes.
void SkipNotInBin(host::ByteReader& r, uint32_t size) {
  if (!LOA_IsBinaryData()) r.Skip(size);
}

// The bytes of a record that has nowhere to go, read with a record on the stack.
template <typename T, typename... A>
void ReadOver(host::ByteReader& r, A... args) {
  // T must own nothing, because the scratch record is dropped without a Clear; AG_RelatedClips is
  // two plain arrays.
  T scratch{};
  scratch.LoadBinary(r, args...);
}

}  // namespace

// ---- Trigger binds -----------------------------------------------------------------------------------

void DfTriggerBind::Init() {
  for (DcBitfield<2>& t : ast_Triggers) t.Clear();
  m_Analogs.clear();
  pst_Next = nullptr;
  ul_Packed = 0;
}

void DfTriggerBind::LoadBinary(host::ByteReader& r, int32_t version) {
  // Each byte replaces its own bits and leaves the rest: on a zero word, bytes 0x12 and 0x34 give
  // 0x00120034. Version 0 has no second byte, so the low bits keep their value.
  ul_Packed = (ul_Packed & ~0x00FF0000u) | (static_cast<uint32_t>(r.U8()) << 16);
  if (version > 0) ul_Packed = (ul_Packed & ~0xFFu) | r.U8();
  for (DcBitfield<2>& t : ast_Triggers)
    for (uint32_t& w : t.aul_Words) w = r.U32(kLE);
  const uint32_t count = r.U32(kLE);
  // An analog entry takes 12 bytes (key, value, float), so 36 remaining bytes allow three.
  // Dividing the remainder avoids the overflow that multiplying the count could cause.
  if (count > r.remaining() / 12) {
    r.Fail();
    return;
  }
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    const int32_t key = r.S32(kLE);
    DfTriggerAnalog a;
    a.ul_Value = r.U32(kLE);
    a.f_Value = r.F32(kLE);
    // A repeated key overwrites the earlier entry, so the map may end up smaller than the count.
    m_Analogs[key] = a;
  }
}

// ---- Small records -----------------------------------------------------------------------------------

void AG_ReceiveInfo::LoadBinary(host::ByteReader& r) {
  w_Value = r.S16(kLE);
  ul_Value = r.U32(kLE);
}

void AG_Property::LoadBinary(host::ByteReader& r) {
  ul_Id = r.U32(kLE);
  f_Value = r.F32(kLE);
}

void AG_RelatedClips::LoadBinary(host::ByteReader& r) {
  for (int16_t& c : aw_Clips) c = r.S16(kLE);
  for (char& c : asz_Name) c = static_cast<char>(r.U8());
}

// Drops the list pointer without freeing it; a group that holds properties needs Clear instead.
void AG_GroupProperties::Init() {
  pst_Properties = nullptr;
  ul_Word = 0;
  f_Value = 0.0f;
  l_GroupId = -1;
}

// Keeps l_GroupId, unlike Init. With a null bank the properties are not given back; the loaders
// here pass null just for scratch groups, which never get a list.
void AG_GroupProperties::Clear(AG_AnimGraph* bank) {
  if (pst_Properties != nullptr) {
    for (AG_Property* p : *pst_Properties)
      if (bank != nullptr) bank->DestroyProperty(p);
    delete pst_Properties;
    pst_Properties = nullptr;
  }
  ul_Word = 0;
  f_Value = 0.0f;
}

void AG_GroupProperties::LoadBinary(host::ByteReader& r, int32_t, AG_AnimGraph* bank) {
  l_GroupId = r.S32(kLE);
  ul_Word = r.U32(kLE);
  f_Value = r.F32(kLE);
  const uint32_t count = r.U32(kLE);
  if (count > r.remaining() / 8) {
    r.Fail();
    return;
  }
  // An empty group gets no list, so pst_Properties may be null after a successful load.
  if (count == 0) return;
  if (bank != nullptr) pst_Properties = new (std::nothrow) std::vector<AG_Property*>;
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    AG_Property* p = bank != nullptr ? bank->CreateProperty() : nullptr;
    // Either the pool or the list allocation may have failed. The eight bytes are consumed all the
    // same, and a property that was taken but cannot be listed goes straight back.
    if (p == nullptr || pst_Properties == nullptr) {
      AG_Property scratch;
      scratch.LoadBinary(r);
      if (p != nullptr) bank->DestroyProperty(p);
      continue;
    }
    p->LoadBinary(r);
    pst_Properties->push_back(p);
  }
}

// ---- Clips -------------------------------------------------------------------------------------------

void DfTagClip::Init() {
  // Pointers are overwritten, not released, so a clip that holds records must go through UnLoad
  // first. pst_Bank is left as it is.
  ul_ClipWord = 0;
  pst_FirstTriggerBind = nullptr;
  std::memset(ac_Tag, 0, sizeof(ac_Tag));
  w_ShortA = -1;
  uc_ByteA = 1;
  uc_ByteB = 64;
  f_FloatA = -1.0f;
  f_FloatB = 0.0f;
  f_FloatC = 1.0f;
  st_ReceiveInfo = {};
  uc_ByteC = 0;
  ul_WordB = 0;
  w_ShortB = w_ShortC = 0;
  pst_Groups = nullptr;
  ul_GroupWord = 0;
  w_ShortD = -1;
  w_ShortE = -1;
  w_ShortF = 10;
  w_ShortG = 0;
  f_FloatD = 0.0f;
  pst_Events = nullptr;
  ul_NbEvents = 0;
  pst_RelatedClips = nullptr;
  uw_FinalShort = 0;
}

// Reads in strict file order, so moving a line shifts the fields after it. Versions below 4 store
// no lengths and use the fixed 64, 8 and 4; later ones state them up front.
void DfTagClip::LoadBinary(host::ByteReader& r, int32_t v) {
  uint32_t nameLength = 64, tagLength = 8, receives = 4;
  if (v >= 4) {
    nameLength = r.U32(kLE);
    tagLength = r.U32(kLE);
    receives = r.U32(kLE);
  }
  ul_ClipWord = r.U32(kLE);
  if (!LOA_IsBinaryData() && nameLength > r.remaining()) r.Fail();
  SkipNotInBin(r, nameLength);
  if (tagLength > r.remaining()) r.Fail();
  for (uint32_t i = 0; i < tagLength && r.ok(); ++i) {
    const char c = static_cast<char>(r.U8());
    // Extra tag characters are consumed but dropped: of 12, the first 8 are stored. A full tag has
    // no terminating zero, so ac_Tag must not be treated as a C string.
    if (i < sizeof(ac_Tag)) ac_Tag[i] = c;
  }
  w_ShortA = r.S16(kLE);
  // The file holds 16 bits and the low byte is kept: 0x0141 becomes 0x41. uc_ByteB is narrowed
  // from 32 bits in the same way.
  uc_ByteA = static_cast<uint8_t>(r.U16(kLE));
  f_FloatA = r.F32(kLE);
  f_FloatB = r.F32(kLE);
  f_FloatC = r.F32(kLE);
  if (v < 4) r.Skip(8);
  uc_ByteB = static_cast<uint8_t>(r.U32(kLE));
  if (receives > r.remaining() / 6) r.Fail();
  for (uint32_t i = 0; i < receives && r.ok(); ++i) {
    AG_ReceiveInfo info;
    info.LoadBinary(r);
    // Entries after the first are read to stay in step and then discarded.
    if (i == 0) st_ReceiveInfo = info;
  }
  uc_ByteC = r.U8();
  w_ShortD = r.S16(kLE);
  w_ShortE = r.S16(kLE);
  w_ShortF = r.S16(kLE);
  w_ShortG = r.S16(kLE);
  if (v <= 2) r.Skip(2);
  f_FloatD = r.F32(kLE);
  if (v >= 2) {
    ul_WordB = r.U32(kLE);
    w_ShortB = r.S16(kLE);
    w_ShortC = r.S16(kLE);
  } else {
    // Before version 2 four bytes stand where later files hold eight, and the three fields keep
    // their earlier values.
    r.Skip(4);
  }
  if (v < 6) r.Skip(20);

  // Each bind takes at least its first byte and its eight trigger words.
  const uint32_t binds = r.U32(kLE);
  if (binds > r.remaining() / 33) r.Fail();
  DfTriggerBind* last = nullptr;
  for (uint32_t i = 0; i < binds && r.ok(); ++i) {
    DfTriggerBind* b = pst_Bank != nullptr ? pst_Bank->CreateTriggerBind() : nullptr;
    if (b == nullptr) {
      DfTriggerBind scratch;
      scratch.Init();
      scratch.LoadBinary(r, v);
      continue;
    }
    b->LoadBinary(r, v);
    // Appending through the tail keeps file order. A bind the pool could not give is left out
    // without breaking the chain.
    if (last == nullptr)
      pst_FirstTriggerBind = b;
    else
      last->pst_Next = b;
    last = b;
  }

  ul_GroupWord = r.U32(kLE);
  const uint32_t groups = r.U32(kLE);
  // A group takes at least 16 bytes: id, word, float and property count.
  if (groups > r.remaining() / 16) r.Fail();
  if (groups != 0 && r.ok()) {
    pst_Groups = new (std::nothrow) std::vector<AG_GroupProperties*>;
    for (uint32_t i = 0; i < groups && r.ok(); ++i) {
      // Without a list no group is taken from the pool, since nothing could hold it for a later
      // release.
      AG_GroupProperties* g =
          pst_Bank != nullptr && pst_Groups != nullptr ? pst_Bank->CreateGroupProperties() : nullptr;
      if (g == nullptr) {
        AG_GroupProperties scratch;
        scratch.Init();
        scratch.LoadBinary(r, v, nullptr);
        scratch.Clear(nullptr);
        continue;
      }
      g->LoadBinary(r, v, pst_Bank);
      pst_Groups->push_back(g);
    }
  }

  // One byte tells whether a 96-byte related-clip record (32 shorts and 32 characters) follows.
  if (r.U8() != 0) {
    pst_RelatedClips = pst_Bank != nullptr ? pst_Bank->CreateRelatedClip() : nullptr;
    if (pst_RelatedClips != nullptr)
      pst_RelatedClips->LoadBinary(r);
    else
      ReadOver<AG_RelatedClips>(r);
  }
  uw_FinalShort = static_cast<uint16_t>(r.U32(kLE));
}

tTagEvent* DfTagClip::GetEvent(uint32_t i) const {
  return pst_Events != nullptr && i < pst_Events->size() ? (*pst_Events)[i] : nullptr;
}

// Empties the list but keeps the vector for reuse; UnLoad is what deletes it.
void DfTagClip::DeleteAllEvents() {
  if (pst_Events != nullptr) {
    for (tTagEvent* e : *pst_Events)
      if (pst_Bank != nullptr) pst_Bank->DestroyEvent(e);
    pst_Events->clear();
  }
  ul_NbEvents = 0;
}

void DfTagClip::DeleteTriggerBindSequence() {
  DfTriggerBind* b = pst_FirstTriggerBind;
  pst_FirstTriggerBind = nullptr;
  while (b != nullptr) {
    // The link is read before the bind goes back to its pool, after which its memory is no longer
    // the clip's.
    DfTriggerBind* next = b->pst_Next;
    if (pst_Bank != nullptr) pst_Bank->DestroyTriggerBind(b);
    b = next;
  }
}

void DfTagClip::EmptyGroupProperties() {
  if (pst_Groups != nullptr) {
    for (AG_GroupProperties* g : *pst_Groups)
      if (pst_Bank != nullptr) pst_Bank->DestroyGroupProperties(g);
    delete pst_Groups;
    pst_Groups = nullptr;
  }
  ul_GroupWord = 0;
}

// The bank and its pools must still be alive, because the records return through pst_Bank. Owned
// pointers end up null; plain fields such as the tag keep their values.
void DfTagClip::UnLoad() {
  DeleteAllEvents();
  delete pst_Events;
  pst_Events = nullptr;
  DeleteTriggerBindSequence();
  EmptyGroupProperties();
  if (pst_Bank != nullptr) pst_Bank->DestroyRelatedClip(pst_RelatedClips);
  pst_RelatedClips = nullptr;
}

// ---- Poses -------------------------------------------------------------------------------------------

void DfTagPose::Init() {
  uw_TagId = 0;
  w_A = w_B = w_C = 0;
  // Must come before UnLoad, which would otherwise hand an uninitialised pointer to the bank.
  pst_Group = nullptr;
  UnLoad();
}

void DfTagPose::UnLoad() {
  // Reads the pointer directly rather than through Get, so resetting a pose never creates the
  // database. The default is the low byte of its word, or 255 without a database.
  const AG_FightMatrixDB* db = AG_FightMatrixDB::sp_FightMatrixDB;
  uc_PoseByte = static_cast<uint8_t>(db != nullptr ? db->ul_DefaultWord : 0xFFFFFFFFu);
  ul_PoseWord = 2;
  w_A = w_B = w_C = 0;
  if (pst_Group != nullptr && pst_Bank != nullptr) pst_Bank->DestroyGroupProperties(pst_Group);
  pst_Group = nullptr;
}

// The file order is w_A then w_C; w_B is not stored and keeps its previous value.
void DfTagPose::LoadBinary(host::ByteReader& r, int32_t v) {
  const uint32_t nameLength = v < 4 ? 8 : r.U32(kLE);
  uw_TagId = r.U16(kLE);
  w_A = r.S16(kLE);
  w_C = r.S16(kLE);
  if (!LOA_IsBinaryData() && nameLength > r.remaining()) r.Fail();
  SkipNotInBin(r, nameLength);
  uc_PoseByte = r.U8();
  ul_PoseWord = r.U32(kLE);
  if (r.U32(kLE) != 0 && r.ok()) {
    pst_Group = pst_Bank != nullptr ? pst_Bank->CreateGroupProperties() : nullptr;
    if (pst_Group != nullptr) {
      pst_Group->LoadBinary(r, v, pst_Bank);
    } else {
      AG_GroupProperties scratch;
      scratch.Init();
      scratch.LoadBinary(r, v, nullptr);
      scratch.Clear(nullptr);
    }
  }
}

// ---- Names -------------------------------------------------------------------------------------------

uint32_t crc32(const char* text) {
  return text != nullptr ? BAS_g_CRC32.Get_CRC(text, static_cast<uint32_t>(std::strlen(text))) : 0;
}

// With duplicate values the first entry wins; a null list gives null.
const char* DfStringMapper_GetName(const DfStringMapper* list, uint32_t count, int32_t value) {
  for (uint32_t i = 0; list != nullptr && i < count; ++i)
    if (list[i].l_Value == value) return list[i].psz_Name;
  return nullptr;
}

const DfStringMapper AG_gast_TriggerNames[10] = {
    {"_begin_sequence_", 0}, {"ATTACK", 1},    {"JUMP", 2},      {"BLOCK", 3},      {"WEAPON_THROW", 4},
    {"MOVE_FRONT", 5},       {"MOVE_BACK", 6}, {"MOVE_LEFT", 7}, {"MOVE_RIGHT", 8}, {"WEAPON_DRAWN", 9}};
const DfStringMapper AG_gast_AuthoringStates[8] = {{"WIP", 0},     {"Done", 1},        {"Approved", 2},
                                                   {"Deleted", 3}, {"Design", 4},      {"Need Retouch", 5},
                                                   {"Todo", 6},    {"Place Holder", 7}};
const DfStringMapper AG_gast_ContactNames[4] = {{"Grab", 0}, {"Contact", 1}, {"Idle", 2}, {"Down", 3}};
const DfStringMapper AG_gast_DirectionNames[5] = {
    {"None", 0}, {"Left", 1}, {"Right", 2}, {"Forward", 3}, {"Back", 4}};
const DfStringMapper AG_gast_ZoneNames[9] = {{"High", 0}, {"Low", 1},  {"Front", 2},
                                             {"Back", 3}, {"Left", 4}, {"Right", 5},
                                             {"Main", 6}, {"Near", 7}, {"Far", 8}};
// Values are not positions: 12 and 16 have no entry and 0 comes last, so look names up by value
// and expect null for the gaps.
const DfStringMapper AG_gast_ClipKindNames[24] = {
    {"Idle", 1},         {"Move", 2},        {"Attack", 3},  {"Recuperation", 4}, {"Block", 5},
    {"Receive", 6},      {"Standup", 7},     {"Fall", 8},    {"Grappling", 9},    {"Throw", 10},
    {"Spirit move", 11}, {"TagIn", 13},      {"TagOut", 14}, {"Charge up", 15},   {"Dying", 17},
    {"Projection", 18},  {"Transition", 19}, {"Jump", 20},   {"Landing", 21},     {"JumpAttack", 22},
    {"Dodge", 23},       {"Miss", 24},       {"Crawl", 25},  {"Default", 0}};
