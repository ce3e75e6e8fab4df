// The screening room, opened from the menu with the remote's 1 button: the opening titles play over the
// whole screen with their jingle while the view moves to the room; then the programme's two reels play
// one after the other on the room's screen (a video drawn into the screen's texture), fading in, while
// the marquee above it (a Flash movie drawn into the marquee's texture) shows the programme's title and the
// reel that plays, and "The end" once the last reel is over. + brings up the pause screen over the room:
// the videos and the interface stop, a panel says how to go on and a line under it where the programme
// stands; + again takes it away and the reel goes on where it stopped. While the reels play, the programme's
// clock (a small Flash movie placed in the screen's bottom right corner at its own size) counts the time into
// them; it stops with the pause screen, and when the programme is over it grows into the programme's card
// in the middle of the screen, with the running time. The clock's own movie goes round once a reel for
// as long as the reels play, and stands still while the pause screen is up. B goes back to the menu.
#include <cstdint>
#include <cstdio>

#include "demo/scripts/DemoFind.h"
#include "demo/scripts/DemoScreening.h"
#include "demo/scripts/DemoScripts.h"
#include "engine/base/INO.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_ui.h"
#include "engine/script/AIfunctions_view.h"
#include "engine/shell/WORinit.h"
#include "platform/os/os_report.h"
#include "ui/IString.h"
#include "ui/Interface.h"
#include "ui/InterfaceManager.h"

