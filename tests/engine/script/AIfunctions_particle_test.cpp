// The particle, after-effect and beam family: colour runs, parameter storage (the byte parameter), flag
// mirrors and the synced mark, frequency draws, duplication references, after-effect status masks and
// beam lookup by index.
#include "engine/script/AIfunctions_particle.h"

#include <gtest/gtest.h>

#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXfade.h"
#include "script_fixture.h"

namespace {

// An object whose visual is a particle generator with particle buffers.
struct Emitter {
  // The engine finds the generator by walking object, base part, visual, then pst_Object, so each
  // link of that chain is filled in by the constructor.
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visu{};
  PAG_tdst_Struct_* pag = nullptr;
  PAG_tdst_Buffers_ buffers{};
  Emitter() {
    // The generator comes from the engine allocator and begins with one reference, the visual's
    // own, so that the destructor can give it back with PAG_Release.
    pag = static_cast<PAG_tdst_Struct_*>(_MEM_p_Alloc(sizeof(PAG_tdst_Struct_), nullptr));
    *pag = PAG_tdst_Struct_{};
    pag->st_Id.i_Type = GRO_ParticleGenerator;
    pag->st_Id.l_NbRef = 1;
    o.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    o.pst_Base = &base;
    base.pst_Visu = &visu;
    visu.pst_Object = reinterpret_cast<GRO_tdst_Struct_*>(pag);
    visu.p_ParticleBuffers = &buffers;
  }
  // Releases whatever generator the visual holds by then, not pag. After a duplication that is the
  // copy, and the test has to release the shared one itself.
  ~Emitter() { PAG_Release(PAG_pst_GetGameObjectParticleGenerator(&o)); }
};

using ParticleFamilyTest = script_test::ScriptTest;

TEST_F(ParticleFamilyTest, AColourIndexWritesItsRunToTheEndOfTheSequence) {
  struct Case {
    int32_t index;
    // Bit i stands for aul_Colors[i]. Index 4 gives 0xF0, which is C4 to C7, but index 1 gives
    // 0xFB: only C2 is left out and C0 is still written, so the sequence does not follow the array
    // order. Indexes 8 and -1 write nothing.
    uint32_t written;  // bit per colour C0..C7
  } const cases[] = {{0, 0xFF}, {1, 0xFB}, {4, 0xF0}, {7, 0x80}, {8, 0x00}, {-1, 0x00}};
  for (const Case& c : cases) {
    // A fresh emitter per case starts with all colours at zero, so colours from an earlier case
    // cannot count as written.
    Emitter e;
    AI_EvalFunc_PAG_SetColor_C(&e.o, c.index, 0xABCDEF01u);
    uint32_t written = 0;
    for (int i = 0; i < 8; ++i)
      if (e.pag->aul_Colors[i] == 0xABCDEF01u) written |= 1u << i;
    EXPECT_EQ(written, c.written) << "index " << c.index;
  }
}

TEST_F(ParticleFamilyTest, ParametersStoreFloatsAndOneByte) {
  Emitter e;
  AI_EvalFunc_PAG_Setf_C(&e.o, 37, 3.9f);
  // Parameter 37 is the byte: 3.9 is cut to 3, not rounded to 4. The float getter does not read
  // the byte back and gives 0.
  EXPECT_EQ(e.pag->uc_ScriptParam37, 3);
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&e.o, 37), 0.0f);
  AI_EvalFunc_PAG_Setf_C(&e.o, 43, 1.5f);
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&e.o, 43), 1.5f);
  // 43 is the last index that stores here. Writes to 44 and -1 must be dropped without touching
  // memory outside the parameters, and reading 44 gives 0.
  AI_EvalFunc_PAG_Setf_C(&e.o, 44, 9.0f);
  AI_EvalFunc_PAG_Setf_C(&e.o, -1, 9.0f);
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&e.o, 44), 0.0f);
  // An object with no visual has no generator, and the getter answers 0 for it.
  OBJ_tdst_GameObject_ plain{};
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&plain, 0), 0.0f);
}

