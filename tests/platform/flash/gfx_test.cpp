// The Flash kit stand-in: movie headers, loading through the file opener, the frame cursor, variables
// and their conversions, display of shapes and text fields through the renderer, the allocator and JPEG
// images.
#include "platform/flash/gfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/os/os_font.h"
#include "tools/kits/kitwriter.h"
#include "tools/kits/memory_file.h"

namespace {

// A prefix and a number, appended rather than concatenated: g++ 12 at -O3 wrongly sees overlapping
// copies (-Wrestrict) in `"literal" + std::to_string(n)`.
std::string Numbered(const char* prefix, int n) {
  std::string s(prefix);
  s += std::to_string(n);
  return s;
}

using Bytes = std::vector<uint8_t>;

using kitwriter::MemoryFile;

class MapOpener final : public GFxFileOpener {
 public:
  std::vector<std::pair<std::string, Bytes>> files;
  GFile* OpenFile(const char* url) override {
    for (auto& [name, bytes] : files)
      if (name == url) return new MemoryFile(bytes);
    return nullptr;
  }
};

// A texture that keeps nothing but that it was made from an image.
class FakeTexture final : public GTexture {
 public:
  bool InitTexture(GImageBase* image, int, int) override { return image != nullptr; }
  bool InitTextureFromFile(const char*, int, int) override { return false; }
  bool InitTexture(int, int, GImageBase::ImageFormat, int, int, int) override { return false; }
  void Update(int, int, const UpdateRect*, const GImageBase*) override {}
  GRenderer* GetRenderer() const override { return nullptr; }
  bool IsDataValid() const override { return true; }
  void* GetUserData() const override { return nullptr; }
  void SetUserData(void*) override {}
  void AddChangeHandler(ChangeHandler*) override {}
  void RemoveChangeHandler(ChangeHandler*) override {}
};

// Records the renderer calls a display makes.
class RecordingRenderer final : public GRenderer {
 public:
  bool makeTextures = false;
  std::vector<BitmapDesc> bitmaps;  // every bitmap drawn, in order
  std::vector<const GTexture*> bitmapTextures;
  std::vector<std::string> calls;
  GColor background, fill, line;
  std::vector<uint32_t> colours;  // the vertex colours of the last coloured vertex data
  GViewport viewport;
  float frame[4] = {};
  std::vector<int16_t> vertices;
  std::vector<int16_t> drawn;  // the vertices of every draw, one after the other
  FillTexture bitmapFill;
  bool GetRenderCaps(RenderCaps*) override { return false; }
  GTexture* CreateTexture() override { return makeTextures ? new FakeTexture : nullptr; }
  void BeginFrame() override {}
  void EndFrame() override {}
  void BeginDisplay(GColor bg, const GViewport& vp, float x0, float x1, float y0, float y1) override {
    calls.push_back("BeginDisplay");
    background = bg;
    viewport = vp;
    frame[0] = x0, frame[1] = x1, frame[2] = y0, frame[3] = y1;
  }
  void EndDisplay() override { calls.push_back("EndDisplay"); }
  void SetMatrix(const GMatrix2D&) override {}
  void SetUserMatrix(const GMatrix2D&) override {}
  void SetCxform(const Cxform&) override {}
  void PushBlendMode(BlendType mode) override { calls.push_back(Numbered("Push ", mode)); }
  void PopBlendMode() override { calls.push_back("Pop"); }
  void SetVertexData(const void* v, int count, VertexFormat format, CacheProvider*) override {
    if (v && format == Vertex_XY16i)
      vertices.assign(static_cast<const int16_t*>(v), static_cast<const int16_t*>(v) + 2 * count);
    if (v && format == Vertex_XY16iC32) {
      vertices.clear();
      colours.clear();
      for (int i = 0; i < count; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(v) + 8 * i;
        int16_t xy[2];
        uint32_t c;
        std::memcpy(xy, p, 4);
        std::memcpy(&c, p + 4, 4);
        vertices.insert(vertices.end(), {xy[0], xy[1]});
        colours.push_back(c);
      }
    }
  }
  void SetIndexData(const void*, int, IndexFormat, CacheProvider*) override {}
  void ReleaseCachedData(void*, int) override {}
  void DrawIndexedTriList(int, int, int vertexCount, int, int triangles) override {
    drawn.insert(drawn.end(), vertices.begin(),
                 vertices.begin() + std::min<size_t>(vertices.size(), 2 * size_t(vertexCount)));
    calls.push_back(Numbered("Tri ", vertexCount) + Numbered(" ", triangles));
  }
  void DrawLineStrip(int, int lines) override { calls.push_back(Numbered("Line ", lines)); }
  void LineStyleDisable() override {}
  void LineStyleColor(GColor c) override { line = c; }
  void FillStyleDisable() override {}
  void FillStyleColor(GColor c) override { fill = c; }
  void FillStyleBitmap(const FillTexture* f) override {
    calls.push_back("Bitmap");
    bitmapFill = *f;
  }
  void FillStyleGouraud(GouraudFillType type, const FillTexture*, const FillTexture*,
                        const FillTexture*) override {
    calls.push_back(Numbered("Gouraud ", type));
  }
  void DrawBitmaps(BitmapDesc* list, int, int start, int count, const GTexture* texture, const GMatrix2D&,
                   CacheProvider*) override {
    for (int i = start; i < start + count; ++i) bitmaps.push_back(list[i]), bitmapTextures.push_back(texture);
  }
  void BeginSubmitMask(SubmitMaskMode mode) override { calls.push_back(Numbered("Mask ", mode)); }
  void EndSubmitMask() override { calls.push_back("EndMask"); }
  void DisableMask() override { calls.push_back("NoMask"); }
  void GetRenderStats(Stats*, bool) override {}
  void ReleaseResources() override {}
  bool AddEventHandler(GRendererEventHandler*) override { return true; }
  void RemoveEventHandler(GRendererEventHandler*) override {}
};

kitwriter::MovieDesc MovieOf(uint16_t rate88, uint16_t frames, bool compressed = false) {
  kitwriter::MovieDesc desc;
  desc.frameRate88 = rate88;
  desc.frameCount = frames;
  desc.compressed = compressed;
  return desc;
}

TEST(MovieHeader, ReadsRateCountStageAndBackground) {
  struct Case {
    bool compressed;
    uint16_t rate88, frames;
    float rate;
  } cases[] = {{false, 25 * 256, 10, 25.0f},
               {true, 25 * 256, 10, 25.0f},
               {false, 0x1DF8, 1, 29.96875f},
               {true, 60 * 256, 65535, 60.0f}};
  for (const Case& c : cases) {
    kitwriter::MovieDesc desc = MovieOf(c.rate88, c.frames, c.compressed);
    desc.widthTwips = 854 * 20;
    desc.hasBackground = true;
    desc.red = 10, desc.green = 20, desc.blue = 30;
    Bytes file = kitwriter::WriteMovie(desc);
    GFxMovieHeader h;
    ASSERT_TRUE(GFx_ReadMovieHeader(file.data(), file.size(), &h)) << c.compressed << " " << c.rate;
    EXPECT_EQ(h.Compressed, c.compressed);
    EXPECT_EQ(h.FrameRate, c.rate);
    EXPECT_EQ(h.FrameCount, c.frames);
    EXPECT_EQ(h.Width, 854.0f);
    EXPECT_EQ(h.Height, 448.0f);
    EXPECT_TRUE(h.HasBackground);
    EXPECT_EQ(h.Background.Raw, GColor(10, 20, 30, 255).Raw);
  }
}

// An uncompressed movie of version 8 with the frame rectangle given (in twips), 25 frames a second, one
// frame and the end tag.
Bytes MovieWithFrame(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  constexpr int n = 17;  // bits a value: 5 + 4 x 17 bits take 10 bytes
  uint8_t file[8 + 10 + 6] = {'F', 'W', 'S', 8, sizeof file, 0, 0, 0};
  int at = 8 * 8;
  auto put = [&](uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i, ++at)
      if ((v >> i) & 1) file[at / 8] = uint8_t(file[at / 8] | (0x80 >> (at % 8)));
  };
  put(n, 5);
  for (int32_t v : {xmin, xmax, ymin, ymax}) put(static_cast<uint32_t>(v) & ((1u << n) - 1), n);
  file[19] = 25, file[20] = 1;  // rate 25.0, one frame; then the end tag
  return Bytes(file, file + sizeof file);
}

