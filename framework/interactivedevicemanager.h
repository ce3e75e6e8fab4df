// The interactive device manager: the framework's list of input devices and their callbacks. Least
// form: built and destroyed by the framework's start-up; its devices and callbacks come later.
#pragma once

namespace Quor {

class InteractiveDeviceManager {
 public:
  void Constructor() {}
  void Destructor() {}
  static InteractiveDeviceManager* Instance() { return pRef; }
  static InteractiveDeviceManager* pRef;
};

}  // namespace Quor
