// The layer rules: the record and table readers, the include scan, the layer and cycle checks.
#include "layer_rules.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {
namespace {

// Turns the build's target records, the layer table, the include lines of source files and the
// symbols of archives into lists of findings, one string per breach. ReadTargets and ReadRules
// come first, since the checks take the vectors they return; malformed lines go to a separate
// error list. The include checks share one path: ParseInclude reads a line, IncludedFolder
// resolves it on disk, and Within decides which folder owns the result. The link and symbol checks
// work on library names and follow them through LinkClosure, while both kinds of cycle search end
// in FindCycles. No check keeps mutable state between calls; the maps of Target pointers live only
// inside one call and point into the caller's vector.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  // Without this return a blank string would pass npos to substr, which throws.
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  std::istringstream in(s);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A link entry as a library name: "$<LINK_ONLY:x>" is x; other generator expressions, paths and
// imported targets are not libraries of the tree and come back as they are (nothing matches them).
std::string LinkName(const std::string& entry) {
  static const std::string kLinkOnly = "$<LINK_ONLY:";
  // rfind with position 0 is a prefix test. For "$<LINK_ONLY:core>" the prefix takes 12 of 17
  // characters and the closing bracket one, so the 4 characters "core" remain. back() is reached
  // only after the prefix matched, so the entry is not empty there.
  if (entry.rfind(kLinkOnly, 0) == 0 && entry.back() == '>')
    return entry.substr(kLinkOnly.size(), entry.size() - kLinkOnly.size() - 1);
  return entry;
}

// True when `folder` is `parent` or lies below it.
bool Within(const std::string& folder, const std::string& parent) {
  // The test for '/' right after the parent keeps "toolset" out of "tools" while "tools/gen" is
  // in. The size comparison guards that index.
  return folder == parent || (folder.size() > parent.size() &&
                              folder.compare(0, parent.size(), parent) == 0 && folder[parent.size()] == '/');
}

bool IsSourceFile(const fs::path& p) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};
  // The extension is compared with its dot and its case as written, so ".H" does not count.
  return kExtensions.count(p.extension().string()) != 0;
}

// The size test must stay first: with a tail longer than the string the unsigned subtraction would
// wrap around.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// How a line includes: not at all, a "name" or <name>, or through a macro ("#include NAME"), which
// names no file that a scan can follow.
enum class Include { kNone, kFile, kMacro };

// The name in a line "#include "name"" or "#include <name>" (spaces allowed around '#').
Include ParseInclude(const std::string& line, std::string* name, bool* quoted) {
  // For `  # include "a/b.h"` the index moves to '#', then to the 'i' of include, past its 7
  // letters and on to the opening quote, which gives a/b.h. The caller should read the name and
  // the quoted flag only after looking at the returned kind, as the flag can be set on a line that
  // still yields kNone.
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return Include::kNone;
  i = line.find_first_not_of(" \t", i + 1);
  static const std::string kInclude = "include";
  if (i == std::string::npos || line.compare(i, kInclude.size(), kInclude) != 0) return Include::kNone;
  i += kInclude.size();
  // The cast is needed because isalnum is undefined for negative char values, which bytes outside
  // ASCII can give.
  if (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_'))
    return Include::kNone;  // another directive (include_next)
  i = line.find_first_not_of(" \t", i);
  if (i == std::string::npos) return Include::kNone;
  if (line[i] != '"' && line[i] != '<') {
    *name = Trim(line.substr(i));
    // The macro's name is the whole trimmed rest of the line, and it serves only as text in a
    // finding.
    return Include::kMacro;
  }
  *quoted = line[i] == '"';
  // The search starts after the opening mark, since a quote would otherwise find itself.
  const size_t end = line.find(*quoted ? '"' : '>', i + 1);
  if (end == std::string::npos) return Include::kNone;
  *name = line.substr(i + 1, end - i - 1);
  return Include::kFile;
}

bool IsFixtureFolder(const std::string& folder) {
  return Within(folder, "tests") || Within(folder, "bench") || Within(folder, "fuzz");
}

// The tree-relative folder of an included file, or "" when the include names no file of the tree. A
// quoted include is looked for beside the including file first, then from the root; <...> only from
// the root.
std::string IncludedFolder(const fs::path& root, const fs::path& includer, const std::string& name,
                           bool quoted, std::string* file) {
  // The error_code overloads make an unreadable or missing path count as not found instead of
  // throwing.
  std::error_code ec;
  std::vector<fs::path> candidates;
  if (quoted) candidates.push_back(includer.parent_path() / name);
  candidates.push_back(root / name);
  // The order of the candidates is the lookup order, and the first one that exists decides.
  for (const fs::path& c : candidates) {
    if (!fs::is_regular_file(c, ec)) continue;
    const fs::path canonical = fs::weakly_canonical(c, ec);
    // Both sides are made canonical so that symbolic links and ".." are resolved alike: "../b/x.h"
    // included from a/y.cc becomes b/x.h. With a root left as given, a relative root could not be
    // compared with the absolute file path.
    const fs::path relative = canonical.lexically_relative(fs::weakly_canonical(root, ec));
    // A file that exists outside the root ends the search, and `file` stays unset. CheckIncludes
    // relies on that, because the folder alone is also "" for a file directly in the root.
    if (relative.empty() || *relative.begin() == "..") return "";
    *file = relative.generic_string();
    return relative.parent_path().generic_string();
  }
  return "";
}

}  // namespace

