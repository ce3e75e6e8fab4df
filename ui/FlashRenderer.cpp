// The Flash renderer, its render configuration and Flash textures.
#include "ui/FlashRenderer.h"

#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "platform/os/os.h"

// ---- Renderer -------------------------------------------------------------------------------------------

CFlashRenderer::~CFlashRenderer() {
  // The textures still listed go with the renderer.
  while (m_ulTextureCount != 0) {
    // The entry is taken off the list before the deletion, and Detach clears the texture's
    // renderer pointer. Without Detach, the texture's destructor would call OnRemoveTexture on the
    // very renderer being destroyed.
    CFlashTexture* t = m_ppTextures[--m_ulTextureCount];
    t->Detach();
    delete t;
  }
  GMemory::Free(m_ppTextures);
}

// Stores the placement as fractions of the screen, not pixels; it stays in force for later
// displays until it is set again.
void CFlashRenderer::SetMovieViewport(float x, float y, float width, float height) {
  m_afMovieViewport[0] = x;
  m_afMovieViewport[1] = y;
  m_afMovieViewport[2] = width;
  m_afMovieViewport[3] = height;
}

// Replaces the viewport given by the kit with the layer's placement when drawing to the screen.
// With a frame buffer 640 wide, an x of 0.25 and a width of 0.5 give Left 160 and Width 320. A
// render-texture viewport passes through untouched, as it does when no video mode is set.
void CFlashRenderer::BeginDisplay(GColor background, const GViewport& viewport, float x0, float x1, float y0,
                                  float y1) {
  if (GDInterface::pst_Instance != nullptr)
    GDInterface::pst_Instance->ul_RenderFlags |= CFlashRenderer_Cul_DisplayFlag;
  GViewport vp = viewport;
  if ((viewport.Flags & GViewport::View_IsRenderTexture) == 0 && g_pst_mode != nullptr) {
    // Width is taken from the frame buffer but height from the embedded frame buffer, so vertical
    // fractions refer to the lines that are actually drawn.
    const int fbw = g_pst_mode->fbWidth, efbh = g_pst_mode->efbHeight;
    vp.BufferWidth = fbw;
    vp.BufferHeight = efbh;
    vp.Left = static_cast<int>(static_cast<float>(fbw) * m_afMovieViewport[0]);
    vp.Top = static_cast<int>(static_cast<float>(efbh) * m_afMovieViewport[1]);
    vp.Width = static_cast<int>(static_cast<float>(fbw) * m_afMovieViewport[2]);
    vp.Height = static_cast<int>(static_cast<float>(efbh) * m_afMovieViewport[3]);
  }
  m_LastViewport = vp;
  GRendererWiiImpl::BeginDisplay(background, vp, x0, x1, y0, y1);
}

void CFlashRenderer::EndDisplay() {
  if (GDInterface::pst_Instance != nullptr)
    GDInterface::pst_Instance->ul_RenderFlags &= ~CFlashRenderer_Cul_DisplayFlag;
}

// Keeps a plain pointer, not a reference: the texture takes itself off the list in its destructor.
// The array grows from 0 to 8 and then doubles.
void CFlashRenderer::AddTexture(CFlashTexture* texture) {
  if (m_ulTextureCount == m_ulTextureCapacity) {
    const uint32_t cap = m_ulTextureCapacity == 0 ? 8 : m_ulTextureCapacity * 2;
    // The result goes to a temporary first, so a failed growth leaves the old array and its
    // capacity in use.
    auto** p = static_cast<CFlashTexture**>(GMemory::Realloc(m_ppTextures, cap * sizeof(CFlashTexture*)));
    if (p == nullptr) return;
    m_ppTextures = p;
    m_ulTextureCapacity = cap;
  }
  m_ppTextures[m_ulTextureCount++] = texture;
}

// Fills the gap with the last entry, so the order of the list is not kept. With three textures,
// removing the first moves the third into slot 0 and leaves a count of 2. An unknown texture
// changes nothing.
void CFlashRenderer::OnRemoveTexture(CFlashTexture* texture) {
  for (uint32_t i = 0; i < m_ulTextureCount; ++i) {
    if (m_ppTextures[i] != texture) continue;
    m_ppTextures[i] = m_ppTextures[--m_ulTextureCount];
    return;
  }
}

// ---- Render configuration -------------------------------------------------------------------------------

CFlashRenderConfig::CFlashRenderConfig() : m_pRenderer(new CFlashRenderer()) {
  if (m_pRenderer != nullptr) {
    // The video mode is given to the renderer before the configuration receives it, so it is ready
    // when the kit first sees it.
    m_pRenderer->SetDependentVideoMode(g_pst_mode, nullptr, 0, 0);
    SetRenderer(m_pRenderer);
  }
  // The flag is added to those already set, so the kit's defaults are kept.
  SetRenderFlags(GetRenderFlags() | RF_StrokeHairline);
  // Curves may deviate by up to 2.5 pixels when they are split into lines; a larger value gives
  // fewer triangles and coarser edges.
  SetMaxCurvePixelError(2.5f);
}

CFlashRenderConfig::~CFlashRenderConfig() {
  // The configuration holds one reference (SetRenderer) and the creation another.
  SetRenderer(nullptr);
  if (m_pRenderer != nullptr) m_pRenderer->Release();
  m_pRenderer = nullptr;
}

// ---- Flash textures -------------------------------------------------------------------------------------

uint32_t CFlashTexture::CustomFormatFor(int kitFormat) {
  if (kitFormat == 10) return eFormatCompressed;
  if (kitFormat == 100) return eFormatIndexed;
  return eFormatNone;
}

