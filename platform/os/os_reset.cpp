/*
 * Delivers reset and power presses to the program's callbacks and ends the process for the leaving
 * calls. Presses, from a test or a signal, go through OSHostRunInterrupt to FireReset or
 * FirePower, which read the callback at that moment. A signal gets there by way of a pipe and a
 * service thread. The leaving calls differ only in the name and exit code they give Leave.
 */
#include "platform/os/os_reset.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/host/coverage_dump.h"
#include "platform/os/os_internal.h"
#include "platform/os/os_reset_testing.h"

namespace {

std::atomic<OSResetCallback> g_reset_callback{nullptr};
std::atomic<OSPowerCallback> g_power_callback{nullptr};
std::atomic<bool> g_reset_held{false};
int g_signal_pipe[2] = {-1, -1};

void FirePower() {
  if (OSPowerCallback cb = g_power_callback.load()) cb();
}
void FireReset() {
  if (OSResetCallback cb = g_reset_callback.load()) cb();
}

void OnSignal(int) {
  const char byte = 1;
  // Only the write is safe here; the service thread delivers the press.
  ssize_t ignored = write(g_signal_pipe[1], &byte, 1);
  (void)ignored;
}

constexpr int kMaxLeaveHooks = 8;
std::atomic<void (*)()> g_leave_hooks[kMaxLeaveHooks];

[[noreturn]] void Leave(const char* what, int code) {
  // Taking a hook out before running it keeps it from running twice, even if it makes a leaving
  // call itself.
  for (std::atomic<void (*)()>& hook : g_leave_hooks)
    if (void (*fn)() = hook.exchange(nullptr)) fn();
  std::fprintf(stderr, "%s\n", what);
  std::fflush(nullptr);
  host::DumpCoverageCounters();
  std::_Exit(code);
}

}  // namespace

// SIGINT and SIGTERM are the host's power button: the program's power callback asks the game to
// leave at its next safe point.
void __OSInitButtons() {
  static bool started = false;
  if (started) return;
  started = true;
  // The pipe must exist before the handlers are installed, since OnSignal writes to it; if it
  // cannot be made, the signals keep their earlier handling.
  if (pipe(g_signal_pipe) != 0) return;
  std::thread([] {
    pthread_setname_np(pthread_self(), "os-buttons");
    char byte;
    while (read(g_signal_pipe[0], &byte, 1) == 1) OSHostRunInterrupt(&FirePower);
  }).detach();
  struct sigaction sa = {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void OSHostAtLeave(void (*fn)()) {
  if (fn == nullptr) return;
  for (std::atomic<void (*)()>& hook : g_leave_hooks) {
    // Set anew for each slot, as a failed exchange overwrites it with the slot's current function.
    // The first empty slot takes fn; with eight others stored, fn is not kept.
    void (*expected)() = nullptr;
    if (hook.load() == fn) return;
    if (hook.compare_exchange_strong(expected, fn)) return;
  }
}

OSResetCallback OSSetResetCallback(OSResetCallback callback) { return g_reset_callback.exchange(callback); }
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) { return g_power_callback.exchange(callback); }
bool OSGetResetButtonState() { return g_reset_held.load(); }

void OSRestart(uint32_t) { Leave("OSRestart", kOSExitRestart); }
void OSReturnToMenu() { Leave("OSReturnToMenu", kOSExitReturnToMenu); }
void OSReturnToDataManager() { Leave("OSReturnToDataManager", kOSExitReturnToDataManager); }
void OSShutdownSystem() { Leave("OSShutdownSystem", kOSExitShutdown); }
void OSResetSystem(int32_t, uint32_t, bool) { Leave("OSResetSystem", kOSExitResetSystem); }

void OSHostPressResetButton() { OSHostRunInterrupt(&FireReset); }
void OSHostPressPowerButton() { OSHostRunInterrupt(&FirePower); }
void OSHostSetResetButtonHeld(bool held) { g_reset_held.store(held); }
