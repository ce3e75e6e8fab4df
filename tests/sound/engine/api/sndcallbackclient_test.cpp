/*
 * Starts sounds on game object types whose callbacks answer for position, coefficients, occlusion,
 * listener link and rolloff, and checks what reaches the fake voices. Each fixture registers a
 * callback table and keeps the type handle that Send needs. The callbacks answer from globals, so
 * a test changes a global, runs SND_fn_vSynchroSound and sees whether a voice follows. Dynamic
 * sounds share their callback objects and follow the game each frame, while still ones hold the
 * values they have reached. The globals outlive a test, so SetUp sets them back.
 */
#include "sound/engine/api/sndcallbackclient.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

// Never dereferenced here: the callbacks ignore their pointer arguments, so a made-up address is
// enough to tell one game object from another.
void* const kObject = reinterpret_cast<void*>(0x100);
float g_x = 1.0f;
// Counts the calls of Position, which tells a frame that did not ask the game from one that asked
// and got the same answer.
int g_asked = 0;
void Position(void*, void*, SND_tdstVectorFloat& out) {
  ++g_asked;
  out = {g_x, 0.0f, 0.0f};
}

class CallbackObjects : public StartedSound {
 protected:
  void SetUp() override {
    StartedSound::SetUp();
    SND_tdstAllRetSoundObject callbacks{};
    callbacks.position = Position;
    m_pType = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
    SND_tdstBlockEvent moving = FakeData::Play(0x10, 0x20);
    // Event 0x10 is dynamic and 0x11 is not; the tests pick the behaviour they want by event id.
    moving.dynamic = 1;
    FakeData::events.push_back(moving);
    FakeData::events.push_back(FakeData::Play(0x11, 0x21));
    g_x = 1.0f;
    g_asked = 0;
  }
  // The manager belongs to one object type and counts the shared position objects alone. The
  // private copy of a still sound does not appear in GetObjectCount.
  Rulo::FlyweightManager<Rulo::CPosSpeedCallbackObject>* Manager() const {
    return CDynamicSingleton<Rulo::CallbackServer>::Instance()->GetFlyweightManager<Rulo::CPosSpeedCallbackObject>(
        m_pType);
  }
  void* m_pType = nullptr;
};

TEST_F(CallbackObjects, DynamicSoundsOfOneObjectShareOneObjectThatFollowsTheGame) {
  const int32_t a = Send(0x10, kObject, m_pType);
  // Same event, object and type as the first request, so the position object made for that one is
  // found again and gains a second reference.
  const int32_t b = Send(0x10, kObject, m_pType);
  Rulo::CPosSpeedCallbackObject* first = Asso::GetAssoFromSoundRequest(a)->m_stPosSpeed.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, Asso::GetAssoFromSoundRequest(b)->m_stPosSpeed.Get());
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(Manager()->GetObjectCount(), 1u);
  g_x = 5.0f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 5.0f);
  EXPECT_EQ(FakeSound::voices[1].last.stPos.x, 5.0f);
  // The last holder gone, the object leaves the manager; the next one is made and asked anew.
  SND_fn_vStopSoundRequestWithFade(a, 0.0f, SND_eFadeLinear);
  // With a fade time of zero the request ends inside the call, so its reference is gone before the
  // count is read, with no frame in between.
  SND_fn_vStopSoundRequestWithFade(b, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  g_x = 7.0f;
  Send(0x10, kObject, m_pType);
  // No frame has run since g_x changed: 7.0 was asked for when the sound started. An object kept
  // from before would still hold 5.0.
  EXPECT_EQ(FakeSound::voices[2].last.stPos.x, 7.0f);
}

