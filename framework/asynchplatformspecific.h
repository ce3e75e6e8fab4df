// The disc back end of the asynchronous device: the device's low-level operations over the console's
// disc library, one read in flight at a time, the drive polled while idle, and the library's states
// translated to the framework's error codes.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/asynchdevice.h"

struct DVDFileInfo;
struct DVDCommandBlock;

namespace Quor {

class AsynchPlatformSpecific : public AsynchDevice {
 public:
  struct AsynchPlatformImpl {
    static AsynchPlatformSpecific* m_Parent;
    // Result of the last low-level read as the library reported it: bytes moved or a negative code;
    // -3 marks a cancelled read; -4 means no result.
    static std::atomic<int32_t> m_ReadSuccess;
    static void CallBackFunc(int32_t result, DVDFileInfo* info);
    static void CancelCallBackFunc(int32_t result, DVDCommandBlock* block);
  };

  static AsynchPlatformSpecific* m_pInstance;

  AsynchPlatformSpecific(const char* name, MemInterface* allocator);
  ~AsynchPlatformSpecific() override;

  // Starts the disc library and the device: clusters of clusterScale x 32 KB, 32-byte alignment, the
  // open-file cache, ten drive polls a second.
  bool Initialize(uint32_t clusterScale, uint32_t clusterCount, uint32_t bufferCount, uint32_t requestCount,
                  uint32_t spareCount, uint32_t retries);

  // The library's command-block or drive state as a framework error code.
  static uint32_t AnalyzeError(int32_t state);

  bool LLOpen(const char* path, uint32_t driveLength, uint64_t& base, uint64_t& size, void*& handle) override;
  void LLClose(void* handle) override;
  void LLRead(const _read_request& request) override;
  void LLCancel(void* handle) override;
  uint32_t LLGetReadResult(_read_request* request) override;
  void LLPolling() override;
  bool GetSupportedFileMode(const char* path, uint32_t driveLength, int32_t& modes) override;
  uint32_t GetID() override;

  // The platform file handle of the read in flight, used to cancel it.
  void** m_Impl = nullptr;
};

}  // namespace Quor
