// The archive module as one test runs it: the shared temporary buffer, the module's buffers and an
// archive manager, and archive images served from memory under their names. Stop closes the module,
// gives every buffer back and puts the module's globals back, so the next test starts from nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"

namespace archive_test {

class ArchiveModule {
 public:
  // The module over a temporary buffer of `bufferBytes`, with a fresh manager (the instance).
  BFManager* Start(size_t bufferBytes) {
    global_.assign(bufferBytes, '\0');
    BIG_gp_GlobalBuffer = global_.data();
    BIG_gi_GlobalBufferSize = static_cast<int32_t>(global_.size());
    BIG_InitBuffers();
    manager_ = std::make_unique<BFManager>();
    BIG_InitModule();
    return manager_.get();
  }
  void Stop() {
    BIG_CloseModule();
    manager_.reset();
    for (const std::string& name : names_) BIGfile_MountMemoryFileForTesting(name.c_str(), nullptr, 0);
    BIG_gp_GlobalBuffer = nullptr;
    BIG_gi_GlobalBufferSize = 0;
    BIG_gi_ReadMode = 0;
    // The stream buffer lives to the end of the program; here it goes with the test, before a framework
    // the test ran stops.
    _MEM_Free(BIG_BinBuffer);
    BIG_BinBuffer = nullptr;
    std::list<std::string>().swap(images_);
    std::vector<char>().swap(global_);
    std::vector<std::string>().swap(names_);
  }
  // Serves the bytes under the name until Stop.
  void Mount(const std::string& name, std::string bytes) {
    images_.push_back(std::move(bytes));
    names_.push_back(name);
    BIGfile_MountMemoryFileForTesting(name.c_str(), images_.back().data(), images_.back().size());
  }
  // The shared temporary buffer the module reads through.
  const std::vector<char>& buffer() const { return global_; }

 private:
  std::vector<char> global_;
  std::unique_ptr<BFManager> manager_;
  std::list<std::string> images_;
  std::vector<std::string> names_;
};

}  // namespace archive_test
