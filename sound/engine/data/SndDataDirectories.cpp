// The data directories, the current language and file-name resolution.
#include "sound/engine/data/SndDataDirectories.h"

#include <cstring>
#include <new>

#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

// Keeps one master directory, a linked list of partial directories and the current language, and
// turns a bare file name into a full path by testing candidates on disk. All three are changed
// under DirectoryLock, and name resolution holds that lock for its whole search. The public
// setters open a PublicFrame first, so the API lock, when wanted, is taken before the directory
// lock. Some functions take the directory lock and then call others that take it again, so it must
// admit the same thread twice. Directory names are stored normalised, with their final separator,
// so paths are built by plain joining.
struct PartialDirectoryNode;
struct PartialDirectoryList {
  PartialDirectoryNode* first = nullptr;
  PartialDirectoryNode* last = nullptr;
  uint32_t count = 0;
};
struct PartialDirectoryNode {
  char name[kSndDirectorySize];
  PartialDirectoryNode* next;
  PartialDirectoryNode* previous;
  PartialDirectoryList* owner;
};

char g_czSndMasterDirectory[kSndDirectorySize] = {'.', '/', 0};
PartialDirectoryList gs_stDataPartialDirectoryList;

// The console let a language change free the language text while the loading thread resolved a name
// with it; the directories and the language are read and changed under this lock, so the text lives
// until every resolution that uses it ends.
SndQuor::BlockingLock& DirectoryLock() {
  // Built on first use, so it is ready for a caller that runs before this file's other statics are
  // set up.
  static SndQuor::BlockingLock lock;
  return lock;
}
sndCString& CurrentLanguage() {
  static sndCString language;
  return language;
}

using Guard = SndQuor::AutoLock<SndQuor::BlockingLock>;

// The public frame: the API lock when the scheduler asks for it, then the scheduler synchronised.
struct PublicFrame {
  // Without a scheduler the frame neither locks nor synchronises. The lock comes first, so the
  // synchronising runs under it.
  PublicFrame() {
    Rulo::Private::RuloDualScheduler* scheduler = Rulo::Private::DualScheduler();
    locked = scheduler != nullptr && scheduler->ShouldLockPublicApi() != 0;
    if (locked) SND_fn_vEnterCriticalSectionThreadSnd_();
    if (scheduler != nullptr) scheduler->Synchronize();
  }
  // Goes by the remembered flag and does not ask the scheduler again, so each quit matches an
  // enter even if the answer has changed since.
  ~PublicFrame() {
    if (locked) SND_fn_vQuitCriticalSectionThreadSnd_();
  }
  bool locked = false;
};

// The text with every "/" and "\" made the separator; accepted only when empty or ending with it,
// and (unlike the console, which cut it silently) only when it fits a directory name.
bool Normalise(const char* text, char* out) {
  // A null or overlong text leaves out untouched, but a text refused for its ending has already
  // been written there, so callers pass a local buffer. With "/" as separator, "data\en\" becomes
  // "data/en/", while "data" is refused.
  if (text == nullptr) return false;
  const size_t length = std::strlen(text);
  if (length >= kSndDirectorySize) return false;
  const char separator = SND_fn_cGetDirectorySeparator();
  // Runs up to and including length, so the terminator is copied too.
  for (size_t i = 0; i <= length; ++i) out[i] = text[i] == '/' || text[i] == '\\' ? separator : text[i];
  return length == 0 || out[length - 1] == separator;
}

bool EqualsWithLanguage(const char* directory, const char* language, const char* name) {
  char joined[kSndDirectorySize];
  SndQuor::StrFormat::snprintf(joined, sizeof joined, "%s%s%c", directory, language, SND_fn_cGetDirectorySeparator());
  return SND_fn_lStriCmp(joined, name) == 0;
}

