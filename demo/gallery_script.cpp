// The gallery's puppet theatre (DemoTheatre.h says where it stands): the boards, a backdrop painted for
// the day with the night on a second level of its material, the hero with the hat on its head, the jester
// whose figure its character effects dissolve, the chorus at the back (one group of two), the curtain
// across the front, and the wardrobe far below that holds the jester's second costume and the puppets'
// own. The hero carries the prompter's track, whose script-function keys give the play's cues.
#include "demo/gallery_script.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoTheatre.h"
#include "demo/stage_disc.h"
#include "engine/anim/EVEstruct.h"
#include "engine/modifiers/MDFmodifier_CharacterFX.h"
#include "tools/animwriter.h"
#include "tools/eventtrackwriter.h"
#include "tools/materialwriter.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kLit = 0x20;
constexpr uint32_t kExtended = 0x2000, kHierarchy = 0x400000, kGroup = 0x800000, kEvents = 0x2000000;
constexpr uint32_t kBoardsMesh = 0x3D00FA00, kBoardsTexture = 0x3D00FA01, kBoardsMaterial = 0x3D00FA02;
constexpr uint32_t kBackdropMesh = 0x3D00FA03, kDayTexture = 0x3D00FA04, kNightTexture = 0x3D00FA05;
constexpr uint32_t kBackdropMaterial = 0x3D00FA06;
constexpr uint32_t kPuppetMesh = 0x3D00FA07, kHeroTexture = 0x3D00FA08, kHeroMaterial = 0x3D00FA09;
constexpr uint32_t kJesterTexture = 0x3D00FA0A, kJesterMaterial = kTheatreJesterMaterial;
static_assert(kTheatreCostumeMaterial == 0x3D00FA0B);
constexpr uint32_t kCostumeTexture = 0x3D00FA0D, kHatMesh = 0x3D00FA0E, kHatTexture = 0x3D00FA0F;
constexpr uint32_t kHatMaterial = 0x3D00FA10, kChorusMesh = 0x3D00FA11, kChorusTexture = 0x3D00FA12;
constexpr uint32_t kChorusMaterial = kTheatreChorusMaterial, kCurtainMesh = 0x3D00FA14,
                   kCurtainTexture = 0x3D00FA15;
constexpr uint32_t kCurtainMaterial = 0x3D00FA16, kCues = 0x3D00FA17, kChorusList = 0x3D00FA18;
constexpr uint32_t kChorusGroup = 0x3D00FA19;
constexpr uint32_t kBoards = 0x3D00FA20, kBackdrop = 0x3D00FA21, kHero = 0x3D00FA22, kHat = 0x3D00FA23;
constexpr uint32_t kJester = 0x3D00FA24, kChorusA = 0x3D00FA25, kChorusB = 0x3D00FA26;
constexpr uint32_t kChorus = 0x3D00FA27, kCurtain = 0x3D00FA28, kWardrobe = 0x3D00FA29;  // and the next two
constexpr uint32_t kCharacterFXKind = 47;
constexpr uint32_t kInactive = 0x40000000;  // loaded inactive
// A level repeated in both directions; alpha-tested; blended by its texture's alpha.
constexpr uint32_t kRepeat = 0x1 | 0x2, kAlphaTested = 0x10, kBlended = (1u << 16) | 0x200;

std::string Flat(uint32_t key, uint32_t argb) {
  return StageTexture(key, [argb](int, int) { return argb; });
}

// The files of a plain box of the theatre: a flat texture of the colour, its material and the mesh.
void AddBox(tools::Level* level, uint32_t texture, uint32_t argb, uint32_t material, uint32_t mesh,
            tools::Vec lo, tools::Vec hi) {
  level->AddRaw(texture, Flat(texture, argb));
  level->AddRaw(material, StageMaterial(texture));
  level->AddRaw(mesh, BoxMesh(lo, hi, 1));
}

