// The animation-graph input layer: the hook through which controller input would drive a graph. The
// world engine call evaluates it every frame; no manager or driver is ever created in this system, so the
// evaluation does nothing.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
class AGI_Driver;

class AGI_LogicDriver {
 public:
  virtual ~AGI_LogicDriver() = default;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void Reserved3() {}
  virtual void Reserved4() {}
  // Told that it is attached to a driver, with the driver's word.
  virtual void OnAttach(uint32_t word, AGI_Driver* driver) = 0;
};

class AGI_Driver {
 public:
  virtual ~AGI_Driver() = default;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void Reserved3() {}
  // The per-frame evaluation.
  virtual void Evaluate() = 0;

  void ResetAGIDriver();
  // Keeps the logic driver; a non-null one is told that it is attached.
  void SetLogicDriver(AGI_LogicDriver* logic);
  AGI_LogicDriver* GetLogicDriver() const { return m_pLogic; }

 protected:
  static constexpr uint32_t kEntries = 16;
  AGI_LogicDriver* m_pLogic = nullptr;
  uint16_t m_uwValue = 0xFFFF;
  uint16_t m_uwCounters[4] = {};
  uint16_t m_auwEntries[kEntries] = {};
  uint32_t m_ulWord = 0;
};

class AGI_DriverMgr {
 public:
  static constexpr uint32_t kSlots = 8;
  static AGI_DriverMgr* s_DriverMgr;
  // Each driver of the manager, when there is one.
  static void Evaluate();
  AGI_Driver* apo_Drivers[kSlots] = {};
};

class AGI_PadLogicDriverMgr {
 public:
  static void Evaluate();
};

// The input driver of an animated object's part, or null.
AGI_Driver* ANI_p_GetAGIDriver(OBJ_tdst_GameObject_* object);
