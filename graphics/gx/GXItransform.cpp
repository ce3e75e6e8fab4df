/*
 * Turns the engine's matrices, cameras, lights and mesh buffers into GX state, then issues the
 * display lists that draw with it. The view matrix kept in gs_st_Globals is the shared base: light
 * positions and skinning matrices are computed from it, so it has to be set before lights are
 * added or bones prepared. The device struct carries the rest between calls, namely the light
 * slots, the ambient colour, the bone matrices and the texture generation flag. The mesh draws run
 * the same sequence: set the render state, bind the arrays, call the list, then put back the state
 * that later draws rely on.
 */
#include "graphics/gx/GXItransform.h"

#include <cmath>

#include "graphics/display/GDIinstances.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXImaterial.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"

// Height over width per ratio mode, so 0.75 is 4:3 and 0.5625 is 16:9. GXI_SetProjectionMatrix
// looks up modes 1 to 7 only; mode 0 and larger values use the camera's own ratio.
const float GXI_gaf_ScreenRatio[8] = {1.0f, 1.0f, 0.75f, 0.5625f, 0.875f, 0.81f, 0.7f, 0.66667f};

namespace {

// GX units per engine unit. The view matrix applies it, so a length compared with view-space
// distances, such as a light's range, needs the same factor.
constexpr float kWorldToGX = 20.0f;

// Unpacks from the top byte down. An engine colour word keeps red in its low byte, so its alpha
// lands in the r field and its red in a; swap table 2 undoes this in the TEV. Word is the exact
// inverse.
GXColor Stored(uint32_t c) {
  return GXColor{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                 static_cast<uint8_t>(c)};
}
uint32_t Word(GXColor c) {
  return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 | static_cast<uint32_t>(c.b) << 8 | c.a;
}

// Length of one matrix axis. The separate scale field counts only when the matrix is flagged as
// scaled, since it may otherwise hold something else.
float RowScale(const MATH_tdst_Vector_& v, float s, bool scaled) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * (scaled ? s : 1.0f);
}

void BindStream(uint32_t attr, const GXI_tdst_Stream& s) {
  if (s.p_Data == nullptr) GX_GXSetArrayBounded(attr, nullptr, 0, 0);
  else GX_GXSetArrayBounded(attr, s.p_Data, s.uc_Stride, s.ul_Bytes);
}

// No-cull wins over mirroring and may come from either word. Mirroring reverses the winding on
// screen, so the opposite face has to be dropped.
void CullFromMask(uint32_t drawMask, uint32_t objectFlags) {
  if ((drawMask & GXI_Cul_DM_NoCull) != 0 || (objectFlags & GXI_Cul_DM_NoCull) != 0) GX_GXSetCullMode(GX_CULL_NONE);
  else if ((drawMask & GXI_Cul_DM_Mirrored) != 0) GX_GXSetCullMode(GX_CULL_BACK);
  else GX_GXSetCullMode(GX_CULL_FRONT);
}

// The arrays of an element's components; the colours from `colour`.
void BindArrays(const GXI_tdst_MeshBuffers* b, const GXI_tdst_Element* e, const GXI_tdst_Stream& colour) {
  // One index width serves every attribute of the element. The descriptors must match the layout
  // the display list was built with, or GX misreads the whole vertex stream.
  const uint32_t index = e->uc_Index16 != 0 ? GX_INDEX16 : GX_INDEX8;
  GX_GXSetVtxDesc(GX_VA_POS, index);
  BindStream(GX_VA_POS, b->st_Position);
  struct Component {
    uint32_t attr;
    uint8_t slot;
    const GXI_tdst_Stream* stream;
  };
  const Component components[4] = {{GX_VA_NRM, e->uc_NormalSlot, &b->st_Normal},
                                   {GX_VA_CLR0, e->uc_ColourSlot, &colour},
                                   {GX_VA_TEX0, e->uc_UV0Slot, &b->st_UV0},
                                   {GX_VA_TEX1, e->uc_UV1Slot, &b->st_UV1}};
  for (const Component& c : components) {
    // Slot 255 marks a component the element lacks. It must be switched off explicitly, because a
    // descriptor left by the previous draw would make GX expect an index that the list does not
    // contain.
    if (c.slot == 255) {
      GX_GXSetVtxDesc(c.attr, GX_NONE);
      continue;
    }
    GX_GXSetVtxDesc(c.attr, index);
    BindStream(c.attr, *c.stream);
  }
  // A mesh with a second UV buffer feeds it to coordinate 0 in place of the first set. This
  // replaces whatever GXI_SetTexGen chose; AfterDrawing points the coordinate back at TEX0.
  if (b->b_HasUV1Buffer) GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY);
}

