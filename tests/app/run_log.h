// The lines a run of the program wrote, for the app tests that read its log.
#pragma once

#include <string>
#include <vector>

namespace app_test {

// The first of the lines that the output does not hold in this order (each after the one before), or ""
// when it holds them all.
inline std::string MissingInOrder(const std::string& output, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = output.find(line, at);
    if (at == std::string::npos) return line;
    at += line.size();
  }
  return "";
}

}  // namespace app_test
