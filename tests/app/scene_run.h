// Runs the program headless on the demo disc with one of the disc's input traces, for the app tests of a
// scene: its output, and its frames from a given frame on as RGB pixels in frame order (those that do
// not read back at the screen's size are left out). The test's target defines TAVELIN_APP and
// TAVELIN_DEMO_DISC.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_frames.h"

namespace app_test {

struct SceneRun {
  std::string command;
  int status = -1;  // the shell's status of the run
  std::string log;
  std::vector<std::vector<png_byte>> frames;
};

// `dir` is made afresh and holds the run's flash memory, frames and log; `width` × `height` is the size a
// frame must have.
inline SceneRun RunScene(const std::filesystem::path& dir, const std::string& trace, uint32_t frames,
                         uint32_t shotsFrom, int width = 640, int height = 448) {
  namespace fs = std::filesystem;
  SceneRun run;
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  fs::create_directories(dir / "nand");
  const std::string disc = TAVELIN_DEMO_DISC;
  run.command = "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" + (dir / "nand").string() +
                "' TAVELIN_INPUT='" + disc + "/" + trace + "' TAVELIN_FRAMES=" + std::to_string(frames) +
                " TAVELIN_SCREENSHOT='" + (dir / "shots").string() +
                "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(shotsFrom) +
                " SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" + (dir / "log").string() + "' 2>&1";
  run.status = std::system(run.command.c_str());
  std::ifstream in(dir / "log", std::ios::binary);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::vector<fs::path> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") names.push_back(e.path());
  std::sort(names.begin(), names.end());
  for (const fs::path& n : names) {
    std::vector<png_byte> f = ReadPng(n, PNG_FORMAT_RGB);
    if (f.size() == 3u * static_cast<size_t>(width) * static_cast<size_t>(height))
      run.frames.push_back(std::move(f));
  }
  return run;
}

}  // namespace app_test