TEST_F(CallbackObjects, StillSoundsKeepTheirFirstPositionAndSwapWhenMadeDynamic) {
  const int32_t id = Send(0x11, kObject, m_pType);
  Asso* asso = Asso::GetAssoFromSoundRequest(id);
  // The sound has a position, as its voice shows 1.0, but the object that holds it is outside the
  // manager.
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 1.0f);
  g_x = 3.0f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 1.0f);
  // Made dynamic: the shared object, made for the key and followed.
  asso->SetDynamic(1);
  EXPECT_EQ(Manager()->GetObjectCount(), 1u);
  SND_fn_vSynchroSound();
  // The swap is followed by a frame before the voice is read; that frame carries the 3.0 the still
  // sound had ignored.
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 3.0f);
  // Still again: a private copy frozen at the values reached.
  asso->SetDynamic(0);
  EXPECT_EQ(Manager()->GetObjectCount(), 0u);
  g_x = 9.0f;
  // Taken after SetDynamic(0), so that a question asked by the swap itself is not counted against
  // the frame.
  const int asked = g_asked;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.stPos.x, 3.0f);
  EXPECT_EQ(g_asked, asked);
}

TEST_F(CallbackObjects, UnlocalisedSoundsHaveNoPositionObject) {
  const int32_t id = Send(0x10, SND_C_UNLOCALISED_OBJECT, m_pType);
  // Event 0x10 is dynamic and the type has a position callback; the unlocalised object alone is
  // the reason for the null.
  EXPECT_EQ(Asso::GetAssoFromSoundRequest(id)->m_stPosSpeed.Get(), nullptr);
}


// ---- The game's coefficients, occlusion, rolloff and listener link -------------------------------

float g_pitch = 1.0f;
// 64 is also the pan of a voice whose event takes none from the game: the last case of the table
// below expects 64 although g_pan is 20.
float g_pan = 64.0f;
float g_volume = 0.0f;
// Event ids in the order the game was asked, which shows both who asked and how often.
std::vector<uint32_t> g_coefficientEvents;
// Fills all three values whatever the event; the event's kind and words decide which of them are
// used.
void Coefficients(void*, void*, uint32_t eventId, float& pitch, float& pan, float& volume) {
  g_coefficientEvents.push_back(eventId);
  pitch = g_pitch;
  pan = g_pan;
  volume = g_volume;
}
int32_t g_occluded = 1;
// Writes its values even when it answers 0, so a test can show that the answer, and not the
// content of out, decides.
int32_t OccObst(void*, void*, SND_tdstOccObstParam& out) {
  out.occlusionCount = 1;
  out.occlusions[0].gain = 0.5f;
  out.obstruction = 0.25f;
  return g_occluded;
}
int32_t g_linked = 0;
int32_t Linked(void*, void*, void*) { return g_linked; }
int32_t g_rolloffGiven = 1;
// Like OccObst, fills the id before answering 0, so an event's own curve is kept only because of
// the answer.
int32_t Rolloff(void*, void*, uint32_t& id) {
  id = 0x70000042u;
  return g_rolloffGiven;
}

class GameControls : public StartedSound {
 protected:
  void SetUp() override {
    StartedSound::SetUp();
    SND_tdstAllRetSoundObject callbacks{};
    callbacks.extraCoefficients = Coefficients;
    callbacks.occObst = OccObst;
    callbacks.microLink = Linked;
    // Rolloff is not registered here. The tests that need it add it later with
    // SND_fn_vSetRetRolloffSoundObjectType, which lets them cover a type without one first.
    m_pType = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
    // Associations keep pointers into the event list: it must not move.
    FakeData::events.reserve(64);
    g_pitch = 1.0f;
    g_pan = 64.0f;
    g_volume = 0.0f;
    g_occluded = 1;
    g_linked = 0;
    g_rolloffGiven = 1;
    g_coefficientEvents.clear();
  }
  // A play event of a kind with the game's coefficients: words from the resource on.
  static SND_tdstBlockEvent Event(uint32_t id, uint32_t kind, uint32_t w1, uint32_t w2, uint32_t w3,
                                  uint32_t rolloff = 0x70000001u) {
    // Words 1 to 3 hold the coefficients and are read according to the kind; word 4 names the
    // rolloff curve. The dynamic flag stays 0, so these events are still unless a test raises it.
    SND_tdstBlockEvent e{};
    e.id = id;
    e.kind = kind;
    e.words[0] = 0x20;
    e.words[1] = w1;
    e.words[2] = w2;
    e.words[3] = w3;
    e.words[4] = rolloff;
    e.valid = 1;
    e.positioned = 1;
    e.doppler = 1;
    return e;
  }
  // Returns a copy of the newest voice's parameters and leaves the request id in m_lLast for a
  // look at the association. The check is an EXPECT because the ASSERT macros cannot be used in a
  // function that returns a value.
  _SoundParam Played(uint32_t event, void* object = kObject) {
    m_lLast = Send(event, object, m_pType);
    EXPECT_NE(m_lLast, -1);
    return FakeSound::voices.back().last;
  }
  void* m_pType = nullptr;
  int32_t m_lLast = -1;
};

