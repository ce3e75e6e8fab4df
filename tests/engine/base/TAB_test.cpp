// Pointer tables and lists: holes, walks, growth, compaction and the sorted list.
#include "engine/base/TAB.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/base/base_environment.h"

namespace {

// The tests fill pointer tables and lists with addresses from a static int array, which are
// multiples of four and so never look like holes. A table is an array from base to last, with next
// marking the end of its used part; removal turns an inner slot into a hole, while removal at the
// end moves next back. Count plus holes equals the used slots, and a refused growth must leave the
// table as it was. The module is opened before each test and closed after it, because it holds the
// list of registered tables.
int g_Objects[200];
void* Obj(int i) { return &g_Objects[i]; }

std::vector<void*> Walk(TAB_tdst_PFtable_* t) {
  std::vector<void*> out;
  // GetLastElem is the last used slot, not the end of the array, so the loop includes it and never
  // reaches unused slots.
  for (TAB_tdst_PFelem_* e = TAB_pst_PFtable_GetFirstElem(t); e <= TAB_pst_PFtable_GetLastElem(t); ++e)
    if (!TAB_b_IsAHole(e->p)) out.push_back(e->p);
  return out;
}
uint32_t Used(const TAB_tdst_PFtable_* t) { return static_cast<uint32_t>(t->next - t->base); }
// last points at the final slot itself, not past it, hence the plus one.
uint32_t Slots(const TAB_tdst_PFtable_* t) { return static_cast<uint32_t>(t->last - t->base) + 1; }

class TabTest : public ::testing::Test {
 protected:
  // A member is built before SetUp and destroyed after TearDown, so the framework is up whenever
  // the table module is.
  base_test::FrameworkScope framework_;
  void SetUp() override { TAB_InitModule(); }
  void TearDown() override { TAB_CloseModule(); }
};

// Once the word is not null, only its two lowest bits decide: 5 is binary 101 and ends in 01, a
// hole; 3 ends in 11 and 2 in 10, so neither is one.
TEST_F(TabTest, HolesAreNullOrLowBitsZeroOne) {
  struct Case {
    uintptr_t word;
    bool hole;
  } cases[] = {{0, true},  {1, true},  {5, true},  {0x1001, true},
               {4, false}, {2, false}, {3, false}, {0x1000, false}};
  for (const Case& c : cases) EXPECT_EQ(TAB_b_IsAHole(reinterpret_cast<void*>(c.word)), c.hole) << c.word;
  EXPECT_FALSE(TAB_b_IsAHole(Obj(1)));
  EXPECT_EQ(sizeof(TAB_tdst_PFelem_::p), sizeof(uintptr_t));
}

TEST_F(TabTest, InitMakesAtLeastTwoZeroedSlots) {
  for (uint32_t size : {0u, 1u, 2u, 7u}) {
    TAB_tdst_PFtable_ t;
    TAB_PFtable_Init(&t, size, 1.0f);
    EXPECT_EQ(Slots(&t), size < 2 ? 2u : size);
    EXPECT_EQ(t.kind, 30);
    EXPECT_EQ(t.base[1].p, nullptr);
    EXPECT_EQ(t.base[1].flags, 0u);
    EXPECT_EQ(Used(&t), 0u);
    TAB_PFtable_Close(&t);
    EXPECT_EQ(t.base, nullptr);
  }
  TAB_tdst_Ptable_ p;
  TAB_Ptable_Init(&p, 0, 1.0f);
  EXPECT_EQ(p.kind, 20);
  EXPECT_EQ(p.last - p.base, 1);
  TAB_Ptable_Close(&p);
}

TEST_F(TabTest, RemovalLeavesHolesThatWalksSkip) {
  TAB_tdst_PFtable_ t;
  TAB_PFtable_Init(&t, 8, 1.0f);
  for (int i = 0; i < 5; ++i) TAB_PFtable_AddElemWithData(&t, Obj(i), 0x10u + i);
  // Slot 2 is not the last one used, so it becomes a hole: count goes from 5 to 4, holes from 0 to
  // 1, and Obj(3) keeps index 3.
  TAB_PFtable_RemoveElemWithPointer(&t, Obj(2));
  EXPECT_EQ(Walk(&t), (std::vector<void*>{Obj(0), Obj(1), Obj(3), Obj(4)}));
  EXPECT_EQ(t.count, 4u);
  EXPECT_EQ(t.holes, 1u);
  EXPECT_EQ(t.count + t.holes, Used(&t));
  EXPECT_EQ(t.base[2].flags, 0u);
  EXPECT_EQ(TAB_ul_PFtable_GetElemIndexWithPointer(&t, Obj(3)), 3u);
  EXPECT_EQ(TAB_ul_PFtable_GetElemIndexWithPointer(&t, Obj(2)), 0xFFFFFFFFu);
  // Removing it again changes nothing.
  TAB_PFtable_RemoveElem(&t, &t.base[2]);
  EXPECT_EQ(t.holes, 1u);
  EXPECT_EQ(t.count, 4u);

  // The last used slot shrinks the used part instead.
  TAB_PFtable_RemoveElemWithPointer(&t, Obj(4));
  EXPECT_EQ(Used(&t), 4u);
  EXPECT_EQ(t.count, 3u);
  EXPECT_EQ(t.holes, 1u);
  // Also when that last slot already is a hole: then the hole count goes down.
  TAB_PFtable_RemoveElemWithPointer(&t, Obj(3));
  // Slot 2, the old hole, is now the last used slot; it is not dropped on its own but by the next
  // removal.
  EXPECT_EQ(Used(&t), 3u);
  TAB_PFtable_RemoveElem(&t, TAB_pst_PFtable_GetLastElem(&t));
  EXPECT_EQ(Used(&t), 2u);
  EXPECT_EQ(t.holes, 0u);
  EXPECT_EQ(t.count, 2u);
  TAB_PFtable_Close(&t);
}

TEST_F(TabTest, RemoveHolesCompactsInOrder) {
  TAB_tdst_PFtable_ t;
  TAB_PFtable_Init(&t, 8, 1.0f);
  for (int i = 0; i < 7; ++i) TAB_PFtable_AddElemWithData(&t, Obj(i), i);
  // [A, hole, B, hole, hole, C, D]
  for (int i : {1, 3, 4}) TAB_PFtable_RemoveElemWithPointer(&t, Obj(i));
  // Slots 0, 2, 5 and 6 move down to 0 to 3, each with its flags word, so the used part falls from
  // 7 to 4.
  TAB_PFtable_RemoveHoles(&t);
  EXPECT_EQ(t.holes, 0u);
  EXPECT_EQ(Used(&t), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t.base[k].p, Obj(std::vector<int>{0, 2, 5, 6}[k]));
    EXPECT_EQ(t.base[k].flags, static_cast<uint32_t>(std::vector<int>{0, 2, 5, 6}[k]));
  }
  // Compacting a table without holes, or of holes only.
  TAB_PFtable_RemoveHoles(&t);
  EXPECT_EQ(Used(&t), 4u);
  TAB_PFtable_Clear(&t);
  EXPECT_EQ(Used(&t), 0u);
  for (int i = 0; i < 3; ++i) TAB_PFtable_AddElemWithData(&t, Obj(i), 0);
  // Now the holes come first: with slots 0 and 1 empty, Obj(2) has to move to slot 0.
  TAB_PFtable_RemoveElemWithPointer(&t, Obj(0));
  TAB_PFtable_RemoveElemWithPointer(&t, Obj(1));
  TAB_PFtable_RemoveHoles(&t);
  EXPECT_EQ(Walk(&t), (std::vector<void*>{Obj(2)}));
  EXPECT_EQ(Used(&t), 1u);
  TAB_PFtable_Close(&t);
}