// A puppet's costume: the colour and white in stripes, through a fine dither of alphas that its
// dissolves cut away, alpha-tested.
void AddCostume(tools::Level* level, uint32_t texture, uint32_t rgb, uint32_t material) {
  level->AddRaw(texture, StageTexture(texture, [rgb](int x, int y) -> uint32_t {
                  const auto alpha = static_cast<uint32_t>(((x * 5 + y * 11) % 16) * 16 + 8);
                  return (alpha << 24) | ((x + y) % 4 < 2 ? rgb : 0xF0F0F0u);
                }));
  level->AddRaw(material, StageMaterial(texture, kRepeat | kAlphaTested));
}

// A visible, unlit object of the theatre.
tools::ObjectDesc Show(const char* name, float x, float y, float z, tools::Vec lo, tools::Vec hi,
                       uint32_t mesh, uint32_t material) {
  tools::ObjectDesc o = Placed(name, x, y, z, lo, hi);
  o.visual.geometry = mesh;
  o.visual.material = material;
  o.visual.flags &= ~kLit;
  return o;
}

// The backdrop's material: the day's painting, and over it the night's, which the scripts switch on and
// off (blended by its alpha, so the night's sky hides the day's and its stars shine).
std::string BackdropMaterial() {
  tools::MultiTextureDesc m;
  m.color = 0xFFFFFFFF;
  tools::MatLevel day;
  day.flags = kRepeat;
  day.uvU = day.uvV = 0x3F800000;
  day.textureKey = kDayTexture;
  tools::MatLevel night = day;
  night.flags = kRepeat | kBlended;
  night.textureKey = kNightTexture;
  m.levels = {day, night};
  return tools::GraphicObjectFile(5, 11, tools::MultiTextureRecord(m, tools::DataForm::kBinary));
}

// The jester's dissolves: the vanish (all cut away over half a second), the return (back again over
// the time its trigger gives) and the blink (cut away at once, back over a quarter of a second).
std::string JesterEffects() {
  tools::MdfCharacterFXDesc d;
  d.names = false;
  tools::MdfCfxAlpha vanish;
  vanish.id = kTheatreVanishAlpha;
  vanish.flags = CFX_Cul_AlphaDriveByte;
  vanish.start = 0;
  vanish.end = 255;
  vanish.duration = 0.5f;
  tools::MdfCfxAlpha back = vanish;
  back.id = kTheatreReturnAlpha;
  back.start = 255;
  back.end = 0;
  back.duration = 0.8f;
  tools::MdfCfxAlpha blink = back;
  blink.id = kTheatreBlinkAlpha;
  blink.duration = 0.25f;
  d.alphas = {vanish, back, blink};
  tools::MdfCfxGroup gone;
  gone.id = kTheatreTrickGroup;
  gone.selectors = {kTheatreVanish};
  gone.alphas = {{kTheatreVanishAlpha, 0}};
  tools::MdfCfxGroup returned;
  returned.id = kTheatreTrickGroup;
  returned.selectors = {kTheatreReturn};
  returned.alphas = {{kTheatreReturnAlpha, 0}};
  tools::MdfCfxGroup blinked;
  blinked.id = kTheatreBlinkGroup;
  blinked.alphas = {{kTheatreBlinkAlpha, 0}};
  d.groups = {gone, returned, blinked};
  return tools::MdfChain({{kCharacterFXKind, 0, 8, tools::MdfCharacterFXPayload(d)}});
}

// The prompter's track: one script-function key a cue, each naming (by its object node, else the track's
// owner) the puppet or the backdrop it acts on, its arguments and the library function; the track ends
// after a last rest.
constexpr uint8_t kObjectNode = 1, kArguments = 2, kFunction = 3, kValue = 4, kEnd = 31;
constexpr int16_t kObjectType = 40;

struct Cue {
  uint16_t at;      // frames after the cues start
  uint32_t target;  // the object's key, or 0 for the hero
  int16_t function;
  std::vector<uint32_t> values;
  int32_t objectArg = -1;  // the value that names an object by its key, resolved as the track loads
  bool spread = false;     // a move spread over the key's frames (played each frame), else played once
};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

