#include "demo/ui_disc.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "demo/screening_disc.h"
#include "demo/scripts/DemoTexts.h"
#include "engine/base/BIGfat.h"
#include "platform/os/os_font.h"
#include "tools/bigwriter.h"
#include "tools/font/atlas.h"
#include "tools/font/fontwriter.h"
#include "tools/font/ftface.h"
#include "tools/kits/kitwriter.h"
#include "tools/materialwriter.h"
#include "tools/tplwriter.h"

namespace demo {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kStrapWidth = 640, kStrapHeight = 448;

// Draws `text` in the host's 5 x 7 dot font, `scale` pixels a dot, centred on the row at `top`.
void DrawLine(tools::TplPicture* p, const char* text, uint32_t top, uint32_t scale, uint32_t colour) {
  const uint32_t advance = 6 * scale;
  uint32_t length = 0;
  for (const char* c = text; *c != '\0'; ++c) ++length;
  const uint32_t width = length * advance;
  uint32_t left = width < p->width ? (p->width - width) / 2 : 0;
  for (const char* c = text; *c != '\0'; ++c, left += advance) {
    const uint8_t* glyph = OSHostFontGlyph(static_cast<unsigned char>(*c));
    for (uint32_t col = 0; col < 5; ++col)
      for (uint32_t row = 0; row < 7; ++row) {
        if ((glyph[col] >> row & 1) == 0) continue;
        for (uint32_t dy = 0; dy < scale; ++dy)
          for (uint32_t dx = 0; dx < scale; ++dx) {
            const uint32_t x = left + col * scale + dx, y = top + row * scale + dy;
            if (x < p->width && y < p->height) p->pixels[static_cast<size_t>(y) * p->width + x] = colour;
          }
      }
  }
}

// The notice: a dark blue screen framed in white, its title in yellow and its lines in white.
tools::TplPicture StrapPicture() {
  tools::TplPicture p{kStrapWidth, kStrapHeight, {}};
  p.pixels.assign(static_cast<size_t>(kStrapWidth) * kStrapHeight, 0x101840FFu);
  for (uint32_t y = 24; y < kStrapHeight - 24u; ++y)
    for (uint32_t x = 24; x < kStrapWidth - 24u; ++x) {
      const bool edge = y < 28 || y >= kStrapHeight - 28u || x < 28 || x >= kStrapWidth - 28u;
      if (edge) p.pixels[static_cast<size_t>(y) * kStrapWidth + x] = 0xF0F0F0FFu;
    }
  DrawLine(&p, "WARNING - HEALTH AND SAFETY", 74, 3, 0xFFD020FFu);
  const char* lines[] = {"BEFORE PLAYING, READ YOUR OPERATIONS",
                         "MANUAL FOR IMPORTANT INFORMATION",
                         "ABOUT YOUR HEALTH AND SAFETY.",
                         "",
                         "USE THE WRIST STRAP.",
                         "LEAVE ROOM AROUND YOU TO DANCE."};
  uint32_t top = 150;
  for (const char* line : lines) {
    DrawLine(&p, line, top, 2, 0xF0F0F0FFu);
    top += 26;
  }
  DrawLine(&p, "Press any button to continue.", 370, 2, 0xA0C8FFFFu);
  return p;
}

// The HOME menu's not-available icon, 56 x 56: a white ring about a blue disc with a white "H", struck
// through in red; clear outside the ring.
tools::TplPicture HomeIconPicture() {
  constexpr uint16_t kSide = 56;
  tools::TplPicture p{kSide, kSide, std::vector<uint32_t>(static_cast<size_t>(kSide) * kSide, 0u)};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float dx = static_cast<float>(x) - 27.5f, dy = static_cast<float>(y) - 27.5f;
      const float r2 = dx * dx + dy * dy;
      uint32_t c = 0;
      if (r2 < 27.0f * 27.0f) c = r2 < 23.0f * 23.0f ? 0x2050C0FFu : 0xF0F0F0FFu;
      const bool letter = (x >= 18 && x < 23 && y >= 16 && y < 40) ||
                          (x >= 33 && x < 38 && y >= 16 && y < 40) ||
                          (x >= 18 && x < 38 && y >= 26 && y < 30);
      if (c == 0x2050C0FFu && letter) c = 0xF0F0F0FFu;
      if (r2 < 27.0f * 27.0f && dx + dy > -4.0f && dx + dy < 4.0f) c = 0xE02020FFu;
      p.pixels[static_cast<size_t>(y) * kSide + x] = c;
    }
  return p;
}

