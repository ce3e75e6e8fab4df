// The lines a run of the program wrote, for the app tests that read its log.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app_test {

// The first of the lines that the output does not hold in this order (each after the one before), or ""
// when it holds them all.
inline std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = output.find(line, at);
    if (at == std::string::npos) return line;
    at += line.size();
  }
  return "";
}

// The shell command that plays the program headless (no pictures drawn, SDL's dummy sound device) on the
// disc with one of its input traces for that many frames, its flash memory in `nand` and all it prints
// in `log`.
inline std::string HeadlessRun(const std::string& app, const std::string& disc, const std::string& trace,
                               uint32_t frames, const std::string& nand, const std::string& log) {
  return "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" + nand + "' TAVELIN_INPUT='" + disc + "/" +
         trace + "' TAVELIN_FRAMES=" + std::to_string(frames) + " TAVELIN_PIXELS=0 SDL_AUDIODRIVER=dummy '" + app +
         "' >'" + log + "' 2>&1";
}

}  // namespace app_test
