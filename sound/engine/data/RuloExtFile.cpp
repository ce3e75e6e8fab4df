// Blocking disc files of the framework copy and the file access of the platform extension.
#include "sound/engine/data/RuloExtFile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/dvd/dvd.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace SndQuor {

// The disc reads whole 32-byte blocks into 32-byte-aligned memory, so a file reads through a bounce
// buffer and copies out the bytes asked for.
class File {
 public:
  DVDFileInfo info{};
  uint64_t position = 0;
  uint8_t* bounce = nullptr;
  // Longer paths are cut to 127 characters here, which affects the messages only; the disc open
  // uses the full path.
  char path[128] = {};  // as opened, for the messages
};

namespace {
// Must stay a multiple of 32: Read rounds its span up to whole blocks after capping it to this
// size, and the rounded length must still fit the buffer.
constexpr uint32_t kBounceSize = 64 * 1024;
constexpr uint32_t kErrorUnsupported = 4;
constexpr uint32_t kErrorDeviceNotFound = 6;
constexpr uint32_t kErrorReadFailed = 9;

// Passing false stores the code for the thread; SND_fn_ulReadFileSnd passes true to fetch it.
void SetThreadError(uint32_t code) { Error::ms_threadErrorCallback(false, code); }
}  // namespace

namespace ErrorText {
const char* GetErrorMsg(uint32_t code) {
  switch (code) {
    case 0: return "No error";
    case kErrorUnsupported: return "Unsupported file mode";
    case kErrorDeviceNotFound: return "Device not found";
    case kErrorReadFailed: return "Read failed";
    default: return "Unknown error";
  }
}
}  // namespace ErrorText

namespace DeviceManager {

// "dvd:/a/b.bin" gives "/a/b.bin", while "/a/b:c" stays whole because a separator comes before the
// colon. The result points into the given string, which must be non-null and outlive it.
const char* DiscPath(const char* path) {
  const char* colon = std::strchr(path, ':');
  if (colon == nullptr) return path;
  for (const char* p = path; p < colon; ++p) {
    if (*p == '/' || *p == '\\') return path;
  }
  return colon + 1;
}

File* Open(const char* path, int32_t mode) {
  if (path == nullptr) {
    SetThreadError(kErrorDeviceNotFound);
    return nullptr;
  }
  // Refuses a mode with any bit outside kFileModeRead.
  if ((mode & ~kFileModeRead) != 0) {
    SetThreadError(kErrorUnsupported);
    return nullptr;
  }
  DVDInit();
  void* memory = RuloExt::Memory::Alloc(sizeof(File), alignof(File));
  if (memory == nullptr) return nullptr;
  File* file = new (memory) File();
  std::snprintf(file->path, sizeof file->path, "%s", path);
  file->bounce = static_cast<uint8_t*>(RuloExt::Memory::Alloc(kBounceSize, 32));
  // The buffer is tested first, so the disc file is not opened without one. Either failure leaves
  // no open file, hence no DVDClose in this cleanup.
  if (file->bounce == nullptr || !DVDOpen(DiscPath(path), &file->info)) {
    RuloExt::Memory::Free(file->bounce, 32);
    file->~File();
    RuloExt::Memory::Free(file, alignof(File));
    SetThreadError(kErrorDeviceNotFound);
    return nullptr;
  }
  return file;
}

void Close(File* file) {
  if (file == nullptr) return;
  // The disc file is closed while its DVDFileInfo still exists, since that lives inside the File.
  // The bounce buffer needs its own free because File has no destructor that releases it.
  DVDClose(&file->info);
  RuloExt::Memory::Free(file->bounce, 32);
  file->~File();
  RuloExt::Memory::Free(file, alignof(File));
}

// mode goes in as the wanted flags and comes out as the supported ones. One read bit is enough to
// ask, and the answer is then the whole kFileModeRead. The path is only looked up, not opened.
bool GetSupportedFileMode(const char* path, int32_t& mode) {
  if (path == nullptr || (mode & kFileModeRead) == 0) {
    mode = 0;
    return false;
  }
  DVDInit();
  if (DVDConvertPathToEntrynum(DiscPath(path)) < 0) {
    mode = 0;
    return false;
  }
  mode = kFileModeRead;
  return true;
}

}  // namespace DeviceManager

namespace FileIO {

// Each pass reads whole blocks around the position and copies out the part wanted. With length
// 100, position 40 and count 100, it reads 96 bytes from offset 32, skips 8 and copies 60; the
// position ends at 100 and the call succeeds with 60.
bool Read(File* file, void* destination, uint32_t count, uint32_t* read) {
  if (read != nullptr) *read = 0;
  if (file == nullptr) return false;
  const uint64_t length = file->info.length;
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint32_t total = 0;
  while (total < count && file->position < length) {
    const uint64_t want = count - total;
    const uint64_t end = file->position + want < length ? file->position + want : length;
    const uint32_t aligned = static_cast<uint32_t>(file->position & ~uint64_t{31});
    uint64_t span = end - aligned;
    // A long read from position 40 copies 65536 - 8 = 65528 bytes in its first pass and reaches
    // 65568, a multiple of 32, so the later passes start aligned and skip nothing.
    if (span > kBounceSize) span = kBounceSize;
    const uint32_t blocks = static_cast<uint32_t>((span + 31) & ~uint64_t{31});
    const int32_t got = DVDReadPrio(&file->info, file->bounce, static_cast<int32_t>(blocks),
                                    static_cast<int32_t>(aligned), 2);
    if (got < 0) {
      SetThreadError(kErrorReadFailed);
      // Passes before the failed one have already been copied and have moved the position, so
      // their bytes are reported.
      if (read != nullptr) *read = total;
      return false;
    }
    const uint32_t skip = static_cast<uint32_t>(file->position - aligned);
    uint64_t usable = span - skip;
    if (usable > end - file->position) usable = end - file->position;
    std::memcpy(out + total, file->bounce + skip, static_cast<size_t>(usable));
    total += static_cast<uint32_t>(usable);
    // Moves only after a successful copy, so a failed pass leaves the position at the first byte
    // not delivered.
    file->position += usable;
  }
  if (read != nullptr) *read = total;
  return true;
}

bool Seek(File* file, uint64_t position) {
  if (file == nullptr) return false;
  // The position is not limited to the length; a Read from beyond the end succeeds with 0 bytes.
  file->position = position == ~uint64_t{0} ? file->info.length : position;
  return true;
}

bool GetPos(File* file, uint64_t& position) {
  if (file == nullptr) return false;
  position = file->position;
  return true;
}

uint64_t GetSize(File* file) { return file != nullptr ? file->info.length : 0; }

}  // namespace FileIO
}  // namespace SndQuor

