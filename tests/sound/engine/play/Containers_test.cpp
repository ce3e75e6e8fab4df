// The containers through the play dispatch: a sequence's element order with its loop range, its
// parameters kept for later elements; a random's weighted alternation and shuffle cycles; a switch
// following the game's value while dynamic; a multilayer's graph values and activation flags.
#include "sound/engine/play/Containers.h"

#include <algorithm>
#include <set>
#include <vector>

#include "sound/engine/play/CPath.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/play/play_fixture.h"

namespace play_test {
namespace {

// Tests number further containers upwards from kContainer. Id 0x20000299 stands for a resource
// that does not exist, so nothing may be loaded under it.
constexpr uint32_t kData = 0x30000200;
constexpr uint32_t kFirst = 0x20000200;  // elements kFirst + 0 .. kFirst + 4
constexpr uint32_t kContainer = 0x20000280;

// Plays containers through the public play call and then looks into the voice slots to see which
// children run and what parameters reached them. Children are told apart by resource id alone, so
// the helpers work only with elements numbered from kFirst.
class ContainerTest : public PlayTest {
 protected:
  // Short silences (one 512-frame block each) as elements 0 to 4.
  void LoadSilences() {
    // 400 frames are less than a block, so a single Pull(512) finishes one element.
    for (uint32_t i = 0; i < 5; ++i) Load(kFirst + i, SilenceResource(400.0f / 32000.0f));
  }
  void LoadSamples(int32_t volumeOffset = 0) {
    // All five elements share this one data object: 4,096 mono 16-bit samples, hence the 8,192
    // bytes given below. The volume offset is in dB as 16.16, so -3 * 65536 is -3 dB.
    Load(kData, Pcm(std::vector<int16_t>(4096, 1000)));
    for (uint32_t i = 0; i < 5; ++i) Load(kFirst + i, SampleResource(kData, 1, 32000, 8192, 0, 0, volumeOffset));
  }
  // The slots other than `self` that play, as element numbers (resource id - kFirst).
  static std::vector<uint32_t> Playing(void* self) {
    std::vector<uint32_t> out;
    // The result is in slot order, not in the order of starting. With a null `self` no slot is
    // left out, so an empty result means that the container has given up its slot as well as its
    // children.
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) {
      void* slot = Rulo::Private::SND_GetVoiceSlot(static_cast<int32_t>(i));
      const SND_tdstVoiceSlot& s = Rulo::Private::GetVoiceSlots()[i];
      if (slot == self || s.bFree != 0) continue;
      out.push_back(s.hResource.GetObjectId() - kFirst);
    }
    return out;
  }
  // Returns the voice of the first busy slot that plays the element, or null if there is none. If
  // an element played twice at once, only the lower slot would be seen.
  static ManagerToolVoice* ToolVoiceOf(uint32_t element) {
    for (uint32_t i = 0; i < SND_C_NB_VOICE_SLOTS; ++i) {
      const SND_tdstVoiceSlot& s = Rulo::Private::GetVoiceSlots()[i];
      if (s.bFree == 0 && s.hResource.GetObjectId() == kFirst + element) return static_cast<ManagerToolVoice*>(s.hVoice);
    }
    return nullptr;
  }
  // Gives the parameters the voice's path last received, after the play layer has worked in its
  // offsets. The path cast holds only for elements from LoadSamples, not for silences. A missing
  // voice records a failure and yields zeroes, so the test goes on without following a null
  // pointer.
  static _PrivateSoundParam PrivateOf(uint32_t element) {
    ManagerToolVoice* voice = ToolVoiceOf(element);
    EXPECT_NE(voice, nullptr) << element;
    return voice != nullptr ? static_cast<OneShotSAMPLEPath*>(voice->m_pPath)->LastPrivateParam()
                            : _PrivateSoundParam{};
  }
  // `param` is taken by value, so the address handed on is that of a copy that is gone once this
  // returns. A refused play comes back as SND_C_NO_HANDLE.
  void* Play(uint32_t id, _SoundParam param) {
    return SND_fn_lPlaySnd(Ref(id), -1, &param, 0, 0, RULOFXCHAININFO());
  }
};

// ---- Sequence ---------------------------------------------------------------------------------------

TEST_F(ContainerTest, ASequencePlaysItsLoopRangeLoopCountPlusOneTimes) {
  LoadSilences();
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 5; ++i) ids.push_back(kFirst + i);
  // The loop words of a sequence over `ids` (built by a function: g++ 12 at -O3 misreads the element
  // vectors of designated initialisers in an array as uninitialised).
  auto seq = [&](bool loop, uint32_t start, uint32_t end, uint32_t count) {
    soundtool::SequenceDesc d;
    d.elements = ids;
    d.loop = loop;
    d.loopStart = start;
    d.loopEnd = end;
    d.loopCount = count;
    return d;
  };
  struct Case {
    const char* what;
    soundtool::SequenceDesc desc;
    std::vector<uint32_t> order;
  };
  // A loop count of 2 means three passes: 0, then 1 2 3 three times, then 4. The end is inclusive,
  // so with five elements 4 is the last valid end and 5 is outside. The two bad ranges carry count
  // 0, which is endless for a valid range; were one accepted, its order would run on to the step
  // limit and differ.
  const std::vector<Case> cases = {
      {"loop 1..3 twice more", seq(true, 1, 3, 2), {0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4}},
      {"a single element looped", seq(true, 2, 2, 1), {0, 1, 2, 2, 3, 4}},
      {"no loop", seq(false, 0, 0, 0), {0, 1, 2, 3, 4}},
      // A range outside the elements (or reversed) plays the sequence straight through.
      {"loop end past the elements", seq(true, 1, 5, 0), {0, 1, 2, 3, 4}},
      {"reversed range", seq(true, 3, 1, 0), {0, 1, 2, 3, 4}},
  };