namespace demo {

namespace {

constexpr int32_t kRemote = 0;
// The reels fade in over this many frames once the titles are over; the titles over their first frames.
constexpr int32_t kFadeFrames = 25;
constexpr int32_t kTitlesFadeFrames = 8;
// The marquee's reel field is blank before the first reel and after the last.
constexpr int32_t kNoReel = 0;

struct Screening {
  bool open = false;
  int32_t frame = 0;
  WOR_tdst_World_* world = nullptr;
  OBJ_tdst_GameObject_* screen = nullptr;
  OBJ_tdst_GameObject_* marquee = nullptr;
  OBJ_tdst_GameObject_* lines = nullptr;
  MATH_tdst_Matrix_ stageView{};
  int32_t titles = -1, reels = -1;
  int32_t reelsFrom = 0;  // the scene's frame the reels started on
  int32_t reel = kNoReel;
  bool over = false;
  uint32_t marqueeClip = 0, marqueeLayer = 0;
  // The clock and the half seconds it shows.
  uint32_t clockClip = 0, clockLayer = 0;
  int32_t clockHalves = -1;
  // The clock's movie: its frame on the last room frame, its laps, the room frames it advanced on, and
  // the pause screen's frames on which its frame moved.
  int32_t clockFrame = -1, clockLaps = 0, clockTicks = 0, clockMovedPaused = 0;
  // The pause screen while it is up.
  uint32_t pauseClip = 0, pauseLine = 0, pauseStatus = 0;
  int32_t pausedFrames = 0;
};

Screening g_room;
// The marquee's title as the room last read it, the room's own copy: the movie only lends its answer until
// it is asked again.
Interface::CIString g_title;

WOR_tdst_View_* View(WOR_tdst_World_* world) {
  return world != nullptr && world->dst_View != nullptr && world->ul_NbViews > 0 ? &world->dst_View[0]
                                                                                 : nullptr;
}

OBJ_tdst_GameObject_* BoardAt(float bottom) {
  return DEMO_pst_FindVisibleAt(g_room.world, kScreeningX, kScreeningScreenY, bottom);
}

// The on-screen lines' text object stands in front of the stage's view; it goes with the view to the room
// and back, so that the room's line shows.
constexpr float kLinesY = -30.0f;

void MoveLines(float x) {
  if (g_room.lines == nullptr) g_room.lines = DEMO_pst_FindVisibleAt(g_room.world, 0.0f, kLinesY, 0.0f);
  if (g_room.lines == nullptr) return;
  const MATH_tdst_Vector_ at = {x, kLinesY, 0.0f};
  AI_EvalFunc_OBJSetPos_C(g_room.lines, &at);
}

bool JustPressed(INO_tden_ButtonId_ button) {
  return AI_EvalFunc_IoButtonJustPressed_C(kRemote, button) != 0;
}

// A Flash layer playing the movie, added to the clip (a new one when *clip is 0); 0 when it cannot be
// shown.
uint32_t FlashLayer(const char* file, uint32_t* clip) {
  if (*clip == 0) *clip = static_cast<uint32_t>(AI_EvalFunc_Interface_CreateClip_C());
  const int32_t layer =
      *clip != 0 ? AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, *clip, AI_Cl_LayerFlash) : 0;
  if (layer == 0 || AI_EvalFunc_Interface_Layer_SetFileByName_C(static_cast<uint32_t>(layer), file) == 0 ||
      AI_EvalFunc_Interface_Layer_Activate_C(static_cast<uint32_t>(layer)) == 0) {
    OSReport("demo: the clip %s cannot be shown\n", file);
    return 0;
  }
  AI_EvalFunc_Interface_Layer_Show_C(static_cast<uint32_t>(layer));
  return static_cast<uint32_t>(layer);
}

// The marquee's reel field, and its title once the programme is over.
void ShowReel(int32_t reel) {
  g_room.reel = reel;
  if (g_room.marqueeLayer == 0) return;
  if (reel != kNoReel)
    AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(g_room.marqueeLayer, "Reel", reel);
  else
    AI_EvalFunc_Interface_Layer_SetVariableAsString_C(g_room.marqueeLayer, "Reel", " ");
  if (g_room.over)
    AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(g_room.marqueeLayer, "Title",
                                                               "ID_DEMO_SCREENING_END ");
  // What the movie holds, read back from it.
  const int32_t shown = AI_EvalFunc_Interface_Layer_GetVariableAsInt_C(g_room.marqueeLayer, "Reel");
  const char* title = AI_EvalFunc_Interface_Layer_GetVariableAsString_C(g_room.marqueeLayer, "Title");
  OSReport("demo: the marquee shows reel %d under \"%s\"\n", static_cast<int>(shown),
           title != nullptr ? title : "");
  if (title != nullptr && !g_title.IsEqualTo(title, 0)) {
    g_title.SetTo(&title);
    g_title.InstantiateReference();
    const char* kept = g_title.GetAsAscii(0);
    OSReport("demo: the marquee's title becomes \"%s\"\n", kept != nullptr ? kept : "");
  }
}

// Where the programme stands, for the pause screen's status line: the reel and the time into the reels.
void Status(char* out, size_t capacity) {
  const int32_t tenths = (g_room.frame - g_room.reelsFrom) / 6;
  if (g_room.reels < 0)
    std::snprintf(out, capacity, "- : --");
  else
    std::snprintf(out, capacity, "%d : %d.%d", static_cast<int>(g_room.reel), static_cast<int>(tenths / 10),
                  static_cast<int>(tenths % 10));
}

// The clock in the screen's bottom right corner at the size of its movie; its frames play with the reels.
// The pause screen's status line in the game's language, "Reel 1 : 0.4", narrowed to the 8-bit letters a
// text layer shows; a language whose word has letters beyond those (Japanese) shows the numbers alone.
void ShowStatus(Interface::CClipLayer* status, const char* numbers) {
  constexpr const char* kKey = "ID_DEMO_REEL ";
  const void* word = AI_STRING_Translate(kKey);
  char16_t line[64] = {};
  size_t n = 0;
  if (word != kKey)
    for (const char16_t* c = static_cast<const char16_t*>(word); *c != 0 && n + 1 < 64; ++c) line[n++] = *c;
  for (const char* c = numbers; *c != 0 && n + 1 < 64; ++c) line[n++] = static_cast<char16_t>(*c);
  Interface::CIString& text = status->GetText();
  text.SetTo(line);
  if (text.GetAsAscii(1) == nullptr) text.SetTo(numbers);
  const char* shown = text.GetAsAscii(0);
  OSReport("demo: the status line reads \"%s\"\n", shown != nullptr ? shown : "");
}

Interface::CClipLayer* ClockLayer() {
  CInterfaceManager* im = CInterfaceManager::GetInstance();
  return im != nullptr && g_room.clockLayer != 0 ? im->FindLayerByUniqueIdentifier(g_room.clockLayer)
                                                 : nullptr;
}

// The clock's movie loops endlessly, at the pace that takes it round once in a reel's frames.
void StartClock() {
  g_room.clockLayer = FlashLayer(kClockClipFile, &g_room.clockClip);
  if (g_room.clockLayer == 0) return;
  AI_EvalFunc_Interface_Layer_SetPosition_C(g_room.clockLayer, kClockLeft / 640.0f, kClockTop / 448.0f);
  AI_EvalFunc_Interface_Layer_SetSize_C(g_room.clockLayer, kClockWidth / 640.0f, kClockHeight / 448.0f);
  if (Interface::CClipLayer* clock = ClockLayer()) {
    Interface::CPlayback* playback = clock->GetPlayback();
    playback->m_ulFlags |= Interface::CPlayback::kLooping;
    playback->m_iLoopCount = -1;
  }
  AI_EvalFunc_Interface_Layer_SetSpeedByRatio_C(
      g_room.clockLayer, static_cast<float>(kClockFrames) / static_cast<float>(kScreeningReelFrames));
  AI_EvalFunc_Interface_Layer_Resume_C(g_room.clockLayer);
  g_room.clockHalves = -1;
  g_room.clockFrame = -1;
}

// What the clock's movie did in the interface's last tick: whether it advanced (a paused movie is not
// ticked, so its flag tells of its last tick before the pause: its frame tells then), and a lap when its
// frame came back round.
void WatchClockMovie(bool paused) {
  Interface::CClipLayer* clock = ClockLayer();
  if (clock == nullptr) return;
  const int32_t frame = clock->GetPlayback()->m_CurrentFrame.Get();
  if (paused) {
    if (frame != g_room.clockFrame) ++g_room.clockMovedPaused;
    g_room.clockFrame = frame;
    return;
  }
  if (clock->HasTickedLastFrame() != 0) ++g_room.clockTicks;
  if (frame < g_room.clockFrame) {
    ++g_room.clockLaps;
    OSReport("demo: the clock's movie goes round on the room's frame %d (lap %d)\n", g_room.frame,
             g_room.clockLaps);
  }
  g_room.clockFrame = frame;
}

// The time into the reels, to the half second; the value the movie holds is read back once a second.
void ShowClock() {
  if (g_room.clockLayer == 0) return;
  const int32_t halves = (g_room.frame - g_room.reelsFrom) / 30;
  if (halves == g_room.clockHalves) return;
  g_room.clockHalves = halves;
  AI_EvalFunc_Interface_Layer_SetVariableAsFloat_C(g_room.clockLayer, "Time",
                                                   0.5f * static_cast<float>(halves));
  if (halves % 2 == 0)
    OSReport(
        "demo: the clock shows %g s\n",
        static_cast<double>(AI_EvalFunc_Interface_Layer_GetVariableAsFloat_C(g_room.clockLayer, "Time")));
}

// Once the programme is over, the clock stops and becomes its card: twice its size in the middle of the
// screen, with the programme's running time.
void ShowRunningTime() {
  if (g_room.clockLayer == 0) return;
  AI_EvalFunc_Interface_Layer_Pause_C(g_room.clockLayer);
  AI_EvalFunc_Interface_Layer_SetPosition_C(g_room.clockLayer, (320 - kClockWidth) / 640.0f,
                                            (224 - kClockHeight) / 448.0f);
  AI_EvalFunc_Interface_Layer_Scale_C(g_room.clockLayer, 2.0f, 2.0f);
  OSReport("demo: the programme ran %g s; its card is up\n",
           static_cast<double>(AI_EvalFunc_Interface_Layer_GetVariableAsFloat_C(g_room.clockLayer, "Time")));
  OSReport("demo: the clock's movie went round %d time(s); it advanced on %d of the room's frames\n",
           g_room.clockLaps, g_room.clockTicks);
}

void StartReels() {
  // Drawn into the screen's texture only (priority 0: not on screen), over the frame buffer's top left
  // corner the texture's size, before the copy into the texture; the second reel queued after the first;
  // faded in.
  g_room.reels = AI_EvalFunc_Video_Play_C(kScreeningReelVideos[0], 0.0f, 0.0f, kScreeningScreenWidth / 640.0f,
                                          kScreeningScreenHeight / 448.0f, 0);
  if (g_room.reels < 0) {
    OSReport("demo: the reels cannot be played\n");
    return;
  }
  AI_EvalFunc_Video_AddTrack_C(g_room.reels, kScreeningReelVideos[1]);
  const int32_t onScreen = AI_EvalFunc_Video_SetRenderTarget_C(g_room.reels, g_room.screen);
  AI_EvalFunc_Video_SetAlpha_C(g_room.reels, 0.0f);
  g_room.reelsFrom = g_room.frame;
  OSReport("demo: the reels start on the room's frame %d%s\n", g_room.frame,
           onScreen != 0 ? ", drawn on the screen" : ", with no screen to draw on");
  ShowReel(1);
  StartClock();
  ShowClock();
}

// The reel that plays, from the player's track, once the reels run.
void WatchReels() {
  const int32_t since = g_room.frame - g_room.reelsFrom;
  if (since <= kFadeFrames)
    AI_EvalFunc_Video_SetAlpha_C(g_room.reels, static_cast<float>(since) / kFadeFrames);
  if (!g_room.over && AI_EvalFunc_Video_IsPlaying_C(g_room.reels) == 0) {
    g_room.over = true;
    OSReport("demo: the programme ends on the room's frame %d\n", g_room.frame);
    ShowReel(kNoReel);
    ShowRunningTime();
    return;
  }
  if (!g_room.over) {
    WatchClockMovie(false);
    ShowClock();
  }
  const int32_t track = AI_EvalFunc_Video_GetTrack_C(g_room.reels);
  if (!g_room.over && track >= 0 && track + 1 != g_room.reel) {
    OSReport("demo: reel %d follows on the room's frame %d\n", static_cast<int>(track + 1), g_room.frame);
    ShowReel(track + 1);
  }
}

void OpenPause() {
  // The clock's movie as the interface's last tick left it, before it stops.
  WatchClockMovie(false);
  AI_EvalFunc_Video_PauseAll_C(1);
  // The interface stops with the game: the clock's frames too.
  AI_EvalFunc_Interface_Game_Pause_C();
  // A clip over every other: the backdrop, a text layer whose box covers the screen with the status line
  // at its foot, then the panel with its line.
  g_room.pauseClip = static_cast<uint32_t>(AI_EvalFunc_Interface_CreateClip_C());
  if (g_room.pauseClip != 0) {
    AI_EvalFunc_Interface_Clip_SetRenderingSortOrder_C(g_room.pauseClip, 100);
    g_room.pauseStatus = static_cast<uint32_t>(
        AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, g_room.pauseClip, AI_Cl_LayerText));
    g_room.pauseLine = FlashLayer(kPauseClipFile, &g_room.pauseClip);
  }
  if (g_room.pauseLine != 0)
    AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(g_room.pauseLine, "Line", "ID_DEMO_PAUSED ");
  CInterfaceManager* im = CInterfaceManager::GetInstance();
  Interface::CClipLayer* status = im != nullptr && g_room.pauseStatus != 0
                                      ? im->FindLayerByUniqueIdentifier(g_room.pauseStatus)
                                      : nullptr;
  char text[48];
  Status(text, sizeof text);
  if (status != nullptr) ShowStatus(status, text);
  OSReport("demo: the pause screen is up on the room's frame %d (reel and time %s)\n", g_room.frame, text);
}

