/*
 * Tests two modifiers that plug into other systems through hook tables. The sectorisation element
 * enters its object in the visibility universe as a sector, door, occluder or quadtree and takes
 * it out again when destroyed. The pre-depth pass makes itself current between Apply and Unapply;
 * transparent draws added in that time are remembered with it, and its depth is drawn once before
 * them when the list is flushed. The fixtures install the hooks and global pointers before each
 * test and put them back afterwards.
 */
#include "engine/modifiers/MDFmodifier_SectoElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

using VisibilityManagement::VisibilityManager;

struct Object : modifier_test::ExtendedObject {
  Object() {
    // Gives the object a box two units wide on each axis as its bounding volume.
    o.pst_BV = &bv;
    bv.st_GMin = {-1, -1, -1};
    bv.st_GMax = {1, 1, 1};
  }
  // Destroys whatever is still in the modifier list, so a test that destroys a modifier itself
  // must unlink it first.
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  OBJ_tdst_BoundingVolume_ bv{};
};

uint32_t LoadInto(MDF_Modifier* m, const std::string& bytes) {
  // Load takes a writable pointer, so it is given a copy. The end pointer is what lets it notice a
  // payload that is too short.
  std::string copy = bytes;
  return m->Load(copy.data(), copy.data() + copy.size());
}

TEST(SectoElement, PayloadsByVersionAndKind) {
  Object owner;
  // The sizes count four-byte words. A door of version 4 takes 28 bytes; version 3 lacks the two
  // door values and takes 20; a sector of version 4 has no keys either and takes 12. Fields that a
  // payload does not carry must keep their defaults, 0xFFFFFFFF for the keys and 4 for the door
  // values.
  struct Case {
    tools::MdfSectoElementDesc desc;
    size_t size;
    uint32_t first, second, doorFirst, doorSecond;
  };
  const Case cases[] = {
      // A door of version 4 has its two keys and its two door values; of version 3 the values stay 4.
      {{4, 1, 11, 12, 0, 2, 3}, 28, 11, 12, 2, 3},
      {{3, 1, 11, 12, 0, 2, 3}, 20, 11, 12, 4, 4},
      // Versions 1 and 2 keep the keys before the flags; a sector of version 2 has one ignored word.
      {{2, 0, 21, 22, 0}, 24, 21, 22, 4, 4},
      {{1, 2, 21, 22, 0}, 20, 21, 22, 4, 4},
      {{4, 0, 21, 22, 0}, 12, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4},
      {{0}, 4, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 4},
  };
  for (const Case& c : cases) {
    const std::string bytes = tools::MdfSectoElementPayload(c.desc);
    ASSERT_EQ(bytes.size(), c.size) << c.desc.version;
    // Every proper prefix, the empty one included, must be refused. Each cut gets a new element,
    // so a half-filled one is not used again.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      MDF_SectoElement s(&owner.o, nullptr);
      EXPECT_EQ(LoadInto(&s, bytes.substr(0, cut)), MDF_Cul_LoadFailed) << c.desc.version << " cut " << cut;
    }
    MDF_SectoElement s(&owner.o, nullptr);
    EXPECT_EQ(LoadInto(&s, bytes), c.size);
    EXPECT_EQ(s.st_Element.ul_FirstSectorKey, c.first) << c.desc.version;
    EXPECT_EQ(s.st_Element.ul_SecondSectorKey, c.second);
    EXPECT_EQ(s.st_Element.ul_DepthFirst, c.doorFirst);
    EXPECT_EQ(s.st_Element.ul_DepthSecond, c.doorSecond);
    EXPECT_EQ(s.ul_Flags & MDF_C_Modifier_ApplyGen, MDF_C_Modifier_ApplyGen);
  }
}

class Sectors : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    // The visibility code reaches the modifier through these two pointers.
    hooks_.pfn_GetSectoElement = &GAO_pst_ModifierSectorisationElement_Get;
    hooks_.pfn_DestroyLightPartition = &GAO_ModifierSectorisationElement_DestroyLightPartition;
    VIS_SetHooks(&hooks_);
    VisibilityManager::GetInstance()->Initialize();
  }
  void TearDown() override {
    // Shutdown comes first, while the hooks are still installed. They are cleared after it because
    // the table is a member of this fixture and dies with it.
    VisibilityManager::GetInstance()->Shutdown();
    VIS_SetHooks(nullptr);
  }
  VIS_tdst_Hooks_ hooks_{};
};

