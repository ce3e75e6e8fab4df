// Critical sections: only sections 1 and 12 exclude another thread.
#include "engine/base/CriticalSections.h"

#include <gtest/gtest.h>

#include "platform/os/os_thread.h"
#include "tests/engine/base/base_environment.h"

namespace {

// Exclusion is shown by thread priority, not by timing: the fixture's helper holds one section on
// the test thread, resumes a higher-priority thread that tries a section, and reads a flag as soon
// as control returns. A Probe carries the section in and the flag out. It lives on the helper's
// stack, as does the thread object, so the helper joins the thread before it returns. Initialize
// fills the table of section wrappers before each test and Shutdown empties it.
struct Probe {
  CriticalSections::CriticalSectionType section;
  volatile bool entered;
};

void* EnterAndLeave(void* arg) {
  Probe* p = static_cast<Probe*>(arg);
  CriticalSections::AutoSection s(p->section);
  p->entered = true;
  return nullptr;
}

class CriticalSectionsTest : public ::testing::Test {
 protected:
  base_test::FrameworkScope framework_;
  void SetUp() override {
    // Lower numbers run first: at 16 this thread yields to the probe thread, which is created at
    // 10.
    OSSetThreadPriority(OSGetCurrentThread(), 16);
    CriticalSections::Initialize();
  }
  void TearDown() override { CriticalSections::Shutdown(); }

  // Holds `held` on this thread while a higher-priority thread enters `tried`; returns whether that thread
  // got in before this one left.
  bool OtherThreadEntersWhileHeld(CriticalSections::CriticalSectionType held,
                                  CriticalSections::CriticalSectionType tried) {
    Probe probe{tried, false};
    OSThread thread;
    bool enteredWhileHeld;
    {
      CriticalSections::AutoSection s(held);
      // The stack is passed by its top end because it grows downwards. A created thread stays
      // suspended until it is resumed.
      EXPECT_TRUE(
          OSCreateThread(&thread, EnterAndLeave, &probe, stack_ + sizeof(stack_), sizeof(stack_), 10, 0));
      OSResumeThread(&thread);  // the higher-priority thread runs at once, until it blocks or ends
      enteredWhileHeld = probe.entered;
    }
    // The section must already be left here: joining while still holding it would deadlock
    // whenever the other thread waits for it.
    OSJoinThread(&thread, nullptr);
    EXPECT_TRUE(probe.entered);
    return enteredWhileHeld;
  }

  alignas(16) unsigned char stack_[8192];
};

TEST_F(CriticalSectionsTest, OnlySectionsOneAndTwelveLock) {
  for (int32_t n = 0; n < CriticalSections::eCS_Count; ++n) {
    ASSERT_NE(CriticalSections::s_astAllCriticalSections[n], nullptr);
    const bool locks = n == 1 || n == 12;
    EXPECT_EQ(
        CriticalSections::s_astAllCriticalSections[n]->type == CriticalSections::LockWrapper::eBlockingLock,
        locks)
        << n;
    // A section that does not lock still has a wrapper in the table, only with a null lock.
    EXPECT_EQ(CriticalSections::s_astAllCriticalSections[n]->lock != nullptr, locks) << n;
  }
}

TEST_F(CriticalSectionsTest, SectionOneBlocksASecondThreadUntilLeft) {
  EXPECT_FALSE(OtherThreadEntersWhileHeld(CriticalSections::eCS_ObjectsAndWorlds,
                                          CriticalSections::eCS_ObjectsAndWorlds));
  EXPECT_FALSE(OtherThreadEntersWhileHeld(CriticalSections::eCS_BackgroundLoader,
                                          CriticalSections::eCS_BackgroundLoader));
  // Different sections do not exclude each other.
  EXPECT_TRUE(OtherThreadEntersWhileHeld(CriticalSections::eCS_ObjectsAndWorlds,
                                         CriticalSections::eCS_BackgroundLoader));
}

TEST_F(CriticalSectionsTest, SectionFiveBlocksNoOne) {
  EXPECT_TRUE(
      OtherThreadEntersWhileHeld(CriticalSections::eCS_AlphaOccluders, CriticalSections::eCS_AlphaOccluders));
  EXPECT_TRUE(OtherThreadEntersWhileHeld(CriticalSections::eCS_Timers, CriticalSections::eCS_Timers));
}

TEST_F(CriticalSectionsTest, SectionsNestOnTheirOwnerAndDoNothingWhenAbsent) {
  {
    CriticalSections::AutoSection a(CriticalSections::eCS_ObjectsAndWorlds);
    CriticalSections::AutoSection b(CriticalSections::eCS_ObjectsAndWorlds);  // the owner may enter again
  }
  CriticalSections::Shutdown();
  EXPECT_EQ(CriticalSections::s_astAllCriticalSections[1], nullptr);
  CriticalSections::Enter(CriticalSections::eCS_ObjectsAndWorlds);  // after shutdown: nothing
  CriticalSections::Leave(CriticalSections::eCS_ObjectsAndWorlds);
  CriticalSections::Enter(static_cast<CriticalSections::CriticalSectionType>(25));
  // TearDown shuts down once more, so the sections are set up again for it.
  CriticalSections::Initialize();
}

}  // namespace
