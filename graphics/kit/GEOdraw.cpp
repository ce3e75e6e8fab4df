/*
 * Draws one game object's geometry: GEO_Render prepares the object, and GEO_ProcessObjectElements
 * then draws its elements one by one. Preparation runs in a fixed order: deferral of transparent
 * objects, modifiers, skinning, lights, fog. State passes between the steps mostly through fields
 * of the display device, such as the draw mask, the light owner and the chosen index buffer, so a
 * step that changes one for its own use has to put it back. Materials, modifiers and morphing are
 * reached through a table of hooks, and an empty hook is skipped or replaced by a plain default.
 */
#include "graphics/kit/GEOdraw.h"

#include "engine/anim/ANI.h"
#include "engine/base/LOAHandle.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOobject.h"
#include "platform/host/hook_table.h"

namespace {

// Filled piece by piece: the materials' entries, the modifiers' pair, then the modifiers' other entries.
host::SlotHookTable<GEO_tdst_DrawHooks_> s_drawHooks("geometry draw");
// Bound to the table's own slots, so it has to be declared after s_drawHooks: objects in one
// source file are initialised in order of declaration.
GEO_tdst_DrawHooks_& s_stHooks = s_drawHooks.Slots();
void (*s_pfnClearReflectionOwner)() = nullptr;
void (*s_pfnClearRendererVertexColor)(uint32_t) = nullptr;
const GEO_tdst_DrawHooks_* const s_pHooks = &s_stHooks;  // read at each call

// Visual flag bits.
constexpr uint32_t kVisuLit = 0x20;
// Read for the lighting mode only when kVisuLit is set as well.
constexpr uint32_t kVisuBaked = 0x40;
// Wins over kVisuDeferred: DeferToTransparentList needs this bit clear whatever else asks for
// deferral.
constexpr uint32_t kVisuNeverDeferred = 0x10000000;
constexpr uint32_t kVisuDeferred = 0x20000000;
// Render flags.
constexpr uint32_t kRenderDraw = 0x8;
constexpr uint32_t kRenderOverride = 0x20;
constexpr uint32_t kRenderBaked = 0x40;
constexpr uint32_t kRenderComputeAmbient = 0x100;
// Per-object draw flags cleared for each object.
constexpr uint32_t kODFClearedA = 0x400;
// Cleared on entry to GEO_Render, even for an object that is then not drawn; kODFClearedA is
// cleared only once the object is known not to be deferred.
constexpr uint32_t kODFClearedB = 0x1000;

// The identity flags are not tested here. pst_Visu holds a different structure for an animated
// object (see AnimLightSet), so a caller that may meet one has to test OBJ_IdFlag_Visual itself.
GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
}

