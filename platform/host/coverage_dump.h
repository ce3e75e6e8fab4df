#pragma once

// A build with gcov's counters writes them from exit(); the host leaves by _Exit (no static destructors
// while the game's threads still run), so it writes them itself first. Elsewhere this does nothing.

#if defined(TAVELIN_COVERAGE_BUILD)
extern "C" void __gcov_dump(void);
#endif

namespace host {

inline void DumpCoverageCounters() {
#if defined(TAVELIN_COVERAGE_BUILD)
  __gcov_dump();
#endif
}

}  // namespace host
