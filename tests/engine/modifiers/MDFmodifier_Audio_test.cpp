/*
 * Moves a listener and a second position object around audio and reverb zones and checks what the
 * zones send to the audio manager and which state they keep. The fixture builds a working audio
 * manager on a fake sound engine, with hooks that read the objects' matrices and an observer that
 * records the messages in g_sent. A zone is loaded from a payload, the objects are placed, and
 * Apply then plays one frame. Further tests cover payload sizes, the check that an exit zone
 * encloses its entry zone, and how a sound bank's key reaches the loader.
 */
#include "engine/modifiers/MDFmodifier_Audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSoundEngine.h"
#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioManager_testing.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// The audio manager's hooks while a test runs: the test's own table, installed as it is used.
SAudioHooks& TestAudioHooks() {
  // The table is static because the audio manager keeps using it through a pointer: after TearDown
  // an emptied table is still installed, and it must outlive the fixture.
  static SAudioHooks hooks = {};
  SetAudioHooks(&hooks);
  return hooks;
}


constexpr uint32_t kAnswered = 21, kAnsweredExit = 22;  // master-type gate messages: answered with 1
constexpr uint32_t kStopEvent = 8;                      // names no playing event here: answered with -1

// Equality takes in the object pointer, so a message sent for the wrong object, or without one,
// does not match.
struct Sent {
  uint32_t message, id;
  OBJ_tdst_GameObject_* object;
  bool operator==(const Sent&) const = default;
};
// The observer captures nothing and so needs a record at namespace scope. SetUp empties it before
// each test.
std::vector<Sent> g_sent;

struct Object : modifier_test::ExtendedObject {
  void At(float x_, float y, float z) { m.T = {x_, y, z}; }
};

class AudioZones : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    // The fake engine and the hooks are in place before the manager starts, so that whatever Start
    // asks for reaches them.
    fake_sound::Get().Clear();
    CRuloInterface::SetCalls(fake_sound::Calls());
    TestAudioHooks() = {};
    TestAudioHooks().pfn_IsObjectActive = [](const OBJ_tdst_GameObject_*) { return true; };
    TestAudioHooks().pfn_GetObjectMatrix = [](const OBJ_tdst_GameObject_* o, float t[3], float x[3], float y[3]) {
      const MATH_tdst_Matrix_& m = *o->pst_GlobalMatrix;
      t[0] = m.T.x, t[1] = m.T.y, t[2] = m.T.z;
      x[0] = m.I.x, x[1] = m.I.y, x[2] = m.I.z;
      y[0] = m.J.x, y[1] = m.J.y, y[2] = m.J.z;
      return true;
    };
    CAudioManager::ms_bSoundEnabled = 1;
    manager_.Start();
    saved_ = CAudioManager::ms_pInstance;
    CAudioManager::ms_pInstance = &manager_;
    CMicrophone::CreateInstance();
    // The listener position is the reference object's (factor 0); the position object is the other.
    CMicrophone::m_Instance->SetMicrophoneMode(eMicro_Between);
    CMicrophone::m_Instance->SetPosition(&positionObject_.o, &listener_.o, 0.0f);
    g_sent.clear();
    audio_testing::SetMessageObserver([](uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object) {
      g_sent.push_back({message, id, object});
    });
  }
  void TearDown() override {
    // The observer goes first, so the shutdown of the microphone and the manager is not recorded.
    // The engine's calls are taken away after Stop, which may still need them.
    audio_testing::SetMessageObserver(nullptr);
    CMicrophone::DeleteInstance();
    CAudioManager::ms_pInstance = saved_;
    manager_.Stop();
    CRuloInterface::SetCalls(nullptr);
    TestAudioHooks() = {};
  }
  // A sphere of radius 1 around the owner, entry and exit messages.
  MDF_Audio* Zone(uint32_t listenerTest, std::vector<tools::MdfAudioMessage> entry, uint32_t flags = 0) {
    tools::MdfAudioDesc d;
    d.flags = flags;
    d.entry = std::move(entry);
    d.exit = {{2, kAnsweredExit, 0}};
    d.entryZone = {2, {0, 0, 0}, {}, 1.0f};
    d.exitZone = {2, {0, 0, 0}, {}, 1.5f};
    d.listenerTest = listenerTest;
    auto* m = new MDF_Audio(&owner_.o, nullptr);
    m->ul_Type = MDF_Cul_Type_Audio;  // as the factory writes it
    std::string bytes = tools::MdfAudioPayload(d);
    EXPECT_EQ(m->Load(bytes.data(), bytes.data() + bytes.size()), bytes.size());
    // The listener test is read after the constructor reset it.
    return m;
  }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> v;
    for (const Sent& s : g_sent) v.push_back(s.message);
    return v;
  }
  // The owner's visual becomes the geometry, for a reverb zone's outline; the owner and the listener's
  // position object carry flag 0x40000. Taken back with NoGeometry.
  void OwnGeometry(GEO_tdst_Object_* geometry) {
    visual_.pst_Object = &geometry->st_Id;
    base_.pst_Visu = &visual_;
    owner_.o.ul_IdentityFlags |= OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    owner_.o.pst_Base = &base_;
    owner_.o.ul_StatusAndControlFlags |= 0x40000u;
    positionObject_.o.ul_StatusAndControlFlags |= 0x40000u;
  }
  // Takes back the base part and its identity flags; the 0x40000 status flags stay set on both
  // objects.
  void NoGeometry() {
    owner_.o.pst_Base = nullptr;
    owner_.o.ul_IdentityFlags &= ~(OBJ_IdFlag_Visual | OBJ_IdFlag_Base);
  }

  CAudioManager manager_;
  CAudioManager* saved_ = nullptr;
  Object owner_, listener_, positionObject_;
  GRO_tdst_Visu_ visual_{};
  OBJ_tdst_BasicParts_ base_{};
};

