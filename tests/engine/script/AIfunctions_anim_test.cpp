// The animation family's own behaviour: the pause byte only on animated objects with an animation part,
// and mixer coefficients clamped, slot 0 refused, objects without a mixer answering 0.
#include "engine/script/AIfunctions_anim.h"

#include <gtest/gtest.h>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Gathers the parts that these functions look for: the identity flags, a base part and an
// animation part with one allocated animation in slot 0. Clearing one flag or pointer therefore
// tests one missing piece at a time.
struct Animated {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  ANI_st_GameObjectAnim_ anim{};
  Animated() {
    o.ul_IdentityFlags = OBJ_IdFlag_Anim | OBJ_IdFlag_Base | OBJ_IdFlag_AnimMixer;
    o.pst_Base = &base;
    base.pst_Visu = &anim;
    anim.apst_Anim[0] = ANI_AllocAnim(&o);
  }
  // Destroys whatever slot 0 holds at that moment, so a test that empties the slot has to put the
  // pointer back before the object goes out of scope.
  ~Animated() { ANI_DestroyAnimation(lead()); }
  ANI_tdst_Anim_* lead() const { return anim.apst_Anim[0]; }
  float coeff(uint32_t slot) const { return lead()->st_Animix.mpo_Slots[slot].f_Coeff; }
};

TEST(AnimFamilyTest, PauseTakesTheLowByteOnAnimatedObjectsOnly) {
  Animated a;
  AI_EvalFunc_ANIPause_C(&a.o, 0x101);
  EXPECT_EQ(a.anim.uc_Pause, 1);
  // The animation part stays attached and only the flag goes, so it is the flag that makes the
  // second call do nothing.
  a.o.ul_IdentityFlags = OBJ_IdFlag_Base;
  AI_EvalFunc_ANIPause_C(&a.o, 0);
  EXPECT_EQ(a.anim.uc_Pause, 1) << "not animated";
  AI_EvalFunc_ANIPause_C(nullptr, 1);
}

TEST(AnimFamilyTest, MixerCoefficientsAreClampedAndSlotZeroIsRefused) {
  Animated a;
  EXPECT_EQ(AI_EvalFunc_AMIXHasAnimix_C(&a.o), 1);
  // Slot numbers count by their low byte, so 0x102 writes slot 2, and values are held to 0 to 1,
  // so 3.0 is stored as 1.0.
  struct Case {
    int32_t slot;
    float value;
    uint32_t slotWritten;
    float expect;
  } const cases[] = {{1, 0.25f, 1, 0.25f}, {2, 3.0f, 2, 1.0f}, {1, -1.0f, 1, 0.0f}, {0x102, 0.5f, 2, 0.5f}};
  for (const Case& c : cases) {
    AI_EvalFunc_AMIXSetCoeff_C(&a.o, c.slot, c.value);
    EXPECT_EQ(a.coeff(c.slotWritten), c.expect) << "slot " << c.slot;
  }
  const float first = a.coeff(0);
  AI_EvalFunc_AMIXSetCoeff_C(&a.o, 0, 0.7f);
  EXPECT_EQ(a.coeff(0), first);
  AI_EvalFunc_AMIXSetCoeff_C(&a.o, 9, 0.7f);  // beyond the mixer's slots: nothing, no write
  ANI_tdst_Anim_* lead = a.lead();
  a.anim.apst_Anim[0] = nullptr;
  EXPECT_EQ(AI_EvalFunc_AMIXHasAnimix_C(&a.o), 0);
  AI_EvalFunc_AMIXSetCoeff_C(&a.o, 1, 0.5f);
  OBJ_tdst_GameObject_ plain{};
  EXPECT_EQ(AI_EvalFunc_AMIXHasAnimix_C(&plain), 0);
  a.anim.apst_Anim[0] = lead;
}

}  // namespace
