// The jukebox, visited from the menu with the disc's jukebox trace: the log says what it plays and does,
// and the mix holds it, heard by quarter seconds. The menu's music fades out rather than stopping; the
// chimes ring in their order, fall silent while paused and go on with the chime that came next; the
// volume ramp takes each chime lower than the one before; the jingle loses its bass line, fades out as
// every sound is paused and comes back as they resume; the score's jingle rings with a judged move's
// sound, pauses and goes on; the menu's music, the tune the remote's speaker chooses, pauses and plays on;
// the jukebox's controls pause that music, turn it down with the mixer's preset and its volume and shut
// its gate, each for a second; the record from the music package takes over and stops in its chorus; the
// shuffle deals one of the crowd's tones, which pauses, goes on and stops; the chimes played on the lead
// dancer hold while the dancer's sounds are paused for the score's jingle, go on with the chime that came
// next and stop with the dancer's sounds; the record's second take takes over from its first at a part's
// end, its drone fading in as the first's fades out, while the tune goes on; the menu's beep falls silent
// while paused and ends once resumed; the tune with a rest holds its rest while paused and goes on with its
// second note; the record's first take stops and the B side's package takes the place of the record's,
// while the crowd plays on; the B side sounds on the listener's two front speakers, one track on each, loses
// its second track, pauses and goes on; and the menu's music starts again once the jukebox closes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
// The run ends once B has closed the jukebox and the menu's music has come back: the frame loop counts its
// frames from the end of the strap screen and the logo, which take about 150 of the trace's first ones.
constexpr uint32_t kFrames = demo::kJukeboxTraceEnd - 150;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The root mean square of the mix's left channel by quarter second, as ToneLevelByQuarterSecond cuts it.
std::vector<double> LevelByQuarterSecond(const std::string& mix) {
  constexpr size_t kWindow = 8000;
  std::vector<double> out;
  for (size_t start = 44; start + kWindow * 4 <= mix.size(); start += kWindow * 4) {
    double sum = 0.0;
    for (size_t i = 0; i < kWindow; ++i) {
      const size_t at = start + i * 4;
      const auto v =
          static_cast<int16_t>(static_cast<uint8_t>(mix[at]) | static_cast<uint8_t>(mix[at + 1]) << 8);
      sum += static_cast<double>(v) * v;
    }
    out.push_back(std::sqrt(sum / kWindow));
  }
  return out;
}

class Jukebox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_jukebox_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    const std::string disc = TAVELIN_DEMO_DISC;
    const std::string command =
        "env -u DISPLAY TAVELIN_DISC='" + disc + "' TAVELIN_NAND='" + (dir_ / "nand").string() +
        "' TAVELIN_INPUT='" + disc + "/" + demo::kJukeboxTrace +
        "' TAVELIN_FRAMES=" + std::to_string(kFrames) + " TAVELIN_WAV='" + (dir_ / "mix.wav").string() +
        "' SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" + (dir_ / "log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    log_ = ReadAll(dir_ / "log");
    mix_ = ReadAll(dir_ / "mix.wav");
    for (double hz : soundtool::kDemoGalleryHz)
      chimes_.push_back(app_test::ToneLevelByQuarterSecond(mix_, hz));
    bass_ = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoMultitrackBassHz);
    level_ = LevelByQuarterSecond(mix_);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The loudest chime of quarter w, or -1 when none rings (all four below `floor`).
  static int Chime(size_t w, double floor = 100.0) {
    int best = -1;
    for (int c = 0; c < 4; ++c)
      if (chimes_[c][w] >= floor && (best < 0 || chimes_[c][w] > chimes_[best][w])) best = c;
    return best;
  }

  static fs::path dir_;
  static std::string log_, mix_;
  static std::vector<std::vector<double>> chimes_;
  static std::vector<double> bass_, level_;
};

