// Particle emission: how many particles each generator slot makes now and from where, their shape
// points, speeds, phases, colours, rotations and trails.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOvertexbuffer.h"

using namespace pag_detail;

// ---- Emission ------------------------------------------------------------------------------------

namespace {

// The emission frame: the base axes turned by the shape angles, and the emission point.
void EmissionFrame(const PAG_tdst_Struct_* s, MATH_tdst_Vector_* I, MATH_tdst_Vector_* J,
                   MATH_tdst_Vector_* K, MATH_tdst_Vector_* o) {
  MATH_tdst_Matrix_ rx, ry, rz;
  constexpr float kDeg = kPi / 180.0f;
  MATH_MakeRotationMatrix_XAxis(&rx, -s->af_ShapeAngles[0] * kDeg, true);
  MATH_MakeRotationMatrix_YAxis(&ry, -s->af_ShapeAngles[1] * kDeg, true);
  MATH_MakeRotationMatrix_ZAxis(&rz, -s->af_ShapeAngles[2] * kDeg, true);
  // The innermost Turn runs first, so each base axis is turned about Z, then Y, then X; another
  // order gives another frame once two angles are non-zero. The emission point below is not
  // turned: it is the negated offset with y and z exchanged, so an offset of (1, 2, 3) gives (-1,
  // -3, -2).
  const auto rotate = [&](MATH_tdst_Vector_ v) { return Turn(&rx, Turn(&ry, Turn(&rz, v))); };
  *I = rotate(V(1, 0, 0));
  *J = rotate(V(0, 1, 0));
  *K = rotate(V(0, 0, 1));
  *o = V(-s->st_Offset.x, -s->st_Offset.z, -s->st_Offset.y);
}

// The position of a new particle on the emission shape, before placement.
MATH_tdst_Vector_ ShapePoint(PAG_tdst_Struct_* s, PAG_tdst_P_& p, const MATH_tdst_Vector_& I,
                             const MATH_tdst_Vector_& J, const MATH_tdst_Vector_& K,
                             const MATH_tdst_Vector_& o, OBJ_tdst_GameObject_* mesh, GEO_tdst_Object_* geo,
                             GEO_VertexBuffer* vb, const uint16_t* list, uint16_t listCount) {
  // The sizes change meaning with the shape: s1 is a radius for the round shapes and a half width
  // for the flat ones, s2 a half length or a depth, and s3 only the depth of shape 5.
  const float s1 = s->af_ShapeSize[0], s2 = s->af_ShapeSize[1], s3 = s->af_ShapeSize[2];
  // The radius is drawn directly, not its square, so even draws crowd the points towards the
  // centre. The angle range is two full turns, which covers the circle twice.
  const auto disk = [&]() {
    const float a = Rand(0.0f, 4.0f * kPi), r = Rand(0.0f, s1);
    return Add(o, Add(Mul(I, r * fOptCos(a)), Mul(K, r * fOptSin(a))));
  };
  const auto circle = [&]() {
    const float a = Rand(0.0f, 4.0f * kPi);
    return Add(o, Add(Mul(I, s1 * fOptCos(a)), Mul(K, s1 * fOptSin(a))));
  };
  // phiLow picks how much of the ball is used: -pi/2 gives the whole ball, 0 only the half on the
  // +K side.
  const auto ball = [&](float phiLow) {
    const float th = Rand(0.0f, k2Pi), ph = Rand(phiLow, kPi / 2.0f), r = Rand(0.0f, s1);
    return Add(o, Add(Add(Mul(I, r * fOptCos(th) * fOptCos(ph)), Mul(J, r * fOptSin(th) * fOptCos(ph))),
                      Mul(K, r * fOptSin(ph))));
  };
  // Shape numbers without a case, such as 7, end in the default and give the zero vector, without
  // even the emission point o.
  switch (s->c_Shape) {
    case 0:
      return o;
    case 1:
      return Add(o, Add(Mul(I, s1 * Rand(-1.0f, 1.0f)), Mul(K, s2 * Rand(-1.0f, 1.0f))));
    case 2:
      return disk();
    // A disk swept by up to s2 along -J, which makes a solid cylinder. Shapes 5 and 9 gain their
    // depth along -J in the same way.
    case 3: {
      const MATH_tdst_Vector_ d = disk();
      return Add(d, Mul(J, -s2 * Rand(0.0f, 1.0f)));
    }
    case 4:
      return ball(-kPi / 2.0f);
    case 5: {
      const MATH_tdst_Vector_ a = Add(o, Add(Mul(I, s1 * Rand(-1.0f, 1.0f)), Mul(K, s2 * Rand(-1.0f, 1.0f))));
      return Add(a, Mul(J, -Rand(0.0f, s3)));
    }
    case 6: {
      if (geo == nullptr) return V(0, 0, 0);
      // An attached particle gets no position here. Its speed vector is reused as storage: x holds
      // the scalar speed, and y and z together hold eight packed bytes that name a triangle and a
      // point on it. Place must therefore not compute a speed over it.
      if ((s->ul_Flags & PAG_Flag_MeshAttach) != 0) {
        const int32_t triangles = geo->l_NbElements > 0 ? geo->dst_Element[0].l_NbTriangles : 0;
        const auto tri =
            static_cast<uint16_t>(static_cast<int32_t>(Rand(0.0f, static_cast<float>(triangles))));
        const float w1 = Rand(0.0f, 1.0f), w2 = Rand(0.0f, 1.0f), w3 = Rand(0.0f, 1.0f);
        const float sum = w1 + w2 + w3;
        // The three weights are scaled to share 255, and truncation may lose a little: draws of
        // 0.5, 0.25 and 0.25 give 127, 63 and 63. If all three draws are zero, each weight is 85,
        // which avoids dividing by zero.
        const auto weight = [&](float w) {
          return static_cast<uint8_t>(sum > 0.0f ? static_cast<uint32_t>(w * 255.0f / sum) : 85u);
        };
        // Bytes 0 and 1 hold the triangle index, byte 2 the element, bytes 3 to 5 the weights, and
        // the last two stay zero. The eight-byte copy relies on y and z being adjacent four-byte
        // floats.
        uint8_t packed[8] = {};
        std::memcpy(packed, &tri, 2);
        packed[2] = 0;  // element 0
        packed[3] = weight(w1);
        packed[4] = weight(w2);
        packed[5] = weight(w3);
        p.st_Speed.x = Rand(s->f_SpeedMin, s->f_SpeedMax);
        std::memcpy(&p.st_Speed.y, packed, 8);
        // This bit is added to the flags, so it must come after StartPhase, which assigns the
        // whole flag word.
        p.ul_Flags |= PAG_P_Attached;
        return V(0, 0, 0);
      }
      const uint32_t count = vb != nullptr ? vb->GetNumPosition() : 0;
      if (count == 0) return V(0, 0, 0);
      uint32_t index;
      // A vertex list restricts emission to the vertices it names; without one, the whole mesh is
      // drawn from. The clamp covers a draw that lands on the upper bound: with 5 entries, a draw
      // of 5.0 reads entry 4.
      if (list != nullptr && listCount != 0) {
        const auto k = static_cast<uint32_t>(Rand(0.0f, static_cast<float>(listCount)));
        index = list[std::min<uint32_t>(k, listCount - 1u)];
      } else {
        index = static_cast<uint32_t>(Rand(0.0f, static_cast<float>(count)));
      }
      // This bounds both routes: a draw equal to count, and a list entry that is past the end of
      // this vertex buffer.
      index = std::min(index, count - 1);
      MATH_tdst_Vector_ v = {0, 0, 0};
      vb->GetPositionCmpr(index, &v);
      return Transform(GlobalOf(mesh), v);
    }
    case 8:
      return circle();
    case 9: {
      const MATH_tdst_Vector_ c = circle();
      return Add(c, Mul(J, -s2 * Rand(0.0f, 1.0f)));
    }
    case 10:
      return ball(0.0f);
    case 11: {
      const float a = Rand(-kPi, kPi);
      const float sg = a < 0.0f ? -1.0f : 1.0f, b = std::fabs(a);
      float u, v;
      if (b < kPi / 4.0f) {
        u = 1.0f;
        v = sg * std::tan(b);
      } else if (b < kPi / 2.0f) {
        u = std::tan(kPi / 2.0f - b);
        v = sg;
      } else if (b < 3.0f * kPi / 4.0f) {
        u = -std::tan(b - kPi / 2.0f);
        v = sg;
      } else {
        u = -1.0f;
        v = sg * std::tan(kPi - b);
      }
      return Add(o, Add(Mul(I, s1 * u), Mul(K, s2 * v)));
    }
    default:
      return V(0, 0, 0);
  }
}

}  // namespace

