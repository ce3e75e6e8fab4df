// The disc back end over platform/dvd.
#include "framework/asynchplatformspecific.h"

#include <new>

#include "framework/error.h"
#include "platform/dvd/dvd.h"

namespace Quor {

// Carries out the asynchronous device's open, read, cancel and close through the DVD library.
// LLRead starts a read and returns; a library callback later stores the outcome in m_ReadSuccess
// and signals the device, and LLGetReadResult turns that outcome into an error code. The callbacks
// are static and find the device through m_Parent. Since m_ReadSuccess is a single shared slot,
// one read at a time can use it.
AsynchPlatformSpecific* AsynchPlatformSpecific::m_pInstance = nullptr;
AsynchPlatformSpecific* AsynchPlatformSpecific::AsynchPlatformImpl::m_Parent = nullptr;
std::atomic<int32_t> AsynchPlatformSpecific::AsynchPlatformImpl::m_ReadSuccess{-4};

namespace {
constexpr int32_t kReadCancelled = -3;  // the stored result of a cancelled read
constexpr int32_t kNoResult = -4;
}  // namespace

AsynchPlatformSpecific::AsynchPlatformSpecific(const char* name, MemInterface* allocator)
    : AsynchDevice(name, allocator) {}

AsynchPlatformSpecific::~AsynchPlatformSpecific() {
  // Shutdown has to run here, while virtual calls still reach this class's LL methods and m_Impl
  // still exists.
  Shutdown();
  if (AsynchPlatformImpl::m_Parent == this) AsynchPlatformImpl::m_Parent = nullptr;
  if (m_pInstance == this) m_pInstance = nullptr;
  if (m_Impl != nullptr) AsynchMemory::Free(m_Allocator, AsynchMemory::kObject, m_Impl);
  m_Impl = nullptr;
}

bool AsynchPlatformSpecific::Initialize(uint32_t clusterScale, uint32_t clusterCount, uint32_t bufferCount,
                                        uint32_t requestCount, uint32_t spareCount, uint32_t retries) {
  // The allocator may have been passed as null, as DeviceFactory does, so it is resolved before
  // the first allocation.
  ResolveAllocator();
  void* memory = AsynchMemory::Alloc(m_Allocator, AsynchMemory::kObject, sizeof(void*), alignof(void*));
  m_Impl = static_cast<void**>(memory);
  // Without this slot reads still work, but LLCancel has no handle to act on and does nothing.
  if (m_Impl != nullptr) *m_Impl = nullptr;
  DVDInit();
  // Set before Init so that a completion finds a device to signal.
  AsynchPlatformImpl::m_Parent = this;
  return Init(32, 32, clusterScale * 1024, clusterCount, bufferCount, requestCount, spareCount, 0x8000, false,
              true, retries, 10);
}

// Several states share one code: no disk, an open cover and a wrong disk all become
// DeviceNotReady. A state not listed becomes Unknown, which LLPolling ignores.
uint32_t AsynchPlatformSpecific::AnalyzeError(int32_t state) {
  switch (state) {
    case DVD_STATE_FATAL_ERROR:
      return ErrorList::LowLevelError;
    case DVD_STATE_END:
      return ErrorList::Ok;
    case DVD_STATE_BUSY:
    case DVD_STATE_PAUSING:
    case DVD_STATE_IGNORED:
      return ErrorList::Processing;
    case DVD_STATE_WAITING:
      return ErrorList::BadParameter;
    case DVD_STATE_NO_DISK:
    case DVD_STATE_COVER_OPEN:
    case DVD_STATE_WRONG_DISK:
      return ErrorList::DeviceNotReady;
    case DVD_STATE_CANCELED:
      return ErrorList::OperationAborted;
    case DVD_STATE_RETRY:
      return ErrorList::InputError;
    default:
      return ErrorList::Unknown;
  }
}

bool AsynchPlatformSpecific::LLOpen(const char* path, uint32_t driveLength, uint64_t& base, uint64_t& size,
                                    void*& handle) {
  void* memory = AsynchMemory::Alloc(m_Allocator, AsynchMemory::kPlain, sizeof(DVDFileInfo), 32);
  if (memory == nullptr) {
    ReportFailure(ErrorList::OutOfMemory, nullptr);
    return false;
  }
  DVDFileInfo* info = new (memory) DVDFileInfo{};
  // The drive name is skipped: with "gcdvd:a.bin" and a driveLength of 6 the library sees "a.bin".
  // On success the block belongs to the handle until LLClose frees it.
  if (DVDOpen(path + driveLength, info)) {
    base = 0;
    size = info->length;
    handle = info;
    return true;
  }
  // The handle of a file that was never found is in the finished state, which translates to "Ok": a
  // failed open must not read as a success, so it reports "FileNotFound" then.
  const uint32_t code = AnalyzeError(DVDGetCommandBlockStatus(&info->cb));
  ReportFailure(code != ErrorList::Ok ? code : static_cast<uint32_t>(ErrorList::FileNotFound), nullptr);
  // Freed last, because the status above is read from the command block inside it.
  AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, info);
  return false;
}

