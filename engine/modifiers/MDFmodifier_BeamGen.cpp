// The beam generator: its payload, the generation points of each type with their noise variations, the
// mesh of beams and flares, and the per-frame draw queue that the world render empties.
#include "engine/modifiers/MDFmodifier_BeamGen.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"

// Filled by GAO_ModifierBeamGen_AddToDrawList and emptied by GAO_ModifierBeamGen_DrawAllBeams. The
// entries point at live generators, so one that is destroyed in between has to be taken out.
MDF_tdst_BeamGenDraw_ MDF_g_BeamGenDrawTable[MDF_Cul_BeamGen_MaxDraw];
uint32_t MDF_g_NbBeamGensToDraw = 0;
// The time that feeds the timed noise; it advances once per GAO_ModifierBeamGen_DrawAllBeams.
float MDF_gf_BeamGenTime = 0.0f;
// The display's frame number at the last Unapply of a shared generator that got past its length
// test. While it equals the current frame, the noise tables below count as filled.
uint32_t g_iHardCodedBeamGenFrameCount = 0xFFFFFFFFu;

// The noise of the first shared-variation generator of a frame, reused by the others (indexed modulo 64).
float gHardCodedWidthVariation[64];
float gHardCodedIntensityVariationColor[64];
// These two hold the noise of a beam's end point; gHardCodedDX and gHardCodedDY hold that of its
// start point.
float gHardCodedDestX[64];
float gHardCodedDestY[64];
float gHardCodedLengthVar[64];
float gHardCodedDX[64];
float gHardCodedDY[64];

namespace {

constexpr uint32_t kDisplayBeamFlags = 0x800 | 0x8 | 0x40;
constexpr uint32_t kDisplayKeepFlag = 0x4000;
constexpr uint32_t kRenderStateFlag = 0x2;

float Noise2(float x, float y) {
  const float p[2] = {x, y};
  return g_PerlinNoiseMaker.noise2(p);
}

MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
MATH_tdst_Vector_ AddScaled(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b, float f) {
  return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f};
}
MATH_tdst_Vector_ Cross(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The unit vector, or the zero vector for one too short to have a direction.
MATH_tdst_Vector_ Unit(const MATH_tdst_Vector_& a) {
  const float n = std::sqrt(Dot(a, a));
  // Written as a negated comparison so that a NaN length gives the zero vector too.
  if (!(n > 1e-20f)) return {0, 0, 0};
  return {a.x / n, a.y / n, a.z / n};
}
// NaN fails the first comparison and comes out as 0.
float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// Grey from the second-lowest byte of a colour, with the given alpha.
uint32_t Grey(uint32_t colour, uint32_t alpha) {
  // For example 0xAA336699 with an alpha of 0x80 gives g = 0x66 and the result 0x80666666.
  const uint32_t g = (colour >> 8) & 0xFFu;
  return (alpha << 24) | (g << 16) | (g << 8) | g;
}

// True for a shared generator once another one has finished its Unapply in the same frame. The
// first of a frame gets false throughout, so it computes and records the noise; the frame number
// is stored only at the end of its Unapply, which keeps it from reading its own half-filled
// tables.
bool Reusing(const MDF_BeamGen* gen) {
  const GDInterface* d = GDInterface::GetCurrent();
  return (gen->ul_BeamFlags & MDF_Cul_BeamGen_Shared) != 0 && d != nullptr &&
         g_iHardCodedBeamGenFrameCount == d->ul_FrameCount;
}

// Only shared generators write the tables. The index wraps, so with more than 64 points, point 64
// writes over the entry of point 0.
void Record(const MDF_BeamGen* gen, float* table, uint32_t k, float value) {
  if ((gen->ul_BeamFlags & MDF_Cul_BeamGen_Shared) != 0) table[k & 63u] = value;
}

// The start or end offset of a grid, scatter or disc point.
void Offset(const MDF_BeamGen* gen, bool reuse, uint32_t k, int32_t param, uint32_t timed, float* tx,
            float* ty, float t, float* u, float* v) {
  // Parameters come in pairs, the amplitude at param and the frequency right after it. A zero
  // amplitude leaves the point where it is.
  const float amplitude = gen->af_Params[param];
  if (amplitude == 0.0f) return;
  // The tables hold raw noise, not finished offsets, so a reusing generator still applies its own
  // amplitude, while the frequency is that of the generator that recorded.
  if (reuse) {
    *u += amplitude * tx[k];
    *v += amplitude * ty[k];
    return;
  }
  const float frequency = gen->af_Params[param + 1];
  // Taken before u and v move, so that both samples come from the unshifted point.
  float x = *u * frequency, y = *v * frequency;
  if ((gen->ul_BeamFlags & timed) != 0) {
    x *= t;
    y *= t;
  }
  const float na = Noise2(x, y);
  *u += na * amplitude;
  const float nb = Noise2(x, x);
  *v += nb * amplitude;
  Record(gen, tx, k, na);
  Record(gen, ty, k, nb);
}

// A point in patch coordinates: u and v place the start on the first patch, eu and ev the end on
// the second. Row and column serve only to find the entry in the noise tables.
struct GridPoint {
  float u, v, eu, ev;
  int32_t row, column;
};

// Moves the start, then the end, then changes the length. The order matters: the length noise is
// sampled at the start point already shifted.
void ComputeVariationsForGenPoint(const MDF_BeamGen* gen, float t, GridPoint* g, float* length) {
  const bool reuse = Reusing(gen);
  // Row 2, column 3 with 8 columns gives 2 + 3 x 8 = 26. Scattered points pass their number as the
  // row and 0 as the column, so they use their own number modulo 64.
  const uint32_t k =
      static_cast<uint32_t>(g->row + g->column * (gen->l_Columns > 0 ? gen->l_Columns : 0)) & 63u;
  Offset(gen, reuse, k, 6, MDF_Cul_BeamGen_TimedStart, gHardCodedDX, gHardCodedDY, t, &g->u, &g->v);
  Offset(gen, reuse, k, 8, MDF_Cul_BeamGen_TimedEnd, gHardCodedDestX, gHardCodedDestY, t, &g->eu, &g->ev);
  const float amplitude = gen->af_Params[1];
  if (amplitude != 0.0f) {
    if (reuse) {
      *length += amplitude * gHardCodedLengthVar[k];
    } else {
      // Without the timed flag the noise is made positive, so a positive amplitude can only
      // lengthen the beam; with the flag the beam may shorten too.
      const float f = gen->af_Params[2];
      const float n = (gen->ul_BeamFlags & MDF_Cul_BeamGen_TimedLength) != 0
                          ? Noise2(g->u * f * t, g->v * f * t)
                          : std::fabs(Noise2(g->u * f, g->v * f));
      *length += n * amplitude;
      Record(gen, gHardCodedLengthVar, k, n);
    }
  }
  // A negative length would turn the beam round to the other side of its start.
  if (*length < 0.0f) *length = 0.0f;
}

// Vertices 0, 1 and 2 span the start patch and 4, 5 and 6 the end patch; vertex 3 is not used. The
// direction keeps its full length, so f_Length is a fraction of the way between the patches: with
// start and end 10 apart, a length of 0.5 reaches 5.
void InterpolatePosAndDir(const MATH_tdst_Vector_* v, const GridPoint& g, _MDF_tdst_BeamGen_GenPoint* p) {
  const MATH_tdst_Vector_ start = AddScaled(AddScaled(v[0], Sub(v[1], v[0]), g.u), Sub(v[2], v[0]), g.v);
  const MATH_tdst_Vector_ end = AddScaled(AddScaled(v[4], Sub(v[5], v[4]), g.eu), Sub(v[6], v[4]), g.ev);
  p->st_Pos = start;
  p->st_Dir = Sub(end, start);
}

// The number of points a type makes from its rows and columns (the loaded lists for types 3 and 4).
uint32_t PointCount(const MDF_BeamGen* gen) {
  const uint32_t rows = gen->l_Rows > 0 ? static_cast<uint32_t>(gen->l_Rows) : 0u;
  const uint32_t columns = gen->l_Columns > 0 ? static_cast<uint32_t>(gen->l_Columns) : 0u;
  uint64_t n = 0;
  switch (gen->l_GenType) {
    case MDF_Cl_BeamGen_Grid:
      n = static_cast<uint64_t>(rows) * columns;
      break;
    case MDF_Cl_BeamGen_Checker:
      // Rounded up because cell (0, 0) belongs to the pattern: 3 by 3 gives 5 points, 3 by 2 gives
      // 3.
      n = (static_cast<uint64_t>(rows) * columns + 1) / 2;
      break;
    case MDF_Cl_BeamGen_Scatter:
      // For this type l_Rows feeds the noise that places the points, so only the columns give a
      // number.
      n = columns;
      break;
    case MDF_Cl_BeamGen_Disc: {
      // Fixed: the console divided by rows - 1 and columns - 1; a disc of one row or column is refused.
      if (rows < 2 || columns < 2 || static_cast<uint64_t>(rows) * columns > 4 * MDF_Cul_BeamGen_MaxPoints)
        return 0;
      // Counts the points within a circle of radius 0.5 around (0.5, 0.5), with the same test as
      // the loop that emits them. The two have to stay alike, or points beyond the allocated
      // number would be dropped. A 3 by 3 disc keeps 5: the centre and the four edge middles,
      // whose squared distance is exactly 0.25.
      for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t j = 0; j < columns; ++j) {
          const float u = static_cast<float>(i) / static_cast<float>(rows - 1);
          const float v = static_cast<float>(j) / static_cast<float>(columns - 1);
          if ((0.5f - u) * (0.5f - u) + (0.5f - v) * (0.5f - v) <= 0.25f) ++n;
        }
      break;
    }
    case MDF_Cl_BeamGen_Points:
      return gen->ul_NbPoints;
    case MDF_Cl_BeamGen_Skinned:
      return gen->ul_NbSkin;
    default:
      return 0;
  }
  // Too many points means none at all, not a shortened list. The product is formed in 64 bits so
  // that it cannot wrap before this check.
  return n <= MDF_Cul_BeamGen_MaxPoints ? static_cast<uint32_t>(n) : 0u;
}

