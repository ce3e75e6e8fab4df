/*
 * Builds script functions, variable descriptions, models and instances from archive files, then
 * turns the keys stored inside them into 32-bit addresses. Work runs in two phases: the loader
 * callbacks parse a file and register references to further files, and once LOA_Resolve has filled
 * those slots the resolve functions convert nodes and variable values in place.
 * AI_pst_LoadInstance shows the full order. Conversion must happen once per shared record, so
 * models and node arrays carry a mark. A missing or empty file still yields an empty record, while
 * a damaged one yields 0.
 */
#include "engine/script/AIload.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "engine/audio/AudioManager.h"
#include "engine/base/BAScrc.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/script/AI.h"
#include "engine/script/AI2C.h"
#include "engine/script/AIModelManager.h"
#include "engine/script/AIread.h"
#include "engine/script/FactoryData.h"
#include "framework/MEMdyn.h"

namespace {

constexpr uint8_t kRefVars = 0x11;
constexpr uint8_t kRefFunction = LOA_C_MustExist;
constexpr uint8_t kRefTriggers = LOA_C_NotAddPtr;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// Both 0 and all ones mean "no file". Callers skip such a key, which leaves the zeroed slot null.
bool ValidKey(uint32_t key) { return key != 0 && key != kNoKey; }

// Lets a typed pointer field serve as the loader's destination word. The field has to stay at its
// address until the references are resolved, so it must lie in a record that is already allocated
// for good.
template <typename T>
uintptr_t* Slot(T** p) {
  return reinterpret_cast<uintptr_t*>(p);
}

// The size is worked out in 64 bits so that it cannot wrap: 0x20000000 elements of 8 bytes make
// 0x100000000, which is refused instead of becoming 0. A count of 0 gives null just like a failed
// allocation, so callers test the count first. The zeroing matters because a half-filled record
// may be freed on a damaged file.
template <typename T>
T* AllocZeroed(uint64_t count, const char* tag) {
  const uint64_t bytes = count * sizeof(T);
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(bytes), tag);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

bool ModuleLoaded() { return AI2C::pfn_IsLoaded != nullptr && AI2C::pfn_IsLoaded() != 0; }

// Without a manager or archive the result is null and the length 0. The data comes from a
// temporary read, so the loaders copy whatever a record keeps.
char* ReadFile(uint32_t key, uint32_t* length, bool stripHeader) {
  *length = 0;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  return archive->ReadFileTmp(key, length, true, stripHeader);
}

// A file read field by field with the loader's readers; every count is checked against what is left.
struct Reader {
  char* cur;
  const char* end;
  bool bad = false;

