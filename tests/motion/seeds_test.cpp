// Writes the fuzz seed buffers when TAVELIN_MOTION_SEEDS names a directory (run by hand after a format
// change); otherwise checks that each seed reads back.
#include <cstdlib>
#include <fstream>
#include <string>

// g++ 12 reports a false overlap (-Wrestrict) inside std::string assignment once inlined here.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistMap.h"
#include "motion/persistables.h"
#include "motion/serializer.h"
#include "tests/motion/motionTestSupport.h"
#include "tests/motion/testTypes.h"

namespace {

using namespace VeVeza;

// Inherits the leak check, so each object built for a seed and each object read back has to be
// deleted in the test.
class SeedsTest : public motiontest::MotionTest {};

TEST_F(SeedsTest, SeedBuffersRoundTrip) {
  usingBasePersistables();
  motiontest::registerTestTypes();
  // Adds the types that the seeds use as roots, so that unserialize can create them from the
  // written data.
  usePersistable<propertyMap>();
  usePersistable<matrixDynamic<float>>();
  usePersistable<consolePersistList<lm::lmAnimGraphNode>>();

  auto* tree = heapNew<lm::lmAnimTree>();
  // The second row and the first list of the first row stay empty, so the seed holds empty and
  // filled entries side by side.
  tree->tree.resize(2);
  tree->tree[0].resize(2);
  tree->tree[0][1].push_back(persistPair<int, float>(4, 0.5f));
  tree->timeLine.assign({0.25f, 0.5f});
  tree->classNames.assign({"a", "bc"});
  tree->confThresholds.resize(1);
  tree->confThresholds[0].assign({1.0f});
  auto* bag = heapNew<propertyMap>();
  bag->intProperties.map["n"] = 1;
  bag->stringProperties.map["k"] = "v";
  auto* matrix = heapNew<matrixDynamic<float>>();
  matrix->setRowColCount(2, 3);
  matrix->set(2.0f);
  auto* nodes = heapNew<consolePersistList<lm::lmAnimGraphNode>>();
  nodes->resize(2);
  (*nodes)[1].contained.assign({1, 2});
  (*nodes)[1].parents.assign({0});

  const char* dir = std::getenv("TAVELIN_MOTION_SEEDS");
  // One seed: its file name without the extension, the object to write, which the loop deletes,
  // and the choice of serializer.
  struct Seed {
    const char* name;
    persistent* root;
    bool header;
  };
  const Seed seeds[] = {
      {"tree", tree, true}, {"bag", bag, false}, {"matrix", matrix, false}, {"nodes", nodes, true}};
  for (const Seed& seed : seeds) {
    // Both serializers are new for each seed, so nothing carries over from the one before. The
    // reference then selects testSerial for seeds marked with header and the plain one for the
    // rest.
    motiontest::testSerial core;
    bufferWithChecksumSerializer plain;
    bufferWithChecksumSerializer& serial = seed.header ? core : plain;
    const int32_t n = serial.serialize(seed.root);
    ASSERT_GT(n, 0) << seed.name;
    // Copied out first, so that the read and the file both use bytes that no longer depend on the
    // serializer's own buffer.
    const std::string written(serial.getBuffer(), static_cast<size_t>(n));
    persistent* back = serial.unserialize(written.data(), n, 0);
    ASSERT_NE(back, nullptr) << seed.name;
    EXPECT_STREQ(back->getTypeName(), seed.root->getTypeName());
    heapDelete(back);
    // The round trip is checked whether or not a directory is given; a file is written only for a
    // seed that could be read back. With the directory "out", the bag goes to "out/bag.bin". The
    // directory must already exist, since ofstream does not create it.
    if (dir != nullptr) {
      std::string path = dir;
      path.append("/").append(seed.name).append(".bin");
      // Binary mode keeps the platform from translating line-end bytes within the data.
      std::ofstream out(path, std::ios::binary);
      out.write(written.data(), n);
    }
    heapDelete(seed.root);
  }
}

}  // namespace
