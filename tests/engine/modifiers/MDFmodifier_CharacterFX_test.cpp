// Character effects: the payload per version and its bounds, the groups' timing and speed, selectors and
// owners, stop and kill of particles and sounds, alpha fades, copy and the chain.
#include "engine/modifiers/MDFmodifier_CharacterFX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/RuloInterface.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATstruct.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// The audio manager's hooks while a test runs: the test's own table, installed as it is used.
SAudioHooks& TestAudioHooks() {
  // The table is a function-local static, so the pointer given to the manager stays valid after a
  // test ends. Assigning an empty table through the returned reference clears it in place and
  // leaves it installed.
  static SAudioHooks hooks = {};
  SetAudioHooks(&hooks);
  return hooks;
}


using tools::MdfCfxGroup;
using tools::MdfCfxRef;
using tools::MdfCharacterFXDesc;

constexpr float kDT = 0.25f;
// The tests look for the stop event in the fake engine's log by its text, "0x501", so changing
// kStopEvent means changing that search too.
constexpr uint32_t kParticleKey = 0x1234, kEvent = 0x500, kStopEvent = 0x501;

// An object with an extended part and a global matrix; a visual when given one.
struct Object : modifier_test::ExtendedBasicObject {
  // The visual is a member and the base part points straight into it, so an Object must stay at
  // its address once shown. The identity flag and the pointer are set together here.
  void Show(GRO_tdst_Struct_* object, GRO_tdst_Struct_* material) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Visual;
    base.pst_Visu = &visual;
    visual.pst_Object = object;
    visual.pst_Material = material;
  }
  GRO_tdst_Visu_ visual{};
};

// Runs one modifier at a time against a fixed clock of 0.25 s a frame, with an owner, a particle
// object and its generator buffers held as members. Make loads a payload into fx_, Frames drives
// it, and the tests then read its public arrays, the level and the buffers. Members that the
// modifier reads must therefore outlive it, which is why TearDown deletes it first.
class CharacterFX : public ::testing::Test {
 protected:
  // Puts the test's clock and shell hooks in place of the global ones and keeps the old pointers
  // for TearDown. The owner's material has a single level, so the alpha tests can watch level_
  // directly.
  void SetUp() override {
    MATH_InitModule();
    LOA_g_HandleManager.Reset();
    savedClock_ = CTimeManager::sm_pInstance;
    CTimeManager::sm_pInstance = &clock_;
    clock_.SetDT(kDT);
    savedHooks_ = modifier_test::StartShell(hooks_, running_);
    // The owner wears a multi-texture material of one level; the particle object a generator.
    material_.st_Id.i_Type = GRO_MaterialMultiTexture;
    material_.pst_FirstLevel = &level_;
    owner_.Show(nullptr, &material_.st_Id);
    pag_.st_Id.i_Type = GRO_ParticleGenerator;
    particles_.Show(&pag_.st_Id, nullptr);
    particles_.visual.p_ParticleBuffers = &buffers_;
    buffers_.l_Capacity = 8;
  }
  // The modifier goes first, while its buffers, audio manager, clock and handles still exist,
  // because its destructor ends running effects. After that the globals are put back and the
  // handle table is emptied for the next test.
  void TearDown() override {
    delete fx_;
    PAG_FreeBuffers(&buffers_);
    if (audio_) {
      CAudioManager::ms_pInstance = savedAudio_;
      manager_.Stop();
      CRuloInterface::SetCalls(nullptr);
      TestAudioHooks() = {};
    }
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
    LOA_g_HandleManager.Reset();
  }
  // Only sound tests call this, and audio_ tells TearDown to undo it. The call log is emptied
  // again after Start, so that the counts a test reads hold nothing from the start-up.
  void StartAudio() {
    fake_sound::Get().Clear();
    CRuloInterface::SetCalls(fake_sound::Calls());
    TestAudioHooks() = {};
    CAudioManager::ms_bSoundEnabled = 1;
    manager_.Start();
    savedAudio_ = CAudioManager::ms_pInstance;
    CAudioManager::ms_pInstance = &manager_;
    fake_sound::Get().calls.clear();
    audio_ = true;
  }
  // Loads the payload into a new modifier on the owner, links its particle handles and runs a frame.
  MDF_CharacterFX* Make(const MdfCharacterFXDesc& d) {
    // A second Make in one test destroys the earlier modifier, so pointers into its arrays are
    // dead from here on. Tests that loop over cases fetch them again in each pass.
    delete fx_;
    fx_ = new MDF_CharacterFX(&owner_.o, nullptr);
    // The type is set by hand because the modifier is constructed directly here and not by the
    // chain loader.
    fx_->ul_Type = MDF_Cul_Type_CharacterFX;
    std::string bytes = tools::MdfCharacterFXPayload(d);
    EXPECT_EQ(fx_->Load(bytes.data(), bytes.data() + bytes.size()), bytes.size());
    // Every particle handle is linked to the same object, whatever key it was loaded with, so all
    // generators end up in buffers_.
    for (int32_t i = 0; i < fx_->l_NbParticles; ++i)
      if (fx_->dst_Particles[i].h_Object != nullptr) fx_->dst_Particles[i].h_Object->pst_GO = &particles_.o;
    Frames(1);  // resolves the particle objects, as every drawn frame does
    return fx_;
  }
  // Each Apply moves time on by kDT, so Frames(4) is one second. Make must have run before, as fx_
  // is null until then.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) fx_->Apply(nullptr);
  }
  // Finds a live generator by its id. Null means that no slot carries the id, or that the buffers
  // have no slots yet, which is how tests see that a generator was deleted.
  PAG_tdst_Generator_* Generator(int32_t id) {
    for (int32_t i = 0; buffers_.pst_Generators != nullptr && i < buffers_.l_NbSlots; ++i)
      if (buffers_.pst_Generators[i].l_Id == id) return &buffers_.pst_Generators[i];
    return nullptr;
  }
  static tools::MdfCfxParticle Particle(int32_t id) {
    tools::MdfCfxParticle p;
    p.id = id;
    p.object = kParticleKey;
    return p;
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
  MAT_tdst_MTLevel_ level_{};
  MAT_tdst_MultiTexture_ material_{};
  PAG_tdst_Struct_ pag_{};
  PAG_tdst_Buffers_ buffers_{};
  Object owner_, particles_;
  MDF_CharacterFX* fx_ = nullptr;
  CAudioManager manager_;
  CAudioManager* savedAudio_ = nullptr;
  bool audio_ = false;
};

