// The Flash kit helper, the package file and its opener, the log, the image creator, streamed images, the
// kit allocator and the reference-count hooks.
#include "ui/GFxHelper.h"

#include <cstdio>
#include <cstring>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"
#include "framework/memallocdl283.h"
#include "platform/os/os.h"
#include "ui/FlashLoader.h"
#include "ui/FlashRenderer.h"
#include "ui/IString.h"
#include "ui/InterfaceManager.h"
#include "ui/Language.h"
#include "ui/UIname.h"

// Connects the Flash kit's loader to the engine's memory, packages and textures. Initialize makes
// the shared states and installs them in the loader; the kit then asks the opener for files and
// the image creator for images, and both turn to CFlashLoader::sm_pInstance. A streamed image
// enters itself in the registry of g_pGFxHelper, so a second request for its name gets the same
// object, and leaves it when its last reference goes. Initialize must succeed before the loader
// can create a movie definition or fonts can be applied.
uint32_t CGFxHelper::sm_ulActivations = 0;

namespace {
// Built on the first call, so a static initialiser in another source file can ask for it before
// g_pGFxHelper has been set. Nothing here deletes it.
CGFxHelper* InertHelper() {
  static CGFxHelper* s_pInert = new CGFxHelper();
  return s_pInert;
}
}  // namespace

CGFxHelper* GFxHelper_GetInert() { return InertHelper(); }
CGFxHelper* g_pGFxHelper = GFxHelper_GetInert();

// ---- Reference counting ---------------------------------------------------------------------------------

void QOZGFX_AddRef(GRefCountBaseImpl* object) { ++object->RefCount; }

void QOZGFX_Release(GRefCountBaseImpl* object, unsigned int) {
  if (--object->RefCount == 0) delete object;
}

// The constructors below point m_pRefCountImpl at this table, which routes the objects' reference
// counting to the two functions above.
const GRefCountImpl QOZGFX_RefCountImpl = {&QOZGFX_AddRef, &QOZGFX_Release};

// ---- Memory ---------------------------------------------------------------------------------------------

void* _Flash_MEM_p_AllocTag(uint32_t size, const char*) {
  // Without a second-bank allocator there is nothing to try there (and nothing to report).
  void* p = GetMEM2Allocator() != nullptr ? _MEM_p_Alloc2(size, "ENG::FLASH") : nullptr;
  // Reached both without a second bank and when that bank is full; null comes back only if this
  // allocator fails as well.
  return p != nullptr ? p : _MEM_p_Alloc(size, "ENG::FLASH");
}

// If neither allocator can serve the new size, null is returned and p stays allocated, as with
// realloc, so the caller still owns it.
void* _Flash_MEM_p_Realloc(void* p, uint32_t size) {
  if (p == nullptr) return _Flash_MEM_p_AllocTag(size, "ENG::FLASH::Alloc");
  if (!OSHostIsInMEM2(p)) return _MEM_p_Realloc(p, size);
  if (void* q = _MEM_p_Realloc(p, size)) return q;
  void* moved = _MEM_p_Alloc(size, "ENG::FLASH::Alloc");
  if (moved == nullptr) return nullptr;
  Quor::MemAllocDl283* mem2 = GetMEM2Allocator();
  const uint32_t old = mem2 != nullptr ? mem2->GetUsableSize(p) : size;
  // Copies the smaller size, so neither block is overrun: growing 64 usable bytes to 256 copies
  // 64.
  std::memcpy(moved, p, old < size ? old : size);
  _MEM_Free(p);
  return moved;
}

void* EXTmalloc(uint32_t size) { return _MEM_p_Alloc2(size, "ENG::FLASH::zlib"); }
void EXTfree(void* p) { _MEM_Free(p); }

// The engine's allocators take 32-bit sizes. Without the test a request of 0x100000010 bytes would
// be cut to 16 and succeed with a block far too small.
void* CGFxQuorAllocator::Alloc(size_t size) {
  return size > 0xFFFFFFFFu ? nullptr : _Flash_MEM_p_AllocTag(uint32_t(size), "ENG::FLASH::GFxAlloc");
}
void CGFxQuorAllocator::Free(void* p) { _MEM_Free(p); }
void* CGFxQuorAllocator::Realloc(void* p, size_t size) {
  return size > 0xFFFFFFFFu ? nullptr : _Flash_MEM_p_Realloc(p, uint32_t(size));
}

// ---- Package file ---------------------------------------------------------------------------------------

CFlashFile::CFlashFile() {
  m_pRefCountImpl = &QOZGFX_RefCountImpl;
  m_szPath[0] = 0;
}

