/*
 * Plays small event tracks built in memory and checks where the player leaves them: the current
 * event, the time spent in it, the flags and the part of the step left over. Most tests fill a
 * Track, set its starting parameters and call PlayOne, which runs a single-track list through
 * EVE_b_RunAllTracks; tests with several tracks set up the list, the data and the engine's current
 * pointers themselves. Fired events reach the tests through an observer that notes their indices
 * in a global list, for one watched track at a time. The fixture resets the engine's globals
 * around each test, so a test sets just what it needs.
 */
#include "engine/anim/EVEplay.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/WORstruct.h"
#include "tests/engine/anim/event_fixture.h"

namespace {

using event_test::Object;
using event_test::PlayerTest;
using event_test::Track;

// Indices of the watched track's events in firing order, with repeats kept, so a test can check
// order and count in one comparison.
std::vector<int> g_fired;
const EVE_tdst_Track_* g_firedTrack = nullptr;
// Turns the event's address into its index by subtracting the start of the watched track's array.
// This works for copies of the track record too, since they point at the same events.
void Record(const EVE_tdst_Event_* e) {
  // Events outside the watched array are dropped, so other tracks in the same pass don't disturb
  // the list. With no track watched, nothing is recorded.
  if (g_firedTrack == nullptr || e < g_firedTrack->pst_AllEvents ||
      e >= g_firedTrack->pst_AllEvents + g_firedTrack->uw_NumEvents)
    return;
  g_fired.push_back(static_cast<int>(e - g_firedTrack->pst_AllEvents));
}

class EventWalk : public PlayerTest {
 protected:
  // The globals outlive a test, and g_firedTrack may still point at a Track from the previous
  // test's stack, so both are cleared before the observer is installed. PlayerTest::TearDown takes
  // the observer out again.
  void SetUp() override {
    PlayerTest::SetUp();
    g_fired.clear();
    g_firedTrack = nullptr;
    EVE_SetFireObserverForTesting(&Record);
  }
  // Keeps a pointer, so the track must outlive the passes that are watched.
  void Watch(const Track& t) { g_firedTrack = &t.track; }
};

// Event durations are counted in sixtieths of a second, so Event(10, ...) lasts 10 * kFrame.
constexpr float kFrame = 1.0f / 60.0f;

// The step of 4 frames starts at the end of event 0, uses 3 frames on events 1 to 3 and ends 1
// frame into event 4. Interpolation keys fire for event 4 alone, while script events fire for all
// five. Event 0 is among them although it is marked as played, because it lacks the play-once
// flag.
TEST_F(EventWalk, AStepFiresKeysOnlyWhereItEndsAndEveryScriptEventItCrosses) {
  struct Case {
    uint16_t type;
    std::vector<int> fired;
  };
  const Case cases[] = {{EVE_C_EventFlag_InterpolationKey, {4}},
                        {EVE_C_EventFlag_AIFunction, {0, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    Track t;
    t.Event(10, c.type).Event(1, c.type).Event(1, c.type).Event(1, c.type).Event(10, c.type).Finish();
    Watch(t);
    t.params = {10 * kFrame, 0, EVE_C_Params_Running | EVE_C_Params_EventPlayed};  // at the end of event 0
    g_fired.clear();
    PlayOne(t, nullptr, 4 * kFrame);
    EXPECT_EQ(g_fired, c.fired) << "type " << c.type;
    EXPECT_EQ(t.params.uw_CurrentEvent, 4);
    EXPECT_NEAR(t.params.f_Time, kFrame, 1e-6f);
  }
}

TEST_F(EventWalk, LoopsHoldsAndEndsOfTracks) {
  struct Case {
    const char* what;
    uint16_t flags;
    uint16_t start;
    float time, step;
    uint16_t event;
    float endTime, remaining;
    bool running;
  };
  // All three events last 10 frames, about 0.1667 s. The loop case reaches 0.3 s in event 2 and
  // carries 0.1333 s into event 0. The plain track uses 0.3333 s of its 1 s step on events 1 and 2
  // and returns 0.6667 s. The last case goes 0.05 s below zero and lands that far before the end
  // of event 2.
  const float len = 10 * kFrame;
  const Case cases[] = {
      {"a loop wraps to event 0", EVE_C_Track_Loop, 2, 0.1f, 0.2f, 0, 0.3f - len, 0.0f, true},
      {"a hold stops at its end", EVE_C_Track_Hold, 2, 0.1f, 0.2f, 2, len, 0.3f - len, false},
      {"a plain track stops at its end", 0, 1, 0.0f, 1.0f, 2, len, 1.0f - 2 * len, false},
      {"backward from the first event keeps the step", 0, 0, 0.0f, -0.25f, 0, 0.0f, -0.25f, true},
      {"a loop plays backward into its last event", EVE_C_Track_Loop, 0, 0.05f, -0.1f, 2, len - 0.05f, 0.0f,
       true},
  };
  for (const Case& c : cases) {
    Track t;
    t.Event(10, 0).Event(10, 0).Event(10, 0).Finish(c.flags);
    t.params = {c.time, c.start, EVE_C_Params_Running};
    // A value no case expects, so a pass that left the output unwritten would fail, even where the
    // expected remainder is 0.
    float remaining = 99.0f;
    EXPECT_EQ(PlayOne(t, nullptr, c.step, &remaining), 0) << c.what;
    EXPECT_EQ(t.params.uw_CurrentEvent, c.event) << c.what;
    EXPECT_NEAR(t.params.f_Time, c.endTime, 1e-5f) << c.what;
    EXPECT_NEAR(remaining, c.remaining, 1e-5f) << c.what;
    EXPECT_EQ((t.params.uw_Flags & EVE_C_Params_Running) != 0, c.running) << c.what;
  }
}

// The event has no play-once flag and would fire again on a second pass; the unchanged list
// therefore shows that the cleared running flag keeps the track out.
TEST_F(EventWalk, AStoppedTrackIsSkippedByTheNextPass) {
  Track t;
  t.Event(10, EVE_C_EventFlag_AIFunction).Finish(EVE_C_Track_Hold);
  Watch(t);
  PlayOne(t, nullptr, 1.0f);
  EXPECT_EQ(g_fired, std::vector<int>{0});
  EXPECT_EQ(t.params.uw_Flags & EVE_C_Params_Running, 0);
  PlayOne(t, nullptr, 1.0f);
  EXPECT_EQ(g_fired, std::vector<int>{0});
}

// The label sits in the top four bits of the flags, so 0x3000 is label 3. Events 0, 1 and 2 all
// have those bits set, but a search for label 3 must pass over the morph key and the jump itself
// and settle on event 1.
TEST_F(EventWalk, JumpsGoToTheFirstEventCarryingTheLabelWithinTheStep) {
  Track t;
  t.Event(10, EVE_C_EventFlag_MorphKey | 0x3000)  // a morph key is no label
      .Event(10, 0x3000)
      .Event(1, EVE_C_EventFlag_GotoLabel | 0x3000)
      .Event(1, EVE_C_EventFlag_GotoLabel | 0x5000)  // no event carries label 5
      .Event(10, 0)
      .Finish();
  // The jump event first uses up its own frame, then the other half frame of the step is played in
  // event 1.
  t.params = {0.0f, 2, EVE_C_Params_Running};
  PlayOne(t, nullptr, 1.5f * kFrame);
  EXPECT_EQ(t.params.uw_CurrentEvent, 1);
  EXPECT_NEAR(t.params.f_Time, 0.5f * kFrame, 1e-6f);

  t.params = {0.0f, 3, EVE_C_Params_Running};
  PlayOne(t, nullptr, 2 * kFrame);
  EXPECT_EQ(t.params.uw_CurrentEvent, 4) << "a jump to a missing label does nothing";
  EXPECT_NEAR(t.params.f_Time, kFrame, 1e-6f);
}

TEST_F(EventWalk, FireOnceEventsFireOncePerStayAndOthersOnEveryPass) {
  Track t;
  // Three passes of 0.25 s add up to 0.75 s, less than the 1 s either event lasts, so the walk
  // stays inside one event and the count depends on the play-once flag alone.
  t.Event(60, EVE_C_EventFlag_AIFunction | EVE_C_EventFlag_PlayOnce)
      .Event(60, EVE_C_EventFlag_AIFunction)
      .Finish();
  Watch(t);
  for (int i = 0; i < 3; ++i) PlayOne(t, nullptr, 0.25f);
  EXPECT_EQ(g_fired, std::vector<int>{0});
  // Moves straight to event 1 and drops the played mark, while g_fired keeps its first entry.
  t.params = {0.0f, 1, EVE_C_Params_Running};
  for (int i = 0; i < 3; ++i) PlayOne(t, nullptr, 0.25f);
  EXPECT_EQ(g_fired, (std::vector<int>{0, 1, 1, 1}));
}

// Zero-length events used up no time: these walks never ended.
TEST_F(EventWalk, WalksWithoutProgressEnd) {
  // A lap of this loop takes no time, so the step can't shrink. The walk has to give up and hand
  // the whole 0.5 s back.
  Track loop;
  loop.Event(0, 0).Event(0, 0).Finish(EVE_C_Track_Loop);
  float remaining = 0.0f;
  PlayOne(loop, nullptr, 0.5f, &remaining);
  EXPECT_FLOAT_EQ(remaining, 0.5f);

  // Here the cycle is made by a jump instead of a loop: event 1 goes to label 2 on event 0, which
  // leads to event 1 again, all in zero time.
  Track jump;
  jump.Event(0, 0x2000).Event(0, EVE_C_EventFlag_GotoLabel | 0x2000).Finish();
  jump.params = {0.0f, 1, EVE_C_Params_Running};
  PlayOne(jump, nullptr, 0.5f, &remaining);
  EXPECT_FLOAT_EQ(remaining, 0.5f);

  // A set-all-times event that sends the track back before itself restarts the pass, which reaches it
  // again within the same step.
  Track all;
  // The step of 30 frames passes the 10 frames of event 0 and reaches the zero-length event 1. The
  // walk ends at the label's position with no time played from there.
  all.Event(10, 0x1000).Event(0, EVE_C_EventFlag_SetTimeToLabel | 0x1000).Finish();
  PlayOne(all, nullptr, 0.5f);
  EXPECT_EQ(all.params.uw_CurrentEvent, 0);
  EXPECT_EQ(all.params.f_Time, 0.0f);
}

TEST_F(EventWalk, SetAllTimesMovesEveryTrackToTheLabelsTime) {
  Track a, b;
  // Event 2 lasts a whole frame and the step is a quarter of one, so the times are set when the
  // event is entered, not when it ends. This differs from a goto event, which takes its duration
  // first.
  a.Event(30, 0).Event(30, 0x4000).Event(1, EVE_C_EventFlag_SetTimeToLabel | 0x4000).Event(30, 0).Finish();
  b.Event(20, 0).Event(20, 0).Event(20, 0).Finish();
  a.params = {0.0f, 2, EVE_C_Params_Running};
  b.params = {0.0f, 2, EVE_C_Params_Running | EVE_C_Params_EventPlayed};
  // The list needs its tracks and parameters in contiguous arrays, so these are copies. The
  // results are in params, while a.params and b.params keep their starting values.
  EVE_tdst_Track_ tracks[2] = {a.track, b.track};
  EVE_tdst_Params_ params[2] = {a.params, b.params};
  list_ = {tracks, 2, 0, 1};
  data_ = {&list_, params, 2};
  EVE_gpst_CurrentData = &data_;
  EVE_gpst_CurrentListTracks = &list_;
  SetStep(0.25f * kFrame);
  EVE_b_RunAllTracks(&data_, nullptr);
  // Label 4 is at 0.5 s: track a restarts at its label and runs on; track b moves to event 1 with 10
  // sixtieths spent, unplayed, and then runs the step.
  EXPECT_EQ(params[0].uw_CurrentEvent, 1);
  EXPECT_NEAR(params[0].f_Time, 0.25f * kFrame, 1e-6f);
  EXPECT_EQ(params[1].uw_CurrentEvent, 1);
  EXPECT_NEAR(params[1].f_Time, 10.25f * kFrame, 1e-6f);
}

TEST_F(EventWalk, SearchesForTimesAndLabels) {
  Track t;
  t.Event(10, 0).Event(10, 0x2000).Event(10, EVE_C_EventFlag_GotoLabel | 0x3000).Event(10, 0x3000).Finish();
  struct Case {
    float time;
    int32_t event;
    float left;
  };
  const Case cases[] = {
      {25 * kFrame, 2, 5 * kFrame},
      {30 * kFrame - 0.5f * kFrame, 3, 0.0f},           // within 1/60 s of the end of event 2
      {40 * kFrame - 0.5f * kFrame, 3, 9.5f * kFrame},  // the last event keeps its time
      {2.0f, 3, 10 * kFrame},
  };
  for (const Case& c : cases) {
    // The search replaces the time it is given with the time inside the found event, so it works
    // on a copy and the case stays intact for the messages.
    float time = c.time;
    EXPECT_EQ(EVE_i_SearchTime(&t.track, &time), c.event) << c.time;
    EXPECT_NEAR(time, c.left, 1e-5f) << c.time;
  }
  float at = -1.0f;
  // Event 2 comes first and has label 3 in its bits, but it is a goto. The search returns event 3,
  // which starts after 30 frames.
  EXPECT_EQ(EVE_i_SearchLabel(&t.track, 3, &at), 3) << "a jump carries no label";
  EXPECT_NEAR(at, 30 * kFrame, 1e-5f);
  EXPECT_EQ(EVE_i_SearchLabel(&t.track, 7, &at), -1);
  Track empty;
  empty.Finish();
  float time = 1.0f;
  EXPECT_EQ(EVE_i_SearchTime(&empty.track, &time), -1);
}

TEST_F(EventWalk, TrackTimesAreSetReadAndEnded) {
  Track t;
  t.Event(30, 0).Event(30, 0).Event(60, 0).Finish();
  // The list points at the track itself here, so the flags changed further down are seen by
  // EVE_ReinitData.
  list_ = {&t.track, 1, 0, 1};
  data_ = {&list_, &t.params, 1};
  // The first two events take 0.5 s each, so 1.25 s falls 0.25 s into event 2. The total is 30 +
  // 30 + 60 frames, or 2 s.
  EVE_SetTracksTime(&data_, 1.25f);
  EXPECT_EQ(t.params.uw_CurrentEvent, 2);
  EXPECT_NEAR(t.params.f_Time, 0.25f, 1e-6f);
  float current = 0.0f, total = 0.0f;
  EVE_GetTracksTime(&data_, 0, &current, &total);
  EXPECT_NEAR(current, 1.25f, 1e-6f);
  EXPECT_NEAR(total, 2.0f, 1e-6f);
  EXPECT_EQ(EVE_GetTrackNumFrames(&list_, 0), 120);
  // Unlike EVE_i_SearchTime, which gives the last event's full length for a time past the end,
  // this leaves the track at that event's start.
  EVE_SetTracksTime(&data_, 5.0f);
  EXPECT_EQ(t.params.uw_CurrentEvent, 2) << "past the end: the last event at time 0";
  EXPECT_EQ(t.params.f_Time, 0.0f);
  EVE_SetEndOfTracks(&data_);
  EXPECT_NEAR(t.params.f_Time, 1.0f, 1e-6f);
  // The list has one track, so index 1 is out of range; the 1.25 read earlier must be overwritten
  // with 0.
  EVE_GetTracksTime(&data_, 1, &current, &total);
  EXPECT_EQ(current, 0.0f) << "no such track";

  t.track.uw_Flags = EVE_C_Track_RunningInit;
  // Reinitialising must drop the pause and played flags and set the running flag, which is missing
  // here but asked for by the track's RunningInit.
  t.params.uw_Flags = EVE_C_Params_Pause | EVE_C_Params_EventPlayed;
  EVE_ReinitData(&data_);
  EXPECT_EQ(t.params.uw_Flags, EVE_C_Params_Running);
  EXPECT_EQ(t.params.uw_CurrentEvent, 0);
}

TEST_F(EventWalk, RatiosOfTheCurrentEvent) {
  Track t;
  t.Event(60, EVE_C_EventFlag_AIFunction).Finish();
  // EVE_RunOneTrack is called directly instead of through a whole pass, so the test sets the
  // current parameters itself.
  EVE_gpst_CurrentParam = &t.params;
  SetStep(0.25f);
  EVE_RunOneTrack(&t.track, &t.params, 0, nullptr);
  EXPECT_FLOAT_EQ(EVE_f_GetCurrentRatio(), 0.25f);
  EXPECT_FLOAT_EQ(EVE_f_GetCurrentEventRatio(), 0.25f);
  EVE_tdst_Event_ zero{0, EVE_C_EventFlag_AIFunction, 0};
  // A duration of 0 must give 0 instead of a division by zero. The pointer is to a local, and is
  // set to null below before that local goes away.
  EVE_gpst_CurrentEvent = &zero;
  EXPECT_EQ(EVE_f_GetCurrentRatio(), 0.0f) << "an event without duration has no share";
  EXPECT_EQ(EVE_f_GetCurrentEventRatio(), 0.0f);
  EVE_gpst_CurrentEvent = nullptr;
  EXPECT_EQ(EVE_f_GetCurrentRatio(), 1.0f);
}

TEST_F(EventWalk, TheOwnersAnimationStopsAtTheEndOfItsLastKey) {
  Object owner;
  owner->ul_IdentityFlags |= OBJ_IdFlag_Anim;  // no part: keys drive the owner itself
  owner.ext.f_TimeFactor = 2.0f;
  Track t;
  t.Key(30, EVE_C_Key_Pos, {0, 0, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0}).Finish(EVE_C_Track_Loop);
  t.params = {0.25f, 1, EVE_C_Params_Running};
  float remaining = 0.0f;
  // The factor of 2 turns the step into 0.5 s. The key has 0.25 s to go, so 0.25 s of scaled time
  // is left, which is 0.125 s in the caller's time. The result of 1 reports the stop, and the
  // track doesn't wrap although it is flagged as a loop.
  EXPECT_EQ(PlayOne(t, owner.get(), 0.25f, &remaining), 1);
  EXPECT_EQ(t.params.uw_CurrentEvent, 1);
  EXPECT_NEAR(t.params.f_Time, 0.5f, 1e-6f);
  EXPECT_NEAR(remaining, 0.125f, 1e-6f) << "a quarter second of scaled step left, unscaled";
  EXPECT_FLOAT_EQ(time_->GetDT(), 0.25f) << "the pass puts the frame step back";
}

// Inside the mixer, once the owner's animation track stops at its end, the pass's looping script track
// stops at its end as well: the mixer starts the lap over with the step left over, and the track's first
// play-once key then fires once, not a second time on the same frame.
TEST_F(EventWalk, AScriptTrackWaitsForTheLapToStartOverWhenTheAnimationEnds) {
  // The play hooks hold a pointer to running_, so the change takes effect without installing them
  // again.
  running_ = 0;
  Object owner;
  owner->ul_IdentityFlags |= OBJ_IdFlag_Anim;
  Track bones, beats;
  bones.Key(30, EVE_C_Key_Pos, {0, 0, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0}).Finish(EVE_C_Track_Loop);
  beats.Event(30, EVE_C_EventFlag_AIFunction | EVE_C_EventFlag_PlayOnce)
      .Event(30, EVE_C_EventFlag_AIFunction | EVE_C_EventFlag_PlayOnce)
      .Finish(EVE_C_Track_Loop);
  EVE_tdst_Track_ tracks[2] = {bones.track, beats.track};
  // Both tracks stand halfway through event 1, 0.25 s before their end, and the step of 0.375 s
  // overshoots by 0.125 s. The played mark keeps event 1 from firing again, so g_fired shows event
  // 0 alone.
  EVE_tdst_Params_ params[2] = {{0.25f, 1, EVE_C_Params_Running | EVE_C_Params_EventPlayed},
                                {0.25f, 1, EVE_C_Params_Running | EVE_C_Params_EventPlayed}};
  list_ = {tracks, 2, 0, 1};
  data_ = {&list_, params, 2};
  EVE_gpst_OwnerGAO = owner.get();
  EVE_gpst_CurrentData = &data_;
  EVE_gpst_CurrentListTracks = &list_;
  g_firedTrack = &tracks[1];
  SetStep(0.375f);
  float remaining = 0.0f;
  EXPECT_EQ(EVE_b_RunAllTracks(&data_, &remaining), 1);
  EXPECT_NEAR(remaining, 0.125f, 1e-6f);
  EXPECT_TRUE(g_fired.empty()) << "the first key waits for the lap to start over";
  EXPECT_EQ(params[1].uw_CurrentEvent, 1);
  EXPECT_FLOAT_EQ(params[1].f_Time, 0.5f);
  // The script track waits at its end but still runs, unlike a hold track, which loses the flag
  // there.
  EXPECT_NE(params[1].uw_Flags & EVE_C_Params_Running, 0);

  // The lap starts over and plays what was left.
  params[0] = params[1] = {0.0f, 0, EVE_C_Params_Running};
  SetStep(remaining);
  EXPECT_EQ(EVE_b_RunAllTracks(&data_, nullptr), 0);
  EXPECT_EQ(g_fired, std::vector<int>{0});

  // In the world's pass nothing starts a lap over: the script track loops on its own.
  running_ = 1;
  g_fired.clear();
  // The same start and step as in the first pass, so the different outcome comes from running_
  // alone.
  params[0] = params[1] = {0.25f, 1, EVE_C_Params_Running | EVE_C_Params_EventPlayed};
  SetStep(0.375f);
  EVE_b_RunAllTracks(&data_, nullptr);
  EXPECT_EQ(g_fired, std::vector<int>{0});
  EXPECT_EQ(params[1].uw_CurrentEvent, 0);
}

TEST_F(EventWalk, BonesLevelOfDetailFromTheInViewByte) {
  const struct {
    uint8_t inView;
    int32_t lod;
  } cases[] = {{90, 13}, {100, 15}, {110, 15}, {10, 1}, {0, 1}};
  // The level is limited at both ends: 100 and 110 both give 15, and 10 and 0 both give 1.
  for (const auto& c : cases) {
    OBJ_tdst_GameObject_ o{};
    o.uc_InView = c.inView;
    // Without the cast the byte would be printed as a character.
    EXPECT_EQ(ANI_i_GetBonesLOD(&o), c.lod) << int(c.inView);
  }
}

// Inside the mixer a list of more than two tracks skips bone tracks above the owner's level of detail
// and puts them back at track 0's time when they play again.
TEST_F(EventWalk, BoneTracksAboveTheLevelOfDetailAreSkippedAndResynchronised) {
  running_ = 0;
  Object owner;
  event_test::Skeleton skeleton;
  Object bones[3];
  skeleton.Attach(owner, {&bones[0], &bones[1], &bones[2]});
  // Attach fills the info table but doesn't link it to the part, and it sets every bone's level to
  // 1. Bone 2 therefore gets its 9 after Attach; the other way round it would be overwritten.
  skeleton.part.pst_SkeletonInfo = &skeleton.info;
  skeleton.info.auc_BoneLOD[2] = 9;
  owner->ul_StatusAndControlFlags = OBJ_StFlag_Visible;
  owner->uc_InView = 40;  // level of detail 5
  Track t[3];
  for (int k = 0; k < 3; ++k) {
    t[k].Key(30, EVE_C_Key_Pos, {0, 0, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0});
    // The track's index is passed as its gizmo, which ties track k to bone k.
    t[k].Finish(EVE_C_Track_Loop, static_cast<uint16_t>(k));
  }
  EVE_tdst_Track_ tracks[3] = {t[0].track, t[1].track, t[2].track};
  EVE_tdst_Params_ params[3] = {t[0].params, t[1].params, t[2].params};
  list_ = {tracks, 3, 0, 1};
  data_ = {&list_, params, 3};
  EVE_gpst_OwnerGAO = owner.get();
  EVE_gpst_CurrentData = &data_;
  EVE_gpst_CurrentListTracks = &list_;
  // Tracks 0 and 1 go 0.25 s into event 1. Track 2 needs level 9, above the owner's 5, and stays
  // at event 0.
  SetStep(0.75f);
  EVE_b_RunAllTracks(&data_, nullptr);
  EXPECT_EQ(skeleton.part.uc_CurrentLOD, 5);
  EXPECT_EQ(tracks[2].GetLOD(), 9) << "the bone's level of detail is kept in the track";
  EXPECT_NE(params[2].uw_Flags & EVE_C_Params_SkippedByLOD, 0);
  EXPECT_EQ(params[2].uw_CurrentEvent, 0);
  EXPECT_EQ(params[0].uw_CurrentEvent, 1);

  owner->uc_InView = 110;
  // With a step of 0 no track moves by itself, so the new position of track 2 can come only from
  // track 0's time.
  SetStep(0.0f);
  EVE_b_RunAllTracks(&data_, nullptr);
  EXPECT_EQ(skeleton.part.uc_CurrentLOD, 15);
  EXPECT_EQ(params[2].uw_Flags & EVE_C_Params_SkippedByLOD, 0);
  EXPECT_EQ(params[2].uw_CurrentEvent, 1);
  EXPECT_NEAR(params[2].f_Time, 0.25f, 1e-6f);
  // A quarter second is half of the 30-frame key, which gives the midpoint between the key values
  // 0 and 1.
  EXPECT_FLOAT_EQ(bones[2].m[0].T.x, 0.5f) << "and plays there";
}

TEST_F(EventWalk, TheWorldPassRunsTheObjectsThatMayRunAtTheirOwnPace) {
  WOR_tdst_World_ world{};
  TAB_PFtable_Init(&world.st_EOT.st_Events, 4, 0.0f);
  Object objects[3];
  Track t[3];
  EVE_tdst_ListTracks_ lists[3];
  EVE_tdst_Data_ data[3];
  for (int i = 0; i < 3; ++i) {
    // Half a second is half of the first key, so the object is halfway from 0 to 2, at x = 1. With
    // a time factor of 0.5 it gets a quarter of the way, to 0.5.
    t[i].Key(60, EVE_C_Key_Pos, {0, 0, 0}).Key(60, EVE_C_Key_Pos, {2, 0, 0}).Finish(0, 0xFFFF);
    lists[i] = {&t[i].track, 1, 0, 1};
    data[i] = {&lists[i], &t[i].params, 1};
    objects[i]->ul_StatusAndControlFlags = OBJ_CtlFlag_Process;
    objects[i].ext.pst_Events = &data[i];
    TAB_PFtable_AddElemWithData(&world.st_EOT.st_Events, objects[i].get(), 0);
  }
  objects[1].ext.f_TimeFactor = 0.5f;
  // The object is in the event table and has the process flag like the others, so the inactive
  // flag alone keeps it still.
  objects[2]->ul_StatusAndControlFlags |= OBJ_CtlFlag_Inactive;
  SetStep(0.5f);
  EVE_MainCall(&world);
  EXPECT_FLOAT_EQ(objects[0].m[0].T.x, 1.0f);
  EXPECT_FLOAT_EQ(objects[1].m[0].T.x, 0.5f) << "half the step";
  EXPECT_FLOAT_EQ(objects[2].m[0].T.x, 0.0f) << "an inactive object stays";
  EXPECT_EQ(EVE_gpst_CurrentGAO, nullptr);
  EXPECT_EQ(EVE_gpst_CurrentTrack, nullptr);
  TAB_PFtable_Close(&world.st_EOT.st_Events);
}

// An event with the snapshot flag copies the current object's matrix into the reference matrix when the
// walk enters it going forward, unless the list forbids snapshots or the mixer has switched them off.
TEST_F(EventWalk, SnapshotsOfTheReferenceMatrix) {
  struct Case {
    const char* what;
    uint16_t listFlags;
    float step;
    int32_t canFlash;
    uint16_t played;
    bool taken;
  } cases[] = {
      {"entering forward", 0, 0.1f, 1, 0, true},
      {"a step of 0", 0, 0.0f, 1, 0, true},
      {"already played", 0, 0.1f, 1, EVE_C_Params_EventPlayed, false},
      {"the list forbids it", EVE_C_ListTracks_NoFlash, 0.1f, 1, 0, false},
      {"snapshots switched off", 0, 0.1f, 0, 0, false},
      {"backward", 0, -0.1f, 1, 0, false},
  };
  for (const Case& c : cases) {
    Object o;
    // The reference matrix starts as identity with x = 0, so an x of 3 afterwards proves the copy.
    o.m[0].T = {3, 0, 0};
    MATH_tdst_Matrix_ reference;
    MATH_SetIdentityMatrix(&reference);
    Track t;
    t.Event(60, EVE_C_EventFlag_Flash).Finish(EVE_C_Track_Loop);
    // The event lasts 1 s and starts half spent, so steps of 0.1 s either way stay inside it.
    // Whether it counts as entered depends on the played flag, not on the time being 0.
    t.params = {0.5f, 0, static_cast<uint16_t>(EVE_C_Params_Running | c.played)};
    // The matrix is local to the loop body and the snapshot switch keeps its last value, so both
    // globals are set anew for every case.
    EVE_gpst_CurrentRefMatrix = &reference;
    EVE_gb_CanFlash = c.canFlash;
    list_ = {&t.track, 1, c.listFlags, 1};
    data_ = {&list_, &t.params, 1};
    EVE_gpst_OwnerGAO = o.get();
    EVE_gpst_CurrentData = &data_;
    EVE_gpst_CurrentListTracks = &list_;
    SetStep(c.step);
    EVE_b_RunAllTracks(&data_, nullptr);
    EXPECT_EQ(reference.T.x, c.taken ? 3.0f : 0.0f) << c.what;
  }
}

}  // namespace
