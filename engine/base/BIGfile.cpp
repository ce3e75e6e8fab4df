// The archive's file layer on the host: disc files in the disc directory, or files mounted in memory.
#include "engine/base/BIGfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "engine/base/BIGfile_testing.h"
#include "framework/asynchdevicemanager.h"
#include "framework/asynchfile.h"
#include "framework/asynchstream.h"
#include "framework/devicemanager.h"
#include "framework/file.h"
#include "framework/memhook.h"
#include "platform/host/settings.h"

namespace {

// Serves archive bytes from one of three sources, chosen when a path is opened: bytes mounted in
// memory, then the framework's devices while they run, then a host file in the disc directory. A
// path is first cut down to its part after the drive name, and the lower-case form of that part is
// the key into the mount table. The file class keeps its own size and position, so the three
// sources read alike. The stream class runs on an asynchronous stream or on that file class, and
// left_ counts the bytes its window still owes. A stream needs SetFile, then InitStream, before it
// yields anything.
struct Mounted {
  const uint8_t* data;
  size_t size;
};

std::string Lower(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char matters: tolower is undefined for a negative char, which a byte
  // above 127 can be.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The framework's devices serve the archive while the framework runs.
bool FrameworkDevices() { return Quor::MemSystemIsUp() && Quor::DeviceManager::pRef != nullptr; }

// Built on first use, so a mount made during static initialisation already finds a table.
std::map<std::string, Mounted>& MountTable() {
  static std::map<std::string, Mounted> table;
  return table;
}

// The disc part of an archive path: after a known drive name, separators made '/', no leading '/'.
bool DiscPart(const char* path, std::string* out) {
  if (path == nullptr) return false;
  // "game:\Data\a.bf" loses "game:", becomes "/Data/a.bf" and ends as "Data/a.bf". A path without
  // a colon is taken as a disc path already, while an unknown drive such as "c:" fails.
  std::string_view p(path);
  size_t colon = p.find(':');
  if (colon != std::string_view::npos) {
    std::string drive = Lower(p.substr(0, colon));
    if (drive != "game" && drive != "disk" && drive != "dvd" && drive != "gcdvd" && drive != "host")
      return false;
    p.remove_prefix(colon + 1);
  }
  std::string s(p);
  std::replace(s.begin(), s.end(), '\\', '/');
  size_t first = s.find_first_not_of('/');
  *out = first == std::string::npos ? std::string() : s.substr(first);
  // A bare drive name or nothing but separators leaves an empty part, which counts as failure;
  // FindIgnoringCase would otherwise return the root itself.
  return !out->empty();
}

// Finds the path's components in the directory, exactly or else ignoring letter case.
std::string FindIgnoringCase(const std::filesystem::path& root, const std::string& rel) {
  std::error_code ec;
  std::filesystem::path at = root;
  size_t start = 0;
  while (start <= rel.size()) {
    size_t slash = rel.find('/', start);
    std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // The last component moves start to one past the size, which ends the loop. Doubled or
    // trailing slashes only give empty parts, skipped below.
    start = slash == std::string::npos ? rel.size() + 1 : slash + 1;
    if (part.empty()) continue;
    // A parent component rejects the whole path, so the walk cannot climb above the root through
    // it.
    if (part == "..") return {};
    std::filesystem::path exact = at / part;
    if (std::filesystem::exists(exact, ec)) {
      at = exact;
      continue;
    }
    std::string want = Lower(part);
    bool found = false;
    // With the error code overload, a directory that cannot be opened gives an empty walk and so
    // "not found". If several names differ only in case and none matches exactly, the first one
    // listed wins, and that order is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(at, ec)) {
      if (Lower(entry.path().filename().string()) == want) {
        at = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  return at.string();
}

}  // namespace

void BIGfile_MountMemoryFileForTesting(const char* name, const void* data, size_t size) {
  std::string key;
  if (!DiscPart(name, &key)) return;
  key = Lower(key);
  if (data == nullptr) {
    MountTable().erase(key);
  } else {
    // Mounting a name again replaces its entry. A file already open took its pointer and size in
    // Open and keeps reading the earlier bytes.
    MountTable()[key] = Mounted{static_cast<const uint8_t*>(data), size};
  }
}

std::string BIGfile_ResolvePath(const char* path) {
  std::string rel;
  if (!DiscPart(path, &rel)) return {};
  const std::string& disc = host::GetSettings().disc;
  return FindIgnoringCase(disc.empty() ? std::filesystem::path(".") : std::filesystem::path(disc), rel);
}

BIGfile_File::~BIGfile_File() { Close(); }

bool BIGfile_File::Open(const char* path) {
  Close();
  std::string rel;
  if (!DiscPart(path, &rel)) return false;
  auto it = MountTable().find(Lower(rel));
  if (it != MountTable().end()) {
    // The pointer is never null here, since mounting null erases the entry; IsOpen relies on that
    // to recognise a mounted file, even one of size 0.
    memory_ = it->second.data;
    size_ = it->second.size;
    pos_ = 0;
    return true;
  }
  // While the framework runs its answer is final: a path its devices cannot open is not looked for
  // in the host directory.
  if (FrameworkDevices()) {
    // Read, share and seek.
    device_ = Quor::DeviceManager::pRef->Open(path, 0x29);
    if (device_ == nullptr) return false;
    size_ = device_->InternalGetFileSize();
    pos_ = 0;
    return true;
  }
  std::string host = BIGfile_ResolvePath(path);
  if (host.empty()) return false;
  std::error_code ec;
  // Tested before fopen, because some hosts let a directory be opened for reading.
  if (!std::filesystem::is_regular_file(host, ec)) return false;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (f == nullptr) return false;
  uint64_t size = std::filesystem::file_size(host, ec);
  if (ec) {
    // host_ is not set yet, so Close would not find this handle; it has to be closed here.
    std::fclose(f);
    return false;
  }
  host_ = f;
  size_ = size;
  pos_ = 0;
  return true;
}

void BIGfile_File::Close() {
  // The device file is handed back only while the manager is up; after that the pointer is merely
  // dropped.
  if (device_ != nullptr && FrameworkDevices()) Quor::DeviceManager::pRef->Close(device_);
  device_ = nullptr;
  if (host_ != nullptr) std::fclose(static_cast<std::FILE*>(host_));
  host_ = nullptr;
  memory_ = nullptr;
  size_ = 0;
  pos_ = 0;
}

bool BIGfile_File::IsOpen() const { return device_ != nullptr || host_ != nullptr || memory_ != nullptr; }

bool BIGfile_File::Seek(uint64_t position) {
  // The position equal to the size is allowed, and Read then returns 0. pos_ changes only once the
  // underlying seek has worked.
  if (!IsOpen() || position > size_) return false;
  if (host_ != nullptr && fseeko(static_cast<std::FILE*>(host_), static_cast<off_t>(position), SEEK_SET) != 0)
    return false;
  if (device_ != nullptr && !device_->Seek(position)) return false;
  pos_ = position;
  return true;
}

int64_t BIGfile_File::Read(void* destination, uint32_t n) {
  if (!IsOpen()) return -1;
  // Requests are cut at the end of the file: with size 100, position 90 and n 32, want is 10. That
  // is why a shorter count from the device or from fread is an error and not the end of the file.
  uint64_t left = size_ - std::min(pos_, size_);
  uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(n, left));
  if (want == 0) return 0;
  if (memory_ != nullptr) {
    std::memcpy(destination, memory_ + pos_, want);
  } else if (device_ != nullptr) {
    uint32_t got = 0;
    if (!device_->Read(destination, want, &got) || got != want) return -1;
  } else {
    size_t got = std::fread(destination, 1, want, static_cast<std::FILE*>(host_));
    if (got != want) return -1;
  }
  // Reached on success only. After -1 pos_ keeps its old value although the source may have moved,
  // and a Seek brings the two together again.
  pos_ += want;
  return want;
}

BIGfile_Stream::~BIGfile_Stream() { Close(); }

bool BIGfile_Stream::SetFile(const char* path) {
  Close();
  std::string rel;
  // Only BIGfile_File reads from the mount table, so a mounted file takes that route even while
  // the framework runs.
  bool mounted = DiscPart(path, &rel) && MountTable().count(Lower(rel)) != 0;
  if (!mounted && FrameworkDevices() && Quor::AsynchDeviceManager::pRef != nullptr) {
    async_ = new Quor::AsynchStream(0x20000, 0, ~uint64_t{0}, false);
    if (async_ == nullptr) return false;
    if (!async_->SetFile(path) || async_->GetFile() == nullptr) {
      Close();
      return false;
    }
    // The window is still empty at this point: left_ stays 0, and AtEnd true, until InitStream.
    file_size_ = async_->GetFile()->GetFileSize();
    return true;
  }
  return file_.Open(path);
}

void BIGfile_Stream::Close() {
  delete async_;
  async_ = nullptr;
  file_.Close();
  file_size_ = 0;
  left_ = 0;
}

void BIGfile_Stream::SetPrefetchSize(uint32_t size) {
  // Kept across Close and SetFile. Without an asynchronous stream it still has an effect, as the
  // cap on what ReadyToRead reports.
  prefetch_ = size;
  if (async_ != nullptr) async_->SetPrefetchSize(size);
}

void BIGfile_Stream::InitStream(uint64_t position, uint64_t size) {
  // Cleared first, so each early return leaves a stream that is at its end and not one with the
  // previous window.
  left_ = 0;
  if (async_ != nullptr) {
    if (position > file_size_) return;
    // Passed on again because the size may have been set before SetFile created this stream.
    async_->SetPrefetchSize(prefetch_);
    // Clamped to what the file holds, or AtEnd would never become true: in a file of 1,000 bytes,
    // position 900 with size all ones gives 100.
    left_ = std::min<uint64_t>(size, file_size_ - position);
    async_->InitStream(position, left_);
    return;
  }
  if (!file_.IsOpen() || !file_.Seek(position)) return;
  left_ = std::min<uint64_t>(size, file_.Size() - position);
}

uint32_t BIGfile_Stream::ReadyToRead() const {
  if (async_ != nullptr) return static_cast<uint32_t>(std::min<uint64_t>(async_->ReadyToRead(), left_));
  // Plain files have nothing in flight, so up to one prefetch size of the window counts as ready.
  return static_cast<uint32_t>(std::min<uint64_t>(left_, prefetch_));
}

uint32_t BIGfile_Stream::Read(void* destination, uint32_t n) {
  uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(n, left_));
  if (want == 0) return 0;
  if (async_ != nullptr) {
    // Never waits: what has arrived; the caller sleeps and asks again.
    uint32_t got = async_->Read(destination, want);
    // A count of 0 here leaves left_ above 0, so AtEnd stays false; that is how a caller tells
    // waiting from finished.
    left_ -= got;
    return got;
  }
  int64_t got = file_.Read(destination, want);
  if (got <= 0) {
    left_ = 0;  // a read error ends the stream: nothing more can arrive
    return 0;
  }
  left_ -= static_cast<uint64_t>(got);
  return static_cast<uint32_t>(got);
}
