// Theme instances: the expansion of a theme's part table into its sequence (repeats, blocks, passes,
// the loop start, missing parts), the walk with its wrap, positions, and the loader's bounds on the
// outro record.
#include "tests/sound/engine/play/play_fixture.h"

#include <string>

#include "sound/engine/play/Theme.h"

namespace play_test {
namespace {

// Turns small theme descriptions into resources, builds CTheme objects from them and compares what
// comes out with hand-worked sequences and positions. The fixture loads silent parts whose lengths
// are powers of two, so a position alone tells which parts were counted. A theme lays its table
// out as a list when it is built; the tests then read the list by index, or walk it with
// GetNextPart and report each finished part through EffectiveTransition, which moves position and
// index on. The last tests feed it oversized counts and bad offsets.
constexpr uint32_t kA = 0x20000101, kB = 0x20000102, kC = 0x20000103, kD = 0x20000104, kMissing = 0x20000199;
// Base for the theme ids, to which the tests add their own offsets. An offset of 0x89 would land
// on kMissing, which has to stay unloaded for the missing-part cases to mean anything.
constexpr uint32_t kTheme = 0x20000110;

class ThemeTest : public PlayTest {
 protected:
  void SetUp() override {
    // The base starts the play layer first, so the parts below are loaded into a running registry.
    PlayTest::SetUp();
    // Parts of 1, 2, 4 and 8 seconds: every sum of lengths names the parts it counts.
    Load(kA, SilenceResource(1.0f));
    Load(kB, SilenceResource(2.0f));
    Load(kC, SilenceResource(4.0f));
    Load(kD, SilenceResource(8.0f));
  }

