// The practice room, opened from the menu: the coach, the stage's first dancer, shows the room's move as a
// dance game's practice mode does. First slowed down (its action's frequency lowered), then at full speed,
// then stopped and stepped on a few frames at a time. Then the player's turn: A starts the move, which the
// motion runtime judges against the song's classifier of the move while a recording slot records it and the
// room's own classifier looks for where the move starts and stops in the stream; the coach then
// plays the recording back (its body turns with the recorded swings, as in the song), and the replay is
// judged again from the recorded samples. Then the room fits its classifier to the player: the recorded
// move becomes one of its own examples of the move (in place of an earlier visit's), its judging is made
// lenient for a learner, and the fitted classifier, kept on the flash memory for the next visit, judges
// the recording once more. B leaves at any time; the coach is given back its place
// and its idle, and the motion runtime starts afresh without the room's classifier.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "demo/scripts/DemoPractice.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/INO.h"
#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/script/AIVuriVode.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_math.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_view.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr int32_t kRemote = 0;
// The bridge's slots: the player's recognition slot, spare ones for judging the replay and for the room's
// own classifier (the song's other players', free outside the song), and the player's recording slot
// (after the players' recognition ones).
constexpr int32_t kJudgeSlot = 0, kReplaySlot = 1, kFindSlot = 2, kRecordSlot = kRecordedPlayers;
constexpr int32_t kIdleAction = 0;
constexpr int32_t kMoveAction = 1 + static_cast<int32_t>(kPracticeMove);
constexpr int32_t kLeadLayer = 0;
constexpr float kTurnPerG = 0.06f;  // the song's: radians a frame for each g of swing
// The stepped lesson is a close-up: the view's field of vision narrows to this part of its own over the
// lesson's first kCloseUpFrames, and opens again as the lesson ends.
constexpr int32_t kView = 0;
constexpr float kCloseUp = 0.7f;
constexpr int32_t kCloseUpFrames = 20;
constexpr float kCoachHeight = 3.0f;  // the figure's, near enough: its head above its feet
// The room's classifier keeps the player's latest move only (a later visit's takes the place of an
// earlier one's), and judges the practised move with this slack (1 the trained thresholds, above it more
// lenient).
constexpr int32_t kKeptMoves = 1;
// The flash memory's name of the classifier fitted to the player (the bridge takes it as a char*).
char g_fittedName[] = "practice_fitted";
constexpr float kLearnerSlack = 1.5f;
// A well-danced move makes the remote rumble for this many frames.
constexpr int32_t kRumbleFrames = 20;

enum Lesson : int32_t { kSlow, kFull, kStep, kTurn, kReplay, kDone, kLessons };
constexpr const char* kLessonLines[kLessons] = {"ID_DEMO_PRACTICE_SLOW ",   "ID_DEMO_PRACTICE_FULL ",
                                                "ID_DEMO_PRACTICE_STEP ",   "ID_DEMO_PRACTICE_TURN ",
                                                "ID_DEMO_PRACTICE_REPLAY ", "ID_DEMO_PRACTICE_DONE "};
constexpr const char* kLessonNames[kLessons] = {"slowed down", "at full speed", "frame by frame",
                                                "danced",      "played back",   "finished"};

constexpr int32_t kMaxPeaks = 8;

// What the coach's arms did over a lesson: each arm's turn (radians about the shoulder), its least and
// most, and the lesson's frames on which the left arm was highest between a rise and a fall.
struct ArmWatch {
  int32_t frames = 0;
  float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
  float before = 0.0f, last = 0.0f;  // the left arm's turn two frames and one frame ago
  int32_t peaks[kMaxPeaks] = {};
  int32_t peakCount = 0;
};

