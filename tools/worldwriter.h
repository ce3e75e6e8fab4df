// Writers of the world data the engine loads: world lists, world files, object lists, game object files
// of every version, groups and waypoint networks, each in script form (every field; object, group and
// network files open with the in-file header) or binary form (the fields absent from pre-built binary
// data left out, no in-file headers). A Level gathers the files by key and builds the archive file by
// file, or in speed form: one load stream per world file holding the files its load reads, in the order
// the loader asks for them from an empty key map, and the pre-built world-list information.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tools {

class BigWriter;

enum class DataForm { kScript, kBinary };

constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// A 4x4 matrix as the engine stores it: rows I, J, K with their scale words, T, w and the type word.
struct Mat {
  std::array<float, 16> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t type = 0;
  static Mat Translation(float x, float y, float z) {
    Mat r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    r.type = 0x2;
    return r;
  }
};
struct Vec {
  float x = 0, y = 0, z = 0;
};

struct VisualDesc {
  uint32_t geometry = kNoKey;
  uint32_t material = kNoKey;
  uint32_t flags = 0x052A51FF;
  uint8_t drawMode = 0;
  uint8_t lighting = 0;
  uint32_t w = 0;  // low byte: display byte; below version 4 bits 8-13 select the old fields
  std::vector<uint32_t> colours;
  // Below version 15: the second old block's key (kNoKey: no groups) and its groups of weights (six per
  // count unit).
  uint32_t oldBlockKey = kNoKey;
  std::vector<std::vector<float>> weightGroups;
  uint32_t ambient = kNoKey;
  uint32_t second = kNoKey;
  uint32_t texture = kNoKey;
};

struct ObjectDesc {
  uint32_t version = 21;
  uint32_t identity = 0;
  std::string name = "object";
  uint32_t control = 0;
  uint8_t misc = 0, visibility = 0, inView = 0, loadedB = 0, test = 0, process = 0;
  uint32_t staticWindSource = 0xFFFFFFFFu;  // with misc bit 0x10: the key of the object whose wind it feels
  Mat global;
  Mat initial;  // with the initial-matrix flag
  Vec bvMin, bvMax, oMin, oMax;
  VisualDesc visual;
  uint32_t father = kNoKey;
  Mat local;
  // Animation.
  std::array<uint32_t, 4> animKeys = {kNoKey, kNoKey, kNoKey, kNoKey};
  std::vector<std::pair<bool, VisualDesc>> storedVisuals;
  uint32_t actionKit = kNoKey;
  uint32_t animGraph = kNoKey;
  // Gizmos: matrices, or links (object key, gizmo index) with the gizmo-link flag.
  std::vector<Mat> gizmos;
  std::vector<std::pair<uint32_t, int32_t>> gizmoLinks;
  // Extended part.
  uint32_t group = 0;
  float valueA = 0;
  uint32_t linkedWord = 0;  // bit 0: linked objects follow (version 12 on), bit 1 their flag
  uint16_t flagsA = 0;
  uint8_t priority = 127, loadedC = 0;
  uint16_t extraFlags = 0;
  uint32_t systemFlags = 0;
  uint32_t script = kNoKey;
  std::vector<uint32_t> personalities;
  uint32_t system = kNoKey;
  uint32_t events = kNoKey;
  uint32_t waypointLinks = kNoKey;
  uint32_t light = kNoKey;
  std::array<uint32_t, 4> linked = {kNoKey, kNoKey, kNoKey, kNoKey};
  std::array<uint32_t, 22> valueRecord{};  // three words, two floats, two vectors, eleven words (as bits)
  // The modifier chain with its end word (tools/mdfwriter.h), which the object loader consumes; empty:
  // none.
  std::string modifiers;
  std::vector<uint32_t> modifierRefs;  // object keys the chain's payloads name, in order
  uint32_t order = 0;
  uint32_t colInstance = kNoKey;
  uint32_t colMap = kNoKey;
};

struct WorldDesc {
  uint32_t version = 7;
  uint32_t fileWord = 0;
  uint32_t objectCount = 0;
  std::string name = "world";
  uint32_t sectors = kNoKey;
  Mat matrix;
  float focal = 1.0f;
  uint32_t background = 0;
  uint32_t hasBackground = 0;
  uint32_t byteValue = 0;
  uint32_t gridA = kNoKey, gridB = kNoKey;
  uint32_t objectList = kNoKey;
  uint32_t waypoints = kNoKey;
  uint32_t text = kNoKey;
};

