// Motion-recognition runtime base library: test access to the silent warning sink.
#pragma once

namespace VeVeza::consoleExceptionUtil {

// Receives the formatted text of every silent warning; null (the default) drops them.
using warningObserver = void (*)(const char* text);
warningObserver setWarningObserver(warningObserver observer);

}  // namespace VeVeza::consoleExceptionUtil
