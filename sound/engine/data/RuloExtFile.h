// Blocking file access of the sound engine's platform extension, the device prefix and the path
// fix-up, over the framework copy's small disc device. The sound engine stands on the platform alone,
// so its framework copy opens files on the console's disc library itself: a path may start with a drive
// name ending in a colon ("host:", "dvd:"), which names the disc on this platform.
#pragma once

#include <cstdint>

namespace SndQuor {

// The framework's read mode flags.
constexpr int32_t kFileModeRead = 0x29;

// A disc file opened for blocking reads, with a 64-bit position.
class File;

namespace FileIO {
// Reads up to count bytes at the position; true on success with the count read (short at the end).
bool Read(File* file, void* destination, uint32_t count, uint32_t* read);
// All 64 bits set seeks to the end.
bool Seek(File* file, uint64_t position);
bool GetPos(File* file, uint64_t& position);
uint64_t GetSize(File* file);
}  // namespace FileIO

namespace DeviceManager {
// The file, or null with the thread's framework error set (4: a device but not the mode; 6: none).
File* Open(const char* path, int32_t mode);
void Close(File* file);
// Non-zero when a device can open the path with the asked modes; mode receives its modes (0: none).
bool GetSupportedFileMode(const char* path, int32_t& mode);
// The disc path that a device path names: the drive name and its colon removed.
const char* DiscPath(const char* path);
}  // namespace DeviceManager

namespace ErrorText {
// The text of a framework error code.
const char* GetErrorMsg(uint32_t code);
}  // namespace ErrorText

}  // namespace SndQuor

// Every fixed-up path fits 512 bytes: 511 characters and the terminator.
constexpr uint32_t kSndPathSize = 512;

using SndFileHandle = SndQuor::File*;
// The handle of a file that did not open: all bits set.
inline SndFileHandle SndInvalidFile() { return reinterpret_cast<SndFileHandle>(~static_cast<uintptr_t>(0)); }

SndFileHandle SND_fn_hOpenFileReadSnd(const char* path);
// Bytes read; 0 on failure (status -1 and a reported message). Short at the end of the file.
uint32_t SND_fn_ulReadFileSnd(SndFileHandle file, uint32_t count, void* destination, int32_t* status);
// The low 32 bits of the size; the position is left where it was.
uint32_t SND_fn_ulGetFileSize(SndFileHandle file);
void SND_fn_vCloseFileSnd(SndFileHandle file);
int32_t SND_fn_bTestFileExistSnd(const char* path);
char SND_fn_cGetDirectorySeparator();

void SetRuloPluginDevicePrefix(const char* prefix);
const char* GetRuloPluginDevicePrefix();
// The path with the device prefix, in out (kSndPathSize bytes). Network paths ("\\\\...") and paths that
// name a device (a colon anywhere) stay as they are; the prefix "host:" takes one leading "/" off.
void QuorPathFixUp(const char* path, char* out);
