// What the event tracks' script, recorder and magic-box keys ask of the later modules, filled at start-up.
#include "engine/shell/ENGeventkeyhooks.h"

#include "engine/anim/EVEplay_keys.h"
#include "engine/modifiers/MDFmodifier_Morphing.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIfunctions_eventkeys.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIload.h"
#include "engine/shell/WORinit.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"

namespace {

// A field-of-view key: the view of the object's world takes the focal (and its update) when it differs,
// then the current display's camera takes it and its projection is set.
void SetViewFocal(OBJ_tdst_GameObject_* object, uint32_t view, float focal) {
  WOR_tdst_World_* world = WOR_World_GetWorldOfObject(object);
  if (world == nullptr) return;
  if (world->dst_View != nullptr && view < world->ul_NbViews) {
    WOR_tdst_View_* v = &world->dst_View[view];
    if (v->f_Focale != focal) {
      v->f_Focale = focal;
      if (v->pfn_Update != nullptr) v->pfn_Update(v);
    }
  }
  GDInterface* device = GDInterface::GetCurrent();
  if (device == nullptr) return;
  CAM_tdst_Camera_* camera = &device->st_Camera;
  camera->f_FieldOfVision = focal;
  CAM_AssignCameraToDevice(&device->st_ScreenFormat, camera, device->l_Width, device->l_Height);
  GDInterface::SetCurrent(device);
  device->SetProjectionMatrix(camera);
}

void SetWorldFocal(float focal) {
  WOR_tdst_World_* world = WOR_gpst_CurrentWorld;
  if (world == nullptr || world->dst_View == nullptr || world->ul_NbViews == 0) return;
  WOR_View_SetFocale(&world->dst_View[0], focal);
}

const EVE_tdst_KeyHooks_ kKeyHooks = {
    &AI_i_EventKey_NodeCategory,
    &AI_i_EventKey_FunctionId,
    &AI_EventKey_GetContext,
    &AI_EventKey_SetContext,
    &AI_EventKey_CallFunction,
    [](int32_t type, uint32_t value, int32_t flag) { return AI_ul_ResolveOneRef(type, value, flag); },
    &AI_uw_EventKey_EnumLink,
    &AI_EventKey_RestoreInstance,
    &SetViewFocal,
    &SetWorldFocal,
    &AI_EvalFunc_LightSetColor_C,
    &AI_EvalFunc_LightSetNearFar_C,
    [](OBJ_tdst_GameObject_* object) -> EVE_tdst_Morphing_* {
      MDF_Morphing* m = MDF_Morphing::Get(object);
      return m != nullptr ? &m->st_Morph : nullptr;
    },
};

}  // namespace

void ENG_FillEventKeyHooks() { EVE_SetKeyHooks(&kKeyHooks); }
