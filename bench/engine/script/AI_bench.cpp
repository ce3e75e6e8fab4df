// The world script pass over 1,000 scripted objects whose five tracks each run a native function, and
// the posting and delivery of messages through the posted list and the object message queues.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/base/CriticalSections.h"
#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "engine/script/AIObjectManager.h"
#include "engine/script/AIgao.h"
#include "engine/script/AImsg.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/EOTinit.h"
#include "framework/initializer.h"
#include "platform/os/os.h"

namespace {

// Times script dispatch and message delivery with native callbacks that do almost nothing, so the
// cost is mostly the engine's. Scene starts the services, shares one model and one track function
// between its objects and registers them in the world's script table. The benchmarks then run the
// script pass over that table, post to the objects directly while moving the game clock by hand,
// or post by key through the object manager.
int32_t g_sum = 0;
int32_t Track() {
  // Adding the track number to a global gives each call an effect that the benchmark can hold on
  // to.
  g_sum += static_cast<int32_t>(AI_gul_CurrentTrack);
  return 0;
}
int32_t OnMessage() { return 0; }

struct Scene {
  struct Object {
    OBJ_tdst_GameObject_ gao{};
    OBJ_tdst_ExtraParts_ extended{};
    AI_tdst_MessageBox_ box{};
    AI_tdst_Instance_ instance{};
  };
  AI_tdst_Function_ track{};
  AI_tdst_Function_ message{};
  // The constructor fills the message slot alone; the others stay null.
  AI_tdst_Function_* callbacks[10] = {};
  AI_tdst_VarDes_ des{};
  AI_tdst_Model_ model{};
  WOR_tdst_World_ world{};
  std::vector<std::unique_ptr<Object>> objects;

  explicit Scene(int n) {
    OSInit();
    Quor::StartEngine();
    CriticalSections::Initialize();
    // Created before its fields are set on the next line; BM_PostAndDeliver later advances the
    // clock through this same pointer.
    CTimeManager::sm_pInstance = new CTimeManager;
    CTimeManager::sm_pInstance->m_DT = 0.016f;
    AI_InitModule();
    AI_SetObjectHooks(&ENG_gst_AIObjectHooks);
    AIObjectManager::Initialize();
    track.pfn_Native = &Track;
    message.pfn_Native = &OnMessage;
    callbacks[AI_C_Callback_Message] = &message;
    des.ul_NbCallbacks = 10;
    des.ppst_Callbacks = callbacks;
    model.pst_VarDes = &des;
    EOT_SetOfEOT_Init(&world.st_EOT);
    for (int i = 0; i < n; ++i) {
      // Each object gets its own allocation, so the pointers between its parts and the one in the
      // script table hold while the vector grows.
      objects.push_back(std::make_unique<Object>());
      Object& o = *objects.back();
      o.gao.ul_IdentityFlags = AI_Cul_IdScript | AI_Cul_IdMessageBox;
      o.gao.ul_StatusAndControlFlags = AI_Cul_CtrlActive | AI_Cul_CtrlScriptsRun;
      o.gao.uc_MiscFlags = AI_Cuc_MiscRefsResolved;
      o.gao.pst_Extended = &o.extended;
      o.extended.pst_Ai = &o.instance;
      o.extended.pst_MessageBox = &o.box;
      o.instance.pst_Model = &model;
      for (auto*& f : o.instance.apst_TrackFct) f = &track;
      TAB_PFtable_AddElemWithDataAndResize(&world.st_EOT.st_AI, &o.gao, 0);
    }
  }
  ~Scene() {
    EOT_SetOfEOT_Close(&world.st_EOT);
    AIObjectManager::Shutdown();
    AI_CloseModule();
    delete CTimeManager::sm_pInstance;
    CTimeManager::sm_pInstance = nullptr;
    CriticalSections::Shutdown();
    // Cleared by hand because the member's own destructor would run after ShutDownEngine.
    objects.clear();
    Quor::ShutDownEngine();
  }
};

void BM_WorldScriptPass(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    AI_MainCall(&scene.world);
    benchmark::DoNotOptimize(g_sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // The flags turn the object count into objects per second over all iterations and then invert it
  // to time per object: 1,000 objects in 50 microseconds come out as 50 ns.
  state.counters["ns_per_instance"] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WorldScriptPass)->Arg(1000);

// One posted message per object, due at once, delivered by the next pass; boxes emptied between frames.
void BM_PostAndDeliver(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  AI_tdst_Message_ m;
  m.i_Id = 1;
  for (auto _ : state) {
    for (auto& o : scene.objects) AI_PostMessage(&o->gao, &m, 0.0f);
    // No frame loop runs here, so the clock is moved by hand, 16,000 microseconds a step, the same
    // length as the 0.016 in m_DT.
    CTimeManager::sm_pInstance->m_GameTimeUs += 16000;
    AI_ProcessPostedMessages();
    CTimeManager::sm_pInstance->m_GameTimeUs += 16000;
    AI_ProcessPostedMessages();
    // Without this reset of the count, messages would pile up in the boxes from one iteration to
    // the next.
    for (auto& o : scene.objects) o->box.ul_NbMessages = 0;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndDeliver)->Arg(1000);

// Keyed messages queued for 64 receivers and delivered by the object manager's tick.
void BM_ObjectMessages(benchmark::State& state) {
  Scene scene(64);
  AIObjectManager* manager = AIObjectManager::GetInstance();
  // Each key equals the object's index, so a message posted to key i is meant for objects[i].
  for (uint32_t i = 0; i < 64; ++i) manager->AddObject(i, &scene.objects[i]->gao);
  AI_tdst_Message_ m;
  for (auto _ : state) {
    for (uint32_t i = 0; i < 64; ++i) manager->PostMessage(i, &m);
    AIObjectManager::Tick();
    for (auto& o : scene.objects) o->box.ul_NbMessages = 0;
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ObjectMessages);

}  // namespace