// A line "library net src/net | core | base" becomes a Target with link {core} and interfaceLink
// {base}. A bad line is reported with its number, counted from 1 over blank and comment lines too,
// and reading goes on.
std::vector<Target> ReadTargets(const std::string& text, std::vector<std::string>* errors) {
  std::vector<Target> targets;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    std::vector<std::string> columns;
    std::istringstream fields(line);
    // getline yields no final empty field, so a line that ends right at its second '|' has two
    // columns; an empty last list needs at least a space after the bar.
    for (std::string c; std::getline(fields, c, '|');) columns.push_back(c);
    const std::vector<std::string> head = columns.empty() ? std::vector<std::string>{} : Words(columns[0]);
    if (columns.size() != 3 || head.size() != 3) {
      errors->push_back("targets line " + std::to_string(number) + " is malformed: " + line);
      continue;
    }
    // The fields are filled in the order in which Target declares them, so reordering that struct
    // would swap kind, name and folder without a compile error.
    Target t{head[0], head[1], head[2], {}, {}};
    for (const std::string& w : Words(columns[1])) t.link.push_back(LinkName(w));
    for (const std::string& w : Words(columns[2])) t.interfaceLink.push_back(LinkName(w));
    targets.push_back(t);
  }
  return targets;
}

// "net: core base" gives the folder net with two allowed folders, and "core:" is valid too: a
// folder with an empty list. The order of the lines is kept, and RuleOf prefers the earlier of two
// lines for the same folder.
std::vector<Rule> ReadRules(const std::string& text, std::vector<std::string>* errors) {
  std::vector<Rule> rules;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    const size_t colon = t.find(':');
    // An indented line without a colon goes on with the folders of the line before.
    if ((line[0] == ' ' || line[0] == '\t') && colon == std::string::npos && !rules.empty()) {
      // The words join the last accepted rule, so blank lines and comments may stand between a
      // rule and its continuation.
      for (const std::string& w : Words(t)) rules.back().allowed.push_back(w);
      continue;
    }
    // An indented line without a colon also lands here when no rule came before it, as there is
    // nothing to continue.
    if (colon == std::string::npos || Trim(t.substr(0, colon)).empty()) {
      errors->push_back("layer table line " + std::to_string(number) + " is malformed: " + line);
      continue;
    }
    rules.push_back(Rule{Trim(t.substr(0, colon)), Words(t.substr(colon + 1))});
  }
  return rules;
}