TEST(MovieHeader, AFrameRectangleOutOfOrderIsRefused) {
  GFxMovieHeader h;
  const Bytes good = MovieWithFrame(0, 12800, 0, 8960);
  ASSERT_TRUE(GFx_ReadMovieHeader(good.data(), good.size(), &h));
  EXPECT_EQ(h.Width, 640.0f);
  EXPECT_EQ(h.Height, 448.0f);
  for (const Bytes& bad : {MovieWithFrame(12800, 0, 0, 8960), MovieWithFrame(0, 12800, 8960, 0),
                           MovieWithFrame(-20, -40, 0, 20)})
    EXPECT_FALSE(GFx_ReadMovieHeader(bad.data(), bad.size(), &h));
}

TEST(MovieHeader, RefusesDamagedFiles) {
  const Bytes plain = kitwriter::WriteMovie(MovieOf(25 * 256, 4));
  const Bytes packed = kitwriter::WriteMovie(MovieOf(25 * 256, 4, true));
  auto edit = [](Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
  };
  auto cut = [](Bytes b, size_t n) {
    b.erase(b.end() - long(n), b.end());
    return b;
  };
  Bytes longer = plain;  // stated length one more than the bytes
  longer[4]++;
  Bytes packedShort = packed;  // inflates to one byte less than stated
  packedShort[4]++;
  Bytes packedLong = packed;  // inflates to one byte more than stated
  packedLong[4]--;
  Bytes tagPastEnd = plain;  // the last (end) tag claims 5 body bytes
  tagPastEnd[tagPastEnd.size() - 2] = 5;
  const struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"signature", edit(plain, 0, 'X')},
      {"header only", Bytes(plain.begin(), plain.begin() + 8)},
      {"stated length past the end", longer},
      {"cut short", cut(plain, 1)},
      {"zero frame rate",
       [&] {
         Bytes b = kitwriter::WriteMovie(MovieOf(0, 4));
         return b;
       }()},
      {"corrupt zlib", edit(packed, 9, packed[9] ^ 0xFF)},
      {"zlib cut short", cut(packed, 4)},
      {"zlib shorter than stated", packedShort},
      {"zlib longer than stated", packedLong},
      {"tag past the end", tagPastEnd},
  };
  for (const Case& c : cases) {
    GFxMovieHeader h;
    EXPECT_FALSE(GFx_ReadMovieHeader(c.bytes.data(), c.bytes.size(), &h)) << c.what;
  }
}

class FlashKit : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = new MapOpener;
    opener_->files.push_back({"menu", kitwriter::WriteMovie(MovieOf(25 * 256, 10))});
    kitwriter::MovieDesc bg = MovieOf(30 * 256, 3, true);
    bg.hasBackground = true;
    bg.red = 255, bg.green = 128, bg.blue = 0;
    opener_->files.push_back({"bg", kitwriter::WriteMovie(bg)});
    loader_.SetState(GFxState::State_FileOpener, opener_);
    renderer_ = new RecordingRenderer;
    config_ = new GFxRenderConfig;
    config_->SetRenderer(renderer_);
    loader_.SetState(GFxState::State_RenderConfig, config_);
  }
  void TearDown() override {
    config_->Release();
    renderer_->Release();
    opener_->Release();
  }
  GFxMovieView* Open(const char* name) {
    GFxMovieDef* def = loader_.CreateMovie(name);
    if (!def) return nullptr;
    GFxMovieView* view = def->CreateInstance(false);
    def->Release();  // the view holds its definition
    return view;
  }
  GFxLoader loader_;
  MapOpener* opener_;
  RecordingRenderer* renderer_;
  GFxRenderConfig* config_;
};