// The length variation of an explicit or skinned point.
void TexelVariation(const MDF_BeamGen* gen, float t, float x, float y, _MDF_tdst_BeamGen_GenPoint* p,
                    int32_t index) {
  // An index of -1 samples the noise at x and y. Another index samples it by the index alone, so
  // the length of a skinned point does not depend on where its bones carry it.
  const float a = gen->af_Params[1];
  if (a == 0.0f) return;
  const float f = gen->af_Params[2];
  const float fi = static_cast<float>(index);
  // Untimed noise only lengthens the beam; timed noise may also shorten it, which is why the
  // result is held at 0 or above.
  if ((gen->ul_BeamFlags & MDF_Cul_BeamGen_TimedLength) == 0) {
    const float n = index == -1 ? Noise2(x * f, y * f) : g_PerlinNoiseMaker.noise1(fi * (0.32412f + f));
    p->f_Length += std::fabs(n * a);
  } else {
    const float n =
        index == -1 ? Noise2(x * f * t, y * f * t) : g_PerlinNoiseMaker.noise1(t * fi * (0.32412f + f));
    p->f_Length += a * n;
  }
  if (p->f_Length < 0.0f) p->f_Length = 0.0f;
}

// V0 to V6 of the emitting geometry: its points, or (host) the positions of its vertex buffer, where a
// loaded mesh keeps them. False when it has fewer than seven.
// The first n (at most 7) vertex positions of the geometry; false when it has fewer.
bool PatchVertices(const GEO_tdst_Object_* g, MATH_tdst_Vector_ out[7], int32_t n = 7) {
  if (g == nullptr) return false;
  if (g->dst_Point != nullptr && g->l_NbPoints >= n) {
    for (int i = 0; i < n; ++i) out[i] = g->dst_Point[i];
    return true;
  }
  // Nothing is written to out before the point count of one source has been found sufficient, so a
  // false return leaves it as it was.
  if (g->st_VertexBuffer.GetNumPosition() < static_cast<uint32_t>(n) ||
      g->st_VertexBuffer.GetData(GEO_VB_Position) == nullptr)
    return false;
  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) g->st_VertexBuffer.GetPositionCmpr(i, &out[i]);
  return true;
}

OBJ_tdst_GameObject_* DrawnAnimObject() {
  const GDInterface* d = GDInterface::GetCurrent();
  return d != nullptr ? d->pst_CurrentAnimObject : nullptr;
}

