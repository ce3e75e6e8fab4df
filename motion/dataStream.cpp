// Motion-recognition runtime persistence: the data streams and the byte-order converter.
#include "motion/dataStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace VeVeza {

dataStream::~dataStream() = default;

void dataStream::setIPC(const aptr<serialIPC>& newChannel) {
  if (newChannel.get() == channel.get()) return;
  channel = newChannel;
}

// Input ---------------------------------------------------------------------------------------------

inputDataStream::~inputDataStream() = default;

// Drains the window, refills it and repeats until count is met. With 30 bytes in the window, a
// read of 100 copies 30, refills, then copies 70.
bool inputDataStream::readCopy(char* destination, uint32_t count) {
  while (true) {
    if (remaining >= count) {
      // Before the first refill cursor is null, so a read of zero bytes must not reach memcpy.
      if (count > 0) std::memcpy(destination, cursor, count);
      cursor += count;
      remaining -= count;
      return true;
    }
    if (remaining > 0) {
      std::memcpy(destination, cursor, remaining);
      destination += remaining;
      count -= remaining;
      cursor += remaining;
      remaining = 0;
    }
    serialIPC* ipc = channel.get();
    if (streamFailed || ipc == nullptr || (ipc->getStatus() & serialIPC::statusFailed) != 0) break;
    getData(count);
    // An empty window after a refill means the data has ended; without this exit the loop would
    // not finish.
    if (remaining == 0 || cursor == nullptr) {
      remaining = 0;
      break;
    }
  }
  // Bytes already copied stay and only the missing rest is zeroed. The window is empty by now, so
  // later reads of one byte or more fail as well.
  std::memset(destination, 0, count);
  streamFailed = true;
  return false;
}

void inputDataStream::getData(uint32_t) {
  // The used bytes must leave the channel first, or the peek would show them again.
  commit();
  remaining = kWindow;
  void* block = nullptr;
  channel->peek(block, remaining);
  cursor = static_cast<char*>(block);
  if (cursor == nullptr) remaining = 0;
  obtained = remaining;
}

// The window was only peeked at, so the channel still holds it. With 10240 obtained and 10000
// remaining, 240 bytes are read out and the other 10000 wait for the next peek.
void inputDataStream::commit() {
  if (obtained != 0 && remaining < obtained && channel.get() != nullptr) {
    uint32_t taken = obtained - remaining;
    void* block = nullptr;
    channel->read(block, taken);
    channel->release(block);
    obtained = 0;
    cursor = nullptr;
    remaining = 0;
  }
}

uint32_t inputDataStream::bytesLeft() const {
  if (streamFailed) return 0;
  const serialIPC* ipc = channel.get();
  const uint32_t beyond = ipc != nullptr ? ipc->available() : 0;
  // Passed on as it is, since subtracting the window would turn it into an ordinary count.
  if (beyond == UINT32_MAX) return UINT32_MAX;
  // The channel still counts the peeked window. With 50000 available, 10240 obtained and 10000
  // remaining, the result is 39760 + 10000 = 49760.
  const uint32_t outside = beyond > obtained ? beyond - obtained : 0;
  return remaining + outside;
}

// Output --------------------------------------------------------------------------------------------

outputDataStream::~outputDataStream() = default;

bool outputDataStream::newBlock() {
  serialIPC* ipc = channel.get();
  if (ipc == nullptr) return false;
  // The request is for a full chunk, but room is limited to what the channel can take.
  const uint32_t size = std::min(chunk, ipc->writable());
  char* block = static_cast<char*>(ipc->request(chunk));
  if (block == nullptr || size == 0) return false;
  start = position = block;
  blockSize = room = size;
  return true;
}

bool outputDataStream::writeCopy(const char* source, uint32_t count) {
  if (streamFailed) return false;
  while (true) {
    if (count <= room) {
      if (count > 0) std::memcpy(position, source, count);
      position += count;
      room -= count;
      return true;
    }
    _flush();
    serialIPC* ipc = channel.get();
    // Whole chunks bypass the buffered block. A write of 25000 bytes sends two chunks of 10240
    // here and leaves 4520 for the new block below.
    while (count >= chunk && ipc != nullptr && ipc->writable() >= chunk) {
      if ((ipc->getStatus() & serialIPC::statusFailed) != 0) break;
      char* block = static_cast<char*>(ipc->request(chunk));
      if (block == nullptr) break;
      std::memcpy(block, source, chunk);
      ipc->write(block, chunk);
      source += chunk;
      count -= chunk;
    }
    // A tail that does not fit is refused whole, though chunks sent before it stay in the channel.
    // The channel is marked too, so its other users can see the failure.
    if (ipc == nullptr || (ipc->getStatus() & serialIPC::statusFailed) != 0 || !newBlock() || count > room) {
      streamFailed = true;
      if (ipc != nullptr) ipc->addStatus(serialIPC::statusFailed);
      return false;
    }
  }
}

void outputDataStream::_flush() {
  if (start != nullptr && channel.get() != nullptr) {
    // Only the filled part is written; an unused block goes back with length 0.
    channel->write(start, static_cast<uint32_t>(position - start));
  }
  start = position = nullptr;
  blockSize = room = 0;
}

// Byte order -----------------------------------------------------------------------------------------

uniEnd::hostArchitecture uniEnd::native() {
  return std::endian::native == std::endian::big ? bigEndianHost : littleEndianHost;
}

// The two places must not overlap: reversing 1 2 3 4 in place would give 4 3 3 4.
void uniEnd::gamecubeAdapterToHost(char* destination, const char* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) destination[i] = source[count - 1 - i];
}

void uniEnd::gamecubeAdapterToTarget(char* destination, const char* source, int32_t count) {
  for (int32_t i = 0; i < count; ++i) destination[count - 1 - i] = source[i];
}

}  // namespace VeVeza
