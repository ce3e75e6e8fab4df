#include "platform/host/hook_table.h"

namespace host {
namespace {
// Constant-initialised, so that it is set before any table links itself in.
const HookTableEntry* g_first = nullptr;
}  // namespace

HookTableEntry::HookTableEntry(const char* name, size_t size) : name_(name), size_(size), next_(g_first) {
  g_first = this;
}

const HookTableEntry* HookTableEntry::First() { return g_first; }

}  // namespace host
