// Tests of the runtime's console messages, static clean-up list and number map.
#include "motion/consoleMsg.h"

#include <string>

#include "motion/cleanupObject.h"
#include "motion/stringToIntMap.h"
#include "tests/motion/motionTestSupport.h"

namespace {

using motiontest::MotionTest;
using namespace VeVeza;
namespace cu = VeVeza::consoleExceptionUtil;

class ConsoleMsgTest : public MotionTest {};

TEST_F(ConsoleMsgTest, FatalMessagePrintsPrefixTextAndHaltsWithStatusOne) {
  // In tests built on MotionTest the halt is counted rather than carried out, which is why
  // execution goes on to the checks. The text has no newline of its own, yet one stands before the
  // halt line.
  VEVEZA_FATAL("Internal error: %s", "Heap already set");
  EXPECT_EQ(motiontest::printed, "VeVeza: Internal error: Heap already set\nMachine halt.\n");
  EXPECT_EQ(motiontest::halts, 1);
  EXPECT_EQ(motiontest::lastHaltStatus, 1);
  EXPECT_EQ(cu::getVerbose(), 0);
}

TEST_F(ConsoleMsgTest, LongTextIsCutAndEmptyTextPrintsOnlyThePrefix) {
  // Of the 3000 characters 2047 come out. The prefix and the newline before the halt line are not
  // counted in that limit.
  std::string longText(3000, 'a');
  VEVEZA_FATAL("%s", longText.c_str());
  EXPECT_EQ(motiontest::printed, "VeVeza: " + std::string(2047, 'a') + "\nMachine halt.\n");
  motiontest::printed.clear();
  {
    const char* empty = "";
    // Empty text gets no newline either, so the halt line follows the prefix directly.
    cu::consoleMsgClass(true, false, "x", 1)(empty);  // NOLINT
  }
  EXPECT_EQ(motiontest::printed, "VeVeza: Machine halt.\n");
}

TEST_F(ConsoleMsgTest, WarningScopesFollowShowWarningsAndRestoreVerbosity) {
  cu::setVerbose(3);
  cu::showWarnings = false;
  {
    // The scope holds verbosity at 0 while it lives and puts back the 3 when it ends, so line
    // order matters: the restored value can be checked only after the closing brace.
    cu::consoleMsgClass scope(false, true, "x", 1);
    EXPECT_EQ(cu::getVerbose(), 0);
    scope("hidden");
  }
  EXPECT_EQ(motiontest::printed, "");
  EXPECT_EQ(cu::getVerbose(), 3);
  cu::showWarnings = true;
  { cu::consoleMsgClass(false, true, "x", 1)("shown"); }
  EXPECT_EQ(motiontest::printed, "VeVeza: shown\n");
  EXPECT_FALSE(cu::firstWarning);
  EXPECT_EQ(motiontest::halts, 0);
  // Verbosity and firstWarning outlive the test, and a shown warning clears firstWarning, so both
  // are put back by hand.
  cu::setVerbose(0);
  cu::firstWarning = true;
}

TEST_F(ConsoleMsgTest, PlainMessagesPrintOnlyAtVerbosityTwo) {
  { cu::consoleMsgClass(false, false, "x", 1)("quiet"); }
  EXPECT_EQ(motiontest::printed, "");
  cu::setVerbose(2);
  cu::prolix = true;
  { cu::consoleMsgClass(false, false, "x", 1)("loud"); }
  cu::prolix = false;
  cu::setVerbose(0);
  EXPECT_EQ(motiontest::printed, "VeVeza: loud\n");
}

TEST_F(ConsoleMsgTest, RecoverableWarningsPrintNothing) {
  VEVEZA_WARN("Buffer does not contain a lmClassifier.\n");
  EXPECT_EQ(motiontest::printed, "");
  EXPECT_EQ(motiontest::halts, 0);
  EXPECT_TRUE(warned("lmClassifier"));
}

// The holder keeps a reference to the log, so the log must be declared first and outlive it.
struct orderHolder : cleanupObject {
  explicit orderHolder(std::string& log, char tag) : log(log), tag(tag) {}
  void cleanup() override { log += tag; }
  std::string& log;
  char tag;
};

TEST_F(ConsoleMsgTest, CleanupRunsNewestHolderFirst) {
  std::string log;
  {
    orderHolder a(log, 'a');
    orderHolder b(log, 'b');
    cleanupObject::runAll();
  }
  // Only the first two characters are compared, so whatever the holders might append as their
  // lifetime ends does not matter.
  EXPECT_EQ(log.substr(0, 2), "ba");
  log.clear();
  cleanupObject::runAll();  // the holders left the list with their lifetime
  EXPECT_EQ(log, "");
}

TEST_F(ConsoleMsgTest, NumberMapNumbersTextsInOrderOfFirstEntry) {
  stringToIntMap map;
  // A string object puts the same text at another address than the literal used below.
  std::string second = "second";
  EXPECT_EQ(map.add("first"), 0);
  EXPECT_EQ(map.add(second.c_str()), 1);
  EXPECT_EQ(map.add("second"), 1);  // compared by text, not address
  EXPECT_EQ(map.getIndex("third"), -1);
  EXPECT_EQ(map.getSize(), 2);
  EXPECT_STREQ(map.getName(0), "first");
  EXPECT_EQ(map.getName(-1), nullptr);
  EXPECT_EQ(map.getName(2), nullptr);
}

}  // namespace

namespace {

// This test uses no fixture, so the default halt is in place. EXPECT_EXIT runs the statement in a
// child process, which leaves the test program itself running.
TEST(ConsoleMsgHalt, DefaultHaltEndsTheProgramWithStatusOne) {
  EXPECT_EXIT(VEVEZA_FATAL("Internal error: Heap already set"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
