/*
 * Loads worlds and single object files built in memory and checks what the loader makes of them. A
 * description says what an object holds, a writer turns it into script or binary form, and the
 * loaded object is found again by its key; many tests repeat their checks over both forms.
 * References such as fathers are recorded while a file is read and filled in when resolved, so one
 * test watches the count of pending ones. Between loads the worlds are destroyed and the file
 * module and manager are reset, since the same keys are used again. The last test reduces a whole
 * loaded world to one digest.
 */
#include "engine/shell/OBJload.h"

#include <gtest/gtest.h>

#include "engine/anim/ANI.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_SectoElement.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/WORload.h"
#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "framework/switcherhook.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "shell_environment.h"
#include "tools/mdfwriter.h"
#include "world_fixture.h"

namespace {

using tools::DataForm;

constexpr uint32_t kWorld = 0x1000, kList = 0x1001, kObject = 0x2000, kFather = 0x2001;
// The identity of the object that Rich describes. It leads the reader through many optional parts
// of the record at once, so a part read with the wrong length would upset what is read after it.
constexpr uint32_t kRich = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Extended |
                           OBJ_IdFlag_InitialMatrix | OBJ_IdFlag_ValueRecord | OBJ_IdFlag_OrientedBox;

// Writes a world holding one described object and a father standing at (10, 0, 0), loads it and
// hands back the object. A test that loads more than once has to destroy the worlds and reset the
// file module and the manager itself between the loads.
class ObjectFileTest : public WorldTest {
 protected:
  // A world of the two objects, loaded in the given form; returns the object under kObject.
  OBJ_tdst_GameObject_* Load(const tools::ObjectDesc& o, DataForm form,
                             const std::vector<std::pair<uint32_t, std::string>>& raw = {}) {
    tools::Level level;
    for (const auto& [key, bytes] : raw) level.AddRaw(key, bytes);
    tools::WorldDesc w;
    w.objectList = kList;
    level.AddWorld(kWorld, w);
    // The object is listed before its father, so its father link names something not loaded yet
    // and has to be filled in later.
    level.AddObjectList(kList, {kObject, kFather});
    level.AddObject(kObject, o);
    tools::ObjectDesc father;
    father.global = tools::Mat::Translation(10, 0, 0);
    level.AddObject(kFather, father);
    Open(level, form);
    world_ = LoadWorld(kWorld);
    if (world_ == nullptr) return nullptr;
    const uintptr_t p = manager_->SearchAddressWithKey(kObject);
    // The manager answers 0xFFFFFFFF for a key it does not know; this becomes null, so that
    // callers have one failure value to test.
    return p == 0xFFFFFFFFu ? nullptr : reinterpret_cast<OBJ_tdst_GameObject_*>(p);
  }
  // The world of the latest Load, or null when that load failed.
  WOR_tdst_World_* world_ = nullptr;
};

// Describes an object with most fields set to values that can be told apart and with masks full of
// ones, so that a bit the loader drops shows in the result. For example the control word goes in
// as 0x7FFFFFFF and comes out as 0x7BFBFFA0 at version 21: the bits 0x0404005F were cleared.
tools::ObjectDesc Rich(uint32_t version) {
  tools::ObjectDesc o;
  o.version = version;
  o.identity = kRich;
  o.control = 0x7FFFFFFF;
  o.misc = 0x3F;
  o.visibility = 0xAC;
  o.loadedB = 255;
  o.test = 9;
  o.process = 0x0C;
  o.global = tools::Mat::Translation(1, 2, 3);
  o.initial = tools::Mat::Translation(4, 5, 6);
  o.bvMin = {-1, -2, -3};
  o.bvMax = {1, 2, 3};
  o.oMin = {-4, -4, -4};
  o.oMax = {4, 4, 4};
  o.visual.flags = 0x0FFFFFFF;
  o.visual.w = 0x0B;
  o.visual.colours = {0x11223344, 0x55667788};
  o.father = kFather;
  o.local = tools::Mat::Translation(1, 0, 0);
  o.flagsA = 0x1234;
  o.priority = 3;
  o.extraFlags = 0xFF;
  o.valueRecord[0] = 0xA;
  // Index 11 + 9 = 20 of the description; in the loaded record the test finds it at
  // aul_Trailing[8].
  o.valueRecord[11 + 9] = 0x99;  // the tenth trailing word
  o.order = 77;
  return o;
}

TEST_F(ObjectFileTest, EveryVersionLoadsFromBothForms) {
  struct Case {
    uint32_t version;
    uint32_t drawMask;
    uint8_t visibility;
    uint32_t control;
    uint16_t extraFlags;
  };
  // All rows load the same description, so the differences come from the version. The draw mask
  // gains 0x00100000 at version 9, 0x200 at 10, 0x400 at 11, 0x08000000 at 19 and 0x00040000 at
  // 20. Visibility is 0 before 17, then 0xAE, and the file's own 0xAC at 21. The control word
  // gains 0x00030000 at 17, and the extra flags gain 0x2 at 6 and 0x1 at 8. Version 3 has a test
  // of its own below.
  const Case cases[] = {
      {0, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {1, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},
      {2, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {4, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},
      {5, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF4},     {6, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF6},
      {7, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF6},     {8, 0x07EBF9FF, 0, 0x7BF8FFA0, 0xF7},
      {9, 0x07FBF9FF, 0, 0x7BF8FFA0, 0xF7},     {10, 0x07FBFBFF, 0, 0x7BF8FFA0, 0xF7},
      {11, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {12, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {13, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {14, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {15, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},    {16, 0x07FBFFFF, 0, 0x7BF8FFA0, 0xF7},
      {17, 0x07FBFFFF, 0xAE, 0x7BFBFFA0, 0xF7}, {18, 0x07FBFFFF, 0xAE, 0x7BFBFFA0, 0xF7},
      {19, 0x0FFBFFFF, 0xAE, 0x7BFBFFA0, 0xF7}, {20, 0x0FFFFFFF, 0xAE, 0x7BFBFFA0, 0xF7},
      {21, 0x0FFFFFFF, 0xAC, 0x7BFBFFA0, 0xF7},
  };
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "version " << c.version << (form == DataForm::kBinary ? " binary" : ""));
      OBJ_tdst_GameObject_* o = Load(Rich(c.version), form);
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->ul_StatusAndControlFlags, c.control);
      // Of the file's 0x3F the loader keeps 0x30; the attached bit is there because the object has
      // joined a world.
      EXPECT_EQ(o->uc_MiscFlags, 0x30 | OBJ_MiscFlag_Attached);
      EXPECT_EQ(o->uc_Visibility, c.visibility);
      EXPECT_EQ(o->uc_LoadedB, 0);
      EXPECT_EQ(o->uc_TestByte, 9);
      // The file gives 0x0C, and the loaded byte has the bits 0x03 as well, which makes 15.
      EXPECT_EQ(o->uc_ProcessMarks, 15);
      EXPECT_EQ(OBJ_pst_GetInitialMatrixSlot(o)->T.y, 5.0f);
      EXPECT_EQ(o->pst_BV->st_GMin.z, -3.0f);
      EXPECT_EQ(o->pst_BV->st_GMaxInit.y, 2.0f);
      EXPECT_EQ(o->pst_BV->st_OMax.x, 4.0f);
      auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
      EXPECT_EQ(v->ul_DrawMask, c.drawMask);
      EXPECT_EQ(v->c_Display, -5);  // 11 is above 10: less 16
      ASSERT_EQ(v->st_VertexColors.ul_Count, 2u);
      EXPECT_EQ(v->st_VertexColors.dul_Colors[1], 0x55667788u);
      EXPECT_EQ(OBJ_pst_GetFather(o),
                reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kFather)));
      EXPECT_EQ(OBJ_pst_GetFatherInit(o), OBJ_pst_GetFather(o));
      EXPECT_EQ(o->pst_Extended->uw_FlagsA, 0x1234);
      EXPECT_EQ(o->pst_Extended->uc_AiPrio, 3);
      EXPECT_EQ(o->pst_Extended->uw_ExtraFlags, c.extraFlags);
      EXPECT_EQ(o->pst_Extended->pst_ValueRecord->aul_Words[0], 0xAu);
      EXPECT_EQ(o->pst_Extended->pst_ValueRecord->aul_Trailing[8], 0x99u);
      EXPECT_EQ(o->pst_Extended->ul_Order, 77u);
      DestroyWorlds();
      BIG_CloseModule();
      BIG_InitModule();
      manager_->BeforeLoading();
    }
  }
}

TEST_F(ObjectFileTest, OldVisualsSpecialCases) {
  // Version 3: W bit 11 clears bits 0x70000000; bits 8 and 9 clear bring the two old blocks.
  tools::ObjectDesc o = Rich(3);
  o.visual.flags = 0x7FFFFFFF;
  o.visual.w = 0x800;
  o.visual.oldBlockKey = 1;
  // Twelve floats load as a block of 2 and six as a block of 1, so six floats make one counted
  // item.
  o.visual.weightGroups = {std::vector<float>(12, 0.5f), std::vector<float>(6, 1.0f)};
  OBJ_tdst_GameObject_* loaded = Load(o, DataForm::kScript);
  ASSERT_NE(loaded, nullptr);
  auto* v = static_cast<GRO_tdst_Visu_*>(loaded->pst_Base->pst_Visu);
  EXPECT_EQ(v->ul_DrawMask & 0x70000000u, 0u);
  ASSERT_EQ(v->uw_NbBlocks, 2);
  EXPECT_EQ(v->puw_Blocks[0], 2);
  EXPECT_EQ(v->puw_Blocks[1], 1);
  EXPECT_EQ(loaded->pst_Extended->ul_Order, 77u);
}

TEST_F(ObjectFileTest, PersonalitiesBeyondTheThirdAreSkipped) {
  tools::ObjectDesc o;
  o.identity = OBJ_IdFlag_Extended;
  o.systemFlags = 0x1;
  o.personalities = {0x5000, 0x5001, 0x5002, 0x5003, 0x5004};
  o.order = 5;
  o.control = 0x7FF7FFFF;
  OBJ_tdst_GameObject_* loaded = Load(o, DataForm::kScript);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->pst_Extended->pst_Personalities, nullptr);
  EXPECT_EQ(loaded->pst_Extended->pst_Personalities->ul_Count, 3u);
  // One bit for each of the three that were kept: (1 << 3) - 1 = 7.
  EXPECT_EQ(loaded->pst_Extended->pst_Personalities->ul_SharedMask, 0x7u);
  // The order is still right, so passing over the two extra keys did not disturb the rest of the
  // record.
  EXPECT_EQ(loaded->pst_Extended->ul_Order, 5u);
  // A control value without bit 0x80000 leaves the object without it.
  EXPECT_EQ(loaded->ul_StatusAndControlFlags & 0x80000u, 0u);
}

