// The command base of the sound engine: every public sound call is carried out by a command object
// whose Execute does the work, handed to the dual scheduler. Class identifiers are dense from 0 in the
// order of static initialisation.
#pragma once

#include <cstdint>

#include "sound/engine/RuloPool.h"
#include "sound/engine/internalquor.h"

namespace Rulo {

struct GlobalScope {};

template <typename Scope>
struct SuidHolder {
  static int32_t Next() { return s_counter++; }
  static inline int32_t s_counter = 0;
};

// A class's identifier, taken once from the scope's counter.
template <typename T, typename Scope>
struct Suid {
  static inline const int32_t Value = SuidHolder<Scope>::Next();
};

namespace Private {

class RuloCommand;
using FreeFunctionPtr = void (*)(RuloCommand* command);

class RuloCommand {
 public:
  RuloCommand() : m_lCancelled(0), m_lOptimize(1), m_ulCreationTime(SndQuor::Time::GetMilliSec()) {}
  RuloCommand(const RuloCommand&) = delete;
  RuloCommand& operator=(const RuloCommand&) = delete;

  // One comparison with the class's own identifier; no walk up the class tree.
  virtual int32_t vRttiIsA(int32_t id) const { return id == Suid<RuloCommand, GlobalScope>::Value ? 1 : 0; }
  virtual const char* GetObjectClassName() const { return "null"; }
  // 0 for success, 1 for failure.
  virtual int32_t Execute() = 0;
  // The schedulers destroy a command in place; its memory belongs to a pool or to the caller's frame.
  virtual ~RuloCommand() = default;
  virtual int32_t MayCancelAtLeastOneCommand() const { return 0; }
  virtual void TryToCancel(RuloCommand* /*other*/) {}
  // The class name cut to size - 1 characters and terminated; size 0 writes nothing.
  virtual void ToString(char* buffer, uint32_t size);
  // The function that gives the object back to its class's pool.
  virtual FreeFunctionPtr GetFreeFunctionPtr() = 0;
  virtual void Cancel() { m_lCancelled = 1; }

  int32_t IsCancelled() const { return m_lCancelled; }
  int32_t GetOptimize() const { return m_lOptimize; }
  void SetOptimize(int32_t optimize) { m_lOptimize = optimize; }
  uint32_t GetCreationTime() const { return m_ulCreationTime; }

 protected:
  int32_t m_lCancelled;
  int32_t m_lOptimize;
  uint32_t m_ulCreationTime;
};

// A command class whose objects come from its static pool in the asynchronous mode. The class defines
// `static PoolType PoolInstance;`.
template <typename Derived>
class PooledCommand : public RuloCommand {
 public:
  using PoolType = RuloStaticPool<Derived, AsyncCommandStaticMutexProxy>;

  // Raw memory for one object from the class's pool, or null.
  static void* Allocate() { return Derived::PoolInstance.Allocate(); }
  // The command's destructor has already run; only its memory goes back.
  static void Free(RuloCommand* command) {
    Derived::PoolInstance.Free(reinterpret_cast<Derived*>(static_cast<void*>(command)));
  }
  static int32_t ClassId() { return Suid<Derived, GlobalScope>::Value; }

  int32_t vRttiIsA(int32_t id) const override { return id == ClassId() ? 1 : 0; }
  FreeFunctionPtr GetFreeFunctionPtr() override { return &PooledCommand::Free; }
};

}  // namespace Private
}  // namespace Rulo
