// The demo danced headless with the disc's two input traces: every cued move is judged and reported, the
// good dance scores higher than the bad one move by move, a move that stays undetermined gives 0, the
// best score goes to the save file and comes back after a restart, and the run is seen and heard.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/scripts/DemoGauges.h"
#include "demo/scripts/DemoSong.h"
#include "demo/scripts/DemoTexts.h"
#include "flat_squares.h"
#include "png_frames.h"
#include "run_log.h"
#include "tools/dancerrig.h"
#include "tools/sound/soundwriter.h"
#include "wav_tones.h"

namespace {

using app_test::MissingInOrder;
using app_test::ToneLevelByQuarterSecond;

namespace fs = std::filesystem;

// The song starts when the trace presses A and takes its frames; then the save is written. The engine's
// loop counts its frames from the end of the strap screen and the logo, which take the trace's first ones.
constexpr uint32_t kStrapFrames = 150;
constexpr uint32_t kFrames = demo::kTraceSongStart - kStrapFrames + demo::kSongFrames + 40;

struct Judged {
  std::string output;
  std::vector<float> accuracies;  // by move
  // By move: the action the dancer played and the least and most turn of the left arm it gave.
  struct Pose {
    int action;
    float low, high;
  };
  std::vector<Pose> poses;
  float ribbonSwing = -1.0f;  // how far the ribbon's end swung over the song
  // The beats the dancer's script keys sent the dance: the move's number, the song's frame it was heard and
  // the key's number on its track.
  struct Beat {
    int move;
    unsigned frame;
    int beat;
  };
  std::vector<Beat> beats;
  // The first dancer going from one action into another: the song frame it changed on and its left
  // and right arm's turns on the frame before and each frame after.
  struct Change {
    int from, to;
    unsigned frame;
    std::vector<float> turns[2];
  };
  std::vector<Change> changes;
  int final = -1;
  int best = -1;
  int bestBefore = -1;
  bool saved = false;
  // With more than one player: each player's accuracies by move, final score and best, and the dancers
  // that came on the stage (by number).
  std::vector<std::vector<float>> players;
  std::vector<int> finals, bests;
  std::vector<int> onStage;
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavelin_dance_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the demo on the disc with a trace; extra is put before the program (more variables). The song
  // runs in the universe's scripts whatever the map; on the demo's world list the stage with the dancer is
  // drawn and its music plays, which costs the most time.
  // A run that writes no frame asks for no pixels (TAVELIN_PIXELS=0): the same judgements, saves and mix,
  // without filling pixels that nobody looks at.
  Judged Dance(const char* trace, const std::string& extra = "", bool stage = false,
               uint32_t frames = kFrames) {
    const fs::path log = dir_ / "run.log";
    const std::string pixels =
        extra.find("TAVELIN_SCREENSHOT=") == std::string::npos ? "TAVELIN_PIXELS=0 " : "";
    const std::string command = "env TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" +
                                (dir_ / "nand").string() + "' TAVELIN_INPUT='" TAVELIN_DEMO_DISC "/" + trace +
                                "' TAVELIN_FRAMES=" + std::to_string(frames) + " SDL_AUDIODRIVER=dummy " +
                                pixels + extra + " '" TAVELIN_APP "' " +
                                (stage ? "--StartMap-3D000100" : "") + " >'" + log.string() + "' 2>&1";
    Judged j;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    j.output = ReadAll(log);
    for (const char* fault : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
      EXPECT_EQ(j.output.find(fault), std::string::npos) << j.output;
    // The program's lines that report the dance.
    size_t at = 0;
    while (at < j.output.size()) {
      size_t end = j.output.find('\n', at);
      if (end == std::string::npos) end = j.output.size();
      const std::string line = j.output.substr(at, end - at);
      at = end + 1;
      unsigned n = 0;
      float a = 0.0f;
      int v = 0;
      Judged::Pose pose{};
      unsigned p = 0;
      // A move recognised as the other one is said as that; it stands as -1 here, as the bridge gives it.
      const bool other = line.find(": danced as the ") != std::string::npos;
      if (other) {
        EXPECT_EQ(line.find("accuracy"), std::string::npos) << line;
      }
      if (std::sscanf(line.c_str(), "player %u move %u: danced as the", &p, &n) == 2 && other) {
        if (j.players.size() < p) j.players.resize(p);
        EXPECT_EQ(n, j.players[p - 1].size() + 1) << line;
        j.players[p - 1].push_back(-1.0f);
      } else if (std::sscanf(line.c_str(), "move %u: danced as the", &n) == 1 && other) {
        EXPECT_EQ(n, j.accuracies.size() + 1) << line;
        j.accuracies.push_back(-1.0f);
      } else if (std::sscanf(line.c_str(), "player %u move %u: accuracy %f", &p, &n, &a) == 3) {
        EXPECT_GE(a, 0.0f) << line;
        EXPECT_LE(a, 1.0f) << line;
        if (j.players.size() < p) j.players.resize(p);
        EXPECT_EQ(n, j.players[p - 1].size() + 1) << line;
        j.players[p - 1].push_back(a);
      } else if (int best = 0;
                 std::sscanf(line.c_str(), "player %u final score: %d, best %d", &p, &v, &best) == 3) {
        if (j.finals.size() < p) j.finals.resize(p, -1), j.bests.resize(p, -1);
        j.finals[p - 1] = v;
        j.bests[p - 1] = best;
      } else if (std::sscanf(line.c_str(), "demo: dancer %u comes on the stage", &p) == 1) {
        j.onStage.push_back(static_cast<int>(p));
      } else if (std::sscanf(line.c_str(), "move %u: accuracy %f", &n, &a) == 2) {
        EXPECT_GE(a, 0.0f) << line;
        EXPECT_LE(a, 1.0f) << line;
        EXPECT_EQ(n, j.accuracies.size() + 1) << line;
        j.accuracies.push_back(a);
      } else if (std::sscanf(line.c_str(),
                             "move %u: the dancer's action %d turned its left arm from %f to %f", &n,
                             &pose.action, &pose.low, &pose.high) == 4) {
        EXPECT_EQ(n, j.poses.size() + 1) << line;
        j.poses.push_back(pose);
      } else if (Judged::Beat b{};
                 std::sscanf(line.c_str(),
                             "demo: the dancer's beat key of move %d reached the dance on song frame %u (beat %d)",
                             &b.move, &b.frame, &b.beat) == 3) {
        j.beats.push_back(b);
      } else if (Judged::Change c{};
                 std::sscanf(line.c_str(),
                             "demo: the dancer went from action %d to action %d on song frame %u", &c.from,
                             &c.to, &c.frame) == 3) {
        for (int arm = 0; arm < 2; ++arm) {
          const std::string mark = arm == 0 ? "left arm turned" : "right arm turned";
          const size_t at = line.find(mark);
          if (at == std::string::npos) continue;
          std::istringstream values(line.substr(at + mark.size()));
          for (float t; values >> t;) c.turns[arm].push_back(t);
        }
        j.changes.push_back(c);
      } else if (std::sscanf(line.c_str(), "demo: the ribbon's end swung %f", &a) == 1) {
        j.ribbonSwing = a;
      } else if (std::sscanf(line.c_str(), "final score: %d", &v) == 1) {
        j.final = v;
      } else if (std::sscanf(line.c_str(), "best score: %d", &v) == 1) {
        j.best = v;
      } else if (std::sscanf(line.c_str(), "demo: best score so far %d", &v) == 1) {
        j.bestBefore = v;
      }
    }
    j.saved = j.output.find("demo: the best score is saved\n") != std::string::npos;
    return j;
  }

  // The steps of the whole-song test that run the program again or read the save.
  void CheckFirstSaveAndTexts(const Judged& good);
  void CheckBestMoveRecorded(const Judged& good);
  void CheckOpeningFrames(const Judged& good, const fs::path& shots);
  void CheckBadDanceAfterRestart(const Judged& good);
  void CheckDamagedSaveIsKept();

  fs::path SaveFile() const {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ / "nand"))
      if (e.path().filename() == "KV_SAVE") return e.path();
    return {};
  }

  fs::path dir_;
};

// The RGBA pixels of a PNG file; empty when it cannot be read.
std::vector<png_byte> Pixels(const fs::path& file) { return app_test::ReadPng(file); }

// Pixels of a that differ from b (b empty: from a's top-left pixel, the background).
size_t Differing(const std::vector<png_byte>& a, const std::vector<png_byte>& b) {
  size_t n = 0;
  for (size_t i = 0; i + 4 <= a.size(); i += 4) {
    const png_byte* other = b.empty() ? &a[0] : (i + 4 <= b.size() ? &b[i] : nullptr);
    if (other == nullptr || std::memcmp(&a[i], other, 3) != 0) ++n;
  }
  return n;
}

