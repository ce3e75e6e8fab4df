// mdf_seeds DIR: writes the seed corpus of the modifier chain fuzz target under DIR/modifier_chain/: a
// chain of each kind whose payload the engine reads, in its payload versions, and one chain of them all.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mdfwriter.h"
#include "tools/windwriter.h"

namespace {

using Seeds = std::vector<std::pair<std::string, tools::MdfRecord>>;

// Writes one seed, replacing a file of the same name. The modifier_chain folder must already
// exist, since fopen creates no directories. False means the open, the write or the close failed.
bool Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/modifier_chain/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered bytes may reach the disk only here and a full disk can show up this
  // late.
  return std::fclose(f) == 0 && ok;
}

// Wind, disturbers, springs, collision shapes, lazy and bone kinds.
void AddSecondaryMotionSeeds(Seeds& seeds) {
  // Each seed is a file name and a record: the modifier's kind number, its flag bits (0 or a kMdf
  // constant), a third number that is 8 throughout, and the payload. The kind must match the
  // payload writer called beside it, as nothing here checks the pair.
  tools::WindSourceDesc source;
  source.maxStrength = 2.0f;
  source.reach = 10.0f;
  seeds.push_back({"wind", {27, 0, 8, tools::MdfWindPayload(1, tools::WindSourceRecord(6, source), 3, 4)}});
  seeds.push_back({"wind_v0", {27, 0, 8, tools::MdfWindPayload(0, tools::WindSourceRecord(0, source))}});
  tools::MdfDisturberDesc disturber;
  disturber.particleMode = 1;
  disturber.particle = {1, 2, 3, 4, 5, 6, 7};
  disturber.grassMode = 1;
  seeds.push_back({"disturber", {24, 0, 8, tools::MdfDisturberPayload(disturber)}});
  // The payload for the first seed is already built, so changing the description now affects just
  // the next one. The particle and grass settings carry over into version 2, which adds the random
  // mode and its period.
  disturber.version = 2;
  disturber.randomMode = 1;
  disturber.randomPeriod = 0.5f;
  seeds.push_back({"disturber_v2", {24, 0, 8, tools::MdfDisturberPayload(disturber)}});
  seeds.push_back({"spring", {19, 0, 8, tools::MdfSpringPayload({})}});
  seeds.push_back({"soft_body_shape", {49, 0, 8, tools::MdfSoftBodyCollPayload({1, 1, 2}, {0, 0, 1})}});
  tools::MdfLazyDesc lazy;
  lazy.flags = 0x1 | 0x2 | 0x4 | 0x400;
  lazy.factor = 0.5f;
  seeds.push_back({"lazy", {3, 0, 8, tools::MdfLazyPayload(lazy)}});
  // Replaces the flags rather than adding to them: the value goes from 0x407 to 0x1400, with 0x400
  // the one bit in both. The factor of 0.5 stays.
  lazy.flags = 0x1000 | 0x400;
  seeds.push_back({"lazy_semi_mechanical", {3, 0, 8, tools::MdfLazyPayload(lazy)}});
  seeds.push_back({"bone_refine", {8, 0, 8, tools::MdfBoneRefinePayload(1, 0.5f)}});
  tools::MdfBoneMecaDesc meca;
  meca.ellipsoids = {{0, {1, 1, 1}, {0, 0, 1}}, {1, {0.5f, 0.5f, 2}, {}}};
  meca.chain = {0, 1, 2};
  seeds.push_back({"bone_meca", {4, 0, 8, tools::MdfBoneMecaPayload(meca)}});
  tools::MdfRotCDesc dangling;
  dangling.fadeTime = 1.0f;
  dangling.constraints = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}}};
  seeds.push_back({"dangling", {22, 0, 8, tools::MdfRotCPayload(dangling)}});
  // The same constraint and fade time are written again under version 0, so the two seeds differ
  // by version alone.
  dangling.version = 0;
  seeds.push_back({"dangling_v0", {22, 0, 8, tools::MdfRotCPayload(dangling)}});
  seeds.push_back({"lagging", {13, 0, 8, tools::MdfRotRPayload({5, 10, 30})}});
}