TEST_F(AudioZones, TheListenerTestChoosesWhichPositionCounts) {
  // Test 1 looks at the listener, test 0 at the position object, and test 2 lets either of them
  // enter. The positions 0.5 and 0.2 lie inside the entry sphere of radius 1, 5 and 7 outside.
  struct Case {
    uint32_t test;
    bool listenerIn, objectIn;
    bool enters;
  } cases[] = {
      {1, true, false, true}, {1, false, true, false}, {0, false, true, true},   {0, true, false, false},
      {2, true, false, true}, {2, false, true, true},  {2, false, false, false},
  };
  for (const Case& c : cases) {
    MDF_Audio* m = Zone(c.test, {{1, kAnswered, 0}});
    listener_.At(c.listenerIn ? 0.5f : 5.0f, 0, 0);
    positionObject_.At(c.objectIn ? 0.2f : 7.0f, 0, 0);
    g_sent.clear();
    m->Apply(nullptr);
    EXPECT_EQ((m->ul_AudioFlags & AUDIO_Cul_Inside) != 0, c.enters) << c.test << c.listenerIn << c.objectIn;
    EXPECT_EQ(g_sent.size(), c.enters ? 1u : 0u);
    if (c.enters) {
      // An entry is written as id, message, type, so {1, kAnswered, 0} arrives as message
      // kAnswered with id 1.
      EXPECT_EQ(g_sent[0], (Sent{kAnswered, 1, &owner_.o}));
    }
    delete m;
  }
  // Test 2: inside through both, the exit comes when either leaves the exit zone.
  MDF_Audio* m = Zone(2, {{1, kAnswered, 0}});
  listener_.At(0.5f, 0, 0);
  positionObject_.At(0.5f, 0, 0);
  m->Apply(nullptr);
  listener_.At(1.2f, 0, 0);  // outside the entry sphere, still inside the exit one
  m->Apply(nullptr);
  EXPECT_NE(m->ul_AudioFlags & AUDIO_Cul_Inside, 0u);
  // The listener is still within the exit sphere at 1.2, so this move of the other object alone
  // must bring the exit.
  positionObject_.At(3.0f, 0, 0);
  g_sent.clear();
  m->Apply(nullptr);
  EXPECT_EQ(m->ul_AudioFlags & AUDIO_Cul_Inside, 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{kAnsweredExit}));
  delete m;
}