void CallElement(const GXI_tdst_Element* e) {
  if (e->p_DisplayList != nullptr && e->ul_Size != 0) GXCallDisplayList(e->p_DisplayList, e->ul_Size);
}

void JustBeforeDrawing(GXInterface* device, GXI_tdst_DrawState* st, const GXI_tdst_MeshBuffers* b) {
  CullFromMask(st->ul_DrawMask, st->ul_GraphicObjectFlags);
  GX_GXSetZMode((st->ul_DrawMask & GXI_Cul_DM_ZTest) != 0 ? GX_TRUE : GX_FALSE, GXI_ZMode_KeepFunc,
                GXI_ZMode_KeepFlag);
  GXI_set_fog((st->ul_DrawMask & GXI_Cul_DM_Fog) != 0);
  // The rasterised colour is an engine colour word: swap table 2 puts it in GX order. Whoever drew last
  // (the interface's renderer resets every stage to the identity tables) may have left another.
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
  // Lighting needs the per-vertex colour path even when the mesh has no colour buffer, so both
  // cases share the branch below.
  const bool lit = device->i_LightingEnabled != 0;
  if (b->b_HasColourBuffer || lit) {
    GXI_prepare_to_draw_material(device, GX_SRC_VTX);
    if (st->ul_ColourMask != 0 && b->pul_Colours != nullptr)
      for (uint32_t i = 0; i < b->ul_ColourCount; ++i) b->pul_Colours[i] ^= st->ul_ColourMask;
  } else {
    // Without vertex colours the single colour travels through the channel registers, which also
    // makes it the device's remembered ambient colour.
    GXI_prepare_to_draw_material(device, GX_SRC_REG);
    GXI_SetAmbientColor(device, st->ul_ConstantColour ^ st->ul_ColourMask);
  }
  // Texturing needs a coordinate source: either UV buffer, or coordinates generated from position
  // or normal. Without one the stage is set up untextured even if texturing is on.
  const bool uv = b->b_HasUV0Buffer || b->b_HasUV1Buffer || device->i_TexGenFromGeometry != 0;
  GXI_set_color_generation_parameters(b->b_HasColourBuffer || lit, device->i_Texturing != 0 && uv);
}

void AfterDrawing(const GXI_tdst_MeshBuffers* b) {
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
  GX_GXSetAlphaUpdate(GX_FALSE);
  if (b->b_HasUV1Buffer) GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

}  // namespace

// The engine stores axes as vectors and GX wants rows, so each vector becomes a column: out[0] is
// I.x, J.x, K.x, T.x. The separate scale fields are not applied here.
void GXI_EngineToGX(const MATH_tdst_Matrix_* m, Mtx out) {
  const MATH_tdst_Vector_* cols[4] = {&m->I, &m->J, &m->K, &m->T};
  for (int c = 0; c < 4; ++c) out[0][c] = cols[c]->x, out[1][c] = cols[c]->y, out[2][c] = cols[c]->z;
}

