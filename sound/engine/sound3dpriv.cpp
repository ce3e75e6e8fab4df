// The static command pools, defined in one file so that they register in a fixed order: the
// volumetric-object command first, the scheduler's synchronisation command second, then the engine's.
#include "sound/engine/sound3dpriv.h"

namespace Rulo {
namespace Private {

// Gives each pooled command class its static pool. The table holds a name and a segment size per
// pool, and the macro lines below construct the pools from it, one row each, picked by index. The
// rows are compile-time constants, so they are ready before the first pool constructor runs.
// Within one source file such objects are constructed from top to bottom, so the sequence of the
// macro lines fixes the registration order. The index only selects the row: keep both sequences in
// step, so that row order stays registration order.
const StaticPoolInfo kStaticPoolTable[46] = {
    {"IsEventValidFor3DMTTFollowerCommand_POOLS", 128},
    {"RuloAsyncScheduler::SynchronizeCommand_POOLS", 128},
    {"SendSoundRequestCommand_POOLS", 64},
    {"UpdateCommand_POOLS", 64},
    {"LoadAtomicObjectCommand_POOLS", 64},
    {"UnloadAtomicObjectCommand_POOLS", 64},
    {"PrefetchAtomicObjectCommand_POOLS", 64},
    {"KillSoundObjectCommand_POOLS", 64},
    {"PauseRequestCommand_POOLS", 64},
    {"ResumeRequestCommand_POOLS", 64},
    {"KillRequestCommand_POOLS", 64},
    {"ChangeVolumeRequestCommand_POOLS", 64},
    {"AddSoundObjectTypeCommand_POOLS", 65},
    {"PauseObjectTypeCommand_POOLS", 65},
    {"ResumeObjectTypeCommand_POOLS", 65},
    {"ChangeVolumeObjectTypeCommand_POOLS", 65},
    {"SetSoundEffectCommand_POOLS", 64},
    {"SetRetSoundMicrosCommand_POOLS", 65},
    {"SetRetInfoSoundObjectTypeCommand_POOLS", 65},
    {"SetRetSoundObjectTypeCommand_POOLS", 65},
    {"SetRetRolloffSoundObjectTypeCommand_POOLS", 65},
    {"RegisterAtomicObjectLoadedCallbackCommand_POOLS", 64},
    {"LoadUnloadPackageCommand_POOLS", 32},
    {"GetInaudibleDistanceCommand_POOLS", 64},
    {"ForceFullAtomicPrefetchCommand_POOLS", 64},
    {"ModifyObjectRefCountCommand_POOLS", 64},
    {"NotifySoundObjectDestructionOnAllType_POOLS", 64},
    {"UnmarkObjectAsNonDynamicCommand_POOLS", 64},
    {"ChangeVolumeMTTChannelTrackCommand_POOLS", 64},
    {"SetRetUserBusCallBackCommand_POOLS", 65},
    {"RegisterWaveMarkerCallbackCommand_POOLS", 64},
    {"SetDynamicRequestCommand_POOLS", 64},
    {"SetEffectStateCommand_POOLS", 64},
    {"SetEffectParamCommand_POOLS", 64},
    {"SetEffectChainCommand_POOLS", 64},
    {"RegisterSampleResourceCallbackCommand_POOLS", 64},
    {"RegisterDeadSoundRequestCallbackCommand_POOLS", 65},
    {"CreateClientBufferCommand_POOLS", 64},
    {"DestroyClientBufferCommand_POOLS", 64},
    {"PauseClientBufferCommand_POOLS", 64},
    {"ResumeClientBufferCommand_POOLS", 64},
    {"SetParamClientBufferCommand_POOLS", 64},
    {"QueueDataClientBufferCommand_POOLS", 64},
    {"FlushQueueClientBufferCommand_POOLS", 64},
    {"SetRetSynthSoundObjectTypeCommand_POOLS", 65},
    {"SetRetSoundWiimoteSpeakerCommand_POOLS", 65},
};

}  // namespace Private
}  // namespace Rulo

// Nothing checks that Class and index belong together: a wrong index still compiles and gives the
// pool another command's name and segment size. The table is named from the global namespace,
// because the macro is used outside Rulo::Private. The last two constructor arguments are the same
// for every pool, so only the name and the segment size come from the row.
#define RULO_DEFINE_STATIC_POOL(Class, index)                                                     \
  Class::PoolType Class::PoolInstance(::Rulo::Private::kStaticPoolTable[index].name,              \
                                      ::Rulo::Private::kStaticPoolTable[index].objectsPerSegment, \
                                      0xFFFFFFFFu, 0.33f)

