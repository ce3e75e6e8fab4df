// The world family: a world's pause and resume with their masks and exemptions, the reinitialisation
// request, and the fixed answers.
#include "engine/script/AIfunctions_world.h"

#include <gtest/gtest.h>

#include "engine/base/MATH.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIshell.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/ENGshellservices.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "script_fixture.h"

namespace {

class WorldFamilyTest : public script_test::ScriptTest {
 protected:
  // The setup order matters: the world is created and initialised before it enters the universe's
  // table, and it becomes the current world last. It is the table's sole element, so index 0 names
  // it in the tests and index 7 names nothing.
  void SetUp() override {
    ScriptTest::SetUp();
    MATH_InitModule();
    ENG_FillShellServices();
    world_ = WOR_pst_World_Create();
    WOR_World_Init(world_, 8, true);
    TAB_PFtable_Init(&WOR_gst_Universe.st_Worlds, 4, 0.1f);
    TAB_PFtable_AddElemWithData(&WOR_gst_Universe.st_Worlds, world_, 1);
    WOR_gpst_CurrentWorld = world_;
  }
  // The current-world pointer is cleared before the world is destroyed, so it never points at a
  // dead world. The table is then closed and overwritten with an empty one for the next test's
  // initialisation.
  void TearDown() override {
    WOR_gpst_CurrentWorld = nullptr;
    WOR_World_Destroy(world_);
    TAB_PFtable_Close(&WOR_gst_Universe.st_Worlds);
    WOR_gst_Universe.st_Worlds = {};
    AI_SetShellServices(nullptr);
    ScriptTest::TearDown();
  }
  OBJ_tdst_GameObject_* Add(uint32_t identity) {
    OBJ_tdst_GameObject_* o = OBJ_GameObject_Create(identity);
    WOR_World_AddLoadedObject(world_, o, 0);
    return o;
  }
  static bool Active(const OBJ_tdst_GameObject_* o) { return (o->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0; }
  WOR_tdst_World_* world_ = nullptr;
};

TEST_F(WorldFamilyTest, AMaskedPauseSparesExemptObjectsAndMaskZeroPausesAll) {
  OBJ_tdst_GameObject_* plain = Add(OBJ_IdFlag_Base | OBJ_IdFlag_Dyna);
  OBJ_tdst_GameObject_* exempt = Add(OBJ_IdFlag_Base | OBJ_IdFlag_Dyna);
  OBJ_tdst_GameObject_* other = Add(OBJ_IdFlag_Base);
  // This bit is the one difference between the exempt object and the plain one. It holds off the
  // masked pause, but not the pause with mask 0 further down.
  exempt->uw_Status2 |= 0x8000;
  ASSERT_TRUE(Active(plain) && Active(exempt) && Active(other));
  // The mask is compared with the identity flags: the plain and exempt objects carry the Dyna bit,
  // the third has the Base bit alone and so stays active.
  AI_EvalFunc_WORPause_C(0, OBJ_IdFlag_Dyna);
  EXPECT_FALSE(Active(plain));
  EXPECT_NE(plain->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked, 0u);
  EXPECT_TRUE(Active(exempt));
  EXPECT_TRUE(Active(other)) << "not in the mask";
  // Resuming with mask 0 resumes nothing.
  AI_EvalFunc_WORUnPause_C(0, 0);
  EXPECT_FALSE(Active(plain));
  AI_EvalFunc_WORPause_C(0, 0);
  EXPECT_FALSE(Active(exempt));
  EXPECT_FALSE(Active(other));
  // With all bits set, the mask reaches each object here, whichever of the two pauses stopped it.
  AI_EvalFunc_WORUnPause_C(0, 0xFFFFFFFFu);
  for (OBJ_tdst_GameObject_* o : {plain, exempt, other}) {
    EXPECT_TRUE(Active(o));
    EXPECT_EQ(o->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked, 0u);
  }
}

TEST_F(WorldFamilyTest, AReinitialisationIsAskedForAndTheFixedAnswersHold) {
  // Cleared first, so that the 1 read below can only come from the call; cleared again afterwards
  // so the request does not outlive the check.
  ENG_gb_NeedToReinit = 0;
  EXPECT_EQ(AI_EvalFunc_WORReinit_C(), AI_Ci_ResStopWorld);
  EXPECT_EQ(ENG_gb_NeedToReinit, 1);
  ENG_gb_NeedToReinit = 0;
  EXPECT_EQ(AI_EvalFunc_Language_GetCount_C(), 8);
  EXPECT_EQ(AI_EvalFunc_WORActive_C(0), world_);
  EXPECT_EQ(AI_EvalFunc_WORActive_C(7), nullptr) << "an index past the universe's table names no world";
  AI_EvalFunc_WORPause_C(7, 0);  // nor does it pause anything
  // The world is still in the table at this point. Without the shell's services index 0
  // nevertheless gives null, and the key falls back to all ones.
  AI_SetShellServices(nullptr);
  EXPECT_EQ(AI_EvalFunc_WORGetCurrentWOLKey_C(), 0xFFFFFFFFu);
  EXPECT_EQ(AI_EvalFunc_WORActive_C(0), nullptr);
}

}  // namespace
