// The Flash package reader, compressed containers and their images, and the font configuration with its
// translator and the text package.
#include "ui/FlashLoader.h"

#include <zlib.h>

#include <cstring>

#include "engine/audio/RuloInterface.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"
#include "ui/GFxHelper.h"
#include "ui/Language.h"
#include "ui/UIname.h"

// Finds a movie by name in the package held by the default archive, unpacks containers into a
// movie and a table of images, and supplies fonts and translated texts to the kit's loader.
// OpenFile reduces a path to a bare name, copies that entry's bytes into a block of its own, and
// sends a container through OpenCompressedFile, which feeds AddTexture. Images wait in the table
// until GetTexture hands them out, and those still there are freed with the loader. FontConfig
// collects the font map, font movies and translations first; Apply then installs them in a
// GFxLoader, so it has to follow the calls that add them.
CFlashLoader* CFlashLoader::sm_pInstance = nullptr;
int32_t g_iNbLanguages = 0;
const char a_szLangName[7][20] = {"English", "French", "Spanish", "Italian", "German", "Dutch", "Japanese"};

namespace {

// The Flash package's field lists, little-endian: an 8-byte header (version, entry count), then the
// directory of kEntrySize-byte entries (a name of kNameSize bytes, the data size and its offset in the
// data area that follows the directory).
struct FlashPackageHeader {
  int32_t lVersion;
  uint32_t ulCount;
};
FlashPackageHeader ReadFlashPackageHeader(const uint8_t* bytes) {
  host::ByteReader r(bytes, 8);
  FlashPackageHeader h{};
  h.lVersion = r.S32();
  h.ulCount = r.U32();
  return h;
}

struct FlashPackageEntry {
  char szName[CFlashLoader::kNameSize + 1];  // the package's names need not be terminated
  uint32_t ulDataSize;
  uint32_t ulOffset;
};
FlashPackageEntry ReadFlashPackageEntry(const uint8_t* bytes) {
  host::ByteReader r(bytes, CFlashLoader::kEntrySize);
  FlashPackageEntry e{};
  r.Bytes(e.szName, CFlashLoader::kNameSize);
  e.szName[CFlashLoader::kNameSize] = 0;
  e.ulDataSize = r.U32();
  e.ulOffset = r.U32();
  return e;
}

// Folds only the ASCII letters a to z, so other bytes must match exactly. Texture lookup uses this
// comparison, whereas movie names in the package are matched with their case.
bool SameNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The archive file's data, after its length word.
class CArchiveSource final : public CFlashPackageSource {
 public:
  // An unknown key leaves the source invalid with length 0, and ReadAt then refuses. Callers test
  // IsValid before using it.
  CArchiveSource(BFArchive* archive, uint32_t key) : m_pArchive(archive) {
    const uint64_t pos = archive->SearchKeyToPos(key);
    if (pos == BIG_C_InvalidPos) return;
    m_Length = archive->GetFileLength(key);
    // Steps over the four-byte length word, so offset 0 in ReadAt is the first byte of the file's
    // data.
    m_Data = pos + 4;
    m_bValid = true;
  }
  bool IsValid() const { return m_bValid; }
  uint32_t GetLength() override { return m_Length; }
  bool ReadAt(uint32_t offset, void* destination, uint32_t n) override {
    // Compares n with the room left instead of adding offset and n, which could wrap. With length
    // 100, offset 90 and n 20, the room is 10 and the read is refused.
    if (!m_bValid || offset > m_Length || n > m_Length - offset) return false;
    return m_pArchive->ReadAtPos(m_Data + offset, destination, n);
  }

