// The particle update: one pass moves, ages and retires the particles of a run-time set in whole
// 1/60 s steps, with the default motion, triangle attachment and the five attractor motions, and
// advances the set's emission periods and pauses.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixAdvanced.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/PAGDispersion.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOvertexbuffer.h"

using namespace pag_detail;

// ---- Update --------------------------------------------------------------------------------------

namespace {

// What one update pass shares between its slots and particles.
struct Pass {
  OBJ_tdst_GameObject_* object;
  PAG_tdst_Struct_* s;
  PAG_tdst_Buffers_* b;
  float dt;
  // F and C hold the floor and ceiling heights, rebased for each slot under
  // PAG_Option_RelativeHeights. k3 turns positions into attractor mode 3's own units (0 in the
  // other modes). L is the time step for velocity gain: kStep, shortened when the frequency fade
  // applies.
  float F, C, k3, L;
  // The definition's acceleration plus the scaled wind, worked out once per pass so that the
  // shared definition itself stays unchanged.
  MATH_tdst_Vector_ A;
  GEO_tdst_Object_* mesh;
  // The display's current software vertices, read for the positions instead of the mesh's own (null:
  // the mesh's).
  const GEO_VertexBuffer* displayVertices;
  // Null when the object named by the definition has no generator; Remove then skips that spawn.
  PAG_tdst_Buffers_* spawnA;
  PAG_tdst_Buffers_* spawnB;
  PAG_tdst_Buffers_* burst;
  PAG_tdst_Buffers_* trail;
  MATH_tdst_Matrix_ inverseAttractor;
};

// Brings a into -limit to limit by repeated steps of by. With limit and by both 2 pi, 7.0 becomes
// about 0.72. NaN fails both tests and comes back as it is.
float Wrap(float a, float limit, float by) {
  while (a > limit) a -= by;
  while (a < -limit) a += by;
  return a;
}

// A fixed spread of the swing ranges over the pool: what the record's address gave on the console.
uint32_t SpreadBits(const PAG_tdst_P_* p) {
  // The spread follows the particle's place in the pool, so a particle that Remove moves into
  // another place takes over that place's spread.
  const ptrdiff_t index = PAG_g_GlobalParticlePool != nullptr ? p - PAG_g_GlobalParticlePool : 0;
  return static_cast<uint32_t>(index) * uint32_t{sizeof(PAG_tdst_P_)};
}

// Bits 4 to 6 pick one of eight periods, evenly spaced from f_SwingPeriodMin to f_DisturberPush,
// which serves as the upper end here. With bits 0x30, q is 48/112, so a range of 1 to 8 gives 4.
float SwingPeriod(const PAG_tdst_Struct_* s, uint32_t bits) {
  const float q = static_cast<float>(bits & 0x70u) / 112.0f;
  return s->f_SwingPeriodMin + q * (s->f_DisturberPush - s->f_SwingPeriodMin);
}

// The fraction of the current period already elapsed: time 5 with period 2 gives 0.5. A zero,
// negative or NaN period gives 0, which keeps NaN out of the sine and cosine that use it.
float SwingPhase(float time, float period) {
  if (!(period > 0.0f)) return 0.0f;
  return std::fmod(time, period) / period;
}

// The angle of a rotation word grows (or shrinks, against its speed's sign) by its speed times k.
uint32_t AdvanceRotation(uint32_t w, float k) {
  // The word holds the angle's sign in bit 31, its size in bits 16 to 30, the speed's sign in bit
  // 15 and its size in bits 0 to 14.
  const auto d = static_cast<int32_t>(static_cast<float>(w & 0x7FFFu) * k);
  int32_t mag = static_cast<int32_t>((w >> 16) & 0x7FFFu);
  // With equal signs the angle's size grows, otherwise it shrinks: size 50 and speed 100 with k 1
  // give 150 or -50.
  const bool same = ((w >> 15) & 1u) == (w >> 31);
  mag = same ? mag + d : mag - d;
  // The 15-bit mask drops whole turns, because 32768 is one turn. A size of -50 becomes 32718, the
  // same direction, so the sign bit can stay as it was.
  return (w & 0x8000FFFFu) | ((static_cast<uint32_t>(mag) & 0x7FFFu) << 16);
}

// Scales the speed's size alone. The result is cut to 15 bits so that it cannot spill into the
// speed's sign or the angle above it.
uint32_t ScaleRotationSpeed(uint32_t w, float f) {
  return (w & 0xFFFF8000u) | (ToU32(static_cast<float>(w & 0x7FFFu) * f) & 0x7FFFu);
}

// How a strip neighbour counts for removal: 0 still living, 1 kept as a joint, 2 absent or at the
// end of its death. Goes lets a particle leave when neither neighbour is 0.
int32_t StripState(const PAG_tdst_Generator_& g, int16_t j) {
  if (j == PAG_Cw_NoStrip || j < 0 || j >= g.uw_Alive) return 2;
  const PAG_tdst_P_& q = g.pst_P[j];
  // Tested before the death flag because Goes gives a joint the death flag and no time left as
  // well; in the other order a joint would read as 2.
  if ((q.ul_Flags & PAG_P_StripJoint) != 0) return 1;
  if ((q.ul_Flags & PAG_P_Death) != 0 && q.f_PhaseLeft <= 0.0f) return 2;
  return 0;
}

// Takes particle i out of the strip by linking its neighbours to each other: in the chain 4, 7, 2,
// removing 7 sets next[4] to 2 and prev[2] to 4. It must run before Remove refills place i, while
// the indices still mean the same particles.
void Unlink(PAG_tdst_Generator_& g, int32_t i) {
  const int16_t prev = g.pw_StripPrev[i], next = g.pw_StripNext[i];
  const auto valid = [&](int16_t j) { return j >= 0 && j < g.uw_Alive; };
  if (valid(prev)) g.pw_StripNext[prev] = next;
  if (valid(next)) g.pw_StripPrev[next] = prev;
  g.pw_StripPrev[i] = g.pw_StripNext[i] = PAG_Cw_NoStrip;
  // The head passes to the previous particle, else to the next one; with neither it becomes
  // PAG_Cw_NoStrip.
  if (g.w_StripHead == i) g.w_StripHead = prev != PAG_Cw_NoStrip ? prev : next;
}

// The removal decision at the end of the death phase: true when the particle goes.
bool Goes(Pass& c, PAG_tdst_Generator_& g, int32_t i) {
  PAG_tdst_P_& p = g.pst_P[i];
  // A strip particle that still has a living neighbour cannot vanish, since the segment between
  // them needs both ends. It stays as a joint, and the question is put again on later passes.
  if (g.pw_StripPrev != nullptr && g.pw_StripNext != nullptr) {
    // StripState counts a dying neighbour as gone at zero or less, so the time is set to exactly 0
    // before either side is judged.
    p.f_PhaseLeft = 0.0f;
    const int32_t sP = StripState(g, g.pw_StripPrev[i]), sN = StripState(g, g.pw_StripNext[i]);
    bool go;
    // A joint that is not the head leaves once neither neighbour lives. The head waits longer,
    // until it is the slot's last particle and the budget is 0, so that a strip still being
    // emitted keeps its head.
    if ((p.ul_Flags & PAG_P_StripJoint) != 0) {
      const bool head = g.w_StripHead == i;
      go =
          (!head && sP != 0 && sN != 0) || (head && g.uw_Alive == 1 && g.l_Budget == 0 && sP != 0 && sN != 0);
      if (go && head) {
        g.w_StripHead = PAG_Cw_NoStrip;
        g.l_StripState = 2;
      }
    } else {
      go = sP != 0 && sN != 0;
      // The first refusal makes the particle a joint. The death flag stays set, so UpdateParticle
      // comes straight back here instead of drawing a new life or death time.
      if (!go) p.ul_Flags = (p.ul_Flags & ~PAG_P_Birth) | PAG_P_StripJoint | PAG_P_Death;
    }
    if (!go) return false;
    p.ul_Flags = (p.ul_Flags & ~(PAG_P_Birth | PAG_P_StripJoint | PAG_P_StripBreak)) | PAG_P_Death;
    const bool wasHead = g.w_StripHead == i;
    Unlink(g, i);
    // Unlink has already handed the head on. It can still read i only if i's links named i itself,
    // and then there is no head left to keep.
    if (wasHead && g.w_StripHead == i) g.w_StripHead = PAG_Cw_NoStrip;
    return true;
  }
  // A particle drawn as an object may carry a particle set of its own. That set is told to end,
  // and the particle stays until the set no longer emits, so that its object is not taken away
  // while the inner effect is running.
  if (c.s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr) {
    OBJ_tdst_GameObject_* drawn = g.pst_Objects[i].pst_Object;
    PAG_tdst_Buffers_* inner = SetOf(drawn);
    if (inner == nullptr) return true;
    // The ending flag makes this a single request, although Goes runs again on later passes while
    // the particle waits.
    if ((inner->ul_RunFlags & PAG_Run_Ending) == 0) {
      inner->ul_RunFlags |= PAG_Run_Ending;
      for (int32_t k = 0; inner->pst_Generators != nullptr && k < inner->l_NbSlots; ++k)
        if (inner->pst_Generators[k].l_Id != 0) {
          inner->pst_Generators[k].ul_RunFlags |= PAG_Run_Ending;
          inner->pst_Generators[k].l_Budget = 0;
        }
      if (PAG_tdst_Struct_* d = PAG_pst_GetGameObjectParticleGenerator(drawn);
          d != nullptr && d->c_RenderMode == PAG_Render_Strips)
        d->uc_StripClose = 1;
    }
    return (inner->ul_RunFlags & PAG_Run_Emitting) == 0;
  }
  return true;
}

// A particle goes: spawns where it ends, its trail ends, the last particle fills its place.
void Remove(Pass& c, PAG_tdst_Generator_& g, int32_t i) {
  PAG_tdst_P_& p = g.pst_P[i];
  // Taken first, because p refers to place i, which the last particle overwrites further down.
  const MATH_tdst_Vector_ at = WorldPosition(c.b, c.object, p.st_Pos);
  const struct {
    OBJ_tdst_GameObject_* object;
    PAG_tdst_Buffers_* set;
    uint16_t limit;
  } spawns[2] = {{c.s->pst_DeathSpawnA, c.spawnA, c.s->uw_DeathSpawnLimitA},
                 {c.s->pst_DeathSpawnB, c.spawnB, c.s->uw_DeathSpawnLimitB}};
  for (const auto& sp : spawns) {
    // The object being updated is left out, so a death spawn adds no generator to the set whose
    // slots this pass is walking.
    if (sp.set == nullptr || sp.object == c.object) continue;
    // A limit of 0 means no limit. With a limit of 4, a set with 3 generators in use still gets
    // one and a set with 4 does not.
    if (sp.limit != 0 && sp.limit <= sp.set->l_NbInUse) continue;
    const int32_t id = SpawnAt(sp.object, at);
    PAG_SetGeneratorFlag(sp.set, id, PAG_Flag_Budget, 1);
  }
  // The trail's generator is told to end with no budget left. The trail particles already out are
  // not touched here and run out their own lives.
  if (c.trail != nullptr && p.l_TrailGenerator != 0) {
    if (PAG_tdst_Generator_* t = FindGenerator(c.trail, p.l_TrailGenerator)) {
      t->ul_Flags |= PAG_Flag_Budget;
      t->ul_RunFlags |= PAG_Run_Ending;
      t->l_Budget = 0;
    }
  }
  // Removal fills the gap with the last particle, so the living ones stay packed in 0 to uw_Alive
  // - 1 but their order changes. Each per-particle array has to be moved below; a new array must
  // be added here too, or its values would go to the wrong particle.
  const int32_t last = g.uw_Alive - 1;
  --g.uw_Alive;
  if (i >= last) return;
  g.pst_P[i] = g.pst_P[last];
  if (g.pf_Ages != nullptr) g.pf_Ages[i] = g.pf_Ages[last];
  if (g.pul_Colors != nullptr) std::memcpy(&g.pul_Colors[4 * i], &g.pul_Colors[4 * last], 16);
  if (g.pst_Extra != nullptr) g.pst_Extra[i] = g.pst_Extra[last];
  if (g.puc_Variants != nullptr) g.puc_Variants[i] = g.puc_Variants[last];
  if (g.pf_AttractorTimers != nullptr) g.pf_AttractorTimers[i] = g.pf_AttractorTimers[last];
  if (g.pst_Objects != nullptr) {
    // The objects are swapped rather than copied. The removed particle's object goes to the freed
    // last place, so each object stays held exactly once and can be used again or freed with the
    // slot.
    OBJ_tdst_GameObject_* hole = g.pst_Objects[i].pst_Object;
    g.pst_Objects[i] = g.pst_Objects[last];
    g.pst_Objects[last].pst_Object = hole;
  }
  // The moved particle's neighbours, and the head if it was the head, still name its old index.
  // With 6 alive and place 2 freed, particle 5 moves to 2; if its previous one is 3, next[3] must
  // become 2.
  if (g.pw_StripPrev != nullptr && g.pw_StripNext != nullptr && g.puw_StripDistance != nullptr) {
    const int16_t prev = g.pw_StripPrev[last], next = g.pw_StripNext[last];
    g.pw_StripPrev[i] = prev;
    g.pw_StripNext[i] = next;
    g.puw_StripDistance[i] = g.puw_StripDistance[last];
    if (g.pst_StripAxes != nullptr) g.pst_StripAxes[i] = g.pst_StripAxes[last];
    if (prev >= 0 && prev < g.uw_Alive) g.pw_StripNext[prev] = static_cast<int16_t>(i);
    if (next >= 0 && next < g.uw_Alive) g.pw_StripPrev[next] = static_cast<int16_t>(i);
    if (g.w_StripHead == last) g.w_StripHead = static_cast<int16_t>(i);
  }
}

// Corner k of the triangle from the display's software vertices: the same vertex index as the mesh's
// (its index buffer's, or its triangle's point). False when the display holds no such vertex.
bool DisplayPosition(const GEO_VertexBuffer& display, const GEO_tdst_ElementIndexedTriangles_& e,
                     uint16_t tri, int32_t k, bool buffered, MATH_tdst_Vector_* v) {
  // The buffered flag must be the one TriangleMotion worked out, so that both read the same corner
  // of the same triangle.
  const uint32_t index = buffered ? e.st_IndexBuffer.GetPositionIndex(3 * tri + static_cast<uint32_t>(k))
                                  : e.dst_Triangle[tri].auw_Index[k];
  if (index >= display.GetNumPosition()) return false;
  display.GetPositionCmpr(index, v);
  return true;
}

// Places an attached particle on its triangle afresh on each pass, so it follows the mesh and no
// error builds up. Its st_Speed is not a velocity: x is the offset along the normal, and the bytes
// of y and z hold the triangle number, the element and three corner weights.
void TriangleMotion(Pass& c, PAG_tdst_P_& p) {
  GEO_tdst_Object_* geo = c.mesh;
  if (geo == nullptr || geo->l_NbElements <= 0) return;
  uint8_t packed[8];
  // Eight bytes are copied across y and z, which relies on the two floats lying next to each
  // other. Bytes 0 and 1 are the triangle, 2 the element, 3 to 5 the weights.
  std::memcpy(packed, &p.st_Speed.y, 8);
  uint16_t tri;
  std::memcpy(&tri, packed, 2);
  const uint8_t element = packed[2];
  if (element >= geo->l_NbElements) return;
  const GEO_tdst_ElementIndexedTriangles_& e = geo->dst_Element[element];
  const GEO_VertexBuffer& vb = geo->st_VertexBuffer;
  const bool buffered = vb.GetNumPosition() > 0 && e.st_IndexBuffer.GetData() != nullptr;
  const uint32_t triangles = buffered ? e.st_IndexBuffer.GetVertexCount() / 3 : e.l_NbTriangles;
  if (triangles == 0) return;
  // A triangle number past the element's end falls back to triangle 0 and is written back, so
  // later passes find a valid number.
  if (tri >= triangles) tri = 0;
  std::memcpy(packed, &tri, 2);
  std::memcpy(&p.st_Speed.y, packed, 8);
  MATH_tdst_Vector_ pos = {0, 0, 0}, nrm = {0, 0, 0};
  bool normals = false;
  for (int32_t k = 0; k < 3; ++k) {
    // Weights are stored as bytes that together stand for 1: 128, 64 and 63 give about 0.50, 0.25
    // and 0.25.
    const float w = static_cast<float>(packed[3 + k]) / 255.0f;
    MATH_tdst_Vector_ v = {0, 0, 0}, n = {0, 0, 0};
    if (buffered) {
      const uint32_t index = e.st_IndexBuffer.GetPositionIndex(3 * tri + static_cast<uint32_t>(k));
      // Leaving here, as at the other returns in this loop, keeps the position of the previous
      // pass.
      if (index >= vb.GetNumPosition()) return;
      vb.GetPositionCmpr(index, &v);
      if (index < vb.GetNumNormal()) {
        vb.GetNormalCmpr(index, &n);
        normals = true;
      }
    } else {
      if (e.dst_Triangle == nullptr || geo->dst_Point == nullptr) return;
      const uint16_t index = e.dst_Triangle[tri].auw_Index[k];
      if (index >= geo->l_NbPoints) return;
      v = geo->dst_Point[index];
      if (geo->dst_PointNormal != nullptr) {
        n = geo->dst_PointNormal[index];
        normals = true;
      }
    }
    // The position alone is replaced by the displayed one; the normal is still the mesh's own.
    if (c.displayVertices != nullptr && !DisplayPosition(*c.displayVertices, e, tri, k, buffered, &v)) return;
    pos = Add(pos, Mul(v, w));
    nrm = Add(nrm, Mul(n, w));
  }
  // The blended normal is not brought back to length 1, so between corners with differing normals
  // the offset is a little shorter than st_Speed.x.
  if ((c.s->ul_Flags & PAG_Flag_MeshNormalOffset) != 0 && normals) pos = Add(pos, Mul(nrm, p.st_Speed.x));
  p.st_Pos = Transform(GlobalOf(c.s->pst_MeshObject), pos);
}

MATH_tdst_Vector_ AttractorPoint(const PAG_tdst_Struct_* s) {
  return s->pst_AttractorObject != nullptr ? GlobalOf(s->pst_AttractorObject)->T : s->st_AttractorMatrix.T;
}

void AttractorMotion(Pass& c, PAG_tdst_Generator_& g, int32_t i, float step) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_P_& p = g.pst_P[i];
  const MATH_tdst_Vector_ objectT = GlobalOf(c.object)->T;
  switch (s->c_AttractorMode) {
    // A spiral in the attractor's frame, with st_Speed reused as radius factor, angle and height.
    // The radius is angle times factor, so the particle winds inwards as the angle runs down to 0.
    case 1: {
      float& factor = p.st_Speed.x;
      float& angle = p.st_Speed.y;
      float& height = p.st_Speed.z;
      if (!(angle > 0.0f)) break;
      const MATH_tdst_Vector_ d = Sub(p.st_Pos, AttractorPoint(s));
      const float q = MATH_f_SqrNormVector(&d);
      // The turn grows with the inverse square of the distance: with af_Attractor[0] at 1 and a
      // step of 1/60, it is about 0.026 radians at distance 2 and 0.105 at distance 1. At distance
      // 0 the division is skipped.
      if (q > 0.0f) angle -= (0.5f / q) * 4.0f * kPi * step * s->af_Attractor[0];
      const float a = std::max(angle, 0.0f);
      const float back = step * s->af_Attractor[1];
      // The height moves towards 0 from either side and stops there instead of crossing over.
      height = height > 0.0f ? std::max(height - back, 0.0f) : std::min(height + back, 0.0f);
      p.st_Pos =
          Transform(&s->st_AttractorMatrix, V(a * factor * fOptCos(a), a * factor * fOptSin(a), height));
      if (angle < kPi / 8.0f) p.ul_Flags |= PAG_P_Death;
      break;
    }
    case 2: {
      // Homing on a target within af_Attractor[0] seconds. The timer counts the flight, and a
      // negative value means arrived, after which this case no longer moves the particle.
      if (!(s->af_Attractor[0] > 0.0f) || g.pf_AttractorTimers == nullptr || g.pf_AttractorTimers[i] < 0.0f)
        break;
      MATH_tdst_Vector_ target;
      if (s->pst_AttractorObject != nullptr)
        target = GlobalOf(s->pst_AttractorObject)->T;
      else if (Attached(g) != nullptr)
        target = g.st_WorldMatrix.T;
      else
        target = objectT;
      // In emitter space the particles' positions are relative to the object, so the target has to
      // be too.
      if ((c.b->ul_Options & PAG_Option_EmitterSpace) != 0) target = Sub(target, objectT);
      const MATH_tdst_Vector_ d0v = Sub(target, p.st_Pos);
      const float d0 = MATH_f_NormVector(&d0v);
      p.st_Speed = Add(p.st_Speed, Mul(s->st_Acceleration, step));
      p.st_Pos = Add(p.st_Pos, Mul(p.st_Speed, step));
      const MATH_tdst_Vector_ d1 = Sub(target, p.st_Pos);
      float& timer = g.pf_AttractorTimers[i];
      timer += step;
      // The particle moves freely first, then is pulled in if it is too far out. Halfway through
      // the flight u is 0.5, so it may keep at most 0.75 of the distance it had before this move;
      // from 10 away it is brought to 7.5.
      const float u = std::min(timer / s->af_Attractor[0], 1.0f);
      const float limit = d0 * (1.0f - u * u);
      const float len = MATH_f_NormVector(&d1);
      if (len > limit && len > 0.0f) p.st_Pos = Add(p.st_Pos, Mul(d1, 1.0f - limit / len));
      // UpdateParticle reads the negative timer as arrival and can then end the particle's phases.
      if (limit < 0.05f) timer = -1.0f;
      break;
    }
    case 3: {
      // A dying particle no longer follows the flow but closes on the target point by 5 percent
      // per pass, from 10 to 9.5 for example.
      if ((p.ul_Flags & PAG_P_Death) != 0) {
        const MATH_tdst_Vector_ t0 = Add(s->ast_Spline[1], objectT);
        p.st_Pos = Add(t0, Mul(Sub(p.st_Pos, t0), 0.95f));
        break;
      }
      // One Euler step of the Lorenz system, in units where the object is the origin and k3 has
      // removed the display scale. The last line of the case puts the scale and the object's
      // position back.
      const MATH_tdst_Vector_ q = Mul(Sub(p.st_Pos, objectT), c.k3);
      const float h = s->af_Attractor[0] * std::fabs(c.dt);
      const float sigma = s->af_Attractor[1], rho = s->af_Attractor[2], beta = s->af_Attractor[3];
      const MATH_tdst_Vector_ n = V(q.x + h * sigma * (q.y - q.x), q.y + h * (q.x * (rho - q.z) - q.y),
                                    q.z + h * (q.x * q.y - beta * q.z));
      const MATH_tdst_Vector_ off = Sub(n, s->ast_Spline[1]);
      // af_Attractor[4] is compared with a squared length, so 4 means within 2 of the target,
      // measured before scaling.
      if (MATH_f_SqrNormVector(&off) < s->af_Attractor[4]) {
        p.ul_Flags |= PAG_P_Death | PAG_P_Contracting;
        p.f_PhaseLeft = s->f_DeathMin;
      }
      p.st_Pos = Add(Mul(n, s->f_AttractorScale), objectT);
      break;
    }
    case 4:
      PAG_AttractorSplineAttract(s, &p, g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr, step);
      // The spline code leaves in st_Speed the displacement for this pass, so it is added without
      // a time factor.
      p.st_Pos = Add(p.st_Pos, p.st_Speed);
      break;
    case 5: {
      // Turns the particle about the attractor's Z axis by af_Attractor[0] radians per pass,
      // keeping its radius and its height along that axis.
      const MATH_tdst_Vector_ q = Transform(&c.inverseAttractor, p.st_Pos);
      const float r = std::sqrt(q.x * q.x + q.y * q.y);
      float phi = q.x != 0.0f ? std::atan(q.y / q.x)
                              : (q.y > 0.0f   ? kPi / 2.0f
                                 : q.y < 0.0f ? -kPi / 2.0f
                                              : 0.0f);
      // atan covers just the right half plane, so the left half needs another half turn: (-1, 1)
      // gives -pi/4, which becomes 3 pi/4.
      if (q.x < 0.0f) phi += kPi;
      phi += s->af_Attractor[0];
      p.st_Pos = Transform(&s->st_AttractorMatrix, V(r * fOptCos(phi), r * fOptSin(phi), q.z));
      break;
    }
    default:
      break;
  }
}

