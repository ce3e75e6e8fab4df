// The list of the modifier kinds: the table of type ids, names and makers, the lookup by type that knows
// what tells two modifiers of one kind apart, and the module init that installs the kinds' hooks. The
// only file of the folder that knows every kind; the kinds themselves include only MDFstruct.h.
#include <cstdint>

#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_AlphaFade.h"
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"
#include "engine/modifiers/MDFmodifier_Ambiance.h"
#include "engine/modifiers/MDFmodifier_AnimatedGAO.h"
#include "engine/modifiers/MDFmodifier_Audio.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/modifiers/MDFmodifier_BoneMeca.h"
#include "engine/modifiers/MDFmodifier_BoneRefine.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"
#include "engine/modifiers/MDFmodifier_Disturber.h"
#include "engine/modifiers/MDFmodifier_GAO.h"
#include "engine/modifiers/MDFmodifier_Morphing.h"
#include "engine/modifiers/MDFmodifier_Pendula.h"
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"
#include "engine/modifiers/MDFmodifier_ROTR.h"
#include "engine/modifiers/MDFmodifier_RotC.h"
#include "engine/modifiers/MDFmodifier_SNAKE.h"
#include "engine/modifiers/MDFmodifier_SectoElement.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/modifiers/MDFmodifier_SoftBody.h"
#include "engine/modifiers/MDFmodifier_SoftBodyColl.h"
#include "engine/modifiers/MDFmodifier_Spring.h"
#include "engine/modifiers/MDFmodifier_WaveYourBody.h"
#include "engine/modifiers/MDFmodifier_Wind.h"
#include "engine/modifiers/MDFmodifier_XMEN.h"
#include "engine/modifiers/MDFsoundbank.h"
#include "engine/modifiers/MDFstruct.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"

