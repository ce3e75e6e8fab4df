// classifiermaker: writes an "lmClassifier" file made from synthetic moves or from an input trace.
//   classifiermaker OUT [--trace FILE] [--per-class N] [--seed N] [--value] [--pair] [--segmenter]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "motion/classify/lm.h"
#include "motion/consoleMsg.h"
#include "tools/classifier/classifierMaker.h"

namespace {

// malloc(0) may return null, so asking for at least one byte leaves null to mean failure alone.
void* hostAllocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* p) { std::free(p); }
// Stands in for the runtime's print function and drops its messages.
int quiet(const char*, ...) { return 0; }

}  // namespace

// Exits with 2 for a bad command line and 1 when reading, building or writing fails.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s OUT [--trace FILE] [--per-class N] [--seed N] [--value] [--pair] [--segmenter]\n",
                 argv[0]);
    return 2;
  }
  classmaker::options opts;
  std::string trace;
  uint32_t perClass = 4;
  uint32_t seed = 7;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last fails this test and ends up reported as unknown.
    if (arg == "--trace" && i + 1 < argc) {
      trace = argv[++i];
    } else if (arg == "--per-class" && i + 1 < argc) {
      perClass = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--value") {
      opts.fancy = false;
    } else if (arg == "--pair") {
      opts.asPair = true;
    } else if (arg == "--segmenter") {
      opts.withSegmenter = true;
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  std::vector<classmaker::example> examples;
  // A trace replaces the synthetic moves, so the seed and the count per class then have no effect.
  if (!trace.empty()) {
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so this catches a
    // file that didn't open.
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "cannot read %s\n", trace.c_str());
      return 1;
    }
    if (!classmaker::readTrace(text, examples)) {
      std::fprintf(stderr, "malformed trace %s\n", trace.c_str());
      return 1;
    }
  } else {
    examples = classmaker::syntheticExamples(seed, perClass);
  }
  VeVeza::ikPrintF = &quiet;
  // Must come before the classifier is built, because makeGaussian returns null without an open
  // runtime.
  lmOpenMemoryCallback(&hostAllocate, &hostFree);
  const std::vector<uint8_t> buffer = classmaker::makeClassifierBuffer(examples, opts);
  // The buffer is a vector with its own copy of the bytes, so it outlives the runtime.
  lmClose();
  if (buffer.empty()) {
    std::fprintf(stderr, "no classifier made\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
  return out.good() ? 0 : 1;
}
