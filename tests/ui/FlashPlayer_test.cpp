// The Flash side: package, container and text-package readers, the package file, the fixed-step movie tick,
// variables, layers and the shared text movie, over an archive that holds the packages.
#include "ui/FlashPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/RuloInterface.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/switcherhook.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "platform/gx/gx_testing.h"
#include "platform/os/os_report_testing.h"
#include "tests/engine/base/archive_fixture.h"
#include "tools/kits/kitwriter.h"
#include "ui/FlashLoader.h"
#include "ui/FlashRenderer.h"
#include "ui/GFxHelper.h"
#include "ui/InterfaceManager.h"
#include "ui/MDF_FlashTex.h"

namespace {

using Interface::CClip;
using Interface::CClipLayer;
using Interface::CIString;

// The frame rate goes into an 8.8 fixed-point field, so 25 frames a second is stored as 25 * 256 =
// 6400. The cast keeps 16 bits: an fps of 256 or more would wrap, and 256 itself would become 0.
// One frame is shown for each frame declared, so the header and the movie's body agree.
std::vector<uint8_t> Movie(uint16_t frames = 10, uint16_t fps = 25) {
  kitwriter::MovieDesc d;
  d.frameRate88 = uint16_t(fps * 256);
  d.frameCount = frames;
  d.showFrames = frames;
  return kitwriter::WriteMovie(d);
}

// Looks one entry up in a package held in memory. On success the caller owns the block returned
// and frees it with _MEM_Free; on a miss the result is null and *size becomes 0. The source is a
// local, so it lasts just for the lookup.
void* Content(const std::vector<uint8_t>& package, const char* name, uint32_t* size) {
  CFlashMemorySource source(package.data(), uint32_t(package.size()));
  return CFlashLoader::GetFileContentFromPackage(source, name, size);
}

// The wanted movie is the second entry, so the lookup has to step over "other" and use the second
// entry's own offset and size. The damaged copies further down are made from this same valid
// package, one change apiece.
TEST(FlashPackage, FindsMoviesByExactNameWithinTheFile) {
  const std::vector<uint8_t> movie = Movie();
  const std::vector<uint8_t> package = kitwriter::WriteFlashPackage({{"other", {1, 2, 3}}, {"menu", movie}});
  uint32_t size = 0;
  void* p = Content(package, "menu", &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, movie.size());
  EXPECT_EQ(std::memcmp(p, movie.data(), size), 0);
  _MEM_Free(p);
  // size still holds the movie's length from the first lookup, so the zero checked after this call
  // shows that a miss overwrites it.
  EXPECT_EQ(Content(package, "Menu", &size), nullptr) << "names match with case";
  EXPECT_EQ(size, 0u);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // "menu" is the last entry, so dropping the final byte of the file leaves that movie one byte
  // longer than the data behind it.
  std::vector<uint8_t> pastEnd = package;
  pastEnd.pop_back();
  // Byte 7 is the last byte of the 8-byte header. Raising it makes the entry count so large that
  // the directory could not fit in the file, which must be noticed before any entry is read.
  std::vector<uint8_t> hugeCount = package;
  hugeCount[7] = 0x7F;
  std::vector<uint8_t> badOffset = package;
  // The index adds up as 8 bytes of header, 72 for the first entry, 68 into the second entry and 3
  // more for the last byte of its offset field: byte 151. The entry's name stays intact, so the
  // lookup does match "menu" and must then reject where it points.
  badOffset[8 + 72 + 68 + 3] = 0x40;
  const Case cases[] = {
      {"valid flag 0", kitwriter::WriteFlashPackage({{"menu", movie}}, 0)},
      {"entry past the end", pastEnd},
      {"directory larger than the file", hugeCount},
      {"offset outside the data", badOffset},
      {"header cut short", {1, 0, 0}},
  };
  // The name asked for is present in the first four packages, so a null there comes from the
  // damage and not from a failed match.
  for (const Case& c : cases) EXPECT_EQ(Content(c.bytes, "menu", &size), nullptr) << c.what;
}

// Gives each test a fresh loader. The tests work on the single instance sm_pInstance, which is
// there between Initialize and Shutdown, so textures left over from one test do not show up in the
// next.
class FlashLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { CFlashLoader::Initialize(); }
  void TearDown() override { CFlashLoader::Shutdown(); }
  // Opens a container the way the loader does, handing over a copy of its bytes.
  CFlashFile* OpenContainer(const std::vector<uint8_t>& bytes) {
    // The block comes from the engine's allocator because ownership goes to the loader with the
    // call. This helper does not free it, whether a file or null comes back.
    void* content = _MEM_p_Alloc(uint32_t(bytes.size()), "test");
    std::memcpy(content, bytes.data(), bytes.size());
    return CFlashLoader::sm_pInstance->OpenCompressedFile("", "clip", content, uint32_t(bytes.size()));
  }
};

TEST_F(FlashLoaderTest, ContainersOfEachVersionServeTheirMovieAndImages) {
  const std::vector<uint8_t> movie = {'F', 'W', 'S', 8, 1, 2, 3, 4};
  const std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  for (uint32_t version : {1u, 2u, 3u}) {
    CFlashFile* file =
        OpenContainer(kitwriter::WriteClipContainer(version, {{"Logo", pixels, 4, 4, {}}}, movie, 2));
    ASSERT_NE(file, nullptr) << version;
    std::vector<uint8_t> read(movie.size());
    // Asks for 13 bytes of an 8-byte movie. The read must stop at the end of the content and
    // return 8; otherwise it would run past the vector, which has room for exactly 8.
    EXPECT_EQ(file->Read(read.data(), int(read.size()) + 5), int(movie.size()));
    EXPECT_EQ(read, movie);
    // The file is released before the textures are asked for: the images belong to the loader once
    // the container is open and outlive the file.
    file->Release();
    EXPECT_TRUE(CFlashLoader::sm_pInstance->IsTexturePresent("LOGO")) << "texture names ignore case";
    void* data = nullptr;
    uint32_t size = 0, w = 0, h = 0;
    // Ownership of the pixel block passes to the caller, which frees it, and the loader forgets
    // the name. That lets the next round of the loop register "Logo" again. With the units
    // swapped, the source bytes 1, 2, 3, 4 come out as 2, 1, 4, 3.
    CFlashLoader::sm_pInstance->GetTexture("logo", &data, &size, nullptr, &w, &h);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, pixels.size());
    EXPECT_EQ(static_cast<uint8_t*>(data)[0], 2) << "16-bit units are byte-reversed";
    _MEM_Free(data);
    EXPECT_FALSE(CFlashLoader::sm_pInstance->IsTexturePresent("Logo")) << "handed out once";
  }
}

