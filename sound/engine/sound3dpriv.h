// The engine's pooled command classes and their static pools. The classes are least forms here
// (no fields, Execute succeeds); each one's own module gives it its fields and its work. Their pools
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
RULO_LEAST_POOLED_COMMAND(SendSoundRequestCommand);
RULO_LEAST_POOLED_COMMAND(UpdateCommand);
RULO_LEAST_POOLED_COMMAND(PrefetchAtomicObjectCommand);
RULO_LEAST_POOLED_COMMAND(KillSoundObjectCommand);
RULO_LEAST_POOLED_COMMAND(PauseRequestCommand);
RULO_LEAST_POOLED_COMMAND(ResumeRequestCommand);
RULO_LEAST_POOLED_COMMAND(KillRequestCommand);
RULO_LEAST_POOLED_COMMAND(ChangeVolumeRequestCommand);
RULO_LEAST_POOLED_COMMAND(AddSoundObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(PauseObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(ResumeObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(ChangeVolumeObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(SetSoundEffectCommand);
RULO_LEAST_POOLED_COMMAND(SetRetSoundMicrosCommand);
RULO_LEAST_POOLED_COMMAND(SetRetInfoSoundObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(SetRetSoundObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(SetRetRolloffSoundObjectTypeCommand);
RULO_LEAST_POOLED_COMMAND(RegisterAtomicObjectLoadedCallbackCommand);
RULO_LEAST_POOLED_COMMAND(GetInaudibleDistanceCommand);
RULO_LEAST_POOLED_COMMAND(ForceFullAtomicPrefetchCommand);
RULO_LEAST_POOLED_COMMAND(NotifySoundObjectDestructionOnAllType);
RULO_LEAST_POOLED_COMMAND(UnmarkObjectAsNonDynamicCommand);
RULO_LEAST_POOLED_COMMAND(ChangeVolumeMTTChannelTrackCommand);
RULO_LEAST_POOLED_COMMAND(SetRetUserBusCallBackCommand);
RULO_LEAST_POOLED_COMMAND(RegisterWaveMarkerCallbackCommand);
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
RULO_LEAST_POOLED_COMMAND(SetRetSoundWiimoteSpeakerCommand);

// One row of the static pool table, in registration order.
struct StaticPoolInfo {
  const char* name;
  uint32_t objectsPerSegment;
};
extern const StaticPoolInfo kStaticPoolTable[46];

}  // namespace Private
}  // namespace Rulo
