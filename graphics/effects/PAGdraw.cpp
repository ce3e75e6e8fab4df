// The three particle renderers: screen-facing quads, 3D objects and strips, drawn through the effects'
// shared scratch object and geometry in display frame memory.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "graphics/kit/MATstruct.h"

using namespace pag_detail;

// ---- The renderers -------------------------------------------------------------------------------

namespace {

// Bits 22 to 30 hold the size of the angle in 512 steps per turn and bit 31 its sign; the lower
// bits are ignored here. A field of 128 gives 128 / 81.48733 = 1.571, a quarter turn.
float DecodeAngle(uint32_t w) {
  const float a = static_cast<float>((w >> 22) & 0x1FFu) / 81.48733f;
  return (w & 0x80000000u) != 0 ? -a : a;
}

// Where the slot's particles are referred to: its attached object, its own matrix, the object, none.
const MATH_tdst_Matrix_* ReferenceMatrix(OBJ_tdst_GameObject_* object, const PAG_tdst_Generator_& g) {
  OBJ_tdst_GameObject_* a = Attached(g);
  if (a != nullptr && a->pst_GlobalMatrix != nullptr) return a->pst_GlobalMatrix;
  // A type word of 0 is taken as a slot without a matrix of its own, and the object's matrix is
  // used instead.
  if (g.st_WorldMatrix.lType != 0) return &g.st_WorldMatrix;
  return GlobalOf(object);
}

// The space of the particle positions: the world, the emitter's place, or the emitter's place and turn.
void SpaceMatrix(const MATH_tdst_Matrix_* R, uint32_t options, MATH_tdst_Matrix_* M) {
  if ((options & PAG_Option_EmitterSpace) == 0) {
    MATH_SetIdentityMatrix(M);
    return;
  }
  MATH_CopyMatrix(M, R);
  if ((options & PAG_Option_EmitterRotation) == 0) {
    const MATH_tdst_Vector_ t = R->T;
    // The type word has to agree with the matrix it describes. The axes become the identity, so
    // the rotation and scale bits go and the others stay with the translation.
    const uint32_t type = R->lType & ~(MATH_Ci_Rotation | MATH_Ci_Scale);
    MATH_SetIdentityMatrix(M);
    M->T = t;
    M->lType = type;
  }
}

// Q = Rz(c) x Ry(b) x Rx(a), the left operand applied first.
void Rotations(uint32_t w1, uint32_t w2, uint32_t w3, const MATH_tdst_Matrix_* base, MATH_tdst_Matrix_* out) {
  // Three separate results are needed because each product reads the one before. The base comes
  // last, so the particle turns in the base's own axes: the 3D renderer passes the object's
  // matrix, the quads pass the identity.
  MATH_tdst_Matrix_ rx, ry, rz, t1, t2;
  MATH_MakeRotationMatrix_XAxis(&rx, DecodeAngle(w1), true);
  MATH_MakeRotationMatrix_YAxis(&ry, DecodeAngle(w2), true);
  MATH_MakeRotationMatrix_ZAxis(&rz, DecodeAngle(w3), true);
  MATH_Mul33MatrixMatrix(&t1, &rx, base, true);
  MATH_Mul33MatrixMatrix(&t2, &ry, &t1, true);
  MATH_Mul33MatrixMatrix(out, &rz, &t2, true);
}

// Creates the shared scratch object on first use. The element count is checked because the callers
// go straight to element 0.
bool Scratch() {
  if (GFX_gpst_GO == nullptr) GFX_NeedGeomEx(4, 4, 1, 2, 0);
  return GFX_gpst_GO != nullptr && GFX_gpst_Geo != nullptr && GFX_gpst_Geo->l_NbElements > 0;
}

// The object's ambient colour for quads and strips, and the scratch object takes its material.
uint32_t AmbientAndMaterial(OBJ_tdst_GameObject_* object, const PAG_tdst_Buffers_* b) {
  // Besides returning a colour this hands the particle object's material to the scratch object, so
  // it has to run before DrawScratch. A result of 0 means that there is no ambient light to add.
  GRO_tdst_Visu_* v = VisualOf(object);
  if (GRO_tdst_Visu_* scratch = VisualOf(GFX_gpst_GO))
    scratch->pst_Material = v != nullptr ? v->pst_Material : nullptr;
  if ((b->ul_Options & PAG_Option_AddAmbient) == 0) return 0;
  OBJ_tdst_GameObject_* actor =
      Hooks() != nullptr && Hooks()->pfnp_MainActor != nullptr ? Hooks()->pfnp_MainActor() : nullptr;
  // The main actor's visual holds no particle set in this system: nothing is added.
  if ((b->ul_Options & PAG_Option_ActorLight) != 0 && actor != nullptr) return 0;
  if (v == nullptr || v->pst_AmbientLight == nullptr) return 0;
  uint32_t colour = 0;
  float factor = 1.0f;
  bool noDirectionals = false;
  LIGHT_GetInfoFromAmbientGAO(v->pst_AmbientLight, colour, factor, noDirectionals, 0);
  return colour;
}

// Both steps leave alpha alone: the average light borrows the colour's own top byte before the two
// are mixed half and half, and the ambient colour is added with its top byte cleared.
uint32_t LitColour(uint32_t colour, const PAG_tdst_Buffers_* b, uint32_t ambient) {
  if ((b->ul_Options & PAG_Option_AverageLight) != 0)
    colour =
        LIGHT_ul_Interpol2Colors(colour, (b->ul_LightColor & 0x00FFFFFFu) | (colour & 0xFF000000u), 0.5f);
  if ((b->ul_Options & PAG_Option_AddAmbient) != 0 && ambient != 0)
    LIGHT_AddColor(&colour, ambient & 0x00FFFFFFu);
  return colour;
}

// Draws the scratch object's buffers unlit and with both faces: the draw mask is the word the device
// culls and lights by. Its bit 0x1 turns texturing on here, so it stays: the quads and strips are
// textured through the frame table and the strip distance.
void DrawScratch(GDInterface* d, OBJ_tdst_GameObject_* object, bool onlyBuffers) {
  d->ul_DrawMask = (d->ul_DrawMask & ~(0x20u | 0x100u)) | 0x800u;
  d->ul_ObjectDrawFlags &= ~0x2u;
  OBJ_tdst_GameObject_* current = d->pst_CurrentObject;
  OBJ_tdst_GameObject_* go = GFX_gpst_GO;
  // The vertices were already moved to their final space by the renderer, so the scratch object
  // must not move them again.
  if (go->pst_GlobalMatrix != nullptr) MATH_SetIdentityMatrix(go->pst_GlobalMatrix);
  // The scratch object is shared by the effects, so what is borrowed from the particle object for
  // this draw, here its control flags, is saved first and put back at the end.
  const uint32_t ownFlags = go->ul_StatusAndControlFlags;
  go->ul_StatusAndControlFlags = object->ul_StatusAndControlFlags;
  // The scratch visual draws with the particle visual's glow byte (its bits 0x2 and 0x4 keep quads of a
  // glowing material out of the glow list), and goes back to 0 after the draw.
  GRO_tdst_Visu_* scratch = VisualOf(go);
  const GRO_tdst_Visu_* own = VisualOf(object);
  if (scratch != nullptr) scratch->uc_Glow = own != nullptr ? own->uc_Glow : 0;
  d->pst_CurrentObject = go;
  // The current matrix may still belong to the particle object; the scratch object, at the
  // identity, needs the camera's matrix alone.
  d->SetViewMatrix(d->st_Camera.pst_ObjectToCameraMatrix);
  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  // With onlyBuffers the geometry shows no points during the draw, and the count is put back
  // afterwards for the other users of the scratch geometry. The quads ask for this, the strips do
  // not.
  const int32_t points = geo->l_NbPoints;
  if (onlyBuffers) geo->l_NbPoints = 0;
  d->SetMul2X(1);
  // The renderer is looked up by the geometry's type, so the type is checked against the table's
  // size first.
  if (geo->st_Id.i_Type < GRO_Cul_NbTypes && GRO_gast_Interface[geo->st_Id.i_Type].pfn_Render != nullptr)
    GRO_gast_Interface[geo->st_Id.i_Type].pfn_Render(go);
  d->SetMul2X(0);
  geo->l_NbPoints = points;
  if (scratch != nullptr) scratch->uc_Glow = 0;
  // The buffers live in this frame's memory: the scratch geometry lets go of them after the draw, so
  // that the effects drawn after it through its points do not draw these quads again.
  geo->st_VertexBuffer.Clear();
  if (geo->l_NbElements > 0) geo->dst_Element[0].st_IndexBuffer.Clear();
  go->ul_StatusAndControlFlags = ownFlags;
  d->pst_CurrentObject = current;
}

// Positions, colours and texture coordinates are indexed separately. That lets a quad use one
// colour for its four corners, and lets the quads share one table of frame coordinates.
void SetIndices(GEO_IndexBuffer& ib, uint32_t entry, uint32_t position, uint32_t colour, uint32_t uv) {
  ib.SetPositionIndex(entry, position);
  ib.SetColorIndex(entry, colour);
  ib.SetTexCoord0Index(entry, uv);
}

// Each row tells which of a frame's four texture corners the six triangle entries take. Entries 2
// and 3 are the same vertex, and so are 0 and 5, so those pairs must hold equal values in each
// row.
constexpr uint8_t kMapping[5][6] = {
    {0, 1, 2, 2, 3, 0}, {3, 2, 1, 1, 0, 3}, {1, 0, 3, 3, 2, 1}, {2, 3, 0, 0, 1, 2}, {1, 2, 3, 3, 0, 1}};

}  // namespace

