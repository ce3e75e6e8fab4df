// The audio-device sink: SDL2 audio, resampled where the device does not take 32 kHz. The render thread
// keeps about 64 ms queued; the device callback plays silence when the queue runs dry. Linked into the
// program only; without a device the factory gives nothing and the host clock paces AX.
#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/ax/ai_backend.h"
#include "platform/ax/ax.h"
#include "platform/host/media_lock.h"
#include "platform/host/quiet_stderr.h"

namespace aihost {
namespace {

class Sdl2Sink : public Sink {
 public:
  ~Sdl2Sink() override {
    std::lock_guard<std::mutex> lock(host::MediaLibraryLock());
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }
  bool Open() {
    std::lock_guard<std::mutex> media(host::MediaLibraryLock());
    host::QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(AX_SAMPLE_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // 32 ms a callback: the queue below keeps the latency, and each callback wakes the render thread.
    want.samples = 1024;
    want.callback = &Sdl2Sink::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return false;
    rate_ = static_cast<uint32_t>(have.freq);
    if (rate_ != AX_SAMPLE_RATE) resampler_ = std::make_unique<Resampler>(rate_);
    target_ = rate_ * 64 / 1000 + have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  const char* Name() const override { return "sdl2"; }
  // Woken by the device's callback or by Wake: no periodic look, which would wake the thread every
  // few milliseconds while the queue is full.
  void WaitForRoom(const volatile bool* stop) override {
    std::unique_lock<std::mutex> lock(mutex_);
    while (queue_.size() / 2 >= target_ && !*stop) room_.wait(lock);
  }
  // As many frames as keep the queue below its target before the last one (what one frame at a time
  // would have queued).
  uint32_t FramesOfRoom() override {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t queued = queue_.size() / 2;
    if (queued >= target_) return 1;
    const uint64_t perFrame = (uint64_t{AX_IN_SAMPLES_PER_FRAME} * rate_ + AX_SAMPLE_RATE - 1) / AX_SAMPLE_RATE;
    return static_cast<uint32_t>((target_ - queued + perFrame - 1) / perFrame);
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    room_.notify_all();
  }
  void Write(const int16_t* stereo, uint32_t frames) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resampler_) {
      int16_t out[AX_IN_SAMPLES_PER_FRAME * 2 * 8];
      const uint32_t n = resampler_->Convert(stereo, frames, out, AX_IN_SAMPLES_PER_FRAME * 8);
      queue_.insert(queue_.end(), out, out + n * 2);
    } else {
      queue_.insert(queue_.end(), stereo, stereo + frames * 2);
    }
  }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int len) {
    Sdl2Sink* s = static_cast<Sdl2Sink*>(self);
    int16_t* out = reinterpret_cast<int16_t*>(stream);
    const size_t want = static_cast<size_t>(len) / 2;
    std::lock_guard<std::mutex> lock(s->mutex_);
    const size_t n = want < s->queue_.size() ? want : s->queue_.size();
    for (size_t i = 0; i < n; ++i) out[i] = s->queue_[i];
    for (size_t i = n; i < want; ++i) out[i] = 0;
    s->queue_.erase(s->queue_.begin(), s->queue_.begin() + static_cast<std::ptrdiff_t>(n));
    s->room_.notify_one();
  }

  SDL_AudioDeviceID device_ = 0;
  uint32_t rate_ = AX_SAMPLE_RATE;
  uint32_t target_ = 2048;
  std::unique_ptr<Resampler> resampler_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<int16_t> queue_;
};

std::unique_ptr<Sink> CreateSdl2Sink() {
  std::unique_ptr<Sdl2Sink> s(new Sdl2Sink());
  if (!s->Open()) {
    // Said once, however often the sound clock restarts.
    static bool told = false;
    if (!told) std::fprintf(stderr, "tavelin: no audio device; the sound plays on the program's own clock\n");
    told = true;
    return nullptr;
  }
  return s;
}

struct Registrar {
  Registrar() { RegisterDeviceSink(CreateSdl2Sink); }
};
const Registrar g_registrar;

}  // namespace
}  // namespace aihost
