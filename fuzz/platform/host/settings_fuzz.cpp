// The host settings read from an environment given as lines of NAME=VALUE: every refused value leaves
// its default, and every value taken is within its range.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/host/settings.h"

namespace {

std::map<std::string, std::string>* g_env = nullptr;

const char* FakeEnv(const char* name) {
  auto it = g_env->find(name);
  return it == g_env->end() ? nullptr : it->second.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::map<std::string, std::string> env;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The environment cannot hold a NUL inside a value: the value ends there, as getenv would give it.
    env[line.substr(0, eq)] = std::string(line.c_str() + eq + 1);
  }
  g_env = &env;
  const host::Settings s = host::ParseSettings(&FakeEnv);
  g_env = nullptr;
  if (s.mem1_mib < 24 || s.mem1_mib > 256 || s.mem2_mib < 64 || s.mem2_mib > 512 || s.frames < -1) __builtin_trap();
  for (const std::string& e : s.errors)
    if (e.find(" is not a whole number from ") == std::string::npos) __builtin_trap();
  return 0;
}