namespace {

// What the quads of one draw share: the sprite sheet (F frames, T entries in the frame table, a second
// quad per particle when frames blend), the view, the vertex and index buffers, the ambient colour.
struct QuadPass {
  PAG_tdst_Struct_* S;
  PAG_tdst_Buffers_* B;
  GEO_VertexBuffer* vb;
  GEO_IndexBuffer* ib;
  const MATH_tdst_Matrix_* view;
  // F counts the frames over all variants and may be 0; T is F but at least 1, so the table has
  // room for one whole frame.
  uint32_t columns, F, T;
  // With blend each particle takes two colours and twelve indices, but still four positions.
  bool blend, mode1;
  uint32_t ambient;
};

// The frame table: four corners per frame, rows counted from the top of the texture.
void WriteFrameTable(GEO_VertexBuffer& vb, uint32_t F, uint32_t T, uint32_t columns, uint32_t frameRows) {
  // Without a sheet the one entry covers the whole texture, in the same corner order as the frames
  // below.
  if (F < 2) {
    const GEO_tdst_UV_ single[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (uint32_t k = 0; k < 4; ++k) vb.SetTexCoord0(k, single[k]);
    return;
  }
  // F is at least 2 here, so neither divisor is 0. On a sheet of 4 columns and 2 rows, frame 5 is
  // column 1 of row 1: u runs from 0.25 to 0.5 and v from 0.5 down to 0.
  const float cw = 1.0f / static_cast<float>(columns), rh = 1.0f / static_cast<float>(frameRows);
  for (uint32_t k = 0; k < T; ++k) {
    const float c = static_cast<float>(k % columns), r = static_cast<float>(k / columns);
    vb.SetTexCoord0(4 * k + 0, {c * cw, 1.0f - r * rh});
    vb.SetTexCoord0(4 * k + 1, {c * cw, 1.0f - (r + 1.0f) * rh});
    vb.SetTexCoord0(4 * k + 2, {(c + 1.0f) * cw, 1.0f - (r + 1.0f) * rh});
    vb.SetTexCoord0(4 * k + 3, {(c + 1.0f) * cw, 1.0f - r * rh});
  }
}

// The two colours of a particle's quads: one colour, or, when frames blend, the colour split between
// the frame and the next by the slow animation's tick count.
void QuadColours(const QuadPass& q, const PAG_tdst_P_& p, uint32_t colour, uint32_t* c1, uint32_t* c2) {
  *c1 = *c2 = colour;
  if (!q.blend) return;
  const uint32_t stepBits = p.uc_AnimStep & 0x7Fu;
  // Bits 16 to 23 of the flags count ticks and the low 7 bits of the step give the ticks per
  // frame: 3 ticks of 12 give 0.25. A step of 0 would divide by zero, so it gives 0 and the
  // current frame keeps the whole colour.
  float gfac =
      stepBits != 0 ? static_cast<float>((p.ul_Flags >> 16) & 0xFFu) / static_cast<float>(stepBits) : 0.0f;
  gfac = std::min(std::fabs(gfac), 1.0f);
  *c1 = COLOR_ul_BlendAlpha(colour, colour & 0x00FFFFFFu, gfac);
  *c2 = COLOR_ul_ComputeComplementAlpha(colour, *c1);
}

// The first entries in the frame table of the particle's frame and of the frame after it.
void QuadFrames(const QuadPass& q, const PAG_tdst_Generator_& g, int32_t i, float time, uint32_t* firstUV,
                uint32_t* nextUV) {
  const PAG_tdst_Struct_* S = q.S;
  const uint32_t options = q.B->ul_Options;
  const PAG_tdst_P_& p = g.pst_P[i];
  uint32_t frame, next;
  if (g.puc_Variants != nullptr) {
    // The curve counts frames from 1, and ToU32 turns anything below the first into 0. The variant
    // then skips whole sheets: on a 4 by 2 sheet, a curve value of 3 with variant 2 gives 2 + 2 *
    // 8 = 18.
    const float f = S->ast_Timebase[7].Evalutate(time, (options & PAG_Option_AnimLoop) != 0 ? 1 : 0);
    frame = ToU32(f - 1.0f) + static_cast<uint32_t>(g.puc_Variants[i]) * q.columns * S->uc_SheetRows;
  } else {
    frame = (p.ul_Flags & PAG_P_FrameMask) >> 8;
  }
  if ((options & PAG_Option_AnimPingPong) != 0) {
    // At either end the direction turns round: going backwards, frame 0 is followed by 1, and
    // going forwards, the last frame is followed by the one before it.
    if ((p.ul_Flags & PAG_P_AnimBackwards) != 0)
      next = frame == 0 ? 1 : frame - 1;
    else
      next = frame + 1 >= q.F ? frame - 1 : frame + 1;
  } else {
    next = frame + 1;
    // Past the last frame a looping animation returns to 0, and one that does not loop blends the
    // last frame with itself.
    if (next >= q.F) next = (options & PAG_Option_AnimLoop) != 0 ? 0 : frame;
  }
  *firstUV = std::min(4 * frame, 4 * (q.T - 1));
  *nextUV = std::min(4 * next, 4 * (q.T - 1));
  // With a single frame the step back in the ping-pong case would wrap below 0, so both entries
  // are set to the start of the table.
  if (q.F <= 1) *firstUV = *nextUV = 0;
}

// The quad's corners. Render mode 1 lays the quad along the particle's speed or its three rotations;
// the others around the particle's pivot along the half axes H1 and H2.
void QuadCorners(const QuadPass& q, const PAG_tdst_Generator_& g, int32_t i, const MATH_tdst_Vector_& A,
                 const MATH_tdst_Vector_& Bx, const MATH_tdst_Matrix_& M, float w, float h,
                 MATH_tdst_Vector_ H1, MATH_tdst_Vector_ H2, MATH_tdst_Vector_ corner[4]) {
  const PAG_tdst_Struct_* S = q.S;
  const PAG_tdst_P_& p = g.pst_P[i];
  if (!q.mode1) {
    // The centre is transformed first and the half axes are added afterwards, so the emitter's
    // turn moves the particle without tilting its quad.
    const MATH_tdst_Vector_ c = Transform(&M, p.st_Pos);
    // The pivot is turned from 0..1 into units of the half axes. A pivot of 0.5 gives 0 and
    // centres the quad; a pivot of 1 gives 1, so the corners lie at -2 and 0 and the quad ends at
    // the particle.
    const float du = 2.0f * (S->f_PivotU - 0.5f), dv = 2.0f * (S->f_PivotV - 0.5f);
    constexpr float u[4] = {-1, -1, 1, 1}, vv[4] = {-1, 1, 1, -1};
    for (int32_t k = 0; k < 4; ++k) corner[k] = Add(c, Add(Mul(H1, u[k] - du), Mul(H2, vv[k] - dv)));
    return;
  }
  if ((S->uc_3DOptions & 0x1) != 0) {
    MATH_tdst_Vector_ D = p.st_Speed;
    // A particle nearly at rest, slower than about 0.003, has no usable direction, so an axis
    // chosen by the set's flags stands in.
    if (MATH_f_SqrNormVector(&D) < 0.00001f)
      D = (q.B->ul_Flags & 0x04000000u) != 0   ? V(1, 0, 0)
          : (q.B->ul_Flags & 0x00080000u) != 0 ? V(0, 1, 0)
                                               : V(0, 0, 1);
    // The cross product of the two axes is the normal of the generator's plane, so side is at
    // right angles to the motion and lies in that plane.
    const MATH_tdst_Vector_ side = Cross(D, Cross(A, Bx));
    H1 = Mul(Unit(D), w);
    H2 = Mul(Unit(side), h);
  } else {
    // The second and third rotations live in an optional array; without it the quad turns about X
    // by the particle's own word.
    const PAG_tdst_P_Object_* rec = g.pst_Objects != nullptr ? &g.pst_Objects[i] : nullptr;
    MATH_tdst_Matrix_ Q;
    Rotations(p.ul_Rotation, rec != nullptr ? rec->ul_Rotation2 : 0, rec != nullptr ? rec->ul_Rotation3 : 0,
              &MATH_gst_IdentityMatrix, &Q);
    H1 = Mul(Q.I, w);
    H2 = Mul(Q.J, h);
  }
  // Here the half axes are added before the transform, so the quad turns with the emitter. The
  // corner order must match the other branch, as the indices and texture corners rely on it.
  corner[0] = Transform(&M, Sub(Sub(p.st_Pos, H1), H2));
  corner[1] = Transform(&M, Add(Sub(p.st_Pos, H1), H2));
  corner[2] = Transform(&M, Add(Add(p.st_Pos, H1), H2));
  corner[3] = Transform(&M, Sub(Add(p.st_Pos, H1), H2));
}

// Particle i of the slot as quad number `running`: its four points, then one or two quads of colour
// and triangles from colour entry `colourEntry` on.
void WriteQuad(const QuadPass& q, const PAG_tdst_Generator_& g, int32_t i, const MATH_tdst_Vector_& A,
               const MATH_tdst_Vector_& Bx, const MATH_tdst_Vector_& Nq, const MATH_tdst_Matrix_& M,
               uint32_t running, uint32_t& colourEntry) {
  const PAG_tdst_Struct_* S = q.S;
  const PAG_tdst_Buffers_* B = q.B;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_Look_ look;
  PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                 g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, 1.0f, true, &look);
  float w = look.f_Width, h = look.f_Height;
  MATH_tdst_Vector_ v = {0, 0, 0};
  // The speed is turned into view space so that x and y mean across and up the screen. It stays 0
  // when neither option needs it.
  if ((B->ul_Options & (PAG_Option_FollowVelocity | PAG_Option_Stretch)) != 0) v = Turn(q.view, p.st_Speed);
  if ((B->ul_Options & PAG_Option_Stretch) != 0) {
    // A factor of 0.5 with a sideways speed of 2 doubles the width. The sign of the speed does not
    // matter.
    w *= 1.0f + S->f_Stretch1 * std::fabs(v.x);
    h *= 1.0f + S->f_Stretch2 * std::fabs(v.y);
  }
  // Width and height are used as half axes, so the quad is twice as wide and high as these values.
  MATH_tdst_Vector_ H1 = Mul(A, w), H2 = Mul(Bx, h);
  // Following the velocity takes precedence over the particle's own rotation.
  if (p.ul_Rotation != 0 || (B->ul_Options & PAG_Option_FollowVelocity) != 0) {
    float angle;
    // The angle is 0 for motion down the view's y axis and a quarter turn for motion along +x. A
    // particle that does not move in the view plane is left unturned.
    if ((B->ul_Options & PAG_Option_FollowVelocity) != 0)
      angle = v.x == 0.0f && v.y == 0.0f ? 0.0f : std::atan2(v.x, -v.y);
    else
      angle = DecodeAngle(p.ul_Rotation);
    MATH_tdst_Matrix_ turn;
    // The turn is about the quad's normal, which keeps both half axes in its plane.
    MATH_MakeRotationMatrix_AxisAngle(&turn, &Nq, angle, nullptr, true);
    H1 = Turn(&turn, H1);
    H2 = Turn(&turn, H2);
  }
  uint32_t c1, c2;
  QuadColours(q, p, LitColour(look.ul_Color, B, q.ambient), &c1, &c2);
  uint32_t firstUV, nextUV;
  QuadFrames(q, g, i, look.f_Time, &firstUV, &nextUV);
  const uint8_t* map =
      (B->ul_Options & PAG_Option_TurnTexture) != 0 ? kMapping[4] : kMapping[(p.ul_Flags >> 4) & 0x3u];
  MATH_tdst_Vector_ corner[4];
  QuadCorners(q, g, i, A, Bx, M, w, h, H1, H2, corner);
  // The base follows the particle and not the quad, so the second quad of a blended particle
  // reuses the same four positions.
  const uint32_t base = 4 * running;
  for (uint32_t k = 0; k < 4; ++k) q.vb->SetPosition(base + k, corner[k]);
  // The colour index doubles as the quad's number in the index buffer: quad 3 fills entries 18 to
  // 23.
  const auto quad = [&](uint32_t colourIndex, uint32_t colourValue, uint32_t uv) {
    q.vb->SetColor(colourIndex, colourValue);
    constexpr uint32_t kPos[6] = {0, 1, 2, 2, 3, 0};
    for (uint32_t k = 0; k < 6; ++k)
      SetIndices(*q.ib, 6 * colourIndex + k, base + kPos[k], colourIndex, uv + map[k]);
  };
  quad(colourEntry++, c1, firstUV);
  if (q.blend) quad(colourEntry++, c2, nextUV);
}

}  // namespace

