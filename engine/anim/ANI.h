// Animation as the engine call drives it: the module start, the per-world animation, the animation-graph
// drivers, blending and bone hierarchy, and the event tracks. Least form: nothing is animated yet.
#pragma once

struct WOR_tdst_World_;

void ANI_InitModule();
void ANI_MainCall(WOR_tdst_World_* world);
void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world);
void EVE_MainCall(WOR_tdst_World_* world);

class AGI_PadLogicDriverMgr {
 public:
  static void Evaluate();
};

class AGI_DriverMgr {
 public:
  static void Evaluate();
};
