// Per-thread error codes of the framework. Services report a failure by returning null or false and
// leaving one of these codes as the calling thread's error, in the manner of an OS last-error value.
#pragma once

#include <cstdint>

namespace Quor {

namespace ErrorList {
enum Code : uint32_t {
  Ok = 0,
  BadParameter,
  OutOfRange,
  Overflow,
  Unsupported,
  NotFound,
  DeviceNotFound,
  FileNotFound,
  PathNotFound,
  Conflict,
  LowLevelError,
  Corrupted,
  Processing,
  AlreadyExist,
  AccessDenied,
  DeviceFull,
  DeviceNotReady,
  NotInitialized,
  WrongVersion,
  OutOfMemory,
  TimeOut,
  InputError,
  OutputError,
  OutOfMBufs,
  OutOfRequests,
  OperationAborted,
  SharingViolation,
  Unknown,
  Count,
  // Asks GetErrorMsg for the text of the calling thread's current error.
  Current = Count,
};
}  // namespace ErrorList

class Error {
 public:
  // get true: reads the calling thread's current error into code; false: stores code as that error.
  using ThreadErrorCallback = void (*)(bool get, uint32_t& code);

  static Error* pRef;
  static ThreadErrorCallback ms_threadErrorCallback;
  static uint32_t m_defaultError;

  // The process-wide error used before the framework starts and after it stops.
  static void DefaultErrorCallback(bool get, uint32_t& code);
  // The name of code; ErrorList::Current means the calling thread's current error; any unknown code
  // "Unknown".
  static const char* GetErrorMsg(uint32_t code);

  static void Set(uint32_t code) { ms_threadErrorCallback(false, code); }
  static uint32_t Get() {
    uint32_t code = ErrorList::Ok;
    ms_threadErrorCallback(true, code);
    return code;
  }

  void Constructor() {}
  void Destructor() {}
};

}  // namespace Quor
