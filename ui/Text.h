// The localised text module: the texts of the loaded worlds, shared between worlds by key with a
// reference count, the queue of worlds whose texts load when a loading pass ends, the one-text records
// of the Flash font configuration, and the console-language detection that picks the locale.
#pragma once

#include <cstdint>

namespace Text {

// One entry of a text: its identifier and where its characters start in the text's string buffer.
struct CEntry {
  uint32_t ul_Id = 0;
  uint32_t ul_Offset = 0;
};

// A growable array; items are appended one slot at a time. Every list class's destructor calls Clear.
template <typename T>
class CList {
 public:
  CList() = default;
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  virtual ~CList() = default;
  virtual void DeleteItem(T item) = 0;
  // DeleteItem on every item in order, then the array goes.
  virtual void Clear();
  // 0 for a null item or when the array cannot grow.
  int32_t AddItem(T item);
  uint32_t GetCount() const { return m_ulCount; }
  T GetItem(uint32_t i) const { return m_pItems[i]; }

 protected:
  // Moves the last item into slot i and shortens the list.
  void RemoveAt(uint32_t i) {
    m_pItems[i] = m_pItems[m_ulCount - 1];
    --m_ulCount;
  }

  T* m_pItems = nullptr;
  uint32_t m_ulCount = 0;
};

class CFormatTXU;

class CText : public CList<CEntry*> {
 public:
  explicit CText(uint32_t key) : ul_Key(key) {}
  ~CText() override { Clear(); }
  void DeleteItem(CEntry* entry) override;
  void Clear() override;
  // Takes over the TXU's entries and string buffer; the TXU is left empty.
  void LoadFromTXUFile(CFormatTXU* txu);

  uint32_t ul_Key;
  int32_t i_RefCount = 1;
  char* p_Buffer = nullptr;
  uint32_t ul_Size = 0;
};

class CTextList : public CList<CText*> {
 public:
  ~CTextList() override { Clear(); }
  void DeleteItem(CText* text) override;
  // The text of the key with one more reference, or a new empty one; null for 0xFFFFFFFF.
  CText* RequestReference(uint32_t key);
  void ReleaseReference(CText* text);
};

class CWorld : public CList<CText*> {
 public:
  explicit CWorld(uint32_t key) : ul_Key(key) {}
  ~CWorld() override { Clear(); }
  // Releases the world's reference of the text in the module's text list.
  void DeleteItem(CText* text) override;
  int32_t AddText(CText* text) { return AddItem(text); }

  uint32_t ul_Key;
};

class CWorldList : public CList<CWorld*> {
 public:
  ~CWorldList() override { Clear(); }
  void DeleteItem(CWorld* world) override;
  // The world's texts, loaded once; null for 0xFFFFFFFF or a world without a text file.
  CWorld* Load(uint32_t key);
  // 1 when the world was loaded and is now gone.
  int32_t Unload(uint32_t key);
};

class CKeyList : public CList<uint32_t> {
 public:
  ~CKeyList() override { Clear(); }
  void DeleteItem(uint32_t) override {}
  // Loads every queued world in order, then empties the queue.
  void Load();
};

struct _TEXT_tdst_OneText {
  char* sz_Id;
  char** dpsz_Strings;  // one per language of the list
};

class COneTextList : public CList<_TEXT_tdst_OneText*> {
 public:
  ~COneTextList() override { Clear(); }
  void DeleteItem(_TEXT_tdst_OneText* record) override;

  uint32_t ul_NbLanguages = 0;
};

// The records a world's text file yields. Their destructors make the archive manager forget them.
class CFormatTXU {
 public:
  CFormatTXU() = default;
  CFormatTXU(const CFormatTXU&) = delete;
  CFormatTXU& operator=(const CFormatTXU&) = delete;
  ~CFormatTXU();

  uint32_t ul_Count = 0;
  CEntry** pp_Entries = nullptr;
  char* p_Buffer = nullptr;
  uint32_t ul_Size = 0;
};

class CFormatTXG {
 public:
  CFormatTXG() = default;
  CFormatTXG(const CFormatTXG&) = delete;
  CFormatTXG& operator=(const CFormatTXG&) = delete;
  ~CFormatTXG();

  uint32_t ul_Key = 0;
  CFormatTXU* p_TXU = nullptr;
};

class CFormatTXT {
 public:
  CFormatTXT() = default;
  CFormatTXT(const CFormatTXT&) = delete;
  CFormatTXT& operator=(const CFormatTXT&) = delete;
  ~CFormatTXT();
  // Entry i, null without entries or out of range.
  CFormatTXG* GetTXG(uint32_t i) const;

  uint32_t ul_Count = 0;
  CFormatTXG** pp_Entries = nullptr;
};

class CLoader {
 public:
  // A world's texts from the archive, null when there is no text file in the current language.
  static CWorld* LoadWorld(uint32_t key, CTextList* texts);
  // Reads the file; it yields no record.
  static uintptr_t LoadCallback_TXT(uint32_t key);
  // Each TXG entry becomes a reference of its text, filled from its TXU, and a text of the world.
  static void AddTexts(CWorld* world, CFormatTXT* txt, CTextList* texts);
};

extern CTextList* g_pclTextList;
extern CWorldList* g_pclWorldList;
extern CKeyList* g_pclKeyList;
extern COneTextList* g_pclOneTextList;

// The archive key of a world's text file in the current text-file language.
uint32_t ConvertKeyToBinarizedForm(uint32_t key);

// Language::Initialize, the module's lists, then the console's language.
void Initialize();
void Shutdown();
void QueueWorldTXTForLoading(uint32_t key);
void LoadQueuedWorldTXTs();
void UnloadWorldTXT(uint32_t key);
void UnloadAll();

// Makes territory 0 current and chooses its language and locale from the console's language.
void DetectPlatformLocale();
void DetectPlatformLocale_Wii();

// The item arrays come from the default allocator.
void* GrowListArray(void* items, uint32_t bytes);
void FreeListArray(void* items);

template <typename T>
void CList<T>::Clear() {
  for (uint32_t i = 0; i < m_ulCount; ++i) DeleteItem(m_pItems[i]);
  FreeListArray(m_pItems);
  m_pItems = nullptr;
  m_ulCount = 0;
}

template <typename T>
int32_t CList<T>::AddItem(T item) {
  if (item == T{}) return 0;
  T* grown = static_cast<T*>(GrowListArray(m_pItems, (m_ulCount + 1) * static_cast<uint32_t>(sizeof(T))));
  if (grown == nullptr) return 0;
  m_pItems = grown;
  m_pItems[m_ulCount++] = item;
  return 1;
}

}  // namespace Text