// Works in three steps: index the libraries and their folders, compute for each folder the set of
// library names it may include from, then scan the files of each folder against that set.
std::vector<std::string> CheckIncludes(const fs::path& root, const std::vector<Target>& targets) {
  std::map<std::string, const Target*> libraries;     // by name
  // emplace keeps the first library recorded for a folder; its name stands for the folder in the
  // findings.
  std::map<std::string, std::string> libraryFolders;  // folder -> a library there
  std::set<std::string> leafFolders;                  // those of programs and modules outside libraries
  for (const Target& t : targets) {
    if (t.kind != "library") continue;
    libraries[t.name] = &t;
    libraryFolders.emplace(t.folder, t.name);
  }
  // The folder of the library that owns a header: the longest library folder that holds it.
  auto ownerFolder = [&libraryFolders](const std::string& folder) {
    // An empty result means that no library folder holds this one, and the tests below use it in
    // that sense.
    std::string best;
    for (const auto& [f, name] : libraryFolders)
      if (Within(folder, f) && f.size() > best.size()) best = f;
    return best;
  };
  // This needs a loop of its own, since ownerFolder gives right answers only once every library
  // folder is known.
  for (const Target& t : targets)
    if (!IsFixtureFolder(t.folder) && ownerFolder(t.folder).empty()) leafFolders.insert(t.folder);

  // What each folder may include: the libraries that its targets declare, and for tests, benchmarks and
  // fuzz targets (the fixture folders' targets) everything those libraries link in turn.
  std::map<std::string, std::set<std::string>> allowed;
  for (const Target& t : targets) {
    // Targets in the same folder share one set, so a file may use what any of them declares. The
    // entry is created even for a target that links nothing, because its keys are also the folders
    // to scan and the borders between them.
    std::set<std::string>& names = allowed[t.folder];
    const bool strict = !IsFixtureFolder(t.folder);
    if (t.kind == "library") names.insert(t.name);
    std::vector<std::string> work(t.link.begin(), t.link.end());
    while (!work.empty()) {
      const std::string name = work.back();
      work.pop_back();
      auto lib = libraries.find(name);
      // The insert doubles as the visited mark, which ends the walk on circular links. If a links
      // b and b links c, a test that links a gets {a, b, c}, while a strict folder that links a
      // stops at {a}.
      if (lib == libraries.end() || !names.insert(name).second || strict) continue;
      for (const std::string& next : lib->second->link) work.push_back(next);
      for (const std::string& next : lib->second->interfaceLink) work.push_back(next);
    }
  }

  std::vector<std::string> findings;
  for (const auto& [folder, names] : allowed) {
    std::error_code ec;
    // A library, a program or a module is held to what it declares; tests and their kin are not.
    const bool strict = !IsFixtureFolder(folder);
    const std::string own = ownerFolder(folder);
    // The folder's files and those of its subfolders, short of the folders of other targets.
    std::vector<fs::path> files;
    // An error, such as a folder that does not exist, ends the walk, and the files gathered up to
    // then are still scanned.
    for (auto it = fs::recursive_directory_iterator(root / folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      const std::string relative = it->path().lexically_relative(root).generic_string();
      // A subfolder with targets of its own is scanned under its own entry and its own set;
      // descending here would check its files twice, once against the wrong set.
      if (it->is_directory() && allowed.count(relative) != 0) it.disable_recursion_pending();
      if (it->is_regular_file() && IsSourceFile(it->path())) files.push_back(it->path());
    }
    // Directory iteration has no defined order, so sorting keeps the findings the same from run to
    // run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      std::ifstream in(path);
      int number = 0;
      for (std::string line; std::getline(in, line);) {
        ++number;
        // Declared inside the loop so that `file` is empty again for each line; a leftover value
        // would make an unresolved include look like one of the tree.
        std::string name, file;
        bool quoted = false;
        const Include kind = ParseInclude(line, &name, &quoted);
        if (kind == Include::kNone) continue;
        const std::string at = path.lexically_relative(root).generic_string() + ":" + std::to_string(number);
        if (kind == Include::kMacro) {
          findings.push_back(at + " includes through the macro " + name + ", which no scan can follow");
          continue;
        }
        const std::string to = IncludedFolder(root, path, name, quoted, &file);
        // System and third-party headers drop out here, as do includes within the same folder.
        if (file.empty() || to == folder) continue;
        const std::string owner = ownerFolder(to);
        // A library's own folder; a program's or module's folder with the folders below it.
        if (!own.empty() && owner == own) continue;
        if (own.empty() && strict && Within(to, folder)) continue;
        const std::string where = at + " includes " + file;
        // This comes before the check of declared libraries, so a declared link does not open up
        // another library's private or testing header.
        if (strict && (EndsWith(file, "_testing.h") || EndsWith(file, "_private.h"))) {
          findings.push_back(where + ", another library's internal or test-only header");
          continue;
        }
        if (owner.empty()) {
          // Tests may read the fixtures and the headers of the programs and modules they run.
          const bool leaf = std::any_of(leafFolders.begin(), leafFolders.end(),
                                        [&to](const std::string& f) { return Within(to, f); });
          if (!strict && (IsFixtureFolder(to) || leaf)) continue;
          findings.push_back(where + ", which belongs to no library");
          continue;
        }
        bool declared = false;
        // The comparison is by folder and not by name: when two libraries share a folder, linking
        // either one allows its headers.
        for (const std::string& n : names) {
          auto lib = libraries.find(n);
          declared = declared || (lib != libraries.end() && lib->second->folder == owner);
        }
        if (!declared)
          findings.push_back(where + " of " + libraryFolders[owner] + ", which " +
                             (strict ? "no target of " + folder + " declares"
                                     : "the targets of " + folder + " do not link"));
      }
    }
  }
  return findings;
}

