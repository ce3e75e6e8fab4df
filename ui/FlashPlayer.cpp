// The Flash player and its movies.
#include "ui/FlashPlayer.h"

#include <cstring>

#include "engine/audio/RuloInterface.h"
#include "framework/MEMdyn.h"
#include "platform/flash/gfx.h"
#include "ui/FlashLoader.h"
#include "ui/FlashRenderer.h"
#include "ui/GFxHelper.h"
#include "ui/MDF_FlashTex.h"

// Runs Flash movies from start-up to shutdown. The player prepares the shared services (allocator,
// loader, helper) before a movie can open and takes them down in reverse order, with its listed
// movies flushed first. An opened movie owns a view and possibly a sound package; Tick turns
// elapsed time into whole frames, and Render or Render2Texture then shows the view's current
// state. Without a view, a movie's operations return zero or an empty string. Movies reach the
// view factory and the renderer through the global g_pGFxHelper, so that pointer must outlive
// their views.
CFlashPlayer* CFlashPlayer::m_pInstance = nullptr;

namespace {
// Looked up on each use, because Shutdown replaces the global helper; the result can be null and
// must be tested.
CFlashRenderer* Renderer() { return g_pGFxHelper != nullptr ? g_pGFxHelper->GetRenderer() : nullptr; }
}  // namespace

// ---- Player ---------------------------------------------------------------------------------------------

CFlashPlayer::CFlashPlayer(int32_t stageWidth, int32_t stageHeight)
    : m_iStageWidth(stageWidth), m_iStageHeight(stageHeight) {}

CFlashPlayer::~CFlashPlayer() { Shutdown(); }

// Returns 1 only when the whole chain has started. Shutdown clears kInitialised but leaves
// kMayInitialise set, so the player can be started again after it; a second call while running
// returns 0 and changes nothing.
int32_t CFlashPlayer::Initialize() {
  if ((m_ulFlags & kMayInitialise) == 0 || (m_ulFlags & kInitialised) != 0) return 0;
  // The allocator is installed before the loader and the helper start, so that the kit memory they
  // ask for already comes from it.
  m_pAllocator = new CGFxQuorAllocator();
  if (m_pAllocator != nullptr) GMemory::SetAllocator(m_pAllocator);
  CFlashLoader::Initialize();
  CGFxHelper* helper = new CGFxHelper();
  if (helper == nullptr) return 0;
  // The global is set before the helper's own Initialize, so code reached from there can already
  // find the helper through it.
  g_pGFxHelper = helper;
  if (helper->Initialize() == 0) return 0;
  m_ulFlags |= kInitialised;
  return 1;
}

int32_t CFlashPlayer::Shutdown() {
  if ((m_ulFlags & kInitialised) == 0) return 0;
  // A movie's Shutdown gives its view back through g_pGFxHelper, so the list is flushed while the
  // helper still exists.
  m_Movies.Flush();
  m_ulFlags &= ~kInitialised;
  int32_t result = 0;
  // The inert helper is a shared object that this player did not create, so it is neither shut
  // down nor deleted here.
  if (g_pGFxHelper != nullptr && g_pGFxHelper != GFxHelper_GetInert()) {
    result = g_pGFxHelper->Shutdown();
    delete g_pGFxHelper;
  }
  // From here on callers meet the inert helper instead of a dangling pointer.
  g_pGFxHelper = GFxHelper_GetInert();
  CFlashLoader::Shutdown();
  // The allocator goes last: the helper and the loader may still return memory to it while they
  // close. It is uninstalled before it is deleted, so GMemory does not keep a pointer to a dead
  // object.
  if (m_pAllocator != nullptr) {
    GMemory::SetAllocator(nullptr);
    delete m_pAllocator;
    m_pAllocator = nullptr;
  }
  return result;
}

int32_t CFlashPlayer::Render() { return IsInitialized() ? m_Movies.Render(nullptr) : 0; }

// Opens a movie that is not added to m_Movies, so the player's Render does not draw it. The caller
// holds the pointer, drives it with the other Unmanaged calls and ends it with ShutdownUnmanaged.
// The presence test comes first, so a missing file costs no movie object.
CFlashMovie* CFlashPlayer::OpenUnmanaged(Interface::CIString& name, int32_t bPersistent) {
  if (!IsInitialized() || name.IsEmpty()) return nullptr;
  const char* text = name.GetAsAscii(1);
  if (text == nullptr || CFlashLoader::IsFilePresent(text) == 0) return nullptr;
  auto* movie = new CFlashMovie(0, this);
  if (movie == nullptr) return nullptr;
  movie->Initialize();
  movie->Open(name, bPersistent);
  movie->SetElementType(Interface::CListElement::eType_FlashMovie);
  return movie;
}

