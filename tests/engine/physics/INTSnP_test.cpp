/*
 * Drives the broad phase, which keeps sorted box edges on three axes and fills each object's
 * detection list with the objects whose boxes overlap its own. A Body bundles a game object with
 * the matrix, volume and list it points to, and the fixture owns the bodies and one manager. Tests
 * place bodies, add or remove them and then call Update, because moves reach the lists only there
 * or in a rebuild. ExpectConsistent checks the edge tables against the per-object records, and a
 * long random run compares the lists with a direct overlap test.
 */
#include "engine/physics/INTSnP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"

namespace {

using SnP::Manager;
using Obj = OBJ_tdst_GameObject_;

// A body needs these to take part: the tests below clear Active to stop pairing and Process to
// stop registration.
constexpr uint32_t kCtlRunning = OBJ_StFlag_Active | OBJ_StFlag_BroadPhase | OBJ_CtlFlag_Process;

// A game object with a box volume placed by its matrix, and a detection list when asked.
struct Body {
  Obj o{};
  MATH_tdst_Matrix_ m{};
  OBJ_tdst_BoundingVolume_ bv{};
  OBJ_tdst_ExtraParts_ x{};
  COL_tdst_Base_ base{};

  Body(bool dynamic, bool list) {
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = dynamic ? OBJ_IdFlag_Dyna : 0u;
    o.ul_StatusAndControlFlags = kCtlRunning;
    o.uw_BroadPhaseIndex = SnP::Cuw_NoID;
    o.pst_GlobalMatrix = &m;
    o.pst_BV = &bv;
    o.pst_Extended = &x;
    x.pst_Col = &base;
    if (list) {
      // An ASSERT cannot be used in a constructor, since it returns a value-less statement from
      // the function, so a failed allocation is only recorded.
      EXPECT_TRUE(COL_AllocDetectionList(&base));
      o.ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
    }
    Place(0, 0, 0, 1);
  }
  ~Body() { COL_FreeDetectionList(&base); }
  // The object points at its own body's members, and detection lists hold its address, so a copy
  // would still refer to the first body's matrix and volume.
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;

  // A cube of half-side h about (px, py, pz).
  void Place(float px, float py, float pz, float h) {
    m.T = {px, py, pz};
    bv.st_GMin = {-h, -h, -h};
    bv.st_GMax = {h, h, h};
  }
  // Gives an empty result both for a missing list and for one without entries; a test that cares
  // about the difference looks at pst_DetectionList itself.
  std::vector<Obj*> List() const {
    const COL_tdst_DetectionList_* l = base.pst_DetectionList;
    if (l == nullptr) return {};
    return std::vector<Obj*>(l->dpst_Objects, l->dpst_Objects + l->ul_NbObjects);
  }
  bool Holds(const Body& other) const {
    const std::vector<Obj*> l = List();
    return std::find(l.begin(), l.end(), &other.o) != l.end();
  }
};

class BroadPhaseTest : public ::testing::Test {
 protected:
  Body* Make(bool dynamic, bool list) {
    bodies_.push_back(std::make_unique<Body>(dynamic, list));
    return bodies_.back().get();
  }
  // The edges of every axis are in order and each info names its own edges.
  void ExpectConsistent() {
    for (int32_t axis = 0; axis < 3; ++axis) {
      const SnP::Edge* t = snp_->GetEdges(axis);
      for (uint32_t i = 0; i < snp_->uw_GetEdgeCount(); ++i) {
        if (i > 0) {
          EXPECT_LE(t[i - 1].ul_Coord, t[i].ul_Coord) << "axis " << axis << " edge " << i;
        }
        const SnP::ObjectInfo& info = snp_->GetInfo(t[i].uw_ObjectID);
        // Stops here on a freed ID, because the next line follows the object pointer. The
        // assertion leaves only this function, so a caller that must stop as well has to check for
        // the fatal failure.
        ASSERT_FALSE(info.b_IsFree());
        EXPECT_EQ(info.Object()->uw_BroadPhaseIndex, t[i].uw_ObjectID);
        const int32_t slot = (t[i].uw_Flags & SnP::Cuw_EdgeMin) ? SnP::MinSlot(axis) : SnP::MaxSlot(axis);
        // Edges and infos refer to each other, so whatever moves an edge must update its owner's
        // slot too. A missed update shows up here even when the order is right.
        EXPECT_EQ(info.auw_Edges[slot], i);
      }
    }
  }