// Fixed: message 8's parameters were the word 0xFFFFFFFF, which the audio manager reads as an event
// record; the zone passes a record naming no event, which the manager answers with -1.
TEST_F(AudioZones, AnEntryNoSendAnsweredIsTriedAgainNextFrame) {
  MDF_Audio* m = Zone(1, {{4, kStopEvent, 0}, {5, CAudioManager::eMsg_PauseEvent, 0}});
  listener_.At(0, 0, 0);
  // Neither message is answered with success, so the zone does not become Inside and the second
  // frame sends both again: four messages from two frames.
  m->Apply(nullptr);
  m->Apply(nullptr);
  EXPECT_EQ(m->ul_AudioFlags & AUDIO_Cul_Inside, 0u);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{kStopEvent, CAudioManager::eMsg_PauseEvent, kStopEvent,
                                               CAudioManager::eMsg_PauseEvent}));
  // Without the audio manager started nothing is sent, and the entry counts as made.
  CAudioManager::ms_pInstance = nullptr;
  EXPECT_EQ(AUDIO_ModifierSound_LaunchTheEntryEvent(&owner_.o, m), 1);
  // The manager comes back before the zone is deleted, so its destructor finds the same
  // surroundings as in the other tests.
  CAudioManager::ms_pInstance = &manager_;
  delete m;
}

TEST_F(AudioZones, CrossingForwardTwiceSendsTheEntryOnceAndBackwardSendsTheExit) {
  MDF_Audio* m = Zone(0, {{1, kAnswered, 0}}, AUDIO_Cul_Crossing | AUDIO_Cul_NoGameObject);
  // Positive y is the forward side. The first 0.5 sends the entry and 0.6 adds nothing; 5.0 lies
  // outside the sphere, so coming back to 0.5 counts as a new entry. Going to -0.5 sends the exit,
  // and -0.6 stays on a side already noted.
  const float path[] = {0.5f, 0.6f, 5.0f, 0.5f, -0.5f, -0.6f};  // along the owner's Y axis
  for (float y : path) {
    positionObject_.At(0, y, 0);
    m->Apply(nullptr);
  }
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{kAnswered, kAnswered, kAnsweredExit}));
  EXPECT_EQ(g_sent[0].object, nullptr) << "flag 0x8: sent without the game object";
  EXPECT_NE(m->ul_AudioFlags & AUDIO_Cul_CrossedBackward, 0u);
  // Stop in crossing mode sends nothing and forgets the side.
  g_sent.clear();
  AUDIO_ModifierSound_Stop(m);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(m->ul_AudioFlags & (AUDIO_Cul_CrossedForward | AUDIO_Cul_CrossedBackward), 0u);
  delete m;
}

// Unlike in crossing mode, Stop here sends the exit message, so a zone that is shut down while
// occupied still closes what its entry began, and it clears the Inside flag.
TEST_F(AudioZones, StopSendsTheExitOfAZoneTheListenerIsIn) {
  MDF_Audio* m = Zone(1, {{1, kAnswered, 0}});
  listener_.At(0, 0, 0);
  m->Apply(nullptr);
  g_sent.clear();
  AUDIO_ModifierSound_Stop(m);
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{kAnsweredExit}));
  EXPECT_EQ(m->ul_AudioFlags & AUDIO_Cul_Inside, 0u);
  // Reinit replaces the whole flag word and does not just add to it: Inactive and Paused are gone
  // and ApplyGen alone is left. The listener test goes back to 0, not to the 1 that was loaded.
  m->ul_Flags = MDF_C_Modifier_Inactive | MDF_C_Modifier_Paused;
  m->l_ListenerTest = 2;
  m->Reinit();
  EXPECT_EQ(m->ul_Flags, MDF_C_Modifier_ApplyGen);
  EXPECT_EQ(m->l_ListenerTest, 0);
  delete m;
}

