// The random manager's three generators, the log's bounded formatting and the string pool.
#include "engine/base/RandomManager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/base/Tools_StringPool.h"
#include "framework/random.h"
#include "platform/crt/crt.h"

namespace {

// These tests pin the exact numbers the random manager returns for each generator, then check the
// log and the string pool at their size limits. The manager is one shared instance whose state
// carries over between tests, so a test that compares drawn sequences sets the seed first. The
// pool tests load strings from a byte range and read them back by offset.
TEST(RandomManager, FixedGeneratorGivesTheMiddle) {
  RandomManager* r = RandomManager::Instance();
  EXPECT_EQ(r, RandomManager::Instance());
  EXPECT_EQ(r->RandInt(RandomManager::Fixed, 0, 10), 5);
  // Half of -3 is -1.5, and the integer result drops the fraction towards zero.
  EXPECT_EQ(r->RandInt(RandomManager::Fixed, 0, -3), -1);
  EXPECT_EQ(r->RandFloat(RandomManager::Fixed, 1.0f, 2.0f), 1.5f);
  EXPECT_EQ(r->RandInt(static_cast<RandomManager::Generator>(7), 0, 10), 0);
  EXPECT_EQ(r->RandFloat(static_cast<RandomManager::Generator>(7), 1.0f, 2.0f), 0.0f);
}

TEST(RandomManager, LocalGeneratorFollowsRandAndNeverReturnsHigh) {
  RandomManager* r = RandomManager::Instance();
  EXPECT_EQ(r->RandInt(RandomManager::Local, 3, 3), 2);  // a result equal to high is lowered
  r->SetSeed(RandomManager::Local, 1);
  int expected[3];
  crt::srand(1);
  for (int& e : expected) e = 0 + 100 * crt::rand() / 32767;
  r->SetSeed(RandomManager::Local, 1);
  // A draw of 32767 scales to 100 * 32767 / 32767 = 100, the one value that equals high and comes
  // back as 99.
  for (int e : expected) EXPECT_EQ(r->RandInt(RandomManager::Local, 0, 100), e == 100 ? 99 : e);
  for (int i = 0; i < 200; ++i) {
    float f = r->RandFloat(RandomManager::Local, -1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
}

TEST(RandomManager, GlobalGeneratorReseedsReproducibly) {
  Quor::Random random;
  Quor::Random* saved = Quor::Random::pRef;
  // The global generator draws from the object behind pRef, which here is a local, so the old
  // pointer must go back before the test returns.
  Quor::Random::pRef = &random;
  RandomManager* r = RandomManager::Instance();
  r->SetSeed(RandomManager::Global, 0);  // 0 becomes 1
  int a = r->RandInt(RandomManager::Global, 0, 1000000);
  float b = r->RandFloat(RandomManager::Global, 0.0f, 1.0f);
  r->SetSeed(RandomManager::Global, 1);
  EXPECT_EQ(r->RandInt(RandomManager::Global, 0, 1000000), a);
  EXPECT_EQ(r->RandFloat(RandomManager::Global, 0.0f, 1.0f), b);
  Quor::Random::pRef = saved;
}

TEST(Tools_LogMsg, LongMessagesAreCutNotOverrun) {
  std::string big(5000, 'x');
  LOG_InitModule();
  LOG_Msg(1, 2, "%s %s", big.c_str(), big.c_str());
  EXPECT_EQ(LOG_MediaErrorHandler(), 0);
  LOG_CloseModule();
}

class StringPool : public ::testing::Test {};

TEST_F(StringPool, LoadsAndAddressesByOffset) {
  // Two little-endian words, 7 and 8, precede eight bytes of text; the length is passed because
  // the zeros inside would end a plain C string.
  std::string data("\x07\0\0\0\x08\0\0\0ab\0cdef\0", 16);
  char* cur = data.data();
  Tools_StringPool pool;
  ASSERT_TRUE(pool.Load(&cur, data.data() + data.size()));
  EXPECT_EQ(cur, data.data() + data.size());
  EXPECT_EQ(pool.m_Header, 7u);
  EXPECT_EQ(pool.m_Used, 8u);
  EXPECT_STREQ(pool.GetString(0), "ab");
  EXPECT_STREQ(pool.GetString(3), "cdef");
  EXPECT_EQ(pool.GetString(8), nullptr);  // at the bytes in use
  EXPECT_FALSE(pool.ResizeBuffer(4));     // below the use: fails, pool unchanged
  EXPECT_EQ(pool.m_Capacity, 8u);
  ASSERT_TRUE(pool.ResizeBuffer(32));
  EXPECT_EQ(pool.m_Capacity, 32u);
  EXPECT_EQ(pool.m_Used, 8u);
  EXPECT_STREQ(pool.GetString(3), "cdef");
  // Flush puts the strings out of reach but keeps the buffer; a resize to 0 is what gives it up.
  pool.Flush();
  EXPECT_EQ(pool.GetString(0), nullptr);
  EXPECT_NE(pool.m_pBuffer, nullptr);
  ASSERT_TRUE(pool.ResizeBuffer(0));
  EXPECT_EQ(pool.m_pBuffer, nullptr);
  EXPECT_EQ(pool.m_Capacity, 0u);
}

TEST_F(StringPool, ShortOrUnterminatedDataStaysInBounds) {
  // The size word claims 0x40 = 64 bytes but only 3 follow, so Load fails and leaves the pool
  // empty.
  std::string shortData("\x01\0\0\0\x40\0\0\0abc", 11);
  char* cur = shortData.data();
  Tools_StringPool pool;
  EXPECT_FALSE(pool.Load(&cur, shortData.data() + shortData.size()));
  EXPECT_EQ(pool.m_Used, 0u);
  EXPECT_EQ(pool.GetString(0), nullptr);
  std::string open("\x01\0\0\0\x03\0\0\0xyz", 11);
  cur = open.data();
  ASSERT_TRUE(pool.Load(&cur, open.data() + open.size()));
  EXPECT_STREQ(pool.GetString(0), "xyz");  // ends inside the pool's own buffer
}

}  // namespace