  // Relies on cur not passing end, since a negative difference would turn into a huge unsigned
  // count.
  uint32_t Left() const { return static_cast<uint32_t>(end - cur); }
  bool AtEnd() const { return cur >= end; }
  uint32_t U32(uint32_t flags = LOA_eBinFlags_Normal) { return _LOA_ReadULong(&cur, end, flags); }
  int32_t S32(uint32_t flags = LOA_eBinFlags_Normal) { return _LOA_ReadLong(&cur, end, flags); }
  int16_t S16() { return _LOA_ReadShort(&cur, end); }
  // Checks that `bytes` are left; marks the file damaged when not.
  bool Need(uint64_t bytes) {
    // Once set, the mark stays: each later Need or Skip fails too, so a parser may test a group of
    // reads once at its end.
    if (bad || bytes > Left()) bad = true;
    return !bad;
  }
  bool Skip(uint64_t bytes) {
    if (!Need(bytes)) return false;
    cur += bytes;
    return true;
  }
  // Joins two sources of failure, the counts checked here and the field readers' own error state.
  // That state is shared, so each parser clears it before its first read.
  bool Ok() const { return !bad && !LOA_ReadError(); }
};

// Notes the kind of the finished record so that AI_b_IsRecord can check later references to the
// same key. Records that failed to load never get here.
template <typename T>
uintptr_t Made(T* record, AI_tde_RecordKind kind) {
  if (BFManager* manager = BFManager::GetInstance())
    manager->SetObjectKind(reinterpret_cast<uintptr_t>(record), kind);
  return reinterpret_cast<uintptr_t>(record);
}

// Two files can name the same key for different purposes, for instance as a function and as a
// variable description. Refusing the reference keeps a record of one kind from being used through
// a pointer to another.
void CheckRef(uintptr_t object, AI_tde_RecordKind kind) {
  if (!AI_b_IsRecord(reinterpret_cast<const void*>(object), kind)) LOA_RefuseCurrentRef();
}

// A model's function slot: a function of another model's list counts one more use.
void CountFunctionUse(uintptr_t function) {
  if (!AI_b_IsRecord(reinterpret_cast<const void*>(function), AI_e_RecordFunction)) {
    LOA_RefuseCurrentRef();
    return;
  }
  auto* f = reinterpret_cast<AI_tdst_Function_*>(function);
  // The count stops at 65535, because wrapping to 0 would make a function in heavy use look
  // unused.
  if (f->uw_NbUses < UINT16_MAX) ++f->uw_NbUses;
}

void FreeFunctionRecord(AI_tdst_Function_* f) { AI_FreeFunction(f); }

uint32_t ReadWord(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
void WriteWord(char* p, uint32_t w) { std::memcpy(p, &w, 4); }

// Script data holds addresses as 32-bit words. An address that does not fit becomes 0 and is not
// cut: 0x100000010 would otherwise turn into 0x10, a plausible but wrong pointer.
uint32_t AddressWord(uintptr_t address) {
  if (address == 0 || address == kNoKey || address > UINT32_MAX) return 0;
  return static_cast<uint32_t>(address);
}

uint32_t Lookup(uint32_t key) {
  const BFManager* manager = BFManager::GetInstance();
  return manager != nullptr ? AddressWord(manager->SearchAddressWithKey(key)) : 0;
}

}  // namespace

bool AI_b_IsRecord(const void* record, AI_tde_RecordKind kind) {
  // Without the key map nothing is shared: each reference gets what its own loader made.
  const BFManager* manager = BFManager::GetInstance();
  if (manager == nullptr || !manager->MapsExist()) return true;
  return manager->GetObjectKind(reinterpret_cast<uintptr_t>(record)) == kind;
}

void AI_CheckFunctionRef(uintptr_t object) { CheckRef(object, AI_e_RecordFunction); }
void AI_CheckVarDesRef(uintptr_t object) { CheckRef(object, AI_e_RecordVarDes); }
void AI_CheckModelRef(uintptr_t object) { CheckRef(object, AI_e_RecordModel); }
void AI_CheckInstanceRef(uintptr_t object) { CheckRef(object, AI_e_RecordInstance); }

// ---- Loaders ----------------------------------------------------------------------------------------

uintptr_t AI_ul_CallbackLoadFunction(uint32_t key) {
  auto* f = AllocZeroed<AI_tdst_Function_>(1, "AI::Function");
  if (f == nullptr) return 0;
  // Each model that lists the function counts one use (the loader reads a key once, however many models
  // share it), so the function goes with the last of them.
  f->uw_NbUses = 0;
  uint32_t length = 0;
  char* data = ReadFile(key, &length, false);
  // An unreadable or empty file counts as a function without nodes, so the reference still gets a
  // valid record. Only a failed allocation or damaged data gives 0.
  if (data == nullptr || length == 0) return Made(f, AI_e_RecordFunction);
  LOA_ClearReadError();
  Reader r{data, data + length};
  const bool loaded = ModuleLoaded();
  const bool binary = LOA_IsBinaryData();
  f->l_Header = r.S32();
  // With the native module present the compiled function is looked up by the file's key, and the
  // mark is set whether or not one is found.
  if (loaded) {
    f->pfn_Native = reinterpret_cast<AI_tdpfn_Native>(AI2C::pfn_GetFCTPointerFromKey(key));
    f->l_NativeMark = -1;
  }
  const uint32_t n = r.U32();
  // A node takes 8 bytes in the file, so 24 bytes are 3 nodes and 20 are damage. The size is
  // checked against the remaining data before anything is allocated from it.
  if (n % 8 != 0 || !r.Need(n)) goto damaged;
  // Nodes are passed over only when the data is binary and the module is loaded; with the module
  // but other data they are still read.
  if (binary && loaded) {
    r.Skip(n);
  } else if (n != 0) {
    f->pst_Nodes = AllocZeroed<AI_tdst_Node_>(n / 8, "AI::Nodes");
    if (f->pst_Nodes == nullptr) goto damaged;
    f->ul_NbNodes = n / 8;
    for (uint32_t i = 0; i < n / 8; ++i) _LOA_ReadAINode(&r.cur, r.end, &f->pst_Nodes[i]);
  }
  {
    const uint32_t m = r.U32(LOA_eBinFlags_NotInBin);
    if (m % 8 != 0 || !r.Skip(m)) goto damaged;
    const uint32_t s = r.U32();
    if (!r.Need(s)) goto damaged;
    if (s != 0) {
      if (loaded) {
        r.Skip(s);
      } else {
        f->pc_Strings = AllocZeroed<char>(s, "AI::Strings");
        if (f->pc_Strings == nullptr) goto damaged;
        std::memcpy(f->pc_Strings, r.cur, s);
        // The last byte is forced to 0 so that a string starting anywhere in the block ends inside
        // it. AI_ResolveFctRef depends on this, as it checks only the start offset.
        f->pc_Strings[s - 1] = 0;
        f->ul_StringSize = s;
        r.Skip(s);
      }
    }
    if (LOA_gb_SpeedMode == 0) {
      // The editor's local descriptions and stack frames, dropped.
      const uint32_t units[3] = {60, 16, 60};
      for (uint32_t unit : units) {
        // These blocks may be absent, so the end of the file here is no damage. A block that is
        // present must hold whole units: 120 bytes pass for a unit of 60, 100 do not.
        if (r.AtEnd()) break;
        const uint32_t bytes = r.U32();
        if (bytes % unit != 0 || !r.Skip(bytes)) goto damaged;
      }
    }
  }
  // The single-word reads above are not guarded by Need, so a file cut short in one of them is
  // caught here.
  if (!r.Ok()) goto damaged;
  return Made(f, AI_e_RecordFunction);
damaged:
  FreeFunctionRecord(f);
  return 0;
}

// Reads, in file order, the rewind word with its runs, the variable entries, their names, debug
// data in non-binary files, the initial values, five track keys and an optional callback list.
// References are registered only after the whole file has passed its checks.
uintptr_t AI_ul_CallbackLoadVars(uint32_t key) {
  auto* des = AllocZeroed<AI_tdst_VarDes_>(1, "AI::VarDes");
  if (des == nullptr) return 0;
  uint32_t length = 0;
  char* data = ReadFile(key, &length, true);
  if (data == nullptr || length == 0) return Made(des, AI_e_RecordVarDes);
  LOA_ClearReadError();
  Reader r{data, data + length};
  const bool binary = LOA_IsBinaryData();
  uint32_t trackKeys[5] = {};
  std::vector<uint32_t> callbackKeys;
  uint32_t w = r.U32();
  // Bit 30 calls for one more read, whose value is dropped, and is cleared before the word is
  // stored. Bit 31 says that runs follow, counted by the low 30 bits. So 0xC0000003 is kept as
  // 0x80000003 and announces 3 runs, 24 bytes.
  if ((w & 0x40000000u) != 0) r.U32(LOA_eBinFlags_NotInBin);
  w &= ~0x40000000u;
  des->ul_Rewind = w;
  if ((w & 0x80000000u) != 0) {
    const uint32_t runs = w & 0x3FFFFFFFu;
    if (!r.Need(8ull * runs)) goto damaged;
    if (runs != 0) {
      des->pst_RewindRuns = AllocZeroed<AI_tdst_RewindRun_>(runs, "AI::VarDes");
      if (des->pst_RewindRuns == nullptr) goto damaged;
      for (uint32_t i = 0; i < runs; ++i) {
        des->pst_RewindRuns[i].l_Offset = r.S32();
        des->pst_RewindRuns[i].l_Size = r.S32();
      }
    }
  }
  {
    const uint32_t v = r.U32();
    // An entry is two words and two shorts, 12 bytes, so a size of 36 means 3 variables.
    if (v % 12 != 0 || !r.Need(v)) goto damaged;
    des->ul_NbVars = v / 12;
    if (des->ul_NbVars != 0) {
      des->pst_VarInfos = AllocZeroed<AI_tdst_VarInfo_>(des->ul_NbVars, "AI::VarDes");
      if (des->pst_VarInfos == nullptr) goto damaged;
      for (uint32_t i = 0; i < des->ul_NbVars; ++i) {
        AI_tdst_VarInfo_& var = des->pst_VarInfos[i];
        var.ul_Offset = r.U32();
        var.ul_Dims = r.U32();
        // This is still a type identifier; AI_ResolveVarRef later replaces it with a table index.
        var.w_Type = r.S16();
        var.w_Flags = r.S16();
      }
    }
    // One name entry per variable, whatever the count word says.
    const uint32_t names = r.U32();
    if (names != 0 && des->ul_NbVars != 0) {
      // Binary data stores just the CRC of the name. Otherwise an entry is a 50-byte name and a
      // word that is dropped, 54 bytes.
      const uint32_t entry = binary ? 4 : 54;
      if (!r.Need(uint64_t{entry} * des->ul_NbVars)) goto damaged;
      des->pst_EditorInfos = AllocZeroed<AI_tdst_EditorVarInfo_>(des->ul_NbVars, "AI::VarDes");
      if (des->pst_EditorInfos == nullptr) goto damaged;
      for (uint32_t i = 0; i < des->ul_NbVars; ++i) {
        if (binary) {
          des->pst_EditorInfos[i].ul_NameCrc = r.U32();
        } else {
          char name[50];
          std::memcpy(name, r.cur, sizeof(name));
          name[49] = 0;
          r.Skip(sizeof(name));
          r.S32();
          // The CRC is the only trace of the name that is kept, and AI_ResolveCarDecHiHiEditor
          // pairs an instance's variables with the model's by it.
          des->pst_EditorInfos[i].ul_NameCrc = BAS_g_CRC32.Get_CRC(name, sizeof(name));
        }
      }
    }
    if (!binary) {
      // Debug records and their names, dropped.
      const uint32_t records = r.U32();
      r.U32();
      if (!r.Need(24ull * records)) goto damaged;
      // The names come after the last record, so the two flags of each record are kept until then.
      // Need has already bounded the count, which limits this allocation as well.
      std::vector<std::pair<int32_t, int32_t>> flags(records);
      for (uint32_t i = 0; i < records; ++i) {
        r.S32();
        flags[i].first = r.S32();
        flags[i].second = r.S32();
        r.Skip(12);
      }
      // Each nonzero flag stands for one zero-terminated name, in record order. Flags (1,0) and
      // (1,1) mean three names to pass over, terminators included.
      for (const auto& [first, second] : flags)
        for (int32_t has : {first, second}) {
          if (has == 0) continue;
          const void* nul = std::memchr(r.cur, 0, r.Left());
          if (nul == nullptr) goto damaged;
          r.Skip(static_cast<const char*>(nul) - r.cur + 1);
        }
    }
    const uint32_t init = r.U32();
    if (!r.Need(init)) goto damaged;
    des->ul_InitSize = init;
    if (init != 0) {
      des->pc_Init = AllocZeroed<char>(init, "AI::Vars");
      if (des->pc_Init == nullptr) goto damaged;
      // Whole words go through the field reader and the rest is copied as bytes: with a size of
      // 10, the words at 0 and 4 are read and the last 2 bytes copied.
      uint32_t at = 0;
      for (; at + 4 <= init; at += 4) WriteWord(des->pc_Init + at, r.U32());
      if (at < init) {
        std::memcpy(des->pc_Init + at, r.cur, init - at);
        r.Skip(init - at);
      }
    }
    if (!r.Need(20)) goto damaged;
    for (uint32_t& k : trackKeys) k = r.U32();
    // A file may end right after the track keys; the description then has no callbacks.
    if (!r.AtEnd()) {
      const uint32_t callbacks = r.U32();
      if (!r.Need(4ull * callbacks)) goto damaged;
      des->ul_NbCallbacks = callbacks;
      if (callbacks != 0) {
        des->ppst_Callbacks = AllocZeroed<AI_tdst_Function_*>(callbacks, "AI::VarDes");
        if (des->ppst_Callbacks == nullptr) goto damaged;
        callbackKeys.resize(callbacks);
        for (uint32_t& k : callbackKeys) k = r.U32();
      }
    }
  }
  if (!r.Ok()) goto damaged;
  // No jump to the failure path follows this point, so a registered slot never belongs to a
  // description that this loader frees.
  for (int t = 0; t < 5; ++t)
    if (ValidKey(trackKeys[t]))
      _LOA_MakeFileRef(trackKeys[t], Slot(&des->apst_TrackFct[t]), AI_ul_CallbackLoadFunction, kRefFunction,
                       AI_CheckFunctionRef);
  for (size_t i = 0; i < callbackKeys.size(); ++i)
    if (ValidKey(callbackKeys[i]))
      _LOA_MakeFileRef(callbackKeys[i], Slot(&des->ppst_Callbacks[i]), AI_ul_CallbackLoadFunction,
                       kRefFunction, AI_CheckFunctionRef);
  return Made(des, AI_e_RecordVarDes);
damaged:
  AI_FreeVarDes(des);
  return 0;
}

uintptr_t AI_ul_CallbackLoadModel(uint32_t key) {
  auto* model = AllocZeroed<AI_tdst_Model_>(1, "AI::Model");
  if (model == nullptr) return 0;
  // Without the native module the use count starts at one instead of zero; AI_InstanceAfterLoading
  // adds to it.
  if (!ModuleLoaded()) model->uw_NbUses = 1;
  model->ul_Header = kNoKey;
  uint32_t length = 0;
  char* data = ReadFile(key, &length, false);
  LOA_ClearReadError();
  Reader r{data, data != nullptr ? data + length : data};
  if (data != nullptr && length >= 4) {
    // Looks at the first word through a separate pointer, so a file without a header leaves the
    // reader at its first entry. With the top bit set the word is consumed, and a second one is
    // read only if the other bits are not all 0: 0x80000001 takes two words, 0x80000000 one.
    char* peek = data;
    const uint32_t h = _LOA_ReadULong(&peek, data + length);
    if ((h & 0x80000000u) != 0) {
      r.U32();
      if ((h & 0x7FFFFFFFu) != 0) model->ul_Header = r.U32();
    }
  }
  // An entry is a key and four type letters, 8 bytes. A shorter rest is ignored, so 20 bytes give
  // 2 entries.
  const uint32_t entries = data != nullptr ? r.Left() / 8 : 0;
  char* const first = r.cur;
  // A first pass over the types finds the size of the function table, which must exist before
  // references can point into it.
  for (uint32_t i = 0; i < entries; ++i)
    if (std::memcmp(first + 8 * i + 4, ".ofc", 4) == 0) ++model->ul_NbFunctions;
  if (model->ul_NbFunctions != 0) {
    model->ppst_Functions = AllocZeroed<AI_tdst_Function_*>(model->ul_NbFunctions, "AI::Model");
    if (model->ppst_Functions == nullptr) {
      _MEM_Free(model);
      return 0;
    }
  }
  model->p_VFuncDisp =
      AI2C::pfn_GetVFuncDispForModel != nullptr ? AI2C::pfn_GetVFuncDispForModel(key) : nullptr;
  uint32_t slot = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t entryKey = r.U32();
    char type[5] = {};
    std::memcpy(type, r.cur, 4);
    r.Skip(4);
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::strcmp(type, ".ofc") == 0) {
      // The count above compares the letters as stored, while this pass lowers them first. The
      // test keeps the index inside the table when the two disagree.
      if (slot >= model->ul_NbFunctions) continue;
      if (ValidKey(entryKey))
        _LOA_MakeFileRef(entryKey, Slot(&model->ppst_Functions[slot]), AI_ul_CallbackLoadFunction,
                         kRefFunction, CountFunctionUse);
      // The slot is used up even if the key is no file, so a function's index follows its place in
      // the list and a gap stays null.
      ++slot;
    } else if (!ValidKey(entryKey)) {
      continue;
    } else if (std::strcmp(type, ".ova") == 0) {
      _LOA_MakeFileRef(entryKey, Slot(&model->pst_VarDes), AI_ul_CallbackLoadVars, kRefVars,
                       AI_CheckVarDesRef);
    } else if (std::strcmp(type, ".ttt") == 0) {
      // There is no destination slot because the callback keeps nothing and returns 0.
      _LOA_MakeFileRef(entryKey, nullptr, AI_ul_CallbackLoadAITT, kRefTriggers);
    }
  }
  return Made(model, AI_e_RecordModel);
}