fs::path Jukebox::dir_;
std::string Jukebox::log_, Jukebox::mix_;
std::vector<std::vector<double>> Jukebox::chimes_;
std::vector<double> Jukebox::bass_, Jukebox::level_;

TEST_F(Jukebox, TheMenuOpensItAndItPlaysItsProgram) {
  EXPECT_EQ(
      app_test::MissingInOrder(
          log_, {"demo: on screen: menu > Play < | Language: English | Gallery of effects | Practice room | "
                 "Jukebox\n",
                 "demo: on screen: menu Play | Language: English | Gallery of effects | Practice room | > "
                 "Jukebox <\n",
                 "demo: the jukebox is chosen\n",
                 "demo: on screen: Jukebox - B: back to the menu\n",
                 "demo: the jukebox opens\n",
                 "demo: the jukebox enters its audio state: done\n",
                 "demo: the jukebox plays the fade of the menu's music\n",
                 "demo: the jukebox plays the gallery's chimes\n",
                 "demo: the jukebox pauses the gallery's chimes: done\n",
                 "demo: the jukebox resumes the gallery's chimes: done\n",
                 "demo: the jukebox ramps the gallery's chimes down 20 dB over 1.5 s: done\n",
                 "demo: the jukebox plays the menu's jingle over its bass line once the chimes are gone\n",
                 "demo: the jukebox plays the jingle without its bass line\n",
                 "demo: the jukebox pauses every sound: done\n",
                 "demo: the jukebox resumes every sound: done\n",
                 "demo: the jukebox plays the score's jingle with a judged move's sound\n",
                 "demo: the jukebox pauses the score's jingle with a judged move's sound: done\n",
                 "demo: the jukebox resumes the score's jingle with a judged move's sound: done\n",
                 "demo: the jukebox plays the tune of the remote's speaker\n",
                 "demo: the jukebox pauses the tune of the remote's speaker: done\n",
                 "demo: the jukebox resumes the tune of the remote's speaker: done\n",
                 "demo: the jukebox pauses every music: done\n",
                 "demo: the jukebox resumes every music: done\n",
                 "demo: the jukebox loads the mixer's quiet preset: done\n",
                 "demo: the jukebox loads the mixer's full preset: done\n",
                 "demo: the jukebox sets the music's volume to 25%: done\n",
                 "demo: the jukebox sets the music's volume to 100%: done\n",
                 "demo: the jukebox closes the music's gate: done\n",
                 "demo: the jukebox opens the music's gate: done\n",
                 "demo: the jukebox loads the record's package: done\n",
                 "demo: the jukebox plays the record\n",
                 "demo: the jukebox stops every music: done\n",
                 "demo: the jukebox plays the shuffle\n",
                 "demo: the jukebox pauses the shuffle: done\n",
                 "demo: the jukebox resumes the shuffle: done\n",
                 "demo: the jukebox stops the shuffle: done\n",
                 "demo: the jukebox plays the gallery's chimes on the lead dancer\n",
                 "demo: the jukebox pauses the lead dancer's sounds: done\n",
                 "demo: the jukebox plays the score's jingle\n",
                 "demo: the jukebox resumes the lead dancer's sounds: done\n",
                 "demo: the jukebox stops the lead dancer's sounds: done\n",
                 "demo: the jukebox plays the record's first take\n",
                 "demo: the jukebox plays the record's second take\n",
                 "demo: the jukebox plays the menu's beep\n",
                 "demo: the jukebox pauses the menu's beep: done\n",
                 "demo: the jukebox resumes the menu's beep: done\n",
                 "demo: the jukebox plays the record's first take again\n",
                 "demo: the jukebox plays the crowd\n",
                 "demo: the jukebox plays the shuffle again\n",
                 "demo: the jukebox plays the tune with a rest\n",
                 "demo: the jukebox stops the record's first take again: done\n",
                 "demo: the jukebox loads the B side's package: done\n",
                 "demo: the jukebox pauses the tune with a rest: done\n",
                 "demo: the jukebox resumes the tune with a rest: done\n",
                 "demo: the jukebox stops the crowd: done\n",
                 "demo: the jukebox stops the shuffle again: done\n",
                 "demo: the jukebox plays the record's B side\n",
                 "demo: the jukebox plays the B side's second track quieted\n",
                 "demo: the jukebox pauses the record's B side: done\n",
                 "demo: the jukebox resumes the record's B side: done\n",
                 "demo: the jukebox leaves its audio state: done\n",
                 "demo: the jukebox closes after",
                 "demo: the menu's music plays\n",
                 "demo: back to the menu\n"}),
      "")
      << log_;
}