struct Practice {
  bool open = false;
  int32_t lesson = kSlow;
  int32_t frame = 0;  // of the current lesson
  int32_t done = 0;   // a bit for each lesson the player has seen
  OBJ_tdst_GameObject_* coach = nullptr;
  MATH_tdst_Matrix_ place{};  // the coach's matrix as the room opened
  float rate = 0.0f;          // the move's own frequency
  ArmWatch watch;
  // The player's move: its samples as the remote gave them, and its judged accuracy.
  MATH_tdst_Vector_ samples[kPracticeTurnFrames] = {};
  int32_t recorded = 0;
  bool dancing = false;
  bool finding = false;  // the room's classifier follows the move
  bool rumbling = false;
  float focal = 0.0f;         // the view's field of vision before the close-up, 0 outside it
  float screenHeight = 0.0f;  // the coach's, from its feet to its head, as a part of the screen's
  float accuracy = -1.0f;
};

Practice g_practice;

void Say(int32_t lesson) {
  ShowPracticeLine(kLessonLines[lesson]);
  if (lesson == kDone)
    OSReport("demo: the practice room's lessons are over\n");
  else
    OSReport("demo: the practice room's lesson: the %s %s\n",
             lesson < kTurn ? "coach shows the move" : "player's move is", kLessonNames[lesson]);
}

bool Pressed(INO_tden_ButtonId_ button) { return AI_EvalFunc_IoButtonJustPressed_C(kRemote, button) != 0; }

// The coach's arm turns, in the song's measure (DancerArmTurns).
void Watch() {
  float turns[2];
  if (!DancerArmTurns(g_practice.coach, &turns[0], &turns[1])) return;
  ArmWatch& w = g_practice.watch;
  if (w.frames >= 2 && w.last > w.before && w.last >= turns[0] && w.peakCount < kMaxPeaks)
    w.peaks[w.peakCount++] = w.frames - 1;
  w.before = w.last;
  w.last = turns[0];
  for (int32_t a = 0; a < 2; ++a) {
    w.low[a] = std::min(w.low[a], turns[a]);
    w.high[a] = std::max(w.high[a], turns[a]);
  }
  ++w.frames;
}

// The lesson's arms, one line.
void ReportWatch(int32_t lesson) {
  const ArmWatch& w = g_practice.watch;
  if (w.frames < 2) return;
  char line[256];
  int n =
      std::snprintf(line, sizeof line,
                    "demo: the coach's move %s: its left arm turned from %.3f to %.3f, its right arm from "
                    "%.3f to %.3f; the left arm highest on the lesson's frames",
                    kLessonNames[lesson], static_cast<double>(w.low[0]), static_cast<double>(w.high[0]),
                    static_cast<double>(w.low[1]), static_cast<double>(w.high[1]));
  for (int32_t i = 0; i < w.peakCount && n > 0 && n < static_cast<int>(sizeof line); ++i)
    n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %d", w.peaks[i]);
  OSReport("%s\n", line);
}

// How tall the coach shows on the screen: from its feet to its head, a part of the screen's height.
float ScreenHeight() {
  MATH_tdst_Vector_ feet{0.0f, 0.0f, 0.0f}, head, low{0.0f, 0.0f, 0.0f}, high{0.0f, 0.0f, 0.0f};
  AI_EvalFunc_OBJGetPos_C(g_practice.coach, &feet);
  head = feet;
  head.z += kCoachHeight;
  AI_EvalFunc_VIEW3dWorldTo2d_C(kView, &feet, &low);
  AI_EvalFunc_VIEW3dWorldTo2d_C(kView, &head, &high);
  return std::fabs(low.y - high.y);
}

void CloseUp(float amount) {
  if (g_practice.focal == 0.0f) return;
  AI_EvalFunc_VIEWFocaleSet_C(kView, g_practice.focal * (1.0f - (1.0f - kCloseUp) * amount));
}

void EndCloseUp() {
  if (g_practice.focal == 0.0f) return;
  AI_EvalFunc_VIEWFocaleSet_C(kView, g_practice.focal);
  g_practice.focal = 0.0f;
}