// ---- Payload -----------------------------------------------------------------------------------------

MdfCharacterFXDesc EveryKind(uint32_t version) {
  // One element of each kind plus a group that refers to all of them. The flag words deliberately
  // carry run-time bits, for example 0x7 for the particle and 0xF for the group, so that a load
  // has something to clear.
  MdfCharacterFXDesc d;
  d.version = version;
  d.maxInstances = 4;
  tools::MdfCfxParticle p;
  p.id = 3, p.channel = -1, p.flags = 0x7, p.offset = {1, 2, 3}, p.rotation = {0, 90, 0},
  p.object = kParticleKey;
  d.particles = {p};
  tools::MdfCfxAlpha a;
  a.id = 4, a.level = 0, a.flags = 0xFF, a.start = 200, a.end = 10, a.duration = 2;
  d.alphas = {a};
  tools::MdfCfxObjectFX b;
  b.id = 5, b.flags = 0x7, b.object = 0x99, b.driveByte = 1, b.fadeIn = 0.5f, b.sustain = 1, b.fadeOut = 0.5f;
  b.scale = {2, 2, 2}, b.behaviour = 0xB, b.noiseAmplitude = 0.1f, b.noiseFrequency = 3;
  d.objects = {b};
  tools::MdfCfxSound s;
  s.id = 6, s.flags = 0x6, s.audioType = 13, s.event = kEvent, s.stopSetting = 3, s.stopEvent = kStopEvent;
  s.duration = 1;
  d.sounds = {s};
  tools::MdfCfxAfterEffect e;
  e.id = 7, e.type = 1, e.duration = 0.5f, e.flags = 0x6;
  // The parameter count grows with the version: 6 words at version 5, 7 at versions 6 and 7, and 8
  // from version 8 on. Each word is the bit pattern of 1.0f.
  e.params.assign(6 + (version > 5) + (version > 7), 0x3F800000u);
  d.afterEffects = {e};
  MdfCfxGroup g;
  g.id = 9, g.selectors = {2, 5}, g.owner = 8, g.flags = 0xF;
  g.particles = {{3, 0.5f, 1.5f, 1}};
  g.alphas = {{4, 0.25f}};
  g.objects = {{5, 0, 2}};
  g.sounds = {{6, 1, 1}};
  g.afterEffects = {{7, 0, 0.5f}};
  // The second group has no elements; its id of -2 only widens the id range, which then runs from
  // -2 to 9.
  d.groups = {g, MdfCfxGroup{}};
  d.groups[1].id = -2;
  return d;
}

