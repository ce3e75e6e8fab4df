// The object effects of character effects (instances, fades, drive, links and placement), the freezing
// of modifiers by type, and the character-effect reference.
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// A quarter is exact in binary, so sums of steps hit times such as 0.5 or 3.0 exactly and the
// comparisons at those limits are reliable.
constexpr float kDT = 0.25f;

// An object with an extended part (time factor 1) and its global matrix.
struct Object : modifier_test::ExtendedBasicObject {
  // The object owns the modifiers added to its list, so tests do not destroy the result of AddBeam
  // themselves.
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  // Creates the beam through the engine's factory, sets the three parameters and links it to this
  // object. The modifier keeps the address of o, so an Object must stay where it was built.
  MDF_BeamGen* AddBeam(float length, float width, float noise) {
    auto* b = static_cast<MDF_BeamGen*>(MDF_pst_Modifier_Create(&o, MDF_Cul_Type_BeamGen, nullptr));
    b->af_Params[0] = length;
    b->af_Params[3] = width;
    b->af_Params[4] = noise;
    MDF_Modifier_AddToGameObject(&o, b);
    return b;
  }
};

// The shell's side, recorded: duplicates come from a pool, each a copy of the template's beam generator.
struct Shell {
  // The hooks are plain function pointers without a context argument, so they find the running
  // test's recorder through this pointer. SetUp must set it before an effect starts.
  static Shell* s_current;
  // A deque does not move its elements when it grows at the end, so pointers to earlier duplicates
  // stay valid.
  std::deque<Object> duplicates;
  std::vector<OBJ_tdst_GameObject_*> detached;
  std::vector<int32_t> reinitModes;
  MATH_tdst_Matrix_ lastAbsolute{};
  int32_t absoluteSets = 0;
  bool failDuplicate = false;
  // With a light on the template, each duplicate gets a light record of its own (kind and factor copied).
  std::deque<LIGHT_tdst_Light_> lights;

  static OBJ_tdst_GameObject_* Duplicate(WOR_tdst_World_*, OBJ_tdst_GameObject_* source,
                                         const MATH_tdst_Vector_*) {
    Shell* s = s_current;
    // Fails before anything is added, so the number of duplicates counts successful calls.
    if (s->failDuplicate) return nullptr;
    Object& d = s->duplicates.emplace_back();
    if (const LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(source)) {
      // The whole record is copied, so driving a duplicate's light leaves the template's own
      // values alone.
      LIGHT_tdst_Light_& own = s->lights.emplace_back(*l);
      d.o.ul_IdentityFlags |= OBJ_IdFlag_Light;
      d.x.pst_Light = &own.st_Id;
    }
    for (MDF_Modifier* m = MDF_pst_GetFirst(source); m != nullptr; m = m->pst_Next) {
      MDF_Modifier* c = MDF_pst_Modifier_Create(&d.o, m->ul_Type, m);
      // The flags are copied as well, so a duplicate of an inactive template beam starts inactive.
      // Starting the instance has to switch it on, which the first test checks.
      c->ul_Flags = m->ul_Flags;
      MDF_Modifier_AddToGameObject(&d.o, c);
    }
    return &d.o;
  }
};
Shell* Shell::s_current = nullptr;

// The entries are matched by position, so their order must follow the hook structure's fields. The
// first matrix hook writes straight into the object, while the later one only records the matrix
// and counts the call.
const MDF_tdst_ObjectFXHooks_ kHooks = {
    [] { return static_cast<WOR_tdst_World_*>(nullptr); },
    &Shell::Duplicate,
    [](OBJ_tdst_GameObject_* o, const MATH_tdst_Matrix_* m) { *o->pst_GlobalMatrix = *m; },
    [](OBJ_tdst_GameObject_*) {},
    [](OBJ_tdst_GameObject_*, int32_t mode) { Shell::s_current->reinitModes.push_back(mode); },
    [](OBJ_tdst_GameObject_*, OBJ_tdst_GameObject_*) {},
    [](OBJ_tdst_GameObject_*, const MATH_tdst_Matrix_* m) {
      Shell::s_current->lastAbsolute = *m;
      ++Shell::s_current->absoluteSets;
    },
    [](OBJ_tdst_GameObject_* o) { Shell::s_current->detached.push_back(o); },
};

