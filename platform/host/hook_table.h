// A table of hooks: the slots through which a lower layer reaches a later service. The lower layer owns
// the table object; the shell installs the filled table once at start-up (ENG_InitHooks), and until then
// the table holds none. Every table object links itself into one list at static initialisation, so the
// start-up test finds every table from the tables themselves. The object lives in the file that reads
// the table, so that whatever uses a table links its entry in the list too.
#pragma once

#include <cstddef>

namespace host {

class HookTableEntry {
 public:
  HookTableEntry(const HookTableEntry&) = delete;
  HookTableEntry& operator=(const HookTableEntry&) = delete;

  // The first table of the list, then each next one; null at the end.
  static const HookTableEntry* First();
  const HookTableEntry* Next() const { return next_; }

  const char* Name() const { return name_; }
  // The table in force, or null when none is installed.
  const void* Installed() const { return table_; }
  // The bytes of its slots that the start-up test looks at.
  size_t Size() const { return size_; }

 protected:
  HookTableEntry(const char* name, size_t size);
  ~HookTableEntry() = default;

  // Zero before the constructor runs (static storage), so an early install is kept.
  const void* table_;

 private:
  const char* name_;
  size_t size_;
  const HookTableEntry* next_;
};

// The one way a table of hooks is declared and installed: it keeps the pointer, so the installed table
// must outlive its use (the shell's tables are constants).
template <typename T>
class HookTable : public HookTableEntry {
 public:
  explicit HookTable(const char* name, size_t size = sizeof(T)) : HookTableEntry(name, size) {}
  // A table with a table in force from the start (a default that forwards to the service below), unless
  // one was installed earlier.
  HookTable(const char* name, const T* initial) : HookTableEntry(name, sizeof(T)) {
    if (table_ == nullptr) table_ = initial;
  }
  void Install(const T* table) { table_ = table; }
  // The table in force, or null.
  const T* Get() const { return static_cast<const T*>(table_); }
  // The table in force, or one whose slots are all empty.
  const T& InForce() const {
    static constexpr T kNone{};
    return table_ != nullptr ? *Get() : kNone;
  }
};

// A table that several subsystems fill slot by slot, each the slots it owns at its own start: the table
// holds its slots, which are the table in force from the start. Nothing fills a slot before static
// initialisation ends (the subsystems fill theirs when they start).
template <typename T>
class SlotHookTable : public HookTable<T> {
 public:
  explicit SlotHookTable(const char* name, size_t size = sizeof(T)) : HookTable<T>(name, size) {
    this->Install(&slots_);
  }
  T& Slots() { return slots_; }
  const T& Slots() const { return slots_; }
  // Replaces every slot (an empty table clears them all) and returns the slots it had.
  T Replace(const T& slots) {
    const T previous = slots_;
    slots_ = slots;
    return previous;
  }

 private:
  T slots_{};
};

}  // namespace host