TEST_F(GameControls, CoefficientsDriveThePitchVolumeOrPanTheirKindNames) {
  // 1.0 in 16.16 fixed point, the format rPitch and rVol use too: a pitch of 2.0 is 0x20000 and a
  // volume of -6.0 is -6 * 65536 = -393216.
  constexpr uint32_t kOne = 0x10000;
  // Kind 9 pairs: scale 1.0 (8.8: 0x0100) in the high half, offset 0 in the low half.
  constexpr uint32_t kPair = 0x01000000;
  struct Case {
    const char* name;
    SND_tdstBlockEvent event;
    // What the game answers, followed by what the voice must receive.
    float pitch, pan, volume;
    int32_t rPitch, rVol;
    uint8_t pan8;
    // False where the pan comes from the game: the voice then carries Asso::kNotPositioned.
    bool positioned;
  };
  // The game's value is scaled, then offset: pitch 1.0 * 1.0 + 0.5 = 1.5, or 0x18000. A pitch of
  // -1.0 falls back to 1.0, a volume of -200 stops at -96 and one of +3 counts as 0. For the
  // controls kind a zero pair switches its coefficient off, so with the pan pair alone the pitch
  // of 2.0 and the volume of -6.0 are left out.
  const Case cases[] = {
      {"pitch", Event(0x50, SND_eEventPlayGamePitch, kOne, 0, 0), 2.0f, 64, 0, 0x20000, 0, 64, true},
      {"pitch offset", Event(0x51, SND_eEventPlayGamePitch, kOne, kOne / 2, 0), 1.0f, 64, 0, 0x18000, 0, 64, true},
      {"non-positive pitch", Event(0x52, SND_eEventPlayGamePitch, kOne, 0, 0), -1.0f, 64, 0, 0x10000, 0, 64, true},
      {"volume", Event(0x60, SND_eEventPlayGameVolume, kOne, 0, 0), 1, 64, -6.0f, kOne, -393216, 64, true},
      {"volume below the floor", Event(0x61, SND_eEventPlayGameVolume, kOne, 0, 0), 1, 64, -200.0f, kOne,
       -96 * 65536, 64, true},
      {"positive volume ignored", Event(0x62, SND_eEventPlayGameVolume, kOne, 0, 0), 1, 64, 3.0f, kOne, 0, 64, true},
      {"pan", Event(0x70, SND_eEventPlayGamePan, kOne, 0, 0), 1, 100.0f, 0, kOne, 0, 100, false},
      {"controls: pan only", Event(0x90, SND_eEventPlayGameControls, 0, 0, kPair), 2.0f, 20.0f, -6.0f, kOne, 0, 20,
       false},
      {"controls: pitch and volume", Event(0x91, SND_eEventPlayGameControls, kPair, kPair, 0), 2.0f, 20.0f, -6.0f,
       0x20000, -393216, 64, true},
      {"controls: no pair", Event(0x92, SND_eEventPlayGameControls, 0, 0, 0), 2.0f, 20.0f, -6.0f, kOne, 0, 64,
       true},
  };
  for (const Case& c : cases) {
    // The sounds of earlier cases still point at their events while the list grows, which works
    // only within the capacity reserved in SetUp.
    FakeData::events.push_back(c.event);
    g_pitch = c.pitch;
    g_pan = c.pan;
    g_volume = c.volume;
    const _SoundParam p = Played(c.event.id);
    EXPECT_EQ(p.rPitch, c.rPitch) << c.name;
    EXPECT_EQ(p.rVol, c.rVol) << c.name;
    EXPECT_EQ(p.ucPan, c.pan8) << c.name;
    EXPECT_EQ((p.ulFlags & Asso::kNotPositioned) == 0, c.positioned) << c.name;
    // The pitch, volume and pan kinds have a coefficient object in each case; the controls kind
    // has one only if at least one of its three words is set.
    EXPECT_EQ(Asso::GetAssoFromSoundRequest(m_lLast)->m_stPitchPanVol.Get() != nullptr,
              c.event.words[1] != 0 || c.event.words[2] != 0 || c.event.words[3] != 0 ||
                  c.event.kind != SND_eEventPlayGameControls)
        << c.name;
  }
  // A plain play asks nothing.
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  // Drops the ids recorded by the cases above, so that an entry could only come from the plain
  // play.
  g_coefficientEvents.clear();
  Played(0x10);
  EXPECT_TRUE(g_coefficientEvents.empty());
}