  // The sequence as letters with their part numbers, e.g. "A0 B1".
  static std::string Sequence(const CTheme& theme) {
    std::string out;
    float position;
    for (uint32_t i = 0; i < theme.GetNbPart(); ++i) {
      const CThemePart* part = theme.GetPartFromIdx(i, position);
      if (!out.empty()) out += ' ';
      // Relies on the part ids being consecutive: kC - kA is 2, which gives 'C'. A part outside kA
      // to kD would print a misleading character.
      out += static_cast<char>('A' + (part->GetRefRes().GetObjectId() - kA));
      out += std::to_string(part->GetPartNumber());
    }
    return out;
  }
};

// Part numbers count table records, not list entries: a repeated record keeps its number (A0 A0
// A0), while a further pass adds the table size, so B, record 1 of 3, becomes 1 + 3 = 4 in the
// second pass.
TEST_F(ThemeTest, TheTableExpandsByItsRepeatRules) {
  using P = soundtool::ThemePartDesc;
  struct Case {
    const char* what;
    soundtool::ThemeDesc desc;
    const char* sequence;
  } cases[] = {
      {"plain, endless", {.parts = {P{kA}, P{kB}, P{kC}}, .loopStart = 1, .passes = 0}, "A0 B1 C2"},
      {"two passes start again at the loop start",
       {.parts = {P{kA}, P{kB}, P{kC}}, .loopStart = 1, .passes = 2}, "A0 B1 C2 B4 C5"},
      {"a repeated record", {.parts = {P{kA, 1, 1, 3}, P{kB}}}, "A0 A0 A0 B1"},
      {"a block of two laid out twice",
       {.parts = {P{kA}, P{kB, 1, 0, 2}, P{kC, 0, 1}, P{kD}}}, "A0 B1 C2 B1 C2 D3"},
      {"a block without a count is stepped over", {.parts = {P{kA}, P{kB, 1, 0, 0}, P{kC, 0, 1}, P{kD}}}, "A0 D3"},
      {"a block that never closes runs to the end", {.parts = {P{kA}, P{kB, 1, 0, 2}, P{kC}}}, "A0 B1 C2 B1 C2"},
      {"a missing part is left out", {.parts = {P{kA}, P{kMissing}, P{kC}}}, "A0 C2"},
  };
  uint32_t id = kTheme;
  for (const Case& c : cases) {
    // The id moves on before every load, so each case gets an object of its own.
    Load(++id, soundtool::ThemeResource(c.desc));
    CTheme theme(Ref(id));
    EXPECT_EQ(Sequence(theme), c.sequence) << c.what;
  }
}

TEST_F(ThemeTest, AnEndlessThemeWrapsToItsLoopStartAndRestartsItsPosition) {
  using P = soundtool::ThemePartDesc;
  struct Case {
    const char* what;
    soundtool::ThemeDesc desc;
    // For A A B C with loop start 1, record 1 is B, which sits at list index 2, after two
    // one-second parts.
    uint32_t wrapIndex;  // list position after the last entry
    float wrapPosition;
  } cases[] = {
      {"loop start 1", {.parts = {P{kA}, P{kB}, P{kC}}, .loopStart = 1, .passes = 0}, 1, 1.0f},
      // The loop start names a record: after a repeated first record it is the first B, not the
      // second A.
      {"repeated record before the loop start",
       {.parts = {P{kA, 1, 1, 2}, P{kB}, P{kC}}, .loopStart = 1, .passes = 0}, 2, 2.0f},
      {"loop start 0", {.parts = {P{kA}, P{kB}}, .loopStart = 0, .passes = 0}, 0, 0.0f},
  };
  uint32_t id = kTheme + 0x20;
  for (const Case& c : cases) {
    Load(++id, soundtool::ThemeResource(c.desc));
    CTheme theme(Ref(id));
    float position;
    CThemePart* last = theme.GetPartFromIdx(theme.GetNbPart() - 1, position);
    CThemePart* wrap = theme.GetNextPart(last);
    // Compares pointers, so the wrap has to give the very entry in the list and not merely one
    // that plays the same resource.
    EXPECT_EQ(wrap, theme.GetPartFromIdx(c.wrapIndex, position)) << c.what;
    theme.SetNbPlayedPart(theme.GetNbPart() - 1);
    // A position far from any expected one: had the transition added the last part's length
    // instead of restarting, the result would be above 100.
    theme.SetCumulPos(100.0f);
    theme.EffectiveTransition(last);
    EXPECT_EQ(theme.GetPos(), c.wrapPosition) << c.what;
    EXPECT_EQ(theme.GetNbPlayedPart(), c.wrapIndex) << c.what;
    EXPECT_EQ(theme.GetWrapCount(), 1u) << c.what;
    EXPECT_TRUE(theme.IsPlaying()) << c.what;
  }
}

TEST_F(ThemeTest, AFiniteThemeEndsAfterItsLastPartOrItsOutro) {
  using P = soundtool::ThemePartDesc;
  Load(kTheme + 0x40, soundtool::ThemeResource({.parts = {P{kA}, P{kB}}, .passes = 1}));
  Load(kTheme + 0x41, soundtool::ThemeResource({.parts = {P{kA}, P{kB}}, .passes = 1, .outro = kD}));
  CTheme plain(Ref(kTheme + 0x40));
  CTheme withOutro(Ref(kTheme + 0x41));
  for (CTheme* theme : {&plain, &withOutro}) {
    CThemePart* a = theme->GetFirstPart();
    CThemePart* b = theme->GetNextPart(a);
    // This holds for the theme with an outro too: the outro is not part of the walk and is reached
    // through GetOuttroPart.
    EXPECT_EQ(theme->GetNextPart(b), nullptr);
    theme->EffectiveTransition(a);
    EXPECT_EQ(theme->GetPos(), 1.0f);
    theme->EffectiveTransition(b);
  }
  EXPECT_FALSE(plain.IsPlaying());
  ASSERT_NE(withOutro.GetOuttroPart(), nullptr);
  // The outro has no record in the part table, hence -1 instead of a table number.
  EXPECT_EQ(withOutro.GetOuttroPart()->GetPartNumber(), -1);
  // 1 s of A plus 2 s of B, the point at which the outro begins.
  EXPECT_EQ(withOutro.GetPos(), 3.0f);
  withOutro.EffectiveTransition(withOutro.GetOuttroPart());
  EXPECT_FALSE(withOutro.IsPlaying());
}

TEST_F(ThemeTest, PositionsAndPlayedPartsStayInTheSequence) {
  using P = soundtool::ThemePartDesc;
  Load(kTheme + 0x50, soundtool::ThemeResource({.parts = {P{kA}, P{kB}, P{kC}}}));
  CTheme theme(Ref(kTheme + 0x50));
  // A value no lookup here gives, so the check below proves that position was written.
  float position = -5.0f;
  EXPECT_EQ(theme.GetPartFromIdx(2, position)->GetRefRes().GetObjectId(), kC);
  EXPECT_EQ(position, 3.0f);
  // An index past the end falls back to the first entry at position 0 instead of failing.
  EXPECT_EQ(theme.GetPartFromIdx(7, position), theme.GetFirstPart());
  EXPECT_EQ(position, 0.0f);
  // The sequence has three entries, so 3 is the first index out of range and the count reads 0; 2
  // is the highest one accepted.
  theme.SetNbPlayedPart(3);
  EXPECT_EQ(theme.GetNbPlayedPart(), 0u);
  theme.SetNbPlayedPart(2);
  EXPECT_EQ(theme.GetNbPlayedPart(), 2u);
  // A part of unknown length makes the positions after it unknown.
  constexpr uint32_t kUnknown = 0x20000105;
  Load(kUnknown, soundtool::ResourceObject({.kind = 8}));
  soundtool::Bytes unknown = SilenceResource(-1.0f);
  ASSERT_TRUE(Rulo::ObjManager()->ReloadObject(kUnknown, unknown.data(), static_cast<uint32_t>(unknown.size())) >= 0);
  Load(kTheme + 0x51, soundtool::ThemeResource({.parts = {P{kA}, P{kUnknown}, P{kC}}}));
  CTheme vague(Ref(kTheme + 0x51));
  // The lookup cannot get past the part without a length, so it hands back that part with position
  // -1, not kC at index 2.
  EXPECT_EQ(vague.GetPartFromIdx(2, position)->GetRefRes().GetObjectId(), kUnknown);
  EXPECT_EQ(position, -1.0f);
  // A theme whose every part is missing has an empty sequence.
  Load(kTheme + 0x52, soundtool::ThemeResource({.parts = {P{kMissing}}}));
  CTheme empty(Ref(kTheme + 0x52));
  EXPECT_EQ(empty.GetFirstPart(), nullptr);
  EXPECT_EQ(empty.GetPartFromIdx(0, position), nullptr);
}

TEST_F(ThemeTest, CountsFromTheDataAreBoundedBySequenceRoom) {
  using P = soundtool::ThemePartDesc;
  Load(kTheme + 0x70, soundtool::ThemeResource({.parts = {P{kA, 1, 1, 0xFFFFFFFFu}, P{kB}}, .passes = 0xFFFFFFFFu}));
  CTheme huge(Ref(kTheme + 0x70));
  EXPECT_EQ(huge.GetNbPart(), kMaxThemeEntries);
  // Endless passes over parts that are all missing end as soon as a pass adds nothing.
  Load(kTheme + 0x71, soundtool::ThemeResource({.parts = {P{kMissing}, P{kMissing}}, .passes = 0xFFFFFFFFu}));
  CTheme none(Ref(kTheme + 0x71));
  EXPECT_EQ(none.GetNbPart(), 0u);
}

TEST_F(ThemeTest, TheLoaderBoundsTheOutroRecord) {
  using P = soundtool::ThemePartDesc;
  const Bytes good = soundtool::ThemeResource({.parts = {P{kA}, P{kB}}, .outro = kD});
  struct Case {
    // The last offset is 16 short of 2^32, so adding a size of 16 or more in 32 bits gives a small
    // number that would pass a plain end check.
    const char* what;
    uint32_t outroOffset;
  } cases[] = {{"past the data", 1000}, {"inside the part table", 20}, {"wrapping round", 0xFFFFFFF0u}};
  uint32_t id = kTheme + 0x60;
  for (const Case& c : cases) {
    Bytes bad = good;
    // Only the outro offset is overwritten in a fresh copy, so a refusal can have no other cause;
    // the untouched original loads below.
    soundtool::PutBE32(bad, 40 + 48, c.outroOffset);
    EXPECT_FALSE(Rulo::ObjManager()->LoadObject(++id, bad.data(), static_cast<uint32_t>(bad.size()))) << c.what;
  }
  Load(++id, good);
  CTheme theme(Ref(id));
  ASSERT_NE(theme.GetOuttroPart(), nullptr);
  EXPECT_EQ(theme.GetOuttroPart()->GetRefRes().GetObjectId(), kD);
}

}  // namespace
}  // namespace play_test
