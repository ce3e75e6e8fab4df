// The remote speakers' sink: decoding, the test capture and the per-remote WAV recordings.
#include "platform/pad/pad_speaker.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/host/settings.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_reset.h"
#include "platform/pad/pad_testing.h"
#include "platform/pad/wenc.h"
#include "platform/pad/wpad.h"

namespace padhost {
namespace {

// Decodes each channel's speaker stream, keeps the samples for the tests and, when a base path is
// set, writes them to that channel's WAV file. SpeakerReceive splits a block into pieces and
// passes the samples to Record, which opens the file at the first sound. All state sits in S(),
// without a lock; WPADHostEndRecording turns interrupts off while it closes the files. After that
// Record writes nothing until SetSpeakerWavBase or UseSettingsSpeakerWav clears the ended flag.
constexpr uint32_t kRate = 6000;

struct Speaker {
  WENCInfo decoder = {0, 0};
  std::vector<int16_t> capture;
  std::FILE* file = nullptr;
  bool failed = false;  // the file could not be made: no further attempt
  // Sample bytes in the file, without the header.
  uint32_t bytes = 0;
  bool muted = false;
  // Refusals still to give; SpeakerBusy counts them down.
  int32_t busy = 0;
};

struct Speakers {
  Speaker ch[WPAD_MAX_CONTROLLERS];
  bool overridden = false;
  std::string base;
  bool ended = false;  // the recordings were closed where the frame loop stopped
};

// Never destroyed: a speaker alarm may still send while the process exits.
Speakers& S() {
  alignas(Speakers) static unsigned char storage[sizeof(Speakers)];
  static Speakers* s = new (storage) Speakers();
  return *s;
}

bool Valid(int32_t chan) { return chan >= 0 && chan < WPAD_MAX_CONTROLLERS; }

// Lowest byte first, as WAV wants it on any host: 6000 (0x1770) becomes 70 17 00 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 44-byte header of 16-bit mono at 6,000 Hz holding `bytes` of samples.
void WriteHeader(std::FILE* f, uint32_t bytes) {
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                   'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  Put32(h + 4, 36 + bytes);
  Put32(h + 24, kRate);
  // Bytes a second: 6000 samples of 2 bytes, 12000.
  Put32(h + 28, kRate * 2);
  h[32] = 2;
  h[34] = 16;
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, bytes);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof(h), f);
  // Back to the end, or the next samples would overwrite those already written.
  std::fseek(f, 0, SEEK_END);
}

void Record(int32_t chan, Speaker& s, const int16_t* samples, uint32_t count) {
  Speakers& all = S();
  // An override wins even when it is empty, which turns recording off whatever the settings say.
  const std::string& base = all.overridden ? all.base : host::GetSettings().wav;
  if (base.empty() || s.failed || all.ended) return;
  if (s.file == nullptr) {
    // A program that leaves through a console call closes them too.
    OSHostAtLeave(&WPADHostEndRecording);
    const std::string path = SpeakerWavPath(base, chan);
    s.file = std::fopen(path.c_str(), "wb");
    if (s.file == nullptr) {
      s.failed = true;
      std::fprintf(stderr, "WPAD: cannot write %s\n", path.c_str());
      return;
    }
    s.bytes = 0;
    WriteHeader(s.file, 0);
  }
  // Room for 32 samples of two bytes, hence the cap on count; SpeakerReceive never passes more.
  uint8_t le[64];
  for (uint32_t i = 0; i < count && i < 32; ++i) {
    le[i * 2] = static_cast<uint8_t>(samples[i]);
    le[i * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
  }
  const uint32_t n = count < 32 ? count : 32;
  std::fwrite(le, 1, n * 2, s.file);
  s.bytes += n * 2;
  // The header always tells the samples so far, so that a recording cut short stays readable.
  WriteHeader(s.file, s.bytes);
  std::fflush(s.file);
}

void CloseFiles() {
  for (Speaker& s : S().ch) {
    if (s.file != nullptr) std::fclose(s.file);
    s.file = nullptr;
    // A path that failed gets a fresh try after the files are closed.
    s.failed = false;
    s.bytes = 0;
  }
}

}  // namespace

