/*
 * Exercises the counted start and shutdown of the framework and the default configuration it
 * reads. The fixture installs a recording hook function in the configuration; at each real start
 * it pushes a hook onto the memory chain, and at each real shutdown it removes it. Two global
 * records, of events and of snapshots, then show how often the framework was truly built and torn
 * down. The fixture must leave the start count at zero, or the next test would begin with a wrong
 * count.
 */
#include "framework/initializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/MEMdyn.h"
#include "framework/error.h"
#include "framework/interactivedevicemanager.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "framework/memsecondarypagealloc.h"
#include "framework/memsyspage.h"
#include "framework/random.h"
#include "framework/threadregistry.h"
#include "framework/tls.h"

namespace {

// A hook that the user hook function pushes at start: it records the snapshots of the chain.
struct SnapshotHook : Quor::MemoryHook {
  // Records the text, then passes it to the base implementation so that the hook does not replace
  // the normal handling.
  void LogSnapshot(const char* text) override {
    log.push_back(text);
    Quor::MemoryHook::LogSnapshot(text);
  }
  std::vector<std::string> log;
};

SnapshotHook g_Hook;
std::vector<std::string> g_Events;

// Push and Remove must stay paired, because the same global hook is pushed again in the next
// cycle.
void RecordingHooker(bool install) {
  g_Events.push_back(install ? "install" : "remove");
  if (install) {
    g_Hook.Push(Quor::MemHook::pRef->Root());
  } else {
    g_Hook.Remove();
  }
}

class InitializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both records outlive the cycles: their storage is taken before the framework runs.
    g_Events.clear();
    g_Hook.log.clear();
    // Three cycles write 6 entries to each record, so 16 places are enough to keep the vectors
    // from growing while the framework runs.
    g_Events.reserve(16);
    g_Hook.log.reserve(16);
    m_Saved = Quor::RunTimeConfig::g_CurrentConfig;
    Quor::RunTimeConfig::g_CurrentConfig.m_MemoryHooker = &RecordingHooker;
  }
  void TearDown() override {
    while (Quor::nbOfStartEngineCalls > 0) Quor::ShutDownEngine();
    // The loop leaves a negative count alone. A leftover -1 would make the next test's first
    // StartEngine reach only 0 and start nothing.
    Quor::nbOfStartEngineCalls = 0;
    // Restored after the shutdown, so the recording function is still configured while the
    // framework goes down.
    Quor::RunTimeConfig::g_CurrentConfig = m_Saved;
  }
  Quor::RunTimeConfig m_Saved;
};

// Does not use the fixture, whose SetUp would fill m_MemoryHooker, expected to be null here.
TEST(RunTimeConfig, HoldsItsDefaultsAtLoadTime) {
  const Quor::RunTimeConfig& c = *Quor::RunTimeConfig::Get();
  EXPECT_EQ(c.m_DiscCacheMode, 2u);
  EXPECT_EQ(c.m_DiscThreadPriority, 15u);
  EXPECT_EQ(c.m_DiscThreadAffinity, 0xFFFFFFFFu);
  EXPECT_STREQ(c.m_DiscDriveNames, "gcdvd:");
  // The names lie one after another, each with its own terminator: "gcdvd:" takes 7 bytes, "disk:"
  // 6 more, and an empty string at 13 ends the list.
  EXPECT_STREQ(c.m_DiscDriveNames + 7, "disk:");
  EXPECT_STREQ(c.m_DiscDriveNames + 13, "");
  EXPECT_EQ(c.m_DiscClusterCount, 16u);
  EXPECT_EQ(c.m_DiscBufferCount, 32u);
  EXPECT_EQ(c.m_DiscRequestCount, 32u);
  EXPECT_EQ(c.m_DiscBlockSizeKB, 2u);
  EXPECT_EQ(c.m_DiscRetryCount, 2u);
  EXPECT_EQ(c.m_DiscInitArgument, 150u);
  EXPECT_STREQ(c.m_GameAliasTarget, "disk:");
  EXPECT_STREQ(c.m_DvdAliasTarget, "gcdvd:");
  EXPECT_STREQ(c.m_HostAliasTarget, "disk:");
  EXPECT_EQ(c.m_PadReadCount, 16u);
  EXPECT_EQ(c.m_DlMmapThreshold, 0x40000u);
  EXPECT_EQ(c.m_DlGranularity, 0x10000u);
  EXPECT_EQ(c.m_DlTrimThreshold, 0x200000u);
  EXPECT_EQ(c.m_OSHeapSize, 0x20000u);
  EXPECT_EQ(c.m_SysPageReserve, 0u);
  EXPECT_EQ(c.m_MemDebugFlags, 0u);
  EXPECT_EQ(c.m_MemoryHooker, nullptr);
  EXPECT_EQ(c.m_DefaultStackSize, 0x3000u);
  EXPECT_EQ(Quor::RunTimeConfig::g_CbLockFunction, nullptr);
}