// Pendula, animated scale, materials, particles and objects.
void AddAnimatedSeeds(Seeds& seeds) {
  tools::MdfPendulaDesc pendula;
  pendula.axes = 0xF;
  pendula.axis = {{{0.3f, 0, 0, 1.0f}, {0.2f, 0, 0, 0.5f}, {0.1f, 0, 0, 2.0f}}};
  seeds.push_back({"pendula", {42, 0, 8, tools::MdfPendulaPayload(pendula)}});
  seeds.push_back({"pendula_v0", {42, tools::kMdfStartsInactive, 8, tools::MdfPendulaPayload({0, 0, {}})}});
  seeds.push_back(
      {"animated_scale", {26, 0, 8, tools::MdfAnimatedScalePayload({1, 1, 1}, {2, 1.5f, 3}, {1, 2, 3})}});
  // One seed for each material kind from 0 to 5, with the kind also used as the layer and as the
  // ending of the file name.
  for (uint32_t kind = 0; kind <= 5; ++kind) {
    tools::MdfAnimatedMaterialDesc m;
    m.kind = kind;
    m.layer = kind;
    m.floats = {1, 2, 3, 0.5f, 1.5f, 2.5f, 4, 1, 1};
    // Kind 3 keeps the first five of the nine floats, up to 1.5, and kind 4 the first six, up to
    // 2.5; the other kinds keep all nine. Records are filled in for kind 5 alone.
    if (kind == 3 || kind == 4) m.floats.resize(kind == 3 ? 5 : 6);
    if (kind == 5) m.records = {{1, 2, 3, 4, 5}, {2, 0, 0, 0, 0}};
    seeds.push_back(
        {"animated_material_" + std::to_string(kind), {37, 0, 8, tools::MdfAnimatedMaterialPayload(m)}});
  }
  tools::MdfAnimatedPAGDesc pag;
  pag.flags = 7;
  pag.delayMax = 1, pag.valueMax = 2, pag.periodMax = 3;
  seeds.push_back({"animated_particles", {44, 0, 8, tools::MdfAnimatedPAGPayload(pag)}});
  tools::MdfAnimatedGAODesc gao;
  gao.mask = 0x3FFF;
  // The number that opens a channel goes with the length of its float list: 0 has six floats, 1
  // has ten, 2 has four and 3 has three. Keep the two in step when editing an entry.
  gao.channels = {{{0, {0, 1, 0, 1, 1, 1}, 1},
                   {1, {0, 1, 0, 1, 0, 0.5f, 1, 1, 1, 1}, 0},
                   {2, {0, 1, 1, 1}, 0},
                   {3, {0.5f, 2, 0.1f}, 1},
                   {0, {0, 2, 0, 2, 2, 1}, 0},
                   {2, {-1, 1, 1, 2}, 0},
                   {3, {0.2f, 1, 0}, 0},
                   {0, {1, 2, 0, 1, 1, 1}, 1},
                   {2, {1, 2, 1, 1}, 0}}};
  seeds.push_back({"animated_object", {45, 0, 8, tools::MdfAnimatedGAOPayload(gao)}});
  gao.version = 1;
  seeds.push_back({"animated_object_v1", {45, 0, 8, tools::MdfAnimatedGAOPayload(gao)}});
}

// Audio zones, reverb zones and sound banks.
void AddAudioSeeds(Seeds& seeds) {
  tools::MdfAudioDesc audio;
  audio.entry = {{1, 1, 0}, {2, 8, 0}};
  audio.exit = {{3, 14, 0}};
  audio.entryZone = {1, {1, 1, 1}, {-1, -1, -1}, 0};
  audio.exitZone = {2, {0, 0, 0}, {}, 3};
  audio.listenerTest = 2;
  seeds.push_back({"audio_zone", {15, 0, 8, tools::MdfAudioPayload(audio)}});
  // The zones and the entry and exit lists stay as they were; this second seed differs from the
  // first in its flags.
  audio.flags = 0x18;
  seeds.push_back({"audio_zone_crossing", {15, 0, 8, tools::MdfAudioPayload(audio)}});
  // A fresh description, so that nothing from the zones above carries over; this version's content
  // is given as raw bytes instead of fields.
  tools::MdfAudioDesc skipped;
  skipped.version = 6;
  skipped.raw = "skipped";
  seeds.push_back({"audio_zone_v6", {15, 0, 8, tools::MdfAudioPayload(skipped)}});
  seeds.push_back({"reverb_zone", {59, 0, 8, tools::MdfReverbZonePayload(1, 4)}});
  seeds.push_back({"sound_bank", {64, 0, 8, tools::MdfSoundBankPayload(true, 0x1234)}});
}

