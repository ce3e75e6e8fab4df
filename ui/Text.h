// The localized text module. Least form: no text package is loaded yet.
#pragma once

namespace Text {
void Initialize();
void Shutdown();
}  // namespace Text