TEST_F(FlashKit, CreatesDefinitionsThroughTheOpener) {
  GFxMovieDef* def = loader_.CreateMovie("menu");
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->GetFrameRate(), 25.0f);
  EXPECT_EQ(def->GetFrameCount(), 10u);
  EXPECT_STREQ(def->GetFileURL(), "menu");
  GFxMovieView* view = def->CreateInstance(false);
  EXPECT_EQ(def->GetRefCount(), 2);
  EXPECT_EQ(view->GetMovieDef(), def);
  view->Release();
  EXPECT_EQ(def->GetRefCount(), 1);
  def->Release();

  EXPECT_EQ(loader_.CreateMovie("absent"), nullptr);
  opener_->files.push_back({"broken", Bytes{'F', 'W', 'S', 8}});
  EXPECT_EQ(loader_.CreateMovie("broken"), nullptr);
  GFxLoader bare;
  EXPECT_EQ(bare.CreateMovie("menu"), nullptr);
}

TEST_F(FlashKit, AdvanceStepsWholeFramesAndKeepsTheRest) {
  GFxMovieView* view = Open("menu");
  ASSERT_NE(view, nullptr);
  view->Advance(0.0001f);
  EXPECT_EQ(view->GetCurrentFrame(), 0u);
  view->GotoFrame(0);
  view->Advance(0.1f - 0.0001f);
  EXPECT_EQ(view->GetCurrentFrame(), 2u);  // 0.1 s at 25 fps: two frames, 0.02 s kept
  view->Advance(0.02f);
  EXPECT_EQ(view->GetCurrentFrame(), 3u);
  // Steps of exactly one frame time, as the interface gives them, advance one frame each and loop.
  const float step = 1.0f / 25.0f;
  for (int i = 0; i < 27; ++i) view->Advance(step);
  EXPECT_EQ(view->GetCurrentFrame(), 0u);  // 3 + 27 = 30 = 3 loops of 10
  view->SetPlayState(GFxMovieView::State_Stopped);
  view->Advance(1.0f);
  EXPECT_EQ(view->GetCurrentFrame(), 0u);
  view->SetPlayState(GFxMovieView::State_Playing);
  view->Advance(1e9f);  // a huge step only loops
  EXPECT_LT(view->GetCurrentFrame(), 10u);
  view->Release();
}

TEST_F(FlashKit, VariablesRoundTripExactly) {
  GFxMovieView* view = Open("menu");
  ASSERT_NE(view, nullptr);
  const double numbers[] = {0.1, 1.0 / 3.0, -2.5e-300, 1e300, 42, -0.0, 123456789.123456789};
  for (double d : numbers) {
    ASSERT_TRUE(view->SetVariable("_root.n", GFxValue(d)));
    GFxValue v(GFxValue::VT_ConvertNumber);
    ASSERT_TRUE(view->GetVariable(&v, "_root.n"));
    EXPECT_EQ(v.GetType(), GFxValue::VT_Number);
    EXPECT_EQ(std::memcmp(&d, &v.Value.NValue, sizeof d), 0) << d;
    // Through its string form and back.
    GFxValue s(GFxValue::VT_ConvertString);
    ASSERT_TRUE(view->GetVariable(&s, "_root.n"));
    std::string text = s.GetString();
    ASSERT_TRUE(view->SetVariable("_root.t", GFxValue(text.c_str())));
    GFxValue back(GFxValue::VT_ConvertNumber);
    ASSERT_TRUE(view->GetVariable(&back, "_root.t"));
    EXPECT_EQ(back.GetNumber(), d) << text;
  }
  // Wide text comes back as UTF-8 and as itself.
  ASSERT_TRUE(view->SetVariable("w", GFxValue(u"Caf\u00e9 \U0001F600")));
  GFxValue s(GFxValue::VT_ConvertString);
  ASSERT_TRUE(view->GetVariable(&s, "w"));
  EXPECT_STREQ(s.GetString(), "Caf\xc3\xa9 \xf0\x9f\x98\x80");
  GFxValue w(GFxValue::VT_ConvertStringW);
  ASSERT_TRUE(view->GetVariable(&w, "w"));
  EXPECT_EQ(std::u16string(w.GetStringW()), u"Caf\u00e9 \U0001F600");
  view->Release();
}

TEST_F(FlashKit, VariablesKeepTheirValuesAsTheTableGrowsAndOnReassignment) {
  GFxMovieView* view = Open("menu");
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 40; ++i) {
    const std::string name = Numbered("v", i);
    const std::string text = Numbered("text ", i);
    ASSERT_TRUE(i % 2 ? view->SetVariable(name.c_str(), GFxValue(text.c_str()))
                      : view->SetVariable(name.c_str(), GFxValue(double(i))));
  }
  ASSERT_TRUE(view->SetVariable("v3", GFxValue(3.5)));  // a string variable becomes a number
  for (int i = 0; i < 40; ++i) {
    GFxValue v;
    ASSERT_TRUE(view->GetVariable(&v, Numbered("v", i).c_str()));
    if (i == 3) {
      EXPECT_EQ(v.GetNumber(), 3.5);
    } else if (i % 2) {
      EXPECT_EQ(std::string(v.GetString()), Numbered("text ", i));
    } else {
      EXPECT_EQ(v.GetNumber(), double(i));
    }
  }
  view->Release();

  GFxFontMap* map = new GFxFontMap;
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(
        map->MapFont(Numbered("$Font", i).c_str(), Numbered("Face", i).c_str(), GFxFontMap::MFF_BoldItalic));
  EXPECT_FALSE(map->MapFont("$Font3", "Other"));
  GFxFontMap::MapFontFlags flags = GFxFontMap::MFF_Original;
  EXPECT_STREQ(map->GetFontMapping("$Font7", &flags), "Face7");
  EXPECT_EQ(flags, GFxFontMap::MFF_BoldItalic);
  EXPECT_EQ(map->GetFontMapping("$None"), nullptr);
  map->Release();
}

