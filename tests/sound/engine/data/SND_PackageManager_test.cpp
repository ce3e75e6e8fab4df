// Package files and the package manager: loads of both parts, shared objects, streamed registrations,
// damaged files, further package files, background loads, language changes and shut-down.
#include "sound/engine/data/SND_PackageManager.h"

#include <string>
#include <vector>

#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

using soundtool::Bytes;
using soundtool::PackageDesc;

// Every object made here has the same size, whatever its fill; the offsets in the damaged file
// test rely on that.
Bytes Data(uint8_t fill) { return soundtool::SoundDataObject(Bytes(32, fill)); }

// The fill is the low byte of the id, so 0x200 and 0x300 both get 0x00; tests tell such objects
// apart by id, not by content.
PackageDesc WithObjects(std::initializer_list<uint32_t> ids) {
  PackageDesc desc;
  for (uint32_t id : ids) desc.objects.emplace_back(id, Data(static_cast<uint8_t>(id)));
  return desc;
}

// The load callback receives only a handle and a result, so the record is static. It outlives a
// test, which is why SetUp clears it, and it keeps the order in which the answers came.
struct Callbacks {
  static inline std::vector<std::pair<void*, int32_t>> heard;
  static void Record(void* handle, _SND_PackageLoadResult result) { heard.emplace_back(handle, result); }
};

class PackageTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Callbacks::heard.clear();
  }
  // Writes both files of a package. The localised one defaults to a valid file without objects,
  // because a package whose .lpk is missing fails to load. Only the .lpk goes to the given
  // directory.
  void PutPackage(const std::string& name, const PackageDesc& common, const PackageDesc& localised = {},
                  const std::string& lpkDirectory = "") {
    Put(name + ".pk", soundtool::PackageFile(common));
    Put(lpkDirectory + name + ".lpk", soundtool::PackageFile(localised));
  }
  SND_PackageManager* Manager() { return SND_PackageManager::Instance(); }
  // Waits until the loading thread has performed every queued load.
  void Drain() {
    // An empty queue alone may not mean that the last callback has run, so the number of answers
    // is checked too. The loop is bounded: a lost answer ends in a failed expectation instead of
    // an endless wait.
    for (int i = 0; i < 5000 && (Manager()->GetPendingCount() != 0 || Callbacks::heard.size() < expected_); ++i) {
      SndQuor::System::Sleep(1);
    }
  }
  // Number of callbacks Drain waits for. Set it before calling Drain; at 0 only the queue is
  // watched.
  size_t expected_ = 0;
};

TEST_F(PackageTest, BothPartsLoadAndSharedObjectsCountTwice) {
  PackageDesc common = WithObjects({0x10, 0x11});
  common.streamed = {{0x90, "music.sbao", 4096, 7}};
  PutPackage("a", common, WithObjects({0x12}));
  PutPackage("b", WithObjects({0x11}));
  void* a = SND_LoadPackage("a");
  ASSERT_NE(a, kNoPackage);
  // The second request returns the same handle and raises the package's own count, so "a" needs
  // two unloads before its objects go.
  EXPECT_EQ(SND_LoadPackage("a"), a);
  void* b = SND_LoadPackage("b");
  EXPECT_NE(b, a);
  // Package "a" counts once for 0x11 despite its two requests, and "b" adds the second load.
  EXPECT_EQ(Loads(0x11), 2u);
  EXPECT_EQ(Loads(0x12), 1u);
  EXPECT_STREQ(SND_GetStreamedPackageFileName(0x90), "music.sbao");
  EXPECT_EQ(SND_GetStreamedPackageFileOffset(0x90), 4096u);
  EXPECT_EQ(SND_UnloadPackage(b), 1);
  // Package "b" gave back its load of 0x11, but "a" still holds one.
  EXPECT_TRUE(InMemory(0x11));
  EXPECT_EQ(SND_UnloadPackage(a), 1);
  // One of the two requests for "a" is still open, so nothing of it is released yet.
  EXPECT_TRUE(InMemory(0x10));
  EXPECT_EQ(SND_UnloadPackage(a), 1);
  EXPECT_FALSE(InMemory(0x10));
  EXPECT_FALSE(InMemory(0x11));
  EXPECT_EQ(SND_GetStreamedPackageFileOffset(0x90), 0u);
  // Both requests are already taken back, so a further unload is refused with 0 and changes no
  // count.
  EXPECT_EQ(SND_UnloadPackage(a), 0);
}

