/*
 * Keeps a two-way table of bound objects, each mapped to a list of its partners. When one departs,
 * its partners are told through a script callback before their link to it is erased. Binding and
 * unbinding take the scripts critical section and are refused while such a callback runs.
 * AI_ReferenceManager_Init has to come first, as it creates the manager and installs the callback.
 */
#include "engine/script/AIref.h"

#include <algorithm>

#include "engine/base/CriticalSections.h"
#include "engine/script/AI.h"
#include "engine/script/AIgao.h"

CAI_ReferenceManager<OBJ_tdst_GameObject_>* AI_gpo_ReferenceManager = nullptr;
OBJ_tdst_GameObject_* AI_gpst_UnbindGameObject = nullptr;
uint8_t AI_gb_IsUnbinding = 0;

namespace {

using Section = CriticalSections::AutoSection;

void Mark(OBJ_tdst_GameObject_* o, bool on) {
  uint16_t* status = AI_st_PartsOf(o).puw_Status;
  if (status == nullptr) return;
  *status = static_cast<uint16_t>(on ? *status | AI_Cuw_StatusBound : *status & ~AI_Cuw_StatusBound);
}

}  // namespace

template <typename T>
CAI_ReferenceManager<T>::~CAI_ReferenceManager() {
  for (auto& [key, list] : m_Map) delete list;
  m_Map.clear();
}

template <typename T>
void CAI_ReferenceManager<T>::fn_SetCallBack(int32_t kind, Callback function) {
  if (kind == 0) pfn_OnDestroy = function;
  if (kind == 1) pfn_Callback1 = function;
  if (kind == 2) pfn_Callback2 = function;
}

// The list still belongs to the manager, which deletes it when the object's last binding goes, so
// the pointer must not be kept.
template <typename T>
const std::vector<T*>* CAI_ReferenceManager<T>::Bindings(const T* x) const {
  auto it = m_Map.find(x);
  return it != m_Map.end() ? it->second : nullptr;
}

template <typename T>
void CAI_ReferenceManager<T>::fn_Bind(T* a, T* b) {
  Section section(CriticalSections::eCS_Scripts);
  if (a == nullptr || b == nullptr || a == b || b_Busy != 0) return;
  Mark(a, true);
  Mark(b, true);
  // Stores a to b and b to a, because fn_UnbindAll finds the partners to tell through the
  // departing object's own list. Binding the same pair again adds nothing.
  for (auto [from, to] : {std::pair<T*, T*>{a, b}, std::pair<T*, T*>{b, a}}) {
    std::vector<T*>*& list = m_Map[from];
    if (list == nullptr) list = new std::vector<T*>;
    if (std::find(list->begin(), list->end(), to) == list->end()) list->push_back(to);
  }
}

template <typename T>
void CAI_ReferenceManager<T>::fn_UnbindAll(T* x) {
  Section section(CriticalSections::eCS_Scripts);
  if (b_Busy != 0 || x == nullptr) return;
  auto xi = m_Map.find(x);
  if (xi == m_Map.end()) return;
  std::vector<T*>* xs = xi->second;
  while (true) {
    // There is a front element on each round: a list that becomes empty is deleted together with
    // its map key.
    T* y = xs->front();
    if (y == x || y == nullptr) break;
    auto yi = m_Map.find(y);
    if (yi != m_Map.end()) {
      std::vector<T*>* ys = yi->second;
      auto at = std::find(ys->begin(), ys->end(), x);
      if (at != ys->end()) {
        if (pfn_OnDestroy != nullptr) {
          // While this is set, fn_Bind and fn_UnbindAll return at once, so the script run by the
          // callback cannot change the lists being walked here.
          b_Busy = 1;
          pfn_OnDestroy(y, x);
          b_Busy = 0;
        }
        ys->erase(std::find(ys->begin(), ys->end(), x));
      }
      if (ys->empty()) {
        Mark(y, false);
        m_Map.erase(yi);
        delete ys;
      }
    }
    xs->erase(xs->begin());
    if (xs->empty()) {
      m_Map.erase(x);
      delete xs;
      break;
    }
  }
  Mark(x, false);
}

template class CAI_ReferenceManager<OBJ_tdst_GameObject_>;

int32_t AI_cb_OnDestroy(OBJ_tdst_GameObject_* bound, OBJ_tdst_GameObject_* departing) {
  // Both globals are valid only during the callback, where they give the departing object.
  AI_gpst_UnbindGameObject = departing;
  AI_gb_IsUnbinding = 1;
  const int32_t r = AI_ExecCallback(bound, AI_C_Callback_Unbind, 1);
  AI_gpst_UnbindGameObject = nullptr;
  AI_gb_IsUnbinding = 0;
  return r;
}

void AI_ReferenceManager_Init() {
  if (AI_gpo_ReferenceManager == nullptr)
    AI_gpo_ReferenceManager = new CAI_ReferenceManager<OBJ_tdst_GameObject_>;
  AI_gpo_ReferenceManager->fn_SetCallBack(0, &AI_cb_OnDestroy);
}

void AI_ReferenceManager_Shutdown() {
  delete AI_gpo_ReferenceManager;
  AI_gpo_ReferenceManager = nullptr;
}
