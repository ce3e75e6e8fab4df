// The flash-memory stand-in over a host directory. Console paths map below the directory's root; a
// file opened for writing is worked on in a temporary copy that replaces it at close (sync, rename, sync
// of the directory), so the file on the host is always either the old or the new content.
#include "platform/nand/nand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/host/bytes.h"
#include "platform/host/settings.h"
#include "platform/nand/nand_testing.h"

namespace fs = std::filesystem;
using nand_testing::Call;

namespace {

// The title's home directory on the flash memory (title type 0x00010000, code "TAVE").
constexpr const char* kHomeDir = "/title/00010000/54415645/data";
// Temporary copies of files open for writing; console paths never name them.
constexpr std::string_view kTempPrefix = ".nandtmp-";
constexpr size_t kMaxOpen = 15;
// The console's file-system block.
constexpr uint64_t kBlockSize = 16 * 1024;

struct OpenFile {
  bool used = false;
  bool writing = false;
  bool failed = false;  // a write failed: the temporary copy is dropped at close
  int fd = -1;
  std::string target;
  std::string temp;
};

struct Injection {
  int32_t result = 0;
  int32_t count = 0;
  uint32_t skip = 0;
};

struct State {
  std::mutex mutex;
  std::string root_override;
  std::array<OpenFile, kMaxOpen> files;
  std::array<Injection, static_cast<size_t>(Call::kCount)> injections;
  std::array<uint32_t, static_cast<size_t>(Call::kCount)> counts{};
  bool cut_write = false;
  uint32_t cut_bytes = 0;
  uint32_t free_blocks = 0x7FFFFFFF;
  uint32_t free_inodes = 0x7FFFFFFF;
};

State& S() {
  static State* state = new State;
  return *state;
}

std::string Root() {
  State& s = S();
  return s.root_override.empty() ? host::GetSettings().nand : s.root_override;
}

int32_t FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return NAND_RESULT_NOEXISTS;
    case EEXIST:
      return NAND_RESULT_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return NAND_RESULT_MAXBLOCKS;
    case EACCES:
    case EPERM:
    case EROFS:
      return NAND_RESULT_ACCESS;
    case EMFILE:
    case ENFILE:
      return NAND_RESULT_MAXFD;
    case ENOMEM:
      return NAND_RESULT_ALLOC_FAILED;
    case EIO:
      return NAND_RESULT_ECC_CRIT;
    default:
      return NAND_RESULT_UNKNOWN;
  }
}

// Counts the call and answers an injected result when one is due; true when the call must stop there.
bool Injected(Call call, int32_t* result) {
  State& s = S();
  const size_t i = static_cast<size_t>(call);
  ++s.counts[i];
  Injection& inj = s.injections[i];
  if (inj.count == 0) return false;
  if (inj.skip > 0) {
    --inj.skip;
    return false;
  }
  if (inj.count > 0) --inj.count;
  *result = inj.result;
  return true;
}

// The host path of a console path, "" when the path is invalid: "." and ".." components, names of the
// stand-in's temporary copies and symbolic links on the way are refused, so nothing outside the root is
// reached.
std::string Resolve(const char* path) {
  if (path == nullptr || *path == '\0' || std::strlen(path) >= NAND_MAX_PATH) return {};
  std::string full = path[0] == '/' ? std::string(path) : std::string(kHomeDir) + "/" + path;
  std::string host = Root();
  size_t pos = 0;
  while (pos < full.size()) {
    size_t end = full.find('/', pos);
    if (end == std::string::npos) end = full.size();
    std::string_view part(full.data() + pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == ".." || part.substr(0, kTempPrefix.size()) == kTempPrefix) return {};
    host += "/";
    host += part;
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return {};
  }
  return host;
}

OpenFile* Lookup(const NANDFileInfo* info) {
  if (info == nullptr || info->fd < 0 || static_cast<size_t>(info->fd) >= kMaxOpen) return nullptr;
  OpenFile& f = S().files[static_cast<size_t>(info->fd)];
  return f.used ? &f : nullptr;
}

