/*
 * Plays interpolation keys from hand-built tracks and compares the matrices they leave on objects
 * and bones with values worked out beforehand. Some tests call the key player through Play, which
 * first fills the player's globals; others use the fixture's PlayOne, whose time steps add up on
 * the track. Mirroring, the reference matrix, the bone mask and the mixer's buffers are globals
 * too, so a test sets them before it plays. Keys count 60 frames to the second, so a 30-frame key
 * lasts 0.5.
 */
#include "engine/anim/EVEplay_interpolationkey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/MATHmatrixAdvanced.h"
#include "tests/engine/anim/event_fixture.h"

namespace {

using event_test::Object;
using event_test::PlayerTest;
using event_test::Skeleton;
using event_test::Track;

void ExpectVector(const MATH_tdst_Vector_& v, MATH_tdst_Vector_ e, float tol, const char* what) {
  EXPECT_NEAR(v.x, e.x, tol) << what;
  EXPECT_NEAR(v.y, e.y, tol) << what;
  EXPECT_NEAR(v.z, e.z, tol) << what;
}

class KeyPlayback : public PlayerTest {
 protected:
  // Plays event `index` of the track at time t for `current`, as the walk does.
  void Play(Track& t, OBJ_tdst_GameObject_* current, uint32_t index, float time) {
    t.params.uw_CurrentEvent = static_cast<uint16_t>(index);
    t.params.f_Time = time;
    // The list lives in a fixture member because EVE_gpst_CurrentListTracks still points at it
    // after Play returns.
    list_ = {&t.track, 1, 0, 1};
    EVE_gpst_OwnerGAO = current;
    EVE_gpst_CurrentGAO = current;
    EVE_gpst_CurrentListTracks = &list_;
    EVE_gpst_CurrentTrack = &t.track;
    EVE_gpst_CurrentParam = &t.params;
    EVE_Event_InterpolationKey_Play(&t.track.pst_AllEvents[index]);
  }
};

// At time 0.25 a 30-frame key is half done, so x between 0 and 1 gives 0.5. The following event
// matters as well: if it has no data the key holds its own value, while a script event leaves the
// object untouched.
TEST_F(KeyPlayback, PositionsAtAKnownTime) {
  struct Case {
    const char* what;
    Track track;
    float time;
    MATH_tdst_Vector_ expected;
  };
  std::vector<Case> cases(6);
  cases[0] = {"halfway", {}, 0.25f, {0.5f, 0, 0}};
  cases[0].track.Key(30, EVE_C_Key_Pos, {0, 0, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0});
  cases[1] = {"at the key's end", {}, 0.5f, {1, 0, 0}};
  cases[1].track.Key(30, EVE_C_Key_Pos, {0, 0, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0});
  cases[2] = {"a Bezier key", {}, 0.25f, {0.5f, 0.75f, 0}};
  // The nine floats are the start and two control points, and the next key gives the end. At one
  // half a cubic weighs them 1, 3, 3, 1 over 8: x = (0 + 0 + 3 + 1) / 8 = 0.5 and y = (0 + 3 + 3 +
  // 0) / 8 = 0.75.
  cases[2].track.Key(30, EVE_C_Key_BezierPos, {0, 0, 0, 0, 1, 0, 1, 1, 0}).Key(30, EVE_C_Key_Pos, {1, 0, 0});
  cases[3] = {"no interpolation", {}, 0.25f, {0, 0, 0}};
  cases[3]
      .track.Key(30, EVE_C_Key_Pos, {0, 0, 0}, EVE_C_EventFlag_NoInterpolation)
      .Key(30, EVE_C_Key_Pos, {1, 0, 0});
  cases[4] = {"followed by an event without data", {}, 0.25f, {4, 0, 0}};
  cases[4].track.Key(30, EVE_C_Key_Pos, {4, 0, 0}).Event(30, 0);
  cases[5] = {"followed by a script event", {}, 0.25f, {9, 9, 9}};
  cases[5].track.Key(30, EVE_C_Key_Pos, {4, 0, 0}).Event(30, EVE_C_EventFlag_AIFunction);
  for (Case& c : cases) {
    c.track.Finish(0, 0xFFFF);
    Object o;
    // No position key here writes (9, 9, 9), so an object the player left alone can be told from
    // one set to zero.
    o.m[0].T = {9, 9, 9};
    Play(c.track, o.get(), 0, c.time);
    ExpectVector(o.m[0].T, c.expected, 1e-6f, c.what);
  }
}

TEST_F(KeyPlayback, RotationsBlendOnTheShorterArc) {
  // Sine and cosine of half the angle: these are z and w of a 90 degree turn about z.
  const float s = std::sin(0.25f * 3.14159265f), co = std::cos(0.25f * 3.14159265f);
  Track t;
  t.Quat(60, {0, 0, 0, 1}).Quat(60, {0, 0, s, co}).Finish(0, 0xFFFF);
  Object o;
  MATH_tdst_Quaternion_ buffer{};
  EVE_gpst_CurrentAnimixMagicBoxRotation = &buffer;
  Play(t, o.get(), 0, 0.5f);
  const float c45 = std::sqrt(0.5f);
  ExpectVector(o.m[0].I, {c45, c45, 0}, 3e-3f, "I turned 45 degrees");
  ExpectVector(o.m[0].J, {-c45, c45, 0}, 3e-3f, "J");
  EXPECT_NE(o.m[0].lType & MATH_Ci_Rotation, 0u);
  EXPECT_NEAR(buffer.z, std::sin(0.125f * 3.14159265f), 3e-3f) << "the mixer's buffer gets the rotation";

  // The same end key stored negated is the same rotation: the blend takes the shorter arc.
  Track n;
  n.Quat(60, {0, 0, 0, 1}).Quat(60, {0, 0, -s, -co}).Finish(0, 0xFFFF);
  Object p;
  Play(n, p.get(), 0, 0.5f);
  ExpectVector(p.m[0].I, {c45, c45, 0}, 3e-3f, "shorter arc");
}

TEST_F(KeyPlayback, MirroredPlayFollowsTheGizmo) {
  // Mirroring negates x for gizmo 0 and for 0xFFFF, but z for gizmo 5. Of the three, gizmo 0 alone
  // also turns the identity rotation by half a turn, which makes I (-1, 0, 0).
  struct Case {
    uint16_t gizmo;
    MATH_tdst_Vector_ position;
    MATH_tdst_Vector_ rotatedI;  // I of the played identity quaternion
  } cases[] = {{0, {-1, 2, 3}, {-1, 0, 0}}, {5, {1, 2, -3}, {1, 0, 0}}, {0xFFFF, {-1, 2, 3}, {1, 0, 0}}};
  for (const Case& c : cases) {
    EVE_gb_PlayMirrored = 1;
    Track t;
    t.Key(30, EVE_C_Key_Pos, {1, 2, 3}).Quat(30, {0, 0, 0, 1}).Finish(0, c.gizmo);
    Object o;
    Play(t, o.get(), 0, 0.0f);
    ExpectVector(o.m[0].T, c.position, 1e-6f, "position");
    Object r;
    Play(t, r.get(), 1, 0.0f);
    ExpectVector(r.m[0].I, c.rotatedI, 1e-5f, "rotation");
  }
  // The function takes no track, so a zeroed one, with gizmo 0, is made current first. The
  // identity then comes back with z = -1 and w = 0, a half turn about z.
  EVE_tdst_Track_ giz0{};
  EVE_gpst_CurrentTrack = &giz0;
  MATH_tdst_Quaternion_ q{0, 0, 0, 1};
  ApplyMirroringToQuaternion(&q);
  EXPECT_EQ(q.z, -1.0f);
  EXPECT_EQ(q.w, 0.0f);
}

TEST_F(KeyPlayback, BoneKeysDriveTheSkeletonByGizmo) {
  Object owner, bones[2];
  Skeleton skeleton;
  skeleton.Attach(owner, {&bones[0], &bones[1]});
  skeleton.part.pst_SkeletonInfo = &skeleton.info;
  // Bone 0's mirror partner is bone 1, so a mirrored key for gizmo 0 moves bone 1. Gizmos 2 and 5
  // lie past the two bones and move nothing.
  skeleton.info.auc_MirrorBone[0] = 1;
  struct Case {
    uint16_t gizmo;
    int32_t mirrored;
    int moved;  // the bone that moves, -1 none
  } cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 1, 1}, {2, 0, -1}, {5, 0, -1}};
  for (const Case& c : cases) {
    for (Object& b : bones) b.m[0].T = {0, 0, 0};
    owner.m[0].T = {0, 0, 0};
    EVE_gb_PlayMirrored = c.mirrored;
    Track t;
    t.Key(30, EVE_C_Key_Pos, {0, 0, 7}).Finish(0, c.gizmo);
    Play(t, owner.get(), 0, 0.0f);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(bones[i].m[0].T.z != 0.0f, i == c.moved) << c.gizmo << " bone " << i;
    EXPECT_EQ(owner.m[0].T.z, 0.0f);
  }
}

