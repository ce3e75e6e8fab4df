/*
 * Formats console reports and writes them to standard output or, while a test captures, appends
 * them to a string; both fatal stops end the process with code 85. OSReport and OSHostFatalStop go
 * through OSVReport, where one mutex guards the capture flag and buffer. OSPanic writes straight
 * to standard error.
 */
#include "platform/os/os_report.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/host/coverage_dump.h"
#include "platform/os/os_report_testing.h"

namespace {
std::mutex g_report_mutex;
bool g_capturing = false;
std::string g_captured;
}  // namespace

void OSVReport(const char* fmt, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  std::string text;
  // vsnprintf's count leaves out the terminating null: 511 characters still fit, 512 take the
  // second pass with 513 bytes. That pass can use args because the first consumed only the copy.
  if (static_cast<size_t>(n) < sizeof small) {
    text.assign(small, static_cast<size_t>(n));
  } else {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(n));
  }
  std::lock_guard<std::mutex> lock(g_report_mutex);
  if (g_capturing) {
    g_captured += text;
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void OSReport(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OSVReport(fmt, args);
  va_end(args);
}

__attribute__((weak)) void OSPanic(const char* file, int32_t line, const char* msg, ...) {
  std::fprintf(stderr, "PANIC in %s:%d: ", file != nullptr ? file : "?", line);
  if (msg != nullptr) {
    va_list args;
    va_start(args, msg);
    std::vfprintf(stderr, msg, args);
    va_end(args);
  }
  std::fputc('\n', stderr);
  // _Exit need not flush stdio buffers, so this has to come before it.
  std::fflush(nullptr);
  host::DumpCoverageCounters();
  std::_Exit(85);
}

void OSHostFatalStop(const char* message) {
  OSReport("%s\n", message != nullptr ? message : "fatal stop");
  std::fflush(nullptr);
  host::DumpCoverageCounters();
  std::_Exit(85);
}

void OSHostBeginReportCapture() {
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_capturing = true;
  g_captured.clear();
}

std::string OSHostEndReportCapture() {
  std::lock_guard<std::mutex> lock(g_report_mutex);
  g_capturing = false;
  std::string out;
  out.swap(g_captured);
  return out;
}
