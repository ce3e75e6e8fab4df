#include "demo/screening_disc.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "demo/scripts/DemoScreening.h"
#include "demo/stage_disc.h"
#include "tools/bigwriter.h"
#include "tools/kits/logowriter.h"
#include "tools/mdfwriter.h"
#include "tools/meshwriter/meshwriter.h"

namespace demo {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kBase = 0x1000, kVisual = 0x4000, kInitial = 0x10000, kExtended = 0x2000;
constexpr uint32_t kLit = 0x20;
constexpr uint32_t kFlashTexKind = 65, kVideoTexKind = 66;
constexpr uint32_t kScreenMesh = 0x3D01A000, kScreenMaterial = 0x3D01A001, kScreenTexture = 0x3D01A002;
constexpr uint32_t kMarqueeMesh = 0x3D01A003, kMarqueeMaterial = 0x3D01A004, kMarqueeTexture = 0x3D01A005;
constexpr uint32_t kScreen = 0x3D01A010, kMarquee = 0x3D01A011;

// A quad facing the view (+y) in the plane y = 0, from -half to half in x and bottom to top in z (the view
// looks along -y with z up, so +x is on its left). A Flash movie draws into its texture upside down and a
// video turned half a turn (its corners come the other way round), so the quad takes its texture's rows
// from the bottom up, and with `turned` its columns from the right too: both then read the right way up.
std::string FacingQuad(float half, float bottom, float top, bool turned) {
  tools::GeometryDesc g;
  const tools::Vec corners[4] = {{half, 0, top}, {half, 0, bottom}, {-half, 0, bottom}, {-half, 0, top}};
  const float l = turned ? 1.0f : 0.0f, r = 1.0f - l;
  const tools::UV uv[4] = {{l, 1}, {l, 0}, {r, 0}, {r, 1}};
  for (int i = 0; i < 4; ++i) {
    g.vertices.positions.push_back(corners[i]);
    g.vertices.normals.push_back({0, 1, 0});
    g.vertices.uv0.push_back(uv[i]);
    g.vertices.colours.push_back(0xFFFFFFFF);
  }
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3}, 1 | 2 | 4 | 8);
  g.elements = {e};
  return tools::GeometryRecord(g, tools::DataForm::kBinary);
}

// One of the room's two boards: its quad, an unlit material over a plain texture (shown until its
// modifier's first frame) and the texture modifier of `kind` drawing `width` x `height` texels.
uint32_t AddBoard(tools::Level* level, uint32_t key, const char* name, uint32_t mesh, uint32_t material,
                  uint32_t texture, float half, float bottom, float top, uint32_t kind, uint32_t width,
                  uint32_t height, uint32_t bgra) {
  level->AddRaw(texture, StageTexture(texture, [bgra](int, int) { return bgra; }));
  level->AddRaw(material, StageMaterial(texture, 0x1));
  // The object stands at the board's bottom middle, where the scripts find it.
  level->AddRaw(mesh, FacingQuad(half, 0.0f, top - bottom, kind == kVideoTexKind));
  tools::ObjectDesc o;
  o.identity = kBase | kVisual | kInitial | kExtended;
  o.name = name;
  o.global = tools::Mat::Translation(kScreeningX, kScreeningScreenY, bottom);
  o.initial = o.global;
  o.bvMin = {-half, -0.1f, 0.0f};
  o.bvMax = {half, 0.1f, top - bottom};
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags &= ~kLit;
  // Version 2: the background flag follows the size; the marquee keeps its movie's background.
  o.modifiers = tools::MdfChain(
      {{kind, 0, 8,
        tools::MdfTexturePayload(2, kind, static_cast<float>(width), static_cast<float>(height), 0.0f, 1)}});
  level->AddObject(key, o);
  return key;
}

std::vector<uint8_t> Rgb(uint32_t width, uint32_t height, const uint8_t colour[3]) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < rgb.size(); i += 3)
    rgb[i] = colour[0], rgb[i + 1] = colour[1], rgb[i + 2] = colour[2];
  return rgb;
}

