// The interface's fixed-size name fields: a name is copied into one bounded and always terminated.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most size - 1 characters of in (none for null) and terminates.
inline void UI_CopyName(char* out, size_t size, const char* in) {
  const size_t n = in != nullptr ? strnlen(in, size - 1) : 0;
  if (n != 0) std::memcpy(out, in, n);
  out[n] = 0;
}