TEST_F(AudioZones, PayloadVersionsAndCounts) {
  // Each payload opens with 8 bytes. Version 3 reads no further, although its size word says 12,
  // while versions 0 and 6 pass over their raw bytes: 8 + 4 = 12 and 8 + 12 = 20.
  struct Case {
    uint32_t version;
    std::string raw;
    int64_t sizeWord;
    size_t consumed;
  } cases[] = {{3, "", 12, 8}, {1, "", 0, 8}, {6, std::string(12, 'x'), -1, 20}, {0, "abcd", -1, 12}};
  for (const Case& c : cases) {
    tools::MdfAudioDesc d;
    d.version = c.version;
    d.raw = c.raw;
    d.sizeWord = c.sizeWord;
    // The 16 spare bytes show that Load stops by itself and not at the end of the buffer; for
    // version 3 they leave enough room to follow the size word of 12 by mistake.
    std::string bytes = tools::MdfAudioPayload(d) + std::string(16, '\0');
    MDF_Audio m(&owner_.o, nullptr);
    EXPECT_EQ(m.Load(bytes.data(), bytes.data() + bytes.size()), c.consumed) << c.version;
  }
  // Version 5: the box zones and both message lists; every cut is refused; a count past the bytes too.
  tools::MdfAudioDesc d;
  d.entry = {{1, 2, 3}, {4, 5, 6}};
  d.exit = {{7, 8, 9}};
  d.entryZone = {1, {1, 1, 1}, {-1, -1, -1}, 0};
  d.exitZone = {1, {2, 2, 2}, {-2, -2, -2}, 0};
  d.listenerTest = 2;
  const std::string bytes = tools::MdfAudioPayload(d);
  MDF_Audio m(&owner_.o, nullptr);
  std::string copy = bytes;
  ASSERT_EQ(m.Load(copy.data(), copy.data() + copy.size()), bytes.size());
  EXPECT_EQ(m.l_NbEntry, 2);
  EXPECT_EQ(m.dst_Entry[1].ul_Id, 4u);
  EXPECT_EQ(m.dst_Entry[1].ul_Message, 5u);
  EXPECT_EQ(m.dst_Entry[1].ul_Type, 6u);
  EXPECT_NE(m.pst_ExitZone, &m.st_EntryZone);
  // The size is worked out from the corners: 1 - (-1) = 2 along x.
  EXPECT_FLOAT_EQ(m.st_EntryZone.af_Size[0], 2.0f);
  EXPECT_EQ(m.l_ListenerTest, 2);
  MDF_Audio dup(&owner_.o, &m);
  // The copy has its own message list and its own exit zone, holding the same contents as the
  // source.
  EXPECT_NE(dup.dst_Entry, m.dst_Entry);
  EXPECT_NE(dup.pst_ExitZone, m.pst_ExitZone);
  EXPECT_EQ(dup.pst_ExitZone->st_Max.x, 2.0f);
  EXPECT_EQ(dup.l_ListenerTest, 0) << "a copy starts with listener test 0";
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MDF_Audio c(&owner_.o, nullptr);
    std::string part = bytes.substr(0, cut);
    EXPECT_EQ(c.Load(part.data(), part.data() + part.size()), MDF_Cul_LoadFailed) << cut;
  }
  std::string huge = bytes;
  // Read as a little-endian word this is 0x0FFFFFFF, a count that is positive even when signed, so
  // a check for negative counts would let it through. It has to be measured against the bytes that
  // are left.
  huge[12] = '\xFF', huge[13] = '\xFF', huge[14] = '\xFF', huge[15] = '\x0F';  // the entry count
  MDF_Audio h(&owner_.o, nullptr);
  EXPECT_EQ(h.Load(huge.data(), huge.data() + huge.size()), MDF_Cul_LoadFailed);
}

