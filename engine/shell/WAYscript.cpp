/*
 * Answers script queries about waypoint links, networks and object placement by reading the loaded
 * records without changing them. Networks pass as untyped pointers and are cast back unchecked, so
 * a caller must hand in only a network record or null.
 */
#include "engine/shell/WAYscript.h"

#include "engine/shell/OBJaccess.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/WAY.h"

// The loader leaves the link array null for a list of zero links, so that case gives -1 too, not
// 0.
int32_t WAY_i_ScriptLinkCount(OBJ_tdst_GameObject_* waypoint, void* network) {
  const WAY_tdst_LinkList_* list = WAY_pst_SearchLinkList(waypoint, static_cast<WAY_tdst_Network_*>(network));
  if (list == nullptr || list->pst_Links == nullptr) return -1;
  // The mask keeps a count from turning negative and passing for the -1 answer.
  return static_cast<int32_t>(list->ul_Num & 0x7FFFFFFFu);
}

// The outputs are written only on success, and the target may still be null.
bool WAY_b_ScriptLink(OBJ_tdst_GameObject_* waypoint, void* network, uint32_t index, uint16_t* flags, float* length,
                      OBJ_tdst_GameObject_** target) {
  const WAY_tdst_LinkList_* list = WAY_pst_SearchLinkList(waypoint, static_cast<WAY_tdst_Network_*>(network));
  if (list == nullptr || list->pst_Links == nullptr || index >= list->ul_Num) return false;
  const WAY_tdst_Link_& l = list->pst_Links[index];
  *flags = l.uw_Capacities;
  *length = l.f_Pound;
  *target = l.pst_Next;
  return true;
}

OBJ_tdst_GameObject_* WAY_pst_ScriptNetworkRoot(void* network) {
  return network != nullptr ? static_cast<WAY_tdst_Network_*>(network)->pst_Root : nullptr;
}

void* WAY_p_ScriptNetworkOf(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  const WAY_tdst_Struct_* links = object->pst_Extended->pst_Links;
  if (links == nullptr || links->pst_AllLinks == nullptr || links->ul_Num == 0) return nullptr;
  // Only the first list counts: an object in several networks reports just that one.
  return links->pst_AllLinks[0].pst_Network;
}

bool OBJ_b_ScriptPositionAndSight(OBJ_tdst_GameObject_* object, float position[3], float sight[3]) {
  if (object == nullptr || object->pst_GlobalMatrix == nullptr) return false;
  const MATH_tdst_Matrix_* m = OBJ_pst_GetAbsoluteMatrix(object);
  if (m == nullptr) return false;
  position[0] = m->T.x;
  position[1] = m->T.y;
  position[2] = m->T.z;
  // The axis is negated but not normalised: J of (0, 2, 0) gives (0, -2, 0).
  sight[0] = -m->J.x;
  sight[1] = -m->J.y;
  sight[2] = -m->J.z;
  return true;
}

// The speed array is left unwritten.
bool OBJ_b_ScriptSpeed(OBJ_tdst_GameObject_*, float*) { return false; }