uintptr_t AI_ul_CallbackLoadInstance(uint32_t key) {
  auto* instance = AllocZeroed<AI_tdst_Instance_>(1, "AI::Instance");
  if (instance == nullptr) return 0;
  uint32_t length = 0;
  char* data = ReadFile(key, &length, true);
  if (data == nullptr || length == 0) return Made(instance, AI_e_RecordInstance);
  LOA_ClearReadError();
  Reader r{data, data + length};
  const uint32_t modelKey = r.U32();
  const uint32_t varsKey = r.U32();
  // The instance owns nothing yet at this point, so freeing the bare record is enough.
  if (!r.Ok()) {
    _MEM_Free(instance);
    return 0;
  }
  // The model comes through the model manager rather than a plain file reference. Without a
  // manager the pointer stays null, and AI_InstanceAfterLoading then sets up no variables.
  if (ValidKey(modelKey))
    if (const CAIModelManager* m = CAIModelManager::GetInstance())
      m->RequestModel(modelKey, &instance->pst_Model);
  // An instance may carry initial values of its own, which are later laid over the model's.
  if (ValidKey(varsKey))
    _LOA_MakeFileRef(varsKey, Slot(&instance->pst_VarDes), AI_ul_CallbackLoadVars, kRefVars,
                     AI_CheckVarDesRef);
  return Made(instance, AI_e_RecordInstance);
}

