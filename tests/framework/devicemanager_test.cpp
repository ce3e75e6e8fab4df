/*
 * Runs the device manager against a fake device that records its calls, so path resolution, device
 * choice and mode checks need no disc. The fixture puts its own manager in DeviceManager::pRef,
 * loads one device with two drive names and three aliases, and unloads them after each test. An
 * opened path passes through alias lookup in the manager and ends in the fake's Open. The tests
 * then compare the recorded path and drive length, the returned File and the code held by Error.
 */
#include "framework/devicemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/error.h"
#include "framework/file.h"

namespace Quor {
namespace {

// A device that records what it was asked to open.
class FakeFile : public File {
 public:
  FakeFile(DeviceInterface* device, uint32_t mode) : File(device) { m_Mode = mode; }
  // Claims the full size without touching the buffer, so tests can check byte counts but not
  // contents.
  bool InternalRead(void*, uint32_t size, uint32_t& bytesRead) override {
    bytesRead = size;
    return true;
  }
  bool InternalWrite(const void*, uint32_t, uint32_t& bytesWritten) override {
    bytesWritten = 0;
    return false;
  }
  bool InternalReadyToRead(uint64_t& bytes) override {
    bytes = 0;
    return true;
  }
  bool InternalSeek(const uint64_t&) override { return true; }
  bool InternalGetPos(uint64_t& position) override {
    position = 0;
    return true;
  }
  uint64_t InternalGetFileSize() override { return 0; }
  bool InternalIsEof() override { return true; }
};

class FakeDevice : public DeviceInterface {
 public:
  FakeDevice(const char* name, uint32_t modes) : DeviceInterface("Fake", modes, name) {}
  bool GetSupportedFileMode(const char*, uint32_t, int32_t& modes) override {
    modes = static_cast<int32_t>(m_SupportedModes);
    return true;
  }
  File* GetFileByNo(uint32_t) override { return nullptr; }
  uint32_t GetID() override { return 99; }
  // The path arrives with its alias replaced and its backslashes turned: game:dir\sub\a.bin is
  // recorded as disk:dir/sub/a.bin.
  File* Open(const char* path, uint32_t driveLength, int32_t mode) override {
    opened.push_back(std::string(path));
    drive_lengths.push_back(driveLength);
    return new FakeFile(this, static_cast<uint32_t>(mode));
  }
  // Frees what Open allocated, so a file must not be used after it is closed.
  void Close(File* file) override { delete file; }
  std::vector<std::string> opened;
  std::vector<uint32_t> drive_lengths;
};

class DeviceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = DeviceManager::pRef;
    DeviceManager::pRef = &manager_;
    manager_.Constructor();
    // Each name ends with its own null and the literal's implicit null ends the list, giving
    // gcdvd: index 0 and disk: index 1.
    ASSERT_TRUE(disc_.SetDriveName("gcdvd:\0disk:\0"));
    ASSERT_TRUE(manager_.LoadDevice(disc_));
    SetAlias(aliases_[0], "game:", "disk:");
    SetAlias(aliases_[1], "dvd:", "gcdvd:");
    SetAlias(aliases_[2], "host:", "disk:");
  }
  // Unlinks the aliases and the device while they still exist. The previous manager goes back
  // last, because manager_ dies with the fixture and pRef must not keep pointing at it.
  void TearDown() override {
    for (DeviceAlias& a : aliases_) manager_.UnloadAlias(a);
    manager_.UnloadDevice(disc_);
    for (DeviceAlias& a : aliases_) a.m_Buffer[0] = '\0';
    DeviceManager::pRef = saved_;
  }
  // The name is copied and must fit m_Buffer. The target is kept as a pointer, so it has to
  // outlive the alias, as the literals passed here do.
  void SetAlias(DeviceAlias& alias, const char* name, const char* target) {
    std::strcpy(alias.m_Buffer, name);
    alias.m_Name = alias.m_Buffer;
    alias.m_Target = target;
    ASSERT_TRUE(manager_.LoadAlias(alias));
  }

  DeviceManager manager_;
  DeviceManager* saved_ = nullptr;
  // 0xA9 contains the bits of 0x08, 0x09 and 0x29 but not 0x40, which decides the opens below that
  // succeed or fail.
  FakeDevice disc_{"AsynchDevice", 0xA9};
  DeviceAlias aliases_[3];
};