// Bright green pixels over the dancer's chest, where its effect group's light rises.
size_t GlowPixels(const std::vector<png_byte>& frame) {
  size_t n = 0;
  for (size_t y = 80; y < 330; ++y)
    for (size_t x = 200; x < 440; ++x) {
      const size_t at = 4 * (y * 640 + x);
      if (at + 3 <= frame.size() && frame[at + 1] > 200 && frame[at] < 140 && frame[at + 2] < 140) ++n;
    }
  return n;
}

// The runs of frames that show the light: it is seen from a thousand such pixels until under three hundred
// are left for a third of a second (it rises inside the dancer's body, which, turning, may hide it for a
// fifth of a second once the dissolve is over).
size_t GlowBursts(const std::vector<fs::path>& frames) {
  constexpr int kGone = 20;
  size_t bursts = 0;
  bool shown = false;
  int dim = 0;
  for (const fs::path& f : frames) {
    const size_t n = GlowPixels(Pixels(f));
    dim = n < 300 ? dim + 1 : 0;
    if (!shown && n > 1000) {
      ++bursts;
      shown = true;
    } else if (shown && dim >= kGone) {
      shown = false;
    }
  }
  return bursts;
}

// By quarter second of the mix, whether its left channel holds a tone of the frequency at more than the
// level given.
std::vector<bool> ToneByQuarterSecond(const std::string& mix, double hz, double level) {
  std::vector<bool> windows;
  for (double m : ToneLevelByQuarterSecond(mix, hz)) windows.push_back(m > level);
  return windows;
}

// The stretches of quarter seconds in which one of the frequencies is heard above the level, in order: the
// index of the frequency of each.
std::vector<int> HeardInTurn(const std::string& mix, const std::vector<double>& hz, double level) {
  std::vector<std::vector<bool>> heard;
  for (double f : hz) heard.push_back(ToneByQuarterSecond(mix, f, level));
  std::vector<int> turns;
  int last = -1;
  for (size_t w = 0; w < heard[0].size(); ++w) {
    int now = -1;
    for (size_t f = 0; f < hz.size(); ++f)
      if (heard[f][w]) now = static_cast<int>(f);
    if (now != -1 && now != last) turns.push_back(now);
    last = now;
  }
  return turns;
}

// Quarter seconds holding the dancer's bass line at more than a few hundredths of full scale.
size_t BassWindows(const std::string& mix) {
  const std::vector<bool> w = ToneByQuarterSecond(mix, soundtool::kDemoMultitrackBassHz, 400.0);
  return static_cast<size_t>(std::count(w.begin(), w.end(), true));
}

// The samples of the mix (both channels) at full scale, where a mix that clips is cut.
size_t ClippedSamples(const std::string& mix) {
  size_t n = 0;
  for (size_t i = 44; i + 1 < mix.size(); i += 2) {
    const auto v = static_cast<int16_t>(static_cast<uint8_t>(mix[i]) | static_cast<uint8_t>(mix[i + 1]) << 8);
    n += v == 32767 || v == -32768;
  }
  return n;
}

// The twentieths of a second of the mix's left channel, from `from` to `to` seconds, whose level (their
// root mean square) is under `level`: where the sound falls silent.
size_t QuietStretches(const std::string& mix, double from, double to, double level) {
  constexpr size_t kWindow = 1600;
  size_t quiet = 0;
  for (size_t w = static_cast<size_t>(from * 32000); w + kWindow <= static_cast<size_t>(to * 32000);
       w += kWindow) {
    double sum = 0.0;
    for (size_t i = 0; i < kWindow; ++i) {
      const size_t at = 44 + (w + i) * 4;
      if (at + 1 >= mix.size()) return quiet;
      const auto v =
          static_cast<int16_t>(static_cast<uint8_t>(mix[at]) | static_cast<uint8_t>(mix[at + 1]) << 8);
      sum += static_cast<double>(v) * v;
    }
    quiet += std::sqrt(sum / kWindow) < level;
  }
  return quiet;
}

// Whether a frame shows the menu's panel: its frame's colour on its left side.
bool ShowsMenu(const std::vector<png_byte>& frame) {
  const size_t at = 4 * (static_cast<size_t>(demo::kMenuTop + 20) * 640 + demo::kMenuLeft + 1);
  if (at + 3 > frame.size()) return false;
  for (int c = 0; c < 3; ++c)
    if (std::abs(frame[at + c] - demo::kMenuFrameRgb[c]) > 8) return false;
  return true;
}

int Points(const std::vector<float>& accuracies) {
  int sum = 0;
  for (float a : accuracies)
    if (a > 0.0f) sum += static_cast<int>(a * demo::kPointsPerMove + 0.5f);
  return sum;
}

// The good dance's judgements and the dancer's poses, move by move.
void CheckGoodJudgements(const Judged& good) {
  // The dancer's ribbon is a soft body that the game steps: it swings as the dancer turns.
  EXPECT_GT(good.ribbonSwing, 0.05f) << good.output;
  EXPECT_LT(good.ribbonSwing, 3.0f) << "the links hold the ribbon together";
  for (float a : good.accuracies) {
    EXPECT_GT(a, 0.5f) << good.output;
    EXPECT_LE(a, 1.0f);
  }
  // The dancer's pose changes from frame to frame by its own actions: each move's action (the first
  // after the idle, by the move's number) turns the left arm through most of a radian while it is danced.
  ASSERT_EQ(good.poses.size(), demo::kCueCount) << good.output;
  for (uint32_t i = 0; i < demo::kCueCount; ++i) {
    EXPECT_EQ(good.poses[i].action, 1 + static_cast<int>(demo::kCues[i].move)) << "move " << i + 1;
    EXPECT_GT(good.poses[i].high - good.poses[i].low, 0.5f) << "move " << i + 1;
  }
}

void CheckBeatKeys(const Judged& good) {
  // The script keys on the move actions' tracks reach the dance's script on the move's beats: from the
  // cue's start the step takes 20 frames (two keys of 10), then a beat comes with each of the move's arm
  // keys (12 frames apart for the pulse, 18 for the two-lobe move) until the cue's window ends. The
  // first key, at the very start of the move's track, fires on the frame the step ends or, when the
  // step used up the whole frame, on the next.
  for (uint32_t i = 0; i < demo::kCueCount; ++i) {
    const demo::Cue& cue = demo::kCues[i];
    const unsigned key = cue.move == demo::Move::kPulse ? 12 : 18;
    const unsigned first = cue.start + 20;
    std::set<unsigned> expected, heard;
    for (unsigned f = first + key; f < cue.start + demo::kCueFrames; f += key) expected.insert(f);
    unsigned firstHeard = 0;
    int lastBeat = 0;
    unsigned lastFrame = 0;
    for (const Judged::Beat& b : good.beats)
      if (b.frame >= cue.start && b.frame <= cue.start + demo::kCueFrames) {
        EXPECT_EQ(b.move, static_cast<int>(cue.move)) << "frame " << b.frame;
        // Each key sends its number on the track as the message's second integer: the move's first key is
        // beat 1, and each next one the following beat, or the first again as the track starts over. A key
        // plays once: no frame hears two, not even the frame the track starts over on.
        EXPECT_NE(b.frame, lastFrame) << "move " << i + 1 << ": beat " << b.beat << " after " << lastBeat;
        EXPECT_TRUE(b.beat == lastBeat + 1 || (lastBeat > 1 && b.beat == 1))
            << "move " << i + 1 << ", frame " << b.frame << ": beat " << b.beat << " after " << lastBeat;
        lastBeat = b.beat;
        lastFrame = b.frame;
        if (b.frame <= first + 1)
          firstHeard = b.frame;
        else
          heard.insert(b.frame);
      }
    EXPECT_TRUE(firstHeard == first || firstHeard == first + 1) << "move " << i + 1 << ": " << firstHeard;
    EXPECT_EQ(heard, expected) << "move " << i + 1;
  }
}

