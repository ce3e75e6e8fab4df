#include "tools/mdfwriter.h"

#include "tools/eventtrackwriter.h"

namespace tools {

namespace {
bool ChannelOn(uint32_t mask, uint32_t i) { return (mask & (1u << (i + i / 3 + 1))) != 0; }
}  // namespace

std::string MdfChain(const std::vector<MdfRecord>& records, bool endWord) {
  std::string out;
  for (const MdfRecord& r : records) {
    PutU32(out, r.type);
    PutU32(out, r.flags);
    if ((r.flags & kMdfHasPlatformMask) != 0) PutU32(out, r.platform);
    out += r.payload;
  }
  if (endWord) PutU32(out, 0xFFFFFFFFu);
  return out;
}

std::string MdfPendulaPayload(const MdfPendulaDesc& d) {
  std::string out;
  PutU32(out, d.version);
  if (d.version == 0) return out;
  PutU32(out, d.axes);
  for (uint32_t i = 0; i < 3; ++i) {
    if ((d.axes & (1u << i)) == 0) continue;
    PutF32(out, d.axis[i].amplitude);
    PutF32(out, d.axis[i].ratioTime);
    PutF32(out, d.axis[i].ratioInit);
    PutF32(out, d.axis[i].frequency);
  }
  return out;
}

std::string MdfAnimatedScalePayload(const std::array<float, 3>& minimum, const std::array<float, 3>& maximum,
                                    const std::array<float, 3>& speed, uint32_t version) {
  std::string out;
  PutU32(out, version);
  for (const auto* v : {&minimum, &maximum, &speed})
    for (float f : *v) PutF32(out, f);
  return out;
}

std::string MdfAnimatedMaterialPayload(const MdfAnimatedMaterialDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU32(out, d.kind);
  PutU32(out, d.layer);
  if (d.version >= 2) PutU32(out, d.wordA);
  if (d.version >= 3) PutU32(out, d.wordB);
  if (d.kind == 1) {
    // Three floats; version >= 1: a byte, three floats, a byte; version >= 4: two floats.
    size_t f = 0;
    auto next = [&] { PutF32(out, f < d.floats.size() ? d.floats[f] : 0.0f), ++f; };
    for (int i = 0; i < 3; ++i) next();
    if (d.version >= 1) {
      PutU8(out, d.bytes[0]);
      for (int i = 0; i < 3; ++i) next();
      PutU8(out, d.bytes[1]);
    }
    if (d.version >= 4) next(), next();
  } else if (d.kind == 5) {
    PutU32(out, d.kind5Word);
    PutF32(out, d.kind5Float);
    PutU32(out, d.recordCount >= 0 ? static_cast<uint32_t>(d.recordCount)
                                   : static_cast<uint32_t>(d.records.size()));
    for (const auto& r : d.records)
      for (float v : r) PutF32(out, v);
  } else if (d.kind <= 4) {
    for (float v : d.floats) PutF32(out, v);
  }
  return out;
}

std::string MdfAnimatedPAGPayload(const MdfAnimatedPAGDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  for (float v : {d.delayMin, d.delayMax, d.valueMin, d.valueMax, d.periodMin, d.periodMax}) PutF32(out, v);
  PutU32(out, d.object);
  return out;
}

std::string MdfAnimatedGAOPayload(const MdfAnimatedGAODesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.mask);
  if (d.version > 1) {
    PutU32(out, d.reference);
    for (float f : d.vector) PutF32(out, f);
  }
  if (d.version >= 3) PutF32(out, d.speed);
  for (uint32_t i = 0; i < 9; ++i) {
    if (!ChannelOn(d.mask, i)) continue;
    const MdfChannelDesc& c = d.channels[i];
    PutU32(out, c.kind);
    size_t want = c.kind == 0   ? 6
                  : c.kind == 1 ? 10
                  : c.kind == 2 ? 4
                  : c.kind == 3 ? (d.version >= 1 ? 3 : 2)
                                : 0;
    for (size_t f = 0; f < want; ++f) PutF32(out, f < c.floats.size() ? c.floats[f] : 0.0f);
    if (c.kind == 0 || c.kind == 1 || c.kind == 3) PutU32(out, c.word);
  }
  return out;
}

namespace {
void PutZone(std::string& out, const MdfAudioZone& z) {
  PutU8(out, z.kind);
  if (z.kind == 2) {
    for (float f : z.a) PutF32(out, f);
    PutF32(out, z.radius);
  } else if (z.kind == 1) {
    for (float f : z.a) PutF32(out, f);
    for (float f : z.b) PutF32(out, f);
  }
}
}  // namespace