// The titles: a gold frame closing in from the screen's edges onto a night-blue ground, then held.
std::vector<uint8_t> TitlesFrame(uint32_t f) {
  constexpr uint8_t kGround[3] = {16, 24, 64}, kGold[3] = {230, 180, 50};
  const uint32_t w = kScreeningTitlesWidth, h = kScreeningTitlesHeight;
  std::vector<uint8_t> rgb = Rgb(w, h, kGround);
  const uint32_t inset = std::min<uint32_t>(f, 24u);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
      if (d >= inset && d < inset + 4) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = kGold[0], p[1] = kGold[1], p[2] = kGold[2];
      }
    }
  return rgb;
}

std::vector<int16_t> TitlesJingle() {
  const uint32_t perFrame = kScreeningTitlesSampleRate / kScreeningVideoRate;
  const uint32_t n = perFrame * kScreeningTitlesFrames;
  std::vector<int16_t> pcm(n);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kScreeningTitlesSampleRate;
    const double hz = i < n / 2 ? kScreeningTitlesHz[0] : kScreeningTitlesHz[1];
    // Each note swells in and dies away over its half.
    const double phase = static_cast<double>(i % (n / 2)) / (n / 2);
    const double envelope = std::sin(3.141592653589793 * phase);
    pcm[i] =
        static_cast<int16_t>(std::lround(8000.0 * envelope * std::sin(2.0 * 3.141592653589793 * hz * t)));
  }
  return pcm;
}

// A reel: its colour with a white bar sweeping from the picture's left to its right over its lower half,
// and the reel's number in white squares in its top left corner.
std::vector<uint8_t> ReelFrame(int reel, uint32_t f) {
  constexpr uint32_t w = kScreeningScreenWidth, h = kScreeningScreenHeight;
  std::vector<uint8_t> rgb = Rgb(w, h, kScreeningReelRgb[reel]);
  auto white = [&rgb](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1 && x < w; ++x) {
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = p[1] = p[2] = 240;
      }
  };
  const uint32_t left = f * (w - kScreeningBarWidth) / (kScreeningReelFrames - 1);
  white(left, h / 2, left + kScreeningBarWidth, h);
  for (int n = 0; n <= reel; ++n) white(4 + 12 * n, 4, 12 + 12 * n, 12);
  return rgb;
}

kitwriter::MovieShape Shape(uint16_t id, int left, int top, int right, int bottom, const uint8_t rgb[3],
                            uint16_t depth) {
  kitwriter::MovieShape s;
  s.id = id;
  s.left = left * 20, s.top = top * 20, s.right = right * 20, s.bottom = bottom * 20;
  s.red = rgb[0], s.green = rgb[1], s.blue = rgb[2];
  s.depth = depth;
  return s;
}

kitwriter::MovieText Field(uint16_t id, const char* variable, int left, int top, int right, int height,
                           uint16_t depth) {
  kitwriter::MovieText t;
  t.id = id;
  t.left = 0, t.top = 0, t.right = (right - left) * 20, t.bottom = (height + 12) * 20;
  t.x = left * 20, t.y = top * 20;
  t.fontHeight = static_cast<uint16_t>(height * 20);
  t.red = 255, t.green = 220, t.blue = 40;
  t.align = 2;
  t.variable = variable;
  t.depth = depth;
  return t;
}

// The marquee's film reel: a silver disc with a dark hub and five dark holes about it, on the board.
std::vector<uint8_t> ReelPicture() {
  const uint32_t n = kMarqueeReelSide;
  std::vector<uint8_t> rgb = Rgb(n, n, kMarqueeBoardRgb);
  const double c = (n - 1) / 2.0, radius = n / 2.0 - 0.5;
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      const double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
      if (r > radius) continue;
      bool hole = r < radius * 0.18;
      for (int k = 0; k < 5 && !hole; ++k) {
        const double a = 2.0 * 3.141592653589793 * k / 5.0;
        const double hx = dx - radius * 0.55 * std::cos(a), hy = dy - radius * 0.55 * std::sin(a);
        hole = hx * hx + hy * hy < (radius * 0.22) * (radius * 0.22);
      }
      uint8_t* p = &rgb[(static_cast<size_t>(y) * n + x) * 3];
      const uint8_t v = hole ? 0x30 : kMarqueeReelGrey;
      p[0] = p[1] = p[2] = v;
    }
  return rgb;
}

