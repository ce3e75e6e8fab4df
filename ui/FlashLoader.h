// The Flash package: every movie, font movie and streamed image of the interface comes from one archive
// file. The loader finds a movie by name, reads its bytes, unpacks the compressed containers ("CLIP")
// that carry a movie with its images, and keeps the unpacked images until the kit asks for them. The
// text package holds the translations of the texts written in the movies; the font configuration reads
// it for the current language and installs fonts, font map and translator into the kit's loader.
//
// Every size and offset read from a package, a container or a text package is checked against the bytes
// there are: damage gives null (or -1), never a read outside the file.
#pragma once

#include <cstdint>

#include "engine/base/BIGfat.h"
#include "platform/flash/gfx.h"

class CFlashFile;

// The package keys BinFileFlashPackageKey and BinFileTextPackageKey come with the archive.

// Bytes that a package is read from: the archive file's data, or memory (tests, fuzzing).
class CFlashPackageSource {
 public:
  virtual ~CFlashPackageSource() = default;
  virtual uint32_t GetLength() = 0;
  // False when the range is not wholly inside the data or cannot be read.
  virtual bool ReadAt(uint32_t offset, void* destination, uint32_t n) = 0;
};

class CFlashMemorySource final : public CFlashPackageSource {
 public:
  CFlashMemorySource(const void* data, uint32_t size) : m_pData(static_cast<const uint8_t*>(data)), m_Size(size) {}
  uint32_t GetLength() override { return m_Size; }
  bool ReadAt(uint32_t offset, void* destination, uint32_t n) override;

 private:
  const uint8_t* m_pData;
  uint32_t m_Size;
};

class CFlashLoader {
 public:
  static constexpr uint32_t kNameSize = 64;
  static constexpr uint32_t kEntrySize = 72;
  static constexpr uint32_t kImageHeaderSize = 64 + 4 + 4 + 4 + 1024 + 4;
  // The largest unpacked image taken from a container (a 1,024 × 1,024 compressed texture needs 512 KiB).
  static constexpr uint32_t kMaxImageBytes = 8u << 20;

  struct SImage {
    char sz_Name[kNameSize];
    void* p_Data;
    uint32_t ul_Size;
    uint32_t ul_Width, ul_Height;
    void* p_ColourTable;
  };

  static CFlashLoader* sm_pInstance;
  static void Initialize();
  static void Shutdown();

  // The part of path after its last '/' up to its first '.', with '\' read as '/'; dir is made empty.
  static void ExtractFileName(char* dir, char* name, const char* path);
  static int32_t IsFilePresent(const char*) { return 1; }

  // The bytes of a movie of the package of the selected archive: a new block (freed with _MEM_Free) and
  // its size, or null.
  void* GetFileContentFromBF(const char* name, uint32_t* size);
  // The same from any source: the package's valid flag, its directory and the entry's range are checked.
  static void* GetFileContentFromPackage(CFlashPackageSource& source, const char* name, uint32_t* size);

  // A new file over the movie named by path (a container is unpacked first), or null.
  CFlashFile* OpenFile(const char* path);
  // Takes ownership of content (freed on failure or with the file): the container's images enter the
  // table and the file serves the movie bytes that follow them.
  CFlashFile* OpenCompressedFile(const char* dir, const char* name, void* content, uint32_t size);

  // Unpacks an image (zlib) and adds it, replacing an entry of that name; an image that does not unpack
  // to its stated size is dropped. Frees compressed and colourTable.
  int32_t AddTexture(const char* name, void* compressed, uint32_t compressedSize, uint32_t dataSize,
                     void* colourTable, uint32_t width, uint32_t height);
  bool IsTexturePresent(const char* name) const { return FindTexture(name) >= 0; }
  // Hands out the data of the first entry of that name (the caller owns it) and removes the entry.
  void GetTexture(const char* name, void** data, uint32_t* size, void** colourTable, uint32_t* width,
                  uint32_t* height);
  void RemoveTexture(const char* name);
  uint32_t GetTextureCount() const { return m_ulCount; }

  static bool IsContainer(const void* content, uint32_t size);

 private:
  CFlashLoader() = default;
  ~CFlashLoader();
  int32_t FindTexture(const char* name) const;
  void RemoveAt(uint32_t index);

  SImage* m_pImages = nullptr;
  uint32_t m_ulCapacity = 0;
  uint32_t m_ulCount = 0;
};

// The kit's sound hook as the loader installs it: sounds started by movies are not played.
void GFx_PlaySoundEvent(int soundId);

// ---- Fonts and translation ------------------------------------------------------------------------------

// Key to translation (both UTF-8), hashed with the kit's Bernstein hash.
class FontTranslator final : public GFxTranslator {
 public:
  FontTranslator() = default;
  ~FontTranslator() override;
  unsigned GetCaps() const override { return 4; }
  bool Translate(GFxWStringBuffer* buffer, const char16_t* key) override;
  // Adds without looking for an existing key (the first added wins on lookup).
  bool AddMapping(const GFxString& key, const GFxString& text);
  const GFxString* Find(const GFxString& key) const;
  uint32_t GetCount() const { return m_ulCount; }

 private:
  struct Node {
    GFC_MEMORY_OPERATORS
    GFxString Key, Text;
    Node* pNext;
  };
  static constexpr uint32_t kBuckets = 256;
  Node* m_apBuckets[kBuckets] = {};
  uint32_t m_ulCount = 0;
};

class FontConfig final : public GRefCountBaseImpl {
 public:
  FontConfig();
  ~FontConfig() override;
  int32_t AddFontMap(const char* name, const char* font, bool, bool);
  void AddFontName(const char* movie);
  void AddTranslationItem(const char16_t* key, const char16_t* text);
  // Copies the translation of key (or key itself when there is none) with its terminator into out when it
  // fits in capacity characters; nothing otherwise.
  void GetTranslationItem(const char16_t* key, char16_t* out, int32_t capacity);
  void Apply(GFxLoader* loader);

  GFxString m_LanguageName;
  static constexpr uint32_t kMaxFontNames = 8;
  GFxString m_aFontNames[kMaxFontNames];
  uint32_t m_ulFontNameCount = 0;
  GFxFontMap* m_pFontMap = nullptr;
  FontTranslator* m_pTranslator;
};

// The language names of the font configuration, by text language.
extern const char a_szLangName[7][20];
// The language count of the text package last read.
extern int32_t g_iNbLanguages;

// Reads a text package: every entry's translation in `language` is added to config (translations longer
// than 2,046 bytes are skipped). Returns the package's language count, or -1 when it is damaged (the
// entries read before the damage stay added).
int32_t FontConfig_ReadTextPackage(const uint8_t* data, uint32_t size, uint32_t language, FontConfig* config);