// A bone whose father is the playing object is keyed against the reference (flash) matrix: when the object
// has moved from its snapshot, the bone keeps its place relative to the snapshot.
TEST_F(KeyPlayback, BonesAreReexpressedAgainstTheReferenceMatrix) {
  Object owner, bone;
  Skeleton skeleton;
  skeleton.Attach(owner, {&bone});
  bone.SetFather(owner);
  owner.m[0].T = {10, 0, 0};
  // The snapshot is the identity, so the key means world (1, 0, 0). With the owner now at x = 10,
  // the bone's local x is 1 - 10 = -9.
  MATH_tdst_Matrix_ reference;
  MATH_SetIdentityMatrix(&reference);
  EVE_gpst_CurrentRefMatrix = &reference;
  Track t;
  t.Key(30, EVE_C_Key_Pos, {1, 0, 0}).Finish(0, 0);
  Play(t, owner.get(), 0, 0.0f);
  ExpectVector(bone.link.st_LocalMatrix.T, {-9, 0, 0}, 1e-5f, "local to the moved owner");
}

// The test's own object services: a child's global matrix is its local one followed by its father's.
MATH_tdst_Matrix_ GlobalOf(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
  // The recursion ends at an object without the flag, the link or a father, and takes its stored
  // matrix as it is. The stored matrices of children are not read.
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || l == nullptr || l->pst_Father == nullptr)
    return *o->pst_GlobalMatrix;
  MATH_tdst_Matrix_ f = GlobalOf(l->pst_Father), out;
  MATH_MulMatrixMatrix(&out, &l->st_LocalMatrix, &f);
  return out;
}
void TestGlobalWithLocal(OBJ_tdst_GameObject_* o, MATH_tdst_Matrix_* out, bool) { *out = GlobalOf(o); }
void TestLocalWhenHie(OBJ_tdst_GameObject_* o) {
  OBJ_tdst_HierarchyLink_* l = o->pst_Base->pst_Hierarchy;
  MATH_tdst_Matrix_ f = GlobalOf(l->pst_Father), inverse;
  // Undoes GlobalOf: since global = local * father, local = global * inverse(father). The object
  // needs a link with a father.
  MATH_InvertMatrix(&inverse, &f);
  MATH_MulMatrixMatrix(&l->st_LocalMatrix, o->pst_GlobalMatrix, &inverse);
}
struct SolveCall {
  int count = 0;
  MATH_tdst_Vector_ hip, knee, foot;
  float upper = 0, lower = 0;
} g_solve;
void TestLegLink(MATH_tdst_Matrix_* hip, MATH_tdst_Matrix_* knee, MATH_tdst_Matrix_* foot, float upper,
                 float lower) {
  g_solve = {g_solve.count + 1, hip->T, knee->T, foot->T, upper, lower};
  // A fixed answer instead of real leg geometry, which makes the knee read back by the player easy
  // to recognise.
  knee->T = {5, 5, 5};
}

