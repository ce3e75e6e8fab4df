// Relocatable modules on the host: the header checked word by word against the image, the code section
// mapped by the dynamic loader from an anonymous memory file (never from a path of the host's own).
#include "platform/os/os_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/host/bytes.h"

namespace {

// Checks a module image held in memory, loads the shared object inside it and keeps a record until
// it is unlinked. Linking runs the header and section checks, then the sanitizer comparison, and
// only then copies the code section to a memory file for the dynamic loader. Records live in a
// fixed table keyed by the image's address, so the same address must be passed to unlink or to
// fetch the functions. Nothing here calls the prolog or epilog; the caller fetches them.
constexpr uint32_t kMaxSymbolName = 256;
constexpr uint32_t kMaxSections = 64;
constexpr size_t kMaxModules = 16;

#if defined(__x86_64__)
constexpr uint16_t kHostMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kHostMachine = EM_AARCH64;
#else
#error "no ELF machine for this host"
#endif

struct LinkedModule {
  const void* image = nullptr;
  int fd = -1;
  void* handle = nullptr;
  OSModuleFunction prolog = nullptr;
  OSModuleFunction epilog = nullptr;
  OSModuleFunction unresolved = nullptr;
};

LinkedModule g_modules[kMaxModules];

LinkedModule* Find(const void* module) {
  // A free slot has a null image, so a null argument would otherwise match one.
  if (module == nullptr) return nullptr;
  for (LinkedModule& m : g_modules)
    if (m.image == module) return &m;
  return nullptr;
}

uint32_t HeaderSize(uint32_t version) {
  if (version >= 3) return OS_MODULE_HEADER_SIZE_V3;
  if (version == 2) return OS_MODULE_HEADER_SIZE_V2;
  return OS_MODULE_HEADER_SIZE_V1;
}

// A zero-terminated symbol name at `offset`, wholly inside the image and not past the header's limit.
bool SymbolNameAt(const uint8_t* image, uint32_t length, uint32_t offset, const char** name) {
  *name = nullptr;
  // Offset 0 means the header names no function, which is valid: the result is true and the name
  // null.
  if (offset == 0) return true;
  if (offset >= length) return false;
  // The terminator must lie within the searched bytes, so a name has at most 255 characters. An
  // empty name is refused.
  const uint32_t room = length - offset < kMaxSymbolName ? length - offset : kMaxSymbolName;
  const void* nul = std::memchr(image + offset, 0, room);
  if (nul == nullptr || nul == image + offset) return false;
  *name = reinterpret_cast<const char*>(image + offset);
  return true;
}

bool IsHostSharedObject(const uint8_t* so, uint32_t size) {
  if (size < sizeof(Elf64_Ehdr)) return false;
  if (std::memcmp(so, ELFMAG, SELFMAG) != 0) return false;
  if (so[EI_CLASS] != ELFCLASS64 || so[EI_VERSION] != EV_CURRENT) return false;
  const uint8_t hostData = host::kHostOrder == host::Endian::kLittle ? ELFDATA2LSB : ELFDATA2MSB;
  if (so[EI_DATA] != hostData) return false;
  host::ByteReader r(so, size, host::kHostOrder);
  r.Seek(16);
  const uint16_t type = r.U16();
  const uint16_t machine = r.U16();
  return type == ET_DYN && machine == kHostMachine;
}

// Whether the shared object imports a function of the address sanitizer: an undefined symbol of its
// dynamic symbol table whose name starts "__asan_". Every field is read bounded; a table that does not
// fit is read as far as it does.
bool ImportsAddressSanitizer(const uint8_t* so, uint32_t size) {
  constexpr char kPrefix[] = "__asan_";
  host::ByteReader r(so, size, host::kHostOrder);
  r.Seek(0x28);
  const uint64_t shoff = r.U64();
  r.Seek(0x3A);
  const uint16_t shentsize = r.U16();
  const uint16_t shnum = r.U16();
  if (!r.ok() || shentsize < sizeof(Elf64_Shdr) || shoff > size) return false;
  struct Section {
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint64_t entsize = 0;
  };
  // A bad index or a section reaching outside the object gives an empty Section, whose type 0
  // matches neither the symbol table nor the string table looked for below, so the loop simply
  // passes over it.
  auto section = [&](uint32_t index) {
    Section out;
    const uint64_t at = shoff + static_cast<uint64_t>(index) * shentsize;
    if (index >= shnum || at > size || size - at < sizeof(Elf64_Shdr)) return out;
    host::ByteReader h(so + at, sizeof(Elf64_Shdr), host::kHostOrder);
    h.Skip(4);
    out.type = h.U32();
    h.Skip(16);
    out.offset = h.U64();
    out.size = h.U64();
    out.link = h.U32();
    h.Skip(12);
    out.entsize = h.U64();
    if (!h.ok() || out.offset > size || out.size > size - out.offset) out = Section();
    return out;
  };
  for (uint32_t i = 0; i < shnum; ++i) {
    const Section symbols = section(i);
    if (symbols.type != SHT_DYNSYM || symbols.entsize < sizeof(Elf64_Sym)) continue;
    const Section names = section(symbols.link);
    if (names.type != SHT_STRTAB) continue;
    for (uint64_t at = symbols.offset; symbols.offset + symbols.size - at >= sizeof(Elf64_Sym);
         at += symbols.entsize) {
      host::ByteReader y(so + at, sizeof(Elf64_Sym), host::kHostOrder);
      const uint32_t name = y.U32();
      y.Skip(2);
      const uint16_t shndx = y.U16();
      // sizeof(kPrefix) is 8 with its terminator, so 8 bytes of the string table must remain; the
      // comparison then covers the 7 visible characters. Symbols the module defines itself do not
      // count.
      if (shndx != SHN_UNDEF || name >= names.size || names.size - name < sizeof(kPrefix)) continue;
      if (std::memcmp(so + names.offset + name, kPrefix, sizeof(kPrefix) - 1) == 0) return true;
    }
  }
  return false;
}

// Whether this program runs with the address sanitizer's runtime, whichever library asks.
bool ProgramHasAddressSanitizer() { return dlsym(RTLD_DEFAULT, "__asan_init") != nullptr; }

bool Link(void* module, void* bss, uint32_t length, bool fixed) {
  uint32_t codeOffset = 0;
  uint32_t codeSize = 0;
  if (!OSHostCheckModule(module, length, &codeOffset, &codeSize)) return false;
  if (!OSHostModuleFitsProgram(module, length, nullptr)) return false;
  OSModuleHeaderInfo info;
  OSReadModuleHeader(module, length, &info);
  if (fixed && info.version < 3) return false;
  if (info.bssSize != 0 && bss == nullptr) return false;
  if (Find(module) != nullptr) return false;
  // The slot is found before anything is opened, so a full table needs no clean-up.
  LinkedModule* slot = nullptr;
  for (LinkedModule& m : g_modules)
    if (m.image == nullptr) {
      slot = &m;
      break;
    }
  if (slot == nullptr) return false;

  const auto* image = static_cast<const uint8_t*>(module);
  const int fd = memfd_create("module", MFD_CLOEXEC);
  if (fd < 0) return false;
  // write may take fewer bytes than asked, so the loop goes on from done. A result of 0 counts as
  // failure, or the loop might never end.
  for (uint32_t done = 0; done < codeSize;) {
    const ssize_t n = write(fd, image + codeOffset + done, codeSize - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<uint32_t>(n);
  }
  // The memory file stays open while the module is linked: its path names this module alone, so the
  // dynamic loader never mistakes a later module for it.
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
  // RTLD_NOW resolves the imports here, so a missing function fails the link instead of the first
  // call to it. RTLD_LOCAL keeps the module's symbols from resolving the imports of modules loaded
  // later.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    close(fd);
    return false;
  }
  const char* names[3];
  // The results need no test: OSHostCheckModule has accepted the same three offsets, and a name
  // left null means none was given.
  SymbolNameAt(image, length, info.prolog, &names[0]);
  SymbolNameAt(image, length, info.epilog, &names[1]);
  SymbolNameAt(image, length, info.unresolved, &names[2]);
  OSModuleFunction found[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    if (names[i] == nullptr) continue;
    void* symbol = dlsym(handle, names[i]);
    // A name in the header that the object does not export undoes the load before the slot is
    // filled.
    if (symbol == nullptr) {
      dlclose(handle);
      close(fd);
      return false;
    }
    found[i] = reinterpret_cast<OSModuleFunction>(symbol);
  }
  // Cleared only once nothing more can fail, so a refused link does not wipe the caller's area.
  if (info.bssSize != 0) std::memset(bss, 0, info.bssSize);
  *slot = {module, fd, handle, found[0], found[1], found[2]};
  return true;
}

}  // namespace