void DefaultMotion(Pass& c, PAG_tdst_Generator_& g, int32_t i, int32_t N) {
  PAG_tdst_Struct_* s = c.s;
  // Everything the steps read is held locally: the particle's stores cannot then force reloads.
  const uint32_t flags = c.b->ul_Flags, options = c.b->ul_Options;
  const MATH_tdst_Vector_ A0 = c.A;
  const float L = c.L, F = c.F, C = c.C, friction = s->f_Friction;
  const bool floor = (flags & PAG_Flag_Floor) != 0, ceiling = (flags & PAG_Flag_Ceiling) != 0;
  const bool swing = (options & PAG_Option_Swing) != 0, disturbed = (options & PAG_Option_Disturbed) != 0;
  const bool rotFriction = (options & PAG_Option_RotationFriction) != 0 && (flags & PAG_Flag_Rotate) != 0;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  PAG_tdst_P_Object_* rec =
      s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr ? &g.pst_Objects[i] : nullptr;
  MATH_tdst_Vector_ pos = p.st_Pos, vel = p.st_Speed;
  // With the height margin, contact happens when the particle's edge, not its centre, reaches the
  // floor or ceiling.
  const float h = (flags & PAG_Flag_HeightMargin) != 0 ? p.f_Height : 0.0f;
  const uint32_t bits = swing ? SpreadBits(&p) : 0;
  for (int32_t k = 0; k < N; ++k) {
    // Each swinging particle scales its own copy of the acceleration.
    MATH_tdst_Vector_ A = A0;
    // The swing sets one horizontal speed component directly instead of adding to it, and pauses
    // while the particle is below the floor. f_RotationDisturbance serves as its clock.
    if (swing && x != nullptr && !(floor && pos.z - h < F)) {
      const float period = SwingPeriod(s, bits);
      const float w = std::sin(k2Pi * SwingPhase(x->f_RotationDisturbance, period));
      const float amp = s->af_Rotation[0] +
                        static_cast<float>(bits & 0xFFu) / 255.0f * (s->f_DisturbDamping - s->af_Rotation[0]);
      if (((bits >> 4) & 0xFu) > 8)
        vel.x = w * amp;
      else
        vel.y = w * amp;
      // Together with the next line this scales the vertical pull by 1 - |w| and reverses it
      // beyond 0.65: w of 0.4 or -0.4 gives 0.6 of it, while 0.8 or -0.8 gives -0.2.
      A.z *= w >= 0.0f ? 1.0f - w : -1.0f - w;
      if ((-0.65f < w && w < 0.0f) || w > 0.65f) A.z = -A.z;
    }
    if (disturbed && x != nullptr)
      pos = Add(pos, Add(Add(Mul(x->st_Disturbance, kStep / 120.0f), Mul(A, L / 120.0f)), Mul(vel, kStep)));
    else
      pos = Add(pos, Mul(vel, kStep));
    const auto contact = [&](float bounce, float rotation, uint32_t dies) {
      if ((flags & dies) != 0) {
        // The assignment wipes the other flags as well. With the death flag and no time left, the
        // particle reaches Goes on the next pass that has a step to take.
        p.ul_Flags = PAG_P_Death;
        p.f_PhaseLeft = 0.0f;
        return;
      }
      // The vertical speed turns round and is scaled: falling at -10 with a bounce of 0.5 gives 5.
      vel.z = -vel.z * bounce;
      if ((flags & PAG_Flag_Rotate) != 0 && (options & PAG_Option_RotationFriction) != 0)
        p.ul_Rotation = ScaleRotationSpeed(p.ul_Rotation, rotation);
    };
    if (floor && pos.z - h < F) {
      pos.z = F + h;
      contact(s->f_FloorBounce, s->f_FloorRotation, PAG_Flag_FloorKills);
    } else if (!floor && ceiling && pos.z + h > C) {
      pos.z = C - h;
      contact(s->f_CeilingBounce, s->f_CeilingRotation, PAG_Flag_CeilingKills);
    } else {
      // Acceleration is left out on a step with contact, so a rebound starts with exactly the
      // bounced speed. L, unlike kStep, carries the frequency fade.
      vel = Add(vel, Mul(A, L));
    }
    // Applied at each 1/60 s step, so the factor compounds: 0.98 leaves about 0.30 of the speed
    // after a second.
    if ((flags & PAG_Flag_Friction) != 0) vel = Mul(vel, friction);
    if (rotFriction) {
      p.ul_Rotation = ScaleRotationSpeed(p.ul_Rotation, s->f_RotationFriction);
      if (rec != nullptr) {
        rec->ul_Rotation2 = ScaleRotationSpeed(rec->ul_Rotation2, s->f_RotationFriction);
        rec->ul_Rotation3 = ScaleRotationSpeed(rec->ul_Rotation3, s->f_RotationFriction);
      }
    }
  }
  p.st_Pos = pos;
  p.st_Speed = vel;
}