// The slowed lesson: once the move plays, from its start at a fraction of its own frequency, kept there as
// each of its cycles starts again at its item's frequency.
void Slow() {
  OBJ_tdst_GameObject_* coach = g_practice.coach;
  if (AI_EvalFunc_ACTActionGet_C(coach) != kMoveAction) return;
  if (g_practice.rate == 0.0f) {
    g_practice.rate = AI_EvalFunc_ANIFrequencyGet_C(coach, kLeadLayer);
    AI_EvalFunc_ACTActionFrequencySet_C(coach, kMoveAction, g_practice.rate * kPracticeSlowRate);
    OSReport(
        "demo: the coach plays the move at %.1f frames a second, of its %.1f, from the lesson's frame %d\n",
        static_cast<double>(AI_EvalFunc_ANIFrequencyGet_C(coach, kLeadLayer)),
        static_cast<double>(g_practice.rate), g_practice.frame);
    return;
  }
  const float slow = g_practice.rate * kPracticeSlowRate;
  if (AI_EvalFunc_ANIFrequencyGet_C(coach, kLeadLayer) != slow)
    AI_EvalFunc_ANIFrequencySet_C(coach, kLeadLayer, slow);
}

void StartLesson(int32_t lesson) {
  OBJ_tdst_GameObject_* coach = g_practice.coach;
  g_practice.lesson = lesson;
  g_practice.frame = 0;
  g_practice.watch = ArmWatch();
  g_practice.done = AI_EvalFunc_MATHBitSet_C(g_practice.done, lesson);
  Say(lesson);
  switch (lesson) {
    case kSlow:
      // The move: from the idle the kit steps into it first (Slow() slows it once it plays).
      AI_EvalFunc_ACTActionSet_C(coach, kMoveAction);
      break;
    case kFull:
      AI_EvalFunc_ACTActionFrequencySet_C(coach, kMoveAction, g_practice.rate);
      AI_EvalFunc_ACTActionFrameSet_C(coach, kMoveAction, 0.0f);
      break;
    case kStep:
      // Stopped, started again on the move's first frame and paused there, then stepped on by hand.
      AI_EvalFunc_ACTActionStop_C(coach);
      AI_EvalFunc_ACTActionFrameSet_C(coach, kMoveAction, 0.0f);
      AI_EvalFunc_ANIPause_C(coach, 1);
      g_practice.focal = AI_EvalFunc_VIEWFocaleGet_C(kView);
      g_practice.screenHeight = ScreenHeight();
      break;
    case kTurn:
      EndCloseUp();
      AI_EvalFunc_ANIPause_C(coach, 0);
      AI_EvalFunc_ACTActionSet_C(coach, kIdleAction);
      break;
    case kReplay: {
      // The coach plays back the recording as the flash memory kept it; the samples held while the
      // player danced stand in when it cannot be read.
      char file[] = "practice_move";
      const int32_t read = AI_VURIVODE_ReadRecording(file, g_practice.samples, kPracticeTurnFrames);
      if (read > 0) {
        g_practice.recorded = read;
        OSReport("demo: the recording is read back from the flash memory: %d samples\n", read);
      }
      AI_EvalFunc_ACTActionSetForce_C(coach, kMoveAction);
      AI_EvalFunc_VURIVODE_StartRecognition_C(kReplaySlot, static_cast<int32_t>(kPracticeMove));
      break;
    }
    default:
      AI_EvalFunc_ACTActionSet_C(coach, kIdleAction);
      break;
  }
}

void EndLesson() {
  ReportWatch(g_practice.lesson);
  StartLesson(g_practice.lesson + 1);
}

// The stepped lesson: every kPracticeStepFrames the paused move goes on by kPracticeStep of its frames.
void Step() {
  const int32_t f = g_practice.frame;
  if (f <= kCloseUpFrames) CloseUp(static_cast<float>(f) / static_cast<float>(kCloseUpFrames));
  if (f == kCloseUpFrames) {
    const float before = g_practice.screenHeight, now = ScreenHeight();
    OSReport("demo: the close-up shows the coach %.2f of the screen's height, from %.2f\n",
             static_cast<double>(now), static_cast<double>(before));
  }
  if (AI_EvalFunc_MTHModuloInt_C(f, kPracticeStepFrames) != 0) return;
  const float at = kPracticeStep * static_cast<float>(f / kPracticeStepFrames);
  AI_EvalFunc_ANICurrentFrameSet_C(g_practice.coach, kLeadLayer, at, 3);
  float left = 0.0f, right = 0.0f;
  if (f > 0 && DancerArmTurns(g_practice.coach, &left, &right))
    OSReport("demo: the coach's move stepped to its frame %.0f: its left arm at %.3f\n",
             static_cast<double>(at - kPracticeStep), static_cast<double>(left));
}

