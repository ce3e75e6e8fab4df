// Input traces: the parser of the text format (pad_trace.h) and the backend that replays a trace by the
// library's frame clock.
#include "platform/pad/pad_trace.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/host/bytes.h"

namespace padhost {
namespace {

// Splits a line into at most `max` blank-separated fields; false when it has more.
bool SplitFields(std::string_view line, std::string_view* fields, size_t max, size_t* count) {
  *count = 0;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    // The limit is tested before the store, so `fields` is never written past `max`.
    if (*count == max) return false;
    fields[(*count)++] = line.substr(i, j - i);
    i = j;
  }
  return true;
}

// Takes decimal, or hex after 0x: "0x0800" gives 2048, while "0800" is decimal 800. A bare "0x" is
// too short for the prefix test, so it is read as decimal, stops at the x and is refused. `*out`
// is written on success alone.
bool ParseUnsigned(std::string_view f, uint32_t* out) {
  int base = 10;
  if (f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) {
    f.remove_prefix(2);
    base = 16;
  }
  if (f.empty()) return false;
  uint32_t v = 0;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v, base);
  // from_chars stops at the first character it can't use, so the end pointer must be compared as
  // well: "12a" would otherwise pass as 12. A value beyond 32 bits comes back as an error code.
  if (r.ec != std::errc() || r.ptr != f.data() + f.size()) return false;
  *out = v;
  return true;
}

bool ParseFloat(std::string_view f, float* out) {
  if (f.empty()) return false;
  float v = 0.0f;
  const auto r = std::from_chars(f.data(), f.data() + f.size(), v);
  if (r.ec != std::errc() || r.ptr != f.data() + f.size()) return false;
  // from_chars also accepts "inf" and "nan", which therefore have to be turned away here.
  if (!std::isfinite(v) || std::fabs(v) > kTraceMaxMagnitude) return false;
  *out = v;
  return true;
}

bool Fail(std::string* error, size_t line, const char* what) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

// Works line by line: gather the bytes, check the header once, then turn each remaining line into
// one record. Failures before the header is accepted need no clear(), since no record has been
// stored by then.
bool ParseTrace(const uint8_t* data, size_t size, TraceRecords* records, std::string* error) {
  records->clear();
  if (size > kTraceMaxBytes) return Fail(error, 0, "trace too large");
  host::ByteReader reader(data, size);
  char buffer[kTraceMaxLine + 1];
  size_t lineNo = 0;
  bool header = false;
  uint32_t lastFrame = 0;
  while (!reader.AtEnd()) {
    ++lineNo;
    size_t length = 0;
    bool tooLong = false;
    while (!reader.AtEnd()) {
      const uint8_t c = reader.U8();
      if (c == '\n') break;
      if (c == 0) {
        records->clear();
        return Fail(error, lineNo, "NUL byte");
      }
      if (length == kTraceMaxLine) {
        // The rest of an overlong line is still consumed, without being stored; a NUL further
        // along it is then the error reported.
        tooLong = true;
        continue;
      }
      buffer[length++] = static_cast<char>(c);
    }
    if (tooLong) {
      records->clear();
      return Fail(error, lineNo, "line too long");
    }
    // The '\r' of a CRLF ending has already counted towards the limit, so such a line may hold 254
    // characters before it.
    if (length > 0 && buffer[length - 1] == '\r') --length;
    std::string_view line(buffer, length);
    // A comment holds any words; only records are split into fields.
    const size_t first = line.find_first_not_of(" \t");
    // Until the header has been read a comment is not skipped: it goes on to the header test and
    // fails there, as a blank first line does.
    if (header && first != std::string_view::npos && line[first] == '#') continue;
    // One slot more than the longest record needs: nine fields end as "bad record", ten as "too
    // many fields".
    std::string_view f[9];
    size_t n = 0;
    if (!SplitFields(line, f, 9, &n)) {
      records->clear();
      return Fail(error, lineNo, "too many fields");
    }
    if (!header) {
      uint32_t version = 0;
      if (n != 2 || f[0] != kTraceMagic || !ParseUnsigned(f[1], &version)) {
        return Fail(error, lineNo, "not an input trace");
      }
      if (version != kTraceVersion) return Fail(error, lineNo, "unknown trace version");
      header = true;
      continue;
    }
    if (n == 0 || f[0][0] == '#') continue;
    TraceRecord r;
    uint32_t channel = 0;
    // The count is tested first, so f[0] and f[1] are filled before they are parsed.
    bool ok = n >= 3 && ParseUnsigned(f[0], &r.frame) && ParseUnsigned(f[1], &channel);
    if (!ok || channel >= static_cast<uint32_t>(kChannels)) {
      records->clear();
      return Fail(error, lineNo, "bad frame or channel");
    }
    r.channel = static_cast<int32_t>(channel);
    // The order holds across all channels together, and equal frames pass, so several remotes can
    // change in the same frame. Poll relies on this order when it stops at the first later record.
    if (r.frame < lastFrame) {
      records->clear();
      return Fail(error, lineNo, "frames go back");
    }
    lastFrame = r.frame;
    if (n == 3 && f[2] == "off") {
      r.off = true;
    } else {
      ok = n == 8 && ParseUnsigned(f[2], &r.buttons) && r.buttons <= 0xFFFF && ParseFloat(f[3], &r.acc[0]) &&
           ParseFloat(f[4], &r.acc[1]) && ParseFloat(f[5], &r.acc[2]);
      // The pointer is absent when both fields are "-". A single "-" reaches ParseFloat, which
      // refuses it.
      if (ok && f[6] == "-" && f[7] == "-") {
        r.pointerValid = false;
      } else if (ok) {
        ok = ParseFloat(f[6], &r.pos[0]) && ParseFloat(f[7], &r.pos[1]);
        r.pointerValid = true;
      }
      if (!ok) {
        records->clear();
        return Fail(error, lineNo, "bad record");
      }
    }
    records->push_back(r);
  }
  // An empty input ends here too, with line number 0.
  if (!header) return Fail(error, lineNo, "not an input trace");
  return true;
}

