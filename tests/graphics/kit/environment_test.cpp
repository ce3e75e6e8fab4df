// Archive fields are little-endian, as the program entry sets the loader up, and the engine's maths tables
// are filled, as its start-up fills them; every test here runs so.
#include <gtest/gtest.h>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"

namespace {
class LittleEndianArchive : public testing::Environment {
 public:
  void SetUp() override { MATH_InitModule(); }
};
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new LittleEndianArchive);
}  // namespace
