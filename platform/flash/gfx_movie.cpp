// The loader, its states, movie definitions read from their headers and views with a frame cursor,
// variables and a display of the background.
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/flash/gfx.h"
#include "platform/os/os_font.h"

// ---- Loader --------------------------------------------------------------------------------------------

namespace {

// Declared ahead because the two classes need each other: a view keeps a pointer to its
// definition, and the definition's CreateInstance makes views. View methods that call into the
// definition are therefore defined after both classes.
class GFxMovieDefImpl;

// One playing instance of a movie: frame cursor, viewport and variables are its own, while shapes,
// texts, images and fonts are read from the shared definition.
class GFxMovieViewImpl final : public GFxMovieView {
 public:
  explicit GFxMovieViewImpl(GFxMovieDefImpl* def);
  ~GFxMovieViewImpl() override;

  GFxMovieDef* GetMovieDef() const override;
  void SetViewport(const GViewport& viewport) override { m_Viewport = viewport; }
  void GetViewport(GViewport* viewport) const override { *viewport = m_Viewport; }
  void SetViewScaleMode(ScaleModeType mode) override { m_ScaleMode = mode; }
  ScaleModeType GetViewScaleMode() const override { return m_ScaleMode; }
  void SetBackgroundAlpha(float alpha) override { m_BackgroundAlpha = alpha; }
  float GetBackgroundAlpha() const override { return m_BackgroundAlpha; }
  void SetPlayState(PlayState state) override { m_PlayState = state; }
  PlayState GetPlayState() const override { return m_PlayState; }
  unsigned GetCurrentFrame() const override { return m_CurrentFrame; }
  void GotoFrame(unsigned frame) override;
  float Advance(float deltaSeconds, unsigned frameCatchUpCount) override;
  void Display() override;
  bool SetVariable(const char* path, const GFxValue& value, SetVarType setType) override;
  bool GetVariable(GFxValue* value, const char* path) const override;

 private:
  // Type tells which of the value fields counts. pWide is owned but has no destructor behind it,
  // so SetVariable and the view's destructor delete it by hand. The struct is also moved with
  // memcpy when the table grows, so a new member must not point into the struct itself.
  struct Variable {
    GFxString Path;
    GFxValue::ValueType Type = GFxValue::VT_Undefined;
    double Number = 0;
    bool Bool = false;
    GFxString Text;                     // VT_String, UTF-8
    GFxWStringBuffer* pWide = nullptr;  // VT_StringW
  };
  Variable* Find(const char* path) const;
  bool AnswerString(const Variable& v, GFxValue* out) const;
  void DisplayShape(GRenderer* renderer, const GFxPlacedShape& shape) const;
  void DisplayFill(GRenderer* renderer, const GFxPlacedShape& shape) const;
  void DisplayText(GRenderer* renderer, const GFxPlacedText& text) const;
  void DisplayBitmapText(GRenderer* renderer, const GFxPlacedText& field, const char* text,
                         const GFxFontLib* fonts, const GFxBitmapFont* first) const;
  void DisplayDotText(GRenderer* renderer, const GFxPlacedText& field, const char* text) const;
  bool AnswerNumber(const Variable& v, GFxValue* out) const;

