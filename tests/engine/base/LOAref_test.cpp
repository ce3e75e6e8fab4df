// Loader references: first in, first out resolution through load callbacks, sharing by key, the flags,
// the growing ring, and load handles linked after the drain; a whole load read from a load stream.
#include "engine/base/LOAref.h"

#include <map>
#include <string>

#include "archive_fixture.h"
#include "engine/base/LOAHandle.h"

namespace {

// Stand-ins for game objects: the loader only passes their addresses on, and marks them through the
// shell's hook, which here records the mark.
struct FakeObject {
  bool marked = false;
};
FakeObject* Fake(OBJ_tdst_GameObject_* o) { return reinterpret_cast<FakeObject*>(o); }
const LOA_tdst_ShellHooks_ kMarkingHooks = {nullptr, nullptr, nullptr,
                                            [](OBJ_tdst_GameObject_* o) { Fake(o)->marked = true; }};

std::vector<uint32_t> g_Loaded;
std::vector<uintptr_t> g_Post;
std::map<uint32_t, FakeObject> g_Objects;

uintptr_t LoadObject(uint32_t key) {
  g_Loaded.push_back(key);
  return reinterpret_cast<uintptr_t>(&g_Objects[key]);
}
uintptr_t LoadNothing(uint32_t key) {
  g_Loaded.push_back(key);
  return 0;
}
void Post(uintptr_t object) { g_Post.push_back(object); }

uintptr_t g_Slots[8];
// A loader that records references to two children, and one to itself.
uintptr_t LoadTree(uint32_t key) {
  g_Loaded.push_back(key);
  if (key == 0x10) {
    _LOA_MakeFileRef(0x20, &g_Slots[0], LoadTree, LOA_C_MustExist);
    _LOA_MakeFileRef(0x21, &g_Slots[1], LoadTree, LOA_C_MustExist);
    _LOA_MakeFileRef(0x10, &g_Slots[2], LoadTree, LOA_C_MustExist);
  }
  if (key == 0x20) _LOA_MakeFileRef(0x30, &g_Slots[3], LoadTree, LOA_C_MustExist);
  return reinterpret_cast<uintptr_t>(&g_Objects[key]);
}

class LOArefTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    g_Loaded.clear();
    g_Post.clear();
    g_Objects.clear();
    LOA_g_HandleManager.Reset();
    LOA_SetShellHooks(&kMarkingHooks);
    tools::BigWriter w;
    w.AddFile(0x1, "x");
    ASSERT_NE(Open("refs.bf", w.Build()), nullptr);
  }
  void TearDown() override {
    LOA_SetShellHooks(nullptr);
    ArchiveTest::TearDown();
  }
  uintptr_t Obj(uint32_t key) { return reinterpret_cast<uintptr_t>(&g_Objects[key]); }
  static OBJ_tdst_GameObject_* AsObject(FakeObject* f) { return reinterpret_cast<OBJ_tdst_GameObject_*>(f); }
};

TEST_F(LOArefTest, TwoReferencesToOneKeyLoadItOnceAndBothGetIt) {
  uintptr_t a = 1, b = 2;
  _LOA_MakeFileRef(0x50, &a, LoadObject, LOA_C_MustExist, Post);
  _LOA_MakeFileRef(0x50, &b, LoadObject, LOA_C_MustExist, Post);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, std::vector<uint32_t>{0x50});
  EXPECT_EQ(a, Obj(0x50));
  EXPECT_EQ(b, Obj(0x50));
  EXPECT_EQ(g_Post, (std::vector<uintptr_t>{Obj(0x50), Obj(0x50)}));
  EXPECT_EQ(manager_->SearchAddressWithKey(0x50), Obj(0x50));
  EXPECT_EQ(manager_->SearchKeyFromAddress(Obj(0x50)), 0x50u);
  // A later drain shares it too, until the object is deleted from the maps.
  uintptr_t c = 0;
  _LOA_MakeFileRef(0x50, &c, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded.size(), 1u);
  manager_->DeleteAddress(Obj(0x50));
  _LOA_MakeFileRef(0x50, &c, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded.size(), 2u);
}

