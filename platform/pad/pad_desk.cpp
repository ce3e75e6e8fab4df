// The desk's keyboard and mouse as a remote (pad_desk.h).
#include "platform/pad/pad_desk.h"

#include "platform/pad/wpad.h"

namespace padhost {

// Keeps what SDL's events tell of keys, focus and mouse, and turns it into a remote's buttons and
// pointer. OnEvent writes the fields and State reads them, both under mutex_; MergeDesk then works
// on State's copy and needs no lock. DeskButtonFor decides which keys count, for OnEvent when it
// marks the desk as used and for State when it gathers the bits; its 0 adds no bit. Events arrive
// only between Watch and Unwatch.
uint32_t DeskButtonFor(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_UP: return WPAD_BUTTON_UP;
    case SDL_SCANCODE_DOWN: return WPAD_BUTTON_DOWN;
    case SDL_SCANCODE_LEFT: return WPAD_BUTTON_LEFT;
    case SDL_SCANCODE_RIGHT: return WPAD_BUTTON_RIGHT;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE: return WPAD_BUTTON_A;
    case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_ESCAPE: return WPAD_BUTTON_B;
    case SDL_SCANCODE_1:
    case SDL_SCANCODE_KP_1: return WPAD_BUTTON_1;
    case SDL_SCANCODE_2:
    case SDL_SCANCODE_KP_2: return WPAD_BUTTON_2;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS: return WPAD_BUTTON_MINUS;
    case SDL_SCANCODE_EQUALS:
    case SDL_SCANCODE_KP_PLUS: return WPAD_BUTTON_PLUS;
    case SDL_SCANCODE_H:
    case SDL_SCANCODE_HOME: return WPAD_BUTTON_HOME;
    default: return 0;
  }
}

// OnEvent calls this with mutex_ held, so it must not lock again. A key released while another
// window has focus would otherwise stay down.
void DeskInput::ReleaseKeys() {
  for (bool& d : down_) d = false;
}

void DeskInput::OnEvent(const SDL_Event& event) {
  // The window's size, asked on the thread that pumps the events (the one SDL's video allows).
  int w = 0, h = 0;
  // Asked before the lock is taken, so no SDL call runs under mutex_.
  if (event.type == SDL_MOUSEMOTION) {
    if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID)) SDL_GetWindowSize(window, &w, &h);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Scancode key = event.key.keysym.scancode;
      if (key < 0 || key >= SDL_NUM_SCANCODES) break;
      const bool down = event.type == SDL_KEYDOWN;
      // Held state is kept per key, not per button: letting go of Enter while Space is down keeps
      // A pressed.
      down_[key] = down;
      if (down && DeskButtonFor(key) != 0) used_ = true;
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseKeys(); break;
        case SDL_WINDOWEVENT_ENTER: inside_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: inside_ = false; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          width_ = event.window.data1;
          height_ = event.window.data2;
          break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
      // An unknown window leaves both at 0, and the last known size stays.
      if (w > 0 && h > 0) width_ = w, height_ = h;
      inside_ = true;
      moved_ = true;
      x_ = event.motion.x;
      y_ = event.motion.y;
      break;
    default: break;
  }
}

DeskState DeskInput::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  DeskState s;
  for (int k = 0; k < SDL_NUM_SCANCODES; ++k) {
    if (down_[k]) s.buttons |= DeskButtonFor(static_cast<SDL_Scancode>(k));
  }
  s.used = used_;
  // Before the first motion x_ and y_ are 0, which would read as the top left corner; a zero size
  // would divide by zero.
  if (inside_ && moved_ && width_ > 0 && height_ > 0) {
    s.pointerValid = true;
    // In a window 640 wide, x = 160 gives 2 * 160 / 640 - 1 = -0.5.
    s.pos[0] = 2.0f * static_cast<float>(x_) / static_cast<float>(width_) - 1.0f;
    s.pos[1] = 2.0f * static_cast<float>(y_) / static_cast<float>(height_) - 1.0f;
  }
  return s;
}

int SDLCALL DeskInput::OnWatch(void* self, SDL_Event* event) {
  static_cast<DeskInput*>(self)->OnEvent(*event);
  return 0;
}

void DeskInput::Watch() {
  // A second watch would deliver every event twice.
  if (watching_) return;
  SDL_AddEventWatch(&DeskInput::OnWatch, this);
  watching_ = true;
}

void DeskInput::Unwatch() {
  if (!watching_) return;
  SDL_DelEventWatch(&DeskInput::OnWatch, this);
  watching_ = false;
}

void MergeDesk(const DeskState& desk, RemoteState out[kChannels]) {
  int first = -1;
  for (int i = 0; i < kChannels && first < 0; ++i) {
    if (out[i].connected) first = i;
  }
  if (first < 0) {
    // Mouse movement alone connects no remote.
    if (!desk.used) return;
    first = 0;
    out[0] = RemoteState();
    out[0].connected = true;
    out[0].type = WPAD_DEV_CORE;
  }
  out[first].buttons |= desk.buttons;
  for (int i = 0; i < kChannels; ++i) {
    if (!out[i].connected) continue;
    out[i].pointerValid = desk.pointerValid;
    if (desk.pointerValid) {
      out[i].pos[0] = desk.pos[0];
      out[i].pos[1] = desk.pos[1];
      out[i].dist = 2.0f;
    }
  }
}

}  // namespace padhost
