#include "engine/shell/LoadModule.h"

#include <cstdint>

#include "engine/script/AI2C.h"
#include "engine/shell/ResetManager.h"
#include "framework/MEMdyn.h"
#include "platform/dvd/dvd.h"
#include "platform/os/os.h"

namespace {

// Reads the whole rounded length of an open file into a new image; null when it cannot.
void* ReadImage(DVDFileInfo* info) {
  const uint32_t length = (info->length + 31u) & ~31u;
  void* image = _MEM_p_AllocAlign(length, 32, "Main::LoadModule");
  if (image == nullptr) return nullptr;
  CHECK_MediaError();
  if (!DVDReadAsyncPrio(info, image, static_cast<int32_t>(length), 0, nullptr, DVD_PRIO_MEDIUM)) {
    _MEM_Free(image);
    return nullptr;
  }
  // A disc error shown meanwhile holds the loader in CHECK_MediaError; a read that can no longer end
  // (fatal or cancelled) fails the load instead of being polled for ever as on the console.
  for (;;) {
    const int32_t state = DVDGetCommandBlockStatus(&info->cb);
    if (state == DVD_STATE_END) return image;
    if (state == DVD_STATE_FATAL_ERROR || state == DVD_STATE_CANCELED) {
      _MEM_Free(image);
      return nullptr;
    }
    CHECK_MediaError();
    OSSleepTicks(OSMillisecondsToTicks(1));
  }
}

void ReportHeader(const void* image, const OSModuleHeaderInfo& h) {
  const char* name = static_cast<const char*>(image) + h.nameOffset;
  OSReport("id                %d\n", static_cast<int>(h.id));
  OSReport("numSections       %d\n", static_cast<int>(h.numSections));
  OSReport("sectionInfoOffset %08xh\n", h.sectionInfoOffset);
  // Host: the name field stays an offset (the linker checked it lies inside the image); its text is
  // bounded by the name size instead of a terminator.
  OSReport("nameOffset        %08xh [%.*s]\n", h.nameOffset, static_cast<int>(h.nameSize), name);
  OSReport("nameSize          %d\n", static_cast<int>(h.nameSize));
  OSReport("version           %d\n", static_cast<int>(h.version));
  OSReport("\n");
  OSReport("bssSize           %d\n", static_cast<int>(h.bssSize));
  OSReport("relOffset         %08xh\n", h.relOffset);
  OSReport("impOffset         %08xh\n", h.impOffset);
  OSReport("impSize           %08xh\n", h.impSize);
  OSReport("prolog            %08xh\n", h.prolog);
  OSReport("epilog            %08xh\n", h.epilog);
  OSReport("unresolved        %08xh\n", h.unresolved);
  if (h.version >= 2) {
    OSReport("align             %08xh\n", h.align);
    OSReport("bssAlign          %08xh\n", h.bssAlign);
  }
  if (h.version >= 3) OSReport("fixSize           %08xh\n", h.fixSize);
  OSReport("\n");
}

}  // namespace

void* LoadModule(const char* path) {
  OSReport("Load module %s\n", path);
  CHECK_MediaError();
  DVDFileInfo info;
  if (!DVDOpen(path, &info)) return nullptr;
  const uint32_t length = info.length;
  void* image = ReadImage(&info);
  DVDClose(&info);
  if (image == nullptr) return nullptr;

  OSModuleHeaderInfo header;
  void* bss = nullptr;
  bool linked = false;
  uint32_t codeOffset = 0;
  uint32_t codeSize = 0;
  const char* why = nullptr;
  // Host: a module of the other build (sanitised or not) is refused before the dynamic loader sees it.
  if (OSHostCheckModule(image, length, &codeOffset, &codeSize) &&
      !OSHostModuleFitsProgram(image, length, &why)) {
    OSReport("LoadModule: %s cannot be loaded into this program: %s\n", path, why);
    _MEM_Free(image);
    return nullptr;
  }
  if (OSHostCheckModule(image, length, &codeOffset, &codeSize) &&
      OSReadModuleHeader(image, length, &header)) {
    const uint32_t align = header.version < 3 ? 32u : (header.bssAlign & 0xFFFFu);
    if (header.bssSize != 0)
      bss = _MEM_p_AllocAlign(header.bssSize, static_cast<uint16_t>(align != 0 ? align : 32u),
                              "Main::LoadModule");
    if (header.bssSize == 0 || bss != nullptr)
      linked = header.version < 3 ? OSLink(image, bss, length) : OSLinkFixed(image, bss, length);
  }
  if (!linked) {
    OSReport("LoadModule: problem linking Reloc module...\n");
    // Host: a module that did not link is not resident, so its memory goes back.
    if (bss != nullptr) _MEM_Free(bss);
    _MEM_Free(image);
    return nullptr;
  }
  ReportHeader(image, header);
  if (OSModuleFunction prolog = OSHostGetModuleProlog(image)) prolog();
  return image;
}

void UnloadModule(void* module) {
  if (module == nullptr) return;
  OSReport("Unload module 0x%08x\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module)));
  if (OSModuleFunction epilog = OSHostGetModuleEpilog(module)) epilog();
  OSUnlink(module);
  _MEM_Free(module);
}

namespace {

void* g_ai2cModule = nullptr;

}  // namespace

bool LoadAI2C() {
  UnloadAI2C();
  g_ai2cModule = LoadModule("/AI2C_g.rel");
  // A module whose prolog left an entry point empty cannot drive the scripts either.
  if (g_ai2cModule == nullptr || AI2C::pfn_IsLoaded == nullptr || AI2C::pfn_GetFCTPointerFromKey == nullptr ||
      AI2C::pfn_Initialize == nullptr || AI2C::pfn_GetVFuncDispForModel == nullptr ||
      AI2C::pfn_Shutdown == nullptr) {
    // Host: the message says which directory stood for the disc, the first thing a user checks.
    const std::string disc = DVDHostRootDirectory();
    OSReport("AI2C could not be loaded from the disc in %s: the game cannot run without its compiled scripts\n",
             disc.empty() ? "no directory (TAVELIN_DISC is not set)" : disc.c_str());
    return false;
  }
  OSReport("AI2C was loaded correctly\n");
  return true;
}

void UnloadAI2C() {
  UnloadModule(g_ai2cModule);
  g_ai2cModule = nullptr;
}
