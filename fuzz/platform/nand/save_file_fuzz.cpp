// Puts a mutated "KV_SAVE" on the flash memory and lets the save manager check and load it, once as it
// is and once with its checksum made to match, so that the profile reading runs over mutated content.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/INOsaving.h"
#include "platform/host/bytes.h"
#include "platform/nand/nand.h"
#include "platform/nand/nand_testing.h"

namespace {

std::filesystem::path g_home;

// Removes the flash-memory directory when the run ends.
struct Cleanup {
  std::filesystem::path root;
  ~Cleanup() {
    std::error_code ec;
    if (!root.empty()) std::filesystem::remove_all(root, ec);
  }
};
Cleanup g_cleanup;

// Writes the input over the last one in place, then cuts the file to its size: emptying the file first
// would give back its pages and take new ones for every input.
void Put(const uint8_t* data, size_t size) {
  const int fd = open((g_home / "KV_SAVE").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  if (ftruncate(fd, static_cast<off_t>(done)) != 0) std::perror("nand_save_file: ftruncate");
  close(fd);
}

// Lets the save manager check and load what is on the flash memory.
void Run() {
  INO_SavInitModule();
  INO_i_SavRequest(INO_Ci_SavCheckAndLoad, 1);
  INO_Save_Update();
  if (INO_i_SavRequest(INO_Ci_SavIsEnabled, 0) == 1) {
    INO_i_SavRequest(INO_Ci_SavLoad, 2);
    for (int i = 0; i < 3; ++i) INO_Save_Update();
  }
  INO_i_SavRequest(INO_Ci_SavGetStatus, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_home.empty()) {
    // The flash memory in shared memory where the host has it: each input writes the whole file.
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    const std::filesystem::path root = base / ("nand_save_fuzz_" + std::to_string(getpid()));
    g_cleanup.root = root;
    nand_testing::SetRoot(root.string());
    NANDInit();
    char home[NAND_MAX_PATH];
    NANDGetHomeDir(home);
    g_home = root / (home + 1);
    std::ofstream(g_home / "banner.bin", std::ios::binary) << std::string(29344, '\0');
    // The save manager's init prepares the flash memory each time; a prepared one stays so between
    // inputs (nothing here leaves a temporary file), so later inits skip the directory work.
    nand_testing::InjectResult(nand_testing::Call::kInit, NAND_RESULT_OK, -1);
  }
  Put(data, size);
  Run();
  if (size >= INO_Cul_SavChecksumOffset + 4 * INO_Cul_SavChecksumWords) {
    // The same file with its checksum made to match: only the checksum words are written again. A file
    // whose checksum matched already was loaded whole by the run above.
    uint32_t sum[INO_Cul_SavChecksumWords];
    INO_ComputeCRC(sum, data, INO_Cul_SavChecksumOffset);
    uint8_t words[4 * INO_Cul_SavChecksumWords];
    host::ByteWriter w(words, sizeof words);
    for (uint32_t s : sum) w.U32BE(s);
    if (std::memcmp(words, data + INO_Cul_SavChecksumOffset, sizeof words) == 0) return 0;
    std::fstream file(g_home / "KV_SAVE", std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(INO_Cul_SavChecksumOffset);
    file.write(reinterpret_cast<const char*>(words), sizeof words);
    file.close();
    Run();
  }
  return 0;
}