TEST_F(CharacterFX, APayloadOfEveryKindReadsBackAndBindsItsReferences) {
  // The level gets its values before Make, because the load saves them for a later restore: the
  // top byte 0x80, the five-bit field 0x5800 >> 11 = 11, and the 0x800 bit.
  level_.ul_ExtendedFlags = 0x80000000u;
  level_.ul_AdditionalFlags = 0x5800u;  // field 11
  level_.ul_Flags = 0x800;
  MDF_CharacterFX* m = Make(EveryKind(20));
  ASSERT_EQ(m->l_NbParticles, 1);
  const tdstCharacterFX_ParticleManager_& p = m->dst_Particles[0];
  // The payload wrote 0x7; the load takes off 0x2 and 0x4 and keeps 0x1.
  EXPECT_EQ(p.ul_Flags, 0x1u) << "start and timed bits cleared";
  EXPECT_EQ(p.st_Rotation.y, 90.0f);
  EXPECT_EQ(p.l_GeneratorId, -1);
  EXPECT_EQ(LOA_g_HandleManager.GetKeyFromHandle(p.h_Object), kParticleKey);
  const tdstCharacterFX_AlphaManager_& a = m->dst_Alphas[0];
  // 0xFF without 0x02, 0x10 and 0x20 leaves 0xCD.
  EXPECT_EQ(a.ul_Flags, 0xCDu) << "fading, start and saved bits cleared";
  EXPECT_EQ(a.l_SavedAlpha, 0x80);
  EXPECT_EQ(a.l_SavedField, 11);
  EXPECT_EQ(a.ul_SavedHidden, 0x800u);
  const tdstCharacterFX_BeamManager_& b = m->dst_ObjectFX[0];
  EXPECT_EQ(b.ul_Flags, 0x1u);
  EXPECT_EQ(b.ul_Behaviour, 0xBu);
  EXPECT_EQ(b.st_Scale.x, 2.0f);
  EXPECT_EQ(b.f_NoiseFrequency, 3.0f);
  const tdstCharacterFX_SoundManager_& s = m->dst_Sounds[0];
  EXPECT_EQ(s.ul_Flags, 0u);
  EXPECT_EQ(s.l_StopSetting, 3);
  EXPECT_EQ(s.ul_StopEventId, kStopEvent);
  EXPECT_EQ(m->dst_AfterEffects[0].ul_NbParams, 8u);
  EXPECT_EQ(m->dst_AfterEffects[0].ul_Flags, 0u);
  EXPECT_EQ(m->l_MaxInstances, 4);
  ASSERT_EQ(m->l_NbGroups, 2);
  const tdstCharacterFX_GroupManager_& g = m->dst_Groups[0];
  EXPECT_EQ(g.ul_Flags, 0x3u) << "trigger and playing bits cleared";
  ASSERT_EQ(g.w_NbSelectors, 2);
  EXPECT_EQ(g.dl_Selectors[1], 5);
  EXPECT_EQ(g.l_OwnerValue, 8);
  EXPECT_EQ(g.dst_ParticleRefs[0].pst_Element, &m->dst_Particles[0]);
  EXPECT_EQ(g.dst_ParticleRefs[0].l_KillOnStop, 1);
  EXPECT_EQ(g.dst_AlphaRefs[0].pst_Element, &m->dst_Alphas[0]);
  EXPECT_EQ(g.dst_BeamRefs[0].pst_Element, &m->dst_ObjectFX[0]);
  EXPECT_EQ(g.dst_SoundRefs[0].pst_Element, &m->dst_Sounds[0]);
  EXPECT_EQ(g.dst_AfterEffectRefs[0].pst_Element, &m->dst_AfterEffects[0]);
  // The longest: delay + duration + 20 of the particle, the object effect and the sound.
  EXPECT_FLOAT_EQ(g.f_NaturalDuration, 22.0f);
  EXPECT_EQ(m->l_LowestGroup, -2);
  EXPECT_EQ(m->l_HighestGroup, 9);
  // No group has the id 0, yet the answer is true: the check only compares with the lowest and
  // highest ids. A caller still has to search for the group itself.
  EXPECT_TRUE(m->ContainsGroupID(0));
  EXPECT_FALSE(m->ContainsGroupID(10));
}

TEST_F(CharacterFX, EveryVersionReadsItsPayloadExactlyAndRefusesEveryCut) {
  // The sizes follow from one element of each kind. From version 12 to 16 come two noise floats
  // and the instance capacity, 12 bytes (388 to 400); from 16 to 20 come one stop setting and one
  // kill-on-stop word, 8 bytes (400 to 408).
  struct Case {
    uint32_t version;
    size_t bytes;  // without the names
  };
  // Fields by version: object effects from 2, sounds 3, scale 4, after-effects 5, selectors 12, noise 13,
  // instance capacity 16, stop setting 18, kill on stop 20.
  const Case cases[] = {{1, 136}, {4, 272}, {12, 388}, {16, 400}, {20, 408}};
  for (const Case& c : cases) {
    MdfCharacterFXDesc d = EveryKind(c.version);
    d.names = false;
    // These two globals select the binary form without names for the load below. They are put back
    // before the named payload is built and read; left set, they would reach the later loads and
    // tests as well.
    BIG_gi_ReadMode = 2;
    LOA_gb_SpeedMode = 1;
    std::string binary = tools::MdfCharacterFXPayload(d);
    EXPECT_EQ(binary.size(), c.bytes) << c.version;
    MDF_CharacterFX m(&owner_.o, nullptr);
    EXPECT_EQ(m.Load(binary.data(), binary.data() + binary.size()), binary.size()) << c.version;
    BIG_gi_ReadMode = 0;
    LOA_gb_SpeedMode = 0;
    // Payloads older than version 16 carry no instance capacity, so the modifier keeps its default
    // of 10.
    EXPECT_EQ(m.l_MaxInstances, c.version >= 16 ? 4 : 10) << c.version;
    d.names = true;
    std::string named = tools::MdfCharacterFXPayload(d);
    // Cuts at every seventh byte, starting with an empty range, must all fail. The full size is
    // never among them because the loop stops below it; the whole payload is loaded separately
    // afterwards.
    for (size_t cut = 0; cut < named.size(); cut += 7) {
      MDF_CharacterFX part(&owner_.o, nullptr);
      EXPECT_EQ(part.Load(named.data(), named.data() + cut), MDF_Cul_LoadFailed) << c.version << " " << cut;
    }
    MDF_CharacterFX whole(&owner_.o, nullptr);
    EXPECT_EQ(whole.Load(named.data(), named.data() + named.size()), named.size()) << c.version;
    // The payload sets both 0x40 and 0x80, but up to version 18 only 0x40 survives the load.
    if (c.version <= 18) {
      EXPECT_EQ(whole.dst_Alphas[0].ul_Flags & 0xC0u, 0x40u) << "old fades drive the byte";
    }
  }
  // The modifiers here are locals that have been destroyed by now, including those whose load
  // broke off halfway, so a handle left over would mean that a failed load leaks its references.
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0) << "every handle released";
}

