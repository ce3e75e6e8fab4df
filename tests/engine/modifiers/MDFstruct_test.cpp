/*
 * Builds modifier chains from written bytes or by hand and checks how they are loaded, linked,
 * copied, searched, reset and run. A probe kind put into the factory's table counts its activity
 * changes and appends a letter to a shared log whenever a driver applies or unapplies it, so a
 * test can compare the log with the calls it expects. The fixture must install the probe's creator
 * and log before a probe is made or run, and puts the old creator back afterwards. An object owns
 * the modifiers still in its chain; one taken out of it has to be destroyed by the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/modifiers/MDFmodifier_Pendula.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

using tools::MdfChain;
using tools::MdfRecord;

// A kind that counts what the chain and the drivers do to it, put in place of a kind whose module is
// not built (type 13) for the tests, as a module plugs in its kinds. Its payload is one word.
constexpr uint32_t kProbe = 13;
struct Probe : MDF_Modifier {
  // The source is ignored, so a duplicated probe starts with word 0 and fresh counters; whatever
  // flags it shows were set by the duplication code.
  Probe(OBJ_tdst_GameObject_* owner, MDF_Modifier*) : MDF_Modifier(owner) {}
  void OnActivate() override { ++activated; }
  void OnDeactivate() override { ++deactivated; }
  void Apply(GEO_tdst_Object_*) override { log->push_back('A'); }
  void Unapply(GEO_tdst_Object_*) override { log->push_back('U'); }
  // Returns the bytes taken, by which the chain loader finds the next record, or the failure value
  // when fewer than four are left. The copy through memcpy allows a cursor that is not aligned to
  // a word.
  uint32_t Load(char* cursor, const char* end) override {
    if (end - cursor < 4) return MDF_Cul_LoadFailed;
    __builtin_memcpy(&word, cursor, 4);
    return 4;
  }
  void Reinit() override { ++reinits; }
  // The word is used as an index without a check, so a test that asks for textures must load words
  // smaller than its array.
  void GetUsedTextures(char* used) override { used[word] = 1; }
  int activated = 0, deactivated = 0, reinits = 0;
  uint32_t word = 0;
  // Static because the creator is a plain function pointer and has no way to hand the fixture's
  // log to a new probe. It is null outside a fixture, and Apply and Unapply write through it
  // unchecked.
  static std::string* log;
};
std::string* Probe::log = nullptr;

// The word's four bytes as they lie in memory, in the machine's own byte order, which is also how
// the probe reads them back.
std::string Word(uint32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); }
std::string PendulaV0() { return Word(0); }

struct Object : modifier_test::ExtendedObject {
  // Frees what is still linked, going by the chain pointer alone, so it works even after a test
  // has cleared the identity flags.
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  std::vector<MDF_Modifier*> Chain() const {
    std::vector<MDF_Modifier*> v;
    for (MDF_Modifier* p = x.pst_Modifiers; p != nullptr; p = p->pst_Next) v.push_back(p);
    return v;
  }
  // The bytes are copied into a member because the loader takes a writable pointer. With follow
  // left at 1 the records are read up to the end word; 0 reads a single one.
  uint32_t Load(const std::string& bytes, int32_t follow = 1) {
    buffer = bytes;
    return MDF_ul_Modifier_Load(&x.pst_Modifiers, buffer.data(), buffer.data() + buffer.size(), follow, &o);
  }
  std::string buffer;
};

class ModifierChain : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    // The kind table is shared by the whole program, so the creator found here is kept for
    // TearDown to restore.
    saved_ = MDF_pst_GetKind(kProbe)->pfnp_Create;
    MDF_b_SetKindCreator(kProbe, [](OBJ_tdst_GameObject_* owner, MDF_Modifier* source) -> MDF_Modifier* {
      return new Probe(owner, source);
    });
    Probe::log = &log_;
  }
  void TearDown() override {
    MDF_b_SetKindCreator(kProbe, saved_);
    Probe::log = nullptr;
  }
  MDF_tdpfnp_Create saved_ = nullptr;
  std::string log_;
};

// Gives null for a null modifier or another kind, so a wrong chain is caught before the cast.
Probe* AsProbe(MDF_Modifier* m) {
  return m != nullptr && m->ul_Type == kProbe ? static_cast<Probe*>(m) : nullptr;
}

TEST_F(ModifierChain, TheFactoryMakesTheFortyKindsAndNothingElse) {
  EXPECT_EQ(MDF_ul_KindCount(), 40u);
  int kinds = 0;
  for (uint32_t id = 0; id <= 200; ++id) {
    const MDF_tdst_Kind_* k = MDF_pst_GetKind(id);
    // Created before the row is looked at, so that ids without a row go through the factory too
    // and must be refused there.
    MDF_Modifier* m = MDF_pst_Modifier_Create(nullptr, id, nullptr);
    if (k == nullptr) {
      EXPECT_EQ(m, nullptr) << id;
      continue;
    }
    ++kinds;
    // The Flash and video kinds come with the interface module, which fills their rows at its init.
    if (k->pfnp_Create == nullptr) {
      EXPECT_TRUE(id == 65 || id == 66) << id;
      continue;
    }
    ASSERT_NE(m, nullptr) << id;
    EXPECT_EQ(m->ul_Type, id);
    EXPECT_EQ(m->ul_PlatformMask, 31u);
    EXPECT_EQ(m->pst_Next, nullptr);
    MDF_Modifier_Destroy(m);
  }
  EXPECT_EQ(kinds, 40);
  MDF_Modifier_Destroy(nullptr);
}

// Record 2 exists for another platform (mask 0x17, bit 3 clear): it is read whole and dropped, and the
// record after it links to the first.
TEST_F(ModifierChain, ARecordForAnotherPlatformIsReadAndDroppedAndTheNextLinksToTheLastKept) {
  Object obj;
  const std::string bytes = MdfChain({
      {kProbe, 0, 8, Word(3)},
      {kProbe, tools::kMdfHasPlatformMask, 0x17, Word(4)},
      {MDF_Cul_Type_Pendula, tools::kMdfHasPlatformMask, 0x8, PendulaV0()},
  });
  EXPECT_EQ(obj.Load(bytes), bytes.size() - 4) << "the end word is the object loader's";
  const std::vector<MDF_Modifier*> chain = obj.Chain();
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(AsProbe(chain[0])->word, 3u);
  EXPECT_EQ(chain[1]->ul_Type, MDF_Cul_Type_Pendula);
  EXPECT_EQ(chain[0]->pst_Prev, nullptr);
  EXPECT_EQ(chain[1]->pst_Prev, chain[0]);
  // The mask of the file is kept on the modifier: 8 is the one bit this platform needs, and it
  // replaces the 31 that a new modifier starts with.
  EXPECT_EQ(chain[1]->ul_PlatformMask, 8u);
  EXPECT_EQ(chain[0]->pst_GO, &obj.o);
}

TEST_F(ModifierChain, OnlyThePlatformAndStartsInactiveBitsOfTheFileAreTaken) {
  // The second word is full of bits the loader must drop. The last sets everything except the mask
  // bit, which would announce a mask word after the header, and still only the inactive state
  // comes through. That state also calls OnDeactivate once, during the load.
  struct Case {
    uint32_t word;
    uint32_t flags;
    int deactivated;
  } cases[] = {
      {0, 0, 0},
      {0x9F00FFFF, 0, 0},
      {tools::kMdfStartsInactive, MDF_C_Modifier_StartsInactive | MDF_C_Modifier_Inactive, 1},
      {0xFFFFFFFF & ~tools::kMdfHasPlatformMask, MDF_C_Modifier_StartsInactive | MDF_C_Modifier_Inactive, 1},
  };
  for (const Case& c : cases) {
    Object obj;
    obj.Load(MdfChain({{kProbe, c.word, 8, Word(0)}}));
    Probe* p = AsProbe(obj.x.pst_Modifiers);
    ASSERT_NE(p, nullptr) << std::hex << c.word;
    EXPECT_EQ(p->ul_Flags, c.flags) << std::hex << c.word;
    EXPECT_EQ(p->deactivated, c.deactivated);
    EXPECT_EQ(p->activated, 0);
  }
}

TEST_F(ModifierChain, ReinitGoesBackToTheStartingActivityAndUnpauses) {
  Object obj;
  obj.Load(MdfChain({{kProbe, tools::kMdfStartsInactive, 8, Word(0)}, {kProbe, 0, 8, Word(0)}}));
  Probe* a = AsProbe(obj.Chain()[0]);
  Probe* b = AsProbe(obj.Chain()[1]);
  // The counters can be followed from here. The first probe was deactivated once by its load, is
  // activated now and is deactivated again by the reset: one activation, two deactivations. The
  // second is deactivated on the next line and activated by the reset.
  a->SetFlagsOff(MDF_C_Modifier_Inactive);  // a script activates it
  b->SetFlagsOn(MDF_C_Modifier_Inactive);
  MDF_Pause(&obj.o, 0);
  EXPECT_NE(a->ul_Flags & MDF_C_Modifier_Paused, 0u);
  MDF_Reinit(&obj.o);
  EXPECT_NE(a->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_EQ(b->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_EQ(a->ul_Flags & MDF_C_Modifier_Paused, 0u);
  EXPECT_EQ(a->activated, 1);
  EXPECT_EQ(a->deactivated, 2);
  EXPECT_EQ(b->activated, 1);
  EXPECT_EQ(a->reinits, 1);
  EXPECT_EQ(b->reinits, 1);
  MDF_Pause(&obj.o, 0);
  MDF_UnPause(&obj.o, 0);
  EXPECT_EQ(b->ul_Flags & MDF_C_Modifier_Paused, 0u);
  // Without the extended-part flag nothing is touched.
  obj.o.ul_IdentityFlags = 0;
  MDF_Reinit(&obj.o);
  EXPECT_EQ(b->reinits, 1);
}

// A record that cannot be read cuts the chain there: what came before stays, the rest is not read as
// records, and nothing is left behind (the sanitiser checks the modifier that could not be read).
TEST_F(ModifierChain, ARecordThatCannotBeReadCutsTheChainAndKeepsWhatCameBefore) {
  const MdfRecord good{kProbe, 0, 8, Word(1)};
  // The good record placed after a bad one must not appear, which is why those cases keep 1 and
  // not 2: once a payload's length is unknown, the start of the next record is unknown too. An
  // empty buffer also counts as a cut, since not even the end word is there.
  struct Case {
    const char* what;
    std::string bytes;
    size_t kept;
  } cases[] = {
      {"an id that is not a kind", MdfChain({good, {10, 0, 8, Word(0)}, good}), 1},
      {"an id above the table", MdfChain({good, {100, 0, 8, ""}}), 1},
      {"a kind whose payload is not read yet", MdfChain({good, {1, 0, 8, Word(0)}, good}), 1},
      {"a payload cut short", MdfChain({good, {MDF_Cul_Type_Pendula, 0, 8, Word(1) + Word(7) + Word(0)}}), 1},
      {"a platform mask cut short", MdfChain({good}, false) + Word(kProbe) + Word(tools::kMdfHasPlatformMask),
       1},
      {"a record header cut short", MdfChain({good}, false) + Word(kProbe), 1},
      {"the first record", MdfChain({{77, 0, 8, ""}, good}), 0},
      {"an empty buffer", std::string(), 0},
  };
  for (const Case& c : cases) {
    Object obj;
    EXPECT_EQ(obj.Load(c.bytes), MDF_Cul_ChainCut) << c.what;
    EXPECT_EQ(obj.Chain().size(), c.kept) << c.what;
  }
}

TEST_F(ModifierChain, WithoutFollowOneRecordIsRead) {
  Object obj;
  const std::string bytes = MdfChain({{kProbe, 0, 8, Word(5)}, {kProbe, 0, 8, Word(6)}});
  // 12 bytes are the type word, the flag word and the probe's one payload word; the second record
  // stays unread.
  EXPECT_EQ(obj.Load(bytes, 0), 12u);
  ASSERT_EQ(obj.Chain().size(), 1u);
  EXPECT_EQ(AsProbe(obj.Chain()[0])->word, 5u);
}

TEST_F(ModifierChain, LookupByTypeFindsTheFirstOnlyForTheKindsLookedUpSo) {
  Object obj;
  MDF_Modifier* audio = MDF_pst_Modifier_Create(&obj.o, 15, nullptr);
  MDF_Modifier* wind = MDF_pst_Modifier_Create(&obj.o, 27, nullptr);
  MDF_Modifier_AddToGameObject(&obj.o, audio);
  // The beam indices are out of chain order, so a search by beam index and one by position give
  // different answers.
  const uint32_t index[3] = {0, 4, 2};
  std::vector<MDF_BeamGen*> own;
  for (int i = 0; i < 3; ++i) {
    auto* b = static_cast<MDF_BeamGen*>(MDF_pst_Modifier_Create(&obj.o, MDF_Cul_Type_BeamGen, nullptr));
    b->ul_BeamIndex = index[i];
    own.push_back(b);
    MDF_Modifier_AddToGameObject(&obj.o, b);
  }
  MDF_Modifier_AddToGameObject(&obj.o, wind);
  // With byIndex 1 the index is a position among the modifiers of that type: 1 gives own[1]. With
  // 0 a beam is matched by its own index, so 4 gives own[1] and 7 gives nothing. Type 27 ignores
  // the index then, and type 15 is found only by position.
  struct Case {
    uint32_t type;
    int32_t byIndex, index;
    MDF_Modifier* found;
  } cases[] = {
      {15, 0, 0, nullptr}, {15, 1, 0, audio},   {15, 1, 1, nullptr}, {23, 0, 2, own[2]},
      {23, 0, 4, own[1]},  {23, 1, 2, own[2]},  {23, 0, 7, nullptr}, {27, 0, 0, wind},
      {27, 0, 5, wind},    {42, 0, 0, nullptr}, {23, 1, 1, own[1]},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MDF_pst_GetByType(&obj.o, c.type, c.byIndex, c.index), c.found)
        << c.type << " " << c.byIndex << " " << c.index;
  EXPECT_EQ(MDF_b_IsUsingModifier(&obj.o, 27), 1);
  EXPECT_EQ(MDF_b_IsUsingModifier(&obj.o, 42), 0);
  EXPECT_EQ(MDF_b_IsUsingModifier(&obj.o, 0), 0);
  EXPECT_EQ(MDF_b_IsUsingModifier(nullptr, 27), 0);
  // The chain is still attached, but without the extended flag the lookup must not look into it.
  obj.o.ul_IdentityFlags = 0;
  EXPECT_EQ(MDF_pst_GetByType(&obj.o, 15, 1, 0), nullptr);
  obj.o.ul_IdentityFlags = OBJ_IdFlag_Extended;
}

TEST_F(ModifierChain, RemovingTheMiddleOfThreeLinksTheOthersBothWays) {
  Object obj;
  MDF_Modifier* m[3];
  for (MDF_Modifier*& p : m) {
    // Made without an owner; adding it to the object is what sets pst_GO.
    p = MDF_pst_Modifier_Create(nullptr, kProbe, nullptr);
    MDF_Modifier_AddToGameObject(&obj.o, p);
  }
  EXPECT_EQ(m[2]->pst_Prev, m[1]);
  EXPECT_EQ(m[0]->pst_GO, &obj.o);
  MDF_Modifier_DelInGameObject(&obj.o, m[1]);
  EXPECT_EQ(m[0]->pst_Next, m[2]);
  EXPECT_EQ(m[2]->pst_Prev, m[0]);
  MDF_Modifier_DelInGameObject(&obj.o, m[1]);  // not in the chain any more: nothing happens
  MDF_Modifier_DelInGameObject(&obj.o, m[0]);
  EXPECT_EQ(obj.x.pst_Modifiers, m[2]);
  EXPECT_EQ(m[2]->pst_Prev, nullptr);
  // The two removed modifiers belong to the test now. The third is still linked and goes with the
  // object.
  MDF_Modifier_Destroy(m[0]);
  MDF_Modifier_Destroy(m[1]);
}

TEST_F(ModifierChain, DuplicationReplacesTheTargetsChainWithCopiesOfTheSource) {
  Object source, target;
  tools::MdfPendulaDesc p;
  p.axes = MDF_Cul_Pendula_Y;
  p.axis[1] = {0.5f, 0, 0, 2.0f};
  source.Load(MdfChain({{MDF_Cul_Type_Pendula, tools::kMdfHasPlatformMask, 0xF, tools::MdfPendulaPayload(p)},
                        {kProbe, tools::kMdfStartsInactive, 8, Word(1)}}));
  // A source modifier of a kind the factory refuses is skipped.
  auto* stray = new MDF_Modifier(&source.o);
  // Type 10 has no row in the kind table, so the factory cannot make a copy of it. Once added, the
  // stray is owned by the source's chain.
  stray->ul_Type = 10;
  MDF_Modifier_AddToGameObject(&source.o, stray);
  target.Load(MdfChain({{kProbe, 0, 8, Word(2)}}));

  MDF_Modifier_DuplicateList(&target.o, source.x.pst_Modifiers);
  const std::vector<MDF_Modifier*> copy = target.Chain();
  // The stray is left out and the target's own probe is gone, leaving the copies of the pendula
  // and the probe.
  ASSERT_EQ(copy.size(), 2u);
  auto* pendula = static_cast<MDF_Pendula*>(copy[0]);
  ASSERT_EQ(pendula->ul_Type, MDF_Cul_Type_Pendula);
  EXPECT_EQ(pendula->ul_AxisFlags, MDF_Cul_Pendula_Y);
  EXPECT_EQ(pendula->ast_Rope[1].f_Amplitude, 0.5f);
  EXPECT_EQ(pendula->ast_Axis[1].f_Frequency, 2.0f);
  // The platform mask is not carried over: the source was loaded with 0xF, and the copy has the 31
  // of a new modifier. The flags, in contrast, are copied.
  EXPECT_EQ(pendula->ul_PlatformMask, 31u);
  EXPECT_EQ(pendula->ul_Flags, source.x.pst_Modifiers->ul_Flags);
  EXPECT_EQ(pendula->pst_GO, &target.o);
  EXPECT_NE(copy[1]->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_EQ(copy[1]->pst_Prev, copy[0]);

  // A null target is accepted and changes nothing, while a null source empties the target's chain.
  MDF_Modifier_DuplicateList(nullptr, source.x.pst_Modifiers);
  MDF_Modifier_DuplicateList(&target.o, nullptr);
  EXPECT_EQ(target.x.pst_Modifiers, nullptr);
}

TEST_F(ModifierChain, AShapeChangeKeepsTheTargetsCharacterEffectsWhenTheSourceHasOne) {
  // Types 47 and 63 are the character effects. When both sides have one, the target's stays in
  // front and the source's is not copied: {47, probe} onto {63, probe} gives {63, probe}. A source
  // without one drops the target's, and a target without one receives the source's.
  struct Case {
    std::vector<uint32_t> source, target, result;
  } cases[] = {
      {{47, kProbe}, {63, kProbe}, {63, kProbe}},
      {{kProbe, 63}, {47}, {47, kProbe}},
      {{kProbe}, {47, kProbe}, {kProbe}},
      {{47}, {kProbe}, {47}},
  };
  for (const Case& c : cases) {
    Object source, target;
    for (uint32_t t : c.source)
      MDF_Modifier_AddToGameObject(&source.o, MDF_pst_Modifier_Create(nullptr, t, nullptr));
    for (uint32_t t : c.target)
      MDF_Modifier_AddToGameObject(&target.o, MDF_pst_Modifier_Create(nullptr, t, nullptr));
    MDF_Modifier_DuplicateListForChangeShape(&target.o, source.x.pst_Modifiers);
    std::vector<uint32_t> types;
    for (MDF_Modifier* m : target.Chain()) types.push_back(m->ul_Type);
    EXPECT_EQ(types, c.result);
  }
}

// Which driver runs a modifier, by its flag word.
TEST_F(ModifierChain, EachDriverRunsTheModifiersItsFlagsSelect) {
  // Each string is the log of one driver pair: A for Apply, U for Unapply, empty when the modifier
  // is passed over. A modifier with both the object and the engine-call flag runs in both passes,
  // and a paused one is still applied per geometry.
  struct Case {
    uint32_t flags;
    const char* perGeometry;  // MDF_ApplyAll, MDF_UnApplyAll
    const char* perObject;    // MDF_ApplyAllGao(0x1000000), MDF_UnApplyAllGao
    const char* gen;          // MDF_ApplyGen, MDF_UnApplyGen
    const char* engineCall;   // MDF_ApplyAllGao(0x8000000)
  } cases[] = {
      {0, "AU", "", "", ""},
      {MDF_C_Modifier_ObjectPass, "", "AU", "", ""},
      {MDF_C_Modifier_ObjectPass | MDF_C_Modifier_Inactive, "", "", "", ""},
      {MDF_C_Modifier_ApplyGen, "", "", "AU", ""},
      {MDF_C_Modifier_ApplyGen | MDF_C_Modifier_Inactive, "", "", "", ""},
      {MDF_C_Modifier_ApplyInEngineCall, "", "", "", "A"},
      {MDF_C_Modifier_ObjectPass | MDF_C_Modifier_ApplyInEngineCall, "", "AU", "", "A"},
      {MDF_C_Modifier_Paused, "AU", "", "", ""},
  };
  for (const Case& c : cases) {
    Object obj;
    MDF_Modifier* m = MDF_pst_Modifier_Create(nullptr, kProbe, nullptr);
    // Written straight into the field, so no activation callback runs and the drivers see exactly
    // this word.
    m->ul_Flags = c.flags;
    MDF_Modifier_AddToGameObject(&obj.o, m);
    // Clears the log before each driver pair, so a letter can only come from the calls inside f.
    auto run = [&](auto&& f) {
      log_.clear();
      f();
      return log_;
    };
    EXPECT_EQ(run([&] { MDF_ApplyAll(&obj.o, 0), MDF_UnApplyAll(&obj.o, 0); }), c.perGeometry)
        << std::hex << c.flags;
    EXPECT_EQ(run([&] { MDF_ApplyAllGao(&obj.o, MDF_C_Modifier_ObjectPass), MDF_UnApplyAllGao(&obj.o); }),
              c.perObject)
        << std::hex << c.flags;
    EXPECT_EQ(run([&] { MDF_ApplyGen(&obj.o), MDF_UnApplyGen(&obj.o); }), c.gen) << std::hex << c.flags;
    EXPECT_EQ(run([&] { MDF_ApplyAllGao(&obj.o, MDF_C_Modifier_ApplyInEngineCall); }), c.engineCall)
        << std::hex << c.flags;
  }
}

TEST_F(ModifierChain, TheBonePassSkipsTheExcludedTypeAndTheWorldDriversFollowTheControlFlags) {
  Object obj;
  MDF_Modifier* probe = MDF_pst_Modifier_Create(nullptr, kProbe, nullptr);
  // 0x9000000 below is the object pass and the engine call together. The probe matches both bits
  // and must still be applied only once.
  probe->ul_Flags = MDF_C_Modifier_ObjectPass | MDF_C_Modifier_ApplyGen | MDF_C_Modifier_ApplyInEngineCall;
  MDF_Modifier_AddToGameObject(&obj.o, probe);
  MDF_ApplyAllGaoExceptModType(&obj.o, 0x9000000, 3);
  MDF_UnApplyAllGaoExceptModType(&obj.o, 3);
  EXPECT_EQ(log_, "AU");
  log_.clear();
  // Now the excluded type is the probe's own, and neither direction may touch it.
  MDF_ApplyAllGaoExceptModType(&obj.o, 0x9000000, kProbe);
  MDF_UnApplyAllGaoExceptModType(&obj.o, kProbe);
  EXPECT_EQ(log_, "");

  TAB_tdst_PFtable_ table{};
  TAB_PFtable_Init(&table, 4, 0.5f);
  TAB_PFtable_AddElemWithDataAndResize(&table, &obj.o, 0);
  // The general apply needs control bit 0x40000, while the unapply runs in all four cases, hence
  // the lone U. The engine call is held back by bit 4 or by 0x200000: 0x40004 gives AU but no
  // engine call.
  struct Case {
    uint32_t control;
    const char* gen;
    const char* engineCall;
  } cases[] = {{0, "U", "A"}, {0x40000, "AU", "A"}, {0x40004, "AU", ""}, {0x200000, "U", ""}};
  WOR_tdst_World_* world = new WOR_tdst_World_{};
  // A plain struct copy, so the world and the local table share the same element storage.
  world->st_EOT.st_ModifierEngineCall = table;
  for (const Case& c : cases) {
    obj.o.ul_StatusAndControlFlags = c.control;
    log_.clear();
    MDF_MainApplyGen(&table);
    MDF_MainUnApplyGen(&table);
    EXPECT_EQ(log_, c.gen) << std::hex << c.control;
    log_.clear();
    MDF_ApplyAllGaoInEngineCall(world);
    EXPECT_EQ(log_, c.engineCall) << std::hex << c.control;
  }
  // The world's copy is cleared before the world is deleted, leaving the local table as the only
  // holder of the storage that is closed below.
  world->st_EOT.st_ModifierEngineCall = {};
  delete world;
  TAB_PFtable_Close(&table);
}

TEST_F(ModifierChain, UsedTexturesAreAskedOfEveryModifierOfTheChain) {
  Object obj;
  obj.Load(MdfChain(
      {{kProbe, 0, 8, Word(2)}, {MDF_Cul_Type_Pendula, 0, 8, PendulaV0()}, {kProbe, 0, 8, Word(5)}}));
  uint8_t used[8] = {};
  MDF_MarkObjectTextures(&obj.o, used);
  // The probes mark slots 2 and 5. The pendula between them marks nothing and must not stop the
  // walk.
  EXPECT_EQ(std::vector<uint8_t>(used, used + 8), (std::vector<uint8_t>{0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST_F(ModifierChain, TheCurrentGroupFallsBackToTheOwnersGroup) {
  Object obj;
  OBJ_tdst_Group_ own{}, other{};
  obj.x.pst_Group = &own;
  MDF_Modifier* m = MDF_pst_Modifier_Create(nullptr, kProbe, nullptr);
  MDF_Modifier_AddToGameObject(&obj.o, m);
  // With no current group set, the answer comes through the owner's extended part, so the modifier
  // has to be attached to an object first.
  EXPECT_EQ(MDF_Modifier_GetCurGroup(m), &own);
  m->pst_CurGroup = &other;
  EXPECT_EQ(MDF_Modifier_GetCurGroup(m), &other);
  EXPECT_EQ(MDF_Modifier_GetCurGroup(nullptr), nullptr);
}

}  // namespace