  uint32_t id = kContainer;
  for (const Case& c : cases) {
    Load(++id, soundtool::SequenceResource(c.desc));
    void* seq = Play(id, Param());
    ASSERT_NE(seq, SND_C_NO_HANDLE) << c.what;
    std::vector<uint32_t> order;
    // Each step tests, notes the one child playing, then pulls the block that finishes it. The
    // limit of 20 is above the longest expected order, 11, and keeps a sequence that never ends
    // from hanging the test.
    for (int step = 0; step < 20 && SND_fn_bTestIsPlayingSnd(seq, CWaveMarkerParams()); ++step) {
      const std::vector<uint32_t> now = Playing(seq);
      ASSERT_EQ(now.size(), 1u) << c.what;
      order.push_back(now[0]);
      Pull(512);
    }
    EXPECT_EQ(order, c.order) << c.what;
    // The sequence ended by itself, so its voice must have been given back without a stop.
    EXPECT_EQ(SND_GetSeqVoiceCount(), 0u) << c.what;
  }
}

// Loop count 0 repeats without end. Twelve steps are six passes over the two elements, so even
// steps must show element 0 and odd ones element 1.
TEST_F(ContainerTest, AnEndlessSequenceEndsOnlyByAStop) {
  LoadSilences();
  Load(kContainer, soundtool::SequenceResource({.elements = {kFirst, kFirst + 1}, .loop = true, .loopStart = 0,
                                                .loopEnd = 1, .loopCount = 0}));
  void* seq = Play(kContainer, Param());
  for (int step = 0; step < 12; ++step) {
    ASSERT_TRUE(SND_fn_bTestIsPlayingSnd(seq, CWaveMarkerParams())) << step;
    EXPECT_EQ(Playing(seq), std::vector<uint32_t>{static_cast<uint32_t>(step % 2)}) << step;
    EXPECT_EQ(SND_fn_fGetPosSnd(seq), -1.0f);
    Pull(512);
  }
  SND_fn_vStopSnd(seq);
  EXPECT_TRUE(Playing(nullptr).empty());
  EXPECT_EQ(SND_GetSeqVoiceCount(), 0u);
}