void GXI_SetViewMatrix(const MATH_tdst_Matrix_* m, uint32_t drawMask, uint32_t objectDrawFlags) {
  if (m == nullptr) return;
  Mtx v;
  GXI_EngineToGX(m, v);
  // The conversion scales to GX units and negates the Y and Z rows. A translation of (1, 2, 3)
  // becomes (20, -40, -60). The axis scales multiply only their own columns, never the
  // translation.
  if ((objectDrawFlags & GXI_Cul_ODF_NoConversion) == 0) {
    const bool scaled = (m->lType & MATH_Ci_Scale) != 0;
    const float k[4] = {kWorldToGX * (scaled ? m->Sx : 1.0f), kWorldToGX * (scaled ? m->Sy : 1.0f),
                        kWorldToGX * (scaled ? m->Sz : 1.0f), kWorldToGX};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) v[r][c] *= (r == 0 ? k[c] : -k[c]);
  }
  GXI_tdst_Globals& g = gs_st_Globals;
  // In push mode the matrix only goes on the stack; the current view and the hardware stay as they
  // were. A full stack reports and drops the matrix.
  if (g.ul_PushViewMatrix != 0) {
    if (g.ul_ViewStackCount >= GXI_Cul_ViewStackSize) {
      OSReport("\nMatrix stack full\n");
      return;
    }
    PSMTXCopy(v, g.ast_ViewStack[g.ul_ViewStackCount++]);
    return;
  }
  // Stored before the sign changes below, which must affect normals only; lights and skinning read
  // this copy.
  PSMTXCopy(v, g.st_ViewMatrix);
  GXLoadPosMtxImm(v, GX_PNMTX0);
  if ((drawMask & GXI_Cul_DM_NormalMatrix) == 0 || (drawMask & GXI_Cul_DM_NoNormalMatrix) != 0) return;
  const bool mirrored = (drawMask & GXI_Cul_DM_Mirrored) != 0, flipYZ = (drawMask & GXI_Cul_DM_FlipYZ) != 0;
  Mtx n;
  if (mirrored || flipYZ) {
    const float sx = mirrored ? -1.0f : 1.0f;
    // The signs are (-1, -1, -1) for mirrored alone, (1, -1, -1) for the YZ flip alone and (-1, 1,
    // 1) for both.
    const float syz = mirrored && flipYZ ? 1.0f : -1.0f;
    Mtx sign;
    PSMTXScale(sign, sx, syz, syz);
    PSMTXConcat(v, sign, v);
  }
  // A matrix that cannot be inverted loads nothing, so the previous normal matrix stays in force.
  if (PSMTXInvXpose(v, n) != 0) GXLoadNrmMtxImm(n, GX_PNMTX0);
}

