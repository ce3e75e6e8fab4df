/*
 * Draws multi-texture materials level by level and works out each level's texture transform on the
 * way. MAT_DrawIndexedTriangle resolves the material and hands it to MAT_DrawIndexedTriangle_MT,
 * which walks the level chain, sets lighting, colour and blending, has MAT_ComputeUV choose the
 * coordinates, and then draws. MAT_ComputeUV decodes and animates the level's two packed words
 * through MAT_VUDecompress and sends the resulting matrix on through MAT_ComputeTexGen. The steps
 * share MAT_gst_DrawState, which must describe the object before a draw starts, while animation
 * progress is kept in the level itself. Device calls go through a replaceable table of operations.
 */
#include "graphics/kit/MATDraw.h"
#include "platform/host/hook_table.h"

#include <bit>
#include <cmath>

#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATSprite.h"
#include "graphics/kit/MATstruct.h"
#include "platform/gx/gx.h"
#include "graphics/kit/TEXlist.h"

namespace {
// Zero is a meaningful value for three fields, so they get their own "none": level 0 and texture 0
// are real indices, and an alpha of 0 would count as an override.
MAT_tdst_DrawState_ InitialDrawState() {
  MAT_tdst_DrawState_ s = {};
  s.l_CurrentLevel = -1;
  s.l_VisualTexture = -1;
  for (uint16_t& a : s.st_AnimatedMaterial.auw_Alpha) a = 0xFFFF;
  return s;
}
}  // namespace

MAT_tdst_DrawState_ MAT_gst_DrawState = InitialDrawState();

void MAT_ResetDrawState() { MAT_gst_DrawState = InitialDrawState(); }

// Sine at sixteenths of a turn. The cosine is read four entries further on, modulo 16.
const float MAT_SinTable[16] = {0.0f,       0.382683f,  0.707107f,  0.92388f,   1.0f,       0.92388f,
                                0.707107f,  0.382683f,  0.0f,       -0.382683f, -0.707107f, -0.92388f,
                                -1.0f,      -0.92388f,  -0.707107f, -0.382683f};

namespace {

// Both values stand for a whole word at scale 1 and position 0. They need a test of their own
// because their bits, read as packed floats, would give other numbers.
bool DefaultWord(uint32_t w) { return w == 0 || w == 0x08001000u; }
// The scale is the top 15 bits of a float, which leaves 6 mantissa bits; bit 16 belongs to the
// rotation and is masked off. 1.5 (0x3FC00000) survives exactly, while 1.01 (0x3F8147AE) comes
// back as 1.0.
float MaskedScale(uint32_t w) { return std::bit_cast<float>(w & 0xFFFE0000u); }
// Without a time manager the step is 0, so speeds and rotations stand still.
float DT() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}
// Not yet this frame: the level's four-bit stamp differs from the display frame counter's low bits.
bool NotYetThisFrame(const MAT_tdst_MTLevel_* l) {
  // With four bits the stamp repeats after 16 frames: a level last drawn exactly 16 frames ago
  // counts as already advanced and moves on its next frame instead.
  return ((l->ul_ExtendedFlags >> 16) & 0xF) != (MAT_gst_DrawState.ul_FrameCounter & 0xF);
}
// Truncation keeps the sign: 1.25 becomes 0.25 and -1.25 becomes -0.25.
float Fraction(float f) { return f - std::trunc(f); }
// A level of scale 1 and nothing else has its U word reset to 0 when its material is validated; a rotation
// given since sets only its rotation bits there, and the word still means scale 1 (not 0, which would
// stretch one column of the texture over the whole level).
float RotatedScale(uint32_t w) { return DefaultWord(w & ~0x00010001u) ? 1.0f : MaskedScale(w); }

}  // namespace

float MAT_GetScale(uint32_t word) { return DefaultWord(word) ? 1.0f : MaskedScale(word); }

float MAT_GetPos(uint32_t word) { return DefaultWord(word) ? 0.0f : std::bit_cast<float>(word << 16); }

// Replaces the top 15 bits and keeps the low 17, which hold the position and both rotation bits of
// the word.
void MAT_SetScale(uint32_t* word, float f) { *word = (std::bit_cast<uint32_t>(f) & 0xFFFE0000u) | (*word & 0x0001FFFFu); }

// The position is the top 15 bits of a float, moved down to bits 1 to 15: 0.5 (0x3F000000) is
// stored as 0x3F00. Bit 0 and bit 16 are rotation bits and stay, as does the scale.
void MAT_SetPos(uint32_t* word, float f) {
  *word = (*word & 0xFFFF0001u) | ((std::bit_cast<uint32_t>(f) >> 16) & 0xFFFEu);
}

// Speed and position share the same bits. The level's SpeedU and SpeedV flags decide, per axis,
// which of the two the value means.
void MAT_SetSpeed(uint32_t* word, float f) { MAT_SetPos(word, f); }

// Stores an angle in turns as a 4-bit count of sixteenths, spread over bits 16 and 0 of the two
// words.
void MAT_SetRotation(uint32_t* wordU, uint32_t* wordV, float turns) {
  *wordU &= ~0x00010001u;
  *wordV &= ~0x00010001u;
  // Between 32768 and 65536 a float's lowest mantissa bit is worth 1/256, so after this addition
  // the low 8 bits of x are the fraction of the turn. Bits 7 to 4 are then the sixteenths: 0.25
  // sets bit 6 alone, code 4. Negative turns wrap by themselves: -0.25 gives 49151.75 and code 12.
  const float x = turns + MAT_C_f_8Bits;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  *wordU |= ((b >> 7) & 1u) << 16 | ((b >> 6) & 1u);
  *wordV |= ((b >> 5) & 1u) << 16 | ((b >> 4) & 1u);
}