// The marquee: its board the size of its texture, framed, the programme's title above the reel's number.
std::vector<uint8_t> MarqueeMovie() {
  kitwriter::MovieDesc m;
  const int w = kScreeningMarqueeWidth, h = kScreeningMarqueeHeight;
  m.widthTwips = w * 20, m.heightTwips = h * 20;
  m.hasBackground = true;
  m.red = kMarqueeFrameRgb[0], m.green = kMarqueeFrameRgb[1], m.blue = kMarqueeFrameRgb[2];
  // A film reel on either side of the lines, one picture inside the movie.
  constexpr uint16_t kReelPicture = 300;
  const int side = int(kMarqueeReelSide), top = (h - side) / 2;
  m.jpegs = {{kReelPicture, kitwriter::WriteJpeg(kMarqueeReelSide, kMarqueeReelSide, ReelPicture())}};
  kitwriter::MovieShape left = Shape(2, 8, top, 8 + side, top + side, kMarqueeBoardRgb, 2);
  left.bitmapId = kReelPicture;
  kitwriter::MovieShape right = Shape(3, w - 8 - side, top, w - 8, top + side, kMarqueeBoardRgb, 3);
  right.bitmapId = kReelPicture;
  m.shapes = {Shape(1, 4, 4, w - 4, h - 4, kMarqueeBoardRgb, 1), left, right};
  m.texts = {Field(10, "Title", 4, 6, w - 4, 24, 4), Field(11, "Reel", 4, 34, w - 4, 20, 5)};
  return kitwriter::WriteMovie(m);
}

// The pause screen: a framed panel in the middle of the screen with its line, and the programme's
// poster under it, an image file beside the movie.
constexpr uint16_t kPosterBitmap = 200;
std::vector<uint8_t> PauseMovie() {
  kitwriter::MovieDesc m;
  constexpr uint8_t kWhite[3] = {0xF0, 0xF0, 0xF0};
  const int left = kPausePosterLeft, top = kPausePosterTop;
  const int right = left + int(kScreeningScreenWidth), bottom = top + int(kScreeningScreenHeight);
  const int gate = kPausePosterGate;
  kitwriter::MovieShape mask = Shape(4, left + gate, top + gate, right - gate, bottom - gate, kWhite, 4);
  mask.clipDepth = 5;
  kitwriter::MovieShape poster = Shape(5, left, top, right, bottom, kWhite, 5);
  poster.bitmapId = kPosterBitmap;
  kitwriter::MovieShape frame = Shape(6, 0, 0, 0, 0, kWhite, 6);
  frame.left = (left + gate) * 20 - 10, frame.top = (top + gate) * 20 - 10;
  frame.right = (right - gate) * 20 + 10, frame.bottom = (bottom - gate) * 20 + 10;
  frame.filled = false;
  frame.lineWidth = 20;
  frame.lineRed = kWhite[0], frame.lineGreen = kWhite[1], frame.lineBlue = kWhite[2];
  m.images = {{kPosterBitmap, uint16_t(kScreeningScreenWidth), uint16_t(kScreeningScreenHeight),
               std::string("posters/") + kPausePosterName + ".tga"}};
  m.shapes = {Shape(1, kPauseLeft, kPauseTop, kPauseRight, kPauseBottom, kWhite, 1),
              Shape(2, kPauseLeft + 3, kPauseTop + 3, kPauseRight - 3, kPauseBottom - 3, kPausePanelRgb, 2),
              mask, poster, frame};
  m.texts = {Field(10, "Line", kPauseLeft, kPauseTop + 20, kPauseRight, 20, 3)};
  return kitwriter::WriteMovie(m);
}