// Whether the flash memory holds the player's move under the name: the recording read back is the
// move's samples as the remote gave them.
bool HoldsTheMove(char* file) {
  MATH_tdst_Vector_ back[kPracticeTurnFrames];
  const int32_t want = AI_EvalFunc_MATH_IntMin_C(g_practice.recorded, kPracticeTurnFrames);
  if (AI_VURIVODE_ReadRecording(file, back, kPracticeTurnFrames) != want) return false;
  for (int32_t i = 0; i < want; ++i)
    if (back[i].x != g_practice.samples[i].x || back[i].y != g_practice.samples[i].y ||
        back[i].z != g_practice.samples[i].z)
      return false;
  return true;
}

// The player's turn: A starts the move; each frame's acceleration goes to the judge and the recorder, and
// the window's end judges it.
void Turn() {
  if (!g_practice.dancing) {
    if (!Pressed(INO_e_Button3)) return;
    g_practice.dancing = true;
    g_practice.recorded = 0;
    g_practice.frame = 0;
    AI_EvalFunc_VURIVODE_StartRecognition_C(kJudgeSlot, static_cast<int32_t>(kPracticeMove));
    // Beside the song's judge, the room's classifier looks for where the move starts and stops.
    g_practice.finding = AI_VURIVODE_HasClassifier(kPracticeClassifierId);
    if (g_practice.finding) AI_EvalFunc_VURIVODE_StartRecognition_C(kFindSlot, kPracticeClassifierId);
    AI_EvalFunc_VURIVODE_StartMove_C(kRecordSlot);
    // HOME waits while the move is recorded: the menu would cut the recording short.
    AI_EvalFunc_HBM_LockHomeMenu_C();
    OSReport("demo: the player dances the practised move\n");
    return;
  }
  MATH_tdst_Vector_ swing{0.0f, 0.0f, 0.0f};
  AI_EvalFunc_GetPadVector_C(kRemote, INO_e_Acceleration0, &swing);
  AI_EvalFunc_VURIVODE_UpdateAccel_C(kJudgeSlot, &swing);
  if (g_practice.finding) AI_EvalFunc_VURIVODE_UpdateAccel_C(kFindSlot, &swing);
  AI_EvalFunc_VURIVODE_UpdateAccel_C(kRecordSlot, &swing);
  g_practice.samples[AI_EvalFunc_MATH_IntMin_C(g_practice.recorded, kPracticeTurnFrames - 1)] = swing;
  ++g_practice.recorded;
  if (g_practice.recorded < kPracticeTurnFrames) return;
  g_practice.accuracy = AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(kJudgeSlot, kAccuracyScale);
  char file[] = "practice_move";
  char set[] = "practised move";
  // The recording is kept only when it fits its record; the room reads it back and says so either way.
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(kRecordSlot, file, set);
  const bool kept = HoldsTheMove(file);
  AI_EvalFunc_HBM_UnlockHomeMenu_C();
  const char* keeping = kept ? "it is recorded" : "it is not recorded";
  if (g_practice.accuracy >= 0.0f)
    OSReport("demo: the practised move is judged with accuracy %.3f, %d%%; %s\n",
             static_cast<double>(g_practice.accuracy),
             static_cast<int>(AI_EvalFunc_MATHFloatRound_C(100.0f * g_practice.accuracy, 1.0f)), keeping);
  else
    OSReport("demo: the practised move is not recognised; %s\n", keeping);
  if (g_practice.accuracy >= kSparkleAccuracy) {
    AI_EvalFunc_INO_RumbleStart_C(kRemote, 1);
    g_practice.rumbling = true;
    OSReport("demo: the remote rumbles: the move was well danced\n");
  }
  g_practice.dancing = false;
  EndLesson();
}

