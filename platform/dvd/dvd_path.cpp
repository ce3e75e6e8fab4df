// Disc paths to host files. The disc is a directory; a path can only ever reach regular files inside it.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dvd/dvd_internal.h"

namespace dvd_internal {
namespace {

bool RealPath(const std::string& path, std::string* out) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  *out = real;
  std::free(real);
  return true;
}

// The entry of `dir` named `name` without regard to case: the exact name when it exists, else the first
// case-insensitive match in byte order, so that the choice does not depend on the directory's order.
bool FindEntry(const std::string& dir, const std::string& name, std::string* found) {
  struct stat st;
  if (lstat((dir + "/" + name).c_str(), &st) == 0) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    if (!any || std::strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

}  // namespace

bool ResolveDiscPath(const std::string& root, const char* path, std::string* host_path) {
  if (path == nullptr || root.empty()) return false;
  std::string real_root;
  if (!RealPath(root, &real_root)) return false;
  std::string current = real_root;
  const char* p = path;
  bool any_component = false;
  while (*p != '\0') {
    const char* slash = std::strchr(p, '/');
    const size_t len = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
    const std::string component(p, len);
    p += len;
    if (*p == '/') ++p;
    if (component.empty() || component == ".") continue;
    if (component == "..") return false;
    if (current.size() + component.size() + 1 >= PATH_MAX) return false;
    std::string found;
    if (!FindEntry(current, component, &found)) return false;
    current += "/" + found;
    any_component = true;
  }
  if (!any_component) return false;
  std::string real;
  if (!RealPath(current, &real)) return false;
  if (real.size() <= real_root.size() || real.compare(0, real_root.size(), real_root) != 0 ||
      real[real_root.size()] != '/') {
    return false;
  }
  struct stat st;
  if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *host_path = real;
  return true;
}

}  // namespace dvd_internal