// A new command needs a row, a line here with that row's index, and the array size raised both
// here and in the header. Too many rows for the size fail to compile, while too few leave the last
// ones with a null name and 0 objects per segment.
RULO_DEFINE_STATIC_POOL(RuloPlus::Private::IsEventValidFor3DMTTFollowerCommand, 0);
// The class is nested in the scheduler, and its row name carries the same qualifier.
RULO_DEFINE_STATIC_POOL(Rulo::Private::RuloAsyncScheduler::SynchronizeCommand, 1);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SendSoundRequestCommand, 2);
RULO_DEFINE_STATIC_POOL(Rulo::Private::UpdateCommand, 3);
// This class is not declared in sound3dpriv.h itself but reaches this file through its includes,
// as do the commands at indices 5, 22 and 25.
RULO_DEFINE_STATIC_POOL(Rulo::Private::LoadAtomicObjectCommand, 4);
RULO_DEFINE_STATIC_POOL(Rulo::Private::UnloadAtomicObjectCommand, 5);
RULO_DEFINE_STATIC_POOL(Rulo::Private::PrefetchAtomicObjectCommand, 6);
RULO_DEFINE_STATIC_POOL(Rulo::Private::KillSoundObjectCommand, 7);
RULO_DEFINE_STATIC_POOL(Rulo::Private::PauseRequestCommand, 8);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ResumeRequestCommand, 9);
RULO_DEFINE_STATIC_POOL(Rulo::Private::KillRequestCommand, 10);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ChangeVolumeRequestCommand, 11);
// Index 12 reads the row "AddSoundObjectTypeCommand_POOLS" with 65, so this pool is built with 65
// objects per segment where its neighbour at index 11 has 64.
RULO_DEFINE_STATIC_POOL(Rulo::Private::AddSoundObjectTypeCommand, 12);
RULO_DEFINE_STATIC_POOL(Rulo::Private::PauseObjectTypeCommand, 13);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ResumeObjectTypeCommand, 14);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ChangeVolumeObjectTypeCommand, 15);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetSoundEffectCommand, 16);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetSoundMicrosCommand, 17);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetInfoSoundObjectTypeCommand, 18);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetSoundObjectTypeCommand, 19);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetRolloffSoundObjectTypeCommand, 20);
RULO_DEFINE_STATIC_POOL(Rulo::Private::RegisterAtomicObjectLoadedCallbackCommand, 21);
// The smallest segment of the table: 32 objects.
RULO_DEFINE_STATIC_POOL(Rulo::Private::LoadUnloadPackageCommand, 22);
RULO_DEFINE_STATIC_POOL(Rulo::Private::GetInaudibleDistanceCommand, 23);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ForceFullAtomicPrefetchCommand, 24);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ModifyObjectRefCountCommand, 25);
RULO_DEFINE_STATIC_POOL(Rulo::Private::NotifySoundObjectDestructionOnAllType, 26);
RULO_DEFINE_STATIC_POOL(Rulo::Private::UnmarkObjectAsNonDynamicCommand, 27);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ChangeVolumeMTTChannelTrackCommand, 28);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetUserBusCallBackCommand, 29);
RULO_DEFINE_STATIC_POOL(Rulo::Private::RegisterWaveMarkerCallbackCommand, 30);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetDynamicRequestCommand, 31);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetEffectStateCommand, 32);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetEffectParamCommand, 33);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetEffectChainCommand, 34);
RULO_DEFINE_STATIC_POOL(Rulo::Private::RegisterSampleResourceCallbackCommand, 35);
RULO_DEFINE_STATIC_POOL(Rulo::Private::RegisterDeadSoundRequestCallbackCommand, 36);
RULO_DEFINE_STATIC_POOL(Rulo::Private::CreateClientBufferCommand, 37);
RULO_DEFINE_STATIC_POOL(Rulo::Private::DestroyClientBufferCommand, 38);
RULO_DEFINE_STATIC_POOL(Rulo::Private::PauseClientBufferCommand, 39);
RULO_DEFINE_STATIC_POOL(Rulo::Private::ResumeClientBufferCommand, 40);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetParamClientBufferCommand, 41);
RULO_DEFINE_STATIC_POOL(Rulo::Private::QueueDataClientBufferCommand, 42);
RULO_DEFINE_STATIC_POOL(Rulo::Private::FlushQueueClientBufferCommand, 43);
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetSynthSoundObjectTypeCommand, 44);
// Index 45 is the last row of the 46; a higher one would read past the table.
RULO_DEFINE_STATIC_POOL(Rulo::Private::SetRetSoundWiimoteSpeakerCommand, 45);