TEST_F(Jukebox, TheMenusMusicFadesOutBeforeTheChimes) {
  const size_t n = level_.size();
  size_t first = 0;
  while (first < n && Chime(first, 500.0) != 0) ++first;
  ASSERT_LT(first, n) << "the first chime";
  ASSERT_GE(first, 12u);
  // The second before the first chime holds the second-long fade: each quarter quieter than the one
  // before, the music still heard halfway through it (a stop would cut it) and nearly gone at its end.
  double before = 0.0;
  for (size_t w = first - 12; w < first - 4; ++w) before += level_[w] / 8.0;
  ASSERT_GT(before, 1000.0);
  for (size_t w = first - 3; w < first; ++w) EXPECT_LT(level_[w], level_[w - 1]) << "quarter " << w;
  EXPECT_GT(level_[first - 2], before / 4.0);
  EXPECT_LT(level_[first - 1], before / 3.0);
}

TEST_F(Jukebox, ThePausedChimesGoOnWhereTheyStoppedAndTheRampLowersEach) {
  const size_t n = level_.size();
  size_t w = 0;
  while (w < n && Chime(w, 500.0) != 0) ++w;
  ASSERT_LT(w, n);
  // The chimes heard from the first one on, each once (a chime rings for a quarter and its tail into the
  // next), with the quarters of silence before it.
  struct Heard {
    int chime;
    double peak;
    size_t silenceBefore;
  };
  std::vector<Heard> heard;
  size_t silent = 0;
  // The jingle that follows them has notes of their pitches: its bass line ends them.
  for (; w < n && bass_[w] < 100.0; ++w) {
    const int c = Chime(w, 5.0);
    if (c < 0) {
      ++silent;
      continue;
    }
    if (!heard.empty() && heard.back().chime == c && silent == 0) {
      heard.back().peak = std::max(heard.back().peak, chimes_[c][w]);
      continue;
    }
    heard.push_back({c, chimes_[c][w], silent});
    silent = 0;
  }
  ASSERT_GE(heard.size(), 8u);
  // The pause: half a second or more of silence, after the third chime or in the fourth. The resume goes
  // on with the chime that was cut or the one after it, not the loop's first; the loop's order holds.
  size_t resumed = 0;
  for (size_t i = 1; i < heard.size(); ++i)
    if (heard[i].silenceBefore >= 2) resumed = i;
  ASSERT_TRUE(resumed == 3 || resumed == 4) << resumed;
  EXPECT_EQ(heard[resumed].chime, 3);
  for (size_t i = 1; i < heard.size(); ++i) {
    if (i == resumed && heard[i].chime == heard[i - 1].chime) continue;
    EXPECT_EQ(heard[i].chime, (heard[i - 1].chime + 1) % 4) << "chime " << i;
  }
  // The ramp starts after the loop's first chime past the pause: each chime after that is quieter than the
  // one before, and the ramp ends 20 dB down (a tenth of the level).
  const size_t ramp = resumed + 2;
  ASSERT_LT(ramp + 2, heard.size());
  for (size_t i = ramp; i < heard.size(); ++i)
    EXPECT_LT(heard[i].peak, heard[i - 1].peak * 0.9) << "chime " << i;
  EXPECT_LT(heard.back().peak, heard[ramp - 1].peak * 0.25);
}