// Two degrees of damage are told apart: a bad image costs just that image, while a container whose
// sizes or version do not add up yields no file at all.
TEST_F(FlashLoaderTest, DamagedContainersAndImagesAreRefused) {
  const std::vector<uint8_t> movie = {'F', 'W', 'S', 8};
  // An image whose zlib data is damaged is dropped; the movie still opens.
  CFlashFile* file =
      OpenContainer(kitwriter::WriteClipContainer(1, {{"bad", {1, 2, 3, 4}, 2, 2, {9, 9, 9, 9}}}, movie));
  // The bytes 9, 9, 9, 9 cannot start a zlib stream: the low four bits of the first byte name the
  // method, and zlib accepts 8 there, not 9.
  ASSERT_NE(file, nullptr);
  file->Release();
  EXPECT_FALSE(CFlashLoader::sm_pInstance->IsTexturePresent("bad"));
  EXPECT_EQ(CFlashLoader::sm_pInstance->GetTextureCount(), 0u);

  // With no images, the movie is the end of the container, so removing one byte leaves it shorter
  // than its stated size.
  std::vector<uint8_t> shortMovie = kitwriter::WriteClipContainer(1, {}, movie);
  shortMovie.pop_back();
  std::vector<uint8_t> hugeImage = kitwriter::WriteClipContainer(1, {{"big", {1, 2, 3, 4}, 2, 2, {}}}, movie);
  // The parts add up to byte 1119, the last of the four bytes of the size field that starts at
  // 1116.
  hugeImage[16 + 64 + 12 + 1024 + 3] = 0x7F;  // compressed size past the file
  // A version 2 container without images. Byte 19 is the last byte of the word that follows the
  // 16-byte header; raised like this, it sends the reader far past the end.
  std::vector<uint8_t> hugeSkip = kitwriter::WriteClipContainer(2, {}, movie, 0);
  hugeSkip[16 + 3] = 0x7F;
  // Version 0 is wrong in nothing but its number: the same movie opens under versions 1 to 3.
  const std::vector<std::vector<uint8_t>> bad = {kitwriter::WriteClipContainer(0, {}, movie), shortMovie,
                                                 hugeImage, hugeSkip};
  for (const auto& b : bad) EXPECT_EQ(OpenContainer(b), nullptr);
}

// A movie read from the archive while a sound stream still reads the disc is reported; once the stream
// has stopped reading, the same load says nothing.
bool g_streamReading = false;

TEST_F(FlashLoaderTest, ALoadWhileASoundStreamReadsIsWarnedOf) {
  // Starts from the calls now in force and replaces one of them, so the rest of the sound
  // interface keeps its behaviour. The lambda captures nothing, as a plain function pointer
  // requires, and so reads its answer from g_streamReading.
  SSoundEngineCalls calls = CRuloInterface::Calls();
  calls.isStreamReading = [] { return g_streamReading ? 1 : 0; };
  CRuloInterface::SetCalls(&calls);
  for (bool reading : {true, false}) {
    g_streamReading = reading;
    // Starts at 1 so that the zero checked below must have been written by the failing load.
    uint32_t size = 1;
    OSHostBeginReportCapture();
    EXPECT_EQ(CFlashLoader::sm_pInstance->GetFileContentFromBF("menu", &size), nullptr);  // no archive
    // The capture is closed before the checks, so it holds just what was reported during the load.
    // The load fails in both rounds; the warning depends on the stream and not on whether the
    // movie is found.
    const bool warned =
        OSHostEndReportCapture().find("There is a FLASH load of 'menu' while streaming music") !=
        std::string::npos;
    EXPECT_EQ(warned, reading);
    EXPECT_EQ(size, 0u);
  }
  CRuloInterface::SetCalls(nullptr);
}

// The cases form a chain: a relative seek starts from where the case before it ended, so their
// order matters.
TEST(FlashFile, SeeksClampToTheContent) {
  CFlashFile* file = new CFlashFile();
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  file->SetFileContent(bytes, 10, 1, nullptr);
  struct Case {
    // Origin 2 counts backwards from the end: 10 - 4 = 6, with a positive offset, unlike fseek.
    // Origin 0 is clamped at both ends, 20 to 10 and -5 to 0. Origin 1 adds to the position, 3 + 2
    // = 5. The unknown origin 7 leaves the position at 5.
    int offset, origin, at;
  } cases[] = {{4, 2, 6}, {20, 0, 10}, {-5, 0, 0}, {3, 0, 3}, {2, 1, 5}, {1, 7, 5}};
  for (const Case& c : cases) EXPECT_EQ(file->Seek(c.offset, c.origin), c.at) << c.offset << " " << c.origin;
  uint8_t out[4];
  file->Seek(8, 0);
  // From position 8 of 10 two bytes remain, so a request for four returns 2 and leaves the
  // position at the end, where a skip moves by 0.
  EXPECT_EQ(file->Read(out, 4), 2);
  EXPECT_EQ(file->BytesAvailable(), 0);
  EXPECT_EQ(file->SkipBytes(3), 0);
  // Close drops the content but not the object, which can still be queried until its reference is
  // released.
  file->Close();
  EXPECT_FALSE(file->IsValid());
  file->Release();
}

