// Motion-recognition runtime base library: console messages, the fatal halt and the silent warnings.
#include "motion/consoleMsg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "motion/consoleMsg_testing.h"

namespace VeVeza {

int dolphinPrintF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fflush(stdout);
  return 0;
}

printFunction ikPrintF = &dolphinPrintF;

// The result is the length the whole text needs, as vsnprintf reports it, so it can exceed size -
// 1 when the text was cut.
int ikVSPrintF(char* buffer, int32_t size, const char* format, va_list args) {
  if (buffer == nullptr || size <= 0) return 0;
  return std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
}

namespace {

void defaultHalt(int32_t status) { std::exit(status); }

haltHandler currentHalt = &defaultHalt;
consoleExceptionUtil::warningObserver currentObserver = nullptr;

}  // namespace

// Null selects the default handler, so currentHalt can be called without a test. The previous
// handler is returned so that a caller can put it back.
haltHandler setHaltHandler(haltHandler handler) {
  haltHandler previous = currentHalt;
  currentHalt = handler != nullptr ? handler : &defaultHalt;
  return previous;
}

void ikError() { ikExit(1); }

void ikExit(int32_t status) {
  ikPrintF("Machine halt.\n");
  currentHalt(status);
}

namespace consoleExceptionUtil {

int32_t verbose = 0;
bool showWarnings = true;
bool fatalWarnings = false;
bool prolix = false;
const char* verboseFile = nullptr;
int32_t verboseLine = 0;
bool firstWarning = true;

int32_t getVerbose() { return verbose; }
void setVerbose(int32_t value) { verbose = value; }

// savedVerbose takes the old level before the body changes it. Level -1 forces the message out,
// for a fatal message or a shown warning; level 0 mutes a warning that is not shown. Any other
// message keeps the current level.
consoleMsgClass::consoleMsgClass(bool fatal, bool warning, const char* file, int32_t line)
    : fatal(fatal), warning(warning), savedVerbose(verbose) {
  verboseFile = file;
  verboseLine = line;
  if (fatal || (warning && showWarnings)) {
    verbose = -1;
  } else if (warning) {
    verbose = 0;
  }
}

// Runs at the end of the message statement, after the text is printed, so the halt follows its
// message. If the halt handler returns, the old verbosity is still restored.
consoleMsgClass::~consoleMsgClass() {
  const int32_t restore = savedVerbose;
  if (fatal) ikError();
  if (warning && fatalWarnings) ikError();
  if (warning && showWarnings && firstWarning) firstWarning = false;
  verbose = restore;
}

consoleMsgClass& consoleMsgClass::printBacktrace(uint32_t) { return *this; }

void consoleMsgClass::operator()(const char* format, ...) {
  // Levels 0 and 1 print nothing; -1 and levels from 2 up print.
  if (verbose != -1 && verbose < 2) return;
  char buffer[2048];
  std::memset(buffer, 0, sizeof(buffer));
  if (verbose == -1 || prolix) ikPrintF("VeVeza: ");
  va_list args;
  va_start(args, format);
  ikVSPrintF(buffer, 2048, format, args);
  va_end(args);
  // The finished text goes through "%s" so that a percent sign in it is not read as a format
  // again. Text beyond 2047 characters is cut.
  ikPrintF("%s", buffer);
  if (format[0] != '\0') ikPrintF("\n");
}

void ignoref(const char* format, ...) {
  // Without an observer the text is not even formatted.
  if (currentObserver == nullptr) return;
  char buffer[2048];
  va_list args;
  va_start(args, format);
  ikVSPrintF(buffer, 2048, format, args);
  va_end(args);
  currentObserver(buffer);
}

warningObserver setWarningObserver(warningObserver observer) {
  warningObserver previous = currentObserver;
  currentObserver = observer;
  return previous;
}

}  // namespace consoleExceptionUtil
}  // namespace VeVeza
