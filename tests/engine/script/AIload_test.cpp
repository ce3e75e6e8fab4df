// The script data loaders over a small archive, in its raw form (without the compiled module) and in the
// binary form of the load streams (with it): the universe's models load from the model list, references
// resolve, an instance's own values override the model's by name, shared functions are freed once, and
// damaged files are refused whole.
#include "engine/script/AIload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/script/AI2C.h"
#include "engine/script/AIModelManager.h"
#include "engine/script/FactoryData.h"
#include "framework/MEMdyn.h"
#include "script_fixture.h"
#include "tests/engine/base/archive_module.h"
#include "tools/aiwriter.h"
#include "tools/bigwriter.h"

namespace {

constexpr uint32_t kM1 = 0x100, kM2 = 0x101, kV1 = 0x200, kV2 = 0x201, kV3 = 0x202;
constexpr uint32_t kF1 = 0x300, kF2 = 0x301, kT = 0x400, kI1 = 0x500, kList = 0xFC000006;

int32_t NativeF1() { return 11; }

int32_t g_moduleLoaded = 0;
int32_t IsLoaded() { return g_moduleLoaded; }
void* FunctionOfKey(uint32_t key) { return key == kF1 ? reinterpret_cast<void*>(&NativeF1) : nullptr; }
int g_dispatch = 0;
void* DispatchOfModel(uint32_t) { return &g_dispatch; }

uint32_t Word(const char* buffer, uint32_t at) {
  uint32_t w;
  std::memcpy(&w, buffer + at, 4);
  return w;
}

uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

tools::AIVarsFile ModelVars() {
  tools::AIVarsFile v;
  v.vars = {
      {"a", 0, 1, 32, 0x10},
      {"obj", 4, 1, 40, 0},
      {"ref", 8, 1, 39, 0},
      {"snd", 12, 1, 47, 0},
      {"arr", 16, (1u << 30) | 2u, 32, 0x20},
      {"trig", 28, 1, 53, 0},
  };
  v.init = {5, 3, kF1, 0xF0000123u, 2, 10, 11};
  std::vector<uint32_t> trigger(31, 0);
  trigger[0] = kF2;
  trigger[1] = 0x55;
  trigger[2] = 1;  // byte 8: set
  v.init.insert(v.init.end(), trigger.begin(), trigger.end());
  v.tracks[0] = kF1;
  v.callbacks = {0, 0, 0, 0, kF2};
  return v;
}

class ScriptLoadTest : public script_test::ScriptTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    manager_ = archives_.Start(1 << 20);
    BIG_SetBranchPlatform(7);
    LOA_ClearReadError();
    CAIModelManager::m_pInstance = new CAIModelManager;
    binary_ = GetParam();
    LOA_gb_SpeedMode = binary_ ? 1 : 0;
    g_moduleLoaded = binary_ ? 1 : 0;
    AI2C::pfn_IsLoaded = &IsLoaded;
    AI2C::pfn_GetFCTPointerFromKey = &FunctionOfKey;
    AI2C::pfn_GetVFuncDispForModel = &DispatchOfModel;
  }
  void TearDown() override {
    CAIModelManager::m_pInstance->Shutdown();
    delete CAIModelManager::m_pInstance;
    CAIModelManager::m_pInstance = nullptr;
    AI2C::pfn_IsLoaded = nullptr;
    AI2C::pfn_GetFCTPointerFromKey = nullptr;
    AI2C::pfn_GetVFuncDispForModel = nullptr;
    archives_.Stop();
    manager_ = nullptr;
    LOA_gb_SpeedMode = 1;
    ScriptTest::TearDown();
  }

  // The universe's script data; with `damage`, the named file is replaced.
  void Build(uint32_t damagedKey = 0, const std::string& damaged = {}) {
    if (damagedKey == 0)
      Build(std::vector<std::pair<uint32_t, std::string>>{});
    else
      Build({{damagedKey, damaged}});
  }
  void Build(const std::vector<std::pair<uint32_t, std::string>>& replaced) {
    tools::AIFunctionFile f1;
    f1.nodes = {{12, 38, 0, 1}, {static_cast<int32_t>(kF2), 39, 0, 1}, {0, 32, 0, 5}, {0, 0, 0, 31}};
    f1.strings = "hello world, script!";
    tools::AIFunctionFile f2;
    f2.nodes = {{0, 0, 0, 31}};
    tools::AIVarsFile v2;
    v2.tracks[0] = kF2;
    tools::AIVarsFile v3;
    v3.vars = {{"a", 0, 1, 32, 0}, {"arr", 4, (1u << 30) | 1u, 32, 0}, {"zzz", 12, 1, 32, 0}};
    v3.init = {77, 1, 99, 5};
    v3.hasCallbacks = false;
    const bool b = binary_;
    std::vector<std::pair<uint32_t, std::string>> files = {
        {kList, tools::AIModelList({kM1, kM2})},
        {kM1, tools::AIModel({{kV1, ".ova"}, {kF1, ".ofc"}, {kF2, ".OFC"}, {kT, ".ttt"}, {0, ".ofc"}})},
        {kM2, tools::AIModel({{kV2, ".ova"}, {kF2, ".ofc"}}, 0x80000001u, 0x1234)},
        {kV1, tools::AIVars(ModelVars(), b)},
        {kF1, tools::AIFunction(f1, b)},
        {kF2, tools::AIFunction(f2, b)},
        {kT, std::string("\x07\0\0\0", 4)},
        {kV2, tools::AIVars(v2, b)},
        {kI1, tools::AIInstance(kM1, kV3, b)},
        {kV3, tools::AIVars(v3, b)},
    };
    for (auto& [key, data] : files)
      for (const auto& [damagedKey, damaged] : replaced)
        if (key == damagedKey) data = damaged;
    tools::BigWriter w(43);
    w.SetUniverseKey(kI1);
    if (binary_) {
      // The load streams hold the files in the order the loads resolve them.
      tools::LoadStreamWriter models, instance;
      for (size_t i = 0; i < 8; ++i) models.AddFile(files[i].first, files[i].second);
      instance.AddFile(kI1, files[8].second);
      instance.AddFile(kV3, files[9].second);
      w.AddLoadStream(kList, models.Build());
      w.AddLoadStream(kI1, instance.Build());
    } else {
      for (const auto& [key, data] : files) w.AddFile(key, data);
    }
    archives_.Mount("script.bf", w.Build());
    ASSERT_NE(manager_->OpenArchive("script.bf", 1), nullptr);
  }
  AI_tdst_Instance_* LoadUniverse() {
    CAIModelManager::GetInstance()->Load();
    if (binary_) manager_->BeginSpeedMode(kI1);
    AI_tdst_Instance_* instance = AI_pst_LoadInstance(kI1);
    if (binary_) manager_->EndSpeedMode();
    return instance;
  }
  AI_tdst_Model_* ModelOf(uint32_t key) {
    AI_tdst_Model_* m = nullptr;
    CAIModelManager::GetInstance()->RequestModel(key, &m);
    return m;
  }
  AI_tdst_Function_* FunctionAt(uint32_t key) {
    return reinterpret_cast<AI_tdst_Function_*>(manager_->SearchAddressWithKey(key));
  }

  bool binary_ = false;
  archive_test::ArchiveModule archives_;
  BFManager* manager_ = nullptr;
};

