// The project: the one atomic object (id 0x7FFFFFFF) that names the engine version it was built for,
// the loading mode ("ATOMIC" or "PACKAGE"), whether the data has language variants, stream limits, the
// obstruction filter and five id tables. Loading it starts all data loading; the settings answer
// lookups by id from then on. Also the fix-up of a freshly loaded event object.
#pragma once

#include <cstdint>

#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/RuloCommandScheduler.h"

class SNDObjectHandle;

namespace Rulo {

constexpr uint32_t kSoundEngineMajorVersion = 34;
constexpr uint32_t kSoundEngineMinorVersion = 0;
constexpr uint32_t kSoundEnginePatchVersion = 10;

// The records of the five tables, by size.
constexpr uint32_t kReverbPresetSize = 28;
constexpr uint32_t kOcclusionPresetSize = 36;
constexpr uint32_t kMultitrackChannelSize = 4;
constexpr uint32_t kSoundTextureSize = 16;
constexpr uint32_t kMultilayerParameterSize = 12;

struct _tdstObstructionPreset {
  int32_t useSoftwareFilter = 0;
  float cutOffFull = 120.0f;
  float cutOffNone = 20000.0f;
};

// A sound texture: its 16-byte record and a counted reference to its resource's entry.
struct SoundTextureRecord {
  uint8_t record[kSoundTextureSize];
  uint32_t resource;
};

// An id table: pairs {id, record} found by a scan from both ends, with a one-entry cache.
class ProjectIdTable {
 public:
  struct Pair {
    uint32_t id;
    void* record;
  };
  ~ProjectIdTable() { FreeArray(); }
  void** Find(uint32_t id);
  bool Append(uint32_t id, void* record);
  bool Reserve(uint32_t count);
  Pair* Begin() { return m_pFirst; }
  Pair* End() { return m_pLast; }
  uint32_t Size() const { return static_cast<uint32_t>(m_pLast - m_pFirst); }
  uint32_t Capacity() const { return m_ulCapacity; }
  void FreeArray();

 private:
  uint32_t m_ulCapacity = 0;
  Pair* m_pFirst = nullptr;
  Pair* m_pLast = nullptr;
  uint32_t m_ulLastId = 0;
  void** m_ppLastSlot = nullptr;
};

class RuloProjectSettings {
 public:
  ~RuloProjectSettings();
  static RuloProjectSettings* Instance();
  static RuloProjectSettings* InstanceIfCreated();
  static void Destroy();

  int32_t Initialize(const SNDObjectHandlePriv& handle);
  static bool IsValid(const uint8_t* head);
  static bool IsInitialized();
  static int32_t GetLoadingMode();
  void FreeMemory();

  int32_t GetStreamingPrefetchBufferLength() const { return m_lPrefetchLength; }
  uint32_t GetMaxStreamCount() const { return m_ulMaxStreams; }
  const _tdstObstructionPreset& GetObstructionPreset() const { return m_stObstruction; }
  const uint8_t* GetReverbPreset(uint32_t id);
  const uint8_t* GetOcclusionPreset(uint32_t id);
  uint32_t* GetMultitrackChannelVolume(uint32_t id);
  const SoundTextureRecord* GetSoundTexture(uint32_t id);
  const uint8_t* GetMultilayerParameter(uint32_t id);
  ProjectIdTable& GetMultitrackChannelVolumeMap() { return m_tables[2]; }
  ProjectIdTable& GetMultilayerParemeterMap() { return m_tables[4]; }

 private:
  void* Lookup(ProjectIdTable& table, uint32_t id);

  uint32_t m_ulWord136 = 0;
  uint8_t m_block212[16] = {};
  uint8_t m_block228[16] = {};
  int32_t m_lPrefetchLength = 0;
  uint32_t m_ulMaxStreams = 0;
  _tdstObstructionPreset m_stObstruction;
  ProjectIdTable m_tables[5];
  // The console's lookups wrote the last-lookup cache without a lock while playback, the per-frame
  // pass and the command thread all looked up; the cache is guarded here.
  SndQuor::BlockingLock m_lookupLock;
};

namespace Private {

// Checks the five tables of a project image against its size; the offsets stay offsets from the data
// part (byte 244). 0, or 0x80004005 for a table that does not fit.
int32_t SND_LoadProject(uint8_t* project, uint32_t size);
// Turns the ids inside an event into references; 1 for a valid event (kinds 1 to 12 whose lists fit
// its size), 0 otherwise (the valid flag at byte 52 says the same).
int32_t SND_fn_bInitBinEvent(SND_tdstBlockEvent* event, uint32_t size);

// The two rendering switches of the effect chain and of the occlusion and obstruction attenuation.
// Non-zero: obstruction is rendered by a software filter (the first word of the project's obstruction
// preset; the project settings are made on first use); zero: as an attenuation.
int32_t UsingSoftwareFilterObstruction();
// The software-filter word of an occlusion preset, as it stands.
int32_t UsingSoftwareFilterOcclusion(int32_t softwareFilter);

int32_t SND_GetProjectLoadingModeInternal();
bool SND_fn_bIsProjectInitialisedImpl();
bool SND_fn_bIsProjectLocalisedImpl();
int32_t SND_fn_bDesInitDataLoadSndImpl();

class InitDataLoadCommand : public RuloCommand {
 public:
  explicit InitDataLoadCommand(uint32_t id = kProjectAtomicId) : m_ulId(id) {}
  int32_t vRttiIsA(int32_t id) const override { return id == Suid<InitDataLoadCommand, GlobalScope>::Value ? 1 : 0; }
  int32_t Execute() override;
  FreeFunctionPtr GetFreeFunctionPtr() override { return &FreeToHeap; }
  static void* Allocate();
  static void FreeToHeap(RuloCommand* command);

 private:
  uint32_t m_ulId;
};

}  // namespace Private

class DesinitDataLoadSoundCommand : public Private::RuloCommand {
 public:
  int32_t vRttiIsA(int32_t id) const override {
    return id == Suid<DesinitDataLoadSoundCommand, GlobalScope>::Value ? 1 : 0;
  }
  int32_t Execute() override { return Private::SND_fn_bDesInitDataLoadSndImpl(); }
  Private::FreeFunctionPtr GetFreeFunctionPtr() override { return &Private::InitDataLoadCommand::FreeToHeap; }
  static void* Allocate();
};

}  // namespace Rulo

bool SND_fn_bInitDataLoadSnd(const SNDObjectHandle& project);
bool SND_fn_bDesInitDataLoadSnd();
