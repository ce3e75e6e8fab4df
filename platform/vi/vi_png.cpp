// The screenshot backend: each frame shown becomes one PNG file (libpng), numbered from 0.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/vi/vi_backend.h"

namespace vihost {

namespace {

// Frames are encoded off the retrace thread, so that a captured run keeps the console's pace: the retrace
// thread copies each frame into a slot of a small ring and goes on, and two writer threads encode the
// slots in any order, each under its frame's own number. The ring is bounded: when the writers fall
// behind, the retrace thread waits for a free slot rather than drop a frame. Every frame handed over is
// written before the program ends (the writers are drained at exit). The state is never freed: the
// writers may still hold it while the program's statics are destroyed.
class PngWriters {
 public:
  static constexpr uint32_t kSlots = 8;
  static constexpr uint32_t kThreads = 2;

  explicit PngWriters(const std::string& dir) : dir_(dir) {
    for (uint32_t i = 0; i < kThreads; ++i) std::thread([this] { Work(); }).detach();
  }
  static void* operator new(size_t size) { return std::malloc(size); }
  static void operator delete(void* p) { std::free(p); }

  void Push(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t number) {
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ + busy_ < kSlots; });
    Slot& slot = slots_[(head_ + queued_) % kSlots];
    if (slot.capacity < bytes) {
      std::free(slot.rgb);
      slot.rgb = static_cast<uint8_t*>(std::malloc(bytes));
      slot.capacity = slot.rgb != nullptr ? bytes : 0;
    }
    if (slot.rgb == nullptr) return;  // no memory for this frame: it is not written
    std::memcpy(slot.rgb, rgb, bytes);
    slot.width = width, slot.height = height, slot.number = number;
    ++queued_;
    work_.notify_one();
  }

  // Waits until every frame handed over is written.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queued_ == 0 && busy_ == 0; });
  }

 private:
  struct Slot {
    uint8_t* rgb = nullptr;
    size_t capacity = 0;
    uint32_t width = 0, height = 0, number = 0;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return queued_ != 0; });
      // The slot leaves the ring's queued part; it is reused only once busy_ counts it free again.
      Slot taken = slots_[head_];
      slots_[head_] = Slot{};
      head_ = (head_ + 1) % kSlots;
      --queued_;
      ++busy_;
      lock.unlock();
      Write(taken);
      std::free(taken.rgb);
      lock.lock();
      --busy_;
      room_.notify_all();
    }
  }

  void Write(const Slot& frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", frame.number);
    // Written under a temporary name and renamed when whole, so that a program ending while a
    // frame is being written never leaves a truncated PNG behind.
    const std::string path = dir_ + name;
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
      // Said once: a directory that stops taking frames would otherwise fill the console with lines.
      if (!warned_.exchange(true))
        std::fprintf(stderr, "VI: cannot write %s: %s\n", part.c_str(), std::strerror(errno));
      return;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      std::remove(part.c_str());
      return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (uint32_t y = 0; y < frame.height; ++y)
      png_write_row(png, frame.rgb + static_cast<size_t>(y) * frame.width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0 || std::rename(part.c_str(), path.c_str()) != 0) std::remove(part.c_str());
  }

  std::string dir_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  Slot slots_[kSlots];
  uint32_t head_ = 0, queued_ = 0, busy_ = 0;
  std::atomic<bool> warned_{false};
};

// The writers of every PNG backend made, drained when the program ends.
std::mutex g_writersLock;
PngWriters* g_writers[4];
uint32_t g_writerCount = 0;

// Each picture keeps its number among all those shown: the pictures before `from` are counted, not
// written.
class PngBackend : public Backend {
 public:
  PngBackend(PngWriters* writers, uint64_t from) : writers_(writers), from_(from) {}
  ~PngBackend() override { writers_->Drain(); }
  const char* Name() const override { return "png"; }

  void Present(const uint8_t* rgb, uint32_t width, uint32_t height, bool) override {
    const uint64_t number = shown_++;
    if (number >= from_) writers_->Push(rgb, width, height, static_cast<uint32_t>(number));
  }

 private:
  PngWriters* writers_;
  uint64_t from_, shown_ = 0;
};

}  // namespace

std::unique_ptr<Backend> CreatePngBackend(const std::string& dir, std::string* error, uint64_t from) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0) {
    if (error != nullptr) *error = "cannot make " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error != nullptr) *error = dir + " is not a directory";
    return nullptr;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    if (error != nullptr) *error = "cannot write in " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_writersLock);
  if (g_writerCount == sizeof g_writers / sizeof g_writers[0]) {
    if (error != nullptr) *error = "too many frame directories";
    return nullptr;
  }
  PngWriters* writers = new PngWriters(dir);
  if (g_writerCount == 0) std::atexit(DrainPngWriters);
  g_writers[g_writerCount++] = writers;
  return std::unique_ptr<Backend>(new PngBackend(writers, from));
}

void DrainPngWriters() {
  std::lock_guard<std::mutex> lock(g_writersLock);
  for (uint32_t i = 0; i < g_writerCount; ++i) g_writers[i]->Drain();
}

}  // namespace vihost
