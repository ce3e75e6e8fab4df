/*
 * Tests the repositories that keep the engine's records of sound requests, game objects, object
 * types, volume lines and asynchronous handles. Entries are reached by key and carry a reference
 * count, and an entry goes when its last reference does. Most calls report 0 when the entry was
 * found and 1 when it was not, but DoesEntryExist answers the other way round, 1 for present. The
 * closing test reaches several of them through the one RuloRepository singleton.
 */
#include "sound/engine/SoundRequestRepository.h"

#include <gtest/gtest.h>

#include "sound_os_environment.h"

namespace {

using namespace Rulo;

TEST(SoundRequestRepository, HandlesAndPositionsOfRequests) {
  SoundRequestRepository requests;
  float seconds = 5.0f;
  // Before any id was issued every id reads as never issued.
  EXPECT_EQ(requests.GetPos(0, seconds), 1);
  EXPECT_EQ(seconds, -1.0f);
  EXPECT_EQ(requests.CreateRequestHandle(), 0);
  EXPECT_EQ(requests.CreateRequestHandle(), 1);
  EXPECT_EQ(requests.SetPos(1, -3.0f), 0);
  struct Case {
    int32_t id;
    int32_t result;
    float seconds;
  };
  requests.SetPos(0, 2.5f);
  requests.DecRefCount(0);  // gone
  // Request 1 exists but was given a negative position, which reads back as -1. Request 0 was
  // issued and has gone, which gives -2. Ids 7 and -5 were not issued and give -1, so the two
  // kinds of absence can be told apart.
  for (const Case& c : {Case{1, 0, -1.0f}, Case{0, 1, -2.0f}, Case{7, 1, -1.0f}, Case{-5, 1, -1.0f}}) {
    // A value that no case expects, so a GetPos that left its output untouched would be noticed.
    seconds = 99.0f;
    EXPECT_EQ(requests.GetPos(c.id, seconds), c.result) << c.id;
    EXPECT_EQ(seconds, c.seconds) << c.id;
  }
  requests.SetPos(1, 0.75f);
  requests.GetPos(1, seconds);
  EXPECT_EQ(seconds, 0.75f);
  int32_t playing = 0;
  requests.GetIsPlaying(1, playing);
  EXPECT_EQ(playing, 1);
  requests.GetIsPlaying(0, playing);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(requests.SetLength(0, 1.0f), 1);
}

TEST(SoundRequestRepository, GrowsPastCapacityKeepingEntries) {
  SoundRequestRepository requests;
  for (int i = 0; i < 513; ++i) {
    const int32_t id = requests.CreateRequestHandle();
    requests.SetPos(id, static_cast<float>(id));
  }
  // 829 fits a growth from 512 by 1.618, rounded down, plus one, triggered by the 513th entry.
  EXPECT_EQ(requests.GetCapacity(), 829u);
  for (int32_t id = 0; id < 513; id += 37) {
    float seconds = 0;
    ASSERT_EQ(requests.GetPos(id, seconds), 0);
    EXPECT_EQ(seconds, static_cast<float>(id));
  }
}

TEST(GameObjectRepository, RegistrationsAreCounted) {
  GameObjectRepository objects;
  // Only the addresses of these two variables matter: together they form the key.
  int type = 0, object = 0;
  EXPECT_EQ(objects.RegisterGameObject(&type, &object, 1), 0);
  EXPECT_EQ(objects.RegisterGameObject(&type, &object, 1), 0);
  EXPECT_EQ(objects.UnregisterGameObject(&type, &object, 1), 0);
  EXPECT_EQ(objects.GetRefCount(MakeTuple<void*, void*>(&type, &object)), 1);
  EXPECT_EQ(objects.UnregisterGameObject(&type, &object, 1), 0);
  EXPECT_EQ(objects.DoesEntryExist(MakeTuple<void*, void*>(&type, &object)), 0);
  // Without an entry the count change reports absence, and the delete changes nothing.
  EXPECT_EQ(objects.UnregisterGameObject(&type, &object, 1), 1);
  EXPECT_EQ(objects.SetVolumes(&type, &object, 1.0f, 2.0f), 1);
}

TEST(SynchronizedRepository, DeleteLastPairAndAbsentKeys) {
  ObjectTypeRepository types;
  const uintptr_t a = types.CreateObjectType();
  const uintptr_t b = types.CreateObjectType();
  const uintptr_t c = types.CreateObjectType();
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(c, 2u);
  // Deleting a key that is not there must leave the other entries alone.
  types.DeleteEntry(99);
  EXPECT_EQ(types.GetEntryCount(), 3u);
  types.DeleteEntry(c);
  EXPECT_EQ(types.GetEntryCount(), 2u);
  EXPECT_EQ(types.DoesEntryExist(a) + types.DoesEntryExist(b), 2);
  EXPECT_EQ(types.IncSoundRequestCount(b), 0);
  EXPECT_EQ(types.SetVolumes(b, -3.0f, -6.0f), 0);
  EXPECT_EQ(types.SetLastEventId(c, 4), 1);
  EXPECT_EQ(types.AddRef(c), 1);
  EXPECT_EQ(types.AddRef(a), 0);
  // AddRef gave this entry a second reference, so the delete only lowers the count and the entry
  // remains.
  types.DeleteEntry(a);
  EXPECT_EQ(types.DoesEntryExist(a), 1);
}

TEST(VolumeLineRepository, NullHandleNamesNoLine) {
  VolumeLineRepository lines;
  EXPECT_EQ(lines.CreateVolumeLine(), 1u);
  float volume = 7.0f;
  // Handle 0 is accepted without storing anything: the write succeeds, yet the volume reads back
  // as 0. An unknown handle such as 2 reports 1 and leaves the output as it was.
  EXPECT_EQ(lines.SetVolume(0, -12.0f), 0);
  EXPECT_EQ(lines.GetVolume(0, volume), 0);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(lines.SetVolume(1, -12.0f), 0);
  lines.GetVolume(1, volume);
  EXPECT_EQ(volume, -12.0f);
  volume = 3.0f;
  EXPECT_EQ(lines.GetVolume(2, volume), 1);
  EXPECT_EQ(volume, 3.0f);

  ClientBufferRepository buffers;
  int buffer = 0;
  EXPECT_EQ(buffers.SetPos(&buffer, 1.0f), 1);
}

TEST(SynchronizedRepository, ConcurrentHandlesAreDistinct) {
  SndQuor::StartEngine();
  // A local struct cannot use the automatic variables of its function, so the threads reach the
  // repository through a static pointer.
  static SoundRequestRepository* shared = nullptr;
  SoundRequestRepository requests;
  shared = &requests;
  struct Creator : SndQuor::Thread {
    void Run() override {
      for (int i = 0; i < 300; ++i) shared->CreateRequestHandle();
    }
  };
  Creator creators[3];
  for (Creator& c : creators) ASSERT_TRUE(c.InternalStart(false));
  for (Creator& c : creators) ASSERT_TRUE(c.BlockUntilStopped(10000));
  EXPECT_EQ(requests.GetEntryCount(), 900u);
  // Three threads with 300 handles each must yield the ids 0 to 899. An id given out twice would
  // show as a missing entry or a count other than 1.
  for (int32_t id = 0; id < 900; ++id) EXPECT_EQ(requests.GetRefCount(id), 1) << id;
  SndQuor::ShutDownEngine();
}

}  // namespace

