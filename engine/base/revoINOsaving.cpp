// The save manager's flash-memory driver: reading and writing "KV_SAVE" with its checksum, creating it
// with the banner, deleting it, and the state machine that the scripts drive through their requests
// and the player's answers.
#include "engine/base/revoINOsaving.h"
#include "platform/host/hook_table.h"

#include <cstdio>
#include <cstring>

#include "engine/base/GC_File.h"
#include "engine/base/Tools_LogMsg.h"
#include "framework/MEMdyn.h"
#include "platform/gx/tpl.h"
#include "platform/host/bytes.h"
#include "platform/nand/nand.h"
#include "platform/os/os_report.h"

revoINO_tdst_SavManager revoINO_gst_SavManager;

namespace {

constexpr const char* kSaveFile = "KV_SAVE";
constexpr const char* kBannerFile = "banner.bin";
constexpr const char* kTempBanner = "/tmp/banner.bin";
constexpr const char* kBannerTextures = "bannericons.tpl";
constexpr uint8_t kOwnerReadWrite = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE;
constexpr uint32_t kBannerFileSize = NANDBannerSize(1);  // 29,344: the banner and one icon

constexpr const char16_t* kTitle = u"Tavelin";
constexpr const char16_t* kSubtitle = u"Dance save data";
constexpr const char16_t* kTitleJapanese = u"タヴェリン";
constexpr const char16_t* kSubtitleJapanese = u"ダンスのセーブデータ";

host::HookTable<revoINO_tdst_ShellHooks_> s_ShellHooks("save shell");

// The language id of the current locale (6: Japanese), which picks the banner's texts.
constexpr int32_t kLanguageJapanese = 6;
int32_t LocaleLanguage() {
  if (s_ShellHooks.Get() == nullptr || s_ShellHooks.Get()->pfn_GetTextLanguage == nullptr) return 0;
  return static_cast<int32_t>(s_ShellHooks.Get()->pfn_GetTextLanguage());
}

revoINO_tdst_SavManager& D() { return revoINO_gst_SavManager; }
INO_tdst_SavManager& M() { return INO_gst_SavManager; }

void ReadStoredChecksum(uint32_t* sum) {
  host::ByteReader r(M().puc_Image + INO_Cul_SavChecksumOffset, 4 * INO_Cul_SavChecksumWords,
                     host::Endian::kBig);
  for (uint32_t i = 0; i < INO_Cul_SavChecksumWords; ++i) sum[i] = r.U32();
}

void GiveUp() {
  D().i_DialogResult = revoINO_Ci_AnswerGiveUp;
  D().b_SavingDisabled = 1;
  revoINO_Reset();
}

// The banner's image and icon: the disc file read whole, described as a texture palette.
struct BannerTextures {
  uint8_t* puc_Buffer;
  TPLPalette st_Palette;
};

bool loadBannerInBuffer(BannerTextures* out) {
  std::memset(out, 0, sizeof *out);
  GC_file* f = GC_fOpen(kBannerTextures, "rb");
  if (f == nullptr) {
    D().i_LastResult = revoINO_Ci_ResultNoBanner;
    return false;
  }
  const uint32_t length = f->ul_Length;
  uint8_t* buffer =
      length != 0 ? static_cast<uint8_t*>(_MEM_p_AllocAlign(length, 32, "INO::CHAR::Name")) : nullptr;
  if (buffer == nullptr || GC_fRead(f, buffer, length) != length) {
    // Host: a short read counts as missing resources rather than binding a part of the file.
    GC_fClose(f);
    if (buffer != nullptr) _MEM_Free(buffer);
    D().i_LastResult = revoINO_Ci_ResultNoBanner;
    return false;
  }
  GC_fClose(f);
  out->puc_Buffer = buffer;
  out->st_Palette.image = buffer;
  out->st_Palette.size = length;
  return true;
}

void freeBannerBuffer(BannerTextures* textures) {
  if (textures->puc_Buffer != nullptr) _MEM_Free(textures->puc_Buffer);
  std::memset(textures, 0, sizeof *textures);
}

// Copies texture `id` into the banner; false when the palette has no texture that large.
bool CopyTexture(TPLPalette* tpl, uint32_t id, uint8_t* destination, uint32_t size) {
  GXTexObj obj;
  TPLGetGXTexObjFromPalette(tpl, &obj, id);
  const void* data = GXGetTexObjData(&obj);
  // The console copied without looking; the host copies only from a texture that holds the bytes.
  if (data == nullptr || GXGetTexBufferSize(GXGetTexObjWidth(&obj), GXGetTexObjHeight(&obj),
                                            GXGetTexObjFmt(&obj), GX_FALSE, 0) < size)
    return false;
  std::memcpy(destination, data, size);
  return true;
}

// The banner this program writes: the title and subtitle in the locale's language, and the disc's image
// and icon; false when the textures do not hold them.
bool FillBanner(TPLPalette* tpl, NANDBanner* banner) {
  TPLBind(tpl);
  const bool japanese = LocaleLanguage() == kLanguageJapanese;
  NANDInitBanner(banner, NAND_BANNER_FLAG_ANIM, japanese ? kTitleJapanese : kTitle,
                 japanese ? kSubtitleJapanese : kSubtitle);
  return CopyTexture(tpl, 0, banner->bytes + NAND_BANNER_TEXTURE_OFFSET, NAND_BANNER_TEXTURE_SIZE) &&
         CopyTexture(tpl, 1, banner->bytes + NAND_BANNER_ICON_OFFSET, NAND_BANNER_ICON_SIZE);
}

bool createBannerFile(TPLPalette* tpl) {
  D().i_LastResult = revoINO_Ci_ResultNoBanner;
  NANDBanner* banner = static_cast<NANDBanner*>(_MEM_p_AllocAlign(sizeof(NANDBanner), 32, "INO::NANDBanner"));
  if (banner == nullptr) return false;
  bool ok = false;
  NANDFileInfo file;
  int32_t r = NANDCreate(kTempBanner, kOwnerReadWrite, 0);
  // A banner left in /tmp by an earlier attempt is written over, so that the creation can be retried.
  if (r == NAND_RESULT_EXISTS) r = NAND_RESULT_OK;
  D().i_LastResult = r;
  if (r == NAND_RESULT_OK) {
    r = NANDOpen(kTempBanner, &file, NAND_ACCESS_WRITE);
    D().i_LastResult = r;
  }
  if (r == NAND_RESULT_OK) {
    if (!FillBanner(tpl, banner)) {
      NANDClose(&file);
      D().i_LastResult = revoINO_Ci_ResultNoBanner;
    } else {
      const int32_t written = NANDWrite(&file, banner->bytes, kBannerFileSize);
      if (written != static_cast<int32_t>(kBannerFileSize)) {
        D().i_LastResult = written < 0 ? written : revoINO_Ci_ResultShortWrite;
        NANDClose(&file);
      } else {
        D().i_LastResult = NANDClose(&file);
        ok = D().i_LastResult == NAND_RESULT_OK;
      }
    }
  }
  _MEM_Free(banner);
  return ok;
}

bool moveBannerFile() {
  char home[NAND_MAX_PATH];
  D().i_LastResult = NANDGetHomeDir(home);
  if (D().i_LastResult != NAND_RESULT_OK) return false;
  D().i_LastResult = NANDMove(kTempBanner, home);
  return D().i_LastResult == NAND_RESULT_OK;
}

void ErrorWhileCreatingFile() {
  if (D().i_LastResult == NAND_RESULT_CORRUPT) {
    D().ul_Status = INO_Cul_SavStatusCorrupt;
    D().ul_State = revoINO_e_Corrupt;
  } else {
    D().ul_Status = INO_Cul_SavStatusCreateFailed;
    D().ul_State = revoINO_e_CreateFailed;
  }
  D().i_UserAnswer = 0;
}

void Create() {
  BannerTextures textures;
  if (loadBannerInBuffer(&textures)) {
    D().b_Accessing = 1;
    D().i_LastResult = revoINO_CreateFile(&textures.st_Palette);
    freeBannerBuffer(&textures);
  }
  if (D().i_LastResult >= 0 || D().i_LastResult == NAND_RESULT_EXISTS) {
    D().i_DialogResult = revoINO_Ci_AnswerCreate;
    D().b_FileValid = 1;
    revoINO_Reset();
    D().b_Accessing = 0;
    D().b_SavingDisabled = 0;
  } else {
    ErrorWhileCreatingFile();
    D().b_Accessing = 0;
  }
}

// A save file that reads and checks while its banner is missing: the banner is made again and the data
// kept. The console counted the save as missing and offered to create it, and the creation then wrote
// the fresh profile over the intact file. True when the save is whole (whether or not a banner could
// be made: the banner only names the save in the data manager).
bool KeepSaveWithoutBanner() {
  NANDFileInfo file;
  if (NANDOpen(kSaveFile, &file, NAND_ACCESS_READ) != NAND_RESULT_OK) return false;
  NANDClose(&file);
  if (revoINO_ReadFile() != 0) return false;
  BannerTextures textures;
  bool made = false;
  if (loadBannerInBuffer(&textures)) {
    D().b_Accessing = 1;
    made = createBannerFile(&textures.st_Palette) && moveBannerFile();
    D().b_Accessing = 0;
    freeBannerBuffer(&textures);
  }
  if (!made) LOG_Msg(0, 0, "The save's banner could not be made again (%d); the save is kept\n", D().i_LastResult);
  return true;
}

// Host: a banner that is not the one this program writes (emptied, cut, its bytes changed) is made again,
// with a line that says so; the console only checked that the file was there, and the data manager then
// showed a broken save. The save itself is not touched.
void RepairBanner() {
  NANDFileInfo file;
  if (NANDOpen(kBannerFile, &file, NAND_ACCESS_READ) != NAND_RESULT_OK) return;
  uint32_t length = 0;
  const bool sized = NANDGetLength(&file, &length) == NAND_RESULT_OK;
  BannerTextures textures = {};
  auto* expected = static_cast<NANDBanner*>(_MEM_p_AllocAlign(sizeof(NANDBanner), 32, "INO::NANDBanner"));
  auto* found = static_cast<uint8_t*>(_MEM_p_AllocAlign(kBannerFileSize, 32, "INO::NANDBanner"));
  char damage[96] = {};
  if (expected != nullptr && found != nullptr && sized && loadBannerInBuffer(&textures)) {
    if (length != kBannerFileSize) {
      std::snprintf(damage, sizeof damage, "it holds %u bytes, not %u", length, kBannerFileSize);
    } else if (NANDRead(&file, found, kBannerFileSize) != static_cast<int32_t>(kBannerFileSize)) {
      std::snprintf(damage, sizeof damage, "it cannot be read");
    } else if (FillBanner(&textures.st_Palette, expected) &&
               std::memcmp(found, expected->bytes, kBannerFileSize) != 0) {
      std::snprintf(damage, sizeof damage, "its bytes are not the banner's");
    }
  }
  NANDClose(&file);
  if (damage[0] != 0) {
    D().b_Accessing = 1;
    const bool made = createBannerFile(&textures.st_Palette) && NANDDelete(kBannerFile) == NAND_RESULT_OK &&
                      moveBannerFile();
    D().b_Accessing = 0;
    if (made)
      OSReport("INO: the save's banner %s was damaged (%s); it is made again\n", kBannerFile, damage);
    else
      OSReport(
          "INO: the save's banner %s is damaged (%s) and could not be made again (%d); the save is kept\n",
          kBannerFile, damage, static_cast<int>(D().i_LastResult));
  }
  freeBannerBuffer(&textures);
  if (found != nullptr) _MEM_Free(found);
  if (expected != nullptr) _MEM_Free(expected);
}

void StepCheckAndLoad() {
  int32_t r = revoINO_CheckAllSavefilesPresence();
  if (r == NAND_RESULT_NOEXISTS && KeepSaveWithoutBanner())
    r = NAND_RESULT_OK;
  else if (r == NAND_RESULT_OK)
    RepairBanner();
  if (r == NAND_RESULT_OK && revoINO_ReadFile() != 0) r = NAND_RESULT_INVALID;
  if (r == NAND_RESULT_OK) {
    INO_ReadProfile();
    revoINO_Reset();
    D().ul_Status = INO_Cul_SavStatusIdle;
    D().b_FileValid = 1;
    D().b_SavingDisabled = 0;
  } else if (r == NAND_RESULT_NOEXISTS) {
    D().b_SavingDisabled = 1;
    D().ul_State = revoINO_e_SpaceCheck;
  } else if (r == NAND_RESULT_INVALID) {
    D().b_SavingDisabled = 1;
    D().ul_State = revoINO_e_Damaged;
    D().ul_Status = INO_Cul_SavStatusDamaged;
    D().b_FileValid = 0;
  }
}

void StepSpaceCheck() {
  int32_t blocks = 0, inodes = 0;
  revoINO_CalculateRequiredFSBlocksAndINodes(&blocks, &inodes);
  uint32_t answer = 0;
  const int32_t checked = NANDCheck(static_cast<uint32_t>(blocks), static_cast<uint32_t>(inodes), &answer);
  if (checked == NAND_RESULT_BUSY) return;  // asked again next frame
  if (checked != NAND_RESULT_OK) {
    // Host: a flash memory that cannot be checked (nor written) fails the creation as such; the console
    // asked again every frame, for ever.
    D().i_LastResult = checked;
    ErrorWhileCreatingFile();
    D().b_FileValid = 0;
    return;
  }
  if ((answer & (NAND_CHECK_SYS_BLOCK | NAND_CHECK_HOME_BLOCK)) != 0) {
    D().ul_State = revoINO_e_NoBlocks;
    D().ul_Status = INO_Cul_SavStatusNoBlocks;
  } else if ((answer & (NAND_CHECK_SYS_INODE | NAND_CHECK_HOME_INODE)) != 0) {
    D().ul_State = revoINO_e_NoInodes;
    D().ul_Status = INO_Cul_SavStatusNoInodes;
  } else if (answer == 0) {
    D().ul_State = revoINO_e_AskCreate;
    D().ul_Status = INO_Cul_SavStatusAskCreate;
  } else {
    return;
  }
  D().i_UserAnswer = 0;
  D().b_FileValid = 0;
}

void StepLoad() {
  if (!D().b_FileValid) D().ul_State = revoINO_e_LoadWaiting;
  if (!D().b_ImageLoaded) {
    if (revoINO_ReadFile() != 0) {
      D().ul_Status = INO_Cul_SavStatusReadFailed;
      D().ul_State = revoINO_e_ReadFailed;
      return;
    }
    D().b_ImageLoaded = 1;
  }
  switch (D().i_Operation) {
    case revoINO_Ci_OperationSave:
      D().ul_State = revoINO_e_Save;
      break;
    case revoINO_Ci_OperationLoad:
      D().ul_State = revoINO_e_ReadProfile;
      break;
    default:
      D().ul_Status = INO_Cul_SavStatusLoadDone;
      D().ul_State = revoINO_e_Idle;
      break;
  }
}

void StepReadProfile() {
  if (!D().b_FileValid) {
    D().b_ImageLoaded = 0;
    D().ul_Status = INO_Cul_SavStatusReadFailed;
    D().ul_State = revoINO_e_ReadFailed;
    return;
  }
  if (!D().b_ImageLoaded && revoINO_ReadFile() != 0) {
    D().b_ImageLoaded = 0;
    D().ul_Status = INO_Cul_SavStatusReadFailed;
    D().ul_State = revoINO_e_ReadFailed;
    return;
  }
  INO_ReadProfile();
  D().ul_Status = INO_Cul_SavStatusLoadDone;
  revoINO_Reset();
}

void StepSave() {
  if (D().b_FileValid && !D().b_SavingDisabled) {
    D().ul_Status = INO_Cul_SavStatusSaving;
    INO_WriteProfile();
    D().b_ImageLoaded = 0;
    D().b_Accessing = 1;
    const int32_t r = revoINO_WriteFile();
    D().b_Accessing = 0;
    if (r != 0) {
      if (D().i_LastResult == NAND_RESULT_CORRUPT) {
        D().ul_Status = INO_Cul_SavStatusCorrupt;
        D().ul_State = revoINO_e_Corrupt;
        D().i_UserAnswer = 0;
      } else {
        D().ul_Status = INO_Cul_SavStatusWriteFailed;
        D().ul_State = revoINO_e_WriteFailed;
      }
      return;
    }
  }
  D().ul_Status = INO_Cul_SavStatusSaveDone;
  revoINO_Reset();
}

}  // namespace

