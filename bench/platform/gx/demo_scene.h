// The shape of the demo disc's stage frame, for the rasteriser benchmarks and their anchor alike: a
// tiled floor, two pillars and a dancer of boxes on three bones, lit and textured in perspective with
// depth tested, then a score clip of textured, blended quads over the top in 2D. Both drawers take
// their geometry, camera and textures from here, so they draw the same scene.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace demoscene {

struct Vertex {
  float p[3], n[3], uv[2];
  uint8_t bone;
};

// Triangles by index into `v`, all of one texture.
struct Mesh {
  std::vector<Vertex> v;
  std::vector<uint16_t> tri;
  int texture;
};

// The faces of an axis-aligned box, each split into div x div quads; `faces` picks -x +x -y +y -z +z
// (bits 0 to 5), as the demo's box meshes do.
inline void Box(Mesh* m, const float lo[3], const float hi[3], int div, uint32_t faces, uint8_t bone) {
  for (int f = 0; f < 6; ++f) {
    if ((faces & (1u << f)) == 0) continue;
    const int axis = f / 2, u = (axis + 1) % 3, w = (axis + 2) % 3;
    const bool positive = f & 1;
    for (int i = 0; i < div; ++i) {
      for (int j = 0; j < div; ++j) {
        const uint16_t base = static_cast<uint16_t>(m->v.size());
        for (int k = 0; k < 4; ++k) {
          const int du = (k == 1 || k == 2) ? 1 : 0, dw = (k >= 2) ? 1 : 0;
          Vertex vx{};
          vx.p[axis] = positive ? hi[axis] : lo[axis];
          vx.p[u] = lo[u] + (hi[u] - lo[u]) * static_cast<float>(i + du) / static_cast<float>(div);
          vx.p[w] = lo[w] + (hi[w] - lo[w]) * static_cast<float>(j + dw) / static_cast<float>(div);
          vx.n[axis] = positive ? 1.0f : -1.0f;
          vx.uv[0] = static_cast<float>(i + du), vx.uv[1] = static_cast<float>(j + dw);
          vx.bone = bone;
          m->v.push_back(vx);
        }
        // Clockwise seen from outside the box: the console's front faces.
        const uint16_t a = base, b = static_cast<uint16_t>(base + 1), c = static_cast<uint16_t>(base + 2),
                       d = static_cast<uint16_t>(base + 3);
        if (!positive) {
          m->tri.insert(m->tri.end(), {a, b, c, a, c, d});
        } else {
          m->tri.insert(m->tri.end(), {a, c, b, a, d, c});
        }
      }
    }
  }
}

// The floor (texture 0), the pillars (texture 1) and the dancer (texture 2, bones 0 to 2: body and legs,
// the left arm, the right arm). Positions are in world space, z up.
inline std::vector<Mesh> Meshes() {
  std::vector<Mesh> out(3);
  out[0].texture = 0, out[1].texture = 1, out[2].texture = 2;
  const float floorLo[3] = {-7, -18, -2.2f}, floorHi[3] = {7, -4, -2};
  Box(&out[0], floorLo, floorHi, 4, 0x20, 0);
  for (const float x : {-3.2f, 3.2f}) {
    const float lo[3] = {x - 0.5f, -13.5f, -2}, hi[3] = {x + 0.5f, -12.5f, 3};
    Box(&out[1], lo, hi, 1, 0x3F & ~0x20u, 0);
  }
  struct Part {
    float lo[3], hi[3];
    uint8_t bone;
  };
  const Part parts[] = {
      {{-0.35f, -8.2f, -2}, {-0.05f, -7.9f, -1.1f}, 0},  {{0.05f, -8.2f, -2}, {0.35f, -7.9f, -1.1f}, 0},
      {{-0.4f, -8.25f, -1.1f}, {0.4f, -7.85f, 0}, 0},    {{-0.2f, -8.2f, 0}, {0.2f, -7.9f, 0.4f}, 0},
      {{-0.75f, -8.15f, -0.6f}, {-0.45f, -7.95f, 0}, 1}, {{0.45f, -8.15f, -0.6f}, {0.75f, -7.95f, 0}, 2}};
  for (const Part& p : parts) Box(&out[2], p.lo, p.hi, 1, 0x3F, p.bone);
  return out;
}