// Deletes the movie as well, so the caller's pointer is dead after a result of 1.
int32_t CFlashPlayer::ShutdownUnmanaged(CFlashMovie* movie) {
  if (movie == nullptr || movie->IsClosed()) return 0;
  movie->Shutdown();
  delete movie;
  return 1;
}

// A paused movie gets no tick at all, so paused time is not added to its accumulator and does not
// cause a jump on resuming.
int32_t CFlashPlayer::TickUnmanaged(CFlashMovie* movie, float fGameDT, float fRealDT) {
  if (movie == nullptr || movie->IsClosed() || !movie->GetPlayback()->IsPlaying()) return 0;
  return movie->Tick(fGameDT, fRealDT);
}

int32_t CFlashPlayer::RenderUnmanaged(CFlashMovie* movie, Interface::CViewport* viewport) {
  if (movie == nullptr || movie->IsClosed()) return 0;
  return movie->Render(viewport);
}

int32_t CFlashPlayer::Render2TextureUnmanaged(CFlashMovie* movie, Interface::CViewport* viewport) {
  if (movie == nullptr || movie->IsClosed()) return 0;
  return movie->Render2Texture(viewport);
}

// ---- Movie ----------------------------------------------------------------------------------------------

CFlashMovie::CFlashMovie(uint32_t scaleMode, CFlashPlayer* player) : m_ulScaleMode(scaleMode), m_pPlayer(player) {}

// Frees only the string answer; the view and the sound package are released by Shutdown, which has
// to run before the deletion. m_Variable is cleared first because it refers to the m_pszAnswer
// buffer.
CFlashMovie::~CFlashMovie() {
  m_Variable.Clear(0);
  _MEM_Free(m_pszAnswer);
}

int32_t CFlashMovie::Initialize() {
  if (CListElement::Initialize() == 0) return 0;
  m_ulMovieFlags &= ~(kClosed | kTickedFrame);
  m_pView = nullptr;
  // The target table is emptied here, so SetRenderTarget has to be called after Initialize.
  m_ulRenderTargetCount = 0;
  for (MDF_FlashTex*& t : m_apRenderTargets) t = nullptr;
  // -1 marks a movie that has not been advanced yet; Tick tests for exactly this value.
  m_fAccumulator = -1.0f;
  // m_Variable refers to text held elsewhere, here m_pszAnswer, so that buffer must live as long
  // as the string is in use.
  m_Variable.AlwaysAnExternalReference();
  return 1;
}

// Works once per view: a movie that already has one returns 0 until Shutdown has released it.
// Without a player the stage is taken as 640 × 448.
int32_t CFlashMovie::Open(Interface::CIString& name, int32_t bPersistent) {
  if (m_pView != nullptr || name.IsEmpty() || g_pGFxHelper == nullptr) return 0;
  GFxMovieView* view = g_pGFxHelper->Open(name);
  if (view == nullptr) return 0;
  const int32_t w = m_pPlayer != nullptr ? m_pPlayer->m_iStageWidth : 640;
  const int32_t h = m_pPlayer != nullptr ? m_pPlayer->m_iStageHeight : 448;
  view->SetViewport(GViewport(w, h, 0, 0, w, h, 0));
  view->SetViewScaleMode(static_cast<GFxMovieView::ScaleModeType>(m_ulScaleMode));
  m_pView = view;
  if (bPersistent != 0) MakePersistent();
  const GFxMovieDef* def = view->GetMovieDef();
  m_Playback.FrameInfo_SetFramesPerSecond(def->GetFrameRate());
  m_Playback.FrameInfo_SetNumberOfFrames(static_cast<int32_t>(def->GetFrameCount()));
  Activate();
  m_fAccumulator = -1.0f;
  // Takes over the sound package noted as last loaded, so that Shutdown can unload it. Clearing
  // the global keeps the next movie from claiming, and later unloading, the same package.
  m_pSoundPackage = CRuloInterface::m_hLastDynLoadedPackage;
  CRuloInterface::m_hLastDynLoadedPackage = nullptr;
  return 1;
}