TEST_F(GameControls, TwoEventsOnOneObjectHaveTheirOwnCoefficientObjects) {
  FakeData::events.push_back(Event(0x50, SND_eEventPlayGamePitch, 0x10000, 0, 0));
  FakeData::events.push_back(Event(0x60, SND_eEventPlayGameVolume, 0x10000, 0, 0));
  FakeData::events.back().dynamic = 1;
  FakeData::events[0].dynamic = 1;
  const int32_t a = Send(0x50, kObject, m_pType);
  const int32_t b = Send(0x60, kObject, m_pType);
  // Type and game object are the same for both, so the event must be part of what tells
  // coefficient objects apart.
  EXPECT_NE(Asso::GetAssoFromSoundRequest(a)->m_stPitchPanVol.Get(),
            Asso::GetAssoFromSoundRequest(b)->m_stPitchPanVol.Get());
  EXPECT_EQ(g_coefficientEvents, (std::vector<uint32_t>{0x50, 0x60}));
  // Dynamic: the game's new pitch reaches the voice on the next frame.
  g_pitch = 3.0f;
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[0].last.rPitch, 0x30000);
}

TEST_F(GameControls, OcclusionListenerLinkAndRolloffComeFromTheGame) {
  FakeData::events.push_back(Event(0x50, SND_eEventPlayGamePitch, 0x10000, 0, 0, 0x70000001u));
  // No rolloff function yet: the event's curve and no rolloff object.
  const _SoundParam first = Played(0x50);
  EXPECT_EQ(first.ulRolloffId, 0x70000001u);
  EXPECT_EQ(Asso::GetAssoFromSoundRequest(m_lLast)->m_stRolloff.Get(), nullptr);
  EXPECT_EQ(first.stOccObst.occlusionCount, 1u);
  EXPECT_EQ(first.stOccObst.obstruction, 0.25f);
  EXPECT_EQ(first.bLinkedToMicro, 0u);
  SND_fn_vSetRetRolloffSoundObjectType(m_pType, Rolloff);
  const _SoundParam given = Played(0x50, reinterpret_cast<void*>(0x200));
  // The event still names 0x70000001, but the id given by the callback takes its place.
  EXPECT_EQ(given.ulRolloffId, 0x70000042u);
  // A rolloff function that answers 0 keeps the event's curve; an object without occlusion clears it.
  g_rolloffGiven = 0;
  g_occluded = 0;
  g_linked = 1;
  const _SoundParam kept = Played(0x50, reinterpret_cast<void*>(0x300));
  EXPECT_EQ(kept.ulRolloffId, 0x70000001u);
  // OccObst wrote a count of 1 and an obstruction of 0.25 here as well; its answer of 0 is what
  // turns both into zero.
  EXPECT_EQ(kept.stOccObst.occlusionCount, 0u);
  EXPECT_EQ(kept.stOccObst.obstruction, 0.0f);
  EXPECT_EQ(kept.bLinkedToMicro, 1u);
  // The unlocalised object has neither listener link nor rolloff, but still its occlusion.
  const _SoundParam free = Played(0x50, SND_C_UNLOCALISED_OBJECT);
  Asso* unlocalised = Asso::GetAssoFromSoundRequest(m_lLast);
  EXPECT_EQ(unlocalised->m_stMicroLink.Get(), nullptr);
  EXPECT_EQ(unlocalised->m_stRolloff.Get(), nullptr);
  EXPECT_NE(unlocalised->m_stOccObst.Get(), nullptr);
  // There is no link object to ask, and the sound counts as linked to the listener.
  EXPECT_EQ(free.bLinkedToMicro, 1u);
  // Unloading a curve ends the sounds whose event names it, not those the game's curve serves.
  const uint32_t count = Asso::GetCount();
  EXPECT_FALSE(Asso::StopOnAtomicUnload(0x70000042u, SND_AtomicType_Rolloff));
  EXPECT_EQ(Asso::GetCount(), count);
  // All four sounds come from event 0x50, which names this curve, so all of them end, including
  // the one that plays with 0x70000042.
  EXPECT_TRUE(Asso::StopOnAtomicUnload(0x70000001u, SND_AtomicType_Rolloff));
  EXPECT_EQ(Asso::GetCount(), 0u);
}

