// The library's waypoint functions.
#include "engine/script/AIfunctions_waypoint.h"

#include <cmath>
#include <cstring>

#include "engine/base/RandomManager.h"
#include "engine/script/AIgao.h"
#include "framework/MEMdyn.h"

namespace {

// Waypoint networks are read entirely through the object hooks, and a missing hook counts as
// nothing found. Going forward, a rule picks one of the current waypoint's links: by position in
// the list, at random, by length, or by how well its target lines up with a reference direction.
// Going backward, links can only be followed from their source, so a depth-first search starts at
// the network's root and stops at the first waypoint that links to the wanted one. No state is
// kept here between calls, and the search's arrays are freed when it returns.
struct Link {
  uint16_t flags = 0;
  float length = 0.0f;
  OBJ_tdst_GameObject_* target = nullptr;
};

// A missing hook gives -1, which callers can tell from 0, a waypoint without links.
int32_t LinkCount(OBJ_tdst_GameObject_* waypoint, void* network) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return h.pfn_WaypointLinkCount != nullptr ? h.pfn_WaypointLinkCount(waypoint, network) : -1;
}

Link LinkAt(OBJ_tdst_GameObject_* waypoint, void* network, uint32_t index) {
  Link l;
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  // A failed read returns a fresh Link, not l, because the hook may already have filled some of
  // its fields. Callers recognise the failure by the null target.
  if (h.pfn_WaypointLink == nullptr || !h.pfn_WaypointLink(waypoint, network, index, &l.flags, &l.length, &l.target))
    return Link{};
  return l;
}

OBJ_tdst_GameObject_* Root(void* network) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return network != nullptr && h.pfn_WaypointNetworkRoot != nullptr ? h.pfn_WaypointNetworkRoot(network) : nullptr;
}

bool PositionAndSight(OBJ_tdst_GameObject_* o, float position[3], float sight[3]) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return o != nullptr && h.pfn_GetPositionAndSight != nullptr && h.pfn_GetPositionAndSight(o, position, sight);
}

bool Normalize(float v[3]) {
  const float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated comparison so that a NaN length fails too. On failure v is left as it
  // was, so a zero vector stays zero.
  if (!(n > 0.0f)) return false;
  for (int i = 0; i < 3; ++i) v[i] /= n;
  return true;
}

// The reference direction of rules 3 to 5; false when it cannot be had.
bool Reference(OBJ_tdst_GameObject_* object, void* network, int32_t rule, float d[3]) {
  float unused[3];
  if (rule == AI_Ci_WayObjectSight) return PositionAndSight(object, unused, d);
  if (rule == AI_Ci_WayRootSight) return PositionAndSight(Root(network), unused, d);
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  if (object == nullptr || h.pfn_GetSpeed == nullptr || !h.pfn_GetSpeed(object, d)) return false;
  // The result is ignored on purpose of the flow: a motionless object leaves d at zero and still
  // counts as having a reference. Every dot product is then 0, and the first eligible link wins.
  Normalize(d);
  return true;
}

// Directions are measured from the object's position, not from the current waypoint. Only the
// position of each target matters; sight is scratch space that the hook needs.
OBJ_tdst_GameObject_* BestAligned(OBJ_tdst_GameObject_* object, void* network, OBJ_tdst_GameObject_* current,
                                  uint32_t count, int32_t rule, int32_t value) {
  float d[3];
  float from[3];
  float sight[3];
  if (!Reference(object, network, rule, d) || !PositionAndSight(object, from, sight)) return nullptr;
  // For these rules value is a filter on link flags, and 0 lets every link through. With value 6,
  // a link needs flag 2 or flag 4; one of them is enough.
  const uint16_t mask = static_cast<uint16_t>(value & 0xFFFF);
  // Below -1, the lowest dot product of two unit vectors, so even a target straight behind can be
  // chosen. On a tie the earlier link stays.
  float best = -2.0f;
  OBJ_tdst_GameObject_* chosen = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const Link l = LinkAt(current, network, i);
    // A link without a target ends the whole scan, whereas a flag mismatch or an unreadable
    // position skips just that link.
    if (l.target == nullptr) break;
    if (value != 0 && (l.flags & mask) == 0) continue;
    float to[3];
    if (!PositionAndSight(l.target, to, sight)) continue;
    float dir[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    Normalize(dir);
    const float dot = dir[0] * d[0] + dir[1] * d[1] + dir[2] * d[2];
    if (dot > best) {
      best = dot;
      chosen = l.target;
    }
  }
  return chosen;
}

// A growable array through the memory hook.
template <typename T>
struct Array {
  // The array owns this block and frees it without running destructors. Elements are moved with
  // memcpy, so T must be trivially copyable.
  T* items = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;
  Array() = default;
  // A copy would share the block, and both destructors would free it.
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ~Array() {
    if (items != nullptr) _MEM_Free(items);
  }
  // Returns false when memory runs out, with the existing items intact. Capacity goes 16, 32, 64
  // and so on. Growing invalidates pointers into the array, and o must not refer to one of its own
  // items, because the old block is freed before o is stored.
  bool Push(const T& o) {
    if (size == capacity) {
      const uint32_t grown = capacity == 0 ? 16 : capacity * 2;
      auto* p = static_cast<T*>(_MEM_p_Alloc(grown * sizeof(*items), "AI::Waypoints"));
      if (p == nullptr) return false;
      if (items != nullptr) {
        std::memcpy(p, items, size * sizeof(*items));
        _MEM_Free(items);
      }
      items = p;
      capacity = grown;
    }
    items[size++] = o;
    return true;
  }
};

}  // namespace

