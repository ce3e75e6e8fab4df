// Project settings: version and mode checks, tables and their lookups, the output's refusal, and the
// language reload of atomic data.
#include "sound/engine/data/RuloProjectSettings.h"

#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "tests/sound/engine/data/data_fixture.h"

namespace sound_data_test {
namespace {

using soundtool::Bytes;
using soundtool::ProjectDesc;

// Fixture for tests that start data loading from a project object. InitProject does the start, and
// TearDown undoes it even when the project was refused.
class ProjectTest : public DataTest {
 protected:
  // Loads the project file and initialises data loading from it.
  bool InitProject(const ProjectDesc& desc) {
    PutObject(Rulo::kProjectAtomicId, soundtool::ProjectObject(desc));
    // The load also raises the project's load count, so a test that calls InitProject repeatedly
    // must unload the project between calls.
    project_ = SND_LoadAtomicObject(Rulo::kProjectAtomicId, nullptr, 0, 0);
    return SND_fn_bInitDataLoadSnd(project_);
  }
  void TearDown() override {
    // Data loading ends while the project handle is still held; only then is the handle dropped.
    // Resetting the hooks keeps a hook set by one test from reaching the next.
    SND_fn_bDesInitDataLoadSnd();
    project_ = SNDObjectHandle();
    Rulo::Private::SetDataLoadHooks(Rulo::Private::DataLoadHooks());
    DataTest::TearDown();
  }
  // Keeps the project object referenced from InitProject until TearDown.
  SNDObjectHandle project_;
};

TEST_F(ProjectTest, VersionModeAndLanguageAreChecked) {
  struct Case {
    uint32_t version;
    const char* mode;
    uint32_t localised;
    const char* language;
    bool accepted;
    int32_t loadingMode;
  };
  // Letter case in the mode does not matter, but the whole word must match: "Atomic" gives mode 2
  // and "ATOMICX" is refused. A version that differs by one is refused too, and each refused row
  // expects loading mode -1.
  const Case cases[] = {
      {0x00220000u, "ATOMIC", 0, "", true, 2},   {0x00220000u, "package", 0, "", true, 3},
      {0x00220000u, "Atomic", 0, "", true, 2},   {0x00220001u, "ATOMIC", 0, "", false, -1},
      {0x00220000u, "ATOMICX", 0, "", false, -1}, {0x00220000u, "ATOMIC", 1, "", false, -1},
      {0x00220000u, "ATOMIC", 1, "fr", true, 2},
  };
  for (const Case& c : cases) {
    // The language is set before InitProject because the check of a localised project happens
    // during initialisation.
    SND_fn_vSetCurrentLangDirectory(c.language);
    ProjectDesc desc;
    desc.version = c.version;
    desc.mode = c.mode;
    desc.localised = c.localised;
    EXPECT_EQ(InitProject(desc), c.accepted) << c.mode << " " << c.version;
    EXPECT_EQ(Rulo::RuloProjectSettings::GetLoadingMode(), c.loadingMode) << c.mode;
    // Ending is done after refused rows as well, so each row starts uninitialised.
    SND_fn_bDesInitDataLoadSnd();
    EXPECT_FALSE(Rulo::Private::SND_fn_bIsProjectInitialisedImpl());
    // Takes back the load made by InitProject. While the project stayed loaded, a further load
    // would not build the next row's file.
    SND_UnloadAtomicObject(Rulo::kProjectAtomicId);
  }
}

TEST_F(ProjectTest, TablesAnswerByIdAndKeepTheLaterDuplicate) {
  ProjectDesc desc;
  // Id 2 is listed twice, with 22 and then 44, and not side by side, so the lookup has to cope
  // with unsorted input as well as with the duplicate.
  desc.tables[0] = {soundtool::TableRecord(1, 28, {11}), soundtool::TableRecord(2, 28, {22}),
                    soundtool::TableRecord(3, 28, {33}), soundtool::TableRecord(2, 28, {44})};
  desc.tables[2] = {soundtool::TableRecord(9, 4)};
  desc.tables[3] = {soundtool::TableRecord(5, 16, {0x880})};
  ASSERT_TRUE(InitProject(desc));
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  // The value at offset 4 is the first one after the record's id, so record 1 answers 11.
  EXPECT_EQ(Rulo::ReadBE32(settings->GetReverbPreset(1), 4), 11u);
  EXPECT_EQ(Rulo::ReadBE32(settings->GetReverbPreset(3), 4), 33u);
  // The later record wins, and asking twice must give the same answer.
  EXPECT_EQ(Rulo::ReadBE32(settings->GetReverbPreset(2), 4), 44u);
  EXPECT_EQ(Rulo::ReadBE32(settings->GetReverbPreset(2), 4), 44u);
  EXPECT_EQ(settings->GetReverbPreset(7), nullptr);
  // Id 1 exists among the reverb presets only; the occlusion table was left empty, so its lookup
  // gives null.
  EXPECT_EQ(settings->GetOcclusionPreset(1), nullptr);
  EXPECT_NE(settings->GetMultitrackChannelVolume(9), nullptr);
  EXPECT_EQ(CDynamicSingleton<Rulo::RuloRepository>::Instance()->m_MTTChannels.GetRefCount(9), 1);
  ASSERT_NE(settings->GetSoundTexture(5), nullptr);
  EXPECT_EQ(Refs(0x880), 1u);  // the texture's resource is referenced, not loaded
  EXPECT_FALSE(InMemory(0x880));
  // A second initialisation without a teardown changes nothing.
  EXPECT_EQ(settings->Initialize(SNDObjectHandlePriv(Registry()->GetObjectHandle(Rulo::kProjectAtomicId))),
            Rulo::kResultFail);
  SND_fn_bDesInitDataLoadSnd();
  // The texture held the only reference to 0x880 and nothing had loaded it, so its entry goes when
  // the settings are torn down.
  EXPECT_EQ(Entry(0x880), nullptr);
}

TEST_F(ProjectTest, ARefusedEngineConfigurationEmptiesTheTables) {
  Rulo::Private::DataLoadHooks hooks;
  // A result of 0 from this hook makes the initialisation fail, although the project object itself
  // is accepted.
  hooks.postInitEngineConf = [] { return 0; };
  Rulo::Private::SetDataLoadHooks(hooks);
  ProjectDesc desc;
  desc.tables[0] = {soundtool::TableRecord(1, 28)};
  EXPECT_FALSE(InitProject(desc));
  // Preset 1 was in the project, so a null answer shows that the tables were emptied after the
  // refusal.
  EXPECT_EQ(Rulo::RuloProjectSettings::Instance()->GetReverbPreset(1), nullptr);
  EXPECT_FALSE(Rulo::Private::SND_fn_bIsProjectInitialisedImpl());
}

TEST_F(ProjectTest, ALanguageChangeReadsLocalisedSoundDataAgain) {
  SND_fn_vSetMasterDirectory("snd/");
  // A localised project is accepted only with a language set, so this comes before InitProject.
  SND_fn_vSetCurrentLanguage("fr");
  ProjectDesc desc;
  desc.localised = 1;
  ASSERT_TRUE(InitProject(desc));
  // Each id has a file in both languages, told apart by the fill: 0xF1 for "fr" and 0xE2 for "en".
  PutObject(0x410, soundtool::SoundDataObject(Bytes(8, 0xF1)), "snd/fr/");
  PutObject(0x410, soundtool::SoundDataObject(Bytes(8, 0xE2)), "snd/en/");
  PutObject(0x411, soundtool::SoundDataObject(Bytes(8, 0xF1)), "snd/fr/");
  PutObject(0x411, soundtool::SoundDataObject(Bytes(8, 0xE2)), "snd/en/");
  // Flag 2 is what makes the sound data of this resource follow the language. The plain resource
  // lacks it, so 0x411 must keep its first content.
  const Bytes localised = soundtool::ResourceObject({.kind = 1, .flags = 2, .soundData = 0x410});
  const Bytes plain = soundtool::ResourceObject({.kind = 1, .soundData = 0x411});
  PutObject(0x220, localised, "snd/");
  PutObject(0x221, plain, "snd/");
  for (uint32_t id : {0x410u, 0x411u, 0x220u, 0x221u}) ASSERT_TRUE(Registry()->LoadObject(id, nullptr, 0)) << id;
  SND_fn_vSetCurrentLanguage("en");
  EXPECT_EQ(static_cast<const uint8_t*>(Entry(0x410)->data)[0], 0xE2);
  // An "en" file exists for 0x411 too, so 0xF1 shows that it was not read again.
  EXPECT_EQ(static_cast<const uint8_t*>(Entry(0x411)->data)[0], 0xF1);
  // Leaving the language reloads (no file without one: the sound data leaves memory); choosing one
  // while none is set only sets it.
  SND_fn_vSetCurrentLanguage(nullptr);
  EXPECT_FALSE(InMemory(0x410));
  SND_fn_vSetCurrentLanguage("fr");
  // The "fr" file exists, so 0x410 would be back in memory if this change had reloaded.
  EXPECT_FALSE(InMemory(0x410));
  EXPECT_TRUE(InMemory(0x411));
}

}  // namespace
}  // namespace sound_data_test
