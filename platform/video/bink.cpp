// The video handle over a decoder back end, with frame timing on the host clock.
#include "platform/video/bink.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/ax/ax.h"
#include "platform/dvd/dvd.h"
#include "platform/host/bytes.h"
#include "platform/os/os_interrupt.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_time.h"
#include "platform/video/video_backend.h"
#include "platform/video/video_testing.h"

namespace {

void* DefaultAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void DefaultFree(void* p) { std::free(p); }

std::atomic<RADMEMALLOC> g_Alloc{DefaultAlloc};
std::atomic<RADMEMFREE> g_Free{DefaultFree};
std::atomic<const char*> g_Error{""};
std::atomic<BINKSNDSYSOPEN> g_SoundOpen{nullptr};
std::atomic<uintptr_t> g_SoundParam{0};
std::atomic<uint64_t (*)()> g_Clock{nullptr};
// The sound memory of the AX output, given to BinkOpenAX.
std::atomic<const BINKAXMEMORY*> g_AxMemory{nullptr};

uint64_t Now() {
  if (uint64_t(*clock)() = g_Clock.load()) return clock();
  // A replayed run plays its movies on the console's virtual clock, like everything else.
  if (OSHostVirtualTime()) return uint64_t(OSTicksToMicroseconds(OSGetTime()));
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

template <typename T, typename... A>
T* Make(A&&... args) {
  void* p = radmalloc(sizeof(T));
  return p ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}
template <typename T>
void Destroy(T* p) {
  if (p) {
    p->~T();
    radfree(p);
  }
}

// Reads a disc file through the drive's rules (32-byte aligned buffers and lengths) with a bounce
// buffer of its own.
class DiscSource final : public videohost::Source {
 public:
  enum : uint32_t { kChunk = 64 * 1024 };
  ~DiscSource() override {
    if (open_) DVDClose(&info_);
    radfree(block_);
  }
  bool Open(const char* path) {
    block_ = static_cast<uint8_t*>(radmalloc(kChunk + 32));
    if (!block_) return false;
    buffer_ = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block_) + 31) & ~uintptr_t(31));
    open_ = DVDOpen(path, &info_);
    return open_;
  }
  uint64_t Size() const override { return info_.length; }
  bool ReadAt(uint64_t offset, void* dst, uint32_t size) override {
    if (offset > info_.length || size > info_.length - offset) return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (size > 0) {
      const uint32_t base = uint32_t(offset) & ~31u;
      if (!cached_ || base < cacheStart_ || offset + 1 > uint64_t(cacheStart_) + cacheLength_) {
        uint32_t length = info_.length - base;
        if (length > kChunk) length = kChunk;
        const int32_t asked = int32_t((length + 31) & ~31u);
        if (DVDReadPrio(&info_, buffer_, asked, int32_t(base), 2) < int32_t(length)) return false;
        cacheStart_ = base;
        cacheLength_ = length;
        cached_ = true;
      }
      const uint32_t within = uint32_t(offset - cacheStart_);
      uint32_t n = cacheLength_ - within;
      if (n > size) n = size;
      std::memcpy(out, buffer_ + within, n);
      out += n;
      offset += n;
      size -= n;
    }
    return true;
  }

 private:
  DVDFileInfo info_{};
  bool open_ = false;
  uint8_t* block_ = nullptr;
  uint8_t* buffer_ = nullptr;
  bool cached_ = false;
  uint32_t cacheStart_ = 0, cacheLength_ = 0;
};

