// The song's first break and the players' best moves.
//
// The break hushes the remote speakers: for its two bars the game turns the remote speaker volume down to
// 0 and then gives the player's setting back. The stage's crowd is a switch on that volume whose value may
// change while it plays, so it turns to its muted child for the break and back to its crowd afterwards.
// Meanwhile each dancer's arms wave the two-lobe move over its idle: an animation mask layer plays that
// action over the arms' bones alone, eased in and out, while the body goes on with its idle.
//
// Each player's moves are recorded on a recording slot of their own beside their recognition slot; a move
// judged better than the player's best so far in the song is kept as that player's best move, a motion
// set written to the flash memory ("best_move_<player>.raw"). The song's end says which move each one is.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoSong.h"
#include "engine/script/AIVuriVode.h"
#include "engine/script/AIfunctions_anim.h"
#include "platform/nand/nand.h"
#include "platform/os/os_report.h"
#include "platform/pad/wpad.h"

namespace demo {

namespace {

// The recordings' slots follow the players' recognition slots.
constexpr int32_t kRecordingSlot = kRecordedPlayers;

// The gesture: the two-lobe move's action (the kit's actions are the idle, then one per move) over the
// arms' bones (1 and 2), eased in over 10 sixtieths of a second and out over 20 from a third of a second
// before the break ends.
constexpr int32_t kGestureLayer = 0;
constexpr int32_t kGestureAction = 1 + static_cast<int32_t>(Move::kTwoLobe);
constexpr int32_t kArmBones = (1 << 1) | (1 << 2);
constexpr int32_t kEaseIn = 10, kEaseOut = 20;
constexpr uint32_t kGestureStop = kHushTo - 2 * kEaseOut;
constexpr const char* kLayerStates[] = {"done", "eases in", "eases out", "plays at full weight", "stops"};

struct Gesture {
  bool started = false;
  bool played = false;            // the layer has left its idle state since it was started
  int32_t state = 0;              // the layer's, as last said
  float low = 0.0f, high = 0.0f;  // the left arm's turn at full weight
};

struct Breaks {
  Gesture gestures[kRecordedPlayers];
  bool hushed = false;
  uint8_t volume = 0;  // the player's speaker setting, given back after the break
  float best[kRecordedPlayers] = {};
  int32_t bestMove[kRecordedPlayers] = {};  // the cue's number from 1, 0 for none yet
};

Breaks g_breaks;

void Hush(bool on) {
  if (on == g_breaks.hushed) return;
  g_breaks.hushed = on;
  if (on) g_breaks.volume = WPADGetSpeakerVolume();
  WPADSetSpeakerVolume(on ? 0 : g_breaks.volume);
  OSReport("demo: the break %s the remote speakers\n", on ? "hushes" : "gives back");
}

void Stem(int32_t p, char* out, size_t size) {
  std::snprintf(out, size, "best_move_%d", static_cast<int>(p + 1));
}

}  // namespace

void BreakFrame(uint32_t songFrame) { Hush(songFrame >= kHushFrom && songFrame < kHushTo); }

void BreakGesture(int32_t player, OBJ_tdst_GameObject_* dancer, uint32_t songFrame, float leftArm) {
  if (player < 0 || player >= kRecordedPlayers || dancer == nullptr) return;
  Gesture& g = g_breaks.gestures[player];
  if (songFrame == kHushFrom) {
    g = Gesture();
    g.started = AI_EvalFunc_ANIMaskActionPlay_C(dancer, kGestureLayer, kGestureAction, kArmBones, 0, kEaseIn,
                                                kEaseOut) != 0;
    g.low = 1e9f;
    g.high = -1e9f;
    if (!g.started)
      OSReport("demo: the break's gesture finds no mask on dancer %d\n", static_cast<int>(player + 1));
  }
  if (!g.started || songFrame < kHushFrom || songFrame >= kHushTo) return;
  // A gesture that has played out starts again while the break has time for more than its ease in.
  if (g.played && g.state == 0 && songFrame + kEaseIn < kGestureStop &&
      AI_EvalFunc_ANIMaskActionPlay_C(dancer, kGestureLayer, kGestureAction, kArmBones, 0, kEaseIn,
                                      kEaseOut) != 0) {
    g.played = false;
    OSReport("demo: the gesture of dancer %d starts again on song frame %u\n", static_cast<int>(player + 1),
             songFrame);
  }
  if (songFrame == kGestureStop) AI_EvalFunc_ANIMaskStop_C(dancer, kGestureLayer);
  const int32_t state = AI_EvalFunc_ANIMaskStateGet_C(dancer, kGestureLayer);
  if (state == 3) {
    g.low = std::min(g.low, leftArm);
    g.high = std::max(g.high, leftArm);
  }
  if (state != g.state && state >= 0 && state <= 4) {
    g.state = state;
    g.played = true;
    OSReport("demo: the gesture of dancer %d %s on song frame %u\n", static_cast<int>(player + 1),
             kLayerStates[state], songFrame);
  }
  if (songFrame + 1 == kHushTo)
    OSReport("demo: the gesture waved the arms of dancer %d over its idle: the left arm turned from %.2f to %.2f\n",
             static_cast<int>(player + 1), static_cast<double>(g.low), static_cast<double>(g.high));
}

void StartRecordingMove(int32_t player) {
  if (player < 0 || player >= kRecordedPlayers) return;
  AI_EvalFunc_VURIVODE_StartMove_C(kRecordingSlot + player);
}

void RecordMoveSample(int32_t player, MATH_tdst_Vector_* acceleration) {
  if (player < 0 || player >= kRecordedPlayers) return;
  AI_EvalFunc_VURIVODE_UpdateAccel_C(kRecordingSlot + player, acceleration);
}

void EndRecordedMove(int32_t player, uint32_t cue, float accuracy) {
  if (player < 0 || player >= kRecordedPlayers || accuracy <= g_breaks.best[player]) return;
  // A better move than the player's best so far: it replaces the kept one. The next move's recording
  // drops one that is not kept.
  g_breaks.best[player] = accuracy;
  g_breaks.bestMove[player] = static_cast<int32_t>(cue + 1);
  char stem[32];
  Stem(player, stem, sizeof(stem));
  char set[] = "best move";
  const bool kept = AI_VURIVODE_EndMoveAndSave(kRecordingSlot + player, stem, set);
  if (Verbose())
    OSReport("demo: player %d's move %u is the best so far: %s\n", static_cast<int>(player + 1), cue + 1,
             kept ? "it is recorded" : "it is not recorded");
}

void ReportBestMoves(const bool* playing) {
  for (int32_t p = 0; p < kRecordedPlayers; ++p) {
    if (!playing[p]) continue;
    if (g_breaks.bestMove[p] == 0) {
      OSReport("demo: player %d has no best move to keep\n", static_cast<int>(p + 1));
      continue;
    }
    // The kept recording is read back from the flash memory: its size says the set was written whole.
    char path[40];
    std::snprintf(path, sizeof(path), "best_move_%d.raw", static_cast<int>(p + 1));
    NANDFileInfo info;
    uint32_t length = 0;
    if (NANDOpen(path, &info, NAND_ACCESS_READ) == NAND_RESULT_OK) {
      if (NANDGetLength(&info, &length) != NAND_RESULT_OK) length = 0;
      NANDClose(&info);
    }
    OSReport("demo: player %d's best move is move %d, accuracy %.3f, recorded in %s (%u bytes)\n",
             static_cast<int>(p + 1), g_breaks.bestMove[p], static_cast<double>(g_breaks.best[p]), path,
             length);
  }
}

void EndBreaks() {
  Hush(false);
  for (int32_t p = 0; p < kRecordedPlayers; ++p) {
    g_breaks.best[p] = 0.0f;
    g_breaks.bestMove[p] = 0;
  }
}

void ResetBreaks() {
  if (g_breaks.hushed) WPADSetSpeakerVolume(g_breaks.volume);
  g_breaks = Breaks();
}

}  // namespace demo
