// The atomic object registry: entries, counts, handles, recycling and the pending load record.
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

using Rulo::ObjectInfoHandle;
using Rulo::SND_ObjectManagerBase;

// Fills the object's content with one byte value, so two objects built with different fills differ
// in content.
soundtool::Bytes Data(uint8_t fill, size_t size = 64) { return soundtool::SoundDataObject(soundtool::Bytes(size, fill)); }

TEST_F(DataTest, EntriesStartAtIndexOneAndRestartOnRebuild) {
  // The second round runs after ReleaseInstance and expects the same numbers, so a rebuilt
  // registry must restart both its indices and its generated ids.
  for (int round = 0; round < 2; ++round) {
    // Asking for the null id gives an empty handle and must not add an entry, so the size stays 0.
    EXPECT_FALSE(Registry()->GetObjectHandle(Rulo::kNullAtomicId));
    EXPECT_EQ(Registry()->size(), 0u);
    const ObjectInfoHandle a = Registry()->GetObjectHandle(0x10);
    EXPECT_EQ(a.GetInternalIndex(), 1u);
    // The new object's id comes from the factory's counter, which then moves on by one. The size
    // is 2: the entry of 0x10 and this one.
    const ObjectInfoHandle created = Registry()->CreateObjectInternal(nullptr, 0x30000001u);
    EXPECT_EQ(created.GetObjectId(), Rulo::kFirstGeneratedId);
    EXPECT_EQ(Registry()->Factory().GetNextId(), Rulo::kFirstGeneratedId + 1);
    EXPECT_EQ(Registry()->size(), 2u);
    {
      const ObjectInfoHandle keep = a;
      (void)keep;
    }
    if (round == 0) {
      const_cast<ObjectInfoHandle&>(a) = ObjectInfoHandle();
      const_cast<ObjectInfoHandle&>(created) = ObjectInfoHandle();
      SND_ObjectManagerBase::ReleaseInstance();
    }
  }
}

TEST_F(DataTest, LoadCountsTakeOneBuildAndTwoUnloads) {
  const soundtool::Bytes object = Data(7);
  PutObject(0x20, object);
  const ObjectInfoHandle first = Registry()->LoadObject(0x20, nullptr, 0);
  ASSERT_TRUE(first);
  const ObjectInfoHandle second = Registry()->LoadObject(0x20, nullptr, 0);
  EXPECT_EQ(first.GetInternalIndex(), second.GetInternalIndex());
  EXPECT_EQ(Loads(0x20), 2u);
  // Two loads gave a count of 2, so the first unload leaves the object in memory and the second
  // takes it out.
  EXPECT_EQ(Registry()->UnloadObject(0x20), Rulo::kResultOk);
  EXPECT_TRUE(InMemory(0x20));
  EXPECT_EQ(Registry()->UnloadObject(0x20), Rulo::kResultOk);
  // The handles outlive the last load: same entry, not loaded.
  EXPECT_FALSE(InMemory(0x20));
  {
    // The lock is held for the IsLoaded question alone; the block ends before the registry is
    // called again.
    Rulo::DataLockGuard guard;
    EXPECT_FALSE(first.IsLoaded());
  }
  // The two refusals differ: 0x20 still has an entry because the handles hold it, but no load to
  // take back, while 0x99 has no entry.
  EXPECT_EQ(Registry()->UnloadObject(0x20), Rulo::kResultUnexpected);
  EXPECT_EQ(Registry()->UnloadObject(0x99), Rulo::kResultUnknownId);
  const ObjectInfoHandle again = Registry()->LoadObject(0x20, nullptr, 0);
  EXPECT_EQ(again.GetInternalIndex(), first.GetInternalIndex());
  EXPECT_TRUE(InMemory(0x20));
}

TEST_F(DataTest, TheLoadCountRefusesTheTwoHundredFiftySixthLoad) {
  PutObject(0x21, Data(1));
  // The returned handles are temporaries, so the load count alone keeps the entry from one pass to
  // the next.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(Registry()->LoadObject(0x21, nullptr, 0)) << i;
  EXPECT_FALSE(Registry()->LoadObject(0x21, nullptr, 0));
  // The refused load must leave the count at 255; a wrap to 0 would drop an object that 255
  // callers still use.
  EXPECT_EQ(Loads(0x21), 255u);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(Registry()->UnloadObject(0x21), Rulo::kResultOk);
  // No handle is held here, so the last unload removes the entry itself, unlike in the test above.
  EXPECT_EQ(Entry(0x21), nullptr);
}