 private:
  BFArchive* m_pArchive;
  uint64_t m_Data = 0;
  uint32_t m_Length = 0;
  bool m_bValid = false;
};

// zlib's working memory comes from the second bank alone, through the kit's zlib allocator.
voidpf ZAlloc(voidpf, uInt items, uInt size) {
  // The product is formed in 64 bits because 65,536 items of 65,536 bytes would wrap to 0 in 32
  // bits. A null result makes zlib report a memory error.
  const uint64_t bytes = uint64_t(items) * size;
  return bytes > 0xFFFFFFFFu ? nullptr : EXTmalloc(uint32_t(bytes));
}
void ZFree(voidpf, voidpf p) { EXTfree(p); }

// Inflates a whole zlib stream into out; Z_OK only when it ends exactly.
int Unpack(uint8_t* out, uint32_t outSize, const uint8_t* in, uint32_t inSize, uint32_t* produced) {
  z_stream z{};
  z.zalloc = &ZAlloc;
  z.zfree = &ZFree;
  int result = inflateInit(&z);
  if (result != Z_OK) return result;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = inSize;
  z.next_out = out;
  z.avail_out = outSize;
  // One call has to finish the whole stream, since out is sized for the complete result. A stream
  // that needs more room or more input does not reach Z_STREAM_END.
  result = inflate(&z, Z_FINISH);
  *produced = uint32_t(z.total_out);
  inflateEnd(&z);
  // Z_OK from inflate means progress without reaching the end, so it becomes Z_BUF_ERROR. That
  // lets the caller take Z_OK as complete.
  return result == Z_STREAM_END ? Z_OK : (result == Z_OK ? Z_BUF_ERROR : result);
}

}  // namespace

bool CFlashMemorySource::ReadAt(uint32_t offset, void* destination, uint32_t n) {
  // The same wrap-free range test as in the archive source. A read of 0 bytes at the very end
  // succeeds and copies nothing.
  if (offset > m_Size || n > m_Size - offset) return false;
  if (n != 0) std::memcpy(destination, m_pData + offset, n);
  return true;
}

void GFx_PlaySoundEvent(int) {}

// ---- Loader ---------------------------------------------------------------------------------------------

void CFlashLoader::Initialize() {
  // A repeated call keeps the existing loader and its images. After Shutdown the pointer is null
  // again, so a new loader can be created.
  if (sm_pInstance != nullptr) return;
  sm_pInstance = new CFlashLoader();
  gs_pfnPlaySoundEventFunction = &GFx_PlaySoundEvent;
}

void CFlashLoader::Shutdown() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

CFlashLoader::~CFlashLoader() {
  // Images handed out by GetTexture have already left the table, so their new owners' blocks are
  // not freed here.
  for (uint32_t i = 0; i < m_ulCount; ++i) _MEM_Free(m_pImages[i].p_Data);
  _MEM_Free(m_pImages);
}

// Only dir[0] is written, so a tiny dir buffer is enough, while name must hold kNameSize bytes.
// For example "ui/menu.v2.swf" gives "menu", because the scan stops at the first dot. Longer names
// are cut to 63 characters.
void CFlashLoader::ExtractFileName(char* dir, char* name, const char* path) {
  if (dir != nullptr) dir[0] = 0;
  if (name == nullptr) return;
  name[0] = 0;
  if (path == nullptr) return;
  size_t start = 0, end = 0;
  for (; path[end] != 0 && path[end] != '.'; ++end)
    if (path[end] == '/' || path[end] == '\\') start = end + 1;
  const size_t n = end - start < kNameSize - 1 ? end - start : kNameSize - 1;
  std::memcpy(name, path + start, n);
  name[n] = 0;
}

bool CFlashLoader::IsContainer(const void* content, uint32_t size) {
  return content != nullptr && size > 4 && std::memcmp(content, "CLIP", 4) == 0;
}

// Clears size first, so a failure gives null with size 0. On success the caller owns the returned
// block.
void* CFlashLoader::GetFileContentFromPackage(CFlashPackageSource& source, const char* name, uint32_t* size) {
  if (size != nullptr) *size = 0;
  if (name == nullptr) return nullptr;
  const uint32_t length = source.GetLength();
  uint8_t header[8];
  if (!source.ReadAt(0, header, 8)) return nullptr;
  const FlashPackageHeader packageHeader = ReadFlashPackageHeader(header);
  if (packageHeader.lVersion < 1) return nullptr;
  const uint32_t count = packageHeader.ulCount;
  // The 8-byte read above succeeded, so length - 8 cannot wrap. Dividing instead of multiplying
  // bounds count before count * kEntrySize is formed: a package of 152 bytes allows at most (152 -
  // 8) / 72 = 2 entries.
  if (count > (length - 8) / kEntrySize) return nullptr;
  const uint32_t dataArea = 8 + count * kEntrySize;
  // The extra byte keeps the request above zero for an empty directory.
  auto* directory = static_cast<uint8_t*>(_MEM_p_Alloc(count * kEntrySize + 1, "Flash package directory"));
  if (directory == nullptr) return nullptr;
  void* content = nullptr;
  if (source.ReadAt(8, directory, count * kEntrySize)) {
    for (uint32_t i = 0; i < count; ++i) {
      const FlashPackageEntry e = ReadFlashPackageEntry(directory + i * kEntrySize);
      if (std::strcmp(e.szName, name) != 0) continue;
      const uint32_t dataSize = e.ulDataSize, offset = e.ulOffset;
      // Entry offsets count from the end of the directory: with 2 entries the data area starts at
      // 152, so offset 10 means position 162. The first entry of the name decides, and a bad range
      // there ends the search without trying a later duplicate.
      if (dataSize == 0 || offset > length - dataArea || dataSize > length - dataArea - offset) break;
      // Each movie gets a block of its own, so two movies never share their bytes.
      content = _MEM_p_Alloc(dataSize, "Flash movie");
      if (content != nullptr && !source.ReadAt(dataArea + offset, content, dataSize)) {
        _MEM_Free(content);
        content = nullptr;
      }
      if (content != nullptr && size != nullptr) *size = dataSize;
      break;
    }
  }
  _MEM_Free(directory);
  return content;
}

