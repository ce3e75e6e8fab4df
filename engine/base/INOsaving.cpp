// The save manager: the save image with its profile and shared blocks, the checksum, and the request
// function that the scripts call; the storage work is the flash-memory driver's (revoINOsaving).
#include "engine/base/INOsaving.h"

#include <cstring>

#include "engine/base/revoINOsaving.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

INO_tdst_SavManager INO_gst_SavManager;

namespace {

bool ValidProfile(int argument) { return argument >= 0 && argument < static_cast<int>(INO_Cul_SavProfiles); }

}  // namespace

void INO_SavInitModule() {
  // The image buffer outlives a new init of an open module: it is only cleared.
  uint8_t* image = INO_gst_SavManager.puc_Image;
  std::memset(&INO_gst_SavManager, 0, sizeof INO_gst_SavManager);
  INO_gst_SavManager.puc_Image = image;
  INO_gst_SavManager.i_CurrentProfile = -1;
  INO_gst_SavManager.pfn_Init = revoINO_SavModuleInit;
  INO_gst_SavManager.pfn_Close = revoINO_SavModuleClose;
  INO_gst_SavManager.pfn_Update = revoINO_SavUpdate;
  INO_gst_SavManager.pfn_Request = revoINO_SavSeti;
  INO_i_SavCreateTempBuffer();
  INO_gst_SavManager.pfn_Init();
}

void INO_i_SavCreateTempBuffer() {
  if (INO_gst_SavManager.puc_Image == nullptr) {
    INO_gst_SavManager.puc_Image =
        static_cast<uint8_t*>(_MEM_p_AllocAlign(INO_Cul_SavImageSize, 32, "INO::SaveImage"));
  }
  INO_gst_SavManager.ul_ImageSize = INO_Cul_SavImageSize;
  if (INO_gst_SavManager.puc_Image != nullptr)
    std::memset(INO_gst_SavManager.puc_Image, 0, INO_Cul_SavImageSize);
}

void INO_SavCloseModule() {
  INO_i_SavRequest(INO_Ci_SavClose, 0);
  if (INO_gst_SavManager.pfn_Close != nullptr) INO_gst_SavManager.pfn_Close(&INO_gst_SavManager);
  // Host: the console kept the image for the life of the process. The host gives it back when the
  // module closes, so that a framework started again before the next init (tests) never sees a block of
  // the allocator it shut down; the next init takes a new one, cleared as before.
  if (INO_gst_SavManager.puc_Image != nullptr) {
    _MEM_Free(INO_gst_SavManager.puc_Image);
    INO_gst_SavManager.puc_Image = nullptr;
  }
}

void INO_Save_Update() {
  if (INO_gst_SavManager.pfn_Update != nullptr) INO_gst_SavManager.pfn_Update(&INO_gst_SavManager);
}

void INO_SavReinit() {}

int INO_i_CheckIfWriting() { return revoINO_isAccessingDisc(); }

int INO_i_SavRequest(int code, int argument) {
  INO_tdst_SavManager& m = INO_gst_SavManager;
  switch (code) {
    case INO_Ci_SavBackupProfile:
      std::memcpy(m.auc_ProfileBackup, m.auc_ProfileData, INO_Cul_SavDataSize);
      std::memcpy(m.aul_WordsBackup, m.aul_Words, sizeof m.aul_Words);
      return 0;
    case INO_Ci_SavRestoreProfile:
      std::memcpy(m.auc_ProfileData, m.auc_ProfileBackup, INO_Cul_SavDataSize);
      std::memcpy(m.aul_Words, m.aul_WordsBackup, sizeof m.aul_Words);
      return 0;
    case INO_Ci_SavClearProfiles:
      for (uint32_t i = 0; i < INO_Cul_SavProfiles; ++i) m.aul_Words[i] = 0;
      m.i_CurrentProfile = -1;
      break;
    case INO_Ci_SavLoad:
      if (!ValidProfile(argument)) return -1;
      m.i_CurrentProfile = argument;
      std::memset(m.auc_ProfileData, 0, INO_Cul_SavDataSize);
      std::memset(m.auc_SharedData, 0, INO_Cul_SavDataSize);
      break;
    case INO_Ci_SavSave:
    case INO_Ci_SavCheckAndLoad:
      if (!ValidProfile(argument)) return -1;
      m.i_CurrentProfile = argument;
      break;
    case INO_Ci_SavClose:
      INO_i_SavRequest(INO_Ci_SavNothing, 0);
      break;
    default:
      break;
  }
  return m.pfn_Request != nullptr ? m.pfn_Request(code, argument) : 0;
}

