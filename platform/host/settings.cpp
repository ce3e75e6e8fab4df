#include "platform/host/settings.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace host {
namespace {

std::optional<Settings> g_settings;
std::once_flag g_once;

bool ParseUnsigned(const char* text, uint64_t max, uint64_t* out) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (*end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

std::string DefaultNand(const char* (*getenv_fn)(const char*)) {
  const char* xdg = getenv_fn("XDG_DATA_HOME");
  if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/tavelin/nand";
  const char* home = getenv_fn("HOME");
  return std::string(home != nullptr ? home : ".") + "/.local/share/tavelin/nand";
}

const char* SystemGetenv(const char* name) { return std::getenv(name); }

}  // namespace

Settings ParseSettings(const char* (*getenv_fn)(const char*)) {
  Settings s;
  auto str = [&](const char* name) {
    const char* v = getenv_fn(name);
    return std::string(v != nullptr ? v : "");
  };
  s.disc = str("TAVELIN_DISC");
  s.nand = str("TAVELIN_NAND");
  if (s.nand.empty()) s.nand = DefaultNand(getenv_fn);
  s.input = str("TAVELIN_INPUT");
  s.screenshot = str("TAVELIN_SCREENSHOT");
  s.wav = str("TAVELIN_WAV");
  uint64_t v = 0;
  if (ParseUnsigned(getenv_fn("TAVELIN_FRAMES"), INT64_MAX, &v)) s.frames = static_cast<int64_t>(v);
  // Banks are mapped below 2 GB together: each may grow, but never below the console's size.
  if (ParseUnsigned(getenv_fn("TAVELIN_MEM1_MB"), 256, &v) && v >= 24) s.mem1_mib = static_cast<uint32_t>(v);
  if (ParseUnsigned(getenv_fn("TAVELIN_MEM2_MB"), 512, &v) && v >= 64) s.mem2_mib = static_cast<uint32_t>(v);
  return s;
}

const Settings& GetSettings() {
  std::call_once(g_once, [] {
    if (!g_settings) g_settings = ParseSettings(&SystemGetenv);
  });
  return *g_settings;
}

void OverrideSettingsForTesting(const Settings& settings) {
  std::call_once(g_once, [] {});
  g_settings = settings;
}

}  // namespace host
