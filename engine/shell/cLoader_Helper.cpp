/*
 * Runs a second thread that exchanges the worlds held by the super world for those of a requested
 * list. The main thread stores a key in m_ulRequestedWOL and wakes the thread; MainLoop then holds
 * the background loader section while LoadWOL works out the lists, purges, loads and merges.
 * ChangeWorld, on the caller's side, finally swaps the active and wanted sets and activates the
 * result. m_LoadedMap carries each held world's state between those steps, and worlds are looked
 * up by key each time. Time slicing lets the two threads alternate, while m_bFinishing or slicing
 * turned off makes a pass run straight through.
 */
#include "engine/shell/cLoader_Helper.h"
#include "platform/host/hook_table.h"

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/LOAread.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "engine/shell/WORmain.h"
#include "engine/shell/cLoaderHooks.h"
#include "framework/MEMdyn.h"
#include "framework/event.h"
#include "framework/memallocdl283.h"
#include "framework/memhook.h"
#include "framework/system.h"
#include "framework/thread.h"
#include "graphics/display/GDInterface.h"
#include "platform/os/os_interrupt_host.h"
#include "platform/os/os_report.h"
#include "platform/vi/vi.h"
#include "ui/InterfaceManager.h"
#include "ui/Text.h"

cLoader* gpLoader = nullptr;
namespace {
host::HookTable<cLoaderEngineHooks> s_cLoader_EngineHooks("loader engine");
}  // namespace
void cLoader_SetEngineHooks(const cLoaderEngineHooks* hooks) { s_cLoader_EngineHooks.Install(hooks); }
// The table in force, or one whose slots are all empty.
const cLoaderEngineHooks& cLoader_EngineHooks() { return s_cLoader_EngineHooks.InForce(); }
std::atomic<uint32_t> VBlankCounter{0};
uint32_t g_CPTWait = 0;
uint32_t g_CPTData = 0;
int64_t gs64NextTableCall = 0;

namespace {

// Serves both as "no key" in the lists and as the archive's "no address" answer, so it is tested
// beside 0.
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// The loader thread: names itself and runs the entry.
class XenonThread : public Quor::Thread {
 public:
  XenonThread(void (*entry)(void*), void* argument) : m_pEntry(entry), m_pArgument(argument) {}
  void Run() override {
    SetName("cLoader");
    m_pEntry(m_pArgument);
  }

 private:
  void (*m_pEntry)(void*);
  void* m_pArgument;
};

// Turns a key into the world's current address through the archive, or null when there is no
// manager, no entry or no address. Callers keep keys rather than pointers, so a world destroyed in
// the meantime comes back as null instead of a stale address.
WOR_tdst_World_* RegisteredWorld(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  const uintptr_t p = m != nullptr ? m->SearchAddressWithKey(key) : kNoKey;
  return p == 0 || p == kNoKey ? nullptr : reinterpret_cast<WOR_tdst_World_*>(p);
}

// The retrace advances the loader's clock; the callback in place before it still runs.
VIRetraceCallback s_PreviousRetrace = nullptr;
// The loader compares the counter with its last value for equality alone, so a wrap from
// 0xFFFFFFFF to 0 still counts as a new retrace.
void OnRetrace(uint32_t count) {
  VBlankCounter.fetch_add(1);
  if (s_PreviousRetrace != nullptr) s_PreviousRetrace(count);
}

}  // namespace

// ---- Synchroniser ----

SynchroXenon::~SynchroXenon() {
  // The thread goes before the events it waits on. The owner must have called StopThread first, as
  // ~cLoader does, so that the thread has already been joined.
  delete m_pThread;
  delete m_pMainEvent;
  delete m_pLoaderEvent;
  delete m_pIdleEvent;
}

// Tells whether the main thread has to wait for the loader: a critical section is open, slicing is
// on and no finish is asked for. Depth 1 with slicing 1 and finishing 0 gives true; setting
// finishing to 1 gives false, so Sync returns and FinishCurrentLoad can go on polling.
bool SynchroXenon::Sliced() const {
  return m_pOwner->m_iCriticalDepth.load() > 0 && m_pOwner->m_bFinishing.load() == 0 &&
         m_pOwner->m_bTimeSlicing.load() == 1;
}