uintptr_t AI_ul_CallbackLoadAITT(uint32_t key) {
  uint32_t length = 0;
  char* data = ReadFile(key, &length, true);
  if (data != nullptr && length != 0 && LOA_IsBinaryData()) _LOA_ReadULong(&data, data + length);
  BIG_FreeGlobalBuffer();
  return 0;
}

AI_tdst_Instance_* AI_pst_LoadInstance(uint32_t key) {
  uintptr_t result = 0;
  _LOA_MakeFileRef(key, &result, AI_ul_CallbackLoadInstance, kRefVars, AI_CheckInstanceRef);
  // The result and the references below it are filled in here, so nothing may read them earlier.
  // Resolving then creates the variable buffers before the instance is reinitialised.
  LOA_Resolve();
  auto* instance = reinterpret_cast<AI_tdst_Instance_*>(result);
  if (instance == nullptr) return nullptr;
  AI_ResolveInstanceRef(instance);
  AI_ReinitInstance(instance, 0);
  const BFManager* manager = BFManager::GetInstance();
  const BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  // Only the instance loaded under the archive's universe key gets a save buffer.
  if (archive != nullptr && key == archive->GetUniverseKey()) AI_AllocateSaveBuffer(instance);
  return instance;
}

// ---- Reference resolution ---------------------------------------------------------------------------

