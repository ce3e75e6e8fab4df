// Creation, initialisation, flag changes and release of an object's dynamics part and its optional parts.
#include <cstring>
#include <new>

#include "engine/physics/DYN.h"
#include "framework/MEMdyn.h"

// These rates are multiplied by the time step inside std::exp when an object turns towards its
// travel. While they are 0, exp gives 1 and the whole difference stays, so the object would not
// turn at all.
float DYN_gf_AutoOrientLowInertiaValue = 0.0f;
float DYN_gf_AutoOrientMediumInertiaValue = 0.0f;
float DYN_gf_AutoOrientHiInertiaValue = 0.0f;

namespace {

constexpr MATH_tdst_Vector_ kNull = {0.0f, 0.0f, 0.0f};
constexpr uint32_t kForceBits = DYN_C_ApplyRec | DYN_C_ForcesPart | DYN_C_ForceBearing;

// The dyna and its forces part come from the engine heap.
void* ZeroedHeap(uint32_t size) {
  void* p = _MEM_p_Alloc(size, "DYN");
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// The solid, collision and constraint parts come from the framework's default allocator (global new),
// zeroed.
template <typename T>
T* ZeroedDefault() {
  // The nothrow form returns null on exhaustion instead of throwing, which is what the callers in
  // DYN_ChangeDynFlags test for.
  return new (std::nothrow) T{};
}

}  // namespace

void DYN_InitModule() {
  // A larger magnitude closes the gap faster: over a step of 0.1, -10 leaves exp(-1), about 37% of
  // the difference, while -1 leaves about 90%.
  DYN_gf_AutoOrientLowInertiaValue = -10.0f;
  DYN_gf_AutoOrientMediumInertiaValue = -3.0f;
  DYN_gf_AutoOrientHiInertiaValue = -1.0f;
}

void DYN_CloseModule() {}

DYN_tdst_Dyna_* DYN_pst_Dyna_Create() {
  // Zeroed memory matters here, because DYN_Dyna_Init passes the flags already in the dyna as the
  // old ones; with 0 there, each requested part counts as added.
  return static_cast<DYN_tdst_Dyna_*>(ZeroedHeap(sizeof(DYN_tdst_Dyna_)));
}

void DYN_Dyna_Init(DYN_tdst_Dyna_* dyna, uint32_t flags, float mass, float horizontalLimit,
                   float verticalLimit, const MATH_tdst_Vector_* speed, MATH_tdst_Vector_* position) {
  if (dyna == nullptr) return;
  dyna->f_InvMass = 1.0f / mass;
  const MATH_tdst_Vector_ v = speed != nullptr ? *speed : kNull;
  // The dyna stores momentum, not speed: a mass of 2 gives an inverse of 0.5, so a speed of 3 is
  // stored as 6. The mass must not be 0.
  dyna->st_P = {v.x / dyna->f_InvMass, v.y / dyna->f_InvMass, v.z / dyna->f_InvMass};
  // The pointer itself is kept and DYN_ApplySpeed later writes through it, so the position must
  // outlive the dyna's use.
  dyna->pst_X = position;
  dyna->f_HorizontalLimit = horizontalLimit;
  dyna->f_VerticalLimit = verticalLimit;
  DYN_ChangeDynFlags(dyna, flags, dyna->ul_DynFlags);
  // This has to follow DYN_ChangeDynFlags, which stores the whole flag word and would bring the
  // two bits back from the argument.
  dyna->ul_DynFlags &= ~(DYN_C_HadGround | DYN_C_HadWallOrForced);
}

void DYN_Dyna_Close(DYN_tdst_Dyna_* dyna) {
  if (dyna == nullptr) return;
  // The flag bits, not the pointers, decide which parts are closed, so a bit may be set only while
  // its part exists.
  const uint32_t f = dyna->ul_DynFlags;
  if ((f & DYN_C_ForcesPart) != 0) DYN_Forces_Close(dyna->pst_Forces);
  if ((f & DYN_C_SolidPart) != 0) DYN_SolidClose(dyna->pst_Solid);
  if ((f & DYN_C_ColPart) != 0) DYN_ColClose(dyna->pst_Col);
  if ((f & DYN_C_ConstraintPart) != 0) DYN_ConstraintClose(dyna->pst_Constraint);
  _MEM_Free(dyna);
}

// Makes or closes a part only where its bit differs between the two words. `old` must therefore be
// the dyna's current flags: a bit missing from it would create a second part over the first and
// lose that one's pointer.
void DYN_ChangeDynFlags(DYN_tdst_Dyna_* dyna, uint32_t now, uint32_t old) {
  if (dyna == nullptr) return;
  // DYN_C_NoForces is derived from the other bits, so the caller's own setting of it has no
  // effect.
  if ((now & kForceBits) == 0)
    now |= DYN_C_NoForces;
  else
    now &= ~DYN_C_NoForces;
  const uint32_t added = now & ~old, removed = old & ~now;

  if ((added & DYN_C_ForcesPart) != 0) {
    dyna->pst_Forces = DYN_pst_Forces_Create();
    if (dyna->pst_Forces != nullptr) {
      DYN_Forces_Init(dyna->pst_Forces, &kNull, &kNull, &kNull, 1.0f);
      // A forces part lets DYN_OneCall rebuild st_F each time, so the bit that integrates the
      // stored st_F is dropped.
      now &= ~DYN_C_ApplyRec;
    } else {
      // Clearing the bit keeps flags and pointer in step, and a later request for the part counts
      // as added again.
      now &= ~DYN_C_ForcesPart;
    }
  } else if ((removed & DYN_C_ForcesPart) != 0) {
    DYN_Forces_Close(dyna->pst_Forces);
    dyna->pst_Forces = nullptr;
  }

  if ((added & DYN_C_SolidPart) != 0) {
    dyna->pst_Solid = DYN_pst_SolidCreate();
    if (dyna->pst_Solid != nullptr)
      DYN_SolidInit(dyna->pst_Solid, &kNull, &kNull, DYN_Cf_NoLimit);
    else
      now &= ~DYN_C_SolidPart;
  } else if ((removed & DYN_C_SolidPart) != 0) {
    DYN_SolidClose(dyna->pst_Solid);
    dyna->pst_Solid = nullptr;
  }

  if ((added & DYN_C_ColPart) != 0) {
    dyna->pst_Col = DYN_pst_ColCreate();
    if (dyna->pst_Col != nullptr)
      DYN_ColReinit(dyna->pst_Col);
    else
      now &= ~DYN_C_ColPart;
  } else if ((removed & DYN_C_ColPart) != 0) {
    DYN_ColClose(dyna->pst_Col);
    dyna->pst_Col = nullptr;
  }

  if ((added & DYN_C_ConstraintPart) != 0) {
    dyna->pst_Constraint = DYN_pst_ConstraintCreate();
    if (dyna->pst_Constraint != nullptr)
      DYN_ConstraintReinit(dyna->pst_Constraint);
    else
      now &= ~DYN_C_ConstraintPart;
  } else if ((removed & DYN_C_ConstraintPart) != 0) {
    DYN_ConstraintClose(dyna->pst_Constraint);
    dyna->pst_Constraint = nullptr;
  }
  // A part that could not be made leaves no force-bearing bit behind it.
  if ((now & kForceBits) == 0) now |= DYN_C_NoForces;
  dyna->ul_DynFlags = now;
}

void DYN_GetSpeedVector(const DYN_tdst_Dyna_* dyna, MATH_tdst_Vector_* out) {
  out->x = dyna->st_P.x * dyna->f_InvMass;
  out->y = dyna->st_P.y * dyna->f_InvMass;
  out->z = dyna->st_P.z * dyna->f_InvMass;
}

DYN_tdst_Forces_* DYN_pst_Forces_Create() {
  return static_cast<DYN_tdst_Forces_*>(ZeroedHeap(sizeof(DYN_tdst_Forces_)));
}

void DYN_Forces_Init(DYN_tdst_Forces_* forces, const MATH_tdst_Vector_* gravity,
                     const MATH_tdst_Vector_* force1, const MATH_tdst_Vector_* force2, float friction) {
  if (forces == nullptr) return;
  // A null vector leaves its field unchanged, whereas DYN_SolidInit writes zero for one.
  if (gravity != nullptr) forces->st_Gravity = *gravity;
  if (force1 != nullptr) forces->st_K1 = *force1;
  if (force2 != nullptr) forces->st_K2 = *force2;
  // Only the first value is set: DYN_OneCall uses it for all three axes unless DYN_C_LocalFriction
  // asks for one per axis.
  forces->af_Friction[0] = friction;
  forces->af_Friction[1] = 0.0f;
  forces->af_Friction[2] = 0.0f;
  forces->f_Spare = 0.0f;
}

void DYN_Forces_Close(DYN_tdst_Forces_* forces) { _MEM_Free(forces); }

DYN_tdst_Solid_* DYN_pst_SolidCreate() { return ZeroedDefault<DYN_tdst_Solid_>(); }

void DYN_SolidInit(DYN_tdst_Solid_* solid, const MATH_tdst_Vector_* angular, const MATH_tdst_Vector_* torque,
                   float limit) {
  if (solid == nullptr) return;
  solid->st_w = angular != nullptr ? *angular : kNull;
  solid->st_T = torque != nullptr ? *torque : kNull;
  solid->f_wLimit = limit;
  solid->ul_Flags = 0;
}

// The solid comes from new, so it must go back through delete and not through _MEM_Free as the
// forces part does.
void DYN_SolidClose(DYN_tdst_Solid_* solid) { delete solid; }

// The result points into the solid and is valid only until DYN_SolidClose.
MATH_tdst_Vector_* DYN_pst_WGet(DYN_tdst_Solid_* solid) { return solid != nullptr ? &solid->st_w : nullptr; }
MATH_tdst_Vector_* DYN_pst_TGet(DYN_tdst_Solid_* solid) { return solid != nullptr ? &solid->st_T : nullptr; }

DYN_tdst_Col_* DYN_pst_ColCreate() { return ZeroedDefault<DYN_tdst_Col_>(); }

void DYN_ColInit(DYN_tdst_Col_* col, float rebound, float slide, float groundThreshold,
                 float secondThreshold) {
  if (col == nullptr) return;
  col->f_Rebound = rebound;
  col->f_Slide = slide;
  col->f_GroundThreshold = groundThreshold;
  col->f_SecondThreshold = secondThreshold;
}

void DYN_ColReinit(DYN_tdst_Col_* col) { DYN_ColInit(col, 0.0f, 1.0f, 1.0f, 1.0f); }

void DYN_ColClose(DYN_tdst_Col_* col) { delete col; }

DYN_tdst_Constraint_* DYN_pst_ConstraintCreate() { return ZeroedDefault<DYN_tdst_Constraint_>(); }

void DYN_ConstraintReinit(DYN_tdst_Constraint_* constraint) {
  if (constraint == nullptr) return;
  constraint->c_Type = 0;
  constraint->st_Tangent = kNull;
}

void DYN_ConstraintClose(DYN_tdst_Constraint_* constraint) { delete constraint; }
