// Instance streams: a block of per-instance data with an identity, an update counter and an ownership
// rule; the instance stream sizes it for arrays of fixed-size records (grass patches fill 56-byte ones).
// What the records mean is the user's.
#pragma once

#include <cstdint>

enum GEO_StreamUsageType : uint16_t {
  GEO_StreamUsage_Owned = 0,     // from the default allocator, freed by the stream
  GEO_StreamUsage_External = 1,  // never allocated or freed; the pointer is forgotten at the end of an update
  GEO_StreamUsage_Owned2 = 2,    // owned, as 0
};

enum GEO_InstanceType : uint32_t {
  GEO_InstanceType_Default = 0,
};

class GEO_cl_Stream {
 public:
  explicit GEO_cl_Stream(GEO_StreamUsageType usage);
  virtual ~GEO_cl_Stream();
  GEO_cl_Stream(const GEO_cl_Stream&) = delete;
  GEO_cl_Stream& operator=(const GEO_cl_Stream&) = delete;
  // Frees owned data; no data, size 0, no pending write. Returns 0.
  virtual int32_t Reset();
  virtual void Load(char** cursor) = 0;

  uint16_t GetVersion() const { return m_uwVersion; }
  GEO_StreamUsageType GetUsage() const { return m_eUsage; }
  uint64_t GetIdentity() const { return m_ullIdentity; }
  uint32_t GetUpdateCount() const { return m_ulUpdateCount; }
  void* GetData() const { return m_pData; }
  uint32_t GetDataSize() const { return m_ulDataSize; }
  uint32_t GetPendingWriteSize() const { return m_ulPendingWriteSize; }

 protected:
  bool Owns() const { return m_eUsage != GEO_StreamUsage_External; }

  uint16_t m_uwVersion;
  GEO_StreamUsageType m_eUsage;
  uint64_t m_ullIdentity;
  uint32_t m_ulUpdateCount;
  void* m_pData;
  uint32_t m_ulDataSize;
  uint32_t m_ulPendingWriteSize;  // 0xFFFFFFFF when no update is in progress
  uint32_t m_ulReserved;
};

class GEO_cl_InstanceStream : public GEO_cl_Stream {
 public:
  GEO_cl_InstanceStream(GEO_StreamUsageType usage, GEO_InstanceType type);
  ~GEO_cl_InstanceStream() override;
  // Replaces the block with one of count records of size bytes and returns it for filling; null for an
  // empty update, for an external stream, or when memory runs out (the sizes still say count x size).
  // Host: a product beyond 32 bits gives no block and sizes of 0.
  void* BeginFastUpdate(uint32_t count, uint32_t size);
  void EndUpdate();
  void Load(char** cursor) override;

  GEO_InstanceType GetInstanceType() const { return m_eInstanceType; }
  uint32_t GetInstanceCount() const { return m_ulInstanceCount; }
  uint32_t GetInstanceSize() const { return m_ulInstanceSize; }

 private:
  GEO_InstanceType m_eInstanceType;
  uint32_t m_ulInstanceCount;
  uint32_t m_ulInstanceSize;
};