TEST_F(LOArefTest, TreesResolveBreadthFirstAndASelfReferenceGetsItsOwnResult) {
  uintptr_t root = 0;
  _LOA_MakeFileRef(0x10, &root, LoadTree, LOA_C_MustExist);
  _LOA_MakeFileRef(0x11, &g_Slots[4], LoadTree, LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, (std::vector<uint32_t>{0x10, 0x11, 0x20, 0x21, 0x30}));
  EXPECT_EQ(root, Obj(0x10));
  EXPECT_EQ(g_Slots[2], Obj(0x10));
  EXPECT_EQ(g_Slots[3], Obj(0x30));
}

TEST_F(LOArefTest, FlagsAndNoKeys) {
  uintptr_t d = 7;
  _LOA_MakeFileRef(0x60, &d, LoadObject, LOA_C_OnlyIfPtr);  // never loaded: 0, no callback
  LOA_Resolve();
  EXPECT_EQ(d, 0u);
  EXPECT_TRUE(g_Loaded.empty());
  _LOA_MakeFileRef(0x61, &d, LoadObject, LOA_C_NotAddPtr);  // loaded but not registered
  _LOA_MakeFileRef(0x61, nullptr, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, (std::vector<uint32_t>{0x61, 0x61}));
  EXPECT_EQ(d, Obj(0x61));
  _LOA_MakeFileRef(0x62, &d, LoadNothing, LOA_C_MustExist);  // nothing loaded: 0, not registered
  LOA_Resolve();
  EXPECT_EQ(d, 0u);
  EXPECT_EQ(manager_->SearchAddressWithKey(0x62), 0xFFFFFFFFu);
  for (uint32_t none : {0u, 0xFFFFFFFFu}) {
    d = 5;
    _LOA_MakeFileRef(none, &d, LoadObject, LOA_C_MustExist);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(LOA_ul_GetPendingCount(), 0u);
  }
}

TEST_F(LOArefTest, ABatchQueuesLikeSingleReferencesInOrder) {
  uintptr_t a = 1, none = 5, b = 2;
  const LOA_tdst_Ref_ batch[] = {{0x91, &a, LoadObject, LOA_C_MustExist, Post},
                                 {0u, &none, LoadObject, LOA_C_MustExist, nullptr},
                                 {0x90, &b, LoadObject, LOA_C_MustExist, nullptr}};
  _LOA_MakeFileRefs(batch, 3);
  EXPECT_EQ(none, 0u);  // no key: cleared, not queued
  EXPECT_EQ(LOA_ul_GetPendingCount(), 2u);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, (std::vector<uint32_t>{0x91, 0x90}));
  EXPECT_EQ(a, Obj(0x91));
  EXPECT_EQ(b, Obj(0x90));
  EXPECT_EQ(g_Post, (std::vector<uintptr_t>{Obj(0x91)}));
}

TEST_F(LOArefTest, ABatchToLoadedFilesIsFilledAtOnceAndTheRestWaitsInOrder) {
  uintptr_t a = 1;
  _LOA_MakeFileRef(0x90, &a, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  g_Loaded.clear();
  // Loaded and without a post-load callback: filled now (both slots). With one, or not yet loaded, or
  // naming nothing: as a plain batch.
  uintptr_t two[3] = {7, 7, 7}, posted = 3, fresh = 4, none = 5, again = 6;
  const LOA_tdst_Ref_ batch[] = {{0x90, two, LoadObject, LOA_C_MustExist | LOA_C_TwoSlots, nullptr},
                                 {0x90, &posted, LoadObject, LOA_C_MustExist, Post},
                                 {0x92, &fresh, LoadObject, LOA_C_MustExist, nullptr},
                                 {0u, &none, LoadObject, LOA_C_MustExist, nullptr},
                                 {0x90, &again, LoadObject, LOA_C_MustExist, nullptr}};
  _LOA_MakeFileRefsOrFill(batch, 5);
  EXPECT_EQ(two[0], Obj(0x90));
  EXPECT_EQ(two[1], Obj(0x90));
  EXPECT_EQ(two[2], 7u);
  EXPECT_EQ(again, Obj(0x90));
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(LOA_ul_GetPendingCount(), 2u);
  EXPECT_EQ(LOA_ul_GetCurrentKey(), 0x90u);  // the post-load one first, as recorded
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, std::vector<uint32_t>{0x92});
  EXPECT_EQ(posted, Obj(0x90));
  EXPECT_EQ(fresh, Obj(0x92));
  EXPECT_EQ(g_Post, std::vector<uintptr_t>{Obj(0x90)});
}

