#include "engine/modifiers/MDFmodifier_Shadow.h"
#include "platform/host/hook_table.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIbones.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "platform/gx/gx.h"

MDF_Shadow* MDF_Shadow::pst_FirstShadowMdf = nullptr;
int32_t MDF_Shadow::b_IsRendering = 0;

namespace {

// The projector looks along this vector (the projector object's -y axis is its viewing axis).
const MATH_tdst_Vector_ kLookAt = {0.0f, 0.0f, -8.0f};
constexpr float kProjectorRaise = 8.0f;
constexpr float kFarMargin = 5.0f;
constexpr float kNearPlane = 0.1f;
constexpr float kRadToDeg = 57.29582595825195f;
constexpr float kHalfDegToRad = 0.008726646192371845f;
constexpr uint32_t kProjectorIdentity = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
constexpr uint32_t kProjectorControl = 0x10000u | OBJ_CtlFlag_Process;
// The level of a projector material: flag 0x8000 on, 0x6000 off, blending 7.
constexpr uint32_t kLevelOn = 0x8000u, kLevelOff = 0x6000u, kLevelBlend = 7u << 16;
// The flat-colour level objects are drawn with into a shadow texture: constant colour, no texture.
constexpr uint32_t kFlatLevelFlags = 2u << 13;

host::HookTable<MDF_tdst_ShadowHooks_> s_Hooks("shadow shell");
// The table in force, or one whose slots are all empty.
const MDF_tdst_ShadowHooks_& Hooks() { return s_Hooks.InForce(); }

MAT_tdst_MTLevel_ s_FlatLevel = [] {
  MAT_tdst_MTLevel_ l{};
  l.l_TextureId = -1;
  l.ul_Flags = kFlatLevelFlags;
  return l;
}();

void Link(MDF_Shadow* s) {
  s->pst_NextShadow = MDF_Shadow::pst_FirstShadowMdf;
  MDF_Shadow::pst_FirstShadowMdf = s;
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

PRO_tdst_TextureProjector_* ProjectorOf(OBJ_tdst_GameObject_* o) {
  GRO_tdst_Visu_* v = VisualOf(o);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_TextureProjector) return nullptr;
  return reinterpret_cast<PRO_tdst_TextureProjector_*>(v->pst_Object);
}

bool Animated(const OBJ_tdst_GameObject_* o) { return (o->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0; }

OBJ_tdst_GameObject_* FirstBone(OBJ_tdst_GameObject_* o) {
  if (!Animated(o) || o->pst_Base == nullptr || o->pst_Base->pst_Visu == nullptr) return nullptr;
  OBJ_tdst_GameObject_* bone = ANI_pst_GetBone(o, 0);
  return bone != nullptr && bone->pst_GlobalMatrix != nullptr ? bone : nullptr;
}

int32_t ShadowRendering() { return MDF_Shadow::b_IsRendering; }

void MarkShadows(uint8_t* used) { GAO_ModifierShadow_DetectUsedTextures(reinterpret_cast<char*>(used)); }

// Host: the display fits a camera's projection to the screen's shape, which leaves the shadow's
// 256 x 256 corner of the frame buffer neither square nor the whole picture (and, as a part of the
// screen, upside down, which also turns its faces' winding). The texture must hold exactly the
// projector's square opening the way the receivers look it up, so its viewport and projection are set
// square here: the opening's tangent on both axes, the depth terms as the display made them.
void SquareTarget(const PRO_tdst_TextureProjector_* p) {
  const float size = static_cast<float>(MDF_Cul_Shadow_TextureSize);
  float v[7];
  GXGetProjectionv(v);
  const float t = p->f_HorizontalTangent;
  if (v[0] != static_cast<float>(GX_PERSPECTIVE) || !(t > 0.0f)) return;
  v[1] = v[3] = 1.0f / t;
  v[2] = v[4] = 0.0f;
  GXSetProjectionv(v);
  GXSetViewport(0.0f, 0.0f, size, size, 0.0f, 1.0f);
  GXSetScissor(0, 0, MDF_Cul_Shadow_TextureSize, MDF_Cul_Shadow_TextureSize);
}

}  // namespace

MAT_tdst_MultiTexture_ SDW_gst_ShadowMaterial = [] {
  MAT_tdst_MultiTexture_ m{};
  m.st_Id.i_Type = GRO_MaterialMultiTexture;
  m.st_Id.l_NbRef = 1;
  m.ul_Color = 0xFFFFFFFFu;
  m.ul_ConstantColor = 0xFF808080u;
  m.ul_ValidMask = 0xFFFFFFFFu;
  m.pst_FirstLevel = &s_FlatLevel;
  return m;
}();

void MDF_SetShadowHooks(const MDF_tdst_ShadowHooks_* hooks) { s_Hooks.Install(hooks); }
const MDF_tdst_ShadowHooks_* MDF_pst_GetShadowHooks() { return s_Hooks.Get(); }

MDF_Shadow::MDF_Shadow(OBJ_tdst_GameObject_* owner, MDF_Shadow* source) : MDF_Modifier(owner), pst_Owner(owner) {
  if (source != nullptr) {
    ul_ShadowFlags = source->ul_ShadowFlags;
    ul_TextureKey = source->ul_TextureKey;
    l_TextureIndex = source->l_TextureIndex;
    if (l_TextureIndex != -1) TEX_List_AddRefTexture(l_TextureIndex);
    ul_Color = source->ul_Color;
    st_Offset = source->st_Offset;
    f_FarDistance = source->f_FarDistance;
    f_NearDistance = source->f_NearDistance;
  }
  Link(this);
}

MDF_Shadow::~MDF_Shadow() {
  if (p_RenderTexture != nullptr) {
    if (GDInterface* d = GDInterface::GetCurrent()) d->FreeCustomTexture(p_RenderTexture);
    p_RenderTexture = nullptr;
  }
  if (pst_Projector != nullptr) {
    GRO_tdst_Visu_* v = VisualOf(pst_Projector);
    PRO_tdst_TextureProjector_* p = ProjectorOf(pst_Projector);
    if (pst_Owner != nullptr && (pst_Owner->ul_IdentityFlags & OBJ_IdFlag_Generated) != 0 &&
        Hooks().pfn_RemoveObject != nullptr) {
      Hooks().pfn_RemoveObject(pst_Projector);
    } else if (v != nullptr) {
      // Fixed: the projector of a loaded owner stays in its world, but it kept the projector and the
      // material freed here and was drawn with them; it is hidden and gives back their references.
      pst_Projector->ul_StatusAndControlFlags =
          (pst_Projector->ul_StatusAndControlFlags & ~OBJ_StFlag_Visible) | OBJ_CtlFlag_Invisible;
      GRO_Struct_Release(v->pst_Object);
      GRO_Struct_Release(v->pst_Material);
      v->pst_Object = nullptr;
      v->pst_Material = nullptr;
    }
    if (p != nullptr) PRO_TextureProjector_Free(p);
    pst_Projector = nullptr;
  }
  GAO_ModifierShadow_RemoveFromSDWList(this);
  if (pst_Material != nullptr) MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(pst_Material));
  pst_Material = nullptr;
  if (l_TextureIndex != -1) TEX_List_DestroyTexture(l_TextureIndex);
}