TEST_F(Jukebox, TheJinglesBassLineDropsOutAndAPauseOfEverySoundFadesIt) {
  const size_t n = bass_.size();
  size_t w = 0;
  while (w < n && bass_[w] < 800.0) ++w;
  ASSERT_LT(w, n) << "the jingle's bass line";
  const double full = bass_[w];
  // The change of the bass line's track volume: gone within a second while the jingle plays on.
  const size_t on = w;
  while (w < n && w < on + 4 && bass_[w] >= 0.05 * full) ++w;
  ASSERT_LT(w, on + 4) << "the bass line dropped";
  const double playing = level_[w];
  EXPECT_GT(playing, 1000.0) << "the jingle without its bass line, quarter " << w;
  // The pause of every sound fades the jingle out through a quarter in between, to silence.
  while (w < n && level_[w] > 0.7 * playing) ++w;
  ASSERT_LT(w, n);
  EXPECT_GT(level_[w], 0.1 * playing) << "the fade out, quarter " << w;
  while (w < n && level_[w] >= 5.0) ++w;
  size_t quiet = 0;
  while (w < n && level_[w] < 5.0) ++w, ++quiet;
  EXPECT_GE(quiet, 1u) << "the pause";
  // The resume brings the jingle back, still without its bass line.
  ASSERT_LT(w, n);
  EXPECT_GT(level_[w], 50.0) << "the jingle back, quarter " << w;
  for (size_t q = w; q < n && level_[q] >= 5.0; ++q) EXPECT_LT(bass_[q], 0.05 * full) << "quarter " << q;
}

TEST_F(Jukebox, TheScoresJingleAndTheSpeakersTunePauseAndGoOn) {
  const std::vector<double> low = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoJingleHz[0]);
  const std::vector<double> high = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoJingleHz[1]);
  const size_t n = low.size();
  // The jingle: its low note, its high one, a second of silence, then the rest of its high notes; the low
  // one never again (the sequence goes on, it does not start over).
  size_t w = 0;
  while (w < n && low[w] < 500.0) ++w;
  ASSERT_LT(w, n) << "the jingle's low note";
  // The judged move's sound (one of its two variants) rings with it.
  double judged = 0.0;
  for (double hz : soundtool::kDemoJudgedHz) {
    const std::vector<double> tone = app_test::ToneLevelByQuarterSecond(mix_, hz);
    judged = std::max(judged, tone[w]);
  }
  EXPECT_GT(judged, 500.0) << "the judged move's sound with the jingle";
  while (w < n && high[w] < 500.0) ++w;
  ASSERT_LT(w, n) << "the jingle's high note";
  // From the high note on: its first stretch, the pause's silence, the rest of it, then the jingle's end.
  size_t first = 0, quiet = 0, heard = 0;
  for (; w < n; ++w) {
    const bool ringing = high[w] >= 50.0;
    if (ringing && quiet == 0) {
      ++first;
    } else if (!ringing && heard == 0) {
      ++quiet;
    } else if (ringing) {
      ++heard;
    } else {
      break;
    }
    if (first > 1 || quiet > 0) {
      EXPECT_LT(low[w], 50.0) << "quarter " << w;
    }
  }
  EXPECT_GE(quiet, 3u) << "the jingle's pause";
  // A second and a half of high notes (two of them) in all, cut by the pause: some on either side of it.
  EXPECT_GE(first, 1u);
  EXPECT_GE(heard, 2u);
  EXPECT_GE(first + heard, 5u);
  EXPECT_LE(first + heard, 8u);
  // The menu's music then plays, is paused for a second (all but silent) and plays on to the end.
  const size_t m = level_.size();
  ASSERT_GT(m, w + 8);
  size_t loud = w;
  while (loud < m && level_[loud] < 1000.0) ++loud;
  size_t silent = 0, back = loud;
  for (; back < m; ++back) {
    if (level_[back] < 50.0) {
      ++silent;
    } else if (silent > 0) {
      break;
    }
  }
  EXPECT_GE(silent, 3u) << "the menu's music's pause";
  ASSERT_LT(back + 6, m);
  // It plays on until the jukebox's controls take it over, two seconds later.
  for (size_t q = back + 1; q < back + 6; ++q) EXPECT_GT(level_[q], 500.0) << "quarter " << q;
}