class ContainerDecoder final : public videohost::Decoder {
 public:
  explicit ContainerDecoder(videohost::Source* source) : source_(source) {}
  ~ContainerDecoder() override {
    radfree(offsets_);
    radfree(audioBytes_);
    radfree(row_);
    radfree(audio_);
  }
  bool Open(const char** error) {
    if (!videohost::ReadContainerHeader(*source_, &info_, error)) return false;
    offsets_ = static_cast<uint64_t*>(radmalloc(info_.frames * uint32_t(sizeof(uint64_t))));
    audioBytes_ = static_cast<uint32_t*>(radmalloc(info_.frames * uint32_t(sizeof(uint32_t))));
    row_ = static_cast<uint8_t*>(radmalloc(info_.width));
    if (!offsets_ || !audioBytes_ || !row_) {
      *error = "out of memory";
      return false;
    }
    if (!videohost::IndexContainer(*source_, info_, offsets_, audioBytes_, error)) return false;
    uint32_t most = 0;
    for (uint32_t i = 0; i < info_.frames; ++i) most = audioBytes_[i] > most ? audioBytes_[i] : most;
    if (most) {
      audio_ = static_cast<int16_t*>(radmalloc(most));
      if (!audio_) {
        *error = "out of memory";
        return false;
      }
    }
    return true;
  }
  const videohost::ContainerInfo& Info() const override { return info_; }
  bool DecodeFrame(uint32_t index, videohost::PlaneTarget y, videohost::PlaneTarget cr,
                   videohost::PlaneTarget cb) override {
    if (index >= info_.frames) return false;
    uint64_t at = offsets_[index] + 4;
    const uint32_t cw = info_.chromaWidth, ch = info_.chromaHeight;
    if (!Plane(&at, info_.width, info_.height, y) || !Plane(&at, cw, ch, cb) || !Plane(&at, cw, ch, cr))
      return false;
    audioSamples_ = 0;
    if (audioBytes_[index]) {
      uint8_t* bytes = reinterpret_cast<uint8_t*>(audio_);
      if (!source_->ReadAt(at, bytes, audioBytes_[index])) return false;
      // Little-endian in the file; each sample is read before it is written over in host order.
      host::ByteReader samples(bytes, audioBytes_[index]);
      for (uint32_t i = 0; i + 1 < audioBytes_[index]; i += 2) {
        const int16_t s = samples.S16();
        std::memcpy(bytes + i, &s, 2);
      }
      audioSamples_ = audioBytes_[index] / (2 * info_.channels);
    }
    return true;
  }
  const int16_t* Audio(uint32_t* samples) const override {
    *samples = audioSamples_;
    return audioSamples_ ? audio_ : nullptr;
  }

 private:
  bool Plane(uint64_t* at, uint32_t width, uint32_t height, videohost::PlaneTarget target) {
    for (uint32_t row = 0; row < height; ++row) {
      uint8_t* out = target.buffer ? target.buffer + size_t(row) * target.pitch : row_;
      if (!source_->ReadAt(*at, out, width)) return false;
      *at += width;
    }
    return true;
  }

  videohost::Source* source_;
  videohost::ContainerInfo info_;
  uint64_t* offsets_ = nullptr;
  uint32_t* audioBytes_ = nullptr;
  uint8_t* row_ = nullptr;
  int16_t* audio_ = nullptr;
  uint32_t audioSamples_ = 0;
};

// A file's sound on AX: one voice a channel looping over a ring of 16-bit samples in the low banks. Each
// decoded frame's samples are written after the last ones; the voices start a frame and a little more
// behind the writer, so the next frame arrives before they need it, and what lies between the writer and
// the voices (already played) is cleared, so a late frame or the end of the file plays silence.
struct AudioOut {
  const BINKAXMEMORY* memory = nullptr;
  uint32_t channels = 0;
  uint32_t ringSamples = 0;
  uint32_t leadSamples = 0;
  int16_t* ring[2] = {};
  AXVPB* voices[2] = {};
  uint32_t writeAt = 0;  // the next sample of the ring to write
  bool started = false;
  bool paused = false;
  uint32_t lastFrame = 0;  // the last frame whose samples went to the ring (0: none)
  int32_t volume = 32768;
};

struct Player {
  DiscSource* source = nullptr;
  videohost::Decoder* decoder = nullptr;
  BINKFRAMEBUFFERS buffers{};
  bool registered = false;
  uint64_t start = 0;  // when frame `base` was due
  uint32_t base = 1;
  uint64_t pausedAt = 0;
  AudioOut audio;
};

Player* PlayerOf(HBINK bink) { return static_cast<Player*>(bink->Internal); }

// When a frame is due: frames follow the rational rate exactly, never a rounded one.
uint64_t DueAt(HBINK bink, uint32_t frame) {
  const Player* p = PlayerOf(bink);
  const uint64_t frames = frame > p->base ? frame - p->base : 0;
  return p->start + frames * bink->FrameRateDiv * 1000000ull / bink->FrameRate;
}

