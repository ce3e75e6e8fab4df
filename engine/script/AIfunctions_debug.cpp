// The library's debug traces and inactive functions.
#include "engine/script/AIfunctions_debug.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "engine/base/Tools_LogMsg.h"

// Prints script traces as text to the log and to an optional output hook, and answers the rest of
// the debug and ranking calls with fixed results. Each trace function checks the trace switch,
// prints its value with PrintLine and then calls EndLine. The pool flag is shared state: DbgPool
// raises it so that EndLine holds back line ends, and DbgFlush lowers it and ends the line. The
// string-building functions stand apart from this and return static buffers.
uint8_t AI_g_TraceDebugOutsideEditor = 1;
uint8_t AI_g_PoolDebug = 0;
// The hook receives a pointer into PrintLine's local buffer, so it must copy any text that it
// wants to keep after it returns. Null means that traces go to the log alone.
void (*AI_gpfn_TraceOutput)(const char* text) = nullptr;

namespace {

constexpr unsigned kLogModule = 512;

// Formats one trace into a bounded buffer and hands it on. The text goes to the log as an argument, never
// as its format: a script's text may hold '%'.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 2047 characters and still ends in a zero.
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  LOG_Msg(kLogModule, 0, "%s", text);
  if (AI_gpfn_TraceOutput != nullptr) AI_gpfn_TraceOutput(text);
}

// The line end is a separate PrintLine call, so the log and the hook receive a trace and its
// newline as two pieces. While pooling is on, successive traces run together on one line.
void EndLine() {
  if (AI_g_PoolDebug == 0) PrintLine("\n");
}

// Passing a null pointer to %s is undefined, so optional texts are replaced with an empty string
// first.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void DBG_Error(OBJ_tdst_GameObject_* object, const char* format, ...) {
  char text[2048];
  const int n = std::snprintf(text, sizeof(text), "[ERROR](0X%08" PRIXPTR ") - ", reinterpret_cast<uintptr_t>(object));
  va_list args;
  va_start(args, format);
  if (n > 0 && static_cast<size_t>(n) < sizeof(text) && format != nullptr)
    std::vsnprintf(text + n, sizeof(text) - static_cast<size_t>(n), format, args);
  va_end(args);
}

// The switch is tested before anything is printed, so a disabled trace leaves out its newline too.
void AI_EvalFunc_DbgTraceInt_C(int32_t value) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("%d", value);
  EndLine();
}

// Prints the same bits without a sign: what DbgTraceInt shows as -1 appears here as 4294967295.
void AI_EvalFunc_DbgTraceUInt_C(uint32_t value) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("%u", value);
  EndLine();
}

void AI_EvalFunc_DbgTraceIntString_C(int32_t value, const char* text) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("[%d] %s", value, OrEmpty(text));
  EndLine();
}

void AI_EvalFunc_DbgTraceFloat_C(float value) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("%f", static_cast<double>(value));
  EndLine();
}

void AI_EvalFunc_DbgTraceFloatString_C(float value, const char* text) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("[%f] %s", static_cast<double>(value), OrEmpty(text));
  EndLine();
}

void AI_EvalFunc_DbgTraceVector_C(MATH_tdst_Vector_* vector) {
  // A null vector prints nothing at all, not even the line end, whereas a null string or object
  // prints a word in its place.
  if (AI_g_TraceDebugOutsideEditor == 0 || vector == nullptr) return;
  PrintLine("(%.5f,%.5f,%.5f)", static_cast<double>(vector->x), static_cast<double>(vector->y),
            static_cast<double>(vector->z));
  EndLine();
}

void AI_EvalFunc_DbgTraceString_C(const char* text) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  // A null text shows up as NULL here, so it can be told from an empty one; the forms that put a
  // value before the text print nothing for it.
  PrintLine("%s", text != nullptr ? text : "NULL");
  EndLine();
}

