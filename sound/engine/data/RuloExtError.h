// The sound engine's error service: a text message reported according to a display mode. Mode 1
// asks once per error whether to show it again (the console has no dialog, so the answer is always
// yes); mode 3 formats the message; every other mode shows nothing of its own. A tool-console writer,
// when one is installed, receives the messages that were not shown.
#pragma once

#include <cstdint>

namespace RuloExt {
namespace Error {

enum _eDisplayErrorMode : int32_t {
  kDisplayNone = 0,
  kDisplayPromptOnce = 1,
  kDisplayEngineSetting = 2,
  kDisplayFormatted = 3,
};

void SND_fn_vInitErrorSnd();
void SND_fn_vDesInitErrorSnd();
void SND_fn_vSetDisplayErrorMode(_eDisplayErrorMode mode);
_eDisplayErrorMode SND_fn_eGetDisplayErrorMode();
void SND_fn_vDisplayError(const char* message, const char* key);
void DisplayError(const char* message, const char* key);
// Non-zero: show this error again next time.
int32_t DisplayYesNoErrorDialog(const char* message);

// The writer of messages that were not shown; null by default.
extern void (*fn_WriteErrorToToolConsole)(const char* message);

// The CRC of a terminated text that keys the silenced errors.
uint32_t StringCRC(const char* text);
// Whether the hash of the message (or key) is silenced.
bool IsSilenced(const char* message, const char* key);
// How many messages reached the dialog since start (for tests of the prompt mode).
uint32_t GetDialogCount();

}  // namespace Error
}  // namespace RuloExt
