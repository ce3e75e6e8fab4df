// What only tests and fuzz targets may do to the allocation functions.
#pragma once

// With `host` true, the global operators new serve from the host C library even while the framework
// runs (delete already gives each block back to its owner). A fuzz target that starts the framework turns
// it off only while an input runs: the fuzzer's own allocations between inputs never spend a bank, and
// the engine's blocks, which need the banks' 32-bit addresses, still come from the banks.
void MEM_HostServesGlobalNewForTesting(bool host);

// Holds the banks serving global new for one fuzz input: made at the input's start, gone at its end.
struct MEM_BankedInputForTesting {
  MEM_BankedInputForTesting() { MEM_HostServesGlobalNewForTesting(false); }
  ~MEM_BankedInputForTesting() { MEM_HostServesGlobalNewForTesting(true); }
  MEM_BankedInputForTesting(const MEM_BankedInputForTesting&) = delete;
  MEM_BankedInputForTesting& operator=(const MEM_BankedInputForTesting&) = delete;
};