namespace {

// Each row ties a type id to its name and maker. Makers are looked up by id through Kind, so a
// row's position carries no meaning there: the ids have gaps, and position 9 holds type 13. The
// table is not const because MDF_b_SetKindCreator writes makers into it at run time. Types 65 and
// 66 start with a null maker and cannot be made until a module supplies one.
MDF_tdst_Kind_ s_Kinds[] = {
    {1, "MDF_WaveYourBody", &MDF_pst_Make<MDF_WaveYourBody, MDF_Cul_Type_WaveYourBody>},
    {2, "MDF_Morphing", &MDF_pst_Make<MDF_Morphing, MDF_Cul_Type_Morphing>},
    {3, "MDF_Lazy", &MDF_pst_Make<MDF_Lazy, MDF_Cul_Type_Lazy>},
    {4, "MDF_BoneMeca", &MDF_pst_Make<MDF_BoneMeca, MDF_Cul_Type_BoneMeca>},
    {5, "MDF_SemiLookAt", &MDF_pst_Make<MDF_SemiLookAt, MDF_Cul_Type_SemiLookAt>},
    {6, "MDF_Shadow", &MDF_pst_Make<MDF_Shadow, MDF_Cul_Type_Shadow>},
    {7, "MDF_SpecialLookAt", &MDF_pst_Make<MDF_SpecialLookAt, MDF_Cul_Type_SpecialLookAt>},
    {8, "MDF_BoneRefine", &MDF_pst_Make<MDF_BoneRefine, MDF_Cul_Type_BoneRefine>},
    {9, "MDF_XMEN", &MDF_pst_Make<MDF_XMEN, MDF_Cul_Type_XMEN>},
    {13, "MDF_RotR", &MDF_pst_Make<MDF_RotR, MDF_Cul_Type_RotR>},
    {14, "MDF_Snake", &MDF_pst_Make<MDF_Snake, MDF_Cul_Type_Snake>},
    {15, "MDF_Audio", &MDF_pst_Make<MDF_Audio, MDF_Cul_Type_Audio>},
    {18, "MDF_SoftBody", &MDF_pst_Make<MDF_SoftBody, MDF_Cul_Type_SoftBody>},
    {19, "MDF_Spring", &MDF_pst_Make<MDF_Spring, MDF_Cul_Type_Spring>},
    {22, "MDF_RotC", &MDF_pst_Make<MDF_RotC, MDF_Cul_Type_RotC>},
    {23, "MDF_BeamGen", &MDF_pst_Make<MDF_BeamGen, MDF_Cul_Type_BeamGen>},
    {24, "MDF_Disturber", &MDF_pst_Make<MDF_Disturber, MDF_Cul_Type_Disturber>},
    {26, "MDF_AnimatedScale", &MDF_pst_Make<MDF_AnimatedScale, MDF_Cul_Type_AnimatedScale>},
    {27, "MDF_Wind", &MDF_pst_Make<MDF_Wind, MDF_Cul_Type_Wind>},
    {36, "MDF_SectoElement", &MDF_pst_Make<MDF_SectoElement, MDF_Cul_Type_SectoElement>},
    {37, "MDF_AnimatedMaterial", &MDF_pst_Make<MDF_AnimatedMaterial, MDF_Cul_Type_AnimatedMaterial>},
    {38, "MDF_RotationPaste", &MDF_pst_Make<MDF_RotationPaste, MDF_Cul_Type_RotationPaste>},
    {39, "MDF_Ambiance", &MDF_pst_Make<MDF_Ambiance, MDF_Cul_Type_Ambiance>},
    {40, "MDF_AmbianceLinker", &MDF_pst_Make<MDF_AmbianceLinker, MDF_Cul_Type_AmbianceLinker>},
    {41, "MDF_AmbiancePocket", &MDF_pst_Make<MDF_AmbiancePocket, MDF_Cul_Type_AmbiancePocket>},
    {42, "MDF_Pendula", &MDF_pst_Make<MDF_Pendula, MDF_Cul_Type_Pendula>},
    {43, "MDF_TranslationPaste", &MDF_pst_Make<MDF_TranslationPaste, MDF_Cul_Type_TranslationPaste>},
    {44, "MDF_AnimatedPAG", &MDF_pst_Make<MDF_AnimatedPAG, MDF_Cul_Type_AnimatedPAG>},
    {45, "MDF_AnimatedGAO", &MDF_pst_Make<MDF_AnimatedGAO, MDF_Cul_Type_AnimatedGAO>},
    {47, "MDF_CharacterFX", &MDF_pst_Make<MDF_CharacterFX, MDF_Cul_Type_CharacterFX>},
    {49, "MDF_SoftBodyColl", &MDF_pst_Make<MDF_SoftBodyColl, MDF_Cul_Type_SoftBodyColl>},
    {52, "MDF_AlphaFade", &MDF_pst_Make<MDF_AlphaFade, MDF_Cul_Type_AlphaFade>},
    {53, "MDF_AlphaOccluder", &MDF_pst_Make<MDF_AlphaOccluder, MDF_Cul_Type_AlphaOccluder>},
    {56, "MDF_PreDepthPass", &MDF_pst_Make<MDF_PreDepthPass, MDF_Cul_Type_PreDepthPass>},
    {58, "MDF_ProceduralBone", &MDF_pst_Make<MDF_ProceduralBone, MDF_Cul_Type_ProceduralBone>},
    {59, "MDF_AudioReverbZone", &MDF_pst_Make<MDF_AudioReverbZone, MDF_Cul_Type_AudioReverbZone>},
    {63, "MDF_CharacterFxRef", &MDF_pst_Make<MDF_CharacterFXRef, MDF_Cul_Type_CharacterFXRef>},
    {64, "MDF_SoundBank", &MDF_SoundBank_Create},
    {65, "MDF_FlashTex", nullptr},
    {66, "MDF_BinkTex", nullptr},
};
constexpr uint32_t kKindCount = sizeof(s_Kinds) / sizeof(s_Kinds[0]);
// Adding or dropping a row stops the build here until this number is changed too; the header's
// comment on MDF_ul_KindCount quotes the same number.
static_assert(kKindCount == 40);

// Searches the rows in order and returns the writable row, which MDF_b_SetKindCreator relies on.
// The first match wins, so a second row with the same id would never be reached. Type 10 passes
// the range test but has no row, so it ends in null.
MDF_tdst_Kind_* Kind(uint32_t type) {
  // A new kind with an id above 66 stays unreachable until MDF_Cul_MaxType is raised with it.
  if (type > MDF_Cul_MaxType) return nullptr;
  for (MDF_tdst_Kind_& k : s_Kinds)
    if (k.ul_Type == type) return &k;
  return nullptr;
}

// The geometry draw's hooks take only the object, so these two adapt the drivers to that
// signature; the 0 goes to a parameter the drivers declare as unused.
void GeometryApply(OBJ_tdst_GameObject_* o) { MDF_ApplyAll(o, 0); }
void GeometryUnApply(OBJ_tdst_GameObject_* o) { MDF_UnApplyAll(o, 0); }

}  // namespace