bool HasModifiers(OBJ_tdst_GameObject_* object) {
  return (object->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && object->pst_Extended != nullptr &&
         object->pst_Extended->pst_Modifiers != nullptr;
}

void ApplyModifiers(OBJ_tdst_GameObject_* object) {
  if (s_pHooks->pfn_ApplyAll != nullptr) s_pHooks->pfn_ApplyAll(object);
}

void UnApplyModifiers(OBJ_tdst_GameObject_* object) {
  if (s_pHooks->pfn_UnApplyAll != nullptr) s_pHooks->pfn_UnApplyAll(object);
}

// Without the hook the mask is 0, which VisualValidityMask takes as not yet computed and asks for
// again at the next draw.
uint32_t ValidityMask(GRO_tdst_Struct_* material, int32_t element, GEO_tdst_Object_* mesh) {
  if (s_pHooks->pfnul_GetValidityMask == nullptr) return 0;
  return s_pHooks->pfnul_GetValidityMask(material, element, mesh);
}

// The sub-material's validity mask of an element: the material type's User_0 with its material index.
uint32_t ElementMask(GRO_tdst_Struct_* material, const GEO_tdst_ElementIndexedTriangles_& element) {
  if (material == nullptr) return 0;
  auto user = GRO_pst_Interface(material)->pfnul_User_0;
  // The index is widened with its sign, so a material index of -1 reaches the material as
  // 0xFFFFFFFF.
  return user != nullptr ? user(material, static_cast<uint32_t>(static_cast<int32_t>(element.l_MaterialId)))
                         : 0;
}

void DrawElement(GDInterface* d, GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material,
                 GEO_tdst_ElementIndexedTriangles_* element) {
  // Stitch buckets, when there are any, take the place of the element's own index buffer.
  if (element->uc_NbStitchBuckets != 0 && element->dst_StitchBuckets != nullptr) {
    d->pst_OverrideIndexBuffer = element->dst_StitchBuckets;
    d->uc_OverrideIndexBufferCount = element->uc_NbStitchBuckets;
  } else {
    // The override has to be cleared here, or the buckets of the element drawn before would still
    // be in force.
    d->pst_OverrideIndexBuffer = nullptr;
    d->uc_OverrideIndexBufferCount = 0;
    d->pst_IndexBuffer = &element->st_IndexBuffer;
  }
  if (s_pHooks->pfn_DrawIndexedTriangle != nullptr)
    s_pHooks->pfn_DrawIndexedTriangle(mesh, material, element);
  else
    d->DrawTriangles();
}

// The animation flag has to be tested before the cast, because the same field holds an ordinary
// visual in other objects.
ANI_tdst_LightSet_* AnimLightSet(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Visu == nullptr)
    return nullptr;
  return &static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu)->st_LightSet;
}

// The light owner's set when it is shared and has been chosen.
ANI_tdst_LightSet_* SharedLightSet(OBJ_tdst_GameObject_* owner) {
  ANI_tdst_LightSet_* set = AnimLightSet(owner);
  return set != nullptr && (set->uc_Flags & ANI_Cuc_LightSet_Shared) != 0 && set->pst_Mix != nullptr ? set
                                                                                                    : nullptr;
}

// The fog of an animated object's parts: its object, or the object behind its handle.
OBJ_tdst_GameObject_* SetFog(const ANI_tdst_LightSet_& set) {
  if (set.pst_FogObject != nullptr) return set.pst_FogObject;
  OBJ_tdst_GameObject_* o = nullptr;
  LOA_g_HandleManager.GetGameObjectPtrFromHandle(set.h_FogObject, &o);
  return o;
}

}  // namespace

void GEO_SetReflectionOwnerClear(void (*clear)()) { s_pfnClearReflectionOwner = clear; }

void GEO_SetRendererVertexColorClear(void (*clear)(uint32_t)) { s_pfnClearRendererVertexColor = clear; }

// Replaces the whole table, so entries given earlier by the two partial setters below are lost;
// null empties it.
void GEO_SetDrawHooks(const GEO_tdst_DrawHooks_* hooks) {
  s_drawHooks.Replace(hooks != nullptr ? *hooks : GEO_tdst_DrawHooks_{});
}

const GEO_tdst_DrawHooks_& GEO_GetDrawHooks() { return s_stHooks; }

// Copies the six material entries only; modifier, shadow and morphing hooks in the argument are
// ignored and those in the table stay.
void GEO_SetMaterialHooks(const GEO_tdst_DrawHooks_& hooks) {
  s_stHooks.pfnul_GetValidityMask = hooks.pfnul_GetValidityMask;
  s_stHooks.pfnl_IsMaterialTransparent = hooks.pfnl_IsMaterialTransparent;
  s_stHooks.pfn_DrawIndexedTriangle = hooks.pfn_DrawIndexedTriangle;
  s_stHooks.pfn_TestUsedForMat = hooks.pfn_TestUsedForMat;
  s_stHooks.pfnl_SubMaterialCount = hooks.pfnl_SubMaterialCount;
  s_stHooks.pfnp_SubMaterial = hooks.pfnp_SubMaterial;
}

void GEO_SetModifierHooks(void (*apply)(OBJ_tdst_GameObject_*), void (*unapply)(OBJ_tdst_GameObject_*)) {
  s_stHooks.pfn_ApplyAll = apply;
  s_stHooks.pfn_UnApplyAll = unapply;
}