// The quarters from `from` to `to` as runs of one kind each, two quarters long at least (a quarter in a
// change between kinds, or one that fits none, is left out): 's' silent, 'q' quiet (a tenth of `full` or
// so), 'l' low (a quarter of it), 'f' full.
std::string Runs(const std::vector<double>& level, size_t from, size_t to, double full) {
  std::string kinds;
  for (size_t w = from; w < to; ++w) {
    const double v = level[w];
    kinds += v < 50.0                             ? 's'
             : v > 0.02 * full && v < 0.17 * full ? 'q'
             : v > 0.17 * full && v < 0.42 * full ? 'l'
             : v > 0.6 * full                     ? 'f'
                                                  : '.';
  }
  std::string runs;
  for (size_t i = 0; i < kinds.size();) {
    size_t j = i;
    while (j < kinds.size() && kinds[j] == kinds[i]) ++j;
    if (j - i >= 2 && kinds[i] != '.' && (runs.empty() || runs.back() != kinds[i])) runs += kinds[i];
    i = j;
  }
  return runs;
}

TEST_F(Jukebox, TheControlsActOnTheWholeMusicTheRecordTakesOverAndTheShuffleDeals) {
  const std::vector<double> drone = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[2]);
  const size_t n = drone.size();
  // The record: its drone heard from quarter r on.
  size_t r = 0;
  while (r < n && drone[r] < 300.0) ++r;
  ASSERT_LT(r, n) << "the record's drone";
  ASSERT_GE(r, 40u);
  // The nine seconds before it hold the controls, a second each, on the menu's music: every music paused
  // (silent), the quiet preset (20 dB down), the music's volume at a quarter (12 dB down) and its gate
  // closed (silent), with the music back at full between them.
  std::vector<double> loud;
  for (size_t w = r - 40; w < r; ++w)
    if (level_[w] > 2000.0) loud.push_back(level_[w]);
  ASSERT_GE(loud.size(), 12u);
  std::nth_element(loud.begin(), loud.begin() + loud.size() / 2, loud.end());
  const double full = loud[loud.size() / 2];
  const std::string runs = Runs(level_, r - 36, r, full);
  EXPECT_NE(runs.find("fsfqflfsf"), std::string::npos) << runs << " at full " << full;
  // The record plays its four seconds up to the stop: its drone all along, its tune's two notes by turns.
  size_t low = 0, high = 0;
  const std::vector<double> a = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[0]);
  const std::vector<double> b = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[1]);
  ASSERT_LT(r + 20, n);
  for (size_t w = r; w < r + 14; ++w) {
    EXPECT_GT(drone[w], 300.0) << "quarter " << w;
    low += a[w] > 300.0 && a[w] > 4.0 * b[w] ? 1 : 0;
    high += b[w] > 300.0 && b[w] > 4.0 * a[w] ? 1 : 0;
  }
  EXPECT_GE(low, 5u);
  EXPECT_GE(high, 5u);
  // The stop of every music ends it: silence, until the shuffle deals a tone.
  size_t w = r + 14;
  while (w < n && drone[w] >= 30.0) ++w;
  ASSERT_LT(w, r + 19) << "the record stopped";
  size_t quiet = 0;
  while (w < n && level_[w] < 50.0) ++w, ++quiet;
  EXPECT_GE(quiet, 2u);
  // The shuffle's tone: one of the crowd's three, alone; silent while paused, the same again once resumed,
  // until its stop; the menu's music starts again as the jukebox closes.
  std::vector<std::vector<double>> tones;
  for (double hz :
       {soundtool::kDemoCrowdFreeHz, soundtool::kDemoCrowdFlaggedHz, soundtool::kDemoCrowdMutedHz})
    tones.push_back(app_test::ToneLevelByQuarterSecond(mix_, hz));
  ASSERT_LT(w + 12, n);
  int dealt = -1;
  for (int t = 0; t < 3; ++t)
    if (tones[t][w] > 300.0 || tones[t][w + 1] > 300.0) dealt = t;
  ASSERT_GE(dealt, 0) << "the shuffle's tone, quarter " << w;
  for (int t = 0; t < 3; ++t) {
    if (t != dealt) {
      EXPECT_LT(std::max(tones[t][w], tones[t][w + 1]), 30.0) << "tone " << t;
    }
  }
  const std::vector<double>& tone = tones[dealt];
  size_t heard = 0, paused = 0, again = 0;
  for (; w < n && tone[w] >= 30.0; ++w) ++heard;
  for (; w < n && level_[w] < 50.0; ++w) ++paused;
  for (; w < n && tone[w] >= 30.0; ++w) ++again;
  EXPECT_GE(heard, 1u);
  EXPECT_GE(paused, 2u) << "the shuffle's pause";
  EXPECT_GE(again, 1u) << "the shuffle's resume";
  EXPECT_LE(again, 3u) << "the shuffle's stop";
  quiet = 0;
  while (w < n && level_[w] < 50.0) ++w, ++quiet;
  EXPECT_GE(quiet, 1u) << "after the stop";
}