// Packs an angle and a turning speed, both in radians, into one word as sign and magnitude: bit 31
// is the angle's sign, bits 22 to 30 its size, bit 15 the speed's sign and bits 0 to 14 its size.
// Bits 16 to 21 stay zero.
uint32_t PAG_SetupRotation(float angleMin, float angleMax, float speedMin, float speedMax) {
  float a = Rand(angleMin, angleMax);
  while (std::fabs(a) > k2Pi) a += a < 0.0f ? k2Pi : -k2Pi;
  // The factor is 512 / 2pi, so nine bits cover one turn. An angle of 1 becomes 81; an angle of -1
  // becomes 81 with bit 31 set. The loop above has already brought the angle within one turn, so
  // the mask can only wrap a full turn to 0.
  a *= 81.48733f;
  uint32_t w = 0;
  if (a < 0.0f) {
    w |= 0x80000000u;
    a = -a;
  }
  w |= (ToU32(a) & 0x1FFu) << 22;
  // Here the factor is 65536 / 2pi, so a speed of 1 becomes 10430. Only fifteen bits are kept, so
  // a magnitude of about pi or more wraps round instead of saturating.
  float sp = Rand(speedMin, speedMax) * 10430.38f;
  if (sp < 0.0f) {
    w |= 0x8000u;
    sp = -sp;
  }
  w |= ToU32(sp) & 0x7FFFu;
  return w;
}

// Writes a velocity vector: a drawn scalar speed times a direction taken from the emission matrix,
// the particle's position or the mesh. An unknown mode, or mode 4 without normals, leaves *speed
// as it was, so callers must set it to zero first, as StartStrip does and as EmitOne does by
// clearing the particle.
void PAG_ComputeSpeed(MATH_tdst_Vector_* speed, const MATH_tdst_Vector_* point, PAG_tdst_Struct_* s,
                      const MATH_tdst_Matrix_* m, GEO_VertexBuffer* vb) {
  const float sp = Rand(s->f_SpeedMin, s->f_SpeedMax);
  const MATH_tdst_Vector_ &X = m->I, &Y = m->J, &Z = m->K;
  switch (s->c_SpeedMode) {
    case 0:
      *speed = Mul(Y, -sp);
      break;
    // A fan in the X-Y plane around -Y. The squares of the sine and cosine sum to 1, so the length
    // stays sp when the axes are unit length; an angle of 0 gives plain -Y.
    case 1: {
      const float a = Rand(-s->f_Spread1, s->f_Spread1);
      *speed = Add(Mul(Y, -sp * fOptCos(a)), Mul(X, sp * fOptSin(a)));
      break;
    }
    // The second angle tilts the fan out of its plane towards Z, which turns it into a solid
    // spread.
    case 2: {
      const float a = Rand(-s->f_Spread1, s->f_Spread1), b = Rand(-s->f_Spread2, s->f_Spread2);
      *speed = Add(Add(Mul(Y, -sp * fOptCos(a) * fOptCos(b)), Mul(X, sp * fOptSin(a) * fOptCos(b))),
                   Mul(Z, sp * fOptSin(b)));
      break;
    }
    // Away from the matrix's translation. A point exactly there has no direction and gets zero
    // speed; StartStrip passes that very point, so in this mode its start does not run ahead of
    // the emitter.
    case 3: {
      const MATH_tdst_Vector_ d = Sub(*point, m->T);
      const float len = MATH_f_NormVector(&d);
      *speed = len != 0.0f ? Mul(d, sp / len) : V(0, 0, 0);
      break;
    }
    // Only normal 0 is read, so the particles share one base direction. In this mode the two
    // spreads are the low and high ends of an offset added to each component, not angles as in
    // modes 1 and 2.
    case 4:
      if (vb != nullptr && vb->GetNumNormal() > 0) {
        MATH_tdst_Vector_ n = {0, 0, 0};
        vb->GetNormalCmpr(0, &n);
        *speed = Mul(n, sp);
        if (s->f_Spread1 != 0.0f || s->f_Spread2 != 0.0f) {
          speed->x += Rand(s->f_Spread1, s->f_Spread2);
          speed->y += Rand(s->f_Spread1, s->f_Spread2);
          speed->z += Rand(s->f_Spread1, s->f_Spread2);
        }
      }
      break;
    default:
      break;
  }
}