void ClosePause() {
  if (g_room.pauseClip != 0) {
    AI_EvalFunc_Interface_Clip_Hide_C(g_room.pauseClip);
    AI_EvalFunc_Interface_Clip_ReleaseReference_C(g_room.pauseClip);
  }
  g_room.pauseClip = g_room.pauseLine = g_room.pauseStatus = 0;
  AI_EvalFunc_Interface_Game_Resume_C();
  AI_EvalFunc_Video_PauseAll_C(0);
  OSReport("demo: the pause screen goes after %d frames; the programme goes on\n", g_room.pausedFrames);
  if (g_room.clockLayer != 0)
    OSReport("demo: the clock's movie moved on %d of the pause screen's frames\n", g_room.clockMovedPaused);
  g_room.pausedFrames = 0;
}

}  // namespace

void OpenScreening() {
  g_room = Screening();
  g_title.Clear(0);
  g_room.world = MAI_gst_MainHandles.pst_World;
  g_room.screen = BoardAt(kScreeningScreenBottom);
  g_room.marquee = BoardAt(kScreeningMarqueeBottom);
  WOR_tdst_View_* view = View(g_room.world);
  if (view == nullptr || g_room.screen == nullptr || g_room.marquee == nullptr) {
    OSReport("demo: the screening room is missing from the stage's world\n");
    return;
  }
  g_room.open = true;
  g_room.stageView = view->st_ViewPoint;
  MoveLines(kScreeningX);
  MATH_tdst_Matrix_ at = g_room.stageView;
  at.T.x += kScreeningX;
  WOR_View_SetViewPoint(view, &at, nullptr, 0, 1);
  ShowScreeningLine();
  // The opening titles over the whole screen, in front of everything.
  g_room.titles = BINK_EvalFunc_PlayVideoStretch_C(kScreeningTitlesVideo, 1, 0.0f, 0.0f, 1.0f, 1.0f);
  if (g_room.titles >= 0) BINK_EvalFunc_SetAlpha_C(g_room.titles, 0.0f);
  OSReport("demo: the screening room opens; its titles %s\n", g_room.titles >= 0 ? "play" : "are refused");
  g_room.marqueeClip = 0;
  g_room.marqueeLayer = FlashLayer(kMarqueeClipFile, &g_room.marqueeClip);
  if (g_room.marqueeLayer != 0) {
    const int32_t drawn = AI_EvalFunc_Interface_Layer_SetRenderTarget_C(g_room.marqueeLayer, g_room.marquee);
    AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(g_room.marqueeLayer, "Title",
                                                               "ID_DEMO_SCREENING_TITLE ");
    ShowReel(kNoReel);
    OSReport("demo: the marquee %s\n", drawn != 0 ? "is drawn on its board" : "has no board");
  }
}