  // A counted reference, taken in the constructor and released in the destructor, so the
  // definition outlives its views.
  GFxMovieDefImpl* m_pDef;
  GViewport m_Viewport;
  ScaleModeType m_ScaleMode = SM_NoScale;
  float m_BackgroundAlpha = 1.0f;
  PlayState m_PlayState = State_Playing;
  unsigned m_CurrentFrame = 0;
  // Seconds played since the current frame began; Advance brings it back below one frame time.
  double m_Accumulator = 0;
  // Raw memory from GMemory: the first m_VariableCount entries are constructed, and the rest up to
  // the capacity are not.
  Variable* m_pVariables = nullptr;
  unsigned m_VariableCount = 0, m_VariableCapacity = 0;
  // Hold converted strings handed out by the const getters, hence mutable. The next conversion
  // into the same member replaces the text, so a caller has to copy an answer it wants to keep.
  mutable GFxString m_Answer;
  mutable GFxWStringBuffer m_AnswerW;
};

class GFxMovieDefImpl final : public GFxMovieDef {
 public:
  // Holds a reference to the render configuration, the font library its text fields draw with (the
  // loader's when the movie was made) and the movie's own bitmap font.
  GFxMovieDefImpl(const GFxMovieHeader& header, const char* url, GFxRenderConfig* config, GFxFontLib* fonts,
                  GFxBitmapFont* font)
      : m_Header(header), m_URL(url), m_pRenderConfig(config), m_pFontLib(fonts), m_pFont(font) {
    // The configuration and the font library are shared, so each gets a reference of its own. The
    // bitmap font arrives with its reference handed over, which is why it is not counted up here
    // although the destructor releases it.
    if (config) config->AddRef();
    if (fonts) fonts->AddRef();
  }
  ~GFxMovieDefImpl() override {
    // A slot stays null when its picture could not be made.
    for (GImageInfoBase* image : m_pImages)
      if (image) image->Release();
    if (m_pRenderConfig) m_pRenderConfig->Release();
    if (m_pFontLib) m_pFontLib->Release();
    if (m_pFont) m_pFont->Release();
  }
  // Asks the image creator for each external image's file, and for an image over each JPEG of the movie's
  // bytes (without a creator, an image info of the kit's own); one it cannot make stays without a picture.
  void CreateImages(GFxImageCreator* creator, GFxFileOpener* opener, const uint8_t* bytes, size_t size) {
    // m_pImages runs parallel to m_Header.Images, so a skipped image leaves its slot null and does
    // not move the later ones.
    for (unsigned i = 0; i < m_Header.ImageCount; ++i) {
      GFxExternalImage& image = m_Header.Images[i];
      GFxImageCreateInfo info;
      info.pFileOpener = opener;
      if (!image.Jpeg) {
        info.Type = GFxImageCreateInfo::Input_File;
        info.pFileName = image.FileName;
        m_pImages[i] = creator ? creator->CreateImage(info) : nullptr;
        continue;
      }
      // Subtracting rather than adding keeps a huge offset or size from wrapping past the check.
      // In a file of 100 bytes, offset 90 with size 20 is refused because 20 > 10.
      if (image.JpegOffset > size || image.JpegSize > size - image.JpegOffset) continue;
      GImage* picture = GImage::ReadJpeg(bytes + image.JpegOffset, image.JpegSize);
      if (!picture) continue;
      // The decoded size replaces the one in the header, so GetImage reports what the picture
      // really measures.
      image.Width = picture->Width, image.Height = picture->Height;
      info.Type = GFxImageCreateInfo::Input_Image;
      info.pImage = picture;
      m_pImages[i] = creator ? creator->CreateImage(info) : new GImageInfo(picture, false);
      // Drops the reference this function got from ReadJpeg; from here on the picture lives by the
      // references others hold.
      picture->Release();
    }
  }
  // The image of a bitmap id and its size as the tag gives it; null when the movie has none.
  GImageInfoBase* GetImage(uint16_t id, unsigned* width, unsigned* height) const {
    for (unsigned i = 0; i < m_Header.ImageCount; ++i) {
      // The first image with the id wins. A known id can still return null when its picture is
      // missing, with the size filled in all the same.
      if (m_Header.Images[i].Id != id) continue;
      *width = m_Header.Images[i].Width, *height = m_Header.Images[i].Height;
      return m_pImages[i];
    }
    return nullptr;
  }
  float GetFrameRate() const override { return m_Header.FrameRate; }
  unsigned GetFrameCount() const override { return m_Header.FrameCount; }
  unsigned GetVersion() const override { return m_Header.Version; }
  float GetWidth() const override { return m_Header.Width; }
  float GetHeight() const override { return m_Header.Height; }
  // A movie that sets no background colour gets opaque white.
  GColor GetBackgroundColor() const override {
    return m_Header.HasBackground ? m_Header.Background : GColor(255, 255, 255, 255);
  }
  const char* GetFileURL() const override { return m_URL.ToCStr(); }
  // The view takes its own reference to this definition, so the caller may release the definition
  // while the view is in use. The argument is ignored.
  GFxMovieView* CreateInstance(bool) override { return new GFxMovieViewImpl(this); }
  // Asks the configuration at each call, so a renderer set after loading is picked up; without one
  // Display draws nothing.
  GRenderer* GetRenderer() const { return m_pRenderConfig ? m_pRenderConfig->GetRenderer() : nullptr; }
  unsigned GetShapeCount() const { return m_Header.ShapeCount; }
  const GFxPlacedShape& GetShape(unsigned i) const { return m_Header.Shapes[i]; }
  unsigned GetTextCount() const { return m_Header.TextCount; }
  const GFxPlacedText& GetText(unsigned i) const { return m_Header.Texts[i]; }
  const GFxBitmapFont* GetBitmapFont() const override { return m_pFont; }
  const GFxFontLib* GetFontLib() const { return m_pFontLib; }

 private:
  GFxMovieHeader m_Header;
  GFxString m_URL;
  GFxRenderConfig* m_pRenderConfig;
  GFxFontLib* m_pFontLib;
  GFxBitmapFont* m_pFont;
  GImageInfoBase* m_pImages[GFxMovieHeader::MaxImages] = {};
};

}  // namespace

GFxLoader::GFxLoader(GFxFileOpener* opener, unsigned) {
  if (opener) SetState(GFxState::State_FileOpener, opener);
}

GFxLoader::~GFxLoader() {
  for (GFxState*& state : m_pStates) {
    if (state) state->Release();
    state = nullptr;
  }
}

// The new state is counted up before the old one is released. In the other order, setting the same
// object again could destroy it while it is being stored. Null empties the slot, and a kind
// outside the table is ignored.
void GFxLoader::SetState(GFxState::StateType kind, GFxState* state) {
  if (kind <= GFxState::State_None || kind >= GFxState::State_Count) return;
  if (state) state->AddRef();
  if (m_pStates[kind]) m_pStates[kind]->Release();
  m_pStates[kind] = state;
}

// Returns the loader's own pointer without adding a reference. CreateMovie casts the result by its
// kind alone, so SetState must be given an object of the class that belongs to the kind.
GFxState* GFxLoader::GetState(GFxState::StateType kind) const {
  if (kind <= GFxState::State_None || kind >= GFxState::State_Count) return nullptr;
  return m_pStates[kind];
}

// Opens the file through the opener state, reads it whole into memory, parses the header, and
// builds a definition with the loader's current states. Setting a state later does not change
// definitions already made. Null comes back when there is no opener or name, or when the file
// cannot be opened, is empty or has no header that parses.
GFxMovieDef* GFxLoader::CreateMovie(const char* fileName, unsigned) {
  GFxFileOpener* opener = static_cast<GFxFileOpener*>(GetState(GFxState::State_FileOpener));
  if (!opener || !fileName) return nullptr;
  GFile* file = opener->OpenFile(fileName);
  if (!file) return nullptr;
  GFxMovieDef* def = nullptr;
  int length = file->IsValid() ? file->GetLength() : 0;
  uint8_t* bytes = length > 0 ? static_cast<uint8_t*>(GMemory::Alloc(size_t(length))) : nullptr;
  if (bytes) {
    int got = 0;
    // Read may deliver less than was asked for, so it is called until the length is reached. An
    // error or an early end stops the loop, and the parsing below then works with the bytes that
    // did arrive.
    while (got < length) {
      int n = file->Read(bytes + got, length - got);
      if (n <= 0) break;
      got += n;
    }
    GFxMovieHeader header;
    if (GFx_ReadMovieHeader(bytes, size_t(got), &header)) {
      GFxBitmapFont* font = header.HasBitmapFont ? GFx_ReadMovieFont(bytes, size_t(got)) : nullptr;
      // From here the definition owns the font's reference; if no definition was made, the font is
      // released below instead.
      GFxMovieDefImpl* made = new GFxMovieDefImpl(
          header, fileName, static_cast<GFxRenderConfig*>(GetState(GFxState::State_RenderConfig)),
          static_cast<GFxFontLib*>(GetState(GFxState::State_FontLib)), font);
      if (made)
        made->CreateImages(static_cast<GFxImageCreator*>(GetState(GFxState::State_ImageCreator)), opener,
                           bytes, size_t(got));
      else if (font)
        font->Release();
      def = made;
    }
    // The images are decoded from these bytes, so CreateImages has to run before this point.
    GMemory::Free(bytes);
  }
  // Every path after a successful open comes through here, so the file is closed and released
  // whether or not a movie was made.
  file->Close();
  file->Release();
  return def;
}

