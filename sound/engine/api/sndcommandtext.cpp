// The text forms of the interface's commands: the class name, then the arguments in a fixed format, as
// the command logs print them. Handles and game objects print as the console's 32-bit words.
#include <cstdint>

#include "sound/engine/internalquor.h"
#include "sound/engine/sound3dpriv.h"

namespace Rulo {
namespace Private {

namespace {
// Prints each command as one line of text, class name first, into a buffer of the caller's size.
// Pointers pass through two helpers that keep the low 32 bits, one giving an unsigned word for
// hexadecimal and the other a signed one for decimal. Argument order and number base differ
// between commands, so a log reader has to know the command before reading its fields.
uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
// An all-ones handle, 0xFFFFFFFF, becomes -1 here.
int32_t Signed(const void* pointer) { return static_cast<int32_t>(Word(pointer)); }
}  // namespace

// The request id comes last and in hexadecimal, while pause, resume, kill and change volume print
// it in decimal: request 26 reads 1A here and 26 there. The event id is cast to signed, so
// 0xFFFFFFFF shows as -1.
void SendSoundRequestCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %x %x %d %d %d %.2f %d %d %X, %X", GetObjectClassName(),
                               Signed(m_pObjectType), Word(m_pGameObject), Word(m_pUserPointer),
                               static_cast<int32_t>(m_ulEventId), m_lStartPosition, m_eFadeType,
                               static_cast<double>(m_fFadeDuration), static_cast<int32_t>(m_ulStartPart),
                               m_eExcitation, m_ulFlags, static_cast<uint32_t>(m_lRequestId));
}

// Pause, resume and kill share this layout, so only the class name tells their lines apart.
void PauseRequestCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d", GetObjectClassName(), m_lRequestId);
}
void ResumeRequestCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d", GetObjectClassName(), m_lRequestId);
}
void KillRequestCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d", GetObjectClassName(), m_lRequestId);
}

// The volume is rounded to two decimals: -6 prints as -6.00.
void ChangeVolumeRequestCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %.2f", GetObjectClassName(), m_lRequestId,
                               static_cast<double>(m_fVolume));
}

void SetSoundEffectCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d", GetObjectClassName(), static_cast<int32_t>(m_ulEffectId));
}

// The type and the game object print as signed decimals here but as hexadecimal in the pause and
// resume lines. To match the same handle across lines, convert it first: -1 here is FFFFFFFF
// there.
void KillSoundObjectCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %d %d %.2f %d %d", GetObjectClassName(), m_lKind,
                               Signed(m_pObjectType), Signed(m_pGameObject), static_cast<double>(m_fFadeDuration),
                               m_eFadeType, static_cast<int32_t>(m_ulSparedCount));
}

void PauseObjectTypeCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %X %.2f %d %d %X", GetObjectClassName(), m_lKind,
                               Word(m_pObjectType), static_cast<double>(m_fFadeDuration), m_eFadeType, m_lLevel,
                               Word(m_pGameObject));
}
void ResumeObjectTypeCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %X %.2f %d %d %X", GetObjectClassName(), m_lKind,
                               Word(m_pObjectType), static_cast<double>(m_fFadeDuration), m_eFadeType, m_lLevel,
                               Word(m_pGameObject));
}

// The fields match the pause and resume layout up to the game object, and the volume is appended
// at the end.
void ChangeVolumeObjectTypeCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %d %X %.2f %d %d %X %.2f", GetObjectClassName(), m_lKind,
                               Word(m_pObjectType), static_cast<double>(m_fFadeDuration), m_eFadeType, m_lLevel,
                               Word(m_pGameObject), static_cast<double>(m_fVolume));
}

void AddSoundObjectTypeCommand::ToString(char* buffer, uint32_t size) {
  SndQuor::StrFormat::snprintf(buffer, size, "%s %X %X", GetObjectClassName(), Word(m_pObjectType),
                               Word(m_pVolumeLine));
}

}  // namespace Private
}  // namespace Rulo