// The song's first break: the first dancer's arms wave the two-lobe move over its idle through an
// animation mask layer over the arms' bones. The layer eases in over 10 frames from the break's start,
// plays at full weight, eases out as its tracks end, starts again while the break has time, and is
// stopped 40 frames before the break ends, when it eases out and is done. At full weight its arms stay within
// the two-lobe move's range and cover most of it, as the idle alone would not; its beat keys reach the dance
// too.
void CheckBreakGesture(const Judged& good) {
  struct Said {
    std::string what;
    unsigned frame;
  };
  std::vector<Said> said;
  float low = 0, high = 0;
  bool waved = false;
  std::istringstream lines(good.output);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "demo: the gesture of dancer 1 ", on = " on song frame ";
    const size_t at = line.find(on);
    if (line.rfind(prefix, 0) == 0 && at != std::string::npos)
      said.push_back({line.substr(prefix.size(), at - prefix.size()),
                      static_cast<unsigned>(std::stoul(line.substr(at + on.size())))});
    else if (std::sscanf(line.c_str(),
                         "demo: the gesture waved the arms of dancer 1 over its idle: the left arm turned "
                         "from %f to %f",
                         &low, &high) == 2)
      waved = true;
  }
  ASSERT_GE(said.size(), 5u) << good.output;
  EXPECT_EQ(said[0].what, "eases in");
  EXPECT_EQ(said[0].frame, demo::kHushFrom + 1);
  EXPECT_EQ(said[1].what, "plays at full weight");
  EXPECT_NEAR(static_cast<double>(said[1].frame), demo::kHushFrom + 10.0, 1.0) << "ten sixtieths to ease in";
  EXPECT_EQ(said[2].what, "eases out");
  int again = 0;
  for (const Said& s : said) again += s.what == "starts again" ? 1 : 0;
  EXPECT_GE(again, 1);
  ASSERT_EQ(said.back().what, "done");
  const Said& stop = said[said.size() - 2];
  EXPECT_EQ(stop.what, "stops");
  EXPECT_EQ(stop.frame, demo::kHushTo - 40);
  for (const Said& s : said) {
    EXPECT_GE(s.frame, demo::kHushFrom);
    EXPECT_LT(s.frame, demo::kHushTo);
  }
  ASSERT_TRUE(waved) << good.output;
  float moveLow = 1e9f, moveHigh = -1e9f;
  for (size_t i = 0; i < good.poses.size() && i < demo::kCueCount; ++i) {
    if (demo::kCues[i].move != demo::Move::kTwoLobe) continue;
    moveLow = std::min(moveLow, good.poses[i].low);
    moveHigh = std::max(moveHigh, good.poses[i].high);
  }
  ASSERT_LT(moveLow, moveHigh);
  EXPECT_GE(low, moveLow - 0.02f);
  EXPECT_LE(high, moveHigh + 0.02f);
  EXPECT_GT(high - low, 0.5f * (moveHigh - moveLow)) << "the arms follow the gesture, not the idle";
  // The gesture's tracks send the two-lobe move's beat keys during the break.
  size_t beats = 0;
  for (const Judged::Beat& b : good.beats)
    if (b.frame > demo::kHushFrom && b.frame < demo::kHushTo) {
      EXPECT_EQ(b.move, static_cast<int>(demo::Move::kTwoLobe)) << "frame " << b.frame;
      ++beats;
    }
  EXPECT_GT(beats, 0u);
}

void CheckBlends(const Judged& good) {
  // Each change of the dancer's action goes through a freeze blend: at the cue's start from the idle into
  // the step, twenty frames later from the step into the move, and at the cue's end from the move back
  // to the idle. Without a blend an arm would jump to the new action's pose on the first frame after the
  // change (by up to 1.1 radians, from a raised arm down to the rest); through it, no frame turns an arm
  // by more than 0.13 radians, and the arms still leave where they were. Back to the idle, whose pose
  // barely moves, the plain freeze takes a tenth of the way each frame and lands on the idle's pose ten
  // frames in (the arms down at rest, a third of the way through their sway); the move leaves one arm at
  // least 0.3 radians away from it.
  ASSERT_EQ(good.changes.size(), 3 * demo::kCueCount) << good.output;
  for (uint32_t i = 0; i < demo::kCueCount; ++i) {
    const demo::Cue& cue = demo::kCues[i];
    const int move = 1 + static_cast<int>(cue.move);
    const Judged::Change* c = &good.changes[3 * i];
    EXPECT_EQ(c[0].from, 0);
    EXPECT_EQ(c[0].to, 3);
    EXPECT_EQ(c[0].frame, cue.start);
    EXPECT_EQ(c[1].from, 3);
    EXPECT_EQ(c[1].to, move);
    EXPECT_GE(c[1].frame, cue.start + 19);
    EXPECT_LE(c[1].frame, cue.start + 20);
    EXPECT_EQ(c[2].from, move);
    EXPECT_EQ(c[2].to, 0);
    EXPECT_EQ(c[2].frame, cue.start + demo::kCueFrames - 1);
    for (int k = 0; k < 3; ++k) {
      float travel = 0.0f;
      for (int arm = 0; arm < 2; ++arm) {
        const std::vector<float>& t = c[k].turns[arm];
        ASSERT_EQ(t.size(), 12u) << "move " << i + 1;
        for (size_t f = 1; f < t.size(); ++f)
          EXPECT_LE(std::fabs(t[f] - t[f - 1]), 0.13f)
              << "move " << i + 1 << ", change " << k << ", arm " << arm << ", frame " << f;
        travel = std::max(travel, std::fabs(t.back() - t.front()));
      }
      EXPECT_GT(travel, 0.1f) << "move " << i + 1 << ", change " << k;
    }
    float widest = 0.0f;
    for (int arm = 0; arm < 2; ++arm) {
      const std::vector<float>& back = c[2].turns[arm];
      const float gap = back[10] - back[0];
      widest = std::max(widest, std::fabs(gap));
      for (size_t f = 1; f <= 10; ++f)
        EXPECT_NEAR(back[f] - back[f - 1], gap / 10.0f, 0.02f)
            << "move " << i + 1 << ", arm " << arm << ", frame " << f;
      const float landed = arm == 0 ? tools::kDancerRigRest - tools::kDancerRigSway / 3
                                    : tools::kDancerRigRest + tools::kDancerRigSway / 3;
      EXPECT_NEAR(std::fabs(back[10]), landed, 0.01f) << "move " << i + 1 << ", arm " << arm;
    }
    EXPECT_GT(widest, 0.3f) << "move " << i + 1;
  }
}

// The good dance's mix over the song; gives the quarter seconds the song starts and ends on.
void CheckSongInMix(const Judged& good, const std::string& mix, long* from, long* to) {
  size_t loud = 0;
  for (size_t i = 44; i + 1 < mix.size(); i += 2) {
    const int16_t s =
        static_cast<int16_t>(static_cast<uint8_t>(mix[i]) | static_cast<uint8_t>(mix[i + 1]) << 8);
    if (s > 1000 || s < -1000) ++loud;
  }
  EXPECT_GT(loud, 8000u);
  // The dancer's effect group, started on each well-judged move, plays the music's bass line, a held note
  // that neither the music nor the other sounds hold, heard in the mix's quarter seconds.
  EXPECT_GE(BassWindows(mix), 3u);
  // The stage's audio zone: the listener enters it as the song starts (the dance puts it on the first
  // dancer) and leaves it as the song ends, and the zone's entry and exit messages start and stop the
  // song's music. Its drums are its own (the menu's music has none): their kick is heard from the song's
  // start to its end, in the song's every bar but the two bars of its first break, neither before it nor
  // after it, in one stretch as long as the song.
  EXPECT_EQ(
      MissingInOrder(good.output, {"demo: the song starts on frame",
                                   "demo: the listener enters the stage's audio zone", "move 1: accuracy",
                                   "final score:", "demo: the listener leaves the stage's audio zone"}),
      "")
      << good.output;
  const std::vector<bool> kicks = ToneByQuarterSecond(mix, 55.0, 150.0);
  const auto first = std::find(kicks.begin(), kicks.end(), true);
  ASSERT_NE(first, kicks.end()) << "the song is never heard";
  const auto lastKick = std::find(kicks.rbegin(), kicks.rend(), true).base();
  EXPECT_GT(first - kicks.begin(), 4) << "the song starts with the dance, not with the program";
  const long songWindows = static_cast<long>(demo::kSongFrames * 4 * 1001 / 60000);
  EXPECT_GE(lastKick - first, songWindows - 6);
  EXPECT_LE(lastKick - first, songWindows + 1);
  long silentDrums = 0, longestSilentDrums = 0;
  for (auto w = first; w != lastKick; ++w) {
    silentDrums = *w ? 0 : silentDrums + 1;
    longestSilentDrums = std::max(longestSilentDrums, silentDrums);
  }
  EXPECT_LE(longestSilentDrums, 17) << "two bars without drums at most";
  // The song's last kick comes a beat before its end: the song lasts its frames from its first.
  const long songFrom = first - kicks.begin(), songTo = songFrom + songWindows;
  *from = songFrom;
  *to = songTo;
  EXPECT_LT(songTo, static_cast<long>(kicks.size()) - 2) << "the mix goes on after the song";
  // Music is heard all through the song: no twentieth of a second of it falls silent.
  EXPECT_EQ(
      QuietStretches(mix, static_cast<double>(songFrom) / 4, static_cast<double>(songTo - 2) / 4, 300.0), 0u);
  // The mix never clips.
  EXPECT_EQ(ClippedSamples(mix), 0u);
}

