// Game object duplication into a world, deletion with its parts, removal for good, reinitialisation to
// the loaded state, script references after loading, and the ring that keeps the visuals of deleted
// objects alive for four displayed frames so that the graphics processor never draws freed data.
#include <cstring>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAHandle.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_AlphaFade.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTSnP.h"
#include "engine/script/AI.h"
#include "engine/shell/EOTservices.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WAY.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/VisibilityManager.h"
#include "ui/InterfaceManager.h"

OBJ_tdst_DelayedVisuFree_ OBJ_g_DelayedFreeVisuList[OBJ_Cul_DelayedFreeSize];
uint32_t OBJ_g_StartDelayIndex = 0;
uint32_t OBJ_g_CurrentDelayIndex = 0;
bool OBJ_gb_DelayedVisualFreeActive = true;
bool OBJ_g_ForceVisuFreeDelay = false;
uint32_t sgul_ExtendedDuplicationOrder = 1;
OBJ_tdst_GameObject_* OBJ_g_pCurrentInitObject = nullptr;

namespace {

// Fathers deeper than this are not data: reinitialisation stops walking up there.
constexpr int32_t kMaxFatherDepth = 256;

uint32_t FrameCounter() {
  return GDInterface::pst_Instance != nullptr ? GDInterface::pst_Instance->ul_FrameCounter : 0;
}

template <typename T>
T* Copy(const T* source) {
  if (source == nullptr) return nullptr;
  auto* p = static_cast<T*>(_MEM_p_Alloc(sizeof(T), nullptr));
  if (p != nullptr) std::memcpy(p, source, sizeof(T));
  return p;
}

// Makes `v` a copy of `source` that owns its own vertex colours and block array; `v` owns nothing yet.
void CopyVisual(GRO_tdst_Visu_* v, const GRO_tdst_Visu_* source) {
  *v = *source;
  v->ul_BeforeTexture = 0;
  if (source->pst_Object != nullptr && source->pst_Object->i_Type == GRO_ParticleGenerator)
    v->p_ParticleBuffers = nullptr;
  // The vertex colours and block array are the copy's own.
  v->st_VertexColors = {};
  if (source->st_VertexColors.ul_Count != 0 && source->st_VertexColors.dul_Colors != nullptr) {
    const uint32_t bytes = source->st_VertexColors.ul_Count * 4u;
    v->st_VertexColors.dul_Colors = static_cast<uint32_t*>(_MEM_p_Alloc(bytes, nullptr));
    if (v->st_VertexColors.dul_Colors != nullptr) {
      std::memcpy(v->st_VertexColors.dul_Colors, source->st_VertexColors.dul_Colors, bytes);
      v->st_VertexColors.ul_Count = source->st_VertexColors.ul_Count;
    }
  }
  v->puw_Blocks = nullptr;
  v->uw_NbBlocks = 0;
  // The light mix, the occlusion colour and the lighting state are each visual's own, made on first use:
  // shared, they would go with whichever visual is freed first.
  v->pst_LightMix = nullptr;
  v->pul_Occlusion = nullptr;
  v->pst_LightingInfo = nullptr;
}

// Releases what a visual refers to and owns, leaving its record to its owner.
void ReleaseVisualParts(GRO_tdst_Visu_* visual) {
  if (visual->pst_Object != nullptr) {
    if (visual->pst_Object->i_Type == GRO_ParticleGenerator) {
      PAG_FreeBuffers(visual->p_ParticleBuffers);
      _MEM_Free(visual->p_ParticleBuffers);
      visual->p_ParticleBuffers = nullptr;
    }
    GRO_Struct_Release(visual->pst_Object);
  }
  GRO_Struct_Release(visual->pst_Material);
  if (visual->w_TextureIndex != -1) TEX_List_DestroyTexture(visual->w_TextureIndex);
  visual->w_TextureIndex = -1;
  GRO_FreeVisuContent(visual, 1);
}

}  // namespace