void INO_WriteProfile() {
  INO_tdst_SavManager& m = INO_gst_SavManager;
  if (m.puc_Image == nullptr || !ValidProfile(m.i_CurrentProfile)) return;
  const uint32_t p = static_cast<uint32_t>(m.i_CurrentProfile);
  host::ByteWriter profile(m.puc_Image + p * INO_Cul_SavBlockSize, INO_Cul_SavBlockSize);
  profile.U32BE(m.aul_Words[p]);
  profile.Bytes(m.auc_ProfileData, INO_Cul_SavDataSize);
  profile.Bytes(m.auc_ProfileStrings, INO_Cul_SavStringSize);
  host::ByteWriter shared(m.puc_Image + INO_Cul_SavSharedBlock, INO_Cul_SavBlockSize);
  shared.U32BE(m.aul_Words[INO_Cul_SavProfiles]);
  shared.Bytes(m.auc_SharedData, INO_Cul_SavDataSize);
  shared.Bytes(m.auc_SharedStrings, INO_Cul_SavStringSize);
}

void INO_ReadProfile() {
  INO_tdst_SavManager& m = INO_gst_SavManager;
  if (m.puc_Image == nullptr || !ValidProfile(m.i_CurrentProfile)) return;
  const uint32_t p = static_cast<uint32_t>(m.i_CurrentProfile);
  host::ByteReader profile(m.puc_Image + p * INO_Cul_SavBlockSize, INO_Cul_SavBlockSize, host::Endian::kBig);
  m.aul_Words[p] = profile.U32();
  profile.Bytes(m.auc_ProfileData, INO_Cul_SavDataSize);
  profile.Bytes(m.auc_ProfileStrings, INO_Cul_SavStringSize);
  host::ByteReader shared(m.puc_Image + INO_Cul_SavSharedBlock, INO_Cul_SavBlockSize, host::Endian::kBig);
  m.aul_Words[INO_Cul_SavProfiles] = shared.U32();
  shared.Bytes(m.auc_SharedData, INO_Cul_SavDataSize);
  shared.Bytes(m.auc_SharedStrings, INO_Cul_SavStringSize);
}

void INO_ComputeCRC(uint32_t* sum, const void* data, uint32_t length) {
  for (uint32_t i = 0; i < INO_Cul_SavChecksumWords; ++i) sum[i] = 53 * i * i + 24 * i + 17;
  // Each big-endian word goes to sum[k], k stepping by 3 modulo 8 from 5: whole runs of eight words
  // fill the sums in the order 5, 0, 3, 6, 1, 4, 7, 2. Blocks of four runs are copied out and summed
  // with fixed indexes, so the loop does one bound check per block.
  static constexpr uint32_t kOrder[INO_Cul_SavChecksumWords] = {5, 0, 3, 6, 1, 4, 7, 2};
  constexpr uint32_t kBlockWords = 4 * INO_Cul_SavChecksumWords;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t s[INO_Cul_SavChecksumWords];
  std::memcpy(s, sum, sizeof s);
  uint32_t words = length / 4;
  for (; words >= kBlockWords; words -= kBlockWords, p += 4 * kBlockWords) {
    uint32_t w[kBlockWords];
    host::LoadWords(p, w, kBlockWords, host::Endian::kBig);
#pragma GCC unroll 32
    for (uint32_t i = 0; i < kBlockWords; ++i) s[kOrder[i % INO_Cul_SavChecksumWords]] += w[i];
  }
  // The rest: fewer than four runs of words, then a last partial word, which the console read whole;
  // the host pads it with zeros instead of reading past.
  uint8_t tail[4 * kBlockWords] = {};
  const uint32_t rest = length - (length / (4 * kBlockWords)) * (4 * kBlockWords);
  if (rest != 0) std::memcpy(tail, p, rest);
  const uint32_t restWords = (rest + 3) / 4;
  uint32_t w[kBlockWords];
  host::LoadWords(tail, w, restWords, host::Endian::kBig);
  for (uint32_t i = 0; i < restWords; ++i) s[kOrder[i % INO_Cul_SavChecksumWords]] += w[i];
  std::memcpy(sum, s, sizeof s);
}

bool INO_bCheckCRC(const uint32_t* a, const uint32_t* b) {
  for (uint32_t i = 0; i < INO_Cul_SavChecksumWords; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