int32_t CFlashMovie::Shutdown() {
  if (CListElement::Shutdown() == 0 || m_pView == nullptr) return 0;
  m_Playback.Pause();
  if (m_pSoundPackage != nullptr) {
    CRuloInterface::DynamicUnloadPackage(m_pSoundPackage);
    m_pSoundPackage = nullptr;
  }
  GFxMovieView* view = m_pView;
  // The member is cleared before the view is destroyed, so the movie no longer offers a view that
  // is going away.
  m_pView = nullptr;
  return g_pGFxHelper != nullptr ? g_pGFxHelper->Destroy(view, 1) : 0;
}

// Adds the elapsed time to an accumulator and advances the view in whole frame steps; the
// remainder waits for the next tick. With a step of 0.04 s and 0.1 s elapsed, the loop runs twice
// and leaves 0.02 s.
int32_t CFlashMovie::Tick(float fGameDT, float fRealDT) {
  if (CListElement::Tick(fGameDT, fRealDT) == 0 || m_pView == nullptr) return 0;
  // The view is set playing again when the current frame was changed from outside; the mark is
  // then cleared so that this happens once per change.
  if (m_Playback.m_CurrentFrame.IsChanged()) {
    if (m_Playback.IsPlaying()) m_pView->SetPlayState(GFxMovieView::State_Playing);
    m_Playback.m_CurrentFrame.ClearChanged();
  }
  const float step = m_Playback.GetSingleFrameTimeInSeconds();
  m_ulMovieFlags &= ~kTickedFrame;
  // The first tick gives the view a tiny advance and discards the elapsed time, so time spent
  // loading does not skip opening frames. kTickedFrame stays clear for this tick.
  if (m_fAccumulator == -1.0f) {
    m_pView->Advance(0.0001f, 0);
    m_fAccumulator = 0.0f;
    return 1;
  }
  const bool gameTime = (m_Playback.m_ulFlags & Interface::CPlayback::kGameTime) != 0;
  m_fAccumulator += m_Playback.m_fSpeedRatio * (gameTime ? fGameDT : fRealDT);
  // A step of 0 (no frame rate) would never end the loop.
  if (!(step > 0.0f)) return 1;
  while (m_fAccumulator >= step) {
    m_ulMovieFlags |= kTickedFrame;
    m_pView->Advance(step, 0);
    m_Playback.Advance(step);
    m_fAccumulator -= step;
    // Playback copies the frame number from the view after each step, so that HasReachedEnd judges
    // the frame really reached.
    m_Playback.FrameInfo_SetCurrentFrame(static_cast<int32_t>(m_pView->GetCurrentFrame()));
    // Stops at the end even when more time is stored; what is left stays in the accumulator.
    if (m_Playback.IsPlaying() && m_Playback.HasReachedEnd()) break;
  }
  return 1;
}

int32_t CFlashMovie::Render(Interface::CViewport* pParent) {
  if (CListElement::Render(pParent) == 0 || m_pView == nullptr) return 0;
  Interface::CViewport viewport;
  // The parent transform is applied to a copy, so m_Viewport stays relative to its parent and does
  // not drift from frame to frame.
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  m_pView->SetBackgroundAlpha(0.0f);
  // Must come before Display: the renderer's BeginDisplay multiplies these fractions by the screen
  // size to place the movie.
  if (CFlashRenderer* r = Renderer()) r->SetMovieViewport(viewport.x, viewport.y, viewport.w, viewport.h);
  m_pView->Display();
  return 1;
}

// Draws the view once and copies the picture into every target. Size and background come from the
// first target, so the others receive an image made for its dimensions.
int32_t CFlashMovie::Render2Texture(Interface::CViewport* pParent) {
  if (CListElement::Render2Texture(pParent) == 0 || m_pView == nullptr || m_ulRenderTargetCount == 0) return 0;
  MDF_FlashTex* first = m_apRenderTargets[0];
  if (first->ul_Background == 0) m_pView->SetBackgroundAlpha(0.0f);
  const int w = static_cast<int>(first->f_Width), h = static_cast<int>(first->f_Height);
  first->BeforeDisplay();
  // The render-texture flag makes CFlashRenderer::BeginDisplay use this rectangle as it is,
  // instead of the layer's screen placement.
  m_pView->SetViewport(GViewport(w, h, 0, 0, w, h, GViewport::View_IsRenderTexture | GViewport::View_AlphaComposite));
  m_pView->Display();
  for (uint32_t i = 0; i < m_ulRenderTargetCount; ++i) m_apRenderTargets[i]->CopyTexture();
  first->AfterDisplay();
  return 1;
}

