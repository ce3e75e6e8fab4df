// Motion-recognition runtime persistence: the object manager.
#include "motion/objectManager.h"

#include "motion/typeManager.h"

namespace VeVeza {

// Numbers the objects of one pass and connects pointers to them by number. The number is the index
// into states, and objectNumbers leads from an object's address back to it. A request is met at
// once when its object is registered, otherwise it waits in pending under the object's number.
// finishRequests has to end the pass: it fills the waiting pointers, deletes what has no owner and
// resets the numbering.
objectManagerBase::~objectManagerBase() = default;

consoleObjectManager::~consoleObjectManager() {
  for (unresolvedRequestList* list : pending) heapDelete(list);
}

const consoleObjectManager::objectState* consoleObjectManager::getState(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= states.size()) return nullptr;
  return &states[static_cast<size_t>(index)];
}

void consoleObjectManager::addObjectImpl(persistent* object, typeTraitsBase* traits, int32_t& index,
                                         bool& isNew, bool owned) {
  auto found = objectNumbers.find(object);
  // A known object keeps its first number, which replaces whatever index the caller brought, and
  // its state is left untouched.
  if (found != objectNumbers.end()) {
    index = static_cast<int32_t>(found->second);
    isNew = false;
    return;
  }
  // Only -1 draws from the counter; a number supplied by the caller is used as it is and leaves
  // nextNumber unchanged.
  if (index == -1) index = nextNumber++;
  isNew = true;
  objectNumbers.emplace(object, static_cast<uint32_t>(index));
  // An earlier request for this number may already have grown states, so the slot can exist with
  // no object in it.
  if (states.size() < static_cast<size_t>(index) + 1) states.resize(static_cast<size_t>(index) + 1);
  objectState& state = states[static_cast<size_t>(index)];
  state.object = object;
  state.traits = traits;
  state.owned = owned;
  state.ownerClaimed = false;
  // owned is cleared once a pointer takes the object, but wasRead stays, which lets finishRequests
  // recognise an object that was read and never claimed.
  state.wasRead = owned;
}

bool consoleObjectManager::resolveRequest(const unresolvedReq& req, objectState& state) {
  if (!req.traits->assign(req.target, state.object)) return false;
  // Any pointer that receives the object ends the manager's ownership, a plain one too;
  // ownerClaimed is set separately by the callers.
  if (state.object != nullptr) state.owned = false;
  return true;
}

void consoleObjectManager::makeRequest(int32_t index, void** target, typeTraitsBase* traits) {
  const size_t slot = static_cast<size_t>(index);
  if (states.size() < slot + 1) states.resize(slot + 1);
  // pending is indexed by object number, so gaps are filled with empty lists: a first request for
  // number 2 creates lists 0, 1 and 2.
  while (pending.size() < slot + 1) {
    unresolvedRequestList* list = heapNew<unresolvedRequestList>();
    if (list != nullptr) list->objectNumber = static_cast<int32_t>(pending.size());
    pending.push_back(list);
  }
  if (pending[slot] != nullptr) pending[slot]->requests.push_back(unresolvedReq{target, traits});
}

bool consoleObjectManager::request(int32_t index, void** target, typeTraitsBase* traits, bool owning) {
  *target = nullptr;
  // The next unused number is allowed as a forward reference: with nextNumber at 3, indexes 0 to 3
  // pass and 4 is refused.
  if (index < 0 || index > nextNumber || traits == nullptr) return false;
  if (static_cast<size_t>(index) < states.size() && states[static_cast<size_t>(index)].object != nullptr) {
    objectState& state = states[static_cast<size_t>(index)];
    if (owning && state.ownerClaimed) return false;
    if (!resolveRequest(unresolvedReq{target, traits}, state)) return false;
    if (owning) state.ownerClaimed = true;
    return true;
  }
  // A reference to the object that comes next: filled when the requests are finished.
  if (owning) return false;
  makeRequest(index, target, traits);
  return true;
}

bool consoleObjectManager::claimOwnership(const persistent* object) {
  auto found = objectNumbers.find(object);
  if (object == nullptr || found == objectNumbers.end() || found->second >= states.size()) return false;
  objectState& state = states[found->second];
  if (!state.wasRead || state.ownerClaimed) return false;
  state.ownerClaimed = true;
  state.owned = false;
  return true;
}

bool consoleObjectManager::finishRequests(bool failedPass) {
  // Pending pointers come before the deletions below, because resolving them clears owned on the
  // objects they reach.
  for (unresolvedRequestList* list : pending) {
    if (list == nullptr) continue;
    if (failedPass) {
      heapDelete(list);
      continue;
    }
    const size_t slot = static_cast<size_t>(list->objectNumber);
    objectState empty;
    objectState& state = slot < states.size() ? states[slot] : empty;
    for (const unresolvedReq& req : list->requests) resolveRequest(req, state);
    heapDelete(list);
  }
  pending.clear();
  objectNumbers.clear();
  bool sound = true;
  for (objectState& state : states) {
    const bool orphan = state.object != nullptr && state.wasRead && !state.owned && !state.ownerClaimed;
    if (orphan && !failedPass) sound = false;
    const bool drop = state.owned || (failedPass && !state.ownerClaimed) || orphan;
    if (state.object != nullptr && drop && state.traits != nullptr) {
      // state.object is the persistent view, so the traits first convert it to the pointer that
      // deleteVoid expects.
      state.traits->deleteVoid(state.traits->getFromPersistent(state.object));
    }
    state = objectState();
  }
  states.clear();
  nextNumber = 0;
  return sound;
}

}  // namespace VeVeza
