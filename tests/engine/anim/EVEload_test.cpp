/*
 * Builds track lists with the writer tools, loads them through the engine and checks the tracks,
 * events and data blocks that result. Text lists go through an archive and the load callback by
 * key, while binary ones are parsed straight from memory together with the fast-track bits behind
 * them. Later tests follow a list's life: references between tracks are resolved once, copies get
 * their own blocks, and a user count decides when deletion really frees. Damaged or endlessly
 * appended lists must come back as null. The last test runs the same steps through game objects.
 */
#include "engine/anim/EVEload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/objects/OBJstruct.h"
#include "tests/engine/base/archive_module.h"
#include "tests/engine/base/framework_scope.h"
#include "tools/bigwriter.h"
#include "tools/eventtrackwriter.h"

// Lists are written with designated initialisers; the fields left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using tools::EventSpec;
using tools::ListDesc;
using tools::TrackSpec;

// A position key takes 16 bytes in the data block, a 4-byte head and three floats, which is what
// blockBytes states.
EventSpec PositionKey(float x, uint32_t flags = EVE_C_EventFlag_InterpolationKey) {
  return {.duration = 10,
          .flags = flags,
          .payload = tools::EncodeKey({.type = EVE_C_Key_Pos, .value = tools::KeyVector(x, 0, 0)}),
          .blockBytes = 16};
}
// An event without a payload; once loaded, its p_Data is zero and it takes no room in the data
// block.
EventSpec Plain(uint16_t duration, uint32_t flags) { return {.duration = duration, .flags = flags}; }

class EventTrackList : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = archives_.Start(1 << 16);
    // The maps are created only if they are not there yet.
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    SetBinary(false);
    EVE_SetShellHooks(nullptr);
  }
  void TearDown() override {
    // Read mode is global, so it goes back to text even after a test that switched to binary.
    SetBinary(false);
    archives_.Stop();
  }
  static void SetBinary(bool on) {
    LOA_gb_SpeedMode = on ? 1 : 0;
    BIG_gi_ReadMode = on ? 2 : 0;
  }
  // The ASSERT returns from this helper only; if the archive does not open, the test goes on and
  // its loads have nothing to read.
  void Open(const std::vector<std::pair<uint32_t, std::string>>& files) {
    tools::BigWriter w;
    for (const auto& [key, data] : files) w.AddFile(key, data);
    archives_.Mount("eve.bf", w.Build());
    ASSERT_NE(manager_->OpenArchive("eve.bf", 1), nullptr);
  }
  // The callback returns the list's address as an integer, and 0 for a refused list, which becomes
  // a null pointer here.
  static EVE_tdst_ListTracks_* Load(uint32_t key) {
    return reinterpret_cast<EVE_tdst_ListTracks_*>(EVE_ul_CallbackLoadListTracks(key));
  }
  // Parses bytes as one list (binary data included), followed by the fast-track bits in binary data.
  static EVE_tdst_ListTracks_* Parse(std::string& bytes) {
    // The list comes from the engine allocator because it is released with _MEM_Free below on
    // failure, and otherwise handed to EVE_DeleteListTracks by the tests.
    auto* list = static_cast<EVE_tdst_ListTracks_*>(_MEM_p_Alloc(sizeof(EVE_tdst_ListTracks_), nullptr));
    *list = {};
    // Receives the number of bytes the list took, which is where the fast-track bits begin.
    uint32_t size = 0;
    const char* end = bytes.data() + bytes.size();
    if (EVE_LoadListTracks(list, bytes.data(), end, &size) == 0) {
      _MEM_Free(list);
      return nullptr;
    }
    char* cursor = bytes.data() + size;
    // Text data has no such bits, so reading them there would run past the list.
    if (LOA_IsBinaryData()) {
      EXPECT_EQ(EVE_MarkFastInterpolationKeyTracks(list, &cursor, end), 1);
    }
    return list;
  }

  // Members are destroyed in reverse order, so the framework is set up before the archive module
  // and outlives it.
  framework_test::FrameworkScope framework_;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
};

