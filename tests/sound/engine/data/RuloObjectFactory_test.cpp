// Atomic object loading: builds and their failures, references by event and resource kind,
// dependency checks, reloads, the language reload, public handles and rolloff curves.
#include "sound/engine/data/RuloObjectFactory.h"

#include <cmath>
#include <cstring>

#include "sound/engine/api/snddataaccess.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloRolloff.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/SndDataBridge.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

using soundtool::Bytes;
using soundtool::ResourceDesc;

// Builds object files in memory or on the test disc, loads them through the registry or the public
// functions, and checks the result codes and the bookkeeping. Two counts run through the tests:
// loads keep an object's data in memory, while references keep a registry entry alive even when
// nothing is loaded under its id. Loading an object takes references on the ids it names and
// unloading gives them back, so many tests look for an entry that appears with its owner and goes
// with it. Ids are chosen freely and need only differ within a test.
Bytes Data(uint8_t fill, size_t size = 64) { return soundtool::SoundDataObject(Bytes(size, fill)); }

// Builds straight from memory, without the registry, so the result code is that of the build
// alone. A built object is freed here, and a failed build may leave none to free.
int32_t Build(const Bytes& bytes) {
  void* object = nullptr;
  uint32_t userData = 0;
  const int32_t result = Rulo::Private::LoadObjectFromMemory(0x1, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                             object, userData);
  if (object != nullptr) Rulo::Private::FreeAtomicObjectMemory(object, userData);
  return result;
}

TEST_F(DataTest, BuildFailuresGiveTheirCodes) {
  Bytes unknownType = Data(1);
  // The object file starts with a 40-byte head, with the type at byte 32 and the allocation kind
  // at byte 36; the object's own data follows, which is why later offsets are written as 40 plus
  // something.
  soundtool::PutBE32(unknownType, 32, 0x60000000u);
  Bytes unknownKind = Data(1);
  soundtool::PutBE32(unknownKind, 36, 7);
  // A body of 20 bytes is too short to hold an event head.
  const Bytes shortEvent = soundtool::ObjectFile(soundtool::kTypeEvent, Bytes(20, 0));
  Bytes rolloffPastEnd = soundtool::RolloffObject({{1.0f, 0.0f}});
  soundtool::PutBE32(rolloffPastEnd, 40 + 4, 1000);
  Bytes projectOffsetPastEnd = soundtool::ProjectObject({});
  soundtool::PutBE32(projectOffsetPastEnd, 40 + 148, 100000);
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t expected;
  };
  // The sizes are chosen to miss narrowly. 39 bytes is one short of the file head. The list claims
  // 4 ids, which take 16 bytes, but has 8; the switch claims 2 entries of 12 bytes each, 24 in
  // all, but has 12.
  const Case cases[] = {
      {"39 bytes", Bytes(39, 0), Rulo::kResultInvalidArg},
      {"unknown type", unknownType, Rulo::kResultFail},
      {"unknown allocation kind", unknownKind, Rulo::kResultOutOfMemory},
      {"event kind 0", soundtool::EventObject(0, {}), Rulo::kResultFail},
      {"event kind 13", soundtool::EventObject(13, {}), Rulo::kResultFail},
      {"event list past its end", soundtool::EventObject(12, {{8, 0}, {12, 4}}, Bytes(8, 0)), Rulo::kResultFail},
      {"switch table past its end", soundtool::EventObject(11, {{20, 0}, {24, 2}}, Bytes(12, 0)), Rulo::kResultFail},
      {"event head cut", shortEvent, Rulo::kResultFail},
      {"resource kind 10", soundtool::ResourceObject({.kind = 10}), Rulo::kResultFail},
      {"empty rolloff", soundtool::RolloffObject({}), Rulo::kResultOk},
      {"rolloff out of order", soundtool::RolloffObject({{10.0f, 0.0f}, {5.0f, -6.0f}}), Rulo::kResultFail},
      {"rolloff points past the end", rolloffPastEnd, Rulo::kResultFail},
      {"project data offset past the end", projectOffsetPastEnd, Rulo::kResultFail},
      {"sound data", Data(1), Rulo::kResultOk},
      {"kind-1 memory", soundtool::ObjectFile(soundtool::kTypeSndData, Bytes(8, 1), 1), Rulo::kResultOk},
  };
  for (const Case& c : cases) EXPECT_EQ(Build(c.bytes), c.expected) << c.name;
}

