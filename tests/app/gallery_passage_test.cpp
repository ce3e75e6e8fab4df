// The gallery's passage, visited with the disc's passage trace: the remote's 2 button in the gallery walks
// the view on to it behind a black screen. The log says what the room's scripts see: the doorway's portal
// put in play, the far room loading as the guide nears the doorway and switched in as it goes through, the
// lamp's bounds fitted to its light, the statue risen, the guide back through the far room's own portal
// leaving the far room at rest, and the far room unloaded when the gallery closes.
// The frames show the doorway with nothing behind it until the pass, and the statue from then on.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/scripts/DemoSong.h"
#include "demo/scripts/DemoWorld.h"
#include "run_log.h"
#include "scene_run.h"

namespace {

using app_test::MissingInOrder;
namespace fs = std::filesystem;

constexpr int kWidth = 640;
// The run ends a few frames after the trace's B, once the gallery has closed.
constexpr uint32_t kFrames = demo::kGalleryTraceOpen + demo::kPassageTraceStay + 30;
constexpr uint32_t kShotsFrom = 200;

using Frame = std::vector<png_byte>;

// Pixels of the statue's pale stone below the on-screen line, in the screen's middle third.
int Stone(const Frame& f) {
  int n = 0;
  for (int y = 120; y < 448; y += 2)
    for (int x = 214; x < 426; x += 2) {
      const png_byte* p = &f[3 * (static_cast<size_t>(y) * kWidth + x)];
      n += p[0] > 170 && p[1] > 170 && p[2] > 170 ? 1 : 0;
    }
  return n;
}

// Black below the on-screen line: the cover of the move.
bool Black(const Frame& f) {
  int lit = 0, n = 0;
  for (int y = 120; y < 448; y += 4)
    for (int x = 0; x < kWidth; x += 4, ++n) {
      const png_byte* p = &f[3 * (static_cast<size_t>(y) * kWidth + x)];
      lit += p[0] > 8 || p[1] > 8 || p[2] > 8 ? 1 : 0;
    }
  return lit * 5 < n;
}

class GalleryPassage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("tavelin_gallery_passage_" + std::to_string(getpid()));
    app_test::SceneRun run = app_test::RunScene(dir_, demo::kPassageTrace, kFrames, kShotsFrom);
    ASSERT_EQ(run.status, 0) << run.command;
    log_ = std::move(run.log);
    frames_ = std::move(run.frames);
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string log_;
  static std::vector<Frame> frames_;
};

fs::path GalleryPassage::dir_;
std::string GalleryPassage::log_;
std::vector<Frame> GalleryPassage::frames_;

TEST_F(GalleryPassage, TheFarRoomStreamsInThroughTheDoorwayAndOutWithTheGallery) {
  EXPECT_EQ(MissingInOrder(
                log_, {"demo: the gallery opens", "demo: the view walks on to the passage\n",
                       "demo: the doorway's portal is in the guide's world; the far room's list 3d00f6f0",
                       "demo: the guide nears the doorway on the room's frame ",
                       ": the far room starts loading\n", "demo: the guide goes through the doorway",
                       "its statue stands there, its lamp hangs beside it; the guide now belongs to "
                       "the far room's world\n",
                       "demo: the guide turns back to the doorway; the way back is in the far room's world\n",
                       "demo: the guide steps back through the doorway",
                       ": the far room stops playing behind it (its statue rests); the guide belongs to the "
                       "corridor's world "
                       "again\n",
                       "demo: the view leaves the passage after ", "; the far room is unloaded\n",
                       "demo: the gallery closes"}),
            "")
      << log_;
  // The far room is not there before the pass: the portal's prefetch loads it without putting it in play.
  const size_t before = log_.find("demo: the guide nears the doorway");
  const size_t pass = log_.find("demo: the guide goes through the doorway");
  ASSERT_NE(pass, std::string::npos);
  EXPECT_EQ(log_.find("its statue is missing"), std::string::npos) << log_;
  EXPECT_LT(before, pass);
}

TEST_F(GalleryPassage, TheFarRoomsScriptsFitTheLampsBoundsRaiseTheStatueAndTurnTheGuide) {
  // The lamp's loaded box (half-extent 0.5) becomes the sphere about it, then the sphere of its light's
  // reach; the statue, loaded 1.8 tall, rises back to that height.
  EXPECT_NE(log_.find("demo: the lamp's bounds go from a box to a sphere of radius 0.87, then to its light's "
                      "reach, 6.00\n"),
            std::string::npos)
      << log_;
  // The lamp's fitted bounds are locked against recomputing from its shape.
  EXPECT_NE(log_.find("demo: the statue has risen to its full height; its bounds reach 1.80 above its foot; "
                      "the lamp's bounds stay locked\n"),
            std::string::npos)
      << log_;
  // The guide turns to face the statue ahead, its lantern zoomed.
  EXPECT_NE(log_.find("demo: the guide faces the statue, swaying (its horizon "), std::string::npos) << log_;
  EXPECT_NE(log_.find("; its lantern swells 1.50 times\n"), std::string::npos) << log_;
}

TEST_F(GalleryPassage, TheStatueShowsOnlyOnceTheGuideHasGoneThrough) {
  // The cover, then the corridor and the doorway with nothing behind it, then the statue until the end.
  size_t cover = 0;
  while (cover < frames_.size() && !Black(frames_[cover])) ++cover;
  ASSERT_LT(cover + 100, frames_.size());
  size_t first = cover;
  while (first < frames_.size() && (Black(frames_[first]) || Stone(frames_[first]) < 500)) ++first;
  ASSERT_LT(first, frames_.size());
  // The guide walks some 135 frames to the doorway before the far room is switched in.
  EXPECT_GT(first - cover, 120u);
  for (size_t i = cover + 20; i < first; ++i) EXPECT_EQ(Stone(frames_[i]), 0) << i;
  EXPECT_GT(Stone(frames_[first + 100]), 2000);
}

}  // namespace