// Registers itself so that the renderer can delete it at its own end; a texture made without a
// renderer belongs to its creator alone.
CFlashTexture::CFlashTexture(CFlashRenderer* renderer) : m_pRenderer(renderer) {
  if (renderer != nullptr) renderer->AddTexture(this);
}

// The handlers hear of the end while the content still exists, and their array is freed last
// because CallHandlers walks it.
CFlashTexture::~CFlashTexture() {
  if (m_pRenderer != nullptr) m_pRenderer->OnRemoveTexture(this);
  CallHandlers(Change_TextureDestroyed);
  FreeContent();
  GMemory::Free(m_ppHandlers);
}

// Duplicates are not filtered: a handler added twice is called twice and has to be removed twice.
void CFlashTexture::AddChangeHandler(ChangeHandler* handler) {
  if (handler == nullptr) return;
  if (m_ulHandlerCount == m_ulHandlerCapacity) {
    const uint32_t cap = m_ulHandlerCapacity == 0 ? 4 : m_ulHandlerCapacity * 2;
    auto** p = static_cast<ChangeHandler**>(GMemory::Realloc(m_ppHandlers, cap * sizeof(ChangeHandler*)));
    if (p == nullptr) return;
    m_ppHandlers = p;
    m_ulHandlerCapacity = cap;
  }
  m_ppHandlers[m_ulHandlerCount++] = handler;
}

void CFlashTexture::RemoveChangeHandler(ChangeHandler* handler) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) {
    if (m_ppHandlers[i] != handler) continue;
    // The later handlers move down by one, so the remaining ones are still called in the order
    // they were added.
    for (uint32_t j = i + 1; j < m_ulHandlerCount; ++j) m_ppHandlers[j - 1] = m_ppHandlers[j];
    --m_ulHandlerCount;
    return;
  }
}

// After Detach the handlers receive a null renderer, so they must not rely on it.
void CFlashTexture::CallHandlers(ChangeType type) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) m_ppHandlers[i]->OnChange(m_pRenderer, type);
}

// Can be called repeatedly: the pointer is cleared, so a second call has nothing to free and does
// not wait for the GPU again.
void CFlashTexture::FreeContent() {
  if (m_pCustom != nullptr) {
    GXDrawDone();  // draws still waiting in the pipe may read the texture
    if (GDInterface* display = GDInterface::GetCurrent()) display->FreeCustomTexture(m_pCustom);
  }
  m_pCustom = nullptr;
  m_pColourTable = nullptr;
  // The colour table is only forgotten, not freed; it stays the property of whoever passed it in.
  m_iWidth = m_iHeight = 0;
}

// Sizes of zero or less are refused before the conversion to unsigned, where -1 would become
// 4294967295.
bool CFlashTexture::CreateCustom(int width, int height, const void* data, uint32_t format,
                                 void* colourTable) {
  GDInterface* display = GDInterface::GetCurrent();
  if (display == nullptr || width <= 0 || height <= 0) return false;
  m_pCustom = display->CreateCustomTexture(uint32_t(width), uint32_t(height), const_cast<void*>(data),
                                           static_cast<uint8_t>(format), colourTable);
  return m_pCustom != nullptr;
}

// Replaces the content and tells the handlers whether or not a texture could be made. The result
// is 1 either way, so IsDataValid is the test for success. A 256 × 256 image needs at least 32768
// bytes; the product is formed in 64 bits so that large sizes cannot wrap round and pass the
// check.
int32_t CFlashTexture::InitTextureFromBuffer(const void* data, uint32_t size, void* colourTable, int width,
                                             int height) {
  FreeContent();
  m_iWidth = width;
  m_iHeight = height;
  m_pColourTable = colourTable;
  // The display interface reads width × height / 2 bytes of blocks: a shorter buffer makes no texture.
  if (width > 0 && height > 0 && uint64_t(width) * uint64_t(height) / 2 <= size)
    CreateCustom(width, height, data, eFormatCompressed, colourTable);
  CallHandlers(Change_DataChange);
  return 1;
}

bool CFlashTexture::InitTexture(GImageBase* image, int width, int height) {
  FreeContent();
  // An image without pixels is accepted and leaves an empty texture: the result is true, yet
  // IsDataValid gives false.
  if (image == nullptr || image->pData == nullptr) {
    CallHandlers(Change_DataChange);
    return true;
  }
  // A size of 0 means the image's own size.
  const int w = width != 0 ? width : int(image->Width);
  const int h = height != 0 ? height : int(image->Height);
  const uint32_t format = CustomFormatFor(image->Format);
  // The pixel pointer passed is null, so the image supplies its size and format here but not its
  // pixels. On failure the old content is already gone, the size stays 0 and the handlers are not
  // called.
  if (format == eFormatNone || !CreateCustom(w, h, nullptr, format, nullptr)) return false;
  m_iWidth = w;
  m_iHeight = h;
  CallHandlers(Change_DataChange);
  return true;
}

bool CFlashTexture::InitTexture(int width, int height, GImageBase::ImageFormat kitFormat, int,
                                int targetWidth, int targetHeight) {
  FreeContent();
  // A target size, where given, takes the place of the source size, each dimension on its own: 100
  // × 60 with a target of 128 × 0 gives 128 × 60.
  const int w = targetWidth != 0 ? targetWidth : width;
  const int h = targetHeight != 0 ? targetHeight : height;
  const uint32_t format = CustomFormatFor(kitFormat);
  if (format == eFormatNone || !CreateCustom(w, h, nullptr, format, nullptr)) return false;
  m_iWidth = w;
  m_iHeight = h;
  CallHandlers(Change_DataChange);
  return true;
}