// The clock: a panel the size of its stage, framed in white, the time in yellow across its middle; its
// frames run at the reels' rate.
std::vector<uint8_t> ClockMovie() {
  kitwriter::MovieDesc m;
  constexpr uint8_t kWhite[3] = {0xF0, 0xF0, 0xF0};
  const int w = kClockWidth, h = kClockHeight;
  m.widthTwips = w * 20, m.heightTwips = h * 20;
  m.frameRate88 = kScreeningVideoRate * 256;
  m.frameCount = kClockFrames;
  m.showFrames = kClockFrames;
  kitwriter::MovieShape panel = Shape(1, 0, 0, w, h, kClockPanelRgb, 1);
  panel.gradient = true;
  panel.endRed = kClockPanelEndRgb[0], panel.endGreen = kClockPanelEndRgb[1],
  panel.endBlue = kClockPanelEndRgb[2];
  kitwriter::MovieShape sheen = Shape(2, 0, 0, w, h / 2, kClockSheenRgb, 2);
  sheen.blendMode = 8;  // added
  // The frame's line on half pixels, so that it covers whole ones.
  kitwriter::MovieShape frame = Shape(3, 0, 0, 0, 0, kWhite, 3);
  frame.left = 30, frame.top = 30, frame.right = w * 20 - 30, frame.bottom = h * 20 - 30;
  frame.filled = false;
  frame.lineWidth = 20;
  frame.lineRed = kWhite[0], frame.lineGreen = kWhite[1], frame.lineBlue = kWhite[2];
  m.shapes = {panel, sheen, frame};
  m.texts = {Field(10, "Time", 3, 12, w - 3, 20, 4)};
  return kitwriter::WriteMovie(m);
}

// The text layers' movie: the screen in its background colour, one white field along its foot.
std::vector<uint8_t> TextBaseMovie() {
  kitwriter::MovieDesc m;
  m.hasBackground = true;
  m.red = kTextBaseRgb[0], m.green = kTextBaseRgb[1], m.blue = kTextBaseRgb[2];
  kitwriter::MovieText t = Field(10, "Text", 0, kTextBaseLineTop, 640, 18, 1);
  t.red = t.green = t.blue = 0xF0;
  m.texts = {t};
  return kitwriter::WriteMovie(m);
}

// The pause screen's movie with its poster, in a compressed container: the poster as DXT1 data.
std::vector<uint8_t> PauseContainer() {
  kitwriter::ClipImage poster;
  poster.name = kPausePosterName;
  poster.width = kScreeningScreenWidth, poster.height = kScreeningScreenHeight;
  poster.data = kitwriter::WriteDxt1(poster.width, poster.height, ReelFrame(0, kPausePosterFrame));
  return kitwriter::WriteClipContainer(1, {poster}, PauseMovie());
}

bool Write(const fs::path& path, const std::vector<uint8_t>& data) {
  if (tools::WriteWholeFile(path.string(), std::string(data.begin(), data.end()))) return true;
  std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.string().c_str());
  return false;
}

}  // namespace

std::vector<uint32_t> AddScreening(tools::Level* level) {
  return {AddBoard(level, kScreen, kScreeningScreenName, kScreenMesh, kScreenMaterial, kScreenTexture,
                   kScreeningScreenHalf, kScreeningScreenBottom, kScreeningScreenTop, kVideoTexKind,
                   kScreeningScreenWidth, kScreeningScreenHeight, 0xFF202020u),
          AddBoard(level, kMarquee, kScreeningMarqueeName, kMarqueeMesh, kMarqueeMaterial, kMarqueeTexture,
                   kScreeningMarqueeHalf, kScreeningMarqueeBottom, kScreeningMarqueeTop, kFlashTexKind,
                   kScreeningMarqueeWidth, kScreeningMarqueeHeight, 0xFF404040u)};
}

std::vector<kitwriter::PackageEntry> ScreeningMovies() {
  return {{kMarqueeClipFile, MarqueeMovie()},
          {kPauseClipFile, PauseContainer()},
          {kClockClipFile, ClockMovie()},
          {kTextBaseClipFile, TextBaseMovie()}};
}

bool WriteScreeningVideos(const std::string& discDir) {
  const fs::path videos = fs::path(discDir) / "videos";
  std::error_code ignored;
  fs::create_directories(videos, ignored);
  if (!Write(videos / kScreeningTitlesVideo,
             kitwriter::WriteRgbVideo(kScreeningTitlesWidth, kScreeningTitlesHeight, kScreeningTitlesFrames,
                                      kScreeningVideoRate, kScreeningTitlesSampleRate, TitlesFrame,
                                      TitlesJingle())))
    return false;
  for (int reel = 0; reel < 2; ++reel)
    if (!Write(videos / kScreeningReelVideos[reel],
               kitwriter::WriteRgbVideo(kScreeningScreenWidth, kScreeningScreenHeight, kScreeningReelFrames,
                                        kScreeningVideoRate, 0,
                                        [reel](uint32_t f) { return ReelFrame(reel, f); }, {})))
      return false;
  return true;
}

}  // namespace demo