bool OSReadModuleHeader(const void* module, uint32_t length, OSModuleHeaderInfo* info) {
  *info = {};
  if (module == nullptr) return false;
  host::ByteReader r(module, length, host::Endian::kBig);
  info->id = r.U32();
  r.Skip(8);
  info->numSections = r.U32();
  info->sectionInfoOffset = r.U32();
  info->nameOffset = r.U32();
  info->nameSize = r.U32();
  info->version = r.U32();
  info->bssSize = r.U32();
  info->relOffset = r.U32();
  info->impOffset = r.U32();
  info->impSize = r.U32();
  r.Skip(4);
  info->prolog = r.U32();
  info->epilog = r.U32();
  info->unresolved = r.U32();
  if (!r.ok()) return false;
  // In an older header these words lie past its end, where the image holds other data; the fields
  // then keep the 0 set at the start.
  if (info->version >= 2) {
    info->align = r.U32();
    info->bssAlign = r.U32();
  }
  if (info->version >= 3) info->fixSize = r.U32();
  return r.ok();
}

bool OSHostCheckModule(const void* module, uint32_t length, uint32_t* codeOffset, uint32_t* codeSize) {
  OSModuleHeaderInfo info;
  if (!OSReadModuleHeader(module, length, &info)) return false;
  if (info.version < 1 || info.version > 3) return false;
  const uint32_t header = HeaderSize(info.version);
  if (info.numSections == 0 || info.numSections > kMaxSections) return false;
  // Each entry takes 8 bytes: with a length of 200 and the table at 76, 124 bytes are left, room
  // for 15 entries.
  if (info.sectionInfoOffset < header || info.sectionInfoOffset > length ||
      (length - info.sectionInfoOffset) / 8 < info.numSections)
    return false;
  // Compared by subtraction, since nameOffset + nameSize could wrap in 32 bits: 100 + 0xFFFFFFFF
  // would give 99 and pass.
  if (info.nameOffset > length || info.nameSize > length - info.nameOffset) return false;
  if (info.version >= 3 && info.fixSize > length) return false;
  // A power of two shares no bit with the number below it: 32 & 31 is 0 and passes, 24 & 23 is 16
  // and is refused. Only the low 16 bits are tested.
  if (info.version >= 2 && info.bssAlign != 0 &&
      ((info.bssAlign & 0xFFFF) & ((info.bssAlign & 0xFFFF) - 1)) != 0)
    return false;
  const auto* image = static_cast<const uint8_t*>(module);
  const char* name = nullptr;
  if (!SymbolNameAt(image, length, info.prolog, &name) || !SymbolNameAt(image, length, info.epilog, &name) ||
      !SymbolNameAt(image, length, info.unresolved, &name))
    return false;
  host::ByteReader r(module, length, host::Endian::kBig);
  r.Seek(info.sectionInfoOffset);
  uint32_t found = 0;
  for (uint32_t i = 0; i < info.numSections; ++i) {
    // Bit 0 is the executable flag, not part of the offset: 0x4D means offset 0x4C.
    const uint32_t offset = r.U32() & ~1u;
    const uint32_t size = r.U32();
    if (size == 0) continue;
    if (offset < header || offset > length || size > length - offset) return false;
    // The outputs may already be set when a later entry makes the check fail, so callers must use
    // them only after a true result.
    if (++found > 1) return false;
    *codeOffset = offset;
    *codeSize = size;
  }
  if (!r.ok() || found != 1) return false;
  return IsHostSharedObject(image + *codeOffset, *codeSize);
}

