#include "tools/meshwriter/dancermesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/dancerrig.h"

namespace tools {

namespace {

constexpr float kPi = 3.14159265f;

Vec Add(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Mul(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Unit(Vec a) {
  const float l = std::sqrt(Dot(a, a));
  return l > 0 ? Mul(a, 1.0f / l) : Vec{0, 0, 1};
}

// The blend table: 0 the body alone, then for each arm (left 1 to 4, right 5 to 8) the arm's share in
// quarters from a quarter to the whole, the rest the body's.
constexpr uint32_t kBlendSteps = 4, kBlendCount = 1 + 2 * kBlendSteps;
uint8_t BlendOf(int arm, float share) {
  const auto q = static_cast<int>(std::lround(std::clamp(share, 0.0f, 1.0f) * kBlendSteps));
  if (arm == 0 || q == 0) return 0;
  return static_cast<uint8_t>(1 + (arm - 1) * kBlendSteps + (q - 1));
}
// A point of an arm part follows the arm more the farther it is out from the shoulder: the body alone
// inside the chest, the arm alone past the shoulder's joint.
float ArmShare(Vec p) {
  const float out = std::fabs(p.x) - kDancerShoulderX;
  return std::clamp((out + 0.12f) / 0.3f, 0.0f, 1.0f);
}

// A row vector times the matrix's 3x3 part.
Vec Turned(Vec v, const Mat& m) {
  return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9],
          v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10]};
}
Vec Pivot(int arm) { return {arm == 1 ? -kDancerShoulderX : kDancerShoulderX, 0, kDancerShoulderZ}; }

// The texture's columns: the legs, the torso and the arms 8 texels wide each, the head 40.
enum Column { kLegs = 0, kTorso = 1, kArms = 2, kHead = 3 };
constexpr float kColumnLeft[4] = {0, 8, 16, 24}, kColumnWidth[4] = {8, 8, 8, 40};

class Figure {
 public:
  // A tube along `path`, with an elliptical section of radii rx (along `side`, projected off the path)
  // and ry at each point; `v` gives each ring's row in the texture's column. Ends are left open (the
  // joints' balls close them).
  void Tube(const std::vector<Vec>& path, const std::vector<float>& rx, const std::vector<float>& ry,
            const std::vector<float>& v, Vec side, Column column, int arm, int around = 10) {
    const auto base = static_cast<uint16_t>(points_.size());
    for (size_t i = 0; i < path.size(); ++i) {
      const Vec t = Unit(Sub(path[std::min(i + 1, path.size() - 1)], path[i > 0 ? i - 1 : 0]));
      const Vec n1 = Unit(Sub(side, Mul(t, Dot(side, t))));
      const Vec n2 = Cross(n1, t);
      for (int k = 0; k <= around; ++k) {
        const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(around);
        const float c = std::cos(a), s = std::sin(a);
        const Vec p = Add(path[i], Add(Mul(n1, rx[i] * c), Mul(n2, ry[i] * s)));
        const Vec n = Unit(Add(Mul(n1, c / rx[i]), Mul(n2, s / ry[i])));
        Point(p, n, column, static_cast<float>(k) / static_cast<float>(around), v[i], arm);
      }
    }
    Grid(base, static_cast<int>(path.size()), around + 1);
  }
  // An ellipsoid about `centre` with radii r, its poles on z; rows from `v0` at the top to `v1` at the
  // bottom of its column.
  void Ball(Vec centre, Vec r, Column column, float v0, float v1, int arm, int rings = 8, int around = 12) {
    const auto base = static_cast<uint16_t>(points_.size());
    for (int i = 0; i <= rings; ++i) {
      const float lat = kPi * static_cast<float>(i) / static_cast<float>(rings);
      for (int k = 0; k <= around; ++k) {
        // Longitude 0 faces the viewer (+y), so the texture's middle is the front.
        const float lon = 2 * kPi * static_cast<float>(k) / static_cast<float>(around) - kPi / 2;
        const Vec d{std::sin(lat) * std::cos(lon), std::sin(lat) * std::sin(lon), std::cos(lat)};
        const Vec p = Add(centre, {d.x * r.x, d.y * r.y, d.z * r.z});
        const Vec n = Unit({d.x / r.x, d.y / r.y, d.z / r.z});
        Point(p, n, column, static_cast<float>(k) / static_cast<float>(around),
              v0 + (v1 - v0) * static_cast<float>(i) / static_cast<float>(rings), arm);
      }
    }
    Grid(base, rings + 1, around + 1);
  }
  GeometryDesc Build() const {
    GeometryDesc g;
    g.vertices.positions = points_;
    g.vertices.normals = normals_;
    g.vertices.uv0 = uvs_;
    g.vertices.colours.assign(points_.size(), 0xFFFFFFFFu);
    // One ponderation list per bone, each bind matrix taking the figure to its bone's rest place (the
    // shoulders for the arms); written last bone first, as the loader fills its slots from the end.
    g.skinned = true;
    for (int bone = 2; bone >= 0; --bone) {
      SkinList list;
      list.bone = static_cast<uint16_t>(bone);
      list.bind = bone == 0 ? Mat::Translation(0, 0, 0) : Inverse(DancerArmMatrix(bone, kDancerRigModelled));
      g.skin.lists.push_back(list);
    }
    g.blends.push_back({{0, 0, 0}, {1.0f, 0.0f, 0.0f}});
    for (uint32_t arm = 1; arm <= 2; ++arm)
      for (uint32_t q = 1; q <= kBlendSteps; ++q) {
        const float w = static_cast<float>(q) / kBlendSteps;
        g.blends.push_back(q == kBlendSteps ? BlendDesc{{arm, 0, 0}, {1.0f, 0.0f, 0.0f}}
                                            : BlendDesc{{arm, 0, 0}, {w, 1.0f - w, 0.0f}});
      }
    ElementDesc e;
    e.indices = TriangleList(triangles_, 1 | 2 | 4 | 8, 1);
    BucketDesc bucket;
    for (uint16_t k = 0; k < kBlendCount; ++k) bucket.blends[k] = k;
    bucket.indices = TriangleList(triangles_, 1 | 2 | 4 | 8 | 32, 1);
    // Each vertex's matrix number is its blend's slot in the bucket.
    for (uint16_t v : triangles_) bucket.indices.matrices.push_back(blends_[v]);
    e.buckets = {bucket};
    g.elements = {e};
    return g;
  }

