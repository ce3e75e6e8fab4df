// Motion-recognition runtime persistence: the object manager that numbers the dynamically referenced
// objects of one pass and, when reading, reconnects the references and deletes unclaimed objects.
#pragma once

#include <cstdint>

#include "motion/heapmm.h"

namespace VeVeza {

class persistent;
class typeTraitsBase;

class objectManagerBase {
 public:
  // One pending pointer: the holder's slot and the type it declares.
  struct unresolvedReq {
    void** target;
    typeTraitsBase* traits;
  };
  struct unresolvedRequestList {
    consoleList<unresolvedReq> requests;
    int32_t objectNumber;
  };
  virtual ~objectManagerBase();
};

class consoleObjectManager : public objectManagerBase {
 public:
  struct objectState {
    persistent* object = nullptr;  // the object's persistent view, its key
    typeTraitsBase* traits = nullptr;
    bool owned = false;         // the manager deletes it at finishRequests
    bool ownerClaimed = false;  // an owning pointer holds it (host addition)
    bool wasRead = false;       // made by the parser in this pass (host addition)
  };

  consoleObjectManager() = default;
  ~consoleObjectManager() override;

  // Registers an object or finds its number: index comes in as -1 (or a number of the caller's) and
  // goes out as the object's number; isNew says whether this call registered it.
  virtual void addObjectImpl(persistent* object, typeTraitsBase* traits, int32_t& index, bool& isNew,
                             bool owned);

  // Asks that target (a pointer of the type traits declares) receive object number index, now or at
  // finishRequests. An owning request takes the object from the manager and must be the object's only
  // owner. False when the request is refused: a number past the next one, an object of another type, a
  // second owner, or an owning request for an object not yet read; the slot then stays null.
  bool request(int32_t index, void** target, typeTraitsBase* traits, bool owning);

  // Host addition: makes the holder of an object read in this pass its owner, for holders that own
  // what they reach through plain pointers. False when the object was not read here or has an owner.
  bool claimOwnership(const persistent* object);

  // Resolves every pending request, forgets the numbering and deletes the owned objects nobody claimed.
  // After a failed pass (host addition) pending requests are dropped and every object read that no
  // owning pointer holds is deleted, so a damaged buffer leaks nothing; owning holders delete the rest.
  // Host addition: an object read in a sound pass that only plain pointers reach has no owner and would
  // never be freed; it is deleted and the result is false, which fails the read as damaged data.
  bool finishRequests(bool failedPass = false);

  int32_t getNextNumber() const { return nextNumber; }
  uint32_t getStateCount() const { return static_cast<uint32_t>(states.size()); }
  const objectState* getState(int32_t index) const;

 private:
  bool resolveRequest(const unresolvedReq& req, objectState& state);
  void makeRequest(int32_t index, void** target, typeTraitsBase* traits);

  consoleMap<const void*, uint32_t> objectNumbers;
  consoleList<objectState> states;
  int32_t nextNumber = 0;
  consoleList<unresolvedRequestList*> pending;
};

}  // namespace VeVeza