namespace {
char gDevicePrefix[512] = {};
}

SndFileHandle SND_fn_hOpenFileReadSnd(const char* path) {
  char fixed[kSndPathSize];
  QuorPathFixUp(path, fixed);
  SndQuor::File* file = SndQuor::DeviceManager::Open(fixed, SndQuor::kFileModeRead);
  // Failure is turned from null into the all-bits-set handle, so callers must compare with
  // SndInvalidFile() and not with null.
  return file != nullptr ? file : SndInvalidFile();
}

// A return of 0 alone does not mean failure: at the end of the file it comes with status 0, on an
// error with status -1.
uint32_t SND_fn_ulReadFileSnd(SndFileHandle file, uint32_t count, void* destination, int32_t* status) {
  if (status != nullptr) *status = 0;
  uint32_t read = 0;
  if (file != SndInvalidFile() && SndQuor::FileIO::Read(file, destination, count, &read)) return read;
  if (status != nullptr) *status = -1;
  uint32_t code = 0;
  // Fetches the code that a failed Read stored for this thread, so that the message can name the
  // reason.
  SndQuor::Error::ms_threadErrorCallback(true, code);
  char message[512];
  SndQuor::StrFormat::snprintf(message, sizeof message,
                               "in SND_fn_ulReadFileSnd(): Quor::File::Read() failed on %s: %s",
                               file != SndInvalidFile() ? file->path : "a file that is not open",
                               SndQuor::ErrorText::GetErrorMsg(code));
  RuloExt::Error::SND_fn_vDisplayError(message, nullptr);
  return 0;
}

// Measures by seeking to the end and back, so no other thread may read through the same handle
// meanwhile.
uint32_t SND_fn_ulGetFileSize(SndFileHandle file) {
  if (file == SndInvalidFile()) return 0;
  uint64_t position = 0;
  SndQuor::FileIO::GetPos(file, position);
  SndQuor::FileIO::Seek(file, ~uint64_t{0});
  uint64_t size = 0;
  SndQuor::FileIO::GetPos(file, size);
  SndQuor::FileIO::Seek(file, position);
  return static_cast<uint32_t>(size);
}

void SND_fn_vCloseFileSnd(SndFileHandle file) {
  // Close itself tests only for null, so the all-bits-set handle must be stopped here.
  if (file != SndInvalidFile()) SndQuor::DeviceManager::Close(file);
}

int32_t SND_fn_bTestFileExistSnd(const char* path) {
  char fixed[kSndPathSize];
  // The same fix-up as in SND_fn_hOpenFileReadSnd, so the test looks at the path that an open
  // would use.
  QuorPathFixUp(path, fixed);
  int32_t mode = SndQuor::kFileModeRead;
  return SndQuor::DeviceManager::GetSupportedFileMode(fixed, mode) ? 1 : 0;
}

char SND_fn_cGetDirectorySeparator() { return '/'; }

// Keeps at most 511 characters. A null or empty prefix clears the stored one, after which
// QuorPathFixUp copies paths unchanged.
void SetRuloPluginDevicePrefix(const char* prefix) {
  uint32_t i = 0;
  if (prefix != nullptr) {
    for (; i < 511 && prefix[i] != 0; ++i) gDevicePrefix[i] = prefix[i];
  }
  gDevicePrefix[i] = 0;
}

const char* GetRuloPluginDevicePrefix() { return gDevicePrefix; }

// A path that names a device (a colon anywhere) or the network (two backslashes) is kept as it is;
// otherwise the prefix goes in front of the path as given, and only the "host:" device drops the
// path's leading "/".
void QuorPathFixUp(const char* path, char* out) {
  // A null path counts as empty, so with a prefix set the result is the prefix alone.
  if (path == nullptr) path = "";
  const bool network = path[0] == '\\' && path[1] == '\\';
  const bool device = std::strchr(path, ':') != nullptr;
  if (network || device || gDevicePrefix[0] == 0) {
    SndQuor::StrFormat::snprintf(out, kSndPathSize, "%s", path);
    return;
  }
  // With "host:", "/snd/a.bin" becomes "host:snd/a.bin"; with "dvd:" it becomes "dvd:/snd/a.bin".
  // The comparison is exact, so a longer prefix such as "host:/data" keeps the path's slash.
  const char* rest = std::strcmp(gDevicePrefix, "host:") == 0 && path[0] == '/' ? path + 1 : path;
  SndQuor::StrFormat::snprintf(out, kSndPathSize, "%s%s", gDevicePrefix, rest);
}