bool AI_b_IsARef(int32_t type) { return type == 39 || type == 40 || type == 42 || type == 43 || type == 47; }

uint32_t AI_ul_RealResolveOneRef(int32_t type, uint32_t value, int32_t) {
  if (type == 47) {
    const CAudioManager* audio = CAudioManager::ms_pInstance;
    // With active audio, a top nibble of 0xF is stripped: 0xF0000123 becomes 0x123. All ones has
    // that nibble too but means "none", so it is excluded and returned as it is.
    if (audio != nullptr && audio->IsActive() != 0 && value != kNoKey && (value >> 28) == 0xF)
      return value & 0x0FFFFFFFu;
    return value;
  }
  // For this type the values 0 to 4 are not treated as keys and pass unchanged.
  if (type == 40 && value <= 4) return value;
  if (!ValidKey(value)) return value;
  // Host: a key the archive does not know resolves to null rather than to the map's "none" word.
  return Lookup(value);
}

uint32_t AI_ul_ResolveOneRef(int32_t type, uint32_t value, int32_t ignored) {
  return AI_b_IsARef(type) ? AI_ul_RealResolveOneRef(type, value, ignored) : value;
}

void AI_ResolveMsg(void*, AI_tdst_MessageOnly* m) {
  m->pst_Sender =
      host::Addr32<OBJ_tdst_GameObject_>::FromWord(AI_ul_RealResolveOneRef(40, m->pst_Sender.word()));
  m->pst_Object =
      host::Addr32<OBJ_tdst_GameObject_>::FromWord(AI_ul_RealResolveOneRef(40, m->pst_Object.word()));
}