// Mode 0 is unlit, and is also the answer during shadow rendering or without an ordinary visual. A
// lit visual gives 3, unless its colours are baked: then 1 with no texture index (-1) and 2 with
// one. A draw mask of 0x60 with texture index 5 gives 2; a mask of 0x20 gives 3.
uint32_t GEO_ul_LightingMode(OBJ_tdst_GameObject_* object) {
  if (s_pHooks->pfnl_ShadowRendering != nullptr && s_pHooks->pfnl_ShadowRendering() != 0) return 0;
  const GRO_tdst_Visu_* v =
      (object != nullptr && (object->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0) ? Visual(object) : nullptr;
  if (v == nullptr || (v->ul_DrawMask & kVisuLit) == 0) return 0;
  if ((v->ul_DrawMask & kVisuBaked) != 0) return v->w_TextureIndex == -1 ? 1 : 2;
  return 3;
}

// The material argument is not used: the material comes from the visual of the device's current
// object, which therefore has to be set before the call.
void GEO_ProcessObjectElements(GEO_tdst_Object_* mesh, GRO_tdst_Struct_*, int32_t element) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr || mesh == nullptr) return;
  GRO_tdst_Visu_* visual = Visual(d->pst_CurrentObject);
  GRO_tdst_Struct_* material = visual != nullptr ? visual->pst_Material : nullptr;
  // Drawing an element may change the device's mask, so this copy is written back after each one
  // and the next starts from the same flags.
  const uint32_t renderFlags = d->ul_DrawMask;
  d->ul_BoundVertexBufferCount = 0;
  // The mesh's buffer takes slot 0; the scratch and morphing buffers follow when present, so their
  // slots are not fixed.
  d->apst_BoundVertexBuffers[d->ul_BoundVertexBufferCount++] = &mesh->st_VertexBuffer;
  if (d->ul_ScratchVertexBufferInUse != 0 && d->pst_ScratchVertexBuffer != nullptr)
    d->apst_BoundVertexBuffers[d->ul_BoundVertexBufferCount++] = d->pst_ScratchVertexBuffer;
  GEO_VertexBuffer* morph =
      s_pHooks->pfnp_MorphingVertices != nullptr ? s_pHooks->pfnp_MorphingVertices() : nullptr;
  if (morph != nullptr) d->apst_BoundVertexBuffers[d->ul_BoundVertexBufferCount++] = morph;

  const int32_t count = mesh->dst_Element != nullptr ? mesh->l_NbElements : 0;
  int32_t first = 0, last = count;
  // A valid index narrows the range to one element, and -1 or an index out of range draws them
  // all. With 4 elements, 2 gives the range 2 to 3 and 7 gives 0 to 4.
  if (element != -1 && element >= 0 && element < count) {
    first = element;
    last = element + 1;
  }
  // A caller that chose the index buffer itself draws one element with it.
  if (d->ul_ElementOverride != 0 && d->pst_IndexBuffer != nullptr) {
    // The element only supplies the material here. The caller's index buffer is left set on this
    // path, while the normal path clears it at the end.
    if (first < last && s_pHooks->pfn_DrawIndexedTriangle != nullptr)
      s_pHooks->pfn_DrawIndexedTriangle(mesh, material, &mesh->dst_Element[first]);
    else if (first < last)
      d->DrawTriangles();
    d->ul_DrawMask = renderFlags;
    return;
  }
  // An object flagged transparent but not drawn from the transparent list goes through its
  // elements twice, opaque ones first, so that the transparent ones blend over them.
  const bool twoPasses = (d->ul_ObjectDrawFlags & GEO_C_ODF_FromTransparentList) == 0 &&
                         d->pst_CurrentObject != nullptr &&
                         (d->pst_CurrentObject->ul_StatusAndControlFlags & GEO_C_CtlFlag_Transparent) != 0;
  for (int pass = 0; pass < (twoPasses ? 2 : 1); ++pass) {
    for (int32_t e = first; e < last; ++e) {
      GEO_tdst_ElementIndexedTriangles_* el = &mesh->dst_Element[e];
      if (twoPasses) {
        const bool transparent =
            (ElementMask(material, *el) & (GEO_C_Mask_Transparent | GEO_C_Mask_TransparentB)) != 0;
        // Pass 0 takes the opaque elements and pass 1 the transparent ones, so no element is drawn
        // twice.
        if (transparent != (pass == 1)) continue;
      }
      DrawElement(d, mesh, material, el);
      d->ul_DrawMask = renderFlags;
    }
  }
  // The override material (a projection or a shadow refresh) draws every element again.
  auto* override = static_cast<GRO_tdst_Struct_*>(d->pst_ProjectionMaterial);
  // Tests the flags as they were on entry, so a caller that wants no override drawing has to clear
  // the bit before the call, as LightObject does.
  if (override != nullptr && (renderFlags & kRenderOverride) != 0) {
    const uint32_t flags = d->ul_ObjectDrawFlags;
    const bool transparent = s_pHooks->pfnl_IsMaterialTransparent != nullptr &&
                             s_pHooks->pfnl_IsMaterialTransparent(override, -1, renderFlags) != 0;
    // The transparent-list flag has to match the override material, not the object's own, while
    // the override is drawn; the saved flags come back afterwards.
    if (transparent)
      d->ul_ObjectDrawFlags |= GEO_C_ODF_FromTransparentList;
    else
      d->ul_ObjectDrawFlags &= ~GEO_C_ODF_FromTransparentList;
    // Goes over the full element list, even when the caller asked for a single element.
    for (int32_t e = 0; e < count; ++e) DrawElement(d, mesh, override, &mesh->dst_Element[e]);
    d->ul_DrawMask = renderFlags;
    d->ul_ObjectDrawFlags = flags;
  }
  // Cleared so that a later draw cannot pick up this mesh's buffers; a leftover index buffer would
  // also satisfy the element override test above.
  d->pst_OverrideIndexBuffer = nullptr;
  d->uc_OverrideIndexBufferCount = 0;
  d->pst_IndexBuffer = nullptr;
}

