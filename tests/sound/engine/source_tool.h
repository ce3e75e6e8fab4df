// The base of the tests' scripted sources: a tool that takes no children and no input, so that a
// test's source only says what it gives.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"

namespace sound_test {

class SourceTool : public CTool {
 public:
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }
};

}  // namespace sound_test