// The caller holds DirectoryLock. A name counts as known when it equals, ignoring case, the master
// or a partial directory, or one of these followed by the language and a separator: with master
// "./" and language "en", both "./" and "./en/" match.
bool IsDataDirectoryLocked(const char* name) {
  if (name == nullptr) return false;
  if (SND_fn_lStriCmp(g_czSndMasterDirectory, name) == 0) return true;
  const sndCString& language = CurrentLanguage();
  const uint32_t languageLength = language.GetLength();
  if (languageLength != 0) {
    // The 2 stands for the separator and the terminator, so the joined name fits the 256-byte
    // buffer of EqualsWithLanguage.
    if (languageLength + std::strlen(g_czSndMasterDirectory) + 2 > 255) return false;
    if (EqualsWithLanguage(g_czSndMasterDirectory, language, name)) return true;
  }
  for (PartialDirectoryNode* node = gs_stDataPartialDirectoryList.first; node != nullptr; node = node->next) {
    if (SND_fn_lStriCmp(node->name, name) == 0) return true;
    if (languageLength != 0) {
      if (languageLength + std::strlen(node->name) + 2 > 255) return false;
      if (EqualsWithLanguage(node->name, language, name)) return true;
    }
  }
  return false;
}

bool SameLanguage(const sndCString& current, const char* text) {
  return current.CompareNoCase(text) == 0;
}

}  // namespace

void InitMasterDirectory() {
  Guard guard(DirectoryLock());
  g_czSndMasterDirectory[0] = '.';
  g_czSndMasterDirectory[1] = SND_fn_cGetDirectorySeparator();
  g_czSndMasterDirectory[2] = 0;
}

void InitSndDataImpl() { InitMasterDirectory(); }

void PurgeAllDirectoriesImpl() {
  Guard guard(DirectoryLock());
  InitMasterDirectory();
  PartialDirectoryNode* node = gs_stDataPartialDirectoryList.first;
  while (node != nullptr) {
    // The link is read before the block that holds it is freed.
    PartialDirectoryNode* next = node->next;
    RuloExt::Memory::Free(node, 0);
    node = next;
  }
  gs_stDataPartialDirectoryList = PartialDirectoryList{};
}

// The null language frees the language text, so no block of it is left once the directories are
// purged too.
void DesInitSndDataImpl() {
  SND_fn_vSetCurrentLangDirectory(nullptr);
  PurgeAllDirectoriesImpl();
}

void SND_fn_vSetMasterDirectory(const char* directory) {
  PublicFrame frame;
  char normalised[kSndDirectorySize];
  if (!Normalise(directory, normalised)) return;
  Guard guard(DirectoryLock());
  std::memcpy(g_czSndMasterDirectory, normalised, std::strlen(normalised) + 1);
}

void SND_fn_vAddPartialDirectory(const char* directory) {
  PublicFrame frame;
  Guard guard(DirectoryLock());
  // An empty master directory blocks adding partial ones.
  if (g_czSndMasterDirectory[0] == 0) return;
  char normalised[kSndDirectorySize];
  if (!Normalise(directory, normalised) || IsDataDirectoryLocked(normalised)) return;
  void* memory = RuloExt::Memory::Alloc(sizeof(PartialDirectoryNode), 0);
  if (memory == nullptr) return;
  PartialDirectoryNode* node = new (memory) PartialDirectoryNode();
  std::memcpy(node->name, normalised, std::strlen(normalised) + 1);
  node->next = nullptr;
  // Nodes join at the tail, and resolution walks from the head, so the directory added first wins
  // when several hold the same file.
  node->previous = gs_stDataPartialDirectoryList.last;
  node->owner = &gs_stDataPartialDirectoryList;
  (node->previous != nullptr ? node->previous->next : gs_stDataPartialDirectoryList.first) = node;
  gs_stDataPartialDirectoryList.last = node;
  ++gs_stDataPartialDirectoryList.count;
}

void SND_fn_vSetCurrentLangDirectory(const char* language) {
  Guard guard(DirectoryLock());
  CurrentLanguage() = language;
}