uint64_t FrameTime(HBINK bink) { return uint64_t(bink->FrameRateDiv) * 1000000ull / bink->FrameRate; }

bool PlaneFits(const BINKFRAMEPLANE& plane, uint32_t width) {
  return !plane.Allocate || (plane.Buffer && plane.BufferPitch >= width);
}

// The voice's sample address of a ring position (PCM16 addresses count samples).
uint32_t SampleAddress(const int16_t* ring, uint32_t at) {
  return uint32_t(reinterpret_cast<uintptr_t>(ring) / 2u) + at;
}

// Runs at interrupt level when AX takes a voice away: the channel goes silent.
void AudioVoiceTaken(void* vpb) {
  auto* voice = static_cast<AXVPB*>(vpb);
  auto* audio = reinterpret_cast<AudioOut*>(voice->userContext);
  for (AXVPB*& v : audio->voices)
    if (v == voice) v = nullptr;
}

uint16_t MixVolume(int32_t volume) {
  const int64_t v = int64_t(volume) * 0x7FFF / 32768;
  return uint16_t(v > 0x7FFF ? 0x7FFF : v < 0 ? 0 : v);
}

void AudioApplyVolume(AudioOut* audio) {
  const uint16_t v = MixVolume(audio->volume);
  for (uint32_t c = 0; c < audio->channels; ++c) {
    if (!audio->voices[c]) continue;
    AXPBMIX mix{};
    // A mono file is heard on both sides; a stereo one keeps its sides apart.
    if (audio->channels == 1 || c == 0) mix.vL = v;
    if (audio->channels == 1 || c == 1) mix.vR = v;
    AXSetVoiceMix(audio->voices[c], &mix);
  }
}

void AudioRelease(AudioOut* audio) {
  for (AXVPB*& v : audio->voices) {
    if (!v) continue;
    AXSetVoiceState(v, AX_PB_STATE_STOP);
    AXFreeVoice(v);
    v = nullptr;
  }
  for (int16_t*& r : audio->ring) {
    if (r && audio->memory) audio->memory->release(r);
    r = nullptr;
  }
  audio->started = false;
  audio->writeAt = 0;
  audio->lastFrame = 0;
}

// The ring and the voices, at the first frame with samples; false when the sound cannot be played (AX
// not running, no voice or no memory): the video then plays silent.
bool AudioPrepare(AudioOut* audio, HBINK bink, uint32_t sampleRate, uint32_t channels,
                  uint32_t frameSamples) {
  if (audio->ring[0]) return true;
  if (!audio->memory || !AXIsInit() || channels < 1 || channels > 2 || sampleRate == 0) return false;
  // A frame and 32 ms of lead; the ring holds half a second or four times the lead and the largest frame.
  const uint64_t perFrame = uint64_t(sampleRate) * bink->FrameRateDiv / bink->FrameRate;
  audio->leadSamples = uint32_t(perFrame + sampleRate * 32ull / 1000ull);
  uint64_t ring = sampleRate / 2u;
  if (ring < 4ull * (audio->leadSamples + frameSamples)) ring = 4ull * (audio->leadSamples + frameSamples);
  if (ring > (1u << 22)) return false;
  audio->ringSamples = uint32_t(ring);
  audio->channels = channels;
  for (uint32_t c = 0; c < channels; ++c) {
    void* block = audio->memory->allocate(audio->ringSamples * 2u);
    // The voices reach the ring by a 32-bit address.
    if (!block || reinterpret_cast<uintptr_t>(block) > 0x7FFFFFFFu) {
      if (block) audio->memory->release(block);
      AudioRelease(audio);
      return false;
    }
    audio->ring[c] = static_cast<int16_t*>(block);
    std::memset(block, 0, audio->ringSamples * 2u);
  }
  for (uint32_t c = 0; c < channels; ++c) {
    AXVPB* v = AXAcquireVoice(AX_PRIORITY_NODROP - 1, AudioVoiceTaken, reinterpret_cast<uintptr_t>(audio));
    if (!v) {
      AudioRelease(audio);
      return false;
    }
    audio->voices[c] = v;
    AXPBADDR addr{};
    addr.loopFlag = 1;
    addr.format = AX_PB_FORMAT_PCM16;
    addr.loopAddress = SampleAddress(audio->ring[c], 0);
    addr.endAddress = SampleAddress(audio->ring[c], audio->ringSamples - 1);
    addr.currentAddress = addr.loopAddress;
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
    AXSetVoiceSrcRatio(v, float(sampleRate) / float(AX_SAMPLE_RATE));
    const AXPBVE ve{0x7FFF, 0};
    AXSetVoiceVe(v, &ve);
  }
  AudioApplyVolume(audio);
  audio->writeAt = audio->leadSamples;
  return true;
}