TEST_P(ScriptLoadTest, TheUniverseLoadsItsModelsAndInstanceAndReferencesResolve) {
  Build();
  AI_tdst_Instance_* instance = LoadUniverse();
  ASSERT_NE(instance, nullptr);
  AI_tdst_Model_* m1 = ModelOf(kM1);
  AI_tdst_Model_* m2 = ModelOf(kM2);
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ(instance->pst_Model, m1);
  EXPECT_EQ(m1->ul_Header, 0xFFFFFFFFu);
  EXPECT_EQ(m2->ul_Header, 0x1234u);
  EXPECT_EQ(m1->p_VFuncDisp, &g_dispatch);
  EXPECT_EQ(m1->c_Resolved, 1);
  EXPECT_EQ(m2->c_Resolved, 0) << "no instance uses it";
  // Uses: one per finished instance, plus one of its own without the module.
  EXPECT_EQ(m1->uw_NbUses, binary_ ? 1 : 2);
  // Three ".ofc"-spelled entries but two exact ones: two slots, the case variant takes the second.
  ASSERT_EQ(m1->ul_NbFunctions, 2u);
  AI_tdst_Function_* f1 = FunctionAt(kF1);
  AI_tdst_Function_* f2 = FunctionAt(kF2);
  EXPECT_EQ(m1->ppst_Functions[0], f1);
  EXPECT_EQ(m1->ppst_Functions[1], f2);
  EXPECT_EQ(m2->ppst_Functions[0], f2);
  EXPECT_EQ(f1->uw_NbUses, 1);
  EXPECT_EQ(f2->uw_NbUses, 2) << "each model that lists it counts";
  const AI_tdst_VarDes_* des = m1->pst_VarDes;
  ASSERT_NE(des, nullptr);
  EXPECT_EQ(des->apst_TrackFct[0], f1);
  ASSERT_EQ(des->ul_NbCallbacks, 5u);
  EXPECT_EQ(des->ppst_Callbacks[4], f2);
  EXPECT_EQ(des->ul_Rewind, 16u);
  if (binary_) {
    // With the module, binary data keeps neither nodes nor strings, and the code comes from the module.
    EXPECT_EQ(f1->pst_Nodes, nullptr);
    EXPECT_EQ(f1->pc_Strings, nullptr);
    EXPECT_EQ(f1->pfn_Native, &NativeF1);
    EXPECT_EQ(f1->l_NativeMark, -1);
    EXPECT_EQ(instance->apst_JumpNode[0], AI_Cpst_StartNode);
  } else {
    ASSERT_EQ(f1->ul_NbNodes, 4u);
    EXPECT_EQ(static_cast<uint32_t>(f1->pst_Nodes[0].l_Param), AddressOf(f1->pc_Strings + 12));
    EXPECT_EQ(static_cast<uint32_t>(f1->pst_Nodes[1].l_Param), AddressOf(f2));
    EXPECT_EQ(f1->pst_Nodes[0].w_Type, 4) << "type 38 becomes its index";
    EXPECT_EQ(f1->pst_Nodes[2].c_Category, 4) << "category 5 becomes its index";
    EXPECT_EQ(f1->pst_Nodes[3].c_Category, 31) << "the end node stays as it is";
    EXPECT_NE(f1->pst_Nodes[0].c_Flags & AI_Cc_NodeResolved, 0);
    EXPECT_EQ(instance->apst_JumpNode[0], f1->pst_Nodes);
  }
  // The model's initial values, resolved: plain values and object values up to 4 kept, keys turned into
  // addresses, the sound identifier untouched while no audio manager runs, the trigger's function.
  const char* init = des->pc_Init;
  EXPECT_EQ(Word(init, 0), 5u);
  EXPECT_EQ(Word(init, 4), 3u);
  EXPECT_EQ(Word(init, 8), AddressOf(f1));
  EXPECT_EQ(Word(init, 12), 0xF0000123u);
  EXPECT_EQ(Word(init, 28 + 4), AddressOf(f2));
  EXPECT_EQ(des->pst_VarInfos[5].w_Type, 16) << "type 53 becomes its index";
  // The instance's own values override by name: "a" whole, "arr" its first element only (its dimension
  // stays the model's), "zzz" is not the model's.
  ASSERT_NE(instance->pc_Vars, nullptr);
  EXPECT_EQ(instance->pst_VarDes, nullptr);
  const uint32_t expected[] = {77, 3, AddressOf(f1), 0xF0000123u, 2, 99, 11};
  for (uint32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(Word(instance->pc_VarsInit, 4 * i), expected[i]) << i;
    EXPECT_EQ(Word(instance->pc_Vars, 4 * i), expected[i]) << i;
  }
  // The universe buffer holds the saved variable "a".
  EXPECT_EQ(FactoryDataManagement::Manager::GetInstance()->pst_Current->ul_UniverseSize, 4u);
  AI_FreeInstance(instance, 0);
  // The shutdown in TearDown frees both models and each function once.
}

