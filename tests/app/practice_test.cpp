// The practice room, visited from the menu with the disc's practice trace: the coach's move slowed to half
// its speed (its arms' highs twice as far apart as at full speed), stopped and stepped on a few of its frames
// at a time in a close-up, then the player's move judged (the remote rumbling for a good one), recorded on
// the flash memory and played back, and the replay judged as the move was; the room's classifier is then
// fitted to the player, and the player's next visit starts from it; B brings the menu back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "demo/scripts/DemoPractice.h"
#include "run_log.h"

namespace {

namespace fs = std::filesystem;
using app_test::MissingInOrder;

// The run ends after the trace's B: the frame loop counts its frames from the end of the strap screen and
// the logo, which take about 150 of the trace's first ones.
constexpr uint32_t kFrames = demo::kPracticeTraceEnd - 100;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The numbers after "lesson's frames" on the lesson's line of the coach's arms.
std::vector<int> Highs(const std::string& log, const std::string& lesson) {
  const std::string head = "demo: the coach's move " + lesson + ": ";
  const size_t at = log.find(head);
  if (at == std::string::npos) return {};
  const size_t end = log.find('\n', at);
  const std::string line = log.substr(at, end - at);
  const std::string mark = "lesson's frames";
  const size_t from = line.find(mark);
  if (from == std::string::npos) return {};
  std::istringstream in(line.substr(from + mark.size()));
  std::vector<int> out;
  for (int f; in >> f;) out.push_back(f);
  return out;
}

// The left arm's turns the stepped lesson reports, in order.
std::vector<float> Steps(const std::string& log) {
  std::vector<float> out;
  const std::string mark = "its left arm at ";
  for (size_t at = log.find("demo: the coach's move stepped to its frame"); at != std::string::npos;
       at = log.find("demo: the coach's move stepped to its frame", at + 1)) {
    const size_t v = log.find(mark, at);
    if (v != std::string::npos) out.push_back(std::strtof(log.c_str() + v + mark.size(), nullptr));
  }
  return out;
}

// The accuracy with which the room's classifier found the move in the stream, or -1.
float Found(const std::string& log) {
  const std::string mark = "demo: the room's classifier found the move in the stream, with accuracy ";
  const size_t at = log.find(mark);
  return at == std::string::npos ? -1.0f : std::strtof(log.c_str() + at + mark.size(), nullptr);
}

class Practice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_practice_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "nand");
    const std::string command = "env -u DISPLAY TAVELIN_DISC='" TAVELIN_DEMO_DISC "' TAVELIN_NAND='" +
                                (dir_ / "nand").string() + "' TAVELIN_INPUT='" TAVELIN_DEMO_DISC "/" +
                                demo::kPracticeTrace + "' TAVELIN_FRAMES=" + std::to_string(kFrames) +
                                " TAVELIN_PIXELS=0 SDL_AUDIODRIVER=dummy '" TAVELIN_APP "' >'" +
                                (dir_ / "run.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    log_ = ReadAll(dir_ / "run.log");
    // The player comes back: a second visit on the same flash memory.
    const std::string again =
        command.substr(0, command.rfind(">'")) + ">'" + (dir_ / "again.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(again.c_str()), 0) << again;
    again_ = ReadAll(dir_ / "again.log");
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::string again_;
};

fs::path Practice::dir_;
std::string Practice::log_;
std::string Practice::again_;

TEST_F(Practice, TheMenuOpensItAndItsLessonsFollowInTurn) {
  EXPECT_EQ(
      MissingInOrder(
          log_,
          {"demo: on screen: menu Play | Language: English | Gallery of effects | > Practice "
           "room < | Jukebox\n",
           "demo: the practice room is chosen\n", "demo: on screen: Watch the coach: slowly - B: menu\n",
           "demo: the coach plays the move at 30.0 frames a second, of its 60.0",
           "demo: on screen: At full speed\n", "demo: on screen: Frame by frame\n",
           "demo: on screen: Your turn: A, then dance the move\n",
           "demo: the player dances the practised move\n", "demo: on screen: Your move, played back\n",
           "demo: on screen: Well done! B: back to the menu\n",
           "demo: the practice room gives back its classifier: the motion runtime starts afresh and the "
           "song's classifiers load again\n",
           "demo: the practice room closes after 6 of its 6 lessons\n", "demo: back to the menu\n",
           "demo: on screen: Press A to dance\n"}),
      "")
      << log_;
}

TEST_F(Practice, TheSlowedMoveTakesTwiceAsLong) {
  // From one high of the left arm to the next: a cycle of the move.
  const std::vector<int> slow = Highs(log_, "slowed down"), full = Highs(log_, "at full speed");
  ASSERT_GE(slow.size(), 2u) << log_;
  ASSERT_GE(full.size(), 2u) << log_;
  const int slowCycle = slow[1] - slow[0], fullCycle = full[1] - full[0];
  EXPECT_GT(fullCycle, 10);
  EXPECT_NEAR(slowCycle, 2 * fullCycle, 2) << log_;
}

TEST_F(Practice, TheStoppedMoveStepsOnFrameByFrame) {
  // Each step shows a later frame of the move: the arm rises to its high and comes down again.
  const std::vector<float> steps = Steps(log_);
  ASSERT_GE(steps.size(), 4u) << log_;
  EXPECT_LT(steps[0], steps[1]);
  EXPECT_LT(steps[1], steps[2]);
  EXPECT_LT(steps[2], steps[3]);
  EXPECT_GT(steps[3], steps.back()) << log_;
  // Between two steps the move stands still: over the whole lesson its highs are the steps' frames.
  const std::vector<int> highs = Highs(log_, "frame by frame");
  for (int f : highs) EXPECT_EQ(f % demo::kPracticeStepFrames, 0) << f << "\n" << log_;
}

TEST_F(Practice, TheSteppedLessonIsACloseUp) {
  // The view's field of vision narrows: the coach shows taller on the screen than before it.
  const std::string mark = "demo: the close-up shows the coach ";
  const size_t at = log_.find(mark);
  ASSERT_NE(at, std::string::npos) << log_;
  float now = 0.0f, before = 0.0f;
  ASSERT_EQ(std::sscanf(log_.c_str() + at + mark.size(), "%f of the screen's height, from %f", &now, &before),
            2);
  EXPECT_GT(before, 0.2f);
  EXPECT_GT(now, 1.3f * before);
}

TEST_F(Practice, ThePlayersMoveIsJudgedRecordedAndItsReplayJudgedAlike) {
  EXPECT_EQ(
      MissingInOrder(log_, {"demo: the player dances the practised move\n",
                            "demo: the practised move is judged with accuracy 1.000, 100%; it is recorded\n",
                            "demo: the remote rumbles: the move was well danced\n",
                            "demo: the recording is read back from the flash memory: 110 samples\n",
                            "demo: the replay of the practised move is judged with accuracy 1.000, the same "
                            "as the move's\n"}),
      "")
      << log_;
  // The recording is a motion set on the flash memory.
  bool recorded = false;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ / "nand"))
    recorded |= e.path().filename().string().find("practice_move") != std::string::npos && e.file_size() > 0;
  EXPECT_TRUE(recorded);
}