uint32_t MDF_Shadow::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32() & 0x7FFFFFFFu;
  ul_ShadowFlags = r.U32();
  ul_TextureKey = r.U32();
  if (version < 4) {
    r.F32();
    r.F32();
    r.U32();
    r.F32();
    ul_Color = r.U32();
    r.F32();
    r.Vec(&st_Offset);
    r.F32();
    r.U32();
    r.U8();
    for (int i = 0; i < 6; ++i) r.F32();
    if (version >= 3) r.F32();
  } else {
    r.U32();
    ul_Color = r.U32();
    r.Vec(&st_Offset);
    f_FarDistance = r.F32();
    f_NearDistance = r.F32();
  }
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  if (l_TextureIndex != -1) TEX_List_DestroyTexture(l_TextureIndex);
  l_TextureIndex = -1;
  if (ul_TextureKey != 0 && ul_TextureKey != 0xFFFFFFFFu) {
    TEX_tdst_Data_* t = TEX_pst_List_FindTexture(ul_TextureKey);
    const int32_t index = t != nullptr ? t->w_Index : TEX_w_List_AddTexture(ul_TextureKey, 1, 0);
    if (index != -1) {
      TEX_List_AddRefTexture(index);
      l_TextureIndex = index;
    }
  }
  return r.Result();
}

