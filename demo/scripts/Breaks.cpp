// The song's first break and the players' best moves.
//
// The break hushes the remote speakers: for its two bars the game turns the remote speaker volume down to
// 0 and then gives the player's setting back. The stage's crowd is a switch on that volume whose value may
// change while it plays, so it turns to its muted child for the break and back to its crowd afterwards.
//
// Each player's moves are recorded on a recording slot of their own beside their recognition slot; a move
// judged better than the player's best so far in the song is kept as that player's best move, a motion
// set written to the flash memory ("best_move_<player>.raw"). The song's end says which move each one is.
#include <cstdint>
#include <cstdio>

#include "demo/scripts/DemoScripts.h"
#include "demo/scripts/DemoSong.h"
#include "engine/script/AIVuriVode.h"
#include "platform/nand/nand.h"
#include "platform/os/os_report.h"
#include "platform/pad/wpad.h"

namespace demo {

namespace {

// The recordings' slots follow the players' recognition slots.
constexpr int32_t kRecordingSlot = kRecordedPlayers;

struct Breaks {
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
  AI_EvalFunc_VURIVODE_EndMoveAndSave_C(kRecordingSlot + player, stem, set);
  if (Verbose())
    OSReport("demo: player %d's move %u is the best so far: it is recorded\n", static_cast<int>(player + 1),
             cue + 1);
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
