// Manager voices by resource kind, their list, what they reference, and the path base's rules.
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/ManagerHardwareVoice.h"
#include "sound/engine/play/ThemeVoice.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/play/play_fixture.h"
#include "tests/sound/engine/play/still_path.h"

namespace play_test {
namespace {

constexpr uint32_t kData = 0x30000200;

// The software sample and the audio-processor sample share the same data and differ only in the
// trailing arguments, so the kind comes from the resource's own words, not from the data it points
// to.
TEST_F(PlayTest, TheVoiceKindFollowsTheResource) {
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  constexpr uint32_t kPart = 0x20000200;
  Load(kPart, SampleResource(kData, 1, 32000, 128));
  enum Kind { kHardware, kTool, kTheme };
  struct Case {
    const char* what;
    Bytes resource;
    Kind kind;
  } cases[] = {
      {"sample decoded in software", SampleResource(kData, 1, 32000, 128), kTool},
      {"silence", SilenceResource(1.0f), kTool},
      {"sample for the audio processor", SampleResource(kData, 1, 32000, 128, 0, 0, 0, 9, 0), kHardware},
      {"theme", soundtool::ThemeResource({.parts = {soundtool::ThemePartDesc{kPart}}, .passes = 1}), kTheme},
      {"synthesis", soundtool::ResourceObject({.kind = 9}), kTool},
      {"sequence", soundtool::ResourceObject({.kind = 2}), kHardware},
  };
  // Starting at kPart, the pre-increment gives the cases 0x20000201 to 0x20000206, so the part
  // that the theme refers to is never overwritten.
  uint32_t id = kPart;
  for (const Case& c : cases) {
    Load(++id, c.resource);
    // Held from creation to deletion and released with each pass, so the next Load runs outside
    // it.
    SndToolAutoLock lock;
    ManagerVoice* voice = ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(id).m_index), Param(),
                                                           RULOFXCHAININFO(), 3, 1);
    ASSERT_NE(voice, nullptr) << c.what;
    // A theme voice counts as a tool voice too: this flag only sets hardware voices apart, and
    // FromHandle below tells a theme from a plain tool voice.
    EXPECT_EQ(voice->bIsToolVoice, c.kind == kHardware ? 0 : 1) << c.what;
    EXPECT_EQ(ManagerThemeVoice::FromHandle(voice) != nullptr, c.kind == kTheme) << c.what;
    // The 3 and 1 given to CreateManagerVoice must come back unchanged in these two fields.
    EXPECT_EQ(voice->m_lPriority, 3);
    EXPECT_EQ(voice->m_lDropWhenQuiet, 1);
    // Creating a manager voice does not yet give it a renderer voice.
    EXPECT_EQ(voice->m_pRendererVoice, SND_C_NO_HANDLE);
    // A voice is in the list from creation until deletion. The count is exactly 1 only because the
    // previous case deleted its own voice.
    EXPECT_EQ(ManagerVoice::List().Size(), 1u);
    ManagerVoice::DeleteManagerVoice(voice);
    EXPECT_EQ(ManagerVoice::List().Size(), 0u) << c.what;
  }
}

TEST_F(PlayTest, AVoiceReferencesItsResourceAndItsSoundData) {
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  constexpr uint32_t kSample = 0x20000210, kSequence = 0x20000211;
  Load(kSample, SampleResource(kData, 1, 32000, 128));
  SndToolAutoLock lock;
  ManagerVoice* voice =
      ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(kSample).m_index), Param(), RULOFXCHAININFO(), 0, 0);
  ASSERT_NE(voice, nullptr);
  // Both id and kind have to match: kData counts as sound data but not as streamed sound data, and
  // kSample as a resource but not as an event. kSequence is never loaded, so it stands for an id
  // the voice knows nothing about.
  struct Case {
    uint32_t id;
    SND_AtomicRULOObjectType kind;
    bool referenced;
  } cases[] = {
      {kSample, SND_AtomicType_Resource, true},        {kSequence, SND_AtomicType_Resource, false},
      {kData, SND_AtomicType_SndData, true},           {kData, SND_AtomicType_StreamedSndData, false},
      {kSample, SND_AtomicType_Event, false},
  };
  for (const Case& c : cases) EXPECT_EQ(voice->IsAtomicObjectReferenced(c.id, c.kind), c.referenced) << c.id;
  ManagerVoice::DeleteManagerVoice(voice);
}