namespace {

// The table line a folder belongs to: the longest folder that holds it; null when none does.
const Rule* RuleOf(const std::vector<Rule>& rules, const std::string& folder) {
  // With lines for "src" and "src/net", the folder "src/net/http" gets the second. The result
  // points into `rules` and is valid only as long as that vector is unchanged.
  const Rule* best = nullptr;
  for (const Rule& r : rules)
    if (Within(folder, r.folder) && (best == nullptr || r.folder.size() > best->folder.size())) best = &r;
  return best;
}

using Libraries = std::map<std::string, const Target*>;

// Every library that the given ones link, directly or through others, with them.
std::set<std::string> LinkClosure(const Libraries& libraries, const std::vector<std::string>& from) {
  std::set<std::string> seen;
  std::vector<std::string> work(from.begin(), from.end());
  while (!work.empty()) {
    const std::string name = work.back();
    work.pop_back();
    auto lib = libraries.find(name);
    // Names that are no library of the tree are dropped, so each returned name can be looked up in
    // `libraries`. The insert also stops circular links from looping forever.
    if (lib == libraries.end() || !seen.insert(name).second) continue;
    work.insert(work.end(), lib->second->link.begin(), lib->second->link.end());
    work.insert(work.end(), lib->second->interfaceLink.begin(), lib->second->interfaceLink.end());
  }
  return seen;
}

}  // namespace

