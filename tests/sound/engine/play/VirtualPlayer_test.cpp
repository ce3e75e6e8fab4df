// The virtual player over a fake voice table: budgets, ranking by priority, loudness and age, the
// quiet drop, virtualisation and restoring, stamps rebased, and the module table's guard.
#include "tests/sound/engine/play/play_fixture.h"

#include "sound/engine/play/VirtualPlayer.h"
#include "sound/engine/play/sndmic.h"

namespace play_test {
namespace {

// A voice as the fake table sees it.
struct FakeVoice {
  // The answer to Virtualisable: a voice that does not loop cannot wait silently and is killed
  // when it loses its place.
  bool loops = true;
  bool startFails = false;
  bool playing = false;
  uint32_t module = 0;
  // Counts calls to Audible, so a voice that was restored shows 2.
  int32_t starts = 0;
  int32_t kills = 0;
  int32_t virtualised = 0;
};

int32_t Audible(void* h, _SoundParam*, const RULOFXCHAININFO&) {
  auto* v = static_cast<FakeVoice*>(h);
  ++v->starts;
  v->playing = !v->startFails;
  return v->playing ? 1 : 0;
}
// One table entry serves both ways of silencing a voice: a non-zero kill ends it for good, zero
// only moves it to virtual. The separate counters let a test tell which was asked for.
void Virtual(void* h, int32_t kill) {
  auto* v = static_cast<FakeVoice*>(h);
  v->playing = false;
  ++(kill != 0 ? v->kills : v->virtualised);
}
int32_t SetParam(void*, _SoundParam*, const RULOFXCHAININFO&) { return 1; }
void Nothing(void*) {}
// Differs from the 0 of a voice not yet started and the -1 of a virtual one, so 0.5 proves that
// the player asked the real voice.
float Pos(void*) { return 0.5f; }
int32_t Playing(void* h) { return static_cast<FakeVoice*>(h)->playing ? 1 : 0; }
int32_t Virtualisable(void* h) { return static_cast<FakeVoice*>(h)->loops ? 1 : 0; }
uint32_t Module(void* h) { return static_cast<FakeVoice*>(h)->module; }

class VirtualPlayerTest : public PlayTest {
 protected:
  void SetUp() override {
    PlayTest::SetUp();
    // Four is the budget the tests count against. A failed assertion here makes the framework skip
    // the test body, so tests can rely on a working player.
    ASSERT_EQ(player_.Init(table_, 4), 1);
  }
  void* Add(FakeVoice& v, int32_t priority, uint32_t need = 1, int32_t drop = 0, _SoundParam param = Param()) {
    // The address of the FakeVoice is the handle the table functions cast back, so the object has
    // to stay alive as long as the player may call them.
    return player_.Add(need, &v, 1, &param, priority, drop, RULOFXCHAININFO());
  }
  _SND_tdstVirtFunc table_{Audible, Virtual, SetParam, Nothing, Nothing, Pos, Playing, Virtualisable, Module};
  CVirtualPlayer player_;
};

TEST_F(VirtualPlayerTest, WithinBudgetEveryVoiceSoundsAfterTheUpdate) {
  FakeVoice v[4];
  void* h[4];
  for (int i = 0; i < 4; ++i) h[i] = Add(v[i], i);
  // Add only registers the voice; it is Synchro that decides who sounds and starts them.
  EXPECT_EQ(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_TO_START);
  EXPECT_EQ(player_.GetPos(h[0]), 0.0f);
  player_.Synchro();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CVirtualPlayer::StateOf(h[i]), SND_C_VIRTUAL_AUDIBLE) << i;
  EXPECT_EQ(player_.GetPos(h[0]), 0.5f);
  // A voice whose real voice ended is dead for the player and deleted by the test.
  v[2].playing = false;
  EXPECT_EQ(player_.TestIsPlaying(h[2]), 0);
  // The query above already took the ended voice off the count, 4 - 1 = 3, without a Remove or
  // another Synchro.
  EXPECT_EQ(player_.GetNbVoices(), 3u);
}

TEST_F(VirtualPlayerTest, TheLeastImportantVoicesGiveWayAndComeBack) {
  FakeVoice v[6];
  void* h[6];
  v[0].loops = false;  // cannot wait virtual: it is killed
  // Priorities 10 to 15 compete for four places: 12 to 15 sound, 11 waits as virtual and 10 is
  // killed.
  for (int i = 0; i < 6; ++i) h[i] = Add(v[i], 10 + i);
  player_.Synchro();
  EXPECT_EQ(v[0].kills, 1);
  EXPECT_EQ(player_.TestIsPlaying(h[0]), 0);
  EXPECT_EQ(CVirtualPlayer::StateOf(h[1]), SND_C_VIRTUAL_VIRTUAL);
  // A virtual voice still counts as playing for its owner, unlike the killed one.
  EXPECT_EQ(player_.TestIsPlaying(h[1]), 1);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(CVirtualPlayer::StateOf(h[i]), SND_C_VIRTUAL_AUDIBLE) << i;
  // A more important voice arrives: the weakest audible one is moved to virtual, without kill.
  FakeVoice top;
  void* t = Add(top, 50);
  player_.Synchro();
  EXPECT_EQ(CVirtualPlayer::StateOf(t), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_EQ(CVirtualPlayer::StateOf(h[2]), SND_C_VIRTUAL_VIRTUAL);
  EXPECT_EQ(v[2].virtualised, 1);
  EXPECT_EQ(player_.TestIsPlaying(h[2]), 1);
  EXPECT_EQ(player_.GetPos(h[2]), -1.0f);
  // Room again: the most important waiting voice is restored first.
  player_.Remove(t);
  // Two of the four places are now free, enough for both waiting voices, h[2] and h[1].
  player_.Remove(h[5]);
  player_.Synchro();
  EXPECT_EQ(CVirtualPlayer::StateOf(h[2]), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_EQ(CVirtualPlayer::StateOf(h[1]), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_EQ(v[2].starts, 2);
}

TEST_F(VirtualPlayerTest, TiesGoToTheMostRecentVoiceAndANeedOfZeroIsNeverRefused) {
  FakeVoice v[5];
  void* h[5];
  for (int i = 0; i < 5; ++i) h[i] = Add(v[i], 7);
  FakeVoice free;
  // With a need of 0 it uses none of the budget, so it sounds as a fifth voice despite the lowest
  // priority.
  void* f = Add(free, -100, 0);
  player_.Synchro();
  // With equal priorities the oldest of the five gives way.
  EXPECT_EQ(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_VIRTUAL);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(CVirtualPlayer::StateOf(h[i]), SND_C_VIRTUAL_AUDIBLE) << i;
  EXPECT_EQ(CVirtualPlayer::StateOf(f), SND_C_VIRTUAL_AUDIBLE);
}

TEST_F(VirtualPlayerTest, AQuietVoiceGivesUpItsPlaceAtMinus48dB) {
  // A flat rolloff curve at the loudness under test, heard through a listener.
  struct Case {
    float dB;
    int32_t drop;
    int32_t state;
  } cases[] = {{-47.99f, 1, SND_C_VIRTUAL_AUDIBLE},
               {-48.0f, 1, SND_C_VIRTUAL_VIRTUAL},
               {-48.0f, 0, SND_C_VIRTUAL_AUDIBLE}};
  _MicroParam micro{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  void* listener = SND_fn_hCreateMicroSxdMic(&micro);
  ASSERT_NE(listener, nullptr);
  uint32_t id = 0x60000100;
  for (const Case& c : cases) {
    // Both ends of the curve have the same level, so the distance of 3 has no influence on the
    // loudness.
    const Bytes curve = soundtool::RolloffObject({{0.0f, c.dB}, {100.0f, c.dB}});
    Load(++id, curve);
    _SoundParam p = Param();
    // Param() sets the flag for no position; it has to be cleared for the position and its rolloff
    // to count.
    p.ulFlags = 0;
    p.bLinkedToMicro = 1;
    p.stPos = {3.0f, 0.0f, 0.0f};
    p.ulRolloffId = id;
    FakeVoice v;
    void* h = Add(v, 1, 1, c.drop, p);
    player_.Synchro();
    // One voice under a budget of four is never short of room, so a virtual state can only come
    // from the quiet drop.
    EXPECT_EQ(CVirtualPlayer::StateOf(h), c.state) << c.dB << " drop " << c.drop;
    // Taken out before v goes out of scope, as the player would otherwise keep a handle to a dead
    // object.
    player_.Remove(h);
  }
  SND_fn_vDestroyMicroSxdMic(listener);
}

TEST_F(VirtualPlayerTest, APausedVirtualVoiceWaitsUntilResumed) {
  FakeVoice v[5];
  void* h[5];
  for (int i = 0; i < 5; ++i) h[i] = Add(v[i], i);
  player_.Synchro();
  ASSERT_EQ(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_VIRTUAL);
  player_.Pause(h[0]);
  player_.Remove(h[4]);
  // A place is free and h[0] is the only one waiting, so nothing but the pause keeps it virtual.
  player_.Synchro();
  EXPECT_EQ(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_VIRTUAL);
  player_.Resume(h[0]);
  player_.Synchro();
  EXPECT_EQ(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_AUDIBLE);
}

TEST_F(VirtualPlayerTest, StampsAreRebasedKeepingTheOrder) {
  player_.SetOrderStampCounterForTesting(0x10000000 - 2);
  FakeVoice v[6];
  void* h[6];
  h[0] = Add(v[0], 3);  // stamp 0x0FFFFFFE
  h[1] = Add(v[1], 3);  // 0x0FFFFFFF
  h[2] = Add(v[2], 3);  // rebased: the older ones keep their order, the new one is the youngest
  // The Add that met the limit of 0x10000000 set the counter back; it now stands one past
  // 0x08000000.
  EXPECT_EQ(player_.GetOrderStampCounter(), 0x08000001);
  for (int i = 3; i < 6; ++i) h[i] = Add(v[i], 1);
  player_.Synchro();
  // Budget 4: the three of priority 3 and the youngest of priority 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CVirtualPlayer::StateOf(h[i]), SND_C_VIRTUAL_AUDIBLE) << i;
  EXPECT_EQ(CVirtualPlayer::StateOf(h[5]), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_NE(CVirtualPlayer::StateOf(h[3]), SND_C_VIRTUAL_AUDIBLE);
}

TEST_F(VirtualPlayerTest, ModulesAreBudgetedAndTheirTableIsKeptWhileVoicesAreRegistered) {
  // Module 0 gets one voice and module 1 three.
  const _tdstHwModuleInfo modules[2] = {{1}, {3}};
  ASSERT_EQ(player_.SetHwModuleInfo(4, modules, 2), 1);
  FakeVoice v[3];
  v[0].module = 0;
  v[1].module = 0;
  v[2].module = 9;  // beyond the table: module 0
  void* h[3];
  for (int i = 0; i < 3; ++i) h[i] = Add(v[i], i);
  // Both voices of module 0 plus the one that named module 9.
  EXPECT_EQ(player_.GetModule(0)->ulDemand, 3u);
  // Refused because voices are registered; the check below shows that the old table, with 3 for
  // module 1, is still in use.
  EXPECT_EQ(player_.SetHwModuleInfo(8, modules, 1), 0);
  EXPECT_EQ(player_.GetModule(1)->ulBudget, 3u);
  player_.Synchro();
  // The total of four would take all three voices, but they share module 0 and its single place,
  // which goes to the highest priority.
  EXPECT_EQ(CVirtualPlayer::StateOf(h[2]), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_NE(CVirtualPlayer::StateOf(h[1]), SND_C_VIRTUAL_AUDIBLE);
  EXPECT_NE(CVirtualPlayer::StateOf(h[0]), SND_C_VIRTUAL_AUDIBLE);
}

TEST_F(VirtualPlayerTest, ATableWithoutARequiredFunctionIsRefused) {
  // A copy with a single entry removed, so the refusal can only be due to that entry.
  _SND_tdstVirtFunc missing = table_;
  missing.pfnIsVirtualisable = nullptr;
  CVirtualPlayer other;
  EXPECT_EQ(other.Init(missing, 4), 0);
  FakeVoice v;
  const _SoundParam p = Param();
  // After a refused Init the player takes no voices: Add gives the empty handle.
  EXPECT_EQ(other.Add(1, &v, 1, &p, 0, 0, RULOFXCHAININFO()), SND_C_VIRTUAL_NONE);
}

}  // namespace
}  // namespace play_test