// The loading screen's picture, drawn 128 pixels square in the middle of the screen and pulsing in grey
// while a world list loads: a white ring over the word LOADING, on black.
tools::TplPicture LoadingPicture() {
  constexpr uint16_t kSide = 128;
  tools::TplPicture p{kSide, kSide, {}};
  p.pixels.assign(static_cast<size_t>(kSide) * kSide, 0x000000FFu);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - 64, dy = y - 52, d = dx * dx + dy * dy;
      if (d >= 30 * 30 && d < 40 * 40) p.pixels[static_cast<size_t>(y) * kSide + x] = 0xF0F0F0FFu;
    }
  DrawLine(&p, "LOADING", 102, 2, 0xF0F0F0FFu);
  return p;
}

// The score clip: a transparent movie the size of the screen with two text fields, the line at the top
// (variable "Line") and the score on the curtain left of the dancer's head ("Score"), in large yellow
// dots, centred.
std::vector<uint8_t> ScoreMovie() {
  kitwriter::MovieDesc movie;
  kitwriter::MovieText line;
  line.id = 10;
  line.left = 0, line.top = 0, line.right = 640 * 20, line.bottom = 40 * 20;
  line.x = 0, line.y = 24 * 20;
  line.fontHeight = 28 * 20;
  line.red = 255, line.green = 220, line.blue = 40;
  line.align = 2;
  line.variable = "Line";
  line.depth = 2;
  kitwriter::MovieText score = line;
  score.id = 11;
  score.right = 280 * 20;
  score.x = static_cast<int32_t>(kScoreX - 140.0f) * 20, score.y = static_cast<int32_t>(kScoreY - 16.0f) * 20;
  score.variable = "Score";
  score.depth = 3;
  movie.texts = {line, score};
  return kitwriter::WriteMovie(movie);
}

// The menu clip: a transparent movie the size of the screen with a small framed panel in its lower half,
// one row per entry, each row a white field ("Item0", ...) and a yellow one ("Sel0", ...) over each
// other, centred. The panel is kept small: the frame draws it while the menu is up.
// With `panel` false the movie keeps only the frame's four sides and leaves its inside clear, for the
// stage's text object to draw the rows in.
std::vector<uint8_t> MenuMovie(bool panel) {
  kitwriter::MovieDesc movie;
  kitwriter::MovieShape frame;
  frame.id = 1;
  frame.left = kMenuLeft * 20, frame.top = kMenuTop * 20, frame.right = kMenuRight * 20,
  frame.bottom = kMenuBottom * 20;
  frame.red = kMenuFrameRgb[0], frame.green = kMenuFrameRgb[1], frame.blue = kMenuFrameRgb[2];
  frame.depth = 1;
  kitwriter::MovieShape inside = frame;
  inside.id = 2;
  inside.left += 3 * 20, inside.top += 3 * 20, inside.right -= 3 * 20, inside.bottom -= 3 * 20;
  inside.red = kMenuPanelRgb[0], inside.green = kMenuPanelRgb[1], inside.blue = kMenuPanelRgb[2];
  inside.depth = 2;
  if (panel) {
    movie.shapes = {frame, inside};
  } else {
    for (int side = 0; side < 4; ++side) {
      kitwriter::MovieShape bar = frame;
      bar.id = static_cast<uint16_t>(3 + side);
      bar.depth = static_cast<uint16_t>(1 + side);
      if (side == 0) bar.bottom = inside.top;
      if (side == 1) bar.top = inside.bottom;
      if (side == 2) bar.right = inside.left;
      if (side == 3) bar.left = inside.right;
      movie.shapes.push_back(bar);
    }
  }
  uint16_t depth = 5;
  for (int row = 0; row < kMenuEntries; ++row) {
    for (int selected = 0; selected < 2; ++selected) {
      kitwriter::MovieText t;
      t.id = static_cast<uint16_t>(20 + 2 * row + selected);
      t.left = 0, t.top = 0, t.right = (kMenuRight - kMenuLeft) * 20, t.bottom = 36 * 20;
      t.x = kMenuLeft * 20, t.y = (kMenuTop + 14 + row * kMenuRowHeight) * 20;
      t.fontHeight = 17 * 20;
      if (selected != 0) {
        t.red = 255, t.green = 220, t.blue = 40;
      } else {
        t.red = 0xF0, t.green = 0xF0, t.blue = 0xF0;
      }
      t.align = 2;
      t.variable = std::string(selected != 0 ? kMenuClipSelected : kMenuClipItem) + std::to_string(row);
      t.depth = depth++;
      movie.texts.push_back(t);
    }
  }
  return kitwriter::WriteMovie(movie);
}