bool ScreeningFrame() {
  if (!g_room.open) return true;
  if (g_room.pauseClip != 0) {
    ++g_room.pausedFrames;
    WatchClockMovie(true);
    if (JustPressed(INO_e_Start)) ClosePause();
    return false;
  }
  if (g_room.frame > 0 && JustPressed(INO_e_Button4)) {
    CloseScreening();
    return true;
  }
  if (g_room.frame > 0 && JustPressed(INO_e_Start)) {
    OpenPause();
    return false;
  }
  if (g_room.titles >= 0) {
    if (g_room.frame <= kTitlesFadeFrames)
      BINK_EvalFunc_SetAlpha_C(g_room.titles, static_cast<float>(g_room.frame) / kTitlesFadeFrames);
    if (BINK_EvalFunc_VideoIsPlaying_C(g_room.titles) == 0) {
      OSReport("demo: the titles end on the room's frame %d\n", g_room.frame);
      g_room.titles = -1;
      StartReels();
    }
  } else if (g_room.reels >= 0) {
    WatchReels();
  }
  ++g_room.frame;
  return false;
}

void CloseScreening() {
  if (!g_room.open) return;
  g_room.open = false;
  if (g_room.pauseClip != 0) ClosePause();
  if (g_room.titles >= 0) BINK_EvalFunc_StopVideo_C(g_room.titles);
  if (g_room.reels >= 0) {
    AI_EvalFunc_Video_SetRenderTarget_C(g_room.reels, nullptr);
    AI_EvalFunc_Video_Stop_C(g_room.reels);
  }
  // The boards' movies close with the room; their clips go once the interface no longer holds them.
  if (g_room.marqueeLayer != 0) AI_EvalFunc_Interface_Layer_Deactivate_C(g_room.marqueeLayer);
  if (g_room.clockLayer != 0) AI_EvalFunc_Interface_Layer_Deactivate_C(g_room.clockLayer);
  for (uint32_t clip : {g_room.marqueeClip, g_room.clockClip})
    if (clip != 0 && AI_EvalFunc_Interface_IsAClip_C(clip) != 0)
      AI_EvalFunc_Interface_Clip_ReleaseReference_C(clip);
  if (WOR_tdst_View_* view = View(g_room.world))
    WOR_View_SetViewPoint(view, &g_room.stageView, nullptr, 0, 0);
  MoveLines(0.0f);
  g_title.Clear(0);
  OSReport("demo: the screening room closes after %d frames\n", g_room.frame);
}

bool ScreeningIsOpen() { return g_room.open; }

void ResetScreening() {
  g_room = Screening();
  g_title.Clear(0);
}

}  // namespace demo