bool SynchroXenon::StartThread(void (*entry)(void*), void* argument) {
  m_pMainEvent = new Quor::Event(false, true);
  m_pLoaderEvent = new Quor::Event(false, true);
  m_pIdleEvent = new Quor::Event(false, false);
  // The three events must exist by now, because the first thing MainLoop does after storing its id
  // is to call WaitSema, which touches all of them.
  auto* t = new XenonThread(entry, argument);
  t->SetPriority(16);
  t->SetStackSize(0x20000);
  m_pThread = t;
  return t->Start();
}

bool SynchroXenon::CheckSema() { return m_pIdleEvent->TryWait(); }

void SynchroXenon::ForceSema() { m_pIdleEvent->SetDone(); }

void SynchroXenon::WaitSema() {
  m_pIdleEvent->SetDone();
  // Reset before the main event is set. In the other order, a main thread woken at once could call
  // Start before the reset, and its wake-up would be erased.
  m_pLoaderEvent->Reset();
  m_pMainEvent->SetDone();
  // Host: the exit word is read once the stale wake-ups are drained. A stop asked for while the thread was
  // on its way here (preempted after its last wake-up) has had its wake-up drained with them, and waiting
  // now would wait for ever.
  if (m_pOwner->m_bExit.load() != 0) return;
  // While a finish is asked for there is no wait at all: the thread goes straight on, since the
  // main thread is polling for the end of the pass and not taking turns.
  if (m_pOwner->m_bFinishing.load() == 0) m_pLoaderEvent->WaitUntilDone();
}

void SynchroXenon::SignalSema() {
  Start();
  if (Sliced()) m_pMainEvent->WaitUntilDone();
}

void SynchroXenon::Start() {
  m_pIdleEvent->Reset();
  // Cleared before the loader is released, so that the wait in Sync or SignalSema is for a
  // hand-over made after this start. Clearing it afterwards could erase the loader's answer.
  if (Sliced()) m_pMainEvent->Reset();
  m_pLoaderEvent->SetDone();
}

// The wait ends when the loader yields in WaitSema, leaves its outermost critical section or is
// being stopped. Outside a sliced section it returns without waiting, and both threads may run.
void SynchroXenon::Sync() {
  m_pIdleEvent->SetDone();
  if (Sliced()) m_pMainEvent->WaitUntilDone();
}

bool SynchroXenon::InLoaderThread() { return Quor::System::GetTID() == m_pOwner->m_ulThreadId.load(); }

void SynchroXenon::StopThread() {
  if (m_pThread == nullptr) return;
  // Host: the thread loop sees the exit word at its next wake-up and returns, so the thread is joined.
  m_pOwner->m_bExit.store(1);
  m_pMainEvent->SetDone();
  // Set after the exit word. WaitSema resets this event and then reads the word, so the thread
  // either sees the stop or finds the event set.
  m_pLoaderEvent->SetDone();
  m_pThread->BlockUntilStopped(Quor::Event::kInfinite);
}

void SynchroXenon::WakeMainThread() { m_pMainEvent->SetDone(); }

void SynchroXenon::LetThreadExit() { m_pLoaderEvent->SetDone(); }

// ---- Loader ----

cLoader::cLoader(WOR_tdst_World_* super)
    : m_pActiveSet(new std::set<uint32_t>()), m_pWantedSet(new std::set<uint32_t>()), m_pSuperWorld(super) {
  m_ulLastVBlank = VBlankCounter.load();
  InitializeMergeWorld();
  // Stored in the member before the thread starts, since MainLoop and the thread tests reach the
  // synchroniser through m_pSynchro.
  m_pSynchro = new SynchroXenon(this);
  if (!m_pSynchro->StartThread(&cLoader::ThreadEntry, this)) {
    OSReport("cLoader: the loader thread cannot start; world lists load synchronously\n");
    // The thread id also stays 0 in this case, which makes FinishCurrentLoad return at once and
    // keeps the wait at the end of this constructor from lasting for ever.
    m_bEnabled = 0;
  }
  InitializeHelpers();
  // Wait until the thread knows its id, so that the thread tests are right from the first call.
  while (m_bEnabled != 0 && m_ulThreadId.load() == 0) Quor::System::Sleep(1);
}