TEST_F(EventTrackList, WrittenListReadsBack) {
  const ListDesc desc{.listFlags = 0x8003,  // 0x8000 and 0x0002 are not kept
                      .tracks = {
                          {.flags = 0x0003 | 0x0040,
                           .gizmo = 0x3005,
                           .objectKey = 0,
                           .events = {PositionKey(1), Plain(5, 0x3000),
                                      PositionKey(2, EVE_C_EventFlag_InterpolationKey | 0x0002)}},
                          // Encoding 0x0800: only the first event stores its flags; the others lose 0x0004.
                          {.flags = 0x8000 | 0x0800,
                           .gizmo = 0xFFFF,
                           .events = {Plain(1, 0x1005), Plain(2, 0), Plain(3, 0), Plain(4, 0)}},
                          // Labels and jumps only: events and no data block; 8-bit durations.
                          {.flags = 0x8000 | 0x0200,
                           .dataSize = 0,
                           .events = {Plain(200, 0x2000), Plain(7, EVE_C_EventFlag_GotoLabel | 0x2000)}},
                      }};
  Open({{0x100, tools::EncodeListFile(desc)}});
  EVE_tdst_ListTracks_* list = Load(0x100);
  ASSERT_NE(list, nullptr);
  // Loading alone registers no user; the count rises when an object resolves its events.
  EXPECT_EQ(list->ul_NbOfInstances, 0u);
  EXPECT_EQ(list->uw_Flags, 0x0001);
  ASSERT_EQ(list->uw_NumTracks, 3);

  const EVE_tdst_Track_& t0 = list->pst_AllTracks[0];
  EXPECT_EQ(t0.uw_Flags, 0x0003);  // 0x0040 is not kept
  // The stored 0x3005 holds two values: 5 in the low part is the gizmo and 3 in the top digit is
  // the LOD.
  EXPECT_EQ(t0.GetGizmo(), 5);
  EXPECT_EQ(t0.GetLOD(), 3);
  EXPECT_EQ(t0.pst_GO, nullptr);
  ASSERT_EQ(t0.uw_NumEvents, 3);
  EXPECT_EQ(t0.pst_AllEvents[1].uw_NumFrames, 5);
  EXPECT_EQ(t0.pst_AllEvents[1].p_Data, 0u);
  EXPECT_EQ(t0.pst_AllEvents[2].w_Flags, EVE_C_EventFlag_InterpolationKey) << "0x0002 is cleared at load";
  const auto* p = EVE_pst_Event_InterpolationKey_GetPos(&t0.pst_AllEvents[2], &t0);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->x, 2.0f);
  // The first key fills bytes 0 to 15 and the plain event between them takes nothing, so the
  // second key starts at 16.
  EXPECT_EQ(reinterpret_cast<char*>(t0.pst_AllEvents[2].p_Data), t0.pst_DataBlock + 16);

  const EVE_tdst_Track_& t1 = list->pst_AllTracks[1];
  // The stored gizmo 0xFFFF marks the magic box and reads back as -1, so it cannot be used as an
  // index.
  EXPECT_TRUE(t1.IsMagicBoxGizmo());
  EXPECT_EQ(t1.GetGizmo(), -1);
  ASSERT_EQ(t1.uw_NumEvents, 4);
  EXPECT_EQ(t1.pst_AllEvents[0].w_Flags, 0x1005);
  for (int i = 1; i < 4; ++i) {
    // The other events inherit 0x1005 from the first without 0x0004, leaving 0x1001. Their own
    // durations of 2, 3 and 4 are still read one by one.
    EXPECT_EQ(t1.pst_AllEvents[i].w_Flags, 0x1001);
    EXPECT_EQ(t1.pst_AllEvents[i].uw_NumFrames, i + 1);
  }
  const EVE_tdst_Track_& t2 = list->pst_AllTracks[2];
  // These events carry no key data, so a null block is valid and must not be taken for a failed
  // load.
  EXPECT_EQ(t2.pst_DataBlock, nullptr);
  ASSERT_EQ(t2.uw_NumEvents, 2);
  // 200 is above 127, so the 8-bit duration has to be read as unsigned.
  EXPECT_EQ(t2.pst_AllEvents[0].uw_NumFrames, 200);
  EXPECT_TRUE(EVE_b_Event_IsOfType(&t2.pst_AllEvents[1], EVE_C_EventFlag_GotoLabel));
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, WideHeadReadsThirtyTwoBitFlags) {
  const ListDesc desc{.wideFlags = true,
                      .tracks = {{.flags = 0x8000, .events = {Plain(1, 0xABCD0000u | 0x3000)}},
                                 {.flags = 0x8000, .events = {PositionKey(4, 0x00010080u)}},
                                 {.flags = 0x8000}}};
  Open({{0x100, tools::EncodeListFile(desc)}});
  EVE_tdst_ListTracks_* list = Load(0x100);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->uw_NumTracks, 3);
  // The upper half of the 32-bit flags is dropped: 0xABCD3000 becomes 0x3000. In the second track
  // 0x00010080 must likewise still be recognised as an interpolation key.
  EXPECT_EQ(list->pst_AllTracks[0].pst_AllEvents[0].w_Flags, 0x3000);
  EXPECT_FLOAT_EQ(
      EVE_pst_Event_InterpolationKey_GetPos(&list->pst_AllTracks[1].pst_AllEvents[0], &list->pst_AllTracks[1])
          ->x,
      4.0f);
  // A track without events is valid and keeps its place in the list.
  EXPECT_EQ(list->pst_AllTracks[2].uw_NumEvents, 0);
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, AppendedListsFollowTheListsOwnTracks) {
  const ListDesc appended{
      .tracks = {{.flags = 0x8000, .gizmo = 7, .events = {PositionKey(7)}}, {.flags = 0x8000, .gizmo = 8}}};
  const ListDesc own{.appendedKey = 0x200,
                     .tracks = {{.flags = 0x8000, .gizmo = 1, .events = {PositionKey(1)}}}};
  Open({{0x100, tools::EncodeListFile(own)}, {0x200, tools::EncodeListFile(appended)}});
  EVE_tdst_ListTracks_* list = Load(0x100);
  ASSERT_NE(list, nullptr);
  // The appended list is merged in: one track of its own plus two from 0x200 gives three, with the
  // list's own track first.
  ASSERT_EQ(list->uw_NumTracks, 3);
  EXPECT_EQ(list->pst_AllTracks[0].GetGizmo(), 1);
  EXPECT_EQ(list->pst_AllTracks[1].GetGizmo(), 7);
  EXPECT_EQ(list->pst_AllTracks[2].GetGizmo(), 8);
  // The appended key is read through its new track entry, so the merge must keep its event data
  // reachable.
  EXPECT_FLOAT_EQ(
      EVE_pst_Event_InterpolationKey_GetPos(&list->pst_AllTracks[1].pst_AllEvents[0], &list->pst_AllTracks[1])
          ->x,
      7.0f);
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, SelfAppendingListsAreRefused) {
  // A list that appends itself, a ring of two, and a chain deeper than the bound.
  const ListDesc self{.appendedKey = 0x100, .tracks = {{.flags = 0x8000}}};
  // Lists 0x200 and 0x201 append each other, so following the keys would never end.
  const ListDesc a{.appendedKey = 0x201, .tracks = {{.flags = 0x8000}}};
  const ListDesc b{.appendedKey = 0x200, .tracks = {{.flags = 0x8000}}};
  std::vector<std::pair<uint32_t, std::string>> files = {{0x100, tools::EncodeListFile(self)},
                                                         {0x200, tools::EncodeListFile(a)},
                                                         {0x201, tools::EncodeListFile(b)}};
  // List 0x300 + i appends 0x301 + i, and the file added after the loop ends the chain. From 0x300
  // that makes EVE_C_MaxAppendDepth + 2 lists, which is too deep.
  for (uint32_t i = 0; i <= EVE_C_MaxAppendDepth; ++i)
    files.push_back(
        {0x300 + i, tools::EncodeListFile({.appendedKey = 0x301 + i, .tracks = {{.flags = 0x8000}}})});
  files.push_back({0x301 + EVE_C_MaxAppendDepth, tools::EncodeListFile({.tracks = {{.flags = 0x8000}}})});
  Open(files);
  EXPECT_EQ(Load(0x100), nullptr);
  EXPECT_EQ(Load(0x200), nullptr);
  EXPECT_EQ(Load(0x300), nullptr);
  // A chain within the bound loads.
  EVE_tdst_ListTracks_* list = Load(0x302);
  ASSERT_NE(list, nullptr);
  // Starting two lists further on leaves EVE_C_MaxAppendDepth lists with one track each, hence
  // this count.
  EXPECT_EQ(list->uw_NumTracks, EVE_C_MaxAppendDepth);
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, BinaryDataAppendsInPlaceAndMarksFastTracks) {
  SetBinary(true);
  const ListDesc appended{.tracks = {{.flags = 0x8000, .gizmo = 9}}, .binary = true};
  ListDesc own{.appendedInline = &appended, .binary = true};
  // Ten own tracks and one appended make eleven, so the fast bits need a second byte.
  for (uint16_t g = 0; g < 10; ++g) own.tracks.push_back({.flags = 0x8000, .gizmo = g});
  std::vector<bool> fast(11, false);
  // Bits run from the top of each byte, one per track. Track 0 is 0x80 in the first byte, and
  // track 10 is the third bit of the second, 0x20.
  fast[0] = fast[10] = true;
  std::string bytes = tools::EncodeListFile(own, fast);
  ASSERT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 2]), 0x80);
  ASSERT_EQ(static_cast<uint8_t>(bytes.back()), 0x20);
  EVE_tdst_ListTracks_* list = Parse(bytes);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->uw_NumTracks, 11);
  // The appended track comes last, and its fast bit is counted by its index in the merged list.
  EXPECT_EQ(list->pst_AllTracks[10].GetGizmo(), 9);
  for (int k = 0; k < 11; ++k)
    EXPECT_EQ(list->pst_AllTracks[k].w_Type & EVE_C_KeyFormat_Fast,
              k == 0 || k == 10 ? EVE_C_KeyFormat_Fast : 0)
        << k;
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, PackedTracksSizeTheirBlockByTheFirstKey) {
  SetBinary(true);
  // The first key carries the head with size and type; the later ones are just the 4-byte word.
  auto cq10 = [](uint32_t word, bool first) {
    return EventSpec{
        .duration = 2,
        .flags = EVE_C_EventFlag_InterpolationKey,
        .payload = first ? tools::EncodeKey({.type = 0x0010, .size = 8, .value = tools::KeyCQ10(word)})
                         : tools::KeyCQ10(word)};
  };
  // A vector key after the first leaves out both size and type and is 12 bytes long.
  auto pos = [](float x, bool first) {
    return EventSpec{
        .duration = 2,
        .flags = EVE_C_EventFlag_InterpolationKey,
        .payload = tools::EncodeKey(
            {.type = 0x0001, .writeSize = first, .writeType = first, .value = tools::KeyVector(x, 0, 0)})};
  };
  const ListDesc desc{
      .tracks =
          {// Shared quaternions become an inline track without a block.
           {.flags = 0x8000 | 0x3000 | 0x0800, .events = {cq10(0x5FF7FDFFu, true), cq10(0x1FF7FDFFu, false)}},
           {.flags = 0x8000 | 0x3000 | 0x0800, .events = {pos(1, true), pos(2, false), pos(3, false)}}},
      .binary = true};
  std::string bytes = tools::EncodeListFile(desc, {false, false});
  EVE_tdst_ListTracks_* list = Parse(bytes);
  ASSERT_NE(list, nullptr);
  const EVE_tdst_Track_& q = list->pst_AllTracks[0];
  // The track takes over the keys' type 0x0010 with 0x4000 added, the compressed form, and this is
  // what readers of its events go by.
  EXPECT_EQ(q.w_Type, 0x4010);
  EXPECT_EQ(q.pst_DataBlock, nullptr);
  // With no block to point into, the event holds the quaternion word itself.
  EXPECT_EQ(q.pst_AllEvents[1].p_Data, 0x1FF7FDFFu);
  const EVE_tdst_Track_& p = list->pst_AllTracks[1];
  // The first key's size of 16 less its 4-byte head gives 12 bytes per key, and three keys make
  // 36.
  EXPECT_EQ(p.ul_DataBlockSize, 36u);
  EXPECT_FLOAT_EQ(EVE_pst_Event_InterpolationKey_GetPos(&p.pst_AllEvents[2], &p)->x, 3.0f);
  EVE_DeleteListTracks(list);
}

