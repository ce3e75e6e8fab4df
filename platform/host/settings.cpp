/*
 * Turns environment variables into one Settings value for the process, and checks separately
 * whether the output paths in it can be used. ParseSettings takes the variable lookup as a
 * function pointer; a refused number keeps its default and adds a line to the errors in the
 * result. GetSettings parses once behind a once flag and hands out a reference to the stored
 * value, unless OverrideSettingsForTesting used up the flag first. CheckOutputSettings works on
 * the file system, may make a directory, and appends its findings to the caller's list.
 */
#include "platform/host/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
// 511 MiB is 0x1FF00000 bytes, so a bank at 0x60000000 ends at 0x7FF00000, below the shadow.
constexpr uint64_t kMem2MaxMib = 511;
#else
// A bank of this size at 0x60000000 ends exactly at 0x80000000, the 2 GB limit.
constexpr uint64_t kMem2MaxMib = 512;
#endif
#else
constexpr uint64_t kMem2MaxMib = 512;
#endif

// A whole decimal number from min to max; anything else is refused with a message naming the setting.
void ParseNumber(const char* name, const char* text, uint64_t min, uint64_t max, Settings* s,
                 void (*store)(Settings*, uint64_t)) {
  // An unset variable is no error: the default in Settings stands.
  if (text == nullptr) return;
  // Set but empty is not a number either: the user asked for something, and no default is it.
  bool digits = *text != '\0';
  // strtoull itself would accept leading spaces and a sign, and turn "-1" into a huge value, so
  // each character is checked first.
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
  // Without HOME the path is relative to the working directory.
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
  // For the text settings, set but empty counts as unset, unlike the numbers below.
  if (s.nand.empty()) s.nand = DefaultNand(getenv_fn);
  s.input = str("TAVELIN_INPUT");
  s.screenshot = str("TAVELIN_SCREENSHOT");
  s.wav = str("TAVELIN_WAV");
  ParseNumber("TAVELIN_SCREENSHOT_FROM", getenv_fn("TAVELIN_SCREENSHOT_FROM"), 0, INT64_MAX, &s,
              [](Settings* t, uint64_t v) { t->screenshot_from = v; });
  // The upper limit keeps the cast to int64_t from going negative, so the -1 for no limit comes
  // only from leaving the variable unset.
  ParseNumber("TAVELIN_FRAMES", getenv_fn("TAVELIN_FRAMES"), 0, INT64_MAX, &s,
              [](Settings* t, uint64_t v) { t->frames = static_cast<int64_t>(v); });
  // Banks are mapped below 2 GB together: each may grow, but never below the console's size.
  ParseNumber("TAVELIN_MEM1_MB", getenv_fn("TAVELIN_MEM1_MB"), 24, 256, &s,
              [](Settings* t, uint64_t v) { t->mem1_mib = static_cast<uint32_t>(v); });
  ParseNumber("TAVELIN_MEM2_MB", getenv_fn("TAVELIN_MEM2_MB"), 64, kMem2MaxMib, &s,
              [](Settings* t, uint64_t v) { t->mem2_mib = static_cast<uint32_t>(v); });
  // The default 0 lies outside the range, so an explicit "0" is refused; one worker a core is had
  // by leaving the variable unset.
  ParseNumber("TAVELIN_RASTER_WORKERS", getenv_fn("TAVELIN_RASTER_WORKERS"), 1, 16, &s,
              [](Settings* t, uint64_t v) { t->raster_workers = static_cast<uint32_t>(v); });
  ParseNumber("TAVELIN_VERBOSE", getenv_fn("TAVELIN_VERBOSE"), 0, 1, &s,
              [](Settings* t, uint64_t v) { t->verbose = v != 0; });
  ParseNumber("TAVELIN_PIXELS", getenv_fn("TAVELIN_PIXELS"), 0, 1, &s,
              [](Settings* t, uint64_t v) { t->pixels = v != 0; });
  return s;
}

namespace {

std::string Refused(const char* name, const std::string& value, const std::string& why) {
  return std::string(name) + "=\"" + value + "\" cannot be used: " + why;
}

// A directory the program writes in: there (or made now, as the writer would make it) and writable.
bool WritableDirectory(const std::string& dir, bool make, std::string* why) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    // mkdir makes one level only: for "a/b" with "a" missing it fails, and the setting is refused.
    if (!make || mkdir(dir.c_str(), 0755) != 0) {
      *why = (make ? "cannot make " : "no directory ") + dir + ": " + std::strerror(errno);
      return false;
    }
    // Reads the new directory's mode into st, which the type test below needs.
    if (stat(dir.c_str(), &st) != 0) {
      *why = "cannot make " + dir + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = dir + " is not a directory";
    return false;
  }
  // Making a file in a directory takes search permission as well as write permission.
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    *why = "cannot write in " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

void CheckOutputSettings(const Settings& s, std::vector<std::string>* errors) {
  std::string why;
  if (!s.pixels && !s.screenshot.empty())
    errors->push_back(Refused("TAVELIN_PIXELS", "0", "TAVELIN_SCREENSHOT asks for the frames' pixels"));
  if (!s.screenshot.empty() && !WritableDirectory(s.screenshot, true, &why))
    errors->push_back(Refused("TAVELIN_SCREENSHOT", s.screenshot, why));
  if (!s.wav.empty()) {
    const size_t slash = s.wav.find_last_of('/');
    // "mix.wav" is checked in ".", "/mix.wav" in "/" and "out/mix.wav" in "out".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : s.wav.substr(0, slash);
    struct stat st;
    // Without a slash, npos + 1 wraps to 0, which cannot equal the size of a non-empty path, so
    // only a trailing slash as in "out/" matches.
    if (slash + 1 == s.wav.size()) {
      errors->push_back(Refused("TAVELIN_WAV", s.wav, "names a directory, not a file"));
    } else if (!WritableDirectory(dir, false, &why)) {
      errors->push_back(Refused("TAVELIN_WAV", s.wav, why));
    } else if (stat(s.wav.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || access(s.wav.c_str(), W_OK) != 0)) {
      // A file that exists must be regular and writable; a missing one passes, as its directory
      // was just found writable.
      errors->push_back(Refused("TAVELIN_WAV", s.wav,
                                S_ISDIR(st.st_mode) ? s.wav + " is a directory" : "cannot write " + s.wav));
    }
  }
}

const Settings& GetSettings() {
  std::call_once(g_once, [] {
    if (!g_settings) g_settings = ParseSettings(&SystemGetenv);
  });
  return *g_settings;
}

void OverrideSettingsForTesting(const Settings& settings) {
  // Uses up the once flag with an empty call, so that a later GetSettings does not parse the
  // environment over the replacement.
  std::call_once(g_once, [] {});
  // This assignment is outside the once flag and takes no lock, so no other thread may be reading
  // the settings meanwhile.
  g_settings = settings;
}

}  // namespace host