  std::unique_ptr<Manager> snp_ = std::make_unique<Manager>();
  std::vector<std::unique_ptr<Body>> bodies_;
};

TEST(BroadPhaseKeys, SortableKeysKeepTheFloatOrder) {
  const float values[] = {-INFINITY, -1e30f, -2.5f, -1.0f, -1e-30f, -0.0f,
                          0.0f,      1e-30f, 1.0f,  2.5f,  1e30f,   INFINITY};
  // Neighbours must differ strictly, which also puts -0.0 below 0.0 although the two compare equal
  // as floats.
  for (size_t i = 1; i < sizeof values / sizeof values[0]; ++i) {
    uint32_t a, b;
    std::memcpy(&a, &values[i - 1], 4);
    std::memcpy(&b, &values[i], 4);
    EXPECT_LT(SnP::ConvertCoord(a), SnP::ConvertCoord(b)) << values[i - 1] << " < " << values[i];
  }
}

TEST(BroadPhaseBoxes, BoxesFollowThePositionAndRoundVolumesTheMatrixWithoutScale) {
  Body box(true, false);
  box.m.T = {10, 20, 30};
  box.bv.st_GMin = {-1, -2, -3};
  box.bv.st_GMax = {4, 5, 6};
  box.m.I = {0, 1, 0};  // a rotation is not applied to a box
  box.m.J = {-1, 0, 0};
  float v[6];
  SnP::GetBVCoords(&box.o, v);
  // The order is maximum then minimum for X, Y and Z. On X that is 10 + 4 = 14 and 10 - 1 = 9; had
  // the rotation been applied, the extents of X and Y would have changed places.
  const float wantBox[6] = {14, 9, 25, 18, 36, 27};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(v[i], wantBox[i]) << i;

  // A sphere about (1, 0, 0) in a frame turned a quarter about Z and scaled by 3, at (10, 0, 0).
  Body sphere(true, false);
  MATH_SetIdentityMatrix(&sphere.m);
  sphere.m.I = {0, 1, 0};
  sphere.m.J = {-1, 0, 0};
  sphere.m.Sx = sphere.m.Sy = sphere.m.Sz = 3;
  sphere.m.lType |= MATH_Ci_Rotation | MATH_Ci_Scale;
  sphere.m.T = {10, 0, 0};
  sphere.bv.st_GMin = {1, 0, 0};
  sphere.bv.st_GMax = {2, 0, 0};
  // An all-ones word in the maximum's z marks the volume as a sphere, with its centre in st_GMin
  // and its radius in st_GMax.x. It is copied as bits because the pattern is a NaN as a float.
  const uint32_t mark = 0xFFFFFFFFu;
  std::memcpy(&sphere.bv.st_GMax.z, &mark, 4);
  SnP::GetBVCoords(&sphere.o, v);
  // The quarter turn takes the centre (1,0,0) to (0,1,0), and the position makes it (10,1,0). With
  // the radius left at 2 despite the scale, X runs from 8 to 12 and Y from -1 to 3.
  const float wantSphere[6] = {12, 8, 3, -1, 2, -2};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], wantSphere[i], 1e-5f) << i;
}

TEST_F(BroadPhaseTest, PairsAreFoundAndLostAsBoxesMove) {
  Body* a = Make(true, true);
  Body* b = Make(true, true);
  a->Place(0, 0, 0, 1);
  b->Place(5, 0, 0, 1);
  snp_->AddObject(&a->o, 1);
  snp_->AddObject(&b->o, 1);
  snp_->Update(0);
  ExpectConsistent();
  EXPECT_TRUE(a->List().empty());

  struct Step {
    float bx, by, bz;
    bool overlap;
  } steps[] = {
      {1.5f, 0, 0, true},     // X crossing into the other box
      {1.5f, 0.5f, 0, true},  // still in
      {1.5f, 3, 0, false},    // out on Y alone
      {1.5f, 0, 0, true},     // back in on Y
      {1.5f, 0, -3, false},   // out below
      {-1.5f, 0, 0, true},    // from below to the other side on X in one step
      {-5, 0, 0, false},      // out to the left
      {0.2f, 0.2f, 0.2f, true},
  };
  // Each step starts from the edges the previous one left, so the order of the steps matters. With
  // half-sides of 1 the boxes overlap while their centres are less than 2 apart on all three axes.
  // Comparing whole lists also catches a pair entered twice.
  for (const Step& s : steps) {
    b->Place(s.bx, s.by, s.bz, 1);
    snp_->Update(0);
    ExpectConsistent();
    EXPECT_EQ(a->List(), s.overlap ? std::vector<Obj*>{&b->o} : std::vector<Obj*>{})
        << s.bx << " " << s.by << " " << s.bz;
    EXPECT_EQ(b->List(), s.overlap ? std::vector<Obj*>{&a->o} : std::vector<Obj*>{});
  }
}