CFlashFile::~CFlashFile() { Close(); }

// The old content goes first, so data must not lie in a block this file already owns. When
// copying, owner is ignored and stays with the caller. A failed copy returns 0 and leaves the file
// closed.
int32_t CFlashFile::SetFileContent(void* data, uint32_t length, int32_t bCopy, void* owner) {
  Close();
  if (bCopy != 0) {
    // An empty file still gets one byte, so m_pData is not null and IsValid reports true.
    void* copy = _MEM_p_Alloc(length != 0 ? length : 1, "Flash file");
    if (copy == nullptr) return 0;
    if (length != 0 && data != nullptr) std::memcpy(copy, data, length);
    m_pData = static_cast<const uint8_t*>(copy);
    m_pOwned = copy;
  } else {
    m_pData = static_cast<const uint8_t*>(data);
    m_pOwned = owner;
  }
  m_ulLength = m_pData != nullptr ? length : 0;
  m_ulPosition = 0;
  return 1;
}

// Only the last extension goes: "menu.v2.swf" becomes "menu.v2". A name without a dot is left
// alone and still counts as success.
int32_t CFlashFile::QualifyFileName(Interface::CIString& name) {
  if (name.IsEmpty()) return 0;
  const char* text = name.GetAsAscii(1);
  if (text == nullptr) return 0;
  const char* dot = std::strrchr(text, '.');
  if (dot == nullptr) return 1;
  const size_t n = size_t(dot - text);
  char* cut = static_cast<char*>(_MEM_p_Alloc(uint32_t(n + 1), "Flash name"));
  if (cut == nullptr) return 0;
  std::memcpy(cut, text, n);
  cut[n] = 0;
  name.SetTo(static_cast<const char*>(cut));
  _MEM_Free(cut);
  return 1;
}

// The position never passes the length, so the subtraction cannot wrap. With length 100 and
// position 90, a Read of 20 copies and returns 10; the next one returns 0.
int CFlashFile::Read(uint8_t* buffer, int count) {
  if (count <= 0 || buffer == nullptr || m_pData == nullptr) return 0;
  const uint32_t n = uint32_t(count) < m_ulLength - m_ulPosition ? uint32_t(count) : m_ulLength - m_ulPosition;
  std::memcpy(buffer, m_pData + m_ulPosition, n);
  m_ulPosition += n;
  return int(n);
}

int CFlashFile::SkipBytes(int count) {
  if (count <= 0) return 0;
  const uint32_t n = uint32_t(count) < m_ulLength - m_ulPosition ? uint32_t(count) : m_ulLength - m_ulPosition;
  m_ulPosition += n;
  return int(n);
}

// Works in 64 bits so that a step before the start turns negative instead of wrapping: position 4,
// offset -10 and origin 1 give -6, clamped to 0. An unknown origin leaves the position as it is.
int CFlashFile::Seek(int offset, int origin) {
  int64_t at;
  switch (origin) {
    case 0:
      at = offset;
      break;
    case 1:
      at = int64_t(m_ulPosition) + offset;
      break;
    case 2:
      at = int64_t(m_ulLength) - offset;
      break;
    default:
      at = m_ulPosition;
      break;
  }
  if (at < 0) at = 0;
  if (at > int64_t(m_ulLength)) at = m_ulLength;
  m_ulPosition = uint32_t(at);
  return int(at);
}

// Borrowed data without an owner is forgotten but not freed. A second call finds nothing to free,
// which SetFileContent and the destructor count on.
bool CFlashFile::Close() {
  if (m_pOwned != nullptr) {
    _MEM_Free(m_pOwned);
    m_pOwned = nullptr;
    m_pData = nullptr;
  }
  m_pData = nullptr;
  m_ulLength = 0;
  m_ulPosition = 0;
  m_szPath[0] = 0;
  return true;
}

CFlashFileOpener::CFlashFileOpener() { m_pRefCountImpl = &QOZGFX_RefCountImpl; }

GFile* CFlashFileOpener::OpenFile(const char* url) {
  return CFlashLoader::sm_pInstance != nullptr ? CFlashLoader::sm_pInstance->OpenFile(url) : nullptr;
}

CFlashLog::CFlashLog() { m_pRefCountImpl = &QOZGFX_RefCountImpl; }

// ---- Images ---------------------------------------------------------------------------------------------

CFlashImageCreator::CFlashImageCreator() { m_pRefCountImpl = &QOZGFX_RefCountImpl; }