// A detached-bone key hangs the bone on the playing object and places its limb by the two-segment solve;
// a key without the detached bit gives the bone back to its initial father.
TEST_F(KeyPlayback, DetachedBonesAreReparentedAndTheirLimbSolved) {
  hooks_.pfn_ComputeLocalWhenHie = &TestLocalWhenHie;
  hooks_.pfn_ComputeGlobalWithLocal = &TestGlobalWithLocal;
  hooks_.pfn_LegLinkCompute = &TestLegLink;
  g_solve = {};
  Object owner, hip, knee, foot;
  Skeleton skeleton;
  skeleton.Attach(owner, {&hip, &knee, &foot});
  hip.SetFather(owner);
  knee.SetFather(hip);
  foot.SetFather(knee);
  owner.m[0].T = {0, 0, 10};
  hip.link.st_LocalMatrix.T = {0, 0, -1};
  knee.link.st_LocalMatrix.T = {0, 0, -3};
  foot.link.st_LocalMatrix.T = {0, 0, -4};
  // The segment lengths come from the initial matrices of the knee and the foot.
  for (Object* o : {&knee, &foot}) (*o)->ul_IdentityFlags |= OBJ_IdFlag_InitialMatrix;
  // m[1] serves as the initial matrix; the lengths of these translations, 3 and 4, are the
  // segments handed to the solve.
  knee.m[1].T = {0, 0, 3};
  foot.m[1].T = {0, 4, 0};
  for (Object* o : {&owner, &hip, &knee, &foot}) o->m[0] = GlobalOf(o->get());

  Track t;
  t.Key(30, EVE_C_Key_Pos | EVE_C_Key_Detached, {1, 0, 2}).Key(30, EVE_C_Key_Pos, {0, 0, 0}).Finish(0, 2);
  Play(t, owner.get(), 0, 0.0f);
  EXPECT_EQ(foot.link.pst_Father, owner.get()) << "hung on the playing object";
  EXPECT_EQ(foot.link.pst_FatherInit, knee.get());
  ASSERT_EQ(g_solve.count, 1);
  ExpectVector(g_solve.hip, {0, 0, 9}, 1e-5f, "hip given in world space");
  ExpectVector(g_solve.knee, {0, 0, 6}, 1e-5f, "knee");
  // The key is relative to the owner: (0, 0, 10) + (1, 0, 2) = (1, 0, 12).
  ExpectVector(g_solve.foot, {1, 0, 12}, 1e-5f, "foot where its key puts it");
  EXPECT_FLOAT_EQ(g_solve.upper, 3.0f);
  EXPECT_FLOAT_EQ(g_solve.lower, 4.0f);
  // World (5, 5, 5) from the hook minus the hip's (0, 0, 9).
  ExpectVector(knee.link.st_LocalMatrix.T, {5, 5, -4}, 1e-5f, "the solved knee in the hip's frame");
  ExpectVector(foot.link.st_LocalMatrix.T, {1, 0, 2}, 1e-5f, "the foot keeps its key");

  Play(t, owner.get(), 1, 0.0f);
  EXPECT_EQ(foot.link.pst_Father, knee.get()) << "back to its initial father";
  EXPECT_EQ(g_solve.count, 1);
}

