// The runtime's checksummed serial buffers: product "VuriVode", the type name of what they hold
// ("lmMotionSet", "lmClassifier"), and a plain-text header in the version record saying what made them.
#pragma once

#include <cstdint>

#include "motion/serializer.h"
#include "motion/typeManager.h"

namespace lm {

namespace splash {
// The one-line version text of the maker's development tool.
const char* getlmMakerVersionString();
// The runtime's two-line product notice, each line ending with a newline.
const char* getCopyrightInfo();
}  // namespace splash

// The revision of this runtime, written into every buffer.
constexpr uint32_t kRuntimeRevision = 45639;
// Classifier buffers older than this are refused.
constexpr uint32_t kOldestClassifierRevision = 36696;

class readableHeader : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(readableHeader)
 public:
  static const char* getTypeNameStatic() { return "readableHeader"; }
  readableHeader() = default;
  explicit readableHeader(const VeVeza::string& path);
  void persist(VeVeza::archive& ar) override;

  // Writing: installs a new header with the path as the archive's version metadata, then persists the
  // version record as "ver". Reading: reads the version record only.
  static void archiveVersionData(VeVeza::archive& ar, const VeVeza::string& path);

  VeVeza::string copyrightInfo;
  VeVeza::string path;
  VeVeza::string version;
};

class serial : public VeVeza::bufferWithChecksumSerializer {
 public:
  serial();
  void persistVersionData(VeVeza::archive& ar) override;
};

}  // namespace lm