TEST_F(ContainerTest, LaterElementsGetTheLatestParametersWithTheirOwnOffsetOnce) {
  // Every element lowers itself by 3 dB: each must start at request - 3 dB, not lower and lower.
  LoadSamples(-3 * 65536);
  Load(kContainer, soundtool::SequenceResource({.elements = {kFirst, kFirst + 1, kFirst + 2}}));
  // The request is -6 dB at pitch 0x10000, which is 1.0 in 16.16. With the element's own -3 dB
  // this makes -9; if the lowered value were fed back, the next element would start at -12.
  void* seq = Play(kContainer, Param(0x10000, -6 * 65536));
  ASSERT_NE(seq, SND_C_NO_HANDLE);
  const int32_t first = PrivateOf(0).rVol;
  EXPECT_EQ(first, -9 * 65536);
  for (uint32_t element = 1; element < 3; ++element) {
    // 4,608 is nine blocks of 512: eight for the element and one more in which its successor is
    // already running.
    Pull(4608);  // the element's 4,096 frames
    ASSERT_TRUE(SND_fn_bTestIsPlayingSnd(seq, CWaveMarkerParams()));
    EXPECT_EQ(PrivateOf(element).rVol, first) << element;
  }
  // New parameters reach the element playing at once and the next one when it starts.
  _SoundParam louder = Param(0x10000, -2 * 65536);
  ASSERT_TRUE(SND_fn_bSetParamSnd(seq, &louder, RULOFXCHAININFO()));
  // The new request replaces the old one, and the offset counts once: -2 - 3 = -5 dB.
  EXPECT_EQ(PrivateOf(2).rVol, -5 * 65536);
}

// The play is accepted because its first element can start. When that silence is over, the missing
// second element ends the whole sequence, and the third is not tried in its place.
TEST_F(ContainerTest, AnElementThatCannotPlayEndsTheSequence) {
  LoadSilences();
  Load(kContainer, soundtool::SequenceResource({.elements = {kFirst, 0x20000299, kFirst + 2}}));
  void* seq = Play(kContainer, Param());
  ASSERT_NE(seq, SND_C_NO_HANDLE);
  Pull(512);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(seq, CWaveMarkerParams()));
  EXPECT_TRUE(Playing(nullptr).empty());
  // A first element that cannot play refuses the sequence.
  Load(kContainer + 1, soundtool::SequenceResource({.elements = {0x20000299, kFirst}}));
  EXPECT_EQ(Play(kContainer + 1, Param()), SND_C_NO_HANDLE);
  EXPECT_EQ(SND_GetSeqVoiceCount(), 0u);
}

// ---- Random -----------------------------------------------------------------------------------------

uint32_t Choose(uint32_t random) {
  // Makes one draw without playing anything. Draws depend on the ones before them, so each call
  // moves the resource on, and a test has to account for every call.
  const _tduRefRes choice = SND_fn_tdGetEffectiveResourceRandom(Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(random, false));
  return choice ? choice.GetObjectId() - kFirst : 99;  // 99: the silence
}

// The last number of an element says whether it may repeat: 0 forbids it, 1 allows it. Two
// elements that may not repeat can only alternate, whatever their weights. Forty draws make luck
// no explanation: free choices at even odds would alternate that long once in 2^40.
TEST_F(ContainerTest, WeightedChoicesThatMayNotRepeatAlternate) {
  LoadSilences();
  Load(kContainer, soundtool::RandomResource({.elements = {{kFirst, 0x8000, 0}, {kFirst + 1, 0x8000, 0}}}));
  uint32_t last = Choose(kContainer);
  for (int i = 0; i < 40; ++i) {
    const uint32_t now = Choose(kContainer);
    ASSERT_NE(now, last) << i;
    ASSERT_LT(now, 2u) << i;
    last = now;
  }
  // Every weight 0 with repeats allowed: element 0 each time.
  Load(kContainer + 1, soundtool::RandomResource({.elements = {{kFirst, 0, 1}, {kFirst + 1, 0, 1}}}));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Choose(kContainer + 1), 0u);
  // A silence that may not repeat never follows itself.
  Load(kContainer + 2, soundtool::RandomResource({.elements = {{kFirst, 0x1000, 1}}, .silenceWeight = 0xF000}));
  // Silence has 0xF000 of 0x10000, or 15 draws in 16, so repeats would show quickly if they were
  // allowed. Starting from 0 leaves the first draw free to be the silence. The element may follow
  // itself, so only a pair of silences is a failure.
  last = 0;
  for (int i = 0; i < 40; ++i) {
    const uint32_t now = Choose(kContainer + 2);
    ASSERT_FALSE(now == 99 && last == 99) << i;
    last = now;
  }
}