std::string MdfAudioPayload(const MdfAudioDesc& d) {
  std::string body;
  if (d.version == 5) {
    PutU32(body, d.flags);
    PutU32(body, static_cast<uint32_t>(d.entry.size()));
    for (const MdfAudioMessage& m : d.entry)
      PutU32(body, m.id), PutU32(body, m.message), PutU32(body, m.type);
    PutU32(body, static_cast<uint32_t>(d.exit.size()));
    for (const MdfAudioMessage& m : d.exit) PutU32(body, m.id), PutU32(body, m.message), PutU32(body, m.type);
    PutZone(body, d.entryZone);
    if (!d.exit.empty() && (d.flags & 0x10) == 0) PutZone(body, d.exitZone);
    PutU32(body, d.listenerTest);
  } else {
    body = d.raw;
  }
  std::string out;
  PutU32(out, d.sizeWord >= 0 ? static_cast<uint32_t>(d.sizeWord) : static_cast<uint32_t>(body.size()));
  PutU32(out, d.version);
  return out + body;
}

std::string MdfReverbZonePayload(uint32_t version, uint32_t reverbType) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, version);
  if (version == 1) PutU32(out, reverbType);
  return out;
}

std::string MdfSoundBankPayload(bool hasBank, uint32_t key) {
  std::string out;
  PutU32(out, hasBank ? 1u : 0u);
  if (hasBank) PutU32(out, key);
  return out;
}

std::string MdfTexturePayload(uint32_t version, uint32_t identifier, float width, float height, float third,
                              uint32_t background) {
  std::string out;
  PutU32(out, version);
  PutU32(out, identifier);
  if (version == 1)
    for (int i = 0; i < 3; ++i) PutU32(out, 0);
  PutF32(out, width);
  PutF32(out, height);
  PutF32(out, third);
  if (version >= 2) PutU32(out, background);
  return out;
}

std::string MdfSoftBodyPayload(const MdfSoftBodyDesc& d) {
  std::string out;
  auto vec = [&out](const std::array<float, 3>& v) {
    for (float f : v) PutF32(out, f);
  };
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  if (d.version >= 3) PutU32(out, d.flags);
  if (d.version < 1) return out;
  PutU32(out, d.outer);
  PutU32(out, d.inner);
  PutU32(out, static_cast<uint32_t>(d.points.size()));
  PutU32(out, static_cast<uint32_t>(d.links.size()));
  PutU32(out, static_cast<uint32_t>(d.planes.size()));
  vec(d.gravity);
  if (d.version >= 10) vec(d.localForce);
  PutF32(out, d.stepSmoothing);
  vec(d.windScale);
  vec(d.maxForce);
  PutF32(out, d.freqU);
  PutF32(out, d.freqV);
  PutF32(out, d.speedU);
  PutF32(out, d.speedV);
  if (d.version >= 2) {
    PutF32(out, d.staticFriction);
    PutF32(out, d.dynamicFriction);
  }
  if (d.version >= 5)
    for (float f : d.tearing) PutF32(out, f);
  if (d.version >= 6) {
    PutU32(out, d.channel);
    PutU32(out, d.reference);
    PutF32(out, d.maxDisplacement);
    PutF32(out, d.follow);
  }
  if (d.version >= 7) PutU32(out, static_cast<uint32_t>(d.bones.size()));
  if (d.version >= 8) {
    PutF32(out, d.maxSpeed);
    PutF32(out, d.displacementAtMaxSpeed);
  }
  if (d.version >= 9) PutF32(out, d.displacementSmoothing);
  for (const MdfSoftBodyPoint& p : d.points) {
    PutU32(out, p.flags);
    PutU32(out, p.index);
    PutF32(out, p.u);
    PutF32(out, p.v);
    if (d.version >= 4 && (p.flags & 0x2u) != 0) PutU32(out, p.partner);
  }
  for (const MdfSoftBodyLink& l : d.links) {
    PutU32(out, l.first);
    PutU32(out, l.second);
    PutF32(out, l.rest);
  }
  for (const auto& p : d.planes)
    for (float f : p) PutF32(out, f);
  if (d.version >= 7)
    for (int32_t c : d.bones) PutU32(out, static_cast<uint32_t>(c));
  return out;
}

MdfSoftBodyDesc MdfSoftBodyRope(uint32_t n, float spacing) {
  MdfSoftBodyDesc d;
  for (uint32_t i = 0; i < n; ++i) {
    MdfSoftBodyPoint p;
    p.flags = i == 0 ? 0x1u : 0u;
    p.index = i;
    p.u = static_cast<float>(i) * 0.25f;
    p.v = 0.5f;
    d.points.push_back(p);
    if (i > 0) d.links.push_back({i - 1, i, spacing});
  }
  return d;
}