// A reader's message about what it reads names the file being loaded, and nothing once none is.
TEST_F(LOArefTest, WhileAFileLoadsItsReadersMessagesNameIt) {
  static std::string said;
  uintptr_t slot = 0;
  _LOA_MakeFileRef(
      0x9A, &slot,
      [](uint32_t key) {
        said = LOA_st_CurrentFileText().sz;
        return LoadObject(key);
      },
      LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(said, " in file 0000009A");
  EXPECT_STREQ(LOA_st_CurrentFileText().sz, "");
}

TEST_F(LOArefTest, WithoutAnEnabledArchiveReferencesAreDroppedUntouched) {
  manager_->Shutdown();
  uintptr_t d = 9;
  _LOA_MakeFileRef(0x70, &d, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  EXPECT_EQ(d, 9u);
  EXPECT_TRUE(g_Loaded.empty());
  EXPECT_EQ(LOA_ul_GetPendingCount(), 0u);
}

TEST_F(LOArefTest, ATwoSlotReferenceFillsBothSlotsWithOneLoad) {
  // Loaded, already registered, and a null key: each fills (or clears) both slots and nothing past them.
  uintptr_t first[3] = {7, 7, 7}, again[3] = {7, 7, 7}, none[3] = {7, 7, 7}, single[2] = {7, 7};
  _LOA_MakeFileRef(0x90, first, LoadObject, LOA_C_MustExist | LOA_C_TwoSlots, Post);
  _LOA_MakeFileRef(0x90, again, LoadObject, LOA_C_MustExist | LOA_C_TwoSlots);
  const LOA_tdst_Ref_ batch[] = {{0, none, LoadObject, LOA_C_MustExist | LOA_C_TwoSlots, nullptr},
                                 {0x91, single, LoadObject, LOA_C_MustExist, nullptr}};
  _LOA_MakeFileRefs(batch, 2);
  LOA_Resolve();
  EXPECT_EQ(g_Loaded, (std::vector<uint32_t>{0x90, 0x91}));
  EXPECT_EQ(g_Post, (std::vector<uintptr_t>{Obj(0x90)}));
  for (uintptr_t* s : {first, again}) {
    EXPECT_EQ(s[0], Obj(0x90));
    EXPECT_EQ(s[1], Obj(0x90));
    EXPECT_EQ(s[2], 7u);
  }
  EXPECT_EQ(none[0], 0u);
  EXPECT_EQ(none[1], 0u);
  EXPECT_EQ(none[2], 7u);
  EXPECT_EQ(single[0], Obj(0x91));
  EXPECT_EQ(single[1], 7u);
}

TEST_F(LOArefTest, ChangeRefMovesOnlyTheFirstPendingDestination) {
  uintptr_t a = 0, b = 0, moved = 0;
  _LOA_MakeFileRef(0x80, &a, LoadObject, LOA_C_MustExist);
  _LOA_MakeFileRef(0x81, &a, LoadObject, LOA_C_MustExist);
  LOA_ChangeRef(&a, &moved);
  LOA_Resolve();
  EXPECT_EQ(moved, Obj(0x80));
  EXPECT_EQ(a, Obj(0x81));
  EXPECT_EQ(b, 0u);
}

TEST_F(LOArefTest, TheRingGrowsPastItsFirstSizeInOrder) {
  // One by one, then in batches that cross the ring's size; a batch's null keys clear their slots.
  std::vector<uintptr_t> slots(25000, 1);
  for (uint32_t i = 0; i < 12000; ++i) _LOA_MakeFileRef(0x1000 + i, &slots[i], LoadNothing, LOA_C_MustExist);
  std::vector<LOA_tdst_Ref_> batch;
  for (uint32_t i = 12000; i < slots.size(); ++i) {
    batch.push_back({i % 100 == 0 ? 0u : 0x1000 + i, &slots[i], LoadNothing, LOA_C_MustExist, nullptr});
    if (batch.size() == 9000 || i + 1 == slots.size()) {
      _LOA_MakeFileRefs(batch.data(), static_cast<uint32_t>(batch.size()));
      batch.clear();
    }
  }
  EXPECT_EQ(LOA_ul_GetPendingCount(), 25000u - 130u);
  LOA_Resolve();
  ASSERT_EQ(g_Loaded.size(), 25000u - 130u);
  uint32_t n = 0;
  for (uint32_t i = 0; i < slots.size(); ++i) {
    if (i >= 12000 && i % 100 == 0) {
      ASSERT_EQ(slots[i], 0u);
      continue;
    }
    ASSERT_EQ(g_Loaded[n++], 0x1000 + i);
  }
}

// The shell's services run at their points once the shell has filled the table: the console-request
// check after each load callback, the loader's yield after each resolved reference in speed mode only.
TEST_F(LOArefTest, ShellServicesRunAtTheirPointsThroughTheHooks) {
  static int resets, yields;
  static const LOA_tdst_ShellHooks_ kCounting = {nullptr, [] { ++resets; }, [] { ++yields; }, nullptr};
  struct Case {
    uint32_t speedMode;
    const LOA_tdst_ShellHooks_* hooks;
    int resets, yields;
  };
  for (const Case& c : {Case{1, &kCounting, 2, 3}, Case{0, &kCounting, 2, 0}, Case{1, nullptr, 0, 0}}) {
    resets = yields = 0;
    LOA_gb_SpeedMode = c.speedMode;
    LOA_SetShellHooks(c.hooks);
    uintptr_t a = 0, b = 0, n = 0;
    _LOA_MakeFileRef(0x60 + c.speedMode, &a, LoadObject, LOA_C_MustExist);
    _LOA_MakeFileRef(0x60 + c.speedMode, &b, LoadObject, LOA_C_MustExist);
    _LOA_MakeFileRef(0x70 + c.speedMode, &n, LoadNothing, LOA_C_MustExist);
    LOA_Resolve();
    EXPECT_EQ(a, b);
    EXPECT_EQ(resets, c.resets) << c.speedMode;
    EXPECT_EQ(yields, c.yields) << c.speedMode;
  }
}

TEST_F(LOArefTest, HandlesLinkAfterTheLoadAndAgainAfterAReload) {
  LOA_Handle h = LOA_g_HandleManager.GetHandleForKey(0x90, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleForKey(0x90, 0), h);
  OBJ_tdst_GameObject_* o = reinterpret_cast<OBJ_tdst_GameObject_*>(1);
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(o, nullptr);
  _LOA_MakeFileRef(0x90, nullptr, LoadObject, LOA_C_MustExist);
  LOA_Resolve();
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(o, AsObject(&g_Objects[0x90]));
  EXPECT_TRUE(g_Objects[0x90].marked);
  // The object goes and a new one is loaded under the key: the handle follows.
  LOA_g_HandleManager.BaseObjectFree(o);
  manager_->DeleteAddress(Obj(0x90));
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(h), 0x90u);
  static FakeObject second{};
  manager_->AddAddressWithKey(0x90, reinterpret_cast<uintptr_t>(&second));
  LOA_g_HandleManager.LinkHandles();
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  EXPECT_EQ(o, AsObject(&second));
  EXPECT_TRUE(second.marked);
  // Two references: one release keeps it, the second frees it.
  LOA_g_HandleManager.ReleaseHandle(h);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 1);
  LOA_g_HandleManager.ReleaseHandle(h);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0);
  EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleForKey(0xFFFFFFFFu, 0), nullptr);
}