TEST_F(CharacterFX, AfterEffectParametersFollowTheirTypeAndVersion) {
  struct Case {
    int32_t type;
    uint32_t version, words, kept;  // written, kept
  };
  // At version 14 type 3 is written with 10 words and kept as 8, because the three colour floats
  // in words 4 to 6 fold into one packed word. In the other rows the written and kept counts are
  // equal.
  const Case cases[] = {{1, 5, 6, 6},    {1, 8, 8, 8},  {2, 6, 0, 0},   {4, 7, 11, 11},
                        {2, 11, 12, 12}, {3, 13, 0, 0}, {3, 14, 10, 8}, {3, 17, 14, 14}};
  for (const Case& c : cases) {
    MdfCharacterFXDesc d;
    d.version = c.version;
    tools::MdfCfxAfterEffect e;
    e.id = 1, e.type = c.type;
    e.params.assign(c.words, 0);
    if (c.version == 14) {  // the colour as red, green and blue in 0..1
      // The floats are copied bit for bit into the word array. 0.5 becomes 0.5 x 255 = 127.5, cut
      // to 127 (0x7F), which gives 0xFF007FFF with red in the lowest byte.
      const float rgb[3] = {1.0f, 0.5f, 0.0f};
      for (int i = 0; i < 3; ++i) __builtin_memcpy(&e.params[4 + i], &rgb[i], 4);
    }
    d.afterEffects = {e};
    MDF_CharacterFX* m = Make(d);
    ASSERT_EQ(m->l_NbAfterEffects, 1) << c.type << " " << c.version;
    EXPECT_EQ(m->dst_AfterEffects[0].ul_NbParams, c.kept) << c.type << " " << c.version;
    if (c.version == 14) {
      EXPECT_EQ(m->dst_AfterEffects[0].aul_Params[4], 0xFF007FFFu) << "opaque, blue 0, green 127, red 255";
    }
  }
}

// Each case damages a single word of a good payload, and the load has to fail instead of trusting
// the count. The offsets hold only for EveryKind(20) in the binary form, so a change to that
// description or to the field order moves them.
TEST_F(CharacterFX, CountsTheBytesCannotHoldAreRefused) {
  struct Case {
    const char* what;
    size_t offset;  // of the word to change, in the binary form of EveryKind(20)
    uint32_t value;
  };
  const Case cases[] = {
      {"particle count", 4, 0x10000000u},   {"group count", 24, 1000000u},
      {"selector count", 272, 0x7FFFFFFFu}, {"reference count", 288, 0x8000u},
      {"instance capacity", 28, 1u << 20},
  };
  MdfCharacterFXDesc d = EveryKind(20);
  d.names = false;
  BIG_gi_ReadMode = 2;
  LOA_gb_SpeedMode = 1;
  const std::string good = tools::MdfCharacterFXPayload(d);
  for (const Case& c : cases) {
    std::string bytes = good;
    // Writes the value with its lowest byte first: 0x8000 becomes 00 80 00 00.
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<char>(c.value >> (8 * i));
    MDF_CharacterFX m(&owner_.o, nullptr);
    EXPECT_EQ(m.Load(bytes.data(), bytes.data() + bytes.size()), MDF_Cul_LoadFailed) << c.what;
  }
  BIG_gi_ReadMode = 0;
  LOA_gb_SpeedMode = 0;
}

// ---- Groups ------------------------------------------------------------------------------------------

TEST_F(CharacterFX, GroupElementsStartAfterTheirDelaysAndTimedRunsEnd) {
  // The first particle starts at once and runs 0.5 s; the second waits 1 s and has duration 0,
  // which means no time limit. Times are multiples of 0.25 and so exact in binary, which lets the
  // test check the frames on both sides of each limit.
  MdfCharacterFXDesc d;
  d.particles = {Particle(1), Particle(2)};
  d.particles[0].channel = -3;
  MdfCfxGroup g;
  g.id = 4;
  g.particles = {{1, 0, 0.5f}, {2, 1, 0}};
  d.groups = {g};
  MDF_CharacterFX* m = Make(d);
  Object target;
  tdstCharacterFX_GroupManager_& group = m->dst_Groups[0];
  // A group is started by its trigger bit, which the next Apply picks up. A requested duration of
  // -1 asks for no scaling, so the delays below are real seconds.
  group.ul_Flags |= CFX_Cul_GroupTrigger;
  group.f_RequestedDuration = -1;
  group.pst_Target = &target.o;
  Frames(1);
  const tdstCharacterFX_ParticleManager_& first = m->dst_Particles[0];
  const tdstCharacterFX_ParticleManager_& second = m->dst_Particles[1];
  ASSERT_NE(first.l_GeneratorId, -1) << "delay 0 starts in the trigger's frame";
  EXPECT_EQ(first.ul_Flags & CFX_Cul_Timed, CFX_Cul_Timed);
  PAG_tdst_Generator_* gen = Generator(first.l_GeneratorId);
  ASSERT_NE(gen, nullptr);
  ASSERT_NE(gen->p_Attached, nullptr);
  EXPECT_EQ(gen->p_Attached->pst_GO, &target.o) << "channel -3 attaches to the trigger's target";
  // The target serves only the start that it was given for. The group drops it in the trigger's
  // frame, and so the delayed second particle falls back to the owner.
  EXPECT_EQ(group.pst_Target, nullptr);
  EXPECT_EQ(group.ul_Flags & (CFX_Cul_GroupActive | CFX_Cul_GroupPlaying),
            CFX_Cul_GroupActive | CFX_Cul_GroupPlaying);
  EXPECT_EQ(second.l_GeneratorId, -1);

  Frames(2);  // group clock 0.5: the first run has lasted its 0.5 s and is deleted (no die-out flag)
  EXPECT_EQ(first.l_GeneratorId, -1);
  EXPECT_EQ(buffers_.l_NbInUse, 0);
  EXPECT_EQ(second.l_GeneratorId, -1);
  Frames(2);  // clock 1.0: the second starts through its start request, on the owner (no target left)
  ASSERT_NE(second.l_GeneratorId, -1);
  EXPECT_EQ(second.ul_Flags & CFX_Cul_Timed, 0u) << "a zero duration runs untimed";
  EXPECT_EQ(Generator(second.l_GeneratorId)->p_Attached->pst_GO, &owner_.o);

  // Natural duration 1 + 0 + 20: active until the clock passes 1, playing until it passes 21.
  EXPECT_NE(group.ul_Flags & CFX_Cul_GroupActive, 0u);
  // The clock goes from 1.0 to 1.25. At exactly 1.0 the group still counted as active, so the
  // limit itself belongs to the active time.
  Frames(1);
  EXPECT_EQ(group.ul_Flags & CFX_Cul_GroupActive, 0u);
  // 79 frames add 19.75 s to 1.25 s and land exactly on 21.0, where the group still plays; one
  // more frame ends it.
  Frames(79);  // 21.0
  EXPECT_NE(group.ul_Flags & CFX_Cul_GroupPlaying, 0u);
  Frames(1);
  EXPECT_EQ(group.ul_Flags & CFX_Cul_GroupPlaying, 0u);
}

