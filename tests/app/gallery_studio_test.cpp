// The gallery's sound studio, visited with the disc's studio trace: the plus button in the gallery starts
// the studio's programme on the sounds its desk's bank names. The log says what the studio reads off the
// bank and does; the mix holds it, heard by quarter seconds: the desk's crowd and a judged move's sound
// start, a cut holds every sound (the gallery's chimes too) and lets them go again, the desk alone is
// paused while the chimes ring on and resumed, its fader takes its sounds 20 dB down, they stop, and the
// bank's count-in goes to the remote's speaker, not to the television.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "run_log.h"
#include "tools/sound/soundwriter.h"
#include "wav_tones.h"

namespace {

namespace fs = std::filesystem;
// The run ends once B has closed the gallery (the strap screen and the logo take about 150 of the trace's
// first frames).
constexpr uint32_t kFrames = demo::kStudioTraceEnd - 40;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The loudest of the tones, by quarter second.
std::vector<double> Loudest(const std::string& mix, std::initializer_list<double> tones) {
  std::vector<double> out;
  for (double hz : tones) {
    const std::vector<double> level = app_test::ToneLevelByQuarterSecond(mix, hz);
    out.resize(std::max(out.size(), level.size()), 0.0);
    for (size_t i = 0; i < level.size(); ++i) out[i] = std::max(out[i], level[i]);
  }
  return out;
}

// A stretch of quarters in which the desk's crowd is heard, or not.
struct Stretch {
  bool crowd;
  size_t from, to;  // quarters [from, to)
};

class GalleryStudio : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_studio_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    // Headless (no pictures drawn), the mix recorded.
    const std::string command =
        "TAVELIN_WAV='" + (dir_ / "mix.wav").string() + "' " +
        app_test::HeadlessRun(TAVELIN_APP, TAVELIN_DEMO_DISC, demo::kStudioTrace, kFrames,
                              (dir_ / "nand").string(), (dir_ / "log").string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    log_ = ReadAll(dir_ / "log");
    const std::string mix = ReadAll(dir_ / "mix.wav");
    const double* g = soundtool::kDemoGalleryHz;
    chimes_ = Loudest(mix, {g[0], g[1], g[2], g[3]});
    // Whichever of the crowd's sounds the remote speaker's switch picks: its multilayer or its tone.
    crowd_ =
        Loudest(mix, {soundtool::kDemoCrowdAttackHz, soundtool::kDemoCrowdLoopHz, soundtool::kDemoCrowdFreeHz,
                      soundtool::kDemoCrowdFlaggedHz, soundtool::kDemoCrowdMutedHz});
    judged_ = Loudest(mix, {soundtool::kDemoJudgedHz[0], soundtool::kDemoJudgedHz[1]});
    beep_ = Loudest(mix, {soundtool::kDemoBeepHz});
    // From the crowd's start, the stretches it is heard and silent in; quarters in between (where it
    // starts or stops inside the quarter, or the menu's music after the gallery comes near a crowd tone)
    // belong to neither and do not split one.
    size_t q = 0;
    while (q < crowd_.size() && crowd_[q] < kHeard) ++q;
    for (; q < crowd_.size(); ++q) {
      const bool heard = crowd_[q] >= kHeard, silent = crowd_[q] < kSilent;
      if (!heard && !silent) continue;
      if (stretches_.empty() || stretches_.back().crowd != heard)
        stretches_.push_back({heard, q, q + 1});
      else
        stretches_.back().to = q + 1;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static constexpr double kHeard = 400.0, kSilent = 60.0;
  static fs::path dir_;
  static std::string log_;
  static std::vector<double> chimes_, crowd_, judged_, beep_;
  static std::vector<Stretch> stretches_;
};

fs::path GalleryStudio::dir_;
std::string GalleryStudio::log_;
std::vector<double> GalleryStudio::chimes_, GalleryStudio::crowd_, GalleryStudio::judged_,
    GalleryStudio::beep_;
std::vector<Stretch> GalleryStudio::stretches_;

TEST_F(GalleryStudio, ItsScriptsReadTheDesksBankAndWorkItsSounds) {
  EXPECT_EQ(app_test::MissingInOrder(
                log_, {"demo: the gallery opens; its music plays\n",
                       "demo: the sound studio opens at the gallery's desk\n",
                       "demo: the studio desk's slot 0 holds sound 0x00010008 (type 13)\n",
                       "demo: the studio desk's slot 1 holds sound 0x00010006 (type 13)\n",
                       "demo: the studio desk's slot 2 holds no sound\n",
                       "demo: the studio desk's slot 3 holds sound 0x00010009 (type 13)\n",
                       "demo: the studio desk's slot 4 holds sound 0x00010060 (type 13)\n",
                       "demo: the studio desk's slot 5 holds sound 0x00010061 (type 13)\n",
                       "demo: the studio desk's bank holds 5 sounds\n",
                       "demo: the studio starts the desk's crowd (playing) and a judged move on the walker "
                       "(playing); the empty slot plays nothing\n",
                       "demo: the studio calls a cut: every sound holds; the desk's crowd is still on\n",
                       "demo: the studio ends the cut: the sounds go on; the desk's crowd is still on\n",
                       "demo: the studio pauses the desk's sounds; the desk's crowd is still on\n",
                       "demo: the studio resumes the desk's sounds; the desk's crowd is still on\n",
                       "demo: the studio's fader takes the desk's sounds down (moved)\n",
                       "demo: the studio stops the desk's sounds; the desk's crowd is over\n",
                       "demo: the studio sends the desk's count-in to the first remote's speaker (playing)\n",
                       "demo: the sound studio's session ends\n",
                       "demo: the sound studio closes after",
                       "demo: the gallery closes"}),
            "")
      << log_;
}

TEST_F(GalleryStudio, TheCutHoldsEverySoundAndThePauseOnlyTheDesks) {
  // Heard, held by the cut, heard, paused, heard, stopped to the run's end.
  ASSERT_EQ(stretches_.size(), 6u) << log_;
  for (size_t i = 0; i < stretches_.size(); ++i) {
    EXPECT_EQ(stretches_[i].crowd, i % 2 == 0) << i;
    if (i < 5) {
      EXPECT_GE(stretches_[i].to - stretches_[i].from, 2u) << i;
    }
  }
  // The judged move on the walker starts with the crowd (its 0.4 s may begin in the quarter before).
  const Stretch& first = stretches_[0];
  const size_t before = first.from > 0 ? first.from - 1 : 0;
  EXPECT_GT(*std::max_element(judged_.begin() + static_cast<long>(before),
                              judged_.begin() + static_cast<long>(first.to)),
            1000.0);
  // Through the cut the chimes hold too (a quarter may hold the tail of the chime the cut caught).
  const Stretch& cut = stretches_[1];
  size_t quiet = 0;
  for (size_t q = cut.from; q < cut.to; ++q) quiet += chimes_[q] < 150.0 ? 1 : 0;
  EXPECT_GE(quiet, cut.to - cut.from - 1);
  EXPECT_GE(quiet, 2u);
  // While the desk alone is paused the chimes ring on, one in every half second.
  const Stretch& pause = stretches_[3];
  size_t rung = 0;
  for (size_t q = pause.from; q < pause.to; ++q) rung += chimes_[q] > 1000.0 ? 1 : 0;
  EXPECT_GE(rung, (pause.to - pause.from) / 2);
  // The fader takes the crowd down to a tenth before it stops: quarters between the last heard stretch
  // and the silence hold it at about that level.
  std::vector<double> heard(crowd_.begin() + static_cast<long>(stretches_[4].from),
                            crowd_.begin() + static_cast<long>(stretches_[4].to));
  std::sort(heard.begin(), heard.end());
  const double level = heard[heard.size() / 2];
  size_t faded = 0;
  for (size_t q = stretches_[4].to; q < stretches_[5].from; ++q)
    faded += crowd_[q] > level / 20.0 && crowd_[q] < level / 5.0 ? 1 : 0;
  EXPECT_GE(faded, 2u) << "heard at " << level;
  // Once the desk's sounds have stopped, its count-in goes to the first remote's speaker: none of its
  // beeps sounds on the television (the menu's beep, the same tone, did before the gallery opened).
  const Stretch& stopped = stretches_[5];
  EXPECT_LT(*std::max_element(beep_.begin() + static_cast<long>(stopped.from), beep_.end()), 100.0);
  EXPECT_GT(*std::max_element(beep_.begin(), beep_.begin() + static_cast<long>(stretches_[0].from)), 1000.0);
}

}  // namespace