// For a test in tests/net the tested folder is "net". Libraries that net links itself pass, as do
// those its rule allows; if the test also links ui and neither holds, ui is a finding even when it
// was reached through another library.
std::vector<std::string> CheckTestLinks(const std::vector<Target>& targets, const std::vector<Rule>& rules) {
  std::map<std::string, const Target*> libraries;
  for (const Target& t : targets)
    if (t.kind == "library") libraries[t.name] = &t;
  auto closure = [&libraries](const std::vector<std::string>& from) { return LinkClosure(libraries, from); };
  static const std::string kTests = "tests/";
  std::vector<std::string> findings;
  for (const Target& t : targets) {
    if (t.kind != "test" || t.folder.rfind(kTests, 0) != 0) continue;
    const std::string tested = t.folder.substr(kTests.size());
    std::vector<std::string> own;
    // Only libraries exactly in the tested folder count, not those in folders below it.
    for (const auto& [name, lib] : libraries)
      if (lib->folder == tested) own.push_back(name);
    // A line of the table for the test folder itself comes before the tested library's.
    const Rule* rule = RuleOf(rules, t.folder);
    if (rule == nullptr) rule = RuleOf(rules, tested);
    // A suite whose tested folder has no rule or holds no library is passed over without a
    // finding.
    if (rule == nullptr || own.empty()) continue;
    const std::set<std::string> below = closure(own);
    for (const std::string& name : closure(t.link)) {
      // The subscript cannot add an entry here, because the closure holds only names found in this
      // map.
      const std::string& folder = libraries[name]->folder;
      const bool ok = below.count(name) != 0 || Within(folder, "tools") || Within(folder, rule->folder) ||
                      std::any_of(rule->allowed.begin(), rule->allowed.end(),
                                  [&](const std::string& a) { return Within(folder, a); });
      if (!ok)
        findings.push_back(t.name + " (" + t.folder + ") links " + name + " (" + folder +
                           "), above the layer of " + rule->folder);
    }
  }
  return findings;
}

// Looks at declared links only, not at what they bring in: each library is held to its own line,
// so a forbidden link is reported where it is declared.
std::vector<std::string> CheckLayers(const std::vector<Target>& targets, const std::vector<Rule>& rules) {
  std::map<std::string, const Target*> libraries;
  for (const Target& t : targets)
    if (t.kind == "library") libraries[t.name] = &t;
  auto ruleOf = [&rules](const std::string& folder) { return RuleOf(rules, folder); };
  std::vector<std::string> findings;
  // Every library, program, object library and module; tests and their kin are held by CheckTestLinks.
  std::map<std::string, const Target*> held;
  for (const Target& t : targets)
    if (t.kind != "test" && t.kind != "bench" && t.kind != "fuzz" && !IsFixtureFolder(t.folder))
      held[t.name] = &t;
  for (const auto& [name, t] : held) {
    const Rule* rule = ruleOf(t->folder);
    if (rule == nullptr) {
      findings.push_back(name + " (" + t->folder + ") lies in no layer of cmake/layers.txt");
      continue;
    }
    // The set merges both lists, so a library that is linked and also passed on is reported once.
    std::set<std::string> deps(t->link.begin(), t->link.end());
    deps.insert(t->interfaceLink.begin(), t->interfaceLink.end());
    for (const std::string& dep : deps) {
      auto lib = libraries.find(dep);
      if (lib == libraries.end()) continue;
      // Only the listed folders count. The rule's own folder is not added, so a library may link a
      // neighbour in the same folder only if the line names that folder.
      const bool ok = std::any_of(rule->allowed.begin(), rule->allowed.end(),
                                  [&](const std::string& a) { return Within(lib->second->folder, a); });
      if (!ok)
        findings.push_back(name + " (" + t->folder + ") declares " + dep + " (" + lib->second->folder +
                           "), a layer that " + rule->folder + " may not use");
    }
  }
  return findings;
}

namespace {

// Returns the symbol unchanged when it is no mangled C++ name, as with plain C functions.
std::string Demangled(const std::string& symbol) {
  int status = 0;
  char* name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
  if (status != 0 || name == nullptr) return symbol;
  std::string result = name;
  // __cxa_demangle allocates its result with malloc, so it is copied into a string first and then
  // released with free.
  std::free(name);
  return result;
}

}  // namespace

// The sets are added to and not cleared, so each archive needs a fresh Symbols. When nm fails, the
// function returns before touching them.
bool ReadSymbols(const std::string& archive, Symbols* symbols) {
  // POSIX format: "name type [value size]" per symbol, "archive[member]:" before each member.
  const std::string command = "nm -P -g \"" + archive + "\" 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  std::string out;
  char buffer[4096];
  // The output is read to its end before pclose, which waits for the command and gives its exit
  // status.
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return false;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = Words(line);
    // Drops blank lines and member headers. The word count is tested first, so back() is not
    // called on an empty line.
    if (w.size() < 2 || line.back() == ':') continue;
    const std::string& type = w[1];
    if (type == "U") {
      symbols->used.insert(w[0]);
    } else if (type == "T" || type == "D" || type == "B" || type == "R" || type == "G" || type == "S") {
      // Other types, among them the weak W and V, go into neither set.
      symbols->defined.insert(w[0]);
    }
  }
  // A symbol that one member defines and another uses is the library's own.
  for (const std::string& d : symbols->defined) symbols->used.erase(d);
  return true;
}