// Sets up one effect on a character-effect modifier by hand, without loading a payload. The arrays
// are members here with room for 10 instances, and the clock advances by kDT.
class ObjectEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClock_ = modifier_test::StartClock(clock_, kDT);
    savedHooks_ = modifier_test::StartShell(hooks_, running_);
    Shell::s_current = &shell_;
    MDF_SetObjectFXHooks(&kHooks);
    s_ulCFXLinksCount = 0;
    cfx_.pst_GO = &owner_.o;
    cfx_.ul_Type = MDF_Cul_Type_CharacterFX;
    cfx_.l_MaxInstances = 10;
    cfx_.dst_Instances = instances_;
    cfx_.ul_NbObjectFX = 1;
    cfx_.dst_ObjectFX = &fx_;
    fx_.l_Channel = -1;  // the owner
    fx_.h_Template = LOA_g_HandleManager.GetHandleForPtr(&template_.o, 1);
    fx_.pst_Template = &template_.o;
    fx_.st_Scale = {1, 1, 1};
    fx_.ul_Behaviour = CFX_Cul_BeamDrive;
    // Width is 0.2 times length, 0.4 to 2.0, which is where the factor in the drive checks comes
    // from.
    templateBeam_ = template_.AddBeam(2.0f, 0.4f, 0.1f);
    templateBeam_->SetFlagsOn(MDF_C_Modifier_Inactive);
  }
  void TearDown() override {
    // The arrays are the test's own: the modifier does not free them.
    cfx_.dst_Instances = nullptr;
    cfx_.dst_ObjectFX = nullptr;
    cfx_.ul_NbObjectFX = 0;
    cfx_.l_MaxInstances = cfx_.l_NbInstances = 0;
    // Everything global that SetUp replaced is put back, and the links count returns to 0 so that
    // no test inherits a partly filled table.
    CTimeManager::sm_pInstance = savedClock_;
    MDF_SetShellHooks(savedHooks_);
    MDF_SetObjectFXHooks(nullptr);
    s_ulCFXLinksCount = 0;
    LOA_g_HandleManager.ReleaseHandle(fx_.h_Template);
  }
  // Duplicates are numbered in order of creation. They stay in the pool after their instance ends,
  // so a test can still look at them then.
  MDF_BeamGen* DuplicateBeam(uint32_t n) {
    return static_cast<MDF_BeamGen*>(MDF_pst_GetByType(&shell_.duplicates[n].o, MDF_Cul_Type_BeamGen, 0, 0));
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  MDF_tdst_ShellHooks_ hooks_{};
  const MDF_tdst_ShellHooks_* savedHooks_ = nullptr;
  int32_t running_ = 1;
  Shell shell_;
  Object owner_, template_;
  MDF_BeamGen* templateBeam_ = nullptr;
  tdstCharacterFX_BeamManager_ fx_{};
  tdstCharacterFX_BeamInstance_ instances_[10]{};
  // Declared last and so destroyed first, while the owner, the template and the arrays still
  // exist.
  MDF_CharacterFX cfx_;
};