namespace {

// The visual's validity mask, computed once and kept on the visual.
uint32_t VisualValidityMask(GRO_tdst_Visu_* visual, GEO_tdst_Object_* mesh) {
  // Zero stands for not computed, so the stored mask has to be set to 0 for a change of material
  // to show.
  uint32_t mask = visual->ul_ValidityMask;
  if (mask == 0) {
    mask = ValidityMask(visual->pst_Material, -1, mesh);
    // A material with depth bias loses its Transparent bit and is not deferred on that account;
    // its TransparentB bit stays.
    if ((mask & GEO_C_Mask_DepthBias) != 0) mask &= ~GEO_C_Mask_Transparent;
    visual->ul_ValidityMask = mask;
  }
  return mask;
}

// A transparent object drawn outside the transparent list goes onto it, unless it is drawn at once or
// its visual forbids deferral.
bool DeferToTransparentList(GDInterface* d, OBJ_tdst_GameObject_* object, const GRO_tdst_Visu_* visual,
                            uint32_t mask) {
  const uint32_t control = object->ul_StatusAndControlFlags;
  const bool wantsTransparency = (mask & (GEO_C_Mask_TransparentB | GEO_C_Mask_Transparent)) != 0 ||
                                 (control & GEO_C_CtlFlag_Transparent) != 0;
  // TransparentB alone is not enough for deferral: it also takes kVisuDeferred on the visual or
  // the object's transparent control flag.
  const bool deferred = (mask & GEO_C_Mask_Transparent) != 0 || (control & GEO_C_CtlFlag_Transparent) != 0 ||
                        (visual->ul_DrawMask & kVisuDeferred) != 0;
  if ((d->ul_ObjectDrawFlags & GEO_C_ODF_DrawAtOnce) == 0 && wantsTransparency &&
      (d->ul_ObjectDrawFlags & GEO_C_ODF_FromTransparentList) == 0 && deferred &&
      (visual->ul_DrawMask & kVisuNeverDeferred) == 0 &&
      (visual->uc_Glow & (GRO_Cuc_Glow_NoDeferA | GRO_Cuc_Glow_NoDeferB)) == 0) {
    // The game object is queued, not its mesh, and the caller stops without drawing. The
    // FromTransparentList test above keeps an object being drawn from the list from being queued
    // again.
    DrawListManager::CreateInstance()->AddTransparent(object);
    return true;
  }
  return false;
}

// The lights an object takes from the object it takes its ambient from, and from its light owner.
struct LightChoice {
  // Filled only when no shared mix was found. ownerSetHere records that the device's light owner
  // was set for this object and has to be reset after the lights are sent.
  LIGHT_tdst_List_ selected{};
  const LIGHT_tdst_LightMixInfo_* shared = nullptr;
  bool ownerSetHere = false;
};

// An ambient owner lends its light group and fog; the light owner's set keeps that fog in its handle.
void TakeAmbientOwnerFog(OBJ_tdst_GameObject_* ambientOwner, GRO_tdst_Visu_* visual,
                         ANI_tdst_LightSet_* ownerSet, OBJ_tdst_GameObject_** fog) {
  // Drawn in the light group and the fog of the object it takes its ambient from.
  if (const GRO_tdst_Visu_* ov = Visual(ambientOwner);
      ov != nullptr && ov != visual && (ambientOwner->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0) {
    // Overwrites the visual's own channel mask for the light selection that follows;
    // SendObjectLights saved it and puts it back.
    visual->uc_LightChannelMask = ov->uc_LightChannelMask;
    *fog = ov->pst_FogObject;
  } else if (ANI_tdst_LightSet_* as = AnimLightSet(ambientOwner)) {
    *fog = SetFog(*as);
  }
  if (ownerSet != nullptr) {
    OBJ_tdst_GameObject_* held = nullptr;
    LOA_g_HandleManager.GetGameObjectPtrFromHandle(ownerSet->h_FogObject, &held);
    if (held != *fog) {
      // The handle is exchanged only when the fog object differs, so a fog that stays the same
      // takes no new handle at each draw. The old handle is released before it is overwritten.
      if (ownerSet->h_FogObject != nullptr) LOA_g_HandleManager.ReleaseHandle(ownerSet->h_FogObject);
      ownerSet->h_FogObject = *fog != nullptr ? LOA_g_HandleManager.GetHandleForPtr(*fog, 1) : nullptr;
    }
  }
}

// A shared light set of the light owner: chosen once a frame for all the owner's parts.
void TakeOwnerLightSet(GDInterface* d, OBJ_tdst_GameObject_* lightOwner, ANI_tdst_LightSet_* ownerSet,
                       const GRO_tdst_Visu_* visual, LightChoice* choice) {
  // Does nothing when the device already has a light owner or when the set is not shared; the
  // object then chooses its own lights.
  if (d->pst_LightOwner != nullptr || (ownerSet->uc_Flags & ANI_Cuc_LightSet_Shared) == 0) return;
  if (ownerSet->ul_Frame != d->ul_FrameCount) {
    // The set keeps the ambient of the part that chose it.
    LIGHT_SelectLightsForMix(&d->st_LightList, lightOwner, &ownerSet->pst_Mix, &ownerSet->uc_MixFlags,
                             visual->uc_LightChannelMask);
    // Marks the set as chosen for this frame, so parts drawn later in it reuse the mix and the
    // ambient. Without the mark, each part would select the lights again.
    ownerSet->ul_Frame = d->ul_FrameCount;
    ownerSet->ul_Ambient = d->ul_ObjectAmbientColor;
  }
  if (ownerSet->pst_Mix != nullptr) {
    // A selection that yields no mix leaves the light owner alone and choice->shared null, so
    // ChooseOwnLights falls back to the object's own list.
    d->pst_LightOwner = lightOwner;
    choice->ownerSetHere = true;
    d->ul_ObjectAmbientColor = ownerSet->ul_Ambient;
    d->SetAmbientColor(ownerSet->ul_Ambient);
    choice->shared = ownerSet->pst_Mix;
  }
}

// The ambient and the lights of an object that is not part of a shared set; may change the fog.
void ChooseOwnLights(GDInterface* d, OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual,
                     OBJ_tdst_GameObject_** fog, LightChoice* choice) {
  OBJ_tdst_GameObject_* lightOwner = d->pst_LightOwner;
  OBJ_tdst_GameObject_* ambientOwner = nullptr;
  // The ambient computation may name an ambient owner and replace the light owner, so both are
  // read only after it. Without the flag the default ambient is used with its top byte set:
  // 0x00204060 becomes 0xFF204060.
  if ((d->ul_DrawMask & kRenderComputeAmbient) != 0)
    d->ul_ObjectAmbientColor =
        LIGHT_GetAmbientForGAO(d->pst_CurrentObject, visual->pst_LightingInfo, visual->pst_AmbientLight,
                               visual->uc_AmbientFlags, &ambientOwner, &lightOwner);
  else
    d->ul_ObjectAmbientColor = d->ul_DefaultAmbientColor | 0xFF000000u;
  d->SetAmbientColor(d->ul_ObjectAmbientColor);
  ANI_tdst_LightSet_* ownerSet = AnimLightSet(lightOwner);
  // Has to come before the owner set's fog is read below, because it may store the ambient owner's
  // fog in that set.
  if (ambientOwner != nullptr) TakeAmbientOwnerFog(ambientOwner, visual, ownerSet, fog);
  if (ownerSet != nullptr) {
    *fog = SetFog(*ownerSet);
    TakeOwnerLightSet(d, lightOwner, ownerSet, visual, choice);
  }
  if (choice->shared == nullptr) {
    // An object without a global matrix selects its lights as if it stood at the origin.
    const MATH_tdst_Vector_ position =
        object->pst_GlobalMatrix != nullptr ? object->pst_GlobalMatrix->T : MATH_tdst_Vector_{0, 0, 0};
    LIGHT_GetLightListForGameObject(&d->st_LightList, object, &choice->selected, &position, true);
  }
}

// Sends the lights of a lit object to the device; the parts of one animated object share its lights,
// ambient and fog.
void SendObjectLights(GDInterface* d, OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual,
                      ANI_tdst_LightSet_* sharedSet, OBJ_tdst_GameObject_** fog) {
  LightChoice choice;
  // Saved because choosing the lights may lend this visual another object's channel mask.
  const uint8_t group = visual->uc_LightChannelMask;
  if (sharedSet != nullptr) {
    d->ul_ObjectAmbientColor = sharedSet->ul_Ambient;
    d->SetAmbientColor(sharedSet->ul_Ambient);
    *fog = SetFog(*sharedSet);
    choice.shared = sharedSet->pst_Mix;
  } else {
    ChooseOwnLights(d, object, visual, fog, &choice);
  }
  LIGHT_SendObjectToLight(&choice.selected, object, choice.shared);
  // Reset only after the lights are sent. Left set, it would make the next object count as a part
  // of this owner.
  if (choice.ownerSetHere) d->pst_LightOwner = nullptr;
  visual->uc_LightChannelMask = group;
}

// Lighting by the object's mode (1 vertex colours with the default ambient, 3 lit by lights); returns the
// fog object, which the lights may change.
OBJ_tdst_GameObject_* LightObject(GDInterface* d, OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual,
                                  GEO_tdst_Object_* mesh, uint32_t mask, ANI_tdst_LightSet_* sharedSet) {
  OBJ_tdst_GameObject_* fog = visual->pst_FogObject;
  const uint32_t mode = GEO_ul_LightingMode(object);
  d->ResetLights();
  d->EnableLighting(mode == 3 ? 1 : 0);
  // Modes 0 and 2 end here with lighting off and the visual's own fog.
  if (mode != 1 && mode != 3) return fog;
  // A visual with an extra block and precomputed colours is not drawn again with the override material.
  if (visual->pst_Extra != nullptr &&
      ((visual->ul_DrawMask & kVisuBaked) != 0 || (d->ul_DrawMask & kRenderBaked) != 0))
    d->ul_DrawMask &= ~kRenderOverride;
  if (s_pfnClearRendererVertexColor != nullptr) s_pfnClearRendererVertexColor(GEO_C_RendererVertexColor);
  // A mode 3 object whose material lacks the Lit bit gets no lights or ambient here, but its
  // vertex colours are still computed below.
  if (mode == 3 && (mask & GEO_C_Mask_Lit) != 0) {
    SendObjectLights(d, object, visual, sharedSet, &fog);
  } else if (mode == 1) {
    d->SetAmbientColor(d->ul_DefaultAmbientColor | 0xFF000000u);
  }
  LIGHT_ComputeVertexColor(static_cast<int32_t>(mesh->st_VertexBuffer.GetNumPosition()), nullptr);
  return fog;
}

// The fog of the fog object's light as the frame blended it, else the fog switched off.
void SendFog(GDInterface* d, OBJ_tdst_GameObject_* fog) {
  GDI_tdst_Fog_ fogRecord = d->st_Fog;
  // Starts from the device's fog with its flags cleared, which is what is sent when the fog object
  // has no light or its fog index is outside the table.
  fogRecord.uc_Flags = 0;
  if (const LIGHT_tdst_Light_* fl = LIGHT_pst_GetLight(fog); fl != nullptr && fl->uc_FogIndex < LIGHT_Cul_MaxFogs) {
    const LIGHT_tdst_FogRecord_& r = LIGHT_gst_BlendedFogTable[fl->uc_FogIndex];
    fogRecord = {static_cast<int8_t>(r.uc_Zero), r.uc_Flags, r.f_Near, r.f_Far, r.ul_Color, r.f_Density};
  }
  d->Request(GDI_Cul_Request_SetFog, reinterpret_cast<uintptr_t>(&fogRecord));
}

// After the elements: the modifiers are taken off again and the after-draw script callback runs.
void FinishExtendedObject(GDInterface* d, OBJ_tdst_GameObject_* object, uint32_t control) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 || object->pst_Extended == nullptr) return;
  if (HasModifiers(object)) {
    // The control word was read before the modifiers were applied, so the mark follows the
    // object's flags as they stood then.
    if ((d->ul_ObjectDrawFlags & GEO_C_ODF_FromTransparentList) != 0 &&
        (control & GEO_C_CtlFlag_Transparent) != 0)
      object->ul_StatusAndControlFlags |= GEO_C_CtlFlag_DrawnTransparent;
    UnApplyModifiers(object);
  }
  GDI_RunScriptCallback(object, GDI_Cl_ScriptCallback_AfterDraw);
}

}  // namespace

