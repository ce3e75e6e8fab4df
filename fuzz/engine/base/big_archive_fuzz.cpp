// Opens a mutated archive and reads every key: whole files with and without branches and in-file
// headers, owned copies, lengths, the special files, and every key as a load stream fetched file by file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "fuzz/engine/base/archive_fuzz_support.h"

// Makes two passes over at most 256 keys, first reading each by key, then streaming from it; an
// image that fails to open skips both but still reaches the shutdown and unmount.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LOA_gb_SpeedMode = 1;
  BFManager& manager = fuzz_archive::StartInput();
  BIGfile_MountMemoryFileForTesting("fuzz.bf", data, size);
  if (BFArchive* a = manager.OpenArchive("fuzz.bf", 1)) {
    const size_t count = a->GetFileCount() < 256 ? a->GetFileCount() : 256;
    for (size_t i = 0; i < count; ++i) {
      uint32_t key = a->GetKeyAt(i);
      uint32_t len = 0;
      // Bit 0 of mode sets the third argument and bit 1 the fourth, so mode 2 passes false, true.
      for (int mode = 0; mode < 4; ++mode) {
        char* p = a->ReadFileTmp(key, &len, (mode & 1) != 0, (mode & 2) != 0);
        if (p != nullptr && len != 0) {
          // Volatile keeps these otherwise unused reads from being optimised away; the check on
          // len stops len - 1 wrapping.
          volatile char first = p[0];
          volatile char last = p[len - 1];
          (void)first;
          (void)last;
        }
      }
      if (char* owned = a->ReadFileTmpMustFree(key, &len, true, true)) _MEM_Free(owned);
      a->GetFileLength(key);
    }
    for (size_t i = 0; i < count; ++i) {
      uint32_t key = a->GetKeyAt(i);
      manager.BeginSpeedMode(key);
      LOA_OverrideKeyChecks(true);
      // At most 64 fetches per key, so a long stream cannot run on; a null ends it sooner, and the
      // override is still undone below.
      for (int files = 0; files < 64; ++files) {
        uint32_t len = 0;
        char* p = manager.IOFetchFile(&len, nullptr);
        if (p == nullptr) break;
        if (len != 0) {
          volatile char last = p[len - 1];
          (void)last;
        }
      }
      LOA_OverrideKeyChecks(false);
      manager.EndSpeedMode();
    }
  }
  manager.Shutdown();
  // The input bytes last only for this call, so the mount is cleared before returning.
  BIGfile_MountMemoryFileForTesting("fuzz.bf", nullptr, 0);
  return 0;
}
