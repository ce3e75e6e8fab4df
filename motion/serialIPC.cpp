// Motion-recognition runtime persistence: the channel base, the memory channel and the size finder.
#include "motion/serialIPC.h"

#include <algorithm>
#include <cstring>

#include "motion/consoleMsg.h"

namespace VeVeza {

// Provides the state shared by serial channels and two channels built on it. The memory channel
// moves a cursor through the caller's buffer: request exposes the current position, the caller
// fills it, and write commits the bytes by advancing. Reading works the same way through peek and
// read. The size finder keeps no data and only adds up the sizes it is given, lending out scratch
// buffers for the caller to fill.
serialIPC::serialIPC(const char* name, int32_t setting, bool direction)
    : direction(direction), setting(setting) {
  if (name != nullptr) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(name));
    this->name = heapNewArray<char>(n + 1);
    if (this->name != nullptr) std::memcpy(this->name, name, n + 1);
  }
}

serialIPC::~serialIPC() { heapDeleteArray(name); }

// Memory channel -----------------------------------------------------------------------------------

consoleMemorySerialIPC::consoleMemorySerialIPC(char* buffer, uint32_t size, bool direction)
    : serialIPC("", 0, direction), cursor(buffer), remaining(buffer != nullptr ? size : 0) {
  // There is nothing to open, so the channel counts as connected from construction and connect
  // stays empty.
  status |= statusConnected;
}

consoleMemorySerialIPC::~consoleMemorySerialIPC() = default;

void consoleMemorySerialIPC::connect() {}

// The size is not checked here; writable() tells the caller how much fits before it fills the
// block.
void* consoleMemorySerialIPC::request(uint32_t) { return cursor; }

void consoleMemorySerialIPC::release(void*) {}

// The console committed whatever it was told; a commit beyond the buffer now fails the channel.
void consoleMemorySerialIPC::write(void* block, uint32_t size) {
  // Clamping keeps remaining from wrapping below zero: committing 16 bytes with 10 left sets the
  // failed flag and advances by 10.
  if (size > remaining) {
    status |= statusFailed;
    size = remaining;
  }
  cursor += size;
  remaining -= size;
  position += size;
  release(block);
}

void consoleMemorySerialIPC::peek(void*& block, uint32_t& size) {
  // End of data is flagged only when nothing is left, so the read that takes the last byte does
  // not set it but the next one does.
  if (remaining == 0) status |= statusEndOfData;
  block = cursor;
  size = remaining;
}

// The console consumed everything left whatever was asked; here the bytes the reader took, at most
// what is left.
void consoleMemorySerialIPC::read(void*& block, uint32_t& size) {
  // peek overwrites size with the bytes left, so the request is saved first: asking for 8 with 5
  // left returns 5.
  const uint32_t wanted = size;
  peek(block, size);
  size = std::min(wanted, size);
  cursor += size;
  remaining -= size;
  position += size;
}

// Size finder --------------------------------------------------------------------------------------

consolePersistSizeFinderSerialIPC::consolePersistSizeFinderSerialIPC(bool direction)
    : serialIPC("", 0, direction) {}

consolePersistSizeFinderSerialIPC::~consolePersistSizeFinderSerialIPC() {
  // Inside a destructor this virtual call reaches this class's own close, not an override in a
  // derived class.
  close();
  freeBufferList(freeList);
  freeBufferList(releaseList);
  freeBufferList(requested);
}

void consolePersistSizeFinderSerialIPC::connect() { status |= statusConnected; }

void* consolePersistSizeFinderSerialIPC::request(uint32_t size) { return getBuffer(requested, size); }

void consolePersistSizeFinderSerialIPC::release(void* block) { freeBuffer(releaseList, block); }

void consolePersistSizeFinderSerialIPC::write(void*, uint32_t size) { total += size; }

void consolePersistSizeFinderSerialIPC::read(void*&, uint32_t& size) { total += size; }

void consolePersistSizeFinderSerialIPC::peek(void*&, uint32_t&) {}

void* consolePersistSizeFinderSerialIPC::getBuffer(bufferList& list, uint32_t size) {
  if (!freeList.empty()) {
    bufferRecord record = freeList.back();
    freeList.pop_back();
    // The most recently freed buffer is reused if it is large enough, otherwise replaced. A failed
    // allocation is recorded with size 0, so a later request for more than 0 bytes tries again.
    if (record.size < size) {
      heapDeleteArray(record.buffer);
      record.buffer = heapNewArray<char>(size);
      record.size = record.buffer != nullptr ? size : 0;
    }
    list.push_back(record);
  } else {
    char* buffer = heapNewArray<char>(size);
    list.push_back(bufferRecord{buffer, buffer != nullptr ? size : 0});
  }
  return list.back().buffer;
}

void consolePersistSizeFinderSerialIPC::freeBuffer(bufferList& list, void* block) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->buffer == block) {
      freeList.push_back(*it);
      // The record was copied to freeList first, and the loop ends right after because erase
      // invalidates the iterator.
      list.erase(it);
      return;
    }
  }
  VEVEZA_FATAL("user supplied an invalid buffer");
}

void consolePersistSizeFinderSerialIPC::freeBufferList(bufferList& list) {
  for (bufferRecord& record : list) heapDeleteArray(record.buffer);
  list.clear();
  // clear alone keeps the list's own storage, so this asks for that to be given back too.
  list.shrink_to_fit();
}

}  // namespace VeVeza
