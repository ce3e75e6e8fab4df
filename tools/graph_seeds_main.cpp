// graph_seeds DIR: writes the seed corpora of the animation-graph fuzz targets under DIR/<target>/: banks
// of every version (text and binary data), single records in their framing (version byte, binary-data
// byte, record) and fight-matrix files of each version.
#include <cstdio>
#include <string>

#include "tools/graphwriter.h"

namespace {

using namespace tools;

// The target's folder must already exist, since fopen creates none. The result of fclose counts
// too: buffered bytes may reach the disk only then, so a full disk can show up there first.
bool Write(const std::string& dir, const std::string& target, const std::string& name,
           const std::string& bytes) {
  const std::string path = dir + "/" + target + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

GraphGroup Group() { return GraphGroup{3, 4, 0.5f, {{1, 1.0f}, {2, 2.0f}}}; }

GraphTriggerBind Bind() {
  GraphTriggerBind b;
  b.first = 1;
  b.second = 2;
  for (uint32_t i = 0; i < 8; ++i) b.triggers[i] = i;
  b.analogs = {{1, 2, 0.5f}, {1, 3, 0.25f}};
  return b;
}

// One entry in each nested list and `related` set, so that every optional part of the record is
// written.
GraphClip Clip() {
  GraphClip c;
  c.name = "clip";
  c.tag = "tag";
  c.receives = {{1, 2}};
  c.binds = {Bind()};
  c.groups = {Group()};
  c.related = true;
  c.relatedName = "rel";
  return c;
}

GraphPose Pose() {
  GraphPose p;
  p.name = "pose";
  p.tagId = 7;
  p.hasGroup = true;
  p.group = Group();
  return p;
}

// The counted string constructor keeps the zero byte of a text record, which a plain C string
// would lose. Version 8 in binary form starts with the bytes 8 and 1.
std::string Framed(int32_t version, bool binary, const std::string& record) {
  return std::string(1, static_cast<char>(version)) + std::string(1, binary ? '\1' : '\0') + record;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: graph_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Joined with &= and not &&, so one failed file does not keep the rest from being written; it
  // only turns the exit code to 1.
  bool ok = true;
  for (int32_t v = 0; v <= 8; ++v) {
    for (bool binary : {false, true}) {
      const std::string n = "v" + std::to_string(v) + (binary ? "_binary" : "_text");
      GraphBank b;
      b.version = v;
      b.binary = binary;
      b.enums = {{1}, {2}, {3}};
      b.clipTypes = {1};
      b.clipRelations = {2};
      b.registers = {{4}};
      b.triggerPool = 2;
      b.relatedPool = 1;
      b.groupPool = 3;
      b.propertyPool = 4;
      b.clips = {Clip(), Clip()};
      b.poses = {Pose()};
      b.firstIndex = {1, 2};
      b.secondIndex = {3};
      b.recognized = {{0, 1}, {1, 2}};
      // A bank begins with its own version word, so it gets only the binary-data byte in front;
      // the lone records below do not carry their version and need the full frame.
      ok &= Write(dir, "anim_graph_bank", n, std::string(1, binary ? '\1' : '\0') + EncodeGraphBank(b));
      ok &= Write(dir, "anim_graph_clip", n, Framed(v, binary, EncodeGraphClip(Clip(), v, binary)));
      ok &= Write(dir, "anim_graph_pose", n, Framed(v, binary, EncodeGraphPose(Pose(), v, binary)));
    }
    // The bind's encoder has no binary form, so one seed per version is enough.
    ok &= Write(dir, "anim_graph_trigger_bind", "v" + std::to_string(v),
                Framed(v, false, EncodeGraphTriggerBind(Bind(), v)));
  }
  ok &= Write(dir, "anim_graph_group", "group", Framed(8, false, EncodeGraphGroup(Group())));
  // Three layouts: 0 lacks the entry's float, 2 has it, and 3 adds a header word and two words per
  // entry.
  for (uint32_t v : {0u, 2u, 3u}) {
    FightMatrixFile f;
    f.version = v;
    f.extras = {1, 2, 3, 4};
    f.matrices.resize(2);
    f.matrices[0].name = "matrix";
    ok &= Write(dir, "anim_fight_matrix", "v" + std::to_string(v), EncodeFightMatrix(f));
  }
  return ok ? 0 : 1;
}
