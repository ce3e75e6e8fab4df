// A print function for the runtime's print hook that gathers everything printed into one string.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace motiontest {

inline std::string printed;

inline int capturePrint(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  printed += text;
  return 0;
}

}  // namespace motiontest
