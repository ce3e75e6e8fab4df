/*
 * Loads, shares and frees localised texts. Keys wait in a queue until a loading pass turns each
 * into a world, whose archive key depends on the current language, so the locale has to be chosen
 * before loading. The loader hands file records' entries and buffers over to texts, which worlds
 * hold by counted reference through one global text list. Unloading a world gives its references
 * back, and a text dies with its last one. Worlds must therefore be torn down before the text
 * list.
 */
#include "ui/Text.h"

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "platform/sc/sc.h"
#include "ui/Language.h"

namespace Text {

CTextList* g_pclTextList = nullptr;
CWorldList* g_pclWorldList = nullptr;
CKeyList* g_pclKeyList = nullptr;
COneTextList* g_pclOneTextList = nullptr;

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFF;

// Runs from the record destructors, while the address still belongs to the record being destroyed.
void ForgetAddress(const void* record) {
  if (BFManager::GetInstance() != nullptr) {
    BFManager::GetInstance()->DeleteAddress(reinterpret_cast<uintptr_t>(record));
  }
}

}  // namespace

// The first item allocates and later ones reallocate. Items move as raw bytes, so a list may only
// hold pointers or plain integers.
void* GrowListArray(void* items, uint32_t bytes) {
  return items == nullptr ? _MEM_p_Alloc(bytes, "Text::CList") : _MEM_p_Realloc(items, bytes);
}

void FreeListArray(void* items) {
  if (items != nullptr) _MEM_Free(items);
}

void CText::DeleteItem(CEntry* entry) { delete entry; }

// The destructor calls this again, so the buffer pointer is nulled to prevent a second free.
void CText::Clear() {
  CList<CEntry*>::Clear();
  if (p_Buffer != nullptr) _MEM_Free(p_Buffer);
  p_Buffer = nullptr;
  ul_Size = 0;
}

// Key and reference count stay as they are, so every world sharing this text sees the new content.
// Entry pointers obtained earlier dangle after the call.
void CText::LoadFromTXUFile(CFormatTXU* txu) {
  if (txu == nullptr) return;
  Clear();
  m_pItems = txu->pp_Entries;
  m_ulCount = txu->ul_Count;
  p_Buffer = txu->p_Buffer;
  ul_Size = txu->ul_Size;
  // Ownership has moved. The count must drop to 0 together with the pointer, or the TXU's
  // destructor would index a null array.
  txu->pp_Entries = nullptr;
  txu->ul_Count = 0;
  txu->p_Buffer = nullptr;
  txu->ul_Size = 0;
}

void CTextList::DeleteItem(CText* text) { delete text; }

CText* CTextList::RequestReference(uint32_t key) {
  if (key == kNoKey) return nullptr;
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_pItems[i]->ul_Key == key) {
      // A new text starts at count 1, so only a repeated request increments. Two worlds asking for
      // one key leave it at 2, and the text goes on the second release.
      ++m_pItems[i]->i_RefCount;
      return m_pItems[i];
    }
  }
  CText* text = new CText(key);
  if (AddItem(text) == 0) {
    delete text;  // a text the list cannot hold would never be released
    return nullptr;
  }
  return text;
}

void CTextList::ReleaseReference(CText* text) {
  if (text == nullptr) return;
  if (--text->i_RefCount > 0) return;
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_pItems[i] == text) {
      delete text;
      // The last text fills the hole, so list order is not kept: removing slot 0 of A, B, C leaves
      // C, B.
      RemoveAt(i);
      return;
    }
  }
}

// Releases through the global list, so a world's texts must have been requested from that same
// list.
void CWorld::DeleteItem(CText* text) {
  if (g_pclTextList != nullptr) g_pclTextList->ReleaseReference(text);
}

void CWorldList::DeleteItem(CWorld* world) { delete world; }