TEST_F(TabTest, FullTablesGrowByAtLeastFifty) {
  TAB_tdst_PFtable_ t;
  TAB_PFtable_Init(&t, 10, 1.0f);
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(TAB_PFtable_AddElemWithDataAndResize(&t, Obj(i), i));
  EXPECT_EQ(Slots(&t), 10u);
  EXPECT_TRUE(TAB_PFtable_AddElemWithDataAndResize(&t, Obj(10), 10));
  EXPECT_EQ(Slots(&t), 61u);  // 1.1 x 10 + 1 = 12 is within 50 of 10: 10 + 50, plus one
  EXPECT_EQ(Walk(&t).size(), 11u);
  EXPECT_EQ(t.base[9].flags, 9u);
  // Already present: nothing.
  EXPECT_TRUE(TAB_PFtable_AddElemWithDataAndResize(&t, Obj(3), 99));
  EXPECT_EQ(t.count, 11u);
  EXPECT_EQ(t.base[3].flags, 3u);
  // A resize far from the capacity takes the size itself (plus one for PF tables).
  EXPECT_TRUE(TAB_PFtable_Resize(&t, 200));
  EXPECT_EQ(Slots(&t), 201u);
  EXPECT_EQ(Used(&t), 11u);
  // Shrinking below the used part cuts it to the new capacity minus one.
  EXPECT_TRUE(TAB_PFtable_Resize(&t, 1));
  // Size 1 plus one gives 2 slots, and the used part drops from 11 to 1, so ten elements are lost.
  EXPECT_EQ(Slots(&t), 2u);
  EXPECT_EQ(Used(&t), 1u);
  TAB_PFtable_Close(&t);

  TAB_tdst_Ptable_ p;
  TAB_Ptable_Init(&p, 10, 1.0f);
  for (int i = 0; i < 11; ++i) EXPECT_TRUE(TAB_Ptable_AddElemAndResize(&p, Obj(i)));
  // A P table grows by the same rule without the extra slot: 10 + 50 = 60.
  EXPECT_EQ(p.last - p.base + 1, 60);
  EXPECT_TRUE(TAB_Ptable_AddElemAndResize(&p, Obj(0)));
  EXPECT_EQ(p.count, 11u);
  TAB_Ptable_RemoveElemWithPointer(&p, Obj(4));
  EXPECT_EQ(*TAB_ppv_Ptable_GetElemWithPointer(&p, Obj(5)), Obj(5));
  EXPECT_EQ(TAB_ppv_Ptable_GetElemWithPointer(&p, Obj(4)), nullptr);
  EXPECT_EQ(p.holes, 1u);
  // Full at 60 used slots: 1.1 x 60 + 1 = 67 is within 50 of 60, so 60 + 50.
  for (int i = 11; i < 60; ++i) TAB_Ptable_AddElemAndResize(&p, Obj(i));
  EXPECT_EQ(p.last - p.base + 1, 60);
  // The hole left by Obj(4) is not filled again: 59 elements and 1 hole take all 60 slots, so this
  // add makes the table grow although one slot holds nothing.
  TAB_Ptable_AddElemAndResize(&p, Obj(60));
  EXPECT_EQ(p.last - p.base + 1, 110);
  TAB_Ptable_Close(&p);
}