namespace {

// The copy's marks, factors and flags: the status and control flags that a copy keeps, the initial states
// when asked, and a detection list of its own when the source keeps one.
void CopyFlags(OBJ_tdst_GameObject_* o, const OBJ_tdst_GameObject_* source, int32_t copyInitialStates) {
  o->uc_ProcessMarks = static_cast<uint8_t>(source->uc_ProcessMarks & ~OBJ_Process_LoadMark);
  o->uc_TestByte = source->uc_TestByte;
  o->uc_Visibility = source->uc_Visibility;
  o->uc_LoadedB = source->uc_LoadedB;
  o->f_FactorA = source->f_FactorA;
  o->f_FactorB = source->f_FactorB;
  o->uc_MiscFlags = source->uc_MiscFlags;

  const uint32_t sc = source->ul_StatusAndControlFlags;
  uint32_t c = (o->ul_StatusAndControlFlags & 0xE77F00FFu) | (sc & 0x1881FF00u) | OBJ_CtlFlag_Process;
  if (copyInitialStates != 0) c |= sc & (OBJ_CtlFlag_InitInactive | OBJ_CtlFlag_InitInvisible);
  c |= sc & (0x1000000u | 0x2000000u | 0x80u | 0x80000u | OBJ_CtlFlag_KeepDetectionList);
  o->ul_StatusAndControlFlags = c;
  if ((sc & OBJ_CtlFlag_KeepDetectionList) != 0 && (c & OBJ_StFlag_DetectionList) == 0) {
    if (OBJ_AllocDetectionList(o)) o->ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
  }
}

// The extended part's own words: its flags, the personalities (copied, each taking a use), a static wind
// of its own and the next duplication order. The system context is not shared.
void CopyExtendedWords(OBJ_tdst_ExtraParts_* nx, const OBJ_tdst_ExtraParts_* sx,
                       const OBJ_tdst_GameObject_* source) {
  nx->uw_ExtraFlags = sx->uw_ExtraFlags;
  nx->ul_SystemFlags = sx->ul_SystemFlags;
  nx->pst_SystemContext = nullptr;
  nx->pst_Personalities = nullptr;
  if (sx->pst_Personalities != nullptr) {
    nx->pst_Personalities = Copy(sx->pst_Personalities);
    if (nx->pst_Personalities != nullptr) {
      nx->pst_Personalities->ul_SharedMask = 0;
      for (uint32_t i = 0; i < nx->pst_Personalities->ul_Count && i < 3; ++i) {
        nx->pst_Personalities->ul_SharedMask |= 1u << i;
        if (OBJ_ScriptHooks().pfn_AddRefPersonality != nullptr)
          OBJ_ScriptHooks().pfn_AddRefPersonality(nx->pst_Personalities->apst_Personalities[i]);
      }
    }
  }
  if ((source->uc_MiscFlags & OBJ_MiscFlag_StaticWind) != 0) nx->pst_Wind = new CCurrentStaticWind();
  nx->ul_Order = sgul_ExtendedDuplicationOrder & 0x7FFFFFFFu;
  ++sgul_ExtendedDuplicationOrder;
}

// The matrices: the flash matrix starts from the source's global matrix; each moves to the position when
// one is given.
void CopyMatrices(OBJ_tdst_GameObject_* o, OBJ_tdst_GameObject_* source, const MATH_tdst_Vector_* position) {
  MATH_tdst_Matrix_* g = o->pst_GlobalMatrix;
  if (g == nullptr || source->pst_GlobalMatrix == nullptr) return;
  g[0] = source->pst_GlobalMatrix[0];
  if (position != nullptr) g[0].T = *position;
  if (MATH_tdst_Matrix_* init = OBJ_pst_GetInitialMatrixSlot(o)) {
    *init = *OBJ_pst_GetInitialMatrixSlot(source);
    if (position != nullptr) init->T = *position;
  }
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(o)) {
    *flash = source->pst_GlobalMatrix[0];
    if (position != nullptr) flash->T = *position;
  }
}

