#include "engine/shell/ENGinit.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIbones.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/INO.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATH.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/base/revoINOsaving.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"
#include "engine/modifiers/MDFmodifier_CharacterFXBeam.h"
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"
#include "engine/modifiers/MDFmodifier_SNAKE.h"
#include "engine/modifiers/MDFmodifier_SectoElement.h"
#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "engine/physics/DYN.h"
#include "engine/physics/COL.h"
#include "engine/physics/INTSnP.h"
#include "engine/physics/WIND.h"
#include "engine/script/AI.h"
#include "engine/script/AIHypervisor.h"
#include "engine/script/AIModelManager.h"
#include "engine/script/AIObjectManager.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/script/AI2C.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_ui.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/shell/ENGcolhooks.h"
#include "engine/shell/ENGdynhooks.h"
#include "engine/shell/ENGeventkeyhooks.h"
#include "engine/shell/ENGrenderhooks.h"
#include "engine/shell/ENGshellservices.h"
#include "engine/shell/ENGflags.h"
#include "engine/shell/ENGloop.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORrender.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/WORreinit.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/OBJorientparts.h"
#include "engine/shell/WAY.h"
#include "engine/shell/WORinit.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/WiiHomeButton.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GrassField.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/kit/GEO_SubGeometry.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOstaticLOD.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXmanager.h"
#include "graphics/kit/TEXprocedural.h"
#include "graphics/visibility/PROprojector.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "engine/shell/WORrender.h"
#include "graphics/visibility/VisibilityManager.h"
#include "platform/os/os.h"
#include "ui/BIK.h"
#include "ui/InterfaceManager.h"
#include "ui/Language.h"
#include "ui/MDF_FlashTex.h"
#include "ui/Text.h"

uint32_t SIZE_BIG_BUFFER = 0;
uint32_t size_SOFT_Compute = 0;
char* SOFT_gpc_BigBuffer = nullptr;
char* g_pstAfterFXMemory = nullptr;
char* DefaultFifo = nullptr;
char* SOFT_gp_Compute = nullptr;
char* BIG_gp_GlobalTmpBuffer = nullptr;
int32_t BIG_gi_GlobalTmpBufferPos = 0;