TEST_F(ObjectEffects, AnInstanceFadesInHoldsAndFadesOutDrivingItsBeam) {
  // The fades end at 0.5 + 1.0 + 0.5 = 2 s but the lifetime is 3 s, so for the last second the
  // instance exists with ratio 0.
  fx_.f_FadeIn = 0.5f;
  fx_.f_Sustain = 1.0f;
  fx_.f_FadeOut = 0.5f;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 3.0f, 1.0f);
  ASSERT_EQ(cfx_.l_NbInstances, 1);
  ASSERT_EQ(shell_.duplicates.size(), 1u);
  EXPECT_EQ(shell_.reinitModes, std::vector<int32_t>{13});
  EXPECT_EQ(DuplicateBeam(0)->ul_Flags & MDF_C_Modifier_Inactive, 0u)
      << "the duplicate's beam is made active";
  EXPECT_EQ(s_ulCFXLinksCount, 1u);
  EXPECT_NE(shell_.duplicates[0].o.uw_Status2 & CFX_Cuw_LinkedDuplicate, 0);
  // Each row is one step of 0.25 s. At 0.25 s the ratio is 0.25 / 0.5 = 0.5 and the length 2 x 0.5
  // = 1. Fading out starts at 1.5 s, still at ratio 1, and 1.75 s gives 0.5 again.
  struct Step {
    float ratio;
    uint32_t state;
    float length;
  } steps[] = {
      {0.5f, CFX_Cul_BeamFadingIn, 1.0f},
      {1.0f, CFX_Cul_BeamSustained, 2.0f},  // 0.25, 0.5 s
      {1.0f, CFX_Cul_BeamSustained, 2.0f},
      {1.0f, CFX_Cul_BeamSustained, 2.0f},
      {1.0f, CFX_Cul_BeamSustained, 2.0f},  // 1.25 s
      {1.0f, CFX_Cul_BeamFadingOut, 2.0f},
      {0.5f, CFX_Cul_BeamFadingOut, 1.0f},  // 1.5, 1.75 s
      {0.0f, 0, 0.0f},
      {0.0f, 0, 0.0f},  // 2, 2.25 s
  };
  for (const Step& s : steps) {
    MDF_CharacterFX_UpdateAllBeams(&cfx_);
    ASSERT_EQ(cfx_.l_NbInstances, 1);
    const tdstCharacterFX_BeamInstance_& i = instances_[0];
    EXPECT_FLOAT_EQ(i.f_Ratio, s.ratio) << "at " << i.f_Elapsed;
    EXPECT_EQ(i.ul_State, s.state) << "at " << i.f_Elapsed;
    EXPECT_FLOAT_EQ(DuplicateBeam(0)->af_Params[0], s.length) << "at " << i.f_Elapsed;
    EXPECT_FLOAT_EQ(DuplicateBeam(0)->af_Params[3], s.length * 0.2f) << "at " << i.f_Elapsed;
  }
  // Nine steps reached 2.25 s; three more make exactly 3.0 s, and reaching the lifetime is enough
  // to end the instance.
  for (int k = 0; k < 3; ++k) MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(cfx_.l_NbInstances, 0) << "finished at its lifetime and destroyed";
  EXPECT_EQ(s_ulCFXLinksCount, 0u);
  EXPECT_EQ(shell_.detached, std::vector<OBJ_tdst_GameObject_*>{&shell_.duplicates[0].o});
  EXPECT_EQ(instances_[0].pst_Duplicate, nullptr);
}

TEST_F(ObjectEffects, WithoutFadesTheRatioHoldsAtOneUntilTheLifetime) {
  // The fade times are all 0 here, which must give a ratio of 1 and no division by zero.
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 1.0f, 2.0f);
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(instances_[0].ul_State, CFX_Cul_BeamSustained);
  EXPECT_EQ(instances_[0].f_Ratio, 1.0f);
  EXPECT_EQ(instances_[0].f_Elapsed, 2.0f * kDT) << "the group's speed scales the clock";
  // The second step brings the elapsed time to 1.0, equal to the lifetime.
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(cfx_.l_NbInstances, 0);

  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 0.0f, 1.0f);
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(cfx_.l_NbInstances, 0) << "a lifetime of 0 ends in the first step";
}

