// Random numbers for particles, grass, modifiers, waypoints and the scripts, from one of three generators
// chosen by the caller: "Local" (the C library's rand), "Global" (the framework's process-wide uniform
// generator) and "Fixed" (the middle of the range, for reproducible behaviour).
#pragma once

#include <cstdint>

class RandomManager {
 public:
  enum Generator : int32_t { Local = 0, Global = 1, Fixed = 2 };

  static RandomManager* m_instance;
  // The singleton, made on first use (the arguments are not used).
  static RandomManager* Instance(char* = nullptr, int = 0);

  int RandInt(Generator g, int low, int high);
  float RandFloat(Generator g, float low, float high);
  void SetSeed(Generator g, int seed);

 private:
  [[maybe_unused]] uint8_t m_Unused[28] = {};
};