TEST_F(BroadPhaseTest, StaticPairsAreNeverMadeBySortingButDynamicCrossingsReachStaticLists) {
  Body* s1 = Make(false, true);
  s1->Place(0, 0, 0, 1);
  snp_->AddObject(&s1->o, 0);
  // Static IDs start where the dynamic range ends, so the ID alone tells the two kinds apart.
  EXPECT_EQ(s1->o.uw_BroadPhaseIndex, SnP::Cul_MaxDynamicObjects);
  snp_->Update(0);
  Body* s2 = Make(false, true);
  s2->Place(0.5f, 0, 0, 1);
  snp_->AddObject(&s2->o, 0);  // appended and sorted in: its crossings with the other static make nothing
  Body* d = Make(true, false);
  d->Place(-0.5f, 0, 0, 1);
  snp_->AddObject(&d->o, 0);
  snp_->Update(0);
  ExpectConsistent();
  EXPECT_EQ(s1->List(), std::vector<Obj*>{&d->o});
  EXPECT_EQ(s2->List(), std::vector<Obj*>{&d->o});
  // An object without a list is entered in the lists of others and gets none of its own.
  EXPECT_EQ(d->base.pst_DetectionList, nullptr);
  // A full rebuild pairs every overlapping object that has a list, the statics included.
  snp_->Update(1);
  // The dynamic object comes first because its box starts at x = -1.5 and that of s2 at -0.5.
  EXPECT_EQ(s1->List(), (std::vector<Obj*>{&d->o, &s2->o}));
}

TEST_F(BroadPhaseTest, InactiveObjectsAndObjectsOutsideTheEngineAreLeftOut) {
  Body* a = Make(true, true);
  Body* idle = Make(true, true);
  // An inactive object still gets an ID and edges, whereas clearing the Process flag keeps an
  // object from being registered at all.
  idle->o.ul_StatusAndControlFlags &= ~OBJ_StFlag_Active;
  Body* off = Make(true, true);
  off->o.ul_StatusAndControlFlags &= ~OBJ_CtlFlag_Process;
  for (Body* b : {a, idle, off}) snp_->AddObject(&b->o, 1);
  snp_->Update(0);
  EXPECT_NE(idle->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);  // registered, but paired with no one
  EXPECT_EQ(off->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);
  EXPECT_TRUE(a->List().empty());
  EXPECT_TRUE(idle->List().empty());
}

TEST_F(BroadPhaseTest, RemovalMarksTheListsStaleAndTheNextUpdateOrQueryRebuildsThem) {
  Body* a = Make(true, true);
  Body* b = Make(true, true);
  Body* c = Make(true, true);
  b->Place(0.5f, 0, 0, 1);
  c->Place(-0.5f, 0, 0, 1);
  for (Body* x : {a, b, c}) snp_->AddObject(&x->o, 1);
  snp_->Update(0);
  EXPECT_EQ(a->List(), (std::vector<Obj*>{&c->o, &b->o}));  // found in X order by the rebuild
  snp_->RemoveObject(&c->o, 0);
  EXPECT_EQ(c->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);
  // Both bits must be set: the removal leaves `a` still listing the object that has gone.
  EXPECT_EQ(snp_->uw_GetState() & (SnP::Cuw_StateRebuildLists | SnP::Cuw_StateListsStale),
            SnP::Cuw_StateRebuildLists | SnP::Cuw_StateListsStale);
  EXPECT_EQ(a->List().size(), 2u);  // not edited by the removal
  EXPECT_TRUE(c->List().empty());   // the removed object's own list does not outlive its stay
  // Rebuilds through the query instead of Update and clears the state, so a list can be brought up
  // to date between frames.
  snp_->EnsureDetectionListIsValid(&a->o);
  EXPECT_EQ(a->List(), std::vector<Obj*>{&b->o});
  EXPECT_EQ(snp_->uw_GetState(), 0u);
  // Two objects remain, each with a minimum and a maximum edge on an axis.
  EXPECT_EQ(snp_->uw_GetEdgeCount(), 4u);
  ExpectConsistent();
}

