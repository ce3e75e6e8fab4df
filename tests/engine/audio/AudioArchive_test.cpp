// Sound banks and inaudible sectors read from an archive through the loader's callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioData.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "tools/bigwriter.h"

namespace {

// Writes each word as four bytes, lowest first, whatever the byte order of the machine: 1 becomes
// 01 00 00 00.
std::string Words(std::initializer_list<uint32_t> words) {
  std::string bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(w >> shift));
  return bytes;
}

TEST(AudioArchiveTest, CallbacksRefuseMissingEmptyAndDamagedFiles) {
  std::vector<char> global(1 << 16);
  BIG_gp_GlobalBuffer = global.data();
  BIG_gi_GlobalBufferSize = static_cast<int32_t>(global.size());
  // The global buffer and its size are set before this call. The vector must outlive the inner
  // block, and the pointer is cleared before it is freed.
  BIG_InitBuffers();
  {
    BFManager manager;
    BIG_InitModule();
    LOA_gb_SpeedMode = 0;

    // The count of 2 follows the first 259 bytes, then one word for each entry. Cutting two bytes
    // leaves the second entry incomplete.
    std::string bank = Words({1}) + std::string(255, '\0') + Words({2, 0, 0});
    tools::BigWriter writer;
    writer.AddFile(0x10, bank);
    writer.AddFile(0x11, bank.substr(0, bank.size() - 2));  // the last entry runs past the end
    writer.AddFile(0x12, "");
    // Two pairs of words, with the keys 3 and 7 in rising order.
    writer.AddFile(0x20, Words({3, 0, 7, 0}));
    writer.AddFile(0x21, Words({7, 0, 3, 0}));  // keys out of order
    const std::string archive = writer.Build();
    BIGfile_MountMemoryFileForTesting("audio.bf", archive.data(), archive.size());
    ASSERT_NE(manager.OpenArchive("audio.bf", 1), nullptr);

    auto* loaded = reinterpret_cast<CAudioBank*>(CAudioBank::SND_ul_CallbackLoadAudioBank(0x10));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetEventCount(), 2u);
    loaded->AddRef();
    loaded->RemoveRef();
    // A cut bank, an empty file and a key that isn't in the archive all give 0.
    for (uint32_t key : {0x11u, 0x12u, 0x99u})
      EXPECT_EQ(CAudioBank::SND_ul_CallbackLoadAudioBank(key), 0u) << key;

    auto* sector = reinterpret_cast<SInaudibleSector*>(CInaudibleSectors::Callback(0x20));
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->count, 2u);
    CInaudibleSectors::Destroy(&sector);
    EXPECT_EQ(CInaudibleSectors::Callback(0x21), 0u);

    BIG_CloseModule();
    // The mount was given a pointer into the archive string, so it is removed before the string is
    // destroyed.
    BIGfile_MountMemoryFileForTesting("audio.bf", nullptr, 0);
  }
  BIG_gp_GlobalBuffer = nullptr;
  BIG_gi_GlobalBufferSize = 0;
}

}  // namespace