// The on-screen lines' text object: a stage object whose visual is a text object of kLineLetters letters
// with the disc's fonts: a multi-material whose page 0 is the Latin-1 font and whose further pages hold
// the texts' wide letters, each an alpha-tested material over its font texture, baked by the font writer,
// with its descriptor. The scripts find it by its name and write the lines into its strings.
constexpr uint32_t kLinesObject = 0x3D000700, kLinesText = 0x3D000701, kLinesMaterial = 0x3D000702;
constexpr uint32_t kFontTexture = 0x3D000703, kFontDescriptor = 0x3D000704;
// Each page's material, texture and descriptor: page p's keys are these plus 3 p.
constexpr uint32_t kPageMaterial = 0x3D000710, kPageTexture = 0x3D000711, kPageDescriptor = 0x3D000712;
constexpr uint32_t kLineLetters = 256;
static_assert(kFirstWideCode == fonttool::kFirstWideCode &&
                  kWideLettersPerPage == fonttool::kWideLettersPerPage,
              "the scripts and the font writer number wide letters alike");

std::string FontMaterial(uint32_t texture) {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel level;
  // Alpha-tested at half coverage, and coloured by the letters' colours (lighting mode 3: the object's
  // colours).
  level.flags = 0x10 | 3u << 13;
  level.extended = 0x80u << 24;
  level.uvU = level.uvV = 0x3F800000;
  level.textureKey = texture;
  m.levels = {level};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

// The texts' wide letters in the order the scripts number them.
std::u16string WideLetters() {
  std::u16string letters;
  for (const DemoText& t : kDemoTexts)
    for (const char16_t* text : t.texts)
      for (const char16_t* c = text; *c != 0; ++c) {
        const int index = WideLetterIndex(*c);
        if (index >= 0 && static_cast<size_t>(index) == letters.size()) letters += *c;
      }
  return letters;
}

bool BitmapFont(const std::vector<uint32_t>& codes, const char* name, kitwriter::MovieFont* font,
                std::string* error);

// The font movie the interface's font configuration lists: the Flash text fields' font, the Latin-1
// letters of a sans face and the texts' wide letters, baked at 32 pixels to the em.
bool FontMovie(std::vector<uint8_t>* movie, std::string* error) {
  std::vector<uint32_t> codes = fonttool::Latin1Codes();
  for (char16_t c : WideLetters()) codes.push_back(c);
  kitwriter::MovieDesc desc;
  desc.fonts.emplace_back();
  if (!BitmapFont(codes, "LiteraDMed", &desc.fonts[0], error)) return false;
  *movie = kitwriter::WriteMovie(desc);
  return true;
}

// The HOME menu's texts in the engine's text languages (the title, its three buttons' labels and the hint),
// with the layout archive the menu reads for each.
struct HomeTexts {
  const char* file;
  const char16_t* texts[5];
};
constexpr HomeTexts kHomeTexts[kTextLanguages] = {
    {"homeBtn_ENG.arc",
     {u"HOME Menu", u"Back to the game (HOME, B)", u"System menu (1)", u"Reset (2)",
      u"Point at a choice and press A"}},
    {"homeBtn_FRA.arc",
     {u"Menu HOME", u"Retour au jeu (HOME, B)", u"Menu syst\u00e8me (1)", u"Red\u00e9marrer (2)",
      u"Pointez un choix et appuyez sur A"}},
    {"homeBtn_SPA.arc",
     {u"Men\u00fa HOME", u"Volver al juego (HOME, B)", u"Men\u00fa del sistema (1)", u"Reiniciar (2)",
      u"Apunta a una opci\u00f3n y pulsa A"}},
    {"homeBtn_ITA.arc",
     {u"Menu HOME", u"Torna al gioco (HOME, B)", u"Menu di sistema (1)", u"Riavvia (2)",
      u"Punta una scelta e premi A"}},
    {"homeBtn_GER.arc",
     {u"HOME-Men\u00fc", u"Zur\u00fcck zum Spiel (HOME, B)", u"Systemmen\u00fc (1)", u"Neu starten (2)",
      u"Auf eine Wahl zeigen und A dr\u00fccken"}},
    {"homeBtn_NED.arc",
     {u"HOME-menu", u"Terug naar het spel (HOME, B)", u"Systeemmenu (1)", u"Opnieuw starten (2)",
      u"Wijs een keuze aan en druk op A"}},
    {"homeBtn.arc",
     {u"HOME\u30e1\u30cb\u30e5\u30fc", u"\u30b2\u30fc\u30e0\u306b\u3082\u3069\u308b (HOME, B)",
      u"\u30b7\u30b9\u30c6\u30e0\u30e1\u30cb\u30e5\u30fc (1)", u"\u30ea\u30bb\u30c3\u30c8 (2)",
      u"\u3048\u3089\u3093\u3067A\u30dc\u30bf\u30f3\u3092\u304a\u3057\u3066\u304f\u3060\u3055\u3044"}},
};

std::string Utf8(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; *c != 0; ++c) {
    const uint32_t u = *c;
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | u >> 6), out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | u >> 12), out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// A bitmap font of the code points, from the sans face and the Japanese one, at 32 pixels to the em.
bool BitmapFont(const std::vector<uint32_t>& codes, const char* name, kitwriter::MovieFont* font,
                std::string* error) {
  fonttool::Atlas atlas;
  if (!fonttool::BakeAtlas({fonttool::kSansFace, fonttool::kJapaneseFace}, codes, 32, &atlas, error))
    return false;
  *font = kitwriter::MovieFont();
  font->name = name;
  font->pixelHeight = atlas.pixelHeight, font->ascent = atlas.ascent, font->descent = atlas.descent;
  font->width = atlas.width, font->height = atlas.height;
  for (const fonttool::AtlasGlyph& g : atlas.glyphs)
    font->glyphs.push_back({g.code, g.x, g.y, g.width, g.height, g.left, g.top, g.advance16});
  font->picture = atlas.picture;
  return true;
}

