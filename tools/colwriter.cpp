/*
 * Builds the bytes of collision files from plain descriptions, in a script form and a binary form
 * that differ in a few fields. Each file function appends fields to an Out in file order, so the
 * order of the calls is the format. Objects, maps and instances get an in-file header in script
 * form through WithHeader; sets and game materials have none. The AddCol functions put the results
 * into a Level, for most kinds in both forms and with the keys the file refers to.
 */
#include "tools/colwriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "tools/bigwriter.h"
#include "tools/littleout.h"

namespace tools {
namespace {

struct Out : LittleOut {
  void V(const Vec& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
};

// Writes the fields that belong to the type and nothing for other types, so a zone of type 9 ends
// after its name.
void Shape(Out& o, const ColShape& s) {
  if (s.type == 2) {
    o.V(s.a);
    o.F32(s.radius);
  } else if (s.type == 1) {
    o.V(s.a);
    o.V(s.b);
  } else if (s.type == 3) {
    o.V(s.a);
    o.F32(s.radius);
    o.F32(s.height);
  }
}

// The two forms differ in the name: both store its length without the terminator, but only the
// script form adds the characters and a zero byte. A zone named "z" has length 1 in both, followed
// by two more bytes in script form.
void Zone(Out& o, const ColZoneDesc& z, bool own, bool script) {
  o.U8(z.flags);
  o.U8(z.shape.type);
  o.U8(z.extra1);
  o.U8(z.extra2);
  // Only an instance's own zones have this extra byte; the zones of a set don't.
  if (own && script) o.U8(0);
  o.U32(static_cast<uint32_t>(z.name.size()));
  if (script) {
    o.s += z.name;
    o.U8(0);
  }
  Shape(o, z.shape);
}

std::string WithHeader(const std::string& body, DataForm form) {
  return form == DataForm::kScript ? InFileHeader(1) + body : body;
}

// The cross product of b - a and c - a, scaled to length 1. The order of the points sets its
// direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two gives (0,0,-1).
Vec Normal(const Vec& a, const Vec& b, const Vec& c) {
  const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  // A triangle without area keeps its zero vector instead of dividing by zero.
  if (l > 0) n = {n.x / l, n.y / l, n.z / l};
  return n;
}

}  // namespace

std::string ColGameMaterialFile(const std::vector<ColMaterial>& materials) {
  Out o;
  o.U32(static_cast<uint32_t>(materials.size()));
  // All ids come first and the records follow in the same order, so a record is matched to its id
  // by position.
  for (const ColMaterial& m : materials) o.U32(m.id);
  for (const ColMaterial& m : materials) {
    o.U32(m.flags);
    o.F32(m.coef1);
    o.F32(m.coef2);
    o.U8(m.value1);
    o.U8(m.value2);
    o.U16(static_cast<uint16_t>(m.idField));
  }
  return o.s;
}

std::string ColEventObjects(const std::vector<ColLine>& lines) {
  Out o;
  o.U32(static_cast<uint32_t>(lines.size()));
  for (const ColLine& l : lines) {
    o.U32(l.kind);
    // Other kinds consist of the kind alone, yet still count in the total above.
    if (l.kind != 1 && l.kind != 2) continue;
    // Bit 31 tells whether the extra word follows the value, and the low 30 bits hold the subtype.
    // Subtype 3 with an extra word becomes 0x80000003.
    o.U32((l.subType & 0x3FFFFFFFu) | (l.hasExtra ? 0x80000000u : 0u));
    o.V(l.v0);
    o.V(l.v1);
    o.V(l.normal);
    o.F32(l.value);
    if (l.hasExtra) o.U32(l.extra);
  }
  return o.s;
}

// Types 1 to 3 are single shapes and type 5 is a mesh. Any other type gets just the common fields
// and the events.
std::string ColObjectFile(const ColObjectDesc& d, DataForm form) {
  Out o;
  o.U32(d.gameMaterial);
  o.U8(d.type);
  o.U8(d.flags);
  if (d.type >= 1 && d.type <= 3) {
    o.U32(d.materialId);
    ColShape s = d.shape;
    // Shape chooses its fields by the shape's own type, which callers may leave unset, so the
    // object's type overrides it.
    s.type = d.type;
    Shape(o, s);
  } else if (d.type == 5) {
    o.U32(static_cast<uint32_t>(d.points.size()));
    for (const Vec& p : d.points) o.V(p);
    std::vector<Vec> normals = d.normals;
    // Given normals are written unchanged. Otherwise one is computed per triangle, in the order in
    // which the elements list them.
    if (normals.empty())
      for (const ColElement& e : d.elements)
        for (const ColTriangle& t : e.triangles) {
          // A triangle that names a point beyond the list (a fixture of damaged data) gets a zero normal.
          const size_t n = d.points.size();
          if (t.p[0] >= n || t.p[1] >= n || t.p[2] >= n) {
            normals.push_back(Vec{0, 0, 0});
            continue;
          }
          normals.push_back(Normal(d.points[t.p[0]], d.points[t.p[1]], d.points[t.p[2]]));
        }
    o.U32(static_cast<uint32_t>(normals.size()));
    for (const Vec& n : normals) o.V(n);
    o.U32(static_cast<uint32_t>(d.elements.size()));
    for (const ColElement& e : d.elements) {
      o.U16(static_cast<uint16_t>(e.triangles.size()));
      o.U16(e.flags);
      o.U32(e.materialId);
      for (const ColTriangle& t : e.triangles)
        for (uint16_t p : t.p) o.U16(p);
    }
    // The binary form always has the neighbours. In script form they are optional, and the marker
    // word below announces them.
    const bool neighbours = d.neighbourBlock || form == DataForm::kBinary;
    if (neighbours) {
      if (form == DataForm::kScript) o.U32(0xFFFEDCBAu);
      // There are no counts here: the order must match the triangles written above. A neighbour of
      // -1 is stored as 0xFFFF.
      for (const ColElement& e : d.elements)
        for (const ColTriangle& t : e.triangles)
          for (int16_t n : t.neighbour) o.U16(static_cast<uint16_t>(n));
    }
    // The boxes come after the neighbours and depend on them: a script file without the neighbour
    // block has no boxes even when the flag is set.
    if (neighbours && (d.flags & 0x08) != 0) {
      o.U32(static_cast<uint32_t>(d.ok3.size()));
      for (const ColOK3Box& b : d.ok3) {
        o.U32(static_cast<uint32_t>(b.entries.size()));
        o.V(b.max);
        o.V(b.min);
        for (const ColOK3Entry& e : b.entries) {
          o.U16(e.element);
          o.U16(static_cast<uint16_t>(e.triangles.size()));
          for (uint16_t t : e.triangles) o.U16(t);
        }
      }
    }
  }
  // When eventCount is false, even the event count is left out; an empty list would still write a
  // zero.
  if (d.eventCount) o.s += ColEventObjects(d.events);
  return WithHeader(o.s, form);
}

std::string ColMapFile(const ColMapDesc& d, DataForm form) {
  Out o;
  if (d.single) {
    // A single map is just one key, and an empty list writes kNoKey in its place.
    o.U32(d.cobs.empty() ? kNoKey : d.cobs[0]);
    return WithHeader(o.s, form);
  }
  o.U8(static_cast<uint32_t>(d.cobs.size()));
  o.U8(d.format);
  o.U8(d.flags);
  o.U8(d.extra);
  for (uint32_t k : d.cobs) o.U32(k);
  // Format 255 ends after the keys, without an event block.
  if (d.format != 255) o.s += ColEventObjects(d.events);
  return WithHeader(o.s, form);
}

std::string ColSetFile(const ColSetDesc& d, DataForm form) {
  const bool script = form == DataForm::kScript;
  Out o;
  // An override of 0 or more replaces the real number of zones, while the zones written below stay
  // the same.
  o.U8(d.countOverride >= 0 ? static_cast<uint32_t>(d.countOverride) : static_cast<uint32_t>(d.zones.size()));
  o.U8(d.flags);
  if (script) o.U16(0);
  for (uint8_t s : d.slots) o.U8(s);
  for (const ColZoneDesc& z : d.zones) Zone(o, z, false, script);
  return o.s;
}

std::string ColInstanceFile(const ColInstanceDesc& d, DataForm form) {
  const bool script = form == DataForm::kScript;
  Out o;
  o.U32(d.set);
  // A key-only instance ends after the set's key.
  if (!d.keyOnly) {
    o.U8(d.nbZones);
    o.U8(d.nbSetZones);
    o.U8(d.nbOwnZones);
    o.U8(d.priority);
    for (uint8_t i : d.indexes) o.U8(i);
    for (const ColZoneDesc& z : d.ownZones) Zone(o, z, true, script);
    o.U16(d.activation);
    o.U16(d.ownMask);
    if (script) o.U16(0);
    o.U16(d.materialMask);
    o.U16(d.flags);
    o.U8(d.user1);
    o.U8(d.user2);
  }
  return WithHeader(o.s, form);
}

namespace {
// Keeps the keys that name a file, leaving out 0 and kNoKey. Order and duplicates are preserved.
std::vector<FileRef> Named(const std::vector<uint32_t>& keys) {
  std::vector<FileRef> refs;
  for (uint32_t k : keys)
    if (k != 0 && k != kNoKey) refs.push_back({k});
  return refs;
}
}  // namespace

void AddColGameMaterial(Level* level, uint32_t key, const std::vector<ColMaterial>& materials) {
  // Game materials have a single form, so they are added raw and without references.
  level->AddRaw(key, ColGameMaterialFile(materials));
}

void AddColObject(Level* level, uint32_t key, const ColObjectDesc& d) {
  level->AddFile(key, ColObjectFile(d, DataForm::kScript), ColObjectFile(d, DataForm::kBinary),
                 Named({d.gameMaterial}));
}

void AddColMap(Level* level, uint32_t key, const ColMapDesc& d) {
  // A single map names only its first collision object.
  const size_t named = d.single ? std::min<size_t>(d.cobs.size(), 1) : d.cobs.size();
  // Limits the references to the keys the file really contains: all of them, or at most the first
  // for a single map.
  const std::vector<uint32_t> keys(d.cobs.begin(), d.cobs.begin() + static_cast<std::ptrdiff_t>(named));
  level->AddFile(key, ColMapFile(d, DataForm::kScript), ColMapFile(d, DataForm::kBinary), Named(keys));
}

void AddColSet(Level* level, uint32_t key, const ColSetDesc& d) {
  level->AddFile(key, ColSetFile(d, DataForm::kScript), ColSetFile(d, DataForm::kBinary), {});
}

void AddColInstance(Level* level, uint32_t key, const ColInstanceDesc& d) {
  level->AddFile(key, ColInstanceFile(d, DataForm::kScript), ColInstanceFile(d, DataForm::kBinary),
                 Named({d.set}));
}

}  // namespace tools
