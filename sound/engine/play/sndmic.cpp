// The listener list (see sndmic.h).
#include "sound/engine/play/sndmic.h"

#include <cstring>

#include "sound/engine/rulodefaultquorallocator.h"

namespace {

struct MicroList {
  SND_tdstMicro* head = nullptr;
  SND_tdstMicro* tail = nullptr;
  uint32_t count = 0;
};

MicroList g_list;
int32_t g_lNbMicros = 0;

bool IsListed(const SND_tdstMicro* micro) {
  for (const SND_tdstMicro* m = g_list.head; m != nullptr; m = m->pNext)
    if (m == micro) return true;
  return false;
}

}  // namespace

int32_t SND_fn_eInitSxdMic(const _SND_tdstInitStruct*) {
  // Records a previous run left are released with the list.
  while (g_list.head != nullptr) SND_fn_vDestroyMicroSxdMic(g_list.head);
  g_list = MicroList{};
  g_lNbMicros = 0;
  return 1;
}

void* SND_fn_hCreateMicroSxdMic(const _MicroParam* param) {
  // The console did not handle a failed allocation; a null handle is returned here.
  auto* micro = static_cast<SND_tdstMicro*>(RuloExt::Memory::Alloc(sizeof(SND_tdstMicro), 4));
  if (micro == nullptr) return nullptr;
  std::memset(micro, 0, sizeof *micro);
  micro->pPrevious = g_list.tail;
  micro->pList = &g_list;
  if (g_list.tail != nullptr) {
    g_list.tail->pNext = micro;
  } else {
    g_list.head = micro;
  }
  g_list.tail = micro;
  ++g_list.count;
  if (param != nullptr) micro->stParam = *param;
  ++g_lNbMicros;
  return micro;
}

void SND_fn_vSetMicroParamSxdMic(void* handle, const _MicroParam* param) {
  auto* micro = static_cast<SND_tdstMicro*>(handle);
  if (param == nullptr || !IsListed(micro)) return;
  micro->stParam = *param;
}

void SND_fn_vDestroyMicroSxdMic(void* handle) {
  auto* micro = static_cast<SND_tdstMicro*>(handle);
  // The console unlinked whatever it was given; a handle that is not listed is refused here.
  if (micro == nullptr || !IsListed(micro)) return;
  if (micro->pPrevious != nullptr) {
    micro->pPrevious->pNext = micro->pNext;
  } else {
    g_list.head = micro->pNext;
  }
  if (micro->pNext != nullptr) {
    micro->pNext->pPrevious = micro->pPrevious;
  } else {
    g_list.tail = micro->pPrevious;
  }
  --g_list.count;
  RuloExt::Memory::Free(micro, 4);
  --g_lNbMicros;
}

const _MicroParam* SND_GetFirstMicro() { return g_list.head != nullptr ? &g_list.head->stParam : nullptr; }

SND_tdstVectorFloat SND_GetMicroPosition() {
  const _MicroParam* micro = SND_GetFirstMicro();
  return micro != nullptr ? micro->position : SND_tdstVectorFloat{0.0f, 0.0f, 0.0f};
}

int32_t SND_GetNbMicros() { return g_lNbMicros; }