void AI_ResolveTriggerMsg(AI_tdst_MessageOnly* message) { AI_ResolveMsg(nullptr, message); }

void AI_ResolveTrigger(void*, SCR_tt_Trigger_* trigger, int32_t) {
  uint8_t* b = trigger->auc_Bytes;
  uint32_t key;
  std::memcpy(&key, b, 4);
  // The function word is cleared before the early returns, so an unset or unknown trigger never
  // keeps an old address. The key itself stays in place, which lets a trigger be resolved again.
  uint32_t function = 0;
  std::memcpy(b + AI_Cul_TriggerFunction, &function, 4);
  if (key == 0 || b[AI_Cul_TriggerSet] == 0) return;
  const BFManager* manager = BFManager::GetInstance();
  if (manager == nullptr) return;
  function = AddressWord(manager->SearchAddressWithKey(key));
  std::memcpy(b + AI_Cul_TriggerFunction, &function, 4);
}

void AI_ResolveFctRef(AI_tdst_Node_* nodes, uint32_t count, AI_tdst_Model_* model, uint32_t index) {
  if (nodes == nullptr) return;
  const AI_tdst_Function_* owner =
      model != nullptr && index < model->ul_NbFunctions ? model->ppst_Functions[index] : nullptr;
  // The walk is bounded by the node count: an array without its end node stops at its last node.
  for (uint32_t i = 0; i < count && nodes[i].c_Category != AI_Ci_CategoryEnd; ++i) {
    AI_tdst_Node_& n = nodes[i];
    if (n.c_Category == 1) {
      if (n.w_Type == 38 && model != nullptr) {
        // A string parameter is an offset into the function's own string block. In a block of 40
        // bytes, 12 becomes the address of byte 12, while 40 or a negative offset is left as it
        // is.
        if (owner != nullptr && owner->pc_Strings != nullptr && n.l_Param >= 0 &&
            static_cast<uint32_t>(n.l_Param) < owner->ul_StringSize)
          n.l_Param = static_cast<int32_t>(host::Addr32<char>(owner->pc_Strings + n.l_Param).word());
      } else {
        n.l_Param = static_cast<int32_t>(AI_ul_ResolveOneRef(n.w_Type, static_cast<uint32_t>(n.l_Param)));
      }
    }
    // Identifiers become table indexes last, since the tests above compare identifiers. The type
    // goes before the category because AI_SpecialWParam needs the category unconverted.
    if (!AI_SpecialWParam(n.c_Category)) n.w_Type = static_cast<int16_t>(AI_uw_EnumIndex(n.w_Type));
    n.c_Category = static_cast<int8_t>(AI_uw_EnumIndex(n.c_Category));
  }
}