TEST_F(ObjectFileTest, ADamagedFileIsRefusedWholeAndRecordsNothing) {
  const std::string whole = tools::ObjectFile(Rich(21), DataForm::kScript);
  tools::BigWriter w;
  // Stores every shorter beginning of the file, from 0 bytes up to one byte less than the whole,
  // under the key 0x3000 + n. The whole file takes the key just below that range.
  for (uint32_t n = 0; n < whole.size(); ++n) w.AddFile(0x3000 + n, whole.substr(0, n));
  w.AddFile(0x2FFF, whole);
  Open(w.Build());
  const uint32_t pending = LOA_ul_GetPendingCount();
  for (uint32_t n = 0; n < whole.size(); ++n) {
    // A cut file must give 0 and leave the pending count alone. A reference recorded before the
    // cut was noticed would later be written into an object that no longer exists.
    EXPECT_EQ(OBJ_ul_GameObjectCallback(0x3000 + n), 0u) << n;
    EXPECT_EQ(LOA_ul_GetPendingCount(), pending) << n;
  }
  const uintptr_t o = OBJ_ul_GameObjectCallback(0x2FFF);
  ASSERT_NE(o, 0u);
  EXPECT_EQ(LOA_ul_GetPendingCount(), pending + 1);  // the father, for both of its slots
  // The father's key is not in this bank, so its reference is still pending, with slots inside the
  // object. The ring is reset before the object goes, so that nothing writes to those slots
  // afterwards.
  LOA_ResetRing();
  OBJ_GameObject_Delete(reinterpret_cast<OBJ_tdst_GameObject_*>(o), 0);
}