TEST_F(TabTest, TablesWithARatioAreRegisteredUntilClosed) {
  TAB_tdst_PFtable_ a, b;
  TAB_PFtable_Init(&a, 4, 1.5f);
  TAB_PFtable_Init(&b, 4, 1.0f);
  // Ratio 1.5 puts a on the manager list; b, at 1.0, stays off it.
  ASSERT_EQ(gst_TablesManagerList.count, 1u);
  EXPECT_EQ(gst_TablesManagerList.first->data, &a);
  TAB_PFtable_Close(&a);
  EXPECT_EQ(gst_TablesManagerList.count, 0u);
  TAB_PFtable_Close(&b);
  // Closing the module with a table still registered, then closing the table, is safe.
  TAB_PFtable_Init(&a, 4, 2.0f);
  TAB_CloseModule();
  EXPECT_FALSE(gb_TablesManagerListInitialized);
  TAB_PFtable_Close(&a);
  // TearDown closes the module again, so it is opened here to keep the calls paired.
  TAB_InitModule();
}

TEST_F(TabTest, DoublyLinkedListFixesItsEnds) {
  TAB_tdst_DLlist_ l;
  TAB_DLlist_Create(&l);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(TAB_DLlist_CreateAndAddElem(&l, Obj(i)));
  EXPECT_EQ(l.count, 3u);
  EXPECT_EQ(l.first->data, Obj(0));
  EXPECT_EQ(l.last->data, Obj(2));
  TAB_DLlist_RemoveElem(&l, l.first);
  EXPECT_EQ(l.first->data, Obj(1));
  EXPECT_EQ(l.first->prev, nullptr);
  TAB_DLlist_RemoveElem(&l, l.last);
  EXPECT_EQ(l.last, l.first);
  EXPECT_EQ(l.last->next, nullptr);
  TAB_DLlist_RemoveElem(&l, l.first);
  EXPECT_EQ(l.first, nullptr);
  EXPECT_EQ(l.last, nullptr);
  EXPECT_EQ(l.count, 0u);
  TAB_DLlist_CreateAndAddElem(&l, Obj(0));
  TAB_DLlist_CreateAndAddElem(&l, Obj(1));
  TAB_DLlist_Remove(&l);
}

