// The buffered disc file reader over the platform's disc library.
#include "engine/base/GC_File.h"

#include <algorithm>
#include <cstring>

#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "platform/os/os_report.h"

namespace {

// A read the platform keeps refusing is given up after this many tries (the console retried forever).
constexpr int kMaxIssues = 100;

// Waits for the file's command; false when it ended in an error (host: the console did not look).
bool WaitCommand(DVDFileInfo* info) {
  // Polls until the command settles. A state that is neither the end nor one of the three failures
  // leads to LOA_MediaErrorWait and another look, with no limit on the number of rounds.
  while (true) {
    int32_t state = DVDGetCommandBlockStatus(&info->cb);
    if (state == DVD_STATE_END) return true;
    if (state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_CANCELED || state == DVD_STATE_IGNORED)
      return false;
    LOA_MediaErrorWait();
  }
}

// Loads the window that holds ul_Position, which must lie below ul_Length or the unsigned
// subtraction could wrap; the loop in GC_fRead sees to that. With position 16400 in a file of
// 20010 bytes, the start is 16384, the remaining 3626 bytes round up to 3648 and the window ends
// at 20032.
bool FillWindow(GC_file* f) {
  f->ul_WindowStart = f->ul_Position & ~uint32_t{31};
  uint32_t amount = std::min(f->ul_Length - f->ul_WindowStart, GC_Cul_WindowSize);
  amount = (amount + 31) & ~uint32_t{31};
  int tries = 0;
  while (!DVDReadAsyncPrio(&f->st_Info, f->puc_Window, static_cast<int32_t>(amount),
                           static_cast<int32_t>(f->ul_WindowStart), nullptr, 2)) {
    OSReport("Failed to read a file buffer of %s\n", f->ac_Path);
    if (++tries >= kMaxIssues) break;
  }
  // After 100 refusals no read is under way, so the count is tested first and WaitCommand is
  // skipped.
  if (tries >= kMaxIssues || !WaitCommand(&f->st_Info)) {
    OSReport("Could not read %s at offset %u\n", f->ac_Path, f->ul_WindowStart);
    // A failed read may have overwritten part of the buffer, so the window is marked empty and the
    // next GC_fRead loads it again.
    f->ul_WindowStart = GC_Cul_NoWindow;
    f->ul_WindowEnd = 0;
    return false;
  }
  f->ul_WindowEnd = f->ul_WindowStart + amount;
  return true;
}

}  // namespace

GC_file* GC_fOpen(const char* path, const char*) {
  int32_t entry = DVDConvertPathToEntrynum(path);
  if (entry == -1) {
    OSReport("%s : File not found\n", path);
    return nullptr;
  }
  GC_file* f = static_cast<GC_file*>(_MEM_p_Alloc(sizeof(GC_file), nullptr));
  if (f == nullptr) {
    OSReport("Could not allocate memory to open the file %s\n", path);
    return nullptr;
  }
  std::memset(f, 0, sizeof(GC_file));
  // The record was zeroed and at most 63 characters are copied, so the text stays terminated.
  // Cutting a longer path affects only the messages, because the file is opened by its entry
  // number.
  std::strncpy(f->ac_Path, path, sizeof f->ac_Path - 1);
  if (!DVDFastOpen(entry, &f->st_Info)) {
    OSReport("Could not open the file %s\n", path);
    _MEM_Free(f);
    return nullptr;
  }
  f->puc_Window = static_cast<uint8_t*>(_MEM_p_AllocAlign(GC_Cul_WindowSize, 32, nullptr));
  if (f->puc_Window == nullptr) {
    OSReport("Could not allocate memory for the file read buffer of %s\n", path);
    DVDClose(&f->st_Info);
    _MEM_Free(f);  // host: the console kept the record
    return nullptr;
  }
  f->ul_Length = f->st_Info.length;
  // Real window starts are multiples of 32 and this marker is not, so the two cannot be confused.
  f->ul_WindowStart = GC_Cul_NoWindow;
  f->ul_WindowEnd = 0;
  f->ul_Position = 0;
  return f;
}

void GC_fClose(GC_file* file) {
  if (file == nullptr) return;
  if (!DVDClose(&file->st_Info)) OSReport("Close failed!! (%s)\n", file->ac_Path);
  _MEM_Free(file->puc_Window);
  _MEM_Free(file);
}

uint32_t GC_fRead(GC_file* file, void* destination, uint32_t size) {
  if (size == 0) {
    OSReport("Requested 0 bytes to read from %s. Returning immediatly.\n", file->ac_Path);
    return 0;
  }
  if (file->ul_Position >= file->ul_Length) {
    OSReport("EOF already reached in %s. Cannot read more.\n", file->ac_Path);
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(destination);
  uint32_t copied = 0;
  while (copied < size && file->ul_Position < file->ul_Length) {
    if (file->ul_WindowStart == GC_Cul_NoWindow || file->ul_Position < file->ul_WindowStart ||
        file->ul_Position >= file->ul_WindowEnd) {
      // The position moves only with copied bytes, so after a failure a later call resumes at the
      // first byte not delivered.
      if (!FillWindow(file)) break;
    }
    // Only the file's own bytes: the window's padding past the end is not data.
    uint32_t inWindow = std::min(file->ul_WindowEnd, file->ul_Length) - file->ul_Position;
    // A request may span windows: 100 bytes from position 16350 take 34 from the window ending at
    // 16384, then 66 from the next.
    uint32_t n = std::min(inWindow, size - copied);
    std::memcpy(out + copied, file->puc_Window + (file->ul_Position - file->ul_WindowStart), n);
    copied += n;
    file->ul_Position += n;
  }
  return copied;
}

uint32_t GC_fTouch(const char* path) {
  DVDFileInfo info;
  std::memset(&info, 0, sizeof(info));
  if (!DVDOpen(path, &info)) return 0;
  // The wait comes before DVDClose because the command uses the local record. A refused or failed
  // seek still yields the length.
  if (DVDSeekAsyncPrio(&info, 32, nullptr, 2)) WaitCommand(&info);
  uint32_t length = info.length;
  DVDClose(&info);
  return length;
}