// ---- Views ---------------------------------------------------------------------------------------------

GFxMovieViewImpl::GFxMovieViewImpl(GFxMovieDefImpl* def) : m_pDef(def) { def->AddRef(); }

// The table is raw memory, so each entry is destroyed by hand before the block is freed. The
// definition is released last.
GFxMovieViewImpl::~GFxMovieViewImpl() {
  for (unsigned i = 0; i < m_VariableCount; ++i) {
    delete m_pVariables[i].pWide;
    m_pVariables[i].~Variable();
  }
  GMemory::Free(m_pVariables);
  m_pDef->Release();
}

GFxMovieDef* GFxMovieViewImpl::GetMovieDef() const { return m_pDef; }

// A frame past the end wraps around: frame 12 of a 10-frame movie is frame 2. A movie without
// frames stays at 0. The time already played towards the next frame is kept.
void GFxMovieViewImpl::GotoFrame(unsigned frame) {
  unsigned count = m_pDef->GetFrameCount();
  m_CurrentFrame = count ? frame % count : 0;
}

// Adds the time step, moves the cursor once for each whole frame time gathered, and returns the
// seconds left until the next frame. At 25 frames a second a step of 0.1 moves two frames, keeps
// 0.02 and returns 0.02. The catch-up count is ignored.
float GFxMovieViewImpl::Advance(float deltaSeconds, unsigned) {
  // The frame time in float, as callers step by it; a step of exactly one frame time advances once.
  const float frameTime = 1.0f / m_pDef->GetFrameRate();
  // Written as !(x > 0) so that NaN is refused too; it would otherwise stay in the accumulator for
  // good.
  if (m_PlayState != State_Playing || !(deltaSeconds > 0)) return float(frameTime - m_Accumulator);
  m_Accumulator += double(deltaSeconds);
  const double step = double(frameTime);
  // A millionth of a frame of tolerance, so that steps adding up to one frame time are not held
  // back by rounding. The subtraction can then end slightly below zero, which is set back to zero
  // after the loop.
  const double slack = step * 1e-6;
  unsigned count = m_pDef->GetFrameCount();
  // A huge time step loops the cursor many times; only the remainder matters.
  if (m_Accumulator > step * 1e6) m_Accumulator = std::fmod(m_Accumulator, step);
  while (m_Accumulator + slack >= step) {
    m_Accumulator -= step;
    if (count) m_CurrentFrame = (m_CurrentFrame + 1) % count;
  }
  if (m_Accumulator < 0) m_Accumulator = 0;
  return float(step - m_Accumulator);
}

namespace {

// A coordinate as the renderer's 16-bit vertices hold it, clamped to their range (NaN becomes 0).
int16_t Clamp16(float v) { return v > 32767 ? 32767 : v < -32768 ? -32768 : v == v ? int16_t(v) : 0; }

// Draws one quad (4 vertices, two triangles) in the fill style set, then clears the vertices and the fill.
void DrawOneQuad(GRenderer* renderer, const void* vertices, GRenderer::VertexFormat format) {
  // The vertices go around the quad, so the triangles 0-1-2 and 0-2-3 share its diagonal.
  static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  renderer->SetVertexData(vertices, 4, format);
  renderer->SetIndexData(kIndices, 6, GRenderer::Index_16);
  renderer->DrawIndexedTriList(0, 0, 4, 0, 2);
  // The callers pass arrays on their own stack, so the renderer must not keep these pointers after
  // the call.
  renderer->SetVertexData(nullptr, 0, GRenderer::Vertex_None);
  renderer->SetIndexData(nullptr, 0, GRenderer::Index_None);
  renderer->FillStyleDisable();
}

}  // namespace