void revoINO_SetShellHooks(const revoINO_tdst_ShellHooks_* hooks) { s_ShellHooks.Install(hooks); }
const revoINO_tdst_ShellHooks_* revoINO_GetShellHooks() { return s_ShellHooks.Get(); }

// ---- Steps ---------------------------------------------------------------------------------------------

int32_t revoINO_ReadFile() {
  NANDFileInfo file;
  int32_t r = NANDOpen(kSaveFile, &file, NAND_ACCESS_READ);
  D().i_LastResult = r;
  if (r != NAND_RESULT_OK) {
    LOG_Msg(0, 0, "NANDOpen: Could not open '%s' for reading\n", kSaveFile);
    return r;
  }
  uint32_t length = 0;
  r = NANDGetLength(&file, &length);
  if (r != NAND_RESULT_OK) {
    NANDClose(&file);
    D().i_LastResult = r;
    return r;
  }
  // The console refused only a file that was too long; a short one left the rest of the image as it
  // was, so a cut file could pass as whole. The host takes only a file of the exact size.
  if (length != INO_Cul_SavImageSize || M().puc_Image == nullptr) {
    NANDClose(&file);
    return revoINO_Ci_ResultBadFile;
  }
  const int32_t read = NANDRead(&file, M().puc_Image, length);
  NANDClose(&file);
  if (read != static_cast<int32_t>(length)) {
    // Host: a read that came short is a failure (the console returned the count, 0 passing as success).
    D().i_LastResult = read < 0 ? read : NAND_RESULT_INVALID;
    return D().i_LastResult;
  }
  uint32_t stored[INO_Cul_SavChecksumWords];
  ReadStoredChecksum(stored);
  // A file whose checksum is not the one last read or written changed behind the program's back.
  if (D().b_ChecksumKnown && !INO_bCheckCRC(D().aul_Checksum, stored)) return revoINO_Ci_ResultBadFile;
  INO_ComputeCRC(D().aul_Checksum, M().puc_Image, INO_Cul_SavChecksumOffset);
  D().b_ChecksumKnown = 1;
  if (!INO_bCheckCRC(D().aul_Checksum, stored)) return revoINO_Ci_ResultBadFile;
  D().b_ImageLoaded = 1;
  return 0;
}