void SyncDirectory(const std::string& file) {
  const std::string dir = fs::path(file).parent_path().string();
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool WriteAll(int fd, const uint8_t* data, size_t n, int* error) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies the current content of `from` into the new file `to`; the fd of `to`, or -1 with the error.
int MakeWorkingCopy(const std::string& from, const std::string& to, int* error) {
  int out = open(to.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    *error = errno;
    return -1;
  }
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = errno;
    close(out);
    unlink(to.c_str());
    return -1;
  }
  uint8_t buf[16384];
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (r > 0 && !WriteAll(out, buf, static_cast<size_t>(r), error))) {
      if (r < 0) *error = errno;
      close(in);
      close(out);
      unlink(to.c_str());
      return -1;
    }
    if (r == 0) break;
  }
  close(in);
  lseek(out, 0, SEEK_SET);
  return out;
}

// Ends an open file; a written one replaces its target only when every write succeeded.
int32_t Finish(OpenFile& f, bool commit) {
  int32_t result = NAND_RESULT_OK;
  if (f.writing) {
    if (commit && !f.failed) {
      if (fsync(f.fd) != 0) result = FromErrno(errno);
      close(f.fd);
      if (result == NAND_RESULT_OK && rename(f.temp.c_str(), f.target.c_str()) != 0)
        result = FromErrno(errno);
      if (result == NAND_RESULT_OK)
        SyncDirectory(f.target);
      else
        unlink(f.temp.c_str());
    } else {
      close(f.fd);
      unlink(f.temp.c_str());
    }
  } else {
    close(f.fd);
  }
  f = OpenFile{};
  return result;
}

bool AnyOpen() {
  for (const OpenFile& f : S().files)
    if (f.used) return true;
  return false;
}

}  // namespace

int32_t NANDInit() {
  std::lock_guard<std::mutex> lock(S().mutex);
  int32_t result;
  if (Injected(Call::kInit, &result)) return result;
  const fs::path root = Root();
  std::error_code ec;
  fs::create_directories(root / std::string(kHomeDir).substr(1), ec);
  if (ec) return FromErrno(ec.value());
  // The console empties /tmp when it starts; leftovers of writes that never closed go too.
  fs::remove_all(root / "tmp", ec);
  fs::create_directories(root / "tmp", ec);
  if (ec) return FromErrno(ec.value());
  if (!AnyOpen()) {
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename().string().rfind(kTempPrefix, 0) == 0) fs::remove(it->path(), ec);
    }
  }
  return NAND_RESULT_OK;
}

int32_t NANDGetHomeDir(char* path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int32_t result;
  if (Injected(Call::kGetHomeDir, &result)) return result;
  if (path == nullptr) return NAND_RESULT_INVALID;
  std::strcpy(path, kHomeDir);
  return NAND_RESULT_OK;
}

int32_t NANDCreate(const char* path, uint8_t /*perm*/, uint8_t /*attr*/) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int32_t result;
  if (Injected(Call::kCreate, &result)) return result;
  const std::string host = Resolve(path);
  if (host.empty()) return NAND_RESULT_INVALID;
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return FromErrno(errno);
  close(fd);
  SyncDirectory(host);
  return NAND_RESULT_OK;
}

int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t mode) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int32_t result;
  if (Injected(Call::kOpen, &result)) return result;
  if (info == nullptr || mode == 0 || (mode & ~NAND_ACCESS_RW) != 0) return NAND_RESULT_INVALID;
  info->fd = -1;
  const std::string host = Resolve(path);
  if (host.empty()) return NAND_RESULT_INVALID;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return NAND_RESULT_INVALID;
  size_t slot = 0;
  while (slot < kMaxOpen && s.files[slot].used) ++slot;
  if (slot == kMaxOpen) return NAND_RESULT_MAXFD;
  OpenFile f;
  f.target = host;
  if ((mode & NAND_ACCESS_WRITE) != 0) {
    const fs::path p(host);
    f.temp =
        (p.parent_path() / (std::string(kTempPrefix) + p.filename().string() + "-" + std::to_string(slot)))
            .string();
    int error = 0;
    f.fd = MakeWorkingCopy(host, f.temp, &error);
    if (f.fd < 0) return FromErrno(error);
    f.writing = true;
  } else {
    f.fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f.fd < 0) return FromErrno(errno);
  }
  f.used = true;
  s.files[slot] = std::move(f);
  info->fd = static_cast<int32_t>(slot);
  info->mode = mode;
  return NAND_RESULT_OK;
}

