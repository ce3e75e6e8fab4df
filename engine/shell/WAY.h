// Waypoint networks: directed graphs of waypoint objects that the scripts walk. A world lists its
// networks; each waypoint object lists, per network it belongs to, its links to the next waypoints. The
// records are loaded from three archive files through deferred references (the callbacks are in
// OBJload.h), shared by key through the archive manager, and each link's length is computed from the
// waypoints' positions once loaded.
#pragma once

#include <cstdint>

#include "engine/base/BASarray.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

struct WAY_tdst_Network_ {
  OBJ_tdst_GameObject_* pst_Root;  // null when none
  int32_t l_Flags;                 // 0x4: already in the super world when worlds were merged
  uint32_t ul_ValueA;              // both 0xFFFFFFFF unless the flags are negative
  uint32_t ul_ValueB;
};

struct WAY_tdst_AllNetworks_ {
  WAY_tdst_Network_** ppst_AllNetworks;
  uint32_t ul_Num;
};

struct WAY_tdst_Link_ {
  uint16_t uw_Capacities;  // link mask: the scripts pick links sharing a bit with theirs
  uint16_t uw_CapacitiesInit;
  float f_Pound;  // length: the distance between the two waypoints
  OBJ_tdst_GameObject_* pst_Next;
  uint8_t uc_Value;
  uint8_t uc_ValueInit;
  uint16_t uw_Dummy;
};

struct WAY_tdst_LinkList_ {
  WAY_tdst_Network_* pst_Network;
  WAY_tdst_Link_* pst_Links;
  uint32_t ul_Num;
};

struct WAY_tdst_Struct_ {
  WAY_tdst_LinkList_* pst_AllLinks;
  uint32_t ul_Num;
};

// Objects already visited by a length computation: one computation at a time.
extern BAS_tdst_barray_ WAY_gst_Seen;

void WAY_InitModule();
void WAY_CloseModule();

void WAY_ComputePoundNetworks(WOR_tdst_World_* world);
// Depth first from the network's root in link order, each object once; the walk does not go on past a
// link to stopObject (which still gets its length).
void WAY_ComputePoundOneNetworkForObj(WAY_tdst_Network_* network, OBJ_tdst_GameObject_* stopObject);

WAY_tdst_LinkList_* WAY_pst_SearchLinkList(OBJ_tdst_GameObject_* object, WAY_tdst_Network_* network);
// Restores every link's mask and value from the loaded copies; the mode is not used.
void WAY_ReinitLinks(WAY_tdst_Struct_* links, int32_t mode);

void WAY_RemoveAllNetworks(WAY_tdst_AllNetworks_* all);
void WAY_FreeStruct(WAY_tdst_Struct_* links);
