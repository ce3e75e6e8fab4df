// The motion-recognition bridge: slots, the classifier table and the classifier loader thread.
//
// Two locks. The queue lock guards the load requests between the script thread and the loader. The
// runtime lock keeps the loader's calls into the motion runtime (rebuilding a classifier, ending the
// recognitions that use the one it replaces, deleting it) from overlapping the script functions' calls:
// the runtime and the slot tables have no lock of their own. The loader reads the disc outside both, so
// the script thread never waits for the drive.
#include "engine/script/AIVuriVode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "engine/base/GC_File.h"
#include "engine/base/MATHstruct.h"
#include "engine/script/AIVuriVode_private.h"
#include "framework/MEMdyn.h"
#include "motion/core/motionClassifier.h"
#include "motion/core/motionSet.h"
#include "motion/core/serial.h"
#include "platform/nand/nand.h"
#include "platform/os/os.h"

int32_t g_bDisableVuriVode = 0;
PendingMotionFile s_pendingFiles[AI_VURIVODE_Cl_PendingFileCount];
int32_t s_nextPendingFileIndex = 0;

namespace {

constexpr int32_t kLoaderPriority = 16;
constexpr uint32_t kLoaderStackSize = 65536;
constexpr OSTime kLoaderPeriodMs = 16;

int32_t s_initialized = 0;
lmAcc s_accels[AI_VURIVODE_Cl_AccelCount];
lmMotion s_activeMotions[AI_VURIVODE_Cl_AccelCount];
lmClassifier s_activeClassifiers[AI_VURIVODE_Cl_AccelCount];
lmClassifier s_allClassifiers[AI_VURIVODE_Cl_ClassifierCount];
std::vector<PendingClassifier*> s_classifiersToLoad;
OSMutex s_queueLock;
// A request the loader has taken off the queue and not finished; under the queue's lock.
bool s_loading = false;
OSMutex s_runtimeLock;
OSThread s_lmThread;
OSThread* s_lmpThread = nullptr;
alignas(32) uint8_t lm_threadStack[kLoaderStackSize];
int32_t s_lmRunThread = 0;
int32_t s_blmThreadIsRunning = 0;

void* allocateForVuriVode(unsigned long size) {
  if (size > std::numeric_limits<uint32_t>::max()) return nullptr;
  return _MEM_p_Alloc(static_cast<uint32_t>(size), nullptr);
}

void freeForVuriVode(void* p) { _MEM_Free(p); }

class RuntimeLock {
 public:
  RuntimeLock() { OSLockMutex(&s_runtimeLock); }
  ~RuntimeLock() { OSUnlockMutex(&s_runtimeLock); }
  RuntimeLock(const RuntimeLock&) = delete;
  RuntimeLock& operator=(const RuntimeLock&) = delete;
};

// The whole file in a block of the default allocator, or null (missing, empty, too large for memory or
// read short: a short read would hand the runtime a buffer whose tail is not the file's).
uint8_t* ReadClassifierFile(const char* fileName, int* length) {
  GC_file* file = GC_fOpen(fileName, "rb");
  if (file == nullptr) return nullptr;
  uint8_t* buffer = nullptr;
  const uint32_t size = file->ul_Length;
  if (size > 0 && size <= static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    buffer = static_cast<uint8_t*>(_MEM_p_Alloc(size, nullptr));
    if (buffer != nullptr && GC_fRead(file, buffer, size) != size) {
      _MEM_Free(buffer);
      buffer = nullptr;
    }
  }
  GC_fClose(file);
  if (buffer != nullptr) *length = static_cast<int>(size);
  return buffer;
}

// Rebuilds the classifier from the buffer; the runtime copies what it needs. Runtime lock held.
lmClassifier UnserializeBuffer(const uint8_t* buffer, int length) {
  if (buffer == nullptr || !s_initialized) return nullptr;
  return lmUnserializeClassifier(reinterpret_cast<const char*>(buffer), length);
}

// Stores the classifier (or null) under id: the recognitions that use the one id held end, and it is
// deleted. Runtime lock held, runtime open.
void StoreClassifier(int id, lmClassifier fresh) {
  if (lmClassifier old = s_allClassifiers[id]) {
    for (int i = 0; i < AI_VURIVODE_Cl_AccelCount; ++i) {
      if (s_activeClassifiers[i] != old) continue;
      lmEndClassify(s_accels[i]);
      s_activeClassifiers[i] = nullptr;
    }
    lmDeleteClassifier(old);
    s_allClassifiers[id] = nullptr;
  }
  if (fresh != nullptr) lmSetCalcMotionAccuracy(fresh, true);
  s_allClassifiers[id] = fresh;
}

}  // namespace