// Skinned points: the bone-weighted positions, pointing away from the target.
void SkinnedPoints(MDF_BeamGen* gen, GEO_tdst_Object_* geometry, float t, OBJ_tdst_GameObject_* owner) {
  // The count stays 0 until the end, so each early return below leaves the generator without beams
  // for this frame.
  gen->ul_NbPoints = 0;
  if (gen->dst_Points == nullptr || gen->dst_Skin == nullptr || geometry == nullptr ||
      geometry->st_Id.i_Type == GRO_GeoSubGeometry || !GEO_SKN_IsSkinned(geometry))
    return;
  OBJ_tdst_GameObject_* anim = DrawnAnimObject();
  const MATH_tdst_Vector_* target = nullptr;
  // With the bone flag set and an animated object being drawn, a missing bone does not fall back
  // to the target object; that one is looked at only when the flag or the animated object is
  // absent.
  if ((gen->uw_TargetFlags & MDF_Cuw_BeamGen_TargetBone) != 0 && anim != nullptr) {
    OBJ_tdst_GameObject_* bone = ANI_pst_GetBone(anim, gen->uw_BoneIndex);
    if (bone != nullptr && bone->pst_GlobalMatrix != nullptr) target = &bone->pst_GlobalMatrix->T;
  } else if ((gen->uw_TargetFlags & MDF_Cuw_BeamGen_TargetObject) != 0 && gen->pst_Target != nullptr &&
             gen->pst_Target->pst_GlobalMatrix != nullptr) {
    target = &gen->pst_Target->pst_GlobalMatrix->T;
  }
  // Host: without a target (neither flag, or a missing bone or object) no beam is made.
  if (target == nullptr) return;
  MATH_tdst_Vector_ aim = *target;
  // The target's position is global, while the points are in the space of the drawn object unless
  // the world-space flag is set. The aim has to be carried into that space before the two are
  // subtracted.
  if ((gen->ul_BeamFlags & MDF_Cul_BeamGen_WorldSpace) == 0) {
    OBJ_tdst_GameObject_* frame = anim != nullptr ? anim : owner;
    if (frame != nullptr && frame->pst_GlobalMatrix != nullptr) {
      MATH_tdst_Matrix_ inverse;
      MATH_InvertMatrix(&inverse, frame->pst_GlobalMatrix);
      MATH_TransformVertex(&aim, &inverse, target);
    }
  }
  // One table serves all skinned generators and is refilled on each call, so two calls must not
  // run at the same time. It starts as identity, so a bone the deformation call does not fill
  // leaves the point at its stored position.
  static MATH_tdst_Matrix_ s_Bones[MDF_Cul_BeamGen_MaxBones];
  for (MATH_tdst_Matrix_& m : s_Bones) MATH_SetIdentityMatrix(&m);
  GEO_SKN_ComputeAllDeformationMatrix(owner, geometry, s_Bones, MDF_Cul_BeamGen_MaxBones);
  for (uint32_t i = 0; i < gen->ul_NbSkin; ++i) {
    const _MDF_tdst_BeamGen_Skin& s = gen->dst_Skin[i];
    _MDF_tdst_BeamGen_GenPoint& p = gen->dst_Points[i];
    MATH_tdst_Vector_ pos{0, 0, 0};
    // Weights are bytes out of 255: 255 on one bone follows it fully, 127 and 128 on two bones
    // blend them about evenly. The sum is not normalised, so the weights of a point are expected
    // to add up to 255.
    for (int b = 0; b < 4; ++b) {
      if (s.auc_Weights[b] == 0 || s.auc_Bones[b] >= MDF_Cul_BeamGen_MaxBones) continue;
      MATH_tdst_Vector_ q;
      MATH_TransformVertex(&q, &s_Bones[s.auc_Bones[b]], &s.st_Pos);
      pos = AddScaled(pos, q, static_cast<float>(s.auc_Weights[b]) / 255.0f);
    }
    p.st_Pos = pos;
    // A unit vector here, unlike the patch types, so f_Length is the beam's real length in this
    // space. A point that lies on the target gets the zero vector and a beam without extent.
    p.st_Dir = Unit(Sub(pos, aim));
    p.f_Length = gen->af_Params[0];
    // Counted from 1, because an index of 0 would make the noise argument 0 whatever the frequency
    // or the time.
    TexelVariation(gen, t, pos.x, pos.y, &p, static_cast<int32_t>(i) + 1);
  }
  gen->ul_NbPoints = gen->ul_NbSkin;
}

GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Frees the arrays the mesh carries and nulls each pointer before GEO_FreeObject runs, so that
// none of them can be freed twice. A generator without a mesh is left alone, so it can be called
// at any stage of a failed allocation.
void FreeMesh(MDF_BeamGen* gen) {
  GEO_tdst_Object_* mesh = gen->pst_Mesh;
  if (mesh == nullptr) return;
  _MEM_Free(mesh->dst_Point);
  _MEM_Free(mesh->dul_PointColors);
  mesh->dst_Point = nullptr;
  mesh->dul_PointColors = nullptr;
  mesh->dst_UV = nullptr;  // the generator's own four coordinates
  for (int32_t e = 0; mesh->dst_Element != nullptr && e < mesh->l_NbElements; ++e) {
    _MEM_Free(mesh->dst_Element[e].dst_Triangle);
    mesh->dst_Element[e].dst_Triangle = nullptr;
  }
  GEO_FreeObject(mesh);
  gen->pst_Mesh = nullptr;
}

void SetTriangle(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c, uint16_t ua, uint16_t ub,
                 uint16_t uc) {
  // Indices are 16 bits wide. A beam takes 4 vertices and its flare 4 more, so a generator with
  // flares must stay at 8192 points or fewer; keep that in mind before raising
  // MDF_Cul_BeamGen_MaxPoints.
  t->auw_Index[0] = static_cast<uint16_t>(a);
  t->auw_Index[1] = static_cast<uint16_t>(b);
  t->auw_Index[2] = static_cast<uint16_t>(c);
  t->auw_UV[0] = ua;
  t->auw_UV[1] = ub;
  t->auw_UV[2] = uc;
  t->ul_MaxFlags = 0;
  t->ul_SmoothingGroup = 0;
}

// A flare: four vertices in the flare colour at base + 4 x slot, and element 1's triangles 2 x slot and
// 2 x slot + 1 over them.
void CreateFlare(MDF_BeamGen* gen, const MATH_tdst_Vector_& view, const MATH_tdst_Vector_& axisU,
                 const MATH_tdst_Vector_& axisV, float size, int32_t point, uint32_t base) {
  GEO_tdst_Object_* mesh = gen->pst_Mesh;
  if (mesh == nullptr || mesh->l_NbElements < 2) return;
  // A point of -1 asks for the single flare, which takes slot 0 and sits at the origin of the
  // geometry's space.
  const uint32_t slot = point < 0 ? 0u : static_cast<uint32_t>(point);
  const MATH_tdst_Vector_ centre = point < 0 ? MATH_tdst_Vector_{0, 0, 0} : gen->dst_Points[point].st_Pos;
  float factor = gen->af_Params[10];
  // With this flag the flare dims by the cosine between the view vector and the patch's normal.
  // Seen from behind, the cosine is negative and a positive intensity is clamped to 0.
  if ((gen->ul_BeamFlags & MDF_Cul_BeamGen_FlareFacing) != 0) factor *= Dot(Unit(view), gen->st_PlaneNormal);
  const uint32_t colour = LIGHT_ul_MulColor(gen->ul_FlareColor, Clamp01(factor));
  // The size passed in is the beam's width variation; the plain-width flag keeps the flare steady
  // while the beam's width wavers.
  const float half = (gen->ul_BeamFlags & MDF_Cul_BeamGen_FlarePlainWidth) != 0 ? gen->af_Params[3]
                                                                                : gen->af_Params[3] + size;
  const MATH_tdst_Vector_ u{axisU.x * half, axisU.y * half, axisU.z * half};
  const MATH_tdst_Vector_ v{axisV.x * half, axisV.y * half, axisV.z * half};
  const uint32_t k = base + 4 * slot;
  MATH_tdst_Vector_* p = mesh->dst_Point;
  // Corners run (-u, -v), (+u, -v), (-u, +v), (+u, +v), so the triangles 0-1-2 and 1-2-3 share the
  // edge 1-2 and cover the square.
  p[k + 0] = {centre.x - u.x - v.x, centre.y - u.y - v.y, centre.z - u.z - v.z};
  p[k + 1] = {centre.x + u.x - v.x, centre.y + u.y - v.y, centre.z + u.z - v.z};
  p[k + 2] = {centre.x - u.x + v.x, centre.y - u.y + v.y, centre.z - u.z + v.z};
  p[k + 3] = {centre.x + u.x + v.x, centre.y + u.y + v.y, centre.z + u.z + v.z};
  // Entry 0 of the array is the vertex count, so the colours start one further on.
  uint32_t* colours = mesh->dul_PointColors + 1;
  for (uint32_t j = 0; j < 4; ++j) colours[k + j] = colour;
  GEO_tdst_IndexedTriangle_* t = mesh->dst_Element[1].dst_Triangle;
  SetTriangle(&t[2 * slot], k, k + 1, k + 2, 0, 1, 2);
  SetTriangle(&t[2 * slot + 1], k + 1, k + 2, k + 3, 1, 2, 3);
}

}  // namespace