// The callback gets list elements, not their data, and a negative result puts a before b. The
// values run from 0 to 9, so the difference cannot overflow.
int CompareInts(const TAB_tdst_LListElem_* a, const TAB_tdst_LListElem_* b) {
  return *static_cast<int*>(a->data) - *static_cast<int*>(b->data);
}

TEST_F(TabTest, SortedListPutsANewElementBeforeItsEquals) {
  int v[] = {1, 3, 3, 5, 3, 9, 0};
  TAB_tdst_LList_ l;
  TAB_LList_Init(&l, CompareInts, 0);
  for (int i : {0, 1, 2, 3}) TAB_LList_InsertElementWithPtr(&l, &v[i]);
  TAB_LList_InsertElementWithPtr(&l, &v[4]);  // a new 3
  TAB_LList_InsertElementWithPtr(&l, &v[5]);  // at the end: tail follows
  TAB_LList_InsertElementWithPtr(&l, &v[6]);  // at the front
  // Addresses are compared, not values, since the three 3s can only be told apart that way.
  std::vector<int*> order;
  for (TAB_tdst_LListElem_* e = l.head; e; e = e->next) order.push_back(static_cast<int*>(e->data));
  // Each new 3 went before the 3s already there.
  EXPECT_EQ(order, (std::vector<int*>{&v[6], &v[0], &v[4], &v[2], &v[1], &v[3], &v[5]}));
  EXPECT_EQ(l.tail->data, &v[5]);
  EXPECT_EQ(l.count, 7u);
  TAB_LList_RemoveElementWithPtr(&l, &v[5]);
  EXPECT_EQ(l.tail->data, &v[3]);
  TAB_LList_RemoveElementWithPtr(&l, &v[6]);
  EXPECT_EQ(l.head->data, &v[0]);
  TAB_LList_RemoveElementWithPtr(&l, &v[5]);  // not there: nothing
  EXPECT_EQ(l.count, 5u);
  for (int* p : {&v[0], &v[1], &v[2], &v[3], &v[4]}) TAB_LList_RemoveElementWithPtr(&l, p);
  EXPECT_EQ(l.head, nullptr);
  EXPECT_EQ(l.tail, nullptr);

  TAB_LList_Init(&l, nullptr, 0);  // without a callback: appended
  TAB_LList_InsertElementWithPtr(&l, &v[3]);
  TAB_LList_InsertElementWithPtr(&l, &v[0]);
  EXPECT_EQ(l.head->data, &v[3]);
  EXPECT_EQ(l.tail->data, &v[0]);
  TAB_LList_RemoveElementWithPtr(&l, &v[3]);
  TAB_LList_RemoveElementWithPtr(&l, &v[0]);
}

TEST_F(TabTest, AFailedGrowthKeepsTheTable) {
  TAB_tdst_PFtable_ t;
  TAB_PFtable_Init(&t, 2, 1.0f);
  EXPECT_LT(reinterpret_cast<uintptr_t>(t.base), uintptr_t{1} << 32);  // engine memory, 32-bit addresses
  TAB_PFtable_AddElemWithData(&t, Obj(0), 5);
  EXPECT_FALSE(TAB_PFtable_Resize(&t, 0x08000000));  // 2 GiB: more than the banks hold
  // At 16 bytes a slot this comes to nearly 64 GiB, more than 32 bits can count.
  EXPECT_FALSE(TAB_PFtable_Resize(&t, 0xFFFFFFF0u));
  EXPECT_EQ(Slots(&t), 2u);
  EXPECT_EQ(Walk(&t), (std::vector<void*>{Obj(0)}));
  TAB_PFtable_Close(&t);
  // A table whose array could not be made takes nothing until it can grow.
  TAB_tdst_Ptable_ p;
  TAB_Ptable_Init(&p, 0x7FFFFFFF, 1.0f);
  EXPECT_EQ(p.base, nullptr);
  EXPECT_TRUE(TAB_Ptable_AddElemAndResize(&p, Obj(1)));
  // From no slots at all, 1.1 x 0 + 1 = 1 is within 50 of 0, so the growth gives 0 + 50.
  EXPECT_EQ(p.last - p.base + 1, 50);
  EXPECT_EQ(*p.base, Obj(1));
  TAB_Ptable_Close(&p);
}

}  // namespace