void* CFlashLoader::GetFileContentFromBF(const char* name, uint32_t* size) {
  if (size != nullptr) *size = 0;
  // Reading the archive while a sound stream reads the disc makes the two seek against each other.
  if (CRuloInterface::IsAStreamReading()) {
    OSReport(
        "!!WARNING!! There is a FLASH load of '%s' while streaming music... bug/Crash can "
        "happen!!WARNING!!\n",
        name != nullptr ? name : "");
  }
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr || !archive->IsFilePresent(BinFileFlashPackageKey)) return nullptr;
  CArchiveSource source(archive, BinFileFlashPackageKey);
  if (!source.IsValid()) return nullptr;
  return GetFileContentFromPackage(source, name, size);
}

CFlashFile* CFlashLoader::OpenFile(const char* path) {
  char dir[4], name[kNameSize];
  ExtractFileName(dir, name, path);
  uint32_t size = 0;
  void* content = GetFileContentFromBF(name, &size);
  if (content == nullptr) return nullptr;
  // Ownership of content passes to OpenCompressedFile here, including on its failures, so it must
  // not be freed again afterwards.
  if (IsContainer(content, size)) return OpenCompressedFile(dir, name, content, size);
  auto* file = new CFlashFile();
  if (file == nullptr) {
    _MEM_Free(content);
    return nullptr;
  }
  file->SetFileContent(content, size, 0, content);
  return file;
}

CFlashFile* CFlashLoader::OpenCompressedFile(const char*, const char*, void* content, uint32_t size) {
  if (content == nullptr) return nullptr;
  host::ByteReader r(static_cast<const uint8_t*>(content), size);
  r.U32();  // "CLIP"
  const uint32_t version = r.U32(), movieSize = r.U32(), images = r.U32();
  bool ok = r.ok() && version != 0;
  // The header grows with the version. Version 1 has 16 bytes; version 2 adds a count and that
  // many 4-byte words; version 3 puts one more word before the count. A version 3 container with a
  // count of 2 thus reaches its first image at 16 + 4 + 4 + 8 = 32.
  if (ok && version >= 3) ok = r.Skip(4);
  if (ok && version >= 2) {
    const uint32_t skipped = r.U32();
    // Dividing remaining() by 4 bounds the count before it is multiplied.
    ok = r.ok() && skipped <= r.remaining() / 4 && r.Skip(size_t(skipped) * 4);
  }
  for (uint32_t i = 0; ok && i < images; ++i) {
    char imageName[kNameSize + 1];
    r.Bytes(imageName, kNameSize);
    const uint32_t dataSize = r.U32(), width = r.U32(), height = r.U32();
    // These 1,024 bytes are passed over unused, and AddTexture gets a null colour table. The fixed
    // part of an image record is 64 + 12 + 1,024 + 4 = 1,104 bytes.
    r.Skip(1024);
    const uint32_t compressedSize = r.U32();
    ok = r.ok();
    if (!ok) break;
    imageName[kNameSize] = 0;
    // An image without data or without compressed bytes is passed over and its bytes are not stepped over.
    if (dataSize == 0 || compressedSize == 0) continue;
    if (compressedSize > r.remaining()) {
      ok = false;
      break;
    }
    // The image is copied because AddTexture frees the block it receives, and content itself has
    // to live on for the movie.
    void* compressed = _MEM_p_Alloc(compressedSize, "Flash image");
    if (compressed != nullptr) {
      std::memcpy(compressed, static_cast<const uint8_t*>(content) + r.offset(), compressedSize);
      AddTexture(imageName, compressed, compressedSize, dataSize, nullptr, width, height);
    }
    // Runs even when the copy could not be allocated, so the reader still lands on the next
    // record. One lost image does not stop the movie from opening.
    r.Skip(compressedSize);
  }
  // The movie bytes start where the last image record ended. When this test fails, images already
  // added stay in the table.
  if (!ok || movieSize > r.remaining() || movieSize == 0) {
    _MEM_Free(content);
    return nullptr;
  }
  auto* file = new CFlashFile();
  if (file == nullptr) {
    _MEM_Free(content);
    return nullptr;
  }
  // The first argument points inside the block, at the movie; the last is the start of the block,
  // which is what has to be freed with the file.
  file->SetFileContent(static_cast<uint8_t*>(content) + r.offset(), movieSize, 0, content);
  return file;
}