// Draws one frame between BeginDisplay and EndDisplay: the background first, then shapes and texts
// from the lowest depth up. The frame cursor plays no part in what is drawn.
void GFxMovieViewImpl::Display() {
  GRenderer* renderer = m_pDef->GetRenderer();
  if (!renderer) return;
  // From pixels to twips, 20 to the pixel: a stage 550 wide becomes 11000.
  const float width = m_pDef->GetWidth() * 20.0f, height = m_pDef->GetHeight() * 20.0f;
  GColor background = m_pDef->GetBackgroundColor();
  // The view's alpha, held to 0..1, scales the movie's own: 255 at 0.5 is 127.5, which rounds to
  // 128.
  float alpha = m_BackgroundAlpha < 0 ? 0 : m_BackgroundAlpha > 1 ? 1 : m_BackgroundAlpha;
  background = GColor(background.GetRed(), background.GetGreen(), background.GetBlue(),
                      uint8_t(std::lround(background.GetAlpha() * alpha)));
  renderer->BeginDisplay(background, m_Viewport, 0, width, 0, height);
  // A fully transparent background needs no quad.
  if (background.GetAlpha() != 0) {
    const int16_t w = Clamp16(width), h = Clamp16(height);
    const int16_t quad[8] = {0, 0, w, 0, w, h, 0, h};
    renderer->SetMatrix(GMatrix2D());
    renderer->SetCxform(GRenderer::Cxform());
    renderer->FillStyleColor(background);
    DrawOneQuad(renderer, quad, GRenderer::Vertex_XY16i);
  }
  // Shapes and texts together by depth; a mask holds for the depths up to its clip depth.
  unsigned shape = 0, text = 0, maskedTo = 0;
  // Merges two lists, each of which must already be sorted by depth. Shapes at depths 1 and 4 and
  // a text at depth 2 are drawn as shape, text, shape; at equal depth the shape goes first. The
  // order of the tests keeps an exhausted list from being read.
  while (shape < m_pDef->GetShapeCount() || text < m_pDef->GetTextCount()) {
    const bool takeText =
        shape == m_pDef->GetShapeCount() ||
        (text < m_pDef->GetTextCount() && m_pDef->GetText(text).Depth < m_pDef->GetShape(shape).Depth);
    const unsigned depth = takeText ? m_pDef->GetText(text).Depth : m_pDef->GetShape(shape).Depth;
    // The clip depth itself still belongs to the mask: with maskedTo 5, depth 5 is clipped, and
    // depth 6 ends the mask before it is drawn.
    if (maskedTo != 0 && depth > maskedTo) {
      renderer->DisableMask();
      maskedTo = 0;
    }
    if (takeText) {
      DisplayText(renderer, m_pDef->GetText(text++));
      continue;
    }
    const GFxPlacedShape& placed = m_pDef->GetShape(shape++);
    // A shape whose clip depth lies above its own depth is submitted as a mask instead of being
    // drawn. One mask holds at a time: a mask shape met inside another's range is neither drawn
    // nor applied.
    if (placed.ClipDepth > placed.Depth && maskedTo == 0) {
      renderer->BeginSubmitMask(GRenderer::Mask_Clear);
      DisplayShape(renderer, placed);
      renderer->EndSubmitMask();
      maskedTo = placed.ClipDepth;
    } else if (placed.ClipDepth == 0) {
      DisplayShape(renderer, placed);
    }
  }
  // A mask whose clip depth was not passed by a later item is still on here and has to end before
  // EndDisplay.
  if (maskedTo != 0) renderer->DisableMask();
  renderer->EndDisplay();
}

namespace {

// Draws quads (4 vertices each, twips) in one fill colour, in batches that 16-bit indices can address.
void DrawQuads(GRenderer* renderer, const int16_t* vertices, unsigned quads, uint16_t* indices,
               GColor color) {
  // The highest index in a full batch is 4 * 8192 - 1 = 32767, which fits 16 bits. The caller's
  // index array needs six entries for each quad up to this count, since every batch reuses it.
  constexpr unsigned kBatch = 8192;  // 32,768 vertices
  renderer->SetMatrix(GMatrix2D());
  renderer->SetCxform(GRenderer::Cxform());
  renderer->FillStyleColor(color);
  for (unsigned first = 0; first < quads; first += kBatch) {
    // 10000 quads go out as one batch of 8192 and one of 1808.
    const unsigned n = quads - first < kBatch ? quads - first : kBatch;
    for (unsigned q = 0; q < n; ++q) {
      // Indices start again at 0 in each batch because SetVertexData is given the batch's first
      // vertex. A quad takes eight int16 values there, an x and a y for each of its four corners.
      const uint16_t b = uint16_t(4 * q);
      const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
      std::memcpy(indices + 6 * q, quad, sizeof quad);
    }
    renderer->SetVertexData(vertices + 8 * size_t(first), int(4 * n), GRenderer::Vertex_XY16i);
    renderer->SetIndexData(indices, int(6 * n), GRenderer::Index_16);
    renderer->DrawIndexedTriList(0, 0, int(4 * n), 0, int(2 * n));
  }
  // Lets go of the arrays before the caller frees them.
  renderer->SetVertexData(nullptr, 0, GRenderer::Vertex_None);
  renderer->SetIndexData(nullptr, 0, GRenderer::Index_None);
  renderer->FillStyleDisable();
}

// The code points of UTF-8 text; a damaged sequence is one U+FFFD.
unsigned NextCharacter(const char** text) {
  // Must not be called at the terminator, as it steps over one byte without looking. LayOut checks
  // for the end of the text first.
  const uint8_t c = uint8_t(*(*text)++);
  if (c < 0x80) return c;
  // A stray continuation byte gets 0 here and so becomes U+FFFD. E2 82 AC gets 2 and builds 0x2,
  // 0x82, then 0x20AC.
  const unsigned extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  unsigned code = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu;
  unsigned got = 0;
  // The terminating zero does not look like a continuation byte, so a sequence cut short cannot
  // run past the end of the text.
  while (got < extra && (uint8_t(**text) & 0xC0) == 0x80)
    code = code << 6 | (uint8_t(*(*text)++) & 0x3Fu), ++got;
  while ((uint8_t(**text) & 0xC0) == 0x80) ++*text;
  return extra == 0 || got != extra ? 0xFFFDu : code;
}

// Glyph cells of the host font: 5 x 7 dots in a cell of 6 x 8.
constexpr int kCellDots = 6, kLineDots = 8;
constexpr float kGutter = 40.0f;  // a text field's 2-pixel inner margin, in twips

// How a font sets letters, in twips: the host's dots (every letter one cell, a dot's gap after it), or a
// bitmap font's glyphs scaled to the field's font height.
struct Metrics {
  float dot = 0;                      // the dot font's
  const GFxFontLib* fonts = nullptr;  // the bitmap fonts', with their scale (twips a pixel)
  float scale = 0;
  // The bitmap fonts give advances in sixteenths of a pixel: 136 at a scale of 20 twips is 8.5 *
  // 20 = 170. A character without a glyph takes no width.
  float Advance(unsigned ch) const {
    if (!fonts) return dot * kCellDots;
    const GFxBitmapGlyph* g = nullptr;
    fonts->FindGlyph(ch, &g);
    return g ? float(g->Advance16) / 16.0f * scale : 0.0f;
  }
  // The empty dot column that ends each cell. LayOut takes it off the last letter of a line, so
  // fitting and alignment go by the visible width.
  float Gap() const { return fonts ? 0.0f : dot; }
  // From a line's top to the next line's, and the height a line needs to be drawn.
  float LineHeight(const GFxBitmapFont* first) const {
    // The dot font does not look at first, and DisplayDotText passes null for it.
    return fonts ? float(first->Ascent + first->Descent) * scale : dot * kLineDots;
  }
  float InkHeight(const GFxBitmapFont* first) const {
    return fonts ? float(first->Ascent + first->Descent) * scale : dot * (kLineDots - 1);
  }
};

// Lays out one text field: calls put(x, y, character) for every glyph inside its bounds, in twips, y the
// top of its line.
template <typename Put>
void LayOut(const GFxPlacedText& field, const char* text, const Metrics& m, const GFxBitmapFont* first,
            Put put) {
  // The side margins set where lines wrap and align, while the drawing test further down uses the
  // full bounds.
  const float left = field.Bounds.Left + kGutter, right = field.Bounds.Right - kGutter;
  const float width = right - left, gap = m.Gap();
  float y = field.Bounds.Top + kGutter;
  const char* at = text;
  // A line is drawn only if its ink ends within the bounds; the first one that does not fit ends
  // the field.
  while (*at && y + m.InkHeight(first) <= field.Bounds.Bottom) {
    // One line: up to a line break, or with word wrap up to the last space that lets it fit.
    const char* start = at;
    const char* end = at;
    const char* lastSpace = nullptr;
    float used = 0, usedAtSpace = 0;
    unsigned count = 0;
    while (*end && *end != '\n' && *end != '\r') {
      const char* next = end;
      const unsigned c = NextCharacter(&next);
      const float advance = m.Advance(c);
      // The test for count lets a line take at least one character even in a very narrow field;
      // without it the loop would stay at the same place forever.
      if (field.WordWrap && count > 0 && used + advance - gap > width) break;
      // Remembers the width before the space, so a line cut there is aligned without it.
      if (c == ' ') lastSpace = end, usedAtSpace = used;
      end = next;
      used += advance;
      ++count;
    }
    const char* resume = end;
    // True when the line was cut by wrapping and has a space to break at. "one two three" cut
    // inside "three" becomes "one two", and the next line starts at the t because the space is
    // skipped. Without a space the word is split where it stopped fitting.
    if (*end && *end != '\n' && *end != '\r' && lastSpace) {
      end = lastSpace;
      used = usedAtSpace;
      resume = lastSpace + 1;
    }
    // Two letters of the dot font at dot 20 use 240 twips and show 220. Centred in a width of 1000
    // they start at left + 390.
    const float lineWidth = used > 0 ? used - gap : 0.0f;
    float x = left;
    if (field.Alignment == GFxPlacedText::Align_Right)
      x = right - lineWidth;
    else if (field.Alignment == GFxPlacedText::Align_Center)
      x = left + (width - lineWidth) / 2;
    for (const char* c = start; c < end;) {
      const unsigned ch = NextCharacter(&c);
      const float advance = m.Advance(ch);
      // Glyphs that pass the field's sides are not drawn.
      if (x >= field.Bounds.Left && x + advance - gap <= field.Bounds.Right) put(x, y, ch);
      x += advance;
    }
    at = resume;
    // Takes CR LF as a single break, so it does not add an empty line.
    if (*at == '\r' && at[1] == '\n') ++at;
    if (*at == '\n' || *at == '\r') ++at;
    y += m.LineHeight(first);
  }
}

}  // namespace

