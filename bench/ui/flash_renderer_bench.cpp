// The Flash renderer's hot paths: tiling an RGBA image into GX texture storage (the upload of every movie
// bitmap), and a Gouraud fill style applied and its triangles sent (the bulk of a movie's shapes).
#include <benchmark/benchmark.h>

#include <vector>

#include "ui/GRendererWii.h"

namespace {

void BM_TileRgba(benchmark::State& state) {
  const int size = int(state.range(0));
  // The size_t casts widen the products before they multiply; at four bytes a pixel, size 64 gives
  // two buffers of 16384 bytes.
  std::vector<uint8_t> src(size_t(size) * size * 4, 0x5A), dst(size_t(size) * size * 4);
  for (auto _ : state) {
    GTextureWiiImpl::LoadTextureTile(dst.data(), src.data(), size, size, 4, size * 4);
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts source bytes only, so the rate is image data consumed, not reads plus writes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_TileRgba)->Arg(64)->Arg(256)->Arg(1024);

void BM_ImageUploadResampled(benchmark::State& state) {
  GRendererWiiImpl renderer;
  std::vector<uint8_t> pixels(300 * 200 * 4, 0x33);
  GImageBase image;
  image.Format = GImageBase::Image_ARGB_8888;
  image.Width = 300, image.Height = 200, image.Pitch = 300 * 4;
  // The image points into the vector's storage, so pixels must neither be resized nor destroyed
  // while the loop runs.
  image.pData = pixels.data();
  image.DataSize = unsigned(pixels.size());
  image.MipMapCount = 2;
  GTextureWiiImpl texture(&renderer);
  // One texture object is initialised again on every iteration; building the image stays outside
  // the timing.
  for (auto _ : state) benchmark::DoNotOptimize(texture.InitTexture(&image));
}
BENCHMARK(BM_ImageUploadResampled);

void BM_GouraudTriangles(benchmark::State& state) {
  // Static storage outlives the renderer, which is handed its address; fields not set below stay
  // zero.
  static GXRenderModeObj mode{};
  mode.fbWidth = 640;
  mode.efbHeight = 448;
  GRendererWiiImpl r;
  r.SetDependentVideoMode(&mode, nullptr, 0, 0);
  r.BeginDisplay(GColor(0), GViewport(640, 448, 0, 0, 640, 448, 0), 0, 640 * 20, 0, 448 * 20);
  const int triangles = int(state.range(0));
  // Twelve zero bytes a vertex put every corner at one point, so the triangles cover no area.
  std::vector<uint8_t> vertices(size_t(triangles) * 3 * 12, 0);
  std::vector<uint16_t> indices(size_t(triangles) * 3);
  // The modulus keeps indices within 0 to 65534, matching the vertex count's cap below; 5000
  // triangles need 15000, so none wrap.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(i % 65535);
  r.SetVertexData(vertices.data(), int(indices.size() < 65535 ? indices.size() : 65535), GRenderer::Vertex_XY16iCF32);
  r.SetIndexData(indices.data(), int(indices.size()), GRenderer::Index_16);
  r.FillStyleGouraud(GRenderer::Gouraud_Color, nullptr, nullptr, nullptr);
  for (auto _ : state) {
    r.DrawIndexedTriList(0, 0, 0, 0, triangles);
    GXFlush();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
}
BENCHMARK(BM_GouraudTriangles)->Arg(100)->Arg(5000);

}  // namespace