// Each pass of the middle loop makes exactly one cycle's worth of draws. The check stays aligned
// with the shuffle only because nothing else draws from these resources.
TEST_F(ContainerTest, AShuffleCyclePlaysEveryElementOnceAndNeverRepeatsAcrossTheJoin) {
  LoadSilences();
  struct Case {
    const char* what;
    soundtool::RandomDesc desc;
    // Draws in one cycle: one for each element, and one for the silence where it has a weight.
    uint32_t cycle;
  } cases[] = {
      {"three elements", {.elements = {{kFirst}, {kFirst + 1}, {kFirst + 2}}, .shuffle = 1}, 3},
      {"with a silence", {.elements = {{kFirst}, {kFirst + 1}, {kFirst + 2}}, .silenceWeight = 0x4000, .shuffle = 1}, 4},
      {"one element", {.elements = {{kFirst}}, .shuffle = 1}, 1},
  };
  uint32_t id = kContainer + 0x10;
  for (const Case& c : cases) {
    Load(++id, soundtool::RandomResource(c.desc));
    // No draw gives 1000, so the very first cycle may begin with anything.
    uint32_t previousLast = 1000;
    for (int cycle = 0; cycle < 30; ++cycle) {
      // A multiset keeps repeats, so an element drawn twice in a cycle shows up as well as one
      // left out.
      std::multiset<uint32_t> seen;
      uint32_t first = 0, last = 0;
      for (uint32_t k = 0; k < c.cycle; ++k) {
        const uint32_t now = Choose(id);
        if (k == 0) first = now;
        last = now;
        seen.insert(now);
      }
      std::multiset<uint32_t> expected = {0, 1, 2};
      if (c.cycle == 4) expected.insert(99);
      if (c.cycle == 1) expected = {0};
      ASSERT_EQ(seen, expected) << c.what << " cycle " << cycle;
      // With a single element the last of one cycle is bound to be the first of the next, so the
      // join is checked only for longer cycles.
      if (c.cycle > 1) {
        ASSERT_NE(first, previousLast) << c.what << " cycle " << cycle;
      }
      previousLast = last;
    }
  }
}

// A silence weight of 0x10000 takes the whole range. The play still returns a handle, but no child
// has a slot. Listing the slots and asking the position do not count as a poll, and a pause must
// neither fail without a child nor keep the random alive.
TEST_F(ContainerTest, ASilentRandomPlaysAndEndsAtItsFirstPoll) {
  LoadSilences();
  Load(kContainer, soundtool::RandomResource({.elements = {{kFirst}}, .silenceWeight = 0x10000}));
  void* random = Play(kContainer, Param());
  ASSERT_NE(random, SND_C_NO_HANDLE);
  EXPECT_TRUE(Playing(random).empty());
  EXPECT_EQ(SND_fn_fGetPosSnd(random), -1.0f);
  SND_fn_vPauseSnd(random);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(random, CWaveMarkerParams()));
  // A chosen child plays in a slot of its own.
  Load(kContainer + 1, soundtool::RandomResource({.elements = {{kFirst + 3, 0x10000, 1}}}));
  void* child = Play(kContainer + 1, Param());
  EXPECT_EQ(Playing(child), std::vector<uint32_t>{3});
  // Stopping the container must stop its child too; the list below leaves no slot out.
  SND_fn_vStopSnd(child);
  EXPECT_TRUE(Playing(nullptr).empty());
}

// ---- Switch -----------------------------------------------------------------------------------------

