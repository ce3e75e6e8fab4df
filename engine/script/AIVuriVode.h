// The motion-recognition bridge: the script functions through which the compiled scripts judge dance
// moves. The bridge owns the engine's side of the motion runtime: its opening and closing, eight
// accelerometer slots, a table of 64 loaded classifiers and the loader thread that reads classifier files
// from the disc. A judged move ends in one float: the accuracy in (0, 1] when the classifier recognised
// its own move (class 0), 0 when it stayed undetermined or nothing was judged, -1 for another class.
#pragma once

#include <cstdint>

struct MATH_tdst_Vector_;

// 1: the bridge stays off (the program's "--novurivode" option sets it).
extern int32_t g_bDisableVuriVode;

constexpr int32_t AI_VURIVODE_Cl_AccelCount = 8;
constexpr int32_t AI_VURIVODE_Cl_ClassifierCount = 64;
constexpr uint32_t AI_VURIVODE_Cul_FileNameSize = 128;

// One queued load request: the disc path of a classifier file and the id it is to be stored under.
struct PendingClassifier {
  char fileName[AI_VURIVODE_Cul_FileNameSize];
  int32_t classifierId;
};

// ---- Script functions (main thread, inside the script pass) ---------------------------------------------

// Full restart of the runtime: every loaded classifier, stream and recording is deleted.
void AI_EvalFunc_VURIVODE_Initialize_C();
// Queues the file for the loader thread; the id is checked when the request is served.
void AI_EvalFunc_VURIVODE_UnserializeClassifier_C(int classifierId, char* fileName);
// 1 when no load request waits, else 0.
int AI_EvalFunc_VURIVODE_IsClassifierLoaderFinished_C();
// Host: true when no request waits and none is being loaded, so that a game can tell a classifier file
// that was refused (its id stays empty) from one still loading.
bool AI_VURIVODE_IsLoaderIdle();
// Feeds one sample of the remote's acceleration (in g) into the slot's stream.
void AI_EvalFunc_VURIVODE_UpdateAccel_C(int slot, MATH_tdst_Vector_* acceleration);
// Starts recording a move on the slot, dropping whatever the slot ran before.
void AI_EvalFunc_VURIVODE_StartMove_C(int slot);
// Starts recognition on the slot with the classifier of classifierId, when that id holds one.
void AI_EvalFunc_VURIVODE_StartRecognition_C(int slot, int classifierId);
// Ends the slot's recognition: the accuracy of a class-0 move, 0 for undetermined or no recognition,
// -1 for any other class.
float AI_EvalFunc_VURIVODE_EndRecognitionAndEvaluate_C(int slot, float accuracyScale);

// ---- Recording (the development path) -------------------------------------------------------------

constexpr int32_t AI_VURIVODE_Cl_PendingFileCount = 256;
constexpr int32_t AI_VURIVODE_Cl_PendingFileBytes = 2048;
constexpr uint32_t AI_VURIVODE_Cul_HostPathSize = 128;

// One serialised recording: its development-host path and the motion-set buffer.
struct PendingMotionFile {
  char hostPath[AI_VURIVODE_Cul_HostPathSize];
  uint8_t bytes[AI_VURIVODE_Cl_PendingFileBytes];
  int32_t byteCount;
};

extern PendingMotionFile s_pendingFiles[AI_VURIVODE_Cl_PendingFileCount];
// The next free record; it only ever increases.
extern int32_t s_nextPendingFileIndex;

// Ends the slot's recording and keeps it, as a motion set of setName, under the file name stem. A slot
// that does not record is ignored. The name comes from a script: a stem that is empty, too long for the
// path, or holds a separator, a drive colon or ".." is refused (the recording is deleted all the same).
// Each kept recording is also written to the flash memory's home directory as "<stem>.raw".
void AI_EvalFunc_VURIVODE_EndMoveAndSave_C(int slot, char* fileName, char* setName);
// Host: the same, true when the recording was kept. A recording that is not kept (one that serialises to
// more than a record's 2,048 bytes, one after the 256th, or one under a refused name) is deleted all the
// same, with a console line saying why; the script function gives its caller no word of it.
bool AI_VURIVODE_EndMoveAndSave(int slot, char* fileName, char* setName);
bool AI_VURIVODE_SerializeAndDeleteMotion(int slot, char* fileName, char* setName);
// Host: reads back the recording kept on the flash memory under the stem (its motion set's first
// motion) and copies up to capacity of its raw samples, in g, into samples; their count, or -1 (with a
// console line) when the file is missing, damaged or not a motion set, or the runtime is closed.
int32_t AI_VURIVODE_ReadRecording(char* fileName, MATH_tdst_Vector_* samples, int32_t capacity);
// ---- A classifier fitted to its player (host) ------------------------------------------------------

// Sets how tolerant the classifier under id is of class classId's moves, its slack from 0 to 2 (1 keeps
// the trained thresholds, more accepts more, 2 accepts nearly anything), and answers the slack it then
// has: unchanged for a slack outside 0 to 2, -1 when id holds no classifier, and -10 for a class of which
// it has no examples.
float AI_VURIVODE_SetSlack(int id, int classId, float slack);
// Tunes the classifier under id to its player: the first motion of the recording kept on the flash
// memory under the stem becomes one of class classId's own examples, when the classifier takes it for
// that class; each class keeps at most keep of them, the oldest going first (keep 0 forgets them all).
// 1 taken, 0 refused (a classifier that is not tunable, a move it does not take for the class); -1, with
// a console line, when the recording cannot be read or id holds no classifier, or one a slot judges with.
int32_t AI_VURIVODE_TuneToRecording(int id, char* fileName, int classId, int keep);
// The class that the classifier under id gives the recording kept under the stem, judged whole:
// lmUndeterminedClass (-1) when none, -2 when the recording or the classifier is missing.
int32_t AI_VURIVODE_ClassifyRecording(int id, char* fileName);
// Keeps the classifier under id on the flash memory's home directory as "<stem>.cls" (one fitted to its
// player, for the next visit); false, with a console line, when id holds none or the file is not written.
bool AI_VURIVODE_SaveClassifier(int id, char* fileName);
// Reads "<stem>.cls" from the flash memory and stores its classifier under id in place of what id held,
// at once (a disc file's load goes through the loader thread); false, with a console line, when the file
// is missing, damaged or not a classifier, and id then keeps what it held.
bool AI_VURIVODE_LoadSavedClassifier(int id, char* fileName);
// True for a file name stem the recording path accepts.
bool AI_VURIVODE_IsValidRecordingName(const char* fileName);

// ---- Internal operations
// -----------------------------------------------------------------------------------

void AI_VURIVODE_InitializeIfNeeded();
// Deletes every stream, recording and classifier and closes the runtime. The loader thread keeps running
// and queued requests stay queued.
void AI_VURIVODE_ShutDown();
bool AI_VURIVODE_IsValidAccelID(int slot);
bool AI_VURIVODE_IsValidClassifierID(int id);
// True when id holds a loaded classifier.
bool AI_VURIVODE_HasClassifier(int id);
void AI_VURIVODE_PrepareAccelForNewAction(int slot);
// Loads the file and stores its classifier (or null) under id, replacing what id held.
void AI_VURIVODE_UnserializeClassifierWithID(int id, char* fileName);
// The loader thread's loop: serves the newest request every 16 ms.
void* AI_VURIVODE_Thread(void* argument);
