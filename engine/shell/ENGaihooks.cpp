/*
 * Connects the script runtime, the object code and the audio code to the engine through tables of
 * function pointers, so that those modules need not reach into engine structures themselves. One
 * table is constant and the other two are filled by functions that may be called again, since they
 * write the same entries into static storage. Most entries are small adapters that test for null,
 * turn object fields into plain values and return a neutral result when the object or manager is
 * absent.
 */
#include "engine/shell/ENGaihooks.h"

#include <algorithm>
#include <new>

#include "engine/audio/AudioHooks.h"
#include "engine/base/Timer.h"
#include "engine/physics/DYN.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions_decision.h"
#include "engine/script/AIfunctions_input.h"
#include "engine/script/AIfunctions_personality.h"
#include "engine/script/AIObjectManager.h"
#include "engine/script/AIload.h"
#include "engine/script/AImsg.h"
#include "engine/script/AIref.h"
#include "engine/script/AIstruct.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJscript.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WAYscript.h"
#include "engine/shell/WORinit.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/WiiHomeButton.h"
#include "engine/shell/cLoader_Helper.h"
#include "framework/MEMdyn.h"
#include "graphics/effects/PAGstruct.h"
#include "platform/pad/wpad.h"
#include "platform/os/os_report.h"
#include "ui/BIK.h"
#include "ui/Language.h"

namespace {

const AI_tdst_HomeMenuHooks_ kHomeMenuHooks = {&HBM_LockHomeMenu, &HBM_UnlockHomeMenu};

// Hands out pointers into the object itself, not copies: writing through them changes the object,
// and they hold only as long as it lives. The record is emptied first, so a part the object lacks
// reads as null.
bool GetParts(OBJ_tdst_GameObject_* o, AI_tdst_ObjectParts_* p) {
  *p = {};
  if (o == nullptr) return false;
  p->pul_Identity = &o->ul_IdentityFlags;
  p->pul_Control = &o->ul_StatusAndControlFlags;
  p->puc_Misc = &o->uc_MiscFlags;
  p->puc_ProcessMarks = &o->uc_ProcessMarks;
  p->puc_InView = &o->uc_InView;
  p->puw_Status = &o->uw_Status2;
  // The extended block is optional; without it the instance, message box, capability and priority
  // pointers stay null although the call succeeds.
  if (OBJ_tdst_ExtraParts_* x = o->pst_Extended) {
    p->ppst_Instance = &x->pst_Ai;
    p->ppv_MessageBox = &x->pst_MessageBox;
    p->puw_Capabilities = &x->uw_FlagsA;
    p->puc_AiPriority = &x->uc_AiPrio;
  }
  // The identity flag alone is not enough: the base block and its hierarchy are tested too before
  // the father is read.
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 && o->pst_Base != nullptr &&
      o->pst_Base->pst_Hierarchy != nullptr)
    p->pst_Father = o->pst_Base->pst_Hierarchy->pst_Father;
  return true;
}

void ChangeIdentityFlags(OBJ_tdst_GameObject_* o, uint32_t flags, uint32_t old) {
  OBJ_ChangeIdentityFlags(o, flags, old);
}

TAB_tdst_PFtable_* ScriptTable(WOR_tdst_World_* w, uint32_t which) {
  if (w == nullptr) return nullptr;
  if (which == AI_Cul_TableAfterDyna) return &w->st_EOT.st_AICallback13;
  if (which == AI_Cul_TableAfterCol) return &w->st_EOT.st_AICallback2;
  // Any selector other than the two tested above falls through to the main script table.
  return &w->st_EOT.st_AI;
}

}  // namespace