bool AI_VURIVODE_IsValidAccelID(int slot) { return slot >= 0 && slot < AI_VURIVODE_Cl_AccelCount; }

bool AI_VURIVODE_IsValidClassifierID(int id) { return id >= 0 && id < AI_VURIVODE_Cl_ClassifierCount; }

lmClassifier AI_VURIVODE_GetClassifier(int id) {
  if (!AI_VURIVODE_IsValidClassifierID(id)) return nullptr;
  RuntimeLock lock;
  return s_allClassifiers[id];
}

bool AI_VURIVODE_HasClassifier(int id) { return AI_VURIVODE_GetClassifier(id) != nullptr; }

void AI_VURIVODE_InitializeIfNeeded() {
  RuntimeLock lock;
  if (s_initialized) return;
  lmOpenMemoryCallback(&allocateForVuriVode, &freeForVuriVode);
  for (int i = 0; i < AI_VURIVODE_Cl_AccelCount; ++i) {
    s_accels[i] = nullptr;
    s_activeMotions[i] = nullptr;
    s_activeClassifiers[i] = nullptr;
  }
  for (lmClassifier& c : s_allClassifiers) c = nullptr;
  s_lmRunThread = 1;
  s_lmpThread = &s_lmThread;
  if (!s_blmThreadIsRunning) {
    if (OSCreateThread(s_lmpThread, &AI_VURIVODE_Thread, nullptr, lm_threadStack + kLoaderStackSize,
                       kLoaderStackSize, kLoaderPriority, OS_THREAD_ATTR_DETACH)) {
      OSResumeThread(s_lmpThread);
      s_blmThreadIsRunning = 1;
    }
  }
  s_initialized = 1;
}

void AI_VURIVODE_ShutDown() {
  RuntimeLock lock;
  if (!s_initialized) return;
  for (int i = 0; i < AI_VURIVODE_Cl_AccelCount; ++i) {
    if (s_activeMotions[i] != nullptr) {
      lmEndRecording(s_accels[i]);
      lmDeleteMotion(s_activeMotions[i]);
      s_activeMotions[i] = nullptr;
    }
    if (s_activeClassifiers[i] != nullptr) {
      lmEndClassify(s_accels[i]);
      s_activeClassifiers[i] = nullptr;
    }
    if (s_accels[i] != nullptr) {
      lmDeleteAcc(s_accels[i]);
      s_accels[i] = nullptr;
    }
  }
  for (lmClassifier& c : s_allClassifiers) {
    if (c == nullptr) continue;
    lmDeleteClassifier(c);
    c = nullptr;
  }
  lmClose();
  s_initialized = 0;
}

void AI_VURIVODE_PrepareAccelForNewAction(int slot) {
  if (!AI_VURIVODE_IsValidAccelID(slot)) return;
  RuntimeLock lock;
  if (!s_initialized) return;
  if (s_accels[slot] == nullptr) s_accels[slot] = lmNewAcc(0);
  if (s_activeMotions[slot] != nullptr) {
    lmEndRecording(s_accels[slot]);
    lmDeleteMotion(s_activeMotions[slot]);
    s_activeMotions[slot] = nullptr;
  }
  if (s_activeClassifiers[slot] != nullptr) {
    lmEndClassify(s_accels[slot]);
    s_activeClassifiers[slot] = nullptr;
  }
}

