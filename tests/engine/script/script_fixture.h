// Shared set-up of the script runtime's tests: the console OS, the framework, the critical sections, a
// time manager driven by hand, the script module, and a test world with scripted objects made here.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "engine/base/CriticalSections.h"
#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "engine/script/AIObjectManager.h"
#include "engine/script/AIgao.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/shell/ENGloop.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/EOTinit.h"
#include "framework/initializer.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"
#include "tests/platform/os/os_environment.h"

namespace script_test {

inline ::testing::Environment* const g_osEnvironment = os_env::StartOsOnce(DVDInit);

// A scripted object of the test world, with its extended part, message box and instance.
struct TestObject {
  OBJ_tdst_GameObject_ gao{};
  OBJ_tdst_ExtraParts_ extended{};
  AI_tdst_MessageBox_ box{};
  AI_tdst_Instance_ instance{};
  OBJ_tdst_GameObject_* father = nullptr;
  uint8_t design = 0;
};

// A model with `callbacks` callback slots and a variable buffer of `initSize` bytes.
struct TestModel {
  AI_tdst_Model_ model{};
  AI_tdst_VarDes_ des{};
  std::vector<AI_tdst_Function_*> callbacks;
  std::vector<char> init;
  std::vector<AI_tdst_VarInfo_> vars;
};

// The shell's hooks, with the father and design flags that the test objects carry themselves.
inline AI_tdst_ObjectHooks_ g_hooks;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quor::StartEngine();
    CriticalSections::Initialize();
    time_ = new CTimeManager;
    CTimeManager::sm_pInstance = time_;
    time_->m_DT = 0.1f;
    time_->m_GameTimeUs = 0;
    time_->m_PausedUs = 0;
    AI_InitModule();
    AIObjectManager::Initialize();
    EOT_SetOfEOT_Init(&world_.st_EOT);
    g_hooks = ENG_gst_AIObjectHooks;
    g_hooks.pfn_GetParts = [](OBJ_tdst_GameObject_* o, AI_tdst_ObjectParts_* p) {
      if (!ENG_gst_AIObjectHooks.pfn_GetParts(o, p)) return false;
      p->pst_Father = reinterpret_cast<const TestObject*>(o)->father;
      p->uc_Design = reinterpret_cast<const TestObject*>(o)->design;
      return true;
    };
    AI_SetObjectHooks(&g_hooks);
    ENG_gb_EngineRunning = 1;
  }
  void TearDown() override {
    ENG_gb_EngineRunning = 0;
    AI_SetObjectHooks(nullptr);
    EOT_SetOfEOT_Close(&world_.st_EOT);
    AIObjectManager::Shutdown();
    AI_CloseModule();
    AI_Reset();
    CTimeManager::sm_pInstance = nullptr;
    delete time_;
    CriticalSections::Shutdown();
    objects_.clear();
    models_.clear();
    functions_.clear();
    Quor::ShutDownEngine();
  }

  AI_tdst_Function_* Function(AI_tdpfn_Native native) {
    functions_.push_back(std::make_unique<AI_tdst_Function_>());
    functions_.back()->pfn_Native = native;
    return functions_.back().get();
  }
  TestModel* Model(uint32_t callbacks = 0, uint32_t initSize = 0) {
    models_.push_back(std::make_unique<TestModel>());
    TestModel* m = models_.back().get();
    m->callbacks.assign(callbacks, nullptr);
    m->init.assign(initSize, 0);
    m->des.ul_NbCallbacks = callbacks;
    m->des.ppst_Callbacks = m->callbacks.empty() ? nullptr : m->callbacks.data();
    m->des.ul_InitSize = initSize;
    m->des.pc_Init = m->init.empty() ? nullptr : m->init.data();
    m->model.pst_VarDes = &m->des;
    return m;
  }
  void SetCallback(TestModel* m, int32_t number, AI_tdst_Function_* f) { m->callbacks[number] = f; }
  // A scripted, running, resolved object with a message box, in the world's first script table.
  TestObject* Object(TestModel* model, bool inTable = true) {
    objects_.push_back(std::make_unique<TestObject>());
    TestObject* t = objects_.back().get();
    t->gao.ul_IdentityFlags = AI_Cul_IdScript | AI_Cul_IdMessageBox | OBJ_IdFlag_Extended;
    t->gao.ul_StatusAndControlFlags = AI_Cul_CtrlActive | AI_Cul_CtrlScriptsRun;
    t->gao.uc_MiscFlags = AI_Cuc_MiscRefsResolved;
    t->gao.pst_Extended = &t->extended;
    t->extended.pst_Ai = &t->instance;
    t->extended.pst_MessageBox = &t->box;
    t->instance.pst_Model = model != nullptr ? &model->model : nullptr;
    if (inTable) TAB_PFtable_AddElemWithDataAndResize(&world_.st_EOT.st_AI, &t->gao, 0);
    return t;
  }
  void Advance(double seconds) { time_->m_GameTimeUs += static_cast<uint64_t>(seconds * 1e6); }

  CTimeManager* time_ = nullptr;
  WOR_tdst_World_ world_{};
  std::deque<std::unique_ptr<TestObject>> objects_;
  std::deque<std::unique_ptr<TestModel>> models_;
  std::deque<std::unique_ptr<AI_tdst_Function_>> functions_;
};

}  // namespace script_test