// The blend mode is pushed around both fill and outline, and the same flag decides the pop, so the
// renderer's stack stays balanced. Modes outside the range are drawn as normal. The outline comes
// after the fill so that it lies on top.
void GFxMovieViewImpl::DisplayShape(GRenderer* renderer, const GFxPlacedShape& shape) const {
  const bool blend =
      shape.BlendMode > GRenderer::Blend_Normal && shape.BlendMode <= GRenderer::Blend_HardLight;
  if (blend) renderer->PushBlendMode(GRenderer::BlendType(shape.BlendMode));
  if (shape.Filled) DisplayFill(renderer, shape);
  if (shape.HasLine) {
    const int16_t l = Clamp16(shape.Bounds.Left), t = Clamp16(shape.Bounds.Top);
    const int16_t r = Clamp16(shape.Bounds.Right), b = Clamp16(shape.Bounds.Bottom);
    // The first corner is repeated to close the rectangle: five points make the four lines drawn
    // below.
    const int16_t outline[10] = {l, t, r, t, r, b, l, b, l, t};
    renderer->SetMatrix(GMatrix2D());
    renderer->SetCxform(GRenderer::Cxform());
    renderer->LineStyleColor(shape.LineColor);
    renderer->SetVertexData(outline, 5, GRenderer::Vertex_XY16i);
    renderer->DrawLineStrip(0, 4);
    renderer->SetVertexData(nullptr, 0, GRenderer::Vertex_None);
    renderer->LineStyleDisable();
  }
  if (blend) renderer->PopBlendMode();
}