void MDF_Shadow::Reinit() {
  f_Fade = 0.0f;
  l_FrameCount = 0;
  f_HeightOffset = 0.0f;
  if (pst_Projector != nullptr && pst_Projector->pst_GlobalMatrix != nullptr)
    MATH_SetIdentityMatrix(pst_Projector->pst_GlobalMatrix);
}

void MDF_Shadow::CreateMaterial() {
  auto* level = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), "SDW_level"));
  if (level == nullptr) return;
  std::memset(static_cast<void*>(level), 0, sizeof(*level));
  level->l_TextureId = -1;
  if (l_TextureIndex != -1) {
    // The level holds a reference of its own, which the material gives back when it is freed.
    level->l_TextureId = l_TextureIndex;
    TEX_List_AddRefTexture(l_TextureIndex);
  } else if (GDInterface* d = GDInterface::GetCurrent()) {
    p_RenderTexture = d->CreateShadowTexture(MDF_Cul_Shadow_TextureSize, MDF_Cul_Shadow_TextureSize);
    // The level's texture word is 32 bits: a texture it cannot name is not used.
    if (p_RenderTexture != nullptr && reinterpret_cast<uintptr_t>(p_RenderTexture) <= 0x7FFFFFFFu) {
      level->l_TextureId = static_cast<int32_t>(reinterpret_cast<uintptr_t>(p_RenderTexture));
      level->ul_AdditionalFlags |= MAT_Cul_AF_CustomTexture;
    }
  }
  level->ul_Flags = ((level->ul_Flags | kLevelOn) & ~kLevelOff & ~(0xFu << 16)) | kLevelBlend;
  level->ul_UVAnimU = level->ul_UVAnimV = 0x3F800000u;
  MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTexture(nullptr);
  if (m == nullptr) {
    if ((level->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture) == 0 && level->l_TextureId != -1)
      TEX_List_DestroyTexture(level->l_TextureId);
    _MEM_Free(level);
    return;
  }
  m->ul_Color = 0xFFFFFFFFu;
  // Host: the projection pass draws a projector's material over a receiver only when the material says
  // so (as the stage's spot does); a shadow falls on whatever receives projections.
  m->ul_Flags |= MAT_Cul_Flag_AcceptOverride;
  m->pst_FirstLevel = level;
  m->st_Id.l_NbRef = 1;
  MAT_Validate_Multitexture(m);
  pst_Material = m;
}

