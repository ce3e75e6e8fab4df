/*
 * Checks how the callback server keeps, marks and refreshes the callback objects registered with
 * it. A test object counts its marks and its calls to the game, so the effect of a walk can be
 * read from counters. Tests hold objects by counted pointers, register them, then call
 * RefreshCallbackObjects or NotifyCallbackObjects; dropping the last pointer to the objects of a
 * key removes that key. The fixture destroys the server before the framework is torn down.
 */
#include "sound/engine/CDataSource.h"

#include <gtest/gtest.h>

#include <functional>

#include "sound/engine/rulodefaultquorallocator.h"
#include "sound_os_environment.h"

namespace {

using namespace Rulo;

// A callback object of the tests: one cached value, refreshed by asking a counting "game".
class TestObject : public CallbackObjectBase {
 public:
  TestObject(void* first, void* second) : CallbackObjectBase(first, second) {}
  TestObject(const TestObject&) = default;
  void SetDirty() override {
    ++marks;
    m_dirty = true;
    if (onMark) {
      // The hook is copied and cleared before it runs, so it fires for one mark only, even if it
      // leads back into SetDirty, and the running copy stays alive.
      auto hook = onMark;
      onMark = nullptr;
      hook();
    }
  }
  void UnsetDirty() override { m_dirty = false; }
  bool IsDirty() const override { return m_dirty; }
  void UpdateSelf() override { ++gameCalls; }

  static TestObject* New(void* type, void* first) {
    auto* object = new (RuloExt::Memory::Alloc(sizeof(TestObject), 4)) TestObject(first, nullptr);
    object->SetTypeId(type);
    // Objects start dirty; clearing the flag here means a later true from IsDirty() comes from a
    // mark.
    object->UnsetDirty();
    return object;
  }

  int marks = 0;
  int gameCalls = 0;
  std::function<void()> onMark;

 private:
  bool m_dirty = true;
};

using Ptr = SndQuor::RefCountedPtr<TestObject>;

class CallbackServerTest : public sound_test::StartedFramework {
 protected:
  void TearDown() override {
    CDynamicSingleton<CallbackServer>::Destroy();
    StartedFramework::TearDown();
  }
  CallbackServer& server = *CDynamicSingleton<CallbackServer>::Instance();
  // Only the addresses of these matter: they serve as type id and keys.
  int type = 0, a = 0, b = 0, c = 0;
};

TEST_F(CallbackServerTest, ObjectsOfOneKeyShareAnEntryUntilBothDie) {
  Ptr first(TestObject::New(&type, &a));
  Ptr second(TestObject::New(&type, &a));
  server.Register(first.GetPtr());
  server.Register(second.GetPtr());
  server.Register(second.GetPtr());
  EXPECT_EQ(server.GetRegisteredKeyCount(), 1u);
  EXPECT_EQ(first->GetManagerCount(), 1u);
  first = Ptr();
  EXPECT_EQ(server.GetRegisteredKeyCount(), 1u);
  second = Ptr();
  EXPECT_EQ(server.GetRegisteredKeyCount(), 0u);
  EXPECT_EQ(server.GetRestart(), 1u);
}

TEST_F(CallbackServerTest, NotifyMarksOnceAndForceUpdateAsksTheGame) {
  Ptr objects[3] = {Ptr(TestObject::New(&type, &a)), Ptr(TestObject::New(&type, &b)),
                    Ptr(TestObject::New(&type, &c))};
  for (Ptr& o : objects) server.Register(o.GetPtr());
  RefreshCallbackObjects(1);
  for (Ptr& o : objects) {
    EXPECT_EQ(o->marks, 1);
    EXPECT_TRUE(o->IsDirty());
    EXPECT_EQ(o->gameCalls, 0);
  }
  RefreshCallbackObjects(1);  // every vector's mark was cleared: a second walk marks again
  EXPECT_EQ(objects[0]->marks, 2);
  // Argument 0 refreshes at once, while the two calls with 1 only marked and left gameCalls at 0.
  RefreshCallbackObjects(0);
  for (Ptr& o : objects) {
    EXPECT_EQ(o->gameCalls, 1);
    EXPECT_FALSE(o->IsDirty());
  }
  // A clean source is not asked again by Update.
  objects[0]->Update();
  EXPECT_EQ(objects[0]->gameCalls, 1);
  // An object that is not registered is neither marked nor refreshed.
  Ptr loose(TestObject::New(&type, &a));
  // The loose object has the type and key of objects[0], so its zero counts show that registration
  // decides, not the key.
  RefreshCallbackObjects(0);
  EXPECT_EQ(loose->marks, 0);
  EXPECT_EQ(loose->gameCalls, 0);
}

TEST_F(CallbackServerTest, RegistrationDuringAWalkIsMarkedInTheSameWalk) {
  Ptr first(TestObject::New(&type, &a));
  Ptr second(TestObject::New(&type, &b));
  Ptr late(TestObject::New(&type, &c));
  server.Register(first.GetPtr());
  server.Register(second.GetPtr());
  // The hook registers a new key while the walk is at the first object; the walk must still reach
  // every object and mark none of them twice.
  first->onMark = [&] { server.Register(late.GetPtr()); };
  server.NotifyCallbackObjects();
  EXPECT_EQ(first->marks, 1);
  EXPECT_EQ(second->marks, 1);
  EXPECT_EQ(late->marks, 1);
}

TEST_F(CallbackServerTest, NonDynamicPairsAndSharing) {
  EXPECT_FALSE(server.IsMarkedAsNonDynamic(&type, &a));
  server.SetNonDynamic(&type, &a, true);
  EXPECT_TRUE(server.IsMarkedAsNonDynamic(&type, &a));
  EXPECT_FALSE(server.IsMarkedAsNonDynamic(&type, &b));
  Ptr object(TestObject::New(&type, &a));
  // New left the object clean, so it is dirtied by hand; registering it under a non-dynamic pair
  // then clears the flag.
  object->SetDirty();
  server.Register(object.GetPtr());
  EXPECT_FALSE(object->IsDirty());
  server.SetNonDynamic(&type, &a, false);
  EXPECT_FALSE(server.IsMarkedAsNonDynamic(&type, &a));

  EXPECT_FALSE(object->IsSharedUnsafe());
  Ptr again = object;
  EXPECT_TRUE(again->IsSharedUnsafe());
  // A copy starts with no reference and no manager.
  TestObject copy(*object.GetPtr());
  EXPECT_EQ(copy.GetRefCount(), 0);
  EXPECT_EQ(copy.GetManagerCount(), 0u);
  EXPECT_EQ(copy.GetFirst(), &a);
}

}  // namespace