CWorld* CWorldList::Load(uint32_t key) {
  if (key == kNoKey) return nullptr;
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_pItems[i]->ul_Key == key) return m_pItems[i];
  }
  CWorld* world = CLoader::LoadWorld(key, g_pclTextList);
  if (world == nullptr) return nullptr;
  AddItem(world);  // when the array cannot grow, the world is returned but not kept
  return world;
}

// Deleting the world releases its texts first. That changes the text list, not this one, so index
// i still holds for the removal.
int32_t CWorldList::Unload(uint32_t key) {
  if (key == kNoKey) return 0;
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (m_pItems[i]->ul_Key == key) {
      DeleteItem(m_pItems[i]);
      RemoveAt(i);
      return 1;
    }
  }
  return 0;
}

// A key queued twice costs little, since the second load finds the world already in the list.
void CKeyList::Load() {
  for (uint32_t i = 0; i < m_ulCount; ++i) {
    if (g_pclWorldList != nullptr) g_pclWorldList->Load(m_pItems[i]);
  }
  Clear();
}

// ul_NbLanguages sets how many string slots are read, so it must match the arrays of the records
// still in the list.
void COneTextList::DeleteItem(_TEXT_tdst_OneText* record) {
  if (record->sz_Id != nullptr) _MEM_Free(record->sz_Id);
  if (record->dpsz_Strings != nullptr) {
    for (uint32_t i = 0; i < ul_NbLanguages; ++i) {
      if (record->dpsz_Strings[i] != nullptr) _MEM_Free(record->dpsz_Strings[i]);
    }
    _MEM_Free(record->dpsz_Strings);
  }
  _MEM_Free(record);
}

CFormatTXU::~CFormatTXU() {
  for (uint32_t i = 0; i < ul_Count; ++i) delete pp_Entries[i];
  FreeListArray(pp_Entries);
  if (p_Buffer != nullptr) _MEM_Free(p_Buffer);
  ForgetAddress(this);
}

CFormatTXG::~CFormatTXG() {
  delete p_TXU;
  ForgetAddress(this);
}

CFormatTXT::~CFormatTXT() {
  for (uint32_t i = 0; i < ul_Count; ++i) delete pp_Entries[i];
  FreeListArray(pp_Entries);
  ForgetAddress(this);
}

CFormatTXG* CFormatTXT::GetTXG(uint32_t i) const {
  return pp_Entries != nullptr && i < ul_Count ? pp_Entries[i] : nullptr;
}

void CLoader::AddTexts(CWorld* world, CFormatTXT* txt, CTextList* texts) {
  for (uint32_t i = 0; i < txt->ul_Count; ++i) {
    CFormatTXG* txg = txt->GetTXG(i);
    if (txg == nullptr || texts == nullptr) continue;
    CText* text = texts->RequestReference(txg->ul_Key);
    if (text == nullptr) continue;
    text->LoadFromTXUFile(txg->p_TXU);
    // Without this release, the reference that no world holds would keep the count from ever
    // reaching 0.
    if (world->AddText(text) == 0) texts->ReleaseReference(text);
  }
}

CWorld* CLoader::LoadWorld(uint32_t key, CTextList* texts) {
  const uint32_t binarized = ConvertKeyToBinarizedForm(key);
  BFManager* manager = BFManager::GetInstance();
  // Presence is checked first because the reference below is made with LOA_C_MustExist.
  if (manager == nullptr || !manager->IsFilePresent(binarized)) return nullptr;
  manager->BeginSpeedMode(binarized);
  uintptr_t record = 0;
  _LOA_MakeFileRef(binarized, &record, LoadCallback_TXT, LOA_C_MustExist);
  LOA_Resolve();
  manager->EndSpeedMode();
  // With no record the world is returned empty rather than null, and the world list then keeps it
  // like any other.
  CWorld* world = new CWorld(key);
  if (record != 0) {
    CFormatTXT* txt = reinterpret_cast<CFormatTXT*>(record);
    AddTexts(world, txt, texts);
    // The texts own their entries and buffers by now, so this frees only the emptied records and
    // whatever was not taken over.
    delete txt;
  }
  return world;
}

