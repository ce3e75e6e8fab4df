// The backend without remotes: every channel stays empty.
#include "platform/pad/pad_backend.h"

namespace padhost {
namespace {

class NullBackend : public Backend {
 public:
  const char* Name() const override { return "null"; }
  bool Paced() const override { return false; }
  void Poll(uint64_t, RemoteState out[kChannels]) override {
    for (int i = 0; i < kChannels; ++i) out[i] = RemoteState();
  }
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() { return std::unique_ptr<Backend>(new NullBackend()); }

}  // namespace padhost