// The chain is read through the modifiers' factory, and the record goes on after its end word; a record
// that cannot be read cuts the chain there, and the object loads with what came before it.
TEST_F(ObjectFileTest, TheModifierChainIsReadAndAnUnreadableRecordCutsItWithTheObjectLoaded) {
  tools::MdfPendulaDesc p;
  p.axes = 0x1;
  p.axis[0] = {0.25f, 0, 0, 1.0f};
  const std::string pendula = tools::MdfPendulaPayload(p);
  // In the second row the record of type 10 with an empty payload is the one that cannot be read.
  // The third modifier is therefore never reached, and the order, which comes after the chain,
  // stays 0 instead of 77.
  struct Case {
    std::string chain;
    std::vector<uint32_t> types;
    uint32_t order;
  } cases[] = {
      {tools::MdfChain({{42, 0, 8, pendula}, {42, tools::kMdfStartsInactive, 8, pendula}}), {42, 42}, 77},
      {tools::MdfChain({{42, 0, 8, pendula}, {10, 0, 8, ""}, {42, 0, 8, pendula}}), {42}, 0},
  };
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.types.size() << (form == DataForm::kBinary ? " binary" : ""));
      tools::ObjectDesc d = Rich(21);
      d.modifiers = c.chain;
      OBJ_tdst_GameObject_* o = Load(d, form);
      ASSERT_NE(o, nullptr);
      std::vector<uint32_t> types;
      for (MDF_Modifier* m = o->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next) {
        types.push_back(m->ul_Type);
        EXPECT_EQ(m->pst_GO, o);
      }
      EXPECT_EQ(types, c.types);
      EXPECT_EQ(o->pst_Extended->ul_Order, c.order);
      DestroyWorlds();
      BIG_CloseModule();
      BIG_InitModule();
      manager_->BeforeLoading();
    }
  }
}