int32_t revoINO_WriteFile() {
  if (M().puc_Image == nullptr) return NAND_RESULT_INVALID;
  // The checksum is remembered only once the file holds it: the console remembered it before writing,
  // so after a failed write the intact old file no longer matched and was offered for deletion.
  uint32_t sum[INO_Cul_SavChecksumWords];
  INO_ComputeCRC(sum, M().puc_Image, INO_Cul_SavChecksumOffset);
  host::ByteWriter w(M().puc_Image + INO_Cul_SavChecksumOffset, 4 * INO_Cul_SavChecksumWords);
  for (uint32_t i = 0; i < INO_Cul_SavChecksumWords; ++i) w.U32BE(sum[i]);
  NANDFileInfo file;
  int32_t r = NANDOpen(kSaveFile, &file, NAND_ACCESS_WRITE);
  D().i_LastResult = r;
  if (r != NAND_RESULT_OK) return r;
  const uint32_t size = (M().ul_ImageSize + 31) & ~31u;
  const int32_t written = NANDWrite(&file, M().puc_Image, size);
  if (written != static_cast<int32_t>(size)) {
    D().i_LastResult = written;
    NANDClose(&file);
    return revoINO_Ci_ResultShortWrite;
  }
  // The file is replaced when it is closed, so the host reports a failed close (the console ignored it).
  r = NANDClose(&file);
  if (r != NAND_RESULT_OK) {
    D().i_LastResult = r;
    return r;
  }
  std::memcpy(D().aul_Checksum, sum, sizeof sum);
  D().b_ChecksumKnown = 1;
  D().b_ImageLoaded = 1;
  return 0;
}