TEST_F(ObjectEffects, RoomForInstancesAndLinksIsBounded) {
  for (int k = 0; k < 11; ++k) MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 5.0f, 1.0f);
  EXPECT_EQ(cfx_.l_NbInstances, 10);
  // The eleventh call finds no room and makes no duplicate, so nothing is left over that no
  // instance would clean up.
  EXPECT_EQ(shell_.duplicates.size(), 10u);
  MDF_CharacterFX_ReinitBeams(&cfx_);
  EXPECT_EQ(cfx_.l_NbInstances, 0);
  EXPECT_EQ(s_ulCFXLinksCount, 0u);
  EXPECT_EQ(shell_.detached.size(), 10u);

  // With the program's table full the instance runs without a link and is not detached at its end.
  s_ulCFXLinksCount = CFX_Cul_MaxLinks;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 0.0f, 1.0f);
  ASSERT_EQ(cfx_.l_NbInstances, 1);
  EXPECT_EQ(s_ulCFXLinksCount, CFX_Cul_MaxLinks);
  EXPECT_EQ(shell_.duplicates.back().o.uw_Status2 & CFX_Cuw_LinkedDuplicate, 0);
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(cfx_.l_NbInstances, 0);
  // The ten detached objects are those from the reset above; the unlinked one adds none.
  EXPECT_EQ(shell_.detached.size(), 10u);

  // No template, no attachment, or a failed duplication: nothing starts.
  s_ulCFXLinksCount = 0;
  fx_.l_Channel = -2;
  // Each cause is set up alone and undone before the next one, except the missing template, which
  // comes last.
  cfx_.pst_GO = nullptr;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 1.0f, 1.0f);
  cfx_.pst_GO = &owner_.o;
  fx_.l_Channel = -1;
  shell_.failDuplicate = true;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 1.0f, 1.0f);
  shell_.failDuplicate = false;
  fx_.pst_Template = nullptr;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 1.0f, 1.0f);
  EXPECT_EQ(cfx_.l_NbInstances, 0);
}

TEST_F(ObjectEffects, AFrozenEffectKeepsFadingButNoLongerDrives) {
  fx_.f_FadeIn = 1.0f;
  fx_.f_Sustain = 1.0f;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 5.0f, 1.0f);
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_FLOAT_EQ(DuplicateBeam(0)->af_Params[0], 0.5f);
  GAO_ModifierCharacterFX_FreezeObjectFX(&cfx_, 0);
  GAO_ModifierCharacterFX_FreezeObjectFX(&cfx_, 1);  // out of range: nothing
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  // The fade keeps its own time: two steps of 0.25 s give 0.5, while the beam keeps the length
  // from the first step.
  EXPECT_FLOAT_EQ(instances_[0].f_Ratio, 0.5f);
  EXPECT_FLOAT_EQ(DuplicateBeam(0)->af_Params[0], 0.5f) << "not driven while frozen";
  GAO_ModifierCharacterFX_UnFreezeObjectFX(&cfx_, 0);
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  // After three steps the ratio is 0.75, so the length jumps to 2 x 0.75 = 1.5 and does not carry
  // on from where it was frozen.
  EXPECT_FLOAT_EQ(DuplicateBeam(0)->af_Params[0], 1.5f);
}

TEST_F(ObjectEffects, ALightOfTheFirstKindsIsDrivenByTheRatio) {
  struct Case {
    uint32_t kind;
    bool driven;
  } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}};
  // Each round puts a fresh light on the template and runs one step of a 1 s fade, so the ratio is
  // 0.25. A driven light drops from 0.8 to 0.2. The lifetime of 0.5 s keeps the instance alive for
  // the checks.
  for (const Case& c : cases) {
    LIGHT_tdst_Light_ light{};
    light.st_Id.i_Type = GRO_Light;
    light.st_Id.ul_Flags = c.kind;
    light.f_OcclusionFactor = 0.8f;
    template_.o.ul_IdentityFlags |= OBJ_IdFlag_Light;
    template_.x.pst_Light = &light.st_Id;
    fx_.f_FadeIn = 1.0f;
    fx_.f_Sustain = 0.0f;
    fx_.f_FadeOut = 0.0f;
    MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 0.5f, 1.0f);
    MDF_CharacterFX_UpdateAllBeams(&cfx_);
    const LIGHT_tdst_Light_& own = shell_.lights.back();
    EXPECT_FLOAT_EQ(own.f_OcclusionFactor, c.driven ? 0.8f * 0.25f : 0.8f) << "kind " << c.kind;
    // The beam keeps its full length of 2 for kind 3 as well: having a light is enough to leave
    // the beam undriven, even if the light itself is not driven.
    EXPECT_FLOAT_EQ(DuplicateBeam(shell_.duplicates.size() - 1)->af_Params[0], 2.0f)
        << "a light is driven instead";
    MDF_CharacterFX_ReinitBeams(&cfx_);
    template_.o.ul_IdentityFlags &= ~OBJ_IdFlag_Light;
    // The light is a local of this round, so the template must let go of it before the next one.
    template_.x.pst_Light = nullptr;
  }
}

