// The engine's log interface. Messages are formatted and handed to the sink, which drops them in this
// build; the banner and the media-error handler keep their calls for callers that rely on them.
#pragma once

#include <cstdarg>
#include <cstdint>

using eMSGSeverity = int32_t;

void LOG_InitModule();
void LOG_CloseModule();
void LOG_OpenLogFile();
void LOG_CloseLogFile();
// Formats into a 2,048-character buffer (cut at its end) and passes the text to LOG_Message.
void LOG_Msg(unsigned module, eMSGSeverity severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LOG_vMsg(unsigned module, eMSGSeverity severity, const char* format, va_list args);
// The sink: does nothing.
void LOG_Message(unsigned module, eMSGSeverity severity, const char* file, int line, int, unsigned,
                 const char* format, ...);
void LOG_WriteToLogFile(const char* format, ...);
int LOG_MediaErrorHandler();
