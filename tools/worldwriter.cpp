/*
 * Turns descriptions of objects, worlds, lists, groups and networks into file bytes and packs sets
 * of them into an archive. The file functions write fields in an order fixed by version and
 * identity bits, and the reference functions repeat those tests to list the keys a file asks for.
 * A Level keeps both forms and the references under each key; LoadStream follows the references
 * from a root, and AddTo chooses between plain files and load streams. Files must be added before
 * AddTo or Build, which pack what the maps hold at that moment.
 */
#include "tools/worldwriter.h"

#include <cstring>
#include <deque>
#include <functional>
#include <set>

#include "platform/host/bytes.h"
#include "tools/bigwriter.h"

namespace tools {

namespace {

// Identity flags the writers read.
constexpr uint32_t kBase = 0x1000, kExtended = 0x2000, kVisual = 0x4000, kAnim = 0x2, kHierarchy = 0x400000;
constexpr uint32_t kGizmos = 0x200000, kGizmoLinks = 0x1000000, kInitial = 0x10000, kOBox = 0x80000;
constexpr uint32_t kScript = 0x20, kEvents = 0x2000000, kRolloff = 0x20000000, kWayLinks = 0x40000,
                   kLight = 0x10;
// `kColInst` covers two bits, and either one brings in the collision instance. `kGroup` does not
// affect the object's bytes, only whether its group is listed as a reference.
constexpr uint32_t kValue = 0x40, kColInst = 0x600, kColMap = 0x100, kGroup = 0x800000;

// Both zero and `kNoKey` stand for no file. Some tests below compare with `kNoKey` alone, so a
// zero key can get into a reference list; LoadStream drops it there.
bool Valid(uint32_t k) { return k != 0 && k != kNoKey; }

// Holds the form once, so a single sequence of calls describes both layouts. A field passed
// without the script mark lands in both.
class Out {
 public:
  explicit Out(DataForm form) : bin_(form == DataForm::kBinary) {}
  // Fields absent from binary data are passed with `script` true.
  void U32(uint32_t v, bool script = false) {
    if (!(script && bin_)) b_.U32LE(v);
  }
  void U16(uint16_t v, bool script = false) {
    if (!(script && bin_)) b_.U16LE(v);
  }
  void U8(uint8_t v) { b_.U8(v); }
  void F32(float v, bool script = false) {
    if (!(script && bin_)) b_.F32LE(v);
  }
  void V(const Vec& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  // The floats and the type word are left out together, so a script matrix leaves no trace in
  // binary data.
  void M(const Mat& m, bool script = false) {
    if (script && bin_) return;
    for (float f : m.m) b_.F32LE(f);
    b_.U32LE(m.type);
  }
  void Raw(std::string_view s, bool script = false) {
    if (!(script && bin_)) b_.Str(s);
  }
  void Zeros(uint32_t n, bool script = false) {
    for (uint32_t i = 0; i < n; ++i)
      if (!(script && bin_)) b_.U8(0);
  }
  std::string Take() { return b_.data(); }
  bool bin() const { return bin_; }

 private:
  bool bin_;
  host::ByteBuffer b_;
};

// `V` is the version of the object around the record; the record itself stores no version, so both
// must be written with the same one.
void Visual(Out& o, const VisualDesc& v, uint32_t V) {
  o.U32(v.geometry);
  o.U32(v.material);
  o.U32(v.flags);
  if (V >= 3) o.U8(v.drawMode);
  if (V >= 5) o.U8(v.lighting);
  o.U32(v.w);
  bool b1 = true, b2 = true, amb = true, sec = true;
  // Before version 4, set bits in `w` say that a part is absent: at version 3, `w` = 0x400 leaves
  // out the ambient key. From version 4 on these bits no longer remove anything.
  if (V < 4) {
    b1 = (v.w & 0x100) == 0;
    b2 = (v.w & 0x200) == 0;
    amb = (v.w & 0x400) == 0;
    sec = (v.w & 0x2000) == 0;
  }
  o.U32(static_cast<uint32_t>(v.colours.size()));
  for (uint32_t c : v.colours) o.U32(c);
  if (V < 15) {
    // These three words are script fields, so in binary data this bit changes nothing.
    if (b1) {
      o.U32(0, true);
      o.U32(0, true);
      o.F32(0, true);
    }
    if (b2) {
      o.U32(0);
      o.U32(v.oldBlockKey);
      // With `kNoKey` the block ends at the key, without even a group count. A zero key still
      // writes the groups.
      if (v.oldBlockKey != kNoKey) {
        o.U32(static_cast<uint32_t>(v.weightGroups.size()));
        for (const auto& g : v.weightGroups) {
          // Groups go out in whole sets of six floats and a remainder is dropped: 13 floats give a
          // count of 2 and 12 floats.
          o.U32(static_cast<uint32_t>(g.size() / 6));
          for (size_t i = 0; i < (g.size() / 6) * 6; ++i) o.F32(g[i]);
        }
      }
    }
  }
  if (amb) o.U32(v.ambient);
  if (sec) o.U32(v.second);
  if (V >= 4 && V <= 6) o.U16(0);
  if (V >= 7) {
    // 16 bytes in script form, 28 from version 13 on, and none in binary form.
    for (int i = 0; i < 4; ++i) o.U32(0, true);
    if (V >= 13)
      for (int i = 0; i < 3; ++i) o.U32(0, true);
  }
  if (V >= 15) o.U32(v.texture);
}

void VisualRefs(std::vector<FileRef>* refs, const VisualDesc& v, uint32_t V) {
  // The graphic object and the material, in the order the object loader asks for them.
  if (v.geometry != kNoKey) refs->push_back({v.geometry});
  if (v.material != kNoKey) refs->push_back({v.material});
  // The same conditions as in the record writer. They must change together, or the stream would
  // hold files the record does not name, or lack ones it does.
  const bool amb = V >= 4 || (v.w & 0x400) == 0;
  const bool sec = V >= 4 || (v.w & 0x2000) == 0;
  if (amb && v.ambient != kNoKey) refs->push_back({v.ambient});
  if (sec && v.second != kNoKey) refs->push_back({v.second});
}

// The length goes first and no terminator follows, so an empty name is a single zero word.
void Name(Out& o, const std::string& name) {
  o.U32(static_cast<uint32_t>(name.size()));
  o.Raw(name);
}

}  // namespace

// Version and identity bits decide which parts exist, and nothing in the file marks where a part
// begins. A field moved or put under another condition therefore shifts everything after it.
// ObjectRefs must then be kept in step.
std::string ObjectFile(const ObjectDesc& d, DataForm form) {
  Out o(form);
  const uint32_t V = d.version, id = d.identity;
  o.Raw(".gao");
  o.U32(V);
  o.U32(0);
  o.U32(id);
  // Older versions store the name near the end of the file instead.
  if (V >= 2) Name(o, d.name);
  o.U32(d.control);
  o.U8(d.misc);
  o.U8(d.visibility);
  o.U16(0, true);
  o.U8(d.inView);
  o.U8(d.loadedB);
  o.U8(d.test);
  o.U8(d.process);
  o.M(d.global);
  if ((id & kInitial) != 0) o.M(d.initial);
  if (V >= 16) o.M(Mat{}, true);
  o.U32(0, true);
  o.V(d.bvMin);
  o.V(d.bvMax);
  if ((id & kOBox) != 0) {
    o.V(d.oMin);
    o.V(d.oMax);
  }
  if ((id & kBase) != 0) {
    if ((id & kVisual) != 0) Visual(o, d.visual, V);
    if ((id & kHierarchy) != 0) {
      o.U32(d.father);
      o.M(d.local);
    }
    // The animation part is written only for an object without a visual part; with both bits set
    // the visual wins.
    if ((id & kAnim) != 0 && (id & kVisual) == 0) {
      o.U32(d.animKeys[0]);
      o.U32(d.animKeys[1]);
      o.U32(d.animKeys[2]);
      if (V >= 14) o.U32(d.animKeys[3]);
      if (V >= 2) {
        o.U32(static_cast<uint32_t>(d.storedVisuals.size()));
        for (const auto& [present, visual] : d.storedVisuals) {
          // An absent visual is its zero flag alone, yet it still counts in the number above.
          o.U32(present ? 1 : 0);
          if (present) Visual(o, visual, V);
        }
      }
      o.U32(d.actionKit);
      // From version 14 on one word follows the kit in either case: the graph's key with a valid
      // kit, zero without one. Earlier versions write nothing here.
      if (Valid(d.actionKit)) {
        if (V >= 14) o.U32(d.animGraph);
      } else if (V >= 14) {
        o.U32(0);
      }
    }
    if ((id & (kGizmos | kGizmoLinks)) != 0) {
      // Links win when both bits are set, and the gizmo matrices are then not written.
      if ((id & kGizmoLinks) != 0) {
        o.U32(static_cast<uint32_t>(d.gizmoLinks.size()));
        for (const auto& [key, index] : d.gizmoLinks) {
          o.U32(key);
          o.U32(static_cast<uint32_t>(index));
        }
      } else {
        o.U32(static_cast<uint32_t>(d.gizmos.size()));
        for (const Mat& m : d.gizmos) {
          o.M(m);
          o.Zeros(64, true);
        }
      }
    }
  }
  if ((id & kExtended) != 0) {
    o.U32(d.group);
    // This word announces the modifier bytes that follow much further down, so both depend on the
    // same emptiness test.
    o.U32(d.modifiers.empty() ? 0u : 1u);
    o.F32(d.valueA);
    o.F32(0);
    o.U32(d.linkedWord);
    for (int i = 0; i < 4; ++i) o.U32(0, true);
    o.U16(d.flagsA);
    o.U16(0, true);
    o.U8(d.priority);
    o.U8(d.loadedC);
    o.U16(d.extraFlags);
    if (V >= 14) o.U32(d.systemFlags);
    // Before version 14 the system flags are not stored, so they count as zero here and the parts
    // they announce stay out, whatever the description holds.
    const uint32_t sys = V >= 14 ? d.systemFlags : 0;
    if ((id & kScript) != 0) o.U32(d.script);
    if ((sys & 1) != 0) {
      o.U32(static_cast<uint32_t>(d.personalities.size()));
      for (uint32_t k : d.personalities) o.U32(k);
    }
    if (V >= 14 && (sys & 2) != 0) o.U32(d.system);
    if ((id & kEvents) != 0) o.U32(d.events);
    if ((id & kWayLinks) != 0) o.U32(d.waypointLinks);
    if ((id & kLight) != 0) o.U32(d.light);
    // No count is written with these keys; the low bit of `linkedWord` is all that announces them.
    if (V >= 12 && (d.linkedWord & 1) != 0)
      for (uint32_t k : d.linked) o.U32(k);
    if ((id & kValue) != 0) {
      o.U32(0);
      for (uint32_t w : d.valueRecord) o.U32(w);
    }
    // Sound rolloffs hold no bytes yet.
    if (!d.modifiers.empty()) o.Raw(d.modifiers);
    // This part hangs on a bit of `misc`, not of the identity, and is still reached only with the
    // extended bit set.
    if ((d.misc & 0x10) != 0) {
      // The static current wind: a word not used, then the source object's key.
      o.U32(0);
      o.U32(d.staticWindSource);
    }
    o.U32(d.order);
  }
  if ((id & kColInst) != 0) o.U32(d.colInstance);
  if ((id & kColMap) != 0) o.U32(d.colMap);
  if (V < 2) Name(o, d.name);
  // 20 zero bytes in script form, 36 from version 1 on, and none in binary form.
  for (int i = 0; i < 5; ++i) o.U32(0, true);
  if (V >= 1)
    for (int i = 0; i < 4; ++i) o.U32(0, true);
  (void)kRolloff;
  // Only the script form opens with the in-file header; in a load stream the bare body is used.
  std::string body = o.Take();
  return form == DataForm::kScript ? InFileHeader(1) + body : body;
}

// Lists the files in the order they are to be read, which is not always the order of the keys in
// the object. The order of the pushes becomes the order of the stream, so it matters as much as
// the conditions.
std::vector<FileRef> ObjectRefs(const ObjectDesc& d) {
  std::vector<FileRef> r;
  const uint32_t id = d.identity, V = d.version;
  if ((id & kBase) != 0) {
    if ((id & kVisual) != 0) VisualRefs(&r, d.visual, V);
    if ((id & kHierarchy) != 0 && d.father != kNoKey) {
      // The father is listed twice. When the stream is built, a shared reference already loaded is
      // passed over, so the second entry adds bytes only if it is not shared.
      r.push_back({d.father});
      r.push_back({d.father});
    }
    if ((id & kAnim) != 0 && (id & kVisual) == 0) {
      if (V >= 2)
        for (const auto& [present, visual] : d.storedVisuals)
          if (present) VisualRefs(&r, visual, V);
      // The action kit, and with it the animation graph, when they name files.
      if (d.actionKit != 0 && d.actionKit != kNoKey) {
        r.push_back({d.actionKit});
        if (V >= 14 && d.animGraph != 0 && d.animGraph != kNoKey) r.push_back({d.animGraph});
      }
    }
    if ((id & kGizmoLinks) != 0)
      for (const auto& [key, index] : d.gizmoLinks)
        if (key != kNoKey) r.push_back({key});
  }
  if ((id & kExtended) != 0) {
    // The object stores its group key whenever it has the extended part, but without the group bit
    // the key is not followed.
    if ((id & kGroup) != 0 && d.group != 0) r.push_back({d.group});
    if ((id & kScript) != 0 && d.script != kNoKey) r.push_back({d.script});
    // The first three personalities, then the decision file (the loader asks for them in this order).
    const uint32_t sys = V >= 14 ? d.systemFlags : 0;
    // The object file still stores every personality: with five of them, five keys are written and
    // three are listed here.
    for (size_t i = 0; (sys & 1) != 0 && i < d.personalities.size() && i < 3; ++i)
      r.push_back({d.personalities[i]});
    if ((sys & 2) != 0 && d.system != kNoKey) r.push_back({d.system});
    if ((id & kEvents) != 0 && d.events != 0 && d.events != kNoKey) r.push_back({d.events});
    // Pushed without a key test; LoadStream skips zero and `kNoKey`.
    if ((id & kWayLinks) != 0) r.push_back({d.waypointLinks});
    if ((id & kLight) != 0) r.push_back({d.light});
    if (V >= 12 && (d.linkedWord & 1) != 0)
      for (uint32_t k : d.linked) r.push_back({k});
    // The modifier bytes are copied unread, so the caller has to name the keys inside them in
    // `modifierRefs`. Without modifier bytes that list is ignored.
    if (!d.modifiers.empty())
      for (uint32_t k : d.modifierRefs) r.push_back({k});
  }
  // The collision instance, then the collision map (the loader asks for a map only with a valid key).
  if ((id & kColInst) != 0) r.push_back({d.colInstance});
  if ((id & kColMap) != 0 && d.colMap != 0 && d.colMap != kNoKey) r.push_back({d.colMap});
  return r;
}

// Unlike an object file, a world file gets no in-file header in either form.
std::string WorldFile(const WorldDesc& w, DataForm form) {
  Out o(form);
  o.Raw(".wow");
  o.U32(w.version);
  if (w.version >= 6) o.U32(w.fileWord);
  o.U32(w.objectCount);
  o.U32(0, true);
  // At most 59 characters are kept and the field is filled to 60, so at least one zero ends the
  // name. A 70-character name loses its last 11.
  std::string name = w.name.substr(0, 59);
  name.resize(60, '\0');
  o.Raw(name);
  o.U32(w.sectors);
  o.M(w.matrix);
  o.F32(w.focal);
  o.U32(w.background);
  if (w.version >= 7) o.U32(w.hasBackground);
  if (w.version > 3) o.U32(0, true);
  o.U32(0, true);
  o.U32(w.byteValue);
  o.Zeros(36, true);
  o.Zeros(4, true);
  o.U32(0, true);
  // Both grid keys are stored, even though at most one of them is followed.
  o.U32(w.gridA);
  o.U32(w.gridB);
  o.U32(w.objectList);
  o.U32(w.waypoints);
  o.U32(w.text);
  return o.Take();
}

// Gives up to three references. The background and text keys are stored in the file but not listed
// here.
std::vector<FileRef> WorldRefs(const WorldDesc& w) {
  std::vector<FileRef> r;
  r.reserve(3);  // also keeps GCC 12 at -O3 from a false stringop-overflow in the growth path
  // The grid group comes first, the second key in place of the first when both are given.
  if (Valid(w.gridB))
    r.push_back({w.gridB});
  else if (Valid(w.gridA))
    r.push_back({w.gridA});
  if (Valid(w.objectList)) r.push_back({w.objectList, true, false});
  if (Valid(w.waypoints)) r.push_back({w.waypoints});
  return r;
}

// Eight bytes an entry and no count, so the file's length gives the number. A kind longer than
// four characters is cut, a shorter one filled with zeros.
std::string WorldListFile(const std::vector<std::pair<uint32_t, std::string>>& entries) {
  host::ByteBuffer b;
  for (const auto& [key, kind] : entries) {
    b.U32LE(key);
    std::string k = kind.substr(0, 4);
    k.resize(4, '\0');
    b.Str(k);
  }
  return b.data();
}

// Eight bytes an object in script form, four in binary form. No count is written.
std::string ObjectListFile(const std::vector<uint32_t>& objects, DataForm form) {
  Out o(form);
  for (uint32_t k : objects) {
    o.U32(k);
    o.U32(0, true);
  }
  return o.Take();
}

std::string GroupFile(uint32_t objectList, uint32_t word, DataForm form) {
  Out o(form);
  o.U32(objectList);
  o.U32(word);
  o.U32(0, true);
  o.U32(0, true);
  std::string body = o.Take();
  return form == DataForm::kScript ? InFileHeader(1) + body : body;
}

std::string AllNetworksFile(const std::vector<uint32_t>& networks, DataForm form) {
  Out o(form);
  for (uint32_t k : networks) {
    o.U32(k);
    o.U32(0, true);
  }
  return o.Take();
}

std::string NetworkFile(uint32_t root, int32_t flags, DataForm form, uint32_t valueA, uint32_t valueB) {
  host::ByteBuffer b;
  b.U32LE(root);
  b.U32LE(static_cast<uint32_t>(flags));
  // The sign bit of the flags announces three more words: the body is 8 bytes without it and 20
  // with it.
  if (flags < 0) {
    b.U32LE(0);
    b.U32LE(valueA);
    b.U32LE(valueB);
  }
  return form == DataForm::kScript ? InFileHeader(1) + b.data() : b.data();
}

std::string LinkListsFile(const std::vector<LinkListDesc>& lists, DataForm form) {
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(lists.size()));
  for (const LinkListDesc& l : lists) {
    b.U32LE(l.network);
    b.U32LE(static_cast<uint32_t>(l.links.size()));
    for (const LinkDesc& k : l.links) {
      // A link takes 9 bytes (2 + 4 + 1 + 2) with no padding, so the words after it need not be
      // aligned.
      b.U16LE(k.capacities);
      b.U32LE(k.target);
      b.U8(k.value);
      b.U16LE(0);
    }
  }
  return form == DataForm::kScript ? InFileHeader(1) + b.data() : b.data();
}

// Both forms are made at once, because the archive form is not known until AddTo. Adding a second
// file under the same key replaces the first.
void Level::AddObject(uint32_t key, const ObjectDesc& o) {
  File f{ObjectFile(o, DataForm::kScript), ObjectFile(o, DataForm::kBinary), ObjectRefs(o)};
  // An animated object reads its part's files once it is loaded, as its world attaches it: the shape,
  // the skeleton model group and the skeleton information, then its own track list unless it has a kit.
  if ((o.identity & kAnim) != 0 && (o.identity & kVisual) == 0) {
    // The keys are taken in the order 1, 2, 3 and then 0, not as the object stores them. They go
    // to `afterLoad` rather than the references, so they enter the stream only after everything
    // reached from the root.
    for (uint32_t i : {1u, 2u, 3u})
      if (o.animKeys[i] != 0 && o.animKeys[i] != kNoKey) f.afterLoad.push_back({o.animKeys[i]});
    const bool kit = o.actionKit != 0 && o.actionKit != kNoKey;
    if (!kit && o.animKeys[0] != 0 && o.animKeys[0] != kNoKey) f.afterLoad.push_back({o.animKeys[0]});
  }
  files_[key] = f;
}

void Level::AddWorld(uint32_t key, const WorldDesc& w) {
  File f{WorldFile(w, DataForm::kScript), WorldFile(w, DataForm::kBinary), WorldRefs(w)};
  // Makes AddTo pack this file as a load stream in a binary archive.
  f.world = true;
  files_[key] = f;
}

void Level::AddObjectList(uint32_t key, const std::vector<uint32_t>& objects) {
  File f{ObjectListFile(objects, DataForm::kScript), ObjectListFile(objects, DataForm::kBinary), {}};
  for (uint32_t k : objects)
    if (k != 0) f.refs.push_back({k});
  files_[key] = f;
}

void Level::AddGroup(uint32_t key, uint32_t objectList, uint32_t word) {
  files_[key] = File{GroupFile(objectList, word, DataForm::kScript),
                     GroupFile(objectList, word, DataForm::kBinary),
                     {{objectList}}};
}

void Level::AddAllNetworks(uint32_t key, const std::vector<uint32_t>& networks) {
  File f{AllNetworksFile(networks, DataForm::kScript), AllNetworksFile(networks, DataForm::kBinary), {}};
  for (uint32_t k : networks) f.refs.push_back({k});
  files_[key] = f;
}

void Level::AddNetwork(uint32_t key, uint32_t root, int32_t flags) {
  files_[key] = File{
      NetworkFile(root, flags, DataForm::kScript), NetworkFile(root, flags, DataForm::kBinary), {{root}}};
}

void Level::AddLinkLists(uint32_t key, const std::vector<LinkListDesc>& lists) {
  File f{LinkListsFile(lists, DataForm::kScript), LinkListsFile(lists, DataForm::kBinary), {}};
  // Only the targets of the links are followed; the network keys are stored but not listed.
  for (const LinkListDesc& l : lists)
    for (const LinkDesc& k : l.links) f.refs.push_back({k.target});
  files_[key] = f;
}

void Level::AddWorldList(uint32_t key, const std::vector<std::pair<uint32_t, std::string>>& entries) {
  const std::string bytes = WorldListFile(entries);
  File f{bytes, bytes, {}};
  f.list = true;
  files_[key] = f;
  // The entries are kept beside the bytes because WorldsOf works on them and does not parse the
  // file.
  lists_[key] = entries;
}

// The same bytes serve both forms, and with no references a stream does not go further from this
// file.
void Level::AddRaw(uint32_t key, const std::string& bytes) { files_[key] = File{bytes, bytes, {}}; }

void Level::AddFile(uint32_t key, const std::string& script, const std::string& binary, std::vector<FileRef> refs) {
  files_[key] = File{script, binary, std::move(refs)};
}

std::vector<uint32_t> Level::WorldsOf(uint32_t list) const {
  // As the engine expands a list: depth first in file order, lists met before skipped, and the list's
  // last world file (the one the engine loads last) placed last.
  std::set<uint32_t> worlds;
  // Finished lists stay here with their result, so a list reached by two paths is expanded once.
  std::map<uint32_t, uint32_t> seen;  // list -> its result, kInProgress while expanded
  constexpr uint32_t kInProgress = 0xFFFFFFFEu;
  // Returns the key of the list's last world, `kNoKey` when it has none, or 0 when no list was
  // added under the key.
  std::function<uint32_t(uint32_t)> expand = [&](uint32_t k) -> uint32_t {
    auto it = lists_.find(k);
    if (it == lists_.end()) return 0;
    seen[k] = kInProgress;
    uint32_t result = kNoKey;
    std::vector<uint32_t> nested;
    for (const auto& [key, kind] : it->second) {
      const auto open = seen.find(key);
      // An entry naming a list still being expanded would recurse without end, so it is ignored.
      const bool looping = open != seen.end() && open->second == kInProgress;
      if (kind == ".wol" && key != k && !looping) {
        nested.push_back(key);
        // A nested list cancels the worlds named before it. World 0x10 and then a list ending in
        // 0x30 give 0x30; a world 0x20 after that list gives 0x20.
        result = kNoKey;
      } else if (kind == ".wow") {
        worlds.insert(key);
        result = key;
      }
    }
    uint32_t last = kNoKey;
    bool expanded = false;
    for (uint32_t n : nested) {
      auto done = seen.find(n);
      if (done != seen.end()) {
        if (done->second == kInProgress) continue;
        last = done->second;
      } else {
        last = expand(n);
      }
      expanded = true;
    }
    // The nested result counts only if no world followed the last nested list.
    result = result == kNoKey && expanded ? last : result;
    seen[k] = result;
    return result;
  };
  const uint32_t last = expand(list);
  std::vector<uint32_t> out;
  // The set gives each world once, in rising key order, and the last one is held back: 0x10, 0x20,
  // 0x30 with last 0x10 come out as 0x20, 0x30, 0x10.
  for (uint32_t k : worlds)
    if (k != last) out.push_back(k);
  if (Valid(last)) out.push_back(last);
  return out;
}

// Walks breadth first. If the root names A and B, and A names C, the stream holds root, A, B, C.
std::string Level::LoadStream(uint32_t root) const {
  LoadStreamWriter s;
  std::set<uint32_t> loaded;
  // The files that read more once the world attaches its objects, in the order they were loaded.
  std::vector<const File*> attached;
  auto drain = [&](std::deque<FileRef> queue) {
    while (!queue.empty()) {
      const FileRef r = queue.front();
      queue.pop_front();
      // A shared file is passed over once loaded; one that is not shared is written each time it
      // is met, and is not noted as loaded. Keys without a file are skipped silently just below.
      if (!Valid(r.key) || !r.read || (r.shared && loaded.count(r.key) != 0)) continue;
      auto it = files_.find(r.key);
      if (it == files_.end()) continue;
      if (r.shared) loaded.insert(r.key);
      s.AddFile(r.key, it->second.binary);
      // The pointers stay good because `files_` is not changed while the stream is built.
      if (!it->second.afterLoad.empty()) attached.push_back(&it->second);
      for (const FileRef& c : it->second.refs) queue.push_back(c);
    }
  };
  drain({{root}});
  // Uses an index because draining may append to `attached`, which would invalidate iterators.
  // Each file's late reads are followed to the end before the next file's turn, with `loaded`
  // still in force.
  for (size_t i = 0; i < attached.size(); ++i)
    drain(std::deque<FileRef>(attached[i]->afterLoad.begin(), attached[i]->afterLoad.end()));
  return s.Build();
}

void Level::AddTo(BigWriter* w, DataForm form) const {
  for (const auto& [key, stream] : streams_) w->AddLoadStream(key, stream);
  // The script archive holds every file separately, with no world streams and no list records.
  if (form == DataForm::kScript) {
    for (const auto& [key, f] : files_) w->AddFile(key, f.script);
    return;
  }
  std::vector<WolRecord> records;
  for (const auto& [key, entries] : lists_) records.push_back({key, WorldsOf(key), "list"});
  if (!records.empty()) w->AddFile(0xFC000001u, WolInfoFile(records));
  // In a binary archive a world is stored as one stream under its own key. The other files are
  // still added in script form; their binary form appears only inside the streams.
  for (const auto& [key, f] : files_) {
    if (f.world)
      w->AddLoadStream(key, LoadStream(key));
    else
      w->AddFile(key, f.script);
  }
}

// The keys are set on a fresh writer before the files go in, and the Level itself is not changed,
// so it can be built again in the other form.
std::string Level::Build(DataForm form, uint32_t universeKey, uint32_t archiveId, uint32_t version) const {
  BigWriter w(version);
  w.SetUniverseKey(universeKey);
  w.SetArchiveId(archiveId);
  AddTo(&w, form);
  return w.Build();
}

}  // namespace tools