TEST_F(InitializerTest, NestedStartsBuildAndTearDownOnce) {
  Quor::StartEngine();
  ASSERT_NE(Quor::pQuorEngine, nullptr);
  Quor::PrivateInitializer* first = Quor::pQuorEngine;
  Quor::MemDefaultAllocator* allocator = Quor::MemDefaultAllocator::pRef;
  Quor::StartEngine();
  EXPECT_EQ(Quor::pQuorEngine, first);
  EXPECT_EQ(Quor::MemDefaultAllocator::pRef, allocator);
  EXPECT_EQ(Quor::nbOfStartEngineCalls, 2);

  // The count drops from 2 to 1, so the engine and its memory system must survive, as the
  // allocation below shows.
  Quor::ShutDownEngine();
  EXPECT_NE(Quor::pQuorEngine, nullptr);
  EXPECT_TRUE(Quor::MemSystemIsUp());
  void* p = _MEM_p_Alloc(64, "still up");
  EXPECT_EQ(Quor::MemPageMarker::pRef->GetAllocatorFromData(p), allocator);
  _MEM_Free(p);

  Quor::ShutDownEngine();
  EXPECT_EQ(Quor::pQuorEngine, nullptr);
  EXPECT_FALSE(Quor::MemSystemIsUp());
  EXPECT_EQ(g_Events, (std::vector<std::string>{"install", "remove"}));
  // One pair despite two starts. The shutdown snapshot is present, so it is taken while the hook
  // is still in the chain.
  EXPECT_EQ(g_Hook.log, (std::vector<std::string>{"QuorStartUp-End", "QuorShutdown"}));
}

// What each cycle saw is recorded while the framework runs and checked once all cycles are over.
TEST_F(InitializerTest, RestartRebuildsTheServices) {
  struct Seen {
    bool up, error, devices, lock, pages1, pages2, inBank, counted, services, perThreadErrors, restored;
  } seen[3] = {};
  for (Seen& s : seen) {
    Quor::StartEngine();
    s.up = Quor::MemSystemIsUp();
    s.error = Quor::Error::pRef != nullptr;
    s.devices = Quor::InteractiveDeviceManager::pRef != nullptr;
    s.lock = Quor::RunTimeConfig::g_CbLockFunction != nullptr;
    s.pages1 = Quor::MemSysPage::pRef->Reserve().PageCount() > 1000;
    s.pages2 = Quor::MemSecondaryPageAlloc::pRef->Reserve().PageCount() > 1000;
    void* p = _MEM_p_Alloc(1 << 20, "cycle");  // above the mmap threshold: new pages for sure
    s.inBank = Quor::MemIsInBanks(p);
    // Read while the block is still allocated, since its new pages are what lift the total above
    // the start-up figure.
    s.counted = Quor::MemPageMarker::pRef->GetTotalSystemMemoryAllocated() > Quor::GetSystemMemoryAtStartUp();
    _MEM_Free(p);
    s.services =
        Quor::Random::pRef != nullptr && Quor::Tls::pRef != nullptr && Quor::ThreadRegistry::pRef != nullptr;
    s.perThreadErrors = Quor::Error::ms_threadErrorCallback != &Quor::Error::DefaultErrorCallback;
    Quor::ShutDownEngine();
    // Must follow the shutdown: the framework replaces the default error callback while it runs
    // and puts it back at the end.
    s.restored = Quor::Error::ms_threadErrorCallback == &Quor::Error::DefaultErrorCallback;
    EXPECT_EQ(Quor::RunTimeConfig::g_CbLockFunction, nullptr);
  }
  for (const Seen& s : seen) {
    // The last two entries are swapped against the struct, so "check 9" means restored and "check
    // 10" perThreadErrors. The loop's sizeof counts elements because a bool takes one byte.
    const bool all[] = {s.up,     s.error,   s.devices,  s.lock,     s.pages1,         s.pages2,
                        s.inBank, s.counted, s.services, s.restored, s.perThreadErrors};
    for (size_t i = 0; i < sizeof(all); ++i) EXPECT_TRUE(all[i]) << "check " << i;
  }
  EXPECT_EQ(g_Events.size(), 6u);
  EXPECT_EQ(g_Hook.log.size(), 6u);
}

TEST_F(InitializerTest, ExtraShutdownGoesNegativeAndDestroysNothing) {
  Quor::ShutDownEngine();
  EXPECT_EQ(Quor::nbOfStartEngineCalls, -1);
  EXPECT_TRUE(g_Events.empty());
  Quor::StartEngine();  // back to 0: no start
  EXPECT_EQ(Quor::pQuorEngine, nullptr);
  // The count goes from 0 to 1, and this is the step that builds the engine. TearDown stops it.
  Quor::StartEngine();
  EXPECT_NE(Quor::pQuorEngine, nullptr);
}

}  // namespace