std::string MdfBeamGenPayload(const MdfBeamGenDesc& d) {
  std::string out;
  PutU32(out, d.version);
  if (d.version == 0) return out;
  PutU32(out, d.flags);
  PutU32(out, static_cast<uint32_t>(d.type));
  switch (d.type) {
    case 0:
    case 2:
    case 5:
      PutU32(out, static_cast<uint32_t>(d.rows));
      PutU32(out, static_cast<uint32_t>(d.columns));
      break;
    case 1:
      PutU32(out, static_cast<uint32_t>(d.columns));
      PutU32(out, static_cast<uint32_t>(d.rows));
      break;
    case 3:
      PutU32(out, 0);
      PutU32(out, d.count >= 0 ? static_cast<uint32_t>(d.count) : static_cast<uint32_t>(d.points.size()));
      for (const auto& p : d.points)
        for (float f : p) PutF32(out, f);
      break;
    case 4:
      PutU16(out, static_cast<uint16_t>(d.rows));
      PutF32(out, 0);
      PutU32(out, d.target);
      if (d.version > 2)
        PutU16(out, d.targetFlags);
      else
        PutU8(out, 0);
      PutU32(out, 0);
      if (d.version > 5) PutU16(out, d.boneIndex);
      PutU32(out, d.count >= 0 ? static_cast<uint32_t>(d.count) : static_cast<uint32_t>(d.skin.size()));
      for (const MdfBeamSkin& k : d.skin) {
        if (d.version > 6) {
          for (float f : k.position) PutF32(out, f);
          for (uint8_t b : k.bones) PutU8(out, b);
          for (uint8_t w : k.weights) PutU8(out, w);
        } else {
          PutU32(out, 0);
        }
      }
      break;
    default:
      break;
  }
  for (float f : d.params) PutF32(out, f);
  PutU32(out, d.startColor);
  PutU32(out, d.endColor);
  PutU32(out, d.flareColor);
  if (d.version > 7) {
    for (int i = 0; i < 5; ++i) PutU32(out, 0);
    for (int i = 0; i < 17; ++i) PutF32(out, i % 5 == 0 ? 1.0f : 0.0f);
  }
  PutU32(out, d.material);
  if (d.version > 1) PutU32(out, d.beamIndex);
  return out;
}

std::string MdfCharacterFxRefPayload(uint32_t version, uint32_t source) {
  std::string out;
  PutU32(out, version);
  PutU32(out, source);
  return out;
}

namespace {
void PutVec(std::string& out, const MdfVec3& v) {
  for (float f : v) PutF32(out, f);
}
}  // namespace

std::string MdfWindPayload(uint32_t version, const std::string& sourceRecord, uint32_t startSound,
                           uint32_t stopSound) {
  std::string out;
  PutU32(out, version);
  if (version > 1) return out;
  out += sourceRecord;
  if (version == 1) {
    PutU32(out, startSound);
    PutU32(out, stopSound);
  }
  return out;
}

std::string MdfDisturberPayload(const MdfDisturberDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutF32(out, d.scale);
  if (d.version >= 2) {
    PutU32(out, d.randomMode);
    PutF32(out, d.randomAmplitude);
    PutF32(out, d.randomPeriod);
  }
  if (d.version == 2)
    for (int i = 0; i < 10; ++i) PutU32(out, 0);
  if (d.version >= 3) {
    PutU32(out, d.grassWord);
    PutVec(out, d.grassVector);
    for (float f : d.grassFloats) PutF32(out, f);
  }
  if (d.version >= 8) {
    PutU32(out, d.particleMode);
    if (d.particleMode != 0)
      for (float f : d.particle) PutF32(out, f);
  }
  if (d.version >= 9) PutU32(out, d.flag);
  if (d.version >= 11) {
    PutU32(out, d.grassMode);
    PutF32(out, d.grassRadius);
    PutF32(out, d.grassValueA);
    PutU32(out, d.grassSettingWord);
    PutF32(out, d.grassValueB);
    PutF32(out, d.grassHeight);
  }
  return out;
}

std::string MdfSpringPayload(const MdfSpringDesc& d) {
  std::string out;
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  if (d.version >= 3) PutU32(out, d.flags);
  if (d.version >= 1) {
    PutF32(out, d.stiffness);
    PutF32(out, d.damping);
    PutVec(out, d.minimum);
    PutVec(out, d.maximum);
    PutVec(out, d.gravity);
  }
  if (d.version >= 2) PutF32(out, d.windFactor);
  return out;
}

