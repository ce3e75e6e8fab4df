// Input traces: the parser's acceptance and refusals, and the replay of a trace by the library's clock.
#include "platform/pad/pad_trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host/settings.h"
#include "platform/os/os.h"
#include "platform/os/os_testing.h"
#include "platform/pad/kpad.h"
#include "platform/pad/pad_backend.h"
#include "platform/pad/pad_testing.h"
#include "tools/input/tracewriter.h"

namespace {

// The remotes replay the trace file on a manual clock; the settings it replaced.
host::Settings StartReplay(const std::string& path) {
  // GetSettings is copied twice: one copy is changed and put in force, the other goes back to the
  // caller, who must hand it to EndReplay.
  host::Settings settings = host::GetSettings();
  const host::Settings saved = settings;
  settings.input = path;
  host::OverrideSettingsForTesting(settings);
  // With the clock manual, trace time moves only when a test advances it, so frame positions do
  // not depend on how fast the test runs.
  OSHostUseManualClock(OSSecondsToTicks(10));
  pad_testing::UseHostInput();
  return saved;
}

// Undoes StartReplay: scripted input, the real clock and the saved settings return, and the trace
// file is deleted. A failed ASSERT in a test leaves before this call, so the replay state then
// stays in force.
void EndReplay(const host::Settings& saved, const std::string& path) {
  pad_testing::UseScriptedInput();
  OSHostUseRealClock();
  host::OverrideSettingsForTesting(saved);
  std::remove(path.c_str());
}

// The size is passed explicitly, so the bytes after an embedded NUL still reach the parser.
bool Parse(const std::string& text, padhost::TraceRecords* records, std::string* error) {
  return padhost::ParseTrace(reinterpret_cast<const uint8_t*>(text.data()), text.size(), records, error);
}

// The text mixes what a valid trace may hold: a CRLF line end, an indented comment, a blank line,
// hex and decimal buttons, and two records for the same frame 12 on different channels.
TEST(PadTraceParse, ReadsRecordsOffLinesCommentsAndPointerGaps) {
  const std::string text =
      "tavelin-input 1\r\n"
      "# frame channel buttons ax ay az px py\n"
      "  # a comment of many more words than a record has fields: it is not split\n"
      "\n"
      "0 0 0x0800 0 -0.5 1.25 - -\n"
      "12 3 2048 0.1 0.2 0.3 -1 1\n"
      "12 0 off\n";
  padhost::TraceRecords records;
  std::string error;
  ASSERT_TRUE(Parse(text, &records, &error)) << error;
  // Seven lines yield three records: the header, both comments and the blank line add none.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].buttons, 0x800u);
  EXPECT_FLOAT_EQ(records[0].acc[1], -0.5f);
  // Dashes for px and py mean that the record has no pointer position; the sample is otherwise
  // complete.
  EXPECT_FALSE(records[0].pointerValid);
  EXPECT_EQ(records[1].channel, 3);
  EXPECT_EQ(records[1].buttons, 2048u);
  EXPECT_TRUE(records[1].pointerValid);
  EXPECT_FLOAT_EQ(records[1].pos[0], -1.0f);
  EXPECT_TRUE(records[2].off);
}

TEST(PadTraceParse, RefusesDamagedTraces) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not an input trace"},
      {"tavelin-input 2\n", "unknown trace version"},
      {"something else\n0 0 off\n", "not an input trace"},
      {"tavelin-input 1\n0 4 off\n", "line 2: bad frame or channel"},
      {"tavelin-input 1\n5 0 off\n4 0 off\n", "line 3: frames go back"},
      {"tavelin-input 1\n0 0 0x10000 0 0 1 - -\n", "bad record"},
      {"tavelin-input 1\n0 0 0 0 0 1 0.5\n", "bad record"},
      {"tavelin-input 1\n0 0 0 nan 0 1 - -\n", "bad record"},
      {"tavelin-input 1\n0 0 0 1e9 0 1 - -\n", "bad record"},
      {"tavelin-input 1\n0 0 0 0 0 1 - - extra more\n", "too many fields"},
      {"tavelin-input 1\n-1 0 off\n", "bad frame or channel"},
      {"tavelin-input 1\n0 0 0 0 0 1 0.5 -\n", "bad record"},
  };
  for (const Case& c : cases) {
    padhost::TraceRecords records;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &records, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    // A refused trace leaves no records behind, even where a good record came before the bad one,
    // as frame 5 does before frame 4.
    EXPECT_TRUE(records.empty());
  }
  // The long line is a comment of 302 characters. Comments escape the field count, but the length
  // limit still applies to them.
  std::string longLine = "tavelin-input 1\n# " + std::string(300, 'x') + "\n";
  padhost::TraceRecords records;
  std::string error;
  EXPECT_FALSE(Parse(longLine, &records, &error));
  EXPECT_NE(error.find("line too long"), std::string::npos);
  // The length 25 is the 16-byte header line plus 9 bytes with a NUL in their middle. Without it
  // the string would end at the NUL, and the refusal would be for a shortened record instead.
  std::string nul("tavelin-input 1\n0 0\0 off\n", 25);
  EXPECT_FALSE(Parse(nul, &records, &error));
}

