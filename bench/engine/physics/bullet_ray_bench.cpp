// The anchor for collision-map ray casts: Bullet's triangle-mesh ray test (a BVH triangle mesh shape and
// performRaycast with the nearest-hit callback) on the same floor and rays (bench_mesh.h).
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <vector>

#include "bench_mesh.h"

namespace {

struct Nearest : btTriangleRaycastCallback {
  bool hit = false;
  Nearest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {
    m_flags |= kF_FilterBackfaces;
  }
  btScalar reportHit(const btVector3&, btScalar fraction, int, int) override {
    hit = true;
    return fraction;  // the ray shortens to the hit, so only nearer triangles follow
  }
};

void BM_BulletTriangleMeshRayTest(benchmark::State& state) {
  bench_mesh::Mesh mesh = bench_mesh::Make();
  std::vector<int> indices(mesh.indices.begin(), mesh.indices.end());
  btTriangleIndexVertexArray array(static_cast<int>(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                   static_cast<int>(mesh.points.size() / 3), mesh.points.data(), 3 * sizeof(float));
  btBvhTriangleMeshShape shape(&array, true);
  const std::vector<bench_mesh::Ray> rays = bench_mesh::Rays(256);
  uint32_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const bench_mesh::Ray& r : rays) {
      const btVector3 from(r.origin[0], r.origin[1], r.origin[2]);
      const btVector3 to = from + bench_mesh::kRayLength * btVector3(r.direction[0], r.direction[1], r.direction[2]);
      Nearest callback(from, to);
      shape.performRaycast(&callback, from, to);
      hits += callback.hit ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.size()));
}
BENCHMARK(BM_BulletTriangleMeshRayTest)->Unit(benchmark::kMicrosecond);

}  // namespace