TEST_F(CharacterFX, ARequestedDurationScalesEveryElementOfTheGroup) {
  struct Case {
    float requested, speed;
  };
  // The speed is the fade's 10 s divided by the request: 10 / 2 = 5 and 10 / 20 = 0.5. A negative
  // request and the tiny 0.016 leave the speed at 1.
  const Case cases[] = {{2.0f, 5.0f}, {0.016f, 1.0f}, {-1.0f, 1.0f}, {20.0f, 0.5f}};
  for (const Case& c : cases) {
    MdfCharacterFXDesc d;
    tools::MdfCfxAlpha a;
    a.id = 1, a.duration = 10;
    d.alphas = {a};
    MdfCfxGroup g;
    g.alphas = {{1, 0}};
    d.groups = {g};
    MDF_CharacterFX* m = Make(d);
    m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
    m->dst_Groups[0].f_RequestedDuration = c.requested;
    Frames(1);
    EXPECT_FLOAT_EQ(m->dst_Groups[0].f_Speed, c.speed) << c.requested;
    // The element has a speed of its own, which the group fills in when it starts it.
    EXPECT_FLOAT_EQ(m->dst_Alphas[0].f_Speed, c.speed) << c.requested;
  }
}

TEST_F(CharacterFX, SelectorsAndOwnersChooseAmongGroupsOfOneId) {
  MdfCharacterFXDesc d;
  MdfCfxGroup plain, chosen, owned, zero;
  // All four groups share one id, so only selectors and owner can tell them apart.
  plain.id = chosen.id = owned.id = zero.id = 3;
  plain.selectors = {7};
  chosen.selectors = {4, 9};
  owned.selectors = {5};
  owned.owner = 11;
  zero.selectors = {6, 0};
  d.groups = {plain, chosen, owned, zero};
  MDF_CharacterFX* m = Make(d);
  tdstCharacterFX_GroupManager_* g = m->dst_Groups;
  struct Case {
    int32_t id, selector, owner;
    tdstCharacterFX_GroupManager_* expected;
  };
  // An exact selector wins, as 9 does for the second group. Selector 8 is in no group and falls
  // back to the one that lists 0. Selector 5 with owner 12 falls back too, because that group
  // belongs to owner 11, while owner 0 in the query accepts it.
  const Case cases[] = {
      {3, 0, 0, &g[3]}, {3, 9, 0, &g[1]}, {3, 5, 11, &g[2]},  {3, 5, 12, &g[3]},
      {3, 5, 0, &g[2]}, {3, 8, 0, &g[3]}, {4, 0, 0, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GAO_ModifierCharacterFX_FindSuitableGroup(m, c.id, c.selector, c.owner), c.expected)
        << c.id << " " << c.selector << " " << c.owner;
  EXPECT_EQ(GAO_ModifierCharacterFX_FindSuitableGroup(nullptr, 3, 0, 0), nullptr);
}

TEST_F(CharacterFX, OnlyTheFirstSixtyFourGroupsOfAnIdAreCandidates) {
  MdfCharacterFXDesc d;
  // The groups keep their default id of 0, which the searches below ask for. Index 63 is the 64th
  // candidate and still found; index 64 is the 65th and ignored. With no group listing selector 0
  // there is no fallback, hence the null.
  d.groups.resize(65);
  for (MdfCfxGroup& g : d.groups) g.selectors = {1};
  d.groups[63].selectors = {2};
  d.groups[64].selectors = {3};
  MDF_CharacterFX* m = Make(d);
  EXPECT_EQ(GAO_ModifierCharacterFX_FindSuitableGroup(m, 0, 2, 0), &m->dst_Groups[63]);
  EXPECT_EQ(GAO_ModifierCharacterFX_FindSuitableGroup(m, 0, 3, 0), nullptr);
}

TEST_F(CharacterFX, StopLetsParticlesDieOutAndKillDeletesThem) {
  struct Case {
    const char* what;
    bool dieOutBuffers;
    int32_t killOnStop, kill;
    bool diesOut;
  };
  // Dying out needs all three: buffers that allow it, a reference without kill on stop, and a stop
  // call without kill. Each of the other rows breaks one of these conditions.
  const Case cases[] = {
      {"stop, die-out buffers", true, 0, 0, true},
      {"kill", true, 0, 1, false},
      {"reference kills on stop", true, 1, 0, false},
      {"stop, buffers without die-out", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    buffers_.ul_Options = c.dieOutBuffers ? 0x8u : 0u;
    MdfCharacterFXDesc d;
    d.particles = {Particle(1)};
    MdfCfxGroup g;
    g.particles = {{1, 0, 5, c.killOnStop}};
    d.groups = {g};
    MDF_CharacterFX* m = Make(d);
    m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
    Frames(1);
    // The id is kept before the stop, because the stop resets the particle's own id to -1 in every
    // case and the generator could no longer be looked up.
    const int32_t id = m->dst_Particles[0].l_GeneratorId;
    ASSERT_NE(id, -1) << c.what;
    GAO_ModifierCharacterFX_StopGroup(&owner_.o, m, &m->dst_Groups[0], c.kill);
    EXPECT_EQ(m->dst_Particles[0].l_GeneratorId, -1) << c.what;
    EXPECT_EQ(m->dst_Particles[0].ul_Flags & (CFX_Cul_Timed | CFX_Cul_StartRequested), 0u) << c.what;
    // 0xD covers 0x1, 0x4 and 0x8; bit 0x2 is left out of the check.
    EXPECT_EQ(m->dst_Groups[0].ul_Flags & 0xDu, 0u) << c.what;
    PAG_tdst_Generator_* gen = Generator(id);
    if (c.diesOut) {
      ASSERT_NE(gen, nullptr) << c.what;
      EXPECT_NE(gen->ul_RunFlags & 0x8u, 0u) << c.what;
      // A generator that is dying out stays in the buffers with no particle referring to it, so
      // the test deletes it before the next case.
      PAG_DelGenerator(&buffers_, id);
    } else {
      EXPECT_EQ(gen, nullptr) << c.what;
    }
  }
}

TEST_F(CharacterFX, TimedSoundsStopByTheirSettingAndGroupStopsObeyIt) {
  StartAudio();
  struct Case {
    int32_t stopSetting;
    int framesToTimedStop;  // 0.25 s frames, the start's included
    bool groupStopStops;
  };
  // The start frame counts as one, so 5 frames put the stop 4 x 0.25 = 1 s after the start, the
  // reference's duration. With a stop setting of 3 it comes after 12 x 0.25 = 3 s, past that
  // duration. Setting 0 also makes a group stop leave the sound playing.
  const Case cases[] = {{0, 5, false}, {3, 13, true}};
  for (const Case& c : cases) {
    MdfCharacterFXDesc d;
    tools::MdfCfxSound s;
    s.id = 1, s.audioType = 13, s.event = kEvent, s.stopSetting = c.stopSetting;
    d.sounds = {s};
    MdfCfxGroup g;
    g.sounds = {{1, 0, 1}};
    d.groups = {g};
    MDF_CharacterFX* m = Make(d);
    // The timed stop.
    fake_sound::Get().calls.clear();
    m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
    Frames(1);
    ASSERT_NE(m->dst_Sounds[0].pst_Playing, nullptr) << c.stopSetting;
    EXPECT_EQ(fake_sound::Get().With("send").size(), 1u);
    // One frame has already run, so this ends one frame before the expected stop: 1 + 3 = 4 frames
    // for the first case. The next frame must then send exactly one request.
    Frames(c.framesToTimedStop - 2);
    EXPECT_TRUE(fake_sound::Get().With("stopRequest").empty()) << c.stopSetting;
    Frames(1);
    EXPECT_EQ(fake_sound::Get().With("stopRequest").size(), 1u) << c.stopSetting;
    EXPECT_EQ(m->dst_Sounds[0].pst_Playing, nullptr);
    // The group stop.
    fake_sound::Get().calls.clear();
    // The group's clock has not passed its 21 s natural duration yet, so this also shows that a
    // trigger restarts a group that still counts as playing.
    m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
    Frames(1);
    GAO_ModifierCharacterFX_StopGroup(&owner_.o, m, &m->dst_Groups[0], 0);
    EXPECT_EQ(fake_sound::Get().With("stopRequest").size(), c.groupStopStops ? 1u : 0u) << c.stopSetting;
    EXPECT_EQ(m->dst_Sounds[0].ul_Flags & CFX_Cul_Timed, 0u);
    // The group stop left this sound running, so it is stopped by hand to keep it out of the next
    // case.
    if (!c.groupStopStops) CAudioManager::StopEvent(m->dst_Sounds[0].pst_Playing, 0.0f);
  }
}

TEST_F(CharacterFX, AStopEventIsSentInsteadOfAFade) {
  StartAudio();
  MdfCharacterFXDesc d;
  tools::MdfCfxSound s;
  s.id = 1, s.audioType = 13, s.event = kEvent, s.stopEvent = kStopEvent, s.stopSetting = 1;
  d.sounds = {s};
  MdfCfxGroup g;
  g.sounds = {{1, 0, 0.5f}};
  d.groups = {g};
  MDF_CharacterFX* m = Make(d);
  m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
  Frames(5);  // past the duration and the stop setting
  // The first send is the play event and the second the stop event. No stop request may appear
  // beside them, since the event takes the place of the fade.
  const std::vector<std::string> sent = fake_sound::Get().With("send");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].find("0x501"), std::string::npos);
  EXPECT_NE(m->dst_Sounds[0].pst_Playing, nullptr) << "the playing sound stays referenced";
  EXPECT_TRUE(fake_sound::Get().With("stopRequest").empty());
}

