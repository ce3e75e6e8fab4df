// The error service of the sound engine's platform extension.
#include "sound/engine/data/RuloExtError.h"

#include <new>

#include "sound/engine/SacRBTree.h"
#include "sound/engine/internalquor.h"

namespace RuloExt {
namespace Error {

void (*fn_WriteErrorToToolConsole)(const char* message) = nullptr;

namespace {
using ErrorSet = SndQuor::SacSet<uint32_t>;
_eDisplayErrorMode g_DisplayErrorMode = kDisplayNone;
int32_t g_InitDone = 0;
// Raw storage for the set, which DisplayError builds here with placement new. The pointer below
// tells whether the set is alive.
alignas(ErrorSet) unsigned char g_errorSetShadow[sizeof(ErrorSet)];
ErrorSet* g_silentErrorSetPtr = nullptr;
uint32_t g_dialogCount = 0;
}  // namespace

// The common reflected CRC-32: "123456789" gives 0xCBF43926 and an empty text gives 0. The text
// must not be null.
uint32_t StringCRC(const char* text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    crc ^= *p;
    // 0 - 1 is all ones and 0 - 0 is zero, so the polynomial is applied only when the bit shifted
    // out is 1, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void SND_fn_vInitErrorSnd() {
  // A flag and not a count: after several initializations one SND_fn_vDesInitErrorSnd shuts the
  // engine down.
  if (g_InitDone != 0) return;
  SndQuor::StartEngine();
  g_InitDone = 1;
}

void SND_fn_vDesInitErrorSnd() {
  // The set is built only while the engine is started, so it is destroyed before the shutdown.
  // Errors silenced so far are forgotten.
  if (g_silentErrorSetPtr != nullptr) {
    g_silentErrorSetPtr->~ErrorSet();
    g_silentErrorSetPtr = nullptr;
  }
  if (g_InitDone != 0) {
    SndQuor::ShutDownEngine();
    g_InitDone = 0;
  }
}

void SND_fn_vSetDisplayErrorMode(_eDisplayErrorMode mode) { g_DisplayErrorMode = mode; }
_eDisplayErrorMode SND_fn_eGetDisplayErrorMode() { return g_DisplayErrorMode; }

void SND_fn_vDisplayError(const char* message, const char* key) { DisplayError(message, key); }

bool IsSilenced(const char* message, const char* key) {
  if (g_silentErrorSetPtr == nullptr) return false;
  // A key takes precedence over the message, so texts that vary can share one silenced entry.
  const uint32_t hash = StringCRC(key != nullptr ? key : message);
  return g_silentErrorSetPtr->Find(hash) != g_silentErrorSetPtr->End();
}

void DisplayError(const char* message, const char* key) {
  if (message == nullptr) return;
  bool shown = false;
  const _eDisplayErrorMode mode = g_DisplayErrorMode;
  if (mode == kDisplayPromptOnce) {
    // Built on first use and only after initialization; before that, prompt mode falls through to
    // the tool-console writer.
    if (g_InitDone != 0 && g_silentErrorSetPtr == nullptr) g_silentErrorSetPtr = new (g_errorSetShadow) ErrorSet();
    if (g_silentErrorSetPtr != nullptr) {
      const uint32_t hash = StringCRC(key != nullptr ? key : message);
      if (g_silentErrorSetPtr->Find(hash) == g_silentErrorSetPtr->End()) {
        shown = true;
        if (DisplayYesNoErrorDialog(message) == 0) g_silentErrorSetPtr->InsertUnique(hash);
      }
    }
  } else if (mode == kDisplayFormatted) {
    char buffer[512];
    SndQuor::StrFormat::snprintf(buffer, sizeof buffer, "Rulo Error:%s", message);
    // The formatted text has nowhere to go on this platform.
  }
  // A message already silenced in prompt mode also arrives here, since it was not shown.
  if (!shown && fn_WriteErrorToToolConsole != nullptr) fn_WriteErrorToToolConsole(message);
}

int32_t DisplayYesNoErrorDialog(const char* message) {
  char buffer[512];
  SndQuor::StrFormat::snprintf(buffer, sizeof buffer,
                               "Rulo Error: %s\nDo you want this error to be displayed next time?\n", message);
  ++g_dialogCount;
  // A non-zero answer means that DisplayError adds no hash to the silenced set.
  return 1;
}

uint32_t GetDialogCount() { return g_dialogCount; }

}  // namespace Error
}  // namespace RuloExt
