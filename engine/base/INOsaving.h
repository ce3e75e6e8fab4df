// The save manager: the game's save data in memory (three player profiles and one shared block) and
// the one request function through which the scripts drive its storage driver. Requests only start
// work; the driver advances one step per frame and the scripts poll its status once per frame.
#pragma once

#include <cstdint>

// ---- The save file's layout ("KV_SAVE", big-endian words) -------------------------------------------

constexpr uint32_t INO_Cul_SavDataSize = 41024;  // a block's data area
constexpr uint32_t INO_Cul_SavStringSize = 800;  // the saved part of a string area
constexpr uint32_t INO_Cul_SavBlockSize = 4 + INO_Cul_SavDataSize + INO_Cul_SavStringSize;  // 41,828
constexpr uint32_t INO_Cul_SavProfiles = 3;
constexpr uint32_t INO_Cul_SavSharedBlock = INO_Cul_SavProfiles * INO_Cul_SavBlockSize;           // 125,484
constexpr uint32_t INO_Cul_SavChecksumOffset = (INO_Cul_SavProfiles + 1) * INO_Cul_SavBlockSize;  // 167,312
constexpr uint32_t INO_Cul_SavChecksumWords = 8;
constexpr uint32_t INO_Cul_SavImageSize =
    INO_Cul_SavChecksumOffset + 4 * INO_Cul_SavChecksumWords + 16;  // 167,360

// ---- Request codes and status codes ------------------------------------------------------------------

constexpr int INO_Ci_SavBackupProfile = 1;
constexpr int INO_Ci_SavRestoreProfile = 2;
constexpr int INO_Ci_SavIsBusy = 0x20000020;
constexpr int INO_Ci_SavGetStatus = 0x20000030;
constexpr int INO_Ci_SavClearProfiles = 0x20000040;
constexpr int INO_Ci_SavLoad = 0x20000050;
constexpr int INO_Ci_SavSave = 0x20000060;
constexpr int INO_Ci_SavNothing = 0x20000070;
constexpr int INO_Ci_SavClose = 0x20000080;
constexpr int INO_Ci_SavCheckAndLoad = 0x20000090;
constexpr int INO_Ci_SavIsEnabled = 0x200000a0;
constexpr int INO_Ci_SavGetDialogResult = 0x200000b0;
constexpr int INO_Ci_SavAnswer = 0x20000100;
constexpr int INO_Ci_SavDelete = 0x20000200;
constexpr int INO_Ci_SavIsEnabled2 = 0x20000400;

constexpr uint32_t INO_Cul_SavStatusIdle = 0x10000000;
constexpr uint32_t INO_Cul_SavStatusLoading = 0x10000010;
constexpr uint32_t INO_Cul_SavStatusAskCreate = 0x10000040;
constexpr uint32_t INO_Cul_SavStatusNoBlocks = 0x10000050;
constexpr uint32_t INO_Cul_SavStatusWriteFailed = 0x10000060;
constexpr uint32_t INO_Cul_SavStatusReadFailed = 0x10000070;
constexpr uint32_t INO_Cul_SavStatusSaveDone = 0x10000090;
constexpr uint32_t INO_Cul_SavStatusLoadDone = 0x100000a0;
constexpr uint32_t INO_Cul_SavStatusDamaged = 0x10000180;
constexpr uint32_t INO_Cul_SavStatusSaving = 0x10000190;
constexpr uint32_t INO_Cul_SavStatusNoInodes = 0x10000800;
constexpr uint32_t INO_Cul_SavStatusCreateFailed = 0x10000a00;
constexpr uint32_t INO_Cul_SavStatusCorrupt = 0x10000b00;

// ---- The manager record --------------------------------------------------------------------------------

struct INO_tdst_SavManager {
  // The storage driver's operations.
  void (*pfn_Init)();
  void (*pfn_Close)(INO_tdst_SavManager* manager);
  void (*pfn_Update)(INO_tdst_SavManager* manager);
  int (*pfn_Request)(int code, int argument);
  uint8_t* puc_Image;  // the file's exact content, aligned on 32
  uint32_t ul_ImageSize;
  uint32_t aul_Words[INO_Cul_SavProfiles + 1];  // the profiles' words, then the shared word
  int32_t i_CurrentProfile;                     // 0-2, -1 for none
  uint8_t auc_SharedData[INO_Cul_SavDataSize];
  uint8_t auc_ProfileData[INO_Cul_SavDataSize];
  uint8_t auc_ProfileBackup[INO_Cul_SavDataSize];
  uint8_t auc_ProfileStrings[INO_Cul_SavDataSize];  // the first 800 bytes are saved
  uint8_t auc_SharedStrings[INO_Cul_SavDataSize];   // the first 800 bytes are saved
  uint32_t aul_WordsBackup[INO_Cul_SavProfiles + 1];
};

extern INO_tdst_SavManager INO_gst_SavManager;

// ---- Module ----------------------------------------------------------------------------------------

// Clears the record (keeping the image buffer), installs the flash-memory driver and starts it.
void INO_SavInitModule();
// Takes the image buffer when none is held, then clears it.
void INO_i_SavCreateTempBuffer();
// Ends the pending work and gives the image buffer back.
void INO_SavCloseModule();
// One step of the driver; once per frame.
void INO_Save_Update();
void INO_SavReinit();
// Whether the driver is writing: the console must not reset or open the HOME menu meanwhile.
int INO_i_CheckIfWriting();

// Starts or answers a request (codes above); what it answers depends on the code.
int INO_i_SavRequest(int code, int argument);

// ---- Profiles and checksum -------------------------------------------------------------------------

// Packs the current profile and the shared data into their blocks of the image, or back.
void INO_WriteProfile();
void INO_ReadProfile();

// The eight accumulators over `length` bytes of data read as big-endian words (a last partial word
// is padded with zeros).
void INO_ComputeCRC(uint32_t* sum, const void* data, uint32_t length);
bool INO_bCheckCRC(const uint32_t* a, const uint32_t* b);