TEST_F(FlashKit, ConversionsThatFailAnswerUndefined) {
  GFxMovieView* view = Open("menu");
  ASSERT_NE(view, nullptr);
  const struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"abc", false, 0}, {"", false, 0}, {"12abc", false, 0}, {" 42 ", true, 42}, {"-1.5e3", true, -1500}};
  for (const Case& c : cases) {
    ASSERT_TRUE(view->SetVariable("v", GFxValue(c.text)));
    GFxValue v(GFxValue::VT_ConvertNumber);
    EXPECT_EQ(view->GetVariable(&v, "v"), c.number) << c.text;
    EXPECT_EQ(v.GetType(), c.number ? GFxValue::VT_Number : GFxValue::VT_Undefined) << c.text;
    if (c.number) {
      EXPECT_EQ(v.GetNumber(), c.value);
    }
  }
  GFxValue missing(GFxValue::VT_ConvertString);
  EXPECT_FALSE(view->GetVariable(&missing, "nothing"));
  EXPECT_EQ(missing.GetType(), GFxValue::VT_Undefined);
  EXPECT_FALSE(view->SetVariable("", GFxValue(1.0)));
  EXPECT_FALSE(view->SetVariable("u", GFxValue()));
  ASSERT_TRUE(view->SetVariable("b", GFxValue(true)));
  GFxValue b(GFxValue::VT_ConvertString);
  ASSERT_TRUE(view->GetVariable(&b, "b"));
  EXPECT_STREQ(b.GetString(), "true");
  view->Release();
}

TEST(MovieHeader, KeepsTextFieldsAndTheirDepths) {
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  desc.shapes.push_back({1, 0, 0, 10, 10, 0, 0, 255, 3, 0, 0});
  kitwriter::MovieText a;
  a.id = 4, a.depth = 3, a.variable = std::string(100, 'v'), a.text = "x", a.align = 1, a.x = 20, a.y = 10;
  kitwriter::MovieText b;
  b.id = 5, b.depth = 1, b.fontHeight = 400, b.alpha = 128;
  desc.texts = {a, b};
  Bytes file = kitwriter::WriteMovie(desc);
  GFxMovieHeader h;
  ASSERT_TRUE(GFx_ReadMovieHeader(file.data(), file.size(), &h));
  EXPECT_EQ(h.ShapeCount, 0u);  // the text at depth 3 took the shape's place
  ASSERT_EQ(h.TextCount, 2u);
  EXPECT_EQ(h.Texts[0].Depth, 1u);
  EXPECT_EQ(h.Texts[0].FontHeight, 400.0f);
  EXPECT_EQ(h.Texts[0].Color.GetAlpha(), 128);
  EXPECT_STREQ(h.Texts[0].InitialText, "");
  EXPECT_EQ(h.Texts[1].Alignment, 1u);
  EXPECT_EQ(std::strlen(h.Texts[1].Variable), size_t(GFxPlacedText::MaxVariable - 1));  // cut to fit
  EXPECT_STREQ(h.Texts[1].InitialText, "x");
  EXPECT_EQ(h.Texts[1].Bounds.Left, 20.0f);
  EXPECT_EQ(h.Texts[1].Bounds.Bottom, 410.0f);
  // A text field whose string runs past its tag is left out; the rest of the movie stands.
  Bytes cut = file;
  const uint8_t marker[] = {'v', 0, 'x', 0};  // the end of the variable name, the initial text
  auto at = std::search(cut.begin(), cut.end(), std::begin(marker), std::end(marker));
  ASSERT_NE(at, cut.end());
  *(at + 3) = 'y';  // the initial text loses its terminator inside the tag
  EXPECT_TRUE(GFx_ReadMovieHeader(cut.data(), cut.size(), &h));
  EXPECT_EQ(h.TextCount, 1u);
}

TEST(MovieHeader, KeepsSolidShapesPlacedOnTheFirstFrameByDepth) {
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 2);
  desc.shapes.push_back({1, 0, 0, 400, 200, 255, 0, 0, 5, 100, -40});
  desc.shapes.push_back({2, -20, -20, 20, 20, 0, 255, 0, 2, 0, 0});
  desc.shapes.push_back({3, 0, 0, 10, 10, 0, 0, 255, 5, 0, 0});  // replaces depth 5
  for (bool compressed : {false, true}) {
    desc.compressed = compressed;
    Bytes file = kitwriter::WriteMovie(desc);
    GFxMovieHeader h;
    ASSERT_TRUE(GFx_ReadMovieHeader(file.data(), file.size(), &h));
    ASSERT_EQ(h.ShapeCount, 2u);
    EXPECT_EQ(h.Shapes[0].Depth, 2u);
    EXPECT_EQ(h.Shapes[0].Bounds.Left, -20.0f);
    EXPECT_EQ(h.Shapes[0].Color.Raw, GColor(0, 255, 0, 255).Raw);
    EXPECT_EQ(h.Shapes[1].Depth, 5u);
    EXPECT_EQ(h.Shapes[1].Color.Raw, GColor(0, 0, 255, 255).Raw);
    EXPECT_EQ(h.Shapes[1].Bounds.Right, 10.0f);
  }
  desc.compressed = false;
  desc.shapes = {{1, 0, 0, 400, 200, 255, 0, 0, 5, 100, -40}};
  Bytes file = kitwriter::WriteMovie(desc);
  GFxMovieHeader h;
  ASSERT_TRUE(GFx_ReadMovieHeader(file.data(), file.size(), &h));
  ASSERT_EQ(h.ShapeCount, 1u);
  EXPECT_EQ(h.Shapes[0].Bounds.Left, 100.0f);  // moved by its placement
  EXPECT_EQ(h.Shapes[0].Bounds.Top, -40.0f);
  EXPECT_EQ(h.Shapes[0].Bounds.Bottom, 160.0f);
}

