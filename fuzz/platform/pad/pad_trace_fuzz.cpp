// Fuzz target of the input trace parser: any bytes give records or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pad/pad_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  padhost::TraceRecords records;
  std::string error;
  if (padhost::ParseTrace(data, size, &records, &error)) {
    uint32_t last = 0;
    for (const padhost::TraceRecord& r : records) {
      if (r.frame < last || r.channel < 0 || r.channel > 3) __builtin_trap();
      last = r.frame;
    }
  } else if (!records.empty() || error.empty()) {
    __builtin_trap();
  }
  return 0;
}