// Draws the particles of all slots as quads in one go: it counts them, sizes the shared buffers
// from the count, writes the frame table and then one or two quads per particle, and hands the
// result to DrawScratch.
void PAG_Render2DParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr || !Scratch()) return;
  // The buffers are sized from this sum, so it has to count by the same rule as the writing loop
  // below: slots with an id, and their living particles.
  uint32_t N = 0;
  for (int32_t i = 0; i < B->l_NbSlots; ++i)
    if (B->pst_Generators[i].l_Id != 0) N += B->pst_Generators[i].uw_Alive;
  const uint32_t columns = S->uc_SheetColumns;
  uint32_t F = Frames(S), frameRows = S->uc_SheetRows;
  const bool timebase = (B->ul_Options & PAG_Option_Timebase) != 0;
  // The variants are stacked as further blocks of rows in the texture. A 4 by 2 sheet with 3
  // variants gives F = 24 and 6 rows. All the conditions are needed, as curve 7 picks the frame
  // within a block.
  const bool variants = timebase && S->ast_Timebase[7].pst_Keys != nullptr && S->uc_FrameVariants != 0 &&
                        S->uc_SheetColumns != 0 && S->uc_SheetRows != 0;
  if (variants) {
    F *= S->uc_FrameVariants;
    frameRows *= S->uc_FrameVariants;
  }
  const uint32_t T = std::max(1u, F);
  const bool blend = (B->ul_Options & PAG_Option_FrameBlend) != 0 && F > 1;
  const uint32_t quads = blend ? 2 * N : N;
  GEO_VertexBuffer& vb = GFX_gpst_Geo->st_VertexBuffer;
  GEO_tdst_ElementIndexedTriangles_& e0 = GFX_gpst_Geo->dst_Element[0];
  GEO_IndexBuffer& ib = e0.st_IndexBuffer;
  vb.Clear();
  // Four positions per particle, one colour per quad and four texture corners per frame: 10
  // blended particles on 8 frames take 40, 20 and 32.
  vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_FrameMemory, 4 * N, 0, quads, 4 * T, 0);
  vb.Lock();
  ib.Clear();
  // A vertex buffer that could not be made shows a position count other than the one asked for.
  // This exit also takes the case of no particles, and it has to unlock the vertex buffer.
  if (N == 0 || vb.GetNumPosition() != 4 * N ||
      !ib.Create(GEO_IndexBuffer::Usage_FrameMemory, 6 * quads, vb, 0, 0)) {
    vb.Unlock();
    return;
  }
  ib.Lock();
  e0.l_MaterialId = 0;
  const uint32_t ambient = AmbientAndMaterial(object, B);
  WriteFrameTable(vb, F, T, columns, frameRows);
  const MATH_tdst_Matrix_* view = d->st_MatrixStack.pst_CurrentMatrix != nullptr
                                      ? d->st_MatrixStack.pst_CurrentMatrix
                                      : &MATH_gst_IdentityMatrix;
  const QuadPass q{S,      B, &vb, &ib, view, columns, F, T, blend, S->c_RenderMode == PAG_Render_Objects,
                   ambient};
  uint32_t running = 0, colourEntry = 0;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    MATH_tdst_Vector_ a = {0, 0, 0}, bb = {0, 0, 0};
    // The call receives the addresses of these pointers too and may aim them elsewhere, so the
    // axes are read through A and Bx and not from a and bb.
    MATH_tdst_Vector_ *A = &a, *Bx = &bb;
    PAG_GetGeneratorAxis(object, S, &g, &a, &bb, nullptr, nullptr, nullptr, nullptr, &A, &Bx, nullptr);
    const MATH_tdst_Vector_ Nq = Unit(Cross(*A, *Bx));
    if (g.pst_P == nullptr) {
      running += g.uw_Alive;
      colourEntry += blend ? 2u * g.uw_Alive : g.uw_Alive;
      continue;
    }
    MATH_tdst_Matrix_ M;
    // Each slot can refer to another attached object, so the matrix is made once per slot.
    SpaceMatrix(ReferenceMatrix(object, g), B->ul_Options, &M);
    for (int32_t i = 0; i < g.uw_Alive; ++i, ++running)
      WriteQuad(q, g, i, *A, *Bx, Nq, M, running, colourEntry);
  }
  // Both buffers are unlocked before the scratch object is drawn from them.
  vb.Unlock();
  ib.Unlock();
  DrawScratch(d, object, true);
}

