// The library's save functions: the universe instance's variables flagged for saving are packed into the
// save manager's blocks (the common block for 0x400, the current profile for 0x10), strings by value
// into each block's 800-byte string pool, and unpacked back after a load.
#pragma once

#include <cstdint>

void AI_EvalFunc_SAVEValidate_C();
void AI_EvalFunc_SAVEValidateAl_C();
void AI_EvalFunc_SAVEUnvalidate_C();
void AI_EvalFunc_SAVEUnvalidateAl_C();
int32_t AI_EvalFunc_SAVERequest_C(int32_t request, int32_t value);

// In the script string list, puts `newString` in place of the first entry that is `oldString` (as a
// pointer): 1, or 0 when none is.
int32_t replace(char* oldString, char* newString);