// Each read asks for one sample on channel 1. The clock moves two frames at a time, so the reads
// fall on frames 0, 2, 4 and 6: before the first record, on each of the two records, and on the
// Off.
TEST(PadTraceReplay, RecordsTakeEffectAtTheirFrames) {
  OSInit();
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_pad_trace_replay.txt";
  tools::InputTraceWriter writer;
  // No pointer arguments are given here, which is why dpd_valid_fg reads 0 at frame 2 and 1 at
  // frame 4.
  writer.Record(2, 1, 0x0800, 0.0f, 0.0f, 1.0f);
  writer.Record(4, 1, 0, 0.5f, 0.0f, 1.0f, true, 0.0f, 0.0f);
  writer.Off(6, 1);
  ASSERT_TRUE(writer.Save(path));
  const host::Settings saved = StartReplay(path);
  KPADInit();
  const OSTime frame = OS_TIMER_CLOCK / 60;
  KPADStatus s[1];
  EXPECT_EQ(KPADRead(1, s, 1), 0);  // frame 0
  OSHostAdvanceClock(2 * frame);
  ASSERT_EQ(KPADRead(1, s, 1), 1);
  EXPECT_EQ(s[0].hold, 0x800u);
  EXPECT_EQ(s[0].dpd_valid_fg, 0);
  OSHostAdvanceClock(2 * frame);
  ASSERT_EQ(KPADRead(1, s, 1), 1);
  // The button held at frame 2 is absent from the record at frame 4, and KPAD reports that
  // difference as a release.
  EXPECT_EQ(s[0].release, 0x800u);
  EXPECT_FLOAT_EQ(s[0].acc.x, 0.5f);
  EXPECT_EQ(s[0].dpd_valid_fg, 1);
  OSHostAdvanceClock(2 * frame);
  // After Off the remote counts as disconnected, so the read returns no sample rather than
  // repeating the last one.
  EXPECT_EQ(KPADRead(1, s, 1), 0);
  EndReplay(saved, path);
}

// A program that steps frames plays a trace by them: the clock does not move it, the frame steps do.
TEST(PadTraceReplay, AProgramThatStepsFramesPlaysTheTraceByThem) {
  OSInit();
  const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_pad_trace_stepped.txt";
  tools::InputTraceWriter writer;
  writer.Record(2, 0, 0x0800, 0.0f, 0.0f, 1.0f);
  writer.Record(3, 0, 0, 2.0f, 0.0f, 1.0f);
  ASSERT_TRUE(writer.Save(path));
  const host::Settings saved = StartReplay(path);
  KPADHostPlayTracesByFrames(true);
  KPADInit();
  KPADStatus s[1];
  // Five seconds would be 300 frames at 60 a second, far past both records, so a replay still tied
  // to the clock would fail the next check.
  OSHostAdvanceClock(OSSecondsToTicks(5));
  EXPECT_EQ(KPADRead(0, s, 1), 0);  // still frame 0
  KPADHostStepFrame();
  // One step reaches frame 1, still before the first record; the second step reaches frame 2 and
  // its button.
  EXPECT_EQ(KPADRead(0, s, 1), 0);
  KPADHostStepFrame();
  ASSERT_EQ(KPADRead(0, s, 1), 1);
  EXPECT_EQ(s[0].hold, 0x800u);
  KPADHostStepFrame();
  ASSERT_EQ(KPADRead(0, s, 1), 1);
  EXPECT_FLOAT_EQ(s[0].acc.x, 2.0f);
  EndReplay(saved, path);
}

// A live source that shows one remote on channel 0 while `connected` is set.
bool g_liveConnected = false;
// Its acceleration of 3.0 differs from the 0.5 in the standby trace, so the value read tells which
// source supplied the sample.
class FakeLive : public padhost::Backend {
 public:
  const char* Name() const override { return "fake"; }
  bool Paced() const override { return true; }
  void Poll(uint64_t, padhost::RemoteState out[padhost::kChannels]) override {
    // Every channel is reset first, because the caller's array may still hold an earlier state.
    for (int i = 0; i < padhost::kChannels; ++i) out[i] = padhost::RemoteState();
    out[0].connected = g_liveConnected;
    out[0].acc[0] = 3.0f;
  }
};
std::unique_ptr<padhost::Backend> MakeFakeLive() { return std::unique_ptr<padhost::Backend>(new FakeLive()); }

