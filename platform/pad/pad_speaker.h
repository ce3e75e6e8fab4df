// The remote speakers' sink: each remote's stream is decoded (WENC ADPCM, 6,000 Hz mono) and kept for
// tests, and written to its own WAV file beside the TAVELIN_WAV recording ("out.wav" gives
// "out-remote1.wav" to "out-remote4.wav"). Not for engine code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace padhost {

// Decodes and records one block of a channel's stream.
void SpeakerReceive(int32_t chan, const uint8_t* data, uint32_t length);
// The channel's decoder starts afresh (the speaker was switched on or off).
void SpeakerRestart(int32_t chan);
// The file name of a channel's recording for a TAVELIN_WAV path; "" for none.
std::string SpeakerWavPath(const std::string& base, int32_t chan);
bool SpeakerMuted(int32_t chan);
// True when the channel takes no stream data now; each refusal uses up one busy count.
bool SpeakerBusy(int32_t chan);

}  // namespace padhost