// The room's classifier answers an accuracy once it found the move's start and its stop in the stream.
void EndFinding() {
  if (!g_practice.finding) return;
  const float found = AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(kFindSlot, kAccuracyScale);
  g_practice.finding = false;
  if (found > 0.0f)
    OSReport("demo: the room's classifier found the move in the stream, with accuracy %.3f\n",
             static_cast<double>(found));
  else
    OSReport("demo: the room's classifier found %s in the stream\n",
             found < 0.0f ? "the other move" : "no whole move");
}

// The room fits its classifier to its player, once the classifier no longer follows the remote: the
// recording kept on the flash memory becomes one of the move's own examples (when the classifier takes
// it for the move), the move is judged leniently, the fitted classifier is kept on the flash memory and
// read back, and it judges the recording whole.
void Learn() {
  if (!AI_VURIVODE_HasClassifier(kPracticeClassifierId)) return;
  char file[] = "practice_move";
  const int32_t taken = AI_VURIVODE_TuneToRecording(kPracticeClassifierId, file, kPracticeClass, kKeptMoves);
  if (taken == 1)
    OSReport("demo: the room's classifier takes the player's move as one of its own examples of the move\n");
  else
    OSReport("demo: the room's classifier does not take the player's move as its own\n");
  const float slack = AI_VURIVODE_SetSlack(kPracticeClassifierId, kPracticeClass, kLearnerSlack);
  OSReport("demo: the room's classifier judges the move with slack %.2f\n", static_cast<double>(slack));
  // Kept on the flash memory for the player's next visit (the room opens with it), and read back in its
  // place.
  if (AI_VURIVODE_SaveClassifier(kPracticeClassifierId, g_fittedName) &&
      AI_VURIVODE_LoadSavedClassifier(kPracticeClassifierId, g_fittedName))
    OSReport("demo: the fitted classifier is kept on the flash memory and read back\n");
  const int32_t known = AI_VURIVODE_ClassifyRecording(kPracticeClassifierId, file);
  if (known == kPracticeClass)
    OSReport("demo: fitted to its player, the room's classifier knows the recording as the move\n");
  else
    OSReport("demo: fitted to its player, the room's classifier does not know the recording (class %d)\n",
             known);
}

// The replay: the recorded samples turn the coach, as the remote turned it in the song, and are judged
// again on a slot of their own. The room's classifier still follows the player's remote meanwhile: it
// ends the move by itself once the remote has come to rest after it.
void Replay() {
  const int32_t i = g_practice.frame;
  if (g_practice.finding) {
    MATH_tdst_Vector_ live{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_GetPadVector_C(kRemote, INO_e_Acceleration0, &live);
    AI_EvalFunc_VURIVODE_UpdateAccel_C(kFindSlot, &live);
  }
  if (g_practice.rumbling && i + 1 == kRumbleFrames) {
    AI_EvalFunc_INO_RumbleStop_C(kRemote);
    g_practice.rumbling = false;
  }
  if (i < g_practice.recorded && i < kPracticeTurnFrames) {
    MATH_tdst_Vector_ swing = g_practice.samples[i];
    AI_EvalFunc_OBJRotateLocalZ_C(g_practice.coach, kTurnPerG * swing.x);
    AI_EvalFunc_VURIVODE_UpdateAccel_C(kReplaySlot, &swing);
  }
  if (i + 1 < kPracticeTurnFrames) return;
  const float again = AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(kReplaySlot, kAccuracyScale);
  const bool same = AI_EvalFunc_MTH_FloatEqualWithEpsilon_C(again, g_practice.accuracy, 1e-4f) != 0;
  OSReport("demo: the replay of the practised move is judged with accuracy %.3f, %s the move's\n",
           static_cast<double>(again), same ? "the same as" : "not");
  EndFinding();
  Learn();
  EndLesson();
}

}  // namespace