TEST_F(LOArefTest, HandleTableHoldsThreeHundredEightyFour) {
  std::vector<LOA_Handle> handles;
  for (uint32_t k = 0; k < 384; ++k) handles.push_back(LOA_g_HandleManager.GetHandleForKey(0x100 + k, 0));
  EXPECT_NE(handles.back(), nullptr);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleForKey(0x999, 0), nullptr);
  LOA_g_HandleManager.ReleaseHandle(handles[10]);
  LOA_g_HandleManager.ReleaseHandle(handles[383]);
  EXPECT_EQ(LOA_g_HandleManager.GetLastUsedIndex(), 382);
  LOA_g_HandleManager.ReleaseHandle(handles[382]);
  EXPECT_EQ(LOA_g_HandleManager.GetLastUsedIndex(), 381);  // one step only, past free entries below
  EXPECT_EQ(LOA_g_HandleManager.GetHandleForKey(0x999, 0), handles[10]);  // the free entry is reused
  static FakeObject obj{};
  LOA_Handle p = LOA_g_HandleManager.GetHandleForPtr(AsObject(&obj), 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(obj.marked);
  EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(p), 0xFFFFFFFFu);
  EXPECT_EQ(LOA_g_HandleManager.GetHandleForPtr(AsObject(&obj), 0), p);
}