void CheckCrowdAndSpeakers(const std::string& mix, long songFrom, long songTo) {
  // With the hum the zone plays the stage's crowd, a switch on the remote speaker's volume whose value may
  // change while it plays: its multilayer plays while the volume is above 0. The multilayer's first layer
  // opens with its looping sample's attack and then loops its second tone, 6 dB down by its volume graph
  // at the game's parameter 0; the second layer, whose activation flag is inverted, sounds at full level;
  // the third, whose flag the game never sets, stays silent. The song's first break turns the speakers
  // down: the switch picks its other child, the muted tone, at once, and the multilayer again, from its
  // attack, when the volume comes back.
  const long hushFrom = songFrom + static_cast<long>(demo::kHushFrom / 15);  // 15 frames a quarter second
  const long hushTo = songFrom + static_cast<long>(demo::kHushTo / 15);
  const std::vector<bool> crowd = ToneByQuarterSecond(mix, soundtool::kDemoCrowdLoopHz, 300.0);
  const auto crowdFrom = std::find(crowd.begin(), crowd.end(), true);
  ASSERT_NE(crowdFrom, crowd.end()) << "the crowd is never heard";
  const auto hushed = std::find(crowdFrom, crowd.end(), false);
  const auto back = std::find(hushed, crowd.end(), true);
  ASSERT_NE(back, crowd.end()) << "the crowd never comes back after the break";
  const auto crowdTo = std::find(back, crowd.end(), false);
  EXPECT_NEAR(crowdFrom - crowd.begin(), songFrom, 3);
  EXPECT_NEAR(hushed - crowd.begin(), hushFrom, 2);
  EXPECT_NEAR(back - crowd.begin(), hushTo, 3);
  EXPECT_NEAR(crowdTo - crowd.begin(), songTo, 2);
  EXPECT_EQ(std::find(crowdTo, crowd.end(), true), crowd.end());
  EXPECT_EQ(HeardInTurn(mix, {soundtool::kDemoCrowdAttackHz, soundtool::kDemoCrowdLoopHz}, 300.0),
            (std::vector<int>{0, 1, 0, 1}))
      << "the attack, then the loop, and both again after the break";
  const std::vector<double> looped = ToneLevelByQuarterSecond(mix, soundtool::kDemoCrowdLoopHz);
  const std::vector<double> free = ToneLevelByQuarterSecond(mix, soundtool::kDemoCrowdFreeHz);
  const std::vector<double> flagged = ToneLevelByQuarterSecond(mix, soundtool::kDemoCrowdFlaggedHz);
  const std::vector<double> muted = ToneLevelByQuarterSecond(mix, soundtool::kDemoCrowdMutedHz);
  std::vector<double> loopedInSong, freeInSong;
  for (long w = songFrom + 4; w < songTo - 1; ++w) {
    EXPECT_LT(flagged[w], 50.0) << "quarter second " << w;
    if (w > hushFrom + 1 && w < hushTo - 1) {
      EXPECT_GT(muted[w], 300.0) << "quarter second " << w << " of the break";
      // The free layer, some 900 in the song, is gone: what is left at its pitch is the break's own music,
      // up to about 60 by where the quarter seconds fall.
      EXPECT_LT(free[w], 100.0) << "quarter second " << w << " of the break";
    } else if (w < hushFrom - 1 || w > hushTo + 1) {
      EXPECT_LT(muted[w], 50.0) << "quarter second " << w;
      if (w < hushFrom - 1 || w > hushTo + 4) {
        loopedInSong.push_back(looped[w]);
        freeInSong.push_back(free[w]);
      }
    }
  }
  ASSERT_FALSE(loopedInSong.empty());
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  // The looped tone is written at 3000, the free one at 1800: -6 dB brings the first to 1500.
  EXPECT_NEAR(median(loopedInSong) / median(freeInSong), 1500.0 / 1800.0, 0.1);
  // The zone plays the stage's speakers too, a looping 3D multitrack whose two mono tracks stand at the
  // listener's front-left and front-right speakers: each is heard on its side, the other side far lower.
  for (int t = 0; t < 2; ++t) {
    const std::vector<double> left = ToneLevelByQuarterSecond(mix, soundtool::kDemoSpeakersHz[t], 0);
    const std::vector<double> right = ToneLevelByQuarterSecond(mix, soundtool::kDemoSpeakersHz[t], 1);
    const std::vector<double>& near = t == 0 ? left : right;
    const std::vector<double>& far = t == 0 ? right : left;
    for (long w = 0; w < static_cast<long>(near.size()); ++w) {
      if (w > songFrom && w < songTo - 1) {
        EXPECT_GT(near[w], 300.0) << "track " << t << ", quarter second " << w;
        EXPECT_GT(near[w], 2.0 * far[w]) << "track " << t << ", quarter second " << w;
      } else if (w < songFrom - 1 || w > songTo + 1) {
        EXPECT_LT(near[w], 100.0) << "track " << t << ", quarter second " << w;
      }
    }
  }
}

// The menu's beeps, the judged moves' sounds and the score's jingle in the good dance's mix.
void CheckMenuJudgedAndJingle(const Judged& good, const std::string& mix, long songFrom, long songTo) {
  // Each move of the menu's choice beeps: a DSP-ADPCM sample, which plays on a sample voice of its own.
  // The good dance moves the choice down and back up before the song.
  EXPECT_NE(good.output.find("demo: the menu's beep plays\n"), std::string::npos) << good.output;
  // Two beeps half a second apart: two stretches of quarter seconds in which the beep is heard.
  const std::vector<bool> beeps = ToneByQuarterSecond(mix, soundtool::kDemoBeepHz, 1000.0);
  size_t stretches = 0;
  for (size_t w = 0; w < beeps.size(); ++w) stretches += beeps[w] && (w == 0 || !beeps[w - 1]) ? 1 : 0;
  EXPECT_GE(stretches, 2u);
  EXPECT_LT(std::find(beeps.rbegin(), beeps.rend(), true).base() - beeps.begin(), songFrom);
  // Each well-judged move sounds a random of two Ogg Vorbis variants, neither of which may play twice in
  // a row: they take turns, one a move, within the song.
  EXPECT_NE(good.output.find("demo: the judged move's sound plays\n"), std::string::npos) << good.output;
  const std::vector<int> judged =
      HeardInTurn(mix, {soundtool::kDemoJudgedHz[0], soundtool::kDemoJudgedHz[1]}, 1000.0);
  ASSERT_EQ(judged.size(), demo::kCueCount);
  for (size_t i = 1; i < judged.size(); ++i) EXPECT_NE(judged[i], judged[i - 1]) << "move " << i + 1;
  const std::vector<bool> variant = ToneByQuarterSecond(mix, soundtool::kDemoJudgedHz[judged[0]], 1000.0);
  EXPECT_GT(std::find(variant.begin(), variant.end(), true) - variant.begin(), songFrom);
  // The score comes with its jingle after the song, a sequence of its two notes, the second played once
  // more by the sequence's loop: a second of it.
  EXPECT_NE(good.output.find("demo: the score's jingle plays\n"), std::string::npos) << good.output;
  const std::vector<bool> note1 = ToneByQuarterSecond(mix, soundtool::kDemoJingleHz[0], 1000.0);
  const std::vector<bool> note2 = ToneByQuarterSecond(mix, soundtool::kDemoJingleHz[1], 1000.0);
  const auto note1From = std::find(note1.begin(), note1.end(), true);
  ASSERT_NE(note1From, note1.end()) << "the jingle is never heard";
  EXPECT_GE(note1From - note1.begin(), songTo - 1);
  EXPECT_EQ(HeardInTurn(mix, {soundtool::kDemoJingleHz[0], soundtool::kDemoJingleHz[1]}, 1000.0),
            (std::vector<int>{0, 1}));
  EXPECT_GE(std::count(note2.begin(), note2.end(), true), 3);
  // Once the jingle has sounded, the menu's music comes back: the mix's last half second is not silent.
  EXPECT_EQ(MissingInOrder(good.output, {"demo: the score's jingle plays", "demo: the menu's music plays"}),
            "")
      << good.output;
  const double mixSeconds = static_cast<double>(mix.size() - 44) / (4 * 32000);
  EXPECT_EQ(QuietStretches(mix, mixSeconds - 0.6, mixSeconds - 0.05, 300.0), 0u);
}

void CheckGauge(const Judged& opening, const std::vector<png_byte>& last) {
  // The player's gauge at the top left (DemoGauges.h) is drawn in the screen pass: in its framed panel the
  // bar fills from the left of its slot to the share of the score so far (in the last frame, three moves
  // judged), in the player's red (the bars' grey vertex colour halves it), and the slot stays dark beyond
  // it. The viewport the camera fits is 596 pixels of the 640-pixel frame, and the picture drawn through it
  // fills the whole frame: its fractions are fractions of the screen.
  const float share =
      static_cast<float>(Points(opening.accuracies)) / (demo::kCueCount * demo::kPointsPerMove);
  const auto red = [&](const std::vector<png_byte>& frame, int x, int y) {
    const png_byte* p = &frame[4 * (static_cast<size_t>(y) * 640 + x)];
    return p[0] > 80 && p[0] > p[1] + 30 && p[0] > p[2] + 40;
  };
  const float slot = demo::kGaugeX + demo::kGaugeBarFrom * demo::kGaugeWidth;
  const float slotWidth = (demo::kGaugeBarTo - demo::kGaugeBarFrom) * demo::kGaugeWidth * 640.0f;
  const int middle = static_cast<int>((demo::kGaugeY + demo::kGaugeHeight / 2) * 448.0f);
  for (int y : {middle - 3, middle, middle + 3}) {
    int left = static_cast<int>(slot * 640.0f) - 6;
    while (left < 200 && !red(last, left, y)) ++left;
    EXPECT_NEAR(left, slot * 640.0f, 2.0f) << "row " << y;
    int length = 0;
    while (left + length < 640 && red(last, left + length, y)) ++length;
    EXPECT_NEAR(length, share * slotWidth, 4.0f) << "row " << y;
  }
  EXPECT_FALSE(red(last, static_cast<int>(slot * 640.0f) + 4,
                   static_cast<int>((demo::kGaugeY + demo::kGaugeHeight) * 448.0f) + 4))
      << "the gauge is its panel's height";
}