void GXI_SetProjectionMatrix(GXInterface* device, GXI_tdst_Projection* cam) {
  if (device == nullptr || cam == nullptr) return;
  const int32_t wd = cam->l_DisplayWidth, hd = cam->l_DisplayHeight;
  const bool perspective = cam->ul_Perspective != 0;
  float r = 1.0f;
  if (perspective)
    r = cam->ul_RatioMode >= 1 && cam->ul_RatioMode <= 7 ? GXI_gaf_ScreenRatio[cam->ul_RatioMode] : cam->f_ScreenYoverX;
  // Height over width of the picture in display pixels; orthographic cameras leave the screen
  // ratio out of it.
  const float q = r * cam->f_YoverX * cam->f_PixelYoverX;
  int32_t w, h;
  // Bit 4 fits from the height, otherwise from the width. Bit 1 shrinks the picture to stay inside
  // the display and bit 2 grows it to cover the display. For 640x448 with q = 0.75, the width
  // gives h = 480; with bit 1 that is too tall, so h = 448 and w = 597.
  const uint32_t fit = cam->ul_FitFlags;
  if ((fit & 4) != 0) {
    h = hd, w = static_cast<int32_t>(static_cast<float>(hd) / q);
    if (((fit & 1) != 0 && w > wd) || ((fit & 2) != 0 && w < wd)) w = wd, h = static_cast<int32_t>(static_cast<float>(wd) * q);
  } else {
    w = wd, h = static_cast<int32_t>(static_cast<float>(wd) * q);
    if (((fit & 1) != 0 && h > hd) || ((fit & 2) != 0 && h < hd)) h = hd, w = static_cast<int32_t>(static_cast<float>(hd) / q);
  }
  // A zero width means the viewport was never set. The full-size default is written back into the
  // camera.
  if (cam->f_ViewportWidth == 0.0f) {
    cam->f_ViewportWidth = cam->f_ViewportHeight = 1.0f;
    cam->f_ViewportLeft = cam->f_ViewportTop = 0.0f;
  }
  // The fitted picture is centred: 597 pixels in 640 start at 21.
  cam->l_RealLeft = static_cast<int32_t>(cam->f_ViewportLeft * static_cast<float>(w) + static_cast<float>((wd - w) / 2));
  cam->l_RealTop = static_cast<int32_t>(cam->f_ViewportTop * static_cast<float>(h) + static_cast<float>((hd - h) / 2));
  cam->l_PixelWidth = static_cast<int32_t>(cam->f_ViewportWidth * static_cast<float>(w));
  cam->l_PixelHeight = static_cast<int32_t>(cam->f_ViewportHeight * static_cast<float>(h));

  // A single full-size dimension is enough to take the whole frame buffer without a border.
  const bool full = cam->f_ViewportWidth == 1.0f || cam->f_ViewportHeight == 1.0f;
  if (full) {
    device->ul_FrameWidth = static_cast<uint32_t>(FRAME_BUFFER_WIDTH);
    device->ul_FrameHeight = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
    device->i_Border = 0;
  } else {
    // The border takes 2 pixels from each side, so a size below 4 would wrap the unsigned scissor
    // size.
    device->ul_FrameWidth = static_cast<uint32_t>(cam->l_PixelWidth > 4 ? cam->l_PixelWidth : 4);
    device->ul_FrameHeight = static_cast<uint32_t>(cam->l_PixelHeight > 4 ? cam->l_PixelHeight : 4);
    device->i_Border = 1;
  }
  const float fw = static_cast<float>(device->ul_FrameWidth), fh = static_cast<float>(device->ul_FrameHeight);
  GX_GXSetViewport(0.0f, 0.0f, fw, fh, 0.0f, 1.0f);
  if (device->i_Border != 0) GXSetScissor(2, 2, device->ul_FrameWidth - 4, device->ul_FrameHeight - 4);
  else GXSetScissor(0, 0, device->ul_FrameWidth, device->ul_FrameHeight);

  gs_st_Globals.f_CameraNear = cam->f_Near;
  gs_st_Globals.f_CameraFar = cam->f_Far;
  Mtx44& p = cam->st_Matrix;
  if (perspective) {
    float f = 1.0f / std::tan(cam->f_FieldOfVision * 0.5f);
    PSMTX44Identity(p);
    if ((fit & 4) != 0) {
      f /= 0.5625f;
      p[0][0] = f * r, p[1][1] = f * cam->f_ViewportRatio;
    } else {
      p[1][1] = f / r, p[0][0] = cam->f_ViewportRatio != 0.0f ? f / cam->f_ViewportRatio : f;
    }
    if (!full) p[1][1] = -p[1][1];
    // Depth runs up to 0 at the far plane, the GX convention, and starts near -1: near 1 and far
    // 100 give -0.99 at the near plane. A far value of 0 gives an infinite far plane.
    p[2][2] = cam->f_Far != 0.0f ? -cam->f_Near / cam->f_Far : 0.0f;
    p[2][3] = -cam->f_Near;
    p[3][2] = -1.0f, p[3][3] = 0.0f;
    GXSetProjection(p, GX_PERSPECTIVE);
    return;
  }
  const float s = cam->f_IsoSize * cam->f_IsoFactor, n = cam->f_Near, fa = cam->f_Far;
  if ((fit & 4) != 0) {
    // A zero size selects a unit square, widened around its centre to fit the screen. With a ratio
    // of 0.75, k is 1.333 and x runs from -0.167 to 1.167 while y keeps 0 to 1.
    const float k = cam->f_ScreenYoverX != 0.0f ? 1.0f / cam->f_ScreenYoverX : 1.0f;
    if (cam->f_IsoSize == 0.0f) C_MTXOrtho(p, 1.0f, 0.0f, (1.0f - k) / 2.0f, (1.0f + k) / 2.0f, -n, -fa);
    else C_MTXOrtho(p, s, -s, -s * k, s * k, fa, -fa);
  } else {
    const float k = cam->f_ScreenYoverX;
    if (cam->f_IsoSize == 0.0f) C_MTXOrtho(p, (1.0f + k) / 2.0f, (1.0f - k) / 2.0f, 0.0f, 1.0f, -n, -fa);
    else C_MTXOrtho(p, -s * k, s * k, -s, s, fa, -fa);
  }
  GXSetProjection(p, GX_ORTHOGRAPHIC);
}

void GXI_SetTexGen(GXInterface* device, uint32_t source, const MATH_tdst_Matrix_* m) {
  // A null matrix selects the identity slot, and nothing is loaded into the texture matrix.
  const uint32_t slot = m != nullptr ? GX_TEXMTX0 : GX_IDENTITY;
  switch (source) {
    case 0:
      GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, slot, GX_FALSE, GX_PTIDENTITY);
      device->i_TexGenFromGeometry = 0;
      break;
    case 1:
    case 2:
      GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, source == 1 ? GX_TG_POS : GX_TG_NRM, slot, GX_FALSE,
                        GX_PTIDENTITY);
      // Tells JustBeforeDrawing that the mesh can be textured without any UV buffer.
      device->i_TexGenFromGeometry = 1;
      break;
    default: return;
  }
  if (m == nullptr) return;
  // The third row, taken from the scale fields and w, yields the projective divisor for position
  // and normal sources. The 2x4 load for plain UVs ignores it.
  const Mtx t = {{m->I.x, m->J.x, m->K.x, m->T.x}, {m->I.y, m->J.y, m->K.y, m->T.y}, {m->Sx, m->Sy, m->Sz, m->w}};
  GXLoadTexMtxImm(t, GX_TEXMTX0, source == 0 ? GX_MTX2x4 : GX_MTX3x4);
}

