// The glue between the engine and the Flash kit: the helper that owns the kit loader and the states
// installed into it and keeps the registry of streamed images; the kit file that serves package content
// from memory and its opener; the log that drops the kit's messages; the image creator and streamed image
// info that bring the images of compressed containers to the renderer; the kit allocator over the
// engine's memory; and the kit's reference-count hooks.
#pragma once

#include <cstdint>

#include "platform/flash/gfx.h"

namespace Interface {
class CIString;
}
class CFlashRenderer;
class CFlashRenderConfig;
class CFlashTexture;
class FontConfig;

// ---- Reference counting and memory ----------------------------------------------------------------------

void QOZGFX_AddRef(GRefCountBaseImpl* object);
// Destroys the object at 0. Not atomic: the Flash side runs on the main thread.
void QOZGFX_Release(GRefCountBaseImpl* object, unsigned int flags);
extern const GRefCountImpl QOZGFX_RefCountImpl;

// The second bank first, the default allocator when that is full.
void* _Flash_MEM_p_AllocTag(uint32_t size, const char* tag);
// A second-bank block that cannot grow in place moves to the default allocator with its contents.
void* _Flash_MEM_p_Realloc(void* p, uint32_t size);
// zlib's working memory: the second bank only.
void* EXTmalloc(uint32_t size);
void EXTfree(void* p);

class CGFxQuorAllocator final : public GAllocator {
 public:
  void* Alloc(size_t size) override;
  void Free(void* p) override;
  void* Realloc(void* p, size_t size) override;
  const GAllocatorStats* GetStats() const override { return nullptr; }
};

// ---- Files ----------------------------------------------------------------------------------------------

// Package content served from memory.
class CFlashFile final : public GFile {
 public:
  CFlashFile();
  ~CFlashFile() override;
  // With bCopy the bytes are copied and the copy owned; else data is used as it stands and owner (null
  // for none) is freed at Close.
  int32_t SetFileContent(void* data, uint32_t length, int32_t bCopy, void* owner);
  // Cuts the name at its last '.'; 0 for an empty name.
  static int32_t QualifyFileName(Interface::CIString& name);
  void SetFileName(const char*, const char*) {}

  const char* GetFilePath() override { return m_szPath; }
  bool IsValid() override { return m_pData != nullptr; }
  bool IsWritable() override { return false; }
  int Tell() override { return static_cast<int>(m_ulPosition); }
  int64_t LTell() override { return m_ulPosition; }
  int GetLength() override { return static_cast<int>(m_ulLength); }
  int64_t LGetLength() override { return m_ulLength; }
  int GetErrorCode() override { return 0; }
  int Write(const uint8_t*, int) override { return 0; }
  int Read(uint8_t* buffer, int count) override;
  int SkipBytes(int count) override;
  int BytesAvailable() override { return static_cast<int>(m_ulLength - m_ulPosition); }
  bool Flush() override { return true; }
  // Origins 0 start, 1 position, 2 the length minus offset; the result is clamped to 0 .. length.
  int Seek(int offset, int origin) override;
  int64_t LSeek(int64_t offset, int origin) override { return Seek(static_cast<int>(offset), origin); }
  bool ChangeSize(int) override { return false; }
  int CopyFromStream(GFile*, int) override { return 0; }
  bool Close() override;

 private:
  char m_szPath[512];
  const uint8_t* m_pData = nullptr;
  void* m_pOwned = nullptr;
  uint32_t m_ulLength = 0;
  uint32_t m_ulPosition = 0;
};

class CFlashFileOpener final : public GFxFileOpener {
 public:
  CFlashFileOpener();
  GFile* OpenFile(const char* url) override;
};

class CFlashLog final : public GFxLog {
 public:
  CFlashLog();
  void LogMessageVarg(unsigned, const char*, va_list) override {}
};

class CFlashImageCreator final : public GFxImageCreator {
 public:
  CFlashImageCreator();
  GImageInfoBase* CreateImage(const GFxImageCreateInfo& info) override;
};

// An image of a compressed container: its texture is made from the loader's unpacked image on first use.
class CStreamedImageInfo final : public GImageInfoBaseImpl {
 public:
  explicit CStreamedImageInfo(const char* name);
  ~CStreamedImageInfo() override;
  unsigned GetWidth() const override;
  unsigned GetHeight() const override;
  GTexture* GetTexture(GRenderer* renderer) override;
  bool Recreate(GRenderer* renderer) override;
  const char* GetName() const { return m_szName; }
  CFlashTexture* GetFlashTexture() const { return m_pFlashTexture; }

 private:
  GTexture* m_pTexture = nullptr;
  char m_szName[128];
  CFlashTexture* m_pFlashTexture = nullptr;
};

// ---- The helper -----------------------------------------------------------------------------------------

class CGFxHelper {
 public:
  CGFxHelper();
  ~CGFxHelper();
  CGFxHelper(const CGFxHelper&) = delete;
  CGFxHelper& operator=(const CGFxHelper&) = delete;

  int32_t Initialize();
  int32_t Shutdown();
  bool IsInitialized() const { return m_bInitialized != 0; }

  GFxMovieDef* CreateMovieDefinition(Interface::CIString& name);
  // A new view of the named movie (the layer cache's definition when it holds one), advanced by 0.
  GFxMovieView* Open(Interface::CIString& name);
  int32_t Destroy(GFxMovieDef* def);
  int32_t Destroy(GFxMovieView* view, int32_t bDefinitionToo);

  CStreamedImageInfo* FindStreamedImage(const char* name) const;
  void RegisterStreamedImage(CStreamedImageInfo* info);
  void UnregisterStreamedImage(CStreamedImageInfo* info);
  uint32_t GetStreamedImageCount() const { return m_ulImageCount; }

  FontConfig* GetFontConfig() const { return m_pFontConfig; }
  // Rebuilds the font configuration for the current language and, when the text package exists,
  // installs it into the loader. Before a Flash player exists it only counts.
  void LoadAndActivateFontConfig();
  // How often the font configuration was activated, over every helper of the run.
  uint32_t GetActivationCount() const { return sm_ulActivations; }

  GFxLoader* GetLoader() { return &m_Loader; }
  CFlashRenderer* GetRenderer() const;

 private:
  static uint32_t sm_ulActivations;
  uint8_t m_bInitialized = 0;
  GFxLoader m_Loader;
  CFlashLog* m_pLog;
  CFlashFileOpener* m_pFileOpener;
  CFlashRenderConfig* m_pRenderConfig;
  CFlashImageCreator* m_pImageCreator;
  CStreamedImageInfo** m_ppImages = nullptr;
  uint32_t m_ulImageCapacity = 0;
  uint32_t m_ulImageCount = 0;
  FontConfig* m_pFontConfig = nullptr;
};

// The Flash player's helper; before the player starts and after it stops, an inert helper that has no
// states (it opens no movie) stands in, so the start cycle can always activate the fonts.
extern CGFxHelper* g_pGFxHelper;
CGFxHelper* GFxHelper_GetInert();
