// Motion-recognition runtime persistence: the data streams between a formatter and its serial channel,
// and the byte-order converter. The stream format is little-endian.
#pragma once

#include <cstdint>

#include "motion/serialIPC.h"

namespace VeVeza {

class dataStream {
 public:
  dataStream() = default;
  virtual ~dataStream();
  dataStream(const dataStream&) = delete;
  dataStream& operator=(const dataStream&) = delete;

  virtual void flush() = 0;
  virtual void close() = 0;

  void setIPC(const aptr<serialIPC>& channel);
  serialIPC* getIPC() const { return channel.get(); }
  // Host addition: a short read, a refused block or an overfull channel; sticky.
  bool failed() const { return streamFailed; }

 protected:
  aptr<serialIPC> channel;
  bool streamFailed = false;
};

class inputDataStream : public dataStream {
 public:
  static constexpr uint32_t kWindow = 10240;

  inputDataStream() = default;
  ~inputDataStream() override;

  // Copies the next count bytes to destination. The console refilled for ever at the end of the data;
  // here a read past the end fills the rest with zeros, marks the stream failed and returns false.
  bool readCopy(char* destination, uint32_t count);
  void getData(uint32_t count);
  void commit();
  void flush() override {}
  void close() override { commit(); }

  // Host addition: the bytes a reader can still take (the window and what the channel holds beyond it).
  uint32_t bytesLeft() const;

 private:
  uint32_t obtained = 0;
  char* cursor = nullptr;
  uint32_t remaining = 0;
};

class outputDataStream : public dataStream {
 public:
  static constexpr uint32_t kChunk = 10240;

  outputDataStream() = default;
  ~outputDataStream() override;

  // Appends count bytes; false when the channel could not take them (the stream is then failed).
  bool writeCopy(const char* source, uint32_t count);
  void _flush();
  void flush() override { _flush(); }
  void close() override { flush(); }

 private:
  bool newBlock();
  char* start = nullptr;
  uint32_t blockSize = 0;
  char* position = nullptr;
  uint32_t room = 0;
  uint32_t chunk = kChunk;
};

// The byte-order converter. The console was big-endian and reversed every multi-byte value; this host
// is little-endian like the stream, so its formatters convert nothing.
class uniEnd {
 public:
  enum hostArchitecture : uint32_t { littleEndianHost = 0, bigEndianHost = 1 };

  explicit uniEnd(hostArchitecture architecture) : architecture(architecture) {}
  static hostArchitecture native();
  bool reverses() const { return architecture == bigEndianHost; }
  hostArchitecture getArchitecture() const { return architecture; }

  // Stream to memory and memory to stream: reverse count bytes between two different places.
  static void gamecubeAdapterToHost(char* destination, const char* source, int32_t count);
  static void gamecubeAdapterToTarget(char* destination, const char* source, int32_t count);

 private:
  hostArchitecture architecture;
};

}  // namespace VeVeza
