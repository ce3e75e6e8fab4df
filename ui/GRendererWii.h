// The GX back end of the Flash renderer: the kit's renderer interface on the GX pipe. The kit tessellates
// movies into indexed triangle lists, line strips and glyph quads and calls the renderer with fill styles,
// colour transforms, 2D matrices and blend modes; the renderer turns each into GX vertex formats, TEV
// stages, blend modes and depth state. Clipping masks are drawn into the depth buffer, one depth per level.
// Textures are turned into GX tiles (sizes raised to powers of two, mipmaps box-filtered, compressed blocks
// converted to the GX layout).
#pragma once

#include <cstdint>

#include "platform/flash/gfx.h"
#include "platform/gx/gx.h"

class GRendererWiiImpl;

// ---- Render synchronisation -----------------------------------------------------------------------------

class GRenderSyncWii {
 public:
  GFC_MEMORY_OPERATORS
  virtual ~GRenderSyncWii() = default;
  virtual void BeginFrame() {}
  virtual void EndFrame() {}
  virtual uint32_t SetFence() = 0;
  virtual void WaitFence(uint32_t fence) = 0;
};

// Waits for the whole pipe.
class GRenderSyncWii_DrawDone final : public GRenderSyncWii {
 public:
  uint32_t SetFence() override { return 1; }
  void WaitFence(uint32_t) override;
};

// Fences are draw-sync tokens: the low 16 bits of a counter, with a wrap count above them.
class GRenderSyncWii_DrawSync final : public GRenderSyncWii {
 public:
  GRenderSyncWii_DrawSync();
  ~GRenderSyncWii_DrawSync() override;
  void BeginFrame() override;
  uint32_t SetFence() override;
  void WaitFence(uint32_t fence) override;
  // Whether (wrap << 16 | last token) has not yet reached the fence.
  static bool FencePending(uint32_t fence);
  // The draw-sync callback, at interrupt level.
  static void OnDrawSync(uint16_t token);
  uint32_t GetFenceCounter() const { return m_ulFenceCounter; }
  static uint32_t GetWrapCount();

 private:
  uint32_t m_ulFenceCounter = 0;
};

// ---- Textures -------------------------------------------------------------------------------------------

class GTextureWiiImpl final : public GTexture {
 public:
  explicit GTextureWiiImpl(GRendererWiiImpl* renderer);
  ~GTextureWiiImpl() override;

  bool InitTexture(GImageBase* image, int targetWidth = 0, int targetHeight = 0) override;
  bool InitTextureFromFile(const char*, int, int) override { return false; }
  bool InitTexture(int width, int height, GImageBase::ImageFormat format, int mipMaps, int targetWidth = 0,
                   int targetHeight = 0) override;
  void Update(int level, int n, const UpdateRect* rects, const GImageBase* image) override;
  GRenderer* GetRenderer() const override;
  bool IsDataValid() const override { return m_iWidth != 0; }
  void* GetUserData() const override { return m_pUserData; }
  void SetUserData(void* data) override { m_pUserData = data; }
  void AddChangeHandler(ChangeHandler* handler) override;
  void RemoveChangeHandler(ChangeHandler* handler) override;
  // Wraps a GX texture object whose memory belongs to someone else.
  bool InitTexture(const GXTexObj* object, int width, int height, bool alphaOnly);

  void ReleaseTexture();
  // The renderer lets the texture go (its Clear): storage released, handlers told, unlinked.
  void RemoveFromRenderer();
  void CallHandlers(ChangeType type);
  void SetFence(uint32_t fence) { m_ulFence = fence; }
  bool HasStorage() const { return m_pStorage != nullptr; }

  int GetWidth() const { return m_iWidth; }
  int GetHeight() const { return m_iHeight; }
  const GXTexObj* GetTexObj() const { return &m_TexObj; }
  bool IsAlphaOnly() const { return m_bAlphaOnly; }
  uint32_t GetStorageSize() const { return m_ulStorageSize; }
  uint32_t GetStorageBytes() const { return m_ulAllocatedBytes; }
  const uint8_t* GetStorage() const { return m_pStorage; }

  // Bytes of one level in a tile kind: 0 compressed, 1 8×4 tiles of bytes, others 4×4 tiles of `kind`.
  static uint32_t GetTextureSize(int kind, int width, int height);
  // Writes one level into GX tiles; returns the address after it.
  static uint8_t* LoadTextureTile(uint8_t* dst, const uint8_t* src, int width, int height, int kind, int pitch);
  // Converts compressed 4×4 blocks (8 bytes each) into the GX layout of 8×8 groups.
  static void ConvertCompressed(uint8_t* dst, const uint8_t* src, int width, int height);

