/*
 * Builds package key lists, banks and inaudible-sector lists byte by byte and checks how their
 * readers treat whole and damaged input. Small helpers put the bytes together, so a test can cut,
 * repeat or overstate one part of a file. The readers differ on short input: the key list keeps
 * what it could read and reports failure, while a damaged bank or sector list yields nothing. The
 * sector tests share one current list, which has to be destroyed before the test ends.
 */
#include "engine/audio/AudioData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "FakeSoundEngine.h"
#include "engine/audio/RuloInterface.h"

namespace {

// Writes each word with its lowest byte first, whatever the host's byte order: 0x1234 becomes 34
// 12 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
  return bytes;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The field has a fixed 255 bytes. The filler after the terminating zero is not zero, so a reader
// that ran past the terminator would show it in the name.
std::vector<uint8_t> Name(const char* text) {
  std::vector<uint8_t> field(255, 'x');
  std::memcpy(field.data(), text, std::strlen(text) + 1);
  return field;
}

// A version 1 bank; each entry is null (absent) or its event id and type.
std::vector<uint8_t> Bank(std::initializer_list<std::pair<int32_t, int32_t>> events,
                          const uint32_t* count = nullptr) {
  // The header takes 4 + 255 + 4 = 263 bytes; a present entry adds 4 + 255 + 36 = 295 and an
  // absent one 4.
  std::vector<uint8_t> bytes = Words({1});
  Append(bytes, Name("bank"));
  // A count passed in replaces the true one, which lets a test claim more entries than the data
  // holds.
  Append(bytes, Words({count != nullptr ? *count : static_cast<uint32_t>(events.size())}));
  for (const auto& [id, type] : events) {
    if (id == 0) {
      Append(bytes, Words({0}));
      continue;
    }
    Append(bytes, Words({1}));
    Append(bytes, Name("event"));
    Append(bytes, Words({7, static_cast<uint32_t>(id), static_cast<uint32_t>(type), 1, 0, 0, 0, 0, 0}));
  }
  return bytes;
}

TEST(AudioInfoTest, KnownPackagesOnlyReachTheSoundEngine) {
  std::set<uint32_t> keys;
  // The count 3 is followed by a repeated key, which the set holds once.
  const std::vector<uint8_t> file = Words({3, 0x1234, 0x5678, 0x1234});
  ASSERT_TRUE(AUDIO_ReadAudioInfo(file.data(), static_cast<uint32_t>(file.size()), keys));
  EXPECT_EQ(keys, (std::set<uint32_t>{0x1234, 0x5678}));

  fake_sound::Get().Clear();
  CRuloInterface::SetCalls(fake_sound::Calls());
  ASSERT_TRUE(CRuloInterface::InitEngine());
  CLoadingManager manager;
  manager.SetKeys(keys);
  // Drops the calls made while the engine started, so that the next check sees what the unknown
  // key alone causes.
  fake_sound::Get().calls.clear();
  EXPECT_EQ(manager.LoadPackage(0x9999), nullptr);
  EXPECT_TRUE(fake_sound::Get().calls.empty());
  EXPECT_NE(manager.LoadPackage(0x5678), nullptr);
  EXPECT_EQ(fake_sound::Get().calls.back(), "loadPackage 0x00005678");
  // The engine is closed while the fake's calls are still installed.
  CRuloInterface::CloseEngine();
  CRuloInterface::SetCalls(nullptr);
}

TEST(AudioInfoTest, KeysPastTheEndOfAShortListCountAsNone) {
  const std::set<uint32_t> kNone = {0xFFFFFFFFu};
  struct Case {
    std::vector<uint8_t> file;
    bool whole;
    std::set<uint32_t> keys;
  } cases[] = {
      {{}, false, {}},                                        // no count: no package
      {{2, 0, 0}, false, {}},                                 // short count
      {Words({0}), true, {}},
      {Words({2, 0x1234}), false, {0x1234, 0xFFFFFFFFu}},     // the second key runs past the end
      {{1, 0, 0, 0, 0x34, 0x12}, false, kNone},              // a key cut short
      {Words({0x40000000u, 1, 2}), false, {1, 2, 0xFFFFFFFFu}},  // a count far beyond the file
  };
  for (const Case& c : cases) {
    // The old key 7 must be gone afterwards, even when the file is empty.
    std::set<uint32_t> keys = {7};
    EXPECT_EQ(AUDIO_ReadAudioInfo(c.file.data(), static_cast<uint32_t>(c.file.size()), keys), c.whole)
        << c.file.size();
    EXPECT_EQ(keys, c.keys) << c.file.size();
  }
}

TEST(AudioBankTest, EventsByIndexWithEmptySlots) {
  // Made with new because the last RemoveRef deletes it; the pointer must not be used after that.
  CAudioBank* bank = new CAudioBank(10);
  const std::vector<uint8_t> data = Bank({{0x11, 4}, {0, 0}, {0x22, 13}});
  // The result is the number of bytes read, here 263 + 295 + 4 + 295 = 857, so the whole file is
  // used up.
  EXPECT_EQ(bank->Load(data.data(), static_cast<uint32_t>(data.size())), data.size());
  EXPECT_STREQ(bank->GetName(), "bank");
  ASSERT_EQ(bank->GetEventCount(), 3u);
  ASSERT_NE(bank->pst_GetSoundEventFromIndex(0), nullptr);
  EXPECT_EQ(bank->pst_GetSoundEventFromIndex(0)->EventId(), 0x11);
  EXPECT_EQ(bank->pst_GetSoundEventFromIndex(0)->AudioType(), 4);
  EXPECT_EQ(bank->pst_GetSoundEventFromIndex(1), nullptr);
  EXPECT_EQ(bank->pst_GetSoundEventFromIndex(2)->EventId(), 0x22);
  EXPECT_EQ(bank->pst_GetSoundEventFromIndex(3), nullptr);

  bank->AddRef();
  bank->AddRef();
  EXPECT_FALSE(bank->RemoveRef());
  EXPECT_TRUE(bank->RemoveRef());  // freed (the sanitizer checks it)
}

TEST(AudioBankTest, UnknownVersionsAndDamagedBanks) {
  CAudioBank bank(10);
  const std::vector<uint8_t> version2 = Words({2, 0, 0});
  // An unknown version ends the load after its own 4 bytes and leaves the 10 slots from the
  // constructor.
  EXPECT_EQ(bank.Load(version2.data(), static_cast<uint32_t>(version2.size())), 4u);
  EXPECT_EQ(bank.GetEventCount(), 10u);

  const uint32_t huge = 0x10000000u;
  std::vector<uint8_t> truncated = Bank({{0x11, 4}, {0x22, 4}});
  // Three bytes less leave the last word of the second event incomplete, while the first event is
  // still whole.
  truncated.erase(truncated.end() - 3, truncated.end());
  const std::vector<std::vector<uint8_t>> damaged = {
      {1, 0, 0},                 // short version
      Words({1}),                // no name
      Bank({{0x11, 4}}, &huge),  // a count beyond the file
      truncated,                 // the last event runs past the end
  };
  // One bank serves every case, so an event kept from a failed load would show up at index 0.
  for (const std::vector<uint8_t>& data : damaged) {
    EXPECT_EQ(bank.Load(data.data(), static_cast<uint32_t>(data.size())), 0u) << data.size();
    EXPECT_EQ(bank.GetEventCount(), 10u);
    EXPECT_EQ(bank.pst_GetSoundEventFromIndex(0), nullptr);
  }
}

TEST(InaudibleSectorTest, KeysAreReadByEntrySizeAndSearchedInOrder) {
  const std::vector<uint8_t> file = Words({1, 0, 2, 0, 3, 0});
  // With 8-byte entries the key is the first word of each pair, giving 1, 2 and 3; the second word
  // is skipped.
  SInaudibleSector* normal = CInaudibleSectors::Read(file.data(), 24, 8);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(normal->count, 3u);
  EXPECT_EQ(CInaudibleSectors::Read(file.data(), 24, 4), nullptr);  // 0 after 1 is not ascending
  const std::vector<uint8_t> stream = Words({1, 5, 6, 7, 8, 9});
  SInaudibleSector* packed = CInaudibleSectors::Read(stream.data(), 24, 4);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->count, 6u);