// Ends the pass in hand, joins the thread, then purges on the calling thread. Clearing
// m_ulThreadId makes the loader thread tests false, so the purge's work is done directly and not
// queued. The collection is repeated because one run stops at its budget and leaves the rest for
// the next. The helpers go last, as the purge and the collector still use them.
cLoader::~cLoader() {
  if (m_ulThreadId.load() != 0) FinishCurrentLoad();
  m_bEnabled = 0;
  m_bTimeSlicing = 0;
  m_pSynchro->StopThread();
  delete m_pSynchro;
  m_pSynchro = nullptr;
  m_ulThreadId = 0;
  PurgeLoadedWorlds(1);
  DoGarbageCollect();
  while (HasEntriesToGarbageCollect()) DoGarbageCollect();
  FreeMergeWorld();
  ShutdownHelpers();
  delete m_pActiveSet;
  delete m_pWantedSet;
}

bool cLoader::OnLoaderThread() const {
  return m_pSynchro != nullptr && m_ulThreadId.load() != 0 && m_pSynchro->InLoaderThread();
}

void cLoader::StartLoader() {
  // Only an idle value of 1 means at rest: 0 is a pass under way and -1 a finish asked for by
  // FinishCurrentLoad. In either of those the loader still has to be woken.
  if (m_iIdle.load() == 1 && m_ulRequestedWOL.load() == m_ulCurrentWOL.load()) return;
  m_pSynchro->Start();
}

void cLoader::SyncLoader() {
  if (m_iIdle.load() == 1 && m_ulRequestedWOL.load() == m_ulCurrentWOL.load()) return;
  m_pSynchro->Sync();
}

void cLoader::WakeLoader() {
  StartLoader();
  SyncLoader();
}

// Blocks until the requested list is the current one and no pass is running. MainLoop holds the
// section for a whole pass, so Enter waits for a pass already begun. With key 7 requested and 3
// current, this thread may get the section first, see 7 != 3 and go round again; after the pass
// current is 7, idle is 1 and the loop ends. Without a thread it does nothing.
void cLoader::FinishCurrentLoad() {
  if (m_ulThreadId.load() == 0) return;
  int32_t idle = 1;
  m_iIdle.compare_exchange_strong(idle, -1);
  m_bFinishing = 1;
  // Host: rather than trusting a fixed sleep to let the thread pick the request up, wake it until the pass
  // asked for has run through critical section 12.
  for (;;) {
    m_pSynchro->Start();
    m_pSynchro->Sync();
    Quor::System::Sleep(1);
    CriticalSections::Enter(CriticalSections::eCS_BackgroundLoader);
    const bool done = m_iIdle.load() != 0 && (m_bEnabled == 0 || m_ulRequestedWOL.load() == m_ulCurrentWOL.load());
    CriticalSections::Leave(CriticalSections::eCS_BackgroundLoader);
    if (done) break;
  }
  // Still -1 if no turn of MainLoop has ended since the exchange above; it must go back to 1, the
  // value StartLoader, SyncLoader and ChangeWorld take as at rest.
  if (m_iIdle.load() == -1) m_iIdle = 1;
  m_bFinishing = 0;
}

// Yields at most once per retrace. With m_ulLastVBlank at 100 and the counter at 100 the loader
// works on; at 101 it waits. If it is woken at 103 it stores 103, so the blanks spent waiting do
// not cause another yield.
void cLoader::CheckUsedTime() {
  if (!OnLoaderThread()) return;
  // Host: a retrace interrupt is taken at switch points only, so each time check is one; on the console
  // the retrace preempts the loader wherever it is.
  OSHostSwitchPoint();
  if (m_bTimeSlicing.load() == 0 || m_bFinishing.load() != 0) return;
  if (m_ulLastVBlank.load() == VBlankCounter.load()) return;
  ++g_CPTWait;
  m_pSynchro->WaitSema();
  m_ulLastVBlank = VBlankCounter.load();
}

void cLoader::BeginCriticalSection() {
  if (!OnLoaderThread()) return;
  // fetch_add returns the old depth, so nested sections skip the time check. The depth is raised
  // before the check: if the loader yields here, the main thread's next Start and Sync already see
  // an open section and wait for it.
  if (m_iCriticalDepth.fetch_add(1) == 0) {
    m_pSynchro->ForceSema();
    CheckUsedTime();
  }
}