TEST_P(ScriptLoadTest, DamagedFilesAreRefusedWhole) {
  const std::string goodVars = tools::AIVars(ModelVars(), binary_);
  tools::AIFunctionFile f;
  f.nodes = {{1, 32, 0, 1}, {0, 0, 0, 31}};
  f.strings = "abc";
  const std::string goodFunction = tools::AIFunction(f, binary_);
  std::string hugeNodes = goodFunction;
  hugeNodes[4] = '\x40';  // a node-array size past the end
  hugeNodes[5] = '\x40';
  std::string oddNodes = goodFunction;
  oddNodes[4] = 9;  // not a whole number of nodes
  struct Case {
    const char* what;
    uint32_t key;
    std::string data;
  };
  const Case cases[] = {
      {"a function cut in its nodes", kF1, goodFunction.substr(0, 12)},
      {"a node array past the end", kF1, hugeNodes},
      {"a node array of a part of a node", kF1, oddNodes},
      {"variables cut in their table", kV1, goodVars.substr(0, goodVars.size() / 3)},
      {"variables without their track keys", kV1, goodVars.substr(0, goodVars.size() - 4 * 5 - 4 - 12)},
      {"an instance of one word", kI1,
       binary_ ? std::string(4, '\x01') : tools::InFileHeader(1) + "\x01\0\0\0"},
  };
  for (const Case& c : cases) {
    Build(c.key, c.data);
    AI_tdst_Instance_* instance = LoadUniverse();
    if (c.key == kI1) {
      EXPECT_EQ(instance, nullptr) << c.what;
    } else if (c.key == kF1) {
      // (A load stream holds the file once: a second reference to a refused key reads on in the stream.)
      if (!binary_) {
        EXPECT_EQ(FunctionAt(kF1), reinterpret_cast<AI_tdst_Function_*>(0xFFFFFFFFu)) << c.what;
      }
      EXPECT_EQ(ModelOf(kM1)->ppst_Functions[0], nullptr) << c.what;
    } else {
      EXPECT_EQ(ModelOf(kM1)->pst_VarDes, nullptr) << c.what;
    }
    if (instance != nullptr) AI_FreeInstance(instance, 0);
    CAIModelManager::GetInstance()->Shutdown();
    manager_->CloseArchive(manager_->GetDefaultBF());
    BIG_CloseModule();
    BIG_InitModule();
  }
}