// The basic parts: a visual of the copy's own, the hierarchy link and the gizmos (the animation part is
// the animation module's duplicate).
void CopyBaseParts(OBJ_tdst_BasicParts_* nb, const OBJ_tdst_BasicParts_* sb, uint32_t identity) {
  if ((identity & OBJ_IdFlag_Visual) != 0 && sb->pst_Visu != nullptr) {
    // The new object's visual is a fresh one that owns nothing: the copy takes its place.
    auto* v = static_cast<GRO_tdst_Visu_*>(nb->pst_Visu);
    if (v == nullptr) v = _GRO_AllocVisu(nullptr);
    if (v != nullptr) CopyVisual(v, static_cast<GRO_tdst_Visu_*>(sb->pst_Visu));
    nb->pst_Visu = v;
  }
  if ((identity & OBJ_IdFlag_Hierarchy) != 0 && sb->pst_Hierarchy != nullptr && nb->pst_Hierarchy != nullptr)
    *nb->pst_Hierarchy = *sb->pst_Hierarchy;
  if ((identity & OBJ_IdFlag_Gizmos) != 0 && sb->pst_AddMatrix != nullptr && nb->pst_AddMatrix != nullptr &&
      sb->pst_AddMatrix->l_NbGizmos > 0) {
    const bool links = (identity & OBJ_IdFlag_GizmoLinks) != 0;
    const uint32_t n = static_cast<uint32_t>(sb->pst_AddMatrix->l_NbGizmos);
    const uint32_t bytes =
        n * static_cast<uint32_t>(links ? sizeof(OBJ_tdst_GizmoPtr_) : sizeof(MATH_tdst_Matrix_));
    void* e = _MEM_p_Alloc(bytes, nullptr);
    if (e != nullptr) {
      std::memcpy(e, sb->pst_AddMatrix->p_Gizmos, bytes);
      nb->pst_AddMatrix->p_Gizmos = e;
      nb->pst_AddMatrix->l_NbGizmos = sb->pst_AddMatrix->l_NbGizmos;
    }
  }
}

// The extended parts: the script instance (the runtime's duplicate), the light (shared, or copied when
// asked) and the value record.
void CopyExtendedParts(OBJ_tdst_GameObject_* o, OBJ_tdst_ExtraParts_* nx, OBJ_tdst_GameObject_* source,
                       OBJ_tdst_ExtraParts_* sx, int32_t copyInitialStates, uint32_t flags) {
  nx->uw_FlagsAInit = sx->uw_FlagsAInit;
  nx->uc_AiPrio = sx->uc_AiPrio;
  MDF_Modifier_DuplicateList(o, sx->pst_Modifiers);
  if (sx->pst_Modifiers != nullptr && sx->pst_Modifiers->ul_Type == MDF_Cul_Type_AlphaFade)
    sx->pst_Modifiers->ChangeFlags(sx->pst_Modifiers->ul_Flags & ~MDF_C_Modifier_ApplyGen);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_Script) != 0 && sx->pst_Ai != nullptr &&
      OBJ_ScriptHooks().pfnp_DuplicateInstance != nullptr)
    nx->pst_Ai = OBJ_ScriptHooks().pfnp_DuplicateInstance(source, o, copyInitialStates);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_Events) != 0) EVE_Duplicate(source, o);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_Light) != 0) {
    if ((flags & OBJ_Duplicate_CopyLight) != 0 && sx->pst_Light != nullptr) {
      // A light record is larger than its header: the light module copies it whole.
      nx->pst_Light = sx->pst_Light->i_Type == GRO_Light
                          ? reinterpret_cast<GRO_tdst_Struct_*>(
                                LIGHT_pst_Copy(reinterpret_cast<const LIGHT_tdst_Light_*>(sx->pst_Light)))
                          : Copy(sx->pst_Light);
      if (nx->pst_Light != nullptr) nx->pst_Light->l_NbRef = 0;
    } else {
      nx->pst_Light = sx->pst_Light;
    }
  }
  if ((source->ul_IdentityFlags & (OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2)) != 0)
    COL_DuplicateInstance(o, source, copyInitialStates);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_ColMap) != 0) COL_DuplicateColMap(o, source, copyInitialStates);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_ValueRecord) != 0 && sx->pst_ValueRecord != nullptr &&
      nx->pst_ValueRecord != nullptr)
    *nx->pst_ValueRecord = *sx->pst_ValueRecord;
  else if ((source->ul_IdentityFlags & OBJ_IdFlag_ValueRecord) != 0)
    nx->pst_ValueRecord = Copy(sx->pst_ValueRecord);
}

}  // namespace