void cLoader::EndCriticalSection() {
  if (!OnLoaderThread()) return;
  // An old depth of 1 means the outermost section is closing. A main thread waiting in Sync is
  // released here and need not wait for the loader's next yield.
  if (m_iCriticalDepth.fetch_sub(1) == 1 && m_bFinishing.load() == 0 && m_bTimeSlicing.load() != 0)
    m_pSynchro->WakeMainThread();
}

// Inside a sliced section a slow disc would hold up the main thread, so the loader yields again
// and again until the archive is ready. A finish request ends the waiting. The last retrace is
// refreshed so that the next time check does not yield straight away.
void cLoader::WaitForData() {
  if (!OnLoaderThread() || m_bTimeSlicing.load() == 0 || m_iCriticalDepth.load() <= 0) return;
  BFManager* m = BFManager::GetInstance();
  while (m != nullptr && m_bFinishing.load() == 0 && m->IsReadyToRead() == 0) {
    ++g_CPTData;
    m_pSynchro->WaitSema();
    m_ulLastVBlank = VBlankCounter.load();
  }
  m_ulLastVBlank = VBlankCounter.load();
}

void cLoader::InitializeHelpers() {
  GarbageCollector::Initialize();
  if (ObjectDestroyHelper::sm_pInstance == nullptr) ObjectDestroyHelper::sm_pInstance = new ObjectDestroyHelper();
  if (ObjectDetachHelper::sm_pInstance == nullptr) ObjectDetachHelper::sm_pInstance = new ObjectDetachHelper();
  if (ObjectDeactivateHelper::sm_pInstance == nullptr)
    ObjectDeactivateHelper::sm_pInstance = new ObjectDeactivateHelper();
}

// Takes the helpers down in the reverse order of InitializeHelpers. Each pointer is nulled, since
// the queueing methods test it and then do nothing or return false or 0.
void cLoader::ShutdownHelpers() {
  delete ObjectDeactivateHelper::sm_pInstance;
  ObjectDeactivateHelper::sm_pInstance = nullptr;
  delete ObjectDetachHelper::sm_pInstance;
  ObjectDetachHelper::sm_pInstance = nullptr;
  delete ObjectDestroyHelper::sm_pInstance;
  ObjectDestroyHelper::sm_pInstance = nullptr;
  GarbageCollector::Shutdown();
}

bool cLoader::DestroyWorldObjects(WOR_tdst_World_* world) {
  if (!OnLoaderThread() || ObjectDestroyHelper::sm_pInstance == nullptr) return false;
  return ObjectDestroyHelper::sm_pInstance->DestroyWorldObjects(world);
}

void cLoader::NotifyRemove(OBJ_tdst_GameObject_* object) {
  ObjectDestroyHelper* h = ObjectDestroyHelper::sm_pInstance;
  // World() is null outside a destroy pass, so removals at other times are not passed on.
  if (h != nullptr && h->World() != nullptr && OnLoaderThread()) h->OnRemoveObject(object);
}

uint32_t cLoader::QueueObjectForDetach(OBJ_tdst_GameObject_* object) {
  return ObjectDetachHelper::sm_pInstance != nullptr ? ObjectDetachHelper::sm_pInstance->AddObject(object) : 0;
}

void cLoader::DetachQueuedObjects(WOR_tdst_World_* world) {
  if (ObjectDetachHelper::sm_pInstance != nullptr) ObjectDetachHelper::sm_pInstance->DetachAllObjects(world);
}

void cLoader::QueueWorldForDeactivate(WOR_tdst_World_* world) {
  if (ObjectDeactivateHelper::sm_pInstance != nullptr) ObjectDeactivateHelper::sm_pInstance->AddWorld(world);
}

void cLoader::DeactivateQueuedObjects() {
  if (ObjectDeactivateHelper::sm_pInstance != nullptr) ObjectDeactivateHelper::sm_pInstance->DeactivateAllObjects();
}

bool cLoader::AddToGarbageCollect(uint32_t kind, void* pointer) {
  // Refused while finishing as well: the main thread may then be polling in FinishCurrentLoad,
  // which runs no collection. On false the caller must do the work itself.
  if (!OnLoaderThread() || m_bTimeSlicing.load() == 0 || m_bFinishing.load() != 0) return false;
  return GarbageCollector::sm_pInstance != nullptr && GarbageCollector::sm_pInstance->AddObject(kind, pointer);
}

