// The renderer the Flash kit draws through: the GX back end with the engine's screen geometry added (a
// movie is placed by its layer's viewport, and a display render flag is set while Flash draws), the kit
// render configuration that owns it, and the Flash texture whose pixels hold an unpacked package image.
#pragma once

#include <cstdint>

#include "platform/flash/gfx.h"
#include "platform/gx/gx.h"
#include "ui/GRendererWii.h"

class CFlashTexture;

// The display interface's render flag that is set while Flash draws.
constexpr uint32_t CFlashRenderer_Cul_DisplayFlag = 0x100000u;

class CFlashRenderer final : public GRendererWiiImpl {
 public:
  CFlashRenderer() = default;
  ~CFlashRenderer() override;
  void BeginDisplay(GColor background, const GViewport& viewport, float x0, float x1, float y0, float y1) override;
  void EndDisplay() override;
  void SetMovieViewport(float x, float y, float width, float height);
  void AddTexture(CFlashTexture* texture);
  void OnRemoveTexture(CFlashTexture* texture);
  uint32_t GetFlashTextureCount() const { return m_ulTextureCount; }
  // The viewport handed to the GX back end by the last BeginDisplay.
  const GViewport& GetLastViewport() const { return m_LastViewport; }

  float m_afMovieViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};

 private:
  CFlashTexture** m_ppTextures = nullptr;
  uint32_t m_ulTextureCount = 0, m_ulTextureCapacity = 0;
  GViewport m_LastViewport;
};

class CFlashRenderConfig final : public GFxRenderConfig {
 public:
  CFlashRenderConfig();
  ~CFlashRenderConfig() override;
  CFlashRenderer* GetFlashRenderer() const { return m_pRenderer; }

 private:
  CFlashRenderer* m_pRenderer;
};

class CFlashTexture final : public GTexture {
 public:
  enum : uint32_t { eFormatNone = 48, eFormatIndexed = 64, eFormatCompressed = 96 };
  explicit CFlashTexture(CFlashRenderer* renderer);
  ~CFlashTexture() override;

  // The unpacked image of a package: 4 × 4-pixel compressed blocks, made a custom texture of the display
  // interface (which tiles them for GX). A buffer too short for the size gives no texture.
  int32_t InitTextureFromBuffer(const void* data, uint32_t size, void* colourTable, int width, int height);
  bool InitTexture(GImageBase* image, int width = 0, int height = 0) override;
  bool InitTextureFromFile(const char*, int, int) override { return false; }
  bool InitTexture(int width, int height, GImageBase::ImageFormat format, int mipMaps, int targetWidth = 0,
                   int targetHeight = 0) override;
  void Update(int, int, const UpdateRect*, const GImageBase*) override {}
  GRenderer* GetRenderer() const override { return m_pRenderer; }
  bool IsDataValid() const override { return m_pCustom != nullptr; }
  void* GetUserData() const override { return m_pUserData; }
  void SetUserData(void* data) override { m_pUserData = data; }
  void AddChangeHandler(ChangeHandler* handler) override;
  void RemoveChangeHandler(ChangeHandler* handler) override;
  void CallHandlers(ChangeType type);
  void FreeContent();
  // The renderer goes first: the texture no longer tells it of its end.
  void Detach() { m_pRenderer = nullptr; }

  int GetWidth() const { return m_iWidth; }
  int GetHeight() const { return m_iHeight; }
  // The display interface's custom texture, or null; it begins with its GX texture object.
  void* GetCustomTexture() const { return m_pCustom; }
  const GXTexObj* GetTexObj() const { return static_cast<const GXTexObj*>(m_pCustom); }
  uint32_t GetHandlerCount() const { return m_ulHandlerCount; }
  // Kit image formats 10 and 100 map to 96 and 64; every other gives 48 (no texture).
  static uint32_t CustomFormatFor(int kitFormat);

 private:
  bool CreateCustom(int width, int height, const void* data, uint32_t format, void* colourTable);
  CFlashRenderer* m_pRenderer;
  void* m_pUserData = nullptr;
  ChangeHandler** m_ppHandlers = nullptr;
  uint32_t m_ulHandlerCount = 0, m_ulHandlerCapacity = 0;
  int m_iWidth = 0, m_iHeight = 0;
  void* m_pCustom = nullptr;
  void* m_pColourTable = nullptr;
};