TEST_F(Sectors, EachKindRegistersOnceAndLeavesWithItsModifier) {
  VisibilityManagement::NodeUniverse* root = VisibilityManager::GetInstance()->GetRoot();
  ASSERT_NE(root, nullptr);
  Object sector, door, occluder, quadtree, other;
  Object* objects[] = {&sector, &door, &occluder, &quadtree, &other};
  // The finders below cover kinds 0 to 3; kind 5 is checked only for its registered flag and
  // through the getter.
  const uint32_t kinds[] = {0, 1, 2, 3, 5};
  MDF_SectoElement* elements[5];
  for (int i = 0; i < 5; ++i) {
    elements[i] = objects[i]->Add<MDF_SectoElement>(MDF_Cul_Type_SectoElement);
    // The kind is set before registering, because it decides where in the universe the object is
    // entered.
    elements[i]->st_Element.ul_Kind = kinds[i];
    GAO_ModifierSectorisationElement_Register(elements[i]);
    EXPECT_NE(elements[i]->st_Element.ul_Flags & MDF_Cul_SectoRegistered, 0u) << kinds[i];
    EXPECT_EQ(GAO_pst_ModifierSectorisationElement_Get(&objects[i]->o), &elements[i]->st_Element);
  }
  EXPECT_NE(root->FindSector(&sector.o), nullptr);
  EXPECT_NE(root->FindDoor(&door.o), nullptr);
  EXPECT_NE(root->FindOccluder(&occluder.o), nullptr);
  EXPECT_NE(root->FindQuadtree(&quadtree.o), nullptr);
  EXPECT_EQ(root->GetSectors().size(), 1u);
  GAO_ModifierSectorisationElement_Register(elements[0]);
  EXPECT_EQ(root->GetSectors().size(), 1u) << "registered once";

  // A copy is not registered; destroying the elements takes their objects out again.
  MDF_Modifier* copy = MDF_pst_Modifier_Create(&sector.o, MDF_Cul_Type_SectoElement, elements[1]);
  EXPECT_EQ(static_cast<MDF_SectoElement*>(copy)->st_Element.ul_Kind, 1u);
  EXPECT_EQ(static_cast<MDF_SectoElement*>(copy)->st_Element.ul_Flags & MDF_Cul_SectoRegistered, 0u);
  MDF_Modifier_Destroy(copy);
  // The fifth element stays in its object's list and is destroyed with the object at the end of
  // the test body, before TearDown shuts the manager down.
  for (int i = 0; i < 4; ++i) {
    // Without this unlinking, the object's destructor would find the modifier in its list and
    // destroy it a second time.
    MDF_Modifier_DelInGameObject(&objects[i]->o, elements[i]);
    MDF_Modifier_Destroy(elements[i]);
  }
  EXPECT_EQ(root->FindSector(&sector.o), nullptr);
  EXPECT_EQ(root->FindDoor(&door.o), nullptr);
  EXPECT_EQ(root->FindOccluder(&occluder.o), nullptr);
  EXPECT_EQ(root->FindQuadtree(&quadtree.o), nullptr);
}

// A device that logs its depth-pass draws and the remembered draws in order.
std::vector<std::string> g_log;
class LogDevice : public GDInterface {
 public:
  void DrawIndexedTriangles(GEO_tdst_ElementIndexedTriangles_* e, MATH_tdst_Vector_*, GEO_tdst_UV_*,
                            uint32_t) override {
    // The material id identifies the element, as Visual numbers its elements from 0: "depth 1" is
    // the second one.
    g_log.push_back("depth " + std::to_string(e->l_MaterialId));
  }
};

// A transparent visual object with one geometry of `elements` elements and a material.
struct Visual {
  explicit Visual(int32_t elements) {
    object.o.ul_IdentityFlags |= OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    // The object leads to the geometry and the material through pointers to members of this same
    // struct, so a Visual must not be copied or moved.
    object.o.pst_Base = &base;
    base.pst_Visu = &visu;
    geometry.st_Id.i_Type = GRO_Geometric;
    geometry.l_NbElements = elements;
    geometry.dst_Element = GEO_pst_NewElements(static_cast<uint32_t>(elements), false);
    for (int32_t i = 0; i < elements; ++i) geometry.dst_Element[i].l_MaterialId = static_cast<int16_t>(i);
    visu.pst_Object = &geometry.st_Id;
    level.ul_Flags = 0;
    texture.st_Id.i_Type = GRO_MaterialMultiTexture;
    texture.ul_ValidMask = 0x40;  // transparent
    texture.pst_FirstLevel = &level;
    visu.pst_Material = &texture.st_Id;
  }
  // The count is read again here to free the array, so a test must leave l_NbElements as the
  // constructor set it.
  ~Visual() { GEO_DeleteElements(geometry.dst_Element, static_cast<uint32_t>(geometry.l_NbElements)); }
  Object object;
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visu{};
  GEO_tdst_Object_ geometry{};
  MAT_tdst_MTLevel_ level{};
  MAT_tdst_MultiTexture_ texture{};
};