void cLoader::DoGarbageCollect() {
  if (GarbageCollector* gc = GarbageCollector::sm_pInstance) {
    gc->DoFlushTemporaryRequests();
    gc->DoGarbageCollect();
  }
}

bool cLoader::HasEntriesToGarbageCollect() const {
  const GarbageCollector* gc = GarbageCollector::sm_pInstance;
  return gc != nullptr && gc->Count() != 0;
}

void cLoader::ThreadEntry(void* argument) { static_cast<cLoader*>(argument)->MainLoop(); }

void cLoader::MainLoop() {
  m_ulThreadId = Quor::System::GetTID();
  for (;;) {
    m_pSynchro->WaitSema();
    if (m_bExit.load() != 0) return;
    CriticalSections::Enter(CriticalSections::eCS_BackgroundLoader);
    if (m_bEnabled != 0 && m_ulRequestedWOL.load() != m_ulCurrentWOL.load()) LoadWOL();
    TAB_TablesManager_Call();
    // Seconds plus 60,000,000, as the engine sets it: the next call is never due.
    if (CTimeManager* time = CTimeManager::GetInstance())
      gs64NextTableCall = static_cast<int64_t>(time->GetTime_s64() / 1000000u) + 60000000;
    // Both words change inside the section, the same one FinishCurrentLoad takes before it reads
    // the idle word, so it cannot see a pass that is half closed.
    m_iIdle = 1;
    m_bFinishing = 0;
    CriticalSections::Leave(CriticalSections::eCS_BackgroundLoader);
  }
}

void cLoader::LoadWOL() {
  g_CPTData = g_CPTWait = 0;
  m_iIdle = 0;
  // Taken at the start of the pass, not at its end. A request made while the pass runs leaves the
  // two keys different, and MainLoop starts another pass at its next turn. m_ulMergedWOL is what
  // tells that a list has been merged.
  m_ulCurrentWOL = m_ulRequestedWOL.load();
  m_ulLastVBlank = VBlankCounter.load();
  ManageLists();
  CheckUsedTime();
  if (CInterfaceManager::m_pInstance != nullptr) CInterfaceManager::m_pInstance->ClearClips(1);
  // Purging and the allocators' collection come before LoadWorlds, so the memory given back is
  // there for the worlds that follow.
  PurgeLoadedWorlds(0);
  PurgeUnUsedTextures();
  if (CTimeManager* time = CTimeManager::GetInstance(); time != nullptr && time->GetTimerList() != nullptr)
    time->GetTimerList()->Clear();
  FreeAllStrings();
  // What the purge queued is collected by the main thread's dynamic-loading tick while this thread waits
  // at its hand-overs; without hand-overs it is collected here.
  while (HasEntriesToGarbageCollect()) {
    // Opening the section makes a time check, which is where this loop yields, and closing it each
    // turn wakes a waiting main thread. The queue can therefore be emptied by the main thread
    // while this one waits.
    cLoaderAutoCriticalSection section;
    if (m_bTimeSlicing.load() == 0 || m_bFinishing.load() != 0 || m_ulThreadId.load() == 0) DoGarbageCollect();
  }
  {
    Quor::MemAutoLock lock;
    if (Quor::MemDefaultAllocator* a = Quor::MemDefaultAllocator::Instance()) a->GarbageCollect();
    if (Quor::MemAllocDl283* a = GetMEM2Allocator()) a->GarbageCollect();
  }
  LoadWorlds();
  CheckUsedTime();
  if (m_bTimeSlicing.load() == 0 && m_bUpdatePrefetch != 0) UpdatePrefetchSet();
  MergeLoadedWorlds();
}

// Sorts prefetched worlds out of the wanted set. If the list names 1 and 2, and 3 was prefetched,
// wanted goes from {1, 2, 3} to {1, 2} and active gains 3. After the swap in ChangeWorld, 3 is in
// the old set, so it is deactivated but stays loaded when deactivateOnly is set.
void cLoader::UpdatePrefetchSet() {
  BFManager* m = BFManager::GetInstance();
  const WOLInfo* info = m != nullptr ? m->GetWOLInfo(m_ulCurrentWOL.load()) : nullptr;
  if (info == nullptr) return;
  const std::set<uint32_t> named(info->pul_Keys, info->pul_Keys + info->ul_NbKeys);
  for (const auto& [key, state] : m_LoadedMap)
    if (named.count(key) == 0 && m_pWantedSet->erase(key) != 0) m_pActiveSet->insert(key);
}