TEST_F(PackageTest, AStreamedIdListedTwiceCountsTwice) {
  PackageDesc one;
  one.streamed = {{0x91, "s.sbao", 10}};
  PackageDesc two;
  // The same id and file with another offset, so the offset read later shows which registration
  // was kept.
  two.streamed = {{0x91, "s.sbao", 99}};
  PutPackage("one", one);
  PutPackage("two", two);
  void* first = SND_LoadPackage("one");
  void* second = SND_LoadPackage("two");
  // Ids and files are counted separately; each package adds one to both counts.
  EXPECT_EQ(Manager()->GetStreamingRefCount(0x91), 2);
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("s.sbao"), 2);
  SND_UnloadPackage(first);
  EXPECT_EQ(Manager()->GetStreamingRefCount(0x91), 1);
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("s.sbao"), 1);
  EXPECT_EQ(SND_GetStreamedPackageFileOffset(0x91), 10u);  // the first registration stays
  SND_UnloadPackage(second);
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("s.sbao"), 0);
}

// An id registered again under another file keeps its first file and counts there; the file of another
// id that shares it is released only with the last of them (a damaged package did this and then read the
// released file's entry).
TEST_F(PackageTest, AStreamedIdListedUnderAnotherFileCountsOnItsFirstFile) {
  PackageDesc one;
  one.streamed = {{0x93, "a.sbao", 10}, {0x94, "a.sbao", 20}};
  PackageDesc two;
  two.streamed = {{0x93, "b.sbao", 30}};
  PutPackage("one", one);
  PutPackage("two", two);
  void* first = SND_LoadPackage("one");
  void* second = SND_LoadPackage("two");
  // Package "one" adds two, for 0x93 and 0x94, and "two" adds one for 0x93, which counts on a.sbao
  // although it was listed under b.sbao.
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("a.sbao"), 3);
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("b.sbao"), 0);
  SND_UnloadPackage(first);
  // Unloading "one" takes back two of the three, and the file stays for the registration of "two".
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("a.sbao"), 1);
  EXPECT_STREQ(SND_GetStreamedPackageFileName(0x93), "a.sbao");
  EXPECT_EQ(SND_GetStreamedPackageFileOffset(0x93), 10u);
  SND_UnloadPackage(second);
  EXPECT_EQ(Manager()->GetStreamedFileRefCount("a.sbao"), 0);
  EXPECT_EQ(Manager()->GetStreamingRefCount(0x93), 0);
}

// The version a package must match is the one the engine's public layer reports through the data hooks
// (here a later engine's, 35.1): a package built for 34.0 is then obsolete, one built for 35.1 loads.
TEST_F(PackageTest, PackagesMatchTheVersionThePublicLayerReports) {
  Rulo::Private::DataLoadHooks& hooks = Rulo::Private::GetDataLoadHooks();
  // The hooks are shared by the whole program, so the old function is kept and put back at the end
  // of the test.
  const auto kept = hooks.engineVersion;
  hooks.engineVersion = [](int32_t* major, int32_t* minor, int32_t* patch) {
    *major = 35;
    *minor = 1;
    *patch = 4;
  };
  // Static because the message function is a plain function pointer: the lambda assigned to it
  // cannot capture a local variable.
  static std::vector<std::string> messages;
  RuloExt::Error::fn_WriteErrorToToolConsole = [](const char* message) { messages.emplace_back(message); };
  const Bytes built = soundtool::PackageFile(WithObjects({0x30}));
  Put("old.pk", built);
  Put("old.lpk", soundtool::PackageFile({}));
  EXPECT_EQ(SND_LoadPackage("old"), kNoPackage);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages[0].find("Obsolete package file"), std::string::npos) << messages[0];
  Bytes later = built;
  // Bytes 1 to 3 of a package file hold its version numbers. Here they become 35, 1 and 0, while
  // the hook reports 35, 1 and 4.
  later[1] = 35;
  later[2] = 1;
  later[3] = 0;  // the third number is not compared
  // The localised file has a header of its own, so it gets the same two numbers.
  Bytes laterLocalised = soundtool::PackageFile({});
  laterLocalised[1] = 35;
  laterLocalised[2] = 1;
  Put("new.pk", later);
  Put("new.lpk", laterLocalised);
  EXPECT_NE(SND_LoadPackage("new"), kNoPackage);
  EXPECT_TRUE(InMemory(0x30));
  RuloExt::Error::fn_WriteErrorToToolConsole = nullptr;
  hooks.engineVersion = kept;
}