// A sound-bank modifier's key is one of its object file's references: the bank is loaded with the file
// and the modifier holds a use of it once its object is attached.
TEST_F(ObjectFileTest, ASoundBankModifierLoadsItsBankWithTheObject) {
  // The bank is one word, 255 zero bytes and three more words, 4 + 255 + 12 = 271 bytes, with the
  // words in the byte order of the machine that runs the test.
  std::string bank;
  for (uint32_t w : {1u}) bank.append(reinterpret_cast<const char*>(&w), 4);
  bank += std::string(255, '\0');
  for (uint32_t w : {2u, 0u, 0u}) bank.append(reinterpret_cast<const char*>(&w), 4);
  // The entry the engine's start fills (the start-up test sees it filled).
  MDF_tdst_ShellHooks_ hooks{};
  // The modifier turns its key into a file reference through this entry, so it has to be in place
  // before the object is loaded.
  hooks.pfn_MakeFileRef = &OBJ_MakeModifierRef;
  // hooks is a local of this test, so the former pointer is kept and put back at the end.
  const MDF_tdst_ShellHooks_* saved = MDF_pst_GetShellHooks();
  MDF_SetShellHooks(&hooks);
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    tools::ObjectDesc d = Rich(21);
    d.modifiers = tools::MdfChain({{64, 0, 8, tools::MdfSoundBankPayload(true, 0x4000)}});
    d.modifierRefs = {0x4000};
    OBJ_tdst_GameObject_* o = Load(d, form, {{0x4000, bank}});
    ASSERT_NE(o, nullptr);
    auto* m = static_cast<MDF_SoundBank*>(o->pst_Extended->pst_Modifiers);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->ul_Type, MDF_Cul_Type_SoundBank);
    ASSERT_NE(m->pst_Bank, nullptr);
    EXPECT_NE(m->b_Referenced, 0);
    EXPECT_EQ(o->pst_Extended->ul_Order, 77u);
    DestroyWorlds();
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
  MDF_SetShellHooks(saved);
}

// A loaded object hands its sectorisation element to the visibility manager, once, and takes it back
// when it goes.
TEST_F(ObjectFileTest, ALoadedSectorIsRegisteredWithTheVisibilityManager) {
  VisibilityManagement::VisibilityManager* vm = VisibilityManagement::VisibilityManager::GetInstance();
  vm->Initialize();
  VIS_tdst_Hooks_ hooks{};  // the entries the engine's start fills for sectorisation
  hooks.pfn_GetSectoElement = &GAO_pst_ModifierSectorisationElement_Get;
  hooks.pfn_DestroyLightPartition = &GAO_ModifierSectorisationElement_DestroyLightPartition;
  const VIS_tdst_Hooks_* savedHooks = VIS_GetHooks();
  VIS_SetHooks(&hooks);
  tools::ObjectDesc d;
  d.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Extended;
  d.bvMin = {-2, -2, -2};
  d.bvMax = {2, 2, 2};
  d.modifiers = tools::MdfChain({{36, 0, 8, tools::MdfSectoElementPayload({4, 0})}});
  OBJ_tdst_GameObject_* o = Load(d, DataForm::kBinary);
  ASSERT_NE(o, nullptr);
  EXPECT_NE(vm->GetRoot()->FindSector(o), nullptr);
  EXPECT_EQ(vm->GetRoot()->GetSectors().size(), 1u);
  auto* element = static_cast<MDF_SectoElement*>(MDF_pst_GetByType(o, MDF_Cul_Type_SectoElement, 0, 0));
  ASSERT_NE(element, nullptr);
  EXPECT_NE(element->st_Element.ul_Flags & MDF_Cul_SectoRegistered, 0u);
  // The world has to go while the manager is still initialised, because its objects take their
  // sectors back as they are deleted.
  DestroyWorlds();
  EXPECT_TRUE(vm->GetRoot()->GetSectors().empty());
  vm->Shutdown();
  VIS_SetHooks(savedHooks);
}