namespace {

void AllocBigBuffer() {
  SOFT_gpc_BigBuffer = static_cast<char*>(_MEM_p_AllocAlign(SIZE_BIG_BUFFER, 64, "SOFT_gpc_BigBuffer"));
  if (SOFT_gpc_BigBuffer == nullptr) {
    g_pstAfterFXMemory = DefaultFifo = SOFT_gp_Compute = nullptr;
    return;
  }
  std::memset(SOFT_gpc_BigBuffer, 0, SIZE_BIG_BUFFER);
  g_pstAfterFXMemory = SOFT_gpc_BigBuffer;
  DefaultFifo = SOFT_gpc_BigBuffer + GXI_AfterFXMemorySize;
  SOFT_gp_Compute = DefaultFifo + GXI_DefaultFIFOSize;
}

void CreateTimeManager() {
  if (CTimeManager::sm_pInstance == nullptr) CTimeManager::sm_pInstance = new (std::nothrow) CTimeManager;
}

// Points the archive's load buffers into the display block.
void SetArchiveBuffers() {
  BIG_gp_GlobalBuffer = nullptr;
  BIG_gi_GlobalBufferSize = 0;
  if (SOFT_gpc_BigBuffer == nullptr) return;
  const uint32_t s = SIZE_BIG_BUFFER;
  const uint32_t r = s < ENG_Cul_TmpBufferSize ? s : ENG_Cul_TmpBufferSize;
  if (LOA_gb_SpeedMode != 0) {
    BIG_gi_GlobalTmpBufferPos = 0;
    BIG_gp_GlobalTmpBuffer = SOFT_gpc_BigBuffer;
  }
  if (LOA_gb_SpeedMode != 0 && BIG_gi_ReadMode == 2) {
    BIG_gp_GlobalBuffer = SOFT_gpc_BigBuffer + r;
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(s - r);
  } else {
    BIG_gp_GlobalBuffer = SOFT_gpc_BigBuffer;
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(s);
  }
}

void FreeStrings(std::vector<char*>*& strings) {
  if (strings == nullptr) return;
  for (char* s : *strings) _MEM_Free(s);
  delete strings;
  strings = nullptr;
}

// The services of the shell and the interface that the base modules reach through their hook tables.
const LOA_tdst_ShellHooks_ kLoaderHooks = {
    &CHECK_MediaError,
    &RESET_CheckForConsoleReset,
    [] {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
    [](OBJ_tdst_GameObject_* object) { object->uw_Status2 |= OBJ_Status2_Handle; },
};

// The timers' owners: they mark that they have timers, run while active and not blocked, and count
// time by their extended part's factor.
const CTimerOwnerHooks kTimerHooks = {
    [](OBJ_tdst_GameObject_* owner) { owner->uw_Status2 |= OBJ_Status2_Timers; },
    [](const OBJ_tdst_GameObject_* owner) {
      return (owner->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0 &&
             (owner->ul_StatusAndControlFlags & OBJ_CtlFlag_ActivationBlocked) == 0;
    },
    [](const OBJ_tdst_GameObject_* owner) {
      return owner->pst_Extended != nullptr ? owner->pst_Extended->f_TimeFactor : 1.0f;
    },
};

const revoINO_tdst_ShellHooks_ kSaveHooks = {
    [] { return Language::GetCurrentTextLanguage(); },
    &RESET_WiiReturnToDataManagerCallback,
};

// And those of the modules that the shell drives and that call back into it.
const AI_tdst_EngineHooks_ kScriptHooks = {&ENG_OneWorldEngineCall, &ENG_RunAICallback};
// The display names the script callbacks it runs by the script module's numbers.
static_assert(GDI_Cl_ScriptCallback_BeforeDraw == AI_C_Callback_BeforeDraw &&
              GDI_Cl_ScriptCallback_AfterDraw == AI_C_Callback_AfterDraw);
const GDI_tdst_ShellHooks_ kDisplayHooks = {
    &HBM_Loop,
    &GAO_ModifierShadow_Apply_All,
    [](WOR_tdst_World_* world) { GFX_Test(world->apst_GFXList[0]); },
    [](OBJ_tdst_GameObject_* object, int32_t number) { AI_ExecCallback(object, number, 0); },
    &WOR_World_Attached,
};
// What the renderer's flip, loading screen and strap screens need of the shell.
const GXI_tdst_LoadingHooks kRendererHooks = {
    &HBM_SmallUpdate,
    &HBM_IsIconDisplayed,
    [] { HBM_DrawIcon(0); },
    &RESET_SystemWantAReset,
    [] {
      if (gpLoader != nullptr) gpLoader->WakeLoader();
    },
    &CHECK_MediaError,
    [] {
      Language::CTerritory* t = Language::GetCurrentTerritory();
      return t != nullptr ? static_cast<int32_t>(t->GetLocaleOf(t->GetCurrentLanguage())) : int32_t{0};
    },
};
// The visibility system's services that exist so far: the level-of-detail byte, the script callbacks
// and main actor, the bones of a skeleton, the box cull's clip-flags byte and a visual's reflection bit,
// the object loader's callback and who may receive a texture projection, the loader's world list, the
// projectors' textures, receiver subsets, volume overlap and material switch, the moving collision maps
// kept out of sectors and the speed of a dynamics part.
const VIS_tdst_Hooks_ kVisibilityHooks = [] {
  VIS_tdst_Hooks_ h{};
  h.pfn_CalcLODVis = &OBJ_uc_CalcLODVis;
  h.pfn_GetSectoElement = &GAO_pst_ModifierSectorisationElement_Get;
  h.pfn_DestroyLightPartition = &GAO_ModifierSectorisationElement_DestroyLightPartition;
  h.pfn_ExecCallback = [](OBJ_tdst_GameObject_* object, int32_t number) { AI_ExecCallback(object, number, 0); };
  h.pfn_GetMainActor = [] { return AI_gpst_MainActors[0]; };
  h.pfn_RenderVisual = &GRO_Render;
  h.pfn_ApplyModifiers = &MDF_ApplyAllGao;
  h.pfn_UnApplyModifiers = &MDF_UnApplyAllGao;
  h.pfn_GetBone = &ANI_pst_GetBone;
  h.pfn_GetClipFlags = &ENG_puc_GetClipFlags;
  h.pfn_VisualReflects = &ENG_b_VisualReflects;
  h.pfn_RenderAnim = &ANI_Render;
  h.pfn_GetLoaderWorldListKey = [] {
    return gpLoader != nullptr && gpLoader->m_ulCurrentWOL.load() != 0 ? gpLoader->m_ulCurrentWOL.load() : 0xFFFFFFFFu;
  };
  h.pfn_CanReceiveTextureProjection = &OBJ_CanReceiveTextureProjection;
  h.pfn_BVOverlap = [](OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b) { return COL_b_SingleBVOverlap(a, b) != 0; };
  h.pfn_AddTexture = [](uint32_t key) { return TEX_w_List_AddTexture(key, 0, 0); };
  h.pfn_GameObjectCallback = &OBJ_ul_GameObjectCallback;
  h.pfn_ColMapExcluded = [](OBJ_tdst_GameObject_* o) { return COL_b_ColMapMoves(o); };
  h.pfn_GetSpeed = [](OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* speed) {
    if (o == nullptr || o->pst_Base == nullptr || o->pst_Base->pst_Dyna == nullptr) return false;
    DYN_GetSpeedVector(o->pst_Base->pst_Dyna, speed);
    return true;
  };
  h.pfn_LoadIndexBuffer = [](char** cursor, const char* end) -> void* {
    auto* subset = new (std::nothrow) GEO_IndexBuffer;
    if (subset != nullptr && !subset->Load(cursor, end)) {
      delete subset;
      subset = nullptr;
    }
    return subset;
  };
  h.pfn_FreeIndexBuffer = [](void* subset) { delete static_cast<GEO_IndexBuffer*>(subset); };
  h.pfn_IndexBufferHasData = [](void* subset) {
    const auto* b = static_cast<const GEO_IndexBuffer*>(subset);
    return b != nullptr && b->GetData() != nullptr && b->GetVertexCount() != 0;
  };
  h.pfn_SyncIndexBufferFormat = [](void* subset, OBJ_tdst_GameObject_* receiver) {
    const auto* v = receiver->pst_Base != nullptr ? static_cast<GRO_tdst_Visu_*>(receiver->pst_Base->pst_Visu) : nullptr;
    if (subset == nullptr || v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Geometric) return;
    static_cast<GEO_IndexBuffer*>(subset)->SyncVertexFormat(
        reinterpret_cast<GEO_tdst_Object_*>(v->pst_Object)->st_VertexBuffer);
  };
  // The first level reads projected coordinates (UV source 0xC) and the material loses flag 0x40 for good.
  // Mended: the pass also writes no depth. It draws receivers already drawn, whose depth stands; written
  // again, it filled the pixels a receiver's own alpha test had cut away and hid what is drawn later
  // behind those holes (the light inside a dissolving dancer).
  h.pfn_BeginProjectionMaterial = [](GRO_tdst_Struct_* material) -> uint32_t {
    auto* m = reinterpret_cast<MAT_tdst_MultiTexture_*>(material);
    if (m == nullptr || m->st_Id.i_Type != GRO_MaterialMultiTexture || m->pst_FirstLevel == nullptr) return 0;
    const uint32_t saved = m->pst_FirstLevel->ul_Flags;
    m->pst_FirstLevel->ul_Flags = (saved & ~0x00F00000u) | 0x00C00000u | MAT_Cul_LF_NoZWrite;
    m->ul_Flags &= ~MAT_Cul_Flag_DepthBias;
    return saved;
  };
  h.pfn_EndProjectionMaterial = [](GRO_tdst_Struct_* material, uint32_t saved) {
    auto* m = reinterpret_cast<MAT_tdst_MultiTexture_*>(material);
    if (m != nullptr && m->st_Id.i_Type == GRO_MaterialMultiTexture && m->pst_FirstLevel != nullptr)
      m->pst_FirstLevel->ul_Flags = saved;
  };
  h.pfn_MarkMaterialTextures = [](GRO_tdst_Struct_* material, char* used) {
    MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(material), reinterpret_cast<uint8_t*>(used));
  };
  return h;
}();

}  // namespace

// The graphics modules above the display, started and closed in the display's order (particles, projectors
// and grass start on their own).
const GDI_tdst_ModuleHooks_ kGraphicsModules = {
    &MAT_Init,
    &GEO_Init,
    &GEO_StaticLOD_Init,
    &STR_Init,
    &PAG_Init,
    &TEX_Memory_Init,
    &TEX_List_Init,
    &TEX_Procedural_Init,
    &GEO_SubGeometryInit,
    &PRO_ProjectorInit,
    &PRO_TextureProjectorInit,
    &GRA_GrassField_Init,
    &STR_Close,
    &PAG_Close,
    &GFX_End,
    &TEX_Memory_Close,
    &TEX_List_Free,
    &MAT_SpriteGen_Close,
};

// What the effects need of the objects: the scratch object's making and removal, the object being
// initialised, the resolution of object keys in particle records, and the per-particle copies of objects.
const GFX_tdst_ShellHooks_ kEffectHooks = {
    &OBJ_GameObject_Create,
    &OBJ_GameObject_Remove,
    [] { return OBJ_g_pCurrentInitObject; },
    &OBJ_ul_GameObjectCallback,
    [](OBJ_tdst_GameObject_* object) {
      return OBJ_GameObject_Duplicate(WOR_gpst_CurrentWorld, object, 1, 0, nullptr, 0, nullptr, 0xFFFFFFFFu);
    },
    [](OBJ_tdst_GameObject_* object) {
      if (WOR_tdst_World_* world = OBJ_pst_WorldOfObject(object)) WOR_World_DetachObject(world, object);
      OBJ_GameObject_Remove(object, 0);
    },
    [] { return ENG_gb_ReinitInProgress; },
    [] { return ENG_gb_EngineRunning; },
};

// The transparent list orders particle objects of one sort group by their generator's sort key.
const DrawListHooks kDrawListHooks = {
    [](OBJ_tdst_GameObject_* object, uint32_t* group, int32_t* key) {
      const PAG_tdst_Struct_* g = PAG_pst_GetGameObjectParticleGenerator(object);
      if (g == nullptr) return false;
      *group = g->ul_SortGroup;
      *key = static_cast<int32_t>(g->ul_SortKey);
      return true;
    },
    &GAO_ModifierPreDepthPass_GetCurrent,
    &GAO_ModifierPreDepthPass_Process,
};

const MDF_tdst_ShellHooks_ kModifierHooks = {
    &OBJ_GameObject_CreateExtendedIfNot,
    &OBJ_ComputeLocalWhenHie,
    &OBJ_pst_GetInitialAbsoluteMatrix,
    &OBJ_MakeModifierRef,
    &ENG_gb_EngineRunning,
    &OBJ_ChangeIdentityFlags,
    &OBJ_RestoreInitialPos,
};

// What the character effects' object effects need: duplication into the current world, placement,
// reinitialisation, and detaching from the worlds when an instance ends.
const MDF_tdst_ObjectFXHooks_ kObjectFXHooks = {
    [] { return WOR_gpst_CurrentWorld; },
    [](WOR_tdst_World_* world, OBJ_tdst_GameObject_* source, const MATH_tdst_Vector_* position) {
      return OBJ_GameObject_Duplicate(world, source, 1, 0, position, 0, nullptr, 0xFFFFFFFFu);
    },
    &OBJ_SetInitialAbsoluteMatrix,
    &OBJ_RestoreInitialPos,
    &ENG_ReinitOneObject,
    [](OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* other) { OBJ_SetWorldOfObject(object, other); },
    &OBJ_SetAbsoluteMatrix,
    [](OBJ_tdst_GameObject_* object) {
      WOR_tdst_World_* super = WOR_GetSuperWorld();
      WOR_tdst_World_* own = WOR_World_GetWorldOfObject(object);
      if (own != nullptr && own != super) WOR_World_DetachObject(own, object);
      if (super != nullptr) WOR_World_DetachObject(super, object);
    },
};

// What the alpha occluders need: bounding-volume centres and kinds, and the main actors.
const MDF_tdst_OccluderHooks_ kOccluderHooks = {
    &OBJ_BV_ComputeCenter,
    [](OBJ_tdst_GameObject_* object) { return OBJ_BV_GetType(object->pst_BV); },
    [](int32_t slot) { return slot >= 0 && slot < 2 ? AI_gpst_MainActors[slot] : nullptr; },
};

// The shadow's projector objects: made, flagged, placed in the owner's world and removed by the shell.
const MDF_tdst_ShadowHooks_ kShadowHooks = {
    &OBJ_GameObject_Create,
    [](OBJ_tdst_GameObject_* object, uint32_t flags) { OBJ_ChangeIdentityFlags(object, flags, object->ul_IdentityFlags); },
    [](WOR_tdst_World_* world, OBJ_tdst_GameObject_* object) { WOR_World_AttachGameObject(world, object, 1); },
    [](OBJ_tdst_GameObject_* object) {
      if (WOR_tdst_World_* world = WOR_World_GetWorldOfObject(object)) WOR_World_DetachObject(world, object);
      OBJ_GameObject_Remove(object, 0);
    },
    &WOR_World_GetWorldOfObject,
    &OBJ_BV_ComputeCenter,
    &OBJ_f_BV_GetExtentLength,
};

// What the particles need of the engine: whether it runs, the main actor and the sound of a generator's
// first emission. The wind comes with the wind field.
const PAG_tdst_ShellHooks_ kParticleHooks = {
    [] { return ENG_gb_EngineRunning; },
    [] { return AI_gpst_MainActors[0]; },
    // The wind field at the object, through its current wind.
    [](OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* wind) -> int32_t {
      CWindManager* winds = CWindManager::GetInstance();
      if (winds == nullptr || object == nullptr) return 0;
      auto* current = object->pst_Extended != nullptr ? static_cast<CCurrentWind*>(object->pst_Extended->pst_Wind) : nullptr;
      return winds->GetWind(object, current, wind);
    },
    [](uint32_t event, void* generator) {
      if (CAudioManager::ms_pInstance != nullptr)
        CAudioManager::ms_pInstance->SendPAGEvent(event, CAudioInfo::kDefaultAudioType, generator);
    },
};

const EVE_tdst_ShellHooks_ kEventHooks = {&OBJ_ul_GameObjectCallback};
const EVE_tdst_PlayHooks_ kEventPlayHooks = {
    &ENG_gb_EVERunning,  &OBJ_ComputeLocalWhenHie,     &OBJ_ComputeGlobalWithLocal,
    &OBJ_SetFlashMatrix, &GAO_ModifierLegLink_Compute,
};

void AddIdentity(OBJ_tdst_GameObject_* object, uint32_t flag) {
  OBJ_ChangeIdentityFlags(object, object->ul_IdentityFlags | flag, object->ul_IdentityFlags);
}

namespace {

// The floor-reflection probe's rays: straight down through the collision maps of the drawn object's world.
OBJ_tdst_GameObject_* gs_pstReflectionCaster = nullptr;
bool ReflectionRayCast(const MATH_tdst_Vector_* origin, const MATH_tdst_Vector_* direction, float length,
                       float* hitZ) {
  OBJ_tdst_GameObject_* caster = gs_pstReflectionCaster;
  WOR_tdst_World_* world = caster != nullptr ? WOR_World_GetWorldOfObject(caster) : nullptr;
  if (world == nullptr || COL_ColMap_RayCast(world, caster, origin, direction, length, 0xFFFFFFFFu,
                                             OBJ_IdFlag_Script, 0, nullptr, 0, 0, 0, 0, 0, nullptr, -1.0f,
                                             -1.0f, nullptr, 0, nullptr, 0, nullptr, nullptr) == nullptr)
    return false;
  *hitZ = world->st_RayCast.st_HitPoint.z;
  return true;
}

}  // namespace

const ANI_tdst_ShellHooks_ kAnimHooks = {
    &GRP_ul_LoadGrpCallback,
    &GRP_pst_CreateNewGroup,
    &GRP_DuplicateGroupObjects,
    &OBJ_FreeGroup,
    [](WOR_tdst_World_* world, OBJ_tdst_GameObject_* object) -> int32_t {
      return world != nullptr && TAB_pst_PFtable_GetElemWithPointer(&world->st_AllObjects, object) != nullptr ? 1 : 0;
    },
    [](WOR_tdst_World_* world, OBJ_tdst_GameObject_* object) {
      if (world != nullptr) WOR_World_JustAfterLoadObject(world, object, 0, 1);
    },
    [](OBJ_tdst_GameObject_* object, int32_t sliced) {
      // Fixed: a bone was detached from the current world only; one that its own world's table held (a
      // bone carrying modifiers) stayed there after it was freed. It leaves its own world too.
      // Mended as well: an animated object's own bones, made in the super world as the object started,
      // stayed in its table when the object's world was destroyed, and its purge then read them freed.
      WOR_tdst_World_* world = WOR_World_GetWorldOfObject(object);
      if (world != nullptr) WOR_World_DetachObject(world, object);
      if (object->pst_World != nullptr && object->pst_World != world) WOR_World_DetachObject(object->pst_World, object);
      WOR_tdst_World_* super = WOR_GetSuperWorld();
      if (super != nullptr && super != world && super != object->pst_World &&
          TAB_pst_PFtable_GetElemWithPointer(&super->st_AllObjects, object) != nullptr)
        WOR_World_DetachObject(super, object);
      OBJ_GameObject_Remove(object, sliced);
    },
    [](OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
      if (world != nullptr) WOR_MakeObjectInvisible(object, world);
    },
    [] { return WOR_gpst_CurrentWorld; },
    [](OBJ_tdst_GameObject_* object) { AddIdentity(object, OBJ_IdFlag_Hierarchy); },
    [](OBJ_tdst_GameObject_* object) { AddIdentity(object, OBJ_IdFlag_InitialMatrix); },
    &OBJ_pst_GetFlashMatrix,
    &OBJ_SetFlashMatrix,
    &OBJ_ComputeGlobalWhenHie,
    &OBJ_ComputeLocalWhenHie,
    &OBJ_GameObject_AllocateGizmo,
    [] {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
    &ENG_gb_EVERunning,
    &ENG_gb_AIRunning,
    [](OBJ_tdst_GameObject_* object, int32_t number) { AI_ExecCallback(object, number, 0); },
    [](OBJ_tdst_GameObject_* object) { PRO_AddGAOToDynamicObjectsList(object, nullptr); },
    [](OBJ_tdst_GameObject_* bone, uint32_t exceptType) {
      if (MDF_pst_GetFirst(bone) == nullptr) return;
      MDF_ApplyAllGaoExceptModType(bone, MDF_C_Modifier_ObjectPass | MDF_C_Modifier_ApplyInEngineCall, exceptType);
      MDF_UnApplyAllGaoExceptModType(bone, exceptType);
    },
    &MDF_Snake_ComputeChainLocals,
    [](OBJ_tdst_GameObject_* object, OBJ_tdst_Group_* skeleton) {
      auto update = [skeleton](OBJ_tdst_GameObject_* o) {
        uint32_t n = 0;
        for (MDF_Modifier* m = MDF_pst_GetFirst(o); m != nullptr && n < 0x10000; m = m->pst_Next, ++n) {
          m->pst_CurGroup = skeleton;
          m->Reinit();
        }
      };
      update(object);
      TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(skeleton->pst_AllObjects, update);
    },
    [](OBJ_tdst_GameObject_* bone) {
      if (MDF_pst_GetFirst(bone) == nullptr) return;
      uint32_t n = 0;
      for (MDF_Modifier* m = MDF_pst_GetFirst(bone); m != nullptr && n < 0x10000; m = m->pst_Next, ++n)
        if (m->ul_Type == MDF_Cul_Type_ProceduralBone) m->Reinit();
      MDF_ApplyAllGao(bone, MDF_C_Modifier_ObjectPass | MDF_C_Modifier_ApplyInEngineCall);
      MDF_UnApplyAllGao(bone);
    },
    [](OBJ_tdst_GameObject_* object) -> int32_t {
      if (MDF_pst_GetByType(object, MDF_Cul_Type_Shadow, 0, 0) == nullptr ||
          object->pst_GlobalMatrix == nullptr)
        return 0;
      gs_pstReflectionCaster = object;
      GXI_SetupReflectionPlane(&object->pst_GlobalMatrix->T, &ReflectionRayCast);
      gs_pstReflectionCaster = nullptr;
      return 1;
    },
    [] { gs_st_Globals.ul_ReflectionValid = 0; },
    &OBJ_GameObject_FreeVisualOf,
    [](const GRO_tdst_Struct_* geometry) -> uint32_t {
      const auto* mesh = reinterpret_cast<const GEO_tdst_Object_*>(geometry);
      return mesh != nullptr && mesh->l_NbPoints > 0 ? static_cast<uint32_t>(mesh->l_NbPoints) : 0u;
    },
};

void ENG_InitHooks() {
  ENG_FillShellHooks();
  LOA_SetShellHooks(&kLoaderHooks);
  EVE_SetShellHooks(&kEventHooks);
  ANI_SetShellHooks(&kAnimHooks);
  EVE_SetPlayHooks(&kEventPlayHooks);
  revoINO_SetShellHooks(&kSaveHooks);
  CTimer_SetOwnerHooks(&kTimerHooks);
  AI_SetEngineHooks(&kScriptHooks);
  AI_SetObjectHooks(&ENG_gst_AIObjectHooks);
  AI_SetInterfaceForwards(&AI_gst_ManagerInterfaceForwards);
  ENG_FillObjectScriptHooks();
  ENG_FillAudioHooks();
  ENG_FillCollisionHooks();
  ENG_FillDynamicsHooks();
  ENG_FillRenderHooks();
  ENG_FillEventKeyHooks();
  ENG_FillShellServices();
  GDI_SetShellHooks(&kDisplayHooks);
  GXI_SetLoadingHooks(&kRendererHooks);
  GDI_SetModuleHooks(&kGraphicsModules);
  VIS_SetHooks(&kVisibilityHooks);
  MDF_SetShellHooks(&kModifierHooks);
  MDF_SetOccluderHooks(&kOccluderHooks);
  MDF_SetObjectFXHooks(&kObjectFXHooks);
  MDF_SetShadowHooks(&kShadowHooks);
  GFX_SetShellHooks(&kEffectHooks);
  PAG_SetShellHooks(&kParticleHooks);
  DrawListManager::SetHooks(&kDrawListHooks);
}

void ENG_InitDisplay() {
  ENG_InitHooks();
  MAI_gst_MainHandles = {};
  size_SOFT_Compute = ENG_Cul_SoftComputeSize;
  SIZE_BIG_BUFFER = ENG_Cul_BigBufferSize;
  OSReport("Size of Big buffer: %d\n", static_cast<int>(SIZE_BIG_BUFFER));
  OSReport("Size of GXI_AfterFXMemorySize: %d\n", static_cast<int>(GXI_AfterFXMemorySize));
  OSReport("Size of GXI_DefaultFIFOSize: %d\n", static_cast<int>(GXI_DefaultFIFOSize));
  OSReport("Size of size_SOFT_Compute: %d\n", static_cast<int>(size_SOFT_Compute));
  AllocBigBuffer();
  Text::Initialize();
  CreateTimeManager();
}

void ENG_InitApplication() {
  ENG_InitHooks();
  // Application close releases the display block and the time manager, which belong to the program; a
  // repeated cycle makes them again.
  if (SOFT_gpc_BigBuffer == nullptr && SIZE_BIG_BUFFER != 0) AllocBigBuffer();
  CreateTimeManager();

  g_bWatchStrings = 0;
  g_WatchStrings = new (std::nothrow) std::vector<char*>;
  if (g_WatchStrings != nullptr) g_WatchStrings->reserve(448);
  g_AllStrings = new (std::nothrow) std::vector<char*>;
  if (g_AllStrings != nullptr) g_AllStrings->reserve(150);

  CriticalSections::Initialize();
  new (std::nothrow) BFManager;
  CAudioManager::ms_pInstance = new (std::nothrow) CAudioManager;
  SnP::Manager::sm_pInstance = new (std::nothrow) SnP::Manager;
  WOR_Universe_CreateSingletons();
  BIG_InitBuffers();
  SetArchiveBuffers();

  LOG_InitModule();
  BIG_InitModule();
  INO_InitModule();
  AI_InitModule();
  WAY_InitModule();
  MATH_InitModule();
  TAB_InitModule();
  GDInterface::InitModule();
  MDF_Modifier_Init();
  MDF_TextureModifiers_InitModule();
  DYN_InitModule();
  COL_InitModule();
  ANI_InitModule();
  DynamicLoading::Manager::InitializeInstance();
  WOR_InitModule();
  WIND_InitWindManager();

  if (CAIModelManager::m_pInstance == nullptr)
    CAIModelManager::m_pInstance = new (std::nothrow) CAIModelManager;
  AIObjectManager::Initialize();
  AIHypervisor::Initialize();
  VisibilityManagement::VisibilityManager::GetInstance()->Initialize();
  GAO_ModifierAlphaOccluderManager::Create();
  DrawListManager::CreateInstance();
}

void ENG_CloseApplication() {
  GAO_ModifierAlphaOccluderManager::Destroy();

  _MEM_Free(SOFT_gpc_BigBuffer);
  SOFT_gpc_BigBuffer = g_pstAfterFXMemory = DefaultFifo = SOFT_gp_Compute = nullptr;
  // The archive's buffers pointed into the block; they must not outlive it.
  BIG_gp_GlobalBuffer = BIG_gp_GlobalTmpBuffer = nullptr;
  BIG_gi_GlobalBufferSize = BIG_gi_GlobalTmpBufferPos = 0;

  FreeStrings(g_AllStrings);
  FreeStrings(g_WatchStrings);

  if (CInterfaceManager* im = CInterfaceManager::m_pInstance) {
    im->Shutdown();
    CInterfaceManager::m_pInstance = nullptr;
    delete im;
  }

  DYN_CloseModule();
  WOR_CloseModule();
  DynamicLoading::Manager::ShutdownInstance();
  Text::Shutdown();
  WIND_CloseWindManager();
  PRO_CloseModule();
  LOG_CloseModule();
  BIG_CloseModule();
  INO_CloseModule();
  BIG_FreeGlobalBuffer();
  AI_CloseModule();
  TAB_CloseModule();
  GDInterface::CloseModule();
  WAY_CloseModule();
  AIObjectManager::Shutdown();
  AIHypervisor::Shutdown();

  if (CAIModelManager* mm = CAIModelManager::m_pInstance) {
    mm->Shutdown();
    CAIModelManager::m_pInstance = nullptr;
    delete mm;
  }

  VisibilityManagement::VisibilityManager::GetInstance()->Shutdown();
  WOR_Universe_DestroySingletons();

  delete SnP::Manager::sm_pInstance;
  SnP::Manager::sm_pInstance = nullptr;
  delete CAudioManager::ms_pInstance;
  CAudioManager::ms_pInstance = nullptr;
  delete BFManager::sm_pInstance;
  BFManager::sm_pInstance = nullptr;
  delete CTimeManager::sm_pInstance;
  CTimeManager::sm_pInstance = nullptr;
  CriticalSections::Shutdown();
}

void ENG_InitEngine() {
  ENG_gp_Engine = ENG_EngineCall;
  ENG_gb_FirstFrame = 1;
  // Without a linked script module there is nothing to start.
  if (AI2C::pfn_Initialize != nullptr) AI2C::pfn_Initialize();
  WOR_gst_Universe.uc_PendingChange = WOR_Cuc_OpenUniverse;
}

void ENG_CloseEngine() {
  BIKDestroyAll();
  if (AI2C::pfn_Shutdown != nullptr) AI2C::pfn_Shutdown();
}

void ENG_LoadEngineData(const char*) { BIG_InitDefaultKeys(); }

void ENG_InitAudio() {
  if (CAudioManager* am = CAudioManager::ms_pInstance) {
    am->Start();
    am->Load();
  }
}

void ENG_CloseAudio() {
  if (CAudioManager* am = CAudioManager::ms_pInstance) am->Stop();
}