int32_t revoINO_CheckAllSavefilesPresence() {
  NANDFileInfo file;
  int32_t r = NANDOpen(kBannerFile, &file, NAND_ACCESS_READ);
  if (r == NAND_RESULT_NOEXISTS) return r;
  if (r != NAND_RESULT_OK) return NAND_RESULT_INVALID;
  NANDClose(&file);
  r = NANDOpen(kSaveFile, &file, NAND_ACCESS_READ);
  if (r == NAND_RESULT_OK) NANDClose(&file);
  return r;
}

void revoINO_CalculateRequiredFSBlocksAndINodes(int32_t* blocks, int32_t* inodes) {
  *blocks = 11;
  *inodes = 1;
  NANDFileInfo file;
  const int32_t r = NANDOpen(kBannerFile, &file, NAND_ACCESS_READ);
  if (r == NAND_RESULT_OK) NANDClose(&file);
  if (r == NAND_RESULT_NOEXISTS) {
    *blocks += 2;
    *inodes += 1;
  }
  D().i_LastResult = r;
}

int32_t revoINO_CreateFile(TPLPalette* tpl) {
  INO_WriteProfile();
  const int32_t created = NANDCreate(kSaveFile, kOwnerReadWrite, 0);
  if (created != NAND_RESULT_OK && created != NAND_RESULT_EXISTS) return created;
  int32_t r;
  if (created == NAND_RESULT_EXISTS) {
    // The console counted an existing file as created and stopped there: its banner, when an earlier
    // attempt failed before moving it, was never made, and the image that later saves write whole was
    // not the file's, so the other profiles were lost. The host keeps a file that checks, with its
    // profile (else writes the image in its place), and makes the banner.
    // A file kept is also the profile in memory, so that the next save writes its data back.
    if (revoINO_ReadFile() == 0) {
      INO_ReadProfile();
      r = 0;
    } else {
      r = revoINO_WriteFile();
    }
  } else {
    r = revoINO_WriteFile();
    // Host: a file this creation made but could not fill is deleted again (the console left it empty,
    // and the next start took the empty file for a save).
    if (r != 0) {
      const int32_t last = D().i_LastResult;
      NANDDelete(kSaveFile);
      D().i_LastResult = last;
    }
  }
  if (r != 0) return r;
  if (!createBannerFile(tpl)) return D().i_LastResult;
  if (!moveBannerFile()) return D().i_LastResult;
  D().b_FileValid = 1;
  return created;
}

