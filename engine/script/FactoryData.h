// Factory data: two copies (current and saved) of a context of tables that the compiled scripts fill, the
// universe buffer holding the universe instance's saved variables, and a saved message block. The engine
// reinitialisation restores the current context from the saved one and requeues the saved messages.
#pragma once

#include <cstdint>

namespace FactoryDataManagement {

struct Record {
  uint32_t aul_Words[3];
};

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void Clear();
  // Takes the other context's tables, universe buffer and message block. False when memory ran out (this
  // context keeps what it had then).
  bool Copy(const Context& other);
  void FreeContent();
  bool AllocateUniverseBuffer(uint32_t size);
  bool SetMessages(const void* data, uint32_t size);

  Record* pst_Records = nullptr;
  uint32_t ul_NbRecords = 0;
  uint32_t ul_MaxRecords = 0;
  void** ppv_Pointers = nullptr;
  uint32_t ul_NbPointers = 0;
  uint32_t ul_MaxPointers = 0;
  char* pc_Universe = nullptr;
  uint32_t ul_UniverseSize = 0;
  char* pc_Messages = nullptr;
  uint32_t ul_MessagesSize = 0;
  uint32_t ul_Reserved = 0;
};

class Manager {
 public:
  static Manager* GetInstance() { return &m_Instance; }
  void Initialize();
  void Shutdown();
  void AllocateUniverseBuffer(uint32_t size);
  void RestoreContext();
  // Requeues the saved message block in the object manager (defined beside its reader, AIObjectManager.cpp).
  void RestoreMessages();
  void ResetAll();

  Context* pst_Current = nullptr;
  Context* pst_Saved = nullptr;

 private:
  static Manager m_Instance;
};

}  // namespace FactoryDataManagement