void MDF_Shadow::CreateProjector() {
  const MDF_tdst_ShadowHooks_& h = Hooks();
  if (h.pfnp_CreateObject == nullptr || pst_Owner == nullptr) return;
  if (pst_Material == nullptr) CreateMaterial();
  WOR_tdst_World_* world = pst_Owner->pst_World;
  if (world == nullptr && h.pfnp_WorldOfObject != nullptr) world = h.pfnp_WorldOfObject(pst_Owner);
  OBJ_tdst_GameObject_* o = h.pfnp_CreateObject(kProjectorIdentity);
  if (o == nullptr) return;
  o->ul_StatusAndControlFlags |= kProjectorControl;
  GRO_tdst_Visu_* v = VisualOf(o);
  PRO_tdst_TextureProjector_* p = PRO_TextureProjectorCreate();
  if (v == nullptr || p == nullptr) {
    if (p != nullptr) PRO_TextureProjector_Free(p);
    if (h.pfn_RemoveObject != nullptr) h.pfn_RemoveObject(o);
    return;
  }
  p->st_Id.l_NbRef = 1;
  // A fixed texture is projected as it is; a drawn one has no receivers of its own (searched each frame).
  p->ul_SecondFlag = l_TextureIndex != -1 ? 1u : 0u;
  // The visual takes its references to both when the object joins the world.
  v->pst_Object = &p->st_Id;
  v->pst_Material = reinterpret_cast<GRO_tdst_Struct_*>(pst_Material);
  if (h.pfn_ChangeIdentityFlags != nullptr) h.pfn_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_IdFlag_Hierarchy);
  pst_Projector = o;
  if (world != nullptr && h.pfn_AttachToWorld != nullptr) h.pfn_AttachToWorld(world, o);
}

void MDF_Shadow::Update() {
  OBJ_tdst_GameObject_* owner = pst_Owner;
  if (owner == nullptr || owner->pst_GlobalMatrix == nullptr) return;
  MDF_Modifier* first = MDF_pst_GetFirst(owner);
  if (first != nullptr && (first->ul_Flags & MDF_C_Modifier_Inactive) != 0) return;
  if ((owner->ul_StatusAndControlFlags & OBJ_StFlag_Visible) == 0 &&
      (ul_ShadowFlags & MDF_Cul_Shadow_KeepWhenHidden) == 0) {
    if (pst_Projector != nullptr) pst_Projector->ul_StatusAndControlFlags &= ~OBJ_StFlag_Visible;
    return;
  }
  if (pst_Projector != nullptr) pst_Projector->ul_StatusAndControlFlags |= OBJ_StFlag_Visible;
  if ((owner->ul_StatusAndControlFlags & OBJ_CtlFlag_Process) == 0) return;
  if (pst_Projector == nullptr) {
    CreateProjector();
    if (pst_Projector == nullptr) return;
    pst_Projector->ul_StatusAndControlFlags |= OBJ_StFlag_Visible;
  }
  MATH_tdst_Matrix_* pm = pst_Projector->pst_GlobalMatrix;
  if (pm == nullptr) return;
  const MDF_tdst_ShadowHooks_& h = Hooks();

  ++l_FrameCount;
  OBJ_tdst_GameObject_* bone = FirstBone(owner);
  if (l_FrameCount == 2 && bone != nullptr && owner->pst_BV != nullptr)
    f_HeightOffset = (owner->pst_BV->st_GMin.z + owner->pst_BV->st_GMax.z) * 0.5f + owner->pst_GlobalMatrix->T.z -
                     bone->pst_GlobalMatrix->T.z;

  MATH_tdst_Vector_ pos = owner->pst_GlobalMatrix->T;
  if (h.pfn_ComputeBVCenter != nullptr && owner->pst_BV != nullptr) h.pfn_ComputeBVCenter(owner, &pos);
  if ((ul_ShadowFlags & MDF_Cul_Shadow_FollowFirstBone) != 0 && bone != nullptr) {
    pos = bone->pst_GlobalMatrix->T;
    pos.z += f_HeightOffset;
  }
  pos.z += kProjectorRaise;
  const bool fixed = l_TextureIndex != -1;
  if (!fixed) {
    MATH_AddVector(&pos, &pos, &st_Offset);
  } else {
    pos.z += st_Offset.z;
    pos.x += st_Offset.x + st_Offset.x * st_Offset.z * 0.125f;
    pos.y += st_Offset.y + st_Offset.y * st_Offset.z * 0.125f;
  }
  st_ProjectorPosition = pos;

  GDInterface* d = GDInterface::GetCurrent();
  float distance = 0.0f;
  if (d != nullptr) {
    MATH_tdst_Vector_ to;
    MATH_SubVector(&to, &owner->pst_GlobalMatrix->T, &d->st_Camera.st_Matrix.T);
    distance = MATH_f_NormVector(&to);
  }
  if (distance > f_FarDistance) {
    pst_Projector->ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible;
    return;
  }
  pst_Projector->ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Invisible;
  // Fixed: distances that leave no fading range would divide by zero; the shadow is then simply at full
  // strength within the near distance and faded beyond it.
  const float range = f_FarDistance - f_NearDistance;
  if (distance < f_NearDistance)
    f_Fade = 0.0f;
  else if (range > 0.0f)
    f_Fade = (distance - f_NearDistance) / range;
  else
    f_Fade = 1.0f;

  MATH_tdst_Vector_ sight = kLookAt;
  sight.x -= st_Offset.x;
  sight.y -= st_Offset.y;
  if (!fixed) sight.z -= st_Offset.z;
  const MATH_tdst_Vector_ up = {0.0f, 0.0f, 1.0f};
  MATH_SetIdentityMatrix(pm);
  MATH_MakeRotationMatrix_UsingSight(pm, &sight, &up, true);
  MATH_SetTranslation(pm, &pos);

  if (PRO_tdst_TextureProjector_* p = ProjectorOf(pst_Projector)) {
    const float sightLength = MATH_f_NormVector(&sight);
    if (sightLength > 0.0f) {
      const float extent =
          h.pfnf_BVExtentLength != nullptr && owner->pst_BV != nullptr ? h.pfnf_BVExtentLength(owner->pst_BV) : 1.0f;
      const float angle = 2.0f * std::atan(extent / sightLength) * kRadToDeg;
      p->f_HorizontalAngle = p->f_VerticalAngle = angle;
      p->f_HorizontalTangent = p->f_VerticalTangent = std::tan(angle * kHalfDegToRad);
    }
    MATH_tdst_Vector_ down;
    MATH_SubVector(&down, &pos, &owner->pst_GlobalMatrix->T);
    p->f_Far = MATH_f_NormVector(&down) + kFarMargin;
    p->f_Near = kNearPlane;
    // The volume is kept about the object's position, as every bounding volume is: the frustum's corners
    // through the projector's orientation alone.
    MATH_tdst_Matrix_ orientation = *pm;
    MATH_ClearTranslation(&orientation);
    PRO_TextureProjectorUpdateBV(pst_Projector, &orientation);
  }

  if (fixed) return;
  if ((ul_ShadowFlags & MDF_Cul_Shadow_EveryOtherFrame) != 0) {
    l_RefreshToggle = l_RefreshToggle != 0 ? 0 : 1;
    if (l_RefreshToggle == 0) RefreshShadow();
  } else {
    RefreshShadow();
  }
}