// The name is changed in place. Only the last extension goes: the dot inside "menu.main" and the
// directory in front stay. An empty name is reported with 0.
TEST(FlashFile, QualifiedNamesLoseTheirExtension) {
  CIString name;
  name.NeverAnExternalReference();
  name.SetTo("menus/menu.main.swf");
  EXPECT_EQ(CFlashFile::QualifyFileName(name), 1);
  EXPECT_STREQ(name.GetAsAscii(0), "menus/menu.main");
  CIString empty;
  EXPECT_EQ(CFlashFile::QualifyFileName(empty), 0);
}

// Three identifiers in two languages, read for language index 1. The two long texts sit on either
// side of the limit: 1022 characters and a terminator make 2,046 bytes and are kept, while 1023
// and a terminator make 2,048 and are dropped.
TEST(FlashTextPackage, TranslationsOfOneLanguageUpToTheirLimit) {
  const std::u16string fits(1022, u'a');  // 2,046 bytes with the terminator
  const std::u16string tooLong(1023, u'b');
  const std::vector<uint8_t> package = kitwriter::WriteTextPackage(
      2, {{u"ID_OK", {u"OK", u"D'accord"}}, {u"ID_A", {u"x", fits}}, {u"ID_B", {u"y", tooLong}}});
  auto* config = new FontConfig();
  // The result counts the translations taken over, not the entries in the package: ID_OK and ID_A
  // are stored and ID_B is left out, so three entries give 2.
  EXPECT_EQ(FontConfig_ReadTextPackage(package.data(), uint32_t(package.size()), 1, config), 2);
  char16_t out[1100];
  config->GetTranslationItem(u"ID_OK", out, 100);
  EXPECT_EQ(std::u16string(out), u"D'accord");
  config->GetTranslationItem(u"ID_A", out, 1100);
  EXPECT_EQ(std::u16string(out), fits);
  config->GetTranslationItem(u"ID_B", out, 1100);
  EXPECT_EQ(std::u16string(out), u"ID_B") << "too long: the key stands for itself";
  // A marker that any copying would overwrite. "D'accord" has 8 characters and needs room for 9
  // with its terminator, so a buffer of 8 is one short.
  out[0] = u'z';
  config->GetTranslationItem(u"ID_OK", out, 8);
  EXPECT_EQ(out[0], u'z') << "nothing is copied when the translation and its terminator do not fit";

  std::vector<uint8_t> cut = package;
  // Takes the end off the last string, so its stated length reaches past the data. Damage gives
  // -1, which a caller can tell from a package that merely held nothing usable.
  cut.erase(cut.end() - 3, cut.end());
  EXPECT_EQ(FontConfig_ReadTextPackage(cut.data(), uint32_t(cut.size()), 1, config), -1);
  EXPECT_EQ(FontConfig_ReadTextPackage(cut.data(), 5, 1, config), -1);
  config->Release();
}

// ---- The player over an archive --------------------------------------------------------------------------

class FlashPlayerTest : public ArchiveTest {
 protected:
  // The order matters: memory first, then the engine, then the archive fixture, and the interface
  // manager last, because its movies and texts are read from the archive opened just before it.
  void SetUp() override {
    // The program's memory, with its second bank: zlib unpacks the container images there alone.
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
    Quor::StartEngine();
    ArchiveTest::SetUp();
    const std::vector<uint8_t> menu = Movie(10, 25);
    // The shared text movie: one white field over the top of the stage, 2-pixel dots, showing "Text".
    kitwriter::MovieDesc textBase;
    textBase.frameRate88 = 30 * 256;
    kitwriter::MovieText field;
    // Sizes in a SWF movie are in twips, 20 to a pixel, so the field is 12,800 by 2,000 units and
    // its font height 320 units stands for 16 pixels.
    field.right = 640 * 20, field.bottom = 100 * 20;
    field.fontHeight = 16 * 20;
    field.red = field.green = field.blue = 255;
    // Ties the field to a movie variable. The text layers push their string into "Text", so
    // another name here would leave the field blank.
    field.variable = "Text";
    textBase.texts.push_back(field);
    const std::vector<uint8_t> text = kitwriter::WriteMovie(textBase);
    const std::vector<uint8_t> clip =
        kitwriter::WriteClipContainer(1, {{"Logo", std::vector<uint8_t>(32, 7), 8, 4, {}}}, Movie(2, 30));
    kitwriter::MovieDesc shaped;
    shaped.hasBackground = true;
    shaped.red = 0, shaped.green = 0, shaped.blue = 255;
    kitwriter::MovieShape square;  // 160 pixels square at (160, 80)
    // In pixels the square covers x from 160 to 320 and y from 80 to 240; the drawing test picks
    // its sample points from these edges.
    square.right = square.bottom = 160 * 20;
    square.x = 160 * 20, square.y = 80 * 20;
    square.red = 255, square.green = 0, square.blue = 0;
    shaped.shapes.push_back(square);
    const std::vector<uint8_t> package = kitwriter::WriteFlashPackage(
        {{"menu", menu}, {"TextBase", text}, {"clip", clip}, {"shapes", kitwriter::WriteMovie(shaped)}});
    const std::vector<uint8_t> texts = kitwriter::WriteTextPackage(1, {{u"ID_PLAY", {u"Play"}}});
    tools::BigWriter w;
    w.AddFile(BinFileFlashPackageKey, std::string(package.begin(), package.end()));
    w.AddFile(BinFileTextPackageKey, std::string(texts.begin(), texts.end()));
    ASSERT_NE(Open("flash.bf", w.Build()), nullptr);
    manager = new CInterfaceManager();
    // The instance pointer is set before Initialize, so code reached from there already finds the
    // manager.
    CInterfaceManager::m_pInstance = manager;
    ASSERT_EQ(manager->Initialize(), 1);
    ASSERT_NE(CFlashPlayer::m_pInstance, nullptr);
  }
  // Undoes SetUp from the end: the manager goes while archive and engine still stand. The two
  // checks confirm that its shutdown also removed the Flash player and put the inert helper back
  // in g_pGFxHelper, so the pointer does not dangle.
  void TearDown() override {
    manager->Shutdown();
    delete manager;
    CInterfaceManager::m_pInstance = nullptr;
    EXPECT_EQ(CFlashPlayer::m_pInstance, nullptr);
    EXPECT_EQ(g_pGFxHelper, GFxHelper_GetInert());
    ArchiveTest::TearDown();
    Quor::ShutDownEngine();
  }
  // Makes a clip with one Flash layer and names its movie, but leaves the layer inactive; the
  // caller decides when to activate it and sees whether that worked. The cast holds because the
  // layer was requested as eLayer_Flash. The name may carry an extension: "menu.swf" and "menu"
  // open the same movie.
  Interface::CClipLayer_Flash* FlashLayer(const char* file) {
    CClip* clip = manager->CreateClip();
    auto* layer = static_cast<Interface::CClipLayer_Flash*>(clip->AddLayer(CClipLayer::eLayer_Flash));
    layer->SetFileByName(file);
    return layer;
  }
  CInterfaceManager* manager = nullptr;
};