  // The texture list of the renderer.
  GTextureWiiImpl* pPrev = nullptr;
  GTextureWiiImpl* pNext = nullptr;

 private:
  void Unlink();
  GRendererWiiImpl* m_pRenderer;
  void* m_pUserData = nullptr;
  ChangeHandler** m_ppHandlers = nullptr;
  uint32_t m_ulHandlerCount = 0, m_ulHandlerCapacity = 0;
  int m_iWidth = 0, m_iHeight = 0;
  uint8_t* m_pStorage = nullptr;
  uint32_t m_ulAllocatedBytes = 0;
  int m_iStorageWidth = 0, m_iStorageHeight = 0;
  uint32_t m_ulStorageSize = 0;
  GXTexObj m_TexObj{};
  uint32_t m_ulFence = 0xFFFFFFFFu;
  bool m_bAlphaOnly = false;
};

// ---- The renderer ---------------------------------------------------------------------------------------

class GRendererWiiImpl : public GRenderer {
 public:
  // The GX vertex formats set up at BeginDisplay.
  enum : uint32_t {
    kFmtXY16 = GX_VTXFMT0,
    kFmtXYf = GX_VTXFMT1,
    kFmtXY16C = GX_VTXFMT2,
    kFmtXY16CC = GX_VTXFMT3,
    kFmtGlyph = GX_VTXFMT4,
    kFmtXYZ16 = GX_VTXFMT6,
  };
  // Indices sent in one GX primitive: its vertex count is 16 bits.
  static constexpr int kMaxTrianglesPerBegin = 65535 / 3;
  static constexpr uint32_t kBlendStackSize = 16;

  struct GFxFillStyle {
    enum Mode : uint32_t { eNone = 0, eColor = 1, eBitmap = 2, eGouraud = 3, eGlyph = 4 };
    uint32_t ul_Mode = eNone;
    uint32_t ul_GouraudType = 0;
    GColor st_Color;
    FillTexture ast_Texture[2];
    float af_Cxform[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    GMatrix2D st_Matrix;

    void SetColor(GColor c) {
      ul_Mode = eColor;
      st_Color = c;
    }
    void SetBitmap(const FillTexture* fill, const Cxform& cx);
    void SetCxform(const Cxform& cx);
    bool IsIdentityCxform() const;
    // Sets GX for the style; returns the TEV stage count.
    uint32_t Apply(GRendererWiiImpl* renderer, const GMatrix2D& m);
    void ApplyCxform(uint32_t stage, GXTevColorArg c, GXTevAlphaArg a) const;
    uint32_t ApplyCxform_xPREV(uint32_t stage) const;
    static uint32_t SetTevStage_FactorA(uint32_t stage, GRendererWiiImpl* renderer);
  };

  GRendererWiiImpl();
  ~GRendererWiiImpl() override;

  bool GetRenderCaps(RenderCaps* caps) override;
  GTexture* CreateTexture() override;
  void BeginFrame() override;
  void EndFrame() override;
  void BeginDisplay(GColor background, const GViewport& viewport, float x0, float x1, float y0, float y1) override;
  void EndDisplay() override {}
  void SetMatrix(const GMatrix2D& m) override { m_CurrentMatrix = m; }
  void SetUserMatrix(const GMatrix2D& m) override { m_UserMatrix = m; }
  void SetCxform(const Cxform& cx) override { m_Cxform = cx; }
  void PushBlendMode(BlendType mode) override;
  void PopBlendMode() override;
  void SetVertexData(const void* vertices, int count, VertexFormat format, CacheProvider* cache = nullptr) override;
  void SetIndexData(const void* indices, int count, IndexFormat format, CacheProvider* cache = nullptr) override;
  void ReleaseCachedData(void*, int) override {}
  void DrawIndexedTriList(int baseVertex, int minVertex, int vertexCount, int startIndex, int triangleCount) override;
  void DrawLineStrip(int baseVertex, int lineCount) override;
  void LineStyleDisable() override;
  void LineStyleColor(GColor color) override;
  void FillStyleDisable() override;
  void FillStyleColor(GColor color) override;
  void FillStyleBitmap(const FillTexture* fill) override;
  void FillStyleGouraud(GouraudFillType type, const FillTexture* texture0, const FillTexture* texture1,
                        const FillTexture* texture2) override;
  void DrawBitmaps(BitmapDesc* list, int listSize, int startIndex, int count, const GTexture* texture,
                   const GMatrix2D& m, CacheProvider* cache = nullptr) override;
  void BeginSubmitMask(SubmitMaskMode mode) override;
  void EndSubmitMask() override;
  void DisableMask() override;
  void GetRenderStats(Stats* stats, bool resetStats = false) override;
  void ReleaseResources() override { Clear(); }
  bool AddEventHandler(GRendererEventHandler* handler) override;
  void RemoveEventHandler(GRendererEventHandler* handler) override;