TEST_F(EventTrackList, ReferencesResolveOnceAndCopiesOwnTheirRecords) {
  uint32_t symetric = EVE_C_EventFlag_InterpolationKey | EVE_C_EventFlag_Symetric;
  std::string ref;
  // The payload is a reference and not a key: the event index goes in the high half and the track
  // index in the low half.
  tools::PutU32(ref, (1u << 16) | 0u);  // event 1 of track 0
  const ListDesc desc{
      .tracks = {{.flags = 0x8000, .events = {PositionKey(1), PositionKey(2)}},
                 {.flags = 0x8000, .events = {{.duration = 3, .flags = symetric, .payload = ref}}}}};
  Open({{0x100, tools::EncodeListFile(desc)}});
  EVE_tdst_ListTracks_* list = Load(0x100);
  ASSERT_NE(list, nullptr);
  EVE_tdst_Track_& t1 = list->pst_AllTracks[1];
  // The loader cannot point to the record yet and marks the track instead; its event is usable
  // once the list has been resolved.
  EXPECT_NE(t1.uw_Flags & EVE_C_Track_NeedResolve, 0);
  EVE_ResolveListTrackRef(list, 0);
  EXPECT_NE(list->uw_Flags & EVE_C_ListTracks_Resolved, 0);
  // Resolving shares the record. Both events point to the same bytes in track 0's block, and
  // nothing is copied.
  EXPECT_EQ(t1.pst_AllEvents[0].p_Data, list->pst_AllTracks[0].pst_AllEvents[1].p_Data);
  // The pointer is cleared as a marker: if the second call did the work again, it would be filled
  // in. It is restored afterwards because the copy below needs it.
  t1.pst_AllEvents[0].p_Data = 0;
  EVE_ResolveListTrackRef(list, 0);
  EXPECT_EQ(t1.pst_AllEvents[0].p_Data, 0u) << "a resolved list is not resolved again";
  t1.pst_AllEvents[0].p_Data = list->pst_AllTracks[0].pst_AllEvents[1].p_Data;

  // A copy starts with its own count and points only into its own blocks.
  list->ul_NbOfInstances = 2;
  EVE_tdst_ListTracks_* copy = EVE_pst_DuplicateListTracks(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ul_NbOfInstances, 0u);
  // The shared reference has to be moved to the copy's own block. Left pointing at the original,
  // it would dangle once that list is freed.
  EXPECT_EQ(copy->pst_AllTracks[1].pst_AllEvents[0].p_Data, copy->pst_AllTracks[0].pst_AllEvents[1].p_Data);
  EXPECT_EQ(reinterpret_cast<char*>(copy->pst_AllTracks[0].pst_AllEvents[0].p_Data),
            copy->pst_AllTracks[0].pst_DataBlock);

  // Two users: the first deletion leaves the list, the second frees it; the copy stays readable.
  EVE_DeleteListTracks(list);
  // Reading the list here is valid because one user remains. After the next deletion it must not
  // be touched.
  EXPECT_EQ(list->ul_NbOfInstances, 1u);
  EVE_DeleteListTracks(list);
  const EVE_tdst_Track_& c1 = copy->pst_AllTracks[1];
  // The original is gone by now, so reading 2 through the resolved reference shows that the copy
  // depends on nothing of it.
  EXPECT_FLOAT_EQ(EVE_pst_Event_InterpolationKey_GetPos(&c1.pst_AllEvents[0], &c1)->x, 2.0f);
  EVE_DeleteListTracks(copy);
}

