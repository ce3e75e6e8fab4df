// Relocatable modules: which linking call takes which header version, and what an unlinked module gives.
#include "platform/os/os_module.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/bytes.h"

namespace {

// A module of the given version whose code section holds only the identity of a shared object for this
// host: it passes the header check, and the dynamic loader refuses it.
std::string Module(uint32_t version) {
  const uint32_t header = version >= 3 ? 76 : version == 2 ? 72 : 64;
  host::ByteBuffer b;
  for (uint32_t w : {9u, 0u, 0u, 1u, header, 0u, 0u, version, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}) b.U32BE(w);
  if (version >= 2) {
    b.U32BE(32);
    b.U32BE(32);
  }
  if (version >= 3) b.U32BE(header + 8 + 64);
  b.U32BE(header + 8);
  b.U32BE(64);
  std::string elf(64, '\0');
  elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1, elf[6] = 1;
  elf[16] = 3;  // a shared object
#if defined(__x86_64__)
  elf[18] = 62;
#elif defined(__aarch64__)
  elf[18] = static_cast<char>(183);
#endif
  b.Str(elf);
  return b.data();
}

TEST(OSModule, EachVersionsHeaderReadsAndAFailedLinkLeavesNothingLinked) {
  for (uint32_t version : {1u, 2u, 3u}) {
    std::string m = Module(version);
    const auto length = static_cast<uint32_t>(m.size());
    uint32_t offset = 0, size = 0;
    ASSERT_TRUE(OSHostCheckModule(m.data(), length, &offset, &size)) << version;
    EXPECT_EQ(size, 64u);
    OSModuleHeaderInfo info;
    ASSERT_TRUE(OSReadModuleHeader(m.data(), length, &info));
    EXPECT_EQ(info.id, 9u);
    EXPECT_EQ(info.fixSize, version >= 3 ? length : 0u);
    // The dynamic loader refuses the empty code, whichever call reaches it.
    EXPECT_FALSE(OSLinkFixed(m.data(), nullptr, length)) << version;
    EXPECT_FALSE(OSLink(m.data(), nullptr, length)) << version;
    EXPECT_FALSE(OSUnlink(m.data()));
    EXPECT_EQ(OSHostGetModuleProlog(m.data()), nullptr);
  }
  // A header that names an uninitialised area needs one.
  std::string m = Module(3);
  m[35] = 16;
  EXPECT_FALSE(OSLinkFixed(m.data(), nullptr, static_cast<uint32_t>(m.size())));
}

}  // namespace