struct LinkDesc {
  uint16_t capacities = 0;
  uint32_t target = kNoKey;
  uint8_t value = 0;
};
struct LinkListDesc {
  uint32_t network = kNoKey;
  std::vector<LinkDesc> links;
};

// A key the file names and whether the loader reads its file through a reference (and enters it in the
// key map).
struct FileRef {
  uint32_t key;
  bool read = true;
  bool shared = true;  // false: not entered in the key map, so read each time it is asked for
};

std::string ObjectFile(const ObjectDesc& o, DataForm form);
std::vector<FileRef> ObjectRefs(const ObjectDesc& o);
std::string WorldFile(const WorldDesc& w, DataForm form);
std::vector<FileRef> WorldRefs(const WorldDesc& w);
// Entries of (key, kind): kind ".wow" for a world file, ".wol" for a nested list.
std::string WorldListFile(const std::vector<std::pair<uint32_t, std::string>>& entries);
std::string ObjectListFile(const std::vector<uint32_t>& objects, DataForm form);
std::string GroupFile(uint32_t objectList, uint32_t word, DataForm form);
std::string AllNetworksFile(const std::vector<uint32_t>& networks, DataForm form);
std::string NetworkFile(uint32_t root, int32_t flags, DataForm form, uint32_t valueA = kNoKey,
                        uint32_t valueB = kNoKey);
std::string LinkListsFile(const std::vector<LinkListDesc>& lists, DataForm form);

// The files of a level by key.
class Level {
 public:
  void AddObject(uint32_t key, const ObjectDesc& o);
  void AddWorld(uint32_t key, const WorldDesc& w);
  void AddObjectList(uint32_t key, const std::vector<uint32_t>& objects);
  void AddGroup(uint32_t key, uint32_t objectList, uint32_t word);
  void AddAllNetworks(uint32_t key, const std::vector<uint32_t>& networks);
  void AddNetwork(uint32_t key, uint32_t root, int32_t flags);
  void AddLinkLists(uint32_t key, const std::vector<LinkListDesc>& lists);
  void AddWorldList(uint32_t key, const std::vector<std::pair<uint32_t, std::string>>& entries);
  // Any other file, the same in both forms, that names nothing.
  void AddRaw(uint32_t key, const std::string& bytes);
  // Any other file in its two forms, naming the files its load reads in the order it asks for them.
  void AddFile(uint32_t key, const std::string& script, const std::string& binary, std::vector<FileRef> refs);
  // A load stream made elsewhere (the script data, say), entered as it is in both forms.
  void AddLoadStream(uint32_t key, const std::string& stream) { streams_[key] = stream; }
  // The world files a list expands to, in order, each world once (lists already met are skipped).
  std::vector<uint32_t> WorldsOf(uint32_t list) const;
  // The load stream of one root key: its file, then every file its load reads, first asked first.
  std::string LoadStream(uint32_t root) const;
  // The archive: every file as it is (script form), or (binary form) every world file's load stream
  // and the world-list information of every list, with the lists and other files as they are.
  // The same files added to another archive being written.
  void AddTo(BigWriter* writer, DataForm form) const;
  std::string Build(DataForm form, uint32_t universeKey = 0, uint32_t archiveId = 0,
                    uint32_t version = 42) const;
  // The keys that were given two different files (the later one replaced the earlier): a level that
  // has any is not whole.
  const std::set<uint32_t>& Clashes() const { return clashes_; }

 private:
  struct File {
    std::string script;
    std::string binary;
    std::vector<FileRef> refs;
    std::vector<FileRef> afterLoad = {};  // read when the world attaches the object, after the load
    bool world = false;
    bool list = false;
  };
  // Enters a file under its key, noting a clash where the key already has another.
  void Put(uint32_t key, File f);

  std::map<uint32_t, File> files_;
  std::set<uint32_t> clashes_;
  std::map<uint32_t, std::vector<std::pair<uint32_t, std::string>>> lists_;
  std::map<uint32_t, std::string> streams_;
};

}  // namespace tools