class PreDepth : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    g_log.clear();
    // The current device, the hooks and the render function are global, so their old values are
    // kept for TearDown.
    saved_ = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&device_);
    SOFT_l_MatrixStack_Init(&device_.st_MatrixStack);
    savedHooks_ = DrawListManager::GetHooks();
    hooks_.pfnp_CurrentPreDepthPass = &GAO_ModifierPreDepthPass_GetCurrent;
    hooks_.pfn_ProcessPreDepthPass = &GAO_ModifierPreDepthPass_Process;
    DrawListManager::SetHooks(&hooks_);
    savedRender_ = GRO_gast_Interface[GRO_Geometric].pfn_Render;
    // Only a lambda without captures converts to this plain function pointer, which is why the log
    // is a global.
    GRO_gast_Interface[GRO_Geometric].pfn_Render = [](OBJ_tdst_GameObject_*) { g_log.push_back("draw"); };
  }
  void TearDown() override {
    // Left in place, the globals would point into a fixture that no longer exists.
    GRO_gast_Interface[GRO_Geometric].pfn_Render = savedRender_;
    DrawListManager::SetHooks(savedHooks_);
    GDInterface::SetCurrent(saved_);
  }
  LogDevice device_;
  GDInterface* saved_ = nullptr;
  DrawListHooks hooks_{};
  const DrawListHooks* savedHooks_ = nullptr;
  void (*savedRender_)(OBJ_tdst_GameObject_*) = nullptr;
};

TEST_F(PreDepth, TheDepthIsDrawnOnceBeforeTheObjectsRememberedDraws) {
  Visual v(2);
  auto* pass = v.object.Add<MDF_PreDepthPass>(MDF_Cul_Type_PreDepthPass);
  EXPECT_EQ(pass->ul_Flags & MDF_C_Modifier_ObjectPass, MDF_C_Modifier_ObjectPass);
  DrawListManager* lists = DrawListManager::CreateInstance();
  pass->Apply(nullptr);
  EXPECT_EQ(GAO_ModifierPreDepthPass_GetCurrent(), pass);
  // The same object is added twice while the pass is current, so two draws are remembered, but the
  // two elements' depth must appear only once.
  lists->AddTransparent(&v.object.o);
  lists->AddTransparent(&v.object.o);
  pass->Unapply(nullptr);
  EXPECT_EQ(GAO_ModifierPreDepthPass_GetCurrent(), nullptr);
  // By now no pass is current, so the depth can only come from what was remembered when the draws
  // were added.
  lists->FlushTransparent();
  EXPECT_EQ(g_log, (std::vector<std::string>{"depth 0", "depth 1", "draw", "draw"}));

  // Applied again the next frame, the pass runs again; an opaque material draws no depth.
  g_log.clear();
  pass->Apply(nullptr);
  // Called directly, without the draw list, so the log holds just the two depth draws.
  GAO_ModifierPreDepthPass_Process(pass);
  EXPECT_EQ(g_log.size(), 2u);
  g_log.clear();
  // With no bits in the mask the material counts as opaque, and processing the pass must log
  // nothing.
  v.texture.ul_ValidMask = 0;
  pass->Apply(nullptr);
  GAO_ModifierPreDepthPass_Process(pass);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(PreDepth, OnlyMultiTextureElementsWithADepthLevelAreDrawn) {
  Visual v(3);
  v.texture.ul_ValidMask = 0x80;  // transparent in one of its elements, not all
  // Element 0 takes sub-material 0 (multi-texture), element 1 a plain material, element 2 is clamped to
  // the last sub-material, whose only level keeps no depth.
  MAT_tdst_MultiTexture_ noDepth = v.texture;
  MAT_tdst_MTLevel_ noDepthLevel{};
  noDepthLevel.ul_Flags = 0x800;
  noDepth.pst_FirstLevel = &noDepthLevel;
  MAT_tdst_Material_ plain{};
  plain.st_Id.i_Type = GRO_Unknown;  // any type but a multi-texture
  // Materials of different kinds share one table of pointers; the type in st_Id tells them apart.
  MAT_tdst_Material_* subs[] = {reinterpret_cast<MAT_tdst_Material_*>(&v.texture), &plain,
                                reinterpret_cast<MAT_tdst_Material_*>(&noDepth)};
  MAT_tdst_Multi_ multi{};
  multi.st_Id.i_Type = GRO_MaterialMulti;
  multi.l_NumberOfSubMaterials = 3;
  multi.dpst_SubMaterial = subs;
  multi.ul_ValidMask = 0x40;
  v.visu.pst_Material = &multi.st_Id;
  // Only indices 0 to 2 exist, so 7 must be clamped to 2, the material without depth. Element 1
  // drops out for its plain material, which leaves "depth 0" alone in the log.
  v.geometry.dst_Element[2].l_MaterialId = 7;
  v.object.o.ul_StatusAndControlFlags |= 0x10;  // transparent by its control flags
  GAO_ModifierPreDepthPass_ApplyVisu(&v.object.o);
  EXPECT_EQ(g_log, (std::vector<std::string>{"depth 0"}));
  g_log.clear();
  // Nothing else changes from the call before, so the empty log is due to this bit alone.
  v.visu.ul_DrawMask |= 0x10000000;  // never deferred: no depth pass
  GAO_ModifierPreDepthPass_ApplyVisu(&v.object.o);
  EXPECT_TRUE(g_log.empty());
}

}  // namespace