// At 25 frames a second one step is 0.04 s. Time is collected in the movie's accumulator and spent
// in whole steps, so a tick may advance several frames or none.
TEST_F(FlashPlayerTest, AFlashLayerOpensItsMovieAndTicksInWholeFrames) {
  Interface::CClipLayer_Flash* layer = FlashLayer("menu.swf");
  EXPECT_FALSE(layer->IsActive()) << "a Flash layer waits for its activation";
  ASSERT_EQ(layer->Activate(), 1);
  CFlashMovie* movie = layer->GetMovie();
  ASSERT_NE(movie, nullptr);
  EXPECT_FLOAT_EQ(layer->GetPlayback()->m_fFramesPerSecond, 25.0f);
  EXPECT_EQ(layer->GetPlayback()->m_iNumberOfFrames, 10);
  movie->GetPlayback()->m_ulFlags |= Interface::CPlayback::kPlaying;
  layer->GetPlayback()->m_ulFlags |= Interface::CPlayback::kPlaying;

  EXPECT_EQ(manager->Tick(0.5f, 0.5f, 1), 1);
  EXPECT_FLOAT_EQ(movie->GetAccumulator(), 0.0f) << "the first tick only starts the movie";
  EXPECT_EQ(movie->GetView()->GetCurrentFrame(), 0u);
  // 0.1 s pays for two steps of 0.04 s and leaves 0.02 s. The next tick adds 0.02 s, which
  // completes the third step.
  manager->Tick(0.1f, 0.1f, 1);
  EXPECT_EQ(movie->GetView()->GetCurrentFrame(), 2u);
  EXPECT_NEAR(movie->GetAccumulator(), 0.02f, 1e-5f);
  EXPECT_EQ(layer->HasTickedLastFrame(), 1);
  manager->Tick(0.02f, 0.02f, 1);
  EXPECT_EQ(layer->GetPlayback()->m_CurrentFrame.Get(), 3);
  manager->Tick(0.0f, 0.0f, 1);
  EXPECT_EQ(layer->GetPlayback()->m_CurrentFrame.Get(), 3) << "no real time: nothing ticks";
}

// The movie has frames 0 to 9. After the starting tick, nine steps reach the last frame and use
// 0.36 s of the 2 s; the steps then end instead of wrapping round or running the accumulator down.
TEST_F(FlashPlayerTest, AMovieStopsAtItsLastFrameWithinATick) {
  Interface::CClipLayer_Flash* layer = FlashLayer("menu");
  ASSERT_EQ(layer->Activate(), 1);
  layer->GetPlayback()->m_ulFlags |= Interface::CPlayback::kPlaying;
  manager->Tick(0.1f, 0.1f, 1);
  manager->Tick(2.0f, 2.0f, 1);
  CFlashMovie* movie = layer->GetMovie();
  EXPECT_EQ(movie->GetView()->GetCurrentFrame(), 9u);
  EXPECT_GT(movie->GetAccumulator(), 1.0f) << "the time left stays in the accumulator";
  // A layer attached to a killed object ticks with speed 0.
  OBJ_tdst_GameObject_ object{};
  object.ul_StatusAndControlFlags = 0x1 | 0x4000000;
  layer->AttachToObject(&object);
  // Attaching marks the object itself, so the engine can tell from its status that layers hang on
  // it.
  EXPECT_NE(object.uw_Status2 & OBJ_Status2_Layers, 0);
  const float before = movie->GetAccumulator();
  manager->Tick(1.0f, 1.0f, 1);
  EXPECT_FLOAT_EQ(movie->GetAccumulator(), before);
  // The identifier is read beforehand because the layer is gone after the removal and its pointer
  // must not be used. The removal also comes before the local object goes out of scope, so no
  // layer keeps pointing at it.
  const uint32_t id = layer->GetUniqueIdentifier();
  manager->RemoveAllLayersOnObject(&object);
  EXPECT_EQ(manager->FindLayerByUniqueIdentifier(id), nullptr);
}