 private:
  // The inverse of a bone matrix (a turn and a place).
  static Mat Inverse(const Mat& bone) {
    Mat r = bone;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[4 * i + j] = bone.m[4 * j + i];
    const Vec t = Turned({-bone.m[12], -bone.m[13], -bone.m[14]}, r);
    r.m[12] = t.x, r.m[13] = t.y, r.m[14] = t.z;
    return r;
  }
  // A point given with the arm held out level; an arm part's point is turned down about its shoulder by its
  // share of the modelled turn, so that the shoulder bends evenly from the body into the arm.
  void Point(Vec p, Vec n, Column column, float u, float v, int arm) {
    const float share = arm == 0 ? 0.0f : ArmShare(p);
    if (arm != 0) {
      const Mat turn = DancerArmMatrix(arm, share * kDancerRigModelled);
      const Vec pivot = Pivot(arm);
      const Vec q = Turned(Sub(p, pivot), turn);
      points_.push_back(Add(pivot, q));
      normals_.push_back(Unit(Turned(n, turn)));
    } else {
      points_.push_back(p);
      normals_.push_back(n);
    }
    // Inside the column, away from its edges, so that the filter never reaches the next part's texels.
    uvs_.push_back({(kColumnLeft[column] + 1.0f + (kColumnWidth[column] - 2.0f) * u) / kDancerTextureWidth,
                    (1.0f + 30.0f * std::clamp(v, 0.0f, 1.0f)) / kDancerTextureHeight});
    blends_.push_back(BlendOf(arm, share));
  }
  // Quads between consecutive rows of `columns` points, wound counter-clockwise seen from outside.
  void Grid(uint16_t base, int rows, int columns) {
    for (int i = 0; i + 1 < rows; ++i)
      for (int k = 0; k + 1 < columns; ++k) {
        const auto a = static_cast<uint16_t>(base + i * columns + k), b = static_cast<uint16_t>(a + 1),
                   c = static_cast<uint16_t>(a + columns), d = static_cast<uint16_t>(c + 1);
        triangles_.insert(triangles_.end(), {a, c, b, b, c, d});
      }
  }
  std::vector<Vec> points_, normals_;
  std::vector<UV> uvs_;
  std::vector<uint8_t> blends_;
  std::vector<uint16_t> triangles_;
};

}  // namespace