void GXI_BeforeStitching(GXInterface* device, const MATH_tdst_Matrix_* bones, uint32_t count) {
  if (device == nullptr || bones == nullptr) return;
  if (count > 512) count = 512;
  for (uint32_t i = 0; i < count; ++i) {
    Mtx b;
    GXI_EngineToGX(&bones[i], b);
    // Bone first, then view, so one matrix takes a vertex straight to view space. These matrices
    // go stale when the view changes.
    PSMTXConcat(gs_st_Globals.st_ViewMatrix, b, device->ast_SkinPos[i]);
    // A bone that cannot be inverted, such as one scaled to zero, gets an identity normal matrix
    // rather than leftovers.
    if (PSMTXInvXpose(device->ast_SkinPos[i], device->ast_SkinNrm[i]) == 0) PSMTXIdentity(device->ast_SkinNrm[i]);
  }
}

// Returns the slot taken, or -1 when an argument is null or all four slots are in use.
int32_t GXI_SetLight(GXInterface* device, uint32_t type, uint32_t colour, const MATH_tdst_Matrix_* lp,
                     const MATH_tdst_Matrix_* nim, float far) {
  if (device == nullptr || lp == nullptr || device->uc_LightCount >= 4) return -1;
  const int32_t n = device->uc_LightCount++;
  device->ul_LightMask |= 1u << n;
  GXLightObj& light = device->ast_Lights[n];
  float k2 = 0.0f;
  if (type == GXI_Cul_LightOmni && nim != nullptr) {
    const bool scaled = (nim->lType & MATH_Ci_Scale) != 0;
    const float average =
        (RowScale(nim->I, nim->Sx, scaled) + RowScale(nim->J, nim->Sy, scaled) + RowScale(nim->K, nim->Sz, scaled)) *
        0.33333f;
    const float r = far * average * kWorldToGX;
    // With this factor the brightness is 1 / (1 + k2 * d * d), which falls to a fifth at the range
    // r. A range of 10 on an unscaled matrix gives r of about 200 and k2 of about 0.0001. A zero
    // range means no falloff.
    if (r != 0.0f) k2 = 4.0f / (r * r);
  }
  GXInitLightAttn(&light, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, k2);
  uint32_t word = colour | 0xFF000000u;
  // Lifts each of the three colour bytes by 20, capped at 255: 100 becomes 120 and 240 becomes
  // 255. The top byte stays at 255.
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t b = ((word >> shift) & 255) + 20;
    word = (word & ~(255u << shift)) | (b > 255 ? 255u : b) << shift;
  }
  GXInitLightColor(&light, Stored(word));
  Vec p = {lp->T.x, lp->T.y, lp->T.z};
  // GX has only positional lights, so a directional one is placed very far along the J axis, where
  // its rays are practically parallel.
  if (type == GXI_Cul_LightDirect) {
    p.x += lp->J.x * 100000.0f, p.y += lp->J.y * 100000.0f, p.z += lp->J.z * 100000.0f;
  }
  Vec eye;
  PSMTXMultVec(gs_st_Globals.st_ViewMatrix, &p, &eye);
  GXInitLightPos(&light, eye.x, eye.y, eye.z);
  GXLoadLightObjImm(&light, static_cast<GXLightID>(GX_LIGHT0 << n));
  return n;
}

void GXI_SetAmbientColor(GXInterface* device, uint32_t colour) {
  // The word's top byte, its alpha, sits in the r field as in Stored. The other fields are 255 so
  // that the material leaves the light colour unchanged.
  const GXColor material = {static_cast<uint8_t>(colour >> 24), 255, 255, 255};
  GX_GXSetChanAmbColor(GX_COLOR0A0, Stored(colour));
  GX_GXSetChanAmbColor(GX_COLOR1A1, Stored(colour));
  GX_GXSetChanMatColor(GX_COLOR0A0, material);
  GX_GXSetChanMatColor(GX_COLOR1A1, material);
  if (device != nullptr) device->ul_AmbientColor = colour;
}