std::string MdfSoftBodyCollPayload(const MdfVec3& radii, const MdfVec3& offset) {
  std::string out;
  PutU32(out, 0);
  PutVec(out, radii);
  PutVec(out, offset);
  return out;
}

std::string MdfLazyPayload(const MdfLazyDesc& d) {
  std::string out;
  if (!d.binary) PutU32(out, 0);
  PutU32(out, d.version);
  PutF32(out, d.factor);
  PutU32(out, d.flags);
  PutVec(out, d.minimum);
  PutVec(out, d.maximum);
  PutF32(out, d.gravity);
  PutF32(out, d.friction);
  return out;
}

std::string MdfBoneRefinePayload(uint32_t mode, float factor) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, mode);
  PutF32(out, factor);
  return out;
}

std::string MdfBoneMecaPayload(const MdfBoneMecaDesc& d) {
  std::string out;
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, static_cast<uint32_t>(d.ellipsoids.size()));
  for (const MdfEllipsoidDesc& e : d.ellipsoids) {
    PutU32(out, e.carrier);
    PutVec(out, e.radii);
    PutVec(out, e.offset);
  }
  PutU32(out, static_cast<uint32_t>(d.chain.size()));
  for (uint32_t b : d.chain) PutU32(out, b);
  PutF32(out, d.gravityStep);
  PutF32(out, d.damping);
  PutU32(out, 0);
  PutF32(out, d.fatherShare);
  return out;
}

std::string MdfRotCPayload(const MdfRotCDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutF32(out, d.inertia);
  PutF32(out, d.step);
  PutVec(out, d.gravity);
  if (d.version >= 2) {
    PutVec(out, d.offset);
    PutF32(out, d.fadeTime);
  }
  if (d.version >= 3) PutF32(out, d.fadeThreshold);
  PutU32(out, static_cast<uint32_t>(d.constraints.size()));
  for (const MdfRotConstraintDesc& c : d.constraints) {
    PutVec(out, c.plane1);
    PutVec(out, c.plane2);
    PutVec(out, c.edge2);
    PutVec(out, c.edge1);
    if (d.binary) continue;
    for (int i = 0; i < 4; ++i) PutF32(out, 0.0f);
    PutU32(out, 0);
  }
  if (d.version >= 1) PutF32(out, d.windFactor);
  return out;
}

std::string MdfRotRPayload(const MdfVec3& rates, uint32_t word, float fourth, bool binary) {
  std::string out;
  if (!binary) PutU32(out, 0);
  PutU32(out, word);
  PutVec(out, rates);
  PutF32(out, fourth);
  return out;
}

std::string MdfShadowPayload(const MdfShadowDesc& d) {
  std::string out;
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU32(out, d.textureKey);
  const uint32_t v = d.version & 0x7FFFFFFFu;
  if (v < 4) {
    for (int i = 0; i < 4; ++i) PutU32(out, 0);
    PutU32(out, d.color);
    PutU32(out, 0);
    for (float f : d.offset) PutF32(out, f);
    PutU32(out, 0);
    PutU32(out, 0);
    out.push_back('\0');
    for (int i = 0; i < 6; ++i) PutF32(out, 0.0f);
    if (v >= 3) PutF32(out, 0.0f);
  } else {
    PutU32(out, 0);
    PutU32(out, d.color);
    for (float f : d.offset) PutF32(out, f);
    PutF32(out, d.farDistance);
    PutF32(out, d.nearDistance);
  }
  return out;
}

std::string MdfTrailPayload(const MdfTrailDesc& d) {
  std::string out;
  if (d.withEditorWord) PutU32(out, 0);
  PutU32(out, d.version);
  PutU32(out, d.flags);
  PutU32(out, d.boneCount >= 0 ? static_cast<uint32_t>(d.boneCount) : static_cast<uint32_t>(d.bones.size()));
  for (const MdfTrailBone& b : d.bones) {
    PutU32(out, b.bone);
    PutF32(out, b.width);
  }
  PutU32(out, 0);
  if (d.version >= 1) PutU32(out, static_cast<uint32_t>(d.mode));
  if (d.version >= 2) PutF32(out, d.period);
  if (d.version >= 3) PutU32(out, 0);
  if (d.version >= 4)
    for (float f : d.offset) PutF32(out, f);
  if (d.version >= 5) PutU32(out, d.exponent);
  if (d.version >= 6) PutU32(out, 0);
  return out;
}

}  // namespace tools

