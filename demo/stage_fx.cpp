#include "demo/stage_fx.h"

#include "demo/scripts/DemoKeys.h"
#include "demo/stage_disc.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "graphics/effects/PAGstruct.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"
#include "tools/particlewriter.h"
#include "tools/sound/soundwriter.h"
#include "tools/texturewriter.h"

namespace demo {

namespace {

constexpr uint32_t kGlowGenerator = 0x3D00C560, kGlowMaterial = 0x3D00C561, kGlowTexture = 0x3D00C562;
constexpr uint32_t kGlow = 0x3D00C563;
constexpr uint32_t kEffectType = 13;  // sound effect, stoppable

// A soft point: white, opaque at the centre and clear beyond.
std::string GlowTexture(uint32_t key) {
  std::string pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
      const float d = (dx * dx + dy * dy) / 56.0f;
      const auto v = d >= 1.0f ? 0u : static_cast<uint32_t>(255.0f * (1.0f - d));
      for (uint32_t c : {0xFFu, 0xFFu, 0xFFu, v}) pixels += static_cast<char>(c);
    }
  tools::TextureTrailer t;
  t.kind = 1;  // TGA
  t.format = 0x10;
  return tools::TextureStreamFile(key, t, tools::TgaPayload(16, 16, 32, pixels, false));
}

}  // namespace

std::string AddStageDancerEffects(tools::Level*, int32_t) {
  tools::MdfCharacterFXDesc d;
  d.names = false;  // the disc's objects are read as binary data, which leaves the names out
  // Green light from the chest, ended after its run and left to die out.
  tools::MdfCfxParticle glow;
  glow.id = 1;
  glow.channel = -1;  // on the dancer
  glow.offset = {0, 0, 1.8f};
  // Every dancer's light names the first dancer's glow object, which draws each emitter where it stands:
  // an object more on the disc would take its own draws of the particles' random numbers and change the
  // first dancer's stage. The dance script gives dancers 2 to 4 a glow of their own on the stage.
  glow.object = kGlow;
  d.particles = {glow};
  // The bass line, faded out with the group's end.
  tools::MdfCfxSound bass;
  bass.id = 3;
  bass.audioType = kEffectType;
  bass.event = soundtool::kDemoMultitrackEventId;
  bass.stopSetting = 1;
  d.sounds = {bass};
  tools::MdfCfxGroup group;
  group.id = kDancerEffectGroup;
  group.particles = {{1, 0, 0.8f}};
  group.sounds = {{3, 0, 1.5f}};
  d.groups = {group};
  return tools::MdfChain({{47, 0, 8, tools::MdfCharacterFXPayload(d)}});
}

std::string DancerBodyEffects() {
  tools::MdfCharacterFXDesc d;
  d.names = false;
  // The figure's alpha-test reference, from all cut away back to none over half a second.
  tools::MdfCfxAlpha dissolve;
  dissolve.id = 2;
  dissolve.flags = CFX_Cul_AlphaDriveByte;
  dissolve.start = 255;
  dissolve.end = 0;
  dissolve.duration = 2 * 0.5f;
  d.alphas = {dissolve};
  tools::MdfCfxGroup group;
  group.id = kDancerEffectGroup;
  group.alphas = {{2, 0}};
  d.groups = {group};
  return tools::MdfChain({{47, 0, 8, tools::MdfCharacterFXPayload(d)}});
}

std::string DancerEffectMaterial(uint32_t texture) {
  return StageMaterial(texture, 0x1 | 0x2 | 0x10);  // repeated in both directions, alpha-tested
}

uint32_t AddStageDancerGlow(tools::Level* level, int32_t dancer) {
  const auto K = [dancer](uint32_t key) { return DancerKey(key, dancer); };
  // Points born on a small disc that rise, fade and die out; a generator's run ends when it is told.
  tools::ParticleRecordDesc p;
  p.capacity = 48;
  p.flags = PAG_Flag_Square | PAG_Flag_DeathFade;
  p.options = PAG_Option_StopWhenSpent;  // an ended generator dies out
  p.shape = 2;
  p.shapeSize[0] = 0.5f;
  p.frequency[0] = p.frequency[1] = 40;
  p.width[0] = 0.2f, p.width[1] = 0.35f;
  p.life[0] = 0.4f, p.life[1] = 0.6f;
  p.death[0] = p.death[1] = 0.25f;
  p.acceleration[2] = 3.0f;
  p.lifeColor = 0xFF30FF30u, p.deathColor = 0xFF108010u, p.endColor = 0xFF000000u;
  level->AddRaw(K(kGlowGenerator),
                tools::GraphicObjectFile(11, p.headerVersion, tools::WriteParticleRecord(p)));
  level->AddRaw(K(kGlowTexture), GlowTexture(K(kGlowTexture)));
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel added;
  // Blended by its alpha, no depth write: the light stays green over the bright curtain and the body,
  // where added light would turn yellow or white.
  added.flags = (1u << 16) | 0x200;
  added.uvU = added.uvV = 0x3F800000;
  added.textureKey = K(kGlowTexture);
  m.levels = {added};
  level->AddRaw(K(kGlowMaterial),
                tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary)));
  // Under the floor below the dancer; its bounds reach up over the dancer, where its generators emit.
  tools::ObjectDesc o;
  o.identity = 0x1000 | 0x4000 | 0x10000;  // base, visual, initial matrix
  o.name = "DancerGlow";
  if (dancer != 0) o.control = kWaitingDancerControl;
  o.global = tools::Mat::Translation(kDancerPlaces[dancer][0], kDancerPlaces[dancer][1], -4);
  o.initial = o.global;
  o.bvMin = {-2, -2, 0};
  o.bvMax = {2, 2, 8};
  o.visual.geometry = K(kGlowGenerator);
  o.visual.material = K(kGlowMaterial);
  level->AddObject(K(kGlow), o);
  return K(kGlow);
}

}  // namespace demo