TEST_F(CharacterFX, ChannelsChooseTheAttachment) {
  // The owner is a bone of a character: its reference is the first father that is no bone.
  Object character;
  // The owner is marked as a bone with a father, and the character as neither, so the walk up the
  // hierarchy ends at the character after one step.
  owner_.o.ul_IdentityFlags |= OBJ_IdFlag_Bone | OBJ_IdFlag_Hierarchy;
  OBJ_tdst_HierarchyLink_ link{};
  link.pst_Father = &character.o;
  owner_.base.pst_Hierarchy = &link;
  MDF_CharacterFX* m = Make(MdfCharacterFXDesc{});
  Object target;
  struct Case {
    int32_t channel;
    OBJ_tdst_GameObject_* given;
    OBJ_tdst_GameObject_* expected;
  };
  // Channel -3 takes the given target and falls back to the reference when there is none. Channel
  // -1 is the owner itself and -2 the reference, both ignoring the target. Channel 5 finds no bone
  // and ends at the reference too.
  const Case cases[] = {
      {-3, &target.o, &target.o},    {-3, nullptr, &character.o}, {-1, &target.o, &owner_.o},
      {-2, &target.o, &character.o}, {5, nullptr, &character.o},  // a channel without a bone
  };
  for (const Case& c : cases)
    EXPECT_EQ(GAO_ModifierCharacterFX_GetGAOFromChannel(m, c.channel, c.given), c.expected) << c.channel;
  // The link is a local of this test, so the owner must let go of it before the fixture takes the
  // modifier down.
  owner_.base.pst_Hierarchy = nullptr;
}