// Each judged move is recorded beside its judging; the first of the song's best-judged moves is kept as a
// motion set on the flash memory, and the song's end reads it back.
void DanceTest::CheckBestMoveRecorded(const Judged& good) {
  const auto best = std::max_element(good.accuracies.begin(), good.accuracies.end());
  ASSERT_NE(best, good.accuracies.end());
  int move = 0;
  float accuracy = -1.0f;
  unsigned bytes = 0;
  const size_t at = good.output.find("demo: player 1's best move is move ");
  ASSERT_NE(at, std::string::npos) << good.output;
  ASSERT_EQ(std::sscanf(
                good.output.c_str() + at,
                "demo: player 1's best move is move %d, accuracy %f, recorded in best_move_1.raw (%u bytes)",
                &move, &accuracy, &bytes),
            3);
  ASSERT_GE(move, 1);
  ASSERT_LE(move, static_cast<int>(good.accuracies.size()));
  EXPECT_NEAR(accuracy, *best, 0.0005f);
  EXPECT_NEAR(good.accuracies[static_cast<size_t>(move - 1)], *best, 0.0005f);
  const std::string said =
      "demo: player 1's move " + std::to_string(move) + " is the best so far: it is recorded\n";
  EXPECT_NE(good.output.find(said), std::string::npos) << good.output;
  fs::path file;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ / "nand"))
    if (e.path().filename() == "best_move_1.raw") file = e.path();
  ASSERT_FALSE(file.empty()) << "no recording on the flash memory";
  const std::string recorded = ReadAll(file);
  EXPECT_GT(bytes, 100u);
  EXPECT_EQ(recorded.size(), bytes);
  // The motion set's serial names its runtime in its readable header.
  EXPECT_NE(recorded.find("VuriVode motion recognition runtime"), std::string::npos);
}

void DanceTest::CheckFirstSaveAndTexts(const Judged& good) {
  // The first run makes the save file, and the score goes there.
  EXPECT_NE(good.output.find("demo: creating the save file\n"), std::string::npos) << good.output;
  EXPECT_EQ(good.bestBefore, 0);
  EXPECT_EQ(good.final, Points(good.accuracies));
  EXPECT_EQ(good.best, good.final);
  EXPECT_TRUE(good.saved) << good.output;
  ASSERT_FALSE(SaveFile().empty());
  // The lines shown come from the disc's text package, in the console's language (English). The menu
  // comes first; the cross moves its choice down and back up, and A on Play starts the song.
  EXPECT_EQ(
      MissingInOrder(good.output, {"demo: on screen: Press A to dance",
                                   "demo: on screen: menu > Play < | Language: English | Gallery of effects "
                                   "| Practice room | Jukebox\n",
                                   "demo: on screen: menu Play | > Language: English < | Gallery of effects "
                                   "| Practice room | Jukebox\n",
                                   "demo: on screen: menu > Play < | Language: English | Gallery of effects "
                                   "| Practice room | Jukebox\n",
                                   "demo: Play is chosen", "demo: on screen: Dance!", "move 1: accuracy"}),
      "")
      << good.output;
  EXPECT_NE(good.output.find("demo: on screen: Score " + std::to_string(good.final) + "\n"),
            std::string::npos);
}

// The frames of the good dance's opening, run again with its frames written.
void DanceTest::CheckOpeningFrames(const Judged& good, const fs::path& shots) {
  // The frames, from the good dance again into the song's fourth move (the whole song's would be
  // thousands of files): they show the stage, and the dancer turns with the moves. A frame becomes a file
  // only when it differs from the one before, so most files are of the moves; the last and a middle one
  // differ.
  const Judged opening = Dance(demo::kGoodTrace, "TAVELIN_SCREENSHOT='" + shots.string() + "'", true,
                               demo::kTraceSongStart - kStrapFrames + demo::kCues[3].start + 40);
  ASSERT_EQ(opening.accuracies.size(), 3u) << opening.output;
  for (size_t i = 0; i < opening.accuracies.size(); ++i) EXPECT_EQ(opening.accuracies[i], good.accuracies[i]);
  std::vector<fs::path> frames;
  // A frame still being written when the program ended is left under its temporary name: not a frame.
  for (const fs::directory_entry& e : fs::directory_iterator(shots))
    if (e.path().extension() == ".png") frames.push_back(e.path());
  std::sort(frames.begin(), frames.end());
  ASSERT_GT(frames.size(), static_cast<size_t>(3 * demo::kCueFrames));
  const std::vector<png_byte> last = Pixels(frames.back());
  const std::vector<png_byte> mid = Pixels(frames[frames.size() / 2]);
  ASSERT_FALSE(last.empty());
  EXPECT_GT(Differing(last, {}), 1000u);
  // The menu's panel is seen before the song, and gone once Play is chosen.
  EXPECT_TRUE(
      std::any_of(frames.begin(), frames.end(), [](const fs::path& f) { return ShowsMenu(Pixels(f)); }));
  EXPECT_FALSE(ShowsMenu(mid));
  EXPECT_FALSE(ShowsMenu(last));
  EXPECT_GT(Differing(last, mid), 500u);
  // The song opens from black: after the menu and the loading screen's dark frames, the stage comes up
  // through the script's screen transition (black, faded out over half a second), not at once. The first
  // stage frame is still darker than half the stage's brightness, and the frames brighten from it.
  const auto brightness = [](const std::vector<png_byte>& f) {
    uint64_t sum = 0, n = 0;
    for (size_t i = 0; i + 3 < f.size(); i += 4 * 7, ++n) sum += f[i] + f[i + 1] + f[i + 2];
    return n != 0 ? static_cast<double>(sum) / (3.0 * static_cast<double>(n)) : 0.0;
  };
  size_t lastMenu = 0;
  for (size_t i = 0; i < frames.size() / 2; ++i)
    if (ShowsMenu(Pixels(frames[i]))) lastMenu = i;
  size_t dark = lastMenu + 1;
  while (dark < frames.size() && brightness(Pixels(frames[dark])) >= 3.0) ++dark;
  while (dark + 1 < frames.size() && brightness(Pixels(frames[dark + 1])) < 3.0) ++dark;
  ASSERT_LT(dark + 10, frames.size());
  const double stage = brightness(mid);
  double before = brightness(Pixels(frames[dark]));
  EXPECT_LT(brightness(Pixels(frames[dark + 1])), stage / 2) << frames[dark + 1];
  for (size_t i = dark + 1; i <= dark + 10; ++i) {
    const double b = brightness(Pixels(frames[i]));
    EXPECT_GT(b, before) << frames[i];
    before = b;
  }
  // Smoke drifts from both pillars' tops: above each, at the frame's top edge, the crimson curtain
  // (whose green is at most a third of its red) is lit grey-white by the puffs.
  for (const std::vector<png_byte>* frame : {&mid, &last})
    for (const int x0 : {80, 520}) {
      unsigned green = 0;
      for (int y = 0; y < 12; ++y)
        for (int x = x0; x < x0 + 40; ++x) green += (*frame)[4 * (static_cast<size_t>(y) * 640 + x) + 1];
      EXPECT_GT(green / (12 * 40), 120u) << "smoke above the pillar at x " << x0;
    }
  // Sparkles rise about the dancer after its well-judged moves: golden points over the floor about its
  // feet, a thousand of them (on every other pixel and row) in the fullest frame.
  size_t golden = 0;
  for (size_t i = 0; i < frames.size(); i += 4) {
    const std::vector<png_byte> f = Pixels(frames[i]);
    if (f.empty()) continue;
    size_t n = 0;
    for (int y = 280; y < 420; y += 2)
      for (int x = 150; x < 490; x += 2) {
        const png_byte* p = &f[4 * (static_cast<size_t>(y) * 640 + x)];
        n += p[0] > 220 && p[1] > 200 && p[2] < 170;
      }
    golden = std::max(golden, n);
  }
  EXPECT_GT(golden, 1000u);
  // The group's green light rises over the dancer's chest after each well-judged move, seen through the
  // checker's dissolve and beside the body, and dies out.
  const auto wellJudged = std::count_if(opening.accuracies.begin(), opening.accuracies.end(),
                                        [](float a) { return a >= demo::kSparkleAccuracy; });
  EXPECT_GT(wellJudged, 0);
  EXPECT_EQ(GlowBursts(frames), static_cast<size_t>(wellJudged));
  ASSERT_NO_FATAL_FAILURE(CheckGauge(opening, last));
  fs::remove_all(shots);
}