void AsynchPlatformSpecific::LLClose(void* handle) {
  if (handle == nullptr) return;
  DVDFileInfo* info = static_cast<DVDFileInfo*>(handle);
  DVDClose(info);
  // Forgets the handle before its memory goes, or a later LLCancel would use a freed block.
  if (m_Impl != nullptr && *m_Impl == handle) *m_Impl = nullptr;
  AsynchMemory::Free(m_Allocator, AsynchMemory::kPlain, info);
}

void AsynchPlatformSpecific::LLRead(const _read_request& request) {
  DVDFileInfo* info = static_cast<DVDFileInfo*>(request.handle);
  const uint32_t offset = static_cast<uint32_t>(request.position);
  uint32_t length = request.size;
  // A read that would pass the end of the file reads the rest of it, rounded up to 32 bytes.
  if (static_cast<uint64_t>(offset) + length > info->length) {
    length = offset >= info->length ? 0 : (info->length - offset + 31) / 32 * 32;
  }
  // Recorded before the read starts, so a cancel can find it from the first moment. It stays until
  // another read replaces it or the file closes.
  if (m_Impl != nullptr) *m_Impl = info;
  if (!DVDReadAsyncPrio(info, request.destination, static_cast<int32_t>(length), static_cast<int32_t>(offset),
                        &AsynchPlatformImpl::CallBackFunc, 2)) {
    // A refused read must not pass for a finished one, whatever state the block reports.
    const int32_t state = DVDGetCommandBlockStatus(&info->cb);
    AsynchPlatformImpl::m_ReadSuccess = state < 0 ? state : DVD_STATE_FATAL_ERROR;
    SignalReadCompleted();
  }
}

void AsynchPlatformSpecific::AsynchPlatformImpl::CallBackFunc(int32_t result, DVDFileInfo*) {
  // The result is stored before the signal, since whoever the signal wakes may ask for it at once.
  m_ReadSuccess = result;
  if (m_Parent != nullptr) m_Parent->SignalReadCompleted();
}

void AsynchPlatformSpecific::LLCancel(void*) {
  if (m_Impl != nullptr && *m_Impl != nullptr) {
    DVDCancelAsync(&static_cast<DVDFileInfo*>(*m_Impl)->cb, &AsynchPlatformImpl::CancelCallBackFunc);
  }
}

void AsynchPlatformSpecific::AsynchPlatformImpl::CancelCallBackFunc(int32_t result, DVDCommandBlock*) {
  // Results -1 and -2 keep whatever m_ReadSuccess holds; another result, such as 0, marks the read
  // as cancelled. The device is signalled in both cases.
  if (result != -1 && result != -2) m_ReadSuccess = kReadCancelled;
  if (m_Parent != nullptr) m_Parent->SignalReadCompleted();
}

uint32_t AsynchPlatformSpecific::LLGetReadResult(_read_request*) {
  // Taking the result also resets the slot, so an old success cannot be read twice: a second call
  // with no read between sees -4 and returns LowLevelError.
  const int32_t result = AsynchPlatformImpl::m_ReadSuccess.exchange(kNoResult);
  if (result == kReadCancelled) return ErrorList::OperationAborted;
  if (result < 0) return ErrorList::LowLevelError;
  return ErrorList::Ok;
}

void AsynchPlatformSpecific::LLPolling() {
  const uint32_t code = AnalyzeError(DVDGetDriveStatus());
  // An idle or busy drive is normal while polling, so only real conditions such as an open cover
  // set the error.
  if (code != ErrorList::Ok && code != ErrorList::Processing && code != ErrorList::Unknown) Error::Set(code);
}

bool AsynchPlatformSpecific::GetSupportedFileMode(const char* path, uint32_t driveLength, int32_t& modes) {
  modes = static_cast<int32_t>(m_SupportedModes);
  const int32_t entry = DVDConvertPathToEntrynum(path + driveLength);
  // A path that is not on the disc returns false without reporting an error, though modes is
  // already filled in.
  if (entry == -1) return false;
  DVDFileInfo info{};
  if (!DVDFastOpen(entry, &info)) {
    ReportFailure(AnalyzeError(DVDGetCommandBlockStatus(&info.cb)), nullptr);
    return false;
  }
  // The file was opened only as a test. A failed close is reported but does not change the answer.
  if (!DVDClose(&info)) ReportFailure(AnalyzeError(DVDGetCommandBlockStatus(&info.cb)), nullptr);
  return true;
}

uint32_t AsynchPlatformSpecific::GetID() {
  // Drawn from the shared counter on the first call, then the same for every instance.
  static const uint32_t id = DeviceTypeManager::s_Instance++;
  return id;
}

}  // namespace Quor
