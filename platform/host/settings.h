// Host settings: the TAVELIN_* environment variables, read once, the only place the host's environment
// is consulted. Everything else asks these getters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Settings {
  std::string disc;        // TAVELIN_DISC: the disc directory ("" until run.sh or a test sets it)
  std::string nand;        // TAVELIN_NAND: the flash-memory directory
  std::string input;       // TAVELIN_INPUT: an input trace (or one a player, comma-separated); "" for live
  std::string screenshot;  // TAVELIN_SCREENSHOT: a directory for PNG frames ("" for none)
  std::string wav;         // TAVELIN_WAV: a WAV file that records the mix ("" for none)
  int64_t frames = -1;     // TAVELIN_FRAMES: frames before the loop ends, -1 for no limit
  uint32_t mem1_mib = 24;  // TAVELIN_MEM1_MB: first bank size (the console's 24 MiB, larger allowed)
  uint32_t mem2_mib = 64;  // TAVELIN_MEM2_MB: second bank size (the console's 64 MiB, larger allowed)
  uint32_t raster_workers = 0;  // TAVELIN_RASTER_WORKERS: threads that draw a frame's bands (0: per core)
  bool verbose = false;         // TAVELIN_VERBOSE=1: the program also says what it sees frame by frame
  // TAVELIN_PIXELS=0: the frames' triangles are transformed, set up and binned, but no pixel is filled,
  // for runs that look at no frame (a whole song judged, its mix recorded).
  bool pixels = true;
  // TAVELIN_SCREENSHOT_FROM: the first picture the screenshot directory receives (those before are not).
  uint64_t screenshot_from = 0;
  // One line per setting that was refused (not a number, or out of its range); its default stands.
  std::vector<std::string> errors;
};

// The settings of this process, read from the environment on first use.
const Settings& GetSettings();

// The settings that name files the program writes (TAVELIN_SCREENSHOT's directory, TAVELIN_WAV's file)
// and cannot be written, and frames asked for without their pixels: one line each, naming the setting
// and the fault. A screenshot directory that is
// missing is made, as the frame writer would.
void CheckOutputSettings(const Settings& settings, std::vector<std::string>* errors);

// Tests replace the settings before the layer that reads them starts.
void OverrideSettingsForTesting(const Settings& settings);

// Reads one setting from an environment map; exposed so that parsing is testable without setenv.
Settings ParseSettings(const char* (*getenv_fn)(const char*));

}  // namespace host