// One damaged file for each refusal of the reader; nothing of the package may stay loaded.
TEST_F(PackageTest, DamagedFilesAreRefusedWhole) {
  // The package uses every section: two objects, a streamed file and a further package. Each
  // refusal therefore has something to damage, and the later ones happen when earlier sections
  // have already been read.
  PackageDesc good = WithObjects({0x20, 0x21});
  good.streamed = {{0x92, "x.sbao", 0}};
  good.further = {"more.pk"};
  Put("more.pk", soundtool::PackageFile(WithObjects({0x22})));
  const Bytes base = soundtool::PackageFile(good);
  // End of the objects: the 64-byte header, 16 bytes of index for two objects, then the two
  // objects, which are equal in size.
  const uint32_t afterObjects = static_cast<uint32_t>(64 + 16 + good.objects[0].second.size() * 2);
  // The streamed section takes 8 bytes of header, 7 for the name "x.sbao" with its closing zero,
  // and 16 for its one record.
  const uint32_t afterStreamed = afterObjects + 8 + 7 + 16;
  // Overwrites one word, low byte first, in a copy of the good file, so each case is damaged in a
  // single place.
  auto withWord = [&](uint32_t offset, uint32_t value) {
    Bytes bytes = base;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  Bytes version = base;
  // Byte 2 is the second version number, so the file claims 34.1 instead of 34.0.
  version[2] = 1;
  Bytes badObject = base;
  badObject[64 + 16 + 32] = 0x60;  // the first object's type
  struct Case {
    const char* message;
    Bytes bytes;
  };
  // The cases follow the layout of the file from front to back. Some are cut inside a section: 40
  // bytes end within the 64-byte header. Others keep the length but carry a size or count that
  // does not fit, such as 0x7FFFFFFF in the first object's index entry.
  const Case cases[] = {
      {"Couldn't read package header.", Bytes(base.begin(), base.begin() + 40)},
      {"Obsolete package file", version},
      {"Couldn't read package header baos.", withWord(4, 0xFFFFFFF0u)},
      {"Could not load BAO from package.", withWord(64 + 4, 0x7FFFFFFFu)},
      {"Could not load BAO from package.", badObject},
      {"Could not load streamed package file header.", Bytes(base.begin(), base.begin() + afterObjects + 4)},
      {"Could not read streamed file names.", withWord(afterObjects + 4, 0x10000)},
      {"Could not read streamed file names.", withWord(afterObjects + 8 + 7 + 4, 50)},
      {"Could not load streamed package file header baos.", withWord(afterObjects, 1000)},
      {"Could not load streamed package file header.", Bytes(base.begin(), base.begin() + afterStreamed + 2)},
      {"Could not read huge objects package file names.", withWord(afterStreamed + 4, 999)},
      {"Could not read huge objects package file names.", withWord(afterStreamed, 2)},
  };
  static std::vector<std::string> messages;
  RuloExt::Error::fn_WriteErrorToToolConsole = [](const char* message) { messages.emplace_back(message); };
  for (const Case& c : cases) {
    // Cleared for each case, so messages[0] is the first report of this load and not one left from
    // the case before.
    messages.clear();
    Put("bad.pk", c.bytes);
    Put("bad.lpk", soundtool::PackageFile({}));
    EXPECT_EQ(SND_LoadPackage("bad"), kNoPackage) << c.message;
    ASSERT_FALSE(messages.empty()) << c.message;
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("bad.pk"), std::string::npos) << messages[0];
    // Objects read before the damage was met must be unloaded again, and 0x22 from the further
    // package must not be in memory either.
    for (uint32_t id : {0x20u, 0x21u, 0x22u}) EXPECT_FALSE(InMemory(id)) << c.message << " " << id;
    EXPECT_EQ(SND_GetStreamedPackageFileOffset(0x92), 0u) << c.message;
  }
  messages.clear();
  // The .lpk stays in place, so it is the common file that cannot be opened.
  std::filesystem::remove(root_ / "bad.pk");
  EXPECT_EQ(SND_LoadPackage("bad"), kNoPackage);
  EXPECT_NE(messages.at(0).find("Couldn't open file."), std::string::npos);
  RuloExt::Error::fn_WriteErrorToToolConsole = nullptr;
  // The undamaged file loads under the same name, so the refusals came from the damage and left
  // nothing behind that blocks a later load. Object 0x22 arrives through more.pk.
  Put("bad.pk", base);
  EXPECT_NE(SND_LoadPackage("bad"), kNoPackage);
  EXPECT_TRUE(InMemory(0x22));
}