  virtual GRenderSyncWii* CreateRenderSync_DrawSync();
  virtual GRenderSyncWii* CreateRenderSync_DrawDone();
  virtual int32_t SetDependentVideoMode(GXRenderModeObj* mode, GRenderSyncWii* sync, int, int);
  virtual int32_t ResetVideoMode();
  virtual int32_t CheckDisplayStatus() const { return m_bVideoModeSet ? 0 : 1; }

  void Clear();
  void ApplyBlendMode(uint32_t type);
  void ApplyMatrix(const GMatrix2D& m);
  // The position matrix of a draw: m first, then the viewport matrix, at the depth of the mask level.
  static void BuildPositionMatrix(const GMatrix2D& viewport, const GMatrix2D& m, int32_t maskLevel, float out[3][4]);
  static void ApplyColor(GColor c);
  // Halves a level in place (kind 1: 1 byte a pixel, 3: 3 bytes, others 4).
  static void MakeNextMiplevel(unsigned* width, unsigned* height, unsigned char* data, int kind);
  // Texture coordinate `coord` from positions through the fill's matrix, in texture matrix 30 + 3 × slot.
  static void SetTexgenState(const GTexture* texture, const GMatrix2D& m, uint32_t coord, uint32_t slot);

  // The texture list.
  void LinkTexture(GTextureWiiImpl* texture);
  void UnlinkTexture(GTextureWiiImpl* texture);
  uint32_t GetTextureCount() const;

  // State read by tests and the fill styles.
  uint32_t GetCurrentBlend() const { return m_ulCurrentBlend; }
  uint32_t GetBlendDepth() const { return m_ulBlendDepth; }
  int32_t GetMaskLevel() const { return m_iMaskLevel; }
  bool IsSubmittingMask() const { return m_bMaskSubmitting != 0; }
  bool IsAlphaComposite() const { return m_ulAlphaComposite != 0; }
  VertexFormat GetVertexFormat() const { return m_VertexFormat; }
  const GMatrix2D& GetViewportMatrix() const { return m_ViewportMatrix; }
  const GViewport& GetViewport() const { return m_Viewport; }
  GRenderSyncWii* GetRenderSync() const { return m_pRenderSync; }
  bool IsVideoModeSet() const { return m_bVideoModeSet != 0; }
  GFxFillStyle& GetFillStyle() { return m_FillStyle; }
  GFxFillStyle& GetLineStyle() { return m_LineStyle; }

 protected:
  uint8_t m_bVideoModeSet = 0;
  uint32_t m_ulAlphaComposite = 0;
  GViewport m_Viewport;
  GTextureWiiImpl* m_pTextures = nullptr;  // the texture list, newest first
  GMatrix2D m_UserMatrix, m_CurrentMatrix;
  Cxform m_Cxform;
  GMatrix2D m_ViewportMatrix;
  Stats m_Stats;
  const void* m_pIndexData = nullptr;
  const void* m_pVertexData = nullptr;
  int m_iVertexCount = 0;
  VertexFormat m_VertexFormat = Vertex_None;
  IndexFormat m_IndexFormat = Index_None;
  int32_t m_iMaskLevel = 0;
  uint32_t m_bMaskSubmitting = 0;
  uint32_t m_ulCurrentBlend = 0;
  uint32_t m_aulBlendStack[kBlendStackSize] = {};
  uint32_t m_ulBlendDepth = 0;
  GXRenderModeObj* m_pMode = nullptr;
  GRenderSyncWii* m_pRenderSync = nullptr;
  static constexpr uint32_t kMaxHandlers = 8;
  GRendererEventHandler* m_apHandlers[kMaxHandlers] = {};
  uint32_t m_ulHandlerCount = 0;
  GFxFillStyle m_FillStyle, m_LineStyle, m_BitmapStyle;

 private:
  void CallEventHandlers(GRendererEventHandler::EventType type);
};
