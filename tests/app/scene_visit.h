// Plays the program on a demo disc along one of its input traces for a number of frames, its frames
// written as PNG files from a given frame on, and reads back its log and those frames (RGB, row after
// row, the whole screen), for the app tests that visit one of the disc's scenes.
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

struct SceneVisit {
  std::string command;
  int status = -1;  // the shell's answer; 0 when the program ended well
  std::string log;
  std::vector<std::vector<png_byte>> frames;  // only those of the screen's whole size
};

// The run's files go into `dir`, which is made afresh.
inline SceneVisit VisitScene(const std::filesystem::path& dir, const std::string& app,
                             const std::string& disc, const std::string& trace, uint32_t frames,
                             uint32_t shotsFrom) {
  namespace fs = std::filesystem;
  SceneVisit v;
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  fs::create_directories(dir / "nand");
  v.command = "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" + (dir / "nand").string() +
              "' TAVELIN_INPUT='" + disc + "/" + trace + "' TAVELIN_FRAMES=" + std::to_string(frames) +
              " TAVELIN_SCREENSHOT='" + (dir / "shots").string() +
              "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(shotsFrom) + " SDL_AUDIODRIVER=dummy '" + app +
              "' >'" + (dir / "log").string() + "' 2>&1";
  v.status = std::system(v.command.c_str());
  std::ifstream in(dir / "log", std::ios::binary);
  v.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::vector<fs::path> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "shots"))
    if (e.path().extension() == ".png") names.push_back(e.path());
  std::sort(names.begin(), names.end());
  constexpr size_t kScreenBytes = 3u * 640 * 448;
  for (const fs::path& n : names) {
    std::vector<png_byte> f = ReadPng(n, PNG_FORMAT_RGB);
    if (f.size() == kScreenBytes) v.frames.push_back(std::move(f));
  }
  return v;
}

}  // namespace app_test