void DanceTest::CheckBadDanceAfterRestart(const Judged& good) {
  // The restart reads the best score back; the bad dance scores lower on every move and keeps it. Its
  // dancer first takes the menu's language entry, so the texts come in French from then on. The save's
  // banner has gone missing meanwhile: it is made again, and the intact save kept as it was.
  const fs::path banner = SaveFile().parent_path() / "banner.bin";
  const std::string bannerBytes = ReadAll(banner);
  const std::string saveBytes = ReadAll(SaveFile());
  fs::remove(banner);
  const fs::path badWav = dir_ / "bad.wav";
  const Judged bad = Dance(demo::kBadTrace, "TAVELIN_WAV='" + badWav.string() + "'");
  EXPECT_EQ(bad.output.find("demo: creating the save file"), std::string::npos) << bad.output;
  EXPECT_EQ(ReadAll(banner), bannerBytes);
  EXPECT_EQ(ReadAll(SaveFile()), saveBytes);
  ASSERT_EQ(bad.accuracies.size(), demo::kCueCount) << bad.output;
  EXPECT_EQ(MissingInOrder(bad.output,
                           {"demo: on screen: menu Play | > Language: English < | Gallery of effects | "
                            "Practice room | Jukebox\n",
                            "demo: the texts are now in FRENCH", "demo: on screen: Appuie sur A pour danser",
                            "demo: on screen: menu > Jouer < | Langue : Fran?ais | Galerie des effets | "
                            "Salle d'entra?nement | Juke-box\n",
                            "demo: Play is chosen", "demo: on screen: Danse !"}),
            "")
      << bad.output;
  EXPECT_EQ(bad.bestBefore, good.final) << bad.output;
  for (size_t i = 0; i < bad.accuracies.size(); ++i)
    EXPECT_LT(bad.accuracies[i], good.accuracies[i]) << "move " << i + 1;
  // The other move is recognised as the other class; standing still and shaking stay undetermined.
  // It dances the other move, stands still, shakes and dances a weak move, and again, over the song.
  size_t weakRecognised = 0;
  for (size_t i = 0; i < bad.accuracies.size(); ++i) {
    if (i % 4 == 0) {
      EXPECT_EQ(bad.accuracies[i], -1.0f) << "move " << i + 1;
    } else if (i % 4 == 3) {
      // A weak version of the cued move is never taken for the other one; it is mostly recognised, with a
      // lower accuracy.
      EXPECT_GE(bad.accuracies[i], 0.0f) << "move " << i + 1;
      weakRecognised += bad.accuracies[i] > 0.0f;
    } else {
      EXPECT_EQ(bad.accuracies[i], 0.0f) << "move " << i + 1;
    }
  }
  EXPECT_GT(weakRecognised, demo::kCueCount / 8);
  EXPECT_NE(bad.output.find("\nmove 1: danced as the two-lobe move, not the pulse\n"), std::string::npos)
      << bad.output;
  EXPECT_NE(bad.output.find("\nmove 2: accuracy 0.000\n"), std::string::npos) << bad.output;
  // The music plays on through the change of language: it is chosen between the menu's two beeps (the
  // cross down, A on the language entry, the cross up), and no twentieth of a second between them falls
  // silent.
  const std::string badMix = ReadAll(badWav);
  const std::vector<bool> badBeeps = ToneByQuarterSecond(badMix, soundtool::kDemoBeepHz, 1000.0);
  const auto beep1 = std::find(badBeeps.begin(), badBeeps.end(), true);
  ASSERT_NE(beep1, badBeeps.end());
  const auto beep2 = std::find(std::find(beep1, badBeeps.end(), false), badBeeps.end(), true);
  ASSERT_NE(beep2, badBeeps.end());
  EXPECT_NEAR(beep2 - beep1, 4, 1) << "the two beeps are a second apart";
  EXPECT_EQ(QuietStretches(badMix, static_cast<double>(beep1 - badBeeps.begin()) / 4,
                           static_cast<double>(beep2 - badBeeps.begin()) / 4, 300.0),
            0u);
  EXPECT_EQ(ClippedSamples(badMix), 0u);
  EXPECT_EQ(bad.final, Points(bad.accuracies));
  EXPECT_LT(bad.final, good.final);
  EXPECT_EQ(bad.best, good.final);
  EXPECT_TRUE(bad.saved);
}

void DanceTest::CheckDamagedSaveIsKept() {
  // A damaged save file asks the player whether to delete it; a replay has nobody to answer, so it plays
  // without saving and the damaged file stays as it was, for a player to decide. Into the song's first
  // move is enough to see it.
  const fs::path save = SaveFile();
  std::string bytes = ReadAll(save);
  ASSERT_GT(bytes.size(), 1000u);
  bytes[bytes.size() / 2] ^= 0x40;
  std::ofstream(save, std::ios::binary | std::ios::trunc) << bytes;
  const Judged again =
      Dance(demo::kBadTrace, "", false, demo::kTraceSongStart - kStrapFrames + demo::kCues[0].start);
  EXPECT_EQ(
      MissingInOrder(again.output, {"demo: the save file is damaged; nobody is there to answer, so the demo "
                                    "plays without saving",
                                    "demo: playing without a save file", "demo: Play is chosen"}),
      "")
      << again.output;
  EXPECT_FALSE(again.saved);
  EXPECT_EQ(ReadAll(save), bytes);
}

TEST_F(DanceTest, GoodMovesOutscoreBadOnesAndTheBestScoreSurvivesARestart) {
  const fs::path wav = dir_ / "mix.wav";
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  // Two seconds more than the song and its save: the score's jingle is heard, then the menu's music. The
  // dance's frame-by-frame lines (the dancer's beats and poses) are asked for.
  const Judged good =
      Dance(demo::kGoodTrace, "TAVELIN_VERBOSE=1 TAVELIN_WAV='" + wav.string() + "'", true, kFrames + 120);
  ASSERT_EQ(good.accuracies.size(), demo::kCueCount) << good.output;
  ASSERT_NO_FATAL_FAILURE(CheckGoodJudgements(good));
  ASSERT_NO_FATAL_FAILURE(CheckBeatKeys(good));
  ASSERT_NO_FATAL_FAILURE(CheckBlends(good));
  ASSERT_NO_FATAL_FAILURE(CheckBreakGesture(good));
  ASSERT_NO_FATAL_FAILURE(CheckFirstSaveAndTexts(good));
  ASSERT_NO_FATAL_FAILURE(CheckBestMoveRecorded(good));

  // When the tune has ended the music goes on as the disc's theme, through the theme player.
  EXPECT_NE(good.output.find("demo: the theme plays\n"), std::string::npos) << good.output;
  // The mix holds the music: well above silence over many samples.
  const std::string mix = ReadAll(wav);
  ASSERT_GT(mix.size(), 44u);
  long songFrom = 0, songTo = 0;
  ASSERT_NO_FATAL_FAILURE(CheckSongInMix(good, mix, &songFrom, &songTo));
  ASSERT_NO_FATAL_FAILURE(CheckCrowdAndSpeakers(mix, songFrom, songTo));
  ASSERT_NO_FATAL_FAILURE(CheckMenuJudgedAndJingle(good, mix, songFrom, songTo));

  ASSERT_NO_FATAL_FAILURE(CheckOpeningFrames(good, shots));
  ASSERT_NO_FATAL_FAILURE(CheckBadDanceAfterRestart(good));
  ASSERT_NO_FATAL_FAILURE(CheckDamagedSaveIsKept());
}