int32_t CFlashLoader::FindTexture(const char* name) const {
  if (name == nullptr) return -1;
  for (uint32_t i = 0; i < m_ulCount; ++i)
    if (SameNoCase(m_pImages[i].sz_Name, name)) return int32_t(i);
  return -1;
}

// Closes the gap and keeps the order of the others. It does not free the image data, so the caller
// must have freed it or handed it on.
void CFlashLoader::RemoveAt(uint32_t index) {
  for (uint32_t j = index + 1; j < m_ulCount; ++j) m_pImages[j - 1] = m_pImages[j];
  --m_ulCount;
}

int32_t CFlashLoader::AddTexture(const char* name, void* compressed, uint32_t compressedSize, uint32_t dataSize,
                                 void* colourTable, uint32_t width, uint32_t height) {
  _MEM_Free(colourTable);
  // The size limit is checked before allocating, so a damaged size field cannot ask for a huge
  // block.
  if (name == nullptr || compressed == nullptr || dataSize == 0 || dataSize > kMaxImageBytes) {
    _MEM_Free(compressed);
    return 0;
  }
  auto* data = static_cast<uint8_t*>(_MEM_p_Alloc(dataSize, "Flash image"));
  uint32_t unpacked = 0;
  const int result = data != nullptr ? Unpack(data, dataSize, static_cast<const uint8_t*>(compressed), compressedSize, &unpacked)
                                     : Z_MEM_ERROR;
  _MEM_Free(compressed);
  // A damaged or short image is dropped rather than shown with stale bytes.
  if (result != Z_OK || unpacked != dataSize) {
    _MEM_Free(data);
    return 0;
  }
  // Swaps the two bytes of each 16-bit unit: 12 34 becomes 34 12. With an odd size the last byte
  // stays as it is; for 5 bytes, only pairs 0-1 and 2-3 are swapped.
  for (uint32_t i = 0; i + 1 < dataSize; i += 2) {
    const uint8_t t = data[i];
    data[i] = data[i + 1];
    data[i + 1] = t;
  }
  // The lookup comes after unpacking has succeeded, so a damaged replacement leaves the older
  // image of that name intact.
  const int32_t existing = FindTexture(name);
  if (existing >= 0) {
    SImage& e = m_pImages[existing];
    _MEM_Free(e.p_Data);
    e.p_Data = data;
    e.ul_Size = dataSize;
    e.ul_Width = width;
    e.ul_Height = height;
    return 1;
  }
  if (m_ulCount == m_ulCapacity) {
    const uint32_t cap = m_ulCapacity + 8;
    auto* p = static_cast<SImage*>(m_pImages == nullptr ? _MEM_p_Alloc(cap * sizeof(SImage), "Flash images")
                                                        : _MEM_p_Realloc(m_pImages, cap * sizeof(SImage)));
    if (p == nullptr) {
      _MEM_Free(data);
      return 0;
    }
    // Pointer and capacity change together, and only once the larger table exists; a failed growth
    // loses just the new image.
    m_pImages = p;
    m_ulCapacity = cap;
  }
  SImage& e = m_pImages[m_ulCount++];
  std::memset(&e, 0, sizeof e);
  UI_CopyName(e.sz_Name, kNameSize, name);
  e.p_Data = data;
  e.ul_Size = dataSize;
  e.ul_Width = width;
  e.ul_Height = height;
  return 1;
}