namespace {

TEST(AsyncObjectHandleRepository, ChainedKeysAreCountedApart) {
  Rulo::AsyncObjectHandleRepository handles;
  const SNDObjectHandlePriv a(Rulo::ObjManager()->GetObjectHandle(0x100));
  const SNDObjectHandlePriv b(Rulo::ObjManager()->GetObjectHandle(0x200));
  // 5 and 1036 share a bucket of the 1031.
  handles.CreateEntry(5, a);
  handles.CreateEntry(1036, b);
  // Creating an existing key adds a reference instead of an entry, so key 5 now needs two deletes.
  // Its bucket neighbour, 1036 = 1031 + 5, must not be affected.
  handles.CreateEntry(5, b);
  EXPECT_EQ(handles.GetEntryCount(), 2u);
  EXPECT_EQ(handles.GetRefCount(5), 2);
  EXPECT_EQ(handles.GetRefCount(1036), 1);
  handles.DeleteEntry(1036);
  EXPECT_EQ(handles.DoesEntryExist(1036), 0);
  EXPECT_EQ(handles.DoesEntryExist(5), 1);
  handles.DeleteEntry(5);
  handles.DeleteEntry(5);
  EXPECT_EQ(handles.GetEntryCount(), 0u);
  handles.DeleteEntry(5);
}

TEST(RuloRepository, BuiltWholeOnFirstUse) {
  Rulo::RuloRepository* repository = CDynamicSingleton<Rulo::RuloRepository>::Instance();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(repository->m_SoundRequests.CreateRequestHandle(), 0);
  EXPECT_EQ(repository->m_VolumeLines.CreateVolumeLine(), 1u);
  EXPECT_EQ(repository->m_lAtomicLoadingPolicy, 1);
  EXPECT_EQ(repository->m_lProjectLoadingMode, -1);
  // Destroyed here so that a later user of the singleton starts with fresh repositories.
  CDynamicSingleton<Rulo::RuloRepository>::Destroy();
}

}  // namespace
