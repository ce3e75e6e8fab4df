// The demo's script functions.
#pragma once

#include <cstdint>

struct MATH_tdst_Matrix_;
struct MATH_tdst_Vector_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_View_;
struct WOR_tdst_World_;
struct WOR_tdst_View_;
struct MATH_tdst_Matrix_;

namespace demo {

// Track 0 of the universe's instance: counts frames and reports the first (and, verbose, every 60th).
int32_t Universe_Track0();

// The song, one frame of it a call: the universe's track runs it.
void DanceFrame();
void ResetDance();

// The on-screen lines: the song's invitation, its start, and the score with the best one at its end.
void ShowReadyLine();
void ShowDanceLine();
// The damaged save's question on the top line: A deletes the save and starts again, B plays without it.
void ShowSaveQuestion();
void ShowScore(int32_t score, int32_t best);
// Empties the score's line when the menu comes back.
void HideScore();
// The menu clip with its rows, `selected` the chosen one; hiding it keeps it for the next show.
void ShowMenu(int32_t selected);
void HideMenu();
void ResetScreen();

// The menu, one frame of it a call: the remote's cross moves through its entries and A chooses one. The
// language entry makes the next language current; Play answers kPlay, the gallery's entry kGallery, the
// jukebox's kJukebox.
enum class MenuChoice { kNone, kPlay, kGallery, kPractice, kJukebox, kScreening };
MenuChoice MenuFrame();
void ResetMenu();

// The song's development traces (SongTraces.cpp), to the engine's log: a judged move, with the player's
// swing that frame; a beat heard; and the dancers' scripts, `run` counting their track's runs.
void TraceJudgedMove(int32_t player, uint32_t move, float accuracy, OBJ_tdst_GameObject_* dancer,
                     const MATH_tdst_Vector_& swing);
void TraceDancerScript(uint32_t run);
// A beat key of the first dancer's move heard: the move's number and the beat's in it.
void TraceBeat(int32_t move, int32_t beat);

// The gallery of effects (Gallery.cpp): opened from the menu, one frame of it a call; GalleryFrame answers
// true once B or A has closed it. Its line on the top of the screen says how to leave it.
void OpenGallery();
bool GalleryFrame();
void CloseGallery();
bool GalleryIsOpen();
void ResetGallery();
// The gallery's stations (GalleryStations.cpp): their effects hung when it opens, fed once a frame, and
// taken down when it closes.
void OpenGalleryStations(WOR_tdst_World_* world);
void GalleryStationsFrame(int32_t frame);
void CloseGalleryStations();
// The gallery's second hall (GalleryHall.cpp): the cross's up walks the view on to it; while it holds
// the view, GalleryHallFrame places it (after the gallery's own placing) and answers true.
void OpenGalleryHall(WOR_tdst_World_* world);
bool GalleryHallFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryHall();
// The gallery's workshop (GalleryMods.cpp): the cross's down takes the view there; while it holds the view,
// GalleryModsFrame places it (after the gallery's own placing) and answers true.
void OpenGalleryMods(WOR_tdst_World_* world);
bool GalleryModsFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryMods();
// The gallery's clock room (GalleryEffects.cpp): the remote's 1 button walks the view on to it; while it
// holds the view, GalleryEffectsFrame places it (after the gallery's own placing) and answers true.
void OpenGalleryEffects(WOR_tdst_World_* world);
bool GalleryEffectsFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryEffects();
// The gallery's sound studio (GalleryStudio.cpp): the plus button starts its programme, which GalleryStudioFrame
// runs once a frame; the view stays in the gallery.
void OpenGalleryStudio(WOR_tdst_World_* world, OBJ_tdst_GameObject_* walker);
void GalleryStudioFrame(int32_t galleryFrame);
void CloseGalleryStudio();
// The gallery's passage (GalleryWorld.cpp): the remote's 2 button walks the view on to it; while it holds
// the view, GalleryWorldFrame places it (after the gallery's own placing) and answers true.
void OpenGalleryWorld(WOR_tdst_World_* world);
bool GalleryWorldFrame(int32_t galleryFrame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryWorld();
void ShowGalleryLine();
// The gallery's far wing (GalleryGraphics.cpp): found when the gallery opens; once a frame it moves the
// wing's cart and, while the cross has taken the view there, the view (it answers whether it did).
void OpenGalleryWing(WOR_tdst_World_* world);
bool GalleryWingFrame(int32_t frame, WOR_tdst_View_* view, const MATH_tdst_Matrix_& stageView);
void CloseGalleryWing();

// The jukebox (Jukebox.cpp): a sound test opened from the menu, one frame of it a call; JukeboxFrame
// answers true once B or A has closed it. Its line on the top of the screen says how to leave it.
void OpenJukebox();
bool JukeboxFrame();
void CloseJukebox();
bool JukeboxIsOpen();
void ResetJukebox();
void ShowJukeboxLine();
// The screening room (Screening.cpp): opened from the menu with the remote's 1 button, one frame of it a
// call; ScreeningFrame answers true once it has closed.
void OpenScreening();
bool ScreeningFrame();
void CloseScreening();
bool ScreeningIsOpen();
void ResetScreening();
void ShowScreeningLine();
// The practice room (Practice.cpp): opened from the menu, one frame of it a call; PracticeFrame answers true
// once B has closed it. Its lessons' lines show on the top of the screen.
void OpenPractice();
bool PracticeFrame();
void ClosePractice();
bool PracticeIsOpen();
void ResetPractice();
void ShowPracticeLine(const char* text);

// The stage's dancer p (its animated object with the action kit), null when the main world has none; and
// its arms' turns about their shoulders (radians), false without its skeleton.
OBJ_tdst_GameObject_* FindStageDancer(int32_t p);
bool DancerArmTurns(OBJ_tdst_GameObject_* dancer, float* left, float* right);

// The stage's objects with a dynamics part get gravity and their collision response, once each.
void StageDynamicsFrame();
void ResetStageDynamics();

// A player's score gauge (DemoGauges.h): shown with a score of 0, then filled with the score out of `full`.
void OpenPlayerGauge(int32_t player);
void FillPlayerGauge(int32_t player, int32_t score, int32_t full);

// The sun over the stage: its sweep and its flare.
void SunFrame();
void ResetSun();

// The song's sounds: a judged move's, the score's jingle; the menu's beep; the menu's music, again once
// the score has shown.
void PlayJudgedSound();
void PlayScoreJingle();
void PlayMenuBeep();
void PlayMenuMusic();
void ResetSounds();

// Whether the scripts also say what they see frame by frame (TAVELIN_VERBOSE): their other lines say
// the events only, a line each.
bool Verbose();

// The song's first break hushes the remote speakers (Breaks.cpp); `songFrame` counts from the song's start.
void BreakFrame(uint32_t songFrame);
// Each frame of the song, with the dancer's left arm's turn: the break's gesture over the dancer's idle.
void BreakGesture(int32_t player, OBJ_tdst_GameObject_* dancer, uint32_t songFrame, float leftArm);
// Each player's moves recorded beside their judging; the best of the song is kept as a motion set on the
// flash memory, and the song's end reports it.
constexpr int32_t kRecordedPlayers = 4;
void StartRecordingMove(int32_t player);
void RecordMoveSample(int32_t player, MATH_tdst_Vector_* acceleration);
void EndRecordedMove(int32_t player, uint32_t cue, float accuracy);
void ReportBestMoves(const bool* playing);
// The song's end: the speakers given back, the best moves forgotten.
void EndBreaks();
void ResetBreaks();

// The stage's objects' own scripts (StageScripts.cpp): the ball's track, the function it runs once the
// ball rests, its after-dynamics and after-collision callbacks, the dancers' track and their trigger's
// function, which hears of the ball at rest.
int32_t Ball_Track0();
int32_t Ball_AfterDynamics();
int32_t Ball_AfterCollision();
int32_t Ball_Resting();
int32_t Dancer_Track0();
int32_t Dancer_SeesBall();
void ResetStageScripts();

void ResetScripts();
void ReportUnresolved();

}  // namespace demo
