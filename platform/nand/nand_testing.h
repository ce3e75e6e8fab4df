// Test controls of the flash-memory stand-in: where the flash memory is, injected results, writes cut
// short, free space and call counters. Engine code never includes this.
#pragma once

#include <cstdint>
#include <string>

namespace nand_testing {

enum class Call : uint32_t {
  kInit,
  kGetHomeDir,
  kCreate,
  kOpen,
  kClose,
  kRead,
  kWrite,
  kGetLength,
  kDelete,
  kMove,
  kCheck,
  kCount
};

// Points the flash memory at another directory (empty: back to the host setting); NANDInit prepares it.
void SetRoot(const std::string& dir);

// Clears injected results, cut writes, the free space and the counters, and drops every open file
// without writing it, as a power loss would.
void Reset();

// After `skip` calls of that kind, the next `count` ones (-1: every one) return `result` and do
// nothing. An injected write failure also keeps the file's old content when it is closed.
void InjectResult(Call call, int32_t result, int32_t count = 1, uint32_t skip = 0);

// The next write stops after `bytes` bytes and returns that count; the file keeps its old content when
// it is closed.
void CutNextWrite(uint32_t bytes);

// What NANDCheck finds free (by default far more than a save needs).
void SetFreeSpace(uint32_t blocks, uint32_t inodes);

// Calls of that kind since the last Reset, injected ones included.
uint32_t CallCount(Call call);

// The host path of a flash-memory path (relative ones from the home directory), "" when it is invalid.
std::string HostPath(const char* path);

}  // namespace nand_testing