// Values go through the movie's own variables and may be read back as another type than the one
// set. The setters return 0 if the layer is inactive or the name is empty, and 1 once the value
// has reached the movie.
TEST_F(FlashPlayerTest, VariablesRoundTripThroughTheMovie) {
  Interface::CClipLayer_Flash* layer = FlashLayer("menu");
  EXPECT_EQ(layer->SetVariable("score", 12), 0) << "an inactive layer does not reach the movie";
  ASSERT_EQ(layer->Activate(), 1);
  EXPECT_EQ(layer->SetVariable("score", 12), 1);
  EXPECT_EQ(layer->GetVariableAsInt("score"), 12);
  EXPECT_EQ(layer->SetVariable("speed", -2.75f), 1);
  // Rounding down would give -3 here.
  EXPECT_EQ(layer->GetVariableAsInt("speed"), -2) << "truncated toward zero";
  EXPECT_FLOAT_EQ(layer->GetVariableAsFloat("speed"), -2.75f);
  EXPECT_EQ(layer->SetVariable("title", "Dance"), 1);
  EXPECT_STREQ(layer->GetVariableAsString("title").GetAsAscii(0), "Dance");
  EXPECT_STREQ(layer->GetVariableAsString("score").GetAsAscii(0), "12");
  EXPECT_FLOAT_EQ(layer->GetVariableAsFloat("title"), 0.0f) << "not a number";
  EXPECT_TRUE(layer->GetVariableAsString("missing").IsEmpty());
  EXPECT_EQ(layer->SetVariable("wide", u"Tänze"), 1);
  EXPECT_EQ(layer->SetVariable("", 1), 0);
}

TEST_F(FlashPlayerTest, MissingMoviesAndRenderTargetsAreRefused) {
  Interface::CClipLayer_Flash* layer = FlashLayer("nothere");
  EXPECT_EQ(layer->Activate(), 0);
  EXPECT_FALSE(layer->IsActive());
  CClip* clip = manager->CreateClip();
  auto* unnamed = clip->AddLayer(CClipLayer::eLayer_Flash);
  EXPECT_EQ(unnamed->Activate(), 0);
  // Not every number stands for a layer that can be made; for 2 and 5 the clip returns null, so
  // callers have to check the result.
  EXPECT_EQ(clip->AddLayer(2), nullptr);
  EXPECT_EQ(clip->AddLayer(5), nullptr);

  Interface::CClipLayer_Flash* menu = FlashLayer("menu");
  ASSERT_EQ(menu->Activate(), 1);
  OBJ_tdst_ExtraParts_ extra{};
  OBJ_tdst_GameObject_ object{};
  object.pst_Extended = &extra;
  EXPECT_EQ(menu->GetMovie()->SetRenderTarget(&object), 0) << "no Flash texture modifier";
  auto* tex = new MDF_FlashTex(&object, nullptr);
  extra.pst_Modifiers = tex;
  // The same object is accepted ten times: targets are counted by call and duplicates are not
  // merged, so repeated calls use up the ten places.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(menu->GetMovie()->SetRenderTarget(&object), 1);
  EXPECT_EQ(menu->GetMovie()->SetRenderTarget(&object), 0) << "an eleventh target is refused";
  EXPECT_EQ(menu->GetMovie()->GetRenderTargetCount(), 10u);
  // Deactivated before the modifier is deleted, because the movie's targets were set through it.
  menu->Deactivate();
  delete tex;
}

// Text layers are active as soon as they are added, unlike Flash layers. Each active one holds a
// view on the common definition; the definition goes with the last view and is loaded again by the
// next activation.
TEST_F(FlashPlayerTest, TextLayersShareOneDefinition) {
  CClip* clip = manager->CreateClip();
  CClipLayer* layers[3];
  for (CClipLayer*& l : layers) {
    l = clip->AddLayer(CClipLayer::eLayer_Text);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->IsActive());
  }
  EXPECT_EQ(Interface::g_clText_Share.GetViewCount(), 3);
  ASSERT_NE(Interface::g_clText_Share.GetDefinition(), nullptr);
  auto* text = static_cast<Interface::CClipLayer_Text*>(layers[0]);
  text->GetText().SetTo("Hello");
  // Rendering is what carries the string into the movie: SetTo merely changes the layer's text and
  // marks it, and Render pushes it to the "Text" variable and clears the mark. It does this
  // without a display too.
  EXPECT_EQ(text->Render(nullptr), 1);
  GFxValue value(GFxValue::VT_ConvertString);
  ASSERT_TRUE(text->GetView()->GetVariable(&value, "Text"));
  EXPECT_STREQ(value.GetString(), "Hello");
  EXPECT_EQ(text->IsTextPending(), 0);
  EXPECT_EQ(text->GetText().GetFlags() & CIString::kChanged, 0u) << "pushed once";
  for (CClipLayer* l : layers) EXPECT_EQ(l->Deactivate(), 1);
  EXPECT_EQ(Interface::g_clText_Share.GetViewCount(), 0);
  EXPECT_EQ(Interface::g_clText_Share.GetDefinition(), nullptr);
  EXPECT_EQ(layers[0]->Activate(), 1) << "the definition is loaded again";
  EXPECT_NE(Interface::g_clText_Share.GetDefinition(), nullptr);
}

// Activating the layer opens the container, which leaves its image with the loader under "Logo".
// The creator finds it from a file name by dropping the directory and the extension and ignoring
// case.
TEST_F(FlashPlayerTest, ContainerImagesAreSharedStreamedImages) {
  Interface::CClipLayer_Flash* layer = FlashLayer("clip");
  ASSERT_EQ(layer->Activate(), 1);
  CFlashImageCreator creator;
  GFxImageCreateInfo info;
  info.Type = GFxImageCreateInfo::Input_File;
  info.pFileName = "gfx/Logo.PNG";
  GImageInfoBase* a = creator.CreateImage(info);
  ASSERT_NE(a, nullptr);
  // The loader hands an image out once, so this second request is met by the image already
  // created. It adds a reference, and both must be released before the helper forgets the image.
  GImageInfoBase* b = creator.CreateImage(info);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRefCount(), 2);
  GTexture* t = a->GetTexture(g_pGFxHelper->GetRenderer());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(a->GetWidth(), 8u);
  info.pFileName = "gfx/None.png";
  EXPECT_EQ(creator.CreateImage(info), nullptr);
  info.pFileName = "gfx/Logo";
  EXPECT_EQ(creator.CreateImage(info), nullptr) << "a name without a dot";
  b->Release();
  a->Release();
  EXPECT_EQ(g_pGFxHelper->GetStreamedImageCount(), 0u);
}

