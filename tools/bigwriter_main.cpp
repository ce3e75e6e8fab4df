// bigwriter: makes an archive from files on the host.
//   bigwriter OUT.bf [options] [KEY=PATH ...]
//     --version N             format version (42; above 42 writes the extended header)
//     --universe KEY          the universe key of the header
//     --id N                  the archive id (extended header)
//     --tables N              entries per file allocation table before a new one is chained
//     --tag TEXT              a version-tag file under 0xFC000003 with TEXT
//     --branch KEY=K0,K1,...  a branch file choosing K<platform> (0: none)
//     --stream-mode MODE      stored, lzo (default) or double: blocks of the load streams that follow
//     --stream ROOT=K1:PATH1,K2:PATH2,...
//                             a load stream under ROOT holding the files in that order; the stream-size
//                             file lists every stream
//     KEY=PATH                the file's bytes under the key
// Keys are hexadecimal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/bigwriter.h"

namespace {

uint32_t Hex(const std::string& s) { return static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16)); }

bool ReadHostFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "bigwriter: cannot read %s\n", path.c_str());
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t next = s.find(sep, at);
    parts.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return parts;
    at = next + 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bf [options] [KEY=PATH ...]\n", argv[0]);
    return 2;
  }
  uint32_t version = 42;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0)
      version = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
  tools::BigWriter writer(version);
  tools::BlockMode mode = tools::BlockMode::kLzo;
  std::vector<std::pair<uint32_t, uint32_t>> streamSizes;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--version" && hasValue) {
      ++i;
    } else if (arg == "--universe" && hasValue) {
      writer.SetUniverseKey(Hex(argv[++i]));
    } else if (arg == "--id" && hasValue) {
      writer.SetArchiveId(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10)));
    } else if (arg == "--tables" && hasValue) {
      writer.SetEntriesPerTable(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10)));
    } else if (arg == "--tag" && hasValue) {
      writer.AddFile(0xFC000003u, tools::VersionTagFile(argv[++i]));
    } else if (arg == "--stream-mode" && hasValue) {
      std::string m = argv[++i];
      mode = m == "stored" ? tools::BlockMode::kStored
                           : (m == "double" ? tools::BlockMode::kDoubleLzo : tools::BlockMode::kLzo);
    } else if ((arg == "--branch" || arg == "--stream") && hasValue) {
      std::string entry = argv[++i];
      size_t eq = entry.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bigwriter: expected KEY=... after %s\n", arg.c_str());
        return 2;
      }
      uint32_t key = Hex(entry.substr(0, eq));
      std::vector<std::string> items = Split(entry.substr(eq + 1), ',');
      if (arg == "--branch") {
        std::vector<uint32_t> keys;
        for (const std::string& k : items) keys.push_back(Hex(k));
        writer.AddBranch(key, keys);
      } else {
        tools::LoadStreamWriter stream;
        stream.SetMode(mode);
        for (const std::string& item : items) {
          size_t colon = item.find(':');
          std::string data;
          if (colon == std::string::npos || !ReadHostFile(item.substr(colon + 1), &data)) return 1;
          stream.AddFile(Hex(item.substr(0, colon)), data);
        }
        std::string built = stream.Build();
        writer.AddLoadStream(key, built);
        streamSizes.emplace_back(key, static_cast<uint32_t>(built.size()));
      }
    } else {
      size_t eq = arg.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bigwriter: expected KEY=PATH, got %s\n", arg.c_str());
        return 2;
      }
      std::string data;
      if (!ReadHostFile(arg.substr(eq + 1), &data)) return 1;
      writer.AddFile(Hex(arg.substr(0, eq)), data);
    }
  }
  if (!streamSizes.empty()) writer.AddFile(0xFC000002u, tools::StreamSizesFile(streamSizes));
  if (!tools::WriteWholeFile(argv[1], writer.Build())) {
    std::fprintf(stderr, "bigwriter: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
