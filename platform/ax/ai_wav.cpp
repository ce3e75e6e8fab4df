// The WAV recording of the whole mix: 16-bit little-endian stereo at 32 kHz. The header's sizes are
// brought up to date every second of sound and when the writer closes, so a program that ends without
// AXQuit still leaves a readable file.
#include <cstdio>

#include "platform/ax/ai_backend.h"
#include "platform/ax/ax.h"

namespace aihost {
namespace {

// Each field is put down byte by byte, so the header is little-endian on any host. dataBytes is
// the sample bytes so far: with 384 of them the field at 4 holds 420 and the field at 40 holds
// 384.
void PutHeader(std::FILE* f, uint32_t dataBytes) {
  uint8_t h[44];
  auto put32 = [&h](uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&h](uint32_t at, uint16_t v) {
    h[at] = static_cast<uint8_t>(v);
    h[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  const char* tags[4] = {"RIFF", "WAVE", "fmt ", "data"};
  const uint32_t at[4] = {0, 8, 12, 36};
  for (uint32_t t = 0; t < 4; ++t)
    for (uint32_t i = 0; i < 4; ++i) h[at[t] + i] = static_cast<uint8_t>(tags[t][i]);
  put32(4, 36 + dataBytes);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, AX_SAMPLE_RATE);
  put32(28, AX_SAMPLE_RATE * 4);
  put16(32, 4);
  put16(34, 16);
  put32(40, dataBytes);
  const long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof(h), f);
  // On the first call the file is empty and end is 0: the position is already just past the
  // header, where the samples begin. Later calls must go back to the end, or the next samples
  // would overwrite the first ones.
  if (end > 0) std::fseek(f, end, SEEK_SET);
  std::fflush(f);
}

}  // namespace

std::unique_ptr<WavWriter> WavWriter::Open(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot write " + path;
    return nullptr;
  }
  std::unique_ptr<WavWriter> w(new WavWriter());
  w->file_ = f;
  PutHeader(f, 0);
  return w;
}

WavWriter::~WavWriter() {
  if (file_ == nullptr) return;
  std::FILE* f = static_cast<std::FILE*>(file_);
  PutHeader(f, bytes_);
  std::fclose(f);
}

void WavWriter::Write(const int16_t* stereo, uint32_t frames) {
  std::FILE* f = static_cast<std::FILE*>(file_);
  uint8_t buf[AX_IN_SAMPLES_PER_FRAME * 4];
  uint32_t done = 0;
  while (done < frames) {
    const uint32_t n = frames - done < AX_IN_SAMPLES_PER_FRAME ? frames - done : AX_IN_SAMPLES_PER_FRAME;
    for (uint32_t i = 0; i < n * 2; ++i) {
      const uint16_t v = static_cast<uint16_t>(stereo[done * 2 + i]);
      buf[i * 2] = static_cast<uint8_t>(v);
      buf[i * 2 + 1] = static_cast<uint8_t>(v >> 8);
    }
    std::fwrite(buf, 1, n * 4, f);
    done += n;
  }
  // The header is rewritten only when the count passes a whole second, 128,000 bytes: at 384 bytes
  // a frame, first at the 334th frame, which goes from 127,872 to 128,256.
  const uint32_t before = bytes_ / (AX_SAMPLE_RATE * 4);
  bytes_ += frames * 4;
  if (bytes_ / (AX_SAMPLE_RATE * 4) != before) PutHeader(f, bytes_);
}

}  // namespace aihost