// The helper reads the text package that SetUp put in the archive and installs the translator and
// the font map as states of the loader, where movies opened through it can find them.
TEST_F(FlashPlayerTest, FontConfigurationTranslatesTheCurrentLanguage) {
  g_pGFxHelper->LoadAndActivateFontConfig();
  FontConfig* config = g_pGFxHelper->GetFontConfig();
  ASSERT_NE(config, nullptr);
  char16_t out[32];
  config->GetTranslationItem(u"ID_PLAY", out, 32);
  EXPECT_EQ(std::u16string(out), u"Play");
  EXPECT_EQ(g_iNbLanguages, 1);
  EXPECT_NE(g_pGFxHelper->GetLoader()->GetState(GFxState::State_Translator), nullptr);
  EXPECT_STREQ(static_cast<GFxFontMap*>(g_pGFxHelper->GetLoader()->GetState(GFxState::State_FontMap))
                   ->GetFontMapping("$TitleFont"),
               "Milford");
}

// The three clips differ in what keeps them: one has neither layers nor protection, one is empty
// but not disposable, and one is disposable but has a layer.
TEST_F(FlashPlayerTest, ClipsCollectSortAndClear) {
  CClip* gone = manager->CreateClip();
  CClip* kept = manager->CreateClip();
  kept->SetFlags(kept->GetFlags() & ~Interface::CListElement::kDisposable);
  CClip* held = manager->CreateClip();
  held->AddLayer(CClipLayer::eLayer_Quad);
  // Taken now because the tick destroys the clip; afterwards its identifier is all that may be
  // used.
  const uint32_t goneId = gone->GetUniqueIdentifier();
  manager->Tick(0.1f, 0.1f, 1);
  EXPECT_EQ(manager->FindClipByUniqueIdentifier(goneId), nullptr) << "a clip without layers goes";
  EXPECT_EQ(manager->GetClips().GetCount(), 2u);
  // A clip above the sort-order limit is not drawn but still ticks.
  held->SetRenderingSortOrder(5);
  EXPECT_EQ(held->Render(nullptr), 1);
  // The clip's order of 5 is now above the limit, so both render paths return 0 while Tick still
  // returns 1. The limit is put back to the largest value below so that it hides nothing further.
  manager->l_SortOrderLimit = 4;
  EXPECT_EQ(held->Render(nullptr), 0);
  EXPECT_EQ(held->Render2Texture(nullptr), 0);
  EXPECT_EQ(held->Tick(0.1f, 0.1f), 1);
  manager->l_SortOrderLimit = 0x7FFFFFFF;
  // The engine pause reaches the layers, not the clip's own playback.
  Interface::CListElement* quad = held->GetLayers().GetElement(0);
  quad->GetPlayback()->m_ulFlags |= Interface::CPlayback::kPlaying;
  held->GetPlayback()->m_ulFlags |= Interface::CPlayback::kPlaying;
  // Both playbacks were set playing above, so the checks show which of them the pause stops, and
  // that lifting it starts the layer again.
  EXPECT_EQ(manager->SetEnginePause(1), 1);
  EXPECT_FALSE(quad->GetPlayback()->IsPlaying());
  EXPECT_TRUE(held->GetPlayback()->IsPlaying());
  manager->SetEnginePause(0);
  EXPECT_TRUE(quad->GetPlayback()->IsPlaying());
  // With 0 the clear spares clips that are not disposable, so the empty "kept" survives and "held"
  // goes in spite of its layer. With 1 it takes that one as well.
  manager->ClearClips(0);
  ASSERT_EQ(manager->GetClips().GetCount(), 1u);
  EXPECT_EQ(manager->GetClips().GetElement(0), kept);
  manager->ClearClips(1);
  EXPECT_EQ(manager->GetClips().GetCount(), 0u);
}

// The GX back end for one test: an EFB cleared to `clear` and shown, and the player on a 640 x 448
// video mode. The mode and the GX workers are put back when it goes, also when an assertion ends the
// test early.
class GxFrame {
 public:
  // Needs the Flash player and the helper, so it can be built only after the fixture's SetUp. Its
  // steps clear the EFB first and then point the video mode at mode_.
  explicit GxFrame(GXColor clear) {
    // Static, because GX goes on using the FIFO memory after the constructor has returned.
    static uint8_t fifo[256];
    GXInit(fifo, sizeof fifo);
    GXHostSetWorkers(1);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(clear, 0xFFFFFF);
    GXSetDispCopySrc(0, 0, 640, 528);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
    // The copy is made for its side effect: GX_TRUE clears the source area afterwards to the
    // colour set above. That is why the clear colour, the source rectangle and the z mode with
    // updates on must be set first. The rectangle has all 528 lines, so those below the 448 of the
    // mode are cleared too.
    GXCopyDisp(nullptr, GX_TRUE);
    mode_.fbWidth = 640;
    mode_.efbHeight = 448;
    saved_ = g_pst_mode;
    g_pst_mode = &mode_;
    g_pGFxHelper->GetRenderer()->SetDependentVideoMode(&mode_, nullptr, 0, 0);
    // With the stage as wide as the frame buffer, the pixel positions in the test movies are also
    // the positions to read in the EFB.
    CFlashPlayer::m_pInstance->m_iStageWidth = 640;
  }
  // The global must let go of mode_ before the object does away with it.
  ~GxFrame() {
    g_pst_mode = saved_;
    GXHostSetWorkers(0);
  }
  // A copy would share the global mode pointer with the original and restore it a second time, so
  // copying is ruled out.
  GxFrame(const GxFrame&) = delete;
  GxFrame& operator=(const GxFrame&) = delete;