OBJ_tdst_GameObject_* OBJ_GameObject_Duplicate(WOR_tdst_World_* world, OBJ_tdst_GameObject_* source,
                                               int32_t attach, int32_t copyInitialStates,
                                               const MATH_tdst_Vector_* position, int32_t, const char*,
                                               uint32_t flags) {
  if (source == nullptr) return nullptr;
  OBJ_tdst_GameObject_* o =
      OBJ_GameObject_Create((source->ul_IdentityFlags | OBJ_IdFlag_Generated) & ~OBJ_IdFlag_WaypointLinks);
  if (o == nullptr) return nullptr;
  CopyFlags(o, source, copyInitialStates);
  // The detection list may have made the copy's extended part: it is read after.
  OBJ_tdst_ExtraParts_* sx = source->pst_Extended;
  OBJ_tdst_ExtraParts_* nx = o->pst_Extended;
  const bool extended = sx != nullptr && nx != nullptr;
  if (extended) CopyExtendedWords(nx, sx, source);
  CopyMatrices(o, source, position);
  if (source->pst_Base != nullptr && o->pst_Base != nullptr)
    CopyBaseParts(o->pst_Base, source->pst_Base, source->ul_IdentityFlags);
  if ((source->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) ANI_pst_DuplicateGameObjectAnim(world, o, source);
  if (extended && (source->ul_IdentityFlags & OBJ_IdFlag_Group) != 0) nx->pst_Group = sx->pst_Group;
  OBJ_DuplicateBV(source, o);
  if (extended) CopyExtendedParts(o, nx, source, sx, copyInitialStates, flags);

  if (attach != 0 && world != nullptr) {
    o->pst_World = world;
    OBJ_AttachToWorld(world, o, 1);
  }
  return o;
}

void OBJ_GameObject_FreeVisual(GRO_tdst_Visu_* visual) {
  if (visual == nullptr) return;
  ReleaseVisualParts(visual);
  GRO_FreeVisu(&visual);
}

void OBJ_GameObject_FreeVisualOf(const OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual) {
  if (visual == nullptr) return;
  ReleaseVisualParts(visual);
  OBJ_FreeVisualRecord(object, visual);
}

bool OBJ_GameObject_AddToDelayedVisualFree(OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Visu == nullptr)
    return false;
  const uint32_t next = (OBJ_g_CurrentDelayIndex + 1) % OBJ_Cul_DelayedFreeSize;
  if (next == OBJ_g_StartDelayIndex) return false;  // full: the visual goes with its object
  auto* v = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  // A visual in the object's own block keeps the block alive with it.
  void* block = OBJ_b_InOwnBlock(object, v) ? object : nullptr;
  OBJ_g_DelayedFreeVisuList[OBJ_g_CurrentDelayIndex] = {v, FrameCounter() + 4, block};
  object->ul_IdentityFlags &= ~OBJ_IdFlag_Visual;
  object->pst_Base->pst_Visu = nullptr;
  OBJ_g_CurrentDelayIndex = next;
  return block != nullptr;
}

void OBJ_GameObject_SetDelayedVisualFreeState(bool active) { OBJ_gb_DelayedVisualFreeActive = active; }

void OBJ_GameObject_DoDelayedVisualFree(bool all) {
  const uint32_t frame = FrameCounter();
  uint32_t i = OBJ_g_StartDelayIndex;
  for (; i != OBJ_g_CurrentDelayIndex; i = (i + 1) % OBJ_Cul_DelayedFreeSize) {
    OBJ_tdst_DelayedVisuFree_& e = OBJ_g_DelayedFreeVisuList[i];
    if (!all && e.ul_Frame > frame) {
      OBJ_g_StartDelayIndex = i;
      return;
    }
    if (e.p_Block != nullptr) {
      ReleaseVisualParts(e.pst_Visu);
      OBJ_FreeVisualRecord(static_cast<OBJ_tdst_GameObject_*>(e.p_Block), e.pst_Visu);
      OBJ_FreeOwnBlock(static_cast<OBJ_tdst_GameObject_*>(e.p_Block));
    } else {
      OBJ_GameObject_FreeVisual(e.pst_Visu);
    }
    e = {};
  }
  OBJ_g_StartDelayIndex = 0;
  OBJ_g_CurrentDelayIndex = 0;
}