TEST_F(EventTrackList, DamagedFilesAreRefused) {
  // Object key 0x999 has no file in the archive, and the undamaged list still loads, so a missing
  // object does not refuse the list.
  const ListDesc good{
      .tracks = {{.flags = 0x0000, .objectKey = 0x999, .events = {PositionKey(1), Plain(2, 0x1000)}},
                 {.flags = 0x8000 | 0x2000, .events = {PositionKey(1)}}}};
  const std::string whole = tools::EncodeListFile(good);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a block larger than the file",
       tools::EncodeListFile(
           {.tracks = {{.flags = 0x8000, .dataSize = 1 << 20, .events = {PositionKey(1)}}}})},
      {"a block too small for its key",
       tools::EncodeListFile({.tracks = {{.flags = 0x8000, .dataSize = 8, .events = {PositionKey(1)}}}})},
      {"more tracks than the file holds",
       tools::EncodeListFile({.tracks = {{.flags = 0x8000}}, .trackCount = 900})},
      {"more events than the file holds",
       tools::EncodeListFile(
           {.tracks = {{.flags = 0x8000, .events = {PositionKey(1)}, .eventCount = 4000}}})},
      {"a packed key size below 4",
       tools::EncodeListFile(
           {.tracks = {{.flags = 0x8000 | 0x2000,
                        .events = {{.flags = EVE_C_EventFlag_InterpolationKey,
                                    .payload = tools::EncodeKey({.type = 0, .size = 2})}}}}})},
  };
  // Keys are spread so that they do not collide: damaged lists from 0x100, cuts at 0x1000 plus
  // their length, the whole file at 0x2000. The cuts stay apart as long as the file is shorter
  // than 0x1000 bytes.
  std::vector<std::pair<uint32_t, std::string>> files;
  for (size_t i = 0; i < std::size(cases); ++i)
    files.push_back({0x100 + static_cast<uint32_t>(i), cases[i].bytes});
  // Every cut of a good file short of its end.
  for (size_t n = 1; n < whole.size(); ++n)
    files.push_back({0x1000 + static_cast<uint32_t>(n), whole.substr(0, n)});
  files.push_back({0x2000, whole});
  Open(files);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Load(0x100 + static_cast<uint32_t>(i)), nullptr) << cases[i].what;
  for (size_t n = 1; n < whole.size(); ++n) EXPECT_EQ(Load(0x1000 + static_cast<uint32_t>(n)), nullptr) << n;
  // The uncut file loads, so the cuts were refused for their missing bytes and not for something
  // in the list itself.
  EVE_tdst_ListTracks_* list = Load(0x2000);
  ASSERT_NE(list, nullptr);
  EVE_DeleteListTracks(list);
}