TEST_F(PackageTest, AFailingSecondFurtherFileUndoesEverything) {
  PackageDesc naming = WithObjects({0x30});
  naming.further = {"first.pk", "second.pk"};
  Put("first.pk", soundtool::PackageFile(WithObjects({0x31})));
  Bytes second = soundtool::PackageFile(WithObjects({0x32}));
  // Changes the first version number to 33, so second.pk is refused after first.pk has already
  // been accepted.
  second[1] = 33;
  Put("second.pk", second);
  PutPackage("top", naming);
  EXPECT_EQ(SND_LoadPackage("top"), kNoPackage);
  // 0x30 belongs to the naming package and 0x31 to a further file that is intact; both must go
  // when the second file fails.
  for (uint32_t id : {0x30u, 0x31u, 0x32u}) EXPECT_FALSE(InMemory(id)) << id;
  // A file that names itself is a cycle: refused, never an endless load.
  PackageDesc loop;
  loop.further = {"loop.pk"};
  PutPackage("loop", loop);
  EXPECT_EQ(SND_LoadPackage("loop"), kNoPackage);
}

TEST_F(PackageTest, AMissingLocalisedFileFailsThePackage) {
  // Only the .pk is written, which is why PutPackage is not used here.
  Put("solo.pk", soundtool::PackageFile(WithObjects({0x40})));
  EXPECT_EQ(SND_LoadPackage("solo"), kNoPackage);
  EXPECT_FALSE(InMemory(0x40));
  expected_ = 1;
  void* handle = SND_LoadPackageASync("solo", Callbacks::Record);
  // A background request gets a handle even though the load will fail. The failure is known only
  // through the callback, so the handle is no proof of success.
  EXPECT_NE(handle, kNoPackage);
  Drain();
  ASSERT_EQ(Callbacks::heard.size(), 1u);
  EXPECT_EQ(Callbacks::heard[0].second, SND_PackageLoadFailed);
  EXPECT_FALSE(InMemory(0x40));
}

TEST_F(PackageTest, BackgroundRequestsShareAHandleAndHearOneThenTwo) {
  PutPackage("bg", WithObjects({0x50}));
  // Both requests must be answered, whether the second arrives before or after the first load has
  // finished.
  expected_ = 2;
  void* first = SND_LoadPackageASync("bg", Callbacks::Record);
  void* second = SND_LoadPackageASync("bg", Callbacks::Record);
  EXPECT_EQ(first, second);
  Drain();
  ASSERT_EQ(Callbacks::heard.size(), 2u);
  // The record stores results as int32_t, so the expected value is converted to give both pairs
  // the same type.
  EXPECT_EQ(Callbacks::heard[0], std::make_pair(first, int32_t{SND_PackageLoaded}));
  EXPECT_EQ(Callbacks::heard[1], std::make_pair(first, int32_t{SND_PackageAlreadyLoaded}));
  // Each background request counts like a direct load, so two unloads are owed.
  EXPECT_EQ(Manager()->GetPackageLoadCount(first), 2);
  EXPECT_TRUE(InMemory(0x50));
  // Already loaded: the answer comes at once, on the requesting thread.
  SND_LoadPackageASync("bg", Callbacks::Record);
  // No Drain is needed here, as the callback has run by the time the request returns.
  ASSERT_EQ(Callbacks::heard.size(), 3u);
  EXPECT_EQ(Callbacks::heard[2].second, SND_PackageAlreadyLoaded);
}

TEST_F(PackageTest, WithoutTheLoadingThreadBackgroundRequestsAreRefused) {
  SND_fn_vSetUseASyncLoadingThread(0);
  PutPackage("bg", WithObjects({0x51}));
  EXPECT_EQ(SND_LoadPackageASync("bg", Callbacks::Record), kNoPackage);
  // The refusal shows in the returned handle alone; a caller that waits for its callback would
  // wait forever.
  EXPECT_TRUE(Callbacks::heard.empty());
}

