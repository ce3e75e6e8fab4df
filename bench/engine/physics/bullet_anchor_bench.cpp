// The anchor for the broad phase's update: Bullet's three-axis sweep and prune on the same boxes and
// motion, statics filtered against statics, dynamic boxes moved with setAabb and the pairs computed.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "bench_boxes.h"

namespace {

// Runs the engine benchmark's workload through btAxisSweep3 for comparison. The boxes come from
// the same generator with the same counts and seeds; the dynamic ones keep their proxies, and each
// frame steps them, sends their new bounds and asks for the overlapping pairs.
constexpr uint32_t kStatics = 3000;

btVector3 Lo(const bench_boxes::Box& b) {
  return btVector3(b.centre[0] - b.half, b.centre[1] - b.half, b.centre[2] - b.half);
}
btVector3 Hi(const bench_boxes::Box& b) {
  return btVector3(b.centre[0] + b.half, b.centre[1] + b.half, b.centre[2] + b.half);
}

void BM_BulletAxisSweep3MovingBoxes(benchmark::State& state) {
  const uint32_t moving = static_cast<uint32_t>(state.range(0));
  std::vector<bench_boxes::Box> dynamic = bench_boxes::Make(moving, true, 7);
  const std::vector<bench_boxes::Box> statics = bench_boxes::Make(kStatics, false, 11);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  // The bounds leave a margin around the boxes: half sizes stay below 2, so z reaches about 18
  // against a limit of 30. The handle limit is narrowed to 16 bits; the largest run asks for 1024
  // + 3000 + 1 = 4,025.
  btAxisSweep3 sap(btVector3(-10, -10, -10),
                   btVector3(bench_boxes::kFloor + 10, bench_boxes::kFloor + 10, 30),
                   static_cast<unsigned short>(moving + kStatics + 1));
  std::vector<btBroadphaseProxy*> proxies;
  for (const bench_boxes::Box& b : dynamic)
    proxies.push_back(sap.createProxy(Lo(b), Hi(b), BOX_SHAPE_PROXYTYPE, nullptr,
                                      btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                                      &dispatcher));
  // Bullet pairs two proxies only if each one's mask accepts the other's group, so taking
  // StaticFilter out of this mask drops static pairs but keeps dynamic against static.
  for (const bench_boxes::Box& b : statics)
    sap.createProxy(Lo(b), Hi(b), BOX_SHAPE_PROXYTYPE, nullptr, btBroadphaseProxy::StaticFilter,
                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter, &dispatcher);
  auto frame = [&] {
    bench_boxes::Step(&dynamic);
    for (uint32_t i = 0; i < moving; ++i)
      sap.setAabb(proxies[i], Lo(dynamic[i]), Hi(dynamic[i]), &dispatcher);
    sap.calculateOverlappingPairs(&dispatcher);
  };
  for (int i = 0; i < 11; ++i) frame();
  for (auto _ : state) frame();
  // Counts the pairs left after the last frame.
  state.counters["pairs"] = static_cast<double>(sap.getOverlappingPairCache()->getNumOverlappingPairs());
}
BENCHMARK(BM_BulletAxisSweep3MovingBoxes)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