TEST_F(AudioZones, AnExitZoneMustEncloseTheEntryZone) {
  // Touching counts as enclosed. Sphere in sphere compares centre distance plus radius: 0.5 + 1
  // fits in 1.5, 0.6 + 1 does not. A sphere in a box has to fit along each axis, 1 but not 1.1. A
  // box in a sphere is judged by its corner at the square root of 3, about 1.732, which lies
  // between 1.7 and 1.8. Two boxes are compared axis by axis, so y at 0.9 is enough to fail.
  struct Case {
    tools::MdfAudioZone entry, exit;
    bool valid;
  } cases[] = {
      {{2, {0, 0, 0}, {}, 1}, {2, {0.5f, 0, 0}, {}, 1.5f}, true},
      {{2, {0, 0, 0}, {}, 1}, {2, {0.6f, 0, 0}, {}, 1.5f}, false},
      {{2, {0, 0, 0}, {}, 1}, {1, {1, 1, 1}, {-1, -1, -1}, 0}, true},
      {{2, {0, 0, 0}, {}, 1.1f}, {1, {1, 1, 1}, {-1, -1, -1}, 0}, false},
      {{1, {1, 1, 1}, {-1, -1, -1}, 0}, {2, {0, 0, 0}, {}, 1.8f}, true},
      {{1, {1, 1, 1}, {-1, -1, -1}, 0}, {2, {0, 0, 0}, {}, 1.7f}, false},
      {{1, {1, 1, 1}, {-1, -1, -1}, 0}, {1, {1, 2, 1}, {-1, -1, -1}, 0}, true},
      {{1, {1, 1, 1}, {-1, -1, -1}, 0}, {1, {1, 0.9f, 1}, {-1, -1, -1}, 0}, false},
      {{3, {}, {}, 0}, {2, {0, 0, 0}, {}, 0.1f}, true},  // a pairing the check cannot judge
  };
  for (const Case& c : cases) {
    tools::MdfAudioDesc d;
    d.exit = {{1, 1, 1}};
    d.entryZone = c.entry;
    d.exitZone = c.exit;
    std::string bytes = tools::MdfAudioPayload(d);
    MDF_Audio m(&owner_.o, nullptr);
    ASSERT_NE(m.Load(bytes.data(), bytes.data() + bytes.size()), MDF_Cul_LoadFailed);
    EXPECT_EQ(AUDIO_ModifierSound_ValidateZone(&m), c.valid) << int(c.entry.kind) << int(c.exit.kind);
  }
}

