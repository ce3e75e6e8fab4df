// The anchor for the rasteriser's figures: the same frames (N textured, blended triangles, the fill
// rate, the demo's stage) drawn by the host's Mesa software renderer (llvmpipe) through OpenGL in an
// off-screen EGL context, read back as the GX frame is copied out. Skipped when no such context can be
// made. llvmpipe takes its thread count once, from LP_NUM_THREADS: where it is set, the benchmarks run with
// it (named ".../threads:N"); where it is not, the program runs itself once with each of 1, 4 and 8, the
// worker counts of the GX benchmarks. Each draws once before its timing: llvmpipe compiles the shaders of
// a state on its first use.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "demo_scene.h"

namespace {

// The one off-screen GL context and its objects, filled in by Make() and shared by every benchmark
// here. GL state set by one benchmark therefore carries over to the next.
struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, colour = 0, depth = 0, texture = 0;
  bool ok = false;
};

// Builds the context on the first call and returns the same one afterwards. `ok` is set only at
// the very end, so a failure at any step is remembered and later calls return null without trying
// again.
Context* Make() {
  static Context c;
  static bool tried = false;
  if (tried) return c.ok ? &c : nullptr;
  tried = true;
  // These must be set before EGL loads a driver. The final 0 keeps a value the user has already
  // set.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) return nullptr;
  // The surfaceless platform needs no window system. It also gives no default framebuffer, which
  // is why the drawing goes to a framebuffer object below.
  c.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, nullptr, nullptr)) return nullptr;
  const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  if (!eglChooseConfig(c.display, attrs, &config, 1, &count) || count == 0) return nullptr;
  // EGL creates OpenGL ES contexts unless told otherwise, and ES has no glBegin or glOrtho, so
  // this has to come before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, nullptr);
  if (c.context == EGL_NO_CONTEXT || !eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) {
    return nullptr;
  }
  glGenFramebuffers(1, &c.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, c.fbo);
  glGenRenderbuffers(1, &c.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, c.colour);
  // 640 x 480 recurs in the depth buffer, the viewport, the projections and g_readback; they have
  // to change together.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 640, 480);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.colour);
  glGenRenderbuffers(1, &c.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, c.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 640, 480);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
  std::vector<uint8_t> texels(64 * 64 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 13);
  glGenTextures(1, &c.texture);
  glBindTexture(GL_TEXTURE_2D, c.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
  // texture incomplete, hence unsampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom 480 and top 0 put the origin at the upper left with y downwards. Near 0 and far 1 show
  // eye z from 0 to -1, so a vertex at z = -0.25 gets depth 0.25.
  glOrtho(0, 640, 480, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  c.ok = true;
  return &c;
}

std::vector<uint8_t> g_readback(640 * 480 * 4);

void BM_LlvmpipeTexturedTriangles(benchmark::State& state, int n) {
  Context* c = Make();
  if (c == nullptr) {
    state.SkipWithError("no off-screen OpenGL context");
    return;
  }
  // Set on each run because the other two benchmarks leave the depth test off. Blending, texturing
  // and the 2D projection are taken as Make() set them.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  auto draw = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < n; ++i) {
      // The remainders keep each triangle whole inside the frame: x reaches at most 599 + 40 = 639
      // and y at most 439 + 40 = 479. Triangle 20, for example, starts at (140, 180) with z = 0.2.
      const float x = static_cast<float>((i * 37) % 600), y = static_cast<float>((i * 53) % 440);
      const float z = static_cast<float>(i % 100) / 100.0f;
      glColor4ub(255, 255, 255, 192), glTexCoord2f(0, 0), glVertex3f(x, y, -z);
      glColor4ub(255, 128, 128, 192), glTexCoord2f(1, 0), glVertex3f(x + 40, y + 5, -z);
      glColor4ub(128, 128, 255, 192), glTexCoord2f(0, 1), glVertex3f(x + 10, y + 40, -z);
    }
    glEnd();
    // Reading back waits for the rendering to finish, so the work of llvmpipe's threads falls
    // within the timed iteration.
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, g_readback.data());
  };
  // The first draw of a state compiles its shaders: done before the timing.
  draw();
  for (auto _ : state) draw();
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// Four full-screen blended quads with no depth test, so every one of them shades the whole frame.
// Nothing is cleared or read back.
void BM_LlvmpipeFillRate(benchmark::State& state) {
  Context* c = Make();
  if (c == nullptr) {
    state.SkipWithError("no off-screen OpenGL context");
    return;
  }
  glDisable(GL_DEPTH_TEST);
  auto draw = [] {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
      glColor4ub(255, 255, 255, 128);
      glTexCoord2f(0, 0), glVertex2f(0, 0);
      // 640 / 64 = 10 and 480 / 64 = 7.5 repeats: one texel per pixel.
      glTexCoord2f(10, 0), glVertex2f(640, 0);
      glTexCoord2f(10, 7.5f), glVertex2f(640, 480);
      glTexCoord2f(0, 7.5f), glVertex2f(0, 480);
    }
    glEnd();
    // With no readback to wait on, the loop would otherwise time little more than the queuing of
    // commands.
    glFinish();
  };
  draw();
  for (auto _ : state) draw();
  state.counters["pixels/s"] =
      benchmark::Counter(640.0 * 480 * 4, benchmark::Counter::kIsIterationInvariantRate);
}

