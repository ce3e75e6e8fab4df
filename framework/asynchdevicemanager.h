// Opens asynchronous files by path, through the device manager's aliases and drive names.
#pragma once

namespace Quor {

class AsynchFile;

class AsynchDeviceManager {
 public:
  static AsynchDeviceManager* pRef;

  void Constructor() {}
  void Destructor() {}

  // Null when no device serves the path (no error set) or when it is not an asynchronous device
  // ("DeviceNotFound").
  AsynchFile* Open(const char* path);
  void Close(AsynchFile* file);
};

}  // namespace Quor