void revoINO_DeleteFile() {
  char home[NAND_MAX_PATH] = {};
  D().i_LastResult = NANDGetHomeDir(home);
  for (const char* name : {kSaveFile, kBannerFile, "TAVELIN"}) {
    char path[NAND_MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s/%s", home, name);
    NANDDelete(path);
  }
}

// ---- Driver --------------------------------------------------------------------------------------------

void revoINO_SavModuleInit() {
  revoINO_tdst_SavManager& d = D();
  std::memset(&d, 0, sizeof d);
  d.i_LastResult = NANDInit();
  d.ul_Status = INO_Cul_SavStatusIdle;
  d.ul_State = revoINO_e_Idle;
  d.i_DialogResult = -1;
  d.b_SavingDisabled = 1;
}

void revoINO_SavModuleClose(INO_tdst_SavManager*) {}

int revoINO_isAccessingDisc() { return D().b_Accessing; }

void revoINO_Reset() {
  D().i_Operation = revoINO_Ci_OperationNone;
  D().b_Busy = 0;
  D().ul_State = revoINO_e_Idle;
  D().i_UserAnswer = 0;
}

void revoINO_SavUpdate(INO_tdst_SavManager*) {
  revoINO_tdst_SavManager& d = D();
  const int32_t answer = d.i_UserAnswer;
  switch (d.ul_State) {
    case revoINO_e_CheckAndLoad:
      StepCheckAndLoad();
      break;
    case revoINO_e_SpaceCheck:
      StepSpaceCheck();
      break;
    case revoINO_e_AskCreate:
      if (answer == revoINO_Ci_AnswerGiveUp)
        GiveUp();
      else if (answer == revoINO_Ci_AnswerCreate)
        Create();
      break;
    case revoINO_e_CreateFailed:
      if (answer == revoINO_Ci_AnswerGiveUp)
        GiveUp();
      else if (answer == revoINO_Ci_AnswerRetryCreate)
        Create();
      break;
    case revoINO_e_NoBlocks:
    case revoINO_e_NoInodes:
      if (answer == revoINO_Ci_AnswerGiveUp) {
        GiveUp();
      } else if (answer == revoINO_Ci_AnswerDataManager) {
        if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_ReturnToDataManager != nullptr)
          s_ShellHooks.Get()->pfn_ReturnToDataManager();
        d.i_DialogResult = revoINO_Ci_AnswerDataManager;
        d.ul_Status = INO_Cul_SavStatusIdle;
        revoINO_Reset();
      }
      break;
    case revoINO_e_WriteFailed:
    case revoINO_e_ReadFailed:
    case revoINO_e_Corrupt:
      if (answer == revoINO_Ci_AnswerGiveUp) GiveUp();
      break;
    case revoINO_e_Damaged:
      d.b_SavingDisabled = 1;
      if (answer == revoINO_Ci_AnswerDelete) {
        revoINO_DeleteFile();
        d.i_DialogResult = revoINO_Ci_AnswerDelete;
        d.ul_Status = INO_Cul_SavStatusIdle;
        revoINO_Reset();
      } else if (answer == revoINO_Ci_AnswerGiveUp) {
        // Host: playing without saving ends the dialog, the damaged file kept as it is; the console left
        // the driver busy in its damaged state, so a game that gave up waited for ever.
        GiveUp();
      }
      break;
    case revoINO_e_Load:
      StepLoad();
      break;
    case revoINO_e_ReadProfile:
      StepReadProfile();
      break;
    case revoINO_e_Save:
      StepSave();
      break;
    default:  // idle, a load waiting for a valid file, and the unused states
      break;
  }
}