TEST_F(Jukebox, TheDancersChimesHoldForTheJingleAndGoOnWhereTheyStopped) {
  const std::vector<double> low = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoJingleHz[0]);
  const std::vector<double> high = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoJingleHz[1]);
  const size_t n = low.size();
  // The score's last jingle: its low note, which the jukebox plays last.
  size_t jingle = n;
  for (size_t w = n; w-- > 0;)
    if (low[w] > 500.0) {
      jingle = w;
      break;
    }
  ASSERT_LT(jingle, n) << "the last jingle";
  while (jingle > 0 && low[jingle - 1] > 500.0) --jingle;
  ASSERT_GE(jingle, 8u);
  // Before it, the dancer's chimes from the loop's first: the first and the second, then none.
  std::vector<int> before;
  for (size_t w = jingle - 8; w < jingle; ++w) {
    const int c = Chime(w, 300.0);
    if (c >= 0 && (before.empty() || before.back() != c)) before.push_back(c);
  }
  EXPECT_EQ(before, (std::vector<int>{0, 1})) << "the chimes before the pause";
  // While the dancer's sounds are paused the jingle rings alone: its notes, and no chime.
  size_t w = jingle;
  size_t held = 0;
  for (; w < n && Chime(w, 100.0) < 0; ++w) ++held;
  EXPECT_GE(held, 6u) << "the chimes held, quarter " << jingle;
  double rang = 0.0;
  for (size_t q = jingle; q < w; ++q) rang = std::max(rang, high[q]);
  EXPECT_GT(rang, 2000.0) << "the jingle's high notes";
  // The resume goes on with the third chime, then the fourth; the stop ends them within a chime.
  std::vector<int> after;
  size_t last = w;
  for (; w < n && w < last + 4; ++w) {
    const int c = Chime(w, 300.0);
    if (c < 0) continue;
    if (after.empty() || after.back() != c) after.push_back(c);
    last = w;
  }
  ASSERT_GE(after.size(), 2u) << "the chimes after the resume";
  EXPECT_EQ(after[0], 2);
  EXPECT_EQ(after[1], 3);
  EXPECT_LE(after.size(), 3u) << "the stop";
  // After the stop (and the last chime's tail, a quarter), silence until the takes.
  w = last + 2;
  ASSERT_LT(w, n);
  EXPECT_LT(level_[w], 50.0) << "after the stop";
}