TEST_F(FlashKit, DisplayDrawsBackgroundAndShapesThroughTheRenderer) {
  GFxMovieView* view = Open("bg");
  ASSERT_NE(view, nullptr);
  view->SetViewport(GViewport(640, 448, 0, 0, 640, 448, 0));
  view->Display();
  EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "Tri 4 2", "EndDisplay"}));
  EXPECT_EQ(renderer_->fill.Raw, GColor(255, 128, 0, 255).Raw);
  EXPECT_EQ(renderer_->frame[1], 640.0f * 20);
  EXPECT_EQ(renderer_->frame[3], 448.0f * 20);
  EXPECT_EQ(renderer_->vertices, (std::vector<int16_t>{0, 0, 12800, 0, 12800, 8960, 0, 8960}));
  renderer_->calls.clear();
  view->SetBackgroundAlpha(0.0f);
  view->Display();
  EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "EndDisplay"}));
  EXPECT_EQ(renderer_->background.GetAlpha(), 0);
  view->Release();

  // Placed shapes follow the background.
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  desc.shapes.push_back({7, 0, 0, 100, 60, 1, 2, 3, 1, 20, 40});
  opener_->files.push_back({"shape", kitwriter::WriteMovie(desc)});
  view = Open("shape");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  renderer_->calls.clear();
  view->Display();
  EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "Tri 4 2", "EndDisplay"}));
  EXPECT_EQ(renderer_->fill.Raw, GColor(1, 2, 3, 255).Raw);
  EXPECT_EQ(renderer_->vertices, (std::vector<int16_t>{20, 40, 120, 40, 120, 100, 20, 100}));
  view->Release();
}

// An image info over one texture, and an image creator that hands one out for each file it is asked for.
class FixedImage final : public GImageInfoBaseImpl {
 public:
  explicit FixedImage(GTexture* texture) : m_pTexture(texture) {}
  GTexture* GetTexture(GRenderer*) override { return m_pTexture; }
  unsigned GetWidth() const override { return 32; }
  unsigned GetHeight() const override { return 16; }

 private:
  GTexture* m_pTexture;
};
class RecordingCreator final : public GFxImageCreator {
 public:
  std::vector<std::string> files;
  FakeTexture texture;
  GImageInfoBase* CreateImage(const GFxImageCreateInfo& info) override {
    if (info.Type != GFxImageCreateInfo::Input_File) return nullptr;
    files.push_back(info.pFileName);
    return files.back() == "gfx/Poster.tga" ? new FixedImage(&texture) : nullptr;
  }
};

// A shape filled with an external image draws the image stretched over its bounds: the loader asked the
// image creator for the file as the movie was made, and the fill maps the bounds (twips) onto the image's
// texels. A shape whose image the creator could not make is left out.
TEST_F(FlashKit, ExternalImagesFillTheirShapes) {
  RecordingCreator* creator = new RecordingCreator;
  loader_.SetState(GFxState::State_ImageCreator, creator);
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  desc.images = {{200, 32, 16, "gfx/Poster.tga"}, {201, 8, 8, "gfx/Missing.tga"}};
  kitwriter::MovieShape poster{3, 0, 0, 640, 320, 0, 0, 0, 1, 200, 100, 200};
  kitwriter::MovieShape missing{4, 0, 0, 100, 100, 0, 0, 0, 2, 0, 0, 201};
  desc.shapes = {poster, missing};
  opener_->files.push_back({"poster", kitwriter::WriteMovie(desc)});
  GFxMovieView* view = Open("poster");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(creator->files, (std::vector<std::string>{"gfx/Poster.tga", "gfx/Missing.tga"}));
  view->SetBackgroundAlpha(0.0f);
  renderer_->calls.clear();
  view->Display();
  EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "Bitmap", "Tri 4 2", "EndDisplay"}));
  EXPECT_EQ(renderer_->bitmapFill.pTexture, &creator->texture);
  EXPECT_EQ(renderer_->bitmapFill.WrapMode, GRenderer::Wrap_Clamp);
  EXPECT_EQ(renderer_->vertices, (std::vector<int16_t>{200, 100, 840, 100, 840, 420, 200, 420}));
  // The corners of the bounds land on the image's corners.
  float x = 200, y = 100;
  renderer_->bitmapFill.TextureMatrix.Transform(&x, &y);
  EXPECT_FLOAT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  x = 840, y = 420;
  renderer_->bitmapFill.TextureMatrix.Transform(&x, &y);
  EXPECT_FLOAT_EQ(x, 32.0f);
  EXPECT_FLOAT_EQ(y, 16.0f);
  view->Release();
  creator->Release();
}

// A JPEG inside an uncompressed movie is decoded as the definition is made and fills the shapes of its id
// through a texture the renderer makes; in a compressed movie it is not kept.
TEST_F(FlashKit, JpegPicturesInsideTheMovieFillTheirShapes) {
  renderer_->makeTextures = true;
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  desc.jpegs = {{300, kitwriter::WriteJpeg(8, 8, std::vector<uint8_t>(8 * 8 * 3, 0x80))}};
  desc.shapes = {{3, 0, 0, 160, 160, 0, 0, 0, 1, 0, 0, 300}};
  for (bool compressed : {false, true}) {
    desc.compressed = compressed;
    opener_->files.push_back({compressed ? "packed" : "plain", kitwriter::WriteMovie(desc)});
    GFxMovieView* view = Open(compressed ? "packed" : "plain");
    ASSERT_NE(view, nullptr);
    view->SetBackgroundAlpha(0.0f);
    renderer_->calls.clear();
    view->Display();
    if (compressed)
      EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "EndDisplay"}));
    else
      EXPECT_EQ(renderer_->calls,
                (std::vector<std::string>{"BeginDisplay", "Bitmap", "Tri 4 2", "EndDisplay"}));
    if (!compressed) {
      float x = 160, y = 160;
      renderer_->bitmapFill.TextureMatrix.Transform(&x, &y);
      EXPECT_FLOAT_EQ(x, 8.0f) << "the picture's own width";
    }
    view->Release();
  }
}