void Animate(const PAG_tdst_Struct_* s, const PAG_tdst_Buffers_* b, PAG_tdst_P_& p, float step) {
  const int32_t frames = Frames(s);
  if (frames <= 1) return;
  p.f_AnimTime += step;
  const float rate = static_cast<float>(s->uc_AnimRate);
  // Without a rate, each call counts as one tick, whatever the step's length.
  const float ticks = s->uc_AnimRate != 0 ? p.f_AnimTime * rate : 1.0f;
  if (ticks < 1.0f) return;
  // Converting a float too large for an int is undefined, so such values are capped first.
  const int32_t it = ticks >= 2147483520.0f ? 0x7FFFFFFF : static_cast<int32_t>(ticks);
  const uint8_t st = p.uc_AnimStep;
  uint32_t tick = (p.ul_Flags >> 16) & 0xFFu;
  const float spent = s->uc_AnimRate != 0 ? static_cast<float>(it & 0xFF) / rate : step;
  // Step 0 counts ticks without changing the frame. With the top bit set, the low seven bits say
  // how many ticks to wait between frames: 0x83 counts up to 3, then moves. Other values are
  // frames per tick.
  if (st == 0 || ((st & 0x80u) != 0 && tick < (st & 0x7Fu))) {
    tick = (tick + static_cast<uint32_t>(it)) & 0xFFu;
    p.ul_Flags = (p.ul_Flags & ~PAG_P_TickMask) | (tick << 16);
    if (s->uc_AnimRate != 0) p.f_AnimTime -= static_cast<float>(it & 0xFF) / rate;
    return;
  }
  int32_t frame = static_cast<int32_t>((p.ul_Flags & PAG_P_FrameMask) >> 8);
  p.ul_Flags &= ~(PAG_P_FrameMask | PAG_P_TickMask);
  const auto move = static_cast<int8_t>((st & 0x80u) != 0 ? it : static_cast<int32_t>(st) * it);
  // What is left of a tick is kept: at rate 10, 0.25 s gives 2 ticks, uses 0.2 s and leaves 0.05 s
  // for the next pass.
  p.f_AnimTime -= spent;
  if ((b->ul_Options & PAG_Option_AnimPingPong) != 0) {
    if ((p.ul_Flags & PAG_P_AnimBackwards) != 0) {
      frame -= move;
      if (frame < 0) {
        frame = 1;
        p.ul_Flags &= ~PAG_P_AnimBackwards;
        p.f_AnimTime = 0.0f;
      }
    } else {
      frame += move;
      if (frame >= frames) {
        // Turning at frames - 2 avoids showing the end frame twice: 4 frames run 0, 1, 2, 3, 2, 1,
        // 0, 1.
        frame = std::max(frames - 2, 0);
        p.ul_Flags |= PAG_P_AnimBackwards;
        p.f_AnimTime = 0.0f;
      }
    }
  } else {
    frame += move;
    if (frame >= frames) {
      frame = (b->ul_Options & PAG_Option_AnimLoop) != 0 ? 0 : frames - 1;
      p.f_AnimTime = 0.0f;
    }
  }
  // Keeps the index within the sheet before it is packed into bits 8 to 14.
  frame = std::clamp(frame, 0, frames - 1);
  p.ul_Flags |= (static_cast<uint32_t>(frame) << 8) & PAG_P_FrameMask;
}