// Where the voices read (the first channel's voice; before they start, the ring's start).
uint32_t AudioReadAt(const AudioOut* audio) {
  if (!audio->started || !audio->voices[0]) return 0;
  const uint32_t at = AXGetVoiceCurrentAddr(audio->voices[0]) - SampleAddress(audio->ring[0], 0);
  return at < audio->ringSamples ? at : 0;
}

void AudioSetRunning(AudioOut* audio, bool run) {
  for (AXVPB* v : audio->voices)
    if (v) AXSetVoiceState(v, run ? AX_PB_STATE_RUN : AX_PB_STATE_STOP);
}

// The samples of the frame just decoded go after the last ones.
void AudioFeed(HBINK bink, Player* player) {
  AudioOut* audio = &player->audio;
  if (!bink->HasAudio || bink->LastFrameNum == audio->lastFrame) return;
  uint32_t samples = 0;
  const int16_t* pcm = player->decoder->Audio(&samples);
  const videohost::ContainerInfo& info = player->decoder->Info();
  if (!pcm || samples == 0) return;
  if (!AudioPrepare(audio, bink, info.sampleRate, info.channels, samples)) return;
  audio->lastFrame = bink->LastFrameNum;
  const uint32_t ring = audio->ringSamples;
  // Samples beyond what the ring holds ahead of the voices are dropped.
  if (samples > ring - audio->leadSamples) samples = ring - audio->leadSamples;
  const bool level = OSDisableInterrupts();
  for (uint32_t c = 0; c < audio->channels; ++c) {
    int16_t* out = audio->ring[c];
    uint32_t at = audio->writeAt;
    for (uint32_t i = 0; i < samples; ++i) {
      out[at] = pcm[size_t(i) * audio->channels + c];
      if (++at == ring) at = 0;
    }
  }
  audio->writeAt = (audio->writeAt + samples) % ring;
  // Clear from the writer up to the voices: that part is played already.
  const uint32_t readAt = AudioReadAt(audio);
  for (uint32_t c = 0; c < audio->channels; ++c) {
    int16_t* out = audio->ring[c];
    for (uint32_t at = audio->writeAt; at != readAt; at = at + 1 == ring ? 0 : at + 1) out[at] = 0;
  }
  OSRestoreInterrupts(level);
  if (!audio->started) {
    audio->started = true;
    if (!bink->Paused) AudioSetRunning(audio, true);
  }
}

// A jump in the file starts the sound again from silence at the new frame.
void AudioRestart(Player* player) {
  AudioOut* audio = &player->audio;
  if (!audio->ring[0]) return;
  AudioSetRunning(audio, false);
  const bool level = OSDisableInterrupts();
  for (uint32_t c = 0; c < audio->channels; ++c) {
    std::memset(audio->ring[c], 0, audio->ringSamples * 2u);
    if (audio->voices[c]) AXSetVoiceCurrentAddr(audio->voices[c], SampleAddress(audio->ring[c], 0));
  }
  OSRestoreInterrupts(level);
  audio->writeAt = audio->leadSamples;
  audio->started = false;
  audio->lastFrame = 0;
}

}  // namespace

namespace videohost {
Decoder* OpenContainer(Source* source, const char** error) {
  ContainerDecoder* decoder = Make<ContainerDecoder>(source);
  if (!decoder) {
    *error = "out of memory";
    return nullptr;
  }
  if (!decoder->Open(error)) {
    Destroy(decoder);
    return nullptr;
  }
  return decoder;
}
void CloseDecoder(Decoder* decoder) { Destroy(decoder); }
}  // namespace videohost

