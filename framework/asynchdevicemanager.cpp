// Asynchronous files by path.
#include "framework/asynchdevicemanager.h"

#include "framework/asynchdevice.h"
#include "framework/devicemanager.h"
#include "framework/error.h"

namespace Quor {

// Finds the device that serves a path through DeviceManager and opens the file there, provided the
// device is an asynchronous one. Closing goes back through DeviceManager too, so both directions
// do nothing while it does not exist.
AsynchDeviceManager* AsynchDeviceManager::pRef = nullptr;

AsynchFile* AsynchDeviceManager::Open(const char* path) {
  if (DeviceManager::pRef == nullptr) return nullptr;
  char resolved[kDevicePathSize];
  uint32_t driveLength = 0;
  DeviceInterface* device =
      DeviceManager::pRef->FindDevice(path, resolved, kDevicePathSize, driveLength, FileMode::Read);
  if (device == nullptr) return nullptr;
  // The tag must match before the static_cast below, which does no check of its own.
  if (device->m_TypeTag != AsynchDevice::TYPEID) {
    Error::Set(ErrorList::DeviceNotFound);
    return nullptr;
  }
  device->FormatFileName(resolved);
  return static_cast<AsynchDevice*>(device)->Open(resolved, driveLength);
}

void AsynchDeviceManager::Close(AsynchFile* file) {
  if (DeviceManager::pRef != nullptr) DeviceManager::pRef->Close(file);
}

}  // namespace Quor