TEST_F(ObjectEffects, PlacementTurnsWithTheAttachmentOrTakesItsPositionAlone) {
  // The attachment is turned a quarter about Z and stands at (10, 0, 0); the effect sits 1 along its X.
  MATH_SetIdentityMatrix(&owner_.m);
  owner_.m.I = {0, 1, 0};
  owner_.m.J = {-1, 0, 0};
  owner_.m.T = {10, 0, 0};
  // Writing the axes directly does not update the type, so it is set by hand to say that the
  // matrix now both turns and moves.
  owner_.m.lType = MATH_Ci_Rotation | MATH_Ci_Translation;
  fx_.st_Offset = {1, 0, 0};
  MATH_tdst_Matrix_ m;
  GAO_ModifierCharacterFX_BeamGetMatrix(&m, &owner_.o, &fx_);
  EXPECT_NEAR(m.T.x, 10.0f, 1e-5f);
  // The offset follows the attachment's turned X axis, which points along world Y: (10, 0, 0) + 1
  // x (0, 1, 0) = (10, 1, 0).
  EXPECT_NEAR(m.T.y, 1.0f, 1e-5f);
  EXPECT_NEAR(m.I.y, 1.0f, 1e-5f);

  fx_.ul_Behaviour = CFX_Cul_BeamPositionOnly;
  fx_.st_Rotation = {0, 0, 90};
  GAO_ModifierCharacterFX_BeamGetMatrix(&m, &owner_.o, &fx_);
  // Now the offset is taken along the world axes, 10 + 1 = 11, and the attachment's rotation is
  // ignored.
  EXPECT_NEAR(m.T.x, 11.0f, 1e-5f);
  EXPECT_NEAR(m.T.y, 0.0f, 1e-5f);
  MATH_tdst_Matrix_ own;
  MATH_SetIdentityMatrix(&own);
  // The effect's rotation is in degrees and this function takes radians, hence the factor.
  MATH_MakeRotationMatrix_ZAxis(&own, 90 * 0.017453333f, true);
  EXPECT_NEAR(m.I.x, own.I.x, 1e-5f) << "the effect's own turn only";
  EXPECT_NEAR(m.I.y, own.I.y, 1e-5f);

  // Following: every step puts the duplicate at the placement again.
  fx_.ul_Behaviour = CFX_Cul_BeamFollow | CFX_Cul_BeamPositionOnly;
  MDF_CharacterFX_CreateBeamInstance(&cfx_, &fx_, nullptr, 5.0f, 1.0f);
  // The attachment moves after the instance was created, so the new position can reach the
  // duplicate only through the update. The single recorded call also shows that creation does not
  // use this hook.
  owner_.m.T = {20, 5, 0};
  MDF_CharacterFX_UpdateAllBeams(&cfx_);
  EXPECT_EQ(shell_.absoluteSets, 1);
  EXPECT_NEAR(shell_.lastAbsolute.T.x, 21.0f, 1e-5f);
  EXPECT_NEAR(shell_.lastAbsolute.T.y, 5.0f, 1e-5f);
}