TEST_F(AudioZones, AReverbZoneIsTestedOnceEveryFiveFramesAndType29DisablesIt) {
  // The owner's geometry: a square of side 4 around it.
  GEO_tdst_Object_ geometry{};
  geometry.st_Id.i_Type = GRO_Geometric;
  MATH_tdst_Vector_ points[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
  geometry.l_NbPoints = 4;
  geometry.dst_Point = points;
  OwnGeometry(&geometry);

  for (uint32_t type : {3u, 29u}) {
    MDF_AudioReverbZone zone(&owner_.o, nullptr);
    std::string bytes = tools::MdfReverbZonePayload(1, type);
    ASSERT_EQ(zone.Load(bytes.data(), bytes.data() + bytes.size()), 12u);
    // The first Apply runs a test at once, with the object far outside. The move inside therefore
    // falls between two tests and has to wait for the next one.
    positionObject_.At(10, 0, 0);
    zone.Apply(nullptr);  // tested: outside
    positionObject_.At(1, 1, 0);
    int noticed = -1;
    // Six frames are more than one interval of five, so a zone of type 3 must notice the move in
    // this loop, and for type 29 the silence is not just a matter of waiting.
    for (int frame = 0; frame < 6 && noticed < 0; ++frame) {
      zone.Apply(nullptr);
      if (zone.l_Inside != 0) noticed = frame;
    }
    if (type == 29) {
      EXPECT_EQ(noticed, -1) << "a reverb type of 29 disables the zone";
      continue;
    }
    EXPECT_GE(noticed, 0);
    EXPECT_LE(noticed, 4) << "entering is noticed within five frames";
    EXPECT_GT(noticed, 0) << "not in the frame after a test";
  }
  MDF_AudioReverbZone other(&owner_.o, nullptr);
  std::string v2 = tools::MdfReverbZonePayload(2, 5);
  // Version 2 is read for 8 bytes against 12 in version 1, and the reverb type given to the writer
  // does not arrive: it stays 0.
  EXPECT_EQ(other.Load(v2.data(), v2.data() + v2.size()), 8u);
  EXPECT_EQ(other.ul_ReverbType, 0u);
  NoGeometry();
}

TEST_F(AudioZones, AReverbZoneOutlinesAGeometryWhosePointsAreInItsVertexBuffer) {
  // A mesh loaded for drawing keeps its positions in its vertex buffer and no point array: the same
  // square of side 4, there.
  GEO_tdst_Object_ geometry{};
  geometry.st_Id.i_Type = GRO_Geometric;
  const MATH_tdst_Vector_ points[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
  // The buffer has room for the four positions, while the geometry's point array stays null and
  // its point count 0. The outline can then come from nowhere but the vertex buffer.
  geometry.st_VertexBuffer.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 4, 0, 0, 0, 0);
  for (uint32_t i = 0; i < 4; ++i) geometry.st_VertexBuffer.SetPosition(i, points[i]);
  OwnGeometry(&geometry);
  MDF_AudioReverbZone zone(&owner_.o, nullptr);
  std::string bytes = tools::MdfReverbZonePayload(1, 3);
  ASSERT_EQ(zone.Load(bytes.data(), bytes.data() + bytes.size()), 12u);
  positionObject_.At(1, 1, 0);
  // Five frames are sure to contain one test, whatever point of the interval the zone is at.
  for (int frame = 0; frame < 5 && zone.l_Inside == 0; ++frame) zone.Apply(nullptr);
  // The four points are all corners of the square, so the hull keeps each of them.
  EXPECT_EQ(zone.l_NbHull, 4);
  EXPECT_EQ(zone.l_Inside, 1);
  positionObject_.At(3, 0, 0);
  for (int frame = 0; frame < 5 && zone.l_Inside != 0; ++frame) zone.Apply(nullptr);
  EXPECT_EQ(zone.l_Inside, 0);
  NoGeometry();
}

// One request made to the loader: the file's key, the place where the result is to be stored, and
// the callback that goes with it.
struct BankRef {
  uint32_t key;
  uintptr_t* slot;
  uintptr_t (*callback)(uint32_t);
};
std::vector<BankRef> g_refs;

// The bank's key goes to the loader with the bank callback, and only for a record that is kept.
TEST_F(AudioZones, ASoundBankNamesItsBankToTheLoaderOnlyWhenItsRecordIsKept) {
  MDF_tdst_ShellHooks_ hooks{};
  // The hook captures nothing, so it writes to the global list. It leaves the slot untouched, and
  // the bank pointer is not filled in during this test.
  hooks.pfn_MakeFileRef = [](uint32_t key, uintptr_t* slot, uintptr_t (*callback)(uint32_t)) {
    g_refs.push_back({key, slot, callback});
  };
  const MDF_tdst_ShellHooks_* saved = MDF_pst_GetShellHooks();
  MDF_SetShellHooks(&hooks);
  g_refs.clear();
  // Of the four records just the second may ask for a bank. The first is dropped because of its
  // platform mask, the third has no bank key, and the key 0xFFFFFFFF of the fourth stands for no
  // bank.
  const std::string chain = tools::MdfChain({
      {64, tools::kMdfHasPlatformMask, 0x17, tools::MdfSoundBankPayload(true, 0x700)},
      {64, 0, 8, tools::MdfSoundBankPayload(true, 0x900)},
      {64, 0, 8, tools::MdfSoundBankPayload(false, 0)},
      {64, 0, 8, tools::MdfSoundBankPayload(true, 0xFFFFFFFFu)},
  });
  std::string bytes = chain;
  MDF_Modifier* head = nullptr;
  EXPECT_EQ(MDF_ul_Modifier_Load(&head, bytes.data(), bytes.data() + bytes.size(), 1, &owner_.o),
            bytes.size() - 4);
  ASSERT_EQ(g_refs.size(), 1u);
  EXPECT_EQ(g_refs[0].key, 0x900u);
  EXPECT_EQ(g_refs[0].callback, &CAudioBank::SND_ul_CallbackLoadAudioBank);
  // The slot is the pst_Bank field inside the modifier at the head of the list, so the modifier
  // must stay where it is until the loader has filled it. It also shows that the head is the
  // second record and that the first was not kept.
  EXPECT_EQ(g_refs[0].slot, reinterpret_cast<uintptr_t*>(&static_cast<MDF_SoundBank*>(head)->pst_Bank));
  // The list is destroyed while the test's hooks are still installed. They are a local of this
  // test, so the saved table has to be back before it returns.
  MDF_Modifier_DestroyList(head);
  MDF_SetShellHooks(saved);
}

}  // namespace
