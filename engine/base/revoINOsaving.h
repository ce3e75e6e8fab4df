// The save manager's flash-memory driver: "KV_SAVE" and "banner.bin" in the title's home directory, a
// state machine advanced once per frame, and the dialogs the scripts show while it waits for the
// player's answer. Every flash-memory call is synchronous, so a step that reads or writes blocks the
// frame.
#pragma once

#include <cstdint>

#include "engine/base/INOsaving.h"

struct TPLPalette;

// Driver states.
enum revoINO_tden_SavState : uint32_t {
  revoINO_e_Idle = 0,
  revoINO_e_LoadWaiting = 1,
  revoINO_e_Save = 2,
  revoINO_e_Load = 3,
  revoINO_e_ReadProfile = 5,
  revoINO_e_CheckAndLoad = 6,
  revoINO_e_SpaceCheck = 7,
  revoINO_e_Damaged = 12,
  revoINO_e_AskCreate = 13,
  revoINO_e_NoBlocks = 14,
  revoINO_e_NoInodes = 15,
  revoINO_e_WriteFailed = 16,
  revoINO_e_ReadFailed = 17,
  revoINO_e_Corrupt = 18,
  revoINO_e_CreateFailed = 20,
};

constexpr int32_t revoINO_Ci_OperationNone = 0;
constexpr int32_t revoINO_Ci_OperationLoad = 2;
constexpr int32_t revoINO_Ci_OperationSave = 3;

// The player's answers.
constexpr int32_t revoINO_Ci_AnswerGiveUp = 1;
constexpr int32_t revoINO_Ci_AnswerCreate = 2;
constexpr int32_t revoINO_Ci_AnswerDelete = 3;
constexpr int32_t revoINO_Ci_AnswerRetryCreate = 4;
constexpr int32_t revoINO_Ci_AnswerDataManager = 5;

// The driver's own results beside the flash-memory ones.
constexpr int32_t revoINO_Ci_ResultBadFile = -257;  // too big, wrong size or the checksum does not match
constexpr int32_t revoINO_Ci_ResultShortWrite = -256;
constexpr int32_t revoINO_Ci_ResultNoBanner = -128;  // "bannericons.tpl" is missing from the disc

struct revoINO_tdst_SavManager {
  int32_t i_Operation;
  uint32_t ul_State;
  int32_t i_DialogResult;  // -1 at start; the answer that ended the last dialog
  uint32_t ul_Status;
  int32_t i_UserAnswer;  // 0 while none
  int32_t b_Accessing;
  int32_t b_Busy;
  int32_t b_FileValid;
  int32_t b_ImageLoaded;
  int32_t b_SavingDisabled;
  int32_t i_LastResult;
  int32_t b_ChecksumKnown;
  uint32_t aul_Checksum[INO_Cul_SavChecksumWords];
};

extern revoINO_tdst_SavManager revoINO_gst_SavManager;

// ---- What the driver needs of the modules above ------------------------------------------------------
// The engine shell fills this table at its init. Until then, and for a null entry, the banner's texts
// are the English ones and the player's choice of the data management is not passed on.
struct revoINO_tdst_ShellHooks_ {
  // The language id of the interface texts (0 English ... 6 Japanese); Japanese picks the banner's texts.
  uint32_t (*pfn_GetTextLanguage)();
  // Records the request to leave for the console's data management.
  void (*pfn_ReturnToDataManager)();
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void revoINO_SetShellHooks(const revoINO_tdst_ShellHooks_* hooks);
const revoINO_tdst_ShellHooks_* revoINO_GetShellHooks();

// The driver's operations, installed by INO_SavInitModule.
void revoINO_SavModuleInit();
void revoINO_SavModuleClose(INO_tdst_SavManager* manager);
void revoINO_SavUpdate(INO_tdst_SavManager* manager);
int revoINO_SavSeti(int code, int argument);

int revoINO_isAccessingDisc();
void revoINO_Reset();

// The steps, each answering 0 or a negative result.
int32_t revoINO_ReadFile();
int32_t revoINO_WriteFile();
int32_t revoINO_CheckAllSavefilesPresence();
void revoINO_CalculateRequiredFSBlocksAndINodes(int32_t* blocks, int32_t* inodes);
int32_t revoINO_CreateFile(TPLPalette* tpl);
void revoINO_DeleteFile();