// A file of the newest version has its visual's vertex colours read into the record's block, which they
// go with whichever way the visual goes; an older file gives them an array of their own.
TEST_F(ObjectFileTest, VertexColoursLiveInTheRecordsBlockAndGoWithIt) {
  const std::vector<uint32_t> colours = {0x11223344, 0x55667788};
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    for (uint32_t version : {20u, 21u}) {
      SCOPED_TRACE(testing::Message() << "version " << version << (form == DataForm::kBinary ? " binary" : ""));
      OBJ_tdst_GameObject_* o = Load(Rich(version), form);
      ASSERT_NE(o, nullptr);
      const auto* v = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
      ASSERT_EQ(v->st_VertexColors.ul_Count, 2u);
      EXPECT_EQ(std::vector<uint32_t>(v->st_VertexColors.dul_Colors, v->st_VertexColors.dul_Colors + 2), colours);
      EXPECT_EQ(OBJ_b_InOwnBlock(o, v->st_VertexColors.dul_Colors), version == 21);
      DestroyWorlds();
      BIG_CloseModule();
      BIG_InitModule();
      manager_->BeforeLoading();
    }
  }
  // Three objects outside any world, under the game's allocator, which would see a colour array freed
  // alone: the visual removed by an identity change, freed with the object, and freed four frames after
  // its generated object (the block waits for it).
  shell_test::FrameworkScope framework;
  tools::BigWriter w;
  for (uint32_t k = 0; k < 3; ++k) w.AddFile(0x3000 + k, tools::ObjectFile(Rich(21), DataForm::kScript));
  Open(w.Build());
  OBJ_tdst_GameObject_* o[3];
  for (uint32_t k = 0; k < 3; ++k) {
    // The callback is run directly, so the objects belong to no world and their father keys stay
    // pending. That is why the ring is reset below before any of them is deleted.
    o[k] = reinterpret_cast<OBJ_tdst_GameObject_*>(OBJ_ul_GameObjectCallback(0x3000 + k));
    ASSERT_NE(o[k], nullptr);
    const auto* v = static_cast<GRO_tdst_Visu_*>(o[k]->pst_Base->pst_Visu);
    EXPECT_TRUE(OBJ_b_InOwnBlock(o[k], v->st_VertexColors.dul_Colors));
  }
  LOA_ResetRing();
  const uint32_t* kept = static_cast<GRO_tdst_Visu_*>(o[0]->pst_Base->pst_Visu)->st_VertexColors.dul_Colors;
  OBJ_ChangeIdentityFlags(o[0], o[0]->ul_IdentityFlags & ~OBJ_IdFlag_Visual, o[0]->ul_IdentityFlags);
  EXPECT_EQ(o[0]->pst_Base->pst_Visu, nullptr);
  // Still the block's bytes, untouched: no allocator took them back.
  EXPECT_EQ(std::vector<uint32_t>(kept, kept + 2), colours);
  // The comparison above has to come before this, because kept points into the block that goes
  // here.
  OBJ_GameObject_Delete(o[0], 0);
  OBJ_GameObject_Delete(o[1], 0);
  // Marked as generated by hand, so that the delete sends its visual to the ring instead of
  // freeing it at once.
  o[2]->ul_IdentityFlags |= OBJ_IdFlag_Generated;
  OBJ_GameObject_Delete(o[2], 0);
  OBJ_GameObject_DoDelayedVisualFree(true);
  EXPECT_TRUE(Quor::MemDefaultAllocator::pRef->CheckConsistency());
}

TEST_F(ObjectFileTest, ALoopOfFathersIsCutAndTheRestLoads) {
  tools::Level level;
  tools::WorldDesc w;
  w.objectList = kList;
  level.AddWorld(kWorld, w);
  level.AddObjectList(kList, {0x2100, 0x2101, 0x2102});
  auto child = [](uint32_t father) {
    tools::ObjectDesc o;
    o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy;
    o.father = father;
    return o;
  };
  // 0x2100 and 0x2101 name each other, which makes the loop; 0x2102 hangs from the loop without
  // being part of it.
  level.AddObject(0x2100, child(0x2101));
  level.AddObject(0x2101, child(0x2100));
  level.AddObject(0x2102, child(0x2100));
  Open(level, DataForm::kScript);
  WOR_tdst_World_* world = WOR_pst_LoadWorld(kWorld);
  ASSERT_NE(world, nullptr);
  // The loader was called directly, so the world is added to the fixture's list by hand to be
  // closed with the others.
  worlds_.push_back(world);
  auto get = [&](uint32_t k) {
    return reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(k));
  };
  EXPECT_EQ(TAB_ul_PFtable_GetNbElems(&world->st_AllObjects), 3u);
  // Either of the two links may be the one that is cut, so both outcomes are accepted. What
  // matters is that following the fathers comes to an end.
  EXPECT_TRUE(OBJ_pst_GetFather(get(0x2100)) == nullptr || OBJ_pst_GetFather(get(0x2101)) == nullptr);
  EXPECT_EQ(OBJ_pst_GetFather(get(0x2102)), get(0x2100));
}