// A ready image is wrapped as it is. For a file, the texture's name runs from the last '/' to the
// first '.' after it: "menus/logo.big.tga" looks up "logo". A name the loader does not know gives
// null.
GImageInfoBase* CFlashImageCreator::CreateImage(const GFxImageCreateInfo& info) {
  if (info.Type == GFxImageCreateInfo::Input_Image) return info.pImage != nullptr ? new GImageInfo(info.pImage, false) : nullptr;
  if (info.Type != GFxImageCreateInfo::Input_File || info.pFileName == nullptr) return nullptr;
  const char* base = std::strrchr(info.pFileName, '/');
  base = base != nullptr ? base + 1 : info.pFileName;
  const char* dot = std::strchr(base, '.');
  if (dot == nullptr) return nullptr;
  char name[128];
  const size_t n = size_t(dot - base) < sizeof name - 1 ? size_t(dot - base) : sizeof name - 1;
  std::memcpy(name, base, n);
  name[n] = 0;
  if (CFlashLoader::sm_pInstance == nullptr || !CFlashLoader::sm_pInstance->IsTexturePresent(name)) return nullptr;
  if (g_pGFxHelper != nullptr)
    if (CStreamedImageInfo* existing = g_pGFxHelper->FindStreamedImage(name)) {
      // The caller gets a reference of its own, just as it would from a new object.
      existing->AddRef();
      return existing;
    }
  return new CStreamedImageInfo(name);
}

// The registry keeps a bare pointer without a reference, so the image lives only as long as its
// users hold it, and the destructor must take the entry out.
CStreamedImageInfo::CStreamedImageInfo(const char* name) {
  m_pRefCountImpl = &QOZGFX_RefCountImpl;
  UI_CopyName(m_szName, sizeof m_szName, name);
  if (g_pGFxHelper != nullptr) g_pGFxHelper->RegisterStreamedImage(this);
}

CStreamedImageInfo::~CStreamedImageInfo() {
  if (CFlashLoader::sm_pInstance != nullptr) CFlashLoader::sm_pInstance->RemoveTexture(m_szName);
  if (g_pGFxHelper != nullptr) g_pGFxHelper->UnregisterStreamedImage(this);
  if (m_pTexture != nullptr) {
    // The texture may outlive this object if someone else holds it, so it must forget this handler
    // before the reference is dropped.
    m_pTexture->RemoveChangeHandler(this);
    m_pTexture->Release();
  }
  if (m_pFlashTexture != nullptr) m_pFlashTexture->Release();
}

// Width and height are 0 until GetTexture has made the Flash texture.
unsigned CStreamedImageInfo::GetWidth() const { return m_pFlashTexture != nullptr ? unsigned(m_pFlashTexture->GetWidth()) : 0; }
unsigned CStreamedImageInfo::GetHeight() const { return m_pFlashTexture != nullptr ? unsigned(m_pFlashTexture->GetHeight()) : 0; }

// Unpacks the image into m_pFlashTexture, then makes a renderer texture from it. If the second
// step fails, m_pFlashTexture stays, so a later call repeats only the renderer part.
GTexture* CStreamedImageInfo::GetTexture(GRenderer* renderer) {
  if (m_pTexture != nullptr) return m_pTexture;
  if (renderer == nullptr) return nullptr;
  if (m_pFlashTexture == nullptr) {
    m_pFlashTexture = new CFlashTexture(g_pGFxHelper != nullptr ? g_pGFxHelper->GetRenderer() : nullptr);
    if (m_pFlashTexture == nullptr) return nullptr;
    void* data = nullptr;
    void* colours = nullptr;
    uint32_t size = 0, width = 0, height = 0;
    if (CFlashLoader::sm_pInstance != nullptr)
      CFlashLoader::sm_pInstance->GetTexture(m_szName, &data, &size, &colours, &width, &height);
    if (data != nullptr) {
      m_pFlashTexture->InitTextureFromBuffer(data, size, colours, int(width), int(height));
      _MEM_Free(data);
    }
  }
  GTexture* texture = renderer->CreateTexture();
  if (texture == nullptr) return nullptr;
  // Set before Recreate, which fails while m_pTexture is null. The change handler is added only on
  // success, so the failure path has none to remove.
  m_pTexture = texture;
  if (Recreate(renderer)) {
    m_pTexture->AddChangeHandler(this);
  } else {
    m_pTexture->Release();
    m_pTexture = nullptr;
  }
  return m_pTexture;
}