// Draws a real object for each particle by writing the particle's place, turn and size into that
// object's global matrix and rendering it. The object is either one shared by the slot or one held
// in each particle's record.
void PAG_Render3DParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr ||
      S->pst_Object3D == nullptr)
    return;
  OBJ_tdst_GameObject_* O = S->pst_Object3D;
  if (O->pst_GlobalMatrix == nullptr) return;
  MATH_tdst_Matrix_ K;
  // The loop overwrites the object's matrix, so each particle starts from this copy and its scale
  // instead of from what the particle before it left there.
  MATH_CopyMatrix(&K, O->pst_GlobalMatrix);
  MATH_tdst_Vector_ scale;
  MATH_GetScale(&scale, &K);
  const bool scroll = (S->uc_3DOptions & 0x2) != 0;
  const int32_t level = S->c_3DTextureLevel;
  bool lastShared = false;
  const MATH_tdst_Matrix_& cam = d->st_Camera.st_Matrix;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0 || g.pst_Objects == nullptr || g.pst_P == nullptr) continue;
    // The first record decides for the whole slot whether the particles bring their own objects.
    const bool perParticle = g.pst_Objects[0].pst_Object != nullptr;
    lastShared = !perParticle;
    const MATH_tdst_Matrix_* R = ReferenceMatrix(object, g);
    MATH_tdst_Matrix_ M;
    SpaceMatrix(R, B->ul_Options, &M);
    for (int32_t i = 0; i < g.uw_Alive; ++i) {
      PAG_tdst_P_& p = g.pst_P[i];
      PAG_tdst_P_Object_& rec = g.pst_Objects[i];
      if (perParticle) {
        O = rec.pst_Object;
        // A particle without an object or matrix is passed over; the others of the slot are still
        // drawn.
        if (O == nullptr || O->pst_GlobalMatrix == nullptr) continue;
        MATH_CopyMatrix(&K, O->pst_GlobalMatrix);
        MATH_GetScale(&scale, &K);
      }
      PAG_tdst_Look_ look;
      PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                     g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, rec.f_DepthScale, false, &look);
      float w = look.f_Width, h = look.f_Height, dd = look.f_Depth;
      // A particle that is tiny in all three directions is skipped. One that is flat in one or two
      // keeps at least 0.0001 there, since a scale of 0 would leave a matrix without an inverse.
      if (w < 0.0001f && h < 0.0001f && dd < 0.0001f) continue;
      w = std::max(w, 0.0001f);
      h = std::max(h, 0.0001f);
      dd = std::max(dd, 0.0001f);
      MATH_tdst_Matrix_* m = O->pst_GlobalMatrix;
      if ((S->uc_3DOptions & 0x1) != 0) {
        const MATH_tdst_Vector_ Fv = Unit(p.st_Speed);
        const MATH_tdst_Vector_ Z = {0, 0, 1};
        // Removes from the vertical the part along the motion, which leaves an up axis at right
        // angles to it.
        MATH_tdst_Vector_ U = Sub(Z, Mul(Fv, Dot(Fv, Z)));
        // The squared length is 1 - Fv.z * Fv.z, so within about 13 degrees of the vertical the up
        // axis is too short to trust and the object's own matrix is taken.
        if (MATH_f_SqrNormVector(&U) > 0.05f) {
          U = Unit(U);
          m->I = Fv;
          m->J = Cross(U, Fv);
          m->K = U;
          m->lType |= MATH_Ci_Rotation;
        } else {
          MATH_CopyMatrix(m, &K);
        }
      } else if (p.ul_Rotation == 0 && rec.ul_Rotation2 == 0 && rec.ul_Rotation3 == 0) {
        MATH_CopyMatrix(m, &K);
      } else {
        MATH_tdst_Matrix_ q;
        Rotations(p.ul_Rotation, rec.ul_Rotation2, rec.ul_Rotation3, &K, &q);
        MATH_Copy33Matrix(m, &q);
        m->lType |= MATH_Ci_Rotation;
      }
      // The place is the particle's, not the object's, and it is still in the particle's space
      // until the product with M below.
      MATH_SetTranslation(m, &p.st_Pos);
      const MATH_tdst_Vector_ sc = {scale.x * w, scale.y * h, scale.z * dd};
      MATH_SetScale(m, &sc);
      // The product goes into a matrix of its own because m is one of its operands.
      MATH_tdst_Matrix_ placed;
      MATH_MulMatrixMatrix(&placed, m, &M);
      MATH_CopyMatrix(m, &placed);
      const MATH_tdst_Matrix_* rot =
          (B->ul_Options & PAG_Option_EmitterRotation) != 0 ? R : &MATH_gst_IdentityMatrix;
      if ((B->ul_Flags & 0x04000000u) != 0 || (B->ul_Flags & 0x00080000u) != 0) {
        MATH_tdst_Matrix_ fixed, out;
        if ((B->ul_Flags & 0x04000000u) != 0)
          MATH_MakeRotationMatrix_YAxis(&fixed, kPi / 2.0f, true);
        else
          MATH_MakeRotationMatrix_XAxis(&fixed, -kPi / 2.0f, true);
        MATH_Mul33MatrixMatrix(&out, &fixed, rot, true);
        // The 3x3 part alone is replaced, so the particle keeps the place worked out above.
        MATH_Copy33Matrix(m, &out);
      } else if ((B->ul_Flags & 0x08000000u) != 0) {
        if ((B->ul_Options & PAG_Option_EmitterRotation) != 0) {
          MATH_CopyMatrix(m, R);
        } else {
          const MATH_tdst_Vector_ t = K.T, ks = {K.Sx, K.Sy, K.Sz};
          const uint32_t type = K.lType & ~MATH_Ci_Rotation;
          MATH_SetIdentityMatrix(&K);
          K.T = t;
          K.Sx = ks.x, K.Sy = ks.y, K.Sz = ks.z;
          K.lType = type;
        }
      } else if ((B->ul_Options & 0x10000000u) != 0) {
        const MATH_tdst_Vector_ t = K.T;
        const uint32_t type = K.lType & ~MATH_Ci_Rotation;
        const float sx = K.Sx, sy = K.Sy, sz = K.Sz;
        MATH_SetIdentityMatrix(&K);
        K.T = t;
        K.Sx = sx, K.Sy = sy, K.Sz = sz;
        K.lType = type;
      } else if ((B->ul_Options & 0x20000000u) != 0) {
        // The object keeps its K axis and turns about it towards the camera. The direction is
        // measured from the slot's reference place, so it does not vary with the particle's own
        // position.
        m->I = Unit(Cross(Sub(R->T, cam.T), m->K));
        m->J = Cross(m->K, m->I);
      } else if ((B->ul_Options & PAG_Option_FaceCamera) != 0) {
        // Taking the camera's axes sets the object parallel to the view plane, wherever on the
        // screen it is.
        m->J = Mul(cam.J, -1.0f);
        m->K = cam.K;
        m->I = Cross(m->J, m->K);
      }
      GRO_tdst_Visu_* ov = VisualOf(O);
      // The particle's object may itself carry a particle set. That set is marked as not drawn,
      // and the mark is lifted just around the render call below.
      PAG_tdst_Buffers_* inner = perParticle ? SetOf(O) : nullptr;
      if (perParticle && ov != nullptr && ov->pst_Material != nullptr &&
          ov->pst_Material->i_Type == GRO_MaterialMultiTexture && S->ast_Timebase[6].pst_Keys != nullptr) {
        auto* mt = reinterpret_cast<MAT_tdst_MultiTexture_*>(ov->pst_Material);
        for (MAT_tdst_MTLevel_* l = mt->pst_FirstLevel; l != nullptr; l = l->pst_NextLevel) {
          // The top byte of the colour is cut to 5 bits and stored in bits 11 to 15 of each
          // texture level: 0x80 becomes 16, stored as 0x8000.
          l->ul_Flags = (l->ul_Flags & ~0xF800u) | (((look.ul_Color >> 24) >> 3) << 11);
          l->ul_ExtendedFlags |= 0x400u;
        }
      }
      // The level indexes the device's offset table, so it is checked first. The offset grows with
      // the particle's age, and a slot without ages stays at 0.
      if (scroll && level >= 0 && level < 10) {
        const float age = g.pf_Ages != nullptr ? g.pf_Ages[i] : 0.0f;
        d->af_TexOffset[level][0] = age * S->f_ScrollU;
        d->af_TexOffset[level][1] = age * S->f_ScrollV;
        d->ul_TexOffsetFlags |= 0x1u;
      }
      d->ul_ParticleTint = look.ul_Color;
      if (inner != nullptr) {
        inner->ul_Options &= ~PAG_Option_NeverDrawn;
        O->uc_InView = 1;
      }
      GRO_Render(O);
      if (perParticle) {
        if (inner != nullptr) {
          inner->ul_Options |= PAG_Option_NeverDrawn;
          O->uc_InView = 0;
        }
        MATH_CopyMatrix(O->pst_GlobalMatrix, &K);
      }
    }
  }
  if (lastShared && O != nullptr && O->pst_GlobalMatrix != nullptr) MATH_CopyMatrix(O->pst_GlobalMatrix, &K);
  // The offsets and the tint are device state that outlives this call, so they are cleared for the
  // objects drawn next.
  if (scroll && level >= 0 && level < 10) {
    d->af_TexOffset[level][0] = d->af_TexOffset[level][1] = 0.0f;
    d->ul_TexOffsetFlags &= ~0x1u;
  }
  d->ul_ParticleTint = 0;
}

