#include "demo/dance_disc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/scripts/DemoPractice.h"
#include "demo/scripts/DemoScreening.h"
#include "demo/scripts/DemoSong.h"
#include "demo/scripts/DemoWorld.h"
#include "motion/classify/lm.h"
#include "motion/consoleMsg.h"
#include "platform/host/bytes.h"
#include "tools/bigwriter.h"
#include "tools/classifier/classifierMaker.h"

namespace demo {

namespace {

namespace fs = std::filesystem;
using classmaker::moveKind;

void* HostAllocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void HostFree(void* p) { std::free(p); }
int Quiet(const char*, ...) { return 0; }

bool Write(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (tools::WriteWholeFile(path.string(), bytes)) return true;
  std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.string().c_str());
  return false;
}

moveKind KindOf(Move m) { return m == Move::kPulse ? moveKind::pulseX : moveKind::twoLobeY; }

// The trace's rest: the remote held still, face up.
constexpr float kRest[3] = {0.0f, 0.0f, 1.0f};

// What a dancer does on a cue.
enum class Dance { kAsCued, kOtherMove, kStill, kShake, kWeak };

constexpr uint32_t kButtonA = 0x0800, kButtonB = 0x0400, kButtonDown = 0x0004, kButtonUp = 0x0008;
constexpr uint32_t kButtonRight = 0x0002, kButtonOne = 0x0200;

// One record of a trace, for merging the players' remotes into one trace by frame.
struct Sample {
  uint32_t frame;
  int32_t channel;
  uint32_t buttons;
  float acc[3];
  bool pointer;
};

// The samples of one cued move danced as `dance`, one a frame from the cue's first, then the rest.
void DanceCue(std::vector<Sample>* out, int32_t channel, uint32_t i, Dance dance) {
  const Cue& cue = kCues[i];
  const uint32_t seed = 9000 + 17 * i + 101 * static_cast<uint32_t>(channel);
  classmaker::samples move;
  switch (dance) {
    case Dance::kAsCued:
      move = classmaker::syntheticMove(KindOf(cue.move), seed);
      break;
    case Dance::kOtherMove:
      move =
          classmaker::syntheticMove(KindOf(cue.move == Move::kPulse ? Move::kTwoLobe : Move::kPulse), seed);
      break;
    case Dance::kStill:
      break;
    case Dance::kShake:
      move = classmaker::syntheticMove(moveKind::noise, seed);
      break;
    case Dance::kWeak:
      move = classmaker::syntheticMove(KindOf(cue.move), seed);
      for (lmAccState& s : move) {
        s.x *= 0.5f;
        s.y *= 0.5f;
        s.z = 1.0f + (s.z - 1.0f) * 0.5f;
      }
      break;
  }
  if (move.size() > kCueFrames) move.resize(kCueFrames);
  const uint32_t first = kTraceSongStart + cue.start;
  for (size_t j = 0; j < move.size(); ++j)
    out->push_back({first + static_cast<uint32_t>(j), channel, 0, {move[j].x, move[j].y, move[j].z}, false});
  out->push_back(
      {first + static_cast<uint32_t>(move.size()), channel, 0, {kRest[0], kRest[1], kRest[2]}, false});
}

// A remote that connects and dances the song's cues; with `menu` it also leads: A leaves the strap screen,
// the cross and A go through the menu and A on Play starts the song. The remote holds still between the
// moves.
// How a dancer dances the song: a pattern of dances that repeats over the cues.
using Dances = std::vector<Dance>;

void Dancer(std::vector<Sample>* out, int32_t channel, const std::vector<uint32_t>* menu,
            const Dances& dances) {
  auto rest = [&](uint32_t frame, uint32_t buttons, bool pointer = false) {
    out->push_back({frame, channel, buttons, {kRest[0], kRest[1], kRest[2]}, pointer});
  };
  rest(kTraceConnect, 0, true);
  if (menu != nullptr) {
    rest(kTraceStrapPress, kButtonA, true);
    rest(kTraceStrapPress + kTracePressFrames, 0);
    uint32_t at = kTraceMenuFirst;
    for (uint32_t button : *menu) {
      rest(at, button);
      rest(at + kTracePressFrames, 0);
      at += kTraceMenuStep;
    }
    rest(kTraceSongStart, kButtonA, true);
    rest(kTraceSongStart + kTracePressFrames, 0);
  }
  for (uint32_t i = 0; i < kCueCount; ++i) DanceCue(out, channel, i, dances[i % dances.size()]);
}

// The samples of every remote as one trace, in frame order (a frame's by channel, each channel's in order).
tools::InputTraceWriter Trace(const char* what, std::vector<Sample> samples) {
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
    return a.frame != b.frame ? a.frame < b.frame : a.channel < b.channel;
  });
  tools::InputTraceWriter w;
  w.Comment(what);
  w.Comment("frame channel buttons ax ay az px py");
  for (const Sample& s : samples)
    w.Record(s.frame, s.channel, s.buttons, s.acc[0], s.acc[1], s.acc[2], s.pointer, 0.0f, 0.0f);
  return w;
}

