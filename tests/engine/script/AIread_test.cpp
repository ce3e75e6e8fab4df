// The loader's readers of the script's records: sizes in script and binary data.
#include "engine/script/AIread.h"

#include <gtest/gtest.h>

#include "engine/base/BIGfat.h"
#include "tests/engine/base/read_scopes.h"

namespace {

using read_test::BinaryData;

// Reads one buffer through both record readers and checks the cursor after each: a local takes 60
// bytes, or 58 once the BinaryData scope exists, and a node 8.
TEST(AIread, AILocalTakesSixtyBytesOrFiftyEightInBinaryData) {
  char buf[64] = {7, 0, 0, 0, 8, 0, 0, 0, 'n', 'a', 'm', 'e'};
  char* cur = buf;
  AI_tdst_Local_ local;
  _LOA_ReadAILocal(&cur, buf + 64, &local);
  EXPECT_EQ(cur, buf + 60);
  EXPECT_EQ(local.i_Type, 7u);
  EXPECT_STREQ(local.asz_Name, "name");
  // Stays alive to the end of the test, so the node is read under it too.
  BinaryData bin;
  cur = buf;
  _LOA_ReadAILocal(&cur, buf + 64, &local);
  EXPECT_EQ(cur, buf + 58);
  cur = buf;
  AI_tdst_Node_ node;
  _LOA_ReadAINode(&cur, buf + 64, &node);
  EXPECT_EQ(node.l_Param, 7);
  EXPECT_EQ(cur, buf + 8);
}

}  // namespace
