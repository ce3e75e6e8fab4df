// The build itself refuses a wrong include: in a scratch copy of the tree, configured as the tree is,
// each probe source compiles with an include it may make and fails with one that breaks a layer rule,
// because the include roots of its target do not show the header, or, for a relative path out of the
// source's folder, because the compile's look at the headers it read refuses it. Only the probes' objects
// are built.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A source file of a target, overwritten in the copy by the probe, and the object that compiles it.
struct Probe {
  const char* source;
  const char* object;
  const char* allowed;  // an include the target may make
};

const Probe kPlatformHost = {"platform/host/settings.cpp",
                             "platform/host/CMakeFiles/platform_host.dir/settings.cpp.o",
                             "platform/host/settings.h"};
const Probe kEngineBase = {"engine/base/BAScrc.cpp", "engine/base/CMakeFiles/engine_base.dir/BAScrc.cpp.o",
                           "platform/os/os.h"};
const Probe kPhysics = {"engine/physics/DYN.cpp", "engine/physics/CMakeFiles/engine_physics.dir/DYN.cpp.o",
                        "engine/objects/OBJstruct.h"};
const Probe kModifiers = {"engine/modifiers/MDF.cpp",
                          "engine/modifiers/CMakeFiles/engine_modifiers.dir/MDF.cpp.o",
                          "engine/audio/AudioData.h"};
const Probe kSoundGraph = {"sound/engine/graph/CTool.cpp",
                           "sound/engine/graph/CMakeFiles/sound_engine_graph.dir/CTool.cpp.o",
                           "sound/engine/internalquor.h"};
const Probe kProgram = {"app/main.cpp", "app/CMakeFiles/tavelin.dir/main.cpp.o", "engine/shell/MainWii.h"};
const Probe kScriptModule = {"demo/scripts/Menu.cpp", "demo/CMakeFiles/demo_scripts.dir/scripts/Menu.cpp.o",
                             "engine/script/AI.h"};
const Probe* const kProbes[] = {&kPlatformHost, &kEngineBase, &kPhysics,     &kModifiers,
                                &kSoundGraph,   &kProgram,    &kScriptModule};

// Runs a command, its output into `output`; true when it succeeds.
bool RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  output->clear();
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output->append(buffer, n);
  return pclose(pipe) == 0;
}

class ScratchTree : public ::testing::Test {
 protected:
  // Copies the tree's sources and CMake (not its tests, benchmarks, fuzz targets or builds) and
  // configures them without tests.
  static void SetUpTestSuite() {
    scratch_ = new fs::path(fs::temp_directory_path() / ("layers_build_" + std::to_string(::getpid())));
    std::error_code ec;
    fs::remove_all(*scratch_, ec);
    fs::create_directories(*scratch_ / "src", ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(TAVELIN_SOURCE_DIR, ec)) {
      const std::string name = entry.path().filename().string();
      if (name[0] == '.' || name == "tests" || name == "bench" || name == "fuzz" ||
          fs::exists(entry.path() / "CMakeCache.txt", ec))  // a build directory
        continue;
      fs::copy(entry.path(), *scratch_ / "src" / name, fs::copy_options::recursive, ec);
      if (ec) {
        configureOutput_ = new std::string("cannot copy " + entry.path().string() + ": " + ec.message());
        return;
      }
    }
    for (const Probe* probe : kProbes) WriteProbe(*probe, "");
    configured_ = RunCommand(std::string("\"") + TAVELIN_CMAKE + "\" -S \"" + (*scratch_ / "src").string() +
                                 "\" -B \"" + (*scratch_ / "build").string() +
                                 "\" -G Ninja -DCMAKE_MAKE_PROGRAM=\"" + TAVELIN_NINJA +
                                 "\" -DCMAKE_CXX_COMPILER=\"" + TAVELIN_CXX + "\" -DCMAKE_C_COMPILER=\"" +
                                 TAVELIN_CC + "\" -DCMAKE_BUILD_TYPE=Debug -DTAVELIN_TESTS=OFF",
                             configureOutput_ = new std::string);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*scratch_, ec);
    delete scratch_;
    delete configureOutput_;
  }
  void SetUp() override { ASSERT_TRUE(configured_) << *configureOutput_; }

  // The probe: the allowed include, then `extra` lines.
  static void WriteProbe(const Probe& probe, const std::string& extra) {
    std::ofstream(*scratch_ / "src" / probe.source) << "#include \"" << probe.allowed << "\"\n" << extra;
  }
  static bool Compile(const Probe& probe, std::string* output) {
    return RunCommand(std::string("\"") + TAVELIN_NINJA + "\" -C \"" + (*scratch_ / "build").string() +
                          "\" " + probe.object,
                      output);
  }

  static fs::path* scratch_;
  static std::string* configureOutput_;
  static bool configured_;
};