tools::EventSpec CueKey(uint16_t frames, const Cue& c) {
  std::string nodes;
  uint32_t n = 0;
  const auto put = [&](uint32_t value, int16_t parameter, uint8_t kind) {
    tools::PutU32(nodes, value);
    tools::PutU16(nodes, static_cast<uint16_t>(parameter));
    tools::PutU8(nodes, 0);
    tools::PutU8(nodes, kind);
    ++n;
  };
  if (c.target != 0) put(c.target, kObjectType, kObjectNode);
  put(0, 0, kArguments);
  for (size_t k = 0; k < c.values.size(); ++k)
    if (static_cast<int32_t>(k) == c.objectArg)
      put(c.values[k], kObjectType, kObjectNode);
    else
      put(c.values[k], 0, kValue);
  put(0, c.function, kFunction);
  put(0, 0, kEnd);
  std::string payload;
  tools::PutU32(payload, n);
  payload += nodes;
  tools::EventSpec e;
  e.duration = frames;
  e.flags = EVE_C_EventFlag_AIFunction | (c.spread ? 0 : EVE_C_EventFlag_PlayOnce);
  e.payload = payload;
  e.blockBytes = 4 + 8 * n;
  return e;
}

tools::ListDesc PrompterTrack(std::vector<Cue> cues) {
  std::stable_sort(cues.begin(), cues.end(), [](const Cue& a, const Cue& b) { return a.at < b.at; });
  tools::TrackSpec track;
  track.flags = 0x8000 | 0x0001;  // no object: the list's owner; running from the start
  track.gizmo = 0xFFFF;
  for (size_t i = 0; i < cues.size(); ++i) {
    const uint16_t next = i + 1 < cues.size() ? cues[i + 1].at : static_cast<uint16_t>(cues[i].at + 1);
    const auto frames = static_cast<uint16_t>(next - cues[i].at);
    track.events.push_back(CueKey(frames == 0 ? 1 : frames, cues[i]));
  }
  tools::EventSpec rest;
  rest.duration = 30;
  track.events.push_back(rest);
  tools::ListDesc list;
  list.tracks = {track};
  return list;
}

// The cues, from the hero's first step: the hero walks up to the jester and back, turning to it; night
// falls; the jester's trick (it vanishes, comes back, its effects stopped and killed, a blink at the hero);
// the jester's effects frozen a moment; day returns; the view closes in on the boards for the bow.
std::vector<Cue> PlayCues() {
  const uint32_t step = Bits(0.4f), turn = Bits(0.35f), back = Bits(-0.4f), unturn = Bits(-0.35f);
  constexpr int16_t kTrace = 4203, kMove = 8100, kTurnLocal = 8104, kTurnGlobal = 8108, kMoveLocal = 8180;
  constexpr int16_t kFreeze = 8173, kLevel = 15006, kLevelStage = 15013, kSTrigger = 15969, kSStop = 15973;
  constexpr int16_t kSTriggerFor = 15975, kSKill = 15983, kSTriggerAt = 15985;
  constexpr int16_t kFocalTransition = 12518, kFocalNoKey = 12524, kFocalKey = 12525;
  const uint32_t x = Bits(kTheatreHeroX), y = Bits(kTheatreMarkY), z = Bits(kTheatreFloor);
  const auto frames = [](int32_t theatreFrame) {
    return static_cast<uint16_t>(theatreFrame - kTheatreCuesFrom);
  };
  return {
      {0, 0, kTrace, {x, y, z, 0, 0xFFFFFFFFu}},
      {4, 0, kMove, {step, 0, 0}, -1, true},
      {12, 0, kTurnLocal, {0, 0, turn}},
      {20, 0, kMove, {step, 0, 0}, -1, true},
      {36, 0, kTurnGlobal, {0, 0, unturn}},
      {40, 0, kMoveLocal, {back, 0, 0}, -1, true},
      {50, 0, kMoveLocal, {back, 0, 0}, -1, true},
      {frames(kTheatreNightAt), kBackdrop, kLevel, {0, 1, 1}},
      {frames(kTheatreTrickAt), kJester, kSTrigger, {kTheatreTrickGroup, kTheatreVanish, 0}},
      {frames(kTheatreReturnAt - 20), kJester, kSStop, {kTheatreTrickGroup, kTheatreVanish, 0}},
      {frames(kTheatreReturnAt), kJester, kSTriggerFor, {kTheatreTrickGroup, Bits(0.8f), kTheatreReturn, 0}},
      {frames(kTheatreReturnAt + 50), kJester, kSKill, {kTheatreTrickGroup, kTheatreReturn, 0}},
      {frames(kTheatreHatAt - 20), kJester, kSTriggerAt, {kTheatreBlinkGroup, kHero, 0, 0}, 1},
      {frames(kTheatreHatAt + 10), kJester, kFreeze, {kCharacterFXKind, 0, 1}},
      {frames(kTheatreHatAt + 30), kJester, kFreeze, {kCharacterFXKind, 0, 0}},
      {frames(kTheatreDayAt), kBackdrop, kLevelStage, {0, 1, 0, 0}},
      {frames(kTheatreBowAt - 10), 0, kFocalNoKey, {0, Bits(1.0f)}},
      {frames(kTheatreBowAt), 0, kFocalTransition, {0, Bits(1.0f), Bits(1.4f)}},
      {frames(kTheatreBowAt + 30), 0, kFocalKey, {0, Bits(1.4f)}},
  };
}

}  // namespace