void AI_ResolveAllFctRef(AI_tdst_Model_* model) {
  for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) {
    AI_tdst_Function_* f = model->ppst_Functions[i];
    if (f == nullptr || f->pst_Nodes == nullptr || f->ul_NbNodes == 0) continue;
    // Several models can list the same function. The flag on its first node keeps a second model
    // from converting addresses and indexes again as if they were keys and identifiers.
    if ((f->pst_Nodes[0].c_Flags & AI_Cc_NodeResolved) != 0) continue;
    f->pst_Nodes[0].c_Flags = static_cast<int8_t>(f->pst_Nodes[0].c_Flags | AI_Cc_NodeResolved);
    AI_ResolveFctRef(f->pst_Nodes, f->ul_NbNodes, model, i);
  }
}

void AI_ResolveVarRef(void*, char* buffer, uint32_t size, AI_tdst_EditorVarInfo_*, AI_tdst_VarInfo_* vars,
                      uint32_t count, int32_t identifiers) {
  if (buffer == nullptr || vars == nullptr) return;
  for (uint32_t v = 0; v < count; ++v) {
    AI_tdst_VarInfo_& var = vars[v];
    // With `identifiers` set the entries still hold type identifiers, and they are turned into
    // indexes at the end of the loop. Otherwise they hold indexes, mapped back here for the
    // comparisons below.
    const int32_t type =
        identifiers != 0 ? var.w_Type : AI_uw_TypeIdOfIndex(static_cast<uint16_t>(var.w_Type));
    const uint64_t elementSize = AI_ul_TypeSizeOfId(type);
    // The values lie behind one word per dimension: offset 16 with two dimensions puts the first
    // element at 24.
    const uint64_t start = uint64_t{var.ul_Offset} + 4ull * AI_ul_VarDims(var);
    const uint64_t elements = AI_ul_VarCount(var);
    // A variable that would reach past the buffer keeps its raw values, yet its type is still
    // converted below, so the entries stay uniform.
    if (elementSize != 0 && start + elementSize * elements <= size) {
      char* data = buffer + start;
      for (uint64_t e = 0; e < elements; ++e) {
        char* element = data + e * elementSize;
        if (type == 41) {
          AI_tdst_MessageOnly m;
          std::memcpy(&m, element, sizeof(m));
          AI_ResolveMsg(nullptr, &m);
          std::memcpy(element, &m, sizeof(m));
        } else if (AI_b_IsARef(type)) {
          WriteWord(element, AI_ul_RealResolveOneRef(type, ReadWord(element)));
        } else if (type == 53) {
          AI_ResolveTrigger(nullptr, reinterpret_cast<SCR_tt_Trigger_*>(element), 0);
        }
      }
    }
    if (identifiers != 0) var.w_Type = static_cast<int16_t>(AI_uw_EnumIndex(var.w_Type));
  }
}

void AI_ResolveModelRef(AI_tdst_Model_* model) {
  // Many instances share a model, and a second run would take indexes for identifiers; the mark
  // set at the end prevents that.
  if (model == nullptr || model->c_Resolved != 0) return;
  AI_ResolveAllFctRef(model);
  if (AI_tdst_VarDes_* des = model->pst_VarDes)
    AI_ResolveVarRef(model, des->pc_Init, des->ul_InitSize, des->pst_EditorInfos, des->pst_VarInfos,
                     des->ul_NbVars, 1);
  model->c_Resolved = 1;
}

void AI_ResolveInstanceRef(AI_tdst_Instance_* instance) {
  if (instance == nullptr) return;
  // The model must come first: the instance copies its resolved initial values and reads its types
  // as indexes.
  AI_ResolveModelRef(instance->pst_Model);
  AI_InstanceAfterLoading(instance);
}

