// Fuzz target of the movie header reader: any bytes give a header or a refusal, never a crash, and an
// accepted header has a usable frame rate. An accepted movie is then displayed (its shapes and text
// fields), and every draw must stay inside the vertices it was given. A movie with a bitmap font is also
// its own font library: its glyphs must lie in its picture and be found by their code points, and its
// text fields are laid out with them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/flash/gfx.h"

namespace {

class BytesFile final : public GFile {
 public:
  BytesFile(const uint8_t* data, size_t size) : data_(data), size_(int(size)) {}
  const char* GetFilePath() override { return "fuzz"; }
  bool IsValid() override { return true; }
  bool IsWritable() override { return false; }
  int Tell() override { return at_; }
  int64_t LTell() override { return at_; }
  int GetLength() override { return size_; }
  int64_t LGetLength() override { return size_; }
  int GetErrorCode() override { return 0; }
  int Write(const uint8_t*, int) override { return 0; }
  int Read(uint8_t* buffer, int count) override {
    const int n = count < size_ - at_ ? count : size_ - at_;
    if (n > 0) std::memcpy(buffer, data_ + at_, size_t(n));
    at_ += n > 0 ? n : 0;
    return n;
  }
  int SkipBytes(int) override { return 0; }
  int BytesAvailable() override { return size_ - at_; }
  bool Flush() override { return true; }
  int Seek(int, int) override { return at_; }
  int64_t LSeek(int64_t, int) override { return at_; }
  bool ChangeSize(int) override { return false; }
  int CopyFromStream(GFile*, int) override { return 0; }
  bool Close() override { return true; }

 private:
  const uint8_t* data_;
  int size_;
  int at_ = 0;
};

class BytesOpener final : public GFxFileOpener {
 public:
  BytesOpener(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  GFile* OpenFile(const char*) override { return new BytesFile(data_, size_); }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Checks that each indexed draw names only vertices it was given.
class CheckingRenderer final : public GRenderer {
 public:
  bool GetRenderCaps(RenderCaps*) override { return false; }
  GTexture* CreateTexture() override { return nullptr; }
  void BeginFrame() override {}
  void EndFrame() override {}
  void BeginDisplay(GColor, const GViewport&, float, float, float, float) override {}
  void EndDisplay() override {}
  void SetMatrix(const GMatrix2D&) override {}
  void SetUserMatrix(const GMatrix2D&) override {}
  void SetCxform(const Cxform&) override {}
  void PushBlendMode(BlendType) override {}
  void PopBlendMode() override {}
  void SetVertexData(const void* v, int count, VertexFormat, CacheProvider*) override {
    vertices_ = v ? count : 0;
  }
  void SetIndexData(const void* i, int count, IndexFormat, CacheProvider*) override {
    indices_ = static_cast<const uint16_t*>(i);
    indexCount_ = i ? count : 0;
  }
  void ReleaseCachedData(void*, int) override {}
  void DrawIndexedTriList(int, int, int vertexCount, int start, int triangles) override {
    if (vertexCount > vertices_ || start + 3 * triangles > indexCount_) __builtin_trap();
    for (int k = start; k < start + 3 * triangles; ++k)
      if (indices_[k] >= vertexCount) __builtin_trap();
  }
  void DrawLineStrip(int, int) override {}
  void LineStyleDisable() override {}
  void LineStyleColor(GColor) override {}
  void FillStyleDisable() override {}
  void FillStyleColor(GColor) override {}
  void FillStyleBitmap(const FillTexture*) override {}
  void FillStyleGouraud(GouraudFillType, const FillTexture*, const FillTexture*,
                        const FillTexture*) override {}
  void DrawBitmaps(BitmapDesc*, int listSize, int start, int count, const GTexture*, const GMatrix2D&,
                   CacheProvider*) override {
    if (start < 0 || count < 0 || start + count > listSize) __builtin_trap();
  }
  void BeginSubmitMask(SubmitMaskMode) override {}
  void EndSubmitMask() override {}
  void DisableMask() override {}
  void GetRenderStats(Stats*, bool) override {}
  void ReleaseResources() override {}
  bool AddEventHandler(GRendererEventHandler*) override { return true; }
  void RemoveEventHandler(GRendererEventHandler*) override {}

 private:
  int vertices_ = 0, indexCount_ = 0;
  const uint16_t* indices_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GFxMovieHeader header;
  if (!GFx_ReadMovieHeader(data, size, &header)) return 0;
  if (!(header.FrameRate > 0)) __builtin_trap();
  if (GFxBitmapFont* font = header.HasBitmapFont ? GFx_ReadMovieFont(data, size) : nullptr) {
    for (unsigned i = 0; i < font->GlyphCount; ++i) {
      const GFxBitmapGlyph& g = font->pGlyphs[i];
      if (unsigned(g.X) + g.Width > font->Width || unsigned(g.Y) + g.Height > font->Height) __builtin_trap();
      if (font->Find(g.Code) != &g) __builtin_trap();
    }
    font->Release();
  }
  if (header.ShapeCount == 0 && header.TextCount == 0) return 0;
  auto* opener = new BytesOpener(data, size);
  auto* renderer = new CheckingRenderer;
  auto* config = new GFxRenderConfig;
  config->SetRenderer(renderer);
  {
    GFxLoader loader(opener);
    loader.SetState(GFxState::State_RenderConfig, config);
    // The movie is the font library's too: its fields then draw with its own font, if it has one.
    if (header.HasBitmapFont) {
      if (GFxMovieDef* fonts = loader.CreateMovie("fuzz")) {
        auto* lib = new GFxFontLib();
        lib->AddFontsFrom(fonts, false);
        loader.SetState(GFxState::State_FontLib, lib);
        lib->Release();
        fonts->Release();
      }
    }
    if (GFxMovieDef* def = loader.CreateMovie("fuzz")) {
      if (GFxMovieView* view = def->CreateInstance(false)) {
        view->Display();
        view->SetVariable("Text", GFxValue("fuzz\nthe text field\twith a longer line of words than fits"));
        view->Display();
        view->Release();
      }
      def->Release();
    }
  }
  config->Release();
  renderer->Release();
  opener->Release();
  return 0;
}