// Expects object->pst_Base->pst_Visu to be an ordinary visual. It can return before drawing: for a
// missing device or mesh, a cleared draw bit, a deferred object or a mesh without points.
void GEO_Render(OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::pst_Instance;
  GRO_tdst_Visu_* visual = Visual(object);
  if (d == nullptr || visual == nullptr || visual->pst_Object == nullptr) return;
  auto* mesh = reinterpret_cast<GEO_tdst_Object_*>(visual->pst_Object);
  d->pst_CurrentGraphicObject = visual->pst_Object;
  d->pst_CurrentObject = object;
  d->ul_ObjectDrawFlags &= ~kODFClearedB;
  if ((d->ul_DrawMask & kRenderDraw) == 0) {
    // Not drawn, but the modifiers' per-frame work still happens.
    if (HasModifiers(object)) {
      ApplyModifiers(object);
      UnApplyModifiers(object);
    }
    return;
  }
  d->BeforeDrawObject();
  // The mask is needed first, since both the deferral and the lighting decide by it.
  const uint32_t mask = VisualValidityMask(visual, mesh);
  const uint32_t control = object->ul_StatusAndControlFlags;
  if (DeferToTransparentList(d, object, visual, mask)) return;
  // Read before lighting, which may set the device's light owner for a while; here the owner is
  // still the one the caller set.
  ANI_tdst_LightSet_* const sharedSet = SharedLightSet(d->pst_LightOwner);
  d->ul_ScratchVertexBufferInUse = 0;
  d->ul_ObjectDrawFlags &= ~kODFClearedA;
  d->pst_LegacyPoints = mesh->dst_Point;
  // A mesh may have its points in the vertex buffer or in the older point array; with neither
  // there is nothing to draw.
  if (mesh->st_VertexBuffer.GetNumPosition() == 0 && mesh->dst_Point == nullptr) return;
  DrawListManager* lists = DrawListManager::sm_pInstance;
  const bool listsDrawing =
      lists != nullptr && (lists->m_bFlushingTransparent != 0 || lists->m_bFlushingGlow != 0);
  if (!listsDrawing && HasModifiers(object)) ApplyModifiers(object);
  // Runs after the modifiers and before the elements, because stitch buckets are drawn with the
  // blend matrices this computes.
  if (GEO_SKN_IsSkinned(mesh)) GEO_SKN_Compute4Display(object, mesh);

  d->pul_CurrentVertexColors = nullptr;
  // LightObject is an argument, so it runs first: the lights are set and the final fog object is
  // known before the fog is sent.
  SendFog(d, LightObject(d, object, visual, mesh, mask, sharedSet));

  // The mark is cleared so that finding it after the elements means this draw set it. The
  // comparison below is for equality, so another glow bit on the visual keeps it off the glow
  // list.
  visual->uc_Glow &= static_cast<uint8_t>(~GRO_Cuc_Glow_Mark);
  GEO_ProcessObjectElements(mesh, visual->pst_Material, -1);
  // A glowing level marked the visual, and nothing forbids it: drawn again with the glow list.
  if (!listsDrawing && visual->uc_Glow == GRO_Cuc_Glow_Mark) DrawListManager::CreateInstance()->AddGlow(object);
  // Skipped while a light owner is set, that is, while the caller is drawing the parts of one
  // owner.
  if (d->pst_LightOwner == nullptr && s_pfnClearReflectionOwner != nullptr) s_pfnClearReflectionOwner();

  FinishExtendedObject(d, object, control);
  d->AfterDrawObject();
  d->ul_ScratchVertexBufferInUse = 0;
  d->ul_ObjectAmbientColor = 0;
}

