// The interface manager: the user interface seen in game, a list of clips, each a list of layers (a Flash
// movie, a textured quad or a text). The scripts create clips and layers and name them by their unique
// identifiers; the frame loop ticks the manager, the world render draws it after the 3D scene, and a
// render-to-texture pass lets Flash layers draw into textures. Every entry point that touches the clip
// list runs under critical section 10.
#pragma once

#include <cstdint>

#include "ui/GFxHelper.h"
#include "ui/IString.h"
#include "ui/Interface.h"

class GDInterface;
class GFxMovieDef;
class GFxMovieView;
class CFlashMovie;
struct OBJ_tdst_GameObject_;

namespace Interface {

class CClip;

class CClipLayer : public CListElement {
 public:
  // Types 2 and 5 are accepted by SetLayerType but no layer of them is built.
  enum eLayerType : int32_t {
    eLayer_None = 0,
    eLayer_Flash = 1,
    eLayer_Quad = 3,
    eLayer_Text = 4,
    eLayer_Max = 5
  };

  CClipLayer();
  ~CClipLayer() override;
  bool CanGarbageCollect() override;
  int32_t Activate() override = 0;
  int32_t Deactivate() override;

  virtual int32_t SetVariable(CIString& name, int32_t value);
  virtual int32_t SetVariable(CIString& name, float value);
  virtual int32_t SetVariable(CIString& name, CIString& value);
  virtual int32_t GetVariableAsInt(CIString& name);
  virtual float GetVariableAsFloat(CIString& name);
  virtual CIString& GetVariableAsString(CIString& name);
  virtual int32_t HasTickedLastFrame() { return 0; }
  virtual int32_t SetTexture(void*) { return 1; }
  virtual void EnablePreload() {}
  // Only Flash layers draw into textures.
  virtual int32_t SetRenderTarget(OBJ_tdst_GameObject_*) { return 0; }

  int32_t SetLayerType(int32_t type);
  int32_t GetLayerType() const { return m_iLayerType; }
  int32_t SetParentClip(CClip* clip);
  CClip* GetParentClip() const { return m_pParentClip; }
  int32_t SetFileByName(CIString& name);
  int32_t SetFileByName(const char* name);
  CIString& GetFileName() { return m_FileName; }
  // Marks the object (status bit 0x8000) so that its deletion removes its layers.
  int32_t AttachToObject(OBJ_tdst_GameObject_* object);
  OBJ_tdst_GameObject_* GetAttachedObject() const { return m_pAttachedObject; }
  int32_t GetActivationState() const { return m_iActivationState; }

  int32_t SetVariable(const char* name, int32_t value);
  int32_t SetVariable(const char* name, float value);
  int32_t SetVariable(const char* name, const char* value);
  int32_t SetVariable(const char* name, const char16_t* value);
  int32_t GetVariableAsInt(const char* name);
  float GetVariableAsFloat(const char* name);
  CIString& GetVariableAsString(const char* name);

 protected:
  // The base check of the three SetVariable: a name and an active layer.
  int32_t CheckSetVariable(CIString& name);
  int32_t m_iLayerType = eLayer_None;
  CClip* m_pParentClip = nullptr;
  CIString m_FileName;
  int32_t m_iActivationState = 0;  // 2 while the activation's resources are held
  OBJ_tdst_GameObject_* m_pAttachedObject = nullptr;
};

class CClipLayer_Flash final : public CClipLayer {
 public:
  ~CClipLayer_Flash() override = default;
  int32_t Tick(float fGameDT, float fRealDT) override;
  int32_t Render(CViewport* pParent) override;
  int32_t Render2Texture(CViewport* pParent) override;
  int32_t Activate() override;
  int32_t Deactivate() override;
  int32_t SetVariable(CIString& name, int32_t value) override;
  int32_t SetVariable(CIString& name, float value) override;
  int32_t SetVariable(CIString& name, CIString& value) override;
  int32_t GetVariableAsInt(CIString& name) override;
  float GetVariableAsFloat(CIString& name) override;
  CIString& GetVariableAsString(CIString& name) override;
  int32_t HasTickedLastFrame() override;
  int32_t SetRenderTarget(OBJ_tdst_GameObject_* object) override;
  using CClipLayer::GetVariableAsFloat;
  using CClipLayer::GetVariableAsInt;
  using CClipLayer::GetVariableAsString;
  using CClipLayer::SetVariable;
  CFlashMovie* GetMovie() const { return m_pMovie; }

