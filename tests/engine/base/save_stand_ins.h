// The end of a save test: the save manager closed, the flash-memory and disc stand-ins back to their
// empty state, and the test's folder removed.
#pragma once

#include <filesystem>

#include "engine/base/INOsaving.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/nand/nand_testing.h"

namespace save_test {

inline void CloseSaveAndStandIns(const std::filesystem::path& base) {
  INO_SavCloseModule();
  nand_testing::Reset();
  nand_testing::SetRoot("");
  dvd_testing::Reset();
  dvd_testing::WaitIdle();
  dvd_testing::SetDiscRoot("");
  std::filesystem::remove_all(base);
}

}  // namespace save_test