lmClassifier AI_VURIVODE_UnserializeClassifier(char* fileName) {
  int length = 0;
  uint8_t* buffer = ReadClassifierFile(fileName, &length);
  if (buffer == nullptr) return nullptr;
  lmClassifier c;
  {
    RuntimeLock lock;
    c = UnserializeBuffer(buffer, length);
  }
  _MEM_Free(buffer);
  return c;
}

void AI_VURIVODE_UnserializeClassifierWithID(int id, char* fileName) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id)) return;
  int length = 0;
  uint8_t* buffer = ReadClassifierFile(fileName, &length);
  {
    // Rebuilding and replacing under one hold of the lock, so that a restart of the runtime cannot come
    // between them and leave the table with a classifier of the closed runtime.
    RuntimeLock lock;
    if (s_initialized) {
      lmClassifier fresh = UnserializeBuffer(buffer, length);
      // Host: a file that is there but does not make a classifier is said, naming it (the runtime
      // reports nothing, and a game would otherwise run with the move never recognised).
      if (fresh == nullptr && buffer != nullptr)
        OSReport("VuriVode: the classifier file '%s' is damaged and was refused\n", fileName);
      StoreClassifier(id, fresh);
    }
  }
  if (buffer != nullptr) _MEM_Free(buffer);
}

void* AI_VURIVODE_Thread(void*) {
  while (s_lmRunThread) {
    PendingClassifier* request = nullptr;
    // Requests wait while the runtime is closed.
    bool open;
    {
      RuntimeLock lock;
      open = s_initialized != 0;
    }
    if (open) {
      OSLockMutex(&s_queueLock);
      if (!s_classifiersToLoad.empty()) {
        request = s_classifiersToLoad.back();
        s_classifiersToLoad.pop_back();
        s_loading = true;
      }
      OSUnlockMutex(&s_queueLock);
    }
    if (request != nullptr) {
      AI_VURIVODE_UnserializeClassifierWithID(request->classifierId, request->fileName);
      delete request;
      OSLockMutex(&s_queueLock);
      s_loading = false;
      OSUnlockMutex(&s_queueLock);
    }
    OSSleepTicks(OSMillisecondsToTicks(kLoaderPeriodMs));
  }
  return nullptr;
}

void AI_EvalFunc_VURIVODE_Initialize_C() {
  if (g_bDisableVuriVode) return;
  // One hold across both, so the loader sees the runtime either before or after the restart.
  RuntimeLock lock;
  AI_VURIVODE_ShutDown();
  AI_VURIVODE_InitializeIfNeeded();
}

void AI_EvalFunc_VURIVODE_UnserializeClassifier_C(int classifierId, char* fileName) {
  if (g_bDisableVuriVode || fileName == nullptr) return;
  // A name that does not fit the request is refused rather than cut, which would name another file.
  const size_t length = std::strlen(fileName);
  if (length >= AI_VURIVODE_Cul_FileNameSize) return;
  PendingClassifier* request = new (std::nothrow) PendingClassifier;
  if (request == nullptr) return;
  std::memcpy(request->fileName, fileName, length + 1);
  request->classifierId = classifierId;
  OSLockMutex(&s_queueLock);
  s_classifiersToLoad.push_back(request);
  OSUnlockMutex(&s_queueLock);
}

bool AI_VURIVODE_IsLoaderIdle() {
  OSLockMutex(&s_queueLock);
  const bool idle = s_classifiersToLoad.empty() && !s_loading;
  OSUnlockMutex(&s_queueLock);
  return idle;
}

int AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C() {
  OSLockMutex(&s_queueLock);
  const bool empty = s_classifiersToLoad.empty();
  OSUnlockMutex(&s_queueLock);
  return empty ? 1 : 0;
}

