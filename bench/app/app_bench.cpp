// The program on the demo disc, in this process: the time from the engine's start to its first frame, the
// steady cost of a frame on the demo's busiest scene (the stage during the song, danced by the disc's good
// input trace, with the music playing) as CPU time per frame with its median and 99th percentile, and the
// peak use of the two memory banks. Headless: SDL's audio goes to its dummy device and no window is
// linked. (app_demo_bench measures the same program as a child process, as run.sh starts it.)
//
// The process is brought up once as the program's entry does it (OS, memory, framework, video, disc,
// pads, display); each benchmark iteration then runs the engine's own start/stop cycle, the one a reset
// repeats, for as many frames as it needs. The disc is made by make_demo_disc into a directory of its own;
// the engine's messages of each cycle go to a log file there, which the benchmark reads.
//
// Frame figures: "main" is the main thread's CPU time (the engine's frame, with the main thread's share
// of the host's software rasteriser), "all" the CPU time of every thread of the process in that frame
// (the rasteriser's workers and the sound mixer too), "wall" the time between two frame ends, paced by
// the video's retraces. Memory figures per bank: "touched" is the bank's pages the process ever wrote or
// read (the banks are reserved without backing, so this is the high-water mark the OS sees), "in_use"
// the highest use seen at the ends of frames: the bank less the free pages of its framework page reserve,
// the free bytes of its OS heaps and its free arena. Both cover the whole process up to that benchmark.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/MainWii.h"
#include "engine/shell/ResetManager.h"
#include "framework/MEMdyn.h"
#include "framework/initializer.h"
#include "framework/memheap.h"
#include "framework/memhook.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/memsyspage.h"
#include "framework/switcherhook.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXInterface.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/gx_testing.h"
#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad.h"

extern char** environ;

