// Test controls of the display interface: an observer of world attachments. Engine code never includes
// this.
#pragma once

class GDInterface;
struct WOR_tdst_World_;

namespace gdi_testing {

using AttachObserver = void (*)(GDInterface* display, WOR_tdst_World_* world);

// Called with every world attached to a device; null stops observing.
void SetAttachObserver(AttachObserver observer);

}  // namespace gdi_testing