// The camera: eye, target and up (z), and the vertical field of view in degrees.
constexpr float kEye[3] = {0, 0, 0.5f}, kTarget[3] = {0, -10, -1.2f}, kUp[3] = {0, 0, 1};
constexpr float kFovY = 55.0f, kNear = 0.5f, kFar = 40.0f;

// The view matrix, 3 x 4 by rows.
inline void LookAt(float m[3][4]) {
  float f[3] = {kTarget[0] - kEye[0], kTarget[1] - kEye[1], kTarget[2] - kEye[2]};
  auto norm = [](float* v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= l, v[1] /= l, v[2] /= l;
  };
  norm(f);
  float s[3] = {f[1] * kUp[2] - f[2] * kUp[1], f[2] * kUp[0] - f[0] * kUp[2], f[0] * kUp[1] - f[1] * kUp[0]};
  norm(s);
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  for (int i = 0; i < 3; ++i) m[0][i] = s[i], m[1][i] = u[i], m[2][i] = -f[i];
  for (int r = 0; r < 3; ++r) m[r][3] = -(m[r][0] * kEye[0] + m[r][1] * kEye[1] + m[r][2] * kEye[2]);
}

// A bone's pose this frame: the arms swing about the shoulder; the body stays.
inline void Bone(int bone, int frame, float m[3][4]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
  if (bone == 0) return;
  const float a = (bone == 1 ? 0.6f : -0.6f) * std::sin(static_cast<float>(frame) * 0.1f);
  const float px = bone == 1 ? -0.6f : 0.6f, pz = 0.0f;  // the shoulder, about the y axis
  const float c = std::cos(a), s = std::sin(a);
  m[0][0] = c, m[0][2] = s, m[2][0] = -s, m[2][2] = c;
  m[0][3] = px - (c * px + s * pz), m[2][3] = pz - (-s * px + c * pz);
}

// Texels of texture t (64 x 64, RGBA bytes): a checker with noise, opaque.
inline void Texels(int t, uint8_t* rgba) {
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = rgba + 4 * (y * 64 + x);
      const bool dark = ((x >> 4) ^ (y >> 4)) & 1;
      const uint8_t n = static_cast<uint8_t>((x * 7 + y * 13 + t * 29) & 31);
      p[0] = static_cast<uint8_t>((dark ? 60 : 160) + n + t * 20),
      p[1] = static_cast<uint8_t>((dark ? 70 : 150) + n);
      p[2] = static_cast<uint8_t>((dark ? 90 : 140) + n - t * 10), p[3] = 255;
    }
  }
}

// The score clip: quads in pixels (x0, y0, x1, y1), texture coordinates 0..1 across each, colour with
// alpha (0xRRGGBBAA), all of texture 3 (alpha varies by texel).
struct Quad2D {
  float x0, y0, x1, y1;
  uint32_t rgba;
};
inline std::vector<Quad2D> ScoreClip() {
  std::vector<Quad2D> q;
  q.push_back({0, 0, 640, 72, 0x203050C0});      // the banner
  q.push_back({20, 400, 300, 460, 0x102040A0});  // the gauge's back
  q.push_back({24, 408, 220, 452, 0xF0C040E0});  // its fill
  for (int i = 0; i < 8; ++i) {
    const float x = 400.0f + 28.0f * static_cast<float>(i);
    q.push_back({x, 12, x + 24, 60, 0xFFFFFFFF});  // the score's digits
  }
  q.push_back({440, 380, 620, 440, 0xFFE0A0D0});  // the rating word
  return q;
}

inline void ClipTexels(uint8_t* rgba) {
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = rgba + 4 * (y * 64 + x);
      const int dx = x - 32, dy = y - 32;
      const int d = dx * dx + dy * dy;
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(d < 700 ? 255 : (d < 1000 ? 128 : 0));
    }
}

// Texture t of the scene's four: three of the meshes' texels, then the clip's.
inline void SceneTexels(int t, uint8_t* rgba) {
  if (t < 3) {
    Texels(t, rgba);
  } else {
    ClipTexels(rgba);
  }
}

}  // namespace demoscene