// ---- Alphas ------------------------------------------------------------------------------------------

TEST_F(CharacterFX, AlphaFadesDriveTheLevelAndReinitRestoresIt) {
  level_.ul_ExtendedFlags = 0xFF000000u;
  level_.ul_Flags = 0x800 | 0x10;  // hidden, alpha test
  MdfCharacterFXDesc d;
  tools::MdfCfxAlpha fade, jump;
  // Bit 0x40 makes the fade drive the top byte of the level's extended flags, and 0x80 the
  // five-bit field at bit 11. The second alpha has 0x40 only and leaves the field alone.
  fade.id = 1, fade.flags = 0x40 | 0x80 | 0x4 | 0x8, fade.start = 0, fade.end = 255, fade.duration = 1;
  jump.id = 2, jump.flags = 0x40, jump.start = 100, jump.end = 30, jump.duration = 0;
  d.alphas = {fade, jump};
  MDF_CharacterFX* m = Make(d);
  m->dst_Alphas[0].ul_Flags |= CFX_Cul_StartRequested;
  // The alpha is started directly, without a group to hand it a speed, so the test has to set one.
  m->dst_Alphas[0].f_Speed = 1;
  Frames(1);  // starts: the start value is written and the level shown
  EXPECT_EQ(level_.ul_ExtendedFlags >> 24, 0u);
  EXPECT_EQ(level_.ul_Flags & 0x800u, 0u);
  // Halfway through, the byte is 255 x 0.5 = 127.5, cut to 127, and the field stands at 15 of its
  // maximum of 31.
  Frames(2);  // 0.5 s
  EXPECT_EQ(level_.ul_ExtendedFlags >> 24, 127u);
  EXPECT_EQ((level_.ul_AdditionalFlags >> 11) & 0x1F, 15u);
  // The fade's clock is now at 1.25 s, beyond its 1 s. The value must stop at 255 and not run on
  // past it or wrap.
  Frames(3);  // past the end: the end value, and the end hides the level
  EXPECT_EQ(level_.ul_ExtendedFlags >> 24, 255u);
  EXPECT_EQ(m->dst_Alphas[0].ul_Flags & CFX_Cul_AlphaFading, 0u);
  EXPECT_NE(level_.ul_Flags & 0x800u, 0u);

  m->dst_Alphas[1].ul_Flags |= CFX_Cul_StartRequested;
  Frames(1);
  EXPECT_EQ(level_.ul_ExtendedFlags >> 24, 30u) << "duration 0 jumps to the end value";
  EXPECT_EQ(m->dst_Alphas[1].ul_Flags & CFX_Cul_AlphaFading, 0u);

  // The bit is cleared first so that Reinit has to bring it back. The second alpha left the byte
  // at 30, which does the same for the saved 255.
  level_.ul_Flags &= ~0x800u;
  m->Reinit();
  EXPECT_EQ(level_.ul_ExtendedFlags >> 24, 255u) << "the saved byte is back";
  EXPECT_NE(level_.ul_Flags & 0x800u, 0u) << "the saved transparency bit is back";
}

TEST_F(CharacterFX, AFadeHidesTheLevelWhenItsAlphaTestPassesNothing) {
  struct Case {
    uint32_t levelFlags;
    int32_t end;
    bool hidden;
  };
  // With the alpha test (0x10) on, ending at 255 hides the level. Adding 0x80 turns the test
  // round, so that ending at 0 hides it. Without 0x10 the level stays visible whatever the end
  // value.
  const Case cases[] = {
      {0x10, 255, true},
      {0x10 | 0x80, 0, true},
      {0x10, 0, false},
      {0x0, 255, false},
  };
  for (const Case& c : cases) {
    // Assigning an empty level keeps its address, so the material still points to it, and clears
    // the hidden bit that the previous case may have set.
    level_ = {};
    level_.ul_Flags = c.levelFlags;
    MdfCharacterFXDesc d;
    tools::MdfCfxAlpha a;
    a.id = 1, a.flags = 0x40, a.start = 128, a.end = c.end, a.duration = 0.5f;
    d.alphas = {a};
    MDF_CharacterFX* m = Make(d);
    m->dst_Alphas[0].ul_Flags |= CFX_Cul_StartRequested;
    m->dst_Alphas[0].f_Speed = 1;
    // The first frame starts the fade and the other three add 0.75 s, enough to finish its 0.5 s.
    Frames(4);
    EXPECT_EQ((level_.ul_Flags & 0x800u) != 0, c.hidden) << c.levelFlags << " " << c.end;
  }
}

