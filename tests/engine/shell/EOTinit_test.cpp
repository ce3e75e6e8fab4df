/*
 * Checks how a set of object tables is created, filled, filtered, sorted and closed. The fixture
 * opens a fresh set for each test, and the tests pass small script objects to the add functions,
 * then read the tables back in order with holes kept visible. Which callback tables an object
 * joins depends on a global lookup function that maps its instance to a model, so that function
 * must be installed before the add and is reset afterwards. Table entries carry a flags word
 * beside the object pointer, and the filter and sort tests depend on it.
 */
#include "engine/shell/EOTinit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/shell/EOTservices.h"
#include "engine/objects/OBJstruct.h"
#include "shell_environment.h"

namespace {

// Script objects whose priority and model callbacks a test chooses.
struct Gao {
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_ExtraParts_ extended{};
  // The object points at the extended record inside the same Gao, so a copied Gao would still
  // point at the record of the one it was copied from. The tests therefore keep each one in place,
  // as a static or behind a unique_ptr.
  explicit Gao(uint8_t prio = OBJ_Cuc_DefaultAiPrio, uint32_t flags = OBJ_IdFlag_Script) {
    object.ul_IdentityFlags = flags | OBJ_IdFlag_Extended;
    object.pst_Extended = &extended;
    extended.uc_AiPrio = prio;
  }
};

// The model of an instance is told by the instance's address: instance 1 has callback 13, 2 callback 2,
// 3 both, 4 a table too short for either.
void* g_fn[14] = {};
// All four models share g_fn, so what a test has stored in entries 2 and 13 at the moment of the
// add decides which callbacks exist. Only the count differs: 14 covers indices 0 to 13, while 2
// covers neither index 2 nor 13.
const AI_tdst_ModelCallbacks_ g_models[] = {{14, g_fn}, {14, g_fn}, {14, g_fn}, {2, g_fn}};
// Turns the address back into a number without reading through it: address 24 gives 3 and so
// g_models[2], while 72 gives 9, which has no model.
const AI_tdst_ModelCallbacks_* Callbacks(const AI_tdst_Instance_* instance) {
  const uintptr_t n = reinterpret_cast<uintptr_t>(instance) / 8;
  return n >= 1 && n <= 4 ? &g_models[n - 1] : nullptr;
}
AI_tdst_Instance_* Instance(uintptr_t n) { return reinterpret_cast<AI_tdst_Instance_*>(n * 8); }

// framework_ is declared before set_, so it is constructed first and destroyed last, and TearDown
// closes the tables while it still exists.
class EotTest : public ::testing::Test {
 protected:
  void SetUp() override { EOT_SetOfEOT_Init(&set_); }
  void TearDown() override {
    EOT_SetOfEOT_Close(&set_);
    AI_gpfn_GetModelCallbacks = nullptr;
  }
  // A hole becomes a null pointer instead of being skipped, so positions in the result match
  // positions in the table.
  std::vector<OBJ_tdst_GameObject_*> Objects(TAB_tdst_PFtable_* t) {
    std::vector<OBJ_tdst_GameObject_*> out;
    for (TAB_tdst_PFelem_* e = t->base; e < t->next; ++e)
      out.push_back(TAB_b_IsAHole(e->p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(e->p));
    return out;
  }
  shell_test::FrameworkScope framework_;
  EOT_tdst_SetOfEOT_ set_{};
};

TEST_F(EotTest, ThirteenTablesAreMadeClearedByRoleAndClosed) {
  static Gao a;
  struct Case {
    uint32_t capacity;
    bool clearedByClear;
  };
  // The two callback tables are small; the bone-hanging table (10) survives a clear.
  const std::array<Case, EOT_Cul_NbTables> cases{{{2048, true},
                                                  {2048, true},
                                                  {2048, true},
                                                  {16, true},
                                                  {16, true},
                                                  {2048, true},
                                                  {2048, true},
                                                  {2048, true},
                                                  {2048, true},
                                                  {2048, true},
                                                  {2048, false},
                                                  {2048, true},
                                                  {2048, true}}};
  for (uint32_t i = 0; i < EOT_Cul_NbTables; ++i) {
    TAB_tdst_PFtable_* t = EOT_pst_GetTable(&set_, i);
    SCOPED_TRACE(i);
    ASSERT_NE(t->base, nullptr);
    // last points at the final slot, not one past it, hence the added one.
    EXPECT_EQ(t->last - t->base + 1, cases[i].capacity);
    EXPECT_FLOAT_EQ(t->ratio, 0.1f);
    // Each table gets one entry, so the counts after the clear show which tables were emptied.
    TAB_PFtable_AddElemWithData(t, &a.object, 7);
  }
  EXPECT_EQ(EOT_pst_GetTable(&set_, EOT_Cul_NbTables), nullptr);
  EOT_SetOfEOT_Clear(&set_);
  for (uint32_t i = 0; i < EOT_Cul_NbTables; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TAB_ul_PFtable_GetNbElems(EOT_pst_GetTable(&set_, i)), cases[i].clearedByClear ? 0u : 1u);
  }
}

TEST_F(EotTest, ScriptObjectsJoinTheCallbackTablesTheirModelAsksFor) {
  AI_gpfn_GetModelCallbacks = Callbacks;
  g_fn[13] = reinterpret_cast<void*>(&Callbacks);
  g_fn[2] = reinterpret_cast<void*>(&Callbacks);
  static Gao none, c13, both, shortTable, noInstance;
  c13.extended.pst_Ai = Instance(1);
  g_fn[2] = nullptr;  // model 1's entry 2 is null, so only callback 13 exists
  ASSERT_TRUE(EOT_AddGaoToAITables(&c13.object, &set_, false, true));
  g_fn[2] = reinterpret_cast<void*>(&Callbacks);
  // With entry 2 filled again, instance 3 has both callbacks. Instance 4's table is too short,
  // instance 9 has no model and the last object has no instance, yet all of them still join st_AI.
  both.extended.pst_Ai = Instance(3);
  shortTable.extended.pst_Ai = Instance(4);
  none.extended.pst_Ai = Instance(9);
  for (Gao* g : {&both, &shortTable, &none, &noInstance})
    ASSERT_TRUE(EOT_AddGaoToAITables(&g->object, &set_, false, true));
  EXPECT_EQ(Objects(&set_.st_AI).size(), 5u);
  EXPECT_EQ(Objects(&set_.st_AICallback13), (std::vector<OBJ_tdst_GameObject_*>{&c13.object, &both.object}));
  EXPECT_EQ(Objects(&set_.st_AICallback2), (std::vector<OBJ_tdst_GameObject_*>{&both.object}));
  // The entry stores the identity flags the object had when it was added.
  EXPECT_EQ(set_.st_AI.base[0].flags, c13.object.ul_IdentityFlags);
}

TEST_F(EotTest, GrowingAddListsOnceAndPlainAppendGrowsWhenFull) {
  static Gao a;
  EOT_AddGaoToAITables(&a.object, &set_, false, true);
  EOT_AddGaoToAITables(&a.object, &set_, false, true);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&set_.st_AI), 1u);
  // The last argument chooses the kind of add: true leaves an object already listed alone, false
  // appends it again, so the count goes from 1 to 2.
  EOT_AddGaoToAITables(&a.object, &set_, false, false);
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&set_.st_AI), 2u);
  // A full script table is never written past: it grows by ten per cent.
  while (set_.st_AI.next <= set_.st_AI.last) EOT_AddGaoToAITables(&a.object, &set_, false, false);
  ASSERT_TRUE(EOT_AddGaoToAITables(&a.object, &set_, false, false));
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&set_.st_AI), 2049u);
  // round(1.1 * 2048) + 1 requested; the table module keeps one spare slot on a resize.
  EXPECT_EQ(set_.st_AI.last - set_.st_AI.base + 1, 2255);
}

