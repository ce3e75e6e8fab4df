/*
 * Checks how flyweight managers share callback objects by key and how the micro manager keeps one
 * registered object per listener. SetCallbacks on the server creates a manager for a pair of type
 * and object kind; GetObject then gives out a shared or a private object, and ChangeMode swaps a
 * pointer between the two. The last test works on a listener object directly, without registering
 * it. Position counts its calls in a global, which shows whether a value was cached or asked for.
 */
#include "sound/engine/FlyweightManager.h"

#include <gtest/gtest.h>

#include "sound/engine/CPosSpeedCallbackObject.h"
#include "sound/engine/MicroManager.h"
#include "sound/engine/SwitchCallbackObject.h"
#include "sound_os_environment.h"

namespace {

using namespace Rulo;

int g_positionCalls = 0;
void Position(void*, void*, SND_tdstVectorFloat& out) {
  ++g_positionCalls;
  out = {4.0f, 5.0f, 6.0f};
}
void Elsewhere(void*, void*, SND_tdstVectorFloat& out) { out = {-1.0f, -1.0f, -1.0f}; }
int32_t Switch(void*, void*, uint32_t id) { return static_cast<int32_t>(id); }

class FlyweightTest : public sound_test::StartedFramework {
 protected:
  void SetUp() override {
    StartedFramework::SetUp();
    g_positionCalls = 0;
    server = CDynamicSingleton<CallbackServer>::Instance();
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    // The order matters: the micro manager holds objects registered with the server, and the
    // server's destruction removes managers from the factory, so each goes before what it relies
    // on.
    CDynamicSingleton<MicroManager>::Destroy();
    CDynamicSingleton<CallbackServer>::Destroy();
    CDynamicSingleton<FlyweightManagerFactory>::Destroy();
    StartedFramework::TearDown();
  }
  CallbackServer* server = nullptr;
  int type = 0, object = 0, other = 0;
};

TEST_F(FlyweightTest, SharedObjectsPerKeyAndPrivateCopies) {
  EXPECT_EQ(GetFlyweightManagerMode(0), kFlyweightPrivate);
  EXPECT_EQ(GetFlyweightManagerMode(5), kFlyweightShared);
  server->SetCallbacks<CPosSpeedCallbackObject>(&type, PosSpeedCallbackStruct{Position, nullptr});
  server->SetCallbacks<CPosSpeedCallbackObject>(&type, PosSpeedCallbackStruct{Position, nullptr});
  EXPECT_EQ(CDynamicSingleton<FlyweightManagerFactory>::instance->GetManagerCount(), 1u);
  auto* manager = server->GetFlyweightManager<CPosSpeedCallbackObject>(&type);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(server->GetFlyweightManager<SwitchCallbackObject>(&type), nullptr);

  SndQuor::BlockingLock& lock = server->GetLock();
  // The test holds the server's lock while it gets, converts and releases objects, and gives it up
  // around each SetCallbacks call.
  lock.Lock();
  const auto key = MakeTuple<void*, void*>(&object, nullptr);
  auto a = manager->GetObject(key, kFlyweightShared);
  auto b = manager->GetObject(key, kFlyweightShared);
  auto c = manager->GetObject(MakeTuple<void*, void*>(&other, nullptr), kFlyweightShared);
  EXPECT_EQ(a.GetPtr(), b.GetPtr());
  // Only a and b count here; the manager's map holds no counted reference, so the last outside
  // release can end the object.
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_NE(c.GetPtr(), a.GetPtr());
  EXPECT_EQ(manager->GetObjectCount(), 2u);
  // This is the first read of a new, dirty object, so the Unsafe getter asks the game too.
  EXPECT_EQ(a->GetPositionUnsafe().x, 4.0f);

  // A private copy keeps the values, leaves the shared object alive and is in no map.
  manager->ChangeMode(b, kFlyweightPrivate);
  EXPECT_NE(b.GetPtr(), a.GetPtr());
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetPositionUnsafe().x, 4.0f);
  // The copy brought its cached position along, so no second call was made.
  EXPECT_EQ(g_positionCalls, 1);
  auto loose = manager->GetObject(key, kFlyweightPrivate);
  EXPECT_NE(loose.GetPtr(), a.GetPtr());
  EXPECT_EQ(manager->GetObjectCount(), 2u);
  loose = SndQuor::RefCountedPtr<CPosSpeedCallbackObject>();
  // Going back to shared looks up the key again and finds the object that a still holds.
  manager->ChangeMode(b, kFlyweightShared);
  EXPECT_EQ(b.GetPtr(), a.GetPtr());
  // An unknown mode such as 7 gives a null pointer; it is not taken as shared, as
  // GetFlyweightManagerMode does with 5.
  EXPECT_EQ(manager->GetObject(key, 7).GetPtr(), nullptr);

  // New functions reach every shared object, which asks the game again.
  lock.Unlock();
  server->SetCallbacks<CPosSpeedCallbackObject>(&type, PosSpeedCallbackStruct{Elsewhere, nullptr});
  lock.Lock();
  EXPECT_TRUE(a->IsDirty());
  EXPECT_EQ(a->GetPositionUnsafe().x, -1.0f);

