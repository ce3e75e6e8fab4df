// The backend that shows nothing: headless runs.
#include "platform/vi/vi_backend.h"

namespace vihost {

namespace {

class NullBackend : public Backend {
 public:
  const char* Name() const override { return "null"; }
  bool ShowsFrames() const override { return false; }
  void Present(const uint8_t*, uint32_t, uint32_t, bool) override {}
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() { return std::unique_ptr<Backend>(new NullBackend); }

}  // namespace vihost