// The whole chain counts, not just its head: m4 has the first flag, m3 has none and m2 at the end
// has the second, so that object joins both tables. The flag on m5 selects neither table, and an
// object without an extended record is skipped. Each object is added twice to show that it is
// listed once.
TEST_F(EotTest, ModifierTablesFollowTheChainFlags) {
  static Gao gen, call, both, plain, bare;
  MDF_Modifier m1, m2, m3, m4, m5;
  auto set = [](MDF_Modifier& m, uint32_t type, uint32_t flags, MDF_Modifier* next) {
    m.ul_Type = type;
    m.ul_Flags = flags;
    m.pst_Next = next;
  };
  set(m1, 1, MDF_C_Modifier_ApplyGen, nullptr);
  set(m2, 2, MDF_C_Modifier_ApplyInEngineCall, nullptr);
  set(m3, 3, 0, &m2);
  set(m4, 4, MDF_C_Modifier_ApplyGen, &m3);
  set(m5, 5, 0x1000000, nullptr);
  gen.extended.pst_Modifiers = &m1;
  call.extended.pst_Modifiers = &m2;
  both.extended.pst_Modifiers = &m4;
  plain.extended.pst_Modifiers = &m5;
  bare.object.pst_Extended = nullptr;
  for (Gao* g : {&gen, &call, &both, &plain, &bare}) {
    EOT_AddGaoToModifierTables(&g->object, &set_);
    EOT_AddGaoToModifierTables(&g->object, &set_);
  }
  EXPECT_EQ(Objects(&set_.st_ModifierGen), (std::vector<OBJ_tdst_GameObject_*>{&gen.object, &both.object}));
  EXPECT_EQ(Objects(&set_.st_ModifierEngineCall),
            (std::vector<OBJ_tdst_GameObject_*>{&call.object, &both.object}));
  // Unlike the script table, these entries store zero, not the identity flags.
  EXPECT_EQ(set_.st_ModifierGen.base[1].flags, 0u);
}