// The texture list's tables live in the second bank: its allocator is set up before the framework
// starts, as the program does.
struct SecondBank {
  SecondBank() {
    RegisterMemoryHook();
    AllocMEM2AllocatorInMEM2();
  }
};
// Base classes are constructed in the order they are listed, so SecondBank has done its work
// before construction of the fixture begins. Swapping the two bases would lose that order.
class TextureKeyTest : private SecondBank, public ObjectFileTest {};

// From version 15 a visual names its own texture: visuals naming one key share the list's entry, each
// with a use of its own, and give the uses back when they go; older visuals and absent keys name none.
TEST_F(TextureKeyTest, AVisualsTextureKeyNamesASharedListEntryWithAUseEach) {
  constexpr uint32_t kTexture = 0x7700;
  TEX_List_Init();
  struct Case {
    uint32_t version;
    uint32_t texture;
    bool named;
  };
  // The first two rows name the texture, which is where the count of 2 below comes from. Version
  // 14 has the key but is too old to use it, and the last two rows have an absent key, once as
  // kNoKey and once as 0.
  const Case cases[] = {{21, kTexture, true}, {15, kTexture, true}, {14, kTexture, false},
                        {21, tools::kNoKey, false}, {21, 0, false}};
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    tools::Level level;
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
      tools::ObjectDesc o;
      o.version = cases[i].version;
      o.identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
      o.visual.texture = cases[i].texture;
      level.AddObject(kObject + i, o);
      keys.push_back(kObject + i);
    }
    tools::WorldDesc w;
    w.objectList = kList;
    level.AddWorld(kWorld, w);
    level.AddObjectList(kList, keys);
    Open(level, form);
    WOR_tdst_World_* world = LoadWorld(kWorld);
    ASSERT_NE(world, nullptr);
    const TEX_tdst_Data_* entry = TEX_pst_List_FindTexture(kTexture);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(TEX_List_GetRefCount(entry->ul_State), 2u);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
      auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kObject + i));
      ASSERT_NE(reinterpret_cast<uintptr_t>(o), 0xFFFFFFFFu);
      EXPECT_EQ(static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu)->w_TextureIndex,
                cases[i].named ? entry->w_Index : -1)
          << "version " << cases[i].version << " key " << cases[i].texture;
    }
    DestroyWorlds();
    // A visual still waiting in the ring would hold its use, so the ring is emptied before the
    // entry is looked for.
    OBJ_GameObject_DoDelayedVisualFree(true);
    EXPECT_EQ(TEX_pst_List_FindTexture(kTexture), nullptr) << "both uses were given back";
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
  TEX_List_Free();
}