TEST_F(KeyPlayback, FastTracksPlayCompressedRotationsAndVectorArrays) {
  const float s = std::sin(0.25f * 3.14159265f), co = std::cos(0.25f * 3.14159265f);
  MATH_tdst_Quaternion_ q0{0, 0, 0, 1}, q1{0, 0, s, co};
  MATH_tdst_CompressedQuaternion10_ c0, c1;
  c0.Set(&q0);
  c1.Set(&q1);
  Track rot;
  // In the inline format the third field holds the packed quaternion itself and not an address, so
  // the track needs no data block.
  rot.events = {{60, EVE_C_EventFlag_InterpolationKey, c0.ul}, {60, EVE_C_EventFlag_InterpolationKey, c1.ul}};
  rot.Finish(EVE_C_Track_Loop, 0xFFFF);
  rot.track.w_Type = EVE_C_KeyFormat_Fast | EVE_C_Key_Quaternion | EVE_C_KeyFormat_Inline;
  rot.track.pst_DataBlock = nullptr;
  Object o;
  PlayOne(rot, o.get(), 0.5f);
  const float c45 = std::sqrt(0.5f);
  ExpectVector(o.m[0].I, {c45, c45, 0}, 3e-3f, "halfway between the compressed rotations");

  Track pos;
  pos.events = {{60, EVE_C_EventFlag_InterpolationKey, 0}, {60, EVE_C_EventFlag_InterpolationKey, 0}};
  const float vectors[6] = {0, 0, 0, 2, 0, 0};
  std::memcpy(pos.block, vectors, sizeof vectors);
  pos.fill = sizeof vectors;
  pos.Finish(0, 0xFFFF);
  pos.track.w_Type = EVE_C_KeyFormat_Fast;
  Object p;
  PlayOne(pos, p.get(), 0.25f);
  ExpectVector(p.m[0].T, {0.5f, 0, 0}, 1e-6f, "a quarter of the way along the array");
  // PlayOne's steps add up: 0.25 + 2.0 passes the track's 2 seconds, so the last vector holds and
  // the running flag drops.
  PlayOne(pos, p.get(), 2.0f);
  ExpectVector(p.m[0].T, {2, 0, 0}, 1e-6f, "the last vector at the end");
  EXPECT_EQ(pos.params.uw_Flags & EVE_C_Params_Running, 0);
}

