// The library's material, light and text functions.
#include "engine/script/AIfunctions_material.h"

#include <cstdint>

#include "engine/anim/ANI.h"
#include "engine/base/BIGopen.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRstruct.h"

namespace {

constexpr uint32_t kKeyBits = 0xFF000000u;
// Bit 15 of ul_ExtendedFlags. Movement kind 7 sets it together with a speed in bits 0 to 14, and
// kind 6 clears it.
constexpr uint32_t kThresholdModeBit = 0x8000u;
// Local alpha takes five bits, 11 to 15, of ul_AdditionalFlags, so the mask is 0xF800.
constexpr uint32_t kLocalAlphaShift = 11;
constexpr uint32_t kLocalAlphaMask = 0x1Fu << kLocalAlphaShift;

// Gives null unless the object is flagged as visual and has its base part, so callers need a
// single null test. The visual itself may still be null.
GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// An animated object's visual is carried by its channel-255 object.
OBJ_tdst_GameObject_* VisualCarrier(OBJ_tdst_GameObject_* o) {
  // An object without animation stands for itself and null passes through, so the result still
  // needs a null test.
  if (o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0)
    return ANI_pst_GetObjectByAICanal(ANI_pst_GetReference(o), 255);
  return o;
}

// The visual stores the address of the material's st_Id, and the cast back relies on st_Id lying
// at the very start of the material.
MAT_tdst_Material_* MaterialOf(GRO_tdst_Visu_* visual) {
  return visual != nullptr ? reinterpret_cast<MAT_tdst_Material_*>(visual->pst_Material) : nullptr;
}

// Only looks the key up and loads nothing. Addresses 0 and 0xFFFFFFFF both count as not loaded.
MAT_tdst_Material_* LoadedMaterial(uint32_t key) {
  const BFManager* manager = BFManager::GetInstance();
  if (manager == nullptr) return nullptr;
  const uintptr_t address = manager->SearchAddressWithKey(key);
  if (address == 0 || address == 0xFFFFFFFFu) return nullptr;
  return reinterpret_cast<MAT_tdst_Material_*>(address);
}

// Both pointers must be set, and the new material must differ from the current one: the old
// reference is dropped before the new one is taken. The callers test this first.
void ReplaceMaterial(GRO_tdst_Visu_* visual, MAT_tdst_Material_* material) {
  MAT_Release(MaterialOf(visual));
  visual->pst_Material = &material->st_Id;
  visual->ul_ValidityMask = 0;  // asked again of the new material
  MAT_AddRef(material);
}

// Finds the material through MAT_ValidateSUBMAT_C, so subMaterial may also be a material key. The
// result starts as null and stays so when MAT_GetMtxLvlPtr writes nothing, which is why every
// caller tests it.
MAT_tdst_MTLevel_* Level(OBJ_tdst_GameObject_* o, uint32_t subMaterial, int32_t stage, int32_t level) {
  MAT_tdst_Material_* material = MAT_ValidateSUBMAT_C(o, subMaterial);
  if (material == nullptr) return nullptr;
  MAT_tdst_MTLevel_* found = nullptr;
  MAT_GetMtxLvlPtr(material, &found, stage, level);
  return found;
}

// The stored flag means disabled, so enabling clears the bit. A null level is accepted, which lets
// callers pass the result of Level straight in.
void EnableLevel(MAT_tdst_MTLevel_* level, int32_t enable) {
  if (level == nullptr) return;
  if (enable != 0)
    level->ul_Flags &= ~MAT_Cul_LF_Disabled;
  else
    level->ul_Flags |= MAT_Cul_LF_Disabled;
}

LIGHT_tdst_Light_* LightOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Light) == 0 || o->pst_Extended == nullptr) return nullptr;
  return reinterpret_cast<LIGHT_tdst_Light_*>(o->pst_Extended->pst_Light);
}

}  // namespace

// With a key the object is not looked at, so it may be null. Without one, a single material is
// returned whatever the value, and only a multi-material uses it as an index.
MAT_tdst_Material_* MAT_ValidateSUBMAT_C(OBJ_tdst_GameObject_* object, uint32_t value) {
  if ((value & kKeyBits) != 0) return LoadedMaterial(value);
  MAT_tdst_Material_* material = MaterialOf(VisualOf(object));
  if (material == nullptr) return nullptr;
  if (material->st_Id.i_Type != GRO_MaterialMulti) return material;
  const auto* multi = reinterpret_cast<const MAT_tdst_Multi_*>(material);
  if (multi->l_NumberOfSubMaterials <= 0 || multi->dpst_SubMaterial == nullptr) return nullptr;
  // The remainder keeps the index inside the table: value 5 with 3 sub-materials picks entry 2.
  // The entry may be null, so callers test the result.
  return multi->dpst_SubMaterial[value % static_cast<uint32_t>(multi->l_NumberOfSubMaterials)];
}