// Adds the piece that joins the strip's newest particle to the object. It is called at the second
// particle of the walk, when point is 2, so e is 0: the row that the walk left free at the start.
void AddEmbryonQuad(int16_t i, OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* S, PAG_tdst_Generator_* g,
                    GEO_IndexBuffer& ib, GEO_VertexBuffer& vb, uint32_t& n, int32_t point,
                    MATH_tdst_Vector_& W0, MATH_tdst_Vector_& c, MATH_tdst_Vector_& c0) {
  const int16_t newer = g->pw_StripPrev != nullptr && i >= 0 ? g->pw_StripPrev[i] : PAG_Cw_NoStrip;
  const PAG_tdst_P_* f = newer >= 0 && newer < g->uw_Alive ? &g->pst_P[newer] : nullptr;
  const auto e = static_cast<uint32_t>(point - 2);
  // After a break nothing is joined. Six zero entries make triangles without area, and n still
  // advances so that the next quad lands in its usual place.
  if (f == nullptr || (f->ul_Flags & PAG_P_StripBreak) != 0) {
    for (uint32_t k = 0; k < 6; ++k) SetIndices(ib, n + k, 0, 0, 0);
    n += 6;
    return;
  }
  constexpr uint32_t kPos[6] = {0, 1, 2, 1, 3, 2}, kCol[6] = {0, 0, 1, 0, 1, 1};
  for (uint32_t k = 0; k < 6; ++k) SetIndices(ib, n + k, 2 * e + kPos[k], e + kCol[k], 2 * e + kPos[k]);
  n += 6;
  const MATH_tdst_Vector_ X = Add(GlobalOf(object)->T, V(-S->st_Offset.x, -S->st_Offset.z, -S->st_Offset.y));
  vb.SetPosition(2 * e, Sub(X, W0));
  vb.SetPosition(2 * e + 1, Add(X, W0));
  const MATH_tdst_Vector_ a = Sub(GlobalOf(object)->T, c0), b = Sub(c0, c);
  const float den = MATH_f_NormVector(&b);
  // The texture goes on past the newest particle in proportion to the first segment: a gap of 0.5
  // against a segment of 2 adds 0.25. If the two particles coincide, a whole step is added.
  const float r = den != 0.0f ? MATH_f_NormVector(&a) / den : 1.0f;
  const float Vc = static_cast<float>(g->puw_StripDistance[newer]) + r;
  vb.SetTexCoord0(2 * e, {0.0f, Vc});
  vb.SetTexCoord0(2 * e + 1, {1.0f, Vc});
  // The top byte is 0, so the strip fades out towards the object.
  vb.SetColor(e, 0x00000001u);
}

