// A loaded save block and its string pool unpacked into the universe variables: the input's first 800
// bytes are the pool, the rest the block; both the common and the profile variants read them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/INOsaving.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_save.h"
#include "engine/script/AIgao.h"
#include "framework/MEMdyn.h"
#include "framework/MEMdyn_testing.h"
#include "framework/initializer.h"
#include "fuzz/engine/script/banked_fuzz_support.h"

namespace {

AI_tdst_Instance_ g_universe;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  banked_fuzz::StartOnce();
  // The banks serve the engine while the input runs, and never the fuzzer in between.
  const MEM_GlobalNewScopeForTesting banked(false);
  static AI_tdst_ObjectHooks_ hooks = [] {
    AI_tdst_ObjectHooks_ h{};
    h.pfn_GetUniverseInstance = [] { return &g_universe; };
    return h;
  }();
  AI_SetObjectHooks(&hooks);
  // An integer pair, four strings after a dimension word, a vector and two strings; both flags on each.
  constexpr int16_t kBoth = AI_Cw_VarSaved | AI_Cw_VarCommon;
  AI_tdst_VarInfo_ infos[] = {
      {0, 2, 0, kBoth}, {8, 1u << 30 | 4, 4, kBoth}, {28, 1, 3, kBoth}, {40, 2, 4, kBoth}};
  AI_tdst_VarDes_ des{};
  des.pst_VarInfos = infos;
  des.ul_NbVars = 4;
  auto* vars = static_cast<char*>(_MEM_p_Alloc(48, "fuzz"));
  if (vars == nullptr) return 0;
  std::memset(vars, 0, 48);
  g_universe = AI_tdst_Instance_{};
  g_universe.pc_Vars = vars;
  g_universe.pst_VarDes = &des;
  std::vector<char*> watch;
  g_WatchStrings = &watch;

  INO_tdst_SavManager& m = INO_gst_SavManager;
  std::memset(m.auc_SharedStrings, 0, INO_Cul_SavStringSize);
  std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
  const size_t pool = size < INO_Cul_SavStringSize ? size : INO_Cul_SavStringSize;
  std::memcpy(m.auc_SharedStrings, data, pool);
  const size_t rest = size - pool < INO_Cul_SavDataSize ? size - pool : INO_Cul_SavDataSize;
  std::memcpy(m.auc_SharedData, data + pool, rest);
  std::memcpy(m.auc_ProfileStrings, m.auc_SharedStrings, INO_Cul_SavStringSize);
  std::memcpy(m.auc_ProfileData, m.auc_SharedData, INO_Cul_SavDataSize);
  AI_EvalFunc_SAVEUnvalidateAl_C();
  // The profile variant puts its strings in place of the common variant's in the list, and the game
  // frees only what the list holds at its close: the strings taken out are freed here, so that the bank
  // lasts for every input.
  const std::vector<char*> common = watch;
  AI_EvalFunc_SAVEUnvalidate_C();
  for (char* s : common)
    if (std::find(watch.begin(), watch.end(), s) == watch.end()) _MEM_Free(s);
  // Packing what was read must stay inside the pool too.
  AI_EvalFunc_SAVEValidateAl_C();

  g_WatchStrings = nullptr;
  for (char* s : watch) _MEM_Free(s);
  _MEM_Free(vars);
  AI_SetObjectHooks(nullptr);
  return 0;
}