void AI_EvalFunc_MATSetMat_C(OBJ_tdst_GameObject_* object, uint32_t key) {
  GRO_tdst_Visu_* visual = VisualOf(VisualCarrier(object));
  MAT_tdst_Material_* material = LoadedMaterial(key);
  // Setting the material already in place is a no-op, which keeps ReplaceMaterial from releasing
  // the one it is about to store.
  if (visual == nullptr || material == nullptr || material == MaterialOf(visual)) return;
  ReplaceMaterial(visual, material);
}

// Works on the two objects as given, without going to the channel-255 object of an animated one.
// The target must already have a material; the source's is shared, not duplicated.
void AI_EvalFunc_MATCopyMATFromGAO_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* source) {
  GRO_tdst_Visu_* visual = VisualOf(object);
  MAT_tdst_Material_* material = MaterialOf(VisualOf(source));
  if (visual == nullptr || visual->pst_Material == nullptr || material == nullptr) return;
  if (material == MaterialOf(visual)) return;  // releasing first would free a material used once
  ReplaceMaterial(visual, material);
}

// Gives the object a material of its own, so that later edits of colour or levels do not reach
// other users of the shared one.
void AI_EvalFunc_OBJ_DuplicateMaterial_C(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* visual = VisualOf(VisualCarrier(object));
  MAT_tdst_Material_* shared = MaterialOf(visual);
  if (shared == nullptr) return;
  MAT_tdst_Material_* copy = MAT_DuplicateMaterial(shared);
  if (copy == nullptr) return;
  // The shared material is released only once the copy exists, so a failed duplication leaves the
  // object as it was. Unlike ReplaceMaterial, no reference is added to the copy here.
  MAT_Release(shared);
  visual->pst_Material = &copy->st_Id;
  visual->ul_ValidityMask = 0;
}

void AI_EvalFunc_MATSetConstant_C(OBJ_tdst_GameObject_* object, uint32_t colour, uint32_t subMaterial) {
  if (object == nullptr) return;
  // Set before the material is looked up, so the word is 1 even when no material or colour is
  // found.
  object->ul_WordB = 1;  // the constant-colour word
  MAT_tdst_Material_* material = MAT_ValidateSUBMAT_C(object, subMaterial);
  if (material == nullptr) return;
  uint32_t* p = nullptr;
  MAT_GetColorPtr(material, &p, 0);
  // Written into the material, which other objects may share. Calling
  // AI_EvalFunc_OBJ_DuplicateMaterial_C first limits the change to this object.
  if (p != nullptr) *p = colour;
}

// Edits one level of stage 0 on the object itself, not its channel-255 object. The U and V
// animation words belong to the material, so sharers of it move together.
void AI_EvalFunc_MAT_MT_MovementSet_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                      int32_t kind, float value) {
  MAT_tdst_MTLevel_* l = Level(object, subMaterial, 0, level);
  if (l == nullptr) return;
  switch (kind) {
    case 0:
      MAT_SetScale(&l->ul_UVAnimU, value);
      MAT_SetScale(&l->ul_UVAnimV, MAT_GetScale(l->ul_UVAnimV));
      break;
    case 1:
      MAT_SetScale(&l->ul_UVAnimV, value);
      MAT_SetScale(&l->ul_UVAnimU, MAT_GetScale(l->ul_UVAnimU));
      break;
    // Position and speed go through the same animation word, so the axis's speed flag must change
    // with it: cleared here and in kind 3, set in kinds 4 and 5.
    case 2:
      l->ul_Flags &= ~MAT_Cul_LF_SpeedU;
      MAT_SetPos(&l->ul_UVAnimU, value);
      break;
    case 3:
      l->ul_Flags &= ~MAT_Cul_LF_SpeedV;
      MAT_SetPos(&l->ul_UVAnimV, value);
      break;
    case 4:
      l->ul_Flags |= MAT_Cul_LF_SpeedU;
      MAT_SetSpeed(&l->ul_UVAnimU, value);
      break;
    case 5:
      l->ul_Flags |= MAT_Cul_LF_SpeedV;
      MAT_SetSpeed(&l->ul_UVAnimV, value);
      break;
    // Rotation needs both the U and V words, and turns off the rotation speed that kind 7 may have
    // left.
    case 6:
      l->ul_ExtendedFlags &= ~kThresholdModeBit;
      MAT_SetRotation(&l->ul_UVAnimU, &l->ul_UVAnimV, value);
      break;
    case 7: {
      // Through a wide signed integer: a negative or huge value keeps its low bits, as the console gave.
      const auto speed = static_cast<uint32_t>(static_cast<int64_t>(value)) & 0x7FFFu;
      // Replaces the low 16 bits and keeps the upper ones, where the alpha threshold lies. A value
      // of 300.7 becomes 300 (0x12C) and stores 0x812C; -1 stores 0xFFFF.
      l->ul_ExtendedFlags = (l->ul_ExtendedFlags & ~0xFFFFu) | kThresholdModeBit | speed;
      break;
    }
    default:
      break;
  }
}

void AI_EvalFunc_MATEnableMltxtLvl_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                     int32_t enable) {
  OBJ_tdst_GameObject_* carrier = VisualCarrier(object);
  if (carrier == nullptr) return;
  EnableLevel(Level(carrier, subMaterial, 0, level), enable);
}