void MDF_Shadow::RefreshShadow() {
  GDInterface* d = GDInterface::GetCurrent();
  PRO_tdst_TextureProjector_* p = ProjectorOf(pst_Projector);
  if (d == nullptr || p == nullptr || p_RenderTexture == nullptr || pst_Owner == nullptr) return;
  CAM_tdst_Camera_& c = d->st_Camera;
  const CAM_tdst_Camera_ saved = c;
  CAM_Engine_Init(&c);
  c.f_NearPlane = p->f_Near;
  c.f_FarPlane = 1000.0f * p->f_Far;
  c.f_FieldOfVision = 3.14159f * p->f_HorizontalAngle / 180.0f;
  c.f_ViewportLeft = saved.f_ViewportLeft;
  c.f_ViewportTop = saved.f_ViewportTop;
  c.f_YoverX = 0.5625f;
  CAM_AssignCameraToDevice(&d->st_ScreenFormat, &c, d->l_Width, d->l_Height);
  if (d->l_Width > 0 && d->l_Height > 0)
    CAM_ResizeViewport(&c, static_cast<float>(MDF_Cul_Shadow_TextureSize) / static_cast<float>(d->l_Width),
                       static_cast<float>(MDF_Cul_Shadow_TextureSize) / static_cast<float>(d->l_Height));
  // Host: the console's camera looked along its matrix's y row, so the projector's matrix went in with
  // that row negated; this display's cameras look along z, and CAM_SetCameraMatrix already turns an
  // object's sight (its -J, straight down for the projector) into the camera's z, so the projector's
  // matrix goes in as it is and the camera looks down onto the owner.
  CAM_SetCameraMatrix(&c, pst_Projector->pst_GlobalMatrix);
  d->SetProjectionMatrix(&c);
  CAM_Inverse(&c);
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &c.st_InverseMatrix);

  SquareTarget(p);
  d->Clear(GDI_Cul_Clear_Colour | GDI_Cul_Clear_Depth | GDI_Cul_Clear_ByDrawing, 0xFFFFFFFFu);
  SDW_gst_ShadowMaterial.ul_ConstantColor = LIGHT_ul_Interpol2Colors(ul_Color, 0xFFFFFFFFu, f_Fade);
  SDW_gst_ShadowMaterial.ul_Color = SDW_gst_ShadowMaterial.ul_ConstantColor;
  void* const savedOverride = d->pst_ProjectionMaterial;
  d->pst_ProjectionMaterial = &SDW_gst_ShadowMaterial;
  MAT_gst_DrawState.pst_ShadowMaterial = reinterpret_cast<MAT_tdst_Material_*>(&SDW_gst_ShadowMaterial);
  MAT_gst_DrawState.b_ShadowRendering = 1;
  b_IsRendering = 1;
  GRO_tdst_Visu_* v = VisualOf(pst_Owner);
  if (v != nullptr && v->pst_Object != nullptr)
    GRO_Render(pst_Owner);
  else if (Animated(pst_Owner) && pst_Owner->pst_Base != nullptr && pst_Owner->pst_Base->pst_Visu != nullptr)
    ANI_Render(pst_Owner);
  b_IsRendering = 0;
  MAT_gst_DrawState.b_ShadowRendering = 0;
  d->pst_ProjectionMaterial = savedOverride;
  GXSetCopyClear(GXColor{0xFF, 0xFF, 0xFF, 0xFF}, 0x00FFFFFF);
  d->CopyToTexture(p_RenderTexture);
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0x00FFFFFF);
  const uint32_t background = d->pst_World != nullptr ? d->pst_World->ul_BackgroundColor : 0;
  d->Clear(GDI_Cul_Clear_Colour | GDI_Cul_Clear_ByDrawing, background);
  c = saved;
}