void AI_EvalFunc_VURIVODE_UpdateAccel_C(int slot, MATH_tdst_Vector_* acceleration) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidAccelID(slot) || acceleration == nullptr) return;
  RuntimeLock lock;
  if (s_accels[slot] == nullptr) return;
  const lmAccState sample{acceleration->x, acceleration->y, acceleration->z};
  lmUpdate(s_accels[slot], &sample);
}

void AI_EvalFunc_VURIVODE_StartMove_C(int slot) {
  if (g_bDisableVuriVode) return;
  AI_VURIVODE_InitializeIfNeeded();
  if (!AI_VURIVODE_IsValidAccelID(slot)) return;
  RuntimeLock lock;
  AI_VURIVODE_PrepareAccelForNewAction(slot);
  if (s_accels[slot] != nullptr) s_activeMotions[slot] = lmBeginRecording(s_accels[slot]);
}

void AI_EvalFunc_VURIVODE_StartRecognition_C(int slot, int classifierId) {
  if (g_bDisableVuriVode) return;
  AI_VURIVODE_InitializeIfNeeded();
  if (!AI_VURIVODE_IsValidAccelID(slot)) return;
  RuntimeLock lock;
  AI_VURIVODE_PrepareAccelForNewAction(slot);
  lmClassifier c = AI_VURIVODE_GetClassifier(classifierId);
  if (c == nullptr || s_accels[slot] == nullptr) return;
  s_activeClassifiers[slot] = c;
  lmBeginClassify(s_accels[slot], c);
}

float AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(int slot, float accuracyScale) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidAccelID(slot)) return 0.0f;
  RuntimeLock lock;
  if (s_activeClassifiers[slot] == nullptr) return 0.0f;
  float result = 0.0f;
  short recognised = lmEndClassify(s_accels[slot]);
  // A classifier with a segmenter ends its moves by itself: a move it stopped before this call has its
  // class in the stream, and the end answers undetermined for it. The move was recognised all the same.
  if (recognised == lmUndeterminedClass) recognised = lmGetSegmentedClass(s_accels[slot]);
  if (recognised == 0)
    result = lmGetMotionAccuracy(s_accels[slot], 0, accuracyScale);
  else if (recognised == lmUndeterminedClass)
    result = 0.0f;
  else
    result = -1.0f;
  s_activeClassifiers[slot] = nullptr;
  return result;
}

// ---- Recording --------------------------------------------------------------------------------------