TEST_F(DataTest, AMissingOrShortFileFailsThePublicLoad) {
  SNDObjectHandle handle;
  EXPECT_EQ(SND_LoadAtomicObject(handle, 0x40, nullptr, 0, 0), Rulo::kResultFail);
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x40, false, false));
  PutObject(0x41, Data(5, 5000));
  // Fails one read only, so the first load below gives an error and the second reads the same file
  // in full. The failed load must leave nothing behind that would stop the retry.
  dvd_testing::FailReadsOfFile(soundtool::AtomicFileName(0x41, false).c_str(), 1);
  EXPECT_EQ(SND_LoadAtomicObject(handle, 0x41, nullptr, 0, 0), Rulo::kResultFail);
  EXPECT_EQ(SND_LoadAtomicObject(handle, 0x41, nullptr, 0, 0), Rulo::kResultOk);
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x41, false, false));
  // The last argument asks for the streamed file too, and none was put on the disc for 0x41.
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x41, false, true));
  EXPECT_EQ(SND_UnloadAtomicObject(0x41), Rulo::kResultOk);
  // The first unload took away the only load, so there is nothing left to unload.
  EXPECT_EQ(SND_UnloadAtomicObject(0x41), Rulo::kResultFail);
  // Policy 0 is refused and the current one stays at 1.
  EXPECT_EQ(SND_fn_vSetAtomicLoadingPolicy(0), Rulo::kResultUnexpected);
  EXPECT_EQ(SND_fn_eGetAtomicLoadingPolicy(), 1);
}

TEST_F(DataTest, PublicHandlesOfOneIdHoldOneReference) {
  {
    SNDObjectHandle first;
    SND_GetAtomicObject(first, 0x50);
    SNDObjectHandle second = first;
    SNDObjectHandle third;
    third = second;
    // Assigning a handle to itself must leave the count as it was; a release without a matching
    // take would make it 2 below.
    third = third;
    EXPECT_EQ(Refs(0x50), 1u);
    EXPECT_EQ(Rulo::GetPublicHandleCount(0x50), 3);
  }
  // Nothing was loaded under 0x50, so its entry lived by the handles' shared reference and goes
  // with the last of them.
  EXPECT_EQ(Entry(0x50), nullptr);
  {
    // The project's teardown clears the repository: the registry reference goes while handles remain.
    SNDObjectHandle kept;
    SND_GetAtomicObject(kept, 0x52);
    EXPECT_EQ(Refs(0x52), 1u);
    Rulo::Private::SND_fn_bDesInitDataLoadSndImpl();
    // The entry is gone although the handle still exists. Its destructor runs at the end of this
    // block and must manage without the entry, yet still bring the handle count to 0.
    EXPECT_EQ(Entry(0x52), nullptr);
  }
  EXPECT_EQ(Rulo::GetPublicHandleCount(0x52), 0);
  // A loaded object stays while its load count holds it, whatever the public handles do.
  PutObject(0x51, Data(1));
  { const SNDObjectHandle loaded = SND_LoadAtomicObject(0x51, nullptr, 0, 0); }
  EXPECT_TRUE(InMemory(0x51));
  EXPECT_EQ(Refs(0x51), 0u);
}

// Each event kind, the objects it names and whether its dependency check passes while they are absent.
struct EventKindCase {
  uint32_t kind;
  // Pairs of a byte offset in the event and the value put there. The words start at offset 8, so
  // offset 28 is word 5.
  std::vector<std::pair<uint32_t, uint32_t>> words;
  // Bytes that follow the event head, such as the ids of a list.
  Bytes tail;
  std::vector<uint32_t> referenced;
  bool passesWithoutThem;
};