// Works out how many particles one slot makes now and prepares its matrix, storage and motion. The
// outputs are written only on the way to the end, so an early return leaves them as the caller set
// them. A result of 0 means that nothing is to be emitted.
int32_t PAG_SetupGeneratorForGenerate(PAG_tdst_Generator_* g, OBJ_tdst_GameObject_* object,
                                      PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, PAG_tdst_P_** particles,
                                      MATH_tdst_Matrix_** matrix, MATH_tdst_Vector_* pathStep,
                                      MATH_tdst_Vector_* emitterVelocity, int32_t slot, float dt,
                                      int32_t count, GEO_VertexBuffer*) {
  // Static because its address is handed out through *matrix. The next call overwrites it and the
  // emission moves its translation, so the caller must finish one slot before it sets up the next.
  static MATH_tdst_Matrix_ s_Emission;
  if ((g->ul_RunFlags & PAG_Run_Ending) != 0 || (b->ul_RunFlags & PAG_Run_Ending) != 0) return 0;
  OBJ_tdst_GameObject_* attached = Attached(*g);
  if (attached != nullptr) {
    MATH_tdst_Matrix_ parent;
    MATH_CopyMatrix(&parent, GlobalOf(attached));
    // The parent is stripped before the multiplication, so the generator's own local offset and
    // rotation survive in the world matrix. The rotation option counts only together with the
    // emitter-space option.
    if ((b->ul_Options & PAG_Option_EmitterSpace) != 0) {
      MATH_ClearTranslation(&parent);
      if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) {
        const MATH_tdst_Vector_ t = parent.T;
        // The type is read before the identity reset and put back without its rotation bit, so
        // that it matches the contents.
        const uint32_t type = parent.lType & ~MATH_Ci_Rotation;
        MATH_SetIdentityMatrix(&parent);
        parent.T = t;
        parent.lType = type;
      }
    }
    MATH_MulMatrixMatrix(&g->st_WorldMatrix, &g->st_LocalMatrix, &parent);
  }
  g->f_EmitAccumulator += dt;
  // Whole particles are taken from the accumulated time and only their share of time is
  // subtracted, so the fraction carries over. With a frequency of 10 and 0.25 accumulated, n is 2
  // and 0.05 remains. A zero frequency skips the division.
  int32_t n = static_cast<int32_t>(b->f_CurrentFrequency * g->f_EmitAccumulator);
  if (b->f_CurrentFrequency != 0.0f) g->f_EmitAccumulator -= static_cast<float>(n) / b->f_CurrentFrequency;
  // A generator that has not emitted yet makes at least one particle, however small dt is.
  // FirstEmission sets the flag once a particle really is made.
  if ((g->ul_RunFlags & PAG_Run_FirstEmission) == 0 && n <= 0) n = 1;
  int32_t capacity = Capacity(*g, b);
  // Growing strips get larger storage instead of losing points at the limit. With 10 alive, 3 new
  // and a capacity of 12, the slot grows to 14. The local capacity keeps the old length until the
  // end of the block, because the copies and the release need it.
  if (s->c_RenderMode == PAG_Render_Strips && s->uc_StripGrowth == 1 && g->pst_P != nullptr &&
      g->uw_Alive + n > capacity) {
    // The slot's storage grows to the new capacity; the set's capacity follows for slots set up later.
    const int32_t grown = g->uw_Alive + n + 1;
    b->l_Capacity = grown;
    PAG_tdst_P_* fresh = PAG_Pool_GetHandleForParticles(grown);
    if (fresh != nullptr) std::memcpy(static_cast<void*>(fresh), g->pst_P, sizeof(PAG_tdst_P_) * capacity);
    PAG_Pool_ReleaseHandle(g->pst_P, capacity);
    g->pst_P = fresh;
    // The slot is left empty. *matrix has not been written yet, so PAG_Generate still sees a null
    // matrix and skips the slot in spite of the returned 1.
    if (fresh == nullptr) {
      g->uw_Alive = 0;
      g->l_SlotCapacity = 0;
      return 1;
    }
    // Moves one per-particle array to the new length, with the added part zeroed. The element size
    // follows the pointer's type. If the allocation fails, the old array is still freed and the
    // pointer becomes null.
    const auto regrow = [&](auto*& array) {
      using T = std::remove_reference_t<decltype(*array)>;
      auto* next =
          static_cast<T*>(_MEM_p_Alloc(static_cast<uint32_t>(grown) * uint32_t{sizeof(T)}, "PAG_Strip"));
      if (next != nullptr) {
        std::memset(static_cast<void*>(next), 0, sizeof(T) * grown);
        if (array != nullptr) std::memcpy(static_cast<void*>(next), array, sizeof(T) * capacity);
      }
      _MEM_Free(array);
      array = next;
    };
    regrow(g->pw_StripPrev);
    regrow(g->pw_StripNext);
    regrow(g->puw_StripDistance);
    if (s->ul_StripAxisSwitch != 0) regrow(g->pst_StripAxes);
    // Host: every per-particle array of the slot follows, so no slot outgrows its storage.
    if (g->pul_Colors != nullptr) {
      // Colours take four 32-bit words per particle, hence 16 bytes. regrow would count one word
      // per particle, so it cannot be used here.
      auto* next = static_cast<uint32_t*>(_MEM_p_Alloc(static_cast<uint32_t>(grown) * 16u, "PAG_Colors"));
      if (next != nullptr) {
        std::memset(next, 0, static_cast<size_t>(grown) * 16u);
        std::memcpy(next, g->pul_Colors, static_cast<size_t>(capacity) * 16u);
      }
      _MEM_Free(g->pul_Colors);
      g->pul_Colors = next;
    }
    // regrow allocates even when it is given a null array, so these optional arrays are tested
    // first; otherwise unused features would gain storage.
    if (g->pst_Extra != nullptr) regrow(g->pst_Extra);
    if (g->puc_Variants != nullptr) regrow(g->puc_Variants);
    if (g->pf_AttractorTimers != nullptr) regrow(g->pf_AttractorTimers);
    g->l_SlotCapacity = grown;
    capacity = grown;
    // A strip cannot be linked without these three arrays, so losing one empties the slot and
    // emits nothing.
    if (g->pw_StripPrev == nullptr || g->pw_StripNext == nullptr || g->puw_StripDistance == nullptr) {
      g->uw_Alive = 0;
      return 0;
    }
  }
  // An explicit count replaces the amount derived from the frequency; the accumulator has already
  // been charged for that amount.
  if (count != 0) n = count;
  if (g->uw_Alive + n > capacity) n = capacity - g->uw_Alive;
  // The budget limits only emission driven by frequency; an explicit count does not draw on it.
  // With a budget of 5 and 3 wanted per call, successive calls give 3, 2 and then 0.
  if ((g->ul_Flags & PAG_Flag_Budget) != 0 && count == 0) {
    n = std::min(n, g->l_Budget);
    g->l_Budget = std::max(g->l_Budget - n, 0);
  }
  // Zero goes on, so the matrix and storage are still prepared; only a negative room left by the
  // capacity clamp stops here.
  if (n < 0) return 0;
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesDone);
  // A type of 0 marks a world matrix that was not filled in, and the object's own matrix is used
  // instead. Working on a copy keeps the later changes out of both sources.
  MATH_CopyMatrix(&s_Emission, g->st_WorldMatrix.lType != 0 ? &g->st_WorldMatrix : GlobalOf(object));
  // With an attached object, the parent was already stripped above; doing it again here would
  // throw away the generator's local transform.
  if (attached == nullptr && (b->ul_Options & PAG_Option_EmitterSpace) != 0) {
    MATH_ClearTranslation(&s_Emission);
    if ((b->ul_Options & PAG_Option_EmitterRotation) != 0) {
      const uint32_t type = s_Emission.lType & ~MATH_Ci_Rotation;
      MATH_SetIdentityMatrix(&s_Emission);
      s_Emission.lType = type;
    }
  }
  *matrix = &s_Emission;
  if (g->pst_P == nullptr) PAG_AllocateOneGenerator(s, b, slot);
  if (g->pst_P == nullptr) return 0;
  *particles = g->pst_P;
  // Starts the motion tracking when no earlier position is known. Bit 0x8000 records that
  // st_PrevPos is valid; without it the first step would be measured from a meaningless point.
  const auto startPath = [&]() {
    g->st_PrevPos = s_Emission.T;
    *pathStep = V(0, 0, 0);
    *emitterVelocity = V(0, 0, 0);
    g->uw_EmitterFlags |= 0x8000u;
  };
  if ((b->ul_Options & PAG_Option_InheritVelocity) != 0 && n != 0) {
    if ((g->uw_EmitterFlags & 0x8000u) != 0) {
      *emitterVelocity = Mul(Sub(s_Emission.T, g->st_PrevPos), s->f_EmitterVelocity);
      // Under path spreading, the old position must survive until the next block, which needs it
      // for the step and updates it itself.
      if ((b->ul_Flags & PAG_Flag_PathSpread) == 0) g->st_PrevPos = s_Emission.T;
    } else {
      startPath();
    }
  }
  // Spreads the new particles over the path since the last emission. The matrix goes back to the
  // old position and EmitOne adds one step before each particle: moving from 0 to 12 with n = 4
  // gives 3, 6, 9 and 12, so the last one lands on the emitter.
  if ((b->ul_Flags & PAG_Flag_PathSpread) != 0 && n != 0) {
    if ((g->uw_EmitterFlags & 0x8000u) != 0) {
      *pathStep = Mul(Sub(s_Emission.T, g->st_PrevPos), 1.0f / static_cast<float>(n));
      const MATH_tdst_Vector_ old = g->st_PrevPos;
      g->st_PrevPos = s_Emission.T;
      s_Emission.T = old;
    } else {
      startPath();
    }
  }
  if (s->c_RenderMode == PAG_Render_Strips) {
    // A strip in state 1 emits only on an explicit count. This puts back the unclamped count, and
    // the loop in PAG_ProcessGeneratorForGenerate is what then stops at the capacity.
    if (g->l_StripState == 1)
      n = count;
    else if (g->l_StripState == 2 && b->f_Frequency == 0.0f)
      n = 0;
  }
  return n;
}