// ---- Copy, chain and pause ---------------------------------------------------------------------------

TEST_F(CharacterFX, ACopyBindsItsOwnElementsAndTakesItsOwnHandles) {
  MDF_CharacterFX* m = Make(EveryKind(20));
  // The loaded group is disabled, its particle has a flag set and its reference waits 0.5 s. All
  // three are changed so that a generator already runs in the first frame, before the copy is
  // made.
  m->dst_Groups[0].ul_Flags &= ~CFX_Cul_GroupDisabled;
  m->dst_Particles[0].ul_Flags = 0;
  m->dst_Groups[0].dst_ParticleRefs[0].f_Delay = 0;
  m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
  Frames(1);
  Object other;
  MDF_Modifier* copy = MDF_pst_Modifier_Create(&other.o, MDF_Cul_Type_CharacterFX, m);
  ASSERT_NE(copy, nullptr);
  auto* c = static_cast<MDF_CharacterFX*>(copy);
  EXPECT_EQ(c->dst_Groups[0].dst_ParticleRefs[0].pst_Element, &c->dst_Particles[0]);
  EXPECT_EQ(c->dst_Groups[0].dst_SoundRefs[0].pst_Element, &c->dst_Sounds[0]);
  EXPECT_EQ(c->dst_Groups[0].dl_Selectors[1], 5);
  // The selector list must be a separate allocation, as each modifier is destroyed on its own.
  EXPECT_NE(c->dst_Groups[0].dl_Selectors, m->dst_Groups[0].dl_Selectors);
  EXPECT_EQ(c->dst_Particles[0].h_Object, m->dst_Particles[0].h_Object) << "the same key's handle";
  // The count sits above the lowest bit of ul_Ref, hence the shift. The source and the copy hold
  // one reference each.
  EXPECT_EQ(c->dst_Particles[0].h_Object->ul_Ref >> 1, 2u) << "referenced twice";
  EXPECT_EQ(c->dst_Particles[0].l_GeneratorId, -1) << "the source's emitter stays the source's";
  EXPECT_EQ(c->l_NbInstances, 0);
  EXPECT_NE(c->ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  MDF_Modifier_Destroy(copy);
  // Destroying the copy must end neither the source's generator nor its reference to it.
  EXPECT_NE(m->dst_Particles[0].l_GeneratorId, -1);
  EXPECT_NE(Generator(m->dst_Particles[0].l_GeneratorId), nullptr);
  delete fx_;
  // Cleared so that TearDown's delete does nothing.
  fx_ = nullptr;
  EXPECT_EQ(LOA_g_HandleManager.GetHandleCount(), 0);
}

TEST_F(CharacterFX, AChainLoadsTheKindAndAPausedModifierDoesNothing) {
  MdfCharacterFXDesc d;
  d.particles = {Particle(1)};
  MdfCfxGroup g;
  g.particles = {{1, 0, 1}};
  d.groups = {g};
  // Goes through the general chain loader and not through Make, so the steps that Make takes,
  // linking the handle and running a first frame, are done by hand below.
  std::string chain = tools::MdfChain({{MDF_Cul_Type_CharacterFX, 0, 8, tools::MdfCharacterFXPayload(d)}});
  MDF_Modifier* first = nullptr;
  ASSERT_EQ(MDF_ul_Modifier_Load(&first, chain.data(), chain.data() + chain.size(), 1, &owner_.o),
            chain.size() - 4);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetType(), MDF_Cul_Type_CharacterFX);
  auto* m = static_cast<MDF_CharacterFX*>(first);
  m->dst_Particles[0].h_Object->pst_GO = &particles_.o;
  owner_.x.pst_Modifiers = first;
  MDF_ApplyAllGao(&owner_.o, MDF_C_Modifier_ObjectPass);
  m->dst_Groups[0].ul_Flags |= CFX_Cul_GroupTrigger;
  // The trigger is set before the pause, and it must still be pending after a paused pass. Once
  // the pause is lifted the same trigger starts the particle, so pausing delays a start and does
  // not lose it.
  m->SetFlagsOn(MDF_C_Modifier_Paused);
  MDF_ApplyAllGao(&owner_.o, MDF_C_Modifier_ObjectPass);
  EXPECT_NE(m->dst_Groups[0].ul_Flags & CFX_Cul_GroupTrigger, 0u) << "paused";
  m->SetFlagsOff(MDF_C_Modifier_Paused);
  MDF_ApplyAllGao(&owner_.o, MDF_C_Modifier_ObjectPass);
  EXPECT_NE(m->dst_Particles[0].l_GeneratorId, -1) << "the object pass runs it";
  // The owner lets go of the chain before it is destroyed, so it never holds a pointer to freed
  // modifiers.
  owner_.x.pst_Modifiers = nullptr;
  MDF_Modifier_DestroyList(first);
  EXPECT_EQ(buffers_.l_NbInUse, 0) << "destruction ends the timed run";
}

}  // namespace