TEST_F(DataTest, EventsReferenceAndReleaseByKind) {
  Bytes list(8, 0);
  soundtool::PutBE32(list, 0, 0x301);
  soundtool::PutBE32(list, 4, 0x302);
  // Kind 3 carries an id but takes no reference on it, so it has nothing to wait for. Kind 11 does
  // take a reference on its default event, yet passes while that event is absent.
  const EventKindCase cases[] = {
      {1, {{8, 0x201}, {28, 0x701}}, {}, {0x201, 0x701}, false},
      {2, {{8, 0x301}}, {}, {0x301}, false},
      {3, {{8, 0x301}}, {}, {}, true},
      {4, {{8, 0x301}, {12, 0x302}}, {}, {0x301, 0x302}, false},
      {5, {{8, 0x201}, {24, 0x701}}, {}, {0x201, 0x701}, false},
      {11, {{16, 0x301}, {20, 0}}, {}, {0x301}, true},
      {12, {{8, 0}, {12, 2}}, list, {0x301, 0x302}, false},
  };
  for (const EventKindCase& c : cases) {
    const Bytes event = soundtool::EventObject(c.kind, c.words, c.tail);
    ASSERT_TRUE(Registry()->LoadObject(0x100, event.data(), static_cast<uint32_t>(event.size()))) << c.kind;
    // The named objects were never loaded; the reference alone made their entries.
    for (uint32_t id : c.referenced) EXPECT_EQ(Refs(id), 1u) << c.kind << " " << id;
    EXPECT_EQ(SND_IsLoadedAtomicObject(0x100, true, false), c.passesWithoutThem) << c.kind;
    EXPECT_EQ(Registry()->UnloadObject(0x100), Rulo::kResultOk);
    // With the event gone nothing refers to these ids, so their entries go too. One left behind
    // would be a reference that was never given back.
    for (uint32_t id : c.referenced) EXPECT_EQ(Entry(id), nullptr) << c.kind << " " << id;
  }
}

TEST_F(DataTest, TheInterfaceReadsEventsWithTheirIds) {
  // Offset 8 is read back as word 0, offset 28 as word 5 and offset 40 as the dynamic flag.
  const Bytes event = soundtool::EventObject(1, {{8, 0x201}, {28, 0x701}, {40, 1}});
  ASSERT_TRUE(Registry()->LoadObject(0x102, event.data(), static_cast<uint32_t>(event.size())));
  Rulo::Private::SND_tdstEventHead head;
  ASSERT_TRUE(Rulo::Private::DataGetEventHead(0x102, &head));
  EXPECT_EQ(head.ulId, 0x102u);
  EXPECT_EQ(head.ulKind, 1u);
  EXPECT_EQ(head.aulWords[0], 0x201u);  // the resource
  EXPECT_EQ(head.aulWords[5], 0x701u);  // the rolloff
  EXPECT_EQ(head.bDynamic, 1u);
  EXPECT_EQ(head.bValid, 1u);
  // 0x201 has an entry through the event's reference, but no event is loaded under it.
  EXPECT_FALSE(Rulo::Private::DataGetEventHead(0x201, &head));
  EXPECT_EQ(Rulo::Private::DataAreDependenciesLoaded(0x102), 0);
}

// A request takes its event's registry entry first: found, or made for an id not loaded (and gone again
// with its last reference), held with one reference until it is released.
TEST_F(DataTest, ARequestsRegistryEntryIsFoundOrMadeAndHeldUntilReleased) {
  const Rulo::Private::SndDataAccess& data = Rulo::Private::DataLoadingAccess();
  ASSERT_EQ(Entry(0x150), nullptr);
  const uint32_t made = data.takeEntry(0x150);
  ASSERT_NE(made, 0u);
  ASSERT_NE(Entry(0x150), nullptr);
  EXPECT_EQ(Refs(0x150), 1u);
  data.releaseEntry(made);
  EXPECT_EQ(Entry(0x150), nullptr);

  const Bytes event = soundtool::EventObject(3, {});
  ASSERT_TRUE(Registry()->LoadObject(0x151, event.data(), static_cast<uint32_t>(event.size())));
  // Read before the take, so the checks compare against whatever the loaded event already had.
  const uint32_t refs = Refs(0x151);
  const uint32_t found = data.takeEntry(0x151);
  ASSERT_NE(found, 0u);
  EXPECT_EQ(Refs(0x151), refs + 1);
  data.releaseEntry(found);
  EXPECT_EQ(Refs(0x151), refs);
  EXPECT_NE(Entry(0x151), nullptr);

  EXPECT_EQ(data.takeEntry(Rulo::kNullAtomicId), 0u) << "the null id has no entry";
  // Releasing 0 has to be accepted, since it is what a take gives for the null id.
  data.releaseEntry(0);
}