// Puts the bits back in the order MAT_SetRotation took them, U's bit 16 highest and V's bit 0
// lowest, so the result indexes MAT_SinTable directly.
uint32_t MAT_GetRotationCode(uint32_t u, uint32_t v) {
  return ((u >> 16) & 1u) << 3 | (u & 1u) << 2 | ((v >> 16) & 1u) << 1 | (v & 1u);
}

bool MAT_b_LevelNeedsTransform(const MAT_tdst_MTLevel_* l) {
  // 0x3F800000 is scale 1 with position 0 and no rotation bits. The test comes before the flags
  // are looked at, so such a pair means no transform even for a grid level.
  if (l->ul_UVAnimU == 0x3F800000u && l->ul_UVAnimV == 0x3F800000u) return false;
  // One zero word is enough to switch the transform off, except for a grid level, whose scale and
  // offset come from ul_Grid and not from the words.
  if ((l->ul_UVAnimU == 0 || l->ul_UVAnimV == 0) && (l->ul_Flags & MAT_Cul_LF_Grid) == 0) return false;
  return true;
}

void MAT_VUComputeAnimTex(MAT_tdst_MTLevel_* l, MAT_tdst_Decompressed_UVMatrix_* m, MAT_tdst_MTLevel_* s,
                          int32_t advance) {
  // ul_Grid packs columns, rows and the upper half of a float period in seconds. 0x04023D00 is 4
  // columns by 2 rows at 0.03125 s (0x3D000000), so a cell measures 0.25 by 0.5.
  const uint32_t columns = l->ul_Grid >> 24;
  const uint32_t rows = (l->ul_Grid >> 16) & 0xFF;
  const float period = std::bit_cast<float>((l->ul_Grid & 0xFFFFu) << 16);
  m->f_M00 = columns != 0 ? 1.0f / static_cast<float>(columns) : 1.0f;
  m->f_M11 = rows != 0 ? 1.0f / static_cast<float>(rows) : 1.0f;
  m->f_TranslateU = 0.0f;
  m->f_TranslateV = 0.0f;
  const CTimeManager* t = CTimeManager::GetInstance();
  // The clock value is scaled from microseconds to seconds to match the period.
  const float now = t != nullptr ? static_cast<float>(static_cast<double>(t->GetTime_s64()) * 1e-6) : 0.0f;
  // At most one cell is passed per call, however many periods have gone by, because the time mark
  // jumps to now and not to the next multiple of the period.
  if (now - s->f_GridTime > period) {
    s->f_GridTime = now;
    if (s->l_GridStep < -1) s->l_GridStep = 0;
    const uint32_t cells = columns * rows;
    // The unsigned cast makes a step of -1 huge, so it restarts the grid just as a step past the
    // last cell does.
    if (static_cast<uint32_t>(s->l_GridStep) > cells - 1) {
      s->l_GridStep = 0;
      s->f_OffsetU = 0.0f;
      s->f_OffsetV = 0.0f;
    } else {
      ++s->l_GridStep;
    }
    if (advance) {
      if (columns != 0) s->f_OffsetU += 1.0f / static_cast<float>(columns);
      // A finished row moves V down by one row and wraps it into 0 to 1: with 2 rows, V goes from
      // 0 to -0.5 and so to 0.5.
      if (s->f_OffsetU >= 1.0f) {
        s->f_OffsetU -= 1.0f;
        if (rows != 0) s->f_OffsetV -= 1.0f / static_cast<float>(rows);
        if (s->f_OffsetV < 0.0f) s->f_OffsetV += 1.0f;
      }
    }
  }
  // The stepping above runs either way; an object that may not animate keeps offset 0 and so shows
  // the cell at the origin.
  if (MAT_gst_DrawState.b_ObjectMayAdvance) {
    m->f_TranslateU = s->f_OffsetU;
    m->f_TranslateV = s->f_OffsetV;
  }
}

// On entry the translation holds the decoded speed, and on return the offset accumulated in the
// state level. An axis without its speed flag keeps its translation as a fixed position.
void MAT_VUDecompressSpeed(MAT_tdst_MTLevel_* l, MAT_tdst_Decompressed_UVMatrix_* m, MAT_tdst_MTLevel_* s,
                           int32_t advance) {
  const bool fresh = NotYetThisFrame(s);
  const float dt = DT();
  const bool may = MAT_gst_DrawState.b_ObjectMayAdvance != 0;
  if ((l->ul_Flags & MAT_Cul_LF_SpeedU) != 0) {
    // A level drawn several times in one frame moves on the first draw; later draws reuse the
    // stored offset. Folding to the fraction keeps the sum small so that float precision does not
    // fade over time.
    if (fresh) {
      if (may) s->f_OffsetU += m->f_TranslateU * dt;
      if (advance) s->f_OffsetU = Fraction(s->f_OffsetU);
    }
    m->f_TranslateU = s->f_OffsetU;
  }
  if ((l->ul_Flags & MAT_Cul_LF_SpeedV) != 0) {
    if (fresh) {
      if (may) s->f_OffsetV += m->f_TranslateV * dt;
      if (advance) s->f_OffsetV = Fraction(s->f_OffsetV);
    }
    m->f_TranslateV = s->f_OffsetV;
  }
}