TEST_F(DeviceManagerTest, AliasesAndDriveNamesResolveAsATable) {
  struct Case {
    const char* path;
    // Only the alias prefix is replaced here: backslashes stay, and so do the capitals of
    // DISK:a.bin.
    const char* resolved;
    const char* opened;  // null: no device
    // Length of the resolved drive name with its colon: game:a.bin gives 5 for disk:, dvd:a.bin
    // gives 6 for gcdvd:.
    uint32_t driveLength;
  } cases[] = {
      {"game:a.bin", "disk:a.bin", "disk:a.bin", 5},
      {"host:a.bin", "disk:a.bin", "disk:a.bin", 5},
      {"disk:a.bin", "disk:a.bin", "disk:a.bin", 5},
      {"dvd:a.bin", "gcdvd:a.bin", "gcdvd:a.bin", 6},
      {"GAME:a.bin", "disk:a.bin", "disk:a.bin", 5},
      {"DISK:a.bin", "DISK:a.bin", "DISK:a.bin", 5},
      {"game:dir\\sub\\a.bin", "disk:dir\\sub\\a.bin", "disk:dir/sub/a.bin", 5},
      {"a.bin", "a.bin", nullptr, 0},
      {"cd:a.bin", "cd:a.bin", nullptr, 0},
  };
  for (const Case& c : cases) {
    char resolved[kDevicePathSize];
    manager_.ResolvePath(c.path, resolved, sizeof(resolved));
    EXPECT_STREQ(resolved, c.resolved) << c.path;
    // Emptied for each row, so the size check and index 0 below refer to this open alone.
    disc_.opened.clear();
    disc_.drive_lengths.clear();
    File* f = manager_.Open(c.path, 0x29);
    if (c.opened == nullptr) {
      EXPECT_EQ(f, nullptr) << c.path;
      EXPECT_EQ(Error::Get(), ErrorList::DeviceNotFound) << c.path;
      continue;
    }
    ASSERT_NE(f, nullptr) << c.path;
    ASSERT_EQ(disc_.opened.size(), 1u);
    EXPECT_EQ(disc_.opened[0], c.opened);
    EXPECT_EQ(disc_.drive_lengths[0], c.driveLength) << c.path;
    manager_.Close(f);
  }
}

TEST_F(DeviceManagerTest, ModesSelectTheDeviceAndRefuseWhatNoneSupports) {
  EXPECT_EQ(manager_.Open("disk:a.bin", 0x40), nullptr);
  // A known drive without the mode gives Unsupported; an unknown drive gives DeviceNotFound.
  EXPECT_EQ(Error::Get(), ErrorList::Unsupported);
  // The device supporting the fewest modes wins.
  FakeDevice narrow("disk:", 0x29);
  ASSERT_TRUE(manager_.LoadDevice(narrow));
  // Both devices contain 0x09, but 0x29 has three mode bits and 0xA9 has four, so narrow gets the
  // file.
  File* f = manager_.Open("game:a.bin", 0x09);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_Device, &narrow);
  manager_.Close(f);
  // A second device serving a drive with the same modes conflicts.
  FakeDevice same("disk:", 0xA9);
  // disc_ already serves disk: with 0xA9. narrow could join it because its mask differs.
  EXPECT_FALSE(manager_.LoadDevice(same));
  EXPECT_EQ(Error::Get(), ErrorList::Conflict);
  // narrow is a local, so it must leave the manager's list before the test returns.
  manager_.UnloadDevice(narrow);
  // An alias named like a drive conflicts too.
  DeviceAlias clash;
  clash.m_Name = "disk:";
  clash.m_Target = "gcdvd:";
  EXPECT_FALSE(manager_.LoadAlias(clash));
  EXPECT_EQ(Error::Get(), ErrorList::Conflict);
  // The start value differs from both expected results, which proves that the call writes modes on
  // success and on failure.
  int32_t modes = 0x01;
  EXPECT_TRUE(manager_.GetSupportedFileMode("dvd:a.bin", modes));
  EXPECT_EQ(modes, 0xA9);
  modes = 0x01;
  EXPECT_FALSE(manager_.GetSupportedFileMode("nowhere:a.bin", modes));
  EXPECT_EQ(modes, 0);
  EXPECT_EQ(Error::Get(), ErrorList::DeviceNotFound);
}