std::string SpeakerWavPath(const std::string& base, int32_t chan) {
  if (base.empty() || !Valid(chan)) return "";
  std::string stem = base;
  const size_t slash = stem.find_last_of('/');
  const size_t dot = stem.find_last_of('.');
  // Only a dot after the last slash starts an extension: channel 0 turns "a.b/out" into
  // "a.b/out-remote1.wav".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.erase(dot);
  return stem + "-remote" + std::to_string(chan + 1) + ".wav";
}

void SpeakerReceive(int32_t chan, const uint8_t* data, uint32_t length) {
  if (!Valid(chan) || data == nullptr) return;
  Speaker& s = S().ch[chan];
  // Each byte decodes to two samples, so 32 bytes fill this. A block of 50 bytes goes as 32 and
  // 18; the 18 give 36 samples, recorded as 32 and 4.
  int16_t decoded[64];
  while (length > 0) {
    const uint32_t n = length < 32 ? length : 32;
    wenchost::Decode(&s.decoder, data, n, decoded);
    s.capture.insert(s.capture.end(), decoded, decoded + n * 2);
    for (uint32_t k = 0; k < n * 2; k += 32) Record(chan, s, decoded + k, n * 2 - k < 32 ? n * 2 - k : 32);
    data += n;
    length -= n;
  }
}

void SpeakerRestart(int32_t chan) {
  // Only the decoder is reset; the capture and the open file carry on.
  if (Valid(chan)) S().ch[chan].decoder = WENCInfo{0, 0};
}

bool SpeakerMuted(int32_t chan) { return Valid(chan) && S().ch[chan].muted; }

bool SpeakerBusy(int32_t chan) {
  if (!Valid(chan)) return true;
  Speaker& s = S().ch[chan];
  // A count of 2 answers true, true, then false.
  if (s.busy <= 0) return false;
  --s.busy;
  return true;
}

}  // namespace padhost

void WPADHostEndRecording() {
  const bool level = OSDisableInterrupts();
  // Without this flag the next block would reopen the file with "wb" and wipe the finished
  // recording.
  padhost::S().ended = true;
  padhost::CloseFiles();
  OSRestoreInterrupts(level);
}

namespace pad_testing {

void SetSpeakerWavBase(const std::string& base) {
  // Closed before the base changes, so the next sound opens a file under the new name.
  padhost::CloseFiles();
  padhost::S().ended = false;
  padhost::S().overridden = true;
  padhost::S().base = base;
}

void UseSettingsSpeakerWav() {
  padhost::CloseFiles();
  padhost::S().ended = false;
  padhost::S().overridden = false;
  padhost::S().base.clear();
}

std::vector<int16_t> TakeSpeakerSamples(int32_t chan) {
  std::vector<int16_t> out;
  // The swap empties the capture, so each sample is handed out once.
  if (chan >= 0 && chan < WPAD_MAX_CONTROLLERS) out.swap(padhost::S().ch[chan].capture);
  return out;
}

void SetSpeakerMuted(int32_t chan, bool muted) {
  if (chan >= 0 && chan < WPAD_MAX_CONTROLLERS) padhost::S().ch[chan].muted = muted;
}

void SetSpeakerStreamBusy(int32_t chan, int32_t count) {
  if (chan >= 0 && chan < WPAD_MAX_CONTROLLERS) padhost::S().ch[chan].busy = count;
}

// The base path and the ended flag stay as they were.
void ResetSpeakers() {
  padhost::CloseFiles();
  for (padhost::Speaker& s : padhost::S().ch) {
    s.decoder = WENCInfo{0, 0};
    s.capture.clear();
    s.muted = false;
    s.busy = 0;
  }
}

}  // namespace pad_testing
