// A module that imports a function the program does not have: linking it must fail.
#include <cstdint>

extern "C" int32_t AI_EvalFunc_NotInTheProgram_C();

extern "C" __attribute__((visibility("default"))) void _prolog() { AI_EvalFunc_NotInTheProgram_C(); }
extern "C" __attribute__((visibility("default"))) void _epilog() {}
extern "C" __attribute__((visibility("default"))) void _unresolved() {}
