// The writer of input traces (platform/pad/pad_trace.h): tests script remotes frame by frame and save
// them as the text the remote stand-ins replay.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

class InputTraceWriter {
 public:
  InputTraceWriter();
  // The remote on `channel` shows these buttons (WPAD_BUTTON_* bits), acceleration (g) and pointer from
  // `frame` on; no pointer when pointerValid is false. Frames must not go back.
  void Record(uint32_t frame, int32_t channel, uint32_t buttons, float ax, float ay, float az,
              bool pointerValid = false, float px = 0.0f, float py = 0.0f);
  // The remote on `channel` goes away at `frame`.
  void Off(uint32_t frame, int32_t channel);
  void Comment(const std::string& text);

  const std::string& Text() const { return text_; }
  // Writes the trace to a file; false when it cannot be written.
  bool Save(const std::string& path) const;

 private:
  std::string text_;
};

}  // namespace tools