// The order matters: the swing replaces the angle, the disturbance adds to it, and the word's own
// speed is applied last.
void Rotate(Pass& c, PAG_tdst_Generator_& g, int32_t i, float k) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  const uint32_t options = c.b->ul_Options;
  const float h = (c.b->ul_Flags & PAG_Flag_HeightMargin) != 0 ? p.f_Height : 0.0f;
  const bool belowFloor = (c.b->ul_Flags & PAG_Flag_Floor) != 0 && p.st_Pos.z - h < c.F;
  if ((options & PAG_Option_Swing) != 0 && !belowFloor && x != nullptr) {
    const float period = SwingPeriod(s, SpreadBits(&p));
    // The cosine runs a quarter period ahead of the sine that DefaultMotion uses for the sideways
    // speed, so the tilt is greatest where that speed passes through 0.
    float angle = s->af_Rotation[1] * std::cos(k2Pi * SwingPhase(x->f_RotationDisturbance, period));
    angle = Wrap(angle, k2Pi, k2Pi);
    // The angle is packed as 512ths of a turn in bits 22 to 30, its sign in bit 31: pi/2 gives
    // 128, which is 0x20000000 in the word.
    p.ul_Rotation = (angle < 0.0f ? 0x80000000u : 0u) |
                    ((ToU32(std::fabs(angle) * 512.0f / k2Pi) & 0x1FFu) << 22) | 0x1000u;
  }
  if ((options & PAG_Option_Disturbed) != 0 && x != nullptr) {
    float f = k2Pi * static_cast<float>(p.ul_Rotation & 0xFFFFu) / 65536.0f - x->f_RotationDisturbance;
    f = Wrap(f, k2Pi, kPi);
    p.ul_Rotation += ToU32(f * 65536.0f / k2Pi) << 16;
  }
  p.ul_Rotation = AdvanceRotation(p.ul_Rotation, k);
  if (s->c_RenderMode == PAG_Render_Objects && g.pst_Objects != nullptr) {
    g.pst_Objects[i].ul_Rotation2 = AdvanceRotation(g.pst_Objects[i].ul_Rotation2, k);
    g.pst_Objects[i].ul_Rotation3 = AdvanceRotation(g.pst_Objects[i].ul_Rotation3, k);
  }
}

