#include "engine/physics/DYN.h"

void DYN_InitModule() {}
void DYN_CloseModule() {}
void DYN_MainCall(WOR_tdst_World_*) {}
void COL_InitModule() {}
void COL_MainCall(WOR_tdst_World_*) {}
void COL_ComputeSticking(WOR_tdst_World_*) {}
void COL_UpdateOldMatrix(WOR_tdst_World_*) {}
void REC_MainCall(WOR_tdst_World_*, int32_t) {}
void WIND_InitWindManager() {}
void WIND_CloseWindManager() {}

#include <cstring>

#include "engine/base/MATHstruct.h"
#include "framework/MEMdyn.h"

namespace {
void* Zeroed(uint32_t size) {
  void* p = _MEM_p_Alloc(size, nullptr);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}
}  // namespace

void DYN_Dyna_Init(DYN_tdst_Dyna_* dyna, uint32_t flags, float mass, float maxSpeed, float maxForce,
                   const MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* position) {
  if (dyna == nullptr) return;
  dyna->ul_DynFlags = flags;
  dyna->f_Mass = mass;
  dyna->f_MaxSpeed = maxSpeed;
  dyna->f_MaxForce = maxForce;
  if (speed != nullptr) {
    dyna->af_Speed[0] = speed->x;
    dyna->af_Speed[1] = speed->y;
    dyna->af_Speed[2] = speed->z;
  }
  if (position != nullptr) {
    dyna->af_Position[0] = position->x;
    dyna->af_Position[1] = position->y;
    dyna->af_Position[2] = position->z;
  }
}

DYN_tdst_Dyna_* DYN_pst_Dyna_Create() { return static_cast<DYN_tdst_Dyna_*>(Zeroed(sizeof(DYN_tdst_Dyna_))); }

void DYN_Dyna_Close(DYN_tdst_Dyna_* dyna) { _MEM_Free(dyna); }

COL_tdst_Base_* COL_pst_AllocBase() { return static_cast<COL_tdst_Base_*>(Zeroed(sizeof(COL_tdst_Base_))); }

bool COL_AllocDetectionList(COL_tdst_Base_* base) {
  if (base == nullptr) return false;
  if (base->pst_List == nullptr) base->pst_List = Zeroed(COL_Cul_DetectionListSize);
  return base->pst_List != nullptr;
}

void COL_FreeDetectionList(COL_tdst_Base_* base) {
  if (base == nullptr) return;
  _MEM_Free(base->pst_List);
  base->pst_List = nullptr;
}

void COL_AllocColMap(COL_tdst_Base_*) {}

void COL_FreeColMap(COL_tdst_Base_* base) {
  if (base != nullptr) base->pst_ColMap = nullptr;
}

void COL_FreeInstance(COL_tdst_Base_* base) {
  if (base != nullptr) base->pst_Instance = nullptr;
}

void COL_Free(COL_tdst_Base_** base) {
  if (base == nullptr || *base == nullptr) return;
  COL_FreeDetectionList(*base);
  COL_FreeInstance(*base);
  COL_FreeColMap(*base);
  _MEM_Free(*base);
  *base = nullptr;
}

uintptr_t COL_ul_CallBackLoadInstance(uint32_t) { return 0; }
uintptr_t COL_ul_CallBackLoadColMap(uint32_t) { return 0; }

uint32_t CCurrentStaticWind::Load(char*, const char*) { return 0; }