uintptr_t CLoader::LoadCallback_TXT(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return 0;
  uint32_t length = 0;
  archive->ReadFileTmp(key, &length, true, false);
  // The file's layout holds 8-byte entries; no record is built from them.
  return 0;
}

// ORs a flag bit and the language plus one, from bit 20 up, into the key. Key 0x12 with language 2
// gives 0x12 | 0x80000 | 0x300000 = 0x380012. A missing territory or locale counts as language 0.
uint32_t ConvertKeyToBinarizedForm(uint32_t key) {
  uint32_t language = 0;
  const Language::CTerritory* territory = Language::GetCurrentTerritory();
  const Language::CLocale* locale = territory != nullptr ? territory->GetCurrentLocale() : nullptr;
  if (locale != nullptr) language = locale->GetTextFileLanguage();
  return key | 0x80000u | ((language + 1) << 20);
}

// Lists that already exist are kept on a repeated call, but the console language is detected
// again.
void Initialize() {
  Language::Initialize();
  if (g_pclTextList == nullptr) g_pclTextList = new CTextList();
  if (g_pclWorldList == nullptr) g_pclWorldList = new CWorldList();
  if (g_pclKeyList == nullptr) g_pclKeyList = new CKeyList();
  if (g_pclOneTextList == nullptr) g_pclOneTextList = new COneTextList();
  DetectPlatformLocale();
}

void Shutdown() {
  UnloadAll();
  delete g_pclKeyList;
  g_pclKeyList = nullptr;
  delete g_pclWorldList;
  g_pclWorldList = nullptr;
  delete g_pclTextList;
  g_pclTextList = nullptr;
  delete g_pclOneTextList;
  g_pclOneTextList = nullptr;
  Language::Shutdown();
}

void QueueWorldTXTForLoading(uint32_t key) {
  if (key == 0 || g_pclKeyList == nullptr) return;
  g_pclKeyList->AddItem(key);
}

void LoadQueuedWorldTXTs() {
  if (g_pclKeyList != nullptr) g_pclKeyList->Load();
}

void UnloadWorldTXT(uint32_t key) {
  if (g_pclWorldList != nullptr) g_pclWorldList->Unload(key);
}

// Worlds go first because releasing a reference touches the text. Clearing the text list then
// deletes whatever is left, whatever its count. Queued keys stay queued.
void UnloadAll() {
  if (g_pclWorldList != nullptr) g_pclWorldList->Clear();
  if (g_pclTextList != nullptr) g_pclTextList->Clear();
}

void DetectPlatformLocale() { DetectPlatformLocale_Wii(); }

void DetectPlatformLocale_Wii() {
  // The territory must be set first, as the language and locale below are stored on the current
  // one.
  Language::SetCurrentTerritory(Language::eTerritory_WW);
  Language::eLanguages language = Language::eLanguage_English;
  switch (SCGetLanguage()) {
    case SC_LANG_JAPANESE:
      language = Language::eLanguage_Japanese;
      break;
    case SC_LANG_GERMAN:
      language = Language::eLanguage_German;
      break;
    case SC_LANG_FRENCH:
      language = Language::eLanguage_French;
      break;
    case SC_LANG_SPANISH:
      language = Language::eLanguage_Spanish;
      break;
    case SC_LANG_ITALIAN:
      language = Language::eLanguage_Italian;
      break;
    case SC_LANG_DUTCH:
      language = Language::eLanguage_Dutch;
      break;
    default:
      break;  // English, Chinese and Korean consoles get English
  }
  Language::CTerritory* territory = Language::GetCurrentTerritory();
  if (territory == nullptr) return;
  territory->SetCurrentLanguage(language);
  // The cast pairs a language with the locale of equal number, so both enums must stay aligned for
  // the languages chosen above.
  territory->SetLocale(language, static_cast<Language::eLocales>(language));
}

}  // namespace Text