// Takes the first fill that applies: gradient, then plain colour when there is no bitmap id, then
// bitmap. The corners are clamped to 16 bits first, and the bitmap's scale is worked out from the
// clamped ones.
void GFxMovieViewImpl::DisplayFill(GRenderer* renderer, const GFxPlacedShape& shape) const {
  const int16_t l = Clamp16(shape.Bounds.Left), t = Clamp16(shape.Bounds.Top);
  const int16_t r = Clamp16(shape.Bounds.Right), b = Clamp16(shape.Bounds.Bottom);
  const int16_t quad[8] = {l, t, r, t, r, b, l, b};
  uint16_t indices[6];
  if (shape.Gradient) {
    // Vertex colours in the kit's order: red in the low byte, then green, blue and alpha.
    auto colour = [](GColor c) {
      // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF give 0xFF332211.
      return uint32_t(c.GetRed()) | uint32_t(c.GetGreen()) << 8 | uint32_t(c.GetBlue()) << 16 |
             uint32_t(c.GetAlpha()) << 24;
    };
    // The layout has to match Vertex_XY16iC32: two 16-bit coordinates, then the colour, 8 bytes
    // without padding.
    struct Vertex {
      int16_t x, y;
      uint32_t colour;
    };
    // Both top corners have the start colour and both bottom ones the end colour, so the blend
    // runs from top to bottom.
    const Vertex vertices[4] = {{l, t, colour(shape.Color)},
                                {r, t, colour(shape.Color)},
                                {r, b, colour(shape.GradientEnd)},
                                {l, b, colour(shape.GradientEnd)}};
    renderer->SetMatrix(GMatrix2D());
    renderer->SetCxform(GRenderer::Cxform());
    renderer->FillStyleGouraud(GRenderer::Gouraud_Color, nullptr, nullptr, nullptr);
    DrawOneQuad(renderer, vertices, GRenderer::Vertex_XY16iC32);
    return;
  }
  if (shape.BitmapId == 0) {
    DrawQuads(renderer, quad, 1, indices, shape.Color);
    return;
  }
  // A bitmap fill: the image stretched over the bounds; without its picture the shape is left out.
  unsigned width = 0, height = 0;
  GImageInfoBase* image = m_pDef->GetImage(shape.BitmapId, &width, &height);
  GTexture* texture = image ? image->GetTexture(renderer) : nullptr;
  // An empty box would also divide by zero in the scale below.
  if (!texture || r <= l || b <= t) return;
  // The image's own size goes before the one the movie gives, which serves when the image reports
  // none.
  if (image->GetWidth() != 0) width = image->GetWidth(), height = image->GetHeight();
  GRenderer::FillTexture fill;
  fill.pTexture = texture;
  fill.WrapMode = GRenderer::Wrap_Clamp;
  // Maps twips to image pixels. A 200-pixel image over 100..2100 has sx = 200 / 2000 = 0.1 and an
  // offset of -10, so x = 100 falls on 0 and x = 2100 on 200.
  const float sx = float(width) / float(r - l), sy = float(height) / float(b - t);
  fill.TextureMatrix.M_[0][0] = sx;
  fill.TextureMatrix.M_[0][2] = -float(l) * sx;
  fill.TextureMatrix.M_[1][1] = sy;
  fill.TextureMatrix.M_[1][2] = -float(t) * sy;
  renderer->SetMatrix(GMatrix2D());
  renderer->SetCxform(GRenderer::Cxform());
  renderer->FillStyleBitmap(&fill);
  DrawOneQuad(renderer, quad, GRenderer::Vertex_XY16i);
}

// A field tied to a variable shows the variable's value once it is set, and its initial text until
// then. The pointer outlives answer because it leads to the variable's text, to m_Answer or to a
// literal, so m_Answer must not be rewritten before the drawing is done.
void GFxMovieViewImpl::DisplayText(GRenderer* renderer, const GFxPlacedText& field) const {
  const char* text = field.InitialText;
  if (field.Variable[0]) {
    if (const Variable* v = Find(field.Variable)) {
      GFxValue answer;
      AnswerString(*v, &answer);
      text = answer.GetString() ? answer.GetString() : "";
    }
  }
  if (!*text || !(field.FontHeight > 0)) return;
  const GFxFontLib* fonts = m_pDef->GetFontLib();
  // Bitmap fonts are preferred; their first font also sets the line height and baseline for the
  // whole field. Without one the host's dot font is used.
  if (const GFxBitmapFont* first = fonts ? fonts->FirstBitmapFont() : nullptr)
    DisplayBitmapText(renderer, field, text, fonts, first);
  else
    DisplayDotText(renderer, field, text);
}

void GFxMovieViewImpl::DisplayBitmapText(GRenderer* renderer, const GFxPlacedText& field, const char* text,
                                         const GFxFontLib* fonts, const GFxBitmapFont* first) const {
  Metrics m;
  m.fonts = fonts;
  // Twips for each font pixel: a height of 240 with a 24-pixel font gives 10.
  m.scale = field.FontHeight / float(first->PixelHeight);
  // The byte count is an upper bound for the glyphs, because every character takes at least one
  // byte.
  const size_t most = std::strlen(text);
  auto* list = static_cast<GRenderer::BitmapDesc*>(GMemory::Alloc(sizeof(GRenderer::BitmapDesc) * most));
  if (!list) return;
  // One batch per font, in the font library's order: each draws from its own picture.
  const GFxBitmapFont* drawn[8] = {};
  unsigned drawnCount = 0;
  // Each pass lays out the whole text again and collects the glyphs of one font, the first one met
  // that is not yet drawn. For letters from fonts A, B, A the first pass draws both of A's, the
  // second draws B's, and the third finds nothing and ends.
  for (;;) {
    const GFxBitmapFont* font = nullptr;
    int count = 0;
    LayOut(field, text, m, first, [&](float x, float y, unsigned ch) {
      const GFxBitmapGlyph* g = nullptr;
      const GFxBitmapFont* f = fonts->FindGlyph(ch, &g);
      // Glyphs without a picture, such as a space, add no bitmap; LayOut still moves on by their
      // advance.
      if (!f || g->Width == 0 || g->Height == 0) return;
      bool done = false;
      for (unsigned i = 0; i < drawnCount && !done; ++i) done = drawn[i] == f;
      if (done || (font && f != font)) return;
      font = f;
      GRenderer::BitmapDesc& b = list[count++];
      // All glyphs sit on the baseline of the first font, so letters from different fonts line up.
      const float baseline = y + float(first->Ascent) * m.scale;
      b.Coords.Left = x + float(g->Left) * m.scale;
      b.Coords.Top = baseline - float(g->Top) * m.scale;
      b.Coords.Right = b.Coords.Left + float(g->Width) * m.scale;
      b.Coords.Bottom = b.Coords.Top + float(g->Height) * m.scale;
      // Texture coordinates are fractions of the font's picture: a glyph at X 64 in a picture 256
      // wide starts at 0.25.
      b.TextureCoords.Left = float(g->X) / float(f->Width);
      b.TextureCoords.Top = float(g->Y) / float(f->Height);
      b.TextureCoords.Right = float(g->X + g->Width) / float(f->Width);
      b.TextureCoords.Bottom = float(g->Y + g->Height) / float(f->Height);
      b.Color = field.Color;
    });
    // Also keeps drawn from overflowing: after eight fonts, glyphs of further ones are left out.
    if (!font || drawnCount == sizeof drawn / sizeof drawn[0]) break;
    // Noted before the texture is asked for, so a font without one is passed over rather than
    // chosen again in every pass.
    drawn[drawnCount++] = font;
    if (GTexture* texture = font->GetTexture(renderer)) {
      renderer->SetCxform(GRenderer::Cxform());
      renderer->DrawBitmaps(list, count, 0, count, texture, GMatrix2D());
    }
  }
  GMemory::Free(list);
}