// Without TAVELIN_INPUT the disc's standby trace plays while no controller is connected.
TEST(PadTraceReplay, TheDiscsStandbyTracePlaysUntilAControllerConnects) {
  OSInit();
  const std::string disc = ::testing::TempDir() + std::to_string(getpid()) + "_pad_standby";
  std::filesystem::create_directories(disc + "/input");
  tools::InputTraceWriter writer;
  writer.Record(1, 0, 0, 0.5f, 0.0f, 1.0f);
  ASSERT_TRUE(writer.Save(disc + "/input/standby.trace"));
  host::Settings settings = host::GetSettings();
  const host::Settings saved = settings;
  // An empty input setting names no trace, which leaves the disc's input/standby.trace as the one
  // to play.
  settings.input.clear();
  settings.disc = disc;
  host::OverrideSettingsForTesting(settings);
  // The live source is registered before host input is chosen and KPADInit runs, and is withdrawn
  // at the end so that later tests do not meet it.
  padhost::RegisterLiveBackend(&MakeFakeLive);
  g_liveConnected = false;
  pad_testing::UseHostInput();
  KPADHostPlayTracesByFrames(true);
  KPADInit();
  KPADStatus s[1];
  EXPECT_EQ(KPADRead(0, s, 1), 0);
  KPADHostStepFrame();
  ASSERT_EQ(KPADRead(0, s, 1), 1);
  EXPECT_FLOAT_EQ(s[0].acc.x, 0.5f);
  // No frame is stepped here: the controller takes over at the very next read.
  g_liveConnected = true;
  ASSERT_EQ(KPADRead(0, s, 1), 1);
  EXPECT_FLOAT_EQ(s[0].acc.x, 3.0f);
  pad_testing::UseScriptedInput();
  padhost::RegisterLiveBackend(nullptr);
  host::OverrideSettingsForTesting(saved);
  std::filesystem::remove_all(disc);
}

// A list of one-remote traces plays each player's remote on its own channel: remote k takes the k-th
// trace's records, each at its own frame, and a trace alone still plays its channels as recorded.
TEST(PadTraceReplay, AListOfTracesPlaysOneRemotePerPlayer) {
  const std::string dir = ::testing::TempDir() + std::to_string(getpid()) + "_pad_trace_list";
  std::filesystem::create_directories(dir);
  tools::InputTraceWriter first, second, third, other;
  first.Record(0, 0, 0x0800, 0.1f, 0.0f, 1.0f);
  first.Record(5, 0, 0, 0.2f, 0.0f, 1.0f);
  second.Record(3, 0, 0x0400, -0.5f, 0.0f, 1.0f);
  second.Off(8, 0);
  third.Record(5, 0, 0x0001, 0.0f, 0.7f, 1.0f);
  other.Record(0, 2, 0, 0.0f, 0.0f, 1.0f);
  // The fourth trace records channel 2 and stays out of the list; it serves the lone replay and a
  // refusal below.
  const std::pair<tools::InputTraceWriter*, const char*> files[] = {
      {&first, "a"}, {&second, "b"}, {&third, "c"}, {&other, "d"}};
  for (const auto& [w, name] : files) ASSERT_TRUE(w->Save(dir + "/" + name));
  std::string error;
  std::unique_ptr<padhost::Backend> list =
      padhost::CreateTraceBackend(dir + "/a," + dir + "/b," + dir + "/c", &error);
  ASSERT_NE(list, nullptr) << error;
  padhost::RemoteState at[padhost::kChannels];
  // At frame 4 the first trace still shows its frame 0 record, the second its frame 3 record, and
  // the third, which starts at frame 5, is not connected yet.
  list->Poll(4, at);
  EXPECT_TRUE(at[0].connected && at[1].connected);
  EXPECT_FALSE(at[2].connected || at[3].connected);
  EXPECT_EQ(at[0].buttons, 0x800u);
  EXPECT_EQ(at[1].buttons, 0x400u);
  EXPECT_FLOAT_EQ(at[1].acc[0], -0.5f);
  // The poll jumps from 4 to 8, so records at frame 5 must take effect although that frame was
  // never polled. The second trace's Off falls exactly on 8.
  list->Poll(8, at);
  EXPECT_FLOAT_EQ(at[0].acc[0], 0.2f);
  EXPECT_FALSE(at[1].connected);
  EXPECT_TRUE(at[2].connected);
  EXPECT_FLOAT_EQ(at[2].acc[1], 0.7f);
  std::unique_ptr<padhost::Backend> alone = padhost::CreateTraceBackend(dir + "/d", &error);
  ASSERT_NE(alone, nullptr) << error;
  alone->Poll(0, at);
  EXPECT_TRUE(at[2].connected);
  EXPECT_FALSE(at[0].connected);

  // Traces are numbered from 1 in the messages. A trailing comma counts as a second trace with an
  // empty name, and five names exceed the four channels.
  struct Case {
    std::string list;
    std::string error;
  } cases[] = {
      {dir + "/a," + dir + "/d", "trace 2 of the list records a remote but the first"},
      {dir + "/a," + dir + "/missing", "trace 2 (" + dir + "/missing): cannot open"},
      {dir + "/a,", "trace 2 (): cannot open"},
      {dir + "/a," + dir + "/a," + dir + "/a," + dir + "/a," + dir + "/a", "more traces than remotes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(padhost::CreateTraceBackend(c.list, &error), nullptr) << c.list;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.list << " -> " << error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
