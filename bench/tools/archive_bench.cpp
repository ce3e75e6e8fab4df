// The archive's costs: opening an archive of 100,000 files and looking keys up, decoding a load stream
// against raw LZO decompression of the same blocks, and resolving loader references.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/base/BIGcomp.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "tools/bigwriter.h"

namespace {

// Members are built in order before the constructor body runs, so the 4 MB buffer exists when its
// address is published, and that must precede BIG_InitBuffers. On the way out the module closes
// first, then the manager goes, and the buffer last.
struct Engine {
  Engine() : global(1 << 22) {
    BIG_gp_GlobalBuffer = global.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
    BIG_InitBuffers();
    BIG_InitModule();
  }
  ~Engine() { BIG_CloseModule(); }
  std::vector<char> global;
  BFManager manager;
};

// The image is built once and shared by the two benchmarks below. Keys are 7 apart, which leaves
// unused values between them for lookups that must miss.
const std::string& HundredThousandFiles() {
  static const std::string image = [] {
    tools::BigWriter w(43);
    w.SetEntriesPerTable(5000);
    for (uint32_t i = 0; i < 100000; ++i) w.AddFile(0x01000000u + i * 7, "data");
    return w.Build();
  }();
  return image;
}

void BM_OpenArchive100000Files(benchmark::State& state) {
  const std::string& image = HundredThousandFiles();
  BIGfile_MountMemoryFileForTesting("big100k.bf", image.data(), image.size());
  std::vector<char> global(1 << 16);
  BIG_gp_GlobalBuffer = global.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
  for (auto _ : state) {
    // A new archive object per pass makes each Open start from nothing; its construction and
    // destruction are timed as well.
    BFArchive a(1);
    benchmark::DoNotOptimize(a.Open("big100k.bf", 0));
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_OpenArchive100000Files)->Unit(benchmark::kMillisecond);

void BM_LookUpKeys(benchmark::State& state) {
  const std::string& image = HundredThousandFiles();
  BIGfile_MountMemoryFileForTesting("big100k.bf", image.data(), image.size());
  BFArchive a(1);
  a.Open("big100k.bf", 1);
  std::mt19937 rng(1);
  std::vector<uint32_t> keys(4096);
  // About one key in eight is moved up by 1 into a gap and is not found: 0x0100000E exists,
  // 0x0100000F does not. The fixed seed repeats the same keys in every run.
  for (uint32_t& k : keys) k = 0x01000000u + (rng() % 100000) * 7 + (rng() % 8 == 0 ? 1 : 0);
  size_t i = 0;
  // The mask wraps the index over the 4096 prepared keys and works only while their number is a
  // power of two. Preparing them keeps the random generator out of the timing.
  for (auto _ : state) benchmark::DoNotOptimize(a.SearchKeyToPos(keys[i++ & 4095]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookUpKeys);

// 16 MB of moderately compressible content in files of 32 KB, LZO blocks of 64 KB.
struct StreamFixture {
  StreamFixture() {
    std::mt19937 rng(3);
    tools::LoadStreamWriter s;
    s.SetMode(tools::BlockMode::kLzo);
    s.SetBlockSize(0x10000);
    for (uint32_t f = 0; f < 512; ++f) {
      std::string data(32768, '\0');
      for (char& c : data) c = static_cast<char>("abcdefgh"[rng() % 8] + (rng() % 16 == 0 ? rng() % 64 : 0));
      s.AddFile(0x100 + f, data);
      // Counts the bytes before compression: 512 files of 32,768 bytes, or 16,777,216. The decode
      // benchmark checks its own total against this.
      content += data.size();
    }
    stream = s.Build();
    tools::BigWriter w;
    w.AddLoadStream(0x42, stream);
    archive = w.Build();
  }
  // The bare stream is kept beside the archive that wraps it, so the raw LZO benchmark can walk
  // the very blocks the engine decodes.
  std::string stream;
  std::string archive;
  size_t content = 0;
};
const StreamFixture& Stream() {
  static const StreamFixture f;
  return f;
}

void BM_LoadStreamDecode(benchmark::State& state) {
  const StreamFixture& f = Stream();
  Engine engine;
  BIGfile_MountMemoryFileForTesting("stream.bf", f.archive.data(), f.archive.size());
  engine.manager.OpenArchive("stream.bf", 1);
  LOA_gb_SpeedMode = 1;
  for (auto _ : state) {
    // Each pass enters and leaves speed mode, so the stream is decoded from its start every time.
    engine.manager.BeginSpeedMode(0x42);
    LOA_OverrideKeyChecks(true);
    uint32_t len = 0;
    size_t total = 0;
    // Files come back one after another until a null pointer marks the end.
    while (char* p = engine.manager.IOFetchFile(&len, nullptr)) {
      benchmark::DoNotOptimize(p);
      total += len;
    }
    LOA_OverrideKeyChecks(false);
    engine.manager.EndSpeedMode();
    // A stream that stopped early would look fast, so a short total turns the result into an
    // error.
    if (total != f.content) state.SkipWithError("stream did not read back whole");
  }
  // The rate is based on the stream's stored size, not the 16 MB it unpacks to. The raw benchmark
  // does the same, so the two can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.stream.size()));
}
BENCHMARK(BM_LoadStreamDecode)->Unit(benchmark::kMillisecond);

void BM_RawLzoSameBlocks(benchmark::State& state) {
  const StreamFixture& f = Stream();
  std::vector<uint8_t> out(0x100000);
  lzo_init();
  for (auto _ : state) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(f.stream.data()) + 4;
    // Each block starts with its unpacked size and its stored size, 4 bytes each, and an unpacked
    // size of 0 ends the walk. A block storing 0x9000 bytes puts the next header 0x9008 further
    // on.
    while (uint32_t d = BIGcomp_ui_Read32(p)) {
      // The top bit is not part of the stored size and must be masked off, or the step to the next
      // block would go far past the data.
      uint32_t s = BIGcomp_ui_Read32(p + 4) & 0x7FFFFFFF;
      // On entry this tells LZO how much room the output has, and on return how much it wrote, so
      // it is set again for every block.
      lzo_uint n = d;
      // Equal sizes mean the block was stored without compression, so it is copied instead of
      // being fed to LZO.
      if (s == d) {
        std::memcpy(out.data(), p + 8, d);
      } else {
        lzo1x_decompress_safe(p + 8, s, out.data(), &n, nullptr);
      }
      benchmark::DoNotOptimize(out.data());
      p += 8 + s;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.stream.size()));
}
BENCHMARK(BM_RawLzoSameBlocks)->Unit(benchmark::kMillisecond);

uintptr_t g_Object = 0x1000;
uintptr_t LoadCallback(uint32_t) { return g_Object; }

void BM_LOA_ResolvePerReference(benchmark::State& state) {
  Engine engine;
  tools::BigWriter w;
  w.AddFile(1, "x");
  // The static keeps the mounted bytes alive after the function returns, and the second argument's
  // run reuses the image from the first.
  static std::string image = w.Build();
  BIGfile_MountMemoryFileForTesting("refs.bf", image.data(), image.size());
  engine.manager.OpenArchive("refs.bf", 1);
  const uint32_t n = 5000;
  // The loader is given the address of each slot, so the vector is sized once here and must not be
  // resized.
  std::vector<uintptr_t> slots(n);
  const bool shared = state.range(0) != 0;
  uint32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Closes the previous round of loading and opens a new one with the clock stopped, so
    // references resolved earlier do not carry into the measurement.
    engine.manager.AfterLoading();
    engine.manager.BeforeLoading();
    state.ResumeTiming();
    // Shared references cycle through 16 keys, 0x5000 to 0x500F, so each key is asked for 312 or
    // 313 times. Otherwise all 5000 keys of a round differ, and the round number shifts them: the
    // first is 0x10000, then 0x10001 in the next round.
    for (uint32_t i = 0; i < n; ++i)
      _LOA_MakeFileRef(shared ? 0x5000 + (i & 15) : 0x10000 + i * 3 + round, &slots[i], LoadCallback,
                       LOA_C_MustExist);
    LOA_Resolve();
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * n);
}
// Argument 0 measures distinct keys and 1 the shared ones.
BENCHMARK(BM_LOA_ResolvePerReference)->Arg(0)->Arg(1);

}  // namespace
