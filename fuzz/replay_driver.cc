// Replays a libFuzzer target without libFuzzer: every file of the seed corpus, then a bounded number of
// seeded random mutations of those seeds (bit flips, byte sets, truncations, splices). Deterministic, so a
// failure found in CI is found again locally with the same command.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::vector<uint8_t>> LoadCorpus(const char* dir) {
  std::vector<std::vector<uint8_t>> seeds;
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return seeds;
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

void Run(const std::vector<uint8_t>& input) {
  // A copy sized exactly, so that ASan sees any read past the end.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
  std::copy(input.begin(), input.end(), copy);
  LLVMFuzzerTestOneInput(copy, input.size());
  std::free(copy);
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = argc > 1 ? argv[1] : ".";
  const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  std::vector<std::vector<uint8_t>> seeds = LoadCorpus(dir);
  seeds.emplace_back();  // the empty input
  for (const auto& seed : seeds) Run(seed);

  std::mt19937 rng(12345);
  for (long i = 0; i < mutations; ++i) {
    std::vector<uint8_t> input = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 5) {
        case 0:
          if (!input.empty()) input[rng() % input.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 1:
          if (!input.empty()) input[rng() % input.size()] = static_cast<uint8_t>(rng());
          break;
        case 2:
          if (!input.empty()) input.resize(rng() % input.size());
          break;
        case 3: {
          const auto& other = seeds[rng() % seeds.size()];
          if (!other.empty()) {
            size_t at = input.empty() ? 0 : rng() % input.size();
            size_t from = rng() % other.size();
            size_t n = std::min<size_t>(other.size() - from, 1 + rng() % 64);
            input.insert(input.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                         other.begin() + static_cast<long>(from + n));
          }
          break;
        }
        default: {
          static const uint8_t kInteresting[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0x20};
          if (input.size() >= 4) {
            size_t at = rng() % (input.size() - 3);
            uint8_t v = kInteresting[rng() % sizeof(kInteresting)];
            for (int k = 0; k < 4; ++k) input[at + static_cast<size_t>(k)] = v;
          }
          break;
        }
      }
    }
    Run(input);
  }
  std::printf("replayed %zu seeds and %ld mutations\n", seeds.size(), mutations);
  return 0;
}