// Each language's layout archive for the HOME menu, in its resource folder.
bool WriteHomeLayouts(const fs::path& folder, std::string* error) {
  for (const HomeTexts& h : kHomeTexts) {
    std::vector<std::string> texts;
    std::vector<uint32_t> codes;
    for (const char16_t* t : h.texts) {
      texts.push_back(Utf8(t));
      for (const char16_t* c = t; *c != 0; ++c) codes.push_back(*c);
    }
    kitwriter::MovieFont font;
    if (!BitmapFont(codes, "HomeMenu", &font, error)) return false;
    const std::vector<uint8_t> layout = kitwriter::WriteHomeLayout(texts, font);
    if (!tools::WriteWholeFile((folder / h.file).string(), std::string(layout.begin(), layout.end()))) {
      *error = "cannot write " + (folder / h.file).string();
      return false;
    }
  }
  return true;
}

bool Write(const fs::path& path, const std::string& data) {
  if (!data.empty() && tools::WriteWholeFile(path.string(), data)) return true;
  std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.string().c_str());
  return false;
}

// The text object's font pages, baked by AddUi and placed by AddLines.
std::vector<fonttool::Sheet> g_Pages;

bool BakePages(std::string* error) {
  g_Pages.assign(1, fonttool::Sheet());
  if (!fonttool::BakeLatin1(&g_Pages[0], error)) return false;
  const std::u16string wide = WideLetters();
  for (size_t first = 0; first < wide.size(); first += kWideLettersPerPage) {
    g_Pages.emplace_back();
    if (!fonttool::BakeWide(wide.substr(first, kWideLettersPerPage), &g_Pages.back(), error)) return false;
  }
  return true;
}

}  // namespace