void OBJ_GameObject_DestroyAIPersonalityInfo(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if (x == nullptr || x->pst_Personalities == nullptr) return;
  OBJ_tdst_PersonalitySet_* set = x->pst_Personalities;
  if (OBJ_ScriptHooks().pfn_DestroyPersonality != nullptr)
    for (uint32_t i = 0; i < set->ul_Count && i < 3; ++i)
      if (set->apst_Personalities[i] != nullptr)
        OBJ_ScriptHooks().pfn_DestroyPersonality(set->apst_Personalities[i]);
  _MEM_Free(set);
  x->pst_Personalities = nullptr;
  x->ul_SystemFlags &= ~0x1u;
}

void OBJ_DestroyAISystemContext(OBJ_tdst_GameObject_* object) {
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if (x == nullptr || x->pst_SystemContext == nullptr) return;
  if (OBJ_ScriptHooks().pfn_DestroySystemContext != nullptr)
    OBJ_ScriptHooks().pfn_DestroySystemContext(x->pst_SystemContext);
  x->pst_SystemContext = nullptr;
}

namespace {
void ForgetPassMark(OBJ_tdst_GameObject_* object);
}

void OBJ_GameObject_Delete(OBJ_tdst_GameObject_* object, int32_t keep) {
  if (object == nullptr) return;
  if ((object->uw_Status2 & OBJ_Status2_PassMark) != 0) ForgetPassMark(object);
  OBJ_NotifyObjectDeleted(object);
  if (object->uw_BroadPhaseIndex != 0xFFFF && SnP::Manager::sm_pInstance != nullptr)
    SnP::Manager::sm_pInstance->RemoveObject(object, 1);
  // An object freed while still visible leaves the visibility tree, which would otherwise keep its address.
  if ((object->ul_StatusAndControlFlags & OBJ_StFlag_Visible) != 0)
    VisibilityManagement::VisibilityManager::GetInstance()->RemoveObject(object);
  OBJ_tdst_ExtraParts_* x = object->pst_Extended;
  if (x != nullptr) {
    MDF_Modifier_DestroyList(x->pst_Modifiers);
    x->pst_Modifiers = nullptr;
  }
  LOA_g_HandleManager.BaseObjectFree(object);

  bool forcedHere = false, blockDelayed = false;
  if (OBJ_gb_DelayedVisualFreeActive &&
      (OBJ_g_ForceVisuFreeDelay || (object->ul_IdentityFlags & OBJ_IdFlag_Generated) != 0)) {
    blockDelayed = OBJ_GameObject_AddToDelayedVisualFree(object);
    if (!OBJ_g_ForceVisuFreeDelay) {
      OBJ_g_ForceVisuFreeDelay = true;
      forcedHere = true;
    }
  }
  if (OBJ_ScriptHooks().pfnp_GetMainActor != nullptr && OBJ_ScriptHooks().pfn_SetMainActor != nullptr) {
    for (int32_t i = 0; i < 2; ++i)
      if (OBJ_ScriptHooks().pfnp_GetMainActor(i) == object) OBJ_ScriptHooks().pfn_SetMainActor(i, nullptr);
  }
  if ((x != nullptr && (x->pst_Ai != nullptr || x->pst_MessageBox != nullptr)) ||
      (object->uw_Status2 & OBJ_Status2_Referenced) != 0) {
    AI_ExecCallback(object, AI_C_Callback_Destroy, 0);
    {
      CriticalSections::AutoSection cs(CriticalSections::eCS_Scripts);
      if (OBJ_ScriptHooks().pfn_RemoveReferences != nullptr) OBJ_ScriptHooks().pfn_RemoveReferences(object);
    }
    object->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Referenced);
    if (OBJ_ScriptHooks().pfn_RemoveFromPostedMessages != nullptr)
      OBJ_ScriptHooks().pfn_RemoveFromPostedMessages(object);
  }
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(object));
  if ((object->uw_Status2 & OBJ_Status2_Timers) != 0 && CTimeManager::sm_pInstance != nullptr &&
      CTimeManager::sm_pInstance->GetTimerList() != nullptr)
    CTimeManager::sm_pInstance->GetTimerList()->RemoveAllTimersOnObject(object);
  if ((object->uw_Status2 & OBJ_Status2_Layers) != 0 && CInterfaceManager::m_pInstance != nullptr)
    CInterfaceManager::m_pInstance->RemoveAllLayersOnObject(object);
  if ((object->uw_Status2 & OBJ_Status2_Audio) != 0) {
    if (CAudioManager::ms_pInstance != nullptr)
      CAudioManager::ms_pInstance->SendMessage(CAudioManager::eMsg_StopObject, CAudioManager::kNoEventId,
                                               object, CAudioInfo::kDefaultAudioType, nullptr);
    object->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_Audio);
  }
  // The listener and the speaker sounds may hold the object without it having sounds of its own.
  if (CAudioManager::ms_pInstance != nullptr) CAudioManager::ms_pInstance->GameObjectDeleted(object);

  const bool owned = (object->ul_IdentityFlags & OBJ_IdFlag_MatrixNotOwned) == 0;
  if (OBJ_tdst_BasicParts_* b = object->pst_Base) {
    if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0) {
      if (auto* v = static_cast<GRO_tdst_Visu_*>(b->pst_Visu)) {
        ReleaseVisualParts(v);
        OBJ_FreeVisualRecord(object, v);
      }
      b->pst_Visu = nullptr;
      object->ul_IdentityFlags &= ~OBJ_IdFlag_Visual;
    } else if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) {
      OBJ_FreeStoredVisuals(object);
      OBJ_FreeAnim(object, keep);
    }
    DYN_Dyna_Close(b->pst_Dyna);
    b->pst_Dyna = nullptr;
    if (owned && b->pst_Hierarchy != nullptr) {
      if (WOR_tdst_World_* w = OBJ_pst_CurrentWorld(); w != nullptr && w->b_HasEngineTables != 0) {
        CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
        TAB_PFtable_RemoveElemWithPointer(&w->st_EOT.st_Hierarchy, object);
        TAB_PFtable_RemoveElemWithPointer(&w->st_EOT.st_BoneHanging, object);
      }
      OBJ_FreePart(object, b->pst_Hierarchy);
      b->pst_Hierarchy = nullptr;
    }
    if (OBJ_tdst_GizmoSet_* g = b->pst_AddMatrix) {
      if (g->l_NbGizmos != 0) _MEM_Free(g->p_Gizmos);
      _MEM_Free(g->dst_Deform);
      _MEM_Free(g);
    }
    OBJ_FreePart(object, b);
    object->pst_Base = nullptr;
  }
  if (x != nullptr) {
    OBJ_DetachFromGroup(object, 0);
    if (x->pst_Ai != nullptr && OBJ_ScriptHooks().pfn_FreeInstance != nullptr)
      OBJ_ScriptHooks().pfn_FreeInstance(x->pst_Ai, keep);
    OBJ_GameObject_DestroyAIPersonalityInfo(object);
    OBJ_DestroyAISystemContext(object);
    EVE_FreeMainStruct(static_cast<EVE_tdst_Data_*>(x->pst_Events));
    WAY_FreeStruct(x->pst_Links);
    GRO_Struct_Release(x->pst_Light);
    _MEM_Free(x->pst_ValueRecord);
    _MEM_Free(x->pst_MessageBox);
    _MEM_Free(x->pst_LinkedObjects);
    if ((object->uc_MiscFlags & OBJ_MiscFlag_StaticWind) != 0)
      delete static_cast<CCurrentStaticWind*>(x->pst_Wind);
    else if ((object->uc_MiscFlags & OBJ_MiscFlag_DynamicWind) != 0)
      delete static_cast<CCurrentDynamicWind*>(x->pst_Wind);
    COL_Free(object);
    CSpecialAudioProperties::ms_Instance.FreeSoundRolloff(&x->pst_SoundRolloff);
    OBJ_FreePart(object, x);
    object->pst_Extended = nullptr;
  }
  if (owned) OBJ_FreePart(object, object->pst_GlobalMatrix);
  OBJ_FreePart(object, object->pst_BV);
  if (!blockDelayed) OBJ_FreeOwnBlock(object);
  if (forcedHere) OBJ_g_ForceVisuFreeDelay = false;
}