// One particle of a slot's pass; true when it was removed (the last one now sits at i).
bool UpdateParticle(Pass& c, PAG_tdst_Generator_& g, int32_t i, float step, int32_t N, float k) {
  PAG_tdst_Struct_* s = c.s;
  PAG_tdst_Buffers_* b = c.b;
  PAG_tdst_P_& p = g.pst_P[i];
  PAG_tdst_P_ExtraInfo_* x = g.pst_Extra != nullptr ? &g.pst_Extra[i] : nullptr;
  if (g.pf_Ages != nullptr) g.pf_Ages[i] += step;
  Animate(s, b, p, step);
  if ((b->ul_Options & PAG_Option_Disturbed) != 0 && x != nullptr) {
    PAG_ParticleMotionDamper(&p, x, s, step);
    if (g.pst_Disturbers != nullptr) PAG_ParticleDisperse(&p, g.pst_Disturbers, x, s, step);
  }
  // Rules for homing particles. After arrival, if af_Attractor[2] is set, the phase has no time
  // left; during the flight, if af_Attractor[1] is set, the phase is held at one step so that it
  // cannot end.
  const bool mode2 = AttractorOn(s) && s->c_AttractorMode == 2 && g.pf_AttractorTimers != nullptr;
  const auto mode2Rules = [&]() {
    if (!mode2) return;
    const float t = g.pf_AttractorTimers[i];
    if (s->af_Attractor[2] != 0.0f && t < 0.0f) p.f_PhaseLeft = 0.0f;
    if (s->af_Attractor[1] != 0.0f && p.f_PhaseLeft < step && t >= 0.0f) p.f_PhaseLeft = step;
  };
  mode2Rules();
  // A loop, because phases shorter than the step may follow one another within one pass, from
  // birth to life to death to removal. The homing rules run again after each change, so an arrived
  // particle passes through all its phases at once.
  while (p.f_PhaseLeft < step) {
    // Timebase properties cover the whole life as one phase, so when that ends the particle goes
    // straight to the removal decision.
    if ((b->ul_Options & PAG_Option_Timebase) != 0) p.ul_Flags = (p.ul_Flags & ~PAG_P_Birth) | PAG_P_Death;
    if ((p.ul_Flags & PAG_P_Birth) != 0) {
      p.f_PhaseLeft = Rand(s->f_LifeMin, s->f_LifeMax);
      p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
      p.ul_Flags &= ~PAG_P_Birth;
    } else if ((p.ul_Flags & PAG_P_Death) == 0) {
      // The start of death fires a burst: the first generator of the other object's set is moved
      // to the particle and made to emit uw_DeathStartCount particles.
      if (c.burst != nullptr && c.burst->pst_Generators != nullptr) {
        PAG_tdst_Generator_& first = c.burst->pst_Generators[0];
        MATH_CopyMatrix(&first.st_WorldMatrix, GlobalOf(s->pst_DeathStartObject));
        MATH_SetTranslation(&first.st_WorldMatrix, &p.st_Pos);
        PAG_Generate(s->pst_DeathStartObject, PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathStartObject),
                     c.burst, step, s->uw_DeathStartCount, false, nullptr, 0);
      }
      p.f_PhaseLeft = Rand(s->f_DeathMin, s->f_DeathMax);
      p.f_InvPhase = p.f_PhaseLeft > 0.0f ? 1.0f / p.f_PhaseLeft : 0.0f;
      p.ul_Flags |= PAG_P_Death;
    } else {
      if (Goes(c, g, i)) {
        Remove(c, g, i);
        // p now refers to the particle that filled this place, or to a place past the end, so
        // nothing more may be done with it here.
        return true;
      }
      // Goes has kept the particle, as a joint or while its inner effect ends. It still moves
      // below, and the question returns on the next pass that has a step.
      break;
    }
    mode2Rules();
  }
  p.f_PhaseLeft -= step;
  if ((b->ul_Options & PAG_Option_Swing) != 0 && x != nullptr) x->f_RotationDisturbance += step;
  if ((b->ul_Flags & PAG_Flag_Rotate) != 0) Rotate(c, g, i, k);
  // One motion is chosen per pass. Attachment comes first because the particle's st_Speed then
  // holds packed triangle data, which the other motions would read as numbers of their own.
  if ((p.ul_Flags & PAG_P_Attached) != 0 && c.mesh != nullptr) {
    TriangleMotion(c, p);
  } else if (AttractorOn(s)) {
    AttractorMotion(c, g, i, step);
  } else {
    DefaultMotion(c, g, i, N);
  }
  // Runs after the motion, so that the trail emits from the particle's new position.
  if (c.trail != nullptr && p.l_TrailGenerator > 0) {
    if (PAG_tdst_Generator_* t = FindGenerator(c.trail, p.l_TrailGenerator))
      SetBaseMatrix(&t->st_WorldMatrix, WorldPosition(b, c.object, p.st_Pos));
  }
  return false;
}