fs::path* ScratchTree::scratch_ = nullptr;
std::string* ScratchTree::configureOutput_ = nullptr;
bool ScratchTree::configured_ = false;

TEST_F(ScratchTree, EveryProbeCompilesWithTheIncludesItMayMake) {
  for (const Probe* probe : kProbes) {
    std::string output;
    EXPECT_TRUE(Compile(*probe, &output)) << probe->source << "\n" << output;
  }
}

TEST_F(ScratchTree, EachKindOfWrongIncludeFailsToCompile) {
  struct Case {
    const char* rule;
    const Probe* probe;
    const char* header;
    bool throughMacro;
  };
  // A header looked for on the include roots is not found there; one reached beside the source by a
  // relative path is found, then refused.
  const std::string kNotFound = ": No such file or directory";
  const std::string kRelative = ": included by a relative path";
  const Case cases[] = {
      {"a lower layer includes a higher one", &kPlatformHost, "framework/MEMdyn.h", false},
      {"a module of the engine includes one above it", &kPhysics, "graphics/display/CAM.h", false},
      {"the engine reaches the sound engine past the audio manager", &kModifiers,
       "sound/engine/api/sndclientbuffer.h", false},
      {"a library includes another's test-only header", &kEngineBase, "platform/os/os_testing.h", false},
      {"a library includes another's internal header", &kSoundGraph, "sound/engine/internalquor_private.h",
       false},
      {"an include made through a macro names a header of a higher layer", &kEngineBase,
       "engine/shell/MainWii.h", true},
      {"the program includes a library it does not declare", &kProgram, "graphics/gx/GXIbink.h", false},
      {"the compiled-script module includes the project's writers", &kScriptModule, "tools/bigwriter.h",
       false},
      {"the program includes what a library it declares passes on", &kProgram,
       "engine/script/AI.h", false},
      {"the compiled-script module reaches the motion runtime past the script bridge", &kScriptModule,
       "motion/classify/acc.h", false},
      {"a lower layer includes a higher one by a relative path", &kPlatformHost, "../../framework/MEMdyn.h",
       false},
      {"a library includes another's internal header by a relative path", &kModifiers,
       "../physics/COL_private.h", false},
  };
  for (const Case& c : cases) {
    const std::string include = std::string("\"") + c.header + "\"";
    WriteProbe(*c.probe, c.throughMacro ? "#define TAVELIN_PROBE " + include + "\n#include TAVELIN_PROBE\n"
                                        : "#include " + include + "\n");
    std::string output;
    EXPECT_FALSE(Compile(*c.probe, &output)) << c.rule;
    // It fails for the include, not for anything else.
    const bool relative = std::string(c.header).starts_with("../");
    const std::string header = relative ? std::string(c.header).substr(std::string(c.header).rfind("../") + 3)
                                        : std::string(c.header);
    EXPECT_NE(output.find(header + (relative ? kRelative : kNotFound)), std::string::npos) << c.rule << "\n"
                                                                                           << output;
    WriteProbe(*c.probe, "");
  }
}

}  // namespace