// Refills the renderer texture from the texture object already held, without unpacking again. The
// cast requires a texture made by GRendererWiiImpl::CreateTexture.
bool CStreamedImageInfo::Recreate(GRenderer*) {
  if (m_pTexture == nullptr) return false;
  const GXTexObj* object = m_pFlashTexture != nullptr ? m_pFlashTexture->GetTexObj() : nullptr;
  auto* wii = static_cast<GTextureWiiImpl*>(m_pTexture);
  GXTexObj empty{};
  return wii->InitTexture(object != nullptr ? object : &empty, int(GetWidth()), int(GetHeight()), false);
}

// ---- Helper ---------------------------------------------------------------------------------------------

CGFxHelper::CGFxHelper()
    : m_pLog(nullptr), m_pFileOpener(nullptr), m_pRenderConfig(nullptr), m_pImageCreator(nullptr) {
  GFx_Compile_with_GFC_BUILD_DEBUG = 0;
}

CGFxHelper::~CGFxHelper() {
  if (m_pFontConfig != nullptr) m_pFontConfig->Release();
  m_pFontConfig = nullptr;
  // The loader's states go with it; our own references go first, in the order they were made.
  m_Loader.SetState(GFxState::State_ImageCreator, nullptr);
  m_Loader.SetState(GFxState::State_RenderConfig, nullptr);
  m_Loader.SetState(GFxState::State_FileOpener, nullptr);
  m_Loader.SetState(GFxState::State_Log, nullptr);
  m_Loader.SetState(GFxState::State_FontLib, nullptr);
  m_Loader.SetState(GFxState::State_FontMap, nullptr);
  m_Loader.SetState(GFxState::State_Translator, nullptr);
  // These references come from the new calls in Initialize and are null in a helper that was never
  // initialised, such as the inert one.
  if (m_pImageCreator != nullptr) m_pImageCreator->Release();
  if (m_pRenderConfig != nullptr) m_pRenderConfig->Release();
  if (m_pFileOpener != nullptr) m_pFileOpener->Release();
  if (m_pLog != nullptr) m_pLog->Release();
  GMemory::Free(m_ppImages);
}

CFlashRenderer* CGFxHelper::GetRenderer() const {
  return m_pRenderConfig != nullptr ? m_pRenderConfig->GetFlashRenderer() : nullptr;
}

// Objects left from an earlier run are reused, since Shutdown keeps them. 0 can mean already
// initialised as well as failed.
int32_t CGFxHelper::Initialize() {
  if (m_bInitialized != 0) return 0;
  if (m_pLog == nullptr) m_pLog = new CFlashLog();
  if (m_pFileOpener == nullptr) m_pFileOpener = new CFlashFileOpener();
  if (m_pImageCreator == nullptr) m_pImageCreator = new CFlashImageCreator();
  if (m_pRenderConfig == nullptr) m_pRenderConfig = new CFlashRenderConfig();
  if (m_pLog == nullptr || m_pFileOpener == nullptr || m_pImageCreator == nullptr || m_pRenderConfig == nullptr)
    return 0;
  m_Loader.SetState(GFxState::State_Log, m_pLog);
  m_Loader.SetState(GFxState::State_FileOpener, m_pFileOpener);
  m_Loader.SetState(GFxState::State_ImageCreator, m_pImageCreator);
  m_Loader.SetState(GFxState::State_RenderConfig, m_pRenderConfig);
  m_bInitialized = 1;
  return 1;
}

// Drops the image registry and the flag; the states stay installed until the destructor. An image
// that unregisters later finds no entry, and nothing happens.
int32_t CGFxHelper::Shutdown() {
  if (m_bInitialized == 0) return 0;
  m_bInitialized = 0;
  GMemory::Free(m_ppImages);
  m_ppImages = nullptr;
  m_ulImageCapacity = m_ulImageCount = 0;
  return 1;
}

GFxMovieDef* CGFxHelper::CreateMovieDefinition(Interface::CIString& name) {
  CFlashFile::QualifyFileName(name);
  // The cut changes the caller's string. This test also catches a name such as ".swf", which the
  // cut leaves empty although QualifyFileName returns 1.
  if (name.IsEmpty() || m_bInitialized == 0) return nullptr;
  const char* text = name.GetAsAscii(1);
  return text != nullptr ? m_Loader.CreateMovie(text, 0) : nullptr;
}