TEST_F(EotTest, EntriesWhoseObjectChangedKindAreFilteredOrRefreshed) {
  static Gao kept, lost, gained, other;
  for (Gao* g : {&kept, &lost, &gained, &other}) std::construct_at(g);  // as new on every run of the test
  gained.object.ul_IdentityFlags &= ~OBJ_IdFlag_Script;
  for (Gao* g : {&kept, &lost, &gained, &other})
    TAB_PFtable_AddElemWithData(&set_.st_Anims, &g->object, g->object.ul_IdentityFlags);
  lost.object.ul_IdentityFlags &= ~OBJ_IdFlag_Script;
  gained.object.ul_IdentityFlags |= OBJ_IdFlag_Script;
  other.object.ul_IdentityFlags |= OBJ_IdFlag_Dyna;
  // The script bit stored in the entry is compared with the object's present one, so both losing
  // and gaining it removes the entry. A change in another flag does not. Removal leaves a hole,
  // which keeps the last object at index 3.
  EOT_RemoveObjectFromTableIfBadFlag(&set_.st_Anims, OBJ_IdFlag_Script);
  EXPECT_EQ(Objects(&set_.st_Anims),
            (std::vector<OBJ_tdst_GameObject_*>{&kept.object, nullptr, nullptr, &other.object}));
  EXPECT_EQ(TAB_ul_PFtable_GetNbHoles(&set_.st_Anims), 2u);
  EOT_UpdateIdentityFlagsOfTable(&set_.st_Anims);
  EXPECT_EQ(set_.st_Anims.base[3].flags, other.object.ul_IdentityFlags);
}

// Priority sort: each case lists the priorities in table order (-1 a hole).
struct SortCase {
  const char* name;
  std::vector<int> prios;
  // Set where the input is already in order: the sort must then keep the sequence, equal
  // priorities included, and leave no mark in the flags.
  bool expectNoMark;
};