// ---- The modifier ----

MDF_BeamGen::MDF_BeamGen(OBJ_tdst_GameObject_* owner, MDF_BeamGen* source) : MDF_Modifier(owner) {
  if (source == nullptr) return;
  l_GenType = source->l_GenType;
  // The copy mark decides in the destructor how the material is released.
  ul_BeamFlags = source->ul_BeamFlags | MDF_Cul_BeamGen_Copy;
  l_Rows = source->l_Rows;
  l_Columns = source->l_Columns;
  uw_TargetFlags = source->uw_TargetFlags;
  uw_BoneIndex = source->uw_BoneIndex;
  pst_Target = source->pst_Target;
  std::memcpy(af_Params, source->af_Params, sizeof af_Params);
  ul_StartColor = source->ul_StartColor;
  ul_EndColor = source->ul_EndColor;
  ul_FlareColor = source->ul_FlareColor;
  ul_BeamIndex = source->ul_BeamIndex;
  st_PlaneNormal = source->st_PlaneNormal;
  st_FlareU = source->st_FlareU;
  st_FlareV = source->st_FlareV;
  // Host: the console's copy shared its source's loaded lists, leaving open which of them frees them; the
  // copy here takes its own, so each generator frees what it holds. Its mesh and computed points are its own.
  auto copy = [](const void* from, uint32_t bytes, const char* tag) -> void* {
    if (from == nullptr || bytes == 0) return nullptr;
    void* to = _MEM_p_Alloc(bytes, tag);
    if (to != nullptr) std::memcpy(to, from, bytes);
    return to;
  };
  dst_Skin = static_cast<_MDF_tdst_BeamGen_Skin*>(
      copy(source->dst_Skin, source->ul_NbSkin * static_cast<uint32_t>(sizeof(_MDF_tdst_BeamGen_Skin)),
           "MDF_BeamGenSkin"));
  // The count follows the allocation, so a failed copy is an empty list and not a count over null.
  ul_NbSkin = dst_Skin != nullptr ? source->ul_NbSkin : 0u;
  // Only this type has loaded points. For the others they are computed, and the copy allocates
  // them on its first frame.
  if (l_GenType == MDF_Cl_BeamGen_Points) {
    dst_Points = static_cast<_MDF_tdst_BeamGen_GenPoint*>(copy(
        source->dst_Points, source->ul_NbPoints * static_cast<uint32_t>(sizeof(_MDF_tdst_BeamGen_GenPoint)),
        "MDF_BeamGenPoints"));
    ul_NbPoints = dst_Points != nullptr ? source->ul_NbPoints : 0u;
  }
  pst_Material = source->pst_Material;
  GRO_AddRef(pst_Material);
}

MDF_BeamGen::~MDF_BeamGen() {
  // Also takes the generator off the draw queue, which would otherwise keep a pointer to it.
  GAO_ModifierBeamGen_FreeEverything(this);
  // A copy gives back the reference it took. A loaded generator's material is the loader's, shared by key
  // with the owner's visual (deleted after its modifiers): the console's release freed it under the
  // visual, so the host drops its reference as a visual does and leaves the material to its owner.
  if ((ul_BeamFlags & MDF_Cul_BeamGen_Copy) != 0) {
    GRO_Release(pst_Material);
  } else {
    GRO_Struct_Release(pst_Material);
  }
  pst_Material = nullptr;
}

uint32_t MDF_BeamGen::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  // The version decides which fields are present; version 0 has none after this word. Values that
  // are not kept still have to be read, or everything after them would shift.
  const uint32_t v = r.U32();
  auto u16 = [&r]() {
    // The low byte is read in a statement of its own, which fixes the order of the two reads and
    // makes the result independent of the host's byte order.
    const uint32_t lo = r.U8();
    return static_cast<uint16_t>(lo | (static_cast<uint32_t>(r.U8()) << 8));
  };
  if (v != 0) {
    ul_BeamFlags = r.U32();
    l_GenType = r.S32();
    switch (l_GenType) {
      case MDF_Cl_BeamGen_Grid:
      case MDF_Cl_BeamGen_Disc:
      case MDF_Cl_BeamGen_Checker:
        l_Rows = r.S32();
        l_Columns = r.S32();
        break;
      case MDF_Cl_BeamGen_Scatter:
        // This type stores columns and rows in the reverse order of the grid types.
        l_Columns = r.S32();
        l_Rows = r.S32();
        break;
      case MDF_Cl_BeamGen_Points: {
        r.U32(LOA_eBinFlags_NotInBin);
        const uint32_t count = r.U32();
        // A record is two vectors, 24 bytes. The count is checked before the allocation, so a
        // damaged one fails here and not in the loop.
        if (count > MDF_Cul_BeamGen_MaxPoints || !r.Fits(count, 24)) return MDF_Cul_LoadFailed;
        if (count != 0) {
          dst_Points = static_cast<_MDF_tdst_BeamGen_GenPoint*>(_MEM_p_Alloc(
              count * static_cast<uint32_t>(sizeof(_MDF_tdst_BeamGen_GenPoint)), "MDF_BeamGenPoints"));
          if (dst_Points == nullptr) return MDF_Cul_LoadFailed;
          for (uint32_t i = 0; i < count; ++i) {
            r.Vec(&dst_Points[i].st_Pos);
            r.Vec(&dst_Points[i].st_Dir);
            // The length is not in the payload; GAO_ModifierBeamGen_CalculateGenPoints sets it
            // from the parameters on each frame.
            dst_Points[i].f_Length = 0.0f;
          }
        }
        ul_NbPoints = count;
        break;
      }
      case MDF_Cl_BeamGen_Skinned: {
        l_Rows = u16();
        r.F32(LOA_eBinFlags_NotInBin);
        MDF_MakeObjectRef(this, r.U32(), reinterpret_cast<uintptr_t*>(&pst_Target));
        if (v > 2)
          uw_TargetFlags = u16();
        else
          r.U8(LOA_eBinFlags_NotInBin);
        r.U32(LOA_eBinFlags_NotInBin);
        if (v > 5) uw_BoneIndex = u16();
        uint32_t count = r.U32();
        if (v > 6) {
          // A record takes 20 bytes: 12 for the position, four bone numbers and four weights.
          if (count > MDF_Cul_BeamGen_MaxPoints || !r.Fits(count, 20)) return MDF_Cul_LoadFailed;
          if (count != 0) {
            dst_Skin = static_cast<_MDF_tdst_BeamGen_Skin*>(_MEM_p_Alloc(
                count * static_cast<uint32_t>(sizeof(_MDF_tdst_BeamGen_Skin)), "MDF_BeamGenSkin"));
            if (dst_Skin == nullptr) return MDF_Cul_LoadFailed;
            for (uint32_t i = 0; i < count; ++i) {
              r.Vec(&dst_Skin[i].st_Pos);
              for (uint8_t& b : dst_Skin[i].auc_Bones) b = r.U8();
              for (uint8_t& w : dst_Skin[i].auc_Weights) w = r.U8();
            }
          }
        } else {
          // Up to version 6 there is one word per entry, which binary data leaves out, hence the
          // size of 0. The words are read past and the count set to 0, so a skinned generator of
          // such a version makes no beams.
          const uint32_t size = LOA_IsBinaryData() ? 0u : 4u;
          if (!r.Fits(count, size)) return MDF_Cul_LoadFailed;
          for (uint32_t i = 0; i < count; ++i) r.U32(LOA_eBinFlags_NotInBin);
          count = 0;
        }
        ul_NbSkin = count;
        break;
      }
      default:
        break;
    }
    for (float& p : af_Params) p = r.F32();
    ul_StartColor = r.U32();
    ul_EndColor = r.U32();
    ul_FlareColor = r.U32();
    // A base length of 20 or more turns both beam colours grey; the flare colour keeps its hue.
    if (af_Params[0] >= 20.0f) {
      const uint32_t alpha = (((ul_EndColor >> 24) + 255u) & (ul_StartColor >> 24)) / 2u % 256u;
      ul_StartColor = Grey(ul_StartColor, alpha);
      ul_EndColor = Grey(ul_EndColor, ul_EndColor >> 24);
    }
    if (v > 7) r.Skip(5 * 4 + 68);
    MDF_MakeFileRef(this, r.U32(), reinterpret_cast<uintptr_t*>(&pst_Material), &GEO_ul_Load_ObjectCallback);
    if (v > 1) ul_BeamIndex = r.U32();
  }
  // The colours of these versions are mixed halfway towards 0. This comes after the grey step and
  // also acts on the defaults that a version 0 payload leaves in place.
  if (v <= 3) {
    ul_StartColor = LIGHT_ul_Interpol2Colors(0, ul_StartColor, 0.5f);
    ul_EndColor = LIGHT_ul_Interpol2Colors(0, ul_EndColor, 0.5f);
    ul_FlareColor = LIGHT_ul_Interpol2Colors(0, ul_FlareColor, 0.5f);
  }
  return r.Result();
}