int32_t g_switchValue = 0;
uint32_t g_switchAsked = 0;
// Answers -5 for ids other than 77, a value that none of the elements carries. A switch asking
// with the wrong id would then miss element 1 in the tests that set the value to 2.
int32_t SwitchValue(void*, void*, uint32_t id) {
  ++g_switchAsked;
  return id == 77 ? g_switchValue : -5;
}
// Only the address matters: it is the key under which the callbacks are registered, and a sound
// finds them by carrying the same address as its object type.
int g_type;

// Adds a switch whose value the test sets through g_switchValue. Value 1 maps to element 0, value
// 2 to elements 1 and 2, and the default value is 1. The children are not loaded here, so each
// test must load silences or samples before it plays the switch.
class SwitchTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    SND_tdstAllRetSoundObject callbacks{};
    callbacks.switchValue = SwitchValue;
    SW_SetCallbacks(&g_type, callbacks);
    Load(kContainer, soundtool::SwitchResource({.elements = {{kFirst, 1}, {kFirst + 1, 2}, {kFirst + 2, 2}},
                                                .switchId = 77, .defaultValue = 1, .mayChange = 1}));
    // The value is global and would otherwise carry over from one test to the next.
    g_switchValue = 0;
  }
  static _SoundParam Dynamic(bool dynamic) {
    _SoundParam p = Param();
    p.pvObjectType = &g_type;
    // An arbitrary non-null game object. The callbacks here ignore it, so it is never followed.
    p.pvGameObject = reinterpret_cast<void*>(0x1234);
    if (dynamic) p.ulFlags |= SND_C_PARAM_DYNAMIC;
    return p;
  }
};

TEST_F(SwitchTest, TheValueChoosesTheFirstMatchingChildOrTheDefault) {
  LoadSilences();
  struct Case {
    int32_t value;
    uint32_t element;
  } cases[] = {{1, 0}, {2, 1}, {3, 0}};  // two elements of value 2: the first; 3 maps to none: the default
  for (const Case& c : cases) {
    g_switchValue = c.value;
    void* sw = Play(kContainer, Dynamic(false));
    ASSERT_NE(sw, SND_C_NO_HANDLE) << c.value;
    EXPECT_EQ(Playing(sw), std::vector<uint32_t>{c.element}) << c.value;
    // Playing leaves out only the switch given to it, so a switch still running from the last case
    // would turn up in the next one's list.
    SND_fn_vStopSnd(sw);
  }
  // Without a default an unmapped value refuses the play.
  Load(kContainer + 1, soundtool::SwitchResource({.elements = {{kFirst, 1}}, .switchId = 77}));
  g_switchValue = 3;
  EXPECT_EQ(Play(kContainer + 1, Dynamic(false)), SND_C_NO_HANDLE);
  EXPECT_TRUE(Playing(nullptr).empty());
}

// Samples are needed here, since a silence would end after one block. No child runs for more than
// two blocks before a restart, far below its 4,096 frames, so a position that falls back can only
// come from a restart.
TEST_F(SwitchTest, ADynamicSwitchRestartsOnEveryChangeAndAStaticOneKeepsItsChild) {
  LoadSamples();
  g_switchValue = 1;
  void* dynamic = Play(kContainer, Dynamic(true));
  ASSERT_NE(dynamic, SND_C_NO_HANDLE);
  std::vector<uint32_t> heard;
  std::vector<bool> restarted;
  for (int32_t value : {1, 2, 2, 1, 3}) {
    // Moves the child off its start; at position 0 a restart could not be told from no restart.
    Pull(512);
    // Must be read before the parameters are set, because that call is where the switch changes
    // its child.
    const float before = SND_fn_fGetPosSnd(dynamic);
    g_switchValue = value;
    // The callback server marks the shared object dirty once per frame.
    CDynamicSingleton<Rulo::CallbackServer>::Instance()->NotifyCallbackObjects();
    _SoundParam p = Dynamic(true);
    ASSERT_TRUE(SND_fn_bSetParamSnd(dynamic, &p, RULOFXCHAININFO())) << value;
    const std::vector<uint32_t> now = Playing(dynamic);
    ASSERT_EQ(now.size(), 1u);
    heard.push_back(now[0]);
    // A child started now is back near its start.
    restarted.push_back(SND_fn_fGetPosSnd(dynamic) < before);
  }
  // 1, 2, 2, 1, then 3: the default's child again, restarted as well.
  EXPECT_EQ(heard, (std::vector<uint32_t>{0, 1, 1, 0, 0}));
  EXPECT_EQ(restarted, (std::vector<bool>{false, true, false, true, true}));
  SND_fn_vStopSnd(dynamic);

  // The same change and notification without the dynamic flag: the child chosen at the start
  // stays, although the value now maps to element 1.
  g_switchValue = 1;
  void* fixed = Play(kContainer, Dynamic(false));
  g_switchValue = 2;
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->NotifyCallbackObjects();
  _SoundParam p = Dynamic(false);
  ASSERT_TRUE(SND_fn_bSetParamSnd(fixed, &p, RULOFXCHAININFO()));
  EXPECT_EQ(Playing(fixed), std::vector<uint32_t>{0});
  SND_fn_vStopSnd(fixed);
}