namespace {

constexpr const char kHostPrefix[] = "host:vurivode\\QN";
constexpr const char kSuffix[] = ".raw";
// The longest stem whose path still fits its field with the terminator.
constexpr size_t kMaxStem =
    AI_VURIVODE_Cul_HostPathSize - 1 - (sizeof(kHostPrefix) - 1) - (sizeof(kSuffix) - 1);

// True when the whole file was written. A recording's write is best effort: the flash memory may be
// absent or full, and the record in memory stays either way.
bool WriteToFlash(const char* stem, const void* bytes, uint32_t size, const char* suffix = kSuffix) {
  char path[AI_VURIVODE_Cul_HostPathSize];
  std::snprintf(path, sizeof(path), "%s%s", stem, suffix);
  // A file of the same name goes first: writing over it would keep the tail of a longer recording.
  int32_t created = NANDCreate(path, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
  if (created == NAND_RESULT_EXISTS && NANDDelete(path) == NAND_RESULT_OK)
    created = NANDCreate(path, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0);
  if (created != NAND_RESULT_OK) return false;
  NANDFileInfo info;
  if (NANDOpen(path, &info, NAND_ACCESS_WRITE) != NAND_RESULT_OK) return false;
  const bool written = NANDWrite(&info, bytes, size) == static_cast<int32_t>(size);
  return NANDClose(&info) == NAND_RESULT_OK && written;
}

// Opens "<stem><suffix>" of the flash memory's home directory for reading.
bool OpenKeptFile(const char* stem, const char* suffix, NANDFileInfo* info) {
  char path[AI_VURIVODE_Cul_HostPathSize];
  std::snprintf(path, sizeof(path), "%s%s", stem, suffix);
  return NANDOpen(path, info, NAND_ACCESS_READ) == NAND_RESULT_OK;
}

}  // namespace

bool AI_VURIVODE_IsValidRecordingName(const char* fileName) {
  if (fileName == nullptr) return false;
  const size_t n = strnlen(fileName, kMaxStem + 1);
  if (n == 0 || n > kMaxStem) return false;
  if (std::strstr(fileName, "..") != nullptr) return false;
  return std::strpbrk(fileName, "/\\:") == nullptr;
}

bool AI_VURIVODE_SerializeMotionSet(char* fileName, lmMotionSet set) {
  if (set == nullptr) return false;
  if (s_nextPendingFileIndex >= AI_VURIVODE_Cl_PendingFileCount) {
    OSReport("VuriVode: the recording '%s' is not kept: all %d records are used\n",
             fileName != nullptr ? fileName : "", AI_VURIVODE_Cl_PendingFileCount);
    return false;
  }
  if (!AI_VURIVODE_IsValidRecordingName(fileName)) {
    OSReport("VuriVode: a recording is not kept: its name is not a plain file name that fits its path\n");
    return false;
  }
  char* buffer = nullptr;
  int size = 0;
  lmSerial serial = lmSerializeSet(set, &buffer, &size);
  if (serial == nullptr || buffer == nullptr || size <= 0 || size > AI_VURIVODE_Cl_PendingFileBytes) {
    if (serial != nullptr) lmDeleteSerial(serial);
    if (size > AI_VURIVODE_Cl_PendingFileBytes)
      OSReport("VuriVode: the recording '%s' is not kept: it takes %d bytes, more than the %d of a record\n",
               fileName, size, AI_VURIVODE_Cl_PendingFileBytes);
    else
      OSReport("VuriVode: the recording '%s' is not kept: it could not be written\n", fileName);
    return false;
  }
  PendingMotionFile& f = s_pendingFiles[s_nextPendingFileIndex];
  std::snprintf(f.hostPath, sizeof(f.hostPath), "%s%s%s", kHostPrefix, fileName, kSuffix);
  f.byteCount = size;
  std::memcpy(f.bytes, buffer, static_cast<size_t>(size));
  lmDeleteSerial(serial);
  ++s_nextPendingFileIndex;
  WriteToFlash(fileName, f.bytes, static_cast<uint32_t>(size));
  return true;
}

bool AI_VURIVODE_SerializeAndDeleteMotion(int slot, char* fileName, char* setName) {
  bool kept = false;
  lmMotionSet set = lmNewSet(setName != nullptr ? setName : "");
  if (set != nullptr) {
    lmAddToSet(set, s_activeMotions[slot]);
    kept = AI_VURIVODE_SerializeMotionSet(fileName, set);
    lmDeleteSetAndMotions(set);
  } else {
    lmDeleteMotion(s_activeMotions[slot]);
  }
  s_activeMotions[slot] = nullptr;
  return kept;
}

bool AI_VURIVODE_EndMoveAndSave(int slot, char* fileName, char* setName) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidAccelID(slot)) return false;
  RuntimeLock lock;
  if (s_activeMotions[slot] == nullptr) return false;
  lmEndRecording(s_accels[slot]);
  return AI_VURIVODE_SerializeAndDeleteMotion(slot, fileName, setName);
}