  // Keys 2^31 apart, where a 32-bit difference would misorder them.
  const std::vector<uint8_t> wide = Words({0x00000001u, 0, 0x80000002u, 0, 0xFFFFFFF0u, 0});
  SInaudibleSector* far = CInaudibleSectors::Read(wide.data(), static_cast<uint32_t>(wide.size()), 8);
  ASSERT_NE(far, nullptr);
  CInaudibleSectors::SetCurrent(far);
  for (uint32_t key : {0x00000001u, 0x80000002u, 0xFFFFFFF0u})
    EXPECT_FALSE(CInaudibleSectors::IsAudibleInWorld(key));
  for (uint32_t key : {0u, 2u, 0x80000001u, 0xFFFFFFFFu})
    EXPECT_TRUE(CInaudibleSectors::IsAudibleInWorld(key));

  // Destroying the list in use also clears the current one, and without a current list every key
  // asked for is audible.
  CInaudibleSectors::Destroy(&far);
  EXPECT_EQ(far, nullptr);
  EXPECT_EQ(CInaudibleSectors::GetCurrent(), nullptr);
  EXPECT_TRUE(CInaudibleSectors::IsAudibleInWorld(1));
  CInaudibleSectors::Destroy(&normal);
  CInaudibleSectors::Destroy(&packed);
  CInaudibleSectors::Destroy(nullptr);
}

// Keys must rise strictly, so equal neighbours are refused too. The size must be a multiple of the
// entry size (12 bytes are one and a half entries of 8), and an empty file gives no list.
TEST(InaudibleSectorTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> descending = Words({5, 0, 4, 0});
  const std::vector<uint8_t> repeated = Words({5, 0, 5, 0});
  const std::vector<uint8_t> ragged = Words({1, 0, 2});
  EXPECT_EQ(CInaudibleSectors::Read(descending.data(), 16, 8), nullptr);
  EXPECT_EQ(CInaudibleSectors::Read(repeated.data(), 16, 8), nullptr);
  EXPECT_EQ(CInaudibleSectors::Read(ragged.data(), 12, 8), nullptr);
  EXPECT_EQ(CInaudibleSectors::Read(ragged.data(), 0, 8), nullptr);
}

}  // namespace