void video_testing::SetClock(uint64_t (*nowMicroseconds)()) { g_Clock = nowMicroseconds; }

void RADSetMemory(RADMEMALLOC allocate, RADMEMFREE release) {
  g_Alloc = allocate ? allocate : DefaultAlloc;
  g_Free = release ? release : DefaultFree;
}
void* radmalloc(uint32_t bytes) { return g_Alloc.load()(bytes); }
void radfree(void* p) {
  if (p) g_Free.load()(p);
}

int32_t BinkOpenAX(uintptr_t param) {
  const auto* memory = reinterpret_cast<const BINKAXMEMORY*>(param);
  if (!memory || !memory->allocate || !memory->release) return 0;
  g_AxMemory = memory;
  return 1;
}

int32_t BinkSetSoundSystem(BINKSNDSYSOPEN open, uintptr_t param) {
  g_SoundOpen = open;
  g_SoundParam = param;
  return open ? open(param) : 0;
}

const char* BinkGetError() { return g_Error.load(); }

HBINK BinkOpen(const char* name, uint32_t flags) {
  if (!name || !*name) {
    g_Error = "no file name";
    return nullptr;
  }
  DiscSource* source = Make<DiscSource>();
  if (!source) {
    g_Error = "out of memory";
    return nullptr;
  }
  if (!source->Open(name)) {
    Destroy(source);
    g_Error = "file not found";
    return nullptr;
  }
  const char* error = "";
  videohost::Decoder* decoder = videohost::OpenContainer(source, &error);
  if (!decoder) {
    Destroy(source);
    g_Error = error;
    return nullptr;
  }
  BINK* bink = Make<BINK>();
  Player* player = Make<Player>();
  if (!bink || !player) {
    Destroy(bink);
    Destroy(player);
    Destroy(decoder);
    Destroy(source);
    g_Error = "out of memory";
    return nullptr;
  }
  const videohost::ContainerInfo& info = decoder->Info();
  *bink = BINK{};
  bink->Width = info.width;
  bink->Height = info.height;
  bink->Frames = info.frames;
  bink->FrameNum = 1;
  bink->LastFrameNum = ~0u;
  bink->FrameRate = info.rateNumerator;
  bink->FrameRateDiv = info.rateDenominator;
  bink->OpenFlags = flags;
  BINKSNDSYSOPEN sound = g_SoundOpen.load();
  bink->HasAudio = info.sampleRate != 0 && sound && sound(g_SoundParam.load()) ? 1 : 0;
  bink->Volume = 32768;
  bink->Internal = player;
  player->source = source;
  player->decoder = decoder;
  player->start = Now();
  player->audio.memory = bink->HasAudio ? g_AxMemory.load() : nullptr;
  return bink;
}

void BinkClose(HBINK bink) {
  if (!bink) return;
  Player* player = PlayerOf(bink);
  AudioRelease(&player->audio);
  Destroy(player->decoder);
  Destroy(player->source);
  Destroy(player);
  Destroy(bink);
}

void BinkGetFrameBuffersInfo(HBINK bink, BINKFRAMEBUFFERS* info) {
  if (!bink || !info) return;
  const videohost::ContainerInfo& c = PlayerOf(bink)->decoder->Info();
  *info = BINKFRAMEBUFFERS{};
  info->TotalFrames = BINKMAXFRAMEBUFFERS;
  info->YABufferWidth = c.width;
  info->YABufferHeight = c.height;
  info->cRcBBufferWidth = c.chromaWidth;
  info->cRcBBufferHeight = c.chromaHeight;
  for (BINKFRAMEPLANESET& set : info->Frames) {
    set.YPlane.Allocate = 1;
    set.cRPlane.Allocate = 1;
    set.cBPlane.Allocate = 1;
  }
}