TEST_F(SwitchTest, AnEndedChildEndsTheSwitchAtAPlayingTest) {
  LoadSilences();
  g_switchValue = 1;
  void* sw = Play(kContainer, Dynamic(true));
  // Two blocks, one more than the silence lasts, so the child is over before the switch is asked.
  Pull(1024);
  EXPECT_FALSE(SND_fn_bTestIsPlayingSnd(sw, CWaveMarkerParams()));
  EXPECT_TRUE(Playing(nullptr).empty());
  // A type without a switch function refuses the play.
  _SoundParam other = Dynamic(true);
  // An address that was never registered. Its value does not matter and is never read.
  int otherType;
  other.pvObjectType = &otherType;
  EXPECT_EQ(Play(kContainer, other), SND_C_NO_HANDLE);
}

// ---- Multilayer -------------------------------------------------------------------------------------

float g_parameter[4];
int32_t g_flag[4];
// The mask keeps the index within the four entries, so parameter id 2 reads g_parameter[2]. The
// object and type are ignored.
float Parameter(void*, void*, uint32_t id) { return g_parameter[id & 3]; }
int32_t Flag(void*, void*, uint32_t id) { return g_flag[id & 3]; }

// Registers a parameter and a flag function under g_type and loads the samples for the layers.
// Parameters start at 0 and flags at 1, so a layer with a plain flag is on unless a test clears
// it.
class MultiLayerTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    ML_SetCallbacks(&g_type, Parameter, Flag);
    LoadSamples();
    for (float& p : g_parameter) p = 0.0f;
    for (int32_t& f : g_flag) f = 1;
  }
  static _SoundParam Typed(bool dynamic = true) {
    _SoundParam p = Param();
    p.pvObjectType = &g_type;
    p.pvGameObject = reinterpret_cast<void*>(0x99);
    if (dynamic) p.ulFlags |= SND_C_PARAM_DYNAMIC;
    return p;
  }
  // What the sample gets when played plainly with these volume and pitch.
  _PrivateSoundParam Plain(int32_t volume, int32_t pitch) {
    // Serves as a yardstick: comparing with a plain play saves the tests from repeating the play
    // layer's own conversions. Element 4 is in no layer, so the lookup cannot hit a layer's voice.
    // The parameters must be read before the stop frees the slot. Param takes the pitch first, the
    // reverse of this method.
    void* voice = Play(kFirst + 4, Param(pitch, volume));
    const _PrivateSoundParam priv = PrivateOf(4);
    SND_fn_vStopSnd(voice);
    return priv;
  }
};