void AI_InstanceAfterLoading(AI_tdst_Instance_* instance) {
  // Existing variables mean that the instance has been set up already.
  if (instance->pc_Vars != nullptr || instance->pst_Model == nullptr) return;
  CriticalSections::AutoSection section(CriticalSections::eCS_Scripts);
  AI_tdst_Model_* model = instance->pst_Model;
  ++model->uw_NbUses;
  const AI_tdst_VarDes_* des = model->pst_VarDes;
  if (des != nullptr && des->ul_InitSize != 0) {
    instance->pc_Vars = AllocZeroed<char>(des->ul_InitSize, "AI::Vars");
    // This buffer is not zeroed, unlike pc_Vars; the branches below fill it. If the second
    // allocator has no room, the ordinary one is tried.
    instance->pc_VarsInit = static_cast<char*>(_MEM_p_Alloc2(des->ul_InitSize, "AI::Vars"));
    if (instance->pc_VarsInit == nullptr)
      instance->pc_VarsInit = static_cast<char*>(_MEM_p_Alloc(des->ul_InitSize, "AI::Vars"));
  }
  // The instance's own description serves only for this merge and is dropped afterwards. Without
  // one, the model's initial values are taken over whole.
  if (instance->pst_VarDes != nullptr) {
    AI_ResolveCarDecHiHiEditor(instance);
    AI_FreeVarDes(instance->pst_VarDes);
    instance->pst_VarDes = nullptr;
  } else if (des != nullptr && instance->pc_VarsInit != nullptr && des->pc_Init != nullptr) {
    std::memcpy(instance->pc_VarsInit, des->pc_Init, des->ul_InitSize);
  }
}

void AI_ResolveCarDecHiHiEditor(AI_tdst_Instance_* instance) {
  const AI_tdst_VarDes_* model = instance->pst_Model->pst_VarDes;
  AI_tdst_VarDes_* own = instance->pst_VarDes;
  if (model == nullptr || instance->pc_VarsInit == nullptr) return;
  // The model's values go in first, so a variable the instance does not name, or one skipped
  // below, keeps the model's value.
  if (model->pc_Init != nullptr) std::memcpy(instance->pc_VarsInit, model->pc_Init, model->ul_InitSize);
  AI_ResolveVarRef(instance, own->pc_Init, own->ul_InitSize, own->pst_EditorInfos, own->pst_VarInfos,
                   own->ul_NbVars, 1);
  if (model->pst_EditorInfos == nullptr || own->pst_EditorInfos == nullptr || own->pc_Init == nullptr) return;
  uint32_t matched = 0;
  // Ends early once as many matches are found as the instance has variables.
  for (uint32_t v = 0; v < model->ul_NbVars && matched < own->ul_NbVars; ++v) {
    const AI_tdst_VarInfo_& mv = model->pst_VarInfos[v];
    uint32_t o = 0;
    while (o < own->ul_NbVars && own->pst_EditorInfos[o].ul_NameCrc != model->pst_EditorInfos[v].ul_NameCrc)
      ++o;
    if (o == own->ul_NbVars) continue;
    ++matched;
    const AI_tdst_VarInfo_& ov = own->pst_VarInfos[o];
    const uint64_t source = ov.ul_Offset > own->ul_InitSize ? 0 : ov.ul_Offset;
    const uint64_t typeSize = AI_ul_TypeSizeOfIndex(static_cast<uint16_t>(mv.w_Type));
    const uint64_t dims = 4ull * AI_ul_VarDims(mv);
    uint64_t count = AI_ul_VarCount(mv);
    // When the dimensions differ, the smaller count wins: with 10 elements in the model and 4 in
    // the instance, 4 are copied and the other 6 keep the model's values.
    if (ov.ul_Dims != mv.ul_Dims && AI_ul_VarCount(ov) < count) count = AI_ul_VarCount(ov);
    const uint64_t bytes = count * typeSize;
    const uint64_t from = source + dims;
    const uint64_t to = uint64_t{mv.ul_Offset} + dims;
    // Both ranges are checked in 64 bits before the copy, so a sum cannot wrap around and pass.
    if (from + bytes > own->ul_InitSize || to + bytes > model->ul_InitSize) continue;
    std::memcpy(instance->pc_VarsInit + to, own->pc_Init + from, static_cast<size_t>(bytes));
  }
}

void AI_AllocateSaveBuffer(AI_tdst_Instance_* instance) {
  const AI_tdst_VarDes_* des = instance->pst_Model != nullptr ? instance->pst_Model->pst_VarDes : nullptr;
  if (des == nullptr) return;
  // Adds up only the variables flagged as saved. The sum is kept in 64 bits and capped at the
  // largest 32-bit value, so a huge total cannot wrap to a small request.
  uint64_t size = 0;
  for (uint32_t v = 0; v < des->ul_NbVars; ++v)
    if ((des->pst_VarInfos[v].w_Flags & AI_Cw_VarSaved) != 0)
      size += AI_ul_VarSize(des->pst_VarInfos[v], true);
  FactoryDataManagement::Manager::GetInstance()->AllocateUniverseBuffer(
      size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size));
}