Mat DancerArmMatrix(int arm, float turn) {
  const float c = std::cos(turn), s = arm == 1 ? std::sin(turn) : -std::sin(turn);
  const Vec pivot = Pivot(arm);
  Mat m = Mat::Translation(pivot.x, pivot.y, pivot.z);
  m.m[0] = c, m.m[2] = s;    // I
  m.m[8] = -s, m.m[10] = c;  // K
  m.type = 0x2 | 0x4;        // a turn and a place
  return m;
}

GeometryDesc DancerFigure() {
  Figure f;
  const float sx = kDancerShoulderX, sz = kDancerShoulderZ;
  // The legs from the hips down to the ankles, the trousers' rows, and the feet pointing at the viewer.
  for (float side : {-1.0f, 1.0f}) {
    f.Tube({{side * 0.2f, 0, 1.5f},
            {side * 0.23f, 0, 1.1f},
            {side * 0.25f, 0.02f, 0.72f},
            {side * 0.26f, 0, 0.35f},
            {side * 0.27f, -0.02f, 0.12f}},
           {0.19f, 0.17f, 0.13f, 0.11f, 0.09f}, {0.19f, 0.17f, 0.13f, 0.11f, 0.09f},
           {0.0f, 0.25f, 0.5f, 0.75f, 0.9f}, {1, 0, 0}, kLegs, 0);
    f.Ball({side * 0.27f, 0.1f, 0.08f}, {0.11f, 0.24f, 0.09f}, kLegs, 0.92f, 1.0f, 0, 6, 10);
  }
  // The hips, the torso from the waist up to the shoulders, the neck and the head.
  // The hips' ball stays just inside the torso where they meet, so that no two surfaces fight; the torso
  // closes about the neck at its top.
  f.Ball({0, 0, 1.5f}, {0.37f, 0.215f, 0.24f}, kTorso, 0.0f, 0.08f, 0);
  f.Tube(
      {{0, 0, 1.5f}, {0, 0, 1.8f}, {0, 0, 2.15f}, {0, 0, 2.45f}, {0, 0, 2.66f}, {0, 0, 2.75f}, {0, 0, 2.8f}},
      {0.38f, 0.34f, 0.42f, 0.5f, 0.46f, 0.3f, 0.11f}, {0.23f, 0.21f, 0.25f, 0.27f, 0.24f, 0.16f, 0.1f},
      {0.1f, 0.3f, 0.55f, 0.75f, 0.9f, 0.97f, 1.0f}, {1, 0, 0}, kTorso, 0, 14);
  f.Tube({{0, 0, 2.72f}, {0, 0, 2.98f}}, {0.1f, 0.1f}, {0.1f, 0.1f}, {0.75f, 0.8f}, {1, 0, 0}, kHead, 0, 8);
  f.Ball({0, 0, 3.2f}, {0.24f, 0.26f, 0.32f}, kHead, 0.0f, 0.7f, 0, 10, 16);
  // The arms from the shoulders (given held out, turned down as they are made), the sleeves to the elbows,
  // and the hands.
  for (float side : {-1.0f, 1.0f}) {
    const int arm = side < 0 ? 1 : 2;
    f.Ball({side * (sx - 0.05f), 0, sz - 0.02f}, {0.17f, 0.17f, 0.17f}, kArms, 0.0f, 0.1f, arm, 6, 10);
    f.Tube({{side * (sx - 0.1f), 0, sz},
            {side * (sx + 0.2f), 0, sz},
            {side * (sx + 0.5f), 0, sz},
            {side * (sx + 0.75f), 0, sz},
            {side * (sx + 1.0f), 0, sz}},
           {0.14f, 0.12f, 0.1f, 0.085f, 0.07f}, {0.15f, 0.13f, 0.1f, 0.085f, 0.07f},
           {0.1f, 0.3f, 0.5f, 0.7f, 0.85f}, {0, 0, 1}, kArms, arm, 10);
    f.Ball({side * (sx + 1.1f), 0, sz}, {0.13f, 0.07f, 0.11f}, kArms, 0.88f, 1.0f, arm, 6, 10);
  }
  return f.Build();
}