void cLoader::MarkForPurge(std::map<uint32_t, int32_t>::iterator it) {
  // With slicing the main thread is still playing the active set, so its worlds are spared until
  // ChangeWorld. If {1, 2} is in play and {2, 3} is wanted, a sliced pass leaves 1 merged, while
  // an unsliced one marks it for purging here.
  const std::set<uint32_t>* keep = m_bTimeSlicing.load() != 0 ? m_pActiveSet : m_pWantedSet;
  if (it->second != eMerged || keep->count(it->first) != 0) return;
  it->second = eToPurge;
  if (WOR_tdst_World_* w = RegisteredWorld(it->first)) QueueWorldForDeactivate(w);
}

void cLoader::ManageLists() {
  m_pWantedSet->clear();
  for (uint32_t k : m_Prefetch)
    if (k != 0 && k != kNoKey) WOR_AddWorldToSet(m_pWantedSet, k);
  BFManager* m = BFManager::GetInstance();
  const uint32_t key = m_ulCurrentWOL.load();
  const WOLInfo* info = m != nullptr ? m->GetWOLInfo(key) : nullptr;
  if (info != nullptr) {
    for (uint32_t i = 0; i < info->ul_NbKeys; ++i) m_pWantedSet->insert(info->pul_Keys[i]);
    // 0 stands for "no last world", which is what GetLastFetchedWorldPointer tests; the other
    // branch turns kNoKey into 0 for the same reason.
    m_ulLastFetchedWOW = info->ul_NbKeys != 0 ? info->pul_Keys[info->ul_NbKeys - 1] : 0;
  } else {
    LOA_OverrideKeyChecks(true);
    if (m != nullptr) m->BeginSpeedMode(key);
    WaitForData();
    const uint32_t last = WOR_ExpandWorldList(key, m_pWantedSet, 1);
    m_ulLastFetchedWOW = last == kNoKey ? 0 : last;
    CheckUsedTime();
    if (m != nullptr) m->EndSpeedMode();
    LOA_OverrideKeyChecks(false);
  }
  CheckUsedTime();
  m_ToLoad.clear();
  // A held world that is wanted again is taken back instead of being reloaded. With 1 merged, 2
  // marked for purging and {1, 2, 3} wanted, only 3 is put in m_ToLoad and 2 returns to merged.
  for (uint32_t k : *m_pWantedSet) {
    auto it = m_LoadedMap.find(k);
    if (it == m_LoadedMap.end())
      m_ToLoad.insert(k);
    else if (it->second == eDying || it->second == eToPurge)
      it->second = eMerged;
  }
  for (auto it = m_LoadedMap.begin(); it != m_LoadedMap.end(); ++it)
    if (m_pWantedSet->count(it->first) == 0) MarkForPurge(it);
  DeactivateQueuedObjects();
}

void cLoader::LoadWorlds() {
  CheckUsedTime();
  BFManager* m = BFManager::GetInstance();
  const uint32_t asked = m_ulRequestedWOL.load();
  for (uint32_t key : m_ToLoad) {
    if (RegisteredWorld(key) == nullptr) {
      if (m != nullptr) m->BeginSpeedMode(key);
      WaitForData();
      WOR_tdst_World_* w = WOR_pst_LoadWorld(key);
      CheckUsedTime();
      if (m != nullptr) m->EndSpeedMode();
      // Host: the console read the world's textures on from its load stream; the disc's streams carry
      // none, so they are read by key once the stream is closed.
      if (GDInterface* d = MAI_gst_MainHandles.pst_DisplayData; d != nullptr && w != nullptr)
        d->LoadWorldTextures(w);
      CheckUsedTime();
      WOR_LoadWorldSoundPackage(key);
    }
    // Entered whether the world was just read or was already registered. One that has no address
    // is entered too; the merge then finds nothing to join and moves on.
    m_LoadedMap[key] = eLoaded;
    // A new request abandons the pass; what was loaded is still merged.
    if (m_ulRequestedWOL.load() != asked) break;
  }
  Text::LoadQueuedWorldTXTs();
}

