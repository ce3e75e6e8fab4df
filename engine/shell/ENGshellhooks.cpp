// The tables through which the shell's lower parts reach the parts above them: the object code the worlds,
// groups and loader; the worlds and groups the background loader; the loader start-up and the frame
// loop; the disc-error watch the HOME Button Menu. Filled once, by ENG_InitHooks.
#include "engine/objects/OBJstruct.h"
#include "engine/shell/DynamicLoadingManager.h"
#include "engine/shell/ENGinit.h"
#include "engine/shell/ENGloop.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/ResetManager.h"
#include "engine/shell/WORhooks.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/WORreinit.h"
#include "engine/shell/WiiHomeButton.h"
#include "engine/shell/cLoaderHooks.h"
#include "engine/shell/cLoader_Helper.h"

namespace {

const OBJ_tdst_WorldHooks_ kObjectHooks = {
    [] { return WOR_gpst_CurrentWorld; },
    &WOR_GetSuperWorld,
    &WOR_World_GetWorldOfObject,
    &WOR_World_AttachGameObject,
    &WOR_ActivateObjectIfFlagsAllow,
    &WOR_DeactivateObject,
    &WOR_MakeObjectVisibleIfFlagsAllow,
    &WOR_MakeObjectInvisible,
    &GRP_ObjDetachGroup,
    &DynamicLoading::Manager::ResetCurrentPortal,
    [](OBJ_tdst_GameObject_* object) {
      if (gpLoader != nullptr) gpLoader->NotifyRemove(object);
      GroupObjList.ParseGroups(object);
    },
    [](OBJ_tdst_GameObject_* object) {
      GroupObjList.SubObject(object);
      GRP_ForgetMember(object);
    },
};

const WOR_tdst_LoaderHooks_ kWorldHooks = {
    [] {
      if (gpLoader != nullptr) gpLoader->CheckUsedTime();
    },
    [] {
      if (gpLoader != nullptr) gpLoader->BeginCriticalSection();
    },
    [] {
      if (gpLoader != nullptr) gpLoader->EndCriticalSection();
    },
    [](WOR_tdst_World_* world) { return gpLoader != nullptr && gpLoader->DestroyWorldObjects(world); },
};

const cLoaderEngineHooks kLoaderHooks = {
    &ENG_InitOneWorld,
    &ENG_DestroyAllGeneratedGAOs,
    [] { ENG_gb_FirstFrame = 1; },
    [] { ENG_gb_ForceAttach = 1; },
    &DisplayAttach,
    [] { BIG_gi_GlobalTmpBufferPos = 0; },
    &CHECK_MediaErrorBlock,
    &DynamicLoading::Manager::ResetCurrentPortal,
};

const RESET_tdst_MenuHooks_ kResetHooks = {&HBM_IsMenuOpen};

}  // namespace

void ENG_FillShellHooks() {
  OBJ_SetWorldHooks(&kObjectHooks);
  WOR_SetLoaderHooks(&kWorldHooks);
  cLoader_SetEngineHooks(&kLoaderHooks);
  RESET_SetMenuHooks(&kResetHooks);
}