// Multiplies byte by byte with 255 as one, rounding down: 128 by 128 gives 64.
uint32_t GXI_MulColorByColor(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = ((a >> shift) & 255) * ((b >> shift) & 255) / 255;
    out |= (v > 255 ? 255u : v) << shift;
  }
  return out;
}

void GXI_ModulateLightsAndAmbientWithColor(GXInterface* device, uint32_t colour) {
  if (device == nullptr) return;
  const uint32_t ambient = device->ul_AmbientColor;
  GXI_SetAmbientColor(device, GXI_MulColorByColor(ambient, colour));
  // GXI_SetAmbientColor has just overwritten the remembered ambient. Restoring it, like each
  // light's colour below, leaves the tint in the hardware only, so repeated calls do not compound.
  device->ul_AmbientColor = ambient;
  for (uint32_t n = 0; n < device->uc_LightCount && n < 4; ++n) {
    GXLightObj& light = device->ast_Lights[n];
    GXColor original;
    GXGetLightColor(&light, &original);
    GXInitLightColor(&light, Stored(GXI_MulColorByColor(Word(original), colour)));
    GXLoadLightObjImm(&light, static_cast<GXLightID>(GX_LIGHT0 << n));
    GXInitLightColor(&light, original);
  }
}

uint32_t GXI_ChangeLightColorForCartoon(GXInterface* device, int32_t index, uint32_t colour) {
  if (device == nullptr || index < 0 || index >= 4) return colour;
  GXLightObj& light = device->ast_Lights[index];
  GXColor c;
  GXGetLightColor(&light, &c);
  // The light is blacked out in the device's copy as well as in the hardware; its colour survives
  // only in the returned product. A second call for the same light therefore returns 0.
  GXInitLightColor(&light, GXColor{0, 0, 0, 0});
  GXLoadLightObjImm(&light, static_cast<GXLightID>(GX_LIGHT0 << index));
  return GXI_MulColorByColor(colour, Word(c));
}

void GXI_DrawTriangles(GXInterface* device, GXI_tdst_DrawState* st, const GXI_tdst_MeshBuffers* b,
                       const GXI_tdst_Element* elements, uint32_t count, bool stitched) {
  if (device == nullptr || st == nullptr || b == nullptr || elements == nullptr || count == 0) return;
  if (b->st_Position.p_Data == nullptr) return;
  JustBeforeDrawing(device, st, b);
  // A draw in one colour (a flat material, a shadow's silhouette) takes the constant stream, skinned or not.
  const bool constant = st->ul_UseVertexColors == 0 || st->ul_UseConstantColor != 0;
  // The constant colour request is good for one draw and is consumed here.
  st->ul_UseConstantColor = 0;
  const GXI_tdst_Stream& colour = constant ? b->st_ConstantColour : b->st_Colour;
  // An unstitched draw calls only the first element, whatever the count.
  if (!stitched) {
    BindArrays(b, elements, colour);
    CallElement(elements);
  } else {
    // Bound once from the first element, so all elements of a stitched mesh must share its index
    // width and component slots.
    BindArrays(b, elements, colour);
    GX_GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    for (uint32_t i = 0; i < count; ++i) {
      const GXI_tdst_Element& e = elements[i];
      // GX has ten matrix slots of three rows each, so entry j loads at 3 * j; 0xFFFF ends a
      // shorter list. Entry 0 overwrites the view matrix that GXI_SetViewMatrix loaded in the same
      // slot.
      for (uint32_t j = 0; j < 10 && e.auw_Matrices[j] != 0xFFFF; ++j) {
        // A bone number beyond the table falls back to bone 0.
        const uint32_t bone = e.auw_Matrices[j] < 512 ? e.auw_Matrices[j] : 0;
        GXLoadPosMtxImm(device->ast_SkinPos[bone], GX_PNMTX0 + 3 * j);
        GXLoadNrmMtxImm(device->ast_SkinNrm[bone], GX_PNMTX0 + 3 * j);
      }
      CallElement(&e);
    }
    // Left on, this would make the next rigid draw read a matrix index that its vertices do not
    // have.
    GX_GXSetVtxDesc(GX_VA_PNMTXIDX, GX_NONE);
  }
  AfterDrawing(b);
}