namespace {

// What the particles of one slot's emission share.
struct Emission {
  PAG_tdst_Generator_* g;
  OBJ_tdst_GameObject_* object;
  PAG_tdst_Struct_* s;
  PAG_tdst_Buffers_* b;
  // Its translation serves as a moving cursor while the particles are made.
  MATH_tdst_Matrix_* M;
  MATH_tdst_Vector_ I, J, K, o;  // the emission frame and point
  // Stays zero outside strip mode, so the subtraction in Place then changes nothing.
  MATH_tdst_Vector_ stripStep;
  const MATH_tdst_Vector_* pathStep;
  const MATH_tdst_Vector_* emitterVelocity;
  GEO_tdst_Object_* geo;
  GEO_VertexBuffer* vb;
  const uint16_t* vertexList;
  uint16_t vertexCount;
  int32_t capacity;
  PAG_tdst_Buffers_* trailSet;
};

// A strip's new points start from its newest point (or one emission speed ahead) and walk back to the
// emitter: M's translation moves to the start and the step between points is kept.
void StartStrip(Emission& e, int32_t n, const PAG_tdst_P_* particles) {
  // Set to zero because some speed modes write nothing.
  MATH_tdst_Vector_ speed = {0, 0, 0};
  PAG_ComputeSpeed(&speed, &e.M->T, e.s, e.M, e.vb);
  if (e.s->c_RenderMode != PAG_Render_Strips) return;
  const PAG_tdst_Generator_* g = e.g;
  MATH_tdst_Vector_ start;
  // The head is used only when the slot holds more points than this call adds and the index lies
  // within the live particles. The emission point o is taken off because ShapePoint adds it again.
  if (g->uw_Alive > n && g->w_StripHead >= 0 && g->w_StripHead < g->uw_Alive)
    start = Sub(particles[g->w_StripHead].st_Pos, e.o);
  else
    start = Add(e.M->T, Mul(speed, static_cast<float>(n) / 60.0f));
  // Place subtracts the step before it places a point. From a start of 8 to an emitter at 0 with n
  // = 4, the step is 2 and the points fall at 6, 4, 2 and 0. The division needs n above zero,
  // which the caller has checked.
  e.stripStep = Mul(Sub(start, e.M->T), 1.0f / static_cast<float>(n));
  e.M->T = start;
}

// The new particle becomes the strip's head; true when it is a joint (it closes or opens a section).
bool LinkIntoStrip(PAG_tdst_Generator_* g, PAG_tdst_P_& p, int32_t i) {
  // The strip is a doubly linked list of particle indices: next leads to the older point, prev to
  // the newer one. Slots without these arrays are not strips.
  if (g->pw_StripPrev == nullptr) return false;
  if (g->w_StripHead != PAG_Cw_NoStrip) g->pw_StripPrev[g->w_StripHead] = static_cast<int16_t>(i);
  g->pw_StripPrev[i] = PAG_Cw_NoStrip;
  g->pw_StripNext[i] = g->w_StripHead;
  g->w_StripHead = static_cast<int16_t>(i);
  g->puw_StripDistance[i] = 0;
  // A section change takes two particles. In state 1 the first gets the joint and break bits and
  // the state becomes 2; the second gets only the joint bit and the state returns to 0. The third
  // is an ordinary point.
  if (g->l_StripState == 1) {
    p.ul_Flags = PAG_P_StripJoint | PAG_P_StripBreak | PAG_P_Death;
    g->l_StripState = 2;
    return true;
  }
  if (g->l_StripState != 0) {
    p.ul_Flags = PAG_P_StripJoint | PAG_P_Death;
    g->l_StripState = 0;
    return true;
  }
  return false;
}

// A generator's first emission plays the definition's sound event.
void FirstEmission(PAG_tdst_Generator_* g, const PAG_tdst_Struct_* s) {
  if ((g->ul_RunFlags & PAG_Run_FirstEmission) != 0) return;
  // Set even when there is no sound event or hook, because this flag also ends the rule of at
  // least one particle in PAG_SetupGeneratorForGenerate.
  g->ul_RunFlags |= PAG_Run_FirstEmission;
  if (s->ul_SoundEvent != PAG_Cul_NoSoundEvent && Hooks() != nullptr && Hooks()->pfn_SoundEvent)
    Hooks()->pfn_SoundEvent(s->ul_SoundEvent, g);
}

// The sprite animation step byte: half the drawn step (at least 1 when a step is set), bit 7 for a
// negative one.
uint8_t DrawAnimStep(const PAG_tdst_Struct_* s) {
  int32_t step =
      s->c_AnimStepMin == s->c_AnimStepMax ? s->c_AnimStepMin : RandInt(s->c_AnimStepMin, s->c_AnimStepMax);
  // A fixed step of 5 gives 2, a step of 1 gives 0 and is raised to 1, and a step of -6 gives 3
  // with bit 7 set, 0x83.
  step /= 2;
  if (step == 0 && (s->c_AnimStepMin != 0 || s->c_AnimStepMax != 0)) step = 1;
  return step < 0 ? static_cast<uint8_t>((-step & 0x7F) | 0x80) : static_cast<uint8_t>(step);
}

// The per-particle arrays: the frame variant, the attractor timer, the extra information and the
// colours (the timebase's first colour, or the particle's own four drawn between the two sets).
void StartArrays(const Emission& e, PAG_tdst_P_& p, int32_t i, PAG_tdst_P_ExtraInfo_* x) {
  PAG_tdst_Generator_* g = e.g;
  const PAG_tdst_Struct_* s = e.s;
  const PAG_tdst_Buffers_* b = e.b;
  if (g->puc_Variants != nullptr) g->puc_Variants[i] = static_cast<uint8_t>(RandInt(0, s->uc_FrameVariants));
  if (g->pf_AttractorTimers != nullptr) g->pf_AttractorTimers[i] = 0.0f;
  // Clearing the particle does not touch the parallel arrays, so index i may still hold an earlier
  // particle's values here.
  if (x != nullptr) {
    x->st_Disturbance = V(0, 0, 0);
    if ((b->ul_Options & PAG_Option_Disturbed) != 0) {
      x->f_RotationDisturbance = 0.0f;
      x->ul_Color = 0;
      p.ul_Flags &= ~PAG_P_DeathColorCaptured;
    }
  }
  if ((b->ul_Options & PAG_Option_Timebase) != 0) {
    if (x != nullptr) {
      const auto byte = [&](int32_t k2) {
        // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128 and 1.0 becomes 255. Tracks 3 to
        // 6 fill the word from the lowest byte up.
        return ToU32(s->ast_Timebase[k2].Evalutate(0.0f, 0) * 255.0f + 0.5f) & 0xFFu;
      };
      x->ul_Color = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (byte(6) << 24);
    }
  } else if ((b->ul_Options & PAG_Option_AltColors) != 0 && g->pul_Colors != nullptr) {
    // Each of the four colours blends entry k with entry k + 4 of the definition. With the shared
    // option one draw serves all four, so they keep the same place between the two sets.
    uint32_t* c = &g->pul_Colors[4 * i];
    const bool shared = (b->ul_Options & PAG_Option_SharedColorDraw) != 0;
    const float t0 = Rand(0.0f, 1.0f);
    const float t1 = shared ? t0 : Rand(0.0f, 1.0f);
    const float t2 = shared ? t0 : Rand(0.0f, 1.0f);
    const float t3 = shared ? t0 : Rand(0.0f, 1.0f);
    c[0] = COLOR_ul_Blend(s->aul_Colors[2], s->aul_Colors[6], t0);
    c[1] = COLOR_ul_Blend(s->aul_Colors[0], s->aul_Colors[4], t1);
    c[2] = COLOR_ul_Blend(s->aul_Colors[1], s->aul_Colors[5], t2);
    c[3] = COLOR_ul_Blend(s->aul_Colors[3], s->aul_Colors[7], t3);
  }
}

// The first phase: the timebase life, else birth, else main life, else death (a joint keeps its own).
void StartPhase(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_& p, bool joint) {
  // Only the birth and death bits are cleared here, so the joint bits set by LinkIntoStrip remain.
  // The other branch assigns the whole flag word, which is why StartPhase must run before the
  // steps that add mirror, frame or attachment bits.
  if ((b->ul_Options & PAG_Option_Timebase) != 0) {
    p.f_PhaseLeft = Rand(s->f_TimebaseLifeMin, s->f_TimebaseLifeMax);
    p.ul_Flags &= ~(PAG_P_Birth | PAG_P_Death);
  } else if (!joint) {
    if (s->f_BirthMax != 0.0f) {
      p.f_PhaseLeft = Rand(s->f_BirthMin, s->f_BirthMax);
      p.ul_Flags = PAG_P_Birth;
    }
    // Also reached when the birth time was drawn as zero, so such a particle goes straight to its
    // main life.
    if (p.f_PhaseLeft == 0.0f) {
      p.f_PhaseLeft = Rand(s->f_LifeMin, s->f_LifeMax);
      p.ul_Flags = 0;
      if (p.f_PhaseLeft == 0.0f && s->f_DeathMax != 0.0f) {
        p.f_PhaseLeft = Rand(s->f_DeathMin, s->f_DeathMax);
        p.ul_Flags = PAG_P_Death;
      }
    }
  }
  // A phase of 4 gives 0.25. A zero phase, as a joint has outside the timebase, gives 0 instead of
  // a division by zero.
  p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
}

// Render mode 1: the drawn object's depth scale, and a drawn particle object starts emitting afresh.
void StartObjectRecord(const Emission& e, int32_t i, float width) {
  const PAG_tdst_Struct_* s = e.s;
  if (s->c_RenderMode != PAG_Render_Objects || e.g->pst_Objects == nullptr) return;
  PAG_tdst_P_Object_& r = e.g->pst_Objects[i];
  // The square option uses the width for the depth too, so the object keeps equal scale on its
  // axes.
  r.f_DepthScale = (e.b->ul_Flags & PAG_Flag_Square) != 0 ? width : Rand(s->f_Scale3DMin, s->f_Scale3DMax);
  // The drawn object may have a particle set of its own. Its flags are added after the sync, on
  // top of whatever the sync leaves.
  if (PAG_tdst_Buffers_* inner = SetOf(r.pst_Object)) {
    inner->l_SyncReset = -1;
    PAG_SyncBufferWithGenerator(PAG_pst_GetGameObjectParticleGenerator(r.pst_Object), inner);
    inner->ul_RunFlags |= PAG_Run_Emitting;
    inner->ul_Flags |= PAG_Flag_ObjectSpace;
    inner->ul_Options |= PAG_Option_NeverDrawn | PAG_Option_StopWhenSpent;
  }
}

// The strip head's distance from the section start, and its axis when the strip switches axes.
void StripDistanceAndAxis(const Emission& e, int32_t i, int32_t stateAtStart) {
  PAG_tdst_Generator_* g = e.g;
  if (g->pw_StripNext != nullptr && g->w_StripHead >= 0) {
    const int16_t head = g->w_StripHead, older = g->pw_StripNext[head];
    // The count restarts at 0 on the second joint of a section or when there is no valid older
    // point; otherwise it is the older point's count plus 1. The state comes from before the
    // linking, since LinkIntoStrip has already changed it.
    g->puw_StripDistance[head] = stateAtStart == 2 || older < 0 || older >= e.capacity
                                     ? 0
                                     : static_cast<uint16_t>(g->puw_StripDistance[older] + 1);
  }
  if (g->pst_StripAxes != nullptr) {
    MATH_tdst_Vector_ a = {0, 0, 0}, axisB = {0, 0, 0};
    MATH_tdst_Vector_ *ra = nullptr, *rb = nullptr;
    // The rotation option is forced on for this one query and then restored, so the set's other
    // users see their own options. Only the second axis is kept.
    const uint32_t saved = e.b->ul_Options;
    e.b->ul_Options |= PAG_Option_EmitterRotation;
    PAG_GetGeneratorAxis(e.object, e.s, g, &a, &axisB, nullptr, nullptr, nullptr, nullptr, &ra, &rb, nullptr);
    e.b->ul_Options = saved;
    g->pst_StripAxes[i] = Unit(*rb);
  }
}

// The swing's start and mirrors, the definition's mirrors, and a random first frame.
void StartMirrorsAndFrame(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_& p,
                          PAG_tdst_P_ExtraInfo_* x) {
  if ((b->ul_Options & PAG_Option_Swing) != 0) {
    if (x != nullptr) x->f_RotationDisturbance = Rand(0.0f, 6.28f);
    // The two low bits choose the mirrors independently, which gives four combinations.
    const int32_t m = std::rand() & 3;
    if ((m & 1) != 0) p.ul_Flags |= PAG_P_MirrorU;
    if ((m & 2) != 0) p.ul_Flags |= PAG_P_MirrorV;
  }
  // Bit 1 mirrors U outright and bit 2 leaves it to a draw; bits 4 and 8 do the same for V. Bits
  // are only added, so a mirror chosen by the swing is never undone here.
  if ((s->uc_Mirror & 0x1) != 0 || ((s->uc_Mirror & 0x2) != 0 && RandInt(0, 2) != 0))
    p.ul_Flags |= PAG_P_MirrorU;
  if ((s->uc_Mirror & 0x4) != 0 || ((s->uc_Mirror & 0x8) != 0 && RandInt(0, 2) != 0))
    p.ul_Flags |= PAG_P_MirrorV;
  const int32_t frames = Frames(s);
  if ((b->ul_Options & PAG_Option_AnimRandomStart) != 0 && frames > 1) {
    // The clamp covers a draw equal to the frame count: with 4 frames, 4.0 becomes frame 3, stored
    // as 0x300.
    const int32_t f =
        std::min(frames - 1, std::max(0, static_cast<int32_t>(Rand(0.0f, static_cast<float>(frames)))));
    p.ul_Flags |= (static_cast<uint32_t>(f) << 8) & PAG_P_FrameMask;
  }
}

// The position on the shape, placed by the emission matrix, and the speed.
void Place(Emission& e, PAG_tdst_P_& p) {
  PAG_tdst_Struct_* s = e.s;
  const PAG_tdst_Buffers_* b = e.b;
  MATH_tdst_Matrix_* M = e.M;
  p.st_Pos =
      ShapePoint(s, p, e.I, e.J, e.K, e.o, s->pst_MeshObject, e.geo, e.vb, e.vertexList, e.vertexCount);
  // Moves the cursor before it is used, so the last strip point ends on the emitter.
  M->T = Sub(M->T, e.stripStep);
  if ((b->ul_Options & (PAG_Option_EmitterSpace | PAG_Option_EmitterRotation)) != 0)
    p.st_Pos = Transform(M, p.st_Pos);
  else
    p.st_Pos = Add(p.st_Pos, M->T);
  // Runs after the placement because speed mode 3 needs the final position. Attached particles are
  // left out because their speed field holds the packed triangle data.
  if ((b->ul_Flags & (PAG_Flag_MeshAttach | PAG_Flag_NoSpeed)) == 0)
    PAG_ComputeSpeed(&p.st_Speed, &p.st_Pos, s, M, e.vb);
  // Added before the turn below, so a mesh object's rotation also turns the inherited velocity.
  if ((b->ul_Options & PAG_Option_InheritVelocity) != 0) p.st_Speed = Add(p.st_Speed, *e.emitterVelocity);
  if ((b->ul_Options & PAG_Option_MeshSpeed) != 0 && s->pst_MeshObject != nullptr)
    p.st_Speed = Turn(GlobalOf(s->pst_MeshObject), p.st_Speed);
}

// The rotation words: drawn from the ranges under behaviour flag 0x1000 (a 3D particle's two further
// words too, or none under its no-rotation option), else none.
void StartRotation(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_& p,
                   PAG_tdst_P_Object_* rec) {
  if ((b->ul_Flags & PAG_Flag_Rotate) == 0) {
    p.ul_Rotation = 0;
    if (rec != nullptr) rec->ul_Rotation2 = rec->ul_Rotation3 = 0;
    return;
  }
  p.ul_Rotation =
      PAG_SetupRotation(s->af_Rotation[0], s->af_Rotation[1], s->af_Rotation[2], s->af_Rotation[3]);
  if (rec == nullptr) return;
  // The no-rotation option clears the first word as well, although it has just been drawn.
  if ((s->uc_3DOptions & 0x1) != 0) {
    p.ul_Rotation = rec->ul_Rotation2 = rec->ul_Rotation3 = 0;
  } else {
    rec->ul_Rotation2 =
        PAG_SetupRotation(s->af_Rotation2[0], s->af_Rotation2[1], s->af_Rotation2[2], s->af_Rotation2[3]);
    rec->ul_Rotation3 =
        PAG_SetupRotation(s->af_Rotation3[0], s->af_Rotation3[1], s->af_Rotation3[2], s->af_Rotation3[3]);
  }
}

// A generator of the trail object follows the particle, within the trail limit.
void StartTrail(const Emission& e, PAG_tdst_P_& p) {
  const PAG_tdst_Struct_* s = e.s;
  if (e.trailSet == nullptr) return;
  const MATH_tdst_Vector_ at = WorldPosition(e.b, e.object, p.st_Pos);
  // An object cannot be its own trail, which would make it spawn generators from its own emission.
  // A limit of 0 means no limit; a limit of 10 stops new trails once 10 are in use.
  if (s->pst_TrailObject != e.object && (s->uw_TrailLimit == 0 || s->uw_TrailLimit > e.trailSet->l_NbInUse)) {
    const int32_t id = SpawnAt(s->pst_TrailObject, at);
    // The id is stored only if the set really holds that generator; otherwise the field stays 0
    // from the clearing in EmitOne.
    if (FindGenerator(e.trailSet, id) != nullptr) p.l_TrailGenerator = id;
  }
}

// One new particle at index i of the slot.
void EmitOne(Emission& e, PAG_tdst_P_* particles) {
  PAG_tdst_Generator_* g = e.g;
  PAG_tdst_Struct_* s = e.s;
  PAG_tdst_Buffers_* b = e.b;
  if ((b->ul_Flags & PAG_Flag_PathSpread) != 0) e.M->T = Add(e.M->T, *e.pathStep);
  const float width = Rand(s->f_WidthMin, s->f_WidthMax);
  const float height = (b->ul_Flags & PAG_Flag_Square) != 0 ? width : Rand(s->f_HeightMin, s->f_HeightMax);
  // The particle counts as alive from here on, and i is its index in every parallel array of the
  // slot.
  const int32_t i = g->uw_Alive++;
  if (g->pf_Ages != nullptr) g->pf_Ages[i] = 0.0f;
  PAG_tdst_P_& p = particles[i];
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  // Read before LinkIntoStrip, which may advance the state; StripDistanceAndAxis needs the old
  // value.
  const int32_t stateAtStart = g->l_StripState;
  const bool joint = LinkIntoStrip(g, p, i);
  FirstEmission(g, s);
  p.f_PhaseLeft = 0.0f;
  p.f_AnimTime = 0.0f;
  p.uc_AnimStep = DrawAnimStep(s);
  PAG_tdst_P_ExtraInfo_* x = g->pst_Extra != nullptr ? &g->pst_Extra[i] : nullptr;
  StartArrays(e, p, i, x);
  StartPhase(s, b, p, joint);
  p.f_Width = width;
  p.f_Height = height;
  StartObjectRecord(e, i, width);
  StripDistanceAndAxis(e, i, stateAtStart);
  StartMirrorsAndFrame(s, b, p, x);
  Place(e, p);
  PAG_tdst_P_Object_* rec =
      s->c_RenderMode == PAG_Render_Objects && g->pst_Objects != nullptr ? &g->pst_Objects[i] : nullptr;
  StartRotation(s, b, p, rec);
  // Last, because the trail generator is spawned at the position that Place has just set.
  StartTrail(e, p);
}

}  // namespace