TEST_F(PackageTest, ShutDownWithAQueuedLoadEnds) {
  PutPackage("late", WithObjects({0x60}));
  // The paused drive holds back the first load while the second request is made, so work is still
  // open when the shut-down starts.
  dvd_testing::PauseDrive(true);
  expected_ = 0;
  SND_LoadPackageASync("late", Callbacks::Record);
  SND_LoadPackageASync("late", Callbacks::Record);
  // The drive must run again before the stop, which waits until the queued loads have been
  // performed.
  dvd_testing::PauseDrive(false);
  // The shut-down drains the loading thread before it takes the API lock, then destroys the manager.
  SND_fn_vStopPackageLoadingThread();
  SND_fn_vEnterCriticalSectionThreadSnd_();
  SND_PackageManager::Destroy();
  SND_fn_vQuitCriticalSectionThreadSnd_();
  // Drain was never called, so both answers must have come by the end of the shut-down: a request
  // is not dropped silently.
  EXPECT_EQ(Callbacks::heard.size(), 2u);
}

TEST_F(PackageTest, HandleNumbersAreNeverSharedAfterAReset) {
  PutPackage("p", WithObjects({0x70}));
  PutPackage("q", WithObjects({0x71}));
  void* p = SND_LoadPackage("p");
  SND_LoadPackage("p");
  SND_UnloadPackage(p);
  SND_UnloadPackage(p);  // p keeps its name and number: two requests, one full unload
  Manager()->ResetPackageHandleRepository();
  void* q = SND_LoadPackage("q");
  // After the reset, numbers must go on from where they were. Starting over could give "q" the
  // number that "p" still has, and one handle would then mean two packages.
  EXPECT_NE(q, p);
  EXPECT_EQ(SND_LoadPackage("p"), p);
}

TEST_F(PackageTest, NamesOfUpTo255CharactersLoadAndLongerOnesAreRefused) {
  for (size_t length : {250u, 251u}) {  // "<name>.lpk" of 254 and 255 characters
    const std::string name(length, 'n');
    // The length is part of the id, so the two packages hold different objects: 0x17A for 250
    // characters and 0x17B for 251.
    PutPackage(name, WithObjects({static_cast<uint32_t>(0x80 + length)}));
    EXPECT_NE(SND_LoadPackage(name.c_str()), kNoPackage) << length;
  }
  // 256 characters do not fit: refused, not cut to the name of another file.
  Put(std::string(253, 'n') + ".p", soundtool::PackageFile(WithObjects({0x7F})));
  Put(std::string(253, 'n') + ".l", soundtool::PackageFile({}));
  EXPECT_EQ(SND_LoadPackage(std::string(253, 'n').c_str()), kNoPackage);
  EXPECT_FALSE(InMemory(0x7F));
}

// Fixture for language changes in package mode. It starts data loading from a localised project
// with "fr" set and writes three packages, of which only "B" has a localised object.
class LanguageTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    SND_fn_vSetMasterDirectory("./");
    // Set before the project is initialised, because a localised project is refused without a
    // language.
    SND_fn_vSetCurrentLanguage("fr");
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject({.mode = "PACKAGE", .localised = 1}));
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project_));
    // Each pass writes the same common files again; only the .lpk files go to the directory of the
    // language.
    for (const char* language : {"fr", "en"}) {
      const std::string dir = std::string(language) + "/";
      // The localised object of "B" is 0x81 in "fr" and 0x91 in "en", so the ids in memory show
      // which language was read.
      const uint8_t base = language[0] == 'f' ? 0x80 : 0x90;
      PutPackage("A", WithObjects({0x100}), {}, dir);
      PutPackage("B", WithObjects({0x200}), WithObjects({static_cast<uint32_t>(base + 1)}), dir);
      PutPackage("C", WithObjects({0x300}), {}, dir);
    }
  }
  void TearDown() override {
    SND_fn_bDesInitDataLoadSnd();
    project_ = SNDObjectHandle();
    PackageTest::TearDown();
  }
  SNDObjectHandle project_;
};