void AI_EvalFunc_DbgTraceObject_C(OBJ_tdst_GameObject_* object) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  if (object == nullptr)
    PrintLine("None");
  else
    PrintLine("%s (0X%08" PRIXPTR ")", "NameNotCompiled", reinterpret_cast<uintptr_t>(object));
  EndLine();
}

void AI_EvalFunc_DbgTraceObjectString_C(OBJ_tdst_GameObject_* object, const char* text) {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  PrintLine("[%s] %s", object != nullptr ? "NameNotCompiled" : "None", OrEmpty(text));
  EndLine();
}

// The colour forms print exactly what their plain forms print; the colour is not used.
void AI_EvalFunc_DbgTraceFlushColor_C(uint32_t) { AI_EvalFunc_DbgFlush_C(); }
// The colour forms rely on their plain forms for the trace switch and the line end, so pooling
// affects both alike.
void AI_EvalFunc_DbgTraceIntColor_C(int32_t value, uint32_t) { AI_EvalFunc_DbgTraceInt_C(value); }
void AI_EvalFunc_DbgTraceUIntColor_C(uint32_t value, uint32_t) { AI_EvalFunc_DbgTraceUInt_C(value); }
void AI_EvalFunc_DbgTraceFloatColor_C(float value, uint32_t) { AI_EvalFunc_DbgTraceFloat_C(value); }
void AI_EvalFunc_DbgTraceVectorColor_C(MATH_tdst_Vector_* vector, uint32_t) {
  AI_EvalFunc_DbgTraceVector_C(vector);
}
void AI_EvalFunc_DbgTraceStringColor_C(const char* text, uint32_t) { AI_EvalFunc_DbgTraceString_C(text); }
void AI_EvalFunc_DbgTraceObjectColor_C(OBJ_tdst_GameObject_* object, uint32_t) {
  AI_EvalFunc_DbgTraceObject_C(object);
}

// Pooling starts only while tracing is on. Pool, then an int trace of 3, a string trace of "a" and
// a flush, gives "3a" and one newline.
void AI_EvalFunc_DbgPool_C() {
  if (AI_g_TraceDebugOutsideEditor != 0) AI_g_PoolDebug = 1;
}

void AI_EvalFunc_DbgFlush_C() {
  if (AI_g_TraceDebugOutsideEditor == 0) return;
  // The newline is printed directly and not through EndLine, so a flush without an earlier DbgPool
  // still prints one.
  AI_g_PoolDebug = 0;
  PrintLine("\n");
}

int32_t AI_EvalFunc_DbgEditorRunning_C() { return 0; }

// This goes straight to the log: the trace switch does not silence it, the output hook does not
// see it and pooling does not affect it.
void AI_EvalFunc_DbgWarning_C(OBJ_tdst_GameObject_* object, const char* text, int32_t) {
  LOG_Msg(kLogModule, 0, "(0X%08" PRIXPTR ") - %s", reinterpret_cast<uintptr_t>(object), OrEmpty(text));
}

void AI_EvalFunc_DbgError_C(OBJ_tdst_GameObject_* object, const char* text) {
  // The text is passed as an argument, so a '%' in it is not read as a format.
  DBG_Error(object, "%s", OrEmpty(text));
}

void AI_EvalFunc_DbgAssert_C(OBJ_tdst_GameObject_*, int32_t, const char*) {}

// The result lies in a static buffer that the next call of this function overwrites, so it must be
// copied to be kept. It also must not be passed back in as the text, since source and target would
// overlap. "hp=" with 1.5 gives "hp=1.500"; output is cut to 255 characters.
char* AI_EvalFunc_DbgFormatStrFloat_C(const char* text, float value) {
  static char buffer[256];
  std::snprintf(buffer, sizeof(buffer), "%s%0.3f", OrEmpty(text), static_cast<double>(value));
  return buffer;
}

