// Motion-recognition runtime base library: the list of static holders whose clean-up the library close
// runs, so that the runtime can be closed and opened again.
#pragma once

namespace VeVeza {

class cleanupObject {
 public:
  cleanupObject();
  virtual ~cleanupObject();
  cleanupObject(const cleanupObject&) = delete;
  cleanupObject& operator=(const cleanupObject&) = delete;

  // Frees the one object the holder guards and clears its pointer.
  virtual void cleanup() {}
  // Keeps a holder part of the program; no effect at run time.
  void ref() const {}

  // Calls cleanup() on every holder, the most recently constructed first.
  static void runAll();

  static cleanupObject* first;

 private:
  cleanupObject* next;
};

// A holder of one heap object reached through a static pointer.
template <class P>
class staticHolder : public cleanupObject {
 public:
  using freeFunction = void (*)(P* object);
  staticHolder(P*& slot, freeFunction release) : slot(slot), release(release) {}
  void cleanup() override {
    P* object = slot;
    slot = nullptr;
    if (object != nullptr) release(object);
  }

 private:
  P*& slot;
  freeFunction release;
};

}  // namespace VeVeza
