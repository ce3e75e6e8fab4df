// The console's disc library, as the engine and the framework call it. On the host the disc is a
// directory (host setting `disc`); reads run on one host I/O thread, one command at a time like a drive,
// and their callbacks arrive as interrupts.
#pragma once

#include <cstdint>
#include <string>

// ---- Drive and command-block states --------------------------------------------------------------

constexpr int32_t DVD_STATE_FATAL_ERROR = -1;
constexpr int32_t DVD_STATE_END = 0;  // finished / drive ready
constexpr int32_t DVD_STATE_BUSY = 1;
constexpr int32_t DVD_STATE_WAITING = 2;
constexpr int32_t DVD_STATE_COVER_CLOSED = 3;
constexpr int32_t DVD_STATE_NO_DISK = 4;
constexpr int32_t DVD_STATE_COVER_OPEN = 5;
constexpr int32_t DVD_STATE_WRONG_DISK = 6;
constexpr int32_t DVD_STATE_MOTOR_STOPPED = 7;
constexpr int32_t DVD_STATE_PAUSING = 8;
constexpr int32_t DVD_STATE_IGNORED = 9;
constexpr int32_t DVD_STATE_CANCELED = 10;
constexpr int32_t DVD_STATE_RETRY = 11;

// Results passed to completion callbacks in place of a byte count.
constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;
constexpr int32_t DVD_RESULT_IGNORED = -2;
constexpr int32_t DVD_RESULT_CANCELED = -3;

// Read priorities: 0 is served first; commands of one priority in the order they were issued.
constexpr int32_t DVD_PRIO_HIGHEST = 0;
constexpr int32_t DVD_PRIO_HIGH = 1;
constexpr int32_t DVD_PRIO_MEDIUM = 2;
constexpr int32_t DVD_PRIO_LOW = 3;

// ---- Records --------------------------------------------------------------------------------------

struct DVDCommandBlock;
struct DVDFileInfo;

typedef void (*DVDCBCallback)(int32_t result, DVDCommandBlock* block);
typedef void (*DVDCallback)(int32_t result, DVDFileInfo* info);

// One command of the drive. The library owns the fields while the command is queued or running.
struct DVDCommandBlock {
  DVDCommandBlock* next;
  DVDCommandBlock* prev;
  uint32_t command;
  int32_t state;
  uint32_t offset;
  uint32_t length;
  void* addr;
  uint32_t currTransferSize;
  uint32_t transferredSize;
  void* id;
  DVDCBCallback callback;
  void* userData;
};

// An open disc file: its command block, where it starts on the disc (here: its entry number) and its
// length in bytes.
struct DVDFileInfo {
  DVDCommandBlock cb;
  uint32_t startAddr;
  uint32_t length;
  DVDCallback callback;
};

// ---- Library --------------------------------------------------------------------------------------

// Starts the library; further calls do nothing.
void DVDInit();

// Files are named by paths from the disc's root, with or without a leading "/", matched without regard
// to case. Nothing outside the disc can be named. Returns the file's entry number, -1 when there is none.
int32_t DVDConvertPathToEntrynum(const char* path);

// Opens the file with that entry number; true when it exists. Fills the length.
bool DVDFastOpen(int32_t entrynum, DVDFileInfo* info);

// Opens a file by path; false when there is no such file.
bool DVDOpen(const char* path, DVDFileInfo* info);

// Closes a file; commands of the file still queued are dropped without their callbacks.
bool DVDClose(DVDFileInfo* info);

// Host: the directory that stands for the disc, for messages that say where a file was looked for.
std::string DVDHostRootDirectory();

// Reads asynchronously; the callback runs at interrupt level with the byte count or a negative code.
// The address and the length must be multiples of 32 and the offset a multiple of 4. A read never
// completes short: one that ends fewer than 32 bytes past the end of the file is padded with zeros; one
// that ends 32 bytes or more past it is refused (false, the block's state becomes fatal).
bool DVDReadAsyncPrio(DVDFileInfo* info, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority);

// Reads and waits; returns the byte count or a negative code.
int32_t DVDReadPrio(DVDFileInfo* info, void* addr, int32_t length, int32_t offset, int32_t priority);

// Moves the drive's head to an offset of the file; the callback receives 0.
bool DVDSeekAsyncPrio(DVDFileInfo* info, int32_t offset, DVDCallback callback, int32_t priority);

// Cancels a command. A queued or idle one at once: its callback (DVD_RESULT_CANCELED) and then the
// cancel callback (0) run as one interrupt before this returns. A running one when its transfer ends,
// both callbacks again in one interrupt.
bool DVDCancelAsync(DVDCommandBlock* block, DVDCBCallback callback);

// The state of one command (DVD_STATE_*). A command held by a drive problem reports the drive's state.
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);

// The drive's state: ready (0), busy while commands run, or the problem it has (no disc, wrong disc,
// cover open, retry, fatal).
int32_t DVDGetDriveStatus();

// Whether the inserted disc has been identified as this game's.
bool DVDIsDiskIdentified();

// Switches the library's own fatal-error screen on or off; the engine shows its own.
void DVDSetAutoFatalMessaging(bool enable);