void OBJ_GameObject_Remove(OBJ_tdst_GameObject_* object, int32_t keep) {
  if (object == nullptr) return;
  OBJ_NotifyObjectRemoved(object);
  OBJ_GameObject_Delete(object, keep);
}

namespace {

// The objects a reinitialisation pass has made final: an object whose whole father chain was
// reinitialised in the pass, up to a root, each father being its initial father. Reinitialising one of
// them again gives the same result, so the pass does it once. A bone does not reinitialise its father,
// and a chain cut short or a father that is not the initial one may change later: neither is recorded.
struct ReinitPass {
  // The final objects carry the pass mark; they are kept here so that the marks go when the pass ends.
  std::vector<OBJ_tdst_GameObject_*> marked;
  bool active = false;

  static bool Has(const OBJ_tdst_GameObject_* o) { return (o->uw_Status2 & OBJ_Status2_PassMark) != 0; }
  void Add(OBJ_tdst_GameObject_* o) {
    o->uw_Status2 |= OBJ_Status2_PassMark;
    marked.push_back(o);
  }
};
ReinitPass s_ReinitPass;

// An object freed during a pass leaves the pass's list, which would otherwise keep its address.
void ForgetPassMark(OBJ_tdst_GameObject_* object) {
  std::vector<OBJ_tdst_GameObject_*>& m = s_ReinitPass.marked;
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i] != object) continue;
    m[i] = m.back();
    m.pop_back();
    return;
  }
}