// Animated textures, shadows and trails.
void AddTextureShadowTrailSeeds(Seeds& seeds) {
  seeds.push_back({"texture_flash", {65, 0, 8, tools::MdfTexturePayload(2, 1, 64, 32, 0, 0)}});
  seeds.push_back(
      {"texture_bink_v1", {66, tools::kMdfHasPlatformMask, 8, tools::MdfTexturePayload(1, 2, 16, 16, 0, 1)}});
  tools::MdfShadowDesc shadow;
  shadow.flags = 0x7;
  shadow.offset = {1, 0, 2};
  seeds.push_back({"shadow", {6, 0, 8, tools::MdfShadowPayload(shadow)}});
  // Flags and offset are kept from the first shadow; the texture key is set just for this version.
  shadow.version = 3;
  shadow.textureKey = 0x55AA0001u;
  seeds.push_back({"shadow_v3_texture", {6, 0, 8, tools::MdfShadowPayload(shadow)}});
  tools::MdfTrailDesc trail;
  trail.flags = 0x33;
  trail.bones = {{0, 0.5f}, {3, 0.25f}};
  trail.mode = 3;
  trail.period = 0.05f;
  trail.offset = {0, 0.1f, 0};
  seeds.push_back({"trails", {9, 0, 8, tools::MdfTrailPayload(trail)}});
  // Bones, period and offset carry over from the first trail, while the version, flags and mode
  // are replaced.
  trail.version = 4;
  trail.flags = 0x81;
  trail.mode = 5;
  seeds.push_back({"trails_v4", {9, 0, 8, tools::MdfTrailPayload(trail)}});
}

// Character effects in each of their payload versions.
void AddCharacterFXSeeds(Seeds& seeds) {
  // A new description is built on every pass, so no version inherits lists from the one before.
  // Ids run from 1 to 8 across the elements and groups, which lets the groups below name their
  // elements without ambiguity.
  for (uint32_t version : {20u, 16u, 14u, 12u, 6u, 4u, 1u}) {
    tools::MdfCharacterFXDesc fx;
    fx.version = version;
    fx.particles = {{1, -1, 0, {0, 1, 0}, {0, 90, 0}, 0x1234}, {2, 3, 0, {}, {}, 0}};
    fx.alphas = {{3, 0, 0, 0xC4, 0, 255, 0.5f}};
    fx.objects = {{4, -2, 0, {}, {}, 0x99, 1, 0.1f, 0.5f, 0.2f, {1, 1, 1}, 0x1F, 0.2f, 2}};
    fx.sounds = {{5, 0, 13, 0x500, 1, 0xFFFFFFFFu, 1}};
    tools::MdfCfxAfterEffect effect;
    effect.id = 6, effect.type = version == 14 ? 3 : 2, effect.duration = 1;
    // The parameter count follows the version: 20, 16 and 12 get twelve zeros, 14 gets ten, and 6,
    // 4 and 1 get none. Version 14 also differs in the effect type just above, 3 instead of 2.
    effect.params.assign(version == 14 ? 10 : version > 10 ? 12 : version > 6 ? 11 : 0, 0);
    fx.afterEffects = {effect};
    tools::MdfCfxGroup g;
    g.id = 7, g.selectors = {0, 2}, g.owner = 0;
    // The first number of an entry repeats the id of an element listed above: particles 1 and 2,
    // alpha 3, object 4, sound 5 and after-effect 6. Renumbering an element means changing it here
    // as well.
    g.particles = {{1, 0, 1, 0}, {2, 0.5f, 0.5f, 1}};
    g.alphas = {{3, 0.25f}};
    g.objects = {{4, 0, 2}};
    g.sounds = {{5, 0, 1}};
    g.afterEffects = {{6, 0, 1}};
    // The group is copied twice and the second copy renumbered to 8, so both refer to the same
    // elements under distinct group ids.
    fx.groups = {g, g};
    fx.groups[1].id = 8;
    seeds.push_back(
        {"character_fx_v" + std::to_string(version), {47, 0, 8, tools::MdfCharacterFXPayload(fx)}});
  }
}

