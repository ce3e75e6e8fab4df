/*
 * Loads single interpolation keys from encoded bytes and reads them back through the accessors,
 * checking both the decoded values and how much room each stored record takes. KeyTrack stands in
 * for the events loader: it owns the events and the data block, and passes the preceding event
 * along, which change keys build on. Keys must therefore be loaded in index order. The binary read
 * mode is process-wide state, so the fixture resets it around each test. The last test feeds
 * damaged keys and expects -1.
 */
#include "engine/anim/EVEinterpolationkey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "tools/eventtrackwriter.h"

// Keys are written with designated initialisers; the fields left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// A track of up to eight keys over a 1 KiB block, loaded key by key as the events loader does.
struct KeyTrack {
  EVE_tdst_Track_ track{};
  EVE_tdst_Event_ events[8]{};
  // Loaded records hold floats and 32-bit words that are read in place, so the block is aligned to
  // four bytes.
  alignas(4) char block[1024]{};
  // Offset in the block where the next record goes. It moves by the stored size, which can differ
  // from the bytes read: a 20-byte quaternion key takes 8.
  uint32_t used = 0;
  std::string file;
  // keyFormat presets the track's type. Zero leaves it open; a packed track of inline quaternions
  // passes 0x4010.
  KeyTrack(uint16_t keyFormat = 0) {
    track.pst_AllEvents = events;
    track.pst_DataBlock = block;
    track.ul_DataBlockSize = sizeof(block);
    track.uw_NumEvents = 8;
    track.w_Type = keyFormat;
  }
  // Loads the key at `index`; -1 when refused.
  int32_t Load(int index, const std::string& bytes, uint32_t flags = 0, uint32_t room = 1024) {
    file = bytes;
    char* cursor = file.data();
    // The read error is kept outside this struct, so one left by an earlier refused key is cleared
    // before the next load.
    LOA_ClearReadError();
    events[index].w_Flags = EVE_C_EventFlag_InterpolationKey;
    uint32_t stored = 0;
    // The first event has no predecessor and gets null. The room offered is the smaller of the
    // caller's limit and what is left of the block, so a test can shrink it but not run past the
    // end.
    const int32_t r = EVE_Event_InterpolationKey_Load(
        &events[index], index > 0 ? &events[index - 1] : nullptr, &cursor, file.data() + file.size(),
        block + used, room < 1024 - used ? room : 1024 - used, &track, flags, &stored);
    // A refused key leaves used where it was, and its byte count is not checked.
    if (r >= 0) {
      EXPECT_EQ(r, static_cast<int32_t>(file.size())) << "a key reads exactly its bytes";
      used += stored;
    }
    return r;
  }
  const EVE_tdst_Event_* E(int i) const { return &events[i]; }
};

class InterpolationKey : public ::testing::Test {
 protected:
  void SetUp() override { SetBinary(false); }
  void TearDown() override { SetBinary(false); }
  // Binary mode depends on two globals, which are switched together so that they never disagree
  // within a test.
  static void SetBinary(bool on) {
    LOA_gb_SpeedMode = on ? 1 : 0;
    BIG_gi_ReadMode = on ? 2 : 0;
  }
};

// ASSERT_NE returns from this helper only. It prevents reading through a null pointer, but the
// calling test carries on.
void ExpectVector(const MATH_tdst_Vector_* v, float x, float y, float z) {
  ASSERT_NE(v, nullptr);
  EXPECT_FLOAT_EQ(v->x, x);
  EXPECT_FLOAT_EQ(v->y, y);
  EXPECT_FLOAT_EQ(v->z, z);
}

void ExpectQuaternion(const MATH_tdst_Quaternion_& q, float x, float y, float z, float w, float tolerance) {
  EXPECT_NEAR(q.x, x, tolerance);
  EXPECT_NEAR(q.y, y, tolerance);
  EXPECT_NEAR(q.z, z, tolerance);
  EXPECT_NEAR(q.w, w, tolerance);
}

