// A disc directory, a device manager and the disc device over the disc stand-in, for the asynchronous
// device's tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/asynchdevicemanager.h"
#include "framework/asynchplatformspecific.h"
#include "framework/devicefactory.h"
#include "framework/devicemanager.h"
#include "framework/initializer.h"
#include "framework/mbuf.h"
#include "platform/dvd/dvd_testing.h"
#include "platform/os/os.h"
#include "tests/platform/dvd/test_disc.h"

namespace Quor {

// Runs a linear congruential generator from a start value mixed from the seed and keeps bits 16 to
// 23 of each step, since the low bits of such a generator repeat after few steps. The same size
// and seed give the same bytes, so a test can compare what was read with what was written.
inline std::vector<uint8_t> DiscPattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>(x >> 16);
  }
  return v;
}

// Copies the bytes out in chain order, so the result stays valid after the chain is freed. A null
// chain gives an empty vector, so a callback can pass in the data of a failed request unchecked.
inline std::vector<uint8_t> ChainBytes(const MBuf* chain) {
  std::vector<uint8_t> out;
  for (const MBuf* m = chain; m != nullptr; m = m->m_Next)
    out.insert(out.end(), m->m_Data, m->m_Data + m->m_Length);
  return out;
}

inline uint32_t ChainCount(const MBuf* chain) {
  uint32_t n = 0;
  for (const MBuf* m = chain; m != nullptr; m = m->m_Next) ++n;
  return n;
}

class AsynchDeviceFixture : public ::testing::Test {
 public:
  // May run more than once: with the factory pointer reset, a second call skips the destructor. A
  // test can therefore stop the device itself and TearDown can still call this.
  void StopDevice() {
    if (factory_ != nullptr) factory_->Destructor();
    factory_.reset();
    device_ = nullptr;
  }

 protected:
  static constexpr size_t kBigSize = 1000000;

  void SetUp() override {
    OSInit();
    base_ = disc_test::TestFolder("quor_asynch_");
    disc_ = base_ / "disc";
    std::filesystem::create_directories(disc_ / "Data");
    big_ = DiscPattern(kBigSize, 1);
    f70k_ = DiscPattern(70000, 2);
    Write(disc_ / "Data" / "Big.bin", big_);
    Write(disc_ / "f70k.bin", f70k_);
    Write(disc_ / "small.bin", DiscPattern(100, 3));
    // Lies beside the disc root, not under it, so a path that climbs out with ".." would lead to a
    // real file.
    Write(base_ / "outside.bin", DiscPattern(64, 4));
    dvd_testing::Reset();
    dvd_testing::SetDiscRoot(disc_.string());
    savedManager_ = DeviceManager::pRef;
    savedAsynch_ = AsynchDeviceManager::pRef;
    manager_ = std::make_unique<DeviceManager>();
    DeviceManager::pRef = manager_.get();
    manager_->Constructor();
    asynchManager_ = std::make_unique<AsynchDeviceManager>();
    AsynchDeviceManager::pRef = asynchManager_.get();
  }

  // Builds the device factory (the disc device and the three aliases) with the given retry setting and
  // cluster count.
  void StartDevice(uint32_t retries = 2, uint32_t clusters = 16) {
    // The retry and cluster settings are changed only while the factory is built; then the whole
    // configuration is put back, so code that reads it later sees the earlier values.
    RunTimeConfig& config = *RunTimeConfig::Get();
    const RunTimeConfig saved = config;
    config.m_DiscRetryCount = retries;
    config.m_DiscClusterCount = clusters;
    factory_ = std::make_unique<DeviceFactory>();
    factory_->InitDiscDevice();
    factory_->Constructor();
    config = saved;
    device_ = &factory_->m_Device;
    ASSERT_EQ(device_->GetPriority(), 15);
    ASSERT_STREQ(device_->GetName(), "Quor::AsynchDevice");
  }
  void TearDown() override {
    dvd_testing::Reset();
    StopDevice();
    dvd_testing::WaitIdle();
    // The globals get their earlier values before the managers are destroyed, so neither is left
    // pointing at a freed object.
    DeviceManager::pRef = savedManager_;
    AsynchDeviceManager::pRef = savedAsynch_;
    manager_.reset();
    asynchManager_.reset();
    dvd_testing::SetDiscRoot("");
    std::filesystem::remove_all(base_);
  }

  static void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  AsynchFile* OpenFile(const char* path) { return AsynchDeviceManager::pRef->Open(path); }

  std::filesystem::path base_, disc_;
  std::vector<uint8_t> big_, f70k_;
  std::unique_ptr<DeviceManager> manager_;
  std::unique_ptr<AsynchDeviceManager> asynchManager_;
  std::unique_ptr<DeviceFactory> factory_;
  // Not owned: after StartDevice it points into the factory, so it is cleared when the factory
  // goes.
  AsynchPlatformSpecific* device_ = nullptr;
  DeviceManager* savedManager_ = nullptr;
  AsynchDeviceManager* savedAsynch_ = nullptr;
};

}  // namespace Quor