// The names of the PNG frames written into a directory, in order.
std::vector<std::string> FrameNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Four players on one trace, a remote each, judged each on their own through their own bridge slot: the
// one who dances as cued scores on every move, the one who dances weak moves and the other move scores
// less on each (the other move is recognised as the other class), standing still and shaking give 0.
// Each remote's dancer comes on the stage beside the first, and the song's score, shown and saved as the
// best, is its best player's.
TEST_F(DanceTest, FourPlayersAreJudgedEachOnTheirOwn) {
  const fs::path wav = dir_ / "four.wav";
  const Judged four = Dance(demo::kFourPlayerTrace, "TAVELIN_WAV='" + wav.string() + "'", true);
  EXPECT_NE(four.output.find("demo: 4 players dance\n"), std::string::npos) << four.output;
  EXPECT_TRUE(four.accuracies.empty()) << "every line names its player";
  EXPECT_EQ(four.onStage, (std::vector<int>{2, 3, 4}));
  for (int d = 2; d <= 4; ++d) {
    const std::string own =
        "demo: the stage gives dancer " + std::to_string(d) + " sparkles and 1 glow of its own\n";
    EXPECT_NE(four.output.find(own), std::string::npos) << "dancer " << d;
  }
  ASSERT_EQ(four.players.size(), 4u) << four.output;
  for (const std::vector<float>& moves : four.players)
    ASSERT_EQ(moves.size(), demo::kCueCount) << four.output;
  for (uint32_t i = 0; i < demo::kCueCount; ++i) {
    EXPECT_GT(four.players[0][i], 0.5f) << "move " << i + 1;
    EXPECT_LT(four.players[1][i], four.players[0][i]) << "move " << i + 1;
    if (i % 2 == 1) {
      EXPECT_EQ(four.players[1][i], -1.0f) << "the other move, move " << i + 1;
    }
    EXPECT_EQ(four.players[2][i], 0.0f) << "move " << i + 1;
    EXPECT_EQ(four.players[3][i], 0.0f) << "move " << i + 1;
  }
  ASSERT_EQ(four.finals.size(), 4u) << four.output;
  for (size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(four.finals[p], Points(four.players[p])) << "player " << p + 1;
    EXPECT_EQ(four.bests[p], four.finals[p]) << "player " << p + 1;
  }
  EXPECT_GT(four.finals[1], 0) << "a weak version of the cued move is recognised";
  EXPECT_GT(four.finals[0], four.finals[1]);
  EXPECT_EQ(four.final, four.finals[0]);
  EXPECT_EQ(four.best, four.final);
  EXPECT_TRUE(four.saved) << four.output;
  // Four players' sounds over the song never clip the mix.
  const std::string mix = ReadAll(wav);
  ASSERT_GT(mix.size(), 44u + 4u * 32000u * 60u);
  EXPECT_EQ(ClippedSamples(mix), 0u);
}

// The three more dancers show: a frame of the song differs widely from the same frame of the good dancer
// alone, whose remote plays as the first player's does (both into the song's third move). Apart from the
// whole song above, so that the two run beside each other.
TEST_F(DanceTest, FourPlayersShowTheirDancersOnTheStage) {
  const fs::path shots = dir_ / "four-shots";
  fs::create_directories(shots);
  const uint32_t intoThirdMove = demo::kTraceSongStart - kStrapFrames + demo::kCues[2].start + 30;
  const Judged four =
      Dance(demo::kFourPlayerTrace, "TAVELIN_SCREENSHOT='" + shots.string() + "'", true, intoThirdMove);
  ASSERT_GE(four.players.size(), 1u) << four.output;
  ASSERT_EQ(four.players[0].size(), 2u) << four.output;
  fs::remove_all(dir_ / "nand");
  fs::create_directories(dir_ / "nand");
  const fs::path alone = dir_ / "alone-shots";
  fs::create_directories(alone);
  // Into the song's third move.
  const Judged good =
      Dance(demo::kGoodTrace, "TAVELIN_SCREENSHOT='" + alone.string() + "'", true, intoThirdMove);
  ASSERT_EQ(good.accuracies.size(), 2u) << good.output;
  EXPECT_EQ(good.accuracies[1], four.players[0][1]) << "the first player dances as the good dancer does";
  const std::vector<std::string> fourNames = FrameNames(shots), aloneNames = FrameNames(alone);
  std::vector<std::string> both;
  std::set_intersection(fourNames.begin(), fourNames.end(), aloneNames.begin(), aloneNames.end(),
                        std::back_inserter(both));
  ASSERT_GT(both.size(), static_cast<size_t>(2 * demo::kCueFrames));
  const std::string mid = both.back();
  const std::vector<png_byte> withFour = Pixels(shots / mid), withOne = Pixels(alone / mid);
  ASSERT_FALSE(withFour.empty());
  EXPECT_GT(Differing(withFour, withOne), 20000u) << mid;
}

// Two of the players, both dancing the first move well: each one's good move starts its own dancer's
// effect group and its own sparkles, which the second dancer took when it came on the stage.
TEST_F(DanceTest, EachOfTheFourPlayersStartsTheirOwnDancersEffects) {
  const Judged two =
      Dance("input/dance_good.trace," TAVELIN_DEMO_DISC "/input/dance_good.trace", "TAVELIN_VERBOSE=1", true,
            demo::kTraceSongStart - kStrapFrames + demo::kCues[0].start + demo::kCueFrames + 5);
  ASSERT_EQ(two.players.size(), 2u) << two.output;
  ASSERT_EQ(two.players[1].size(), 1u) << two.output;
  EXPECT_GE(two.players[1][0], demo::kSparkleAccuracy) << two.output;
  EXPECT_EQ(
      MissingInOrder(two.output, {"demo: dancer 2 comes on the stage",
                                  "demo: the stage gives dancer 2 sparkles and 1 glow of its own",
                                  "player 2 move 1:", "demo: player 2: the dancer's effect group starts",
                                  "demo: player 2: sparkles rise about the dancer"}),
      "")
      << two.output;
  EXPECT_NE(two.output.find("demo: player 1: sparkles rise about the dancer\n"), std::string::npos)
      << two.output;
}

// The second player's remote goes away between the first two moves and comes back before the second:
// its dancer's copies of the sparkles and glow go with it and are made afresh when it is back, and its
// well-judged second move starts the new ones.
TEST_F(DanceTest, ADancerWhoLeavesTakesItsOwnSparklesAndGlowAlong) {
  const uint32_t off = demo::kTraceSongStart + demo::kCues[0].start + demo::kCueFrames + 3;
  const uint32_t back = demo::kTraceSongStart + demo::kCues[1].start - 5;
  std::istringstream good(ReadAll(fs::path(TAVELIN_DEMO_DISC) / demo::kGoodTrace));
  std::string trace, held;
  bool resumed = false;
  for (std::string line; std::getline(good, line);) {
    unsigned frame = 0;
    if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%u", &frame) != 1) {
      trace += line + "\n";
      continue;
    }
    if (frame < off) {
      trace += line + "\n";
      held = line.substr(line.find(' '));
      continue;
    }
    if (frame <= back) {
      held = line.substr(line.find(' '));
      continue;
    }
    if (!resumed) {
      trace += std::to_string(off) + " 0 off\n" + std::to_string(back) + held + "\n";
      resumed = true;
    }
    trace += line + "\n";
  }
  ASSERT_TRUE(resumed);
  const fs::path second = dir_ / "leaves.trace";
  std::ofstream(second) << trace;
  const Judged two =
      Dance((std::string(demo::kGoodTrace) + "," + second.string()).c_str(), "TAVELIN_VERBOSE=1", true,
            demo::kTraceSongStart - kStrapFrames + demo::kCues[1].start + demo::kCueFrames + 5);
  ASSERT_EQ(two.players.size(), 2u) << two.output;
  ASSERT_EQ(two.players[1].size(), 2u) << two.output;
  EXPECT_GE(two.players[1][1], demo::kSparkleAccuracy) << two.output;
  EXPECT_EQ(
      MissingInOrder(two.output, {"demo: dancer 2 comes on the stage",
                                  "demo: the stage gives dancer 2 sparkles and 1 glow of its own",
                                  "player 2 move 1:", "demo: dancer 2 leaves the stage",
                                  "demo: dancer 2's own sparkles and 1 glow go with it",
                                  "demo: dancer 2 comes on the stage",
                                  "demo: the stage gives dancer 2 sparkles and 1 glow of its own",
                                  "player 2 move 2:", "demo: player 2: the dancer's effect group starts",
                                  "demo: player 2: sparkles rise about the dancer"}),
      "")
      << two.output;
}