// The entries are matched to the record's fields by position, so they must stay in its declared
// order. The world entries return null for a null world, and the time factor of a null object is
// 1, which leaves time unscaled.
const AI_tdst_ObjectHooks_ ENG_gst_AIObjectHooks = {
    &GetParts,
    &ChangeIdentityFlags,
    &ScriptTable,
    [](WOR_tdst_World_* w) { return w != nullptr ? &w->ul_AIPass : nullptr; },
    [](WOR_tdst_World_* w) { return w != nullptr ? &w->b_AISortNeeded : nullptr; },
    [] { return WOR_gpst_CurrentWorld; },
    [] { return gpSuperWorld; },
    [] { return WOR_gst_Universe.pst_UniverseInstance; },
    [] { return ENG_gb_EngineRunning; },
    [] {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
    [](const OBJ_tdst_GameObject_* o) { return o != nullptr ? OBJ_fGetTimeFactor(o) : 1.0f; },
    &WAY_i_ScriptLinkCount, &WAY_b_ScriptLink, &WAY_pst_ScriptNetworkRoot, &WAY_p_ScriptNetworkOf,
    &OBJ_b_ScriptPositionAndSight, &OBJ_b_ScriptSpeed,
};

void ENG_FillObjectScriptHooks() {
  // Static storage keeps the registered address valid after this function returns. The table is
  // registered first and filled afterwards, so entries are empty until the lines below have run.
  static OBJ_tdst_ScriptHooks_ s_ScriptHooks = {};
  OBJ_SetScriptHooks(&s_ScriptHooks);
  OBJ_tdst_ScriptHooks_& h = s_ScriptHooks;
  h.pfnul_LoadInstance = &AI_ul_CallbackLoadInstance;
  h.pfn_InstancePostLoad = &AI_CheckInstanceRef;
  h.pfnp_LoadInstance = &AI_pst_LoadInstance;
  h.pfn_FreeInstance = &AI_FreeInstance;
  AI_SetHomeMenuHooks(&kHomeMenuHooks);
  h.pfnp_DuplicateInstance = [](OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* copy, int32_t initial) {
    AI_DuplicateInstance(source, copy, initial);
    // The result is read back from the copy, so the caller gets null when the copy has no extended
    // block or ended up without an instance.
    return copy != nullptr && copy->pst_Extended != nullptr ? copy->pst_Extended->pst_Ai : nullptr;
  };
  // References are resolved before the instance is reinitialised, so the second step works on
  // resolved data.
  h.pfn_ResolveInstance = [](AI_tdst_Instance_* instance) {
    AI_ResolveInstanceRef(instance);
    AI_ReinitInstance(instance, 0);
  };
  h.pfn_RemoveFromPostedMessages = [](OBJ_tdst_GameObject_* o) { AI_RemoveActorFromPostedMessages(o); };
  h.pfn_RemoveReferences = [](OBJ_tdst_GameObject_* o) {
    if (AI_gpo_ReferenceManager != nullptr) AI_gpo_ReferenceManager->fn_UnbindAll(o);
  };
  // The decision system and the personalities.
  h.pfnul_LoadSystem = &AI_ul_SystemLoadingCallback;
  // True only when the system both exists and has its loaded flag set; existing alone is not
  // enough.
  h.pfnb_SystemLoaded = [] { return AI_System::msp_AI_System != nullptr && AI_System::msp_AI_System->b_Loaded != 0; };
  h.pfn_SystemAddRef = [] {
    if (AI_System* s = AI_System::Get()) ++s->ul_RefCount;
  };
  // This and the context entry below test the stored pointer directly and do nothing when there is
  // no system, for example during a late shutdown.
  h.pfn_SystemRelease = [] {
    if (AI_System::msp_AI_System != nullptr) AI_System::msp_AI_System->DecRefCount();
  };
  h.pfn_DestroySystemContext = [](void* context) {
    if (AI_System::msp_AI_System != nullptr)
      AI_System::msp_AI_System->DestroySystemContext(static_cast<AI_SystemContext*>(context));
  };
  h.pfnul_LoadPersonality = &AI_ul_PersonalityLoadingCallback;
  h.pfn_PersonalityPostLoad = &AI_PersonalityPostLoadingCallback;
  // Adding a reference takes the same path as the end of loading: the pointer is passed as an
  // integer address to the post-load callback.
  h.pfn_AddRefPersonality = [](void* p) { AI_PersonalityPostLoadingCallback(reinterpret_cast<uintptr_t>(p)); };
  h.pfn_DestroyPersonality = [](void* p) {
    if (AI_PersonalityMgr::ms_PersonalityMgr != nullptr)
      AI_PersonalityMgr::ms_PersonalityMgr->DestroyPersonality(static_cast<AI_Personality*>(p));
  };
  // There are two main actor slots. Reading index 2 or -1 gives null, and writing to it is
  // ignored, so the array is not overrun.
  h.pfnp_GetMainActor = [](int32_t i) { return i == 0 || i == 1 ? AI_gpst_MainActors[i] : nullptr; };
  h.pfn_SetMainActor = [](int32_t i, OBJ_tdst_GameObject_* o) {
    if (i == 0 || i == 1) AI_gpst_MainActors[i] = o;
  };
  h.pfn_RumbleStopAll = &AI_EvalFunc_INO_RumbleStopAll_C;
}

namespace {

// The object code takes non-const objects; the audio manager only reads through these.
OBJ_tdst_GameObject_* Mutable(const OBJ_tdst_GameObject_* o) { return const_cast<OBJ_tdst_GameObject_*>(o); }

// Walks the current world's collision reports for the first sector-choosing report that pairs the actor
// with an object of some world; that world's inaudible sectors are the answer.
bool FindActorSector(const OBJ_tdst_GameObject_* actor, void** sector) {
  const WOR_tdst_World_* world = WOR_gpst_CurrentWorld;
  if (world == nullptr || world->st_Collision.p_ReportBuffer == nullptr) return false;
  const uint32_t most = WOR_Cul_ReportBufferSize / sizeof(COL_tdst_Report_);
  // The count is capped at the number of whole reports that fit in the buffer, so a larger count
  // cannot lead the loop past its end.
  const uint32_t count = std::min(world->st_Collision.ul_NbReports, most);
  const auto* reports = static_cast<const COL_tdst_Report_*>(world->st_Collision.p_ReportBuffer);
  for (uint32_t i = 0; i < count; ++i) {
    const COL_tdst_Report_& r = reports[i];
    if ((r.ul_Flags & COL_Cul_ReportChoosesSector) == 0) continue;
    // The actor may be on either side of a report, so the other side is taken. A report without
    // the actor gives null and is skipped.
    const OBJ_tdst_GameObject_* other = r.pst_A == actor ? r.pst_B : r.pst_B == actor ? r.pst_A : nullptr;
    if (other == nullptr || other->pst_World == nullptr) continue;
    *sector = other->pst_World->pst_InaudibleSectors;
    return true;
  }
  return false;
}

void CopyVector(const MATH_tdst_Vector_& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// One message record reused by every post: id 2, the value and the event id in the two integers, to the
// default receiver key.
void NotifyMasterTypeRequest(int32_t value, uint32_t eventId) {
  static AI_tdst_Message_ message;
  // The record is static, so it is emptied before each post; otherwise sender, vectors and floats
  // could carry over from an earlier one.
  message = AI_tdst_Message_{};
  message.i_Int1 = value;
  // The bits of the event id are kept but read as signed: 0xFFFFFFFF arrives as -1, and a receiver
  // must cast it back.
  message.i_Int2 = static_cast<int32_t>(eventId);
  message.i_Id = 2;
  // Without an object manager the request is dropped silently.
  if (AIObjectManager* m = AIObjectManager::GetInstance()) m->PostMessage(AI_Cul_DefaultSenderKey, &message);
}

}  // namespace

void ENG_FillAudioHooks() {
  static SAudioHooks s_AudioHooks = {};
  // As with the object hooks, the table is static and is registered before its entries are set.
  SetAudioHooks(&s_AudioHooks);
  SAudioHooks& h = s_AudioHooks;
  h.pfn_MarkObjectHasSounds = [](const OBJ_tdst_GameObject_* o) {
    // The bit is added to the status word, so the object's other status bits are kept.
    if (o != nullptr) Mutable(o)->uw_Status2 |= OBJ_Status2_Audio;
  };
  h.pfn_NotifyMasterTypeRequest = &NotifyMasterTypeRequest;
  h.pfn_CheckMediaError = &CHECK_MediaError;
  h.pfn_NowSeconds = [] {
    const CTimeManager* tm = CTimeManager::GetInstance();
    // The time is in microseconds and becomes seconds: 2,500,000 gives 2.5. It is widened to
    // double before scaling, which keeps the fraction. Without a time manager the time is 0.
    return tm != nullptr ? static_cast<double>(tm->GetTime_s64()) * 1e-6 : 0.0;
  };
  // The text is passed as an argument, not as the format, so a percent sign in it is printed as it
  // stands.
  h.pfn_Log = [](const char* text) { OSReport("%s\n", text); };
  h.pfn_IsObjectActive = [](const OBJ_tdst_GameObject_* o) {
    return o != nullptr && (o->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) != 0;
  };
  h.pfn_GetObjectMatrix = [](const OBJ_tdst_GameObject_* o, float t[3], float x[3], float y[3]) {
    // An object without a global matrix is refused before the absolute matrix is asked for. On
    // false the three outputs are not written, so the caller must test the result.
    if (o == nullptr || o->pst_GlobalMatrix == nullptr) return false;
    const MATH_tdst_Matrix_* m = OBJ_pst_GetAbsoluteMatrix(Mutable(o));
    if (m == nullptr) return false;
    CopyVector(m->T, t);
    CopyVector(m->I, x);
    CopyVector(m->J, y);
    return true;
  };
  h.pfn_GetMainActor = [](int32_t i) { return i == 0 || i == 1 ? AI_gpst_MainActors[i] : nullptr; };
  h.pfn_GetObjectWorldKey = [](const OBJ_tdst_GameObject_* o) {
    // 0xFFFFFFFF stands for no world, the same value RegisteredWorld and the portals use for a
    // missing key.
    return o != nullptr && o->pst_World != nullptr ? o->pst_World->ul_Key : 0xFFFFFFFFu;
  };
  h.pfn_ExecCallback = [](const OBJ_tdst_GameObject_* o, int32_t callback) {
    return o != nullptr ? AI_ExecCallback(Mutable(o), callback, 0) : 0;
  };
  h.pfn_GetObjectVelocity = [](const OBJ_tdst_GameObject_* o, float out[3]) {
    // Only an object with the dynamics flag and a dynamics block has a velocity. Others return
    // false with the output unwritten, which differs from a velocity of zero.
    if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 || o->pst_Base == nullptr ||
        o->pst_Base->pst_Dyna == nullptr)
      return false;
    MATH_tdst_Vector_ v;
    DYN_GetSpeedVector(o->pst_Base->pst_Dyna, &v);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return true;
  };
  // The return type is spelled out because the two returns have different types, null and a
  // pointer, and could not be deduced together.
  h.pfn_GetSoundRolloff = [](const OBJ_tdst_GameObject_* o) -> const void* {
    if (o == nullptr || o->pst_Extended == nullptr) return nullptr;
    return o->pst_Extended->pst_SoundRolloff;
  };
  h.pfn_GetSpeakerVolume = &WPADGetSpeakerVolume;
  // A particle generator's sound sits at the translation row of the generator's world matrix.
  h.pfn_GetGeneratorPosition = [](const void* generator, float out[3]) {
    if (generator == nullptr) return false;
    const MATH_tdst_Vector_& t = static_cast<const PAG_tdst_Generator_*>(generator)->st_WorldMatrix.T;
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
    return true;
  };
  h.pfn_FindActorSector = &FindActorSector;
  h.pfn_UpdateAudioSync = &BIKUpdateAudioSync;
  // The sound data's language follows the current locale's sound language.
  h.pfn_GetSoundLanguage = [] {
    // Territory and locale may each be absent; either case gives -1, so callers must handle a
    // negative language.
    const Language::CTerritory* territory = Language::GetCurrentTerritory();
    const Language::CLocale* locale = territory != nullptr ? territory->GetCurrentLocale() : nullptr;
    return locale != nullptr ? static_cast<int32_t>(locale->GetSoundLanguage()) : -1;
  };
  // Takes the same numbering that the sound language entry returns and casts it back to the
  // enumeration.
  h.pfn_GetLanguageName = [](int32_t language) {
    return Language::GetLanguageName(static_cast<Language::eLanguages>(language));
  };
}
