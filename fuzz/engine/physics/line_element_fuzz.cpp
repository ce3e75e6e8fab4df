// Reads the input as a run of line element records: the first byte of each chooses a fixed or a
// dynamic line, and the element's loader reads the record that follows. Every loaded line is measured,
// compared with the one before it, moved and reinitialised.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/physics/GEDynLine.h"
#include "engine/physics/GELine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> bytes(data, data + size);
  char* cursor = bytes.data();
  const char* end = bytes.data() + bytes.size();
  std::unique_ptr<GELine> previous;
  float sum = 0.0f;
  while (cursor < end) {
    const bool dynamic = (static_cast<uint8_t>(*cursor++) & 1) != 0;
    std::unique_ptr<GELine> line(dynamic ? new GEDynLine : new GELine);
    const uint32_t read = line->Load(cursor, end);
    if (read == 0) break;
    cursor += read;
    MATH_tdst_Vector_ p = {1.0f, 2.0f, 3.0f}, centre;
    sum += line->Distance(p);
    line->GetCenter(centre);
    sum += centre.x + static_cast<float>(line->GetSubType() & 0xFF);
    if (previous != nullptr)
      sum += (line->IsConnected(previous.get()) ? 1.0f : 0.0f) + (line->operator==(*previous) ? 1.0f : 0.0f);
    line->Move(p, centre);
    line->Reinit();
    previous = std::move(line);
  }
  return sum == 12345.678f ? 1 : 0;
}