// A sample routed to a speaker plays at that speaker's place whichever voice decodes it: unpositioned and
// without rolloff, except speaker 5 of a positioned sound, which keeps both.
TEST_F(PlayTest, ASpeakerRoutedSampleIsPlacedByTheToolVoiceAsByTheHardwareVoice) {
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  // `placed` means the speaker decides the position, `keepsRolloff` that the rolloff id survives.
  // Speaker 7 is the row without routing: the sound keeps the position and rolloff it was given.
  struct Case {
    uint32_t speaker;
    bool positioned;
    bool placed, keepsRolloff;
  } cases[] = {{2, false, true, false}, {2, true, true, false}, {5, true, true, true}, {7, true, false, true}};
  // Each case takes two ids, software first: the first pass loads 0x20000401 and 0x20000402, so
  // below `id - 1` is the software sample and `id` the hardware one.
  uint32_t id = 0x20000400;
  for (const Case& c : cases) {
    Bytes software = SampleResource(kData, 1, 32000, 128);
    Bytes hardware = SampleResource(kData, 1, 32000, 128, 0, 0, 0, 9, 0);
    // The speaker word sits at byte 152 (40 + 112). Both resources get the same value, so the two
    // voices differ only in who decodes.
    soundtool::PutBE32(software, 40 + 112, c.speaker);
    soundtool::PutBE32(hardware, 40 + 112, c.speaker);
    Load(++id, software);
    Load(++id, hardware);
    _SoundParam in = Param();
    in.stPos = {3.0f, 0.0f, 4.0f};
    in.ulRolloffId = 0x70000001u;
    // The flag is a negative one: clearing it is what makes the sound positioned.
    if (c.positioned) in.ulFlags &= ~SND_C_PARAM_NO_POSITION;
    SndToolAutoLock lock;
    ManagerVoice* tool =
        ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(id - 1).m_index), in, RULOFXCHAININFO(), 0, 0);
    ManagerVoice* hard =
        ManagerVoice::CreateManagerVoice(SndResourceHandle(Ref(id).m_index), in, RULOFXCHAININFO(), 0, 0);
    ASSERT_EQ(tool->bIsToolVoice, 1);
    ASSERT_EQ(hard->bIsToolVoice, 0);
    _SoundParam out;
    // The tool voice writes its result to a separate structure and leaves `in` alone, while the
    // hardware voice changes its argument in place. It is therefore given the copy `expected`, and
    // both start from the same request.
    static_cast<ManagerToolVoice*>(tool)->ConvertPublicToPrivateSoundParam(in, 0, out);
    _SoundParam expected = in;
    static_cast<ManagerHardwareVoice*>(hard)->UpdateSoundParam(expected);
    // Speaker 2 clears the no-position bit even when the request had no position, because the
    // speaker supplies one.
    EXPECT_EQ((out.ulFlags & SND_C_PARAM_NO_POSITION) == 0, c.placed || c.positioned) << c.speaker;
    // 0xFFFFFFFF is the id left when rolloff is dropped, as for speaker 2; speakers 5 and 7 keep
    // 0x70000001.
    EXPECT_EQ(out.ulRolloffId, c.keepsRolloff ? 0x70000001u : 0xFFFFFFFFu) << c.speaker;
    EXPECT_EQ(out.ulFlags, expected.ulFlags) << c.speaker;
    EXPECT_EQ(out.ulRolloffId, expected.ulRolloffId) << c.speaker;
    EXPECT_FLOAT_EQ(out.stPos.x, expected.stPos.x) << c.speaker;
    EXPECT_FLOAT_EQ(out.stPos.y, expected.stPos.y) << c.speaker;
    EXPECT_FLOAT_EQ(out.stPos.z, expected.stPos.z) << c.speaker;
    // Only the unrouted row has a position known in advance, the x of 3 from the request. For the
    // others the test relies on the two voices agreeing.
    if (!c.placed) {
      EXPECT_FLOAT_EQ(out.stPos.x, 3.0f);
    }
    ManagerVoice::DeleteManagerVoice(tool);
    ManagerVoice::DeleteManagerVoice(hard);
  }
}

// A path of two outputs whose last tools a test can end.
class TwoOutputPath : public StillPath {
 public:
  TwoOutputPath() : StillPath(2) {}
  // The index is used as given, so the size of `tools` must match the 2 passed to StillPath. An
  // entry may be null, which stands for an output without a tool.
  CTool* GetLastTool(uint32_t output) const override { return tools[output]; }
  CTool* tools[2] = {nullptr, nullptr};
};

