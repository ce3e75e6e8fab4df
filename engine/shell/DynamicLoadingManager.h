// Dynamic loading of worlds by portals. Least form: the manager's life and its per-frame tick.
#pragma once

namespace DynamicLoading {

class Manager {
 public:
  static void InitializeInstance();
  static void ShutdownInstance();
  static void Tick();
  // The portal the main actor is in becomes none.
  static void ResetCurrentPortal();
};

}  // namespace DynamicLoading
