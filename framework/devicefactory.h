// The system's devices: the disc device and the three standard drive aliases "game:", "dvd:" and
// "host:", whose targets come from the start-up configuration.
#pragma once

#include "framework/asynchplatformspecific.h"
#include "framework/devicemanager.h"

namespace Quor {

class DeviceFactory {
 public:
  static DeviceFactory* pRef;

  DeviceFactory();

  // Builds the disc device from the configuration: thread name "Quor::AsynchDevice", priority,
  // affinity, drive names, then the back end's Initialize. Run once, before Constructor.
  void InitDiscDevice();

  void Constructor() { SetAliases(); }
  void Destructor() {}
  // Loads (or reloads, after the targets changed) the three aliases.
  void SetAliases();

  AsynchPlatformSpecific& GetDiscDevice() { return m_Device; }
  DeviceAlias* GetAlias(int i) { return &m_Aliases[i]; }

  // Member order gives the required teardown: the aliases (last to first) unload, then the disc device.
  AsynchPlatformSpecific m_Device;
  DeviceAlias m_Aliases[3];
};

}  // namespace Quor
