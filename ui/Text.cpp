#include "ui/Text.h"

namespace Text {
void Initialize() {}
void Shutdown() {}
}  // namespace Text
