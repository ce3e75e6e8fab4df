#include "platform/host/settings.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace host {
namespace {

std::optional<Settings> g_settings;
std::once_flag g_once;

// The second bank's highest size: under AddressSanitizer the memory from 0x7fff8000 up is the
// sanitizer's shadow, so a 512 MiB bank at 0x60000000 cannot be mapped there.
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kMem2MaxMib = 511;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr uint64_t kMem2MaxMib = 511;
#else
constexpr uint64_t kMem2MaxMib = 512;
#endif
#else
constexpr uint64_t kMem2MaxMib = 512;
#endif

// A whole decimal number from min to max; anything else is refused with a message naming the setting.
void ParseNumber(const char* name, const char* text, uint64_t min, uint64_t max, Settings* s,
                 void (*store)(Settings*, uint64_t)) {
  if (text == nullptr || *text == '\0') return;
  bool digits = true;
  for (const char* c = text; *c != '\0'; ++c) digits &= *c >= '0' && *c <= '9';
  char* end = nullptr;
  errno = 0;
  const unsigned long long v = digits ? std::strtoull(text, &end, 10) : 0;
  if (!digits || errno == ERANGE || v < min || v > max) {
    s->errors.push_back(std::string(name) + "=\"" + text + "\" is not a whole number from " +
                        std::to_string(min) + " to " + std::to_string(max));
    return;
  }
  store(s, v);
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
  ParseNumber("TAVELIN_FRAMES", getenv_fn("TAVELIN_FRAMES"), 0, INT64_MAX, &s,
              [](Settings* t, uint64_t v) { t->frames = static_cast<int64_t>(v); });
  // Banks are mapped below 2 GB together: each may grow, but never below the console's size.
  ParseNumber("TAVELIN_MEM1_MB", getenv_fn("TAVELIN_MEM1_MB"), 24, 256, &s,
              [](Settings* t, uint64_t v) { t->mem1_mib = static_cast<uint32_t>(v); });
  ParseNumber("TAVELIN_MEM2_MB", getenv_fn("TAVELIN_MEM2_MB"), 64, kMem2MaxMib, &s,
              [](Settings* t, uint64_t v) { t->mem2_mib = static_cast<uint32_t>(v); });
  ParseNumber("TAVELIN_RASTER_WORKERS", getenv_fn("TAVELIN_RASTER_WORKERS"), 1, 16, &s,
              [](Settings* t, uint64_t v) { t->raster_workers = static_cast<uint32_t>(v); });
  ParseNumber("TAVELIN_VERBOSE", getenv_fn("TAVELIN_VERBOSE"), 0, 1, &s,
              [](Settings* t, uint64_t v) { t->verbose = v != 0; });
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