char* AI_EvalFunc_DbgFormatStrInt_C(const char* text, int32_t value) {
  static char buffer[256];
  std::snprintf(buffer, sizeof(buffer), "%s%d", OrEmpty(text), value);
  return buffer;
}

// This function has its own buffer, so it can take the result of DbgFormatStrInt or
// DbgFormatStrFloat as input and join it to another text. Its limit is 511 characters.
char* AI_EvalFunc_DbgFormatStrStr_C(const char* text, const char* text2) {
  static char buffer[512];
  std::snprintf(buffer, sizeof(buffer), "%s%s", OrEmpty(text), OrEmpty(text2));
  return buffer;
}

char* AI_EvalFunc_DbgFormatStrObj_C(const char* text, OBJ_tdst_GameObject_* object) {
  static char buffer[256];
  // The object's name is not looked up; the suffix only tells whether there is an object.
  std::snprintf(buffer, sizeof(buffer), "%s%s", OrEmpty(text), object != nullptr ? "Name Unavailable" : "None");
  return buffer;
}

void AI_EvalFunc_DbgRenderSplineVector_C(OBJ_tdst_GameObject_*, MATH_tdst_Vector_*, MATH_tdst_Vector_*,
                                         int32_t) {}
void AI_EvalFunc_DbgRenderVector_C(OBJ_tdst_GameObject_*, MATH_tdst_Vector_*, MATH_tdst_Vector_*, int32_t) {}
void AI_EvalFunc_DBG_WriteToLogFile_C(const char*) {}
void AI_EvalFunc_DBG_SaveLogFile_C(const char*) {}

void AI_EvalFunc_CamExportBeginPath_C() {}
void AI_EvalFunc_CamExportEndPath_C() {}
void AI_EvalFunc_CamExportStop_C() {}

// The online ranking service is not present: no request is made, every state reads "not connected".
int32_t AI_EvalFunc_RNK_RequestConnect_C() { return 0; }
void AI_EvalFunc_RNK_SetCostumeParam_C(int32_t, int32_t, int32_t, int32_t, float) {}
int32_t AI_EvalFunc_RNK_RequestUploadScore_C(int32_t, int32_t, int32_t, const char*) { return 0; }
int32_t AI_EvalFunc_RNK_RequestCheckProfanity_C(const char*) { return 0; }
int32_t AI_EvalFunc_RNK_RequestRank_C(int32_t, int32_t, int32_t) { return 0; }
int32_t AI_EvalFunc_RNK_RequestTopScores_C(int32_t, int32_t, int32_t) { return 0; }
void AI_EvalFunc_RNK_CancelRequest_C() {}
int32_t AI_EvalFunc_RNK_GetRank_C() { return 0; }
int32_t AI_EvalFunc_RNK_GetTopListRank_C(int32_t) { return 0; }
// The answer is a null pointer and not an empty string, so callers must test it before reading the
// name.
char* AI_EvalFunc_RNK_GetTopListName_C(int32_t) { return nullptr; }
// The output pointers are left untouched, so the caller's variables keep whatever they held before
// the call.
int32_t AI_EvalFunc_RNK_GetTopListEx_C(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, float*) { return 0; }
int32_t AI_EvalFunc_RNK_IsProfanity_C() { return 0; }
int32_t AI_EvalFunc_RNK_GetLastError_C() { return 0; }
int32_t AI_EvalFunc_RNK_IsOnline_C() { return 0; }
int32_t AI_EvalFunc_RNK_IsConnecting_C() { return 0; }
int32_t AI_EvalFunc_RNK_IsReady_C() { return 0; }
int32_t AI_EvalFunc_RNK_HasError_C() { return 0; }
void AI_EvalFunc_RNK_AcknowledgeError_C() {}
void AI_EvalFunc_RNK_Update_C() {}
int32_t AI_EvalFunc_RNK_GetNextRequestWaitingTime_C() { return 0; }
int32_t AI_EvalFunc_RNK_GetWeek_C() { return 0; }
