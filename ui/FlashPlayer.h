// The Flash player and its movies: the player installs the kit's allocator, starts the package loader and
// the kit helper, and opens, ticks, renders and closes movies for the Flash layers. A movie holds a kit
// view, advances it in fixed steps of its own frame time, draws it on screen or into the textures of
// Flash texture modifiers, and reads and writes the movie's variables.
#pragma once

#include <cstdint>

#include "ui/IString.h"
#include "ui/Interface.h"

class GFxMovieView;
class CGFxQuorAllocator;
class CFlashPlayer;
struct MDF_FlashTex;
struct OBJ_tdst_GameObject_;

class CFlashMovie final : public Interface::CListElement {
 public:
  static constexpr uint32_t kClosed = 1u << 31;
  static constexpr uint32_t kTickedFrame = 1u << 30;
  static constexpr uint32_t kMaxRenderTargets = 10;

  CFlashMovie(uint32_t scaleMode, CFlashPlayer* player);
  ~CFlashMovie() override;

  int32_t Initialize() override;
  int32_t Shutdown() override;
  int32_t Tick(float fGameDT, float fRealDT) override;
  int32_t Render(Interface::CViewport* pParent) override;
  int32_t Render2Texture(Interface::CViewport* pParent) override;

  int32_t Open(Interface::CIString& name, int32_t bPersistent);
  // Appends the object's Flash texture modifier; an eleventh target is refused.
  int32_t SetRenderTarget(OBJ_tdst_GameObject_* object);
  int32_t SetVariable(Interface::CIString& name, double value);
  int32_t SetVariable(Interface::CIString& name, Interface::CIString& value);
  float GetVariableAsFloat(Interface::CIString& name);
  Interface::CIString& GetVariableAsString(Interface::CIString& name);

  GFxMovieView* GetView() const { return m_pView; }
  bool IsClosed() const { return (m_ulMovieFlags & kClosed) != 0; }
  bool HasTickedLastFrame() const { return (m_ulMovieFlags & kTickedFrame) != 0; }
  uint32_t GetRenderTargetCount() const { return m_ulRenderTargetCount; }
  MDF_FlashTex* GetRenderTarget(uint32_t i) const { return i < m_ulRenderTargetCount ? m_apRenderTargets[i] : nullptr; }
  float GetAccumulator() const { return m_fAccumulator; }
  void* GetSoundPackage() const { return m_pSoundPackage; }

 private:
  uint32_t m_ulScaleMode;
  CFlashPlayer* m_pPlayer;
  uint32_t m_ulMovieFlags = 0;
  GFxMovieView* m_pView = nullptr;
  float m_fAccumulator = -1.0f;
  Interface::CIString m_Variable;
  void* m_pSoundPackage = nullptr;
  uint32_t m_ulRenderTargetCount = 0;
  MDF_FlashTex* m_apRenderTargets[kMaxRenderTargets] = {};
  // The copy of the last string answer: the view's own answer lasts only until its next call.
  char* m_pszAnswer = nullptr;
};

class CFlashPlayer {
 public:
  static constexpr uint32_t kInitialised = 1u << 31;
  static constexpr uint32_t kMayInitialise = 1u << 30;
  static CFlashPlayer* m_pInstance;

  CFlashPlayer(int32_t stageWidth, int32_t stageHeight);
  ~CFlashPlayer();
  CFlashPlayer(const CFlashPlayer&) = delete;
  CFlashPlayer& operator=(const CFlashPlayer&) = delete;

  int32_t Initialize();
  int32_t Shutdown();
  int32_t Render();
  CFlashMovie* OpenUnmanaged(Interface::CIString& name, int32_t bPersistent);
  int32_t ShutdownUnmanaged(CFlashMovie* movie);
  int32_t TickUnmanaged(CFlashMovie* movie, float fGameDT, float fRealDT);
  int32_t RenderUnmanaged(CFlashMovie* movie, Interface::CViewport* viewport);
  int32_t Render2TextureUnmanaged(CFlashMovie* movie, Interface::CViewport* viewport);
  bool IsInitialized() const { return (m_ulFlags & kInitialised) != 0; }
  Interface::CElementList& GetMovies() { return m_Movies; }

  int32_t m_iStageWidth;
  int32_t m_iStageHeight;

 private:
  uint32_t m_ulFlags = kMayInitialise;
  Interface::CElementList m_Movies;
  CGFxQuorAllocator* m_pAllocator = nullptr;
};