TEST_F(Jukebox, TheSecondTakeTakesOverInStepWithItsOwnDrone) {
  const std::vector<double> one = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[2]);
  const std::vector<double> two = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoTakeTwoHz);
  const std::vector<double> a = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[0]);
  const std::vector<double> b = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[1]);
  const size_t n = two.size();
  // A part is six quarters. The second take's drone, first at full in quarter t, the first after the switch.
  constexpr size_t kPart = static_cast<size_t>(soundtool::kDemoTakePartSeconds * 4.0f);
  size_t t = 0;
  while (t < n && two[t] < 1000.0) ++t;
  ASSERT_LT(t, n) << "the second take's drone";
  ASSERT_GE(t, kPart + 2);
  ASSERT_LT(t + 2 * kPart + 4, n);
  // The first take's first part before it: its drone at full, fading out in the part's last half second
  // while the second's is not heard.
  const double full = one[t - 5];
  EXPECT_GT(full, 1000.0) << "the first take's drone";
  for (size_t w = t - 5; w < t - 2; ++w) {
    EXPECT_GT(one[w], 0.8 * full) << "quarter " << w;
    EXPECT_LT(two[w], 50.0) << "quarter " << w;
  }
  EXPECT_LT(one[t - 1], 0.5 * full) << "the fade out";
  // The second take's drone then, at full, for its last two parts (the switch keeps the place: it plays
  // the parts after the one heard, not its first), and the first's gone.
  for (size_t w = t; w < t + 2 * kPart - 1; ++w) {
    EXPECT_GT(two[w], 0.8 * full) << "quarter " << w;
    EXPECT_LT(one[w], 50.0) << "quarter " << w;
  }
  EXPECT_LT(two[t + 2 * kPart + 1], 50.0) << "the take's end";
  // The tune's notes alternate across the switch, half a second (two quarters) each: no note rings longer,
  // as one repeated at the switch would. The second take goes on at the first's place.
  size_t runs = 0, longest = 0, run = 0;
  int last = -1;
  for (size_t w = t - kPart; w < t + 2 * kPart - 1; ++w) {
    const int note = a[w] > 2000.0 && a[w] > 4.0 * b[w] ? 0 : b[w] > 2000.0 && b[w] > 4.0 * a[w] ? 1 : -1;
    if (note < 0) continue;
    if (note == last) {
      ++run;
    } else {
      ++runs;
      run = 1;
      last = note;
    }
    longest = std::max(longest, run);
  }
  EXPECT_GE(runs, 8u) << "the tune's notes";
  EXPECT_LE(longest, 3u) << "a note repeated at the switch";
}