void GXI_DrawInstancedTriangles(GXInterface* device, GXI_tdst_DrawState* st, const GXI_tdst_MeshBuffers* b,
                                const GXI_tdst_Element* e, const void* instances, uint32_t stride,
                                uint32_t count, const GDI_tdst_InstanceLean* lean) {
  // A record is 12 floats, a 4-byte colour and one more byte, hence at least 53 bytes; a larger
  // stride skips the padding.
  if (device == nullptr || st == nullptr || b == nullptr || e == nullptr ||
      b->st_Position.p_Data == nullptr || instances == nullptr || count == 0 || stride < 53 ||
      e->p_DisplayList == nullptr || e->ul_Size == 0)
    return;
  // The copies' colours are vertex colours: the draw is set up as one with a colour buffer.
  GXI_tdst_MeshBuffers coloured = *b;
  coloured.b_HasColourBuffer = true;
  // Null keeps JustBeforeDrawing from applying the colour mask to the mesh's shared array; each
  // copy's colour takes the mask in the loop below.
  coloured.pul_Colours = nullptr;
  JustBeforeDrawing(device, st, &coloured);
  // Lit copies keep their colours: the lights scale each copy's colour, as the material colour.
  if (device->i_LightingEnabled != 0)
    GX_GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, device->ul_LightMask, GX_DF_CLAMP,
                     GX_AF_SPOT);
  st->ul_UseConstantColor = 0;
  BindArrays(&coloured, e, b->st_ConstantColour);
  // If no instance storage is available nothing is drawn, but AfterDrawing still runs.
  if (GXHostInstance* out = GXHostBeginInstances(count)) {
    const auto* p = static_cast<const uint8_t*>(instances);
    for (uint32_t i = 0; i < count; ++i, p += stride) {
      // The reads must follow the record's order: matrix, colour, then the byte that is consumed
      // only when leaning.
      host::ByteReader r(p, stride);
      for (auto& row : out[i].mtx)
        for (float& x : row) x = r.F32(host::Endian::kLittle);
      // 0xAARRGGBB becomes the engine's colour word (red in the low byte), as the colour arrays hold it.
      const uint32_t c = r.U32(host::Endian::kLittle);
      // Swaps red and blue: 0x80112233 becomes 0x80332211 before the mask.
      out[i].color = ((c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16)) ^ st->ul_ColourMask;
      if (lean != nullptr) GDI_LeanInstance(lean, out[i].mtx, r.U8());
    }
    GXHostCallDisplayListInstanced(e->p_DisplayList, e->ul_Size, count);
  }
  AfterDrawing(&coloured);
}

void GXI_FlashDrawTriangles(GXInterface* device, const GXI_tdst_DrawState* st, const GXI_tdst_MeshBuffers* b,
                            const GXI_tdst_Element* e, bool masked, int32_t kind, int32_t subKind,
                            const float transform[4][2]) {
  if (device == nullptr || st == nullptr || b == nullptr || e == nullptr || b->st_Position.p_Data == nullptr) return;
  GX_GXSetCullMode(GX_CULL_NONE);
  GX_GXSetZMode((st->ul_DrawMask & GXI_Cul_DM_ZTest) != 0 ? GX_TRUE : GX_FALSE, GXI_ZMode_KeepFunc,
                GXI_ZMode_KeepFlag);
  GXI_set_fog((st->ul_DrawMask & GXI_Cul_DM_Fog) != 0);
  const bool colours = e->uc_ColourSlot != 255;
  // Lighting is off, so the colour passes through from the vertices, or from the registers when
  // the element has no colours.
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, colours ? GX_SRC_VTX : GX_SRC_REG,
                   colours ? GX_SRC_VTX : GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  const bool hasUV = e->uc_UV0Slot != 255;
  GXI_Flash_Setup_TevStages(masked, hasUV, kind, subKind, transform);
  GXI_tdst_Element flat = *e;
  // Changed on copies so that the caller's mesh stays intact. The display list must hold no normal
  // or second UV indices, since their descriptors are switched off.
  flat.uc_NormalSlot = 255, flat.uc_UV1Slot = 255;
  GXI_tdst_MeshBuffers buffers = *b;
  // Keeps BindArrays from switching coordinate 0 to the second UV set.
  buffers.b_HasUV1Buffer = false;
  BindArrays(&buffers, &flat, b->st_Colour);
  // Coordinate 1 repeats the first UV set, giving the TEV stages two coordinates from one buffer.
  if (hasUV) GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  CallElement(e);
  AfterDrawing(&buffers);
}
