#include "framework/threadregistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/error.h"
#include "framework/system.h"
#include "framework/thread.h"
#include "os_environment.h"

namespace {

// Thread-local storage and the registry, built and torn down in the framework's start-up order.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quor::Tls::pRef = &tls;
    tls.Constructor();
    Quor::ThreadRegistry::pRef = &registry;
    registry.Constructor();
  }
  void TearDown() override {
    registry.Destructor();
    tls.Destructor();
  }

  Quor::Tls tls;
  Quor::ThreadRegistry registry;
};

// Stores its own error code, waits, then reads it back.
class ErrorThread : public Quor::Thread {
 public:
  explicit ErrorThread(uint32_t code) : m_code(code) {}
  void Run() override {
    Quor::Error::Set(m_code);
    stored.SetDone();
    goOn.WaitUntilDone();
    readBack = Quor::Error::Get();
    message = Quor::Error::GetErrorMsg(Quor::ErrorList::Current);
    if (Quor::ThreadRegistry::pRef != nullptr) {
      Quor::Tls::pRef->GetValue(Quor::ThreadRegistry::pRef->GetThreadSlot(), Quor::System::GetTID(),
                                threadSlotValue);
    }
  }

  Quor::Event stored{false, false};
  Quor::Event goOn{false, false};
  uint32_t readBack = 0xFFFFFFFF;
  const char* message = nullptr;
  uintptr_t threadSlotValue = 0;

 private:
  uint32_t m_code;
};

TEST_F(RegistryTest, TakesTwoSlotsAndRoutesErrorsPerThread) {
  EXPECT_EQ(registry.GetThreadSlot(), 0u);
  EXPECT_EQ(registry.GetErrorSlot(), 1u);
  EXPECT_EQ(Quor::Error::ms_threadErrorCallback, &Quor::ThreadRegistry::ErrorAcces);
}

TEST_F(RegistryTest, ErrorCodesAreIndependentBetweenThreads) {
  Quor::Error::Set(Quor::ErrorList::FileNotFound);
  ErrorThread a(Quor::ErrorList::DeviceNotFound);
  ErrorThread b(Quor::ErrorList::TimeOut);
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  a.stored.WaitUntilDone();
  b.stored.WaitUntilDone();
  EXPECT_EQ(Quor::Error::Get(), uint32_t{Quor::ErrorList::FileNotFound});
  a.goOn.SetDone();
  b.goOn.SetDone();
  ASSERT_TRUE(a.BlockUntilStopped(Quor::Event::kInfinite));
  ASSERT_TRUE(b.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(a.readBack, uint32_t{Quor::ErrorList::DeviceNotFound});
  EXPECT_STREQ(a.message, "DeviceNotFound");
  EXPECT_EQ(b.readBack, uint32_t{Quor::ErrorList::TimeOut});
  EXPECT_STREQ(Quor::Error::GetErrorMsg(Quor::ErrorList::Current), "FileNotFound");
  // Each thread's record named its own Thread object while it ran.
  EXPECT_EQ(a.threadSlotValue, reinterpret_cast<uintptr_t>(&a));
  EXPECT_EQ(b.threadSlotValue, reinterpret_cast<uintptr_t>(&b));
}

TEST_F(RegistryTest, AThreadThatUsedStorageBeforeAttachingKeepsItsError) {
  // A framework thread's record is attached in its entry point; what the pool record held moves into it.
  Quor::LocalStorage own;
  own.key = Quor::System::GetTID();
  Quor::Error::Set(Quor::ErrorList::Corrupted);
  Quor::ThreadRegistry::pRef->AddThread(nullptr, &own);
  EXPECT_EQ(Quor::Error::Get(), uint32_t{Quor::ErrorList::Corrupted});
  EXPECT_EQ(own.values[registry.GetErrorSlot()], uint32_t{Quor::ErrorList::Corrupted});
  Quor::ThreadRegistry::pRef->RemoveThread(own.key);
}

// A plain OS thread (no framework record of its own) that stores an error and holds its pool record.
struct PlainThread {
  static void* Entry(void* arg) {
    auto* self = static_cast<PlainThread*>(arg);
    Quor::Error::Set(Quor::ErrorList::Processing);
    self->stored.SetDone();
    self->release.WaitUntilDone();
    self->readBack = Quor::Error::Get();
    return nullptr;
  }

  OSThread os;
  Quor::Event stored{false, false};
  Quor::Event release{false, false};
  uint32_t readBack = 0;
};

TEST_F(RegistryTest, AThreadLeftWithoutARecordUsesTheProcessWideError) {
  std::vector<std::unique_ptr<PlainThread>> threads;
  static unsigned char stack[16][0x1000];
  for (int i = 0; i < 16; ++i) {
    threads.push_back(std::make_unique<PlainThread>());
    ASSERT_TRUE(OSCreateThread(&threads.back()->os, &PlainThread::Entry, threads.back().get(),
                               stack[i] + 0x1000, 0x1000, 16, 0));
    OSResumeThread(&threads.back()->os);
    threads.back()->stored.WaitUntilDone();
  }
  // All sixteen pool records belong to live threads: this thread has none and shares the process-wide
  // error rather than writing through a missing record.
  EXPECT_EQ(tls.GetLocalStorage(), nullptr);
  Quor::Error::Set(Quor::ErrorList::Overflow);
  EXPECT_EQ(Quor::Error::Get(), uint32_t{Quor::ErrorList::Overflow});
  EXPECT_EQ(Quor::Error::m_defaultError, uint32_t{Quor::ErrorList::Overflow});
  for (auto& t : threads) {
    t->release.SetDone();
    ASSERT_TRUE(OSJoinThread(&t->os, nullptr));
    EXPECT_EQ(t->readBack, uint32_t{Quor::ErrorList::Processing});
  }
  Quor::Error::m_defaultError = Quor::ErrorList::Ok;
}

TEST_F(RegistryTest, AThreadOutlivingTheRegistryStillDetachesItsRecord) {
  {
    auto thread = std::make_unique<ErrorThread>(Quor::ErrorList::Processing);
    ASSERT_TRUE(thread->Start());
    thread->stored.WaitUntilDone();
    registry.Destructor();
    thread->goOn.SetDone();
    ASSERT_TRUE(thread->BlockUntilStopped(Quor::Event::kInfinite));
    uintptr_t value = 0;
    EXPECT_FALSE(tls.GetValue(0, thread->GetID(), value));
  }
  // The thread object is gone; nothing in the storage may point into it.
  Quor::ThreadRegistry::pRef = &registry;
  registry.Constructor();
}

TEST_F(RegistryTest, ShutdownRestoresTheProcessWideError) {
  Quor::Error::Set(Quor::ErrorList::Conflict);
  registry.Destructor();
  EXPECT_EQ(Quor::Error::ms_threadErrorCallback, &Quor::Error::DefaultErrorCallback);
  EXPECT_EQ(Quor::ThreadRegistry::pRef, nullptr);
  EXPECT_EQ(tls.GetSlotBits(), 0u);
  // With the framework down, an error stored by one thread is read by every other.
  ErrorThread other(Quor::ErrorList::OutOfMemory);
  other.goOn.SetDone();
  ASSERT_TRUE(other.Start());
  ASSERT_TRUE(other.BlockUntilStopped(Quor::Event::kInfinite));
  EXPECT_EQ(Quor::Error::Get(), uint32_t{Quor::ErrorList::OutOfMemory});
  Quor::Error::Set(Quor::ErrorList::Ok);
  // Build it again for TearDown.
  Quor::ThreadRegistry::pRef = &registry;
  registry.Constructor();
}

}  // namespace