// Other work that keeps every core of the host busy while it lives: one spinning process a core, at the
// lowest priority, so that the program shares the cores with them.
class BusyCores {
 public:
  BusyCores() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const pid_t parent = getpid();
    for (unsigned i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // It ends with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        setpriority(PRIO_PROCESS, 0, 19);
        for (uint64_t n = 0;; ++n) asm volatile("" : "+r"(n));
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  size_t Count() const { return pids_.size(); }

 private:
  std::vector<pid_t> pids_;
};

// A flash memory that cannot hold the save (here its directory is a file) is said, and the game goes on
// without a save, to the song and its score; after the score the menu comes back.
// A replay runs on the console's virtual clock: from the same disc, trace and empty flash memory, two runs
// give the same report, the same frames and the same mix (and remote speaker streams), however busy the
// host's cores and however many threads draw the frames. The trace is the four players': four dancers, four
// bridge slots.
TEST_F(DanceTest, AReplayGivesTheSameFramesAndMixEveryTime) {
  struct Run {
    std::string output, wav;
    std::vector<std::string> remotes;                         // the remote speakers' recordings, "" for none
    std::vector<std::pair<std::string, std::string>> frames;  // file name, bytes
    unsigned long long mixFrames = 0;  // as the program reports where its frame loop ends
    long long ticks = -1;
  };
  constexpr uint32_t kReplayFrames = demo::kTraceSongStart - kStrapFrames + 200;
  auto replay = [&](int n, const std::string& extra) {
    const fs::path shots = dir_ / ("shots" + std::to_string(n));
    const fs::path wav = dir_ / ("mix" + std::to_string(n) + ".wav");
    fs::remove_all(dir_ / "nand");
    fs::create_directories(dir_ / "nand");
    fs::create_directories(shots);
    Run r;
    const std::string output =
        Dance(demo::kFourPlayerTrace,
              extra + " TAVELIN_WAV='" + wav.string() + "' TAVELIN_SCREENSHOT='" + shots.string() + "'", true,
              kReplayFrames)
            .output;
    // The demo's report, but for what it measured of the host (its processor time).
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("demo: ", 0) == 0 && line.find("processor time") == std::string::npos)
        r.output += line + "\n";
      std::sscanf(line.c_str(),
                  "AX: the recording holds %llu frames of the mix, the console's %lld ticks since AXInit",
                  &r.mixFrames, &r.ticks);
    }
    r.wav = ReadAll(wav);
    for (int k = 1; k <= 4; ++k)
      r.remotes.push_back(
          ReadAll(dir_ / ("mix" + std::to_string(n) + "-remote" + std::to_string(k) + ".wav")));
    for (const fs::directory_entry& e : fs::directory_iterator(shots))
      r.frames.emplace_back(e.path().filename().string(), ReadAll(e.path()));
    std::sort(r.frames.begin(), r.frames.end());
    return r;
  };
  // The second run draws its frames on one raster thread, the first on eight, and shares the host's
  // cores with other work.
  const Run first = replay(1, "TAVELIN_RASTER_WORKERS=8");
  Run second;
  {
    const BusyCores busy;
    ASSERT_GT(busy.Count(), 0u);
    second = replay(2, "TAVELIN_RASTER_WORKERS=1");
  }
  EXPECT_NE(first.output.find("demo: the song starts on frame"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("demo: 4 players dance"), std::string::npos) << first.output;
  EXPECT_EQ(first.output, second.output);
  ASSERT_GT(first.wav.size(), 44u);
  EXPECT_TRUE(first.wav == second.wav) << first.wav.size() << " and " << second.wav.size() << " bytes";
  // The recording holds the console's time from AXInit to the end of the frame loop, in whole frames of
  // 96 stereo samples (3 ms, 182,250 ticks), each frame 384 bytes: no fewer, as though the mix had
  // lagged, and no more. That time holds at least the frames run, each a retrace of 1,013,512 ticks.
  for (const Run* r : {&first, static_cast<const Run*>(&second)}) {
    EXPECT_EQ(r->mixFrames, static_cast<unsigned long long>(r->ticks / 182250));
    EXPECT_EQ(r->wav.size(), 44 + r->mixFrames * 384);
    EXPECT_GE(r->ticks, static_cast<long long>(kReplayFrames) * 1013512);
  }
  EXPECT_EQ(first.ticks, second.ticks);
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(first.remotes[k] == second.remotes[k])
        << "remote " << k + 1 << ": " << first.remotes[k].size() << " and " << second.remotes[k].size()
        << " bytes";
  ASSERT_GT(first.frames.size(), 200u);
  ASSERT_EQ(first.frames.size(), second.frames.size());
  for (size_t i = 0; i < first.frames.size(); ++i) {
    ASSERT_EQ(first.frames[i].first, second.frames[i].first);
    ASSERT_TRUE(first.frames[i].second == second.frames[i].second) << first.frames[i].first;
  }
}

// The score's line as the stage's text object draws it after the song: yellow letters over their dark
// backing, left of the dancer's head (demo::kScoreX, kScoreY); the number of its letters' ink runs, 0 when
// the backing is not there.
size_t ScoreLineLetters(const std::vector<png_byte>& rgba) {
  constexpr int kWidth = 640, kX0 = 130, kX1 = 300, kY0 = 70, kY1 = 104;
  if (rgba.size() != 4u * kWidth * 448) return 0;
  const auto at = [&](int x, int y) { return &rgba[4 * (static_cast<size_t>(y) * kWidth + x)]; };
  const auto yellow = [](const png_byte* p) {
    return p[0] > p[2] + 50 && p[1] > p[2] + 40 && p[1] * 10 > p[0] * 6;
  };
  int backing = 0;
  for (int y = kY0; y < kY1; ++y)
    for (int x = kX0; x < kX1; ++x) {
      const png_byte* p = at(x, y);
      backing += p[2] > p[0] + 25 && p[2] > p[1] + 25 && p[0] < 80 ? 1 : 0;
    }
  if (backing < 2000) return 0;
  const auto ink = [&](int x) {
    for (int y = kY0; y < kY1; ++y)
      if (yellow(at(x, y))) return true;
    return false;
  };
  return app_test::ColumnRuns(kX0, kX1, ink).size();
}

TEST_F(DanceTest, ASaveThatCannotBeMadeIsSaidAndTheDanceGoesOn) {
  fs::remove_all(dir_ / "nand");
  std::ofstream(dir_ / "nand") << "not a directory";
  // The pictures of the song's last frames and of the score are written (the strap screen and the logo
  // put more pictures than frames before them).
  const fs::path shots = dir_ / "shots";
  fs::create_directories(shots);
  const Judged j = Dance(
      demo::kGoodTrace,
      "TAVELIN_SCREENSHOT='" + shots.string() + "' TAVELIN_SCREENSHOT_FROM=" + std::to_string(kFrames - 100),
      false, kFrames + demo::kScoreFrames + 10);
  // The flash memory cannot be written: the save is said not to be made, without being tried.
  EXPECT_EQ(MissingInOrder(j.output,
                           {"demo: the save file could not be created", "demo: playing without a save file",
                            "demo: Play is chosen", "final score:", "demo: on screen: Score",
                            "demo: back to the menu", "demo: on screen: Press A to dance",
                            "demo: on screen: menu > Play < | Language: English | Gallery of effects | "
                            "Practice room | Jukebox\n"}),
            "")
      << j.output;
  EXPECT_EQ(j.accuracies.size(), demo::kCueCount);
  EXPECT_FALSE(j.saved);
  // The score shows after the song: "Score " and the final score's digits, where the song's last frames
  // show no line.
  unsigned score = 0;
  const size_t at = j.output.find("final score: ");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(j.output.c_str() + at, "final score: %u", &score), 1);
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(shots)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);
  EXPECT_EQ(ScoreLineLetters(Pixels(files.front())), 0u) << files.front();
  const size_t letters = 5 + std::to_string(score).size();
  const auto shown = std::find_if(files.begin(), files.end(),
                                  [&](const fs::path& f) { return ScoreLineLetters(Pixels(f)) == letters; });
  ASSERT_NE(shown, files.end()) << "no picture shows \"Score " << score << "\"";
  // The score over the stage, and no flat square of one colour floating over either.
  const std::vector<app_test::FlatSquare> squares = app_test::FlatSquares(Pixels(*shown), 640, 448, 4);
  EXPECT_TRUE(squares.empty()) << *shown << ": a flat square from (" << squares.front().left << ", "
                               << squares.front().top << ") to (" << squares.front().right << ", "
                               << squares.front().bottom << ")";
  fs::remove_all(shots);
}

// Nobody at the remotes: the disc's standby trace plays (the attract mode) and dances the song, but the
// save keeps nothing of it; a damaged save is left as it is, for a player to answer its question.
TEST_F(DanceTest, TheStandbyPlayNeverWritesTheSave) {
  const auto run = [&](uint32_t frames) {
    const fs::path log = dir_ / "standby.log";
    const std::string command =
        "env -u DISPLAY -u TAVELIN_INPUT TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" +
        (dir_ / "nand").string() + "' TAVELIN_FRAMES=" + std::to_string(frames) +
        " SDL_AUDIODRIVER=dummy TAVELIN_PIXELS=0 '" TAVELIN_APP "' >'" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadAll(log);
  };
  // The standby run is on the host's clock: whether the song starts depends on how soon the loads end,
  // so the song's lines are checked only once it has been danced; the save is never written either way.
  const std::string played = run(kFrames);
  if (played.find("final score:") != std::string::npos) {
    EXPECT_EQ(MissingInOrder(played, {"demo: Play is chosen", "final score:", "best score: 0",
                                      "demo: the standby play keeps no score"}),
              "")
        << played;
  }
  EXPECT_EQ(played.find("demo: the best score is saved"), std::string::npos) << played;
  const fs::path save = SaveFile();
  if (save.empty()) return;  // nothing written at all
  std::string bytes = ReadAll(save);
  ASSERT_GT(bytes.size(), 1000u);
  bytes[bytes.size() / 2] ^= 0x40;
  std::ofstream(save, std::ios::binary | std::ios::trunc) << bytes;
  const std::string asked = run(demo::kTraceSongStart - kStrapFrames);
  EXPECT_NE(
      asked.find(
          "demo: the save file is damaged; nobody is there to answer, so the demo plays without saving\n"),
      std::string::npos)
      << asked;
  EXPECT_EQ(ReadAll(save), bytes);
}

}  // namespace
