// Motion-recognition runtime persistence: serial channels. The channel base class, the counted holder
// through which streams share a channel, the memory channel over a caller's buffer and the size finder.
#pragma once

#include <cstdint>

#include "motion/heapmm.h"

namespace VeVeza {

// A shared reference to a heap object; the last holder destroys it.
template <class T>
class aptr {
 public:
  aptr() = default;
  explicit aptr(T* object) : object(object) {
    if (object != nullptr) {
      count = heapNew<int32_t>(1);
      if (count == nullptr) {
        heapDelete(object);
        this->object = nullptr;
      }
    }
  }
  aptr(const aptr& other) : object(other.object), count(other.count) {
    if (count != nullptr) ++*count;
  }
  aptr& operator=(const aptr& other) {
    if (this != &other && other.object != object) {
      release();
      object = other.object;
      count = other.count;
      if (count != nullptr) ++*count;
    }
    return *this;
  }
  ~aptr() { release(); }

  T* get() const { return object; }
  T* operator->() const { return object; }
  explicit operator bool() const { return object != nullptr; }
  int32_t useCount() const { return count != nullptr ? *count : 0; }

 private:
  void release() {
    if (count != nullptr && --*count == 0) {
      heapDelete(object);
      heapDelete(count);
    }
    object = nullptr;
    count = nullptr;
  }
  T* object = nullptr;
  int32_t* count = nullptr;
};

// The abstract serial channel.
class serialIPC {
 public:
  enum : uint32_t { statusFailed = 1, statusConnected = 2, statusEndOfData = 4 };

  serialIPC(const char* name, int32_t setting, bool direction);
  virtual ~serialIPC();
  serialIPC(const serialIPC&) = delete;
  serialIPC& operator=(const serialIPC&) = delete;

  virtual void connect() = 0;
  virtual void* request(uint32_t size) = 0;
  virtual void release(void* block) = 0;
  virtual void write(void* block, uint32_t size) = 0;
  virtual void read(void*& block, uint32_t& size) = 0;
  virtual void peek(void*& block, uint32_t& size) = 0;
  virtual bool retryConnect() const { return false; }
  virtual bool retryDisconnect() const { return false; }
  virtual bool disconnect() { return true; }

  // Host additions that bound the streams: the bytes the channel can still hand out to a reader and
  // still take from a writer; unbounded for a channel that stores nothing.
  virtual uint32_t available() const { return UINT32_MAX; }
  virtual uint32_t writable() const { return UINT32_MAX; }

  uint32_t getStatus() const { return status; }
  void addStatus(uint32_t value) { status |= value; }
  bool getDirection() const { return direction; }

 protected:
  bool direction;
  int32_t setting;
  char* name = nullptr;
  uint32_t status = 0;
};

// The channel over a buffer it does not own. On this host every operation stays inside the buffer.
class consoleMemorySerialIPC : public serialIPC {
 public:
  consoleMemorySerialIPC(char* buffer, uint32_t size, bool direction);
  ~consoleMemorySerialIPC() override;

  void connect() override;
  void* request(uint32_t size) override;
  void release(void* block) override;
  void write(void* block, uint32_t size) override;
  void read(void*& block, uint32_t& size) override;
  void peek(void*& block, uint32_t& size) override;
  bool retryConnect() const override { return false; }
  uint32_t available() const override { return remaining; }
  uint32_t writable() const override { return remaining; }

  uint32_t getPos() const { return position; }

 private:
  char* cursor;
  uint32_t remaining;
  uint32_t position = 0;
};

// A channel that stores nothing and counts the bytes written through it.
class consolePersistSizeFinderSerialIPC : public serialIPC {
 public:
  explicit consolePersistSizeFinderSerialIPC(bool direction);
  ~consolePersistSizeFinderSerialIPC() override;

  void connect() override;
  void* request(uint32_t size) override;
  void release(void* block) override;
  void write(void* block, uint32_t size) override;
  void read(void*& block, uint32_t& size) override;
  void peek(void*& block, uint32_t& size) override;
  bool retryConnect() const override { return false; }
  virtual void close() {}

  uint32_t getTotal() const { return total; }
  uint32_t getRequestedCount() const { return static_cast<uint32_t>(requested.size()); }

 private:
  struct bufferRecord {
    char* buffer;
    uint32_t size;
  };
  using bufferList = consoleList<bufferRecord>;
  void* getBuffer(bufferList& list, uint32_t size);
  void freeBuffer(bufferList& list, void* block);
  static void freeBufferList(bufferList& list);

  uint32_t total = 0;
  bufferList freeList;
  bufferList releaseList;
  bufferList requested;
};

}  // namespace VeVeza