TEST_F(BroadPhaseTest, FreedDynamicIDsAreFilledFromTheTop) {
  std::vector<Body*> b;
  for (int i = 0; i < 10; ++i) {
    b.push_back(Make(true, true));
    b.back()->Place(static_cast<float>(i) * 1.5f, 0, 0, 1);  // each overlaps its neighbours
    snp_->AddObject(&b.back()->o, 1);
  }
  snp_->Update(0);
  ASSERT_EQ(b[9]->o.uw_BroadPhaseIndex, 9u);
  // Leaves a hole at ID 3. The next Update moves the object with the highest ID, 9, into it, so an
  // ID read before an Update may no longer be right after it.
  snp_->RemoveObject(&b[3]->o, 0);
  snp_->Update(0);
  EXPECT_EQ(snp_->uw_GetDynamicIDCount(), 9u);
  EXPECT_EQ(b[9]->o.uw_BroadPhaseIndex, 3u);
  ExpectConsistent();
  // The moved object keeps pairing under its new ID.
  b[9]->Place(6 * 1.5f, 0, 0, 1);
  snp_->Update(0);
  EXPECT_TRUE(b[9]->Holds(*b[6]));
  EXPECT_TRUE(b[6]->Holds(*b[9]));
  EXPECT_FALSE(b[9]->Holds(*b[8]));
  EXPECT_FALSE(b[8]->Holds(*b[9]));
}

TEST_F(BroadPhaseTest, AFreedIDIsReusedWithItsEdgesByADeferredAddAndCompactedAwayByAnImmediateOne) {
  Body* a = Make(true, true);
  Body* b = Make(true, true);
  snp_->AddObject(&a->o, 1);
  snp_->AddObject(&b->o, 1);
  snp_->Update(0);
  const uint16_t id = a->o.uw_BroadPhaseIndex;

  snp_->RemoveObject(&a->o, 0);
  Body* c = Make(true, true);
  snp_->AddObject(&c->o, 1);
  // The deferred add takes over the freed ID together with its edges, so the edge count stays at 4
  // and no freed ID is left.
  EXPECT_EQ(c->o.uw_BroadPhaseIndex, id);
  EXPECT_EQ(snp_->uw_GetEdgeCount(), 4u);
  EXPECT_EQ(snp_->uw_GetFreedIDCount(), 0u);
  snp_->Update(0);
  ExpectConsistent();
  EXPECT_EQ(b->List(), std::vector<Obj*>{&c->o});

  snp_->RemoveObject(&c->o, 0);
  Body* d = Make(true, true);
  snp_->AddObject(&d->o, 0);
  EXPECT_EQ(d->o.uw_BroadPhaseIndex, id);
  EXPECT_EQ(snp_->uw_GetEdgeCount(), 4u);  // two dropped, two appended
  // Once the freed edges are dropped, those of `b` fill places 0 and 1, so the new object's first
  // edge is appended at 2. This has to be read before Update sorts it among the others.
  EXPECT_EQ(snp_->GetInfo(id).auw_Edges[SnP::eXMin], 2u);
  snp_->Update(0);
  ExpectConsistent();
  EXPECT_EQ(b->List(), std::vector<Obj*>{&d->o});
}

TEST_F(BroadPhaseTest, TheDynamicIDsRunOutAtOneThousandAndTwentyFourWhileStaticsStillRegister) {
  std::vector<Body*> dyn;
  // One more than the limit, spaced 3 apart with half-sides of 1 so that no two overlap. The last
  // one gets no ID, and the static at the origin meets only the first.
  for (uint32_t i = 0; i < SnP::Cul_MaxDynamicObjects + 1; ++i) {
    dyn.push_back(Make(true, false));
    dyn.back()->Place(static_cast<float>(i) * 3, 0, 0, 1);
    snp_->AddObject(&dyn.back()->o, 1);
  }
  EXPECT_EQ(dyn[SnP::Cul_MaxDynamicObjects - 1]->o.uw_BroadPhaseIndex, SnP::Cul_MaxDynamicObjects - 1);
  EXPECT_EQ(dyn.back()->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);
  Body* s = Make(false, true);
  s->Place(0, 0, 0, 1);
  snp_->AddObject(&s->o, 1);
  EXPECT_EQ(s->o.uw_BroadPhaseIndex, SnP::Cul_MaxDynamicObjects);
  snp_->Update(0);
  ExpectConsistent();
  EXPECT_EQ(s->List(), std::vector<Obj*>{&dyn[0]->o});
}