bool OSHostModuleFitsProgram(const void* module, uint32_t length, const char** why) {
  uint32_t codeOffset = 0;
  uint32_t codeSize = 0;
  if (!OSHostCheckModule(module, length, &codeOffset, &codeSize)) {
    if (why != nullptr) *why = "it is damaged or not for this host";
    return false;
  }
  const bool sanitised = ImportsAddressSanitizer(static_cast<const uint8_t*>(module) + codeOffset, codeSize);
  const bool program = ProgramHasAddressSanitizer();
  // Both having the sanitizer or both lacking it fits; *why is left unwritten in that case.
  if (sanitised == program) return true;
  if (why != nullptr)
    *why = sanitised ? "it was built with the address sanitizer, and this program without it"
                     : "it was built without the address sanitizer, and this program with it";
  return false;
}

bool OSLink(void* module, void* bss, uint32_t length) { return Link(module, bss, length, false); }

bool OSLinkFixed(void* module, void* bss, uint32_t length) { return Link(module, bss, length, true); }

// Functions fetched earlier point into the code unloaded here, so the caller must be done with
// them, and an epilog has to be fetched and run before this call. The image and the
// uninitialised-data area are not freed.
bool OSUnlink(void* module) {
  LinkedModule* m = Find(module);
  if (m == nullptr) return false;
  dlclose(m->handle);
  close(m->fd);
  *m = {};
  return true;
}

OSModuleFunction OSHostGetModuleProlog(const void* module) {
  const LinkedModule* m = Find(module);
  return m != nullptr ? m->prolog : nullptr;
}

OSModuleFunction OSHostGetModuleEpilog(const void* module) {
  const LinkedModule* m = Find(module);
  return m != nullptr ? m->epilog : nullptr;
}

OSModuleFunction OSHostGetModuleUnresolved(const void* module) {
  const LinkedModule* m = Find(module);
  return m != nullptr ? m->unresolved : nullptr;
}
