// A hook table holds none until installed, keeps the installed pointer, stands in with empty slots, and is
// found in the list of tables under its name and size from static initialisation on.
#include "platform/host/hook_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Hooks {
  int (*pfn_First)();
  void (*pfn_Second)(int);
};

host::HookTable<Hooks> g_table("hook table test");
host::HookTable<Hooks> g_partial("hook table test, first slot", sizeof(void*));
const Hooks kDefault = {[] { return 1; }, nullptr};
host::HookTable<Hooks> g_withDefault("hook table test, default", &kDefault);
host::SlotHookTable<Hooks> g_slots("hook table test, slots");

const host::HookTableEntry* Find(const char* name) {
  for (const host::HookTableEntry* e = host::HookTableEntry::First(); e != nullptr; e = e->Next())
    if (std::strcmp(e->Name(), name) == 0) return e;
  return nullptr;
}

TEST(HookTable, HoldsNoneUntilInstalledAndThenTheInstalledTable) {
  EXPECT_EQ(g_table.Get(), nullptr);
  EXPECT_EQ(g_table.InForce().pfn_First, nullptr);  // the stand-in's slots are empty
  static Hooks filled = {[] { return 7; }, nullptr};
  g_table.Install(&filled);
  EXPECT_EQ(g_table.Get(), &filled);
  EXPECT_EQ(g_table.InForce().pfn_First(), 7);
  filled.pfn_First = [] { return 8; };  // a pointer, not a copy
  EXPECT_EQ(g_table.Get()->pfn_First(), 8);
  g_table.Install(nullptr);
  EXPECT_EQ(g_table.Get(), nullptr);
}

TEST(HookTable, EveryTableIsInTheListWithItsNameAndSize) {
  const host::HookTableEntry* whole = Find("hook table test");
  const host::HookTableEntry* partial = Find("hook table test, first slot");
  ASSERT_EQ(whole, &g_table);
  ASSERT_EQ(partial, &g_partial);
  EXPECT_EQ(whole->Size(), sizeof(Hooks));
  EXPECT_EQ(partial->Size(), sizeof(void*));
  static const Hooks filled = {};
  g_table.Install(&filled);
  EXPECT_EQ(whole->Installed(), &filled);
  g_table.Install(nullptr);
  EXPECT_EQ(whole->Installed(), nullptr);
}

TEST(HookTable, ATableWithADefaultHoldsItUntilAnotherIsInstalled) {
  EXPECT_EQ(g_withDefault.Get(), &kDefault);
  static const Hooks other = {[] { return 2; }, nullptr};
  g_withDefault.Install(&other);
  EXPECT_EQ(g_withDefault.InForce().pfn_First(), 2);
  g_withDefault.Install(&kDefault);
}

// Filled slot by slot, as several subsystems fill one table at their own starts: the table in force is
// the table's own slots from the start, and replacing them hands back the old ones.
TEST(HookTable, ASlotTableIsInForceFromTheStartAndFilledInPlace) {
  const host::HookTableEntry* entry = Find("hook table test, slots");
  ASSERT_EQ(entry, &g_slots);
  EXPECT_EQ(entry->Installed(), &g_slots.Slots());
  EXPECT_EQ(g_slots.Get()->pfn_First, nullptr);
  g_slots.Slots().pfn_First = [] { return 3; };
  g_slots.Slots().pfn_Second = [](int) {};
  EXPECT_EQ(g_slots.InForce().pfn_First(), 3);
  const Hooks old = g_slots.Replace(Hooks{});
  EXPECT_EQ(old.pfn_First(), 3);
  EXPECT_NE(old.pfn_Second, nullptr);
  EXPECT_EQ(g_slots.Get()->pfn_First, nullptr);
  EXPECT_EQ(g_slots.Get()->pfn_Second, nullptr);
  EXPECT_EQ(entry->Installed(), &g_slots.Slots());
}

}  // namespace