int revoINO_SavSeti(int code, int argument) {
  revoINO_tdst_SavManager& d = D();
  switch (code) {
    case INO_Ci_SavIsBusy:
      return d.b_Busy ? 1 : 0;
    case INO_Ci_SavGetStatus:
      return static_cast<int>(d.ul_Status);
    case INO_Ci_SavLoad:
      d.ul_Status = INO_Cul_SavStatusLoading;
      d.b_Busy = 1;
      d.i_Operation = revoINO_Ci_OperationLoad;
      d.ul_State = d.b_FileValid ? revoINO_e_Load : revoINO_e_LoadWaiting;
      return 0;
    case INO_Ci_SavSave:
      d.ul_Status = INO_Cul_SavStatusSaving;
      d.ul_State = revoINO_e_Save;
      d.b_Busy = 1;
      d.i_Operation = revoINO_Ci_OperationSave;
      return 0;
    case INO_Ci_SavCheckAndLoad:
      d.b_Busy = 1;
      d.ul_State = revoINO_e_CheckAndLoad;
      return 0;
    case INO_Ci_SavIsEnabled:
    case INO_Ci_SavIsEnabled2:
      return d.b_SavingDisabled ? 0 : 1;
    case INO_Ci_SavGetDialogResult:
      return d.i_DialogResult;
    case INO_Ci_SavAnswer:
      d.i_UserAnswer = argument;
      return 0;
    case INO_Ci_SavDelete:
      revoINO_DeleteFile();
      d.i_DialogResult = revoINO_Ci_AnswerDelete;
      d.ul_Status = INO_Cul_SavStatusIdle;
      revoINO_Reset();
      return 0;
    default:
      return 0;
  }
}
