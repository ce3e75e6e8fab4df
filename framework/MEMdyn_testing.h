// What only tests and fuzz targets may do to the allocation functions.
#pragma once

// With `host` true, the global operators new serve from the host C library even while the framework
// runs (delete already gives each block back to its owner). A fuzz target that starts the framework lets
// the banks serve only while an input runs, so that the fuzzer's own allocations never spend a bank,
// while the engine's blocks, which need the banks' 32-bit addresses, still come from the banks; a test
// makes data larger than the banks with the host's memory.
void MEM_HostServesGlobalNewForTesting(bool host);
bool MEM_b_HostServesGlobalNewForTesting();

// For its life, global new is served by the host (`host` true) or by the banks; then as before.
class MEM_GlobalNewScopeForTesting {
 public:
  explicit MEM_GlobalNewScopeForTesting(bool host) : previous_(MEM_b_HostServesGlobalNewForTesting()) {
    MEM_HostServesGlobalNewForTesting(host);
  }
  ~MEM_GlobalNewScopeForTesting() { MEM_HostServesGlobalNewForTesting(previous_); }
  MEM_GlobalNewScopeForTesting(const MEM_GlobalNewScopeForTesting&) = delete;
  MEM_GlobalNewScopeForTesting& operator=(const MEM_GlobalNewScopeForTesting&) = delete;

 private:
  bool previous_;
};
