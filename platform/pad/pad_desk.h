// The desk's keyboard and mouse as a remote, for the live backend. The keyboard stands in for the
// remote's buttons while the program's window has focus:
//   arrows              the cross
//   Enter, Space        A            (keypad Enter too)
//   Backspace, Escape   B
//   1, 2                1, 2         (keypad 1 and 2 too)
//   minus, =/+          minus, plus  (keypad - and + too)
//   H, Home             HOME
// and the mouse over the window is the pointer. DeskInput follows SDL's events from an event watch, so
// it runs on whichever thread pumps the events and never takes an event from the queue; the backend's
// thread reads its state under its lock.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <mutex>

#include "platform/pad/pad_backend.h"

namespace padhost {

struct DeskState {
  uint32_t buttons = 0;  // WPAD_BUTTON_* bits of the keys held
  bool used = false;     // a mapped key was pressed since the start
  bool pointerValid = false;
  float pos[2] = {0.0f, 0.0f};  // -1 to 1 over the window
};

// The remote button bit a key stands for; 0 for a key that stands for none.
uint32_t DeskButtonFor(SDL_Scancode key);

class DeskInput {
 public:
  // Takes one event as it enters the queue (keys, focus, mouse motion, window size and crossing).
  void OnEvent(const SDL_Event& event);
  DeskState State() const;

  // Adds and removes the event watch that feeds OnEvent.
  void Watch();
  void Unwatch();

 private:
  static int SDLCALL OnWatch(void* self, SDL_Event* event);
  void ReleaseKeys();

  mutable std::mutex mutex_;
  bool down_[SDL_NUM_SCANCODES] = {};
  bool used_ = false;
  bool inside_ = false;
  bool moved_ = false;
  int x_ = 0, y_ = 0;
  int width_ = 0, height_ = 0;
  bool watching_ = false;
};

// Puts the desk into the channels the controllers filled: its buttons join the first connected
// controller's; with none connected it is channel 0 by itself, a remote lying still, once a key has
// been used (until then a standby trace may play the remotes). The mouse is every remote's pointer.
void MergeDesk(const DeskState& desk, RemoteState out[kChannels]);

}  // namespace padhost
