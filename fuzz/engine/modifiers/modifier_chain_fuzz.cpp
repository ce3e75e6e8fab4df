// Loads a mutated modifier chain into an object, runs the drivers over it, duplicates, reinitialises and
// frees it. The seeds hold a chain of every kind whose payload is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/modifiers/MDF.h"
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
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m[2]{};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    MATH_InitModule();
    LOA_SetIsSwapperActive(1);
    MDF_TextureModifiers_InitModule();
    return true;
  }();
  (void)started;
  std::vector<char> bytes(data, data + size);
  Object a, b;
  const uint32_t read =
      MDF_ul_Modifier_Load(&a.x.pst_Modifiers, bytes.data(), bytes.data() + bytes.size(), 1, &a.o);
  if (read != MDF_Cul_ChainCut && read > size) __builtin_trap();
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
  MDF_Modifier_DuplicateList(&b.o, a.x.pst_Modifiers);
  MDF_Reinit(&b.o);
  MDF_ApplyAllGao(&b.o, 0x9000000);
  MDF_Pause(&a.o, 1);
  MDF_Reinit(&a.o);
  return 0;
}