std::vector<uint32_t> AddGalleryTheatre(tools::Level* level) {
  std::vector<uint32_t> keys;
  // The boards, the width of the backdrop, from it to the curtain and a little past.
  AddBox(level, kBoardsTexture, 0xFF603818u, kBoardsMaterial, kBoardsMesh, {-8, -4.5f, -0.2f}, {8, 4.5f, 0});
  level->AddObject(kBoards, Show("TheatreBoards", kTheatreX, kTheatreBackdropY + 4.5f, kTheatreFloor,
                                 {-8, -4.5f, -0.2f}, {8, 4.5f, 0}, kBoardsMesh, kBoardsMaterial));
  keys.push_back(kBoards);
  // The backdrop: a sky over green hills by day; a deep blue sky dotted with stars by night.
  level->AddRaw(kDayTexture, StageTexture(kDayTexture, [](int x, int) -> uint32_t {
                  return x < 5 ? 0xFF40A040u : 0xFF80C0F0u;
                }));
  level->AddRaw(kNightTexture, StageTexture(kNightTexture, [](int x, int y) -> uint32_t {
                  return (x * 7 + y * 5) % 23 == 0 ? 0xFFFFFFFFu : 0xFF081030u;
                }));
  level->AddRaw(kBackdropMaterial, BackdropMaterial());
  level->AddRaw(kBackdropMesh, BoxMesh({-8, -0.3f, 0}, {8, 0, 7}, 1));
  level->AddObject(kBackdrop, Show("TheatreBackdrop", kTheatreX, kTheatreBackdropY, kTheatreFloor,
                                   {-8, -0.3f, 0}, {8, 0, 7}, kBackdropMesh, kBackdropMaterial));
  keys.push_back(kBackdrop);
  // The hero: a red figure carrying the prompter's track, active only while the play runs.
  const tools::Vec puppetLo{-0.35f, -0.25f, 0}, puppetHi{0.35f, 0.25f, 1.5f};
  level->AddRaw(kPuppetMesh, BoxMesh(puppetLo, puppetHi, 1));
  level->AddRaw(kHeroTexture, Flat(kHeroTexture, 0xFFD02020u));
  level->AddRaw(kHeroMaterial, StageMaterial(kHeroTexture));
  tools::AddTrackList(level, kCues, PrompterTrack(PlayCues()));
  tools::ObjectDesc hero = Show("TheatreHero", kTheatreHeroX, kTheatreMarkY, kTheatreFloor, puppetLo,
                                puppetHi, kPuppetMesh, kHeroMaterial);
  hero.identity |= kExtended | kEvents;
  hero.events = kCues;
  hero.control = kInactive;  // its cues wait for the play
  level->AddObject(kHero, hero);
  keys.push_back(kHero);
  // The hat on the hero's head, its child.
  const tools::Vec hatLo{-0.25f, -0.25f, 0}, hatHi{0.25f, 0.25f, 0.35f};
  AddBox(level, kHatTexture, 0xFFF0D020u, kHatMaterial, kHatMesh, hatLo, hatHi);
  tools::ObjectDesc hat = Show("TheatreHat", 0, 0, kTheatreHatZ, hatLo, hatHi, kHatMesh, kHatMaterial);
  hat.identity |= kHierarchy;
  hat.father = kHero;
  hat.local = hat.global;
  level->AddObject(kHat, hat);
  keys.push_back(kHat);
  // The jester: green and white.
  AddCostume(level, kJesterTexture, 0x20D040u, kJesterMaterial);
  tools::ObjectDesc jester = Show("TheatreJester", kTheatreJesterX, kTheatreMarkY, kTheatreFloor, puppetLo,
                                  puppetHi, kPuppetMesh, kJesterMaterial);
  jester.identity |= kExtended;
  jester.modifiers = JesterEffects();
  level->AddObject(kJester, jester);
  keys.push_back(kJester);
  // The chorus: two grey figures at the back, and the group that holds them.
  const tools::Vec chorusLo{-0.25f, -0.2f, 0}, chorusHi{0.25f, 0.2f, 1.0f};
  AddBox(level, kChorusTexture, 0xFF909090u, kChorusMaterial, kChorusMesh, chorusLo, chorusHi);
  level->AddObject(kChorusA, Show("TheatreChorus", kTheatreX - kTheatreChorusHalf, kTheatreChorusY,
                                  kTheatreFloor, chorusLo, chorusHi, kChorusMesh, kChorusMaterial));
  level->AddObject(kChorusB, Show("TheatreChorus", kTheatreX + kTheatreChorusHalf, kTheatreChorusY,
                                  kTheatreFloor, chorusLo, chorusHi, kChorusMesh, kChorusMaterial));
  level->AddObjectList(kChorusList, {kChorusA, kChorusB});
  level->AddGroup(kChorusGroup, kChorusList, 0);
  tools::ObjectDesc chorus = Placed("TheatreChorusGroup", kTheatreX, kTheatreChorusY, kTheatreFloor - 1.0f,
                                    {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
  chorus.identity = (chorus.identity & ~0x4000u) | kExtended | kGroup;
  chorus.group = kChorusGroup;
  level->AddObject(kChorus, chorus);
  for (uint32_t k : {kChorusA, kChorusB, kChorus}) keys.push_back(k);
  // The curtain, deep red, across the front of the boards.
  AddBox(level, kCurtainTexture, 0xFFA01010u, kCurtainMaterial, kCurtainMesh, {-8, -0.1f, 0}, {8, 0.1f, 7});
  level->AddObject(kCurtain, Show("TheatreCurtain", kTheatreX, kTheatreCurtainY, kTheatreFloor,
                                  {-8, -0.1f, 0}, {8, 0.1f, 7}, kCurtainMesh, kCurtainMaterial));
  keys.push_back(kCurtain);
  // The jester's second costume: orange and white, held by the wardrobe far below.
  AddCostume(level, kCostumeTexture, 0xF08020u, kTheatreCostumeMaterial);
  // The wardrobe holds the jester's and the chorus's own materials too, which the play takes off them and
  // the scripts put back: each stays loaded while a puppet wears another.
  const uint32_t wardrobe[3][2] = {{kWardrobe, kTheatreCostumeMaterial},
                                   {kWardrobe + 1, kJesterMaterial},
                                   {kWardrobe + 2, kChorusMaterial}};
  for (int32_t i = 0; i < 3; ++i) {
    level->AddObject(
        wardrobe[i][0],
        Show("TheatreWardrobe", kTheatreWardrobeAt[0] + 2.0f * static_cast<float>(i), kTheatreWardrobeAt[1],
             kTheatreWardrobeAt[2], puppetLo, puppetHi, kPuppetMesh, wardrobe[i][1]));
    if (i > 0) keys.push_back(wardrobe[i][0]);
  }
  keys.push_back(kWardrobe);
  return keys;
}

}  // namespace demo