// Gradients, outlines, masks and blend modes: a gradient is drawn with vertex colours from its first colour
// at the top to its last at the bottom; an outline as a closed line strip; a mask is submitted, holds for
// the depths up to its clip depth and is then taken away; a blend mode is pushed around its shape.
TEST_F(FlashKit, GradientsOutlinesMasksAndBlendsReachTheRenderer) {
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  kitwriter::MovieShape gradient{1, 0, 0, 100, 60, 10, 20, 30, 1};
  gradient.gradient = true, gradient.endRed = 200, gradient.endGreen = 100, gradient.endBlue = 0;
  kitwriter::MovieShape outline{2, 0, 0, 40, 20, 0, 0, 0, 2, 5, 6};
  outline.filled = false, outline.lineWidth = 20, outline.lineRed = 250, outline.lineGreen = 1;
  kitwriter::MovieShape mask{3, 0, 0, 50, 50, 0, 0, 0, 3};
  mask.clipDepth = 4;
  kitwriter::MovieShape masked{4, 0, 0, 80, 80, 1, 2, 3, 4};
  masked.blendMode = 8;
  kitwriter::MovieShape after{5, 0, 0, 10, 10, 4, 5, 6, 5};
  desc.shapes = {gradient, outline, mask, masked, after};
  opener_->files.push_back({"styles", kitwriter::WriteMovie(desc)});
  GFxMovieView* view = Open("styles");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  renderer_->calls.clear();
  renderer_->drawn.clear();
  view->Display();
  EXPECT_EQ(renderer_->calls, (std::vector<std::string>{"BeginDisplay", "Gouraud 0", "Tri 4 2", "Line 4",
                                                        "Mask 0", "Tri 4 2", "EndMask", "Push 8", "Tri 4 2",
                                                        "Pop", "NoMask", "Tri 4 2", "EndDisplay"}));
  // The gradient's corners, then its colours: red in the low byte.
  EXPECT_EQ(std::vector<int16_t>(renderer_->drawn.begin(), renderer_->drawn.begin() + 8),
            (std::vector<int16_t>{0, 0, 100, 0, 100, 60, 0, 60}));
  EXPECT_EQ(renderer_->colours, (std::vector<uint32_t>{0xFF1E140Au, 0xFF1E140Au, 0xFF0064C8u, 0xFF0064C8u}));
  EXPECT_EQ(renderer_->line.Raw, GColor(250, 1, 0, 255).Raw);
  view->Release();
}

// The dots (column, row) that quads cover, on a grid of `dot` twips from the origin.
std::set<std::pair<int, int>> Dots(const std::vector<int16_t>& v, int originX, int originY, int dot) {
  std::set<std::pair<int, int>> dots;
  for (size_t q = 0; q + 8 <= v.size(); q += 8)
    for (int y = v[q + 1]; y < v[q + 5]; y += dot)
      for (int x = v[q]; x < v[q + 4]; x += dot) dots.insert({(x - originX) / dot, (y - originY) / dot});
  return dots;
}

// The dots of a string laid out in the host font from (column, row), 6 columns a character.
std::set<std::pair<int, int>> Expected(const char* text, int column, int row) {
  std::set<std::pair<int, int>> dots;
  for (int i = 0; text[i]; ++i) {
    const uint8_t* glyph = OSHostFontGlyph(uint8_t(text[i]));
    for (int c = 0; c < 5; ++c)
      for (int r = 0; r < 7; ++r)
        if (glyph[c] >> r & 1) dots.insert({column + 6 * i + c, row + r});
  }
  return dots;
}

// Text fields show their variable (else their initial text) in the host font at their font height, in
// their colour, aligned, broken at line breaks and, with word wrap, at spaces; glyphs past the sides are
// left out.
TEST_F(FlashKit, TextFieldsDrawTheirTextAsGlyphDots) {
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  kitwriter::MovieText field;
  field.left = 0, field.right = 40 + 30 * (6 * 4 - 1) + 40, field.top = 0,
  field.bottom = 2000;     // 4 glyphs wide
  field.fontHeight = 240;  // 30-twip dots
  field.red = 10, field.green = 20, field.blue = 30;
  field.variable = "Text";
  field.text = "Hi";
  field.x = 100, field.y = 60;
  desc.texts.push_back(field);
  kitwriter::MovieDesc centred = desc;
  centred.texts[0].align = 2;
  centred.texts[0].text = "A\nBB";
  kitwriter::MovieDesc wrapped = desc;
  wrapped.texts[0].wordWrap = true;
  wrapped.texts[0].text = "ab cd efghij";
  opener_->files.push_back({"text", kitwriter::WriteMovie(desc)});
  opener_->files.push_back({"centred", kitwriter::WriteMovie(centred)});
  opener_->files.push_back({"wrapped", kitwriter::WriteMovie(wrapped)});
  const int ox = 100 + 40, oy = 60 + 40;

  GFxMovieView* view = Open("text");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  view->Display();
  EXPECT_EQ(renderer_->fill.Raw, GColor(10, 20, 30, 255).Raw);
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), Expected("Hi", 0, 0));
  renderer_->drawn.clear();
  view->SetVariable("Text", GFxValue(42.0));
  view->Display();
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), Expected("42", 0, 0));
  renderer_->drawn.clear();
  view->SetVariable("Text", GFxValue("too wide"));  // only the first four fit
  view->Display();
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), Expected("too ", 0, 0));
  renderer_->drawn.clear();
  view->SetVariable("Text", GFxValue(u"\u00e9!"));  // a character the font lacks shows as '?'
  view->Display();
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), Expected("?!", 0, 0));
  view->Release();

  renderer_->drawn.clear();
  view = Open("centred");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  view->Display();
  std::set<std::pair<int, int>> want = Expected("A", 9, 0);   // (23 - 5) / 2 dots in
  for (const auto& d : Expected("BB", 6, 8)) want.insert(d);  // (23 - 11) / 2, a line down
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), want);
  view->Release();

  renderer_->drawn.clear();
  view = Open("wrapped");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  view->Display();
  want = Expected("ab", 0, 0);
  for (const auto& d : Expected("cd", 0, 8)) want.insert(d);
  for (const auto& d : Expected("efgh", 0, 16)) want.insert(d);  // a word wider than the field breaks
  for (const auto& d : Expected("ij", 0, 24)) want.insert(d);
  EXPECT_EQ(Dots(renderer_->drawn, ox, oy, 30), want);
  view->Release();
}