TEST_F(ObjectEffects, ModifiersAreFrozenByTypeAndRank) {
  Object o;
  MDF_BeamGen* a = o.AddBeam(1, 1, 0);
  MDF_BeamGen* b = o.AddBeam(1, 1, 0);
  b->ul_BeamIndex = 1;
  // With -1 in the type's place the next argument gives the type; in the calls below it picks the
  // beam index. The last argument is 1 to freeze and 0 to release.
  OBJ_FreezeModifierEx(&o.o, -1, MDF_Cul_Type_BeamGen, 1);  // type -1: every one of the type
  EXPECT_NE(a->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_NE(b->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  OBJ_FreezeModifierEx(&o.o, MDF_Cul_Type_BeamGen, 1, 0);  // the beam of index 1
  EXPECT_NE(a->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  EXPECT_EQ(b->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  // An index of -1 takes in every beam, so the one still frozen is released too.
  OBJ_FreezeModifierEx(&o.o, MDF_Cul_Type_BeamGen, -1, 0);
  EXPECT_EQ(a->ul_Flags & MDF_C_Modifier_Inactive, 0u);
  // A null object must be accepted without effect; returning from the call is the whole check.
  OBJ_FreezeModifierEx(nullptr, MDF_Cul_Type_BeamGen, -1, 1);
}

TEST_F(ObjectEffects, TheReferenceRunsAWorkingCopyOfTheSourceRig) {
  Object source;
  MDF_Modifier* rig = MDF_pst_Modifier_Create(&source.o, MDF_Cul_Type_CharacterFX, nullptr);
  // The rig joins the source's list and is destroyed with it, unlike the references below, which
  // belong to no list and are destroyed by hand.
  MDF_Modifier_AddToGameObject(&source.o, rig);

  auto* ref = static_cast<MDF_CharacterFXRef*>(
      MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_CharacterFXRef, nullptr));
  ASSERT_NE(ref, nullptr);
  std::string bytes = tools::MdfCharacterFxRefPayload(1, 0);
  EXPECT_EQ(ref->Load(bytes.data(), bytes.data() + bytes.size()), 8u);
  EXPECT_NE(ref->ul_Flags & MDF_C_Modifier_ObjectPass, 0u);
  EXPECT_EQ(ref->h_Source, nullptr) << "key 0 names no object";
  // One byte less than the 8 the payload needs must fail.
  std::string cut = bytes.substr(0, 7);
  EXPECT_EQ(ref->Load(cut.data(), cut.data() + cut.size()), MDF_Cul_LoadFailed);

  // The working copy is made on the first Apply that has a source and is not paused. The calls up
  // to there check each condition separately.
  ref->Apply(nullptr);
  EXPECT_EQ(ref->pst_Referenced, nullptr) << "no source yet";
  ref->h_Source = LOA_g_HandleManager.GetHandleForPtr(&source.o, 1);
  ref->SetFlagsOn(MDF_C_Modifier_Paused);
  ref->Apply(nullptr);
  EXPECT_EQ(ref->pst_Referenced, nullptr) << "paused";
  ref->SetFlagsOff(MDF_C_Modifier_Paused);
  ref->Apply(nullptr);
  ASSERT_NE(ref->pst_Referenced, nullptr);
  EXPECT_EQ(ref->pst_Referenced->ul_Type, MDF_Cul_Type_CharacterFX);
  // The copy runs on the reference's owner, not on the object that holds the rig, and the next
  // check shows that it is a separate modifier.
  EXPECT_EQ(ref->pst_Referenced->pst_GO, &owner_.o);
  EXPECT_NE(static_cast<MDF_Modifier*>(ref->pst_Referenced), rig);
  ref->Reinit();
  // A reset keeps the working copy in place.
  EXPECT_NE(ref->pst_Referenced, nullptr);

  // A copy of the reference holds its own handle on the same source.
  auto* copy =
      static_cast<MDF_CharacterFXRef*>(MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_CharacterFXRef, ref));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->h_Source, nullptr);
  EXPECT_EQ(copy->pst_Source, &source.o);
  // The working copy is not taken over: the new reference starts without one, so the two never
  // point at the same modifier.
  EXPECT_EQ(copy->pst_Referenced, nullptr);
  MDF_Modifier_Destroy(copy);
  MDF_Modifier_Destroy(ref);
}

}  // namespace