int32_t NANDClose(NANDFileInfo* info) {
  std::lock_guard<std::mutex> lock(S().mutex);
  OpenFile* f = Lookup(info);
  int32_t result;
  if (Injected(Call::kClose, &result)) {
    // A close that fails leaves the file as it was.
    if (f != nullptr) Finish(*f, false);
    if (info != nullptr) info->fd = -1;
    return result;
  }
  if (f == nullptr) return NAND_RESULT_INVALID;
  result = Finish(*f, true);
  info->fd = -1;
  return result;
}

int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length) {
  std::lock_guard<std::mutex> lock(S().mutex);
  OpenFile* f = Lookup(info);
  int32_t result;
  if (Injected(Call::kRead, &result)) return result;
  if (f == nullptr || (buffer == nullptr && length != 0)) return NAND_RESULT_INVALID;
  if ((info->mode & NAND_ACCESS_READ) == 0) return NAND_RESULT_ACCESS;
  if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < length) {
    ssize_t r = read(f->fd, out + done, length - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return FromErrno(errno);
    if (r == 0) break;
    done += static_cast<uint32_t>(r);
  }
  return static_cast<int32_t>(done);
}

int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  OpenFile* f = Lookup(info);
  int32_t result;
  if (Injected(Call::kWrite, &result)) {
    if (f != nullptr) f->failed = true;
    return result;
  }
  if (f == nullptr || (buffer == nullptr && length != 0)) return NAND_RESULT_INVALID;
  if ((info->mode & NAND_ACCESS_WRITE) == 0) return NAND_RESULT_ACCESS;
  if (length > 0x7FFFFFFF) length = 0x7FFFFFFF;
  if (s.cut_write) {
    s.cut_write = false;
    if (s.cut_bytes < length) {
      length = s.cut_bytes;
      f->failed = true;
    }
  }
  int error = 0;
  if (!WriteAll(f->fd, static_cast<const uint8_t*>(buffer), length, &error)) {
    f->failed = true;
    return FromErrno(error);
  }
  return static_cast<int32_t>(length);
}

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length) {
  std::lock_guard<std::mutex> lock(S().mutex);
  OpenFile* f = Lookup(info);
  int32_t result;
  if (Injected(Call::kGetLength, &result)) return result;
  if (f == nullptr || length == nullptr) return NAND_RESULT_INVALID;
  struct stat st;
  if (fstat(f->fd, &st) != 0) return FromErrno(errno);
  *length = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  return NAND_RESULT_OK;
}

int32_t NANDDelete(const char* path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int32_t result;
  if (Injected(Call::kDelete, &result)) return result;
  const std::string host = Resolve(path);
  if (host.empty()) return NAND_RESULT_INVALID;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FromErrno(errno);
  std::error_code ec;
  fs::remove_all(host, ec);
  if (ec) return FromErrno(ec.value());
  SyncDirectory(host);
  return NAND_RESULT_OK;
}