// A font of two glyphs on a 16 x 8 picture: 'A' (6 x 8, advance 7 pixels) and a wide letter (10 x 8,
// advance 11), 8 pixels to the em with an ascent of 7.
kitwriter::MovieFont TwoGlyphFont() {
  kitwriter::MovieFont f;
  f.name = "Two";
  f.pixelHeight = 8, f.ascent = 7, f.descent = 1, f.width = 16, f.height = 8;
  f.glyphs = {{'A', 0, 0, 6, 8, 0, 7, 7 * 16}, {0x30C0, 6, 0, 10, 8, 1, 7, 11 * 16}};
  f.picture.assign(16 * 8, 0x80);
  return f;
}

// The two-glyph font's movie, and a text field for the variable "Text" 200 x 100 pixels large at 20 twips a
// font pixel.
Bytes FontMovie() {
  kitwriter::MovieDesc fonts = MovieOf(25 * 256, 1);
  fonts.fonts = {TwoGlyphFont()};
  return kitwriter::WriteMovie(fonts);
}
kitwriter::MovieText FontField() {
  kitwriter::MovieText field;
  field.left = 0, field.right = 4000, field.top = 0, field.bottom = 2000;
  field.fontHeight = 160;
  field.variable = "Text";
  return field;
}

// With a font movie in the loader's font library, text fields draw their letters as bitmaps of its glyphs,
// scaled to the field's font height and placed by their advances, wide letters included; a letter the
// font lacks is left out.
TEST_F(FlashKit, TextFieldsDrawTheFontLibrarysBitmapGlyphs) {
  opener_->files.push_back({"fonts", FontMovie()});
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  kitwriter::MovieText field = FontField();
  field.red = 10, field.green = 20, field.blue = 30;
  field.x = 100, field.y = 60;
  desc.texts.push_back(field);
  opener_->files.push_back({"text", kitwriter::WriteMovie(desc)});
  renderer_->makeTextures = true;
  GFxMovieDef* fontDef = loader_.CreateMovie("fonts");
  ASSERT_NE(fontDef, nullptr);
  ASSERT_NE(fontDef->GetBitmapFont(), nullptr);
  auto* lib = new GFxFontLib();
  lib->AddFontsFrom(fontDef);
  fontDef->Release();
  loader_.SetState(GFxState::State_FontLib, lib);
  lib->Release();

  GFxMovieView* view = Open("text");
  ASSERT_NE(view, nullptr);
  view->SetBackgroundAlpha(0.0f);
  view->SetVariable("Text", GFxValue(u"A\u30c0?A"));
  view->Display();
  ASSERT_EQ(renderer_->bitmaps.size(), 3u);
  // The pen starts at the field's inner margin; a glyph's top is the baseline (ascent 7) less its top.
  const float ox = 100 + 40, oy = 60 + 40;
  const float lefts[3] = {ox, ox + 7 * 20 + 1 * 20, ox + (7 + 11) * 20};
  for (int i = 0; i < 3; ++i) {
    const GRenderer::BitmapDesc& b = renderer_->bitmaps[size_t(i)];
    EXPECT_FLOAT_EQ(b.Coords.Left, lefts[i]) << i;
    EXPECT_FLOAT_EQ(b.Coords.Top, oy) << i;
    EXPECT_FLOAT_EQ(b.Coords.Bottom, oy + 8 * 20) << i;
    EXPECT_EQ(b.Color.Raw, GColor(10, 20, 30, 255).Raw);
  }
  EXPECT_FLOAT_EQ(renderer_->bitmaps[1].Coords.Right - renderer_->bitmaps[1].Coords.Left, 10 * 20);
  EXPECT_FLOAT_EQ(renderer_->bitmaps[1].TextureCoords.Left, 6.0f / 16);
  EXPECT_FLOAT_EQ(renderer_->bitmaps[1].TextureCoords.Right, 1.0f);
  EXPECT_NE(renderer_->bitmapTextures[0], nullptr);
  // No dots are drawn beside them.
  EXPECT_TRUE(renderer_->drawn.empty());
  view->Release();
}

// A font movie loaded while its library is installed (as the font configuration loads them) holds the
// library; the library keeps the movie's font, not the movie, so releasing the movie ends it and lets go
// of the library, and text fields still draw the font's glyphs.
TEST_F(FlashKit, AFontMovieLoadedIntoItsInstalledLibraryGoesOnceReleased) {
  opener_->files.push_back({"fonts", FontMovie()});
  kitwriter::MovieDesc desc = MovieOf(25 * 256, 1);
  desc.texts.push_back(FontField());
  opener_->files.push_back({"text", kitwriter::WriteMovie(desc)});
  renderer_->makeTextures = true;
  auto* lib = new GFxFontLib();
  loader_.SetState(GFxState::State_FontLib, lib);
  GFxMovieDef* fontDef = loader_.CreateMovie("fonts");
  ASSERT_NE(fontDef, nullptr);
  lib->AddFontsFrom(fontDef);
  const int32_t held = lib->GetRefCount();  // this test's, the loader's and the font movie's
  fontDef->Release();
  EXPECT_EQ(lib->GetRefCount(), held - 1);
  GFxMovieView* view = Open("text");
  ASSERT_NE(view, nullptr);
  view->SetVariable("Text", GFxValue(u"AA"));
  view->Display();
  EXPECT_EQ(renderer_->bitmaps.size(), 2u);
  view->Release();
  loader_.SetState(GFxState::State_FontLib, nullptr);
  lib->Release();
}