// Does the generator's work for the frame in a fixed order: points, mesh, queue entry, each
// needing the one before. Nothing is drawn here; the mesh waits for
// GAO_ModifierBeamGen_DrawAllBeams. A base length of 0.0001 or less switches the generator off.
void MDF_BeamGen::Unapply(GEO_tdst_Object_* geometry) {
  if (!(af_Params[0] > 0.0001f)) return;
  GAO_ModifierBeamGen_CalculateGenPoints(this, geometry, MDF_gf_BeamGenTime, pst_GO);
  if (ul_NbPoints != 0 && dst_Points != nullptr) {
    // The mesh is kept from frame to frame and allocated only when missing; its vertices and
    // colours are rewritten each time.
    if ((pst_Mesh != nullptr || GAO_ModifierBeamGen_AllocateGeometry(this)) && pst_Mesh != nullptr) {
      GAO_ModifierBeamGen_GenerateGeometry(this, MDF_gf_BeamGenTime, pst_GO);
      GAO_ModifierBeamGen_AddToDrawList(this);
      // Cleared only once points and mesh exist. Until then each frame allocates the computed
      // points again.
      b_AllocPending = false;
    }
  }
  if ((ul_BeamFlags & MDF_Cul_BeamGen_Shared) != 0)
    if (const GDInterface* d = GDInterface::GetCurrent()) g_iHardCodedBeamGenFrameCount = d->ul_FrameCount;
}

void MDF_BeamGen::GetUsedTextures(char* used) {
  GRO_tdst_Struct_* material = pst_Material;
  // A generator without a material of its own reports the one on its owner's visual.
  if (material == nullptr)
    if (GRO_tdst_Visu_* v = Visual(pst_GO)) material = v->pst_Material;
  if (material != nullptr && GEO_GetDrawHooks().pfn_TestUsedForMat != nullptr)
    GEO_GetDrawHooks().pfn_TestUsedForMat(material, used);
}

// ---- Generation points ----

void GAO_ModifierBeamGen_CalculateGenPoints(MDF_BeamGen* gen, GEO_tdst_Object_* geometry, float t,
                                            OBJ_tdst_GameObject_* owner) {
  if (gen == nullptr) return;
  const int32_t type = gen->l_GenType;
  // Skinned beams have no patch to give a flare plane. The bit is cleared in the generator's own
  // flags, so it stays off.
  if (type == MDF_Cl_BeamGen_Skinned) gen->ul_BeamFlags &= ~MDF_Cul_BeamGen_Flares;
  // Fixed: the console read V0 to V6 of any geometry; one without seven vertices makes no beam.
  const bool patch = type != MDF_Cl_BeamGen_Points && type != MDF_Cl_BeamGen_Skinned;
  MATH_tdst_Vector_ corners[7];
  const MATH_tdst_Vector_* v = PatchVertices(geometry, corners) ? corners : nullptr;
  if (patch && v == nullptr) {
    // A generator that already has its points keeps those of the earlier frame; only one that is
    // still waiting for them is emptied.
    if (gen->b_AllocPending) gen->ul_NbPoints = 0;
    return;
  }
  // Every type but the skinned one takes the flares' plane from the first three vertices; explicit points
  // need no patch, so their geometry may hold only those three.
  MATH_tdst_Vector_ plane[7];
  const MATH_tdst_Vector_* p = v != nullptr ? v : (PatchVertices(geometry, plane, 3) ? plane : nullptr);
  if (type != MDF_Cl_BeamGen_Skinned && p != nullptr && (gen->ul_BeamFlags & MDF_Cul_BeamGen_Flares) != 0) {
    const MATH_tdst_Vector_ e1 = Sub(p[1], p[0]), e2 = Sub(p[2], p[0]);
    gen->st_PlaneNormal = Unit(Cross(e1, e2));
    // The flare axes follow the two patch edges, so a skewed patch gives skewed flares.
    gen->st_FlareU = Unit(e1);
    gen->st_FlareV = Unit(e2);
  }
  // Explicit points came from the payload and must not be freed here. For the other types the
  // count is worked out once and the array then reused on later frames.
  if (gen->b_AllocPending && type != MDF_Cl_BeamGen_Points) {
    _MEM_Free(gen->dst_Points);
    gen->dst_Points = nullptr;
    gen->ul_NbPoints = PointCount(gen);
    if (gen->ul_NbPoints != 0) {
      gen->dst_Points = static_cast<_MDF_tdst_BeamGen_GenPoint*>(_MEM_p_Alloc(
          gen->ul_NbPoints * static_cast<uint32_t>(sizeof(_MDF_tdst_BeamGen_GenPoint)), "MDF_BeamGenPoints"));
      if (gen->dst_Points == nullptr) gen->ul_NbPoints = 0;
    }
  }
  if (gen->dst_Points == nullptr) {
    gen->ul_NbPoints = 0;
    return;
  }
  const float length = gen->af_Params[0];
  const int32_t rows = gen->l_Rows > 0 ? gen->l_Rows : 0;
  const int32_t columns = gen->l_Columns > 0 ? gen->l_Columns : 0;
  uint32_t n = 0;
  // Takes the grid point by value because the variation step moves it. Points past the allocated
  // number are dropped, so the loops below cannot write beyond the array even if rows or columns
  // grew after the allocation.
  auto emit = [&](GridPoint g) {
    if (n >= gen->ul_NbPoints) return;
    _MDF_tdst_BeamGen_GenPoint* p = &gen->dst_Points[n++];
    p->f_Length = length;
    ComputeVariationsForGenPoint(gen, t, &g, &p->f_Length);
    InterpolatePosAndDir(v, g, p);
  };
  switch (type) {
    case MDF_Cl_BeamGen_Grid:
    case MDF_Cl_BeamGen_Checker:
      for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
          // Keeps the cells whose row and column are both even or both odd.
          if (type == MDF_Cl_BeamGen_Checker && (j & 1) != (i & 1)) continue;
          // Adding 1 to both sides keeps the points off the patch's edges: three rows lie at 0.25,
          // 0.5 and 0.75.
          const float u = static_cast<float>(i + 1) / static_cast<float>(rows + 1);
          const float w = static_cast<float>(j + 1) / static_cast<float>(columns + 1);
          emit({u, w, u, w, i, j});
        }
      break;
    case MDF_Cl_BeamGen_Scatter: {
      // The same l_Rows gives the same scatter on each frame, because the time plays no part in
      // these samples. Another value moves the points elsewhere.
      const float s = static_cast<float>(gen->l_Rows);
      for (uint32_t i = 0; i < gen->ul_NbPoints; ++i) {
        const float fi = static_cast<float>(i);
        GridPoint g;
        // Noise varies around 0, so adding 0.5 centres the points on the patch.
        g.u = Noise2(s * 0.01f * 3.1416f, fi * 0.888f + 0.01f) + 0.5f;
        g.v = Noise2(fi * 0.12345f + 0.01f, s * 0.01f * 0.666f) + 0.5f;
        g.eu = Noise2(s * 0.01f * 3.1416f, fi * 0.0846f + 0.51f) + 0.5f;
        g.ev = Noise2(fi * 0.21354234f + 0.51f, s * 0.01f * 0.666f) + 0.5f;
        g.row = static_cast<int32_t>(i);
        g.column = 0;
        emit(g);
      }
      break;
    }
    case MDF_Cl_BeamGen_Disc:
      for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
          // Unlike the grid, this one reaches the edges: 5 rows lie at 0, 0.25, 0.5, 0.75 and 1.
          // The circle test then removes the corners.
          const float u = static_cast<float>(i) / static_cast<float>(rows - 1);
          const float w = static_cast<float>(j) / static_cast<float>(columns - 1);
          if ((0.5f - u) * (0.5f - u) + (0.5f - w) * (0.5f - w) <= 0.25f) emit({u, w, u, w, i, j});
        }
      break;
    case MDF_Cl_BeamGen_Points:
      for (uint32_t i = 0; i < gen->ul_NbPoints; ++i) {
        _MDF_tdst_BeamGen_GenPoint* p = &gen->dst_Points[i];
        // Set back to the base length on each frame, or the variations would pile up. Positions
        // and directions stay as loaded.
        p->f_Length = length;
        TexelVariation(gen, t, p->st_Pos.x, p->st_Pos.y, p, -1);
      }
      return;
    case MDF_Cl_BeamGen_Skinned:
      SkinnedPoints(gen, geometry, t, owner);
      return;
    default:
      gen->ul_NbPoints = 0;
      return;
  }
  gen->ul_NbPoints = n;
}