TEST_F(DataTest, AnUnloadedEventReachesTheErrorHookWithItsKind) {
  // Static because the hook is a plain function pointer and its lambda cannot capture; cleared
  // because it would otherwise keep entries from an earlier run.
  static std::vector<std::pair<std::string, uint32_t>> heard;
  heard.clear();
  Rulo::Private::g_pfnDisplayAtomicError = [](const char* kind, uint32_t id) { heard.emplace_back(kind, id); };
  const Bytes event = soundtool::EventObject(2, {{8, 0x333}});
  ASSERT_TRUE(Registry()->LoadObject(0x101, event.data(), static_cast<uint32_t>(event.size())));
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x101, true, false));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, "Event");
  // The id reported is that of the absent event 0x333, not of 0x101, which names it.
  EXPECT_EQ(heard[0].second, 0x333u);
  // The hook is global, so a silent one replaces it before other tests run.
  Rulo::Private::g_pfnDisplayAtomicError = [](const char*, uint32_t) {};
}

// An event list naming its elements as 4-byte ids after the head.
Bytes EventListOf(const std::vector<uint32_t>& events) {
  Bytes tail;
  tail.resize(4 * events.size(), 0);
  Bytes event = soundtool::EventObject(12, {{8, 0}, {12, static_cast<uint32_t>(events.size())}}, tail);
  // The tail is the last part of the file, so ids are written from its start: with two events it
  // is 8 bytes long, and they go 8 and 4 bytes before the end.
  for (size_t i = 0; i < events.size(); ++i) soundtool::PutBE32(event, event.size() - tail.size() + 4 * i, events[i]);
  return event;
}

// The interface plays a switch from its table and a multi-event from its list: both reach it with the
// head, as atomic ids.
TEST_F(DataTest, SwitchTablesAndEventListsReachTheInterface) {
  // Two entries of three words, 24 bytes, with the event id first in each. The count at offset 24
  // must agree with this size or the load is refused.
  Bytes table(24, 0);
  const uint32_t entries[6] = {0x302, 0, 5, 0x303, 0, 9};
  for (uint32_t i = 0; i < 6; ++i) soundtool::PutBE32(table, 4 * i, entries[i]);
  const Bytes sw = soundtool::EventObject(11, {{12, 7}, {16, 0x301}, {20, 0}, {24, 2}}, table);
  ASSERT_TRUE(Registry()->LoadObject(0x110, sw.data(), static_cast<uint32_t>(sw.size())));
  const Bytes list = EventListOf({0x304, 0x305});
  ASSERT_TRUE(Registry()->LoadObject(0x111, list.data(), static_cast<uint32_t>(list.size())));
  const Bytes empty = soundtool::EventObject(11, {{16, 0x301}});
  ASSERT_TRUE(Registry()->LoadObject(0x112, empty.data(), static_cast<uint32_t>(empty.size())));
  const Rulo::Private::SndDataAccess& data = Rulo::Private::DataLoadingAccess();
  const SND_tdstBlockEvent* a = data.getEvent(0x110);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->words[SND_eSwitchWord_DefaultEvent], 0x301u);
  ASSERT_EQ(a->words[SND_eSwitchWord_Count], 2u);
  ASSERT_NE(a->tail, nullptr);
  // The file holds the words big-endian; the interface gives them as plain numbers, equal to the
  // array they were written from.
  EXPECT_EQ(std::vector<uint32_t>(a->tail, a->tail + 6), std::vector<uint32_t>(entries, entries + 6));
  const SND_tdstBlockEvent* b = data.getEvent(0x111);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->tail, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(b->tail, b->tail + 2), (std::vector<uint32_t>{0x304, 0x305}));
  // A switch with no entries has no table and always plays its default event.
  const SND_tdstBlockEvent* c = data.getEvent(0x112);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->tail, nullptr);
  data.releaseRegistry();
}