// Marks in `used` the textures of the materials the object draws with. A single material is tested
// whole; a multi-material is tested through the sub-materials its elements name.
void GEO_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material) {
  if (material == nullptr || s_pHooks->pfn_TestUsedForMat == nullptr) return;
  if (GEO_TypeOf(material) != GRO_MaterialMulti) {
    s_pHooks->pfn_TestUsedForMat(material, used);
    return;
  }
  if (s_pHooks->pfnl_SubMaterialCount == nullptr || s_pHooks->pfnp_SubMaterial == nullptr) return;
  const int32_t subs = s_pHooks->pfnl_SubMaterialCount(material);
  auto* mesh = reinterpret_cast<GEO_tdst_Object_*>(object);
  // Without a mesh, or with the flag set, the elements cannot narrow the choice and all
  // sub-materials are tested.
  if (mesh == nullptr || (mesh->ul_Flags & GEO_C_Flag_AllSubMaterials) != 0) {
    for (int32_t i = 0; i < subs; ++i)
      if (GRO_tdst_Struct_* sub = s_pHooks->pfnp_SubMaterial(material, i))
        s_pHooks->pfn_TestUsedForMat(sub, used);
    return;
  }
  for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
    int32_t index = mesh->dst_Element[e].l_MaterialId;
    // An index outside the list falls back to sub-material 0: with 3 sub-materials, index 5 or -1
    // tests the first. An empty list tests nothing.
    if (index < 0 || index >= subs) index = 0;
    GRO_tdst_Struct_* sub = subs > 0 ? s_pHooks->pfnp_SubMaterial(material, index) : nullptr;
    if (sub != nullptr) s_pHooks->pfn_TestUsedForMat(sub, used);
  }
}