// The demo's stage frame (see demo_scene.h): the same meshes, camera, light and textures in fixed-function
// OpenGL, the score clip over it, then the frame read back.
void BM_LlvmpipeDemoFrame(benchmark::State& state) {
  Context* c = Make();
  if (c == nullptr) {
    state.SkipWithError("no off-screen OpenGL context");
    return;
  }
  GLuint textures[4];
  glGenTextures(4, textures);
  std::vector<uint8_t> rgba(64 * 64 * 4);
  for (int t = 0; t < 4; ++t) {
    demoscene::SceneTexels(t, rgba.data());
    glBindTexture(GL_TEXTURE_2D, textures[t]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The floor's coordinates run up to 4 and need repeating. The clip's quads span exactly 0 to
    // 1, where repeating would filter in texels from the opposite edge.
    const GLint wrap = t < 3 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }
  const std::vector<demoscene::Mesh> meshes = demoscene::Meshes();
  const std::vector<demoscene::Quad2D> quads = demoscene::ScoreClip();
  float view[3][4];
  demoscene::LookAt(view);
  glClearColor(40 / 255.0f, 50 / 255.0f, 80 / 255.0f, 1);
  int frame = 0;
  auto draw = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Degrees times pi / 360 is half the angle in radians: 27.5 degrees here, giving a top of
    // about 0.26 at the near plane.
    const float top = demoscene::kNear * std::tan(demoscene::kFovY * 3.14159265f / 360.0f);
    glFrustum(-top * 640 / 480, top * 640 / 480, -top, top, demoscene::kNear, demoscene::kFar);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat lightPos[4] = {2000, 3000, 4000, 1}, white[4] = {1, 0.94f, 0.86f, 1},
                  ambient[4] = {60 / 255.0f, 60 / 255.0f, 70 / 255.0f, 1};
    // GL transforms the position by the modelview matrix current at this call. The identity loaded
    // above keeps it in eye space, so this must stay ahead of the bone matrices.
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    // Box() winds its faces clockwise seen from outside; with GL's default the visible faces would
    // be culled.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (const demoscene::Mesh& m : meshes) {
      glBindTexture(GL_TEXTURE_2D, textures[m.texture]);
      // The matrix can't change between glBegin and glEnd, so each mesh is walked once per bone,
      // keeping that bone's vertices. This relies on all three vertices of a triangle sharing a
      // bone, as Box() ensures.
      for (int b = 0; b < 3; ++b) {
        float bone[3][4], mv[16];
        demoscene::Bone(b, frame, bone);
        for (int r = 0; r < 3; ++r)
          for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            // View times bone, both with an implied last row of 0 0 0 1, so the view's translation
            // enters the last column alone.
            for (int k = 0; k < 3; ++k) sum += view[r][k] * bone[k][col];
            if (col == 3) sum += view[r][3];
            // GL wants columns first: the x translation (row 0, column 3) lands in mv[12].
            mv[col * 4 + r] = sum;
          }
        mv[3] = mv[7] = mv[11] = 0, mv[15] = 1;
        glLoadMatrixf(mv);
        glBegin(GL_TRIANGLES);
        for (const uint16_t i : m.tri) {
          const demoscene::Vertex& v = m.v[i];
          if (v.bone != b) continue;
          glNormal3fv(v.n), glTexCoord2fv(v.uv), glVertex3fv(v.p);
        }
        glEnd();
      }
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBindTexture(GL_TEXTURE_2D, textures[3]);
    glBegin(GL_QUADS);
    for (const demoscene::Quad2D& q : quads) {
      // Each cast keeps the low byte: 0x203050C0 >> 16 is 0x2030, giving green 0x30.
      glColor4ub(static_cast<GLubyte>(q.rgba >> 24), static_cast<GLubyte>(q.rgba >> 16),
                 static_cast<GLubyte>(q.rgba >> 8), static_cast<GLubyte>(q.rgba));
      glTexCoord2f(0, 0), glVertex2f(q.x0, q.y0);
      glTexCoord2f(1, 0), glVertex2f(q.x1, q.y0);
      glTexCoord2f(1, 1), glVertex2f(q.x1, q.y1);
      glTexCoord2f(0, 1), glVertex2f(q.x0, q.y1);
    }
    glEnd();
    glColor4ub(255, 255, 255, 255);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, g_readback.data());
    // The arms' swing advances 0.1 radian a frame. The untimed draw takes frame 0, so timing
    // begins at frame 1.
    ++frame;
  };
  // The first frame compiles the shaders of each of its states: drawn before the timing.
  draw();
  for (auto _ : state) draw();
  glDeleteTextures(4, textures);
  // Deleting a bound texture leaves texture 0 bound, so the shared one is put back for whichever
  // benchmark runs next.
  glBindTexture(GL_TEXTURE_2D, c->texture);
}
}  // namespace