// A whole load in speed mode: the stream holds the files in the order the references resolve.
std::map<uint32_t, std::string> g_Read;
uintptr_t ReadFromArchive(uint32_t key) {
  uint32_t len = 0;
  char* p = BFManager::GetInstance()->GetDefaultBF()->ReadFileTmp(key, &len, true, false);
  if (p == nullptr) return 0;
  g_Read[key] = std::string(p, len);
  if (key == 0xA0) {
    char* cur = p;
    uint32_t child = _LOA_ReadULong(&cur, p + len);
    _LOA_MakeFileRef(child, nullptr, ReadFromArchive, LOA_C_MustExist);
  }
  return reinterpret_cast<uintptr_t>(&g_Objects[key]);
}

TEST_F(LOArefTest, SpeedModeLoadReadsTheStreamInResolutionOrder) {
  tools::LoadStreamWriter s;
  s.AddFile(0xA0, std::string("\xA1\0\0\0root", 8));
  s.AddFile(0xA1, "child");
  tools::BigWriter w;
  w.AddLoadStream(0xA0, s.Build());
  w.AddFile(0xA1, "child outside the stream");
  manager_->Shutdown();
  ASSERT_NE(Open("load.bf", w.Build()), nullptr);
  g_Read.clear();
  manager_->BeginSpeedMode(0xA0);
  _LOA_MakeFileRef(0xA0, nullptr, ReadFromArchive, LOA_C_MustExist);
  LOA_Resolve();
  manager_->EndSpeedMode();
  EXPECT_EQ(g_Read[0xA1], "child");
  EXPECT_EQ(g_Read[0xA0].size(), 8u);
  // The same load without speed mode reads each file at its place.
  manager_->DeleteAddress(Obj(0xA0));
  manager_->DeleteAddress(Obj(0xA1));
  LOA_gb_SpeedMode = 0;
  manager_->BeginSpeedMode(0xA0);
  _LOA_MakeFileRef(0xA1, nullptr, ReadFromArchive, LOA_C_MustExist);
  LOA_Resolve();
  manager_->EndSpeedMode();
  EXPECT_EQ(g_Read[0xA1], "child outside the stream");
}

}  // namespace