TEST_F(DataTest, TheDependencyWalkVisitsEachObjectOnceAndFailsOnACycle) {
  // Forty lists, each naming the next twice, over one leaf: a walk of every path would take 2^40 visits.
  const Bytes leaf = soundtool::EventObject(3, {});
  // Kind 3 refers to nothing, so the chain ends in an event that passes by itself.
  ASSERT_TRUE(Registry()->LoadObject(0x3FF, leaf.data(), static_cast<uint32_t>(leaf.size())));
  // Runs from 0x337 down to 0x310, which is forty lists, so the event that each one names is
  // already loaded.
  for (uint32_t id = 0x337; id >= 0x310; --id) {
    const uint32_t next = id == 0x337 ? 0x3FF : id + 1;
    const Bytes list = EventListOf({next, next});
    ASSERT_TRUE(Registry()->LoadObject(id, list.data(), static_cast<uint32_t>(list.size()))) << std::hex << id;
  }
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x310, true, false));
  // A list that names itself, twice, is a cycle: its dependencies never end, so it is not loaded whole.
  const Bytes self = EventListOf({0x301, 0x301});
  ASSERT_TRUE(Registry()->LoadObject(0x301, self.data(), static_cast<uint32_t>(self.size())));
  // The walk has to tell an object it is still inside from one it has finished. The chain above
  // also names each object twice and passes; here the second meeting comes while 0x301 is still
  // open.
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x301, true, false));
  // A list over the whole chain and the cycle fails for the cycle alone.
  const Bytes both = EventListOf({0x310, 0x301});
  ASSERT_TRUE(Registry()->LoadObject(0x302, both.data(), static_cast<uint32_t>(both.size())));
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x302, true, false));
}

TEST_F(DataTest, ResourcesCheckTheirSoundDataAndStreamedFiles) {
  PutObject(0x401, Data(1));
  const Bytes sample = soundtool::ResourceObject({.kind = 1, .soundData = 0x401, .data = Bytes(16, 0)});
  ASSERT_TRUE(Registry()->LoadObject(0x202, sample.data(), static_cast<uint32_t>(sample.size())));
  // The sound data is on the disc but not yet in memory, and the check does not load it.
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x202, true, true));
  // Without bytes of its own, the load reads the object's file.
  ASSERT_TRUE(Registry()->LoadObject(0x401, nullptr, 0));
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x202, true, true));

  // A streamed sample whose prefetch part covers the whole sound needs no streamed file.
  PutObject(0x402, Data(2));
  ASSERT_TRUE(Registry()->LoadObject(0x402, nullptr, 0));
  const Bytes whole = soundtool::ResourceObject(
      {.kind = 1, .flags = 5, .soundData = 0x402, .prefetchLength = 100, .dataLength = 100});
  ASSERT_TRUE(Registry()->LoadObject(0x203, whole.data(), static_cast<uint32_t>(whole.size())));
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x203, true, true));
  // Only 50 of the 100 are in the prefetch part, so the rest must come from a streamed file. The
  // check fails while that file is absent, and passes if the last argument does not ask for it.
  const Bytes part = soundtool::ResourceObject(
      {.kind = 1, .flags = 5, .soundData = 0x402, .prefetchLength = 50, .dataLength = 100});
  ASSERT_TRUE(Registry()->LoadObject(0x204, part.data(), static_cast<uint32_t>(part.size())));
  EXPECT_FALSE(SND_IsLoadedAtomicObject(0x204, true, true));
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x204, true, false));
  Put(soundtool::AtomicFileName(0x204, true), Bytes(4, 0));
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x204, true, true));

  // A switch passes whatever its elements, and unloading it releases them.
  const Bytes choice = soundtool::ResourceObject({.kind = 3, .list = {0x501, 0x502}});
  ASSERT_TRUE(Registry()->LoadObject(0x205, choice.data(), static_cast<uint32_t>(choice.size())));
  EXPECT_EQ(Refs(0x501), 1u);
  EXPECT_TRUE(SND_IsLoadedAtomicObject(0x205, true, true));
  EXPECT_EQ(Registry()->UnloadObject(0x205), Rulo::kResultOk);
  EXPECT_EQ(Entry(0x501), nullptr);
  // A resource list that does not fit its data is refused.
  Bytes broken = soundtool::ResourceObject({.kind = 2, .list = {0x601}});
  // Puts 1000 into a word of the list's head, far more than an object with one element can hold.
  soundtool::PutBE32(broken, 40 + 0x2C, 1000);
  EXPECT_FALSE(Registry()->LoadObject(0x206, broken.data(), static_cast<uint32_t>(broken.size())));
}