void OpenPractice() {
  g_practice = Practice();
  g_practice.coach = FindStageDancer(0);
  if (g_practice.coach == nullptr || AI_EvalFunc_ACTGetActionCount_C(g_practice.coach) <= kMoveAction) {
    OSReport("demo: the practice room has no coach\n");
    g_practice.coach = nullptr;
  } else if (g_practice.coach->pst_GlobalMatrix != nullptr) {
    g_practice.place = *g_practice.coach->pst_GlobalMatrix;
  }
  g_practice.open = true;
  // The room's classifier: the one fitted to the player on an earlier visit when the flash memory keeps
  // it, else the disc's, which loads while the coach shows the move.
  if (AI_VURIVODE_LoadSavedClassifier(kPracticeClassifierId, g_fittedName))
    OSReport("demo: the practice room's classifier is the one fitted to the player on an earlier visit\n");
  else
    AI_EvalFunc_VURIVODE_UnserializeClassifier_C(kPracticeClassifierId,
                                                 const_cast<char*>(kPracticeClassifierFile));
  if (g_practice.coach != nullptr)
    OSReport("demo: the practice room opens: the coach shows its action %d of %d\n", kMoveAction,
             AI_EvalFunc_ACTGetActionCount_C(g_practice.coach));
  if (g_practice.coach != nullptr) StartLesson(kSlow);
}

bool PracticeFrame() {
  if (!g_practice.open) return true;
  if (g_practice.frame > 0 && Pressed(INO_e_Button4)) {
    ClosePractice();
    return true;
  }
  if (g_practice.coach == nullptr) {
    ++g_practice.frame;
    return false;
  }
  Watch();
  switch (g_practice.lesson) {
    case kSlow:
      Slow();
      if (g_practice.frame + 1 >= kPracticeSlowFrames) EndLesson();
      break;
    case kFull:
      if (g_practice.frame + 1 >= kPracticeFullFrames) EndLesson();
      break;
    case kStep:
      Step();
      if (g_practice.frame + 1 >= kPracticeStepFrames * kPracticeSteps) EndLesson();
      break;
    case kTurn:
      Turn();
      break;
    case kReplay:
      Replay();
      break;
    default:
      break;
  }
  ++g_practice.frame;
  return false;
}

void ClosePractice() {
  if (!g_practice.open) return;
  if (OBJ_tdst_GameObject_* coach = g_practice.coach) {
    // The coach as it was: unpaused, at its place, idle.
    AI_EvalFunc_ANIPause_C(coach, 0);
    if (coach->pst_GlobalMatrix != nullptr) *coach->pst_GlobalMatrix = g_practice.place;
    AI_EvalFunc_ACTActionSet_C(coach, kIdleAction);
  }
  EndCloseUp();
  if (g_practice.rumbling) AI_EvalFunc_INO_RumbleStop_C(kRemote);
  if (g_practice.dancing) AI_EvalFunc_HBM_UnlockHomeMenu_C();
  // The room gives back what it took of the motion runtime: a restart frees its classifier, its slots
  // and whatever they still judged or recorded, and the song's classifiers load again behind the menu.
  AI_EvalFunc_VURIVODE_Initialize_C();
  for (int32_t id = 0; id < kClassifierCount; ++id)
    AI_EvalFunc_VURIVODE_UnserializeClassifier_C(id, const_cast<char*>(kClassifierFiles[id]));
  OSReport(
      "demo: the practice room gives back its classifier: the motion runtime starts afresh and the "
      "song's classifiers load again\n");
  int32_t seen = 0;
  for (int32_t l = 0; l < kLessons; ++l) seen += AI_EvalFunc_MATHBitTest_C(g_practice.done, l) != 0 ? 1 : 0;
  OSReport("demo: the practice room closes after %d of its %d lessons\n", seen, static_cast<int>(kLessons));
  g_practice.open = false;
}

bool PracticeIsOpen() { return g_practice.open; }

void ResetPractice() { g_practice = Practice(); }

}  // namespace demo
