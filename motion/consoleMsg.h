// Motion-recognition runtime base library: console messages. A message scope with verbosity, the fatal
// path that halts the program, the silent sink of recoverable warnings and the output helpers.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace VeVeza {

using printFunction = int (*)(const char* format, ...);

// The printf-like output of every message; initially dolphinPrintF.
extern printFunction ikPrintF;

// Passes the format and its arguments to the host's report output (standard output here).
int dolphinPrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats at most size - 1 characters and a terminating zero into buffer.
int ikVSPrintF(char* buffer, int32_t size, const char* format, va_list args);

// The end of the program after a fatal message. The console called exit(status); on this host the end
// goes through a replaceable handler so that tests can see a halt. The default handler calls exit.
using haltHandler = void (*)(int32_t status);
haltHandler setHaltHandler(haltHandler handler);

// ikExit(1).
void ikError();
// Prints "Machine halt.\n", then hands the status to the halt handler. When a test's handler returns,
// the caller goes on with its failure path.
void ikExit(int32_t status);

namespace consoleExceptionUtil {

extern int32_t verbose;
extern bool showWarnings;
extern bool fatalWarnings;
extern bool prolix;
extern const char* verboseFile;
extern int32_t verboseLine;
extern bool firstWarning;

int32_t getVerbose();
void setVerbose(int32_t value);

// One message scope: built, printBacktrace(1), the call operator with the text, end of statement.
class consoleMsgClass {
 public:
  consoleMsgClass(bool fatal, bool warning, const char* file, int32_t line);
  ~consoleMsgClass();
  consoleMsgClass(const consoleMsgClass&) = delete;
  consoleMsgClass& operator=(const consoleMsgClass&) = delete;

  consoleMsgClass& printBacktrace(uint32_t levels);
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  bool fatal;
  bool warning;
  int32_t savedVerbose;
};

// The sink of every recoverable warning: prints nothing.
void ignoref(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace consoleExceptionUtil
}  // namespace VeVeza

// A fatal library message: prints "VeVeza: " and the text, then halts.
#define VEVEZA_FATAL(...)                                                          \
  ::VeVeza::consoleExceptionUtil::consoleMsgClass(true, false, __FILE__, __LINE__) \
      .printBacktrace(1)(__VA_ARGS__)
// A recoverable warning: silent; the operation reports its failure through its result.
#define VEVEZA_WARN(...) ::VeVeza::consoleExceptionUtil::ignoref(__VA_ARGS__)
