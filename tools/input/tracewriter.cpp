// The input trace writer.
#include "tools/input/tracewriter.h"

#include <cstdio>

namespace tools {

InputTraceWriter::InputTraceWriter() : text_("tavelin-input 1\n") {}

void InputTraceWriter::Record(uint32_t frame, int32_t channel, uint32_t buttons, float ax, float ay, float az,
                              bool pointerValid, float px, float py) {
  char line[256];
  if (pointerValid) {
    // Nine significant digits are enough for a float to be read back to exactly the same value.
    std::snprintf(line, sizeof(line), "%u %d 0x%04x %.9g %.9g %.9g %.9g %.9g\n", frame, channel, buttons, ax,
                  ay, az, px, py);
  } else {
    std::snprintf(line, sizeof(line), "%u %d 0x%04x %.9g %.9g %.9g - -\n", frame, channel, buttons, ax, ay,
                  az);
  }
  text_ += line;
}

void InputTraceWriter::Off(uint32_t frame, int32_t channel) {
  text_ += std::to_string(frame) + " " + std::to_string(channel) + " off\n";
}

void InputTraceWriter::Comment(const std::string& text) {
  std::string line = "# ";
  // A line break inside the text would end the comment early and leave the rest standing as a
  // trace record.
  for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  text_ += line.substr(0, 255) + "\n";
}

bool InputTraceWriter::Save(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text_.data(), 1, text_.size(), f) == text_.size();
  // The file is closed even after a short write, and the result of closing counts too, because
  // buffered bytes may fail only when they are flushed there.
  return std::fclose(f) == 0 && ok;
}

}  // namespace tools
