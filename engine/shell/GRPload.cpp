// The loading of groups from the archive: a group file and the object list it names, through deferred
// references to the objects.
#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJload.h"
#include "framework/MEMdyn.h"
#include "platform/os/os_report.h"

namespace {

// The length is zeroed first, so a missing manager or archive yields null with length 0 for the
// callers' damage reports.
char* ReadFile(uint32_t key, uint32_t* length, bool stripHeader) {
  *length = 0;
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m != nullptr ? m->GetDefaultBF() : nullptr;
  return a != nullptr ? a->ReadFileTmp(key, length, true, stripHeader) : nullptr;
}

}  // namespace

uintptr_t GRP_ul_LoadGrpCallback(uint32_t key) {
  uint32_t length = 0;
  char* data = ReadFile(key, &length, true);
  // Binary data holds two words of 4 bytes; the other form has two more, which are read and
  // dropped below.
  const uint32_t need = LOA_IsBinaryData() ? 8u : 16u;
  if (data == nullptr || length < need) {
    OSReport("GRP: group file %08X is damaged (%u bytes)\n", key, length);
    return 0;
  }
  auto* g = static_cast<OBJ_tdst_Group_*>(_MEM_p_Alloc(sizeof(OBJ_tdst_Group_), nullptr));
  if (g == nullptr) return 0;
  // Zeroing leaves the object list null and the use count at 0 until the list is resolved and
  // holders attach.
  std::memset(g, 0, sizeof(*g));
  char* cursor = data;
  const char* end = data + length;
  const uint32_t list = _LOA_ReadULong(&cursor, end);
  // The reference keeps the address of this field to fill it later, so the record must stay where
  // it is.
  _LOA_MakeFileRef(list, reinterpret_cast<uintptr_t*>(&g->pst_AllObjects), OBJ_ul_World_LoadGolCallback,
                   LOA_C_MustExist);
  g->ul_Word = _LOA_ReadULong(&cursor, end);
  _LOA_ReadULong(&cursor, end, LOA_eBinFlags_NotInBin);
  _LOA_ReadULong(&cursor, end, LOA_eBinFlags_NotInBin);
  return reinterpret_cast<uintptr_t>(g);
}

uintptr_t OBJ_ul_World_LoadGolCallback(uint32_t key) {
  uint32_t length = 0;
  char* data = ReadFile(key, &length, false);
  // An entry is one word in binary data and two otherwise: 40 bytes give 10 or 5 objects, while 20
  // bytes are refused in the two-word form.
  const uint32_t entry = LOA_IsBinaryData() ? 4u : 8u;
  if (data == nullptr || length % entry != 0) {
    OSReport("GRP: object list %08X is damaged (%u bytes)\n", key, length);
    return 0;
  }
  // The capacity is the file's length in bytes, so the table never moves while references into it wait.
  TAB_tdst_PFtable_* t = GRP_pst_NewObjectTable(length);
  if (t == nullptr || t->base == nullptr) {
    // The release accepts null, so it serves both a missing table and one without storage.
    OBJ_FreeGroupGrl(t);
    return 0;
  }
  char* cursor = data;
  const char* end = data + length;
  for (uint32_t i = 0; i < length / entry; ++i) {
    const uint32_t object = _LOA_ReadULong(&cursor, end);
    _LOA_ReadULong(&cursor, end, LOA_eBinFlags_NotInBin);
    // The null entry is added first because the reference below targets the newest slot. It also
    // gives each object the rank it has in the file, whatever order the references resolve in.
    TAB_PFtable_AddElemWithData(t, nullptr, 0);
    _LOA_MakeFileRef(object, reinterpret_cast<uintptr_t*>(&(t->next - 1)->p), OBJ_ul_GameObjectCallback,
                     LOA_C_MustExist);
  }
  // This must follow the loop: it records the ranks present at the time of the call.
  GRP_WatchLoadedTable(t);
  return reinterpret_cast<uintptr_t>(t);
}
