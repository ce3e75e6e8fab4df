// Console reports and fatal stops.
#pragma once

#include <cstdarg>
#include <cstdint>

// Prints to the console's report channel: standard output on the host (or a test's capture sink).
void OSReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void OSVReport(const char* fmt, va_list args);

// A fatal stop of the platform libraries: prints the message and ends the process with exit code 85.
// The program may define its own OSPanic, which then replaces this one.
[[noreturn]] void OSPanic(const char* file, int32_t line, const char* msg, ...);

// Host: the console's fatal message, for data the program cannot run without: the message goes to the
// report channel and the process ends at once with the fatal stop's exit code, 85 (the console showed
// the message and stopped until it was switched off).
[[noreturn]] void OSHostFatalStop(const char* message);
