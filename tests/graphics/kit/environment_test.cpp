// Archive fields are little-endian, as the program entry sets the loader up; every test here reads them so.
#include <gtest/gtest.h>

#include "engine/base/LOAread.h"

namespace {
class LittleEndianArchive : public testing::Environment {
 public:
  void SetUp() override { LOA_SetIsSwapperActive(1); }
};
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new LittleEndianArchive);
}  // namespace