// Lays the text out twice with the same arguments, first to count the runs and then to write them.
// Both passes must use the same test for where a run starts, or the second would not match the
// array's size.
void GFxMovieViewImpl::DisplayDotText(GRenderer* renderer, const GFxPlacedText& field,
                                      const char* text) const {
  Metrics m;
  // A line is eight dots high, so a font height of 160 twips makes dots of 20.
  m.dot = field.FontHeight / kLineDots;
  const float dot = m.dot;
  // Each column's lit dots are drawn as vertical runs: count them, then fill one vertex array.
  unsigned quads = 0;
  LayOut(field, text, m, nullptr, [&](float, float, unsigned ch) {
    // Each byte is one column with its top dot in bit 0. A run starts at a lit dot with none lit
    // above it: 0x5D has rows 0, 2 to 4 and 6 lit, so it counts three quads.
    const uint8_t* glyph = OSHostFontGlyph(ch);
    for (int col = 0; col < 5; ++col)
      for (int row = 0; row < 7; ++row)
        if ((glyph[col] >> row & 1) && (row == 0 || !(glyph[col] >> (row - 1) & 1))) ++quads;
  });
  if (quads == 0) return;
  // Eight coordinates a quad for the entire text, but indices for one batch of DrawQuads at most.
  auto* vertices = static_cast<int16_t*>(GMemory::Alloc(sizeof(int16_t) * 8 * size_t(quads)));
  auto* indices =
      static_cast<uint16_t*>(GMemory::Alloc(sizeof(uint16_t) * 6 * size_t(quads < 8192 ? quads : 8192)));
  if (vertices && indices) {
    int16_t* out = vertices;
    LayOut(field, text, m, nullptr, [&](float x, float y, unsigned ch) {
      const uint8_t* glyph = OSHostFontGlyph(ch);
      for (int col = 0; col < 5; ++col) {
        for (int row = 0; row < 7; ++row) {
          if (!(glyph[col] >> row & 1) || (row != 0 && (glyph[col] >> (row - 1) & 1))) continue;
          int end = row;
          while (end + 1 < 7 && (glyph[col] >> (end + 1) & 1)) ++end;
          // A column's right edge is computed just like the next one's left edge, so neighbouring
          // runs meet without a seam.
          const int16_t l = Clamp16(x + dot * float(col)), r = Clamp16(x + dot * float(col + 1));
          const int16_t t = Clamp16(y + dot * float(row)), b = Clamp16(y + dot * float(end + 1));
          const int16_t quad[8] = {l, t, r, t, r, b, l, b};
          std::memcpy(out, quad, sizeof quad);
          out += 8;
        }
      }
    });
    DrawQuads(renderer, vertices, quads, indices, field.Color);
  }
  GMemory::Free(vertices);
  GMemory::Free(indices);
}

// Compares paths exactly, case included. The pointer holds until SetVariable grows the table,
// which moves the entries.
GFxMovieViewImpl::Variable* GFxMovieViewImpl::Find(const char* path) const {
  for (unsigned i = 0; i < m_VariableCount; ++i)
    if (std::strcmp(m_pVariables[i].Path.ToCStr(), path) == 0) return &m_pVariables[i];
  return nullptr;
}

// Creates the variable or replaces its value; setType is ignored. Null, boolean, number and both
// string types are accepted, while undefined and the conversion requests are refused.
bool GFxMovieViewImpl::SetVariable(const char* path, const GFxValue& value, SetVarType) {
  if (!path || !*path) return false;
  GFxValue::ValueType type = value.GetType();
  if (type != GFxValue::VT_Null && type != GFxValue::VT_Boolean && type != GFxValue::VT_Number &&
      type != GFxValue::VT_String && type != GFxValue::VT_StringW)
    return false;
  // The new value is built first, so a failed allocation leaves the old one.
  GFxString text;
  GFxWStringBuffer* wide = nullptr;
  if (type == GFxValue::VT_String) {
    const char* s = value.GetString() ? value.GetString() : "";
    text = GFxString(s);
    // A text that is not empty but gives length 0 means its allocation failed.
    if (*s && text.GetLength() == 0) return false;
  } else if (type == GFxValue::VT_StringW) {
    wide = new GFxWStringBuffer;
    if (!wide) return false;
    wide->SetString(value.GetStringW());
  }
  Variable* v = Find(path);
  if (!v) {
    if (m_VariableCount == m_VariableCapacity) {
      // The table starts with 8 entries and then doubles.
      unsigned capacity = m_VariableCapacity ? m_VariableCapacity * 2 : 8;
      Variable* grown = static_cast<Variable*>(GMemory::Alloc(sizeof(Variable) * capacity));
      if (!grown) {
        delete wide;
        return false;
      }
      // Variables are moved bytewise (their strings are a pointer and a length), so growing the table
      // never copies a string and cannot lose one to a failed allocation.
      if (m_VariableCount)
        std::memcpy(static_cast<void*>(grown), m_pVariables, sizeof(Variable) * m_VariableCount);
      // Freed without running destructors, because the strings now belong to the copied entries.
      GMemory::Free(m_pVariables);
      m_pVariables = grown;
      m_VariableCapacity = capacity;
    }
    v = new (&m_pVariables[m_VariableCount]) Variable;
    v->Path = GFxString(path);
    // The path is known not to be empty, so length 0 means the copy failed. The entry is destroyed
    // again before it has been counted, and the table looks as it did before.
    if (v->Path.GetLength() == 0) {
      v->~Variable();
      delete wide;
      return false;
    }
    ++m_VariableCount;
  }
  delete v->pWide;
  v->pWide = wide;
  v->Text = text;
  v->Type = type;
  // Fields that do not belong to the new type are reset, so no old number or flag stays behind.
  v->Number = type == GFxValue::VT_Number ? value.GetNumber() : 0;
  v->Bool = type == GFxValue::VT_Boolean && value.GetBool();
  return true;
}

