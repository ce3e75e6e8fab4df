/*
 * Turns descriptions of shapes, skeleton information, action kits and actions into bytes, and
 * registers kits, actions and track lists with a level. The encoders are pure functions; a count
 * field that is not negative replaces only the written count, while the entries themselves are
 * still written in full. The Add functions run an encoder once per form, collect the keys the
 * object refers to and pass everything to the level in one call.
 */
#include "tools/animwriter.h"

#include "tools/eventtrackwriter.h"
#include "tools/worldwriter.h"

namespace tools {

std::string EncodeShape(const std::vector<ShapeEntry>& entries, int32_t count) {
  std::string out;
  // The count is one byte, so it holds at most 255 entries.
  PutU8(out, static_cast<uint8_t>(count < 0 ? entries.size() : static_cast<size_t>(count)));
  for (const ShapeEntry& e : entries) {
    PutU8(out, e.bone);
    PutU8(out, e.canal);
    PutU8(out, e.visual);
  }
  return out;
}

std::string EncodeSkeletonInfo(const SkeletonInfoDesc& info) {
  std::string out;
  PutU16(out, info.version);
  PutU8(out, static_cast<uint8_t>(info.count < 0 ? info.mirror.size() : static_cast<size_t>(info.count)));
  for (uint8_t m : info.mirror) PutU8(out, m);
  // The loop runs over the mirror bones, so surplus level-of-detail bytes are ignored and absent
  // ones become 1: three bones with lod {0} give 0, 1, 1.
  if (info.version >= 2)
    for (size_t i = 0; i < info.mirror.size(); ++i) PutU8(out, i < info.lod.size() ? info.lod[i] : 1);
  return out;
}

std::string EncodeActionKit(const std::vector<uint32_t>& actions, bool binary) {
  std::string out;
  for (uint32_t key : actions) {
    PutU32(out, key);
    if (!binary) PutU32(out, 0);
  }
  return out;
}

std::string EncodeAction(const ActionDesc& action) {
  std::string out;
  PutU8(out, static_cast<uint8_t>(action.itemCount < 0 ? action.items.size()
                                                       : static_cast<size_t>(action.itemCount)));
  PutU8(out, action.loop);
  if (!action.binary) PutU16(out, 0);
  for (const ActionItemDesc& item : action.items) {
    for (uint32_t key : item.lists) PutU32(out, key);
    PutF32(out, item.frequency);
    // This word announces a table in the second pass below, so both places must test the same
    // condition. A transitionCount of 0 with no transitions still gives a table, an empty one.
    PutU32(out, item.transitions.empty() && item.transitionCount < 0 ? 0u : 1u);
    PutU32(out, item.shape);
    PutU8(out, item.repetitions);
    PutU8(out, 0);
    PutU8(out, item.playFlags);
    PutU8(out, 0);
    PutU16(out, item.flags);
    if (!action.binary) PutU16(out, 0);
  }
  for (const ActionItemDesc& item : action.items) {
    if (item.transitions.empty() && item.transitionCount < 0) continue;
    if (!action.binary) PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(item.transitionCount < 0 ? item.transitions.size()
                                                               : static_cast<size_t>(item.transitionCount)));
    if (!action.binary) PutU32(out, 0);
    PutU32(out, 4);
    for (const TransitionDesc& t : item.transitions) {
      PutU32(out, t.destination);
      if (!action.binary) PutU32(out, 0);
    }
    // All keys come first, then all values, so the two loops must walk the transitions in the same
    // order for the nth value to belong to the nth key.
    for (const TransitionDesc& t : item.transitions) {
      PutU16(out, t.action);
      PutU8(out, t.flags);
      PutU8(out, t.blend);
    }
  }
  return out;
}

namespace {
// Tells whether a key refers to a file. Zero and all ones do not; such keys are still encoded but
// never become references.
bool Names(uint32_t key) { return key != 0 && key != 0xFFFFFFFFu; }
}  // namespace

void AddActionKit(Level* level, uint32_t key, const std::vector<uint32_t>& actions) {
  std::vector<FileRef> refs;
  for (uint32_t a : actions)
    if (Names(a)) refs.push_back({a});
  level->AddFile(key, EncodeActionKit(actions, false), EncodeActionKit(actions, true), refs);
}

void AddAction(Level* level, uint32_t key, ActionDesc action) {
  std::vector<FileRef> refs;
  for (const ActionItemDesc& item : action.items) {
    for (uint32_t list : item.lists)
      if (Names(list)) refs.push_back({list});
    if (Names(item.shape)) refs.push_back({item.shape});
  }
  // The action is a copy, so switching its form leaves the caller's untouched, and whatever form
  // the caller had set is ignored.
  action.binary = false;
  const std::string script = EncodeAction(action);
  action.binary = true;
  level->AddFile(key, script, EncodeAction(action), refs);
}

void AddTrackList(Level* level, uint32_t key, ListDesc list) {
  list.binary = false;
  const std::string script = EncodeListFile(list);
  list.binary = true;
  std::vector<bool> fast(list.tracks.size(), false);
  level->AddFile(key, script, EncodeListFile(list, fast), {});
}

}  // namespace tools