const MDF_tdst_Kind_* MDF_pst_GetKind(uint32_t type) { return Kind(type); }

bool MDF_b_SetKindCreator(uint32_t type, MDF_tdpfnp_Create create) {
  MDF_tdst_Kind_* k = Kind(type);
  if (k == nullptr) return false;
  // Replaces whatever maker the row had, and a null one makes the kind impossible to create again.
  k->pfnp_Create = create;
  return true;
}

uint32_t MDF_ul_KindCount() { return kKindCount; }
const MDF_tdst_Kind_* MDF_pst_GetKindByIndex(uint32_t index) {
  // The index is a table position, not a type id: 9 gives the row of type 13, and 40 gives null.
  return index < kKindCount ? &s_Kinds[index] : nullptr;
}

void MDF_Modifier_Init() {
  GEO_SetModifierHooks(&GeometryApply, &GeometryUnApply);
  // The morph's vertex buffer, bound above the mesh's while a morph is applied.
  GEO_tdst_DrawHooks_ draw = GEO_GetDrawHooks();
  // Only this entry changes; the rest of the draw hooks go back as they were read. The lambda
  // reads the global at each call, so a buffer assigned later is still picked up.
  draw.pfnp_MorphingVertices = [] { return gpoMorphingVerticesBuffer; };
  GEO_SetDrawHooks(&draw);
  // The used-texture table is shared with the animation and the shadows: their entries are kept.
  static MAT_tdst_UsedTextureHooks_ s_UsedTextures{};
  // The table is static so that the address registered below stays valid after this function
  // returns. When init runs again and this table is already the registered one, there is nothing
  // to copy. The copy has to come before the two assignments, or the previous table's entries
  // would overwrite them.
  if (const MAT_tdst_UsedTextureHooks_* now = MAT_pst_GetUsedTextureHooks();
      now != nullptr && now != &s_UsedTextures)
    s_UsedTextures = *now;
  s_UsedTextures.pfn_MarkModifiers = &MDF_MarkObjectTextures;
  s_UsedTextures.pfn_MarkShadows = &GAO_ModifierShadow_MarkUsedTextures;
  MAT_SetUsedTextureHooks(&s_UsedTextures);
  GAO_ModifierShadow_InitModule();
}

// With byIndex non-zero, index counts the matches from 0: in a chain of types 3, 23, 3, asking for
// type 3 with index 1 gives the last modifier, and a negative index gives null. With byIndex zero,
// index matters for beams alone.
MDF_Modifier* MDF_pst_GetByType(OBJ_tdst_GameObject_* object, uint32_t type, int32_t byIndex, int32_t index) {
  int32_t seen = 0;
  uint32_t n = 0;
  // The counter ends the walk even if the links form a loop; a modifier beyond MDF_Cul_MaxChain is
  // not found.
  for (MDF_Modifier* m = MDF_pst_GetFirst(object); m != nullptr && n < MDF_Cul_MaxChain;
       m = m->pst_Next, ++n) {
    if (m->ul_Type != type) continue;
    if (byIndex != 0) {
      if (seen++ == index) return m;
      continue;
    }
    // Reached at a match when byIndex is zero. Except for beams, the first match settles the
    // answer, whether it is the modifier or null.
    switch (type) {
      case MDF_Cul_Type_Morphing:
      case MDF_Cul_Type_Lazy:
      case MDF_Cul_Type_BoneMeca:
      case MDF_Cul_Type_Shadow:
      case MDF_Cul_Type_BoneRefine:
      case MDF_Cul_Type_XMEN:
      case MDF_Cul_Type_SoftBody:
      case MDF_Cul_Type_Disturber:
      case MDF_Cul_Type_AnimatedScale:
      case MDF_Cul_Type_Wind:
      case MDF_Cul_Type_SectoElement:
      case MDF_Cul_Type_AnimatedGAO:
      case MDF_Cul_Type_SoundBank:
      case 65:
      case 66:
        return m;
      case MDF_Cul_Type_BeamGen:
        // The cast relies on type 23 being carried only by MDF_BeamGen objects. A beam with
        // another index does not end the search, so later beams in the chain are still tried.
        if (static_cast<MDF_BeamGen*>(m)->ul_BeamIndex == static_cast<uint32_t>(index)) return m;
        break;
      default:
        // A kind without a case here gives null even though the chain holds one. Type 63, for
        // example, is found only with byIndex non-zero, so a new kind needs its own case to be
        // found without it.
        return nullptr;
    }
  }
  return nullptr;
}