// Takes the stage from the caller and uses the object as given, where
// AI_EvalFunc_MATEnableMltxtLvl_C fixes stage 0 and goes through the visual carrier.
void AI_EvalFunc_MATEnableMltxtLvlMT_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                       int32_t stage, int32_t enable) {
  EnableLevel(Level(object, subMaterial, stage, level), enable);
}

void AI_EvalFunc_SetLocalAlpha_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level, int32_t alpha) {
  MAT_tdst_MTLevel_* l = Level(VisualCarrier(object), subMaterial, 0, level);
  if (l == nullptr) return;
  // Alpha runs from 0 to 31 and wraps rather than clamps: 20 is stored as 0xA000, while 32 gives
  // 0. The other bits of the word are kept.
  l->ul_AdditionalFlags =
      (l->ul_AdditionalFlags & ~kLocalAlphaMask) | ((static_cast<uint32_t>(alpha) & 0x1Fu) << kLocalAlphaShift);
}

void AI_EvalFunc_SetALPHATRESH_C(OBJ_tdst_GameObject_* object, uint32_t subMaterial, int32_t level,
                                 int32_t threshold) {
  MAT_tdst_MTLevel_* l = Level(object, subMaterial, static_cast<int32_t>(subMaterial), level);
  if (l == nullptr) return;
  // The low 8 bits of the threshold go to bits 24 to 31: 128 becomes 0x80000000. The lower 24
  // bits, rotation speed included, stay.
  l->ul_ExtendedFlags = (l->ul_ExtendedFlags & 0x00FFFFFFu) | ((static_cast<uint32_t>(threshold) & 0xFFu) << 24);
}

void AI_EvalFunc_LightSetColor_C(OBJ_tdst_GameObject_* object, uint32_t colour) {
  if (LIGHT_tdst_Light_* light = LightOf(object)) light->ul_Color = colour;
}

void AI_EvalFunc_LightSetNearFar_C(OBJ_tdst_GameObject_* object, float nearDistance, float farDistance) {
  LIGHT_tdst_Light_* light = LightOf(object);
  if (light == nullptr) return;
  const uint32_t kind = light->st_Id.ul_Flags & LIGHT_Cul_LF_KindMask;
  // Lights of other kinds are left untouched.
  if (kind != LIGHT_Cul_LF_Point && kind != LIGHT_Cul_LF_Spot && kind != LIGHT_Cul_LF_Fog) return;
  // Each distance is tested by itself, so -1 and 50 keep the near distance and set the far one to
  // 50.
  if (nearDistance >= 0.0f) light->f_Near = nearDistance;
  if (farDistance >= 0.0f) light->f_Far = farDistance;
}

void AI_EvalFunc_OBJ_TextPivotSet_C(OBJ_tdst_GameObject_* object, int32_t index, const MATH_tdst_Vector_* pivot) {
  if (STR_tdst_Struct_* text = STR_pst_Get(object)) STR_SetPivot(text, index, pivot);
}
void AI_EvalFunc_OBJ_TextFlagSet_C(OBJ_tdst_GameObject_* object, int32_t index, uint32_t flags) {
  if (STR_tdst_Struct_* text = STR_pst_Get(object)) STR_SetFlag(text, index, flags);
}
// Answers 0 both for an object without text and for a text with no flags set.
uint32_t AI_EvalFunc_OBJ_TextFlagGet_C(OBJ_tdst_GameObject_* object, int32_t index) {
  STR_tdst_Struct_* text = STR_pst_Get(object);
  return text != nullptr ? STR_ul_GetFlag(text, index) : 0;
}
int32_t AI_EvalFunc_OBJ_TextColorSet_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t from, int32_t to,
                                       uint32_t colour) {
  if (STR_tdst_Struct_* text = STR_pst_Get(object)) STR_SetColor(text, index, from, to, colour);
  return 0;
}
int32_t AI_EvalFunc_OBJ_TextPageSet_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t a, int32_t b, int32_t c,
                                      int32_t d) {
  if (STR_tdst_Struct_* text = STR_pst_Get(object)) STR_ChangePage(text, index, a, b, c, d);
  return 0;
}
// From here on the object itself goes to the STR function, with no STR_pst_Get lookup first.
int32_t AI_EvalFunc_STR_SetString_C(OBJ_tdst_GameObject_* object, int32_t index, const char* text) {
  STR_SetString(object, index, text);
  return 0;
}
int32_t AI_EvalFunc_STR_InsertString_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position,
                                       const char* text) {
  STR_InsertString(object, index, position, text);
  return 0;
}
void AI_EvalFunc_STR_SetSize_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t a, int32_t b,
                               const MATH_tdst_Vector_* size) {
  STR_SetSize(object, index, a, b, size);
}
int32_t AI_EvalFunc_STR_InsertFloat_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, float value,
                                      int32_t decimals) {
  STR_InsertFloat(object, index, position, value, decimals);
  return 0;
}
int32_t AI_EvalFunc_STR_InsertInt_C(OBJ_tdst_GameObject_* object, int32_t index, int32_t position, int32_t value) {
  STR_InsertInt(object, index, position, value);
  return 0;
}