void SND_fn_vSetCurrentLanguage(const char* language) {
  PublicFrame frame;
  bool reload = false;
  {
    Guard guard(DirectoryLock());
    sndCString& current = CurrentLanguage();
    if (SameLanguage(current, language)) return;
    // Read before the assignment replaces the old text. A first language set over an empty one
    // therefore loads nothing again.
    reload = current.GetLength() != 0;
    current = language;
  }
  // Runs after the inner block has released DirectoryLock, so the reload is not done while holding
  // it.
  if (reload) SND_fn_vReloadDataForLanguageChange();
}

sndCString SND_fn_csGetCurrentLangDirectory() {
  Guard guard(DirectoryLock());
  // The returned copy is built before the guard is released, so the text cannot change while it is
  // read.
  return CurrentLanguage();
}

// Points at the live array, so a later change of the master directory shows through a pointer kept
// from here.
const char* SND_fn_szGetMasterDirectory() { return g_czSndMasterDirectory; }
uint32_t SND_fn_ulGetPartialDirectoryCount() { return gs_stDataPartialDirectoryList.count; }

bool SND_fn_bIsDataDirectoryImpl(const char* name) {
  Guard guard(DirectoryLock());
  return IsDataDirectoryLocked(name);
}

bool fn_bGeneratePath(const char* directory, const char* file, char* out, uint32_t size, bool withLanguage) {
  if (directory == nullptr || file == nullptr || out == nullptr || size == 0) return false;
  SND_fn_vStrncpy(out, directory, size < 256 ? size : 256);
  size_t length = std::strlen(out);
  if (withLanguage) {
    Guard guard(DirectoryLock());
    const sndCString& language = CurrentLanguage();
    // Counts the language, its separator, the directory and the terminator: "data/" with "en"
    // needs 2 + 1 + 5 + 1 = 9 bytes. On failure out keeps what was written so far, so only a true
    // result makes it usable.
    if (language.GetLength() + 1 + length + 1 > size) return false;
    std::memcpy(out + length, static_cast<const char*>(language), language.GetLength());
    length += language.GetLength();
    out[length++] = SND_fn_cGetDirectorySeparator();
    out[length] = 0;
  }
  const size_t fileLength = std::strlen(file);
  if (fileLength + length + 1 > size) return false;
  std::memcpy(out + length, file, fileLength + 1);
  return true;
}

void SND_fn_vResolveFileName(const char* file, char* out, uint32_t size) {
  if (out == nullptr || size == 0) return;
  std::memset(out, 0, size);
  if (file == nullptr) return;
  const uint32_t limit = size >= 2 ? size - 2 : 0;
  Guard guard(DirectoryLock());
  const bool language = CurrentLanguage().GetLength() != 0;
  char candidate[256];
  auto tryCandidate = [&](const char* directory, bool withLanguage, bool& stop) {
    if (!fn_bGeneratePath(directory, file, candidate, sizeof candidate, withLanguage)) {
      // A path that does not fit ends the whole search, not just this candidate, and the bare name
      // is used.
      stop = true;
      return false;
    }
    return SND_fn_bTestFileExistSnd(candidate) != 0;
  };
  bool stop = false;
  const char* found = nullptr;
  // Passes 0 and 1 try the partial directories, 2 and 3 the master; the odd ones add the language
  // and are skipped when there is none.
  for (int pass = 0; pass < 4 && found == nullptr && !stop; ++pass) {
    const bool withLanguage = pass == 1 || pass == 3;
    if (withLanguage && !language) continue;
    if (pass < 2) {
      for (PartialDirectoryNode* n = gs_stDataPartialDirectoryList.first; n != nullptr && !stop; n = n->next) {
        if (tryCandidate(n->name, withLanguage, stop)) {
          found = candidate;
          break;
        }
      }
    } else if (tryCandidate(g_czSndMasterDirectory, withLanguage, stop)) {
      found = candidate;
    }
  }
  // For size 256 the limit is 254, so the copy gets 255 bytes: 254 characters and the terminator.
  SND_fn_vStrncpy(out, found != nullptr ? found : file, limit + 1);
}