// The cache is asked with the name as given; the extension is cut only on a miss. Either way this
// call holds one reference to the definition: AddRef for a cached one, the creation's own for a
// new one.
GFxMovieView* CGFxHelper::Open(Interface::CIString& name) {
  GFxMovieDef* def = nullptr;
  if (CInterfaceManager* manager = CInterfaceManager::m_pInstance)
    if (Interface::CLayerCacheEntry* cached = manager->FindLayerCache(name, 1))
      if (cached->m_pMovieDef != nullptr) {
        def = cached->m_pMovieDef;
        def->AddRef();
      }
  if (def == nullptr) def = CreateMovieDefinition(name);
  if (def == nullptr) return nullptr;
  GFxMovieView* view = def->CreateInstance(false);
  if (view == nullptr) {
    def->Release();
    return nullptr;
  }
  // The reference to the definition taken here is given back by Destroy(view, 1).
  view->Advance(0.0f, 0);
  return view;
}

int32_t CGFxHelper::Destroy(GFxMovieDef* def) {
  if (def == nullptr) return 0;
  def->Release();
  return 1;
}

int32_t CGFxHelper::Destroy(GFxMovieView* view, int32_t bDefinitionToo) {
  if (view == nullptr) return 0;
  // Fetched before the view's Release, which may destroy the view.
  GFxMovieDef* def = view->GetMovieDef();
  view->Release();
  if (bDefinitionToo != 0) Destroy(def);
  return 1;
}

CStreamedImageInfo* CGFxHelper::FindStreamedImage(const char* name) const {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < m_ulImageCount; ++i)
    if (strcasecmp(m_ppImages[i]->GetName(), name) == 0) return m_ppImages[i];
  return nullptr;
}

void CGFxHelper::RegisterStreamedImage(CStreamedImageInfo* info) {
  if (info == nullptr) return;
  if (m_ulImageCount == m_ulImageCapacity) {
    // The capacity grows 0, 8, 16 and so on. If growing fails, the old array stays valid and the
    // image is not listed.
    const uint32_t cap = m_ulImageCapacity + 8;
    auto** p = static_cast<CStreamedImageInfo**>(GMemory::Realloc(m_ppImages, cap * sizeof(CStreamedImageInfo*)));
    if (p == nullptr) return;
    m_ppImages = p;
    m_ulImageCapacity = cap;
  }
  m_ppImages[m_ulImageCount++] = info;
}

void CGFxHelper::UnregisterStreamedImage(CStreamedImageInfo* info) {
  for (uint32_t i = 0; i < m_ulImageCount; ++i) {
    if (m_ppImages[i] != info) continue;
    // The last entry fills the gap, so the order is not kept: removing b from a, b, c, d leaves a,
    // d, c.
    m_ppImages[i] = m_ppImages[--m_ulImageCount];
    return;
  }
}

void CGFxHelper::LoadAndActivateFontConfig() {
  ++sm_ulActivations;
  if (m_bInitialized == 0) return;
  uint32_t language = 0;
  if (const Language::CTerritory* territory = Language::GetCurrentTerritory())
    if (const Language::CLocale* locale = territory->GetCurrentLocale()) language = locale->GetTextLanguage();
  // The value indexes a_szLangName below. Anything past 6 falls back to 0, which also stands when
  // there is no territory or locale.
  if (language > 6) language = 0;

  if (m_pFontConfig != nullptr) m_pFontConfig->Release();
  m_pFontConfig = new FontConfig();
  if (m_pFontConfig == nullptr) return;
  m_pFontConfig->m_LanguageName = GFxString(a_szLangName[language]);
  m_pFontConfig->AddFontName("fonts_enext_fr.swf");
  m_pFontConfig->AddFontMap("$TitleFont", "Milford", false, false);
  m_pFontConfig->AddFontMap("$NormalFont", "LiteraDMed", false, false);
  m_pFontConfig->AddFontMap("$SmallFont", "SCORE", false, false);

  BFManager* manager = BFManager::GetInstance();
  if (manager == nullptr) return;
  manager->SelectBinaryArchive(BinFileTextPackageKey);
  BFArchive* archive = manager->GetDefaultBF();
  // Leaving here keeps the new configuration in m_pFontConfig but does not install it: Apply runs
  // only after the text package has been read.
  if (archive == nullptr || !archive->IsFilePresent(BinFileTextPackageKey)) return;
  uint32_t length = 0;
  char* data = archive->ReadFileTmpMustFree(BinFileTextPackageKey, &length, true, false);
  if (data == nullptr) return;
  const int32_t languages =
      FontConfig_ReadTextPackage(reinterpret_cast<const uint8_t*>(data), length, language, m_pFontConfig);
  m_pFontConfig->Apply(&m_Loader);
  // A negative result keeps the earlier language count, although the fonts have been applied by
  // then.
  if (languages >= 0) g_iNbLanguages = languages;
  _MEM_Free(data);
}