TEST_F(EotTest, PrioritySortOrdersByPriority) {
  std::vector<int> many;
  // The fixed seed and the wrapping 32-bit arithmetic give the same list on every run. Of the 600
  // entries, the 7 at multiples of 97 are holes, and the other 593 share 256 possible priorities,
  // so duplicates are certain.
  for (uint32_t i = 0, x = 12345; i < 600; ++i) {
    x = x * 1103515245u + 12345u;
    many.push_back(i % 97 == 0 ? -1 : static_cast<int>((x >> 16) % 256));
  }
  const SortCase cases[] = {
      {"many", many, false},
      {"shuffled", {200, 3, 127, 0, 255, 3, 127, 50, 0, 254}, false},
      {"ordered", {0, 1, 1, 5, 127, 255}, true},
      {"all equal", {127, 127, 127, 127}, true},
      {"holes", {9, -1, 2, -1, -1, 4, 1}, false},
      {"reversed", {255, 200, 100, 50, 10, 0}, false},
      {"empty", {}, true},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The entries still point at the previous case's objects, which were freed with its gaos
    // vector, so the table is emptied before anything else uses it.
    TAB_PFtable_Clear(&set_.st_AI);
    std::vector<std::unique_ptr<Gao>> gaos;
    std::vector<OBJ_tdst_GameObject_*> expectedOrderIfNoMove;
    size_t live = 0;
    for (int p : c.prios) {
      if (p < 0) {
        TAB_PFtable_AddElemWithData(&set_.st_AI, TAB_Cp_Hole, 0);
        // The add counted the hole as an element, so it is moved from one counter to the other by
        // hand.
        ++set_.st_AI.holes;
        --set_.st_AI.count;
        continue;
      }
      gaos.push_back(std::make_unique<Gao>(static_cast<uint8_t>(p)));
      // A stale mark from an earlier sort is dropped.
      TAB_PFtable_AddElemWithData(&set_.st_AI, &gaos.back()->object, OBJ_IdFlag_Script | EOT_Cul_SortedMark);
      expectedOrderIfNoMove.push_back(&gaos.back()->object);
      ++live;
    }
    EOT_AISortWithPriority(&set_.st_AI);
    // Sorting also closes the gaps: 9, 2, 4, 1 with three holes between them becomes 1, 2, 4, 9
    // with none.
    ASSERT_EQ(TAB_ul_PFtable_GetNbHoles(&set_.st_AI), 0u);
    std::vector<OBJ_tdst_GameObject_*> got = Objects(&set_.st_AI);
    ASSERT_EQ(got.size(), live);
    // Both lists are ordered by address here, which compares their members regardless of the order
    // the sort chose.
    std::vector<OBJ_tdst_GameObject_*> sorted = got;
    std::sort(sorted.begin(), sorted.end());
    std::vector<OBJ_tdst_GameObject_*> all = expectedOrderIfNoMove;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(sorted, all);  // nothing lost or doubled
    for (size_t i = 1; i < got.size(); ++i)
      EXPECT_LE(EOT_uc_GetAIPriority(got[i - 1]), EOT_uc_GetAIPriority(got[i]));
    if (c.expectNoMark) {
      EXPECT_EQ(got, expectedOrderIfNoMove);
      for (TAB_tdst_PFelem_* e = set_.st_AI.base; e < set_.st_AI.next; ++e)
        EXPECT_EQ(e->flags, OBJ_IdFlag_Script);
    }
  }
}

TEST_F(EotTest, SortedAddKeepsScriptTableInOrder) {
  static Gao late(200), early(10), mid(127);
  // The third argument asks for a sorted add: priorities 200, 10 and 127 go in and must read back
  // as 10, 127, 200 without a separate sort call.
  for (Gao* g : {&late, &early, &mid}) EOT_AddGaoToAITables(&g->object, &set_, true, true);
  EXPECT_EQ(Objects(&set_.st_AI),
            (std::vector<OBJ_tdst_GameObject_*>{&early.object, &mid.object, &late.object}));
}

}  // namespace