tools::InputTraceWriter Trace(const char* what, const std::vector<uint32_t>& menu, const Dances& dances) {
  std::vector<Sample> samples;
  Dancer(&samples, 0, &menu, dances);
  return Trace(what, std::move(samples));
}

// A TPL of the banner image (192 x 64) and icon (48 x 48) in RGB5A3, one opaque colour each.
std::string BannerIcons() {
  struct Image {
    uint16_t width, height, colour;
  };
  const Image images[2] = {{192, 64, 0xC1F8}, {48, 48, 0xFE10}};
  constexpr uint32_t kRgb5a3 = 5;
  host::ByteBuffer b;
  b.U32BE(0x0020AF30);
  b.U32BE(2);
  b.U32BE(12);
  const uint32_t headers = 12 + 8 * 2;
  for (uint32_t i = 0; i < 2; ++i) {
    b.U32BE(headers + 64 * i);
    b.U32BE(0);
  }
  uint32_t texels = headers + 64 * 2;
  for (const Image& t : images) {
    b.U16BE(t.height);
    b.U16BE(t.width);
    b.U32BE(kRgb5a3);
    b.U32BE(texels);
    for (int k = 0; k < 6; ++k) b.U32BE(0);  // wrap, filters, LOD bias, edge and LOD range
    for (int k = 0; k < 28; ++k) b.U8(0);
    texels += 2u * t.width * t.height;
  }
  for (const Image& t : images)
    for (uint32_t k = 0; k < 1u * t.width * t.height; ++k) b.U16BE(t.colour);
  return b.data();
}

}  // namespace

