// The live backend: SDL game controllers as Wii Remotes, the first four in order of arrival on channels
// 0 to 3. Buttons map to the remote's (A, B, X as 1, Y as 2, the cross, Back as minus, Start as plus,
// Guide as HOME); the accelerometer comes through SDL's sensor API (a controller without one reads as a
// remote lying still). The desk's keyboard and mouse join them (pad_desk.h): the keys as the first
// controller's buttons, or as a remote of their own when none is connected, the mouse over the program's
// window as the pointer. The controllers run on a host thread of their own, which updates them itself
// and never pumps SDL's events (the window's thread does); Poll copies its latest snapshot.
#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/host/media_lock.h"
#include "platform/pad/pad_backend.h"
#include "platform/pad/pad_desk.h"
#include "platform/pad/wpad.h"

namespace padhost {
namespace {

constexpr float kStandardGravity = 9.80665f;

class Sdl2Backend : public Backend {
 public:
  Sdl2Backend() {
    running_.store(true);
    if (pthread_create(&thread_, nullptr, &Sdl2Backend::Main, this) != 0) {
      running_.store(false);
    } else {
      started_ = true;
    }
  }
  ~Sdl2Backend() override {
    running_.store(false);
    if (started_) pthread_join(thread_, nullptr);
  }
  const char* Name() const override { return "sdl2"; }
  bool Paced() const override { return true; }
  void Poll(uint64_t, RemoteState out[kChannels]) override {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kChannels; ++i) out[i] = snapshot_[i];
  }
  void SetMotor(int32_t chan, bool on) override {
    if (chan >= 0 && chan < kChannels) motor_[chan].store(on);
  }

 private:
  static void* Main(void* self) {
    static_cast<Sdl2Backend*>(self)->Run();
    return nullptr;
  }

  void Run() {
    {
      std::lock_guard<std::mutex> lock(host::MediaLibraryLock());
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      // The controllers are this thread's: the window's event pump leaves them alone, and they post
      // no events, so nothing here takes from the queue the window pumps.
      SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
      SDL_SetHint(SDL_HINT_AUTO_UPDATE_SENSORS, "0");
      if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) return;
      SDL_JoystickEventState(SDL_IGNORE);
      SDL_GameControllerEventState(SDL_IGNORE);
      SDL_EventState(SDL_SENSORUPDATE, SDL_IGNORE);
      desk_.Watch();
    }
    SDL_GameController* pads[kChannels] = {};
    bool rumbling[kChannels] = {};
    while (running_.load()) {
      SDL_GameControllerUpdate();
      for (int i = 0; i < kChannels; ++i) {
        if (pads[i] != nullptr && !SDL_GameControllerGetAttached(pads[i])) {
          SDL_GameControllerClose(pads[i]);
          pads[i] = nullptr;
          rumbling[i] = false;
        }
      }
      const int devices = SDL_NumJoysticks();
      for (int d = 0; d < devices; ++d) {
        if (!SDL_IsGameController(d)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
        int free = -1;
        bool open = false;
        for (int i = 0; i < kChannels; ++i) {
          if (pads[i] == nullptr) {
            if (free < 0) free = i;
          } else if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pads[i])) == id) {
            open = true;
          }
        }
        if (open || free < 0) continue;
        pads[free] = SDL_GameControllerOpen(d);
        if (pads[free] != nullptr && SDL_GameControllerHasSensor(pads[free], SDL_SENSOR_ACCEL)) {
          SDL_GameControllerSetSensorEnabled(pads[free], SDL_SENSOR_ACCEL, SDL_TRUE);
        }
      }
      RemoteState next[kChannels];
      for (int i = 0; i < kChannels; ++i) {
        if (pads[i] == nullptr) continue;
        Read(pads[i], &next[i]);
        const bool want = motor_[i].load();
        if (want || rumbling[i]) {
          // Renewed every pass while on, so a lost thread cannot leave a motor running.
          SDL_GameControllerRumble(pads[i], want ? 0xFFFF : 0, want ? 0xFFFF : 0, want ? 100 : 0);
          rumbling[i] = want;
        }
      }
      MergeDesk(desk_.State(), next);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; i < kChannels; ++i) snapshot_[i] = next[i];
      }
      SDL_Delay(5);
    }
    for (auto* pad : pads) {
      if (pad != nullptr) SDL_GameControllerClose(pad);
    }
    std::lock_guard<std::mutex> lock(host::MediaLibraryLock());
    desk_.Unwatch();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  }

  static void Read(SDL_GameController* pad, RemoteState* s) {
    static const struct {
      SDL_GameControllerButton button;
      uint32_t bit;
    } kMap[] = {
        {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A},
        {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B},
        {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1},
        {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT},
        {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS},
        {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS},
        {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME},
    };
    s->connected = true;
    s->type = WPAD_DEV_CORE;
    s->buttons = 0;
    for (const auto& m : kMap) {
      if (SDL_GameControllerGetButton(pad, m.button)) s->buttons |= m.bit;
    }
    float a[3] = {0.0f, 0.0f, 0.0f};
    if (SDL_GameControllerIsSensorEnabled(pad, SDL_SENSOR_ACCEL) &&
        SDL_GameControllerGetSensorData(pad, SDL_SENSOR_ACCEL, a, 3) == 0) {
      // SDL: x right, y up, z towards the player, m/s^2. The remote: x left, y forward, z up, in g.
      s->acc[0] = -a[0] / kStandardGravity;
      s->acc[1] = -a[2] / kStandardGravity;
      s->acc[2] = a[1] / kStandardGravity;
    }
  }

  pthread_t thread_{};
  bool started_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> motor_[kChannels] = {};
  std::mutex mutex_;
  RemoteState snapshot_[kChannels];
  DeskInput desk_;
};

std::unique_ptr<Backend> CreateSdl2Backend() { return std::unique_ptr<Backend>(new Sdl2Backend()); }

// Linked into the program as an object of its own, this makes SDL the live source.
const bool g_Registered = (RegisterLiveBackend(&CreateSdl2Backend), true);

}  // namespace
}  // namespace padhost