uint32_t AddLines(tools::Level* level) {
  std::vector<uint32_t> pages;
  for (size_t i = 0; i < g_Pages.size(); ++i) {
    const uint32_t p = static_cast<uint32_t>(i);
    const uint32_t texture = p == 0 ? kFontTexture : kPageTexture + 3 * p;
    const uint32_t descriptor = p == 0 ? kFontDescriptor : kPageDescriptor + 3 * p;
    level->AddRaw(texture, fonttool::FontTexture(texture, descriptor, g_Pages[i]));
    level->AddRaw(descriptor, fonttool::FontDescriptor(g_Pages[i]));
    level->AddRaw(kPageMaterial + 3 * p, FontMaterial(texture));
    pages.push_back(kPageMaterial + 3 * p);
  }
  // The multi-material's load reads its pages' materials, in order.
  const std::string multi = tools::GraphicObjectFile(4, 1, tools::MultiMaterialRecord(pages));
  std::vector<tools::FileRef> refs;
  for (uint32_t page : pages) refs.push_back({page});
  level->AddFile(kLinesMaterial, multi, multi, refs);
  std::string letters(4, '\0');
  for (int i = 0; i < 4; ++i) letters[i] = static_cast<char>((kLineLetters >> (8 * i)) & 0xFF);
  level->AddRaw(kLinesText, tools::GraphicObjectFile(10, 1, letters));
  tools::ObjectDesc o;
  // Base, visual, initial matrix, and drawn in the after pass, once the scene is drawn, so that the
  // letters (drawn without the depth test) go over it.
  o.identity = 0x1000 | 0x4000 | 0x10000 | 0x8000000;
  o.name = kLinesObjectName;
  o.global = tools::Mat::Translation(0, -30, 0);
  o.initial = o.global;
  o.bvMin = {-0.5f, -0.5f, -0.5f};
  o.bvMax = {0.5f, 0.5f, 0.5f};
  o.visual.geometry = kLinesText;
  o.visual.material = kLinesMaterial;
  // Outside the rooms of a sectorised place (the gallery's far wing): drawn wherever the view is.
  o.test = 0x80;
  level->AddObject(kLinesObject, o);
  return kLinesObject;
}

bool AddUi(tools::Level* level, const std::string& discDir) {
  std::string error;
  if (!BakePages(&error)) {
    std::fprintf(stderr, "make_demo_disc: %s\n", error.c_str());
    return false;
  }
  std::vector<kitwriter::TextEntry> texts;
  for (const DemoText& t : kDemoTexts)
    texts.push_back({t.id, std::vector<std::u16string>(t.texts, t.texts + kTextLanguages)});
  const std::vector<uint8_t> package = kitwriter::WriteTextPackage(kTextLanguages, texts);
  level->AddRaw(BinFileTextPackageKey, std::string(package.begin(), package.end()));
  std::vector<uint8_t> fonts;
  if (!FontMovie(&fonts, &error)) {
    std::fprintf(stderr, "make_demo_disc: %s\n", error.c_str());
    return false;
  }
  std::vector<kitwriter::PackageEntry> movies = {{kScoreClipFile, ScoreMovie()},
                                                 {kMenuClipFile, MenuMovie(true)},
                                                 {kMenuFrameClipFile, MenuMovie(false)},
                                                 {kFontMovieFile, fonts}};
  for (kitwriter::PackageEntry& m : ScreeningMovies()) movies.push_back(std::move(m));
  const std::vector<uint8_t> flash = kitwriter::WriteFlashPackage(movies);
  level->AddRaw(BinFileFlashPackageKey, std::string(flash.begin(), flash.end()));
  // The HOME menu's icon, read from the menu's resource folder.
  std::error_code ignored;
  fs::create_directories(fs::path(discDir) / "HomeButton2", ignored);
  if (!Write(fs::path(discDir) / "HomeButton2" / "homeBtnIcon.tpl", tools::TplFile({HomeIconPicture()})))
    return false;
  if (!WriteHomeLayouts(fs::path(discDir) / "HomeButton2", &error)) {
    std::fprintf(stderr, "make_demo_disc: %s\n", error.c_str());
    return false;
  }
  // The strap screen's picture for every locale and aspect: the engine falls back to locale 0's.
  return Write(fs::path(discDir) / "strapA0.tpl", tools::TplFile({StrapPicture()})) &&
         Write(fs::path(discDir) / "loading.tpl", tools::TplFile({LoadingPicture()}));
}

}  // namespace demo
