// Motion-recognition runtime persistence: the checksummed serial buffer through which every classifier
// is read and every motion set written. Little-endian: int32 serial size (a multiple of 512), int32
// checksum of the bytes after the first 8, the version record, the root object's graph, zero padding.
#pragma once

#include <cstdint>

#include "motion/archive.h"

namespace VeVeza {

uint32_t ikChecksum(const char* data, uint32_t length);

// Rounds serialSize up to a multiple of alignment (a power of two) and zeroes the bytes from the old
// end to the new one, never past size; returns the new size (serialSize when alignment <= 0).
int32_t padBuffer(char* buffer, int32_t size, int32_t serialSize, int32_t alignment);

class bufferWithChecksumSerializer {
 public:
  bufferWithChecksumSerializer();
  virtual ~bufferWithChecksumSerializer();
  bufferWithChecksumSerializer(const bufferWithChecksumSerializer&) = delete;
  bufferWithChecksumSerializer& operator=(const bufferWithChecksumSerializer&) = delete;

  virtual void persistData(archive& ar, persistent*& root);
  virtual void persistVersionData(archive& ar);
  virtual bool validateVersionCompatibility(const archive& ar);

  void reset();
  // Writes the root's graph into the owned buffer; the serial size, or -1.
  int32_t serialize(persistent* root);
  // Rebuilds a graph from bytes the caller keeps; its root, or null for any refused or damaged buffer.
  persistent* unserialize(const char* bytes, int32_t length, uint32_t minimumVersion);
  uint32_t calcSerialSize(persistent* root);
  int32_t serializeIntoBuffer(persistent* root, char* buffer, uint32_t size);
  void persist(archive& ar, persistent*& root);

  bool isIncompatible(uint32_t dataVersion) const;
  bool hasWarned(const char* name) const;
  void setHasWarned(const char* name, bool warned);

  const char* getBuffer() const { return buffer; }
  uint32_t getBufferSize() const { return bufferSize; }
  int32_t getChecksum() const { return checksum; }
  int32_t getSerialSize() const { return serialSize; }
  void setObjectName(const char* name) { objectName = name; }
  const char* getObjectName() const { return objectName; }
  void setProductName(const char* name) { productName = name; }

  static constexpr uint32_t kSlack = 10272;

 protected:
  uint32_t bufferSize = 0;
  char* buffer = nullptr;
  char* allocation = nullptr;
  int32_t checksum = -1;
  int32_t serialSize = -2;
  const char* objectName = nullptr;
  uint32_t minimumVersion = 0;
  int32_t alignment = 512;
  const char* productName = "VeVeza";
  bool refused = false;
};

}  // namespace VeVeza