TEST_F(BroadPhaseTest, ADetectionListGrowsPastItsFirstHundredEntries) {
  Body* hub = Make(false, true);
  hub->Place(0, 0, 0, 10);
  snp_->AddObject(&hub->o, 1);
  std::vector<Body*> near;
  for (int i = 0; i < 130; ++i) {
    near.push_back(Make(true, false));
    // Lays the small boxes out in ten rows of 13, one unit apart: i = 129 gives x = 12 - 6 = 6 and
    // y = 9 - 5 = 4. All lie inside the hub, which reaches 10 each way.
    near.back()->Place(static_cast<float>(i % 13) - 6.0f, static_cast<float>(i / 13) - 5.0f, 0, 0.25f);
    snp_->AddObject(&near.back()->o, 1);
  }
  snp_->Update(0);
  const std::vector<Obj*> list = hub->List();
  EXPECT_EQ(list.size(), 130u);
  // The set drops repeats, so a size of 130 means no object was entered twice.
  const std::set<Obj*> unique(list.begin(), list.end());
  EXPECT_EQ(unique.size(), 130u);
}

TEST_F(BroadPhaseTest, ReinitForgetsEveryObject) {
  Body* a = Make(true, true);
  Body* s = Make(false, false);
  snp_->AddObject(&a->o, 0);
  snp_->AddObject(&s->o, 0);
  snp_->Reinit();
  EXPECT_EQ(a->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);
  EXPECT_EQ(s->o.uw_BroadPhaseIndex, SnP::Cuw_NoID);
  EXPECT_EQ(snp_->uw_GetEdgeCount(), 0u);
  snp_->AddObject(&s->o, 0);
  // The first static ID is handed out again, so Reinit resets the numbering as well as the
  // objects.
  EXPECT_EQ(s->o.uw_BroadPhaseIndex, SnP::Cul_MaxDynamicObjects);
}

// Random moving boxes with adds, deferred adds, removals and ID reuse: after every update each detection
// list holds exactly the registered active objects whose boxes overlap, once each.
TEST_F(BroadPhaseTest, DetectionListsMatchABruteForceCheckOverAThousandFrames) {
  // The fixed seed repeats the same moves from run to run with a given standard library, so a
  // reported frame can be reached again.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(0.0f, 40.0f), step(-0.6f, 0.6f), size(0.5f, 3.0f);
  std::uniform_int_distribution<int> dice(0, 99);
  struct Entry {
    Body* body;
    float p[3];
    float h;
    bool in;
  };
  std::vector<Entry> all;
  for (int i = 0; i < 150; ++i) {
    const bool dynamic = i < 110;
    // Statics have no lists, so that no pair of two statics is ever expected.
    Entry e{Make(dynamic, dynamic && i % 7 != 0), {pos(rng), pos(rng), pos(rng) / 4}, size(rng), false};
    e.body->Place(e.p[0], e.p[1], e.p[2], e.h);
    all.push_back(e);
  }
  // Tests the boxes directly from their centres and half-sides. With `strict` set, boxes that only
  // touch do not meet.
  auto meets = [](const Entry& a, const Entry& b, bool strict) {
    for (int k = 0; k < 3; ++k) {
      const float lo = std::max(a.p[k] - a.h, b.p[k] - b.h), hi = std::min(a.p[k] + a.h, b.p[k] + b.h);
      if (strict ? !(lo < hi) : !(lo <= hi)) return false;
    }
    return true;
  };
  for (int frame = 0; frame < 1000; ++frame) {
    for (Entry& e : all) {
      // One roll settles the entry's fate for the frame: an absent one returns on 0 to 9, deferred
      // below 5 and immediate from 5, and a present one leaves on 0 or 1.
      const int roll = dice(rng);
      if (!e.in && roll < 10) {
        snp_->AddObject(&e.body->o, roll < 5 ? 1 : 0);
        e.in = e.body->o.uw_BroadPhaseIndex != SnP::Cuw_NoID;
        ASSERT_TRUE(e.in);
      } else if (e.in && roll < 2) {
        snp_->RemoveObject(&e.body->o, 0);
        e.in = false;
      }
      // Only dynamic bodies have identity flags here, so statics stay put. Dynamic bodies drift
      // while unregistered too, and so come back at a new place.
      if (e.body->o.ul_IdentityFlags != 0) {
        for (float& c : e.p) c += step(rng);
        e.body->Place(e.p[0], e.p[1], e.p[2], e.h);
      }
    }
    // Frames 99, 199 and so on force a full rebuild; the others depend on sorting, or on the
    // rebuild that a removal asks for.
    snp_->Update(frame % 100 == 99 ? 1 : 0);
    // A plain call would let the loop run on after a fatal failure inside the helper.
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent());
    for (const Entry& a : all) {
      if (a.body->base.pst_DetectionList == nullptr || !a.in) continue;
      const std::vector<Obj*> got = a.body->List();
      const std::set<Obj*> unique(got.begin(), got.end());
      ASSERT_EQ(unique.size(), got.size()) << "duplicate in a list at frame " << frame;
      for (const Entry& b : all) {
        if (&a == &b) continue;
        const bool held = unique.count(&b.body->o) != 0;
        // A removal does not edit other lists by itself, so this checks that the Update has
        // cleared the departed object out of them.
        if (!b.in) {
          ASSERT_FALSE(held) << "frame " << frame;
          continue;
        }
        // The two answers differ only when the boxes share a face, edge or corner without
        // overlapping.
        if (meets(a, b, true) != meets(a, b, false)) continue;  // touching: either answer
        ASSERT_EQ(held, meets(a, b, true))
            << "frame " << frame << " objects " << (&a - all.data()) << " and " << (&b - all.data());
      }
    }
  }
}

}  // namespace

