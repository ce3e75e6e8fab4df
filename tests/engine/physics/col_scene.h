// Headless collision scenes: triangle meshes and bodies built in test memory (no archive), an actor with
// one sphere zone, objects with a collision map, and a world whose first collision table and report table
// the collision step reads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/DYN.h"

namespace col_scene {

using V = MATH_tdst_Vector_;

inline void ExpectVec(const V& got, V want, float eps = 1e-6f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// The correction of a contact of penetration p: p (1 + 1e-7) + 1e-5.
inline float Corr(float p) { return p * (1.0f + 1e-7f) + 1e-5f; }

// One element of triangles with face normals from the winding and neighbours across shared edges.
struct Mesh {
  std::vector<V> points;
  std::vector<V> normals;
  std::vector<COL_tdst_IndexedTriangle_> triangles;
  COL_tdst_ElementIndexedTriangles_ element{};
  COL_tdst_IndexedTriangles_ data{};
  COL_tdst_Cob_ cob{};

  Mesh(std::vector<V> pts, const std::vector<std::array<uint16_t, 3>>& tris, uint16_t elementFlags = 0)
      : points(std::move(pts)) {
    for (const auto& t : tris) {
      triangles.push_back({{t[0], t[1], t[2]}, {-1, -1, -1}});
      V e1, e2, n;
      MATH_SubVector(&e1, &points[t[1]], &points[t[0]]);
      MATH_SubVector(&e2, &points[t[2]], &points[t[0]]);
      MATH_CrossProduct(&n, &e1, &e2);
      MATH_NormalizeEqualVector(&n);
      normals.push_back(n);
    }
    element.uw_NbTriangles = static_cast<uint16_t>(triangles.size());
    element.uw_ElementFlags = elementFlags;
    element.dst_Triangle = triangles.data();
    data.ul_NbPoints = static_cast<uint32_t>(points.size());
    data.ul_NbFaces = static_cast<uint32_t>(triangles.size());
    data.ul_NbElements = 1;
    data.dst_Point = points.data();
    data.dst_FaceNormal = normals.data();
    data.dst_Element = &element;
    cob.uc_Type = COL_C_Zone_Triangles;
    cob.p_Data = &data;
    COL_ComputeProximity(&cob);
  }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
};

// A square of side 2h about the centre in the plane through it spanned by u and v, as two triangles (a, b,
// c) and (a, c, d) facing u x v.
inline Mesh* Quad(std::deque<Mesh>& store, V centre, V u, V v, float h, uint16_t elementFlags = 0) {
  auto at = [&](float s, float t) {
    return V{centre.x + h * (s * u.x + t * v.x), centre.y + h * (s * u.y + t * v.y),
             centre.z + h * (s * u.z + t * v.z)};
  };
  store.emplace_back(std::vector<V>{at(-1, -1), at(1, -1), at(1, 1), at(-1, 1)},
                     std::vector<std::array<uint16_t, 3>>{{0, 1, 2}, {0, 2, 3}}, elementFlags);
  return &store.back();
}

// A game object with whatever collision parts and dynamics a scene gives it.
struct Body {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  OBJ_tdst_BasicParts_ parts{};
  MATH_tdst_Matrix_ m{};
  MATH_tdst_Matrix_ start{};
  COL_tdst_Base_ base{};
  COL_tdst_Instance_ instance{};
  COL_tdst_ColSet_ set{};
  std::array<COL_tdst_ZDx_, 4> zones{};
  std::array<INT_tdst_Sphere_, 4> spheres{};
  std::array<COL_tdst_ZDx_*, 4> zoneRefs{};
  std::array<uint8_t, COL_Cul_NbSlots> slots{};
  COL_tdst_DetectionList_ list{};
  std::vector<OBJ_tdst_GameObject_*> detected;
  COL_tdst_ColMap_ map{};
  std::array<COL_tdst_Cob_*, COL_Cul_MaxCobPerMap> cobs{};
  DYN_tdst_Dyna_ dyna{};
  DYN_tdst_Forces_ forces{};

  Body() {
    o.ul_IdentityFlags = OBJ_IdFlag_Extended;
    o.ul_StatusAndControlFlags = OBJ_StFlag_Active;
    o.pst_Extended = &x;
    o.pst_Base = &parts;
    o.pst_GlobalMatrix = &m;
    x.pst_Col = &base;
    MATH_SetIdentityMatrix(&m);
    start = m;
    slots.fill(COL_C_EmptySlot);
  }
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  void At(V p) { m.T = p; }
  void StartAt(V p) { start.T = p; }
  V Pos() const { return m.T; }

  // An actor of the first collision table with sphere zones (local centre, radius), all active.
  Body& Actor(std::initializer_list<INT_tdst_Sphere_> zoneShapes) {
    o.ul_IdentityFlags |= OBJ_IdFlag_ColInstance1;
    o.ul_StatusAndControlFlags |= OBJ_CtlFlag_Process | OBJ_StFlag_DetectionList | OBJ_StFlag_BroadPhase;
    base.pst_Instance = &instance;
    base.pst_DetectionList = &list;
    instance.pst_ColSet = &set;
    instance.pst_StartMatrix = &start;
    instance.uw_Activation = 0xFFFF;
    instance.apst_Zones = zoneRefs.data();
    set.auc_Slots = slots.data();
    set.ast_Zones = zones.data();
    uint8_t i = 0;
    for (const INT_tdst_Sphere_& s : zoneShapes) {
      spheres[i] = s;
      zones[i].uc_Flags = 0x01;
      zones[i].uc_Type = COL_C_Zone_Sphere;
      zones[i].p_Shape = &spheres[i];
      zoneRefs[i] = &zones[i];
      slots[i] = i;
      ++i;
    }
    instance.uc_NbZones = set.uc_NbZones = i;
    return *this;
  }
  // Dynamics on, with the momentum of the speed for the mass.
  Body& Dynamic(V speed = {0, 0, 0}, float mass = 1.0f) {
    o.ul_IdentityFlags |= OBJ_IdFlag_Dyna;
    parts.pst_Dyna = &dyna;
    dyna.ul_DynFlags = DYN_C_On;
    dyna.f_InvMass = 1.0f / mass;
    dyna.pst_X = &m.T;
    MATH_ScaleVector(&dyna.st_P, &speed, mass);
    return *this;
  }
  Body& Gravity(V g) {
    dyna.ul_DynFlags |= DYN_C_ForcesPart;
    dyna.pst_Forces = &forces;
    forces.st_Gravity = g;
    return *this;
  }
  // An object with a collision map of the given collision objects, all active.
  Body& Map(std::initializer_list<COL_tdst_Cob_*> list) {
    o.ul_IdentityFlags |= OBJ_IdFlag_ColMap;
    base.pst_ColMap = &map;
    map.dpst_Cob = cobs.data();
    map.uc_Activation = 0xFF;
    for (COL_tdst_Cob_* c : list) cobs[map.uc_NbCob++] = c;
    return *this;
  }
  Body& Sees(Body& other) {
    detected.push_back(&other.o);
    list.dpst_Objects = detected.data();
    list.ul_NbObjects = static_cast<uint32_t>(detected.size());
    return *this;
  }
};

// A world with a report table and a first collision table of the actors added.
struct World {
  WOR_tdst_World_ w{};
  std::vector<COL_tdst_Report_> reports = std::vector<COL_tdst_Report_>(COL_Cul_MaxReports);
  std::vector<TAB_tdst_PFelem_> table = std::vector<TAB_tdst_PFelem_>(64);
  std::deque<Body> bodies;
  std::deque<Mesh> meshes;

  World() {
    w.st_Collision.p_ReportBuffer = reports.data();
    TAB_tdst_PFtable_& t = w.st_EOT.st_ColInstance1;
    t.base = t.next = table.data();
    t.last = table.data() + table.size() - 1;
    COL_gst_GlobalVars.f_GroundCos = 0.5f;
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Body& Add() { return bodies.emplace_back(); }
  void Enter(Body& actor) {
    TAB_tdst_PFtable_& t = w.st_EOT.st_ColInstance1;
    t.next->p = &actor.o;
    ++t.next;
    ++t.count;
  }
  uint32_t Count() const { return w.st_Collision.ul_NbReports; }
  const COL_tdst_Report_& R(uint32_t i) const { return reports[i]; }
};

// The pair of the actor and the other object as the step prepares it.
inline void Pair(Body& actor, Body& other, World& world) {
  COL_gst_GlobalVars.pst_World = &world.w;
  COL_InitGlobalVars(&actor.o, &other.o);
  COL_Actor_GameObject(&COL_gst_GlobalVars);
}

// Starts a step's report table by hand, as COL_Compute does.
inline void ResetStep(World& world) {
  COL_tdst_GlobalVars_& c = COL_gst_GlobalVars;
  c.ul_NbReports = 0;
  c.uc_NbRecompute = 0;
  c.ul_PassFirstReport = 0;
  c.b_Recomputing = 0;
  c.ul_NbLostReports = 0;
  c.pst_World = &world.w;
  world.w.st_Collision.ul_NbReports = 0;
}

constexpr V kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};

}  // namespace col_scene