void cLoader::MergeLoadedWorlds() {
  WOR_tdst_World_* merge = OnLoaderThread() ? GetMergeWorld(nullptr, m_pSuperWorld) : nullptr;
  // Null from here on means that objects go straight into the super world's tables and that the
  // joining step below is skipped.
  if (merge == m_pSuperWorld) merge = nullptr;
  for (auto& [key, state] : m_LoadedMap) {
    if (state != eLoaded) continue;
    if (WOR_tdst_World_* w = RegisteredWorld(key)) {
      WOR_MergeWorld(m_pSuperWorld, w, 0, merge != nullptr ? merge : m_pSuperWorld);
      // A last world without a colour of its own leaves the screen's colour as the merge left it, so
      // that the world change does not hand the super world a black backdrop.
      if (key == m_ulLastFetchedWOW) {
        m_ulBackgroundColor = w->b_HasBackgroundColor != 0 || m_pSuperWorld == nullptr
                                  ? w->ul_BackgroundColor
                                  : m_pSuperWorld->ul_BackgroundColor;
        m_bKeptBackgroundColor = true;
      }
    }
    CheckUsedTime();
    state = eMerged;
  }
  // Without slicing, ChangeWorld follows with these sets, and its walk over the old active set
  // must cover all merged worlds, including those the new list does not name.
  if (m_bTimeSlicing.load() == 0)
    for (auto& [key, state] : m_LoadedMap)
      if (state == eMerged) m_pActiveSet->insert(key);
  if (merge != nullptr) MergeWorldTables(m_pSuperWorld);
  m_ulMergedWOL = m_ulCurrentWOL.load();
  // From here the time checks no longer yield, so the closing steps run in one stretch. MainLoop
  // clears the word at the end of the pass.
  m_bFinishing = 1;
  WOR_World_ResolveAIRef(m_pSuperWorld);
  AI_UpdateDynAIStackAfterword();
  if (m_pSuperWorld != nullptr) m_pSuperWorld->b_BroadPhaseRefresh = 1;
  ++gulLoadingCpt;
}

// Works in three steps whose order matters: take all the leaving worlds out of the super world,
// detach the objects this queued, then destroy the worlds. Destroying a world earlier could leave
// the detach queue with pointers to freed objects. A nonzero argument takes each entry whatever
// its state; otherwise those marked eToPurge go.
void cLoader::PurgeLoadedWorlds(int32_t all) {
  cLoaderAutoCriticalSection section;
  auto purged = [all](int32_t state) { return all != 0 || state == eToPurge; };
  for (auto& [key, state] : m_LoadedMap) {
    if (!purged(state)) continue;
    if (WOR_tdst_World_* w = RegisteredWorld(key)) {
      if (m_pSuperWorld != nullptr) WOR_RemoveWorld(m_pSuperWorld, w, 1);
      CheckUsedTime();
    }
  }
  if (m_pSuperWorld != nullptr) DetachQueuedObjects(m_pSuperWorld);
  for (auto it = m_LoadedMap.begin(); it != m_LoadedMap.end();) {
    if (!purged(it->second)) {
      ++it;
      continue;
    }
    if (WOR_tdst_World_* w = RegisteredWorld(it->first)) {
      CheckUsedTime();
      WOR_World_Destroy(w);  // the archive forgets its address
      CheckUsedTime();
    }
    m_pActiveSet->erase(it->first);
    it = m_LoadedMap.erase(it);
  }
  const bool handOversOff = m_bTimeSlicing.load() == 0 || m_ulThreadId.load() == 0;
  if (handOversOff && m_bKeepGenerated == 0 && m_pSuperWorld != nullptr)
    cLoader_DestroyAllGeneratedGAOs(m_pSuperWorld, 0, 0);
  GroupObjList.FreeObjects();
}

