// The broad phase's per-frame update with N moving dynamic boxes (each with a detection list) among
// 3,000 static ones, and the full rebuild after a bulk registration.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_boxes.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"

namespace {

// Times SnP::Manager on moving boxes among still ones. Scene lays out the dynamic bodies first and
// the static ones after them, then registers them with the manager; Frame steps the dynamic boxes,
// copies them into their bodies and calls Update. The manager is given pointers to objects inside
// bodies_, so that vector must keep its size once AddObject has run.
constexpr uint32_t kStatics = 3000;

struct Body {
  OBJ_tdst_GameObject_ o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ base{};
};

class Scene {
 public:
  Scene(uint32_t moving, int32_t deferred) : dynamic_(bench_boxes::Make(moving, true, 7)) {
    const std::vector<bench_boxes::Box> statics = bench_boxes::Make(kStatics, false, 11);
    bodies_.resize(moving + kStatics);
    for (uint32_t i = 0; i < bodies_.size(); ++i) {
      const bool dyn = i < moving;
      Body& b = bodies_[i];
      MATH_SetIdentityMatrix(&b.m);
      b.o.ul_IdentityFlags = dyn ? OBJ_IdFlag_Dyna : 0u;
      b.o.ul_StatusAndControlFlags = OBJ_StFlag_Active | OBJ_StFlag_BroadPhase | OBJ_CtlFlag_Process;
      b.o.uw_BroadPhaseIndex = SnP::Cuw_NoID;
      b.o.pst_GlobalMatrix = &b.m;
      b.o.pst_BV = &b.bv;
      b.o.pst_Extended = &b.x;
      b.x.pst_Col = &b.base;
      // The flag follows a successful allocation, so a body that carries it does have a list.
      if (dyn && COL_AllocDetectionList(&b.base)) b.o.ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
      // Statics come after the dynamic bodies: with 64 moving, body 64 takes statics[0].
      Place(&b, dyn ? dynamic_[i] : statics[i - moving]);
    }
    for (Body& b : bodies_) snp_->AddObject(&b.o, deferred);
  }
  ~Scene() {
    for (Body& b : bodies_) COL_FreeDetectionList(&b.base);
  }
  void Frame() {
    bench_boxes::Step(&dynamic_);
    for (uint32_t i = 0; i < dynamic_.size(); ++i) Place(&bodies_[i], dynamic_[i]);
    snp_->Update(0);
  }
  SnP::Manager* Snp() { return snp_.get(); }
  uint64_t Pairs() const {
    uint64_t n = 0;
    for (uint32_t i = 0; i < dynamic_.size(); ++i)
      if (bodies_[i].base.pst_DetectionList != nullptr) n += bodies_[i].base.pst_DetectionList->ul_NbObjects;
    return n;
  }

 private:
  static void Place(Body* b, const bench_boxes::Box& box) {
    // The matrix carries the centre, so the bounds below are symmetric about the local origin.
    b->m.T = {box.centre[0], box.centre[1], box.centre[2]};
    b->bv.st_GMin = {-box.half, -box.half, -box.half};
    b->bv.st_GMax = {box.half, box.half, box.half};
  }

  std::vector<bench_boxes::Box> dynamic_;
  std::vector<Body> bodies_;
  // Declared last and so destroyed first, while the bodies it was given still exist.
  std::unique_ptr<SnP::Manager> snp_ = std::make_unique<SnP::Manager>();
};

void BM_SnPUpdateMovingBoxes(benchmark::State& state) {
  Scene scene(static_cast<uint32_t>(state.range(0)), 1);
  // Takes in the deferred registrations; ten more frames then run untimed, so the measured ones
  // start from boxes already in motion.
  scene.Snp()->Update(0);
  for (int i = 0; i < 10; ++i) scene.Frame();
  for (auto _ : state) scene.Frame();
  // Read once after the loop, so it describes the last frame and is not an average.
  state.counters["list_entries"] = static_cast<double>(scene.Pairs());
}
BENCHMARK(BM_SnPUpdateMovingBoxes)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The deferred registration of every box and the full sort and list rebuild of the first update.
void BM_SnPFullRebuild(benchmark::State& state) {
  Scene scene(static_cast<uint32_t>(state.range(0)), 1);
  scene.Snp()->Update(0);
  // Nothing moves between iterations; the argument 1 is what asks for the full rebuild.
  for (auto _ : state) scene.Snp()->Update(1);
}
BENCHMARK(BM_SnPFullRebuild)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