void PAG_ProcessGeneratorForGenerate(PAG_tdst_Generator_* g, OBJ_tdst_GameObject_* object, int32_t n,
                                     PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, PAG_tdst_P_* particles,
                                     MATH_tdst_Matrix_* M, MATH_tdst_Vector_* pathStep,
                                     MATH_tdst_Vector_* emitterVelocity, GEO_tdst_Object_* geo,
                                     GEO_VertexBuffer* vb, uint16_t* vertexList, uint16_t vertexCount) {
  if (particles == nullptr || n <= 0) return;
  // Positional initialisers: their order must follow the fields of Emission.
  Emission e{g,        object,          s,   b,  M,          {},          {}, {},     {}, {0, 0, 0},
             pathStep, emitterVelocity, geo, vb, vertexList, vertexCount, 0,  nullptr};
  EmissionFrame(s, &e.I, &e.J, &e.K, &e.o);
  // Needs the emission point from EmissionFrame, and must precede the loop, because it moves the
  // translation from which the points walk back.
  StartStrip(e, n, particles);
  // The translation is written directly while particles are made, so the matrix type has to
  // declare one even if it had none before.
  M->lType |= MATH_Ci_Translation;
  // Read again here because the setup may have enlarged the slot.
  e.capacity = Capacity(*g, b);
  e.trailSet = SetOf(s->pst_TrailObject);
  for (int32_t k = 0; k < n && g->uw_Alive < e.capacity; ++k) EmitOne(e, particles);
}