// Turns the matrix about the level's centre, by an accumulated angle when the level has a rotation
// speed and by the 4-bit code otherwise.
void MAT_ComputeRotationMatrix(MAT_tdst_MTLevel_* l, MAT_tdst_Decompressed_UVMatrix_* m, MAT_tdst_MTLevel_* s) {
  float sn, cs;
  if ((l->ul_ExtendedFlags & MAT_Cul_EF_RotationSpeed) != 0) {
    const bool fresh = NotYetThisFrame(s);
    // The low 15 bits are the speed: 900 x 0.0017453333 is about 1.5708 radians, a quarter turn,
    // per second.
    if (fresh && MAT_gst_DrawState.b_ObjectMayAdvance)
      s->f_Angle += static_cast<float>(l->ul_ExtendedFlags & 0x7FFF) * DT() * 0.0017453333f;
    if (fresh) {
      // Takes off one full turn at most per frame, which keeps the angle small without a visible
      // jump.
      if (s->f_Angle > 6.2831855f)
        s->f_Angle -= 6.2831855f;
      else if (s->f_Angle < -6.2831855f)
        s->f_Angle += 6.2831855f;
    }
    sn = std::sin(s->f_Angle);
    cs = std::cos(s->f_Angle);
  } else {
    const uint32_t code = MAT_GetRotationCode(l->ul_UVAnimU, l->ul_UVAnimV);
    sn = MAT_SinTable[code];
    cs = MAT_SinTable[(code + 4) & 15];
    // The speed bits are cleared in the level itself. Strip levels keep their duration in the same
    // bits, but MAT_VUDecompress returns before rotation for those.
    l->ul_ExtendedFlags &= ~0x7FFFu;
  }
  // Moves the offset so that, at scale 1, the centre maps onto itself. For a quarter turn about
  // (0.5, 0.5) the offset becomes (0, 1), and the point (0.5, 0.5) gives u = 0.5 and v = -0.5 + 1
  // = 0.5.
  m->f_TranslateU -= sn * l->f_CenterV + cs * l->f_CenterU - l->f_CenterU;
  m->f_TranslateV -= cs * l->f_CenterV - sn * l->f_CenterU - l->f_CenterV;
  // Removes or adds one whole texture, which a repeating texture does not show.
  if (m->f_TranslateU >= 1.0f)
    m->f_TranslateU -= 1.0f;
  else if (m->f_TranslateU < 0.0f)
    m->f_TranslateU += 1.0f;
  if (m->f_TranslateV >= 1.0f)
    m->f_TranslateV -= 1.0f;
  else if (m->f_TranslateV < 0.0f)
    m->f_TranslateV += 1.0f;
  // The old values are copied first because each result needs entries that the assignments below
  // overwrite.
  const float m00 = m->f_M00, m01 = m->f_M01, m10 = m->f_M10, m11 = m->f_M11;
  m->f_M00 = cs * m00 - sn * m10;
  m->f_M01 = cs * m01 - sn * m11;
  m->f_M10 = sn * m00 + cs * m10;
  m->f_M11 = sn * m01 + cs * m11;
}

// Fills the whole matrix, so callers may pass it uninitialised. The level serves as both
// description and animation state, which means that objects sharing a level also share its
// progress.
void MAT_VUDecompress(MAT_tdst_MTLevel_* l, MAT_tdst_Decompressed_UVMatrix_* m, int32_t advance) {
  m->f_M01 = 0.0f;
  m->f_M10 = 0.0f;
  if ((l->ul_Flags & MAT_Cul_LF_Strip) != 0) {
    m->f_M00 = 1.0f;
    m->f_M11 = 1.0f;
    // A strip level stores its frame count divided by 100 as U's position, and the 0.5 makes up
    // for the lost mantissa bits. 8 frames are written as 0.08 and read as 0.0791; 7.91 + 0.5
    // truncates to 8. The count must be at least 1, since it is divided by below.
    const float n = std::trunc(100.0f * MAT_GetPos(l->ul_UVAnimU) + 0.5f);
    // The low 15 bits are the length of the whole strip in tenths of a second: 16 with 8 frames
    // gives 0.2 s per frame.
    const float p = 0.1f * static_cast<float>(l->ul_ExtendedFlags & 0x7FFF) / n;
    // Strips compare the full frame counter in a stamp of their own, because they return before
    // the four-bit stamp at the end is written.
    if (l->ul_StripFrameStamp != MAT_gst_DrawState.ul_FrameCounter) {
      l->ul_StripFrameStamp = MAT_gst_DrawState.ul_FrameCounter;
      const float dt = DT();
      if (dt > p) {
        // A display frame longer than a strip frame skips ahead: 0.5 s at 0.2 s per frame moves 2
        // frames. Running past the end restarts at frame 0 and drops the excess.
        l->f_StripFrame += std::trunc(dt / p);
        if (l->f_StripFrame >= n) l->f_StripFrame = 0.0f;
        l->f_StripTime = 0.0f;
      } else if (l->f_StripTime > p) {
        l->f_StripFrame += 1.0f;
        if (l->f_StripFrame >= n) l->f_StripFrame = 0.0f;
        l->f_StripTime = 0.0f;
      } else {
        l->f_StripTime += dt;
      }
    }
    m->f_TranslateU = l->f_StripFrame / n;
    m->f_TranslateV = 0.0f;
    return;
  }
  m->f_M00 = RotatedScale(l->ul_UVAnimU);
  m->f_M11 = RotatedScale(l->ul_UVAnimV);
  if ((l->ul_Flags & MAT_Cul_LF_Grid) != 0) {
    MAT_VUComputeAnimTex(l, m, l, advance);
  } else {
    // The position is scaled too. On an axis with a speed flag this product is the speed that
    // MAT_VUDecompressSpeed integrates and replaces.
    m->f_TranslateU = m->f_M00 * MAT_GetPos(l->ul_UVAnimU);
    m->f_TranslateV = m->f_M11 * MAT_GetPos(l->ul_UVAnimV);
    if ((l->ul_Flags & (MAT_Cul_LF_SpeedU | MAT_Cul_LF_SpeedV)) != 0) MAT_VUDecompressSpeed(l, m, l, advance);
  }
  if (((l->ul_UVAnimU | l->ul_UVAnimV) & 0x00010001u) != 0 || (l->ul_ExtendedFlags & MAT_Cul_EF_RotationSpeed) != 0)
    MAT_ComputeRotationMatrix(l, m, l);
  const MAT_tdst_AnimatedMaterial_& a = MAT_gst_DrawState.st_AnimatedMaterial;
  const int32_t level = MAT_gst_DrawState.l_CurrentLevel;
  // The offsets are added after the rotation, so they are not turned with the level, and they are
  // not stored in it. The range test guards the ten-entry array, as the level is -1 outside a
  // draw.
  if ((a.ul_Flags & 0x1) != 0 && level >= 0 && level <= 9) {
    m->f_TranslateU += a.af_Offset[level][0];
    m->f_TranslateV += a.af_Offset[level][1];
  }
  // The stamp has to come last: the speed and rotation steps above both compare it to decide
  // whether they may advance, and an earlier write would freeze them.
  l->ul_ExtendedFlags = (l->ul_ExtendedFlags & ~0xF0000u) | (MAT_gst_DrawState.ul_FrameCounter & 0xF) << 16;
}

