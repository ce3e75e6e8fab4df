// The untyped red-black tree under the framework's ordered containers (SacRBTree, SacMap, SacMultiMap):
// the host's one tree, which the sound engine's containers stand on too.
#pragma once

#include "platform/host/rbtree.h"

namespace Quor {

using SacRBTreeBase = host::SacRBTreeBase;

}  // namespace Quor