// The magic-box track is the root motion: its first key snapshots where the object stands, and the keys
// move it from there; the mixer's buffer receives the motion itself.
TEST_F(KeyPlayback, TheMagicBoxMovesTheObjectFromItsSnapshot) {
  Object o;
  o.m[0].T = {10, 0, 0};
  MATH_tdst_Matrix_ reference;
  // Keyed against this identity the object would land at x = 2, so 12 shows that the flash key
  // stored the object's place as the reference.
  MATH_SetIdentityMatrix(&reference);
  MATH_tdst_Vector_ motion{};
  EVE_gpst_CurrentAnimixMagicBoxTranslation = &motion;
  Track t;
  t.Key(60, EVE_C_Key_Pos, {1, 0, 0}, EVE_C_EventFlag_Flash)
      .Key(60, EVE_C_Key_Pos, {3, 0, 0})
      .Finish(0, 0xFFFF);
  EVE_gpst_CurrentRefMatrix = &reference;
  PlayOne(t, o.get(), 0.5f);
  ExpectVector(o.m[0].T, {12, 0, 0}, 1e-5f, "from the snapshot");
  // The time is now 0.75, so the keys give 1 + 2 * 0.75 = 2.5. A second snapshot, taken at 12,
  // would have led to 14.5.
  PlayOne(t, o.get(), 0.25f);
  ExpectVector(o.m[0].T, {12.5f, 0, 0}, 1e-5f, "the snapshot is taken once");
  ExpectVector(motion, {2.5f, 0, 0}, 1e-6f, "the buffer");
}

TEST_F(KeyPlayback, MaskedBonesAreNotPlayed) {
  Object owner, bones[2];
  Skeleton skeleton;
  skeleton.Attach(owner, {&bones[0], &bones[1]});
  // A set bit bars the bone of that number: 0x2 stops bone 1 and lets bone 0 through.
  uint32_t mask[2] = {0x2u, 0};
  EVE_gpul_CurrentAnimaskMask = mask;
  for (uint16_t g = 0; g < 2; ++g) {
    Track t;
    t.Key(30, EVE_C_Key_Pos, {0, 0, 7}).Finish(0, g);
    PlayOne(t, owner.get(), 0.1f);
  }
  EXPECT_EQ(bones[0].m[0].T.z, 7.0f);
  EXPECT_EQ(bones[1].m[0].T.z, 0.0f) << "bone 1 is masked";
}

// A track re-expresses its object's root motion against the reference matrix when a track of the list,
// up to this one, drives the same object and starts with a snapshot key.
TEST_F(KeyPlayback, TheReferenceIsUsedAfterASnapshotKeyOfTheSameObject) {
  Object owner, other;
  Track t[3];
  t[0].Key(10, EVE_C_Key_Pos, {0, 0, 0}, EVE_C_EventFlag_Flash).Finish(0, 0xFFFF);
  t[1].Key(10, EVE_C_Key_Pos, {0, 0, 0}).Finish(0, 0xFFFF);
  t[2].Key(10, EVE_C_Key_Pos, {0, 0, 0}, EVE_C_EventFlag_Flash).Finish(0, 0xFFFF);
  EVE_tdst_Track_ tracks[3] = {t[0].track, t[1].track, t[2].track};
  EVE_tdst_ListTracks_ list{tracks, 3, 0, 1};
  // A null object stands for the owner. Track 1 has no snapshot key of its own, so it depends on
  // track 0 driving the owner; track 2 qualifies by its own key; track 0 fails once it drives
  // another object.
  struct Case {
    OBJ_tdst_GameObject_* firstObject;
    int track;
    bool uses;
  } cases[] = {{nullptr, 1, true}, {other.get(), 1, false}, {other.get(), 2, true}, {other.get(), 0, false}};
  for (const Case& c : cases) {
    tracks[0].pst_GO = c.firstObject;
    EXPECT_EQ(EVE_b_Track_UseFlash(&tracks[c.track], owner.get(), owner.get(), &list), c.uses) << c.track;
  }
  // The last case left track 0 driving other, so asking for other succeeds.
  EXPECT_TRUE(EVE_b_Track_UseFlash(&tracks[0], other.get(), owner.get(), &list))
      << "the first track's own object";
}

}  // namespace