// ---- Drawing ------------------------------------------------------------------------------------------

namespace {

// kDisplayOps below fills the same struct by position, so its entries must stay in the order of
// the struct's fields.
host::HookTable<MAT_tdst_DeviceOps_> s_Ops("material device operations");

// Without a table of its own the draw talks to the display device it is given.
const MAT_tdst_DeviceOps_ kDisplayOps = {
    [](GDInterface* d, int32_t t, uint32_t f, uint32_t e, uint32_t c) {
      if (d != nullptr) d->SetTextureBlending(static_cast<uint32_t>(t), f, e, static_cast<int32_t>(c));
    },
    [](GDInterface* d, uint32_t source, const MATH_tdst_Matrix_* m) {
      if (d != nullptr) d->SetTexGen(static_cast<GDI_TexGenSource>(source), const_cast<MATH_tdst_Matrix_*>(m));
    },
    [](GDInterface* d) {
      if (d != nullptr) d->DrawTriangles();
    },
    [](GDInterface* d, const void* element, const void* points, const void* uv, uint32_t n) {
      if (d != nullptr)
        d->DrawIndexedTriangles(static_cast<GEO_tdst_ElementIndexedTriangles_*>(const_cast<void*>(element)),
                                static_cast<MATH_tdst_Vector_*>(const_cast<void*>(points)),
                                static_cast<GEO_tdst_UV_*>(const_cast<void*>(uv)), n);
    },
    [](float scale, float offset) { GXSetZScaleOffset(scale, offset); },
    [](GDInterface* d, uint32_t c) {
      if (d != nullptr) d->ModulateLightsAndAmbientWithColor(c);
    },
    [](GDInterface* d) {
      if (d != nullptr) d->RestoreLightColor();
    },
    [](GDInterface* d, int32_t on) {
      if (d != nullptr) d->EnableLighting(on);
    },
    [](GDInterface* d) { return d != nullptr ? d->IsLightingEnable() : 0; },
    [](GDInterface* d) {
      if (d != nullptr) d->ResetLights();
    },
    [](GDInterface* d, uint32_t c) {
      if (d != nullptr) d->SetAmbientColor(c);
    },
    [](GDInterface* d, void* buffer) {
      // With 8 buffers already bound the push is ignored, so the array is not overrun.
      if (d != nullptr && d->ul_BoundVertexBufferCount < 8)
        d->apst_BoundVertexBuffers[d->ul_BoundVertexBufferCount++] = static_cast<GEO_VertexBuffer*>(buffer);
    },
    [](GDInterface* d) {
      if (d != nullptr && d->ul_BoundVertexBufferCount > 0) --d->ul_BoundVertexBufferCount;
    },
    nullptr,
    [](GDInterface* d, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MTLevel_* level) {
      // Reached for levels whose texture carries the sprite-generator flag, which is why p_Data is
      // read as a sprite generator.
      const TEX_tdst_Data_* t = TEX_List_GetTexture(level->l_TextureId);
      if (t == nullptr || geo->pst_SpriteSurface == nullptr) return;
      MAT_RasterizeUV(d, geo->pst_SpriteSurface, level, static_cast<const MAT_tdst_SpriteGen_*>(t->p_Data));
    },
};
// An installed table replaces the display's one as a whole: a null entry in it does nothing and
// does not fall back to kDisplayOps.
const MAT_tdst_DeviceOps_& Ops() { return s_Ops.Get() != nullptr ? *s_Ops.Get() : kDisplayOps; }

void SetBlending(GDInterface* d, int32_t texture, uint32_t flags, uint32_t extended, uint32_t custom) {
  if (Ops().pfn_SetTextureBlending != nullptr) Ops().pfn_SetTextureBlending(d, texture, flags, extended, custom);
}
void ZScaleOffset(float scale, float offset) {
  if (Ops().pfn_SetZScaleOffset != nullptr) Ops().pfn_SetZScaleOffset(scale, offset);
}
void EnableLighting(GDInterface* d, int32_t on) {
  if (Ops().pfn_EnableLighting != nullptr) Ops().pfn_EnableLighting(d, on);
}

void DrawElement(GDInterface* d, const MAT_tdst_DrawGeometry_* geo) {
  // Buffers that hold positions are drawn as bound. Otherwise the coordinates come from
  // p_UVStream, so MAT_ComputeUV has to run before a textured draw.
  if (geo->b_BufferHasPositions) {
    if (Ops().pfn_DrawTriangles != nullptr) Ops().pfn_DrawTriangles(d);
  } else if (Ops().pfn_DrawIndexedTriangles != nullptr) {
    Ops().pfn_DrawIndexedTriangles(d, geo->p_Element, geo->p_Points, MAT_gst_DrawState.p_UVStream, geo->ul_NbPoints);
  }
}

// The lighting kind of the drawn object's visual.
uint32_t VisualKind(const MAT_tdst_DrawState_& s) {
  // 0: no visual, unlit, or a shadow is being rendered; 3: lit without baked colours; 1: baked
  // colours alone; 2: baked colours with a lightmap.
  if (!s.b_HasVisual || s.b_ShadowRendering || (s.ul_VisualFlags & 0x20) == 0) return 0;
  if ((s.ul_VisualFlags & 0x40) == 0) return 3;
  return s.l_VisualTexture == -1 ? 1 : 2;
}

// A chain may end in a null pointer or in one with all bits set; following the latter would read
// an invalid address.
bool EndOfChain(const MAT_tdst_MTLevel_* l) {
  return l == nullptr || reinterpret_cast<uintptr_t>(l) == ~uintptr_t{0};
}

// Row-vector 3x3 product a * b (a applied first) into the 3x3 part of dst.
void Mul33(MATH_tdst_Matrix_* dst, const MATH_tdst_Matrix_& a, const MATH_tdst_Matrix_& b) {
  const MATH_tdst_Vector_* ar[3] = {&a.I, &a.J, &a.K};
  const MATH_tdst_Vector_* br[3] = {&b.I, &b.J, &b.K};
  MATH_tdst_Vector_* dr[3] = {&dst->I, &dst->J, &dst->K};
  // Results are gathered here first because dst may be one of the inputs, as in
  // MAT_ComputeTexGen's Mul33(&g, g, tm).
  MATH_tdst_Vector_ out[3];
  for (int i = 0; i < 3; ++i) {
    const float x = ar[i]->x, y = ar[i]->y, z = ar[i]->z;
    out[i].x = x * br[0]->x + y * br[1]->x + z * br[2]->x;
    out[i].y = x * br[0]->y + y * br[1]->y + z * br[2]->y;
    out[i].z = x * br[0]->z + y * br[1]->z + z * br[2]->z;
  }
  for (int i = 0; i < 3; ++i) *dr[i] = out[i];
}

void Normalise(MATH_tdst_Vector_* v) {
  const float n = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
  // A zero vector is left as it is, which avoids a division by zero.
  if (n == 0.0f) return;
  v->x /= n;
  v->y /= n;
  v->z /= n;
}

}  // namespace