TEST_P(ScriptLoadTest, AKeyNamedAsAnotherKindLeavesTheSlotEmpty) {
  if (binary_) GTEST_SKIP() << "a load stream holds its files in the raw form's order of resolution";
  // The first model names a loaded model as its second function and a loaded function as its variables;
  // the instance names a function as its own variables.
  Build({{kM1, tools::AIModel({{kF1, ".ofc"}, {kM2, ".ofc"}, {kF1, ".ova"}})},
         {kI1, tools::AIInstance(kM1, kF2, binary_)}});
  CAIModelManager::GetInstance()->Load();
  AI_tdst_Model_* m1 = ModelOf(kM1);
  AI_tdst_Model_* m2 = ModelOf(kM2);
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  ASSERT_EQ(m1->ul_NbFunctions, 2u);
  EXPECT_EQ(m1->ppst_Functions[0], FunctionAt(kF1));
  EXPECT_EQ(m1->ppst_Functions[1], nullptr);
  EXPECT_EQ(m1->pst_VarDes, nullptr);
  EXPECT_EQ(m2->uw_NbUses, 1) << "a model is not counted as a function's use";
  EXPECT_EQ(FunctionAt(kF1)->uw_NbUses, 1);
  EXPECT_EQ(AI_pst_LoadInstance(kM1), nullptr) << "a model is not an instance";
  AI_tdst_Instance_* instance = AI_pst_LoadInstance(kI1);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->pst_Model, m1);
  EXPECT_EQ(m2->ppst_Functions[0], FunctionAt(kF2));
  AI_FreeInstance(instance, 0);
  // The shutdown in TearDown frees each model and function once, and nothing that was not one.
}

INSTANTIATE_TEST_SUITE_P(Forms, ScriptLoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Binary" : "Raw";
                         });

TEST(ScriptReferences, OneValueResolvesByItsType) {
  struct Case {
    int32_t type;
    uint32_t value;
    uint32_t resolved;
  };
  // Without an archive manager no key is known: keys resolve to null.
  const Case cases[] = {{40, 0, 0},
                        {40, 3, 3},
                        {40, 4, 4},
                        {40, 5, 0},
                        {39, 0xFFFFFFFFu, 0xFFFFFFFFu},
                        {32, 77, 77},
                        {47, 0xF0000001u, 0xF0000001u},
                        {47, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const Case& c : cases)
    EXPECT_EQ(AI_ul_ResolveOneRef(c.type, c.value), c.resolved) << c.type << " " << c.value;
  EXPECT_TRUE(AI_b_IsARef(47));
  EXPECT_FALSE(AI_b_IsARef(41));
}

}  // namespace