// When the name is not found, width and height are left untouched, so callers should test data or
// size first.
void CFlashLoader::GetTexture(const char* name, void** data, uint32_t* size, void** colourTable, uint32_t* width,
                              uint32_t* height) {
  const int32_t i = FindTexture(name);
  if (i < 0) {
    if (data != nullptr) *data = nullptr;
    if (size != nullptr) *size = 0;
    if (colourTable != nullptr) *colourTable = nullptr;
    return;
  }
  const SImage& e = m_pImages[i];
  if (data != nullptr) *data = e.p_Data;
  else _MEM_Free(e.p_Data);
  if (size != nullptr) *size = e.ul_Size;
  if (colourTable != nullptr) *colourTable = nullptr;
  if (width != nullptr) *width = e.ul_Width;
  if (height != nullptr) *height = e.ul_Height;
  // Must come last: e refers to a slot of the table, and removal moves the next image into that
  // slot.
  RemoveAt(uint32_t(i));
}

void CFlashLoader::RemoveTexture(const char* name) {
  const int32_t i = FindTexture(name);
  if (i < 0) return;
  _MEM_Free(m_pImages[i].p_Data);
  RemoveAt(uint32_t(i));
}

// ---- Translator -----------------------------------------------------------------------------------------

FontTranslator::~FontTranslator() {
  for (Node*& head : m_apBuckets)
    while (head != nullptr) {
      // The next pointer is saved before its node is deleted.
      Node* next = head->pNext;
      delete head;
      head = next;
    }
}

bool FontTranslator::AddMapping(const GFxString& key, const GFxString& text) {
  // Find has to use the same hash and bucket count, or stored keys would no longer be found.
  const size_t h = GFxString::BernsteinHashFunction(key.ToCStr(), key.GetLength()) % kBuckets;
  Node* node = new Node{key, text, nullptr};
  if (node == nullptr) return false;
  // Appended, so the first mapping of a key is the one found.
  Node** at = &m_apBuckets[h];
  while (*at != nullptr) at = &(*at)->pNext;
  *at = node;
  ++m_ulCount;
  return true;
}

const GFxString* FontTranslator::Find(const GFxString& key) const {
  const size_t h = GFxString::BernsteinHashFunction(key.ToCStr(), key.GetLength()) % kBuckets;
  // Different keys can share a bucket, so the whole key is compared.
  for (const Node* n = m_apBuckets[h]; n != nullptr; n = n->pNext)
    if (n->Key == key) return &n->Text;
  return nullptr;
}

// The wide key is converted to UTF-8 because mappings are stored that way. A null buffer just asks
// whether a translation exists, and a miss leaves the buffer unchanged.
bool FontTranslator::Translate(GFxWStringBuffer* buffer, const char16_t* key) {
  if (key == nullptr) return false;
  const GFxString* text = Find(GFxString::FromWide(key));
  if (text == nullptr) return false;
  if (buffer != nullptr) buffer->SetUTF8(text->ToCStr());
  return true;
}

// ---- Font configuration ---------------------------------------------------------------------------------

FontConfig::FontConfig() : m_pTranslator(new FontTranslator()) {}

FontConfig::~FontConfig() {
  if (m_pFontMap != nullptr) m_pFontMap->Release();
  if (m_pTranslator != nullptr) m_pTranslator->Release();
}

int32_t FontConfig::AddFontMap(const char* name, const char* font, bool, bool) {
  // The map is created on first use; without any mapping, Apply installs a null font map.
  if (m_pFontMap == nullptr) m_pFontMap = new GFxFontMap();
  if (m_pFontMap == nullptr) return 0;
  return m_pFontMap->MapFont(name, font, GFxFontMap::MFF_BoldItalic, 1.0f) ? 1 : 0;
}

void FontConfig::AddFontName(const char* movie) {
  // Names beyond the eighth are silently ignored.
  if (m_ulFontNameCount < kMaxFontNames) m_aFontNames[m_ulFontNameCount++] = GFxString(movie);
}

void FontConfig::AddTranslationItem(const char16_t* key, const char16_t* text) {
  if (m_pTranslator == nullptr || key == nullptr || text == nullptr) return;
  m_pTranslator->AddMapping(GFxString::FromWide(key), GFxString::FromWide(text));
}

