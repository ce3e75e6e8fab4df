// Thread-local storage keyed by thread, the thread registry and the framework thread.
#include <new>

#include "sound/engine/internalquor.h"
#include "sound/engine/internalquor_private.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace SndQuor {

namespace {

// The OS thread-specific slot in which each thread caches the pointer to its own record.
constexpr int32_t kOsSlot = 0;

// The storage service: 16 pool records, a FIFO free list of them and an unbalanced tree of every
// record in use, ordered by thread id.
struct TlsState {
  LocalStorage pool[Tls::kPoolRecords];
  // Guards the mask, the free list and the tree; the helpers below take no lock and rely on their
  // caller holding it.
  BlockingLock lock;
  // Bit n is set while slot n is allocated.
  uint32_t slotMask = 0;
  LocalStorage* freeHead = nullptr;
  LocalStorage* freeTail = nullptr;
  LocalStorage* root = nullptr;
};

// Raw storage, so the state is constructed and destroyed with the service and not with the
// program's static objects.
alignas(TlsState) unsigned char g_tlsBuffer[sizeof(TlsState)];
TlsState* g_tls = nullptr;

struct RegistryState {
  // Both slots hold kNoSlot until the constructor function has allocated them.
  uint32_t errorSlot = Tls::kNoSlot;
  uint32_t threadSlot = Tls::kNoSlot;
  BlockingLock lock;
  Error::ThreadErrorCallback previous = nullptr;
};

alignas(RegistryState) unsigned char g_registryBuffer[sizeof(RegistryState)];
RegistryState* g_registry = nullptr;

// The address range separates pool records from those embedded in Thread objects, which must never
// enter the free list.
bool IsPoolRecord(const LocalStorage* record) {
  return record >= &g_tls->pool[0] && record < &g_tls->pool[Tls::kPoolRecords];
}

void PushBackFree(LocalStorage* record) {
  record->left = nullptr;
  if (g_tls->freeTail == nullptr) {
    g_tls->freeHead = record;
  } else {
    g_tls->freeTail->left = record;
  }
  g_tls->freeTail = record;
}

LocalStorage* PopFrontFree() {
  LocalStorage* record = g_tls->freeHead;
  if (record == nullptr) return nullptr;
  g_tls->freeHead = record->left;
  if (g_tls->freeHead == nullptr) g_tls->freeTail = nullptr;
  record->left = nullptr;
  return record;
}

// The record's threadId must be set beforehand and stay unchanged while it is in the tree. Both
// callers first make sure that no other record has the same id.
void TreeInsert(LocalStorage* record) {
  record->left = record->right = nullptr;
  LocalStorage** link = &g_tls->root;
  while (*link != nullptr) link = record->threadId < (*link)->threadId ? &(*link)->left : &(*link)->right;
  *link = record;
}

// Returns the address of the pointer that leads to the record, so a caller can unlink it without
// looking for its parent. That pointer is null when the id is absent.
LocalStorage** TreeFindLink(uintptr_t threadId) {
  LocalStorage** link = &g_tls->root;
  while (*link != nullptr && (*link)->threadId != threadId) {
    link = threadId < (*link)->threadId ? &(*link)->left : &(*link)->right;
  }
  return link;
}

// Unlinks the record at link: a node with two children gives its place to its in-order predecessor.
void TreeRemoveAt(LocalStorage** link) {
  LocalStorage* node = *link;
  if (node->left != nullptr && node->right != nullptr) {
    LocalStorage** predLink = &node->left;
    while ((*predLink)->right != nullptr) predLink = &(*predLink)->right;
    // The predecessor is detached before it takes over the children. If it is the node's direct
    // left child, predLink is &node->left, so the store below changes node->left first; in the
    // opposite order pred would end up as its own left child.
    LocalStorage* pred = *predLink;
    *predLink = pred->left;
    pred->left = node->left;
    pred->right = node->right;
    *link = pred;
  } else {
    *link = node->left != nullptr ? node->left : node->right;
  }
  node->left = node->right = nullptr;
}

// A record embedded in a Thread belongs to that object and is merely dropped.
void Release(LocalStorage* record) {
  if (IsPoolRecord(record)) PushBackFree(record);
}

// Visits every record in order with an explicit stack; the tree holds at most 16 pool records plus
// one per running framework thread, far below the stack's depth in practice.
template <typename F>
void ForEachRecord(F&& visit) {
  LocalStorage* stack[64];
  int depth = 0;
  LocalStorage* node = g_tls->root;
  while (node != nullptr || depth != 0) {
    while (node != nullptr && depth < 64) {
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    LocalStorage* next = node->right;
    visit(node);
    node = next;
  }
}

// Removes one ended thread's record per pass, after the walk, because unlinking during it would
// change the links being followed. Two dead records take three passes, the last finding none. The
// caller holds the lock.
void Recycle() {
  bool removed = true;
  while (removed) {
    removed = false;
    LocalStorage* dead = nullptr;
    ForEachRecord([&](LocalStorage* record) {
      if (dead == nullptr && !System::IsValidThread(record->threadId)) dead = record;
    });
    if (dead != nullptr) {
      TreeRemoveAt(TreeFindLink(dead->threadId));
      Release(dead);
      removed = true;
    }
  }
}

}  // namespace

// ---- Thread-local storage ----------------------------------------------------------------------------

void Private::TlsConstructor() {
  g_tls = new (g_tlsBuffer) TlsState();
  for (LocalStorage& record : g_tls->pool) PushBackFree(&record);
}

// Empties the tree and the free list before resetting the pool. Clearing the thread ids makes
// pointers still cached by threads fail the id check in GetLocalStorage.
void Private::TlsDestructor() {
  {
    // The inner scope releases the lock before the state that contains it is destroyed.
    AutoLock<BlockingLock> guard(g_tls->lock);
    while (g_tls->root != nullptr) TreeRemoveAt(&g_tls->root);
    while (PopFrontFree() != nullptr) {
    }
    for (LocalStorage& record : g_tls->pool) record = LocalStorage();
  }
  g_tls->~TlsState();
  g_tls = nullptr;
}

// Takes the lowest clear bit: with slots 0 and 1 in use the mask is 3 and slot 2 is returned. With
// all 8 in use the search reaches 8 and fails.
uint32_t Tls::Allocate() {
  AutoLock<BlockingLock> guard(g_tls->lock);
  if (g_tls->slotMask == 0xFFFFFFFFu) return kNoSlot;
  uint32_t slot = 0;
  while ((g_tls->slotMask & (1u << slot)) != 0) ++slot;
  if (slot >= static_cast<uint32_t>(LocalStorage::kSlots)) return kNoSlot;
  g_tls->slotMask |= 1u << slot;
  // Free leaves old values in the records, so they are wiped here before the slot gets a new user.
  ForEachRecord([slot](LocalStorage* record) { record->slots[slot] = 0; });
  return slot;
}

void Tls::Free(uint32_t slot) {
  if (slot >= static_cast<uint32_t>(LocalStorage::kSlots)) return;
  AutoLock<BlockingLock> guard(g_tls->lock);
  g_tls->slotMask &= ~(1u << slot);
}

// The thread-specific value is trusted only when it names the caller: after a stop and a new start it
// may point at a record that was cleared, which the slow path then replaces.
LocalStorage* Tls::GetLocalStorage() {
  const uintptr_t self = System::GetTID();
  auto* cached = static_cast<LocalStorage*>(OSGetThreadSpecific(kOsSlot));
  // The fast path takes no lock, as it looks only at the calling thread's own cached pointer.
  if (cached != nullptr && cached->threadId == self) return cached;
  AutoLock<BlockingLock> guard(g_tls->lock);
  LocalStorage* record = *TreeFindLink(self);
  if (record == nullptr) {
    record = PopFrontFree();
    if (record == nullptr) {
      // Records of ended threads are collected only when the free list is empty; until then they
      // may stay in the tree.
      Recycle();
      record = PopFrontFree();
    }
    if (record == nullptr) return nullptr;
    record->threadId = self;
    // A reused record still carries the values of its previous holder.
    for (uintptr_t& slot : record->slots) slot = 0;
    TreeInsert(record);
  }
  OSSetThreadSpecific(kOsSlot, record);
  return record;
}

// Has to run on the thread that owns the record, since the OS call at the end sets the calling
// thread's value. The slots of an older record are copied before it is unlinked and released.
void Tls::AssignLocalStorage(LocalStorage* record) {
  AutoLock<BlockingLock> guard(g_tls->lock);
  LocalStorage** link = TreeFindLink(record->threadId);
  if (*link != nullptr) {
    LocalStorage* old = *link;
    for (int i = 0; i < LocalStorage::kSlots; ++i) record->slots[i] = old->slots[i];
    TreeRemoveAt(link);
    Release(old);
  }
  TreeInsert(record);
  OSSetThreadSpecific(kOsSlot, record);
}

void Tls::RemoveLocalStorage(uintptr_t threadId) {
  AutoLock<BlockingLock> guard(g_tls->lock);
  LocalStorage** link = TreeFindLink(threadId);
  if (*link == nullptr) return;
  // This clears the cached pointer of the calling thread, whatever id was passed, so a thread is
  // expected to remove its own record, as ThreadRunCallback does.
  OSSetThreadSpecific(kOsSlot, nullptr);
  LocalStorage* record = *link;
  TreeRemoveAt(link);
  Release(record);
}

// ---- Thread registry ---------------------------------------------------------------------------------

void Private::ThreadRegistryConstructor() {
  g_registry = new (g_registryBuffer) RegistryState();
  // Needs the storage service to be up. On a fresh mask the order of these two calls gives the
  // thread slot 0 and the error slot 1.
  g_registry->threadSlot = Tls::Allocate();
  g_registry->errorSlot = Tls::Allocate();
  g_registry->previous = Error::ms_threadErrorCallback;
  Error::ms_threadErrorCallback = ThreadRegistry::ErrorAcces;
}

void Private::ThreadRegistryDestructor() {
  // The hook is put back first, so that no error access arrives through it once the slots and the
  // registry are gone.
  Error::ms_threadErrorCallback =
      g_registry->previous != nullptr ? g_registry->previous : Error::DefaultErrorCallback;
  Tls::Free(g_registry->threadSlot);
  Tls::Free(g_registry->errorSlot);
  g_registry->threadSlot = g_registry->errorSlot = Tls::kNoSlot;
  g_registry->~RegistryState();
  g_registry = nullptr;
}

uint32_t ThreadRegistry::ThreadSlot() {
  return g_registry != nullptr ? g_registry->threadSlot : Tls::kNoSlot;
}
uint32_t ThreadRegistry::ErrorSlot() { return g_registry != nullptr ? g_registry->errorSlot : Tls::kNoSlot; }

void ThreadRegistry::AddThread(Thread* thread, LocalStorage* record) {
  AutoLock<BlockingLock> guard(g_registry->lock);
  // Runs before the slot is written, because it may overwrite all slots with those of an older
  // record. The registry lock is taken before the storage lock, the same order as in RemoveThread.
  Tls::AssignLocalStorage(record);
  record->slots[g_registry->threadSlot] = reinterpret_cast<uintptr_t>(thread);
}

void ThreadRegistry::RemoveThread(uintptr_t threadId) {
  AutoLock<BlockingLock> guard(g_registry->lock);
  Tls::RemoveLocalStorage(threadId);
}

// A thread whose record cannot be had (the pool exhausted) reads 0 and drops what it stores.
void ThreadRegistry::ErrorAcces(bool get, uint32_t& code) {
  LocalStorage* record = Tls::GetLocalStorage();
  if (record == nullptr) {
    if (get) code = 0;
    return;
  }
  if (get) {
    code = static_cast<uint32_t>(record->slots[g_registry->errorSlot]);
  } else {
    record->slots[g_registry->errorSlot] = code;
  }
}

// ---- Threads -----------------------------------------------------------------------------------------

Thread::Thread() : m_stackSize(RunTimeConfig::g_CurrentConfig.defaultThreadStackSize) {}

Thread::~Thread() {
  // The owner has stopped the thread; the OS may still be leaving the record held in this object.
  if (m_osThreadCreated && m_state.load() == 0) {
    while (System::IsValidThread(reinterpret_cast<uintptr_t>(&m_osThread))) System::YieldCPU();
  }
  // Comes after the wait above, since a thread that is just leaving still runs on this stack.
  if (m_pStack != nullptr) RuloFree(m_pStack);
  m_pStack = nullptr;
  threadId = 0;
}

bool Thread::InternalStart(bool reallocateStack) {
  AutoLock<BlockingLock> guard(m_lock);
  if (m_state.load() != 0) {
    if ((QuorLogManager::m_QuorLogFilter & ConsoleOut::kMaskThreadError) != 0) {
      ConsoleOut::PrintLine(
          ConsoleOut::kMaskThreadError,
          "[Quor::Thread] ERROR: Start called for a thread already running or initializing.\n");
    }
    return false;
  }
  if (m_osThreadCreated) Reset();
  // A kept stack is reused with the current m_stackSize, so a caller that has changed the size
  // must ask for a new block.
  if (m_pStack != nullptr && reallocateStack) {
    RuloFree(m_pStack);
    m_pStack = nullptr;
  }
  if (m_pStack == nullptr) m_pStack = RuloAllocAlign(m_stackSize, 0);
  if (m_pStack == nullptr) return false;
  // The OS takes the high end of the stack, which grows downwards. The thread is created suspended
  // and detached, so its end is observed through the stopped event and IsValidThread instead of a
  // join.
  m_osThreadCreated = OSCreateThread(&m_osThread, ThreadRunCallback, this,
                                     static_cast<unsigned char*>(m_pStack) + m_stackSize, m_stackSize,
                                     m_priority, OS_THREAD_ATTR_DETACH);
  if (!m_osThreadCreated) {
    Reset();
    return false;
  }
  // Id, state and count must be in place before the thread runs, because its first step files its
  // record under threadId. The count of 1 stands for the suspended creation and is undone by
  // Resume, which can take m_lock again as the lock is recursive.
  threadId = reinterpret_cast<uintptr_t>(&m_osThread);
  m_state.store(2);
  ++m_pauseCount;
  Resume(true);
  return true;
}

void* Thread::ThreadRunCallback(void* argument) {
  auto* thread = static_cast<Thread*>(argument);
  ThreadRegistry::AddThread(thread, thread);
  // Signalled after registration, so whoever waits for the start finds the thread's record in
  // place.
  thread->m_startedEvent.SetDone();
  thread->Run();
  thread->m_state.exchange(0);
  // The record is part of the Thread object, so it leaves the tree before the owner is told that
  // the thread has stopped.
  ThreadRegistry::RemoveThread(thread->threadId);
  thread->m_stoppedEvent.SetDone();
  return nullptr;
}

void Thread::Pause() {
  if (System::GetTID() == threadId) return;
  AutoLock<BlockingLock> guard(m_lock);
  const int32_t state = m_state.load();
  // State 2 is accepted as well, so pauses nest and each one adds to the count.
  if (state == 1 || state == 2) {
    m_state.store(2);
    OSSuspendThread(&m_osThread);
    ++m_pauseCount;
  } else if ((QuorLogManager::m_QuorLogFilter & ConsoleOut::kMaskThreadError) != 0) {
    ConsoleOut::PrintLine(ConsoleOut::kMaskThreadError,
                          "[Quor::Thread] ERROR: Trying to pause a non-running thread.\n");
  }
}

bool Thread::Resume(bool all) {
  AutoLock<BlockingLock> guard(m_lock);
  if (m_state.load() != 2) {
    if ((QuorLogManager::m_QuorLogFilter & ConsoleOut::kMaskThreadError) != 0) {
      ConsoleOut::PrintLine(ConsoleOut::kMaskThreadError,
                            "[Quor::Thread] ERROR: Resume called when thread not paused.\n");
    }
    return false;
  }
  do {
    // State 1 is stored before the OS resumes the thread; afterwards, a short Run could already
    // have finished and its final 0 would be overwritten.
    if (--m_pauseCount == 0) m_state.store(1);
    OSResumeThread(&m_osThread);
  } while (all && m_pauseCount != 0);
  // With a count of 3, three calls with all false return false, false and true; one call with all
  // true does the same work at once.
  return m_pauseCount == 0;
}

bool Thread::BlockUntilStarted(uint32_t ms) { return m_startedEvent.WaitWithTimeout(ms); }

bool Thread::BlockUntilStopped(uint32_t ms) {
  if (!System::IsValidThread(threadId)) return true;
  const bool stopped = m_stoppedEvent.WaitWithTimeout(ms);
  // The event is set while the callback is still returning, so this waits until the OS has ended
  // the thread as well.
  if (stopped) {
    while (System::IsValidThread(threadId)) System::YieldCPU();
  }
  return stopped;
}

void Thread::InternalSetPriority() {
  // Before creation there is nothing to change: InternalStart passes m_priority to the OS when it
  // creates the thread.
  if (m_osThreadCreated) OSSetThreadPriority(&m_osThread, m_priority);
}

// Clears only the bookkeeping; the OS thread, the stack and threadId are left as they are.
void Thread::Reset() {
  m_state.store(0);
  m_osThreadCreated = false;
  m_pauseCount = 0;
}

}  // namespace SndQuor
