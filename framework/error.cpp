// Error texts and the process-wide error value.
#include "framework/error.h"

namespace Quor {

namespace {
// Holds the current error value and turns codes into names. Error::Set and Error::Get go through
// ms_threadErrorCallback, which starts as DefaultErrorCallback and its single shared value. This
// table is indexed directly by code, so its order must follow ErrorList::Code; a name left out
// would still compile, shift the later names and leave a null pointer at the end.
const char* const kErrorNames[ErrorList::Count] = {"Ok",
                                                   "BadParameter",
                                                   "OutOfRange",
                                                   "Overflow",
                                                   "Unsupported",
                                                   "NotFound",
                                                   "DeviceNotFound",
                                                   "FileNotFound",
                                                   "PathNotFound",
                                                   "Conflict",
                                                   "LowLevelError",
                                                   "Corrupted",
                                                   "Processing",
                                                   "AlreadyExist",
                                                   "AccessDenied",
                                                   "DeviceFull",
                                                   "DeviceNotReady",
                                                   "NotInitialized",
                                                   "WrongVersion",
                                                   "OutOfMemory",
                                                   "TimeOut",
                                                   "InputError",
                                                   "OutputError",
                                                   "OutOfMBufs",
                                                   "OutOfRequests",
                                                   "OperationAborted",
                                                   "SharingViolation",
                                                   "Unknown"};
}  // namespace

Error* Error::pRef = nullptr;
// Set before any constructor runs, so errors can be stored during start-up. The pointer is called
// without a null test and must always hold a function.
Error::ThreadErrorCallback Error::ms_threadErrorCallback = &Error::DefaultErrorCallback;
uint32_t Error::m_defaultError = ErrorList::Ok;

// The one reference serves both directions: written when get is true, only read otherwise.
void Error::DefaultErrorCallback(bool get, uint32_t& code) {
  if (get) {
    code = m_defaultError;
  } else {
    m_defaultError = code;
  }
}

const char* Error::GetErrorMsg(uint32_t code) {
  if (code == ErrorList::Current) {
    // Gives a defined result, "Ok", should the callback write nothing.
    code = ErrorList::Ok;
    ms_threadErrorCallback(true, code);
  }
  // Code 9 gives "Conflict" and 100 gives "Unknown". A stored error equal to Current is not looked
  // up a second time and also ends as "Unknown".
  return code < ErrorList::Count ? kErrorNames[code] : kErrorNames[ErrorList::Unknown];
}

}  // namespace Quor