void FontConfig::GetTranslationItem(const char16_t* key, char16_t* out, int32_t capacity) {
  if (out == nullptr || key == nullptr) return;
  // Declared outside the branch because text may point into its storage until the copy below is
  // done.
  GFxWStringBuffer buffer;
  const char16_t* text = key;
  size_t n = 0;
  if (m_pTranslator != nullptr && m_pTranslator->Translate(&buffer, key)) {
    text = buffer.ToWStr();
    n = buffer.GetLength();
  } else {
    while (key[n] != 0) ++n;
  }
  // Room for the terminator is included: 5 characters need a capacity of 6. A negative capacity
  // counts as 0. When the text does not fit, out is left unwritten, without even a terminator.
  if (n + 1 > size_t(capacity > 0 ? capacity : 0)) return;
  std::memcpy(out, text, n * sizeof(char16_t));
  out[n] = 0;
}

void FontConfig::Apply(GFxLoader* loader) {
  if (loader == nullptr) return;
  // Clears any earlier font library first, so a configuration without font names leaves none
  // installed.
  loader->SetState(GFxState::State_FontLib, nullptr);
  loader->SetState(GFxState::State_FontMap, m_pFontMap);
  loader->SetState(GFxState::State_Translator, m_pTranslator);
  loader->GetFontCacheManager()->SetMaxRasterScale(0.0f);
  if (m_ulFontNameCount == 0) return;
  GFxFontLib* lib = new GFxFontLib();
  if (lib == nullptr) return;
  loader->SetState(GFxState::State_FontLib, lib);
  for (uint32_t i = 0; i < m_ulFontNameCount; ++i) {
    GFxMovieDef* def = loader->CreateMovie(m_aFontNames[i].ToCStr(), 0);
    // A font movie that does not open is skipped, and the remaining ones are still added.
    if (def == nullptr) continue;
    lib->AddFontsFrom(def, false);
    def->Release();
  }
  lib->Release();
}

namespace {

// One string of the text package: a byte length, then UTF-16 little-endian with its terminator. The last
// byte is forced to 0. Null when the string runs past the data.
char16_t* ReadPackageString(host::ByteReader& r, uint16_t* bytes) {
  const uint16_t n = r.U16();
  if (!r.ok() || n > r.remaining()) return nullptr;
  *bytes = n;
  // Rounds an odd length up and adds one spare zero unit, so the result is terminated whatever the
  // data holds. Lengths 5 and 6 both give 4 units; length 0 gives 1, an empty string and not a
  // failure.
  const uint32_t units = (uint32_t(n) + 1) / 2 + 1;
  auto* s = static_cast<char16_t*>(_MEM_p_Alloc(units * 2, "Flash text"));
  if (s == nullptr) return nullptr;
  std::memset(s, 0, units * 2);
  uint8_t raw[2];
  for (uint32_t i = 0; i < n; i += 2) {
    raw[0] = 0, raw[1] = 0;
    r.Bytes(raw, i + 1 < n ? 2 : 1);
    // For length 6 the last pass has i = 4 and clears raw[1]; for length 5 it clears raw[0], the
    // only byte read.
    if (i + 2 >= n) raw[(n - 1) - i] = 0;  // the string's last byte
    s[i / 2] = char16_t(host::Load<2>(raw, host::Endian::kLittle));
  }
  return s;
}

}  // namespace

// Each entry is a key followed by one text per language, so 3 entries in 2 languages make 9
// strings. A language outside the package's range adds nothing, yet the count is still returned. A
// failed allocation also gives -1.
int32_t FontConfig_ReadTextPackage(const uint8_t* data, uint32_t size, uint32_t language, FontConfig* config) {
  host::ByteReader r(data, size);
  const int32_t languages = r.S32(), entries = r.S32();
  if (!r.ok() || languages < 0 || entries < 0) return -1;
  for (int32_t e = 0; e < entries; ++e) {
    uint16_t keyBytes = 0;
    char16_t* key = ReadPackageString(r, &keyBytes);
    if (key == nullptr) return -1;
    for (int32_t l = 0; l < languages; ++l) {
      uint16_t bytes = 0;
      // Texts of the other languages are read too, since the strings have varying lengths and the
      // next one is reached only by reading through them.
      char16_t* text = ReadPackageString(r, &bytes);
      if (text == nullptr) {
        _MEM_Free(key);
        return -1;
      }
      if (uint32_t(l) == language && bytes <= 2046 && config != nullptr) config->AddTranslationItem(key, text);
      _MEM_Free(text);
    }
    _MEM_Free(key);
  }
  return languages;
}
