// The disc device and the standard aliases.
#include "framework/devicefactory.h"

#include <cstring>

#include "framework/runtimeconfig.h"

namespace Quor {

// Owns the disc device and three drive aliases, and fills both from RunTimeConfig, which must
// exist by then. InitDiscDevice starts the device; SetAliases can run again to pick up changed
// targets.
DeviceFactory* DeviceFactory::pRef = nullptr;

DeviceFactory::DeviceFactory() : m_Device("AsynchDevice", nullptr) {
  // The first factory's device becomes the shared instance; a later one does not replace it.
  if (AsynchPlatformSpecific::m_pInstance == nullptr) AsynchPlatformSpecific::m_pInstance = &m_Device;
}

void DeviceFactory::InitDiscDevice() {
  const RunTimeConfig& config = *RunTimeConfig::Get();
  m_Device.SetName("Quor::AsynchDevice");
  m_Device.SetPriority(static_cast<int32_t>(config.m_DiscThreadPriority));
  m_Device.SetAffinity(config.m_DiscThreadAffinity);
  const char* names = config.m_DiscDriveNames;
  // Null or empty drive names fall back to "gcdvd:".
  m_Device.SetDriveName(names != nullptr && names[0] != '\0' ? names : "gcdvd:\0");
  m_Device.Initialize(config.m_DiscBlockSizeKB, config.m_DiscClusterCount, config.m_DiscBufferCount,
                      config.m_DiscRequestCount, config.m_DiscInitArgument, config.m_DiscRetryCount);
}

void DeviceFactory::SetAliases() {
  const RunTimeConfig& config = *RunTimeConfig::Get();
  const char* names[3] = {"game:", "dvd:", "host:"};
  const char* targets[3] = {config.m_GameAliasTarget, config.m_DvdAliasTarget, config.m_HostAliasTarget};
  for (int i = 0; i < 3; ++i) {
    DeviceAlias& alias = m_Aliases[i];
    // Read before the copy below fills the buffer: an empty buffer means this alias has not been
    // set up yet.
    const bool wasSet = alias.m_Buffer[0] != '\0';
    std::strncpy(alias.m_Buffer, names[i], sizeof(alias.m_Buffer) - 1);
    alias.m_Buffer[sizeof(alias.m_Buffer) - 1] = '\0';
    alias.m_Name = alias.m_Buffer;
    alias.m_Target = targets[i];
    if (DeviceManager::pRef == nullptr) continue;
    // An alias from an earlier pass is taken out before it is loaded again.
    if (wasSet) DeviceManager::pRef->UnloadAlias(alias);
    DeviceManager::pRef->LoadAlias(alias);
  }
}

}  // namespace Quor