// The short way from particle i on: each particle away from its phase's end takes the N steps of plain
// motion. Returns the first particle that needs the full update, or `alive`. Kept apart from the full
// update so that the loop's values stay in registers.
int32_t QuickRun(PAG_tdst_P_* particles, int32_t i, int32_t alive, float step, int32_t N,
                 MATH_tdst_Vector_ AL, float friction, bool slows) {
  for (; i < alive; ++i) {
    PAG_tdst_P_& p = particles[i];
    const float left = p.f_PhaseLeft;
    // Returns before anything is changed, so UpdateParticle receives the particle with its step
    // still to be taken.
    if (left < step) return i;
    p.f_PhaseLeft = left - step;
    MATH_tdst_Vector_ pos = p.st_Pos, vel = p.st_Speed;
    for (int32_t n = 0; n < N; ++n) {
      pos = Add(pos, Mul(vel, kStep));
      vel = Add(vel, AL);
      if (slows) vel = Mul(vel, friction);
    }
    p.st_Pos = pos;
    p.st_Speed = vel;
  }
  return alive;
}

}  // namespace

// The curve passes through p1 at t 0 and p2 at t 1, while p0 and p3 only shape the bend. Evenly
// spaced values 0, 1, 2, 3 give 1.5 at t 0.5.
void PAG_CatmullRomSpline(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* p0, const MATH_tdst_Vector_* p1,
                          const MATH_tdst_Vector_* p2, const MATH_tdst_Vector_* p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  const auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                   (-a + 3.0f * b - 3.0f * c + d) * t3);
  };
  *out =
      V(axis(p0->x, p1->x, p2->x, p3->x), axis(p0->y, p1->y, p2->y, p3->y), axis(p0->z, p1->z, p2->z, p3->z));
}

void PAG_AttractorSplineCalculate(PAG_tdst_Struct_* s, OBJ_tdst_GameObject_* object, float) {
  const MATH_tdst_Vector_ D = Unit(s->st_AttractorMatrix.J);
  const MATH_tdst_Vector_ O = s->st_AttractorMatrix.T;
  const MATH_tdst_Vector_ objectT = GlobalOf(object)->T;
  const MATH_tdst_Vector_ E = Unit(Sub(objectT, O));
  const float c = Dot(E, D);
  MATH_tdst_Vector_ B = D;
  // B is the direction in which the path swings out, blended from the attractor's axis D and the
  // direction E to the object. The angle between them picks the blend: up to 90 degrees, beyond
  // 150 degrees (2.61799 radians), or in between.
  if (c >= 0.0f)
    MATH_VectorBlendRotate(&D, &E, c, &B, nullptr);
  else if (std::acos(std::max(c, -1.0f)) > 2.61799f)
    MATH_VectorBlendRotate(&E, &D, -c, &B, nullptr);
  else
    MATH_VectorBlendRotate(&D, &E, -c, &B, nullptr);
  s->ast_Spline[0] = Sub(O, D);
  // The path runs from the object (1) through 2 and 3 to the attractor (4); point 0 only sets the
  // curve's start. The points lie in the shared definition, so they are valid just for the object
  // whose pass computed them.
  s->ast_Spline[1] = objectT;
  s->ast_Spline[3] = Add(O, Mul(D, s->af_Attractor[0]));
  s->ast_Spline[2] = Add(O, Mul(B, s->af_Attractor[1]));
  s->ast_Spline[4] = O;
}