DancerColours DancerPlayerColours(int32_t player) {
  static const DancerColours kColours[4] = {
      {0xE8502Au, 0x5A2418u},  // red
      {0x2F78E0u, 0x1C2E5Cu},  // blue
      {0x3CB44Bu, 0x1E4A24u},  // green
      {0xE8C020u, 0x5C4A14u},  // yellow
  };
  return kColours[static_cast<uint32_t>(player) % 4];
}

std::string DancerTexturePixels(int32_t player) {
  const DancerColours c = DancerPlayerColours(player);
  const uint32_t skin = 0xF0C8A0u, hair = 0x3A2818u, shoe = 0x202020u, belt = 0x303030u, white = 0xF4F4F0u;
  std::string pixels;
  for (uint32_t y = 0; y < kDancerTextureHeight; ++y)
    for (uint32_t x = 0; x < kDancerTextureWidth; ++x) {
      const int column = x < 24 ? static_cast<int>(x / 8) : kHead;
      const float v = (static_cast<float>(y) - 1.0f) / 30.0f,
                  u = (static_cast<float>(x) - kColumnLeft[column] - 1.0f) / (kColumnWidth[column] - 2.0f);
      uint32_t rgb = 0;
      switch (column) {
        case kLegs:
          rgb = v < 0.04f ? belt : v < 0.9f ? c.trousers : shoe;
          break;
        case kTorso:
          // The shirt, a white band across the chest, the collar.
          rgb = v < 0.09f ? belt : (v > 0.62f && v < 0.7f) ? white : v > 0.95f ? white : c.shirt;
          break;
        case kArms:
          rgb = v < 0.55f ? c.shirt : v < 0.6f ? white : skin;
          break;
        default: {
          // The head (its rows from the crown, v 0, to the chin, v 0.7): hair over the top and the back,
          // the face in front (the column's middle) with its eyes, brows and mouth; the neck below.
          const float du = u - 0.5f;
          const bool front = std::fabs(du) < 0.17f;
          const bool eye = v > 0.3f && v < 0.37f && std::fabs(std::fabs(du) - 0.055f) < 0.022f;
          const bool brow = v > 0.26f && v < 0.29f && std::fabs(std::fabs(du) - 0.055f) < 0.03f;
          const bool mouth = v > 0.44f && v < 0.5f && std::fabs(du) < 0.05f;
          if (eye)
            rgb = 0x2A1C10u;
          else if (brow)
            rgb = hair;
          else if (mouth)
            rgb = 0xB05048u;
          else
            rgb = v < (front ? 0.22f : 0.56f) ? hair : skin;
          break;
        }
      }
      // Shading that keeps a little texture on the cloth, and the alpha for the dissolve.
      const uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
      const uint32_t alpha = 0xA0 + (hash >> 3) % 0x60;
      const float shade = 0.92f + 0.08f * static_cast<float>((hash >> 11) % 3) / 2.0f;
      const auto ch = [&](int s) {
        return static_cast<uint32_t>(std::lround(static_cast<float>((rgb >> s) & 0xFF) * shade)) & 0xFF;
      };
      const uint32_t bgra = ch(0) | (ch(8) << 8) | (ch(16) << 16) | (alpha << 24);
      for (int s = 0; s < 32; s += 8) pixels += static_cast<char>((bgra >> s) & 0xFF);
    }
  return pixels;
}

}  // namespace tools