  // The last release forgets the key; the next request builds a fresh, dirty object.
  a = b = c = SndQuor::RefCountedPtr<CPosSpeedCallbackObject>();
  EXPECT_EQ(manager->GetObjectCount(), 0u);
  auto fresh = manager->GetObject(key, kFlyweightShared);
  EXPECT_TRUE(fresh->IsDirty());
  fresh = SndQuor::RefCountedPtr<CPosSpeedCallbackObject>();
  lock.Unlock();

  server->SetCallbacks<SwitchCallbackObject>(&type, SwitchCallbackStruct{Switch});
  EXPECT_NE(server->GetFlyweightManager<SwitchCallbackObject>(&type), nullptr);
  EXPECT_EQ(CDynamicSingleton<FlyweightManagerFactory>::instance->GetManagerCount(), 2u);
  // Destroying the server destroys the type's managers.
  CDynamicSingleton<CallbackServer>::Destroy();
  EXPECT_EQ(CDynamicSingleton<FlyweightManagerFactory>::instance->GetManagerCount(), 0u);
}

TEST_F(FlyweightTest, MicroManagerKeepsOneRegisteredObjectPerListener) {
  server->SetCallbacks<MicroCallbackObject>(nullptr,
                                            SND_tdstAllRetSoundMicro{Position, nullptr, nullptr, nullptr});
  MicroManager* micros = CDynamicSingleton<MicroManager>::Instance();
  int listener = 0, unknown = 0;
  micros->RegisterMicroHandle(&listener);
  micros->RegisterMicroHandle(&listener);
  auto object = micros->GetMicroCallbackObject(&listener);
  ASSERT_TRUE(!!object);
  // One reference belongs to the micro manager and one to this pointer; the repeated registration
  // added none.
  EXPECT_EQ(object->GetRefCount(), 2);
  EXPECT_EQ(object->GetKey().first, &listener);
  EXPECT_EQ(object->GetKey().second, nullptr);
  EXPECT_EQ(object->GetTypeId(), 0u);
  EXPECT_EQ(server->GetRegisteredKeyCount(), 1u);
  // A synchronous refresh asks the game for the listener's position.
  RefreshCallbackObjects(0);
  EXPECT_EQ(g_positionCalls, 1);
  EXPECT_EQ(object->GetPosition().z, 6.0f);
  EXPECT_EQ(object->GetSpeed().x, 0.0f);

  EXPECT_TRUE(!micros->GetMicroCallbackObject(&unknown));
  // This reference has to go first, so that unregistering drops the last one and the key leaves
  // the server.
  object = SndQuor::RefCountedPtr<MicroCallbackObject>();
  micros->UnregisterMicroHandle(&listener);
  EXPECT_TRUE(!micros->GetMicroCallbackObject(&listener));
  EXPECT_EQ(server->GetRegisteredKeyCount(), 0u);

  micros->RegisterMicroHandle(&listener);
  EXPECT_EQ(server->GetRegisteredKeyCount(), 1u);
  CDynamicSingleton<MicroManager>::Destroy();
  EXPECT_EQ(server->GetRegisteredKeyCount(), 0u);
}

}  // namespace

namespace {

void ZeroNormal(void*, void*, SND_tdstVectorFloat& out) { out = {0.0f, 0.0f, 0.0f}; }
void LongTangent(void*, void*, SND_tdstVectorFloat& out) { out = {2.0f, 0.0f, 0.0f}; }

}  // namespace

// The directions of a listener stay usable: a zero normal becomes (1, 0, 0), a tangent of length 2
// is halved; a position read twice without an update asks the game once, and a missing speed stays
// zero and unreceived.
TEST_F(FlyweightTest, ListenerDirectionsAreKeptNearUnitLength) {
  MicroCallbackObject micro(&object, nullptr);
  const SND_tdstAllRetSoundMicro callbacks{Position, nullptr, ZeroNormal, LongTangent};
  micro.SetSharedData(&callbacks);
  EXPECT_EQ(micro.GetNormal().x, 1.0f);
  EXPECT_EQ(micro.GetTangeant().x, 1.0f);
  micro.GetPosition();
  micro.GetPosition();
  EXPECT_EQ(g_positionCalls, 1);
  EXPECT_EQ(micro.GetSpeed().x, 0.0f);
  EXPECT_FALSE(micro.IsReceived(1));
  EXPECT_TRUE(micro.IsReceived(2));
  // Lengths 0.55 and 1.4 are left alone, while 0.5 is scaled to 1. The result is the length before
  // scaling, except for a zero vector, which returns 65536 and becomes (1, 0, 0).
  struct Case {
    SND_tdstVectorFloat in;
    float norm;
    float x;
  } cases[] = {{{1.4f, 0, 0}, 1.4f, 1.4f}, {{0.55f, 0, 0}, 0.55f, 0.55f}, {{0.5f, 0, 0}, 0.5f, 1.0f},
               {{0, 0, 0}, 65536.0f, 1.0f}};
  for (const Case& c : cases) {
    // NormalizeVector changes its argument in place, so each case works on a copy.
    SND_tdstVectorFloat v = c.in;
    EXPECT_EQ(MicroCallbackObject::NormalizeVector(v), c.norm) << c.in.x;
    EXPECT_EQ(v.x, c.x) << c.in.x;
  }
}
