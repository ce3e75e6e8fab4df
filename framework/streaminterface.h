// An input stream: a current buffer, and Read and Skip over it that move to the next buffer through
// InternalReload. Neither ever waits: they return what the buffers hold.
#pragma once

#include <cstdint>

namespace Quor {

class InputStreamInterface {
 public:
  InputStreamInterface() = default;
  virtual ~InputStreamInterface() {}

  // Copies up to `n` bytes; fewer when the stream has no more received data.
  uint32_t Read(void* buffer, uint32_t n);
  // Passes over up to `n` bytes.
  uint32_t Skip(uint32_t n);

  virtual void InternalFlush() = 0;
  virtual void InternalReload() = 0;

  const uint8_t* m_Current = nullptr;
  uint32_t m_Available = 0;

 private:
  uint32_t Transfer(uint8_t* destination, uint32_t n);
};

}  // namespace Quor
