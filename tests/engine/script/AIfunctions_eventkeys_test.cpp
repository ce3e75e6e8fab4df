// Script-function events of the event tracks as the game wires them: a record in the file's form (node
// kinds and the function by their identifiers) resolved through the script system's tables and played
// with the start-up's key table, calling the library.
#include "engine/script/AIfunctions_eventkeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_debug.h"
#include "engine/shell/ENGeventkeyhooks.h"

namespace {

std::string g_out;
void Collect(const char* text) { g_out += text; }

class ScriptEventKeys : public testing::Test {
 protected:
  void SetUp() override {
    AI_ResolveEnums();
    ENG_FillEventKeyHooks();
    g_out.clear();
    AI_gpfn_TraceOutput = Collect;
    EVE_gpst_CurrentTrack = nullptr;
    EVE_gb_CurrentAnimixSlotNotMAX = 0;
  }
  void TearDown() override {
    AI_gpfn_TraceOutput = nullptr;
    EVE_SetKeyHooks(nullptr);
  }
};

TEST_F(ScriptEventKeys, AResolvedRecordCallsItsLibraryFunctionWithItsArguments) {
  struct Case {
    int16_t function;
    std::vector<uint32_t> values;
    const char* printed;
  };
  const float half = 0.5f;
  uint32_t halfBits;
  std::memcpy(&halfBits, &half, 4);
  const Case cases[] = {
      {4201, {7, 0}, "7\n"},
      {4202, {halfBits, 0}, "0.500000\n"},
      {4207, {0xFFFFFFFFu, 0}, "4294967295\n"},
  };
  for (const Case& c : cases) {
    // Argument start, the values, the function, the end: kinds are category identifiers.
    std::vector<EVE_tdst_AINode_> nodes{{0, 0, 0, 2}};
    for (uint32_t v : c.values) nodes.push_back({v, 1, 0, 4});
    nodes.push_back({0, c.function, 0, 3});
    nodes.push_back({0, 0, 0, 31});
    std::vector<char> record(4 + 8 * nodes.size());
    const int16_t size = static_cast<int16_t>(record.size());
    std::memcpy(record.data(), &size, 2);
    std::memcpy(record.data() + 4, nodes.data(), 8 * nodes.size());
    EVE_tdst_Event_ event{0, EVE_C_EventFlag_AIFunction, reinterpret_cast<uintptr_t>(record.data())};

    EVE_Event_AIFunction_Resolve(&event, 0);
    AI_tdst_Function_* const running = AI_gpst_CurrentFunction;
    g_out.clear();
    EVE_Event_AIFunction_Play(&event);
    EXPECT_EQ(g_out, c.printed) << "function " << c.function;
    EXPECT_EQ(AI_gpst_CurrentFunction, running);
  }
}

}  // namespace

namespace {

// A record names its function by identifier; the load turns it into a runtime index and the key's walk
// back into the identifier it dispatches on, for every identifier the keys call, high ones included.
TEST_F(ScriptEventKeys, EveryFunctionTheKeysCallSurvivesTheResolution) {
  for (const int32_t id : {4201, 4207, 6000, 7104, 8054, 12525, 13230, 15891, 16048, 16500}) {
    const uint16_t index = AI_uw_EventKey_EnumLink(id);
    EXPECT_EQ(AI_i_EventKey_FunctionId(index), id) << id;
  }
}

// The keys call only the functions of their table: an id beside, before or past it calls nothing.
TEST_F(ScriptEventKeys, AnIdOutsideTheTableCallsNothing) {
  const uint32_t values[EVE_C_AIFunction_MaxArgs] = {7};
  for (const int32_t id : {-1, 0, 4200, 4208, 6000, 16499, 16501}) {
    g_out.clear();
    AI_EventKey_CallFunction(id, nullptr, values);
    EXPECT_EQ(g_out, "") << id;
  }
  g_out.clear();
  AI_EventKey_CallFunction(4201, nullptr, values);
  EXPECT_EQ(g_out, "7\n");
}

}  // namespace