// Reinitialises the object, fathers first; true when the result is final for a pass.
bool Reinit(OBJ_tdst_GameObject_* object, int32_t depth) {
  ReinitPass& pass = s_ReinitPass;
  if (pass.active && pass.Has(object)) return true;
  OBJ_tdst_HierarchyLink_* link = OBJ_detail::Link(object);
  if (link != nullptr && link->pst_Father == nullptr) link = nullptr;
  bool final = link == nullptr || link->pst_Father == link->pst_FatherInit;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0 && depth < kMaxFatherDepth) {
    // A father the pass has made final is not entered again.
    if (link != nullptr && !(pass.active && pass.Has(link->pst_Father)))
      final = Reinit(link->pst_Father, depth + 1) && final;
  } else if (link != nullptr) {
    final = false;
  }
  OBJ_g_pCurrentInitObject = object;
  OBJ_detail::RestoreInitialPos(object);
  if (object->pst_Base != nullptr) object->pst_Base->ul_Spare = 0;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0 && object->pst_Base != nullptr &&
      object->pst_Base->pst_Visu != nullptr)
    static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu)->uc_Flags |= 0x10;
  MDF_Reinit(object);
  if (OBJ_tdst_ExtraParts_* x = object->pst_Extended; x != nullptr && x->pst_Wind != nullptr) {
    // Host: wind pointers are always objects in memory (the console told them from keys by bit 31).
    if ((object->uc_MiscFlags & OBJ_MiscFlag_StaticWind) != 0)
      static_cast<CCurrentStaticWind*>(x->pst_Wind)->Reinit();
    else if ((object->uc_MiscFlags & OBJ_MiscFlag_DynamicWind) != 0)
      static_cast<CCurrentDynamicWind*>(x->pst_Wind)->Reinit();
  }
  OBJ_g_pCurrentInitObject = nullptr;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Generated) == 0) {
    object->ul_WordA = 0;
    object->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_InSector);
  }
  if (pass.active && final) pass.Add(object);
  return final;
}
}  // namespace

void OBJ_Reinit(OBJ_tdst_GameObject_* object) {
  if (object != nullptr) Reinit(object, 0);
}

void OBJ_BeginReinitPass(uint32_t objects) {
  ReinitPass& pass = s_ReinitPass;
  pass.marked.clear();
  pass.marked.reserve(objects);
  pass.active = true;
}

void OBJ_EndReinitPass() {
  ReinitPass& pass = s_ReinitPass;
  pass.active = false;
  for (OBJ_tdst_GameObject_* o : pass.marked) o->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_PassMark);
  std::vector<OBJ_tdst_GameObject_*>().swap(pass.marked);
}

void OBJ_ResolveAIRef(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr) return;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Script) != 0 && object->pst_Extended->pst_Ai != nullptr &&
      OBJ_ScriptHooks().pfn_ResolveInstance != nullptr)
    OBJ_ScriptHooks().pfn_ResolveInstance(object->pst_Extended->pst_Ai);
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Events) != 0) EVE_ResolveRefs(object, 1);
}
