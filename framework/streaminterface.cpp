// Read and Skip over the current buffer.
#include "framework/streaminterface.h"

#include <algorithm>
#include <cstring>

namespace Quor {

// A null destination skips the bytes instead of copying them.
uint32_t InputStreamInterface::Transfer(uint8_t* destination, uint32_t n) {
  if (n == 0) return 0;
  if (n <= m_Available) {
    if (destination != nullptr) std::memcpy(destination, m_Current, n);
    m_Current += n;
    m_Available -= n;
    // Reloading as soon as the buffer is drained keeps m_Available at zero only when the reload
    // brought nothing.
    if (m_Available == 0) InternalReload();
    return n;
  }
  // Tries once more, as data may have arrived since the last reload.
  if (m_Available == 0) InternalReload();
  uint32_t done = 0;
  // Asking for 10 with buffers of 3 and 4 bytes and then nothing returns 7.
  while (done < n && m_Available != 0) {
    const uint32_t k = std::min(n - done, m_Available);
    if (destination != nullptr) {
      std::memcpy(destination, m_Current, k);
      destination += k;
    }
    m_Current += k;
    m_Available -= k;
    done += k;
    if (m_Available == 0) InternalReload();
  }
  return done;
}

uint32_t InputStreamInterface::Read(void* buffer, uint32_t n) {
  return Transfer(static_cast<uint8_t*>(buffer), n);
}

uint32_t InputStreamInterface::Skip(uint32_t n) { return Transfer(nullptr, n); }

}  // namespace Quor
