// A disc for one test: a folder of the test's own under the temporary folder, and the disc library
// serving a folder as the disc.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dvd/dvd.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"

namespace disc_test {

// An empty folder named by `prefix`, the process and the running test, so that tests run at the same
// time never share one. The caller makes it and removes it.
inline std::filesystem::path TestFolder(const std::string& prefix) {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  return folder;
}

// The OS and the disc library started, the disc's state reset and `root` served as the disc.
inline void ServeDisc(const std::filesystem::path& root) {
  OSInit();
  DVDInit();
  dvd_testing::Reset();
  dvd_testing::SetDiscRoot(root.string());
}

}  // namespace disc_test
