// Motion-recognition runtime persistence: registration of the persistence framework's own types that a
// buffer may define (the library open calls it with the core's own list).
#pragma once

namespace VeVeza {

// Registers the version record's root type, the integer matrix, the two string maps and the move tree.
void usingBasePersistables();

}  // namespace VeVeza