OBJ_tdst_GameObject_* AI_EvalFunc_WAYNetNextWP_C(OBJ_tdst_GameObject_* object, void* network,
                                                 OBJ_tdst_GameObject_* current, int32_t rule, int32_t value) {
  if (network == nullptr) return nullptr;
  // With no current waypoint the walk begins at the root, whatever the rule.
  if (current == nullptr) return Root(network);
  const int32_t n = LinkCount(current, network);
  if (n < 0) return nullptr;
  const uint32_t count = static_cast<uint32_t>(n);
  switch (rule) {
    case AI_Ci_WayFirst:
      return count != 0 ? LinkAt(current, network, 0).target : nullptr;
    case AI_Ci_WayRandom: {
      if (count == 0) return nullptr;
      const int r = RandomManager::Instance()->RandInt(RandomManager::Local, 0, static_cast<int>(count));
      // The drawn number is checked against count before use, so a value outside the list gives
      // null instead of reading a link that does not exist.
      return r >= 0 && static_cast<uint32_t>(r) < count ? LinkAt(current, network, static_cast<uint32_t>(r)).target
                                                         : nullptr;
    }
    case AI_Ci_WayShortest: {
      float best = 3.4028220e38f;
      OBJ_tdst_GameObject_* chosen = nullptr;
      for (uint32_t i = 0; i < count; ++i) {
        const Link l = LinkAt(current, network, i);
        // Strictly less, so the first of equal lengths wins: 7, 4, 4 picks the second link.
        if (l.length < best) {
          best = l.length;
          chosen = l.target;
        }
      }
      return chosen;
    }
    case AI_Ci_WayObjectSight:
    case AI_Ci_WayRootSight:
    case AI_Ci_WaySpeed:
      return BestAligned(object, network, current, count, rule, value);
    // Here value is a link index from 0, not a flag mask.
    case AI_Ci_WayNumbered:
      return value >= 0 && static_cast<uint32_t>(value) < count
                 ? LinkAt(current, network, static_cast<uint32_t>(value)).target
                 : nullptr;
    default:
      return nullptr;
  }
}

// Returns the first predecessor met in depth-first order, which need not be the nearest to start.
// With links A to B, A to C and B to C, searching for C from A enters B first and returns B,
// although A links to C directly.
OBJ_tdst_GameObject_* WAYNetPrevWP_Rec(OBJ_tdst_GameObject_* start, void* network, OBJ_tdst_GameObject_* target) {
  if (start == nullptr) return nullptr;
  // Depth first without recursion: the path being searched, each with its next link, and every waypoint
  // already entered.
  struct Frame {
    OBJ_tdst_GameObject_* waypoint;
    uint32_t next;
  };
  Array<Frame> path;
  Array<OBJ_tdst_GameObject_*> seen;
  if (!path.Push({start, 0}) || !seen.Push(start)) return nullptr;
  while (path.size != 0) {
    Frame& f = path.items[path.size - 1];
    OBJ_tdst_GameObject_* at = f.waypoint;
    const int32_t count = LinkCount(at, network);
    // A waypoint whose links are used up or cannot be counted is dropped, and the search resumes
    // in the one before it.
    if (count < 0 || f.next >= static_cast<uint32_t>(count)) {
      --path.size;
      continue;
    }
    // The index advances before the link is examined, so coming back to this frame continues with
    // the following link.
    OBJ_tdst_GameObject_* to = LinkAt(at, network, f.next++).target;
    if (to == nullptr) continue;
    // Tested before the seen list, so a link leading back to start is still found when start
    // itself is the target.
    if (to == target) return at;
    bool known = false;
    // Without this check a loop such as A to B to A would keep the search going until memory ran
    // out. The scan is linear, so its cost grows with the number of waypoints entered.
    for (uint32_t i = 0; i < seen.size && !known; ++i) known = seen.items[i] == to;
    if (known) continue;
    // f is not used past here: the push may move the path.
    if (!seen.Push(to) || !path.Push({to, 0})) return nullptr;
  }
  return nullptr;
}

OBJ_tdst_GameObject_* AI_EvalFunc_WAYNetPrevWP_C(OBJ_tdst_GameObject_*, void* network,
                                                 OBJ_tdst_GameObject_* waypoint) {
  // Null and objects that are not waypoints are turned away before the search, which could
  // otherwise walk everything reachable from the root without a match.
  if (waypoint == nullptr || !AI_b_TestIdentity(waypoint, AI_Cul_IdWaypoint)) return nullptr;
  return WAYNetPrevWP_Rec(Root(network), network, waypoint);
}

OBJ_tdst_GameObject_* AI_EvalFunc_WAYRootGet_C(void* network) { return Root(network); }

void* AI_EvalFunc_WAYNetOfObj_C(OBJ_tdst_GameObject_* object) {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return object != nullptr && h.pfn_WaypointNetworkOf != nullptr ? h.pfn_WaypointNetworkOf(object) : nullptr;
}