namespace {

// Numbers print in their shortest exact form, so a number read back as a string parses to itself.
void NumberToString(double d, char* out, size_t size) {
  if (std::isnan(d)) {
    std::strcpy(out, "NaN");
  } else if (std::isinf(d)) {
    std::strcpy(out, d > 0 ? "Infinity" : "-Infinity");
  } else {
    // Leaves one byte for the terminator, which to_chars does not write. 5 prints as "5" and 1e21
    // as "1e+21".
    auto r = std::to_chars(out, out + size - 1, d);
    *r.ptr = 0;
  }
}

// The whole text (spaces around it allowed) must be a number.
bool StringToNumber(const char* s, double* out) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  const char* end = s + std::strlen(s);
  while (end > s && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) --end;
  // An empty text, or one of spaces alone, is not a number here, not even 0.
  if (s == end) return false;
  // from_chars does not accept a leading plus sign.
  if (*s == '+') ++s;
  auto r = std::from_chars(s, end, *out);
  // Requiring the end of the text refuses "12px", and the error code refuses values out of range
  // such as 1e999.
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

// Succeeds for every type. Stored text is handed out in place, while numbers and wide strings are
// converted into m_Answer, since the local buffer ends with the call. A null value reads as
// "null".
bool GFxMovieViewImpl::AnswerString(const Variable& v, GFxValue* out) const {
  char buffer[64];
  switch (v.Type) {
    case GFxValue::VT_String:
      out->Value.pString = v.Text.ToCStr();
      break;
    case GFxValue::VT_StringW:
      m_Answer = GFxString::FromWide(v.pWide->ToWStr());
      out->Value.pString = m_Answer.ToCStr();
      break;
    case GFxValue::VT_Number:
      NumberToString(v.Number, buffer, sizeof buffer);
      m_Answer = GFxString(buffer);
      out->Value.pString = m_Answer.ToCStr();
      break;
    case GFxValue::VT_Boolean:
      out->Value.pString = v.Bool ? "true" : "false";
      break;
    default:
      out->Value.pString = "null";
      break;
  }
  out->Type = GFxValue::VT_String;
  return true;
}

// False for a text that is not a number. Null counts as 0 and true as 1.
bool GFxMovieViewImpl::AnswerNumber(const Variable& v, GFxValue* out) const {
  double d = 0;
  switch (v.Type) {
    case GFxValue::VT_Number:
      d = v.Number;
      break;
    case GFxValue::VT_Boolean:
      d = v.Bool ? 1 : 0;
      break;
    case GFxValue::VT_Null:
      d = 0;
      break;
    case GFxValue::VT_String:
      if (!StringToNumber(v.Text.ToCStr(), &d)) return false;
      break;
    case GFxValue::VT_StringW:
      // The converted text is a temporary that lasts until the call returns, so m_Answer and any
      // pointer to it are left alone.
      if (!StringToNumber(GFxString::FromWide(v.pWide->ToWStr()).ToCStr(), &d)) return false;
      break;
    default:
      return false;
  }
  out->Type = GFxValue::VT_Number;
  out->Value.NValue = d;
  return true;
}

// value is both question and answer: its type on entry says which conversion is wanted, and any
// type that is not a conversion request gets the variable as it is stored. Returned strings belong
// to the view and last until the variable is set again or, if converted, until the next
// conversion.
bool GFxMovieViewImpl::GetVariable(GFxValue* value, const char* path) const {
  if (!value) return false;
  // Has to be read before the reset, which wipes the request.
  const GFxValue::ValueType asked = value->GetType();
  *value = GFxValue();
  const Variable* v = path ? Find(path) : nullptr;
  if (!v) return false;
  switch (asked) {
    case GFxValue::VT_ConvertNumber:
      if (AnswerNumber(*v, value)) return true;
      *value = GFxValue();
      return false;
    case GFxValue::VT_ConvertString:
      return AnswerString(*v, value);
    case GFxValue::VT_ConvertStringW: {
      AnswerString(*v, value);
      // A wide string is handed out directly, without a trip through UTF-8 that would replace lone
      // surrogates.
      if (v->Type == GFxValue::VT_StringW) {
        value->Value.pStringW = v->pWide->ToWStr();
      } else {
        m_AnswerW.SetUTF8(value->GetString());
        value->Value.pStringW = m_AnswerW.ToWStr();
      }
      value->Type = GFxValue::VT_StringW;
      return true;
    }
    case GFxValue::VT_ConvertBoolean: {
      // Strings go by length alone, so "false" and "0" are true and an empty string is false. NaN
      // is false like 0, and so is null.
      bool b = v->Type == GFxValue::VT_Boolean   ? v->Bool
               : v->Type == GFxValue::VT_Number  ? (v->Number != 0 && !std::isnan(v->Number))
               : v->Type == GFxValue::VT_String  ? v->Text.GetLength() != 0
               : v->Type == GFxValue::VT_StringW ? v->pWide->GetLength() != 0
                                                 : false;
      *value = GFxValue(b);
      return true;
    }
    default:
      value->Type = v->Type;
      if (v->Type == GFxValue::VT_Number) value->Value.NValue = v->Number;
      if (v->Type == GFxValue::VT_Boolean) value->Value.BValue = v->Bool;
      if (v->Type == GFxValue::VT_String) value->Value.pString = v->Text.ToCStr();
      if (v->Type == GFxValue::VT_StringW) value->Value.pStringW = v->pWide->ToWStr();
      return true;
  }
}