// ---- The mesh ----

bool GAO_ModifierBeamGen_AllocateGeometry(MDF_BeamGen* gen) {
  if (gen == nullptr || gen->ul_NbPoints == 0 || gen->ul_NbPoints > MDF_Cul_BeamGen_MaxPoints) return false;
  // An older mesh has to go first, as it may have been sized for another count.
  FreeMesh(gen);
  const uint32_t n = gen->ul_NbPoints;
  const bool flares = (gen->ul_BeamFlags & MDF_Cul_BeamGen_Flares) != 0;
  const uint32_t flareCount = flares ? ((gen->ul_BeamFlags & MDF_Cul_BeamGen_OneFlare) != 0 ? 1u : n) : 0u;
  // Ten beams with a flare each need 80 vertices, with the single flare 44. The beams' vertices
  // come first, and GAO_ModifierBeamGen_GenerateGeometry relies on that.
  const uint32_t vertices = 4 * n + 4 * flareCount;
  GEO_tdst_Object_* mesh = GEO_pst_Create(0, 0, flares ? 2 : 1, 0, 0, 0, 0);
  if (mesh == nullptr) return false;
  // Stored before the arrays are allocated, so that FreeMesh can clean up after a failure.
  gen->pst_Mesh = mesh;
  mesh->dst_Point = static_cast<MATH_tdst_Vector_*>(_MEM_p_Alloc(vertices * 12u, "MDF_BeamGenVertices"));
  // The colours: the count word, then one per vertex, 32-byte aligned.
  mesh->dul_PointColors =
      static_cast<uint32_t*>(_MEM_p_AllocAlign((vertices + 1) * 4u, 32, "MDF_BeamGenColors"));
  if (mesh->dst_Point == nullptr || mesh->dul_PointColors == nullptr ||
      mesh->l_NbElements != (flares ? 2 : 1)) {
    FreeMesh(gen);
    return false;
  }
  mesh->l_NbPoints = static_cast<int32_t>(vertices);
  mesh->dul_PointColors[0] = vertices;
  mesh->ul_NbPointColors = vertices;
  // Four coordinates serve all beams and flares, since each quad uses the UV indices 0 to 3. They
  // are part of the generator, so the mesh must not outlive it.
  mesh->dst_UV = gen->ast_UV;
  mesh->l_NbUVs = 4;
  mesh->dst_Element[0].l_NbTriangles = static_cast<uint16_t>(2 * n);
  mesh->dst_Element[0].l_MaterialId = 0;
  GEO_AllocElementContent(&mesh->dst_Element[0]);
  bool ok = mesh->dst_Element[0].dst_Triangle != nullptr;
  if (flares) {
    mesh->dst_Element[1].l_NbTriangles = static_cast<uint16_t>(2 * flareCount);
    mesh->dst_Element[1].l_MaterialId = 1;
    GEO_AllocElementContent(&mesh->dst_Element[1]);
    ok = ok && mesh->dst_Element[1].dst_Triangle != nullptr;
  }
  if (!ok) {
    FreeMesh(gen);
    return false;
  }
  return true;
}