bool WriteDanceClassifiers(const std::string& discDir) {
  VeVeza::ikPrintF = &Quiet;
  lmOpenMemoryCallback(&HostAllocate, &HostFree);
  bool ok = true;
  for (int32_t id = 0; id < kClassifierCount && ok; ++id) {
    // Class 0 is the classifier's own move, class 1 the other one; noise examples teach it to reject.
    const bool twoLobeFirst = static_cast<Move>(id) == Move::kTwoLobe;
    std::vector<classmaker::example> examples =
        classmaker::syntheticExamples(11 + 31 * static_cast<uint32_t>(id), 6);
    classmaker::options opts;
    if (twoLobeFirst) {
      for (classmaker::example& e : examples)
        if (e.classId >= 0) e.classId = static_cast<int16_t>(1 - e.classId);
      opts.classNames = {"twoLobe", "pulse"};
    }
    const std::vector<uint8_t> buffer = classmaker::makeClassifierBuffer(examples, opts);
    if (buffer.empty()) {
      std::fprintf(stderr, "make_demo_disc: the classifier maker made no classifier %d\n", id);
      ok = false;
      break;
    }
    ok = Write(fs::path(discDir) / kClassifierFiles[id],
               std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
  }
  if (ok) {
    // The practice room's: the same moves, its class 0 the practised one, with a segmenter, as a pair;
    // it scores each sample by its value alone, the other kind of gaussian classifier than the song's.
    // It is tunable, so that the room can fit it to its player, and its second member, of the song's
    // kind, gives the player's move a second chance when it does.
    classmaker::options opts;
    opts.withSegmenter = true;
    opts.asPair = true;
    opts.pairSecond = true;
    opts.tunable = true;
    opts.fancy = false;
    const std::vector<uint8_t> buffer =
        classmaker::makeClassifierBuffer(classmaker::syntheticExamples(73, 6), opts);
    ok = !buffer.empty() &&
         Write(fs::path(discDir) / kPracticeClassifierFile,
               std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    if (buffer.empty())
      std::fprintf(stderr, "make_demo_disc: the classifier maker made no practice classifier\n");
  }
  lmClose();
  return ok;
}

tools::InputTraceWriter GoodDanceTrace() {
  return Trace("the demo song danced as cued", {kButtonDown, kButtonUp}, {Dance::kAsCued});
}

tools::InputTraceWriter BadDanceTrace() {
  return Trace(
      "the demo song danced badly: the other move, standing still, shaking, a weak move, and again; in "
      "French",
      {kButtonDown, kButtonA, kButtonUp}, {Dance::kOtherMove, Dance::kStill, Dance::kShake, Dance::kWeak});
}

tools::InputTraceWriter FourPlayerTrace() {
  std::vector<Sample> samples;
  const std::vector<uint32_t> menu = {kButtonDown, kButtonUp};
  Dancer(&samples, 0, &menu, {Dance::kAsCued});
  Dancer(&samples, 1, nullptr, {Dance::kWeak, Dance::kOtherMove});
  Dancer(&samples, 2, nullptr, {Dance::kStill});
  Dancer(&samples, 3, nullptr, {Dance::kShake});
  return Trace(
      "the demo song danced by four: the first as cued (and through the menu), the second badly (weak "
      "moves and the other move), the third standing still, the fourth shaking its remote",
      std::move(samples));
}

namespace {

// A visit to a scene of the menu's: the remote held still, connected, A on the strap screen, then the cross
// down `rows` times from Play, `step` frames apart. `rest` adds a still sample (frame, buttons).
template <typename Rest>
void ToMenuRow(Rest rest, uint32_t rows, uint32_t step) {
  rest(kTraceConnect, 0, true);
  rest(kTraceStrapPress, kButtonA, true);
  rest(kTraceStrapPress + kTracePressFrames, 0);
  for (uint32_t i = 0; i < rows; ++i) {
    rest(kTraceMenuFirst + i * step, kButtonDown);
    rest(kTraceMenuFirst + i * step + kTracePressFrames, 0);
  }
}

// A visit to a scene the menu offers: the remote connects, A leaves the strap screen, the cross is pressed
// (`cross`) `presses` times from the menu's first press on, evenly between it and `open`, where A opens the
// scene; `inner`, where given, is pressed in the scene on frame `innerAt`; B leaves it `stay` frames after
// `open`, and the trace's last record is on `end`.
tools::InputTraceWriter SceneVisitTrace(const char* description, uint32_t cross, uint32_t presses,
                                        uint32_t open, uint32_t stay, uint32_t end, uint32_t inner = 0,
                                        uint32_t innerAt = 0) {
  std::vector<Sample> samples;
  auto rest = [&](uint32_t frame, uint32_t buttons, bool pointer = false) {
    samples.push_back({frame, 0, buttons, {kRest[0], kRest[1], kRest[2]}, pointer});
  };
  rest(kTraceConnect, 0, true);
  rest(kTraceStrapPress, kButtonA, true);
  rest(kTraceStrapPress + kTracePressFrames, 0);
  for (uint32_t p = 0; p < presses; ++p) {
    const uint32_t at = kTraceMenuFirst + p * (open - kTraceMenuFirst) / presses;
    rest(at, cross);
    rest(at + kTracePressFrames, 0);
  }
  rest(open, kButtonA);
  rest(open + kTracePressFrames, 0);
  if (inner != 0) {
    rest(innerAt, inner);
    rest(innerAt + kTracePressFrames, 0);
  }
  rest(open + stay, kButtonB);
  rest(open + stay + kTracePressFrames, 0);
  rest(end, 0);
  return Trace(description, std::move(samples));
}

}  // namespace

tools::InputTraceWriter GalleryTrace() {
  return SceneVisitTrace("a visit to the gallery of effects from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kGalleryTraceStay, kGalleryTraceEnd);
}

tools::InputTraceWriter GalleryWingTrace() {
  return SceneVisitTrace("a visit to the gallery's far wing from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kWingTraceStay, kWingTraceEnd, kButtonRight, kWingTraceRight);
}

tools::InputTraceWriter GalleryHallTrace() {
  return SceneVisitTrace("a visit to the gallery's second hall from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kGalleryHallTraceStay, kGalleryHallTraceEnd, kButtonUp,
                         kGalleryTraceOpen + kGalleryHallTraceUp);
}

tools::InputTraceWriter GalleryModsTrace() {
  return SceneVisitTrace("a visit to the gallery's workshop from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kGalleryModsTraceStay, kGalleryModsTraceEnd, kButtonDown,
                         kGalleryTraceOpen + kGalleryModsTraceDown);
}

tools::InputTraceWriter GalleryTheatreTrace() {
  constexpr uint32_t kButtonMinus = 0x1000;
  return SceneVisitTrace("a visit to the gallery's puppet theatre from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kTheatreTraceStay, kTheatreTraceEnd, kButtonMinus,
                         kGalleryTraceOpen + kTheatreTraceMinus);
}

tools::InputTraceWriter GalleryClockTrace() {
  return SceneVisitTrace("a visit to the gallery's clock room from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kClockTraceStay, kClockTraceEnd, kButtonOne,
                         kGalleryTraceOpen + kClockTraceOne);
}

tools::InputTraceWriter GalleryStudioTrace() {
  constexpr uint32_t kButtonPlus = 0x0010;
  return SceneVisitTrace("a visit to the gallery's sound studio from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kStudioTraceStay, kStudioTraceEnd, kButtonPlus,
                         kGalleryTraceOpen + kStudioTracePlus);
}

tools::InputTraceWriter GalleryPassageTrace() {
  constexpr uint32_t kButtonTwo = 0x0100;
  return SceneVisitTrace("a visit to the gallery's passage from the menu, and back", kButtonDown, 2,
                         kGalleryTraceOpen, kPassageTraceStay, kGalleryTraceOpen + kPassageTraceEnd,
                         kButtonTwo, kGalleryTraceOpen + kPassageTraceTwo);
}

tools::InputTraceWriter JukeboxTrace() {
  return SceneVisitTrace("a visit to the jukebox from the menu, and back", kButtonUp, 1, kJukeboxTraceOpen,
                         kJukeboxTraceStay, kJukeboxTraceEnd);
}

tools::InputTraceWriter PracticeTrace() {
  std::vector<Sample> samples;
  auto rest = [&](uint32_t frame, uint32_t buttons, bool pointer = false) {
    samples.push_back({frame, 0, buttons, {kRest[0], kRest[1], kRest[2]}, pointer});
  };
  ToMenuRow(rest, 3, kTraceMenuStep);
  rest(kPracticeTraceOpen, kButtonA);
  rest(kPracticeTraceOpen + kTracePressFrames, 0);
  // The player's turn: A, and the move from the next frame on, A held over its first frames.
  rest(kPracticeTraceTurn, kButtonA);
  classmaker::samples move = classmaker::syntheticMove(KindOf(kPracticeMove), 9000);
  if (move.size() > static_cast<size_t>(kPracticeTurnFrames)) move.resize(kPracticeTurnFrames);
  for (size_t j = 0; j < move.size(); ++j)
    samples.push_back({kPracticeTraceTurn + 1 + static_cast<uint32_t>(j),
                       0,
                       j + 1 < kTracePressFrames ? kButtonA : 0u,
                       {move[j].x, move[j].y, move[j].z},
                       false});
  rest(kPracticeTraceTurn + 1 + static_cast<uint32_t>(move.size()), 0);
  rest(kPracticeTraceBack, kButtonB);
  rest(kPracticeTraceBack + kTracePressFrames, 0);
  rest(kPracticeTraceEnd, 0);
  return Trace(
      "a visit to the practice room from the menu: the coach's lessons, the move danced and played back",
      std::move(samples));
}

tools::InputTraceWriter ScreeningTrace() {
  constexpr uint32_t kButtonPlus = 0x0010;
  std::vector<Sample> samples;
  auto rest = [&](uint32_t frame, uint32_t buttons, bool pointer = false) {
    samples.push_back({frame, 0, buttons, {kRest[0], kRest[1], kRest[2]}, pointer});
  };
  ToMenuRow(rest, 0, kTraceMenuStep);
  for (const auto& [frame, button] :
       {std::pair{kScreeningTraceOpen, kButtonOne}, std::pair{kScreeningTracePause, kButtonPlus},
        std::pair{kScreeningTraceResume, kButtonPlus}, std::pair{kScreeningTraceBack, kButtonB}}) {
    rest(frame, button);
    rest(frame + kTracePressFrames, 0);
  }
  rest(kScreeningTraceEnd, 0);
  return Trace(
      "a visit to the screening room from the menu: its titles, its reels, the pause screen, and back",
      std::move(samples));
}

bool WriteDanceTraces(const std::string& discDir) {
  const std::string good = GoodDanceTrace().Text();
  return Write(fs::path(discDir) / kGoodTrace, good) && Write(fs::path(discDir) / kStandbyTrace, good) &&
         Write(fs::path(discDir) / kBadTrace, BadDanceTrace().Text()) &&
         Write(fs::path(discDir) / kFourPlayerTrace, FourPlayerTrace().Text()) &&
         Write(fs::path(discDir) / kGalleryTrace, GalleryTrace().Text()) &&
         Write(fs::path(discDir) / kWingTrace, GalleryWingTrace().Text()) &&
         Write(fs::path(discDir) / kGalleryHallTrace, GalleryHallTrace().Text()) &&
         Write(fs::path(discDir) / kGalleryModsTrace, GalleryModsTrace().Text()) &&
         Write(fs::path(discDir) / kClockTrace, GalleryClockTrace().Text()) &&
         Write(fs::path(discDir) / kStudioTrace, GalleryStudioTrace().Text()) &&
         Write(fs::path(discDir) / kPassageTrace, GalleryPassageTrace().Text()) &&
         Write(fs::path(discDir) / kTheatreTrace, GalleryTheatreTrace().Text()) &&
         Write(fs::path(discDir) / kJukeboxTrace, JukeboxTrace().Text()) &&
         Write(fs::path(discDir) / kPracticeTrace, PracticeTrace().Text()) &&
         Write(fs::path(discDir) / kScreeningTrace, ScreeningTrace().Text());
}

bool WriteSaveBannerIcons(const std::string& discDir) {
  return Write(fs::path(discDir) / "bannericons.tpl", BannerIcons());
}

}  // namespace demo
