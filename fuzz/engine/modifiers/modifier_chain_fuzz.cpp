// Loads a mutated modifier chain into an object (a child in a hierarchy), runs the drivers over it,
// duplicates, reinitialises and frees it. The seeds hold a chain of every kind whose payload is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/objects/OBJstruct.h"
#include "ui/MDF_FlashTex.h"

namespace {
struct Object {
  Object() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    MATH_SetIdentityMatrix(&m[0]);
    o.pst_GlobalMatrix = m;
  }
  ~Object() { MDF_Modifier_DestroyList(x.pst_Modifiers); }
  // A child of the father, placed one unit above it, with its initial matrix: the kinds that move bones run.
  void HangUnder(Object* father) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Base | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_InitialMatrix;
    o.pst_Base = &base;
    base.pst_Hierarchy = &link;
    link.pst_Father = link.pst_FatherInit = &father->o;
    MATH_SetIdentityMatrix(&link.st_LocalMatrix);
    link.st_LocalMatrix.T = {0.0f, 0.0f, 1.0f};
    link.st_LocalMatrix.lType |= MATH_Ci_Translation;
    m[0] = m[1] = link.st_LocalMatrix;
  }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_HierarchyLink_ link{};
  MATH_tdst_Matrix_ m[2]{};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    MATH_InitModule();
    MDF_TextureModifiers_InitModule();
    return true;
  }();
  (void)started;
  std::vector<char> bytes(data, data + size);
  Object father, a, b;
  a.HangUnder(&father);
  const uint32_t read =
      MDF_ul_Modifier_Load(&a.x.pst_Modifiers, bytes.data(), bytes.data() + bytes.size(), 1, &a.o);
  if (read != MDF_Cul_ChainCut && read > size) __builtin_trap();
  // Character effects start, run and stop their groups as the scripts ask.
  for (MDF_Modifier* m = a.x.pst_Modifiers; m != nullptr; m = m->pst_Next) {
    if (m->GetType() != MDF_Cul_Type_CharacterFX) continue;
    auto* fx = static_cast<MDF_CharacterFX*>(m);
    for (int32_t i = 0; i < fx->l_NbGroups; ++i) {
      fx->dst_Groups[i].ul_Flags |= CFX_Cul_GroupTrigger;
      fx->dst_Groups[i].f_RequestedDuration = static_cast<float>(i) - 1.0f;
    }
    for (int32_t i = 0; i < fx->l_NbParticles; ++i) fx->dst_Particles[i].ul_Flags |= CFX_Cul_EntryTrigger;
    for (int32_t i = 0; i < fx->l_NbAlphas; ++i) fx->dst_Alphas[i].ul_Flags |= CFX_Cul_EntryTrigger;
    GAO_ModifierCharacterFX_FindSuitableGroup(fx, fx->l_LowestGroup, 2, 0);
  }
  for (int frame = 0; frame < 3; ++frame) {
    MDF_ApplyAll(&a.o, 0);
    MDF_UnApplyAll(&a.o, 0);
    MDF_ApplyAllGao(&a.o, 0x9000000);
    MDF_UnApplyAllGao(&a.o);
    MDF_ApplyGen(&a.o);
    MDF_UnApplyGen(&a.o);
    GAO_ModifierShadow_Apply_All();
    GAO_ModifierXMEN_DRAW_ALL();
  }
  uint8_t used[0x10000];
  std::memset(used, 0, sizeof used);
  MDF_MarkObjectTextures(&a.o, used);
  for (MDF_Modifier* m = a.x.pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (m->GetType() == MDF_Cul_Type_CharacterFX)
      GAO_ModifierCharacterFX_StopGroupAll(&a.o, static_cast<MDF_CharacterFX*>(m), 1);
  MDF_Modifier_DuplicateList(&b.o, a.x.pst_Modifiers);
  MDF_Reinit(&b.o);
  MDF_ApplyAllGao(&b.o, 0x9000000);
  MDF_Pause(&a.o, 1);
  MDF_Reinit(&a.o);
  return 0;
}