// Turns each point into a quad that runs from the point to the tip and faces the camera. It reads
// the current matrix, so it has to run while that is still the matrix the beams will be drawn
// with; GAO_ModifierBeamGen_AddToDrawList keeps a copy of it right afterwards.
void GAO_ModifierBeamGen_GenerateGeometry(MDF_BeamGen* gen, float t, OBJ_tdst_GameObject_* owner) {
  GDInterface* d = GDInterface::GetCurrent();
  GEO_tdst_Object_* mesh = gen != nullptr ? gen->pst_Mesh : nullptr;
  if (d == nullptr || mesh == nullptr || gen->dst_Points == nullptr ||
      d->st_MatrixStack.pst_CurrentMatrix == nullptr)
    return;
  const uint32_t n = gen->ul_NbPoints;
  const uint32_t flags = gen->ul_BeamFlags;
  const bool flares = (flags & MDF_Cul_BeamGen_Flares) != 0 && mesh->l_NbElements >= 2;
  const uint32_t flareCount = flares ? ((flags & MDF_Cul_BeamGen_OneFlare) != 0 ? 1u : n) : 0u;
  // The mesh was made for another count (a script changed the type's inputs): it is not drawn so.
  if (static_cast<uint32_t>(mesh->l_NbPoints) != 4 * n + 4 * flareCount) return;
  MATH_tdst_Matrix_ eye;
  MATH_InvertMatrix(&eye, d->st_MatrixStack.pst_CurrentMatrix);
  if ((flags & MDF_Cul_BeamGen_WorldSpace) != 0) {
    // World-space beams need the camera in world space, so it is carried there by the matrix of
    // the animated object being drawn, or else of the owner.
    OBJ_tdst_GameObject_* frame = d->pst_CurrentAnimObject != nullptr ? d->pst_CurrentAnimObject : owner;
    if (frame != nullptr && frame->pst_GlobalMatrix != nullptr) {
      MATH_tdst_Matrix_ world;
      MATH_MulMatrixMatrix(&world, &eye, frame->pst_GlobalMatrix);
      eye = world;
    }
  }
  const MATH_tdst_Vector_ eyePos = eye.T;
  MATH_tdst_Vector_ axisU = gen->st_FlareU, axisV = gen->st_FlareV;
  if ((flags & MDF_Cul_BeamGen_FlareFacesCamera) != 0) {
    axisU = Unit(eye.I);
    axisV = Unit(eye.J);
  }
  const bool shared = (flags & MDF_Cul_BeamGen_Shared) != 0;
  const bool reuse = Reusing(gen);
  MATH_tdst_Vector_* vtx = mesh->dst_Point;
  uint32_t* colours = mesh->dul_PointColors + 1;
  GEO_tdst_IndexedTriangle_* tri = mesh->dst_Element[0].dst_Triangle;
  // Indices used below: 3 is half the width, 4 and 5 the amplitude and frequency of its noise; 10
  // is the intensity, 11 and 12 the amplitude and frequency of its noise.
  const float* prm = gen->af_Params;
  for (uint32_t i = 0; i < n; ++i) {
    const _MDF_tdst_BeamGen_GenPoint& P = gen->dst_Points[i];
    const MATH_tdst_Vector_& p = P.st_Pos;
    const MATH_tdst_Vector_& dir = P.st_Dir;
    const uint32_t k = i & 63u;
    float intensity = prm[10];
    if (prm[11] != 0.0f) {
      float nz;
      if (reuse) {
        nz = gHardCodedIntensityVariationColor[k];
      } else {
        float x = p.x * prm[12], y = p.y * prm[12];
        if ((flags & MDF_Cul_BeamGen_TimedIntensity) != 0) {
          x *= t;
          y *= t;
        }
        nz = Noise2(x, y);
        Record(gen, gHardCodedIntensityVariationColor, k, nz);
      }
      intensity += prm[11] * nz;
    }
    const MATH_tdst_Vector_ e{dir.x * P.f_Length, dir.y * P.f_Length, dir.z * P.f_Length};
    const MATH_tdst_Vector_ toEye = Sub(eyePos, p);
    // At right angles to both the line of sight and the beam, so the quad shows its broad side.
    // Seen exactly end on, this is the zero vector and the quad collapses at that end.
    const MATH_tdst_Vector_ s = Unit(Cross(toEye, dir));
    if ((flags & MDF_Cul_BeamGen_ViewFade) != 0) {
      // Dims beams seen end on. For a unit direction c is a cosine: unshared beams fall from full
      // at 0.998 to nothing at 1, so 0.999 leaves half. Shared beams start to fade past 0.5 from
      // either side and keep a quarter at 1.
      const float c = Dot(Unit(toEye), dir);
      if (shared) {
        if (c * c > 0.25f) intensity *= 1.0f - (c * c - 0.25f);
      } else if (c - 0.998f > 0.0f) {
        intensity *= 1.0f - 500.0f * (c - 0.998f);
      }
    }
    // Noise may push the intensity out of range, and the conversion to a byte below needs 0 to 1.
    intensity = Clamp01(intensity);
    uint32_t start, end;
    if (shared) {
      // Scales the alpha by the intensity and halves each colour byte; the mask removes the bit
      // shifted in from the byte above. 0xFF804020 at an intensity of 0.5 becomes 0x7F402010.
      auto halve = [intensity](uint32_t c) {
        const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(c >> 24) * intensity) & 0xFFu;
        return (alpha << 24) | ((c >> 1) & 0x7F7F7Fu);
      };
      start = halve(gen->ul_StartColor);
      end = halve(gen->ul_EndColor);
    } else {
      start = LIGHT_ul_MulColor(gen->ul_StartColor, intensity);
      end = LIGHT_ul_MulColor(gen->ul_EndColor, intensity);
    }
    float w = 0.0f;
    if (prm[4] != 0.0f) {
      float nz;
      if (reuse) {
        nz = gHardCodedWidthVariation[k];
      } else {
        float x = p.x * prm[5], y = p.y * prm[5];
        if ((flags & MDF_Cul_BeamGen_TimedWidth) != 0) {
          x *= t;
          y *= t;
        }
        nz = Noise2(x, y);
        Record(gen, gHardCodedWidthVariation, k, nz);
      }
      w = prm[4] * nz;
    }
    // Applied to both sides of the axis: 0.2 with a variation of 0.05 makes a beam 0.5 wide.
    const float half = prm[3] + w;
    if (flares && (flags & MDF_Cul_BeamGen_OneFlare) == 0)
      CreateFlare(gen, toEye, axisU, axisV, w, static_cast<int32_t>(i), 4 * n);
    const MATH_tdst_Vector_ tip{p.x + e.x, p.y + e.y, p.z + e.z};
    // The tip gets a side vector of its own because the camera sees it from another angle than the
    // start, which shows on long beams near the eye.
    const MATH_tdst_Vector_ s2 = Unit(Cross(Sub(eyePos, tip), dir));
    vtx[4 * i + 0] = AddScaled(p, s, -half);
    vtx[4 * i + 1] = AddScaled(p, s, half);
    vtx[4 * i + 2] = AddScaled(tip, s2, -half);
    vtx[4 * i + 3] = AddScaled(tip, s2, half);
    // Corners 0 and 1 lie at the start, 2 and 3 at the tip. Beam 3 uses the vertices 12 to 15 and
    // the triangles 6 and 7.
    SetTriangle(&tri[2 * i], 4 * i, 4 * i + 1, 4 * i + 2, 0, 1, 2);
    SetTriangle(&tri[2 * i + 1], 4 * i + 1, 4 * i + 2, 4 * i + 3, 1, 2, 3);
    colours[4 * i + 0] = colours[4 * i + 1] = start;
    colours[4 * i + 2] = colours[4 * i + 3] = end;
  }
  // The single flare sits at the origin, so the eye position is itself the view vector. It takes
  // no width variation.
  if (flares && (flags & MDF_Cul_BeamGen_OneFlare) != 0)
    CreateFlare(gen, eyePos, axisU, axisV, 0.0f, -1, 4 * n);
}

// ---- The draw queue ----