// A font tag whose glyph leaves its picture, whose codes go back, or whose picture does not inflate to its
// size is refused; the movie itself still loads.
TEST(MovieFont, DamagedFontTagsAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(kitwriter::MovieFont*);
  } cases[] = {
      {"a glyph past the picture's edge", [](kitwriter::MovieFont* f) { f->glyphs[1].x = 7; }},
      {"codes out of order", [](kitwriter::MovieFont* f) { f->glyphs[1].code = 'A'; }},
      {"a picture of the wrong size", [](kitwriter::MovieFont* f) { f->picture.resize(16 * 7); }},
      {"no em", [](kitwriter::MovieFont* f) { f->pixelHeight = 0; }},
  };
  kitwriter::MovieDesc good = MovieOf(25 * 256, 1);
  good.fonts = {TwoGlyphFont()};
  const Bytes bytes = kitwriter::WriteMovie(good);
  GFxBitmapFont* font = GFx_ReadMovieFont(bytes.data(), bytes.size());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GlyphCount, 2u);
  EXPECT_NE(font->Find(0x30C0), nullptr);
  EXPECT_EQ(font->Find('B'), nullptr);
  font->Release();
  for (const Case& c : cases) {
    kitwriter::MovieDesc bad = good;
    c.damage(&bad.fonts[0]);
    const Bytes b = kitwriter::WriteMovie(bad);
    EXPECT_EQ(GFx_ReadMovieFont(b.data(), b.size()), nullptr) << c.what;
    GFxMovieHeader h;
    EXPECT_TRUE(GFx_ReadMovieHeader(b.data(), b.size(), &h)) << c.what;
  }
}

// Counts blocks, so every kit allocation is seen to pass through the installed allocator.
class CountingAllocator final : public GAllocator {
 public:
  int live = 0, total = 0;
  void* Alloc(size_t size) override {
    ++live, ++total;
    return std::malloc(size);
  }
  void Free(void* p) override {
    --live;
    std::free(p);
  }
  void* Realloc(void* p, size_t size) override {
    if (!p) ++live, ++total;
    return std::realloc(p, size);
  }
  const GAllocatorStats* GetStats() const override { return nullptr; }
};

TEST(FlashMemory, EveryAllocationGoesThroughTheInstalledAllocator) {
  CountingAllocator counting;
  GMemory::SetAllocator(&counting);
  {
    MapOpener* opener = new MapOpener;
    opener->files.push_back({"m", kitwriter::WriteMovie(MovieOf(25 * 256, 2, true))});
    GFxLoader loader(opener);
    opener->Release();
    GFxMovieDef* def = loader.CreateMovie("m");
    ASSERT_NE(def, nullptr);
    GFxMovieView* view = def->CreateInstance();
    view->SetVariable("a", GFxValue(u"wide"));
    view->SetVariable("b", GFxValue("text"));
    view->Release();
    def->Release();
    void* aligned = GMemory::AllocAligned(100, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    GMemory::FreeAligned(aligned);
  }
  GMemory::SetAllocator(nullptr);
  EXPECT_GT(counting.total, 5);
  EXPECT_EQ(counting.live, 0);
}

TEST(FlashImages, DecodesJpegAndRefusesDamage) {
  std::vector<uint8_t> rgb(16 * 8 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 100, rgb[i + 2] = 50;
  Bytes jpeg = kitwriter::WriteJpeg(16, 8, rgb);
  ASSERT_FALSE(jpeg.empty());
  GImage* image = GImage::ReadJpeg(jpeg.data(), jpeg.size());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width, 16u);
  EXPECT_EQ(image->Height, 8u);
  EXPECT_EQ(image->Format, GImageBase::Image_RGB_888);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(image->pData[5 * 3 + c], rgb[c], 4);
  image->Release();

  Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
  GImage* partial = GImage::ReadJpeg(cut.data(), cut.size());  // libjpeg pads a cut file: no crash
  if (partial) partial->Release();
  Bytes junk(64, 0x5A);
  EXPECT_EQ(GImage::ReadJpeg(junk.data(), junk.size()), nullptr);
  // A frame header that declares more than 4,096 pixels a side is refused before any pixel is made.
  Bytes huge = jpeg;
  for (size_t i = 0; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0x10, huge[i + 6] = 0x01;  // height 4,097
      break;
    }
  EXPECT_EQ(GImage::ReadJpeg(huge.data(), huge.size()), nullptr);

  // The default image creator reads image files through the opener.
  MapOpener* opener = new MapOpener;
  opener->files.push_back({"pic.jpg", jpeg});
  GFxImageCreator* creator = new GFxImageCreator;
  GFxImageCreateInfo info;
  info.Type = GFxImageCreateInfo::Input_File;
  info.pFileName = "pic.jpg";
  info.pFileOpener = opener;
  GImageInfoBase* created = creator->CreateImage(info);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetWidth(), 16u);
  created->Release();
  info.pFileName = "absent.jpg";
  EXPECT_EQ(creator->CreateImage(info), nullptr);
  creator->Release();
  opener->Release();
}

TEST(FlashRendererHelpers, ResizeAveragesAndMatricesCompose) {
  const uint8_t src[] = {0, 100, 200, 255};  // a 2×2 grey image
  uint8_t dst[1] = {};
  ASSERT_TRUE(GRenderer::ResizeImage(dst, 1, 1, 1, src, 2, 2, 2, GRenderer::ResizeGray));
  EXPECT_EQ(dst[0], 139);
  EXPECT_FALSE(GRenderer::ResizeImage(dst, 1, 1, 1, src, 2, 2, 1, GRenderer::ResizeGray));

  GMatrix2D m = GMatrix2D::Translation(10, 20);
  m.Prepend(GMatrix2D::Scaling(2, 3));  // scale first, then translate
  float x = 1, y = 1;
  m.Transform(&x, &y);
  EXPECT_EQ(x, 12.0f);
  EXPECT_EQ(y, 23.0f);

  GRenderer::Cxform cx;
  cx.M_[GRenderer::Cxform::A][0] = 0.5f;
  cx.M_[GRenderer::Cxform::R][1] = 300;
  GColor c = cx.Transform(GColor(10, 20, 30, 200));
  EXPECT_EQ(c.GetRed(), 255);
  EXPECT_EQ(c.GetGreen(), 20);
  EXPECT_EQ(c.GetAlpha(), 100);
}

}  // namespace