TEST_F(GameControls, MakingASoundDynamicSharesEveryCallbackObject) {
  SND_fn_vSetRetRolloffSoundObjectType(m_pType, Rolloff);
  FakeData::events.push_back(Event(0x50, SND_eEventPlayGamePitch, 0x10000, 0, 0));
  // A twin of the first event that differs only in its id and dynamic flag, so the differences
  // found below come from those two.
  FakeData::events.push_back(FakeData::events.back());
  FakeData::events.back().id = 0x51;
  FakeData::events.back().dynamic = 1;
  const int32_t still = Send(0x50, kObject, m_pType);
  const int32_t moving = Send(0x51, kObject, m_pType);
  Asso* a = Asso::GetAssoFromSoundRequest(still);
  Asso* b = Asso::GetAssoFromSoundRequest(moving);
  // Same type and game object, yet the still sound holds its own occlusion object and not the
  // shared one.
  EXPECT_NE(a->m_stOccObst.Get(), b->m_stOccObst.Get());
  a->SetDynamic(1);
  EXPECT_EQ(a->m_stOccObst.Get(), b->m_stOccObst.Get());
  EXPECT_EQ(a->m_stRolloff.Get(), b->m_stRolloff.Get());
  EXPECT_EQ(a->m_stMicroLink.Get(), b->m_stMicroLink.Get());
  EXPECT_EQ(a->m_stOccObst.Get()->GetRefCount(), 2);
  // Different events: the coefficient objects stay apart.
  EXPECT_NE(a->m_stPitchPanVol.Get(), b->m_stPitchPanVol.Get());
  a->SetDynamic(0);
  EXPECT_NE(a->m_stOccObst.Get(), b->m_stOccObst.Get());
  // Going still releases the reference taken by SetDynamic(1), which leaves the dynamic sound as
  // the only holder.
  EXPECT_EQ(b->m_stOccObst.Get()->GetRefCount(), 1);
}

TEST_F(GameControls, AnObjectMarkedNotDynamicGetsNoCallbackObjectsAndItsRequestIsRefused) {
  FakeData::events.push_back(Event(0x50, SND_eEventPlayGamePitch, 0x10000, 0, 0));
  Rulo::CallbackServer* server = CDynamicSingleton<Rulo::CallbackServer>::Instance();
  // The mark covers one object of one type. Event 0x50 is not dynamic itself, and a request on the
  // marked object is refused all the same.
  server->SetNonDynamic(m_pType, kObject, true);
  const uint32_t before = Asso::GetCount();
  EXPECT_EQ(Send(0x50, kObject, m_pType), -1);
  // A refused request leaves no association behind, and no voice was started for it.
  EXPECT_EQ(Asso::GetCount(), before);
  EXPECT_TRUE(FakeSound::voices.empty());
  // Another object of the type still plays.
  EXPECT_NE(Send(0x50, reinterpret_cast<void*>(0x200), m_pType), -1);
  // The server is a singleton, so the mark is taken back and not left in it.
  server->SetNonDynamic(m_pType, kObject, false);
}

}  // namespace
}  // namespace sound_test