TEST_F(Jukebox, TheBeepAndTheRestHoldWhilePausedAndTheTakeStopsWithItsPackage) {
  const std::vector<double> low = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRestHz[0]);
  const std::vector<double> high = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRestHz[1]);
  const std::vector<double> beep = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoBeepHz);
  const std::vector<double> drone = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoRecordHz[2]);
  std::vector<std::vector<double>> crowd;
  for (double hz : {soundtool::kDemoCrowdLoopHz, soundtool::kDemoCrowdFreeHz, soundtool::kDemoCrowdFlaggedHz,
                    soundtool::kDemoCrowdMutedHz})
    crowd.push_back(app_test::ToneLevelByQuarterSecond(mix_, hz));
  const size_t n = low.size();
  // The tune with a rest: its first note from quarter r on.
  size_t r = 0;
  while (r < n && low[r] < 500.0) ++r;
  ASSERT_LT(r + 14, n) << "the tune's first note";
  ASSERT_GE(r, 20u);
  // The beep, two seconds before it: heard, silent for the second of its pause (a quarter on either side
  // may hold its edges), then heard again for the rest of its 0.3 s.
  size_t b = r - 20;
  while (b < r && beep[b] < 500.0) ++b;
  ASSERT_LT(b, r) << "the beep";
  size_t held = 0, w = b + 1;
  for (; w < r && beep[w] < 100.0; ++w) ++held;
  EXPECT_GE(held, 3u) << "the beep's pause";
  EXPECT_LE(held, 5u);
  ASSERT_LT(w, r);
  EXPECT_GT(std::max(beep[w], beep[w + 1]), 500.0) << "the beep's resume";
  // The first take plays with the tune's first note and stops half a second later (it had three seconds
  // to go), as the B side's package takes the place of the record's, while the crowd plays on.
  EXPECT_GT(drone[r], 800.0) << "the first take again";
  for (size_t q = r + 4; q < r + 10; ++q) {
    EXPECT_LT(drone[q], 30.0) << "quarter " << q;
    double loudest = 0.0;
    for (const std::vector<double>& tone : crowd) loudest = std::max(loudest, tone[q]);
    EXPECT_GT(loudest, 300.0) << "the crowd, quarter " << q;
  }
  // The rest: its second of silence and the second of the pause in it, then the second note.
  w = r;
  while (w < n && low[w] >= 50.0) ++w;
  size_t rest = 0;
  for (; w < n && low[w] < 50.0 && high[w] < 50.0; ++w) ++rest;
  EXPECT_GE(rest, 7u) << "the rest and its pause";
  EXPECT_LE(rest, 9u);
  ASSERT_LT(w + 1, n);
  EXPECT_GT(std::max(high[w], high[w + 1]), 1000.0) << "the second note";
}

TEST_F(Jukebox, TheBSideSoundsOnTheTwoFrontSpeakersLosesItsSecondTrackAndPauses) {
  const std::vector<double> left = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoBSideHz[0], 0);
  const std::vector<double> leftInRight =
      app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoBSideHz[0], 1);
  const std::vector<double> right = app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoBSideHz[1], 1);
  const std::vector<double> rightInLeft =
      app_test::ToneLevelByQuarterSecond(mix_, soundtool::kDemoBSideHz[1], 0);
  const size_t n = left.size();
  size_t s = 0;
  while (s < n && left[s] < 800.0) ++s;
  ASSERT_LT(s + 24, n) << "the B side";
  // Its first track on the front-left speaker, its second on the front-right: each louder on its side.
  const double full = right[s + 1];
  EXPECT_GT(full, 800.0);
  for (size_t q = s + 1; q < s + 4; ++q) {
    EXPECT_GT(left[q], 2.0 * leftInRight[q]) << "quarter " << q;
    EXPECT_GT(right[q], 2.0 * rightInLeft[q]) << "quarter " << q;
  }
  // A second in, its second track goes 40 dB down within half a second; the first plays on.
  size_t w = s;
  while (w < s + 8 && right[w] > 0.05 * full) ++w;
  ASSERT_LT(w, s + 8) << "the second track quieted";
  EXPECT_GE(w, s + 3);
  EXPECT_GT(left[w], 0.8 * left[s + 1]);
  // The pause: a second of silence; then the first track again, the second still quiet, until its end.
  while (w < n && level_[w] >= 50.0) ++w;
  size_t paused = 0;
  for (; w < n && level_[w] < 50.0; ++w) ++paused;
  EXPECT_GE(paused, 3u) << "the B side's pause";
  EXPECT_LE(paused, 5u);
  ASSERT_LT(w + 4, n);
  for (size_t q = w + 1; q < w + 4; ++q) {
    EXPECT_GT(left[q], 0.8 * left[s + 1]) << "quarter " << q;
    EXPECT_LT(right[q], 0.05 * full) << "quarter " << q;
  }
  // The menu's music starts again as the jukebox closes, after the B side's end.
  while (w < n && left[w] >= 50.0) ++w;
  while (w < n && level_[w] < 500.0) ++w;
  ASSERT_LT(w + 2, n) << "the menu's music again";
  EXPECT_GT(level_[w + 1], 500.0);
  EXPECT_GT(level_[w + 2], 500.0);
}

}  // namespace