 private:
  CFlashMovie* m_pMovie = nullptr;
};

class CClipLayer_Quad final : public CClipLayer {
 public:
  int32_t Render(CViewport* pParent) override { return CListElement::Render(pParent); }
  int32_t Activate() override;
  int32_t SetTexture(void* texture) override {
    m_pTexture = texture;
    return 1;
  }
  void* GetTexture() const { return m_pTexture; }

 private:
  void* m_pTexture = nullptr;
};

class CClipLayer_Text final : public CClipLayer {
 public:
  int32_t Render(CViewport* pParent) override;
  int32_t Activate() override;
  int32_t Deactivate() override;
  GFxMovieView* GetView() const { return m_pView; }
  int32_t IsTextPending() const { return m_iTextPending; }

 private:
  int32_t m_iTextPending = 0;
  GFxMovieView* m_pView = nullptr;
};

// The one movie definition ("TextBase") that every text layer shows its own view of.
class CClipLayer_Text_Share {
 public:
  CClipLayer_Text_Share() = default;
  ~CClipLayer_Text_Share();
  GFxMovieView* RequestInstance();
  int32_t ReleaseInstance(GFxMovieView* view);
  GFxMovieDef* GetDefinition() const { return m_pDef; }
  int32_t GetViewCount() const { return m_iViews; }

 private:
  GFxMovieDef* m_pDef = nullptr;
  int32_t m_iViews = 0;
};
extern CClipLayer_Text_Share g_clText_Share;

class CClip final : public CListElement {
 public:
  ~CClip() override = default;
  bool CanGarbageCollect() override;
  int32_t Tick(float fGameDT, float fRealDT) override;
  int32_t Render(CViewport* pParent) override;
  int32_t Render2Texture(CViewport* pParent) override;
  int32_t SetEnginePause(int32_t bPause) override { return m_Layers.SetEnginePause(bPause); }

  // A Flash (1), quad (3) or text (4) layer, or null.
  CClipLayer* AddLayer(int32_t type);
  int32_t RemoveLayersOnObject(OBJ_tdst_GameObject_* object);
  CElementList& GetLayers() { return m_Layers; }

 private:
  CElementList m_Layers;
};

// A layer of a given file whose movie definition is shared instead of loaded again.
class CLayerCacheEntry : public CListElement {
 public:
  int32_t m_iLayerType = 0;
  CIString m_FileName;
  GFxMovieDef* m_pMovieDef = nullptr;
};

class CLayerCacheList {
 public:
  // The first entry of that type whose file name is the last component of name, without regard to case.
  CLayerCacheEntry* Find(CIString& name, int32_t type);
  CElementList& GetList() { return m_List; }

 private:
  CElementList m_List;
};

}  // namespace Interface

class CInterfaceManager {
 public:
  static constexpr uint32_t kInitialised = 1u << 31;
  static CInterfaceManager* m_pInstance;
  static CInterfaceManager* GetInstance() { return m_pInstance; }

  CInterfaceManager() = default;
  CInterfaceManager(const CInterfaceManager&) = delete;
  CInterfaceManager& operator=(const CInterfaceManager&) = delete;
  ~CInterfaceManager();

  // Creates the Flash player (a stage 854 wide on a 16:9 console, else 640, and 448 high).
  int32_t Initialize();
  int32_t Shutdown();
  int32_t Tick(float fGameDT, float fRealDT, int32_t);
  int32_t Render(GDInterface* display);
  // Non-zero when a clip was rendered into a texture.
  int32_t Render2Texture(GDInterface* display);
  int32_t SetEnginePause(int32_t bPause);
  Interface::CClip* CreateClip();
  Interface::CClip* FindClipByUniqueIdentifier(uint32_t id);
  Interface::CClipLayer* FindLayerByUniqueIdentifier(uint32_t id);
  // All clips (1) or only the disposable ones (0).
  int32_t ClearClips(int32_t bAll);
  int32_t RemoveAllLayersOnObject(OBJ_tdst_GameObject_* object);
  Interface::CLayerCacheEntry* FindLayerCache(Interface::CIString& name, int32_t type) {
    return m_LayerCache.Find(name, type);
  }
  bool IsInitialized() const { return (ul_Flags & kInitialised) != 0; }
  Interface::CElementList& GetClips() { return m_Clips; }

  uint32_t ul_Flags = 0;
  // A clip whose rendering sort order is above it is not drawn.
  int32_t l_SortOrderLimit = 0x7FFFFFFF;
  // While non-zero, elements with flag 0x4000000 do not tick.
  uint32_t ul_Pause = 0;

 private:
  int32_t RenderFrame(GDInterface* display, bool toTexture);
  Interface::CElementList m_Clips;
  Interface::CLayerCacheList m_LayerCache;
};