void MAT_SetDeviceOps(const MAT_tdst_DeviceOps_* ops) { s_Ops.Install(ops); }
// Null while no table is installed, even though drawing then uses the display's operations.
const MAT_tdst_DeviceOps_* MAT_GetDeviceOps() { return s_Ops.Get(); }

void MAT_ComputeTexGen(GDInterface* d, uint32_t mode, const MAT_tdst_Decompressed_UVMatrix_* t) {
  const MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  MATH_tdst_Matrix_ g;
  MATH_SetIdentityMatrix(&g);
  MATH_tdst_Matrix_ tm;
  MATH_SetIdentityMatrix(&tm);
  if (t != nullptr) {
    tm.I = {t->f_M00, t->f_M01, 0.0f};
    tm.J = {t->f_M10, t->f_M11, 0.0f};
    tm.K = {0.0f, 0.0f, 0.0f};
    tm.T = {t->f_TranslateU, t->f_TranslateV, 1.0f};
    if (mode == 0 || mode == 1) g = tm;
  }
  uint32_t source = 0;
  auto viewRamp = [&] {
    MATH_tdst_Matrix_ inv;
    MATH_InvertMatrix(&inv, &s.st_ObjectToCamera);
    // p is the bounding vector taken through the inverse of the object-to-camera matrix. The ramp
    // it gives is u = 0 and v = 1 - dot(input, p): for a unit input, 0 along p, 1 at a right angle
    // and 2 opposite to it.
    MATH_tdst_Vector_ p;
    MATH_TransformVertex(&p, &inv, &s.st_BoundingFirst);
    Normalise(&p);
    g.I = {0.0f, -p.x, 0.0f};
    g.J = {0.0f, -p.y, 0.0f};
    g.K = {0.0f, -p.z, 0.0f};
    g.T = {0.0f, 1.0f, 1.0f};
  };
  switch (mode) {
    case 2: {
      const MATH_tdst_Matrix_& c = s.st_ObjectToCamera;
      // Maps the camera-space x and y of a unit vector from -1..1 to texture range with -0.5 * c +
      // 0.5: 1 gives 0, 0 gives 0.5 and -1 gives 1.
      g.I = {-0.5f * c.I.x, -0.5f * c.I.y, 0.0f};
      g.J = {-0.5f * c.J.x, -0.5f * c.J.y, 0.0f};
      g.K = {-0.5f * c.K.x, -0.5f * c.K.y, 0.0f};
      if ((s.ul_RenderFlags & MAT_Cul_RF_MirroredEnvMap) != 0) {
        g.I.x = -g.I.x;
        g.I.y = -g.I.y;
      }
      g.T = {0.5f, 0.5f, 1.0f};
      source = 2;
      break;
    }
    case 3:
      viewRamp();
      source = 2;
      break;
    case 13:
      viewRamp();
      if (!s.b_HasLight) break;
      {
        if (Ops().pfn_ChangeLightColorForCartoon != nullptr) Ops().pfn_ChangeLightColorForCartoon(d);
        MATH_tdst_Vector_ l;
        // For light kind 0 the direction runs from the light to the object's origin; other kinds
        // use the light's negated J axis, wherever the object stands.
        if (s.ul_LightKind == 0)
          l = {s.st_ObjectGlobal.T.x - s.st_LightPosition.x, s.st_ObjectGlobal.T.y - s.st_LightPosition.y,
               s.st_ObjectGlobal.T.z - s.st_LightPosition.z};
        else
          l = {-s.st_LightJ.x, -s.st_LightJ.y, -s.st_LightJ.z};
        Normalise(&l);
        MATH_tdst_Matrix_ copy = g;
        // Fills the U column, which the view ramp left at 0, with the light term; V keeps the
        // ramp.
        copy.I.x = -l.x;
        copy.J.x = -l.y;
        copy.K.x = -l.z;
        // The object's matrix without its translation, applied first.
        MATH_tdst_Matrix_ r = copy;
        Mul33(&r, s.st_ObjectGlobal, copy);
        r.T = copy.T;
        g = r;
        source = 2;
      }
      break;
    case 12:
      g = s.st_TextureProjection;
      source = 1;
      break;
    default:
      break;
  }
  // Modes 0 and 1 have taken the transform already and would get it twice. Here the level's matrix
  // is applied after the generated one, and its offset is added to T, so the mode's own base
  // offset is not scaled or turned.
  if (t != nullptr && mode != 0 && mode != 1) {
    Mul33(&g, g, tm);
    g.T.x += t->f_TranslateU;
    g.T.y += t->f_TranslateV;
  }
  if (Ops().pfn_SetTexGen != nullptr) Ops().pfn_SetTexGen(d, source, &g);
}