// Draws each slot as a ribbon. It follows the links from the head, writes a row of two points per
// particle and joins neighbouring rows with two triangles.
void PAG_RenderStripParticles(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* S = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* B = SetOf(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (S == nullptr || B == nullptr || d == nullptr || B->pst_Generators == nullptr || !Scratch()) return;
  const uint32_t ambient = AmbientAndMaterial(object, B);
  const MATH_tdst_Matrix_* view = d->st_MatrixStack.pst_CurrentMatrix != nullptr
                                      ? d->st_MatrixStack.pst_CurrentMatrix
                                      : &MATH_gst_IdentityMatrix;
  GEO_VertexBuffer& vb = GFX_gpst_Geo->st_VertexBuffer;
  GEO_tdst_ElementIndexedTriangles_& e0 = GFX_gpst_Geo->dst_Element[0];
  GEO_IndexBuffer& ib = e0.st_IndexBuffer;
  for (int32_t slot = 0; slot < B->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = B->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    // The join to the object needs the first segment for its texture step, hence at least two
    // particles.
    const bool embryo = S->l_StripB != 0 && g.uw_Alive > 1;
    const uint32_t P = g.uw_Alive + (embryo ? 1u : 0u);
    // One row makes no quad, and with no rows P - 1 below would wrap round.
    if (2 * P < 2 + 1) continue;  // 2P - 2 is 0: nothing to draw
    vb.Clear();
    vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_FrameMemory, 2 * P, 0, P, 2 * P, 0);
    vb.Lock();
    ib.Clear();
    // Five particles with the join make P = 6: 12 positions, 6 colours and 30 index entries.
    const uint32_t entries = 6 * (P - 1);
    if (vb.GetNumPosition() != 2 * P || !ib.Create(GEO_IndexBuffer::Usage_FrameMemory, entries, vb, 0, 0)) {
      vb.Unlock();
      continue;
    }
    ib.Lock();
    e0.l_MaterialId = 0;
    // Without the links or distances there is no strip to follow; both buffers are locked by now
    // and have to be unlocked.
    if (g.pst_P == nullptr || g.pw_StripNext == nullptr || g.pw_StripPrev == nullptr ||
        g.puw_StripDistance == nullptr) {
      vb.Unlock();
      ib.Unlock();
      continue;
    }
    // Entries the walk does not reach stay harmless: all 0.
    for (uint32_t k = 0; k < entries; ++k) SetIndices(ib, k, 0, 0, 0);
    MATH_tdst_Vector_ a = {0, 0, 0}, bb = {0, 0, 0};
    MATH_tdst_Vector_ *A = &a, *Bx = &bb;
    int32_t screen = 0;
    PAG_GetGeneratorAxis(object, S, &g, &a, &bb, nullptr, nullptr, nullptr, nullptr, &A, &Bx, &screen);
    const MATH_tdst_Vector_ Nq = Unit(Cross(*A, *Bx));
    MATH_tdst_Matrix_ M;
    SpaceMatrix(ReferenceMatrix(object, g), B->ul_Options, &M);
    const MATH_tdst_Vector_ camera = d->st_Camera.st_Matrix.T;
    // k is the row, n the next index entry and visited the number of particles passed. With the
    // join, k starts at 1 and leaves row 0 to AddEmbryonQuad.
    uint32_t k = embryo ? 1 : 0, n = 0, visited = 0;
    MATH_tdst_Vector_ W0 = {0, 0, 0}, c0 = {0, 0, 0};
    const auto valid = [&](int16_t j) { return j >= 0 && j < g.uw_Alive; };
    int16_t prevPoint = PAG_Cw_NoStrip;
    // An index outside the living particles ends the walk. The count ends it as well if the links
    // form a ring, which keeps the rows within the buffer.
    for (int16_t i = g.w_StripHead; valid(i) && visited < g.uw_Alive; i = g.pw_StripNext[i], ++visited) {
      PAG_tdst_P_& p = g.pst_P[i];
      PAG_tdst_Look_ look;
      PAG_Appearance(S, B, &p, g.pul_Colors != nullptr ? &g.pul_Colors[4 * i] : nullptr,
                     g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, 1.0f, true, &look);
      float w = look.f_Width;
      if ((B->ul_Options & PAG_Option_Stretch) != 0)
        w *= 1.0f + S->f_Stretch1 * std::fabs(Turn(view, p.st_Speed).x);
      const uint32_t colour = LitColour(look.ul_Color, B, ambient);
      const MATH_tdst_Vector_ c = Transform(&M, p.st_Pos);
      MATH_tdst_Vector_ W;
      // Stored side vectors take precedence; otherwise the side is worked out from the strip's
      // direction and the direction it should face.
      if (g.pst_StripAxes != nullptr) {
        W = Mul(g.pst_StripAxes[i], w);
      } else {
        MATH_tdst_Vector_ T = {0, 0, 0};
        switch (S->l_StripA) {
          case 0:
            T = V(1, 0, 0);
            break;
          case 1:
            T = V(0, 1, 0);
            break;
          case 2:
            T = V(0, 0, 1);
            break;
          case 3: {
            const int16_t newer = g.pw_StripPrev[i], older = g.pw_StripNext[i];
            const bool hasNewer = valid(newer), hasOlder = valid(older);
            if (hasNewer && hasOlder) {
              // Subtracting the unit vectors to both neighbours gives the tangent at a bend, with
              // long and short segments counting alike. On a straight strip along x they are +x
              // and -x, and the result is x. If the strip folds back on itself they cancel, and Dn
              // is used.
              const MATH_tdst_Vector_ Dp = Unit(Sub(Transform(&M, g.pst_P[newer].st_Pos), c));
              const MATH_tdst_Vector_ Dn = Unit(Sub(Transform(&M, g.pst_P[older].st_Pos), c));
              const MATH_tdst_Vector_ diff = Sub(Dp, Dn);
              T = MATH_b_NulVector(&diff) ? Dn : Unit(diff);
            } else if (hasNewer) {
              T = Unit(Sub(Transform(&M, g.pst_P[newer].st_Pos), c));
            } else if (hasOlder) {
              // At the newest end the difference is reversed, so the tangent still points from
              // older to newer and the two edges of the strip do not swap.
              T = Unit(Sub(c, Transform(&M, g.pst_P[older].st_Pos)));
            }
            break;
          }
          default:
            break;  // no defined direction: a zero side vector
        }
        // Facing the screen, each point turns towards the camera from its own place; otherwise the
        // whole strip shares the generator's normal.
        const MATH_tdst_Vector_ D = screen != 0 ? Unit(Sub(camera, c)) : Nq;
        W = Mul(Unit(Cross(T, D)), w);
      }
      if (embryo && visited == 1)
        AddEmbryonQuad(i, object, S, &g, ib, vb, n, static_cast<int32_t>(k), W0,
                       const_cast<MATH_tdst_Vector_&>(c), c0);
      if (visited >= 1) {
        // A segment between two joint particles is a seam: its entries become triangles without
        // area, but they keep their place in the buffer.
        const bool hidden = valid(prevPoint) && (p.ul_Flags & PAG_P_StripJoint) != 0 &&
                            (g.pst_P[prevPoint].ul_Flags & PAG_P_StripJoint) != 0;
        constexpr uint32_t kPos[6] = {0, 1, 2, 1, 3, 2}, kCol[6] = {0, 0, 1, 0, 1, 1};
        for (uint32_t q = 0; q < 6 && n + q < entries; ++q) {
          if (hidden)
            SetIndices(ib, n + q, 0, 0, 0);
          else
            SetIndices(ib, n + q, 2 * (k - 1) + kPos[q], (k - 1) + kCol[q], 2 * (k - 1) + kPos[q]);
        }
        n += 6;
      }
      vb.SetColor(k, colour);
      vb.SetPosition(2 * k, Sub(c, W));
      vb.SetPosition(2 * k + 1, Add(c, W));
      const float Vc = static_cast<float>(g.puw_StripDistance[i]);
      vb.SetTexCoord0(2 * k, {0.0f, Vc});
      vb.SetTexCoord0(2 * k + 1, {1.0f, Vc});
      // The join needs the head's side vector and centre when the walk reaches the second
      // particle.
      if (visited == 0) {
        W0 = W;
        c0 = c;
      }
      prevPoint = i;
      ++k;
    }
    vb.Unlock();
    ib.Unlock();
    // The next slot refills the same scratch buffers, so each strip is drawn before the loop goes
    // on.
    DrawScratch(d, object, false);
    vb.Clear();
    ib.Clear();
  }
}