void PAG_AttractorSplineAttract(PAG_tdst_Struct_* s, PAG_tdst_P_* p, PAG_tdst_P_ExtraInfo_* x, float dt) {
  if (s == nullptr || p == nullptr || x == nullptr) return;
  // The particle's position along the path, from 0 to 3, is kept in the disturbance's x.
  float& u = x->st_Disturbance.x;
  // A particle that has not started yet gets its flight time, af_Attractor[4], as its phase.
  if (u == 0.0f) {
    p->f_PhaseLeft = s->af_Attractor[4];
    p->f_InvPhase = p->f_PhaseLeft > 0.0f ? 1.0f / p->f_PhaseLeft : 0.0f;
  }
  const float r = 3.0f - u;
  // What remains of the path is spread over the time left, which gives an even pace: with 2 s left
  // and a step of 0.5 s, u goes from 0 to 0.75.
  if (p->f_PhaseLeft >= dt && p->f_PhaseLeft > 0.0f)
    u += dt * r / p->f_PhaseLeft;
  else if (dt > 0.0f)
    u += r / dt;
  // The size follows the remaining path, so the particle shrinks to nothing as it arrives.
  if (s->f_AttractorScale != 0.0f) p->f_Width = p->f_Height = r / s->f_AttractorScale;
  const MATH_tdst_Vector_* P = s->ast_Spline;
  MATH_tdst_Vector_ Q;
  const auto bend = [&](const MATH_tdst_Vector_& toward, float by) {
    // A push of fixed length, at right angles to both the movement and the line to the next point,
    // makes the path curl. It is skipped when the two are parallel, since a null vector has no
    // direction.
    const MATH_tdst_Vector_ cr = Cross(p->st_Speed, Sub(toward, Q));
    if (!MATH_b_NulVector(&cr)) p->st_Speed = Add(p->st_Speed, Mul(Unit(cr), by));
  };
  if (u < 1.0f) {
    PAG_CatmullRomSpline(&Q, &P[0], &P[1], &P[2], &P[3], u);
    // The particle covers a part of its gap to the curve, so it eases onto the path instead of
    // jumping there.
    p->st_Speed = Mul(Sub(Q, p->st_Pos), 0.5f * u);
    bend(P[2], 0.15f);
  } else if (u < 2.0f) {
    PAG_CatmullRomSpline(&Q, &P[1], &P[2], &P[3], &P[4], u - 1.0f);
    p->st_Speed = Mul(Sub(Q, p->st_Pos), 0.5f * (u - 1.0f));
    bend(P[3], 0.05f);
  } else {
    // The last point is given twice because none follows it. The factor rises to 1 here, which
    // brings the particle fully onto the curve at the end.
    PAG_CatmullRomSpline(&Q, &P[2], &P[3], &P[4], &P[4], u - 2.0f);
    p->st_Speed = Mul(Sub(Q, p->st_Pos), u - 2.0f);
    // Set on the last stretch, so that when the flight time is up the particle goes to the removal
    // decision without a separate death phase.
    p->ul_Flags |= PAG_P_Death;
  }
}