int main(int argc, char** argv) {
  const char* threads = getenv("LP_NUM_THREADS");
  if (threads == nullptr || *threads == 0) {
    // Once per thread count, each run a process of its own with llvmpipe's count set.
    int failed = 0;
    for (const char* n : {"1", "4", "8"}) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Overwrites, since the variable may exist but be empty. The new process then finds it set
        // and goes on to the benchmarks instead of forking again.
        setenv("LP_NUM_THREADS", n, 1);
        execv("/proc/self/exe", argv);
        // Reached only if execv fails; the parent counts the nonzero status as a failed run.
        _exit(127);
      }
      int status = 0;
      // Waiting here runs the children one after another, so they don't compete for cores. A
      // failed run doesn't stop the remaining ones.
      if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ++failed;
    }
    return failed == 0 ? 0 : 1;
  }
  const std::string suffix = std::string("/threads:") + threads;
  // Takes the library's own flags out of argv; whatever is left over is rejected before anything
  // runs.
  benchmark::Initialize(&argc, argv);
  for (const int n : {1000, 5000, 20000})
    benchmark::RegisterBenchmark(
        ("BM_LlvmpipeTexturedTriangles/triangles:" + std::to_string(n) + suffix).c_str(),
        BM_LlvmpipeTexturedTriangles, n)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RegisterBenchmark(("BM_LlvmpipeFillRate" + suffix).c_str(), BM_LlvmpipeFillRate)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(("BM_LlvmpipeDemoFrame" + suffix).c_str(), BM_LlvmpipeDemoFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
