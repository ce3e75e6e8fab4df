/*
 * Tests how a sound request lives from its start to its end: pausing, fading, sharing channels,
 * switching, waiting, positioning and passing on effect settings. A test places events in the fake
 * data, sends a request that may create voices in the fake sound layer, then moves the clock with
 * Advance and runs a frame with SND_fn_vSynchroSound. Much of the work happens only in that frame
 * call, so the order of advancing, synchronising and checking is part of each test. The last test
 * replaces the fake events with ones loaded from byte images.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sound/engine/data/RuloObjectFactory.h"
#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

// The tests use this address purely as an identity for a game object; nothing here reads through
// it.
void* const kObject = reinterpret_cast<void*>(0x100);

class Associations : public StartedSound {
 protected:
  // Builds an event of any kind from its head words. Words not given stay zero and those past the
  // eighth are dropped. The tail is stored as a bare pointer, so the table must outlive the event,
  // which is why the tests declare their tables static.
  static SND_tdstBlockEvent Kind(uint32_t id, uint32_t kind, std::vector<uint32_t> words = {},
                                 const uint32_t* tail = nullptr) {
    SND_tdstBlockEvent e{};
    e.id = id;
    e.kind = kind;
    for (size_t i = 0; i < words.size() && i < 8; ++i) e.words[i] = words[i];
    e.valid = 1;
    e.positioned = 1;
    e.doppler = 1;
    e.tail = tail;
    return e;
  }
  // Valid only once a voice exists. Tests that depend on a new voice assert the voice count or the
  // request id first.
  static FakeVoice& LastVoice() { return FakeSound::voices.back(); }
  static int32_t Volume(size_t voice) { return FakeSound::voices[voice].last.rVol; }
};

TEST_F(Associations, PauseAndResumeFollowTheirCountAndFades) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  // For a pause or resume, seconds is the length of the fade; for a frame it is the time that
  // passes before the synchronisation.
  struct Step {
    enum Op { kPause, kResume, kFrame } op;
    float seconds;
    bool paused;        // the voice after the step
    int32_t pauseCount;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the first case the frame at 0.6 s outlasts the 0.5 s fade and pauses the voice. The first
  // resume only lowers the count to 1; the second brings it to 0, but the voice stays paused until
  // the next frame. In the third case the frames add up to 0.55 s, past the 0.5 s of the second
  // pause counted from the first one's start, though only 0.3 s have passed since the second call.
  const Case cases[] = {
      {"two faded pauses need two resumes",
       {{Step::kPause, 0.5f, false, 1}, {Step::kPause, 0.5f, false, 2}, {Step::kFrame, 0.6f, true, 2},
        {Step::kResume, 0.5f, true, 1}, {Step::kFrame, 0.1f, true, 1}, {Step::kResume, 0.5f, true, 0},
        {Step::kFrame, 0.1f, false, 0}}},
      {"a resume during the fade-out reverses it without pausing",
       {{Step::kPause, 1.0f, false, 1}, {Step::kFrame, 0.5f, false, 1}, {Step::kResume, 1.0f, false, 0},
        {Step::kFrame, 0.6f, false, 0}}},
      {"a second, shorter pause ends its fade-out its own duration after the first began",
       {{Step::kPause, 1.0f, false, 1},
        {Step::kFrame, 0.25f, false, 1},
        {Step::kPause, 0.5f, false, 2},
        {Step::kFrame, 0.3f, true, 2},
        {Step::kResume, 0.0f, true, 1},
        {Step::kResume, 0.0f, true, 0},
        {Step::kFrame, 0.0f, false, 0}}},
      {"immediate pause and resume",
       {{Step::kPause, 0.0f, true, 1}, {Step::kResume, 0.0f, true, 0}, {Step::kFrame, 0.0f, false, 0}}},
  };
  for (const Case& c : cases) {
    const int32_t id = Send(0x10);
    // Voices from earlier cases stay in the list, so the index of the one just added is remembered
    // for the whole case.
    const size_t voice = FakeSound::voices.size() - 1;
    Asso* asso = Asso::GetAssoFromSoundRequest(id);
    for (const Step& s : c.steps) {
      if (s.op == Step::kPause) SND_fn_vPauseSoundRequest(id, s.seconds, SND_eFadeLinear);
      if (s.op == Step::kResume) SND_fn_vResumeSoundRequest(id, s.seconds, SND_eFadeLinear);
      if (s.op == Step::kFrame) {
        Advance(s.seconds);
        SND_fn_vSynchroSound();
      }
      EXPECT_EQ(FakeSound::voices[voice].paused, s.paused) << c.what;
      EXPECT_EQ(asso->m_lPauseCount, s.pauseCount) << c.what;
    }
    EXPECT_EQ(asso->m_bResumePending, 0) << c.what;
    // Stops the request without a fade, so the next case does not start beside a sound that is
    // still active.
    SND_fn_vStopSoundRequestWithFade(id, 0.0f, SND_eFadeLinear);
  }
}

TEST_F(Associations, FadeInWaitsSilentUntilTheVoiceHasAPosition) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20, 1.0f));
  Send(0x10);
  EXPECT_EQ(Volume(0), kSilence);
  // Two seconds exceed the one-second fade, so a fade timed from the request would already be
  // over; the voice is still silent because it has no position.
  Advance(2.0);
  SND_fn_vSynchroSound();
  EXPECT_EQ(Volume(0), kSilence);
  // The fade's time counts from the first frame with a position.
  FakeSound::voices[0].position = 0.1f;
  SND_fn_vSynchroSound();
  Advance(0.5);
  SND_fn_vSynchroSound();
  // Half-way through a linear fade in: half the gain, -6 dB.
  EXPECT_NEAR(Volume(0), ToFixed(-6.02f), 65536 / 10);
  // 0.5 s and 0.6 s together pass the end of the one-second fade, which leaves the volume at 0 dB.
  Advance(0.6);
  SND_fn_vSynchroSound();
  EXPECT_EQ(Volume(0), 0);
}

TEST_F(Associations, SoundsOfOneObjectShareAChannelUntilItFadesOut) {
  SND_tdstBlockEvent shared = FakeData::Play(0x10, 0x20);
  shared.canalVoice = 1;
  FakeData::events.push_back(shared);
  const int32_t first = Send(0x10);
  Send(0x10);
  EXPECT_EQ(FakeSound::voices[0].channel, 1);
  EXPECT_EQ(FakeSound::voices[1].channel, 1);
  SND_fn_vStopSoundRequestWithFade(first, 1.0f, SND_eFadeLinear);
  Send(0x10, reinterpret_cast<void*>(0x200));
  // The first sound is fading out, but the second still plays on channel 1 and lends it to this
  // one.
  Send(0x10);
  // Another object starts past every channel in use; the fading sound lends its channel no more.
  EXPECT_EQ(FakeSound::voices[2].channel, 2);
  EXPECT_EQ(FakeSound::voices[3].channel, 1);
}

// A request's start part reaches the voice's parameters: none (4095) for the game's requests, so that a
// theme starts with its first part and a synchronised switch keeps its place.
TEST_F(Associations, ARequestsStartPartReachesThePlayedParameters) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  Send(0x10);
  ASSERT_EQ(FakeSound::voices.size(), 1u);
  EXPECT_EQ(LastVoice().last.ulRequestWord, SND_C_THEME_NO_STARTING_PART);
}

// The pitch factor is drawn once per play within the detune range around 1.0; a range of 0 draws nothing.
TEST_F(Associations, DetuneDrawsThePitchWithinItsRange) {
  struct Case {
    uint32_t event;
    int32_t range;
  };
  // With 0x10000 as 1.0, a range of 0x2000 is an eighth, so the pitch must fall between 0.875 and
  // 1.125. A negative range allows the same width.
  const Case cases[] = {{0x10, 0}, {0x11, 0x2000}, {0x12, -0x2000}};
  for (const Case& c : cases) {
    SND_tdstBlockEvent play = FakeData::Play(c.event, 0x20);
    play.words[1] = static_cast<uint32_t>(c.range);
    FakeData::events.push_back(play);
  }
  for (const Case& c : cases) {
    const int32_t width = c.range < 0 ? -c.range : c.range;
    // The starting values lie outside any expected pitch, so the first draw replaces both.
    int32_t lowest = 0x7FFFFFFF, highest = 0;
    for (int i = 0; i < 16; ++i) {
      const int32_t id = Send(c.event);
      ASSERT_GE(id, 0);
      const int32_t pitch = LastVoice().last.rPitch;
      lowest = pitch < lowest ? pitch : lowest;
      highest = pitch > highest ? pitch : highest;
      SND_fn_vStopSoundRequestWithFade(id, 0.0f, SND_eFadeLinear);
    }
    EXPECT_GE(lowest, 0x10000 - width) << c.range;
    EXPECT_LE(highest, 0x10000 + width) << c.range;
    if (c.range == 0) {
      EXPECT_EQ(lowest, 0x10000);
      EXPECT_EQ(highest, 0x10000);
    } else {
      EXPECT_LT(lowest, highest) << c.range;
    }
  }
}

// The callback ignores its arguments, so the tests steer it through this global and must set it
// before the request or frame that reads it.
uint32_t g_switchValue = 0;
int32_t SwitchValue(void*, void*, uint32_t) { return static_cast<int32_t>(g_switchValue); }

TEST_F(Associations, SwitchReplacesItsChildOnAValueChangeButNotWhilePaused) {
  SND_tdstAllRetSoundObject callbacks{};
  callbacks.switchValue = SwitchValue;
  void* type = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
  FakeData::events.push_back(FakeData::Play(0x11, 0x21));
  FakeData::events.push_back(FakeData::Play(0x12, 0x22));
  // Three words make up an entry: the event to play, a zero here, and the switch value that
  // selects it. Value 1 plays event 0x11 and value 2 plays event 0x12.
  static const uint32_t table[] = {0x11, 0, 1, 0x12, 0, 2};
  FakeData::events.push_back(Kind(0x30, SND_eEventSwitch, {1, 7, 0xFFFFFFFFu, 0, 2}, table));
  g_switchValue = 1;
  const int32_t id = Send(0x30, kObject, type);
  ASSERT_GE(id, 0);
  EXPECT_EQ(LastVoice().resource, 0x21u);
  g_switchValue = 2;
  // The switch looks at its value during the frame; changing the global alone does nothing until
  // then.
  SND_fn_vSynchroSound();
  ASSERT_EQ(FakeSound::voices.size(), 2u);
  EXPECT_FALSE(FakeSound::voices[0].playing);
  EXPECT_EQ(LastVoice().resource, 0x22u);
  // Fully paused: the child goes, the new one waits for the resume.
  SND_fn_vPauseSoundRequest(id, 0.0f, SND_eFadeLinear);
  g_switchValue = 1;
  SND_fn_vSynchroSound();
  // No voice is added while paused, yet the request still counts as playing although it has no
  // child.
  EXPECT_EQ(FakeSound::voices.size(), 2u);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(id), 1);
  SND_fn_vResumeSoundRequest(id, 0.0f, SND_eFadeLinear);
  SND_fn_vSynchroSound();
  ASSERT_EQ(FakeSound::voices.size(), 3u);
  EXPECT_EQ(LastVoice().resource, 0x21u);
  // A value with no entry and no default event ends the switch.
  g_switchValue = 9;
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(id), 0);
}

TEST_F(Associations, StopAndGoWaitsForTheFadedSoundsThenPlays) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  FakeData::events.push_back(FakeData::Play(0x11, 0x21));
  const uint32_t half = static_cast<uint32_t>(ToFixed(0.5f));
  // The head names the event to stop, the event to play next and the fade time. The two events
  // differ only in the fifth word, the flag for not waiting.
  FakeData::events.push_back(Kind(0x40, SND_eEventStopAndGo, {0x10, 0x11, half, 0, 0, 0}));
  FakeData::events.push_back(Kind(0x41, SND_eEventStopAndGo, {0x10, 0x11, half, 0, 1, 0}));
  const int32_t old = Send(0x10);
  const int32_t go = Send(0x40);
  ASSERT_GE(go, 0);
  // The request is accepted and has an id, but the only voice is still that of the old sound.
  EXPECT_EQ(FakeSound::voices.size(), 1u);
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices.size(), 1u);
  Advance(0.6);
  SND_fn_vSynchroSound();  // the stopped sound's fade ends: it goes
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(old), 0);
  SND_fn_vSynchroSound();  // the first frame after it: the follow-up plays
  ASSERT_EQ(FakeSound::voices.size(), 2u);
  EXPECT_EQ(LastVoice().resource, 0x21u);
  // With the no-wait flag the follow-up starts at once.
  Send(0x10);
  Send(0x41);
  EXPECT_EQ(LastVoice().resource, 0x21u);
}

TEST_F(Associations, MixedMultiEventActsOnStopsAndLivesWithItsPlays) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  FakeData::events.push_back(FakeData::Play(0x11, 0x21));
  FakeData::events.push_back(Kind(0x50, SND_eEventStop, {0x10, 0, 0}));
  // The list mixes a stop, a play and an id with no event. The unknown one is passed over and does
  // not make the whole request fail.
  static const uint32_t list[] = {0x50, 0x11, 0x99};
  FakeData::events.push_back(Kind(0x60, SND_eEventMultiEvent, {0, 3}, list));
  const int32_t old = Send(0x10);
  const int32_t multi = Send(0x60);
  // The stop took effect inside Send, before any frame.
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(old), 0);
  ASSERT_GE(multi, 0);
  EXPECT_EQ(LastVoice().resource, 0x21u);
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(multi), 1);
  // Marks the fake voice as finished; the next frame notices it and ends the parent, since that
  // was its only child.
  LastVoice().playing = false;
  SND_fn_vSynchroSound();
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(multi), 0);
  // Stopping an event inside a multi-event takes the parent once no child is left.
  const int32_t again = Send(0x60);
  Asso::StopSoundEventWithFade(kObject, nullptr, 0x11, 0.0f, SND_eFadeLinear);
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(again), 0);
}

TEST_F(Associations, UnloadingAWaitingStopAndGoTakesTheSoundsItWaitsFor) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  FakeData::events.push_back(FakeData::Play(0x11, 0x21));
  FakeData::events.push_back(Kind(0x40, SND_eEventStopAndGo, {0x10, 0x11, static_cast<uint32_t>(ToFixed(1.0f)), 0, 0, 0}));
  const int32_t a = Send(0x10);
  const int32_t b = Send(0x10);
  const int32_t other = Send(0x10, reinterpret_cast<void*>(0x200));
  const int32_t go = Send(0x40);
  // Unloading event 0x40 ends the waiting request and also both sounds of event 0x10 it waits for.
  // The same event on another object is left playing.
  EXPECT_TRUE(Asso::StopOnAtomicUnload(0x40, SND_AtomicType_Event));
  for (int32_t id : {a, b, go}) EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(id), 0) << id;
  EXPECT_EQ(SND_fn_bIsSoundRequestPlaying(other), 1);
}

TEST_F(Associations, UnlocalisedObjectsAreNotPositionedAndStayTogether) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  Send(0x10, kObject);
  Send(0x10, reinterpret_cast<void*>(0x200));
  Send(0x10, SND_C_UNLOCALISED_OBJECT);
  Send(0x10, kObject);
  // An object with a real address gets neither flag, so it is both positioned and given Doppler.
  EXPECT_EQ(LastVoice().last.ulFlags & (Asso::kNotPositioned | Asso::kNoDoppler), 0u);
  EXPECT_EQ(FakeSound::voices[2].last.ulFlags & (Asso::kNotPositioned | Asso::kNoDoppler),
            Asso::kNotPositioned | Asso::kNoDoppler);
  EXPECT_EQ(FakeSound::voices[2].last.ucPan, 64);
  // The second sound of the first object follows the first one in the list.
  EXPECT_EQ(Asso::GetFirst()->m_pNext->m_pGameObject, kObject);
  // With the Doppler switch off a positioned sound has no Doppler either.
  g_bDopplerActive = 0;
  // The Doppler switch is read when the request is sent. It is a global, so it is turned back on
  // at once to keep the change out of other tests.
  Send(0x10, kObject);
  g_bDopplerActive = 1;
  EXPECT_EQ(LastVoice().last.ulFlags & (Asso::kNotPositioned | Asso::kNoDoppler), Asso::kNoDoppler);
}

TEST_F(Associations, EffectChainChangesReachEveryVoiceForOneFrame) {
  FakeData::events.push_back(FakeData::Play(0x10, 0x20));
  RULOFXCHAININFO* chain = GetRuloFXChainInfo(nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(GetRuloFXChainInfo(reinterpret_cast<void*>(0x999)), nullptr);
  // The voice receives three words: the change mark, then the two update values. Setting the mark
  // and the second value should therefore arrive as 1, 0, 2.
  chain->m_bChainChanged = 1;
  chain->m_abUpdate[1] = 2;
  Send(0x10, kObject);
  Send(0x10, reinterpret_cast<void*>(0x200));
  EXPECT_EQ(FakeSound::voices[0].chain, chain);
  EXPECT_EQ(FakeSound::voices[0].chainWords[0], 1u);
  SND_fn_vSynchroSound();
  for (const FakeVoice& voice : FakeSound::voices) {
    EXPECT_EQ(voice.chain, chain);
    EXPECT_EQ(voice.chainWords[0], 1u);
    EXPECT_EQ(voice.chainWords[1], 0u);
    EXPECT_EQ(voice.chainWords[2], 2u);
  }
  // Cleared once every voice has had them.
  EXPECT_EQ(chain->m_bChainChanged | chain->m_abUpdate[0] | chain->m_abUpdate[1], 0u);
  // A second frame passes on the cleared words, so a change is seen by the voices once and not
  // repeated.
  SND_fn_vSynchroSound();
  EXPECT_EQ(FakeSound::voices[1].chainWords[0], 0u);
}

// An event file's bytes: the object header, the 68-byte head with the kind and its words (big-endian, by
// byte offset), then the tail.
std::vector<uint8_t> EventImage(uint32_t kind, const std::vector<std::pair<uint32_t, uint32_t>>& words,
                                const std::vector<uint32_t>& tail = {}) {
  std::vector<uint8_t> bytes(Rulo::kObjectHeaderSize + Rulo::kEventHeadSize + 4 * tail.size(), 0);
  auto put = [&](size_t at, uint32_t v) {
    // Writes the highest byte first whatever the host's order: 0x11223344 becomes 11 22 33 44.
    for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
  };
  put(32, SND_AtomicType_Event);
  put(36, 2);
  const size_t head = Rulo::kObjectHeaderSize;
  put(head + 4, kind);
  // Offsets count from the start of the head. Offset 8 matches the first word of an event built by
  // Kind, 12 the second, and so on in steps of four.
  for (const auto& [offset, value] : words) put(head + offset, value);
  for (size_t i = 0; i < tail.size(); ++i) put(head + Rulo::kEventHeadSize + 4 * i, tail[i]);
  return bytes;
}

// Switches and multi-events read their tables from the loaded event: the requests here take their events
// from the data loading, not from the fake.
TEST_F(Associations, SwitchesAndMultiEventsLoadedFromTheirFilesPlayTheirElements) {
  SndDataAccess access = SetSndDataAccess(nullptr);
  // Only the event lookup is replaced; the other entries stay those that were already installed,
  // so sounds still end in the fake voices.
  access.getEvent = DataLoadingAccess().getEvent;
  SetSndDataAccess(&access);
  SND_tdstAllRetSoundObject callbacks{};
  callbacks.switchValue = SwitchValue;
  void* type = SND_fn_hAddSoundObjectType(&callbacks, nullptr);
  const struct {
    uint32_t id;
    std::vector<uint8_t> image;
  } events[] = {
      {0x11, EventImage(SND_eEventPlay, {{8, 0x21}, {28, 0xFFFFFFFFu}})},
      {0x12, EventImage(SND_eEventPlay, {{8, 0x22}, {28, 0xFFFFFFFFu}})},
      {0x30, EventImage(SND_eEventSwitch, {{8, 1}, {12, 7}, {16, 0xFFFFFFFFu}, {20, 0}, {24, 2}},
                        {0x11, 0, 1, 0x12, 0, 2})},
      {0x31, EventImage(SND_eEventMultiEvent, {{8, 0}, {12, 2}}, {0x11, 0x12})},
  };
  for (const auto& e : events)
    ASSERT_TRUE(Rulo::ObjManager()->LoadObject(e.id, e.image.data(), static_cast<uint32_t>(e.image.size())))
        << e.id;
  // Value 2 selects event 0x12 and with it resource 0x22. Events or entries read in the wrong byte
  // order would not match.
  g_switchValue = 2;
  const int32_t id = Send(0x30, kObject, type);
  ASSERT_GE(id, 0);
  EXPECT_EQ(LastVoice().resource, 0x22u);
  g_switchValue = 1;
  SND_fn_vSynchroSound();
  ASSERT_EQ(FakeSound::voices.size(), 2u);
  EXPECT_EQ(LastVoice().resource, 0x21u);
  ASSERT_GE(Send(0x31, kObject, type), 0);
  // The multi-event adds one voice for each of its two elements, in list order, after the two made
  // by the switch.
  ASSERT_EQ(FakeSound::voices.size(), 4u);
  EXPECT_EQ(FakeSound::voices[2].resource, 0x21u);
  EXPECT_EQ(FakeSound::voices[3].resource, 0x22u);
  // The associations go before the event copies they read.
  SND_fn_vDesInitSound();
  // Records that this test has already shut the sound down itself. The registry can be released
  // now that no association refers to its events.
  m_bStarted = false;
  DataLoadingAccess().releaseRegistry();
}

}  // namespace
}  // namespace sound_test