namespace {

// The pointer's distance to the sensor bar while it sees it: traces do not record it.
constexpr float kTraceDistance = 2.0f;

// Replays the records with a cursor: `next_` is the first record not yet applied, and `state_`
// holds what each channel shows after those before it.
class TraceBackend : public Backend {
 public:
  explicit TraceBackend(TraceRecords records) : records_(std::move(records)) {}
  const char* Name() const override { return "trace"; }
  bool Paced() const override { return true; }
  void Poll(uint64_t frame, RemoteState out[kChannels]) override {
    // Frames only go forward between two starts of the library; a smaller frame replays from the top.
    if (frame < frame_) Rewind();
    frame_ = frame;
    // Applies everything due since the last call, so skipped frames lose no state. With records of
    // one channel at frames 0, 30 and 90, Poll(45) applies the first two and reports the second;
    // it stays in force until a poll reaches frame 90.
    while (next_ < records_.size() && records_[next_].frame <= frame) {
      const TraceRecord& r = records_[next_++];
      RemoteState& s = state_[r.channel];
      if (r.off) {
        // Only the connection is dropped; buttons, acceleration and pointer keep their last values
        // until the channel's next button record overwrites them.
        s.connected = false;
        continue;
      }
      s.connected = true;
      s.type = 0;
      s.buttons = r.buttons;
      for (int i = 0; i < 3; ++i) s.acc[i] = r.acc[i];
      s.pointerValid = r.pointerValid;
      s.pos[0] = r.pos[0];
      s.pos[1] = r.pos[1];
      s.dist = r.pointerValid ? kTraceDistance : 0.0f;
    }
    for (int i = 0; i < kChannels; ++i) out[i] = state_[i];
  }

 private:
  // The states are reset along with the cursor, otherwise a channel would show late values before
  // its first record comes round again.
  void Rewind() {
    next_ = 0;
    for (auto& s : state_) s = RemoteState();
  }
  TraceRecords records_;
  size_t next_ = 0;
  uint64_t frame_ = 0;
  RemoteState state_[kChannels];
};

}  // namespace

namespace {

// Reads and parses one trace file.
bool LoadTrace(const std::string& path, TraceRecords* records, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (error != nullptr) *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t, HostAllocator<uint8_t>> bytes;
  uint8_t chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    // Checked before the bytes are added, so the buffer never grows past the limit, even for an
    // endless source.
    if (bytes.size() + got > kTraceMaxBytes) {
      std::fclose(file);
      if (error != nullptr) *error = "trace too large";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returns 0 both at the end and on an error; the stream has to be asked before it is
  // closed.
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    if (error != nullptr) *error = "read error";
    return false;
  }
  return ParseTrace(bytes.data(), bytes.size(), records, error);
}

}  // namespace

// All traces are checked before any record is merged, so a refused list leaves `*merged` empty.
bool MergePlayerTraces(const TraceRecords* traces, size_t count, TraceRecords* merged, std::string* error) {
  merged->clear();
  if (count > static_cast<size_t>(kChannels)) {
    if (error != nullptr) *error = "more traces than remotes";
    return false;
  }
  for (size_t k = 0; k < count; ++k)
    for (const TraceRecord& r : traces[k])
      if (r.channel != 0) {
        if (error != nullptr)
          *error = "trace " + std::to_string(k + 1) + " of the list records a remote but the first";
        merged->clear();
        return false;
      }
  // By frame, and within a frame by player, so that each player's records keep their order.
  size_t next[kChannels] = {};
  for (;;) {
    // `pick == count` means that no trace has been chosen yet; if it still holds after the scan,
    // every trace is used up. The strict comparison gives ties to the lower player: frames {0, 30}
    // and {0, 10} come out as 0 (player 0), 0 (player 1), 10 (player 1), 30 (player 0).
    size_t pick = count;
    for (size_t k = 0; k < count; ++k)
      if (next[k] < traces[k].size() &&
          (pick == count || traces[k][next[k]].frame < traces[pick][next[pick]].frame))
        pick = k;
    if (pick == count) break;
    TraceRecord r = traces[pick][next[pick]++];
    r.channel = static_cast<int32_t>(pick);
    merged->push_back(r);
  }
  return true;
}

std::unique_ptr<Backend> CreateTraceBackend(const std::string& path, std::string* error) {
  // One trace, or a list of one-remote traces separated by commas, one per player.
  if (path.find(kTraceListSeparator) == std::string::npos) {
    // A single trace bypasses the merge, which would refuse its records for channels 1 to 3.
    TraceRecords records;
    if (!LoadTrace(path, &records, error)) return nullptr;
    return std::unique_ptr<Backend>(new TraceBackend(std::move(records)));
  }
  TraceRecords traces[kChannels];
  size_t count = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(kTraceListSeparator, start);
    const std::string one = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Tested before loading, because `traces[count]` would lie past the array for a fifth entry.
    if (count == static_cast<size_t>(kChannels)) {
      if (error != nullptr) *error = "more traces than remotes";
      return nullptr;
    }
    std::string why;
    if (!LoadTrace(one, &traces[count], &why)) {
      if (error != nullptr) *error = "trace " + std::to_string(count + 1) + " (" + one + "): " + why;
      return nullptr;
    }
    ++count;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  TraceRecords merged;
  if (!MergePlayerTraces(traces, count, &merged, error)) return nullptr;
  return std::unique_ptr<Backend>(new TraceBackend(std::move(merged)));
}

}  // namespace padhost