TEST(Paths, FormatsAndDoneOutputs) {
  TwoOutputPath path;
  // The two refused rows each change one field of the first row: 3 in the first field, 4 in the
  // third. The last row shows that 1 in the third field and 48000 in the fourth are accepted.
  struct Case {
    _SND_tdstToolFormat format;
    bool valid;
  } cases[] = {{{1, 1, 2, 32000}, true}, {{3, 1, 2, 32000}, false}, {{1, 1, 4, 32000}, false}, {{1, 1, 1, 48000}, true}};
  for (const Case& c : cases) EXPECT_EQ(path.IsFormatValid(c.format), c.valid) << c.format.eSampleType;
  // A refused format must not be stored, not even in part: the sample type still reads 0
  // afterwards.
  EXPECT_FALSE(path.SetOutputFormat({1, 1, 4, 32000}));
  EXPECT_EQ(path.m_stOutputFormat.eSampleType, 0u);
  // No output, or only running ones: not done; the second output's tool done: done.
  EXPECT_FALSE(path.IsDone());
  TVirtualSample* running = nullptr;
  TVirtualSample* ended = nullptr;
  ASSERT_EQ(TVirtualSample::Create_TVirtualSample(&running, {1, 1, 2, 32000}, {0, 0, 32000}, 32000), 0);
  ASSERT_EQ(TVirtualSample::Create_TVirtualSample(&ended, {1, 1, 2, 32000}, {0, 0, 32000}, 32000), 0);
  path.tools[0] = running;
  path.tools[1] = ended;
  EXPECT_FALSE(path.IsDone());
  // Setting the state by hand avoids pulling samples to the end. Output 0 is still running, so a
  // single ended output is enough to finish the path.
  ended->m_eState = CTool::eDone;
  EXPECT_TRUE(path.IsDone());
  // The test owns both tools; `path` only borrows them and must not be asked about its outputs
  // after this.
  TVirtualSample::Destroy_TVirtualSample(&running);
  TVirtualSample::Destroy_TVirtualSample(&ended);
}

}  // namespace
}  // namespace play_test

namespace play_test {
namespace {

// What a voice asks of its resource for the virtual player and the effect chain: a theme uses the
// request's effects when one of its parts does and can wait virtual when it never ends; a silence
// never uses them; a theme plays at its first sample's speaker.
TEST_F(PlayTest, AResourceAnswersForItsPartsWhetherItLoopsAndUsesEffects) {
  constexpr uint32_t kData = 0x30000500, kPlain = 0x20000500, kEffects = 0x20000501, kSilence = 0x20000502;
  constexpr uint32_t kEndless = 0x20000503, kOnce = 0x20000504;
  Load(kData, Pcm(std::vector<int16_t>(64, 1)));
  Bytes plain = SampleResource(kData, 1, 32000, 128);
  soundtool::PutBE32(plain, 40 + 112, 2);  // speaker 2
  Load(kPlain, plain);
  Bytes effects = SampleResource(kData, 1, 32000, 128);
  // The word at byte 100 (40 + 60) makes a sample ask for the user effects.
  soundtool::PutBE32(effects, 40 + 60, 1);
  Load(kEffects, effects);
  Load(kSilence, SilenceResource(1.0f));
  using P = soundtool::ThemePartDesc;
  // The order of the parts matters: the effects answer can only come from the second part, the
  // speaker only from the first. Zero passes means the theme never ends.
  Load(kEndless, soundtool::ThemeResource({.parts = {P{kPlain}, P{kEffects}}, .passes = 0}));
  Load(kOnce, soundtool::ThemeResource({.parts = {P{kPlain}}, .passes = 1}));
  // Taken after the last Load and held while the raw resource pointers below are in use.
  Rulo::DataLockGuard guard;
  // Speaker 7 is the answer when none is chosen: kEffects leaves its speaker word unpatched, and a
  // silence has no sample to ask.
  struct Case {
    uint32_t id;
    bool effects;
    bool loops;
    uint32_t speaker;
  } cases[] = {{kPlain, false, false, 2}, {kEffects, true, false, 7}, {kSilence, false, false, 7},
               {kEndless, true, true, 2}, {kOnce, false, false, 2}};
  for (const Case& c : cases) {
    const _tdstBlockResourceMem* res = Ref(c.id).GetNativePtr();
    ASSERT_NE(res, nullptr) << std::hex << c.id;
    EXPECT_EQ(SND_IsUsingUserEffects(res), c.effects) << std::hex << c.id;
    EXPECT_EQ(SND_IsLoopingResource(res), c.loops) << std::hex << c.id;
    EXPECT_EQ(SND_GetResourceSpeaker(res), c.speaker) << std::hex << c.id;
  }
}

}  // namespace
}  // namespace play_test