void cLoader::ChangeWorld(uint32_t key, int32_t deactivateOnly) {
  cLoaderAutoCriticalSection section;
  CTimeManager* time = CTimeManager::GetInstance();
  if (m_iIdle.load() != 1) {
    if (time != nullptr) time->m_SkipNextUpdate = 1;
    FinishCurrentLoad();
  }
  // Compared with the merged list, so a list already merged in the background needs no further
  // pass and only the switch below remains.
  if (key != m_ulMergedWOL.load()) {
    if (time != nullptr) time->m_SkipNextUpdate = 1;
    m_ulRequestedWOL = key;
    FinishCurrentLoad();
  }
  std::set<uint32_t>* old = m_pActiveSet;
  m_pActiveSet = m_pWantedSet;
  m_pWantedSet = old;
  // With {1, 2} in play and {2, 3} wanted, the swap makes {2, 3} active and this walk sees {1, 2}:
  // 2 is skipped and 1 is deactivated or marked for the purge below.
  for (uint32_t k : *old) {
    if (m_pActiveSet->count(k) != 0) continue;
    if (deactivateOnly != 0) {
      if (WOR_tdst_World_* w = RegisteredWorld(k)) WOR_DeactivateWorldObjects(w);
    } else {
      auto it = m_LoadedMap.find(k);
      if (it != m_LoadedMap.end()) it->second = eToPurge;
    }
  }
  if (deactivateOnly == 0) {
    old->clear();
    PurgeLoadedWorlds(0);
  }
  for (uint32_t k : *m_pActiveSet)
    if (WOR_tdst_World_* w = RegisteredWorld(k)) WOR_ActivateWorldObjects(w);
  if (m_pSuperWorld != nullptr && m_bKeptBackgroundColor)
    m_pSuperWorld->ul_BackgroundColor = m_ulBackgroundColor;
  m_ulShownWOL = m_ulMergedWOL.load();
  WOR_gb_FirstTrameAfterLoad = 1;
  cLoader_RestartFrames();
}

WOR_tdst_World_* cLoader::SyncLoadWOL(uint32_t key, int32_t mode, int32_t keepPrefetch) {
  cLoaderAutoCriticalSection section;
  FinishCurrentLoad();
  m_bTimeSlicing = 0;
  WOR_ReclaimPagBuffers(m_pSuperWorld);
  // With prefetched keys, current is set to 0 so that a nonzero key differs from it and a full
  // pass runs even for the list already loaded.
  if (!m_Prefetch.empty()) m_ulCurrentWOL = 0;
  m_bUpdatePrefetch = keepPrefetch == 0 ? 1 : 0;
  m_bKeepGenerated = static_cast<uint32_t>(mode);
  bool full = false;
  if (key != m_ulCurrentWOL.load()) {
    // With both sets empty, the unsliced pass itself purges the merged worlds that are not wanted,
    // and the merge refills the active set. That is why ChangeWorld is then asked only to
    // deactivate.
    m_pActiveSet->clear();
    m_pWantedSet->clear();
    m_ulRequestedWOL = key;
    FinishCurrentLoad();
    full = true;
  }
  ChangeWorld(key, full ? 1 : 0);
  m_bTimeSlicing = 1;
  m_bKeepGenerated = m_bUpdatePrefetch = 0;
  return GetLastFetchedWorldPointer();
}

// Records a world as merged and in play without a pass, so that later passes can keep it or purge
// it like the others.
void cLoader::AddToLoadedMap(uint32_t key) {
  m_LoadedMap[key] = eMerged;
  m_pActiveSet->insert(key);
}

WOR_tdst_World_* cLoader::GetLastFetchedWorldPointer() const {
  return m_ulLastFetchedWOW == 0 ? nullptr : RegisteredWorld(m_ulLastFetchedWOW);
}

cLoaderAutoCriticalSection::cLoaderAutoCriticalSection() {
  if (gpLoader != nullptr) gpLoader->BeginCriticalSection();
}

cLoaderAutoCriticalSection::~cLoaderAutoCriticalSection() {
  if (gpLoader != nullptr) gpLoader->EndCriticalSection();
}

void StartStreamingThread(WOR_tdst_World_* super) {
  // A second call must not reach the line below: it would save OnRetrace as its own predecessor,
  // and the callback would then call itself without end.
  if (gpLoader != nullptr) return;
  s_PreviousRetrace = VISetPreRetraceCallback(&OnRetrace);
  gpLoader = new cLoader(super);
}

void StopStreamingThread() {
  cLoader* l = gpLoader;
  if (l == nullptr) return;
  delete l;
  // Nulled after the deletion, because the critical section guards used by the final purge still
  // go through gpLoader.
  gpLoader = nullptr;
  // Put the callback found back, unless another was installed since.
  VIRetraceCallback mine = VISetPreRetraceCallback(s_PreviousRetrace);
  if (mine != &OnRetrace) VISetPreRetraceCallback(mine);
  s_PreviousRetrace = nullptr;
}