TEST_F(MultiLayerTest, GraphsMapTheGamesParameterToVolumeAndPitch) {
  using G = soundtool::MultiLayerGraphDesc;
  // A graph gives its effect (0 volume in dB, 1 pitch as a factor), the parameter id, then points
  // of parameter and value. Between points it is linear: 0.5 on the first graph gives -10 dB.
  // Outside them the end value holds, so 2.0 gives 0 dB and -1.0 gives -20.
  Load(kContainer, soundtool::MultiLayerResource(
                       {.layers = {{kFirst, soundtool::kNullId, 0, {G{0, 1, {{0.0f, -20.0f}, {1.0f, 0.0f}}}}},
                                   {kFirst + 1, soundtool::kNullId, 0, {G{1, 2, {{0.0f, 1.0f}, {10.0f, 2.0f}}}}},
                                   {kFirst + 2, soundtool::kNullId, 0,
                                    {G{0, 1, {{0.0f, -20.0f}, {1.0f, 0.0f}}}, G{0, 2, {{0.0f, -6.0f}, {10.0f, -6.0f}}},
                                     G{1, 2, {{0.0f, 2.0f}, {10.0f, 2.0f}}}, G{1, 2, {{0.0f, 0.5f}, {10.0f, 0.5f}}}}}}}));
  struct Case {
    float volumeParameter;
    float volume;  // dB, layer 0
  } cases[] = {{0.5f, -10.0f}, {2.0f, 0.0f}, {-1.0f, -20.0f}};
  // Halfway along layer 1's pitch graph from 1.0 to 2.0: a pitch of 1.5, or 0x18000. Layer 2's
  // pitch graphs are flat, and 2.0 * 0.5 brings it back to 1.0.
  g_parameter[2] = 5.0f;
  for (const Case& c : cases) {
    g_parameter[1] = c.volumeParameter;
    void* ml = Play(kContainer, Typed());
    ASSERT_NE(ml, SND_C_NO_HANDLE) << c.volumeParameter;
    // All three are read while the multilayer plays; after the stop the elements have no slot to
    // be found in.
    const _PrivateSoundParam layer0 = PrivateOf(0), layer1 = PrivateOf(1), layer2 = PrivateOf(2);
    SND_fn_vStopSnd(ml);
    EXPECT_EQ(layer0.rVol, Plain(static_cast<int32_t>(c.volume * 65536.0f), 0x10000).rVol) << c.volumeParameter;
    EXPECT_EQ(layer1.rPitch, Plain(0, 0x18000).rPitch);
    // Two volume graphs add, two pitch graphs multiply.
    EXPECT_EQ(layer2.rVol, Plain(static_cast<int32_t>((c.volume - 6.0f) * 65536.0f), 0x10000).rVol);
    EXPECT_EQ(layer2.rPitch, Plain(0, 0x10000).rPitch);
  }
  // One layer's position is its child's; several report -5 once any has advanced.
  void* ml = Play(kContainer, Typed());
  // Half of the samples' 4,096 frames, so every layer has advanced and none has ended.
  Pull(2048);
  EXPECT_EQ(SND_fn_fGetPosSnd(ml), -5.0f);
  SND_fn_vStopSnd(ml);
  EXPECT_TRUE(Playing(nullptr).empty());
}

TEST_F(MultiLayerTest, AnInactiveLayerSitsAtTheFloorAndComesBackWithoutRestarting) {
  using G = soundtool::MultiLayerGraphDesc;
  Load(kContainer, soundtool::MultiLayerResource(
                       {.layers = {{kFirst, 3, 0, {G{0, 1, {{0.0f, -4.0f}, {1.0f, -4.0f}}}}},
                                   {kFirst + 1, soundtool::kNullId, 1},  // inverted without flag: always off
                                   {kFirst + 2, 3, 1}}}));              // inverted: on while the flag is 0
  // With the flag at 0, layer 0 is off and layer 2, which is inverted, is on. Raising the flag
  // later swaps them, while layer 1 stays at the floor throughout.
  g_flag[3] = 0;
  void* ml = Play(kContainer, Typed());
  ASSERT_NE(ml, SND_C_NO_HANDLE);
  // The voice is noted while its layer is off. Finding the same one after the flag changes shows
  // that the layer kept playing at the floor and was not started anew.
  ManagerToolVoice* voice = ToolVoiceOf(0);
  EXPECT_EQ(PrivateOf(0).rVol, SND_C_PARAM_VOLUME_FLOOR);
  EXPECT_EQ(PrivateOf(1).rVol, SND_C_PARAM_VOLUME_FLOOR);
  EXPECT_EQ(PrivateOf(2).rVol, 0);
  g_flag[3] = 1;
  // As with the switch, the notification comes before the parameters are set, so that the new flag
  // value is fetched.
  CDynamicSingleton<Rulo::CallbackServer>::Instance()->NotifyCallbackObjects();
  _SoundParam p = Typed();
  ASSERT_TRUE(SND_fn_bSetParamSnd(ml, &p, RULOFXCHAININFO()));
  EXPECT_EQ(ToolVoiceOf(0), voice);
  EXPECT_EQ(PrivateOf(0).rVol, -4 * 65536);
  EXPECT_EQ(PrivateOf(2).rVol, SND_C_PARAM_VOLUME_FLOOR);
  SND_fn_vStopSnd(ml);
}