// Only names present in `symbols` are examined. One that is no recorded library is not checked as
// a user, but can still be named as the place that defines a symbol.
std::vector<std::string> CheckSymbols(const std::vector<Target>& targets,
                                      const std::map<std::string, Symbols>& symbols) {
  std::map<std::string, const Target*> libraries;
  for (const Target& t : targets)
    if (t.kind == "library") libraries[t.name] = &t;
  std::map<std::string, std::vector<std::string>> owners;  // symbol -> the libraries defining it
  for (const auto& [name, s] : symbols)
    for (const std::string& d : s.defined) owners[d].push_back(name);
  auto replaceable = [](const std::string& symbol) {
    // These are the mangled beginnings of operator new, new[], delete and delete[]. Prefixes are
    // compared because the parameter types follow, as in _Znwm.
    for (const char* prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})
      if (symbol.rfind(prefix, 0) == 0) return true;
    return false;
  };
  std::vector<std::string> findings;
  for (const auto& [name, s] : symbols) {
    if (libraries.count(name) == 0) continue;
    const std::set<std::string> reach = LinkClosure(libraries, {name});
    for (const std::string& used : s.used) {
      auto owner = owners.find(used);
      // A symbol that no given archive defines strongly, such as one from the system libraries, is
      // not judged.
      if (owner == owners.end() || replaceable(used)) continue;
      // When several libraries define the symbol, linking one of them is enough. Otherwise the
      // finding names the first by name, because the map is sorted.
      const bool linked = std::any_of(owner->second.begin(), owner->second.end(),
                                      [&reach](const std::string& o) { return reach.count(o) != 0; });
      if (!linked)
        findings.push_back(name + " uses " + Demangled(used) + ", defined in " + owner->second.front() +
                           ", which " + name + " does not link");
    }
  }
  return findings;
}

namespace {

// Depth-first over a directed graph, reporting each cycle once by the path that closes it, after `lead`.
std::vector<std::string> FindCycles(std::map<std::string, std::set<std::string>>& edges, const std::string& lead) {
  // kNew must stay the first value: state[...] creates missing entries as zero, which has to mean
  // not yet visited.
  enum State { kNew, kOnPath, kDone };
  std::map<std::string, State> state;
  std::vector<std::string> path, findings;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    state[n] = kOnPath;
    path.push_back(n);
    for (const std::string& next : edges[n]) {
      // A neighbour still on the path closes a cycle, cut from where it first stands. With the
      // path a, b, c and an edge from c to b, the finding reads "b -> c -> b", without the a that
      // only leads there.
      if (state[next] == kOnPath) {
        std::string cycle;
        for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
          cycle += *it + " -> ";
        findings.push_back(lead + cycle + next);
      } else if (state[next] == kNew) {
        visit(next);
      }
    }
    path.pop_back();
    // A finished node is not walked again, so its cycles are not repeated when another node leads
    // to it.
    state[n] = kDone;
  };
  for (const auto& [name, next] : edges)
    if (state[name] == kNew) visit(name);
  return findings;
}

}  // namespace

std::vector<std::string> CheckCycles(const std::vector<Target>& targets) {
  std::map<std::string, std::set<std::string>> edges;
  // Each library gets its node before any edge is added, because the count test below uses the
  // keys to tell libraries from other link entries.
  for (const Target& t : targets)
    if (t.kind == "library") edges[t.name];
  for (const Target& t : targets) {
    if (t.kind != "library") continue;
    for (const auto* list : {&t.link, &t.interfaceLink})
      for (const std::string& dep : *list)
        if (edges.count(dep) != 0 && dep != t.name) edges[t.name].insert(dep);
  }
  return FindCycles(edges, "the libraries form a cycle: ");
}

