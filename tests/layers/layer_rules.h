// The layer rules of the code base, checked over a source tree: every include of a project header
// against the libraries its folder's targets declare, every library's declarations against the layer
// table, and the libraries' graph for cycles. Each check returns its findings, one readable line each;
// none means the tree keeps its layers.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layers {

// A target as the build records it: kind ("library", "program", "object", "module", "test", "bench",
// "fuzz"), name, folder relative to the root, the libraries it links (a module: those whose headers it
// includes) and those it passes on to whoever links it.
struct Target {
  std::string kind;
  std::string name;
  std::string folder;
  std::vector<std::string> link;
  std::vector<std::string> interfaceLink;
};

// One line of the layer table: a folder and the folders whose libraries its libraries may declare.
struct Rule {
  std::string folder;
  std::vector<std::string> allowed;
};

// The record file that cmake/Tavelin.cmake writes: "kind name folder | links | interface links" lines,
// '#' comments. A malformed line is reported in `errors`.
std::vector<Target> ReadTargets(const std::string& text, std::vector<std::string>* errors);
// The table cmake/layers.txt: "folder: allowed folders" lines, '#' comments; an indented line without a
// colon goes on with the allowed folders of the line before.
std::vector<Rule> ReadRules(const std::string& text, std::vector<std::string>* errors);

// Every "..." and <...> include that names a file of the tree, in every source and header directly in a
// target's folder. A library may include its own folder and the libraries it declares, a program or a
// module (outside every library's folder) its own folder with those below it and the libraries it
// declares; a test, benchmark or fuzz target also whatever those libraries link in turn, the test,
// benchmark and fuzz folders' own fixtures and the headers of the programs and modules. Only tests and
// their kin include another folder's *_testing.h or *_private.h. An include through a macro is a
// finding wherever it stands: no scan can tell what it names.
std::vector<std::string> CheckIncludes(const std::filesystem::path& root, const std::vector<Target>& targets);
// Every library's, program's and module's declared libraries against the table; one outside every line
// is a finding.
std::vector<std::string> CheckLayers(const std::vector<Target>& targets, const std::vector<Rule>& rules);
// The test suite of a library's folder (tests/<folder>) links nothing above that library's layer: every
// library it links, directly or through others, is one the library links itself or lies in the library's
// layer or one it may use, the project's writers and makers (tools/) aside. A line of the table for the
// test folder itself (tests/<folder>) stands in for the library's line.
std::vector<std::string> CheckTestLinks(const std::vector<Target>& targets, const std::vector<Rule>& rules);
// The symbols of each library's archive: those it defines (strongly: a weak or inline definition names
// no owner) and those it uses without defining them.
struct Symbols {
  std::set<std::string> defined;
  std::set<std::string> used;
};
// Reads an archive through `nm`; false when nm cannot be run or fails.
bool ReadSymbols(const std::string& archive, Symbols* symbols);
// No library uses a symbol that only a library it does not link (directly or through others) defines:
// an upward call that a local declaration hides from the include check. The global allocation
// functions, which the framework replaces for the whole program, are not a library's own.
std::vector<std::string> CheckSymbols(const std::vector<Target>& targets,
                                      const std::map<std::string, Symbols>& symbols);
// The libraries' link graph (own and interface links) has no cycle.
std::vector<std::string> CheckCycles(const std::vector<Target>& targets);

// One part of a library's folder: its name and the names of its files as patterns, '*' standing for any
// run of characters. A file belongs to the part of its longest matching pattern.
struct Part {
  std::string name;
  std::vector<std::string> patterns;
};
// True when the file name matches the pattern.
bool MatchesPattern(const std::string& pattern, const std::string& name);
// The includes among the sources and headers directly in `folder`, against its parts listed lowest
// first: a file of no part (or of two parts alike) and an include of a later part's file are findings.
std::vector<std::string> CheckParts(const std::filesystem::path& root, const std::string& folder,
                                    const std::vector<Part>& parts);
// Every circle of includes among the sources and headers directly in `folder`, each reported once. With
// `pairs`, a header and the source of the same name count as one file (the file's interface and body).
std::vector<std::string> CheckFileCircles(const std::filesystem::path& root, const std::string& folder,
                                          bool pairs);
// The loops of includes among the units of `folder` (a source and the header of its name are one unit)
// that hold more than `most` units: each a line naming its units, sorted.
std::vector<std::string> CheckUnitLoops(const std::filesystem::path& root, const std::string& folder,
                                        size_t most);
// Every folder below `root` that holds a source or header, sorted; hidden and build folders left out.
std::vector<std::string> SourceFolders(const std::filesystem::path& root);

}  // namespace layers