TEST_F(ParticleFamilyTest, FlagsReachTheMirrorAndClearTheSyncedMark) {
  Emitter e;
  e.pag->ul_Flags = 0x6;
  e.buffers.ul_Flags = 0x6;
  e.o.uc_MiscFlags = 0xFF;
  // The second argument is set and the third is cleared: 0x6 with 0x11 added is 0x17, and without
  // 0x4 it is 0x13. The buffers' copy must end up with the same value as the generator.
  AI_EvalFunc_PAG_SetFlag_C(&e.o, 0x11, 0x4);
  EXPECT_EQ(e.pag->ul_Flags, 0x13u);
  EXPECT_EQ(e.buffers.ul_Flags, 0x13u);
  // Only bit 0x8, the synced mark, goes away: 0xFF becomes 0xF7.
  EXPECT_EQ(e.o.uc_MiscFlags, 0xF7);
  AI_EvalFunc_PAG_SetRuntimeFlag_C(&e.o, 0x20, 0);
  EXPECT_EQ(AI_EvalFunc_PAG_GetRuntimeFlag_C(&e.o), 0x20u);
  OBJ_tdst_GameObject_ plain{};
  plain.uc_MiscFlags = 0x8;
  AI_EvalFunc_PAG_SetFlag_C(&plain, 1, 0);
  EXPECT_EQ(plain.uc_MiscFlags, 0) << "the mark clears without a generator too";
  // A null object must simply be accepted; there is nothing to check but that the call returns.
  AI_EvalFunc_PAG_SetFlag_C(nullptr, 1, 0);
}

TEST_F(ParticleFamilyTest, FrequencyIsDrawnBetweenItsBoundsWhenThereAreBuffers) {
  Emitter e;
  // The draw is random, so the test can check only its bounds, and that the returned value is the
  // one stored in the buffers.
  const float f = AI_EvalFunc_PAG_SetFrequency_C(&e.o, 10.0f, 20.0f);
  EXPECT_GE(f, 10.0f);
  EXPECT_LE(f, 20.0f);
  EXPECT_EQ(e.buffers.f_Frequency, f);
  // Parameter 34 holds the upper bound and parameter 33 the lower one.
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&e.o, 34), 20.0f);
  // Without buffers the call returns its first argument, 3, and stores nothing: parameter 33 still
  // holds the 10 from the first call.
  e.visu.p_ParticleBuffers = nullptr;
  EXPECT_EQ(AI_EvalFunc_PAG_SetFrequency_C(&e.o, 3.0f, 4.0f), 3.0f);
  EXPECT_EQ(AI_EvalFunc_PAG_Getf_C(&e.o, 33), 10.0f);
}

TEST_F(ParticleFamilyTest, DuplicatingGivesTheVisualItsOwnGenerator) {
  Emitter e;
  PAG_tdst_Struct_* shared = e.pag;
  // With two references on the shared generator, the duplication drops only the visual's one, and
  // the shared generator stays alive for the checks below.
  PAG_AddRef(shared);  // another visual holds it too
  e.pag->aul_Colors[3] = 7;
  AI_EvalFunc_PAG_Duplicate_C(&e.o);
  PAG_tdst_Struct_* copy = PAG_pst_GetGameObjectParticleGenerator(&e.o);
  ASSERT_NE(copy, shared);
  EXPECT_EQ(copy->st_Id.l_NbRef, 1);
  EXPECT_EQ(copy->aul_Colors[3], 7u);
  EXPECT_EQ(shared->st_Id.l_NbRef, 1);
  // This gives back the extra reference taken above; the copy is released by the emitter's
  // destructor.
  PAG_Release(shared);
}