// Everything an object holds after its world is loaded, with objects named by their keys, so that a
// change of how the records are laid out or read can be checked to leave the loaded state as it was.
class LoadedStateTest : public ObjectFileTest {
 protected:
  // Values are added as raw bytes, so their width and order are part of the result: changing
  // either changes the digest even when the loaded state is the same. Addresses must not go
  // through here; PutKey replaces them with keys.
  void Put(const void* p, size_t n) { dump_.append(static_cast<const char*>(p), n); }
  template <typename T>
  void Put(const T& v) {
    Put(&v, sizeof v);
  }
  // Writes an object's key in place of its address, which may differ from run to run. A null
  // pointer is written as 0.
  void PutKey(const void* object) {
    Put(object == nullptr ? 0u : manager_->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(object)));
  }
  void PutMat(const MATH_tdst_Matrix_& m) { Put(&m, sizeof m); }
  // Whether the visual exists is written before its fields, and the counts before their arrays, so
  // that a missing part cannot pass for a shifted one.
  void PutVisual(const GRO_tdst_Visu_* v) {
    Put(v != nullptr);
    if (v == nullptr) return;
    Put(v->ul_DrawMask);
    Put(v->st_VertexColors.ul_Count);
    if (v->st_VertexColors.ul_Count != 0)
      Put(v->st_VertexColors.dul_Colors, v->st_VertexColors.ul_Count * 4u);
    Put(v->ul_NbVertices);
    Put(v->uc_Lighting);
    Put(v->uc_DrawMode);
    Put(v->c_Display);
    Put(v->uw_NbBlocks);
    if (v->uw_NbBlocks != 0) Put(v->puw_Blocks, v->uw_NbBlocks * 2u);
    PutKey(v->pst_AmbientLight);
    PutKey(v->pst_SecondLight);
    Put(v->uc_Flags);
    Put(v->w_TextureIndex);
  }
  // Writes the record, its matrices and bounds, then the basic and extended parts that exist. The
  // identity flags decide how shared pointers are read: pst_Visu is a plain visual under Visual
  // and an animation under Anim, and p_Gizmos holds links under GizmoLinks and matrices otherwise.
  // Taking one for the other would walk unrelated memory.
  void PutObject(OBJ_tdst_GameObject_* o) {
    Put(o->ul_IdentityFlags);
    Put(o->ul_StatusAndControlFlags);
    Put(o->uc_MiscFlags);
    Put(o->uc_Visibility);
    Put(o->uw_BroadPhaseIndex);
    Put(o->uw_Status2);
    Put(o->uc_InView);
    Put(o->uc_LoadedB);
    Put(o->uc_TestByte);
    Put(o->uc_ProcessMarks);
    Put(o->f_FactorA);
    Put(o->f_FactorB);
    Put(o->ul_WordA);
    Put(o->ul_WordB);
    for (uint32_t i = 0; i < OBJ_ul_MatrixCount(o->ul_IdentityFlags); ++i) PutMat(o->pst_GlobalMatrix[i]);
    Put(o->pst_BV, OBJ_Cul_BVSizeWithOBox);
    if (OBJ_tdst_BasicParts_* b = o->pst_Base) {
      if ((o->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0)
        PutVisual(static_cast<GRO_tdst_Visu_*>(b->pst_Visu));
      if ((o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) {
        const auto* a = static_cast<ANI_st_GameObjectAnim_*>(b->pst_Visu);
        Put(a->ul_DefaultAnimKey);
        Put(a->ul_ShapeKey);
        Put(a->ul_SkeletonKey);
        Put(a->ul_SkeletonInfoKey);
        Put(a->ul_NbVisu);
        for (uint32_t i = 0; i < a->ul_NbVisu; ++i) PutVisual(a->dpst_Visu[i]);
      }
      if (OBJ_tdst_HierarchyLink_* l = b->pst_Hierarchy) {
        PutKey(l->pst_FatherInit);
        PutKey(l->pst_Father);
        PutMat(l->st_LocalMatrix);
      }
      if (OBJ_tdst_GizmoSet_* g = b->pst_AddMatrix) {
        Put(g->l_NbGizmos);
        for (int32_t i = 0; i < g->l_NbGizmos; ++i) {
          if ((o->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0) {
            const auto& k = static_cast<OBJ_tdst_GizmoPtr_*>(g->p_Gizmos)[i];
            PutKey(k.pst_GO);
            Put(k.l_Gizmo);
          } else {
            PutMat(static_cast<MATH_tdst_Matrix_*>(g->p_Gizmos)[i]);
          }
        }
      }
    }
    if (OBJ_tdst_ExtraParts_* x = o->pst_Extended) {
      Put(x->uw_FlagsA);
      Put(x->uw_FlagsAInit);
      Put(x->uc_AiPrio);
      Put(x->uc_LoadedC);
      Put(x->uw_ExtraFlags);
      Put(x->ul_SystemFlags);
      Put(x->f_ValueA);
      Put(x->f_ValueB);
      Put(x->f_TimeFactor);
      Put(x->ul_Order);
      Put(x->pst_ValueRecord != nullptr);
      if (x->pst_ValueRecord != nullptr) Put(*x->pst_ValueRecord);
      Put(x->pst_Personalities != nullptr);
      if (x->pst_Personalities != nullptr) {
        Put(x->pst_Personalities->ul_Count);
        Put(x->pst_Personalities->ul_SharedMask);
      }
      Put(x->pst_LinkedObjects != nullptr);
      if (x->pst_LinkedObjects != nullptr) {
        Put(x->pst_LinkedObjects->ul_Flags);
        for (OBJ_tdst_GameObject_* l : x->pst_LinkedObjects->apst_Objects) PutKey(l);
      }
    }
  }
  // FNV-1a of the state of the objects under `keys`, in that order.
  uint64_t Digest(const std::vector<uint32_t>& keys) {
    dump_.clear();
    for (uint32_t k : keys) {
      const uintptr_t p = manager_->SearchAddressWithKey(k);
      // The key goes in even when no object is found for it, so a missing object still changes the
      // digest.
      Put(k);
      if (p != 0xFFFFFFFFu) PutObject(reinterpret_cast<OBJ_tdst_GameObject_*>(p));
    }
    uint64_t h = 0xCBF29CE484222325ull;
    // The byte is made unsigned before the XOR. Where char is signed, 0x80 would otherwise widen
    // to 0xFFFFFFFFFFFFFF80 and disturb the upper bits of the hash.
    for (char c : dump_) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    return h;
  }
  std::string dump_;
};

TEST_F(LoadedStateTest, AWorldOfEveryKindOfObjectLoadsToTheSameState) {
  constexpr uint32_t kFirst = 0x2200;
  // Eight objects under the keys 0x2200 to 0x2207, each leading through other parts of the record:
  // 0 is the rich one, 1 has extra matrices, 2 is animated, 3 holds gizmos and 4 links to them, 5
  // has an extended part without a base, and 6 and 7 form a hierarchy.
  std::vector<tools::ObjectDesc> objects(8);
  objects[0] = Rich(21);
  objects[0].father = kFirst + 6;
  objects[1].identity =
      OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_FlashMatrix | OBJ_IdFlag_InitialMatrix;
  objects[1].global = tools::Mat::Translation(7, 8, 9);
  objects[1].initial = tools::Mat::Translation(-7, -8, -9);
  objects[1].visual.colours.assign(16, 0xFF00FF00u);
  objects[1].visual.ambient = kFirst + 7;
  objects[2].identity = OBJ_IdFlag_Base | OBJ_IdFlag_Anim;
  objects[2].animKeys = {0x10, 0x11, 0x12, 0x13};
  objects[2].storedVisuals = {{true, {}}, {false, {}}};
  objects[2].storedVisuals[0].second.colours = {1, 2, 3};
  objects[3].identity = OBJ_IdFlag_Base | OBJ_IdFlag_Gizmos;
  objects[3].gizmos = {tools::Mat::Translation(1, 1, 1), tools::Mat::Translation(2, 2, 2)};
  objects[4].identity = OBJ_IdFlag_Base | OBJ_IdFlag_GizmoLinks;
  objects[4].gizmoLinks = {{kFirst + 3, 1}, {kFirst + 3, -1}};
  objects[5].identity = OBJ_IdFlag_Extended | OBJ_IdFlag_OrientedBox;
  objects[5].systemFlags = 0x1;
  objects[5].personalities = {0x5000, 0x5001};
  objects[5].linkedWord = 0x3;
  objects[5].linked = {kFirst, kFirst + 1, tools::kNoKey, kFirst + 2};
  objects[5].oMin = {-1, -1, -1};
  objects[5].oMax = {1, 1, 1};
  // A chain listed child first: 0 hangs from 6, which hangs from 7.
  objects[6].identity = OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_InitialMatrix;
  objects[6].father = kFirst + 7;
  objects[6].local = tools::Mat::Translation(0, 3, 0);
  // This agrees with the father's place: (5, 0, 0) of object 7 plus the local (0, 3, 0) gives (5,
  // 3, 0).
  objects[6].initial = tools::Mat::Translation(5, 3, 0);
  objects[7].identity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual | OBJ_IdFlag_InitialMatrix;
  objects[7].global = objects[7].initial = tools::Mat::Translation(5, 0, 0);
  std::vector<uint32_t> keys;
  tools::Level level;
  for (uint32_t i = 0; i < objects.size(); ++i) {
    level.AddObject(kFirst + i, objects[i]);
    keys.push_back(kFirst + i);
  }
  tools::WorldDesc w;
  w.objectList = kList;
  level.AddWorld(kWorld, w);
  level.AddObjectList(kList, keys);
  // The state both forms gave when each part was a block of its own (with the matrix block zeroed
  // first, as the record's own block is now), and with the animated object's stored visuals consumed
  // as its animation part loads (it has no skeleton, so none is kept).
  constexpr uint64_t kDigest = 10436907971561659482ull;
  // Measured before any load, so that each round can show that it gave back the chunks it took.
  const uint32_t chunks = OBJ_ul_PoolChunkCount();
  for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
    SCOPED_TRACE(form == DataForm::kBinary ? "binary" : "script");
    Open(level, form);
    WOR_tdst_World_* world = LoadWorld(kWorld);
    ASSERT_NE(world, nullptr);
    // One constant serves both forms, so they have to agree with each other as well as with the
    // recorded state. It must be worked out again if the descriptions, the fields written or their
    // order are changed on purpose.
    EXPECT_EQ(Digest(keys), kDigest);
    // The records came from the world's pool, whose chunks go with the world.
    const auto* first = reinterpret_cast<OBJ_tdst_GameObject_*>(manager_->SearchAddressWithKey(kFirst));
    EXPECT_NE(first->ul_OwnBlockSize & OBJ_Cul_BlockInPool, 0u);
    DestroyWorlds();
    EXPECT_EQ(OBJ_ul_PoolChunkCount(), chunks);
    BIG_CloseModule();
    BIG_InitModule();
    manager_->BeforeLoading();
  }
}

}  // namespace
