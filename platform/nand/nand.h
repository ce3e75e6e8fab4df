// The console's flash-memory library, as the engine's save manager calls it. On the host the flash
// memory is a directory (host setting `nand`); every call is synchronous. A file opened for writing is
// written to a temporary file beside it and replaces the file only when it is closed after writes that
// all succeeded (synced, then renamed), so a failed write or a crash never leaves half a file.
#pragma once

#include <cstdint>

// ---- Results --------------------------------------------------------------------------------------

constexpr int32_t NAND_RESULT_OK = 0;
constexpr int32_t NAND_RESULT_ACCESS = -1;        // permission denied
constexpr int32_t NAND_RESULT_ALLOC_FAILED = -2;  // the library ran out of memory
constexpr int32_t NAND_RESULT_BUSY = -3;          // the file system is busy; try again
constexpr int32_t NAND_RESULT_CORRUPT = -4;       // the flash memory is corrupted
constexpr int32_t NAND_RESULT_ECC_CRIT = -5;      // an uncorrectable read error
constexpr int32_t NAND_RESULT_EXISTS = -6;        // the file or directory already exists
constexpr int32_t NAND_RESULT_INVALID = -8;       // bad argument or path, or an unusable file
constexpr int32_t NAND_RESULT_MAXBLOCKS = -9;     // no free blocks left
constexpr int32_t NAND_RESULT_MAXFD = -10;        // too many open files
constexpr int32_t NAND_RESULT_MAXFILES = -11;     // no free files (inodes) left
constexpr int32_t NAND_RESULT_NOEXISTS = -12;     // no such file or directory
constexpr int32_t NAND_RESULT_NOTEMPTY = -13;
constexpr int32_t NAND_RESULT_OPENFD = -14;  // the file is open
constexpr int32_t NAND_RESULT_UNKNOWN = -64;
constexpr int32_t NAND_RESULT_FATAL_ERROR = -128;

// ---- Files ----------------------------------------------------------------------------------------

// Access modes of NANDOpen.
constexpr uint8_t NAND_ACCESS_READ = 0x01;
constexpr uint8_t NAND_ACCESS_WRITE = 0x02;
constexpr uint8_t NAND_ACCESS_RW = 0x03;

// Permission bits of NANDCreate.
constexpr uint8_t NAND_PERM_OTHER_READ = 0x01;
constexpr uint8_t NAND_PERM_OTHER_WRITE = 0x02;
constexpr uint8_t NAND_PERM_GROUP_READ = 0x04;
constexpr uint8_t NAND_PERM_GROUP_WRITE = 0x08;
constexpr uint8_t NAND_PERM_OWNER_READ = 0x10;
constexpr uint8_t NAND_PERM_OWNER_WRITE = 0x20;

// Bits of NANDCheck's answer: the blocks or files (inodes) asked for exceed what is free.
constexpr uint32_t NAND_CHECK_SYS_BLOCK = 0x01;
constexpr uint32_t NAND_CHECK_SYS_INODE = 0x02;
constexpr uint32_t NAND_CHECK_HOME_BLOCK = 0x04;
constexpr uint32_t NAND_CHECK_HOME_INODE = 0x08;

// One file-system block, the unit of NANDCheck.
constexpr uint32_t NAND_FS_BLOCK_SIZE = 0x4000;
constexpr uint32_t NAND_MAX_PATH = 64;

// An open file. The library owns the fields between NANDOpen and NANDClose.
struct NANDFileInfo {
  int32_t fd;  // the library's slot of the open file, -1 when closed
  uint8_t mode;
};

// Starts the library: the title's home directory becomes the current directory. Further calls only
// answer NAND_RESULT_OK.
int32_t NANDInit();

// Paths are absolute ("/tmp/banner.bin") or relative to the home directory ("KV_SAVE"). A path with
// "." or ".." components, or one that reaches outside the flash memory, is NAND_RESULT_INVALID.

// Fills `path` (at least NAND_MAX_PATH bytes) with the title's home directory.
int32_t NANDGetHomeDir(char* path);

// Creates an empty file; NAND_RESULT_EXISTS when one is there already.
int32_t NANDCreate(const char* path, uint8_t perm, uint8_t attr);

// Opens an existing file at offset 0. Writing overwrites from the current position and grows the file.
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t mode);

// Closes the file; for a file opened for writing, this is when the written content replaces the file
// (or, after a failed or short write, is dropped and the file keeps its old content).
int32_t NANDClose(NANDFileInfo* info);

// The bytes read or written, or a negative result.
int32_t NANDRead(NANDFileInfo* info, void* buffer, uint32_t length);
int32_t NANDWrite(NANDFileInfo* info, const void* buffer, uint32_t length);

int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);

// Deletes a file, or a directory with everything in it.
int32_t NANDDelete(const char* path);

// Moves a file into the directory `destDir`, keeping its name; a file of that name there is replaced.
int32_t NANDMove(const char* path, const char* destDir);

// Whether `fsBlock` more blocks and `inode` more files would fit: `answer` gets NAND_CHECK_* bits, 0
// when they fit. Host: NAND_RESULT_ACCESS when the flash memory cannot be written at all.
int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer);

// ---- Save banner ----------------------------------------------------------------------------------

// The banner file's byte layout (big-endian, as the console's system menu reads it): a 160-byte header
// (signature, flags, icon speed, UTF-16 title and subtitle of 32 characters each), the banner image and
// up to eight icons.
constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424E;  // "WIBN"
constexpr uint32_t NAND_BANNER_HEADER_SIZE = 160;
constexpr uint32_t NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2;
constexpr uint32_t NAND_BANNER_ICON_SIZE = 48 * 48 * 2;
constexpr uint32_t NAND_BANNER_ICON_MAX = 8;
constexpr uint32_t NAND_BANNER_TEXTURE_OFFSET = NAND_BANNER_HEADER_SIZE;
constexpr uint32_t NAND_BANNER_ICON_OFFSET = NAND_BANNER_TEXTURE_OFFSET + NAND_BANNER_TEXTURE_SIZE;
constexpr uint32_t NAND_BANNER_TITLE_MAX = 32;
constexpr uint32_t NAND_BANNER_FLAG_NOCOPY = 0x01;
constexpr uint32_t NAND_BANNER_FLAG_ANIM = 0x10;  // icons loop back and forth

// The size of a banner with `icons` icons.
constexpr uint32_t NANDBannerSize(uint32_t icons) {
  return NAND_BANNER_ICON_OFFSET + icons * NAND_BANNER_ICON_SIZE;
}

// The banner's bytes, as they are written to "banner.bin". The console kept this as a big-endian
// structure; the host keeps the file image and writes the header fields in their byte order.
struct NANDBanner {
  uint8_t bytes[NANDBannerSize(NAND_BANNER_ICON_MAX)];
};

// Writes the banner's header: signature, flags, a zero icon speed and the two texts (cut at 31
// characters, zero-terminated). The images are left to the caller.
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment);