 private:
  GXRenderModeObj mode_{};
  GXRenderModeObj* saved_ = nullptr;
};

// The 640 x 528 EFB the frame copies from, a 0xAARRGGBB word a pixel.
std::vector<uint32_t> ReadEfb() {
  std::vector<uint32_t> efb(640 * 528);
  GXHostReadEfb(efb.data(), 640, 528);
  return efb;
}

// The clear colour (0, 40, 0) reads as 0x002800. The movie has a blue background of its own, so a
// pixel outside the square shows whether that background was painted over the frame.
TEST_F(FlashPlayerTest, AClipWithAMovieIsDrawnThroughTheGxBackEnd) {
  const GxFrame frame(GXColor{0, 40, 0, 255});

  Interface::CClipLayer_Flash* layer = FlashLayer("shapes");
  ASSERT_EQ(layer->Activate(), 1);
  GDInterface display;
  // Stands in as the display's current object so that the check after rendering has a pointer to
  // compare; drawing Flash may change it in between.
  OBJ_tdst_GameObject_ drawn = {};
  display.pst_CurrentObject = &drawn;
  EXPECT_EQ(manager->Render(&display), 0) << "the player's own movie list is empty";
  EXPECT_EQ(display.ul_RenderFlags & CFlashRenderer_Cul_DisplayFlag, 0u) << "set only while Flash draws";
  EXPECT_EQ(display.pst_CurrentObject, &drawn) << "the display's current object is given back";
  const std::vector<uint32_t> efb = ReadEfb();
  // Rows are 640 words long and the mask drops alpha, so the comparisons look at colour alone. For
  // example, (240, 160) is word 160 * 640 + 240 = 102,640.
  auto at = [&](int x, int y) { return efb[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu; };
  EXPECT_EQ(at(240, 160), 0xFF0000u) << "the movie's square";
  EXPECT_EQ(at(170, 90), 0xFF0000u);
  EXPECT_EQ(at(100, 160), 0x002800u) << "on screen the movie's background is transparent";
  EXPECT_EQ(at(330, 160), 0x002800u);
}

// A text layer's text reaches the frame buffer in the host font through the shared text movie.
TEST_F(FlashPlayerTest, ATextLayerIsDrawnInTheHostFont) {
  const GxFrame frame(GXColor{0, 0, 64, 255});

  CClip* clip = manager->CreateClip();
  auto* layer = static_cast<Interface::CClipLayer_Text*>(clip->AddLayer(CClipLayer::eLayer_Text));
  ASSERT_NE(layer, nullptr);
  layer->GetText().SetTo("P");
  layer->GetView()->SetBackgroundAlpha(0.0f);  // the test's movie has no background of its own to show
  GDInterface display;
  manager->Render(&display);
  const std::vector<uint32_t> efb = ReadEfb();
  auto at = [&](int x, int y) { return efb[size_t(y) * 640 + size_t(x)] & 0xFFFFFFu; };
  // 'P' from the 2-pixel gutter: its first column is lit top to bottom, its second only in rows 0 and 3.
  EXPECT_EQ(at(3, 3), 0xFFFFFFu);
  // With 2-pixel dots after a 2-pixel gutter, column 0 covers x 2 to 3 and column 1 x 4 to 5; row
  // 0 covers y 2 to 3, row 3 y 8 to 9 and row 6 y 14 to 15. So (5, 5) falls in column 1 of row 1,
  // which is dark, and y 17 lies in the row below the letter.
  EXPECT_EQ(at(3, 14), 0xFFFFFFu);
  EXPECT_EQ(at(5, 3), 0xFFFFFFu);
  EXPECT_EQ(at(5, 5), 0x000040u);
  EXPECT_EQ(at(5, 9), 0xFFFFFFu);
  EXPECT_EQ(at(3, 17), 0x000040u) << "below the glyph";
  EXPECT_EQ(at(30, 8), 0x000040u) << "past the text";
}

// Also follows the display flag from BeginDisplay to EndDisplay. The renderer works on two
// globals, the video mode and the current display, and the test saves and restores both.
TEST(FlashRenderer, OnScreenMoviesArePlacedByTheirViewport) {
  CFlashRenderer r;
  GXRenderModeObj mode{};
  mode.fbWidth = 640;
  mode.efbHeight = 448;
  GXRenderModeObj* saved = g_pst_mode;
  g_pst_mode = &mode;
  r.SetDependentVideoMode(&mode, nullptr, 0, 0);
  // A movie keeps its own place and size: the frame buffer's width and height times its viewport's.
  const struct Case {
    float x, y, w, h;
    int left, top, width, height;
  } cases[] = {{0.25f, 0.5f, 1.0f, 1.0f, 160, 224, 640, 448}, {0.5f, 0.25f, 0.25f, 0.5f, 320, 112, 160, 224}};
  for (const Case& c : cases) {
    r.SetMovieViewport(c.x, c.y, c.w, c.h);
    // The viewport passed in is 854 wide, but on screen its numbers give way to the video mode. In
    // the first case the left edge is 0.25 * 640 = 160 and the top 0.5 * 448 = 224; in the second
    // the size is 0.25 * 640 = 160 by 0.5 * 448 = 224.
    r.BeginDisplay(GColor(0), GViewport(854, 448, 0, 0, 854, 448, 0), 0, 100, 0, 100);
    const GViewport& vp = r.GetLastViewport();
    EXPECT_EQ(vp.Left, c.left);
    EXPECT_EQ(vp.Top, c.top);
    EXPECT_EQ(vp.Width, c.width);
    EXPECT_EQ(vp.Height, c.height);
    EXPECT_EQ(vp.BufferWidth, 640);
    EXPECT_EQ(vp.BufferHeight, 448);
  }
  GDInterface display;
  GDInterface* savedDisplay = GDInterface::GetCurrent();
  GDInterface::SetCurrent(&display);
  // The last argument of this viewport is 3 where the on-screen ones pass 0, and its 64 x 32
  // buffer is taken over unchanged. The movie viewport left from the loop must not shift it.
  r.BeginDisplay(GColor(0), GViewport(64, 32, 0, 0, 64, 32, 3), 0, 100, 0, 100);
  EXPECT_EQ(r.GetLastViewport().Left, 0) << "a render-to-texture viewport stays as it is";
  EXPECT_EQ(r.GetLastViewport().BufferWidth, 64);
  EXPECT_NE(display.ul_RenderFlags & CFlashRenderer_Cul_DisplayFlag, 0u) << "set while Flash draws";
  r.EndDisplay();
  EXPECT_EQ(display.ul_RenderFlags & CFlashRenderer_Cul_DisplayFlag, 0u);
  GDInterface::SetCurrent(savedDisplay);
  g_pst_mode = saved;
  EXPECT_EQ(CFlashTexture::CustomFormatFor(10), 96u);
  EXPECT_EQ(CFlashTexture::CustomFormatFor(100), 64u);
  EXPECT_EQ(CFlashTexture::CustomFormatFor(1), 48u);
}

// A display interface whose custom textures are records that begin with their GX object.
class CustomTextureDisplay : public GDInterface {
 public:
  struct Texture {
    // Must stay the first member: the texture treats a pointer to the whole record as a pointer to
    // its GX object.
    GXTexObj obj;
    uint32_t width, height;
    const void* data;
    uint8_t format;
    void* palette;
  };
  // Notes the arguments without reading or copying the data, so a test can compare the very
  // pointers that were passed.
  void* CreateCustomTexture(uint32_t width, uint32_t height, void* data, uint8_t format,
                            void* palette) override {
    ++created;
    return new Texture{{}, width, height, data, format, palette};
  }
  void FreeCustomTexture(void* texture) override {
    ++freed;
    delete static_cast<Texture*>(texture);
  }
  // Comparing the two counts shows whether a texture leaked; a refused one leaves both unchanged.
  int created = 0, freed = 0;
};

// Keeps the change notices in the order they arrive, as plain integers, so a whole run can be
// compared with one list.
struct EventLog : GTexture::ChangeHandler {
  void OnChange(GRenderer*, GTexture::ChangeType type) override { events.push_back(int(type)); }
  bool Recreate(GRenderer*) override { return true; }
  std::vector<int> events;
};

// A package image is the display interface's custom texture of format 96, which tiles its blocks for GX.
TEST(FlashTexture, PackageImagesBecomeCustomTexturesOfTheDisplay) {
  CustomTextureDisplay display;
  GDInterface* saved = GDInterface::GetCurrent();
  GDInterface::SetCurrent(&display);
  {
    CFlashRenderer renderer;
    auto* texture = new CFlashTexture(&renderer);
    EventLog log;
    texture->AddChangeHandler(&log);
    // Four bits a pixel: 16 * 8 / 2 = 64 bytes, exactly what the display would read.
    std::vector<uint8_t> blocks(16 * 8 / 2, 0x5A);
    int palette = 0;
    EXPECT_EQ(texture->InitTextureFromBuffer(blocks.data(), uint32_t(blocks.size()), &palette, 16, 8), 1);
    auto* custom = static_cast<CustomTextureDisplay::Texture*>(texture->GetCustomTexture());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->data, blocks.data());
    EXPECT_EQ(custom->format, 96);
    EXPECT_EQ(custom->palette, &palette);
    EXPECT_EQ(custom->width, 16u);
    EXPECT_EQ(static_cast<const void*>(texture->GetTexObj()), static_cast<const void*>(&custom->obj));
    EXPECT_TRUE(texture->IsDataValid());

    // The display would read width × height / 2 bytes: a shorter buffer makes no texture.
    EXPECT_EQ(texture->InitTextureFromBuffer(blocks.data(), uint32_t(blocks.size() - 1), nullptr, 16, 8), 1);
    EXPECT_FALSE(texture->IsDataValid());
    EXPECT_EQ(display.freed, 1);
    EXPECT_EQ(texture->GetWidth(), 16);

    EXPECT_FALSE(texture->InitTexture(64, 64, GImageBase::Image_ARGB_8888, 0)) << "no custom format";
    EXPECT_EQ(display.created, 1);
    // The last two arguments are the target size and win over the 32 x 16 before them. No pixels
    // are given, so the custom texture starts without data.
    EXPECT_TRUE(texture->InitTexture(32, 16, GImageBase::Image_P_8, 0, 64, 32));
    custom = static_cast<CustomTextureDisplay::Texture*>(texture->GetCustomTexture());
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->format, 64);
    EXPECT_EQ(custom->data, nullptr) << "created empty";
    EXPECT_EQ(custom->width, 64u) << "at the target size";

    EXPECT_EQ(renderer.GetFlashTextureCount(), 1u);
    // Dropping the last reference frees the custom texture and takes the texture off the
    // renderer's count, so it has to happen while the renderer and the display are still there.
    texture->Release();
    EXPECT_EQ(renderer.GetFlashTextureCount(), 0u);
    EXPECT_EQ(display.freed, display.created);
    // The four attempts to fill the texture leave three notices of type 0, and the release adds
    // the closing 2.
    EXPECT_EQ(log.events, (std::vector<int>{0, 0, 0, 2}));
  }
  GDInterface::SetCurrent(saved);
}

}  // namespace