// Bone kinds, look-at and paste.
void AddBoneSeeds(Seeds& seeds) {
  // Three kinds in three versions give nine seeds. std::to_string promotes the uint8_t kind to
  // int, so the file name gets the digit and not a raw character.
  for (uint8_t kind = 1; kind <= 3; ++kind)
    for (uint32_t version = 1; version <= 3; ++version) {
      tools::MdfProceduralBoneDesc bone;
      bone.version = version;
      bone.kind = kind;
      bone.flags = 3;
      bone.bones = {0, 1, 2, 3};
      bone.blend = 0.5f;
      bone.radii = {1, 2};
      seeds.push_back({"procedural_bone_" + std::to_string(kind) + "_v" + std::to_string(version),
                       {58, 0, 8, tools::MdfProceduralBonePayload(bone)}});
    }
  for (uint32_t version = 1; version <= 5; ++version) {
    tools::MdfSnakeDesc snake;
    snake.version = version;
    // The count matches the four ranks listed on the next line; change both together.
    snake.count = 4;
    snake.ranks = {0, 1, 2, 3};
    snake.bend = 2, snake.stretch = 1, snake.bendIncrement = -0.5f, snake.gravity = 1, snake.axisFollow = 1;
    snake.flags = 3;
    seeds.push_back({"snake_v" + std::to_string(version), {14, 0, 8, tools::MdfSnakePayload(snake)}});
  }
  // Starts from a fresh description, so the bend, stretch and flags of the loop's snakes aren't
  // carried into the long one.
  tools::MdfSnakeDesc longSnake;
  longSnake.version = 4;
  longSnake.count = 30;
  seeds.push_back({"snake_long", {14, 0, 8, tools::MdfSnakePayload(longSnake)}});
  seeds.push_back({"semi_look_at", {5, 0, 8, tools::MdfSemiLookAtPayload()}});
  // The version alternates with the mode: modes 0, 1 and 2 are written as versions 28, 29 and 28.
  for (uint32_t mode = 0; mode <= 2; ++mode)
    seeds.push_back(
        {"special_look_at_" + std::to_string(mode),
         {7, 0, 8,
          tools::MdfSpecialLookAtPayload({.version = 28 + mode % 2, .mode = mode, .groupRank = mode})}});
  seeds.push_back({"rotation_paste", {38, 0, 8, tools::MdfPastePayload(1, 0xFFFFFFFFu)}});
  seeds.push_back({"translation_paste", {43, 0, 8, tools::MdfPastePayload(1, 0)}});
}

// Ambiance zones, pockets and linkers, sector elements and the pre-depth pass.
void AddAmbianceSectorSeeds(Seeds& seeds) {
  tools::MdfAmbianceDesc zone;
  zone.mask = 0x3FFF;
  zone.filters.colorBurn = 0x204080;
  zone.filters.smartBlur = 40;
  zone.filters.colorize = 0xFF;
  zone.filters.contrast = 0.7f;
  zone.textureKey = 0x2222;
  zone.links = {0x3333, 0xFFFFFFFFu};
  seeds.push_back({"ambiance_zone", {39, 0, 8, tools::MdfAmbiancePayload(zone)}});
  // Filters, texture key and links are kept, while the mask shrinks from fourteen set bits to
  // eight for version 0.
  zone.version = 0;
  zone.mask = 0xFF;
  seeds.push_back({"ambiance_zone_v0", {39, 0, 8, tools::MdfAmbiancePayload(zone)}});
  tools::MdfAmbiancePocketDesc pocket;
  pocket.mask = 0xFFF;
  pocket.inner = 1, pocket.outer = 4;
  pocket.filters.highlight = 0x80FF8040u;
  seeds.push_back({"ambiance_pocket", {41, 0, 8, tools::MdfAmbiancePocketPayload(pocket)}});
  tools::MdfAmbianceLinkerDesc linker;
  linker.axis = 1, linker.option = 3;
  // The two sides are given different masks and values of opposite sign, 0.5 and -0.5, so a reader
  // that swaps them yields a visibly different result.
  linker.sides[0] = {0xFFF, 0.5f, 1, 1, 1, {}};
  linker.sides[1] = {0x4, -0.5f, 0, 2, 0, {}};
  linker.leadOut = 1;
  seeds.push_back({"ambiance_linker", {40, 0, 8, tools::MdfAmbianceLinkerPayload(linker)}});
  linker.version = 2;
  seeds.push_back({"ambiance_linker_v2", {40, 0, 8, tools::MdfAmbianceLinkerPayload(linker)}});
  seeds.push_back({"secto_door", {36, 0, 8, tools::MdfSectoElementPayload({4, 1, 0x10, 0x11, 0, 2, 3})}});
  seeds.push_back({"secto_sector_v2", {36, 0, 8, tools::MdfSectoElementPayload({2, 0, 1, 2, 0, 4, 4})}});
  seeds.push_back({"pre_depth_pass", {56, 0, 8, std::string()}});
}