void MAT_ComputeUV(GDInterface* d, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MTLevel_* l) {
  MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  const uint32_t mode = MAT_GetUVSource(l->ul_Flags);
  s.ul_PerDrawFlags &= ~0x10u;
  MAT_tdst_Decompressed_UVMatrix_ t;
  bool transform = MAT_b_LevelNeedsTransform(l);
  // Levels that need no transform are not decoded, so the animated-material offsets added in
  // MAT_VUDecompress reach only the levels that do.
  if (transform) MAT_VUDecompress(l, &t, 1);
  // The display's offsets for this level (a 3D particle's texture scrolling with its age).
  const int32_t level = s.l_CurrentLevel;
  if (d != nullptr && (d->ul_TexOffsetFlags & 0x1u) != 0 && level >= 0 && level < 10 &&
      (d->af_TexOffset[level][0] != 0.0f || d->af_TexOffset[level][1] != 0.0f)) {
    // t is still uninitialised when the level had no transform, so it starts as the identity
    // before the offsets are added.
    if (!transform) t = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    transform = true;
    t.f_TranslateU += d->af_TexOffset[level][0];
    t.f_TranslateV += d->af_TexOffset[level][1];
  }
  MAT_ComputeTexGen(d, mode, transform ? &t : nullptr);
  if (mode == 1) {
    s.p_UVStream = geo->p_UV1;
    s.b_SecondUVSet = 1;
  } else {
    s.ul_PerDrawFlags &= ~0x2u;
    s.p_UVStream = geo->p_UV0;
    s.b_SecondUVSet = 0;
  }
}

void MAT_DrawLightmap(GDInterface* d) {
  MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  // The extra pass needs a visual with a lightmap and a vertex buffer holding second coordinates.
  // It draws from the bound buffers, never through the indexed path.
  if (!s.b_HasVisual || s.l_VisualTexture == -1 || !s.b_LightmapCoordinates) return;
  SetBlending(d, s.l_VisualTexture, 0x80007, 0, 0);
  s.ul_ConstantColor = 0x00FFFFFF;
  s.b_SecondUVSet = 1;
  if (Ops().pfn_SetTexGen != nullptr) Ops().pfn_SetTexGen(d, 0, nullptr);
  EnableLighting(d, 0);
  s.b_VertexColors = 0;
  if (Ops().pfn_DrawTriangles != nullptr) Ops().pfn_DrawTriangles(d);
}