TEST_F(InterpolationKey, TextQuaternionsAreCompressedToTenBitWords) {
  struct Case {
    float x, y, z, w;
    uint32_t word;
    float ex, ey, ez, ew;
  } cases[] = {
      {0, 0, 0, 1, 0x1FF7FDFFu, 0, 0, 0, 1},
      // The largest component is negative: the quaternion is negated and z (s = 1) is dropped.
      {0, 0, -1, 0, 0x5FF7FDFFu, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    KeyTrack t;
    // A 20-byte file key is kept as an 8-byte record of type T | 0x4000.
    ASSERT_EQ(
        t.Load(0, tools::EncodeKey({.type = 0x0010, .value = tools::KeyQuaternion(c.x, c.y, c.z, c.w)})), 20);
    // In the file the key is a 4-byte head and four floats, 20 bytes. Stored, it is the same head
    // and one 32-bit word.
    EXPECT_EQ(t.used, 8u);
    EXPECT_EQ(EVE_w_Event_InterpolationKey_GetType(t.E(0), &t.track), 0x4010);
    const auto* cq = EVE_pst_Event_InterpolationKey_GetQuaternionPtr(t.E(0), &t.track, 0x4010);
    ASSERT_NE(cq, nullptr);
    EXPECT_EQ(cq->ul, c.word);
    MATH_tdst_Quaternion_ q;
    EVE_Event_InterpolationKey_GetQuaternion(&q, t.E(0), &t.track);
    // The tolerance of zero asks for exact values: zero components must decode to exactly 0 and
    // the dropped one to exactly 1.
    ExpectQuaternion(q, c.ex, c.ey, c.ez, c.ew, 0.0f);
  }
}

TEST_F(InterpolationKey, CompressedPositionsDecodeByTheirFormat) {
  // Components are stored in units of 1/1024, so 1024 reads as 1 and -512 as -0.5. Types 0x2000,
  // 0x4000 and 0x8000 put the first stored value on x, y or z, and the two small ones fill the
  // remaining axes in order: under 0x4001, (2048, 1, -1) gives y = 2, x = 1/1024 and z = -1/1024.
  struct Case {
    uint16_t type;
    std::string value;
    float x, y, z;
  } cases[] = {
      {0x3001, tools::KeyCompressedVector(1024, -512, 0), 1.0f, -0.5f, 0.0f},
      {0x1001, tools::KeyCompressedVector(2048, 512, -1024), 2.0f, 0.5f, -1.0f},
      {0x2001, tools::KeyUltraVector(2048, 1, -1), 2.0f, 0.0009765625f, -0.0009765625f},
      {0x4001, tools::KeyUltraVector(2048, 1, -1), 0.0009765625f, 2.0f, -0.0009765625f},
      {0x8001, tools::KeyUltraVector(2048, 1, -1), 0.0009765625f, -0.0009765625f, 2.0f},
      // Control-point positions compress the same way; an unknown format reads nothing and is zero.
      {0x3800, tools::KeyCompressedVector(-1024, 0, 1024), -1.0f, 0.0f, 1.0f},
      {0x5001, "", 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    KeyTrack t;
    // Every row declares size 10, yet the bytes read are the 4 of the head plus the value itself.
    // The unknown format with its empty value reads just the head.
    ASSERT_EQ(t.Load(0, tools::EncodeKey({.type = c.type, .size = 10, .value = c.value})),
              static_cast<int32_t>(4 + c.value.size()));
    // The record is expanded to a head and three floats, 4 + 12 bytes, so positions can be handed
    // out as a plain vector pointer.
    EXPECT_EQ(t.used, 16u) << "a compressed position is kept as a 16-byte key";
    ExpectVector(EVE_pst_Event_InterpolationKey_GetPos(t.E(0), &t.track), c.x, c.y, c.z);
  }
}

TEST_F(InterpolationKey, ChangeKeysAddToThePreviousQuaternionOnTheirAxis) {
  // After the identity, a change of 16-bit 10000 and bytes -100 and 100 lands on the axis the type names.
  const float big = 10000.0f / 32767.0f, small = 100.0f / 32767.0f;
  // w is not stored; it follows from unit length. With big about 0.305 and small about 0.003 it
  // comes to about 0.952.
  const float w = std::sqrt(1.0f - big * big - 2 * small * small);
  // Bits 0x0100, 0x0200 and 0x0400 choose x, y or z for the large change; the two small ones go to
  // the other axes in order.
  struct Case {
    uint16_t type;
    float x, y, z;
  } cases[] = {
      {0x0110, big, -small, small},
      {0x0210, -small, big, small},
      {0x0410, -small, small, big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    KeyTrack t;
    // This key must load first, because the change key at index 1 takes its starting value from
    // event 0.
    ASSERT_GE(t.Load(0, tools::EncodeKey({.type = 0x0090, .value = tools::KeyCompressedQuaternion(0, 0, 0)})),
              0);
    ASSERT_EQ(t.used, 8u);
    ASSERT_GE(
        t.Load(1, tools::EncodeKey({.type = c.type, .value = tools::KeyUltraQuaternion(10000, -100, 100)})),
        0);
    MATH_tdst_Quaternion_ q;
    EVE_Event_InterpolationKey_GetQuaternion(&q, t.E(1), &t.track);
    ExpectQuaternion(q, c.x, c.y, c.z, w, 0.0015f);
  }
}

TEST_F(InterpolationKey, PlainValuesKeepTheirRecords) {
  KeyTrack t;
  ASSERT_GE(t.Load(0, tools::EncodeKey({.type = 0x0001, .value = tools::KeyVector(1, 2, 3)})), 0);
  ASSERT_GE(t.Load(1, tools::EncodeKey({.type = 0x0002, .value = tools::KeyVector(4, 5, 6)})), 0);
  // Elements 12 to 14 are the translation (7, 8, 9) read back below. The matrix is 17 floats, 68
  // bytes, stored as 72 with the head.
  const float m[17] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1, 0};
  ASSERT_GE(t.Load(2, tools::EncodeKey({.type = 0x0004, .value = tools::KeyMatrix(m)})), 0);
  ASSERT_GE(t.Load(3, tools::EncodeKey({.type = 0x0800,
                                        .value = tools::KeyVector(1, 0, 0) + tools::KeyVector(2, 0, 0) +
                                                 tools::KeyVector(3, 0, 0)})),
            0);
  // Each record is the 4-byte head plus its value: 12 bytes for a vector, 68 for the matrix and 36
  // for the three Bezier vectors.
  EXPECT_EQ(t.used, 16u + 16u + 72u + 40u);
  ExpectVector(EVE_pst_Event_InterpolationKey_GetPos(t.E(0), &t.track), 1, 2, 3);
  // Asking a position key for a scale gives null, so callers have to test the result before using
  // it.
  EXPECT_EQ(EVE_pst_Event_InterpolationKey_GetScale(t.E(0), &t.track), nullptr);
  ExpectVector(EVE_pst_Event_InterpolationKey_GetScale(t.E(1), &t.track), 4, 5, 6);
  const MATH_tdst_Matrix_* r = EVE_pst_Event_InterpolationKey_GetRotation(t.E(2), &t.track);
  ASSERT_NE(r, nullptr);
  ExpectVector(&r->T, 7, 8, 9);
  const auto* bezier = EVE_pst_Event_InterpolationKey_GetPos(t.E(3), &t.track);
  // The accessor returns the first of three consecutive vectors; index 2 is the last one.
  ExpectVector(bezier + 2, 3, 0, 0);
  // Without bit 0x0008 in its type a key carries no time table, and null says so.
  EXPECT_EQ(EVE_pf_Event_InterpolationKey_GetTime(t.E(0), &t.track), nullptr);
}

TEST_F(InterpolationKey, TimeWarpBendsTheKeysTime) {
  // n = 2: slope 2 until 0.5, then slope 1; after a Bezier position the table starts 36 bytes in.
  for (const uint16_t type : {uint16_t{0x000A}, uint16_t{0x0808}}) {
    SCOPED_TRACE(type);
    KeyTrack t;
    // The Bezier value is three vectors of zeros, 36 bytes, there only to push the table further
    // into the record.
    const std::string value = type == 0x000A ? tools::KeyVector(1, 1, 1) : std::string(36, '\0');
    ASSERT_GE(t.Load(0, tools::EncodeKey({.type = type, .value = value, .warp = {2.0f, 0.5f, 1.0f}})), 0);
    ASSERT_NE(EVE_pf_Event_InterpolationKey_GetTime(t.E(0), &t.track), nullptr);
    // At 0.25 the time is still in the first segment: 0.25 * 2 = 0.5. At 1.0 the first half gives
    // 0.5 * 2 = 1 and the second 0.5 * 1, together 1.5.
    EXPECT_FLOAT_EQ(EVE_f_Event_InterpolationKey_InterpolateTime(t.E(0), &t.track, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(EVE_f_Event_InterpolationKey_InterpolateTime(t.E(0), &t.track, 1.0f), 1.5f);
  }
  // A key whose size leaves no room for the table reads none.
  KeyTrack t;
  // Size 16 is used up by the head and the vector. The type still claims a table, but the time
  // comes back unbent as 0.25.
  ASSERT_GE(t.Load(0, tools::EncodeKey({.type = 0x000A, .size = 16, .value = tools::KeyVector(1, 1, 1)})), 0);
  EXPECT_FLOAT_EQ(EVE_f_Event_InterpolationKey_InterpolateTime(t.E(0), &t.track, 0.25f), 0.25f);
}

TEST_F(InterpolationKey, PackedKeysShareOneSizeAndType) {
  KeyTrack t;
  ASSERT_GE(t.Load(0, tools::EncodeKey({.type = 0x0001, .value = tools::KeyVector(1, 0, 0)}),
                   EVE_C_KeyLoad_PackedFirst),
            0);
  // The following keys write neither size nor type, so their file bytes are the 12 of the vector
  // alone.
  for (int i = 1; i < 3; ++i) {
    const auto f = static_cast<float>(i + 1);
    ASSERT_GE(
        t.Load(i,
               tools::EncodeKey({.writeSize = false, .writeType = false, .value = tools::KeyVector(f, 0, 0)}),
               EVE_C_KeyLoad_PackedNext | EVE_C_KeyLoad_SharedType),
        0);
  }
  // No heads are stored in the block: three keys of 12 bytes each.
  EXPECT_EQ(t.used, 36u);
  for (int i = 0; i < 3; ++i) {
    // The shared size and type sit in the event itself: 16 * 2 + 1 = 33 in the low half, type 1 in
    // the high half. The low bit is set, which a pointer to a 4-byte aligned record never has.
    EXPECT_EQ(t.E(i)->p_Data, (0x0001u << 16) | (16u * 2 + 1));
    // Since p_Data holds no address here, the record is found from the event's position in the
    // track, 12 bytes per event.
    EXPECT_EQ(EVE_p_GetPdata(t.E(i), &t.track), t.block + 12 * i);
    ExpectVector(EVE_pst_Event_InterpolationKey_GetPos(t.E(i), &t.track), static_cast<float>(i + 1), 0, 0);
  }
}

TEST_F(InterpolationKey, InlineAndByteQuaternionsInBinaryData) {
  SetBinary(true);
  KeyTrack t(0x4010);
  // There is no data block, because each quaternion's 32-bit word is kept in p_Data itself.
  t.track.pst_DataBlock = nullptr;
  ASSERT_GE(t.Load(0, tools::EncodeKey({.type = 0x0010, .size = 8, .value = tools::KeyCQ10(0x5FF7FDFFu)}),
                   EVE_C_KeyLoad_PackedFirst),
            0);
  // The second key is the bare word without a head. It decodes properly only because the track
  // already holds the shared type.
  ASSERT_GE(t.Load(1, tools::KeyCQ10(0x1FF7FDFFu), EVE_C_KeyLoad_PackedNext | EVE_C_KeyLoad_SharedType), 0);
  EXPECT_EQ(t.E(0)->p_Data, 0x5FF7FDFFu);
  MATH_tdst_Quaternion_ q;
  EVE_Event_InterpolationKey_GetQuaternion(&q, t.E(1), &t.track);
  ExpectQuaternion(q, 0, 0, 0, 1, 0.0f);

  // Types 0x1000 and 0x2000 store four signed bytes / 127.
  KeyTrack b;
  ASSERT_GE(b.Load(0, tools::EncodeKey({.type = 0x2010, .value = tools::KeyCQ8(0, -127, 0, 127)})), 0);
  EVE_Event_InterpolationKey_GetQuaternion(&q, b.E(0), &b.track);
  // -127 / 127 is -1 and 127 / 127 is 1. The result is returned as stored and not normalised,
  // since y and w both have magnitude 1.
  ExpectQuaternion(q, 0, -1, 0, 1, 1e-6f);
}

TEST_F(InterpolationKey, DamagedKeysAreRefused) {
  // Rows spoil one thing in an otherwise usable key. The 18-byte key really has its two extra
  // bytes, so it fails on the grid and not for want of data; the 12-byte room is 4 short of the 16
  // a position needs.
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t flags;
    uint32_t room;
  } cases[] = {
      {"a size below the value",
       tools::EncodeKey({.type = 0x0001, .size = 8, .value = tools::KeyVector(1, 1, 1)}), 0, 1024},
      {"a packed size below its head", tools::EncodeKey({.type = 0x0000, .size = 2}),
       EVE_C_KeyLoad_PackedFirst, 1024},
      {"a size off the 4-byte grid",
       tools::EncodeKey({.type = 0x0001, .size = 18, .value = tools::KeyVector(1, 1, 1) + "xx"}), 0, 1024},
      {"a key beyond the block", tools::EncodeKey({.type = 0x0001, .value = tools::KeyVector(1, 1, 1)}), 0,
       12},
      {"a key cut short",
       tools::EncodeKey({.type = 0x0001, .value = tools::KeyVector(1, 1, 1)}).substr(0, 10), 0, 1024},
      {"a table longer than the file",
       tools::EncodeKey({.type = 0x000A, .value = tools::KeyVector(1, 1, 1), .warpCount = 1000}), 0, 1024},
      {"a change key without a key before it",
       tools::EncodeKey({.type = 0x0210, .value = tools::KeyUltraQuaternion(1, 2, 3)}), 0, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTrack t;
    // Every key is loaded at index 0, where the preceding event is null. That is what makes the
    // change key in the last row fail.
    EXPECT_EQ(t.Load(0, c.bytes, c.flags, c.room), -1);
  }
  // A time warp with n = 0 written explicitly.
  std::string zero = tools::EncodeKey({.type = 0x000A, .size = 24, .value = tools::KeyVector(1, 1, 1)});
  // The zero is appended after the vector, where the table's count n is read.
  tools::PutU32(zero, 0);
  KeyTrack t;
  EXPECT_EQ(t.Load(0, zero), -1);
}

}  // namespace