TEST_F(DataTest, ReleaseFreesObjectsStillInMemory) {
  PutObject(0x22, Data(2, 4096));
  ASSERT_TRUE(Registry()->LoadObject(0x22, nullptr, 0));
  // Leak checking of the sanitizer build sees the object's memory come back with the registry.
  SND_ObjectManagerBase::ReleaseInstance();
  EXPECT_FALSE(SND_ObjectManagerBase::IsInstanceCreated());
}

TEST_F(DataTest, RecycledEntriesAreReusedAndSkippedByTheWalk) {
  ObjectInfoHandle a = Registry()->GetObjectHandle(0x1);
  ObjectInfoHandle b = Registry()->GetObjectHandle(0x2);
  const ObjectInfoHandle c = Registry()->GetObjectHandle(0x3);
  // This was the only handle of 0x2, which was never loaded, so its entry at index 2 is recycled
  // between two live ones.
  b = ObjectInfoHandle();
  uint32_t walked = 0;
  for (auto it = Registry()->begin(); it != Registry()->end(); ++it) {
    EXPECT_NE(it.GetObjectId(), 0x2u);
    ++walked;
  }
  EXPECT_EQ(walked, 2u);
  const ObjectInfoHandle d = Registry()->GetObjectHandle(0x4);
  // The freed index 2 is taken before the table grows to index 4.
  EXPECT_EQ(d.GetInternalIndex(), 2u);
  // Not-owned memory of a created object is never freed when its last reference goes.
  static uint8_t foreign[16];
  ObjectInfoHandle created = Registry()->CreateObjectInternal(foreign, 0x30000001u);
  created = ObjectInfoHandle();
  // Entries 0x1, 0x3 and 0x4 remain; the created one went with its handle.
  EXPECT_EQ(Registry()->size(), 3u);
}

TEST_F(DataTest, VerifyAndPrefetchOfTheNullIdNeedNoDependencies) {
  // For the null id the first flag decides: false is answered with kResultOk, true with
  // kResultFail.
  EXPECT_EQ(Registry()->VerifyObject(Rulo::kNullAtomicId, false, false), Rulo::kResultOk);
  EXPECT_EQ(Registry()->VerifyObject(Rulo::kNullAtomicId, true, false), Rulo::kResultFail);
  EXPECT_EQ(Registry()->VerifyObject(0x5, false, true), Rulo::kResultInvalidArg);
  EXPECT_EQ(Registry()->PrefetchObject(Rulo::kNullAtomicId, false), Rulo::kResultOk);
  EXPECT_EQ(Registry()->PrefetchObject(0x5, false), Rulo::kResultFail);
  // Questions about the unknown id 0x5 must not add an entry either.
  EXPECT_EQ(Registry()->size(), 0u);
}

TEST_F(DataTest, APendingImageIsNeverReadAfterTheLoadThatGaveIt) {
  const soundtool::Bytes image = Data(3);
  // No file is put for 0x23, so the image passed here is the only source the build can have.
  ASSERT_TRUE(Registry()->LoadObject(0x23, image.data(), static_cast<uint32_t>(image.size())));
  {
    // Already loaded: this image is not built, and must not stay behind for a later build.
    soundtool::Bytes* passing = new soundtool::Bytes(Data(4));
    // This load still counts although nothing is built, hence the two unloads below.
    ASSERT_TRUE(Registry()->LoadObject(0x23, passing->data(), static_cast<uint32_t>(passing->size())));
    delete passing;
  }
  EXPECT_EQ(Registry()->UnloadObject(0x23), Rulo::kResultOk);
  EXPECT_EQ(Registry()->UnloadObject(0x23), Rulo::kResultOk);
  // No file exists: the build must fail instead of reading the released image.
  EXPECT_FALSE(Registry()->LoadObject(0x23, nullptr, 0));
}

}  // namespace
}  // namespace sound_data_test