// Waves and morphs.
void AddWaveMorphSeeds(Seeds& seeds) {
  tools::MdfWaveDesc wave;
  wave.flags = 0x1FF;
  wave.elementFilter = 0;
  wave.speedLimit = 10;
  seeds.push_back({"wave", {1, 0, 8, tools::MdfWavePayload(wave)}});
  // The element filter and speed limit stay from the first wave; each version gets flags of its
  // own, 0x84 for 24 and 0x3A for 29.
  for (uint32_t version : {24u, 29u}) {
    wave.version = version;
    wave.flags = version == 24 ? 0x84 : 0x3A;
    seeds.push_back({"wave_v" + std::to_string(version), {1, 0, 8, tools::MdfWavePayload(wave)}});
  }
  tools::MdfMorphDesc morph;
  morph.vertexCount = 4;
  morph.cyclePeriod = 1;
  morph.cycleOverlap = 0.5f;
  morph.interval = {0.5f, 2, 1, 1};
  // A target pairs a list of indices with one vector for each: two and two, then three and three.
  // The index 7 in the second target lies beyond the vertexCount of 4.
  morph.targets = {{{0, 1}, {{1, 0, 0}, {0, 1, 0}}}, {{2, 3, 7}, {{0, 0, 1}, {1, 1, 1}, {2, 2, 2}}}};
  morph.channels = {{{0, 1}, 1, 1.5f}, {{1, 0, 5}, 0.5f, 2}};
  seeds.push_back({"morph", {2, 0, 8, tools::MdfMorphPayload(morph)}});
  // Versions 4 and 1 reuse the whole description, so the three morph seeds start from identical
  // targets and channels.
  morph.version = 4;
  seeds.push_back({"morph_v4", {2, 0, 8, tools::MdfMorphPayload(morph)}});
  morph.version = 1;
  seeds.push_back({"morph_v1", {2, 0, 8, tools::MdfMorphPayload(morph)}});
}

// Alpha fades and occluders.
void AddAlphaSeeds(Seeds& seeds) {
  seeds.push_back({"alpha_fade", {52, 0, 8, tools::MdfAlphaFadePayload(10, 2, 0, 0)}});
  seeds.push_back({"alpha_fade_far", {52, 0, 8, tools::MdfAlphaFadePayload(3, 3, 1, 1)}});
  tools::MdfAlphaOccluderDesc occluder;
  occluder.offset = {0, 0, 1};
  seeds.push_back({"alpha_occluder", {53, 0, 8, tools::MdfAlphaOccluderPayload(occluder)}});
  occluder.version = 1;
  seeds.push_back({"alpha_occluder_v1", {53, 0, 8, tools::MdfAlphaOccluderPayload(occluder)}});
}