// The room's own classifier, with a segmenter, follows the player's stream from the still remote on: it
// finds where the move starts and, once the remote rests again, where it stops, and judges it as the
// practised move.
TEST_F(Practice, TheRoomsClassifierFindsTheMoveInThePlayersStream) {
  EXPECT_GT(Found(log_), 0.0f) << log_;
  EXPECT_EQ(log_.find("demo: the room's classifier found no whole move"), std::string::npos);
}

// After the replay the room fits its classifier to the player: the recording becomes one of its own
// examples of the move, the move is judged leniently, and the fitted classifier, kept on the flash memory
// and read back, knows the recording.
TEST_F(Practice, TheRoomFitsItsClassifierToThePlayer) {
  EXPECT_EQ(
      MissingInOrder(log_,
                     {"demo: the replay of the practised move is judged",
                      "demo: the room's classifier takes the player's move as one of its own examples of the "
                      "move\n",
                      "demo: the room's classifier judges the move with slack 1.50\n",
                      "demo: fitted to its player, the room's classifier knows the recording as the move\n",
                      "demo: on screen: Well done! B: back to the menu\n"}),
      "")
      << log_;
  bool kept = false;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ / "nand"))
    kept |= e.path().filename() == "practice_fitted.cls" && e.file_size() > 0;
  EXPECT_TRUE(kept);
  EXPECT_EQ(log_.find("demo: the practice room's classifier is the one fitted"), std::string::npos);
}

// On the player's next visit the room starts from the classifier fitted on the first, which finds the
// player's move better than the disc's did, and fits it to the new move in place of the first visit's.
TEST_F(Practice, TheNextVisitStartsFromTheClassifierFittedOnTheFirst) {
  EXPECT_EQ(
      MissingInOrder(
          again_,
          {"demo: the practice room is chosen\n",
           "demo: the practice room's classifier is the one fitted to the player on an earlier visit\n",
           "demo: the practised move is judged with accuracy 1.000, 100%; it is recorded\n",
           "demo: the room's classifier found the move in the stream, with accuracy ",
           "demo: the room's classifier takes the player's move as one of its own examples of the move\n",
           "demo: the fitted classifier is kept on the flash memory and read back\n",
           "demo: fitted to its player, the room's classifier knows the recording as the move\n",
           "demo: the practice room closes after 6 of its 6 lessons\n"}),
      "")
      << again_;
  EXPECT_GT(Found(again_), Found(log_)) << log_ << again_;
}

}  // namespace
