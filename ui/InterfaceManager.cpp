// The interface manager, clips, clip layers and the layer cache.
#include "ui/InterfaceManager.h"

#include <cstring>
#include <new>

#include "engine/base/CriticalSections.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXIhwstates.h"
#include "platform/flash/gfx.h"
#include "platform/gx/gx.h"
#include "platform/sc/sc.h"
#include "ui/FlashPlayer.h"
#include "ui/FlashRenderer.h"

// Runs the interface as a tree: the manager owns clips, clips own layers, and a layer shows a
// Flash movie, a quad or a text view. Ticks and drawing enter at the manager under one critical
// section and pass down through the element lists, each level narrowing the rectangle it received.
// Flash layers open, tick and draw their movies through the single CFlashPlayer, and text layers
// take views from one shared definition. Initialize must precede ticking and drawing, and Shutdown
// releases the clips while the player still exists.
CInterfaceManager* CInterfaceManager::m_pInstance = nullptr;

namespace Interface {

// Holds the one movie definition behind the text layers' views, together with the count of views
// that keeps it loaded.
CClipLayer_Text_Share g_clText_Share;

namespace {
using Section = CriticalSections::AutoSection;
constexpr CriticalSections::CriticalSectionType kSection = CriticalSections::eCS_Interface;

// Null while there is no helper, so callers test the result before setting a viewport or opening a
// frame.
CFlashRenderer* Renderer() { return g_pGFxHelper != nullptr ? g_pGFxHelper->GetRenderer() : nullptr; }
}  // namespace

// ---- Clip layer -----------------------------------------------------------------------------------------

CClipLayer::CClipLayer() { m_FileName.NeverAnExternalReference(); }

CClipLayer::~CClipLayer() { m_FileName.Clear(0); }

// A playing layer is kept even when its flags and references would let it go. AddLayer makes
// layers persistent, so those become collectable only once shut down.
bool CClipLayer::CanGarbageCollect() { return CListElement::CanGarbageCollect() && !m_Playback.IsPlaying(); }

int32_t CClipLayer::Deactivate() {
  if (CListElement::Deactivate() == 0) return 0;
  // The answer tells the derived class whether there is something to release: the Flash and text
  // layers set a nonzero state when they activate. The active flag is already gone by now, even
  // when 0 is returned.
  return m_iActivationState != 0 ? 1 : 0;
}

int32_t CClipLayer::CheckSetVariable(CIString& name) {
  // Shared gate of the setters: a variable needs a name and an active layer.
  if (name.IsEmpty()) return 0;
  return IsActive() ? 1 : 0;
}

// The base setters store nothing and answer only the check; the Flash layer has its own versions
// that reach the movie.
int32_t CClipLayer::SetVariable(CIString& name, int32_t) { return CheckSetVariable(name); }
int32_t CClipLayer::SetVariable(CIString& name, float) { return CheckSetVariable(name); }
int32_t CClipLayer::SetVariable(CIString& name, CIString&) { return CheckSetVariable(name); }
int32_t CClipLayer::GetVariableAsInt(CIString&) { return 0; }
float CClipLayer::GetVariableAsFloat(CIString&) { return 0.0f; }
// The result is a reference, so the shared empty string stands for no value. Callers should not
// write to it, since other failed lookups return the same object.
CIString& CClipLayer::GetVariableAsString(CIString&) { return CIString::m_sStaticAlwaysEmpty; }

int32_t CClipLayer::SetLayerType(int32_t type) {
  if (type < eLayer_Flash || type > eLayer_Max) return 0;
  m_iLayerType = type;
  return 1;
}

int32_t CClipLayer::SetParentClip(CClip* clip) {
  if (clip == nullptr) return 0;
  m_pParentClip = clip;
  return 1;
}

int32_t CClipLayer::SetFileByName(CIString& name) {
  if (name.IsEmpty()) return 0;
  m_FileName.SetTo(name);
  return 1;
}

int32_t CClipLayer::SetFileByName(const char* name) { return SetFileByName(CIString::StaticReference(name)); }

int32_t CClipLayer::AttachToObject(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return 0;
  // The object is only pointed to, and the Flash layer's Tick reads its status. Remove its layers
  // with RemoveAllLayersOnObject before the object goes away.
  m_pAttachedObject = object;
  object->uw_Status2 |= OBJ_Status2_Layers;
  return 1;
}

// The plain-string overloads wrap their arguments and forward, so the checks stay in the CIString
// versions.
int32_t CClipLayer::SetVariable(const char* name, int32_t value) {
  return SetVariable(CIString::StaticReference(name), value);
}
int32_t CClipLayer::SetVariable(const char* name, float value) {
  return SetVariable(CIString::StaticReference(name), value);
}
int32_t CClipLayer::SetVariable(const char* name, const char* value) {
  return SetVariable(CIString::StaticReference(name), CIString::StaticReference(value));
}
int32_t CClipLayer::SetVariable(const char* name, const char16_t* value) {
  return SetVariable(CIString::StaticReference(name), CIString::StaticReference(value));
}
int32_t CClipLayer::GetVariableAsInt(const char* name) { return GetVariableAsInt(CIString::StaticReference(name)); }
float CClipLayer::GetVariableAsFloat(const char* name) { return GetVariableAsFloat(CIString::StaticReference(name)); }
CIString& CClipLayer::GetVariableAsString(const char* name) {
  return GetVariableAsString(CIString::StaticReference(name));
}

// ---- Flash layer ----------------------------------------------------------------------------------------

int32_t CClipLayer_Flash::Activate() {
  // The file name must be set beforehand, which is why AddLayer leaves a new Flash layer inactive.
  if (IsActive() || m_FileName.IsEmpty()) return 0;
  CFlashPlayer* player = CFlashPlayer::m_pInstance;
  if (player == nullptr) return 0;
  CFlashMovie* movie = player->OpenUnmanaged(m_FileName, 0);
  if (movie == nullptr) return 0;
  // The variable calls need a view, so a movie without one is closed at once and the layer stays
  // inactive.
  if (movie->GetView() == nullptr) {
    player->ShutdownUnmanaged(movie);
    return 0;
  }
  m_pMovie = movie;
  // Frame rate, frame count and current frame come from the movie; without them the layer would
  // keep its default of one frame and refuse every frame above 0 in Tick.
  movie->GetPlayback()->CopyFrameInfoTo(&m_Playback);
  // A nonzero state is what lets CClipLayer::Deactivate report that a movie has to be closed.
  m_iActivationState = 2;
  m_ulFlags |= kActive;
  return 1;
}

int32_t CClipLayer_Flash::Deactivate() {
  if (CClipLayer::Deactivate() == 0 || m_pMovie == nullptr) return 0;
  // The movie is closed through the player that opened it. If the player is gone, only the pointer
  // is dropped.
  if (CFlashPlayer::m_pInstance != nullptr) CFlashPlayer::m_pInstance->ShutdownUnmanaged(m_pMovie);
  m_iActivationState = 0;
  m_pMovie = nullptr;
  return 1;
}

int32_t CClipLayer_Flash::SetVariable(CIString& name, int32_t value) {
  if (CheckSetVariable(name) == 0 || m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return 0;
  // A double holds every int32_t exactly, so no digits are lost on the way to the movie.
  return m_pMovie->SetVariable(name, static_cast<double>(value));
}

int32_t CClipLayer_Flash::SetVariable(CIString& name, float value) {
  if (CheckSetVariable(name) == 0 || m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return 0;
  return m_pMovie->SetVariable(name, static_cast<double>(value));
}

int32_t CClipLayer_Flash::SetVariable(CIString& name, CIString& value) {
  if (CheckSetVariable(name) == 0 || m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return 0;
  return m_pMovie->SetVariable(name, value);
}

int32_t CClipLayer_Flash::GetVariableAsInt(CIString& name) {
  if (m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return 0;
  // The value passes through a float, which is exact for whole numbers only up to 16777216;
  // 16777217 comes back as 16777216.
  const float f = m_pMovie->GetVariableAsFloat(name);
  // Truncated toward zero; values outside the integers give their nearest end.
  if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
  // The bound is 2^31, one more than INT32_MAX, and the largest float below it is 2147483520. The
  // conversion is undefined from 2^31 upward, so the test must come before the cast.
  if (f >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(f);
}

float CClipLayer_Flash::GetVariableAsFloat(CIString& name) {
  if (m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return 0.0f;
  return m_pMovie->GetVariableAsFloat(name);
}

CIString& CClipLayer_Flash::GetVariableAsString(CIString& name) {
  if (m_pMovie == nullptr || m_pMovie->GetView() == nullptr) return CIString::m_sStaticAlwaysEmpty;
  return m_pMovie->GetVariableAsString(name);
}

int32_t CClipLayer_Flash::HasTickedLastFrame() { return m_pMovie != nullptr && m_pMovie->HasTickedLastFrame() ? 1 : 0; }

int32_t CClipLayer_Flash::Tick(float fGameDT, float fRealDT) {
  if (CListElement::Tick(fGameDT, fRealDT) == 0 || m_pMovie == nullptr) return 0;
  m_Playback.m_CurrentFrame.ClearChanged();
  // The layer's flags, time cursor, play word and loop count steer the movie for this tick. They
  // are copied back afterwards, so what the player changed in them shows in the layer.
  m_Playback.CopyPlayInfoTo(m_pMovie->GetPlayback());
  // A layer that follows its object multiplies the two speeds: a ratio of 2.0 and an f_TimeFactor
  // of 0.5 give 1.0. The status test can force 0, and the movie is then still ticked, but with
  // zero time.
  float speed = m_Playback.m_fSpeedRatio;
  if ((m_Playback.m_ulFlags & CPlayback::kFollowObject) != 0 && m_pAttachedObject != nullptr) {
    const uint32_t control = m_pAttachedObject->ul_StatusAndControlFlags;
    if ((control & 0x1u) == 0 || (control & 0x4000000u) != 0) speed = 0.0f;
    else if (m_pAttachedObject->pst_Extended != nullptr) speed *= m_pAttachedObject->pst_Extended->f_TimeFactor;
  }
  CFlashPlayer* player = CFlashPlayer::m_pInstance;
  if (player == nullptr || player->TickUnmanaged(m_pMovie, speed * fGameDT, speed * fRealDT) == 0) return 0;
  // The movie's frame is taken only if it lies within the layer's own frame count; otherwise the
  // layer keeps its previous frame.
  m_Playback.FrameInfo_SetCurrentFrame(m_pMovie->GetPlayback()->m_CurrentFrame.Get());
  m_pMovie->GetPlayback()->CopyPlayInfoTo(&m_Playback);
  return 1;
}

int32_t CClipLayer_Flash::Render(CViewport* pParent) {
  // A movie with render targets is left to Render2Texture, which has the opposite test, so a movie
  // is drawn by one of the two passes and not by both.
  if (CListElement::Render(pParent) == 0 || m_pMovie == nullptr || m_pMovie->GetRenderTargetCount() != 0) return 0;
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  CFlashPlayer* player = CFlashPlayer::m_pInstance;
  return player != nullptr ? player->RenderUnmanaged(m_pMovie, &viewport) : 0;
}

int32_t CClipLayer_Flash::Render2Texture(CViewport* pParent) {
  if (CListElement::Render2Texture(pParent) == 0 || m_pMovie == nullptr || m_pMovie->GetRenderTargetCount() == 0)
    return 0;
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  CFlashPlayer* player = CFlashPlayer::m_pInstance;
  return player != nullptr ? player->Render2TextureUnmanaged(m_pMovie, &viewport) : 0;
}

int32_t CClipLayer_Flash::SetRenderTarget(OBJ_tdst_GameObject_* object) {
  // The target belongs to the open movie, so the layer must be activated before one can be set.
  if (m_pMovie == nullptr) return 0;
  m_pMovie->SetRenderTarget(object);
  return 1;
}

// ---- Quad layer -----------------------------------------------------------------------------------------

int32_t CClipLayer_Quad::Activate() {
  // A quad has no movie or view to open, so activation cannot fail for want of one.
  if (IsActive()) return 0;
  m_ulFlags |= kActive;
  return 1;
}

// ---- Text layer -----------------------------------------------------------------------------------------

int32_t CClipLayer_Text::Activate() {
  if (IsActive()) return 0;
  if (m_pView == nullptr) {
    m_pView = g_clText_Share.RequestInstance();
    // A new view knows nothing of the text, so the next Render has to send it even if the string
    // has not changed since.
    m_iTextPending = 1;
  }
  // Without a view the layer stays inactive, and a later Activate tries again.
  if (m_pView == nullptr) return 0;
  m_iActivationState = 2;
  m_ulFlags |= kActive;
  return 1;
}

int32_t CClipLayer_Text::Deactivate() {
  if (CClipLayer::Deactivate() == 0) return 0;
  // The view goes back to the share, which may unload the definition with it, so the pointer must
  // not be used after this.
  g_clText_Share.ReleaseInstance(m_pView);
  m_pView = nullptr;
  m_iTextPending = 1;
  m_iActivationState = 0;
  return 1;
}

int32_t CClipLayer_Text::Render(CViewport* pParent) {
  if (CListElement::Render(pParent) == 0 || m_pView == nullptr) return 0;
  // The text is sent only when the string changed or the view is new, not on every frame. Both
  // marks are cleared once it has been handed over.
  if ((m_Text.GetFlags() & CIString::kChanged) != 0 || m_iTextPending != 0) {
    const char* text = m_Text.GetAsAscii(0);
    // A missing string is sent as empty text, because the value is built from a character pointer.
    m_pView->SetVariable("Text", GFxValue(text != nullptr ? text : ""), GFxMovieView::SV_Sticky);
    m_iTextPending = 0;
    m_Text.SetFlag(CIString::kChanged, false);
  }
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  // The renderer is shared, so the viewport has to be set right before this view is displayed, or
  // it would draw in the rectangle set last.
  if (CFlashRenderer* r = Renderer()) r->SetMovieViewport(viewport.x, viewport.y, viewport.w, viewport.h);
  m_pView->Display();
  return 1;
}

CClipLayer_Text_Share::~CClipLayer_Text_Share() {
  // Program exit: the kit may be gone already, so the definition is only forgotten.
  m_pDef = nullptr;
}

GFxMovieView* CClipLayer_Text_Share::RequestInstance() {
  if (g_pGFxHelper == nullptr) return nullptr;
  // The definition is loaded with the first view and reused: three text layers mean one definition
  // and m_iViews = 3.
  if (m_iViews == 0 && m_pDef == nullptr) m_pDef = g_pGFxHelper->CreateMovieDefinition(CIString::StaticReference("TextBase"));
  if (m_pDef == nullptr) return nullptr;
  GFxMovieView* view = m_pDef->CreateInstance(false);
  if (view == nullptr) {
    // With no other view alive nothing would release the definition later, so it is destroyed here
    // and the next request loads it afresh.
    if (m_iViews == 0) {
      g_pGFxHelper->Destroy(m_pDef);
      m_pDef = nullptr;
    }
    return nullptr;
  }
  ++m_iViews;
  return view;
}

int32_t CClipLayer_Text_Share::ReleaseInstance(GFxMovieView* view) {
  // A null view must not lower the count, or the definition could be destroyed under views still
  // in use.
  if (view == nullptr || g_pGFxHelper == nullptr) return 0;
  g_pGFxHelper->Destroy(view, 0);
  // The view was destroyed first because it was created from this definition. The definition
  // follows with the last view.
  if (--m_iViews <= 0) {
    m_iViews = 0;
    g_pGFxHelper->Destroy(m_pDef);
    m_pDef = nullptr;
  }
  return 1;
}

// ---- Clip -----------------------------------------------------------------------------------------------

bool CClip::CanGarbageCollect() { return CListElement::CanGarbageCollect() && m_Layers.GetCount() == 0; }

int32_t CClip::Tick(float fGameDT, float fRealDT) {
  if (CListElement::Tick(fGameDT, fRealDT) == 0) return 0;
  // Ticking the list also collects its layers, so the layers of a hidden or inactive clip are
  // neither ticked nor collected.
  m_Layers.Tick(fGameDT, fRealDT);
  return 1;
}

int32_t CClip::Render(CViewport* pParent) {
  const CInterfaceManager* manager = CInterfaceManager::m_pInstance;
  if (CListElement::Render(pParent) == 0) return 0;
  // The limit itself is still drawn: with a limit of 10, a clip of order 10 appears and one of
  // order 11 does not.
  if (manager != nullptr && m_iRenderingSortOrder > manager->l_SortOrderLimit) return 0;
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  // The rectangles multiply down the tree. If the lists cover their whole area, a clip of width
  // 0.5 holding a layer of width 0.5 draws over 0.25 of the screen width.
  return m_Layers.Render(&viewport);
}

int32_t CClip::Render2Texture(CViewport* pParent) {
  const CInterfaceManager* manager = CInterfaceManager::m_pInstance;
  if (CListElement::Render2Texture(pParent) == 0) return 0;
  // The sort limit holds for texture drawing as well, so a clip above it does not update its
  // render targets.
  if (manager != nullptr && m_iRenderingSortOrder > manager->l_SortOrderLimit) return 0;
  CViewport viewport;
  viewport.Copy(&m_Viewport);
  viewport.TransformByParent(pParent);
  return m_Layers.Render2Texture(&viewport);
}

CClipLayer* CClip::AddLayer(int32_t type) {
  CClipLayer* layer = nullptr;
  switch (type) {
    case CClipLayer::eLayer_Flash:
      layer = new (std::nothrow) CClipLayer_Flash();
      break;
    case CClipLayer::eLayer_Quad:
      layer = new (std::nothrow) CClipLayer_Quad();
      break;
    case CClipLayer::eLayer_Text:
      layer = new (std::nothrow) CClipLayer_Text();
      break;
    default:
      // An unknown type is refused before anything has been allocated.
      return nullptr;
  }
  if (layer == nullptr) return nullptr;
  layer->SetElementType(eType_ClipLayer);
  // The list owns the layer once Add succeeds; after a failure it is still ours to delete.
  if (m_Layers.Add(layer) == 0) {
    delete layer;
    return nullptr;
  }
  layer->SetLayerType(type);
  layer->SetParentClip(this);
  layer->Initialize();
  // Otherwise an unreferenced layer that is not playing would be collected at the clip's next
  // tick. It now leaves through Remove, Clear or the end of its clip.
  layer->MakePersistent();
  // A Flash layer has no file name yet and would refuse; its user sets the name and activates it.
  if (type != CClipLayer::eLayer_Flash) layer->Activate();
  return layer;
}

int32_t CClip::RemoveLayersOnObject(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return 0;
  uint32_t i = 0;
  // The count is read again on each pass because Remove shrinks the list. With matches in slots 1
  // and 3 of four, removing slot 1 brings slot 3 there, and it is tested next.
  while (i < m_Layers.GetCount()) {
    auto* layer = static_cast<CClipLayer*>(m_Layers.GetElement(i));
    if (layer != nullptr && layer->GetAttachedObject() == object) {
      m_Layers.Remove(layer);  // the former last layer now fills slot i
      continue;
    }
    ++i;
  }
  return 1;
}

// ---- Layer cache ----------------------------------------------------------------------------------------

CLayerCacheEntry* CLayerCacheList::Find(CIString& name, int32_t type) {
  const char* text = name.GetAsAscii(0);
  if (text == nullptr) return nullptr;
  // Entries are compared by bare file name, whichever separator the path uses: ui/menu\title.gfx
  // is cut to menu\title.gfx and then to title.gfx. An entry stored with its folder would not be
  // found.
  const char* base = text;
  if (const char* slash = std::strrchr(base, '/')) base = slash + 1;
  if (const char* back = std::strrchr(base, '\\')) base = back + 1;
  for (uint32_t i = 0; i < m_List.GetCount(); ++i) {
    auto* e = static_cast<CLayerCacheEntry*>(m_List.GetElement(i));
    if (e == nullptr || e->m_iLayerType != type) continue;
    if (e->m_FileName.IsEqualTo(base, 0)) return e;
  }
  return nullptr;
}

}  // namespace Interface

// ---- Manager --------------------------------------------------------------------------------------------

using Interface::CClip;
using Interface::CClipLayer;

// Shutdown refuses when it has already run, so an explicit call before destruction does no harm.
CInterfaceManager::~CInterfaceManager() { Shutdown(); }

int32_t CInterfaceManager::Initialize() {
  if (IsInitialized()) return 0;
  if (CFlashPlayer::m_pInstance == nullptr) {
    // A nonzero aspect setting, meaning widescreen, gives the player a width of 854 instead of
    // 640; the height is 448 in both cases.
    CFlashPlayer::m_pInstance = new (std::nothrow) CFlashPlayer(SCGetAspectRatio() != 0 ? 854 : 640, 448);
    if (CFlashPlayer::m_pInstance != nullptr) CFlashPlayer::m_pInstance->Initialize();
  }
  // Set even if the player could not be allocated; the users of m_pInstance test it for null.
  ul_Flags |= kInitialised;
  return 1;
}

int32_t CInterfaceManager::Shutdown() {
  if (!IsInitialized()) return 0;
  // The clips go before the player, because Flash layers close their movies through it. With the
  // player already deleted they would skip that call.
  m_Clips.Flush();
  m_LayerCache.GetList().Flush();
  if (CFlashPlayer* player = CFlashPlayer::m_pInstance) {
    player->Shutdown();
    delete player;
    // Cleared so that a later Initialize creates a new player.
    CFlashPlayer::m_pInstance = nullptr;
  }
  ul_Flags &= ~kInitialised;
  return 1;
}

int32_t CInterfaceManager::Tick(float fGameDT, float fRealDT, int32_t) {
  // A real time step of zero, below zero or NaN is refused before the lock is taken.
  if (!IsInitialized() || !(fRealDT > 0.0f)) return 0;
  Interface::Section lock(Interface::kSection);
  return m_Clips.Tick(fGameDT, fRealDT);
}

int32_t CInterfaceManager::RenderFrame(GDInterface* display, bool toTexture) {
  // The caller holds the critical section, since the global display pointer and the renderer are
  // changed here. The previous display is put back at the end.
  GDInterface* previous = GDInterface::pst_Instance;
  GDInterface::pst_Instance = display;
  // The interface draws with no current game object; the display's is given back afterwards.
  OBJ_tdst_GameObject_* object = display != nullptr ? display->pst_CurrentObject : nullptr;
  if (display != nullptr) display->pst_CurrentObject = nullptr;
  CFlashRenderer* renderer = Interface::Renderer();
  if (renderer != nullptr) renderer->BeginFrame();
  int32_t result;
  if (toTexture) {
    // Clips start with no parent, so the clip list's own rectangle is the outermost one. The
    // player's own movies are not drawn in this pass.
    result = m_Clips.Render2Texture(nullptr);
  } else {
    const int32_t clips = m_Clips.Render(nullptr);
    // The player's movies are drawn after the clips and so lie over them.
    const int32_t movies = CFlashPlayer::m_pInstance != nullptr ? CFlashPlayer::m_pInstance->Render() : 0;
    // Both parts must succeed: with an empty clip list the result is 0 even when movies were
    // drawn.
    result = clips != 0 && movies != 0 ? 1 : 0;
  }
  if (renderer != nullptr) renderer->EndFrame();

  // GX back to the engine's defaults.
  for (uint32_t i = 0; i < 16; ++i) {
    // GX state outlives the draw that set it, so whatever the interface left in any of the 16 TEV
    // stages would leak into the engine's next draw.
    const auto stage = static_cast<GXTevStageID>(i);
    GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    GXSetTevDirect(stage);
    GXSetTevKColorSel(stage, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(stage, GX_TEV_KASEL_K0_A);
    GXSetTevSwapMode(stage, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  }
  GXSetNumChans(0);
  GXSetNumTexGens(0);
  // GX needs at least one TEV stage, so this count is 1 while the others drop to 0.
  GXSetNumTevStages(1);
  GXSetNumIndStages(0);
  // Each channel maps to itself, so the swap mode chosen for every stage above leaves colours
  // unchanged.
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXClearVtxDesc();
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXI_HW_States_Init();
  // The object is given back only after the last draw and state call, and through the display that
  // was passed in.
  if (display != nullptr) display->pst_CurrentObject = object;
  GDInterface::pst_Instance = previous;
  return result;
}

int32_t CInterfaceManager::Render(GDInterface* display) {
  if (!IsInitialized()) return 0;
  Interface::Section lock(Interface::kSection);
  return RenderFrame(display, false);
}

int32_t CInterfaceManager::Render2Texture(GDInterface* display) {
  if (!IsInitialized()) return 0;
  Interface::Section lock(Interface::kSection);
  return RenderFrame(display, true);
}

int32_t CInterfaceManager::SetEnginePause(int32_t bPause) {
  if (!IsInitialized()) return 0;
  Interface::Section lock(Interface::kSection);
  // Each clip marks only what was playing, so the matching resume does not start a clip that was
  // already stopped.
  return m_Clips.SetEnginePause(bPause);
}

CClip* CInterfaceManager::CreateClip() {
  Interface::Section lock(Interface::kSection);
  auto* clip = new (std::nothrow) CClip();
  if (clip == nullptr) return nullptr;
  clip->SetElementType(Interface::CListElement::eType_Clip);
  // Add gives the clip its slot as sort order, so a new clip draws over the earlier ones until the
  // order is changed.
  if (m_Clips.Add(clip) == 0) {
    delete clip;
    return nullptr;
  }
  // Elements are constructed shown, so these two calls make the clip drawable. A disposable clip
  // with no layers, references or persistent flag can be collected by the next Tick, so give it a
  // layer or a reference before then.
  clip->Initialize();
  clip->Activate();
  return clip;
}

CClip* CInterfaceManager::FindClipByUniqueIdentifier(uint32_t id) {
  Interface::CListElement* e = m_Clips.Find(id);
  // The list holds base pointers, so the element type is checked before the cast; an identifier of
  // another kind gives null.
  return e != nullptr && e->GetElementType() == Interface::CListElement::eType_Clip ? static_cast<CClip*>(e) : nullptr;
}

CClipLayer* CInterfaceManager::FindLayerByUniqueIdentifier(uint32_t id) {
  Interface::Section lock(Interface::kSection);
  // Identifiers come from one counter for all elements, so the first match is the only one and the
  // clip need not be known.
  for (uint32_t i = 0; i < m_Clips.GetCount(); ++i) {
    auto* clip = static_cast<CClip*>(m_Clips.GetElement(i));
    if (clip == nullptr) continue;
    if (Interface::CListElement* e = clip->GetLayers().Find(id)) return static_cast<CClipLayer*>(e);
  }
  return nullptr;
}

int32_t CInterfaceManager::ClearClips(int32_t bAll) {
  Interface::Section lock(Interface::kSection);
  // Destroying a clip also destroys its layers, so pointers to either are invalid afterwards. With
  // bAll 0, clips without the disposable flag stay.
  return m_Clips.Clear(bAll);
}

int32_t CInterfaceManager::RemoveAllLayersOnObject(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return 0;
  Interface::Section lock(Interface::kSection);
  // The clips themselves stay in the list; one left without layers can then be collected by a
  // later Tick.
  for (uint32_t i = 0; i < m_Clips.GetCount(); ++i)
    if (auto* clip = static_cast<CClip*>(m_Clips.GetElement(i))) clip->RemoveLayersOnObject(object);
  return 1;
}