void BinkRegisterFrameBuffers(HBINK bink, BINKFRAMEBUFFERS* buffers) {
  if (!bink || !buffers) return;
  Player* player = PlayerOf(bink);
  const videohost::ContainerInfo& c = player->decoder->Info();
  // Buffers too small for the file are refused: decoding into them would write past their rows.
  const int32_t total = buffers->TotalFrames;
  bool fits = total >= 1 && total <= BINKMAXFRAMEBUFFERS;
  for (int32_t i = 0; fits && i < total; ++i) {
    const BINKFRAMEPLANESET& set = buffers->Frames[i];
    fits = PlaneFits(set.YPlane, c.width) && PlaneFits(set.cRPlane, c.chromaWidth) &&
           PlaneFits(set.cBPlane, c.chromaWidth);
  }
  if (!fits) {
    g_Error = "frame buffers do not fit the video";
    player->registered = false;
    bink->FrameBuffers = nullptr;
    return;
  }
  player->buffers = *buffers;
  player->registered = true;
  bink->FrameBuffers = buffers;
}

int32_t BinkDoFrame(HBINK bink) {
  if (!bink) return 1;
  Player* player = PlayerOf(bink);
  if (!player->registered) return 1;
  BINKFRAMEBUFFERS* out = bink->FrameBuffers;
  const uint32_t next = (out->FrameNum + 1) % uint32_t(player->buffers.TotalFrames);
  const BINKFRAMEPLANESET& set = player->buffers.Frames[next];
  auto target = [](const BINKFRAMEPLANE& plane) {
    return videohost::PlaneTarget{plane.Allocate ? static_cast<uint8_t*>(plane.Buffer) : nullptr,
                                  plane.BufferPitch};
  };
  if (!player->decoder->DecodeFrame(bink->FrameNum - 1, target(set.YPlane), target(set.cRPlane),
                                    target(set.cBPlane))) {
    bink->ReadError = 1;
    return 1;
  }
  out->FrameNum = next;
  bink->LastFrameNum = bink->FrameNum;
  AudioFeed(bink, player);
  return 0;
}

void BinkNextFrame(HBINK bink) {
  if (bink && bink->FrameNum < bink->Frames) ++bink->FrameNum;
}

int32_t BinkWait(HBINK bink) {
  if (!bink) return 0;
  if (bink->Paused) return 1;
  return Now() < DueAt(bink, bink->FrameNum) ? 1 : 0;
}

int32_t BinkShouldSkip(HBINK bink) {
  if (!bink || bink->Paused || (bink->OpenFlags & BINKNOSKIP) || bink->FrameNum >= bink->Frames) return 0;
  const uint64_t now = Now(), due = DueAt(bink, bink->FrameNum);
  return now > due && now - due > FrameTime(bink) ? 1 : 0;
}

void BinkGoto(HBINK bink, uint32_t frame, int32_t) {
  if (!bink) return;
  if (frame < 1) frame = 1;
  if (frame > bink->Frames) frame = bink->Frames;
  Player* player = PlayerOf(bink);
  bink->FrameNum = frame;
  player->base = frame;
  player->start = Now();
  player->pausedAt = player->start;
  AudioRestart(player);
}

int32_t BinkPause(HBINK bink, int32_t pause) {
  if (!bink) return 0;
  Player* player = PlayerOf(bink);
  const uint64_t now = Now();
  if (pause && !bink->Paused) {
    player->pausedAt = now;
  } else if (!pause && bink->Paused) {
    player->start += now - player->pausedAt;  // the time spent paused does not count
  }
  bink->Paused = pause ? 1 : 0;
  if (player->audio.started) AudioSetRunning(&player->audio, !bink->Paused);
  return int32_t(bink->Paused);
}

void BinkSetVolume(HBINK bink, uint32_t, int32_t volume) {
  if (!bink) return;
  bink->Volume = volume < 0 ? 0 : volume > 65536 ? 65536 : volume;
  PlayerOf(bink)->audio.volume = bink->Volume;
  AudioApplyVolume(&PlayerOf(bink)->audio);
}

const int16_t* BinkGetFrameAudio(HBINK bink, uint32_t* sampleCount, uint32_t* channels,
                                 uint32_t* sampleRate) {
  uint32_t samples = 0;
  const int16_t* audio = bink ? PlayerOf(bink)->decoder->Audio(&samples) : nullptr;
  const videohost::ContainerInfo* info = bink ? &PlayerOf(bink)->decoder->Info() : nullptr;
  if (sampleCount) *sampleCount = samples;
  if (channels) *channels = info ? info->channels : 0;
  if (sampleRate) *sampleRate = info ? info->sampleRate : 0;
  return audio;
}
