// The program on its demo disc, run as a child process as ./run.sh runs it, headless:
// - engine start to the first frame: from the process's start to the first frame shown (its PNG file);
// - the steady frame cost on the busiest scene, the stage during the song: the processor time of the
//   whole program over each frame, median and 99th percentile, as the demo's scripts measure and report it,
//   and the main thread's frame by stage (input, scripts, animation, dynamics, collision, render, effects,
//   present, retrace, draw-done, sound ...): the mean milliseconds of each, as the engine's frame loop
//   measures and reports it; and the wall time of the song's frames (median, 99th percentile, frames over
//   16.7 ms); danced by one to four players (players:N, the disc's four-player trace cut to its first N
//   remotes; one is the good dancer's trace), five runs each;
// - the peak resident memory of the whole process (the console's two banks are 24 and 64 MiB; the host's
//   libraries and its own buffers count here too).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The disc's good dance, its four players' dance, and frames enough for the song to end (it reports its
// frame cost then): the song starts on frame 180 and lasts 3,840 frames.
constexpr const char* kGoodTrace = "input/dance_good.trace";
constexpr const char* kFourPlayerTrace = "input/dance_four.trace";
constexpr uint32_t kSongRunFrames = 4300;

const fs::path& Dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tavelin_demo_bench_" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d / "disc");
    const std::string make = std::string("'" TAVELIN_MAKE_DISC "' '") + (d / "disc").string() + "' >/dev/null";
    if (std::system(make.c_str()) != 0) std::fprintf(stderr, "demo_bench: the disc was not made\n");
    return d;
  }();
  return dir;
}

struct Cleanup {
  ~Cleanup() { fs::remove_all(Dir()); }
};

// Starts the program with these variables added; its output goes to `log`.
pid_t Start(const std::vector<std::string>& env, const fs::path& log, const std::vector<std::string>& args = {}) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  unsetenv("DISPLAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("TAVELIN_DISC", (Dir() / "disc").c_str(), 1);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(TAVELIN_APP)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(TAVELIN_APP, argv.data());
  _exit(127);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void StartToFirstFrame(benchmark::State& state) {
  const fs::path shots = Dir() / "first";
  for (auto _ : state) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    const fs::path first = shots / "frame_000000.png";
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = Start({"TAVELIN_SCREENSHOT=" + shots.string(), "TAVELIN_FRAMES=1",
                             "TAVELIN_NAND=" + (Dir() / "nand-first").string()},
                            Dir() / "first.log");
    struct stat st;
    bool shown = false;
    int status = 0;
    while (!(shown = stat(first.c_str(), &st) == 0)) {
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto end = std::chrono::steady_clock::now();
    if (shown) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (!shown) {
      state.SkipWithError("no frame was shown");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
  }
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Reads a number that follows `key` in the text; -1 when absent.
double After(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

// The disc's four-player trace cut to its first `players` remotes (the others never connect), written
// beside the bench's disc; the path to hand the program.
fs::path TraceFor(int players) {
  if (players <= 1) return Dir() / "disc" / kGoodTrace;
  if (players >= 4) return Dir() / "disc" / kFourPlayerTrace;
  const fs::path cut = Dir() / ("dance_" + std::to_string(players) + ".trace");
  if (!fs::exists(cut)) {
    std::ifstream in(Dir() / "disc" / kFourPlayerTrace);
    std::ofstream out(cut);
    std::string line;
    while (std::getline(in, line)) {
      unsigned frame = 0;
      int channel = 0;
      if (std::sscanf(line.c_str(), "%u %d", &frame, &channel) == 2 && channel >= players) continue;
      out << line << "\n";
    }
  }
  return cut;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The song danced by 1 to 4 players, kSongRuns times each (a process each): per run the song's frames'
// wall time (median, 99th percentile, frames over 16.7 ms, a 60 Hz retrace missed) and processor time, as
// the demo's scripts measure them; the counters are the medians over the runs. The main thread's stages
// are those of the last run.
constexpr int kSongRuns = 5;

void SongOnTheStage(benchmark::State& state) {
  const fs::path trace = TraceFor(static_cast<int>(state.range(0)));
  std::vector<double> wallMedian, wallP99, late, cpuMedian, cpuP99, rss;
  for (auto _ : state) {
    fs::remove_all(Dir() / "nand-song");
    const fs::path log = Dir() / "song.log";
    const pid_t pid =
        Start({"TAVELIN_FRAMES=" + std::to_string(kSongRunFrames),
               "TAVELIN_NAND=" + (Dir() / "nand-song").string(), "TAVELIN_INPUT=" + trace.string()},
              log, {"--StartMap-3D000100"});
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::string out = ReadAll(log);
    const double median = After(out, "took ");
    const double p99 = After(out, "ms of processor time at the median, ");
    const double wall = After(out, "percentile; ");
    const double wall99 = After(out, "ms of wall time at the median, ");
    const double over = After(out, "ms at the 99th percentile, ");  // the wall time's: frames over
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || median < 0 || p99 < 0 || wall < 0 || wall99 < 0) {
      state.SkipWithError("the song did not run to its end");
      break;
    }
    cpuMedian.push_back(median), cpuP99.push_back(p99);
    wallMedian.push_back(wall), wallP99.push_back(wall99);
    late.push_back(over);
    rss.push_back(static_cast<double>(usage.ru_maxrss) / 1024.0);
    const size_t stages = out.find("engine: the main thread's frame took ");
    if (stages == std::string::npos) {
      state.SkipWithError("the main thread's stages were not reported");
      break;
    }
    const std::string line = out.substr(stages, out.find('\n', stages) - stages);
    state.counters["frame_ms"] = After(line, "frame took ");
    for (const char* stage : {"other", "input", "interface", "scripts", "animation", "dynamics", "collision",
                              "render", "effects", "particles", "present", "retrace", "draw-done", "sound"})
      state.counters[std::string(stage) + "_ms"] = After(line, std::string(" ") + stage + "=");
    state.SetIterationTime(wall / 1000.0);
  }
  state.counters["wall_median_ms"] = Median(wallMedian);
  state.counters["wall_p99_ms"] = Median(wallP99);
  state.counters["frames_over_16_7ms"] = Median(late);
  state.counters["cpu_median_ms"] = Median(cpuMedian);
  state.counters["cpu_p99_ms"] = Median(cpuP99);
  state.counters["peak_rss_MiB"] = Median(rss);
}
BENCHMARK(SongOnTheStage)
    ->DenseRange(1, 4)
    ->ArgName("players")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSongRuns);

Cleanup g_cleanup;

}  // namespace