int32_t CFlashMovie::SetRenderTarget(OBJ_tdst_GameObject_* object) {
  MDF_FlashTex* target = MDF_FindFlashTex(object);
  // Ten targets at most: an eleventh is refused instead of written past the table.
  if (target == nullptr || m_ulRenderTargetCount >= kMaxRenderTargets) return 0;
  m_apRenderTargets[m_ulRenderTargetCount++] = target;
  return 1;
}

int32_t CFlashMovie::SetVariable(Interface::CIString& name, double value) {
  if (name.IsEmpty() || m_pView == nullptr) return 0;
  const char* path = name.GetAsAscii(1);
  if (path == nullptr) return 0;
  // A sticky value is kept by the view and applied again if the variable's object is created later
  // in the timeline.
  return m_pView->SetVariable(path, GFxValue(value), GFxMovieView::SV_Sticky) ? 1 : 0;
}

// Text is handed to the view as wide characters, whichever form the value has. An empty value is
// refused, so this call cannot blank a variable.
int32_t CFlashMovie::SetVariable(Interface::CIString& name, Interface::CIString& value) {
  if (name.IsEmpty() || value.IsEmpty() || m_pView == nullptr) return 0;
  const char* path = name.GetAsAscii(1);
  if (path == nullptr) return 0;
  if ((value.GetFlags() & Interface::CIString::kWide) != 0) {
    const char16_t* wide = value.GetAsWide(0);
    return wide != nullptr && m_pView->SetVariable(path, GFxValue(wide), GFxMovieView::SV_Sticky) ? 1 : 0;
  }
  // Narrow text is widened in a temporary rather than in the caller's string. The temporary is
  // cleared only after SetVariable, because wide points into it.
  Interface::CIString temporary;
  temporary.NeverAnExternalReference();
  temporary.SetTo(value.GetAsAscii(0));
  const char16_t* wide = temporary.GetAsWide(1);
  const int32_t result = wide != nullptr && m_pView->SetVariable(path, GFxValue(wide), GFxMovieView::SV_Sticky) ? 1 : 0;
  temporary.Clear(0);
  return result;
}

// Asks the view to convert the variable to a number. 0 is also the answer for every failure, so a
// caller cannot tell a missing variable from one that holds 0.
float CFlashMovie::GetVariableAsFloat(Interface::CIString& name) {
  if (name.IsEmpty() || m_pView == nullptr) return 0.0f;
  const char* path = name.GetAsAscii(1);
  if (path == nullptr) return 0.0f;
  GFxValue value(GFxValue::VT_ConvertNumber);
  if (!m_pView->GetVariable(&value, path) || value.GetType() != GFxValue::VT_Number) return 0.0f;
  return static_cast<float>(value.GetNumber());
}

// The returned reference is to m_Variable, which the next successful lookup or a failed one
// overwrites; a caller that needs the text longer must copy it.
Interface::CIString& CFlashMovie::GetVariableAsString(Interface::CIString& name) {
  if (name.IsEmpty() || m_pView == nullptr) return Interface::CIString::m_sStaticAlwaysEmpty;
  const char* path = name.GetAsAscii(1);
  if (path == nullptr) return Interface::CIString::m_sStaticAlwaysEmpty;
  GFxValue value(GFxValue::VT_ConvertString);
  _MEM_Free(m_pszAnswer);
  m_pszAnswer = nullptr;
  if (m_pView->GetVariable(&value, path) && value.GetType() == GFxValue::VT_String && value.GetString() != nullptr) {
    // The view's answer lasts only until its next call: the movie keeps its own copy.
    const size_t n = std::strlen(value.GetString());
    m_pszAnswer = static_cast<char*>(_MEM_p_Alloc(uint32_t(n + 1), "Flash variable"));
    if (m_pszAnswer != nullptr) std::memcpy(m_pszAnswer, value.GetString(), n + 1);
  }
  const char* answer = m_pszAnswer;
  // Runs on failure too, with a null answer, because m_Variable may still refer to the buffer
  // freed above.
  m_Variable.SetTo(&answer);
  return m_Variable;
}