// The fake's own read, seek and position calls always succeed, so the refusals here come from File
// itself.
TEST_F(DeviceManagerTest, FileOperationsCheckTheirModeBits) {
  File* f = manager_.Open("disk:a.bin", 0x08);
  ASSERT_NE(f, nullptr);
  char buffer[4];
  // Starts at a value no read here reports, to show that a refused Read still sets the count to 0.
  uint32_t bytes = 77;
  EXPECT_FALSE(f->Read(buffer, 4, &bytes));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(Error::Get(), ErrorList::Unsupported);
  uint64_t pos = 0;
  EXPECT_FALSE(f->Seek(pos));
  EXPECT_FALSE(f->GetPos(pos));
  manager_.Close(f);
  f = manager_.Open("disk:a.bin", 0x29);
  ASSERT_NE(f, nullptr);
  // A null buffer is refused only when there are bytes to read; with size 0 it is accepted.
  EXPECT_FALSE(f->Read(nullptr, 4, &bytes));
  EXPECT_EQ(Error::Get(), ErrorList::BadParameter);
  EXPECT_TRUE(f->Read(nullptr, 0, &bytes));
  EXPECT_TRUE(f->Read(buffer, 4, &bytes));
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(Error::Get(), ErrorList::Ok);
  manager_.Close(f);
}

TEST_F(DeviceManagerTest, DriveNamesAndFileNamesCompareLikeTheDevice) {
  EXPECT_STREQ(disc_.GetDriveName(0), "gcdvd:");
  EXPECT_STREQ(disc_.GetDriveName(1), "disk:");
  EXPECT_EQ(disc_.GetDriveName(2), nullptr);
  EXPECT_FALSE(disc_.SetDriveName("0123456789\0abcdefghij\0ABCDEFGHIJ\0"));  // 34 bytes
  // The refused list leaves the count at the two names given in SetUp.
  EXPECT_EQ(disc_.m_DriveCount, 2u);
  // The comparison ignores case and treats both slashes alike. A last argument of 0 compares whole
  // names, while 3 stops before the differing x and Y.
  EXPECT_EQ(disc_.CompareFileName("Dir\\A.BIN", "dir/a.bin", 0), 0);
  EXPECT_EQ(disc_.CompareFileName("a", "b", 0), -1);
  EXPECT_EQ(disc_.CompareFileName("abcx", "ABCY", 3), 0);
  char path[] = "disk:a\\b\\c.bin";
  disc_.FormatFileName(path);
  EXPECT_STREQ(path, "disk:a/b/c.bin");
  // Without SetDriveName a device serves its own name as its single drive, which is how the fakes
  // named disk: above got theirs.
  FakeDevice fresh("FreshDevice", 1);
  EXPECT_EQ(fresh.m_DriveCount, 1u);
  EXPECT_STREQ(fresh.GetDriveName(0), "FreshDevice");
}

TEST_F(DeviceManagerTest, AliasCyclesEndAndLongPathsAreCut) {
  DeviceAlias a, b;
  std::strcpy(a.m_Buffer, "loop1:");
  a.m_Name = a.m_Buffer;
  a.m_Target = "loop2:";
  std::strcpy(b.m_Buffer, "loop2:");
  b.m_Name = b.m_Buffer;
  b.m_Target = "loop1:";
  ASSERT_TRUE(manager_.LoadAlias(a));
  ASSERT_TRUE(manager_.LoadAlias(b));
  char resolved[kDevicePathSize];
  // The two aliases name each other, so following them without a limit would never return. The
  // resolved text is left unchecked; Open must simply find no device.
  manager_.ResolvePath("loop1:x", resolved, sizeof(resolved));
  EXPECT_EQ(manager_.Open("loop1:x", 0x29), nullptr);
  const std::string longPath = "game:" + std::string(400, 'x');
  manager_.ResolvePath(longPath.c_str(), resolved, sizeof(resolved));
  // The resolved path would have 405 characters; the cut keeps disk: and 249 of the 400 x
  // characters.
  EXPECT_EQ(std::strlen(resolved), 254u);
  EXPECT_EQ(std::string(resolved, 5), "disk:");
  const uint32_t before = manager_.GetChangeCount();
  manager_.UnloadAlias(a);
  manager_.UnloadAlias(b);
  EXPECT_EQ(manager_.GetChangeCount(), before + 2);
  a.m_Buffer[0] = b.m_Buffer[0] = '\0';
}

}  // namespace
}  // namespace Quor
