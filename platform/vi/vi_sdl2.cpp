// The window backend: each frame scaled into an SDL2 window of any size, letterboxed to the
// television's aspect (4:3, or 16:9 when the console says so). Closing the window presses the console's
// power button. Without a display the backend is not made and the program runs headless.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/host/media_lock.h"
#include "platform/host/quiet_stderr.h"
#include "platform/vi/vi_backend.h"

namespace vihost {

namespace {

int SDLCALL WatchQuit(void*, SDL_Event* e) {
  if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE)) {
    // The console stand-in turns a termination request into a press of the power button.
    std::raise(SIGTERM);
  }
  return 0;
}

class Sdl2Backend : public Backend {
 public:
  ~Sdl2Backend() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  bool Open() {
    std::lock_guard<std::mutex> lock(host::MediaLibraryLock());
    host::QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Without a display SDL falls back on drivers that show nothing (an offscreen one renders every
    // frame in software for no one): the program then runs headless.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    window_ = SDL_CreateWindow("Tavelin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return false;
    SDL_AddEventWatch(WatchQuit, nullptr);
    return true;
  }
  const char* Name() const override { return "sdl2"; }

  void Present(const uint8_t* rgb, uint32_t width, uint32_t height, bool wide) override {
    if (texture_ == nullptr || texW_ != width || texH_ != height) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   static_cast<int>(width), static_cast<int>(height));
      texW_ = width, texH_ = height;
      if (texture_ == nullptr) return;
    }
    SDL_UpdateTexture(texture_, nullptr, rgb, static_cast<int>(width * 3));
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    const float aspect = wide ? 16.0f / 9.0f : 4.0f / 3.0f;
    SDL_Rect dst;
    if (ww > wh * aspect) {
      dst.h = wh, dst.w = static_cast<int>(wh * aspect);
    } else {
      dst.w = ww, dst.h = static_cast<int>(ww / aspect);
    }
    dst.x = (ww - dst.w) / 2, dst.y = (wh - dst.h) / 2;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  void Retrace() override {
    // This thread pumps SDL's events, every retrace so that the window answers while the picture stands
    // still; what they mean is taken by event watches as they arrive (the power button here, the
    // keyboard and mouse in the remotes' backend), so the queue is emptied.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t texW_ = 0, texH_ = 0;
};

std::unique_ptr<Backend> CreateSdl2Backend() {
  std::unique_ptr<Sdl2Backend> b(new Sdl2Backend);
  if (!b->Open()) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "tavelin: no display; the program runs without a window\n");
    told = true;
    return nullptr;
  }
  return b;
}

const bool g_Registered = (RegisterWindowBackend(&CreateSdl2Backend), true);

}  // namespace

}  // namespace vihost
