// Fixed-point cases at the edges of the formatter's power table, shared by the framework's formatter and
// the sound engine's copy of it: both print them alike.
#pragma once

struct FloatFormatCase {
  const char* format;
  double value;
  const char* expected;
};

inline constexpr FloatFormatCase kFloatFormatCases[] = {
    {"%f", 1e64, "10000000000000000000000000000000000000000000000000000000000000000.0"},
    {"%f", 0x1.84f03e93ff9f6p+212, "toobig"},  // the double just above 1e64
    // The digits of the double nearest 0.1 * 1e30: the fraction is scaled in doubles.
    {"%.30f", 0.1, "0.100000000000000017592186044416"},
};
