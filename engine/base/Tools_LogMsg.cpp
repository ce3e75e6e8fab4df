// The log module: formatting into a bounded buffer, a sink that drops the text.
#include "engine/base/Tools_LogMsg.h"

#include <cstdio>

void LOG_InitModule() { LOG_OpenLogFile(); }

void LOG_CloseModule() { LOG_CloseLogFile(); }

void LOG_OpenLogFile() {
  LOG_WriteToLogFile(
      "*************************************************************************\nEngine v%d-%d  Start - "
      "%s\n",
      279, 44, "Console");
}

void LOG_CloseLogFile() {}

void LOG_Msg(unsigned module, eMSGSeverity severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LOG_vMsg(module, severity, format, args);
  va_end(args);
}

void LOG_vMsg(unsigned module, eMSGSeverity severity, const char* format, va_list args) {
  char text[2048];
  // Host: bounded formatting; the console's unbounded one could run past the buffer.
  std::vsnprintf(text, sizeof(text), format, args);
  LOG_Message(module, severity, nullptr, -1, 0, 0, text);
}

void LOG_Message(unsigned, eMSGSeverity, const char*, int, int, unsigned, const char*, ...) {}

void LOG_WriteToLogFile(const char*, ...) {}

int LOG_MediaErrorHandler() { return 0; }