TEST_F(LanguageTest, StackedPackagesReloadFromTheFirstLocalisedOne) {
  // Turns stacking on, which the next test leaves off. The order of the loads below matters: "A"
  // lies under "B", the first package with a localised object, and "C" lies above it.
  SND_fn_vSetHLPStackingViolationWarning(1);
  void* a = SND_LoadPackage("A");
  void* b = SND_LoadPackage("B");
  void* c = SND_LoadPackage("C");
  ASSERT_TRUE(InMemory(0x81));
  SND_fn_vSetCurrentLanguage("en");
  EXPECT_FALSE(InMemory(0x81));
  EXPECT_TRUE(InMemory(0x91));
  // "A" has no localised object and was loaded before "B", and its common object is still there
  // after the change.
  EXPECT_TRUE(InMemory(0x100));
  // A reload must not show in the counts: each caller still owes one unload for its one load, and
  // the old handles remain valid.
  EXPECT_EQ(Manager()->GetPackageLoadCount(a), 1);
  EXPECT_EQ(Manager()->GetPackageLoadCount(b), 1);
  EXPECT_EQ(Manager()->GetPackageLoadCount(c), 1);
  EXPECT_EQ(SND_LoadPackage("C"), c);
}

TEST_F(LanguageTest, UnstackedPackagesReloadOnlyTheirLocalisedParts) {
  SND_LoadPackage("A");
  SND_LoadPackage("B");
  SND_LoadPackage("C");
  // The address is kept for comparison after the change: the common object of "B" has to stay
  // where it is, as only its localised part is replaced.
  const void* common = Entry(0x200)->data;
  SND_fn_vSetCurrentLanguage("en");
  EXPECT_EQ(Entry(0x200)->data, common);
  EXPECT_FALSE(InMemory(0x81));
  EXPECT_TRUE(InMemory(0x91));
  // A language without the localised file is reported, not ignored.
  static int reports = 0;
  RuloExt::Error::fn_WriteErrorToToolConsole = [](const char*) { ++reports; };
  // SetUp writes files for "fr" and "en" only, so no localised file is found for "de".
  SND_fn_vSetCurrentLanguage("de");
  EXPECT_GT(reports, 0);
  RuloExt::Error::fn_WriteErrorToToolConsole = nullptr;
}

}  // namespace
}  // namespace sound_data_test

namespace sound_data_test {
namespace {

// The demo's sound data loads in both modes: project first, then its sound, whose whole dependency
// tree is in memory.
TEST_F(PackageTest, TheDemoSoundDataLoadsInBothModes) {
  for (const char* mode : {"ATOMIC", "PACKAGE"}) {
    // Each mode gets its own directory, named after it, which then becomes the master directory.
    ASSERT_TRUE(soundtool::WriteDemoSet((root_ / mode).string(), mode));
    dvd_testing::SetDiscRoot(root_.string());
    SND_fn_vSetMasterDirectory((std::string(mode) + "/").c_str());
    SNDObjectHandle project = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    ASSERT_TRUE(SND_fn_bInitDataLoadSnd(project)) << mode;
    void* package = kNoPackage;
    if (std::string(mode) == "PACKAGE") {
      package = SND_LoadPackage("sound");
      ASSERT_NE(package, kNoPackage);
    } else {
      SNDObjectHandle event;
      // In atomic mode the objects are loaded by id. The same handle receives each result in turn;
      // the earlier objects stay in memory because of their load counts.
      ASSERT_EQ(SND_LoadAtomicObject(event, soundtool::kDemoEventId, nullptr, 0, 0), Rulo::kResultOk);
      for (uint32_t id : {0x00020001u, 0x00030001u, 0x00070001u}) SND_LoadAtomicObject(event, id, nullptr, 0, 0);
    }
    // The same question is asked in both modes, so a package has to bring in the whole tree that
    // atomic loading builds.
    EXPECT_TRUE(SND_IsLoadedAtomicObject(soundtool::kDemoEventId, true, true)) << mode;
    if (package != kNoPackage) SND_UnloadPackage(package);
    SND_fn_bDesInitDataLoadSnd();
    project = SNDObjectHandle();
    // Without this unload the project of the first mode would stay in memory, and the second pass
    // would start from it instead of reading its own.
    SND_UnloadAtomicObject(Rulo::kProjectAtomicId);
  }
}

}  // namespace
}  // namespace sound_data_test