namespace {

// What makes an object dynamic: its identity, the counted-dynamic control flag, or a collision map whose
// first collision object is marked as moving.
TEST_F(BroadPhaseTest, ObjectsAreDynamicByIdentityControlOrAMovingFirstCollisionObject) {
  struct Case {
    const char* what;
    uint32_t identity;
    uint32_t control;
    uint8_t firstCobFlags;
    uint8_t secondCobFlags;
    bool dynamic;
  };
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, false},
      {"dynamics part", OBJ_IdFlag_Dyna, 0, 0, 0, true},
      {"counted dynamic", 0, 0x100000, 0, 0, true},
      {"moving map", OBJ_IdFlag_ColMap, 0, COL_C_Cob_NoMotionCulling, 0, true},
      {"still map", OBJ_IdFlag_ColMap, 0, COL_C_Cob_OK3, COL_C_Cob_NoMotionCulling, false},
      {"moving cob without the map flag", 0, 0, COL_C_Cob_NoMotionCulling, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made without identity flags, so only the values of the case can make the object dynamic.
    Body* b = Make(false, false);
    b->o.ul_IdentityFlags = c.identity;
    b->o.ul_StatusAndControlFlags |= c.control;
    COL_tdst_Cob_ cobs[2]{};
    cobs[0].uc_Flags = c.firstCobFlags;
    // The second collision object is marked as moving in the still map, which must stay static
    // because only the first one is looked at.
    cobs[1].uc_Flags = c.secondCobFlags;
    COL_tdst_Cob_* list[2] = {&cobs[0], &cobs[1]};
    COL_tdst_ColMap_ map{};
    map.uc_NbCob = 2;
    map.dpst_Cob = list;
    b->base.pst_ColMap = &map;
    EXPECT_EQ(Manager::IsObjectDynamic(&b->o), c.dynamic);
    snp_->AddObject(&b->o, 0);
    // Registration has to agree with the direct question: dynamic objects get IDs below
    // Cul_MaxDynamicObjects and the rest from there up.
    EXPECT_EQ(b->o.uw_BroadPhaseIndex < SnP::Cul_MaxDynamicObjects, c.dynamic);
    snp_->RemoveObject(&b->o, 0);
    // The map lives only for this pass of the loop while the body lasts as long as the fixture, so
    // the pointer must not stay behind.
    b->base.pst_ColMap = nullptr;
  }
}

}  // namespace