bool GAO_ModifierBeamGen_AddToDrawList(MDF_BeamGen* gen) {
  const GDInterface* d = GDInterface::GetCurrent();
  // Fixed: the console wrote past its 128 entries; the generators beyond them are not drawn this frame.
  if (gen == nullptr || d == nullptr || d->st_MatrixStack.pst_CurrentMatrix == nullptr ||
      MDF_g_NbBeamGensToDraw >= MDF_Cul_BeamGen_MaxDraw)
    return false;
  MDF_tdst_BeamGenDraw_& e = MDF_g_BeamGenDrawTable[MDF_g_NbBeamGensToDraw++];
  e.pst_Gen = gen;
  // Copied, because the stack will hold another matrix by the time the queue is drawn.
  e.st_Matrix = *d->st_MatrixStack.pst_CurrentMatrix;
  return true;
}

// Expects the current object and matrix to be set by the caller. It borrows the display's points,
// draw mask, vertex colours and graphic object and puts them back at the end, so that the next
// draw does not see the beam's mesh.
void GAO_ModifierBeamGen_Draw(MDF_BeamGen* gen) {
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr || gen == nullptr || gen->pst_Mesh == nullptr) return;
  GEO_tdst_Object_* mesh = gen->pst_Mesh;
  MATH_tdst_Vector_* savedPoints = d->pst_LegacyPoints;
  const uint32_t savedFlags = d->ul_DrawMask;
  uint32_t* savedColours = d->pul_CurrentVertexColors;
  GRO_tdst_Struct_* savedGraphic = d->pst_CurrentGraphicObject;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
  d->ul_DrawMask |= kDisplayBeamFlags;
  d->pst_LegacyPoints = mesh->dst_Point;
  GRO_tdst_Visu_* visual = Visual(gen->pst_GO);
  // Without a visual nothing is drawn. The same condition guards AfterDrawObject at the end, so it
  // runs exactly when BeforeDrawObject did.
  if (visual != nullptr) {
    if ((visual->ul_DrawMask & kDisplayKeepFlag) == 0) d->ul_DrawMask &= ~kDisplayKeepFlag;
    GDI_tdst_Fog_ fog = d->st_Fog;
    fog.uc_Flags = 0;
    // The camera's fog applies unless the visual has a fog light of its own. An entry beyond the
    // table keeps the current values with the flags at 0.
    uint32_t entry = LIGHT_gul_CameraFog;
    if (const LIGHT_tdst_Light_* fl = LIGHT_pst_GetLight(visual->pst_FogObject)) entry = fl->uc_FogIndex;
    if (entry < LIGHT_Cul_MaxFogs) {
      const LIGHT_tdst_FogRecord_& r = LIGHT_gst_BlendedFogTable[entry];
      fog = {static_cast<int8_t>(r.uc_Zero), r.uc_Flags, r.f_Near, r.f_Far, r.ul_Color, r.f_Density};
    }
    d->Request(GDI_Cul_Request_SetFog, reinterpret_cast<uintptr_t>(&fog));
    d->BeforeDrawObject();
    d->pul_CurrentVertexColors = mesh->dul_PointColors + 1;
    d->pst_CurrentGraphicObject = &mesh->st_Id;
    GRO_tdst_Struct_* material = gen->pst_Material;
    const int32_t elements = (gen->ul_BeamFlags & MDF_Cul_BeamGen_Flares) != 0 ? mesh->l_NbElements : 1;
    if (material != nullptr) {
      for (int32_t e = 0; e < elements && e < mesh->l_NbElements; ++e) {
        GEO_tdst_ElementIndexedTriangles_* el = &mesh->dst_Element[e];
        // An installed hook gets the mesh together with the material; without one the display
        // draws the bare triangles.
        if (GEO_GetDrawHooks().pfn_DrawIndexedTriangle != nullptr)
          GEO_GetDrawHooks().pfn_DrawIndexedTriangle(mesh, material, el);
        else
          d->DrawIndexedTriangles(el, mesh->dst_Point, mesh->dst_UV, static_cast<uint32_t>(mesh->l_NbPoints));
      }
    }
  }
  d->pst_LegacyPoints = savedPoints;
  d->ul_DrawMask = savedFlags;
  d->pul_CurrentVertexColors = savedColours;
  d->pst_CurrentGraphicObject = savedGraphic;
  if (visual != nullptr) d->AfterDrawObject();
}

void GAO_ModifierBeamGen_DrawAllBeams() {
  GDInterface* d = GDInterface::GetCurrent();
  // The clock step and the emptying at the end run even without a display, so queued generators
  // never carry over into the next pass.
  const uint32_t count = MDF_g_NbBeamGensToDraw;
  if (d != nullptr && count != 0 && d->st_MatrixStack.pst_CurrentMatrix != nullptr) {
    d->ul_DrawMask &= ~kRenderStateFlag;
    d->EnableLighting(0);
    OBJ_tdst_GameObject_* savedObject = d->pst_CurrentObject;
    // Each entry's matrix is written over the current one instead of being pushed, so the original
    // has to be saved and put back.
    const MATH_tdst_Matrix_ savedMatrix = *d->st_MatrixStack.pst_CurrentMatrix;
    for (uint32_t i = 0; i < count; ++i) {
      MDF_tdst_BeamGenDraw_& e = MDF_g_BeamGenDrawTable[i];
      d->pst_CurrentObject = e.pst_Gen->pst_GO;
      *d->st_MatrixStack.pst_CurrentMatrix = e.st_Matrix;
      GAO_ModifierBeamGen_Draw(e.pst_Gen);
    }
    *d->st_MatrixStack.pst_CurrentMatrix = savedMatrix;
    d->pst_CurrentObject = savedObject;
  }
  const CTimeManager* time = CTimeManager::GetInstance();
  MDF_gf_BeamGenTime += time != nullptr ? time->GetDT() : 0.0f;
  // A pass with an empty queue restarts the clock, so the next beams begin at time 0.
  if (count == 0) MDF_gf_BeamGenTime = 0.0f;
  // At 3600.5 the clock goes on from 0.5. Kept small, the float still resolves the step of a
  // single frame.
  if (MDF_gf_BeamGenTime > 3600.0f) MDF_gf_BeamGenTime -= 3600.0f;
  MDF_g_NbBeamGensToDraw = 0;
}

void GAO_ModifierBeamGen_FreeEverything(MDF_BeamGen* gen) {
  if (gen == nullptr) return;
  // A generator that is destroyed leaves the queue (a world unload between queueing and drawing).
  for (uint32_t i = 0; i < MDF_g_NbBeamGensToDraw;) {
    if (MDF_g_BeamGenDrawTable[i].pst_Gen == gen) {
      // The later entries move down one place and keep their order. The outer index does not
      // advance, so the entry moved into this place is tested as well.
      for (uint32_t j = i + 1; j < MDF_g_NbBeamGensToDraw; ++j)
        MDF_g_BeamGenDrawTable[j - 1] = MDF_g_BeamGenDrawTable[j];
      --MDF_g_NbBeamGensToDraw;
    } else {
      ++i;
    }
  }
  FreeMesh(gen);
  _MEM_Free(gen->dst_Points);
  gen->dst_Points = nullptr;
  gen->ul_NbPoints = 0;
  _MEM_Free(gen->dst_Skin);
  gen->dst_Skin = nullptr;
  gen->ul_NbSkin = 0;
  // Pointers and counts are now clear, so a second call frees nothing more. This mark makes a
  // generator that is used again allocate its computed points anew.
  gen->b_AllocPending = true;
}