TEST_F(ParticleFamilyTest, TheTransitionReplacesSortedEffect1023OfTheCurrentWorld) {
  WOR_tdst_World_ world{};
  // The transition goes to the current world's lists, so the world must be set before the first
  // call.
  WOR_gpst_CurrentWorld = &world;
  AI_EvalFunc_GFXCreateTransition_C(0x00112233, 0.5f, 1.0f, 0.25f);  // colour, fade-in, hold, fade-out
  AI_EvalFunc_GFXCreateTransition_C(0x00445566, 0.5f, 2.0f, 0.25f);
  GFX_tdst_List_* n = world.apst_GFXList[1];
  ASSERT_NE(n, nullptr);
  // Two transitions were created but one node is left, and it carries the second call's colour and
  // hold time. The first was replaced, not followed by another.
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(n->id, 1023);
  EXPECT_EQ(n->type, 25);
  EXPECT_EQ(n->owner, nullptr);
  const auto* fade = static_cast<const GFX_tdst_TransitionFade_*>(n->data);
  EXPECT_EQ(fade->ul_Color, 0x00445566u);
  EXPECT_EQ(fade->f_FadeIn, 0.5f);
  EXPECT_EQ(fade->f_Hold, 2.0f);
  EXPECT_EQ(fade->f_FadeOut, 0.25f);
  // Effects named by id in their list: the sorted effect dies, an automatic id finds nothing.
  EXPECT_EQ(AI_EvalFunc_GFXAddSorted_C(nullptr, 25, 7), 7);
  // The parameter number 25100 reaches the colour field of an effect of type 25, here the one with
  // id 7.
  AI_EvalFunc_GFXSeti_C(nullptr, 7, 25100, 9);
  EXPECT_EQ(static_cast<const GFX_tdst_TransitionFade_*>(GFX_pst_FindById(&world.apst_GFXList[1], 7)->data)
                ->ul_Color,
            9u);
  AI_EvalFunc_GFXDel_C(nullptr, 1500);
  AI_EvalFunc_GFXDel_C(nullptr, 1023);
  ASSERT_NE(world.apst_GFXList[1], nullptr);
  EXPECT_EQ(world.apst_GFXList[1]->id, 7);
  EXPECT_EQ(world.apst_GFXList[1]->next, nullptr);
  EXPECT_EQ(world.apst_GFXList[0], nullptr) << "the automatic list stays empty";
  EXPECT_EQ(world.apst_GFXList[2], nullptr);
  // The world lives on the stack, so its list is emptied and the global pointer reset before the
  // test returns.
  GFX_Free(&world.apst_GFXList[1], 0);
  WOR_gpst_CurrentWorld = nullptr;
}

TEST_F(ParticleFamilyTest, AfterEffectsSwitchTheirBitsOnly) {
  // The status word is a static shared by the whole program, so it is saved here and put back
  // after the checks.
  const uint32_t saved = GDI_AfterEffects::m_status;
  GDI_AfterEffects::m_status = 0x4001;
  // The first argument is the mask and the second switches it on or off: 0x4001 becomes 0x4003,
  // then 0x3 once 0x4000 is switched off. The other bits stay as they were.
  Gsp_AE_MASTER(0x2, 1, 0, 0.5f);
  EXPECT_EQ(GDI_AfterEffects::m_status, 0x4003u);
  AI_EvalFunc_Gsp_AE_MASTER_C(0x4000, 0, 0, 0.0f);
  EXPECT_EQ(GDI_AfterEffects::m_status, 0x3u);
  GDI_AfterEffects::m_status = saved;
  const int32_t was = AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C();
  AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(0);
  EXPECT_EQ(AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C(), 0);
  AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(was);
}

TEST_F(ParticleFamilyTest, BeamsAreFoundByIndexAndIgnoreHighParameters) {
  MDF_BeamGen first{}, second{};
  MDF_Modifier other{};
  first.ul_Type = second.ul_Type = MDF_Cul_Type_BeamGen;
  first.ul_BeamIndex = 1;
  second.ul_BeamIndex = 2;
  other.ul_Type = 5;
  // The chain runs other, first, second. A modifier of another type stands at the head, so the
  // lookup has to check the type before it reads a beam index.
  other.pst_Next = &first;
  first.pst_Next = &second;
  OBJ_tdst_ExtraParts_ extended{};
  extended.pst_Modifiers = &other;
  OBJ_tdst_GameObject_ o{};
  EXPECT_EQ(GetBeamGenModifierFromGO(&o, 1), nullptr) << "no extended part";
  o.pst_Extended = &extended;
  EXPECT_EQ(GetBeamGenModifierFromGO(&o, 2), &second);
  EXPECT_EQ(GetBeamGenModifierFromGO(&o, 3), nullptr);
  EXPECT_EQ(SetBeamGenParameterF(&o, 2, 12, 4.0f), &second);
  EXPECT_EQ(second.af_Params[12], 4.0f);
  // Parameter 12 is stored, 13 is not. The beam is returned in both cases, so the return value
  // tells that the beam was found, not that the value was written.
  EXPECT_EQ(SetBeamGenParameterF(&o, 2, 13, 9.0f), &second);
  for (float p : second.af_Params) EXPECT_NE(p, 9.0f);
  EXPECT_EQ(GetBeamGenModifierFromGO(nullptr, 1), nullptr);
}

}  // namespace