void PAG_Update(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, float dt,
                bool useDisplayVertices) {
  // Written as a negated test so that a NaN dt is turned away too.
  if (!(dt > 0.0f) || b == nullptr || s == nullptr || object == nullptr) return;
  const bool strips = s->c_RenderMode == PAG_Render_Strips;
  PAG_tdst_Generator_* first =
      b->pst_Generators != nullptr && b->l_NbSlots > 0 ? &b->pst_Generators[0] : nullptr;
  // The emission cycle: periods of a drawn frequency, pauses between them.
  if (b->f_EmitTimeLeft > 0.0f) {
    b->f_EmitTimeLeft -= dt;
    if (b->f_EmitTimeLeft <= 0.0f) {
      b->f_Frequency = 0.0f;
      // The minimum keeps the cycle alive: the timers are acted on while above 0, so a drawn pause
      // of 0 would never be seen to end. Such a pause runs out further down in this same call.
      b->f_PauseLeft = std::max(Rand(s->f_PauseMin, s->f_PauseMax), 0.0001f);
      if (strips && first != nullptr) {
        // The emission period's end also closes the strip: state 1 is set and a single particle is
        // emitted with no time passing.
        first->l_StripState = 1;
        PAG_Generate(object, s, b, 0.0f, 1, false, nullptr, 0);
      }
    }
  }
  if (strips && s->uc_StripClose != 0) {
    s->uc_StripClose = 0;
    // A strip already in state 1 is not closed a second time; the request is dropped.
    if (first != nullptr && first->l_StripState != 1) {
      first->l_StripState = 1;
      PAG_Generate(object, s, b, 0.0f, 1, false, nullptr, 0);
    }
  }
  if (b->f_PauseLeft > 0.0f) {
    b->f_PauseLeft -= dt;
    if (b->f_PauseLeft <= 0.0f) {
      b->f_Frequency = Rand(s->f_FrequencyMin, s->f_FrequencyMax);
      b->f_EmitTimeLeft = std::max(Rand(s->f_EmitTimeMin, s->f_EmitTimeMax), 0.0001f);
    }
  }
  Pass c{};
  c.object = object;
  c.s = s;
  c.b = b;
  c.dt = dt;
  c.F = s->f_FloorHeight;
  c.C = s->f_CeilingHeight;
  c.k3 = s->c_AttractorMode == 3 && s->f_AttractorScale != 0.0f ? 1.0f / s->f_AttractorScale : 0.0f;
  c.L = kStep;
  if ((b->ul_Options & PAG_Option_FadeFrequency) != 0 &&
      (object->ul_StatusAndControlFlags & (kControlNoFadeA | kControlNoFadeB)) == 0)
    c.L *= std::max(s->f_LODFloor, static_cast<float>(object->uc_InView) / 255.0f);
  c.mesh = (b->ul_Flags & PAG_Flag_MeshAttach) != 0 ? MeshGeometry(s) : nullptr;
  // The display's current software vertices are its own vertex buffer, which the software deformations
  // of the mesh being drawn fill. Host: meshes are skinned by the graphics processor, so nothing else
  // fills it; a display without positions leaves the mesh's own.
  if (useDisplayVertices && c.mesh != nullptr) {
    const GDInterface* d = GDInterface::GetCurrent();
    const GEO_VertexBuffer* vertices = d != nullptr ? d->pst_ScratchVertexBuffer : nullptr;
    c.displayVertices = vertices != nullptr && vertices->GetNumPosition() > 0 ? vertices : nullptr;
  }
  c.spawnA = PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathSpawnA) != nullptr ? SetOf(s->pst_DeathSpawnA)
                                                                                   : nullptr;
  c.spawnB = PAG_pst_GetGameObjectParticleGenerator(s->pst_DeathSpawnB) != nullptr ? SetOf(s->pst_DeathSpawnB)
                                                                                   : nullptr;
  c.burst = SetOf(s->pst_DeathStartObject);
  c.trail = SetOf(s->pst_TrailObject);
  MATH_SetIdentityMatrix(&c.inverseAttractor);
  if (AttractorOn(s) && s->pst_AttractorObject != nullptr) {
    // The attractor object's matrix is copied into the shared definition on each pass, because the
    // object may have moved and the motions read it from there.
    MATH_CopyMatrix(&s->st_AttractorMatrix, GlobalOf(s->pst_AttractorObject));
    if (s->c_AttractorMode == 4) PAG_AttractorSplineCalculate(s, object, dt);
    if (s->c_AttractorMode == 5) MATH_InvertMatrix(&c.inverseAttractor, &s->st_AttractorMatrix);
  } else if (AttractorOn(s) && s->c_AttractorMode == 5) {
    MATH_InvertMatrix(&c.inverseAttractor, &s->st_AttractorMatrix);
  }
  c.A = s->st_Acceleration;
  MATH_tdst_Vector_ wind = {0, 0, 0};
  if (s->f_Wind != 0.0f && Hooks() != nullptr && Hooks()->pfnb_GetWind != nullptr &&
      Hooks()->pfnb_GetWind(object, &wind) != 0)
    c.A = Add(s->st_Acceleration, Mul(wind, s->f_Wind));

  for (int32_t slot = 0; b->pst_Generators != nullptr && slot < b->l_NbSlots; ++slot) {
    PAG_tdst_Generator_& g = b->pst_Generators[slot];
    if (g.l_Id == 0) continue;
    OBJ_tdst_GameObject_* attached = Attached(g);
    // A slot attached to a killed object is passed over whole; its particles neither move nor age.
    if (attached != nullptr && (attached->ul_StatusAndControlFlags & kControlKilled) != 0) continue;
    if (g.pst_P == nullptr) continue;
    const float t = dt + g.f_StepRemainder;
    // Whole steps are taken and the rest is carried over: 0.04 s gives 2 steps and leaves about
    // 0.0067 s. A short frame may give none, and its time counts on the next pass.
    const auto N = static_cast<int32_t>(60.0f * t);
    const float step = static_cast<float>(N) / 60.0f;
    g.f_StepRemainder = t - step;
    const float k = s->uc_AnimRate != 0 ? step * static_cast<float>(s->uc_AnimRate) : 1.0f;
    if ((b->ul_Options & PAG_Option_RelativeHeights) != 0) {
      float z;
      // Relative heights are measured from the object for the first slot. The others use their own
      // reference if it is not 0, else the attached object, else their matrix.
      if (slot == 0)
        z = GlobalOf(object)->T.z;
      else if (g.f_HeightReference != 0.0f)
        z = g.f_HeightReference;
      else if (attached != nullptr)
        z = GlobalOf(attached)->T.z;
      else
        z = g.st_WorldMatrix.T.z;
      c.F = s->f_FloorHeight + z;
      c.C = s->f_CeilingHeight + z;
    }
    // Particles that only fall, bounce and slow down, away from a phase end, take the short way: the same
    // steps as the full algorithm with everything it would skip left out.
    const uint32_t flags = b->ul_Flags, options = b->ul_Options;
    // Lists what QuickRun leaves out. Any new per-particle work in UpdateParticle or DefaultMotion
    // needs a condition here, or simple particles will silently miss it.
    const bool plain = Frames(s) <= 1 && g.pf_Ages == nullptr && c.trail == nullptr && !AttractorOn(s) &&
                       (flags & (PAG_Flag_Rotate | PAG_Flag_MeshAttach)) == 0 &&
                       (options & (PAG_Option_Disturbed | PAG_Option_Swing | PAG_Option_Timebase)) == 0;
    const MATH_tdst_Vector_ AL = Mul(c.A, c.L);
    const float friction = s->f_Friction;
    const bool floor = (flags & PAG_Flag_Floor) != 0, ceiling = (flags & PAG_Flag_Ceiling) != 0;
    const bool slows = (flags & PAG_Flag_Friction) != 0;
    const bool quick = plain && !floor && !ceiling;
    for (int32_t i = 0, alive = g.uw_Alive; i < alive;) {
      if (quick) {
        i = QuickRun(g.pst_P, i, alive, step, N, AL, slows ? friction : 1.0f, slows);
        if (i >= alive) break;
      }
      // After a removal the former last particle sits at i and has not been updated yet, so i
      // stays where it is.
      if (!UpdateParticle(c, g, i, step, N, k)) ++i;
      alive = g.uw_Alive;
    }
    if ((b->ul_Options & PAG_Option_Disturbed) != 0) PAG_DeleteGeneratorDisturberData(&g);
    // The set's last generator is empty and has no budget left. With PAG_Option_StopWhenSpent the
    // set merely stops and its budget is refilled to the capacity; otherwise it is marked as
    // ended.
    if (g.uw_Alive == 0 && g.l_Budget == 0 && b->l_NbInUse <= 1) {
      PAG_FreeOneGenerator(&g, b, false);
      if ((b->ul_Options & PAG_Option_StopWhenSpent) != 0 && b->l_NbSlots == 1) {
        b->ul_RunFlags &= ~PAG_Run_Emitting;
        g.l_Budget = b->l_Capacity;
      } else {
        b->ul_RunFlags |= PAG_Run_Ended;
      }
    }
    // Stops even when budget is left. The option is cleared, so it acts once per request.
    if (g.uw_Alive == 0 && (b->ul_Options & PAG_Option_StopWhenEmpty) != 0 && b->l_NbSlots == 1) {
      PAG_FreeOneGenerator(&g, b, false);
      b->ul_RunFlags &= ~PAG_Run_Emitting;
      b->ul_Options &= ~PAG_Option_StopWhenEmpty;
      g.l_Budget = b->l_Capacity;
    }
  }
  bool running = false;
  if ((b->ul_RunFlags & PAG_Run_Emitting) != 0) {
    // A set that is not ending itself starts from false, so the loop can turn this off but not on.
    bool allEnding = (b->ul_RunFlags & PAG_Run_Ending) != 0;
    for (int32_t i = 0; b->pst_Generators != nullptr && i < b->l_NbSlots; ++i) {
      const PAG_tdst_Generator_& g = b->pst_Generators[i];
      if (g.l_Id == 0) continue;
      if (g.uw_Alive > 0 || (g.l_Budget != 0 && (b->ul_Flags & PAG_Flag_Budget) != 0)) running = true;
      if ((g.ul_RunFlags & PAG_Run_Ending) == 0) allEnding = false;
    }
    // Without a budget, a set with no particles at the moment still runs as long as it, or one of
    // its generators, is not ending. A set that is not emitting counts as finished at once.
    if (!running) running = (b->ul_Flags & PAG_Flag_Budget) == 0 && !allEnding;
  }
  if (!running) object->uc_MiscFlags |= kMiscParticlesDone;
}