// An object's event data: its loaded list is resolved with parameters for every track (running from the
// track's flag) and one user; a duplicate owns a deep copy; each frees its own.
TEST_F(EventTrackList, ObjectsHoldTheirOwnEventData) {
  const ListDesc desc{.tracks = {{.flags = 0x8000 | EVE_C_Track_RunningInit, .events = {PositionKey(1)}},
                                 {.flags = 0x8000, .events = {PositionKey(2), PositionKey(3)}}}};
  Open({{0x100, tools::EncodeListFile(desc)}});
  OBJ_tdst_ExtraParts_ ext[2] = {};
  OBJ_tdst_GameObject_ objects[2] = {};
  for (int i = 0; i < 2; ++i) {
    // Both flags are set along with the extended part, which is where the object's event data
    // hangs.
    objects[i].ul_IdentityFlags = OBJ_IdFlag_Extended | OBJ_IdFlag_Events;
    objects[i].pst_Extended = &ext[i];
    // The second object gets its struct too, as EVE_Duplicate is later called with a target that
    // already has one.
    ext[i].pst_Events = EVE_AllocateMainStruct();
    ASSERT_NE(ext[i].pst_Events, nullptr);
  }
  auto* data = static_cast<EVE_tdst_Data_*>(ext[0].pst_Events);
  data->pst_ListTracks = Load(0x100);
  ASSERT_NE(data->pst_ListTracks, nullptr);
  // One call does three things checked below: it counts the object as a user, resolves the list
  // and creates one parameter entry per track.
  EVE_ResolveRefs(&objects[0], 1);
  EXPECT_EQ(data->pst_ListTracks->ul_NbOfInstances, 1u);
  EXPECT_NE(data->pst_ListTracks->uw_Flags & EVE_C_ListTracks_Resolved, 0);
  ASSERT_EQ(data->uw_NumParams, 2);
  EXPECT_EQ(data->pst_ListParam[0].uw_Flags, EVE_C_Params_Running);
  EXPECT_EQ(data->pst_ListParam[1].uw_Flags, 0);
  // The second track is changed to running at event 1, which its track flags would not give.
  // Finding event 1 in the duplicate shows that the current state was copied and not set up
  // afresh.
  data->pst_ListParam[1] = {0.125f, 1, EVE_C_Params_Running};

  EVE_Duplicate(&objects[0], &objects[1]);
  auto* copy = static_cast<EVE_tdst_Data_*>(ext[1].pst_Events);
  ASSERT_NE(copy->pst_ListTracks, nullptr);
  EXPECT_NE(copy->pst_ListTracks, data->pst_ListTracks);
  // The duplicate has a separate list with one user of its own; the original's count is not
  // shared.
  EXPECT_EQ(copy->pst_ListTracks->ul_NbOfInstances, 1u);
  ASSERT_EQ(copy->uw_NumParams, 2);
  EXPECT_EQ(copy->pst_ListParam[1].uw_CurrentEvent, 1);
  const EVE_tdst_Track_& t = copy->pst_ListTracks->pst_AllTracks[1];
  EXPECT_FLOAT_EQ(EVE_pst_Event_InterpolationKey_GetPos(&t.pst_AllEvents[1], &t)->x, 3.0f);
  // The event points to the start of the duplicate's own block, so freeing the original first
  // leaves it intact.
  EXPECT_EQ(reinterpret_cast<char*>(t.pst_AllEvents[0].p_Data), t.pst_DataBlock);

  EVE_FreeMainStruct(data);
  EVE_FreeMainStruct(copy);
}

}  // namespace
