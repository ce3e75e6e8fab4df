// The universe, its worlds and their views. Least form: the fields that the frame loop and the start
// cycle read, in their order in the records; the world code completes the records around them.
#pragma once

#include <cstdint>

#include "engine/base/TAB.h"
#include "engine/shell/EOTinit.h"

class GDInterface;
struct AI_tdst_Instance_;
struct WOR_tdst_View_;
struct WAY_tdst_AllNetworks_;

using WOR_tdpfn_ViewUpdate = void (*)(WOR_tdst_View_* view);

struct WOR_tdst_View_ {
  uint8_t uc_Flags;  // bit 0: the view is active (drawn)
  GDInterface* pst_Display;
  WOR_tdpfn_ViewUpdate pfn_Update;
};

struct WOR_tdst_World_ {
  uint32_t ul_NbViews;
  uint32_t b_AISortNeeded;
  uint32_t b_BroadPhaseRefresh;
  TAB_tdst_PFtable_ st_AllObjects;
  WOR_tdst_View_* dst_View;
  EOT_tdst_SetOfEOT_ st_EOT;
  uint32_t ul_BackgroundColor;
  char asz_Name[60];
  WAY_tdst_AllNetworks_* pst_AllNetworks;
  // Script-owned: the parity of the world's script passes, for the objects' process marks.
  uint32_t ul_AIParity;
};

// Pending-change values of the universe.
constexpr uint8_t WOR_Cuc_NoChange = 0xFF;
constexpr uint8_t WOR_Cuc_OpenUniverse = 0xFE;

struct WOR_tdst_Universe_ {
  AI_tdst_Instance_* pst_UniverseInstance;
  TAB_tdst_PFtable_ st_Worlds;  // element flags bit 0: the world is active
  uint8_t uc_PendingChange;
};

extern WOR_tdst_Universe_ WOR_gst_Universe;