// A multilayer of one layer lasts as long as that layer's resource, through nested multilayers; with more
// layers, or a cycle in the data, it has no length.
TEST_F(MultiLayerTest, OneLayerLastsAsLongAsItsChildAtAnyDepth) {
  Load(kContainer, soundtool::MultiLayerResource({.layers = {{kFirst}}}));
  Load(kContainer + 1, soundtool::MultiLayerResource({.layers = {{kContainer}}}));
  Load(kContainer + 2, soundtool::MultiLayerResource({.layers = {{kFirst}, {kFirst + 1}}}));
  // This layer names its own multilayer as its child. Asking for the length must come back with -1
  // instead of descending for ever.
  Load(kContainer + 3, soundtool::MultiLayerResource({.layers = {{kContainer + 3}}}));
  // The samples hold 4096 frames at 32 kHz.
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(Ref(kContainer)), 4096.0f / 32000.0f);
  EXPECT_FLOAT_EQ(SND_fn_fGetLengthSnd(Ref(kContainer + 1)), 4096.0f / 32000.0f);
  EXPECT_EQ(SND_fn_fGetLengthSnd(Ref(kContainer + 2)), -1.0f);
  EXPECT_EQ(SND_fn_fGetLengthSnd(Ref(kContainer + 3)), -1.0f);
}

TEST_F(MultiLayerTest, ALayerThatCannotBeComputedRefusesThePlay) {
  using G = soundtool::MultiLayerGraphDesc;
  struct Case {
    const char* what;
    soundtool::MultiLayerDesc desc;
  } cases[] = {
      {"above a one-point graph", {.layers = {{kFirst, soundtool::kNullId, 0, {G{0, 1, {{0.0f, -3.0f}}}}}}}},
      {"an unknown effect", {.layers = {{kFirst, soundtool::kNullId, 0, {G{7, 1, {{0.0f, 1.0f}, {1.0f, 1.0f}}}}}}}},
      {"no layer", {}},
      {"a child that cannot play", {.layers = {{kFirst}, {0x20000299}}}},
  };
  // Has to lie above 0.0, the only point of the first case's graph. That graph has no second point
  // to reach towards, so no volume can be computed.
  g_parameter[1] = 0.5f;
  uint32_t id = kContainer;
  for (const Case& c : cases) {
    Load(++id, soundtool::MultiLayerResource(c.desc));
    EXPECT_EQ(Play(id, Typed()), SND_C_NO_HANDLE) << c.what;
    // Matters most in the last case: its first layer can play, so refusing the whole must not
    // leave that child running.
    EXPECT_TRUE(Playing(nullptr).empty()) << c.what;
  }
  // A graph without points leaves the layer as it is.
  Load(++id, soundtool::MultiLayerResource({.layers = {{kFirst, soundtool::kNullId, 0, {G{0, 1, {}}}}}}));
  void* ml = Play(id, Typed());
  ASSERT_NE(ml, SND_C_NO_HANDLE);
  // The empty graph adds nothing, so the requested 0 dB arrives unchanged, unlike the one-point
  // graph above, which refuses the play.
  EXPECT_EQ(PrivateOf(0).rVol, 0);
  SND_fn_vStopSnd(ml);
}

}  // namespace
}  // namespace play_test