// Beam generators of every type.
void AddBeamSeeds(Seeds& seeds) {
  tools::MdfBeamGenDesc beam;
  beam.flags = 0x1 | 0x4 | 0x1000;
  beam.rows = 2;
  beam.columns = 3;
  beam.params = {1.5f, 0.3f, 2, 0.1f, 0.05f, 1, 0.2f, 1.5f, 0.1f, 0.7f, 1, 0.2f, 3};
  beam.beamIndex = 1;
  seeds.push_back({"beam_grid", {23, 0, 8, tools::MdfBeamGenPayload(beam)}});
  // The beam seeds build on one another: type 1 keeps the rows, columns, thirteen parameters and
  // beam index of the grid, and type 2 then keeps the flags set here, 0x8040. Moving one of these
  // blocks changes the bytes of those after it.
  beam.type = 1;
  beam.flags = 0x8000 | 0x40;
  seeds.push_back({"beam_scatter", {23, 0, 8, tools::MdfBeamGenPayload(beam)}});
  beam.type = 2;
  beam.rows = beam.columns = 5;
  beam.version = 3;
  seeds.push_back({"beam_disc_v3", {23, 0, 8, tools::MdfBeamGenPayload(beam)}});
  // Types 3 and 4 and version 0 use descriptions of their own, so no grid settings leak into them.
  tools::MdfBeamGenDesc points;
  points.type = 3;
  points.points = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 1}};
  seeds.push_back({"beam_points", {23, 0, 8, tools::MdfBeamGenPayload(points)}});
  tools::MdfBeamGenDesc skin;
  skin.type = 4;
  skin.targetFlags = 0x1;
  skin.boneIndex = 2;
  // The last four numbers belong to the four before them, and 200 + 55 adds up to 255.
  skin.skin = {{{1, 2, 3}, {0, 1, 0, 0}, {200, 55, 0, 0}}};
  seeds.push_back({"beam_skinned", {23, 0, 8, tools::MdfBeamGenPayload(skin)}});
  skin.version = 5;
  seeds.push_back({"beam_skinned_v5", {23, 0, 8, tools::MdfBeamGenPayload(skin)}});
  tools::MdfBeamGenDesc v0;
  v0.version = 0;
  seeds.push_back({"beam_v0", {23, tools::kMdfStartsInactive, 8, tools::MdfBeamGenPayload(v0)}});
}

// Soft bodies in their payload versions.
void AddSoftBodySeeds(Seeds& seeds) {
  tools::MdfSoftBodyDesc rope = tools::MdfSoftBodyRope(5, 0.25f);
  rope.planes.push_back({0, 0, 1, -2});
  rope.bones = {3, -1};
  // Points 2 and 3 name each other as partner, so a change to one end needs the same change at the
  // other. The rope must have at least four points for these indices to exist.
  rope.points[2].flags = 0x2;
  rope.points[2].partner = 3;
  rope.points[3].flags = 0x2;
  rope.points[3].partner = 2;
  seeds.push_back({"soft_body", {18, 0, 8, tools::MdfSoftBodyPayload(rope)}});
  // The planes, bones and partner links stay in the description for versions 3 and 0 too; what an
  // older payload holds of them is up to the payload writer.
  rope.version = 3;
  seeds.push_back({"soft_body_v3", {18, 0, 8, tools::MdfSoftBodyPayload(rope)}});
  rope.version = 0;
  seeds.push_back({"soft_body_v0", {18, 0, 8, tools::MdfSoftBodyPayload(rope)}});
}

}  // namespace

// Returns 2 for a wrong argument count, 1 if any seed couldn't be written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mdf_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Collects every seed before writing any. The order of these calls is the order of the records
  // in the combined chain, so moving one changes that file. Names must be unique and differ from
  // "all", or a later file would overwrite an earlier one.
  Seeds seeds;
  AddAnimatedSeeds(seeds);
  AddAudioSeeds(seeds);
  AddTextureShadowTrailSeeds(seeds);
  AddSecondaryMotionSeeds(seeds);
  AddCharacterFXSeeds(seeds);
  AddBoneSeeds(seeds);
  AddAmbianceSectorSeeds(seeds);
  AddWaveMorphSeeds(seeds);
  AddAlphaSeeds(seeds);
  AddBeamSeeds(seeds);
  seeds.push_back({"character_fx_ref", {63, 0, 8, tools::MdfCharacterFxRefPayload(1, 0x4321)}});
  AddSoftBodySeeds(seeds);

  bool ok = true;
  std::vector<tools::MdfRecord> all;
  for (const auto& [name, record] : seeds) {
    // Write comes before ok so that it runs even after a failure; with the operands swapped, the
    // first failed file would stop all later ones from being written. A failure still sticks,
    // since false && ok and true && false are both false.
    ok = Write(dir, name, tools::MdfChain({record})) && ok;
    all.push_back(record);
  }
  // The combined chain is built from the records in memory, so it's written even if some single
  // files failed.
  ok = Write(dir, "all", tools::MdfChain(all)) && ok;
  return ok ? 0 : 1;
}