void MAT_DrawIndexedTriangle_MT(GDInterface* d, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_MultiTexture_* element) {
  MAT_tdst_DrawState_& s = MAT_gst_DrawState;
  MAT_tdst_MultiTexture_* mat = element;
  if (s.pst_OverrideMaterial != nullptr) {
    // An override other than the shadow material applies only to elements whose material accepts
    // it. A refused override, or one that is not multi-texture, skips the element altogether
    // instead of drawing it with its own material.
    if (s.pst_OverrideMaterial != s.pst_ShadowMaterial && (element->ul_Flags & MAT_Cul_Flag_AcceptOverride) == 0) return;
    if (s.pst_OverrideMaterial->st_Id.i_Type != GRO_MaterialMultiTexture) return;
    mat = reinterpret_cast<MAT_tdst_MultiTexture_*>(s.pst_OverrideMaterial);
  }
  s.pst_CurrentMaterial = reinterpret_cast<MAT_tdst_Material_*>(mat);
  bool lightmap = false;
  if (EndOfChain(mat->pst_FirstLevel) || (s.ul_RenderFlags & MAT_Cul_RF_Texturing) == 0) {
    s.p_ColorStream = s.p_OwnColorBuffer;
    // The untextured draw reports the element's own material as current, even under an override.
    s.pst_CurrentMaterial = reinterpret_cast<MAT_tdst_Material_*>(element);
    SetBlending(d, -1, 7, 0, 0);
    DrawElement(d, geo);
  } else {
    const uint32_t kind = VisualKind(s);
    const int32_t savedLighting = Ops().pfn_IsLightingEnable != nullptr ? Ops().pfn_IsLightingEnable(d) : 0;
    // The loop increments before it tests for disabled levels, so the index is the level's place
    // in the chain and matches the per-level arrays of offsets and alphas.
    s.l_CurrentLevel = -1;
    for (MAT_tdst_MTLevel_* l = mat->pst_FirstLevel; !EndOfChain(l); l = l->pst_NextLevel) {
      ++s.l_CurrentLevel;
      if ((l->ul_Flags & MAT_Cul_LF_Disabled) != 0) continue;
      // Marking the visual comes before the glow-pass test, so an ordinary pass sets the bit too.
      if (s.b_ObjectHasBase && s.puc_VisualGlow != nullptr &&
          MAT_HasAlphaGlowMap(reinterpret_cast<MAT_tdst_Material_*>(element)))
        *s.puc_VisualGlow |= 0x8;
      if (s.b_GlowPass && (l->ul_ExtendedFlags & MAT_Cul_EF_AlphaGlow) == 0) continue;

      const bool custom = (l->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture) != 0;
      const TEX_tdst_Data_* tex = custom ? nullptr : TEX_List_GetTexture(l->l_TextureId);
      const bool sprite = l->l_TextureId != -1 && tex != nullptr && (tex->uw_Flags & TEX_Cuw_DF_SpriteGen) != 0;
      // Cleared for each level so that streams chosen by the previous one do not carry over.
      s.ul_ColorXor = 0;
      s.p_UVStream = nullptr;
      s.p_ColorStream = nullptr;
      if ((s.ul_RenderFlags & MAT_Cul_RF_CurrentColorAsConstant) != 0 && (s.ul_RenderFlags & MAT_Cul_RF_0x40) == 0)
        s.ul_ConstantColor = s.ul_CurrentColor;
      uint32_t mode = MAT_GetLighting(l->ul_Flags);
      // A lightmapped visual draws its default-lit levels in plain white; the light is added
      // afterwards by MAT_DrawLightmap.
      if (kind == 2 && mode == 0) mode = 4;
      s.b_ConstantColor = 0;
      bool restoreLights = false, pop = false, restoreLighting = false;
      auto modulate = [&](uint32_t colour) {
        // Kind 1 takes its colours from the visual's own buffer, so the lights are left alone and
        // need no restoring.
        if (kind == 1) return;
        if (Ops().pfn_ModulateLightsAndAmbientWithColor != nullptr) Ops().pfn_ModulateLightsAndAmbientWithColor(d, colour);
        restoreLights = true;
      };
      switch (mode) {
        case 0:
          // A colour whose top byte is 0 leaves the lights unmodulated.
          if (mat->ul_Color != 0 && (mat->ul_Color >> 24) != 0 && mat->ul_Color != 0x2B959595u) modulate(mat->ul_Color);
          if (kind == 1) {
            s.p_ColorStream = s.p_OwnColorBuffer;
            // The per-instance colours are bound for this level alone; pop undoes it after the
            // draw, before the next level starts.
            if (Ops().pfn_PushVertexBuffer != nullptr) Ops().pfn_PushVertexBuffer(d, s.p_VisualVertexBuffer);
            pop = true;
            s.b_VertexColors = 1;
          } else {
            s.ul_ConstantColor = 0x00FFFFFF;
            s.b_VertexColors = 0;
          }
          break;
        case 1:
          if (Ops().pfn_SetAmbientColor != nullptr) Ops().pfn_SetAmbientColor(d, s.ul_AmbientColor);
          EnableLighting(d, 1);
          if (Ops().pfn_ResetLights != nullptr) Ops().pfn_ResetLights(d);
          s.b_VertexColors = 1;
          restoreLighting = true;
          break;
        case 2:
          s.ul_ConstantColor = mat->ul_ConstantColor & 0x00FFFFFFu;
          s.b_VertexColors = 0;
          s.b_ConstantColor = 1;
          if (mat->ul_ConstantColor != 0x66E5E5E5u) modulate(mat->ul_ConstantColor);
          break;
        case 3:
          s.p_ColorStream = s.p_CurrentColorArray;
          s.b_VertexColors = 1;
          break;
        case 4:
          s.ul_ConstantColor = 0x00FFFFFF;
          s.b_VertexColors = 0;
          if (kind == 3) {
            EnableLighting(d, 0);
            restoreLighting = true;
          }
          break;
        default:
          break;
      }
      // A 3D particle's colour: the object is lit by it alone, as its ambient colour.
      if (d != nullptr && d->ul_ParticleTint != 0) {
        // Placed after the switch so that it replaces the ambient colour and lighting the mode has
        // just chosen.
        if (Ops().pfn_SetAmbientColor != nullptr) Ops().pfn_SetAmbientColor(d, d->ul_ParticleTint);
        EnableLighting(d, 1);
        if (Ops().pfn_ResetLights != nullptr) Ops().pfn_ResetLights(d);
        restoreLighting = true;
      }
      if ((l->ul_Flags & MAT_Cul_LF_LocalAlpha) != 0) {
        const MAT_tdst_AnimatedMaterial_& a = s.st_AnimatedMaterial;
        const int32_t i = s.l_CurrentLevel;
        // The modifier's alpha wins if it is set for this level; otherwise the alpha is bits 8 to
        // 15 of the additional flags.
        if ((a.ul_Flags & 0x2) != 0 && i >= 0 && i <= 9 && a.auw_Alpha[i] != 0xFFFF)
          s.uc_LocalAlpha = static_cast<uint8_t>(a.auw_Alpha[i]);
        else
          s.uc_LocalAlpha = static_cast<uint8_t>(l->ul_AdditionalFlags >> 8);
      } else if (mode != 1) {
        // The constants set above have a top byte of 0, so levels without a local alpha are made
        // opaque here.
        s.ul_ConstantColor |= 0xFF000000u;
      }
      // One opaque base level without alpha test is enough to request the lightmap, which is drawn
      // once, after the whole chain.
      if (kind == 2 && (l->ul_Flags & MAT_Cul_LF_AlphaTest) == 0 && MAT_GetBlending(l->ul_Flags) == 0) lightmap = true;
      uint32_t flags = l->ul_Flags;
      if ((mat->ul_Flags & MAT_Cul_Flag_DepthBias) != 0) {
        flags |= MAT_Cul_LF_NoZWrite;
        ZScaleOffset(1.0f, -1e-5f);
      } else {
        // The depth offset is device state that outlasts a draw, so it is reset for unbiased
        // materials too.
        ZScaleOffset(1.0f, 0.0f);
      }
      // Two-pass levels first draw without colour, with the alpha test as set, and then draw
      // colour without depth writes or alpha test. The second draw reuses the coordinates, so the
      // animation is not decoded again.
      if ((l->ul_Flags & MAT_Cul_LF_TwoPasses) != 0) flags |= MAT_Cul_LF_NoColorWrite;
      const uint32_t customBit = l->ul_AdditionalFlags & MAT_Cul_AF_CustomTexture;
      SetBlending(d, l->l_TextureId, flags, l->ul_ExtendedFlags, customBit);
      MAT_ComputeUV(d, geo, l);
      if (sprite) {
        if (Ops().pfn_RasterizeUV != nullptr) Ops().pfn_RasterizeUV(d, geo, l);
      } else {
        DrawElement(d, geo);
        if ((l->ul_Flags & MAT_Cul_LF_TwoPasses) != 0) {
          SetBlending(d, l->l_TextureId, (flags | MAT_Cul_LF_NoZWrite) & ~(MAT_Cul_LF_NoColorWrite | MAT_Cul_LF_AlphaTest),
                      l->ul_ExtendedFlags, customBit);
          DrawElement(d, geo);
        }
      }
      // Undoes what this level changed before the next one reads or sets the same device state.
      if (pop && Ops().pfn_PopVertexBuffer != nullptr) Ops().pfn_PopVertexBuffer(d);
      if (restoreLighting) EnableLighting(d, savedLighting);
      if (restoreLights && Ops().pfn_RestoreLightColor != nullptr) Ops().pfn_RestoreLightColor(d);
    }
  }
  s.l_CurrentLevel = 0;
  // Runs after the loop, once the levels have put lighting and buffers back.
  if (lightmap) MAT_DrawLightmap(d);
  s.ul_PerDrawFlags &= ~0x12u;
  s.p_UVStream = nullptr;
  SetBlending(d, -1, 7, 0, 0);
}

void MAT_DrawIndexedTriangle(GDInterface* d, const MAT_tdst_DrawGeometry_* geo, MAT_tdst_Material_* material) {
  if ((MAT_gst_DrawState.ul_RenderFlags & MAT_Cul_RF_NoMaterial) != 0) return;
  MAT_tdst_Material_* m = material;
  // The sub-material is picked by the element's index. A null result, like a null material, falls
  // back to the default one.
  if (m != nullptr && m->st_Id.i_Type == GRO_MaterialMulti)
    m = MAT_pst_GetSubMaterial(reinterpret_cast<MAT_tdst_Multi_*>(m), geo->l_MaterialIndex);
  if (m == nullptr) m = reinterpret_cast<MAT_tdst_Material_*>(&MAT_gst_DefaultSingleMaterial);
  // Only multi-texture materials are drawn here; for other types just the two resets below take
  // effect.
  if (m->st_Id.i_Type == GRO_MaterialMultiTexture)
    MAT_DrawIndexedTriangle_MT(d, geo, reinterpret_cast<MAT_tdst_MultiTexture_*>(m));
  ZScaleOffset(1.0f, 0.0f);
  MAT_gst_DrawState.ul_ColorXor = 0;
}
