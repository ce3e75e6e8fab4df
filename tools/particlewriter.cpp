/*
 * Writes a particle record as one run of fields whose presence depends on two version numbers, the
 * option bits and the render mode. Fields up to the level-of-detail floor are gated by the body
 * version, those after it by the header version. The graphic-object function puts a type and
 * version header in front of the same body. A reader has to repeat the same tests in the same
 * order, so a gate cannot change on one side alone.
 */
#include "tools/particlewriter.h"

#include <cstring>

#include "tools/littleout.h"

namespace tools {

namespace {

struct Out : LittleOut {
  void F(float f) { F32(f); }
  void F(const float* f, int n) {
    for (int i = 0; i < n; ++i) F(f[i]);
  }
  void Timebase(const TimebaseDesc& t) {
    // The override replaces only the count; the keys given are all still written.
    U16(static_cast<uint16_t>(t.countOverride >= 0 ? t.countOverride : static_cast<int64_t>(t.keys.size())));
    for (const auto& k : t.keys) {
      F(k.first);
      F(k.second);
    }
  }
};

}  // namespace

std::string WriteParticleRecord(const ParticleRecordDesc& d) {
  Out o;
  const uint32_t h = d.headerVersion;
  // Below header version 21 the body carries its own version, which then rules the v gates. With
  // header 20 and own version 46 the render mode and strip fields are written, but the h gates
  // near the end stay shut.
  const uint32_t v = h < 21 ? d.ownVersion : h;
  o.U32(d.capacity);
  if (h < 21) o.U32(d.ownVersion);
  o.U32(d.flags);
  if (v >= 20) o.U32(d.options);
  o.U8(static_cast<uint8_t>(d.shape));
  o.U8(static_cast<uint8_t>(d.speedMode));
  if (v >= 37) o.U8(d.renderMode);
  // Before version 29 only the third offset component is stored; from 29 the first two precede it.
  if (v >= 29) o.F(d.offset, 2);
  o.F(d.offset[2]);
  if (v >= 30) {
    o.F(d.floorRotation);
    o.F(d.ceilingRotation);
    o.F(d.rotationFriction);
  }
  o.F(d.shapeSize, 3);
  // From version 36 there are three pairs here; older bodies hold a single frequency, taken from
  // the first of its pair.
  if (v >= 36) {
    o.F(d.emitTime, 2);
    o.F(d.frequency, 2);
    o.F(d.pause, 2);
  } else {
    o.F(d.frequency[0]);
  }
  o.F(d.speed, 2);
  if (v >= 26) o.F(d.emitterVelocity);
  if (v >= 27) o.F(d.wind);
  o.F(d.spread, 2);
  o.F(d.width, 2);
  o.F(d.height, 2);
  if (v >= 31) o.F(d.stretch, 2);
  if (v >= 32) o.F(d.swingPeriodMin);
  o.F(d.life, 2);
  o.F(d.death, 2);
  o.F(d.birth, 2);
  o.F(d.acceleration, 3);
  o.F(d.friction);
  o.F(d.deathGrowth);
  o.U32(d.birthColor);
  o.U32(d.lifeColor);
  o.U32(d.deathColor);
  o.U32(d.endColor);
  if ((d.options & 0x200000u) != 0)
    for (uint32_t c : d.altColors) o.U32(c);
  o.F(d.floorHeight);
  o.F(d.floorBounce);
  o.F(d.ceilingHeight);
  o.F(d.ceilingBounce);
  o.F(d.rotation, 4);
  o.U8(d.columns);
  o.U8(d.rows);
  o.U8(static_cast<uint8_t>(d.animStepMin));
  if (v >= 47) o.U8(static_cast<uint8_t>(d.animStepMax));
  if (v >= 42) o.U8(d.mirror);
  o.U32(d.meshKey);
  if (v >= 49) {
    o.U32(d.trailKey);
    o.U16(d.trailLimit);
  }
  o.U32(d.deathStartKey);
  o.U16(d.deathStartCount);
  o.U32(d.spawnAKey);
  o.U16(d.spawnALimit);
  if (v >= 16) {
    o.U32(d.spawnBKey);
    o.U16(d.spawnBLimit);
  }
  // From version 37 the render mode picks the block: 1 writes the object fields, 2 the strip
  // fields, and other modes nothing. Versions 14 to 36 write the legacy key instead.
  const bool objects = v >= 37 ? d.renderMode == 1 : (d.flags & 0x10000000u) != 0;
  if (v >= 37 && objects) {
    o.U32(d.object3DKey);
    o.U8(d.options3D);
    if (v >= 38) {
      o.U8(static_cast<uint8_t>(d.textureLevel));
      o.F(d.scroll, 2);
    }
    if (v >= 40) o.F(d.scale3D, 2);
  } else if (v >= 37 && d.renderMode == 2) {
    if (v >= 39) o.U8(static_cast<uint8_t>(d.stripA));
    // Version 45 stores this as one byte; from 46 it is a full word followed by the axis switch,
    // so the two tests must not overlap.
    if (v == 45) o.U8(static_cast<uint8_t>(d.stripB));
    if (v >= 46) {
      o.U32(d.stripB);
      o.U32(d.stripAxisSwitch);
    }
    if (v >= 48) o.U8(d.stripGrowth);
  } else if (v >= 14 && v <= 36) {
    o.U32(d.legacyObjectKey);
  }
  if (v >= 15) {
    o.F(d.rotation2, 4);
    o.F(d.rotation3, 4);
  }
  if (v >= 17) {
    o.U8(d.axis1);
    o.U8(d.axis2);
  }
  if (v >= 18) o.U32(d.soundEvent);
  if (v >= 19) o.U32(d.spare);
  if (v >= 47) o.U8(d.animRate);
  if (v >= 22) o.U8(static_cast<uint8_t>(d.attractorMode));
  if (v >= 28) o.U32(d.attractorKey);
  if (v >= 22) o.F(d.attractor, 5);
  if (v >= 23) o.F(d.attractorScale);
  if (v >= 22) o.F(d.attractorTarget, 3);
  if (v >= 24) o.F(d.disturbance, 3);
  if (v >= 25) o.F(d.pushCaps, 2);
  if ((d.options & 0x800u) != 0) o.F(d.lodFloor);
  const bool timebase = (d.options & 0x08000000u) != 0;
  // The timebases arrive in two steps: header 33 writes the first seven, and header 34 adds the
  // frame variants and the eighth.
  if (h > 32 && timebase) {
    o.F(d.timebaseLife, 2);
    for (int i = 0; i < 7; ++i) o.Timebase(d.timebase[i]);
  }
  if (h > 33 && timebase) {
    o.U8(d.frameVariants);
    o.Timebase(d.timebase[7]);
  }
  if (h > 34) o.F(d.shapeAngles, 3);
  if (h > 39) o.F(d.startDelay, 2);
  if (h > 40) {
    o.U32(d.sortKey);
    o.U32(d.sortGroup);
  }
  if (h > 43) o.F(d.pivot, 2);
  return o.s;
}

// The body does not contain the header version, so it has to come first for a reader to know which
// gates apply.
std::string WriteParticleGraphicObject(const ParticleRecordDesc& d) {
  Out o;
  o.U32(11);
  o.U32(d.headerVersion);
  return o.s + WriteParticleRecord(d);
}

}  // namespace tools