namespace {

// The demo's world list, where run.sh starts, and the disc's good dance (demo/scripts/DemoSong.h: the
// song lasts 520 frames, and the trace chooses it on the trace's frame 330). The remotes' library starts
// with the framework, once a process, and its trace plays by the frames of every cycle since: the song
// runs first. The trace steps at least once a loop frame (the strap screen before the loop steps it
// too), so the song starts by the loop's frame 330 at the latest; the cycle runs past its end with a
// margin.
char kBusiestScene[] = "--StartMap-3D000100";
constexpr const char* kGoodTrace = "input/dance_good.trace";
// "--song_clock=virtual": the whole process runs on the console's virtual clock, as the program does when
// it replays a trace (run.sh with TAVELIN_INPUT): the clock leaps to the next retrace as soon as the frame
// is drawn, so "wall" is then what a frame costs, unpaced, instead of the retrace period it waits for.
bool g_virtualClock = false;
// "--song_players=4": the song danced by four players instead (the disc's four-remote trace, which leads
// through the menu as the good dance does): four dancers on the stage, four judged.
constexpr const char* kFourPlayerTrace = "input/dance_four.trace";
const char* g_songTrace = kGoodTrace;
// The song's frames: its 32 bars of 120 frames (the demo's song, DemoSong.h).
constexpr int kSongFrames = 3840, kTraceSongStart = 330;
constexpr int kSongRunFrames = kTraceSongStart + kSongFrames + 60;

int64_t Now(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Mark {
  int64_t wall, main, all;
  int64_t switches;  // the process's context switches so far, given up and forced
  int64_t faults;    // its page faults so far (a page first touched, a file's page read in)
  int64_t reads;     // its reads from storage so far, in 512-byte blocks
  GXHostPoolCounts pool;  // the rasteriser's worker pool so far
  GXHostPixelCounts pixels;  // the rasteriser's pixels by draw kind so far (counted builds only)
};

// Read on the main thread, where the frame loop runs.
Mark Read() {
  Mark m{Now(CLOCK_MONOTONIC), Now(CLOCK_THREAD_CPUTIME_ID), Now(CLOCK_PROCESS_CPUTIME_ID), 0, 0, 0,
         GXHostGetPoolCounts(), GXHostPixelCounts{}};
  GXHostGetPixelCounts(&m.pixels);
  rusage u;
  if (getrusage(RUSAGE_SELF, &u) == 0) {
    m.switches = static_cast<int64_t>(u.ru_nvcsw) + u.ru_nivcsw;
    m.faults = static_cast<int64_t>(u.ru_minflt) + u.ru_majflt;
    m.reads = u.ru_inblock;
  }
  return m;
}

// Frame-end records, fixed arrays: nothing is allocated while the engine runs.
constexpr int kMaxFrames = 20000;
Mark g_marks[kMaxFrames];
int g_frames = 0;

struct Bank {
  const char* name;
  uintptr_t base;
  uint32_t size;
  uint64_t peakInUse;
};
Bank g_banks[2];

uint64_t ArenaFree(void* lo, void* hi) {
  return hi > lo ? static_cast<uint64_t>(static_cast<char*>(hi) - static_cast<char*>(lo)) : 0;
}

uint64_t HeapFree(OSHeapHandle heap) {
  const int32_t n = heap >= 0 ? OSCheckHeap(heap) : -1;
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

uint64_t ReserveFree(Quor::MemReservePageProvider* provider) {
  if (provider == nullptr) return 0;
  return static_cast<uint64_t>(provider->Reserve().FreePageCount()) * provider->Reserve().GetPageSize();
}

// Under the memory lock, which every change of the page reserves holds.
void SampleMemory() {
  uint64_t free1 = 0, free2 = 0;
  {
    Quor::MemAutoLock lock;
    free1 = ReserveFree(Quor::MemSysPage::pRef) + ArenaFree(OSGetMEM1ArenaLo(), OSGetMEM1ArenaHi());
    free2 =
        ReserveFree(Quor::MemSecondaryPageAlloc::pRef) + ArenaFree(OSGetMEM2ArenaLo(), OSGetMEM2ArenaHi());
  }
  free1 += HeapFree(Quor::MemHeap::m_DefaultHeap);
  if (OSCurrHeap != Quor::MemHeap::m_DefaultHeap) free1 += HeapFree(OSCurrHeap);
  const uint64_t free[2] = {free1, free2};
  for (int b = 0; b < 2; ++b) {
    const uint64_t used = g_banks[b].size > free[b] ? g_banks[b].size - free[b] : 0;
    g_banks[b].peakInUse = std::max(g_banks[b].peakInUse, used);
  }
}

// Pages of [base, base + size) the process has touched.
uint64_t TouchedBytes(const Bank& bank) {
  static unsigned char pages[(512u << 20) / 4096];
  const long page = sysconf(_SC_PAGESIZE);
  const size_t count = (bank.size + page - 1) / page;
  if (count > sizeof pages || mincore(reinterpret_cast<void*>(bank.base), bank.size, pages) != 0) return 0;
  uint64_t n = 0;
  for (size_t i = 0; i < count; ++i) n += pages[i] & 1;
  return n * static_cast<uint64_t>(page);
}

// ---- The optional frame log --------------------------------------------------------------------------
// With TAVELIN_FRAME_LOG=<file>, BM_SongFrame writes one line per frame of its cycle: the frame's wall,
// main-thread and whole-process CPU deltas, its context switches, page faults and storage reads and, with
// TAVELIN_FRAME_LOG_THREADS=1, the CPU delta of every thread of the process (read through the threads' CPU
// clocks at each frame end, which costs the main thread some microseconds a frame). The default run reads
// none of it.

constexpr int kMaxThreads = 48;
struct ThreadSlot {
  pid_t tid;
  char name[20];
};
ThreadSlot g_threads[kMaxThreads];
int g_threadCount = 0;
// Each thread's CPU clock at each frame end, -1 if unseen: mapped only for a run that logs them.
int64_t (*g_threadCpu)[kMaxThreads] = nullptr;
constexpr size_t kThreadCpuBytes = sizeof(int64_t) * kMaxThreads * kMaxFrames;
bool g_logThreads = false;
int g_taskDir = -1;

// The CPU clock of another thread of this process, by its kernel id (the clock glibc's
// pthread_getcpuclockid names: per thread, scheduler time).
int64_t ThreadCpu(pid_t tid) {
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u);
  timespec t;
  if (clock_gettime(clock, &t) != 0) return -1;
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int ThreadSlotOf(pid_t tid) {
  for (int i = 0; i < g_threadCount; ++i)
    if (g_threads[i].tid == tid) return i;
  if (g_threadCount == kMaxThreads) return -1;
  ThreadSlot& slot = g_threads[g_threadCount];
  slot.tid = tid;
  std::snprintf(slot.name, sizeof slot.name, "%d", static_cast<int>(tid));
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(tid));
  const int fd = open(path, O_RDONLY);
  if (fd >= 0) {
    const ssize_t n = read(fd, slot.name, sizeof slot.name - 1);
    if (n > 0) {
      slot.name[n] = 0;
      for (char* c = slot.name; *c != 0; ++c)
        if (*c == '\n' || *c == ' ') *c = *c == ' ' ? '_' : 0;
    }
    close(fd);
  }
  return g_threadCount++;
}

// Every live thread's CPU clock into frame `frame`'s row (raw directory reads: nothing is allocated).
void SampleThreads(int frame) {
  int64_t* row = g_threadCpu[frame];
  std::fill(row, row + kMaxThreads, -1);
  if (g_taskDir < 0) g_taskDir = open("/proc/self/task", O_RDONLY | O_DIRECTORY);
  if (g_taskDir < 0 || lseek(g_taskDir, 0, SEEK_SET) != 0) return;
  alignas(8) static char buffer[8192];
  for (;;) {
    const long n = syscall(SYS_getdents64, g_taskDir, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      uint16_t length;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      at += length;
      if (name[0] < '0' || name[0] > '9') continue;
      const int slot = ThreadSlotOf(static_cast<pid_t>(std::atoi(name)));
      if (slot >= 0) row[slot] = ThreadCpu(g_threads[slot].tid);
    }
  }
}

void OnFrameEnd() {
  if (g_frames < kMaxFrames) {
    if (g_logThreads) SampleThreads(g_frames);
    g_marks[g_frames++] = Read();
  }
  SampleMemory();
}

// The frame log of a song cycle: frame numbers are the loop's, "song" counts from the song's start, and
// "measured" marks the frames the figures cover.
void WriteFrameLog(const char* path, int songStart, int first, int last) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  std::fprintf(out, "frame song measured end_ms wall_ms main_ms all_ms switches faults reads");
  if (g_logThreads)
    for (int t = 0; t < g_threadCount; ++t)
      std::fprintf(out, " %s/%d", g_threads[t].name, static_cast<int>(g_threads[t].tid));
  std::fprintf(out, "\n");
  for (int i = 1; i < g_frames; ++i) {
    const Mark& a = g_marks[i - 1];
    const Mark& b = g_marks[i];
    std::fprintf(out, "%d %d %d %.3f %.3f %.3f %.3f %lld %lld %lld", i, i - songStart,
                 i >= first && i < last ? 1 : 0, static_cast<double>(b.wall) / 1e6,
                 static_cast<double>(b.wall - a.wall) / 1e6, static_cast<double>(b.main - a.main) / 1e6,
                 static_cast<double>(b.all - a.all) / 1e6, static_cast<long long>(b.switches - a.switches),
                 static_cast<long long>(b.faults - a.faults), static_cast<long long>(b.reads - a.reads));
    if (g_logThreads)
      for (int t = 0; t < g_threadCount; ++t) {
        const int64_t x = g_threadCpu[i - 1][t], y = g_threadCpu[i][t];
        std::fprintf(out, " %.3f", x >= 0 && y >= 0 ? static_cast<double>(y - x) / 1e6 : 0.0);
      }
    std::fprintf(out, "\n");
  }
  std::fclose(out);
}

// ---- The process -------------------------------------------------------------------------------------

std::string g_disc;
std::string g_nand;
std::string g_log;
int64_t g_processStartNs = 0;
bool g_started = false;

bool MakeDisc() {
  const std::string tool = TAVELIN_BENCH_MAKE_DISC;
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(g_disc.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the program's entry does before its start/stop cycle.
bool StartProcess() {
  const std::string id = std::to_string(getpid());
  g_disc = (std::filesystem::temp_directory_path() / ("tavelin-bench-disc-" + id)).string();
  g_nand = (std::filesystem::temp_directory_path() / ("tavelin-bench-nand-" + id)).string();
  g_log = g_disc + ".log";
  if (!MakeDisc()) {
    std::fprintf(stderr, "app_bench: make_demo_disc could not write %s\n", g_disc.c_str());
    return false;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Settings settings = host::GetSettings();
  settings.disc = g_disc;
  settings.nand = g_nand;
  settings.screenshot.clear();
  settings.wav.clear();
  settings.input = (std::filesystem::path(g_disc) / g_songTrace).string();
  settings.frames = 1;
  host::OverrideSettingsForTesting(settings);

  const int64_t start = Now(CLOCK_MONOTONIC);
  if (g_virtualClock) OSHostUseVirtualTime(OSSecondsToTicks(820540800));
  OSInit();
  char program[] = "app_bench";
  char* argv[] = {program, kBusiestScene, nullptr};
  MAI_StartProcess(2, argv);
  g_processStartNs = Now(CLOCK_MONOTONIC) - start;

  g_banks[0] = {"mem1", OSHostGetMEM1Base(), OSGetPhysicalMem1Size(), 0};
  g_banks[1] = {"mem2", OSHostGetMEM2Base(), OSGetPhysicalMem2Size(), 0};
  ENG_gp_FrameEnd = OnFrameEnd;
  return true;
}

void StopProcess() {
  if (g_started) {
    ENG_gp_FrameEnd = nullptr;
    Quor::ShutDownEngine();
  }
  std::error_code ec;
  std::filesystem::remove_all(g_disc, ec);
  std::filesystem::remove_all(g_nand, ec);
  std::filesystem::remove(g_log, ec);
}

// Standard output and error go to the log file while the engine runs.
class Captured {
 public:
  Captured() {
    std::cout.flush();
    std::fflush(nullptr);
    out_ = dup(1);
    err_ = dup(2);
    const int fd = open(g_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
  }
  ~Captured() {
    std::fflush(nullptr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

 private:
  int out_, err_;
};

std::string ReadLog() {
  std::ifstream in(g_log, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One start/stop cycle of the engine, `frames` frames long; false when start-up stopped.
bool RunCycle(int64_t frames, benchmark::State& state) {
  host::Settings settings = host::GetSettings();
  settings.frames = frames;
  host::OverrideSettingsForTesting(settings);
  g_frames = 0;
  // The records the cycle fills are touched first, so that their pages' first faults fall outside its
  // frames.
  const size_t rows = static_cast<size_t>(std::clamp<int64_t>(frames + 1, 0, kMaxFrames));
  std::memset(static_cast<void*>(g_marks), 0, rows * sizeof g_marks[0]);
  if (g_logThreads) std::memset(g_threadCpu, 0, rows * sizeof g_threadCpu[0]);
  int status = 0;
  {
    Captured captured;
    status = gamecubeMainThread();
  }
  if (status != 0 || g_frames == 0) {
    state.SkipWithError("the engine did not reach its frame loop on the demo disc");
    return false;
  }
  return true;
}

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

void AddMemoryCounters(benchmark::State& state) {
  for (const Bank& b : g_banks) {
    const double mib = 1024.0 * 1024.0;
    const std::string n = b.name;
    state.counters[n + "_bank_MiB"] = b.size / mib;
    state.counters[n + "_in_use_peak_MiB"] = static_cast<double>(b.peakInUse) / mib;
    state.counters[n + "_touched_MiB"] = static_cast<double>(TouchedBytes(b)) / mib;
  }
}

// ---- Start-up ----------------------------------------------------------------------------------------

// Moves files of the disc aside for a while, as if the disc did not carry them.
class HiddenFiles {
 public:
  // The files in the disc's top directory whose names start with `prefix`, or, with `directory`, the
  // directory named `prefix`.
  HiddenFiles(const std::string& prefix, bool directory) {
    const std::filesystem::path disc(g_disc);
    aside_ = disc.string() + "-aside-" + prefix;
    std::error_code ec;
    std::filesystem::create_directories(aside_, ec);
    for (const auto& entry : std::filesystem::directory_iterator(disc, ec)) {
      const std::string name = entry.path().filename().string();
      if (directory ? name == prefix : name.rfind(prefix, 0) == 0 && !entry.is_directory()) {
        std::filesystem::rename(entry.path(), aside_ / name, ec);
        if (!ec) names_.push_back(name);
      }
    }
  }
  ~HiddenFiles() {
    std::error_code ec;
    for (const std::string& name : names_)
      std::filesystem::rename(aside_ / name, std::filesystem::path(g_disc) / name, ec);
    std::filesystem::remove_all(aside_, ec);
  }
  HiddenFiles(const HiddenFiles&) = delete;
  HiddenFiles& operator=(const HiddenFiles&) = delete;

 private:
  std::filesystem::path aside_;
  std::vector<std::string> names_;
};

// From the start of the cycle to the end of its first frame, in which the universe opens and the worlds
// load. The health-and-safety screen is left out (its pictures are moved aside): it stays up until a
// button is pressed or for twenty seconds, and the trace has pressed its buttons by then. The demo's logo
// video plays before the frame loop, to its end (two seconds); without it on the disc the figure is the
// engine's own work. The process's one-time start comes on top (a counter).
void BM_StartToFirstFrame(benchmark::State& state, bool video) {
  HiddenFiles strap("strap", false);
  std::optional<HiddenFiles> videos;
  if (!video) videos.emplace("videos", true);
  std::error_code ec;
  std::filesystem::remove_all(g_nand, ec);
  int64_t firstFrameCpu = 0;
  for (auto _ : state) {
    const Mark start = Read();
    if (!RunCycle(1, state)) break;
    state.SetIterationTime(static_cast<double>(g_marks[0].wall - start.wall) / 1e9);
    firstFrameCpu += g_marks[0].main - start.main;
  }
  state.counters["main_cpu_ms"] =
      Ms(firstFrameCpu) / std::max<double>(1, static_cast<double>(state.iterations()));
  state.counters["process_start_ms"] = Ms(g_processStartNs);
  AddMemoryCounters(state);
}

// ---- Steady frames -----------------------------------------------------------------------------------

// The q-quantile of the per-frame differences of one clock over frames [first, last).
double Quantile(int first, int last, int64_t Mark::*clock, double q) {
  static int64_t d[kMaxFrames];
  int n = 0;
  for (int i = first; i < last; ++i) d[n++] = g_marks[i].*clock - g_marks[i - 1].*clock;
  if (n == 0) return 0;
  const int k = std::min(n - 1, static_cast<int>(q * n));
  std::nth_element(d, d + k, d + n);
  return Ms(d[k]);
}

// The song's frames, from a few frames after it started to a few before its end. The demo's scripts
// report their own figure of the same frames (the processor time of the whole program): a counter too.
// The argument is the rasteriser's thread count (GXHostSetWorkers; 0, the default run, the host's own).
void BM_SongFrame(benchmark::State& state) {
  std::error_code ec;
  GXHostSetWorkers(static_cast<uint32_t>(state.range(0)));
  const char* frameLog = std::getenv("TAVELIN_FRAME_LOG");
  const char* logThreads = std::getenv("TAVELIN_FRAME_LOG_THREADS");
  g_logThreads = frameLog != nullptr && *frameLog != 0 && logThreads != nullptr && std::atoi(logThreads) != 0;
  if (g_logThreads) {
    void* rows = mmap(nullptr, kThreadCpuBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    g_threadCpu = rows == MAP_FAILED ? nullptr : static_cast<int64_t(*)[kMaxThreads]>(rows);
    g_logThreads = g_threadCpu != nullptr;
  }
  for (auto _ : state) {
    std::filesystem::remove_all(g_nand, ec);  // no best score yet: every run saves one
    if (!RunCycle(kSongRunFrames, state)) break;
    const std::string log = ReadLog();
    const size_t start = log.find("demo: the song starts on frame ");
    const size_t report = log.find("demo: a frame of the song took ");
    // The song's frame N is the loop's frame N (the universe's scripts run once a frame from the first).
    const int first = start == std::string::npos ? 0 : std::atoi(log.c_str() + start + 31) + 10;
    const int last = first + kSongFrames - 20;
    if (start == std::string::npos || report == std::string::npos || g_frames < last) {
      state.SkipWithError("the song did not run to its end");
      break;
    }
    if (frameLog != nullptr && *frameLog != 0) WriteFrameLog(frameLog, first - 10, first, last);
    state.SetIterationTime(static_cast<double>(g_marks[last - 1].wall - g_marks[first - 1].wall) / 1e9);
    state.counters["main_cpu_median_ms"] = Quantile(first, last, &Mark::main, 0.5);
    state.counters["main_cpu_p99_ms"] = Quantile(first, last, &Mark::main, 0.99);
    state.counters["all_cpu_median_ms"] = Quantile(first, last, &Mark::all, 0.5);
    state.counters["all_cpu_p99_ms"] = Quantile(first, last, &Mark::all, 0.99);
    state.counters["wall_median_ms"] = Quantile(first, last, &Mark::wall, 0.5);
    state.counters["wall_p99_ms"] = Quantile(first, last, &Mark::wall, 0.99);
    {
      // The frames that missed a 60 Hz retrace.
      int late = 0;
      for (int i = first; i < last; ++i) late += g_marks[i].wall - g_marks[i - 1].wall > 16700000 ? 1 : 0;
      state.counters["wall_frames_over_16_7ms"] = late;
    }
    state.counters["switches_per_frame"] =
        static_cast<double>(g_marks[last - 1].switches - g_marks[first - 1].switches) / (last - first);
    // The pool's work per frame: its batches, the flushes that drew, its wake-ups, sleeps and futex calls.
    const GXHostPoolCounts& p0 = g_marks[first - 1].pool;
    const GXHostPoolCounts& p1 = g_marks[last - 1].pool;
    const double frames = last - first;
    state.counters["pool_batches_per_frame"] = static_cast<double>(p1.batches - p0.batches) / frames;
    state.counters["pool_draw_flushes_per_frame"] = static_cast<double>(p1.drawFlushes - p0.drawFlushes) / frames;
    state.counters["pool_wakes_per_frame"] = static_cast<double>(p1.wakes - p0.wakes) / frames;
    state.counters["pool_sleeps_per_frame"] =
        static_cast<double>(p1.workerSleeps - p0.workerSleeps + p1.callerSleeps - p0.callerSleeps) / frames;
    state.counters["pool_futex_per_frame"] = static_cast<double>(p1.futexCalls - p0.futexCalls) / frames;
    state.counters["script_all_cpu_median_ms"] = std::atof(log.c_str() + report + 31);
    // The pixels a frame walks and those that pass the early depth test, by draw kind, in thousands
    // (a build configured with -DTAVELIN_GX_COUNTERS=ON counts them).
    GXHostPixelCounts counted;
    if (GXHostGetPixelCounts(&counted)) {
      const GXHostPixelCounts& x0 = g_marks[first - 1].pixels;
      const GXHostPixelCounts& x1 = g_marks[last - 1].pixels;
      const char* kinds[kGXHostDrawKinds] = {"depth_only", "opaque", "blended", "shadow"};
      for (int k = 0; k < kGXHostDrawKinds; ++k) {
        state.counters[std::string("kpx_") + kinds[k]] =
            static_cast<double>(x1.walked[k] - x0.walked[k]) / frames / 1e3;
        state.counters[std::string("kpx_") + kinds[k] + "_passed"] =
            static_cast<double>(x1.passed[k] - x0.passed[k]) / frames / 1e3;
      }
    }
    state.SetItemsProcessed(last - first);
  }
  GXHostSetWorkers(0);
  g_logThreads = false;
  if (g_threadCpu != nullptr) munmap(g_threadCpu, kThreadCpuBytes);
  g_threadCpu = nullptr;
  if (g_taskDir >= 0) close(g_taskDir);
  g_taskDir = -1;
  AddMemoryCounters(state);
}

// "--song_workers=N" runs the song with N rasteriser threads (default 0: the host's own count),
// "--song_players=4" with four players and "--song_clock=virtual" unpaced. The trace plays once a
// process, so one count a run: compare counts by running the program again.
int64_t TakeSongWorkers(int* argc, char** argv) {
  const std::string flag = "--song_workers=", players = "--song_players=", clock = "--song_clock=";
  int64_t workers = 0;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::string(argv[i]).rfind(flag, 0) == 0)
      workers = std::clamp<int64_t>(std::atoll(argv[i] + flag.size()), 0, 16);
    else if (std::string(argv[i]).rfind(players, 0) == 0)
      g_songTrace = std::atoi(argv[i] + players.size()) > 1 ? kFourPlayerTrace : kGoodTrace;
    else if (std::string(argv[i]).rfind(clock, 0) == 0)
      g_virtualClock = std::string(argv[i] + clock.size()) == "virtual";
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return workers;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t songWorkers = TakeSongWorkers(&argc, argv);
  benchmark::Initialize(&argc, argv);
  // The song first (see kGoodTrace), then the start-up's cycles of one frame each.
  {
    benchmark::RegisterBenchmark("BM_SongFrame", BM_SongFrame)
        ->ArgName("workers")
        ->Arg(songWorkers)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_StartToFirstFrame/no_logo_video", BM_StartToFirstFrame, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_StartToFirstFrame/with_logo_video", BM_StartToFirstFrame, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!StartProcess()) {
    StopProcess();
    return 1;
  }
  g_started = true;
  benchmark::RunSpecifiedBenchmarks();
  StopProcess();
  benchmark::Shutdown();
  return 0;
}