TEST_F(DataTest, ReloadsAreSoftOnlyWhenTheHeadsAgree) {
  const Bytes original = soundtool::ResourceObject({.kind = 2, .list = {0x701}});
  ASSERT_TRUE(Registry()->LoadObject(0x210, original.data(), static_cast<uint32_t>(original.size())));
  // Kept to tell the two reloads apart: a soft one writes into the same memory, a full one puts a
  // new copy in its place.
  void* address = Entry(0x210)->data;
  const Bytes flagsOnly = soundtool::ResourceObject({.kind = 2, .flags = 2, .list = {0x701}});
  EXPECT_EQ(Registry()->ReloadObject(0x210, flagsOnly.data(), static_cast<uint32_t>(flagsOnly.size())), Rulo::kResultOk);
  EXPECT_EQ(Entry(0x210)->data, address);
  EXPECT_EQ(Rulo::ReadBE32(address, 8), 2u);
  // Still one: the soft reload must not take a second reference on an element it already holds.
  EXPECT_EQ(Refs(0x701), 1u);
  // Another list count is a head difference: the new copy replaces the old one with its references.
  const Bytes other = soundtool::ResourceObject({.kind = 2, .list = {0x702, 0x703}});
  EXPECT_EQ(Registry()->ReloadObject(0x210, other.data(), static_cast<uint32_t>(other.size())), Rulo::kResultOk);
  EXPECT_NE(Entry(0x210)->data, address);
  // The old copy held the only reference to 0x701, so its entry goes with that copy.
  EXPECT_EQ(Entry(0x701), nullptr);
  EXPECT_EQ(Refs(0x702), 1u);
  EXPECT_EQ(Refs(0x703), 1u);
  // A reload needs an existing entry and does not make one.
  EXPECT_EQ(Registry()->ReloadObject(0x999, nullptr, 0), Rulo::kResultUnknownId);
  EXPECT_EQ(Rulo::Private::SND_ReloadAtomicObjectImpl(Rulo::kProjectAtomicId, nullptr, 0), 1);
  // A reload that builds nothing unloads the entry.
  EXPECT_EQ(Registry()->ReloadObject(0x210, nullptr, 0), Rulo::kResultFail);
  EXPECT_FALSE(InMemory(0x210));
}

TEST_F(DataTest, RolloffCurvesInterpolateAndStayFlatOutside) {
  const Bytes curve = soundtool::RolloffObject({{5.0f, 0.0f}, {10.0f, -6.0f}, {20.0f, -12.0f}, {20.0005f, -40.0f}});
  ASSERT_TRUE(Registry()->LoadObject(0x720, curve.data(), static_cast<uint32_t>(curve.size())));
  struct Case {
    float distance;
    float expected;
  };
  // 15 lies halfway between 10 and 20, so it gives the middle of -6 and -12, which is -9; 7.5
  // gives -3 likewise. 2 and 25 lie outside and take the value of the nearest end. 20 must give
  // its own -12, although the next point, only 0.0005 further on, is at -40.
  const Case cases[] = {{15.0f, -9.0f}, {10.0f, -6.0f}, {2.0f, 0.0f}, {25.0f, -40.0f}, {20.0f, -12.0f}, {7.5f, -3.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Rulo::Private::ComputeVolumeAttenuationFromRolloff(c.distance, 0x720), c.expected, 1e-4)
        << c.distance;
  }
  // No curve is loaded under 0x721, which gives 0 and so no attenuation.
  EXPECT_EQ(Rulo::Private::ComputeVolumeAttenuationFromRolloff(15.0f, 0x721), 0.0f);
  std::vector<std::pair<float, float>> many;
  // Two hundred points, one for each whole distance, make the search work over a long curve; 150.5
  // falls between the points at 150 and 151.
  for (int i = 0; i < 200; ++i) many.emplace_back(static_cast<float>(i), -static_cast<float>(i));
  const Bytes longCurve = soundtool::RolloffObject(many);
  ASSERT_TRUE(Registry()->LoadObject(0x722, longCurve.data(), static_cast<uint32_t>(longCurve.size())));
  EXPECT_NEAR(Rulo::Private::ComputeVolumeAttenuationFromRolloff(150.5f, 0x722), -150.5f, 1e-3);
  // A curve with no points loads and attenuates nothing.
  const Bytes empty = soundtool::RolloffObject({});
  ASSERT_TRUE(Registry()->LoadObject(0x723, empty.data(), static_cast<uint32_t>(empty.size())));
  EXPECT_TRUE(InMemory(0x723));
  EXPECT_EQ(Rulo::Private::ComputeVolumeAttenuationFromRolloff(15.0f, 0x723), 0.0f);
}

}  // namespace
}  // namespace sound_data_test
