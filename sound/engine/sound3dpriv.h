// The engine's pooled command classes and their static pools. The classes of the public interface
// carry their arguments here and have their Execute in the interface's module; the others are least
// forms (no fields, Execute succeeds) until their own module gives them their work. Their pools
// are built and registered during static initialisation, in the order below, and hold memory only
// between CreateAllStaticPools and DestroyAllStaticPools.
#pragma once

#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloDataCommands.h"

#define RULO_LEAST_POOLED_COMMAND(Name)                      \
  class Name : public ::Rulo::Private::PooledCommand<Name> { \
   public:                                                   \
    int32_t Execute() override { return 0; }                 \
    static PoolType PoolInstance;                            \
  }

namespace RuloPlus {
namespace Private {
RULO_LEAST_POOLED_COMMAND(IsEventValidFor3DMTTFollowerCommand);
}  // namespace Private
}  // namespace RuloPlus

namespace Rulo {
namespace Private {
class SendSoundRequestCommand : public PooledCommand<SendSoundRequestCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  void* m_pObjectType = nullptr;
  void* m_pGameObject = nullptr;
  void* m_pUserPointer = nullptr;
  uint32_t m_ulEventId = 0xFFFFFFFFu;
  int32_t m_lStartPosition = 0;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
  uint32_t m_ulStartPart = 4095;
  int32_t m_eExcitation = 0;
  uint32_t m_ulFlags = 0;
  int32_t m_lRequestId = -1;
};
class UpdateCommand : public PooledCommand<UpdateCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
};
RULO_LEAST_POOLED_COMMAND(PrefetchAtomicObjectCommand);
class KillSoundObjectCommand : public PooledCommand<KillSoundObjectCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  // 0 one game object, 1 every object of a type, 2 every type.
  int32_t m_lKind = 0;
  void* m_pGameObject = nullptr;
  void* m_pObjectType = nullptr;
  float m_fFadeDuration = 0.0f;
  int32_t m_eFadeType = 0;
  // The command's own copy of the spared request ids (from the memory service), freed with it.
  int32_t* m_pSparedIds = nullptr;
  uint32_t m_ulSparedCount = 0;
  ~KillSoundObjectCommand() override;
};
class PauseRequestCommand : public PooledCommand<PauseRequestCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  int32_t m_lRequestId = -1;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
};
class ResumeRequestCommand : public PooledCommand<ResumeRequestCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  int32_t m_lRequestId = -1;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
};
class KillRequestCommand : public PooledCommand<KillRequestCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  int32_t m_lRequestId = -1;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
};
class ChangeVolumeRequestCommand : public PooledCommand<ChangeVolumeRequestCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  int32_t m_lRequestId = -1;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
  float m_fVolume = 0.0f;
};
class AddSoundObjectTypeCommand : public PooledCommand<AddSoundObjectTypeCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  // The type handle is drawn by the caller; the callbacks are copied into the command.
  void* m_pObjectType = nullptr;
  void* m_pVolumeLine = nullptr;
  void* m_apCallbacks[11] = {};
};
class PauseObjectTypeCommand : public PooledCommand<PauseObjectTypeCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  // Level 0 one game object, else the type level; kind 1 to 6 as the public functions post them.
  int32_t m_lKind = 1;
  void* m_pObjectType = nullptr;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
  int32_t m_lLevel = 1;
  void* m_pGameObject = nullptr;
};
class ResumeObjectTypeCommand : public PooledCommand<ResumeObjectTypeCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  // Level 0 one game object, else the type level; kind 1 to 6 as the public functions post them.
  int32_t m_lKind = 1;
  void* m_pObjectType = nullptr;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
  int32_t m_lLevel = 1;
  void* m_pGameObject = nullptr;
};
class ChangeVolumeObjectTypeCommand : public PooledCommand<ChangeVolumeObjectTypeCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  int32_t m_lKind = 1;
  void* m_pObjectType = nullptr;
  int32_t m_eFadeType = 0;
  float m_fFadeDuration = 0.0f;
  int32_t m_lLevel = 1;
  void* m_pGameObject = nullptr;
  float m_fVolume = 0.0f;
};
class SetSoundEffectCommand : public PooledCommand<SetSoundEffectCommand> {
 public:
  int32_t Execute() override;
  // The class name and the arguments, cut to size - 1 characters.
  void ToString(char* buffer, uint32_t size) override;
  static PoolType PoolInstance;
  uint32_t m_ulEffectId = 0;
};
class SetRetSoundMicrosCommand : public PooledCommand<SetRetSoundMicrosCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
  void* m_apCallbacks[4] = {};
};
class SetRetInfoSoundObjectTypeCommand : public PooledCommand<SetRetInfoSoundObjectTypeCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
  void* m_pObjectType = nullptr;
  void* m_pfnCallback = nullptr;
};
RULO_LEAST_POOLED_COMMAND(SetRetSoundObjectTypeCommand);
class SetRetRolloffSoundObjectTypeCommand : public PooledCommand<SetRetRolloffSoundObjectTypeCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
  void* m_pObjectType = nullptr;
  void* m_pfnCallback = nullptr;
};
RULO_LEAST_POOLED_COMMAND(RegisterAtomicObjectLoadedCallbackCommand);
RULO_LEAST_POOLED_COMMAND(GetInaudibleDistanceCommand);
RULO_LEAST_POOLED_COMMAND(ForceFullAtomicPrefetchCommand);
RULO_LEAST_POOLED_COMMAND(NotifySoundObjectDestructionOnAllType);
RULO_LEAST_POOLED_COMMAND(UnmarkObjectAsNonDynamicCommand);
RULO_LEAST_POOLED_COMMAND(ChangeVolumeMTTChannelTrackCommand);
RULO_LEAST_POOLED_COMMAND(SetRetUserBusCallBackCommand);
class RegisterWaveMarkerCallbackCommand : public PooledCommand<RegisterWaveMarkerCallbackCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
  void* m_pObjectType = nullptr;
  void (*m_pfnCallback)(uint32_t, const void*) = nullptr;
};
RULO_LEAST_POOLED_COMMAND(SetDynamicRequestCommand);
RULO_LEAST_POOLED_COMMAND(SetEffectStateCommand);
RULO_LEAST_POOLED_COMMAND(SetEffectParamCommand);
RULO_LEAST_POOLED_COMMAND(SetEffectChainCommand);
RULO_LEAST_POOLED_COMMAND(RegisterSampleResourceCallbackCommand);
RULO_LEAST_POOLED_COMMAND(RegisterDeadSoundRequestCallbackCommand);
RULO_LEAST_POOLED_COMMAND(CreateClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(DestroyClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(PauseClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(ResumeClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(SetParamClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(QueueDataClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(FlushQueueClientBufferCommand);
RULO_LEAST_POOLED_COMMAND(SetRetSynthSoundObjectTypeCommand);
class SetRetSoundWiimoteSpeakerCommand : public PooledCommand<SetRetSoundWiimoteSpeakerCommand> {
 public:
  int32_t Execute() override;
  static PoolType PoolInstance;
  void* m_pObjectType = nullptr;
  void* m_pfnCallback = nullptr;
};

// One row of the static pool table, in registration order.
struct StaticPoolInfo {
  const char* name;
  uint32_t objectsPerSegment;
};
extern const StaticPoolInfo kStaticPoolTable[46];

}  // namespace Private
}  // namespace Rulo