void GAO_ModifierShadow_Apply_All() {
  for (MDF_Shadow* s = MDF_Shadow::pst_FirstShadowMdf; s != nullptr; s = s->pst_NextShadow) s->Update();
}

void GAO_ModifierShadow_DetectUsedTextures(char* used) {
  if (used == nullptr) return;
  for (MDF_Shadow* s = MDF_Shadow::pst_FirstShadowMdf; s != nullptr; s = s->pst_NextShadow)
    if (s->l_TextureIndex >= 0 && s->l_TextureIndex < TEX_List_GetMaxNbTextures()) used[s->l_TextureIndex] = 1;
}

void GAO_ModifierShadow_RemoveFromSDWList(MDF_Modifier* modifier) {
  for (MDF_Shadow** link = &MDF_Shadow::pst_FirstShadowMdf; *link != nullptr; link = &(*link)->pst_NextShadow)
    if (*link == modifier) {
      *link = (*link)->pst_NextShadow;
      return;
    }
}

void GAO_ModifierShadow_InitModule() {
  GEO_tdst_DrawHooks_ draw = GEO_GetDrawHooks();
  draw.pfnl_ShadowRendering = &ShadowRendering;
  GEO_SetDrawHooks(&draw);
  MAT_gst_DrawState.pst_ShadowMaterial = reinterpret_cast<MAT_tdst_Material_*>(&SDW_gst_ShadowMaterial);
}

void GAO_ModifierShadow_MarkUsedTextures(uint8_t* used) { MarkShadows(used); }
