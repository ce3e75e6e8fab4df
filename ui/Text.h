// The localised text module: the texts of the loaded worlds, shared between worlds by key, and the
// console-language detection that picks the locale.
#pragma once

#include <cstdint>

namespace Text {

// Language::Initialize, the module's lists, then the console's language.
void Initialize();
void Shutdown();

// Makes territory 0 current and chooses its language and locale from the console's language.
void DetectPlatformLocale();
void DetectPlatformLocale_Wii();

}  // namespace Text