// Matching "a*b" against "axbyb": the star first takes nothing, then x. The b at index 2 fits but
// leaves "yb" over, so the search returns to the star, which grows to "xby", and the last b ends
// both strings.
bool MatchesPattern(const std::string& pattern, const std::string& name) {
  // Greedy match with backtracking to the last '*'.
  size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    // The star is tested before the literal comparison, so '*' in a pattern is a wildcard even
    // where the name holds that character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      // Lets the last star swallow one more character and tries the rest of the pattern again from
      // there. Earlier stars need no second try, since the last one can absorb any difference.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so anything but stars left in the pattern means no match. An empty
  // pattern matches only an empty name.
  return p == pattern.size();
}

namespace {

// The sources and headers directly in the folder, sorted.
std::vector<fs::path> FolderFiles(const fs::path& root, const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  // A folder that cannot be opened gives an empty range, so the checks built on this find nothing
  // there.
  for (const auto& entry : fs::directory_iterator(root / folder, ec))
    if (entry.is_regular_file() && IsSourceFile(entry.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Calls `found(line number, included file name)` for each include in `path` of another file of `folder`.
template <typename Found>
void ForEachFolderInclude(const fs::path& root, const std::string& folder, const fs::path& path,
                          Found found) {
  std::ifstream in(path);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::string name, file;
    bool quoted = false;
    if (ParseInclude(line, &name, &quoted) != Include::kFile) continue;  // a macro: CheckIncludes reports it
    // The comparison is exact, so `folder` must be spelled as IncludedFolder returns it: relative
    // to the root, with forward slashes and no slash at the end.
    if (IncludedFolder(root, path, name, quoted, &file) != folder) continue;
    const std::string to = fs::path(file).filename().string();
    if (to != path.filename().string()) found(number, to);
  }
}

}  // namespace

// Works in two passes, as an include can be judged only when the part of the included file is
// known too. A part's position in `parts` is its height.
std::vector<std::string> CheckParts(const fs::path& root, const std::string& folder,
                                    const std::vector<Part>& parts) {
  std::vector<std::string> findings;
  const std::vector<fs::path> files = FolderFiles(root, folder);
  // Each file's part: the part with the longest matching pattern.
  std::map<std::string, size_t> partOf;
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    size_t best = 0, length = 0;
    bool tie = false;
    for (size_t i = 0; i < parts.size(); ++i)
      for (const std::string& pattern : parts[i].patterns) {
        if (!MatchesPattern(pattern, name)) continue;
        // Length 0 means no match so far. For layer_rules.cpp the pattern "layer_rules*" with 12
        // characters beats "layer_*" with 7, whatever the order of the parts; a longer match also
        // clears an earlier tie.
        if (length == 0 || pattern.size() > length) {
          best = i;
          length = pattern.size();
          tie = false;
        } else if (pattern.size() == length && i != best) {
          tie = true;
        }
      }
    if (length == 0)
      findings.push_back(folder + "/" + name + " belongs to no part");
    else if (tie)
      findings.push_back(folder + "/" + name + " matches two parts alike");
    else
      partOf[name] = best;
  }
  for (const fs::path& path : files) {
    const std::string from = path.filename().string();
    auto a = partOf.find(from);
    // Files without a clear part were reported above and are not judged for their includes.
    if (a == partOf.end()) continue;
    ForEachFolderInclude(root, folder, path, [&](int number, const std::string& to) {
      auto b = partOf.find(to);
      // Including the same or an earlier part is allowed: a file of part 2 may include parts 0 to
      // 2, and part 3 is a finding.
      if (b == partOf.end() || b->second <= a->second) return;
      findings.push_back(folder + "/" + from + ":" + std::to_string(number) + " includes " + to + " of " +
                         parts[b->second].name + ", above its own part " + parts[a->second].name);
    });
  }
  return findings;
}

// With `pairs`, a.cpp including b.h and b.cpp including a.h form a circle between the units a and
// b; without it the same includes form none, because nothing leads back to the .cpp files.
std::vector<std::string> CheckFileCircles(const fs::path& root, const std::string& folder, bool pairs) {
  auto unit = [pairs](const std::string& name) { return pairs ? fs::path(name).stem().string() : name; };
  const std::vector<fs::path> files = FolderFiles(root, folder);
  std::map<std::string, std::set<std::string>> edges;
  for (const fs::path& path : files) {
    const std::string from = unit(path.filename().string());
    edges[from];
    ForEachFolderInclude(root, folder, path, [&](int, const std::string& to) {
      edges[unit(to)];
      // A source that includes its own header would otherwise be a circle of one when pairs are
      // merged.
      if (unit(to) != from) edges[from].insert(unit(to));
    });
  }
  return FindCycles(edges, "the files of " + folder + " form a circle: ");
}

// Reports whole groups of units that reach one another, where CheckFileCircles lists single paths,
// so several cycles through the same units give one line.
std::vector<std::string> CheckUnitLoops(const fs::path& root, const std::string& folder, size_t most) {
  std::map<std::string, std::set<std::string>> edges;
  for (const fs::path& path : FolderFiles(root, folder)) {
    const std::string from = path.stem().string();
    edges[from];
    ForEachFolderInclude(root, folder, path, [&](int, const std::string& to) {
      const std::string unit = fs::path(to).stem().string();
      edges[unit];
      if (unit != from) edges[from].insert(unit);
    });
  }
  // Tarjan's strongly connected components: each is one loop, whatever the order of its cycles.
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::string> findings;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    // index is the order of discovery, and low the smallest index found to be reachable within the
    // open group. With a -> b, b -> a and b -> c, a gets 0 and b gets 1; b then lowers its low to
    // 0 through a, c closes alone, and a closes the group {a, b}.
    index[n] = low[n] = next++;
    stack.push_back(n);
    onStack.insert(n);
    for (const std::string& m : edges[n]) {
      if (index.count(m) == 0) {
        visit(m);
        low[n] = std::min(low[n], low[m]);
      } else if (onStack.count(m) != 0) {
        low[n] = std::min(low[n], index[m]);
      }
    }
    // Only the first unit of a group keeps low equal to index. The others stay on the stack until
    // it takes them off.
    if (low[n] != index[n]) return;
    std::vector<std::string> loop;
    std::string m;
    do {
      m = stack.back();
      stack.pop_back();
      onStack.erase(m);
      loop.push_back(m);
    } while (m != n);
    // With `most` at 1, loops of two or more units are reported; a unit in no loop forms a group
    // of one and passes.
    if (loop.size() <= most) return;
    std::sort(loop.begin(), loop.end());
    std::string line = folder + ": " + std::to_string(loop.size()) + " units in one loop of includes:";
    for (const std::string& u : loop) line += " " + u;
    findings.push_back(line);
  };
  for (const auto& [name, targets] : edges)
    if (index.count(name) == 0) visit(name);
  // Groups close in the order of the walk, so the lines are sorted for a steady result.
  std::sort(findings.begin(), findings.end());
  return findings;
}

std::vector<std::string> SourceFolders(const fs::path& root) {
  std::set<std::string> folders;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec)) {
      // The depth test limits this to folders directly under the root; a folder named build
      // further down is still searched.
      const bool build = it.depth() == 0 && (name == "build" || name.compare(0, 6, "build-") == 0);
      // Stopping the recursion leaves out everything below such a folder, and hidden folders are
      // left out at any depth.
      if (name.empty() || name[0] == '.' || build) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(ec) && IsSourceFile(it->path()))
      folders.insert(it->path().parent_path().lexically_relative(root).generic_string());
  }
  // The set has already removed duplicates and sorted the names, so a folder with many sources
  // appears once.
  return {folders.begin(), folders.end()};
}

}  // namespace layers
