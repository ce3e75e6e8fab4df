// The remote-speaker routing look-up that the interface layer installs.
#include "sound/engine/output/SndOutputTypes.h"

namespace Rulo {
namespace Private {
namespace {
WiimoteSpeakerLookup g_lookup = nullptr;
}  // namespace

void SetWiimoteSpeakerLookup(WiimoteSpeakerLookup lookup) { g_lookup = lookup; }
WiimoteSpeakerLookup GetWiimoteSpeakerLookup() { return g_lookup; }

}  // namespace Private
}  // namespace Rulo