void PAG_Generate(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, float dt,
                  int32_t count, bool, uint16_t* vertices, uint16_t vertexCount) {
  if (b == nullptr || s == nullptr || object == nullptr || b->pst_Generators == nullptr) return;
  // With no frequency and no explicit count, nothing runs, not even the first-emission minimum.
  if (b->f_CurrentFrequency == 0.0f && count == 0) return;
  GEO_tdst_Object_* geo = MeshGeometry(s);
  // Host: a skinned mesh emits from its own vertices; the display's skinned copy is not kept here.
  GEO_VertexBuffer* vb =
      geo != nullptr && geo->st_VertexBuffer.GetNumPosition() > 0 ? &geo->st_VertexBuffer : nullptr;
  for (int32_t i = 0; i < b->l_NbSlots; ++i) {
    PAG_tdst_Generator_* g = &b->pst_Generators[i];
    // An id of 0 marks a free slot. An explicit count applies to each used slot, not to the set as
    // a whole.
    if (g->l_Id == 0) continue;
    PAG_tdst_P_* particles = nullptr;
    // Must start as null for each slot: a setup that stops early leaves it so, and the test below
    // then skips the emission.
    MATH_tdst_Matrix_* M = nullptr;
    MATH_tdst_Vector_ path = {0, 0, 0}, velocity = {0, 0, 0};
    const int32_t n =
        PAG_SetupGeneratorForGenerate(g, object, s, b, &particles, &M, &path, &velocity, i, dt, count, vb);
    if (n != 0 && M != nullptr)
      PAG_ProcessGeneratorForGenerate(g, object, n, s, b, g->pst_P, M, &path, &velocity, geo, vb, vertices,
                                      vertexCount);
  }
}
