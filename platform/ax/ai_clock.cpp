// The sink without a device: frames are taken every 3 ms of host time, and go nowhere.
#include <chrono>
#include <thread>

#include "platform/ax/ai_backend.h"

namespace aihost {
namespace {

class ClockSink : public Sink {
 public:
  const char* Name() const override { return "clock"; }
  void WaitForRoom(const volatile bool*) override {
    // 96 samples at 32 kHz: 3 ms a frame; a late frame does not make the next ones early.
    next_ += std::chrono::microseconds(3000);
    const auto now = std::chrono::steady_clock::now();
    if (next_ < now - std::chrono::milliseconds(50)) next_ = now;
    std::this_thread::sleep_until(next_);
  }
  void Write(const int16_t*, uint32_t) override {}

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<Sink> CreateClockSink() { return std::unique_ptr<Sink>(new ClockSink()); }

}  // namespace aihost