namespace {

// The recording kept on the flash memory under the stem, its bytes into bytes; false, with a console line,
// when the name is refused or the file is missing, empty, longer than a record or read short.
bool ReadRecordingFile(const char* fileName, uint8_t (&bytes)[AI_VURIVODE_Cl_PendingFileBytes],
                       uint32_t* length) {
  if (!AI_VURIVODE_IsValidRecordingName(fileName)) return false;
  NANDFileInfo info;
  if (!OpenKeptFile(fileName, kSuffix, &info)) {
    OSReport("VuriVode: the recording '%s' is not on the flash memory\n", fileName);
    return false;
  }
  // A kept recording never outgrows its record: a longer file is not one.
  *length = 0;
  const bool read = NANDGetLength(&info, length) == NAND_RESULT_OK && *length > 0 &&
                    *length <= sizeof(bytes) &&
                    NANDRead(&info, bytes, *length) == static_cast<int32_t>(*length);
  NANDClose(&info);
  if (!read) OSReport("VuriVode: the recording '%s' could not be read\n", fileName);
  return read;
}

// The first motion of a recording's bytes, in root (which the caller frees with heapDelete); null, with a
// console line, when the bytes are not a motion set holding one. Runtime open, its lock held.
const lm::motion* UnserializeRecording(const char* fileName, const uint8_t* bytes, uint32_t length,
                                       VeVeza::persistent** root) {
  lm::serial reader;
  reader.setObjectName("lmMotionSet");
  *root = reader.unserialize(reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length), 0);
  const auto* set = dynamic_cast<const lm::motionSet*>(*root);
  if (set != nullptr && set->size() > 0 && (*set)[0] != nullptr) return (*set)[0];
  OSReport("VuriVode: the recording '%s' is damaged and was refused\n", fileName);
  return nullptr;
}

// True when a slot recognises with the classifier. Runtime lock held.
bool ClassifierInUse(lmClassifier c) {
  for (lmClassifier active : s_activeClassifiers)
    if (active == c) return true;
  return false;
}

}  // namespace

int32_t AI_VURIVODE_ReadRecording(char* fileName, MATH_tdst_Vector_* samples, int32_t capacity) {
  if (g_bDisableVuriVode || samples == nullptr || capacity <= 0) return -1;
  uint8_t bytes[AI_VURIVODE_Cl_PendingFileBytes];
  uint32_t length = 0;
  if (!ReadRecordingFile(fileName, bytes, &length)) return -1;
  RuntimeLock lock;
  if (!s_initialized) {
    OSReport("VuriVode: the recording '%s' could not be read\n", fileName);
    return -1;
  }
  VeVeza::persistent* root = nullptr;
  int32_t count = -1;
  if (const lm::motion* m = UnserializeRecording(fileName, bytes, length, &root)) {
    count = static_cast<int32_t>(std::min<size_t>(m->graw.size(), static_cast<size_t>(capacity)));
    for (int32_t i = 0; i < count; ++i) samples[i] = {m->graw[i].x, m->graw[i].y, m->graw[i].z};
  }
  VeVeza::heapDelete(root);
  return count;
}

float AI_VURIVODE_SetSlack(int id, int classId, float slack) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id) || classId < 0 ||
      classId >= std::numeric_limits<int16_t>::max())
    return -1.0f;
  RuntimeLock lock;
  lmClassifier c = s_allClassifiers[id];
  if (c == nullptr || !s_initialized) return -1.0f;
  c->setSlack(static_cast<int16_t>(classId), slack);
  return c->getSlack(static_cast<int16_t>(classId));
}

int32_t AI_VURIVODE_TuneToRecording(int id, char* fileName, int classId, int keep) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id) || classId < 0 ||
      classId >= std::numeric_limits<int16_t>::max() || keep < 0)
    return -1;
  uint8_t bytes[AI_VURIVODE_Cl_PendingFileBytes];
  uint32_t length = 0;
  if (!ReadRecordingFile(fileName, bytes, &length)) return -1;
  RuntimeLock lock;
  lmClassifier c = s_allClassifiers[id];
  // A classifier that judges a move has a state sized for its examples: it takes none meanwhile.
  if (c == nullptr || !s_initialized || ClassifierInUse(c)) {
    OSReport("VuriVode: the recording '%s' fits no classifier %d: there is none, or it judges a move\n",
             fileName, id);
    return -1;
  }
  VeVeza::persistent* root = nullptr;
  int32_t result = -1;
  if (const lm::motion* m = UnserializeRecording(fileName, bytes, length, &root))
    result = c->tune(m, static_cast<int16_t>(classId), static_cast<uint32_t>(keep)) != 0 ? 1 : 0;
  VeVeza::heapDelete(root);
  return result;
}

