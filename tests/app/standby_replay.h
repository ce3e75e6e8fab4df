// Runs the program on the demo disc's standby trace: a replay on the console's own clock, so the same
// frames every run. For the app tests that watch the stage while nobody dances.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace app_test {

// Makes `dir` afresh and runs `frames` frames into it: the log in dir/run.log, the flash memory in
// dir/nand and, with `shots`, the frames as PNG files in dir/shots. The command goes to `command`, so that
// a failure can show it; the result is its exit status. The program's options are the start map's unless
// given (an empty string starts it without options, as ./run.sh does). The demo's scripts say what they
// see frame by frame (TAVELIN_VERBOSE), which these tests read.
inline int RunStandbyReplay(const std::filesystem::path& dir, int frames, bool shots, std::string* command,
                            const std::string& options = "--StartMap-3D000100") {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "nand");
  if (shots) std::filesystem::create_directories(dir / "shots");
  *command = "env -u DISPLAY TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" + (dir / "nand").string() +
             "' TAVELIN_INPUT='" TAVELIN_DEMO_DISC "/input/standby.trace'" +
             (shots ? " TAVELIN_SCREENSHOT='" + (dir / "shots").string() + "'" : std::string()) +
             " TAVELIN_FRAMES=" + std::to_string(frames) +
             " TAVELIN_VERBOSE=1 SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' " + options + " >'" +
             (dir / "run.log").string() + "' 2>&1";
  return std::system(command->c_str());
}

}  // namespace app_test