int32_t NANDMove(const char* path, const char* destDir) {
  std::lock_guard<std::mutex> lock(S().mutex);
  int32_t result;
  if (Injected(Call::kMove, &result)) return result;
  const std::string from = Resolve(path);
  const std::string dir = Resolve(destDir);
  if (from.empty() || dir.empty()) return NAND_RESULT_INVALID;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISREG(st.st_mode)) return NAND_RESULT_INVALID;
  if (lstat(dir.c_str(), &st) != 0) return FromErrno(errno);
  if (!S_ISDIR(st.st_mode)) return NAND_RESULT_INVALID;
  const std::string to = dir + "/" + fs::path(from).filename().string();
  if (to == from) return NAND_RESULT_OK;
  if (lstat(to.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return NAND_RESULT_EXISTS;
  if (rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
  SyncDirectory(to);
  SyncDirectory(from);
  return NAND_RESULT_OK;
}

int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer) {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  int32_t result;
  if (Injected(Call::kCheck, &result)) return result;
  if (answer == nullptr) return NAND_RESULT_INVALID;
  *answer = 0;
  // The space is what the host's file system has left under the root (in the console's 16 KiB blocks),
  // or what a test set, whichever is less; a root that is missing counts as empty space to be made.
  uint64_t blocks = s.free_blocks;
  uint64_t inodes = s.free_inodes;
  struct statvfs vfs;
  std::string root = Root();
  while (!root.empty() && statvfs(root.c_str(), &vfs) != 0 && errno == ENOENT)
    root = fs::path(root).parent_path().string();
  if (!root.empty() && statvfs(root.c_str(), &vfs) == 0) {
    // Host: a flash memory that cannot be written (a read-only file system, a directory without write
    // permission) is refused as such; its free space would read 0 and pass for a full one.
    if ((vfs.f_flag & ST_RDONLY) != 0 || access(root.c_str(), W_OK | X_OK) != 0) return NAND_RESULT_ACCESS;
    blocks = std::min<uint64_t>(blocks, static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / kBlockSize);
    // File systems without an inode count (tmpfs of some hosts) report 0 files in all.
    if (vfs.f_files != 0) inodes = std::min<uint64_t>(inodes, vfs.f_favail);
  }
  if (fsBlock > blocks) *answer |= NAND_CHECK_SYS_BLOCK;
  if (inode > inodes) *answer |= NAND_CHECK_SYS_INODE;
  return NAND_RESULT_OK;
}

void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment) {
  if (banner == nullptr) return;
  std::memset(banner->bytes, 0, NAND_BANNER_HEADER_SIZE);
  host::ByteWriter w(banner->bytes, NAND_BANNER_HEADER_SIZE);
  w.U32BE(NAND_BANNER_SIGNATURE);
  w.U32BE(flag);
  w.U16BE(0);  // icon speed
  const char16_t* texts[2] = {title, comment};
  for (int t = 0; t < 2; ++t) {
    host::ByteWriter text(banner->bytes + 32 + t * NAND_BANNER_TITLE_MAX * 2, NAND_BANNER_TITLE_MAX * 2);
    for (uint32_t i = 0; texts[t] != nullptr && i + 1 < NAND_BANNER_TITLE_MAX && texts[t][i] != 0; ++i)
      text.U16BE(static_cast<uint16_t>(texts[t][i]));
  }
}

// ---- Test controls --------------------------------------------------------------------------------

namespace nand_testing {

void SetRoot(const std::string& dir) {
  std::lock_guard<std::mutex> lock(S().mutex);
  for (OpenFile& f : S().files)
    if (f.used) Finish(f, false);
  S().root_override = dir;
}

void Reset() {
  State& s = S();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (OpenFile& f : s.files)
    if (f.used) Finish(f, false);
  s.injections = {};
  s.counts = {};
  s.cut_write = false;
  s.free_blocks = 0x7FFFFFFF;
  s.free_inodes = 0x7FFFFFFF;
}

void InjectResult(Call call, int32_t result, int32_t count, uint32_t skip) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().injections[static_cast<size_t>(call)] = Injection{result, count, skip};
}

void CutNextWrite(uint32_t bytes) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().cut_write = true;
  S().cut_bytes = bytes;
}

void SetFreeSpace(uint32_t blocks, uint32_t inodes) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().free_blocks = blocks;
  S().free_inodes = inodes;
}

uint32_t CallCount(Call call) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().counts[static_cast<size_t>(call)];
}

std::string HostPath(const char* path) {
  std::lock_guard<std::mutex> lock(S().mutex);
  return Resolve(path);
}

}  // namespace nand_testing