int32_t AI_VURIVODE_ClassifyRecording(int id, char* fileName) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id)) return -2;
  uint8_t bytes[AI_VURIVODE_Cl_PendingFileBytes];
  uint32_t length = 0;
  if (!ReadRecordingFile(fileName, bytes, &length)) return -2;
  RuntimeLock lock;
  lmClassifier c = s_allClassifiers[id];
  if (c == nullptr || !s_initialized) return -2;
  VeVeza::persistent* root = nullptr;
  int32_t result = -2;
  if (const lm::motion* m = UnserializeRecording(fileName, bytes, length, &root))
    result = c->classifyMotion(*m);
  VeVeza::heapDelete(root);
  return result;
}

namespace {

constexpr const char kClassifierSuffix[] = ".cls";
static_assert(sizeof(kClassifierSuffix) == sizeof(kSuffix), "a classifier's name fits as a recording's");

}  // namespace

bool AI_VURIVODE_SaveClassifier(int id, char* fileName) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id) ||
      !AI_VURIVODE_IsValidRecordingName(fileName))
    return false;
  uint8_t* bytes = nullptr;
  int32_t size = 0;
  {
    RuntimeLock lock;
    lmClassifier c = s_allClassifiers[id];
    if (c != nullptr && s_initialized) {
      lm::serial writer;
      writer.setObjectName("lmClassifier");
      size = writer.serialize(c);
      if (size > 0 && writer.getBuffer() != nullptr) {
        bytes = static_cast<uint8_t*>(_MEM_p_Alloc(static_cast<uint32_t>(size), nullptr));
        if (bytes != nullptr) std::memcpy(bytes, writer.getBuffer(), static_cast<size_t>(size));
      }
    }
  }
  const bool kept =
      bytes != nullptr && WriteToFlash(fileName, bytes, static_cast<uint32_t>(size), kClassifierSuffix);
  _MEM_Free(bytes);
  if (!kept) OSReport("VuriVode: the classifier %d could not be kept as '%s'\n", id, fileName);
  return kept;
}

bool AI_VURIVODE_LoadSavedClassifier(int id, char* fileName) {
  if (g_bDisableVuriVode || !AI_VURIVODE_IsValidClassifierID(id) ||
      !AI_VURIVODE_IsValidRecordingName(fileName))
    return false;
  NANDFileInfo info;
  if (!OpenKeptFile(fileName, kClassifierSuffix, &info)) {
    OSReport("VuriVode: no classifier '%s' is kept on the flash memory\n", fileName);
    return false;
  }
  uint32_t length = 0;
  uint8_t* bytes = nullptr;
  if (NANDGetLength(&info, &length) == NAND_RESULT_OK && length > 0 &&
      length <= static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    bytes = static_cast<uint8_t*>(_MEM_p_Alloc(length, nullptr));
    if (bytes != nullptr && NANDRead(&info, bytes, length) != static_cast<int32_t>(length)) {
      _MEM_Free(bytes);
      bytes = nullptr;
    }
  }
  NANDClose(&info);
  bool loaded = false;
  {
    RuntimeLock lock;
    if (lmClassifier fresh = s_initialized ? UnserializeBuffer(bytes, static_cast<int>(length)) : nullptr) {
      StoreClassifier(id, fresh);
      loaded = true;
    }
  }
  _MEM_Free(bytes);
  if (!loaded) OSReport("VuriVode: the classifier kept as '%s' is damaged and was refused\n", fileName);
  return loaded;
}

void AI_EvalFunc_VURIVODE_EndMoveAndSave_C(int slot, char* fileName, char* setName) {
  AI_VURIVODE_EndMoveAndSave(slot, fileName, setName);
}
