/*
 * Supplies the product texts and puts them, as a readableHeader, into the version record of each
 * buffer written through serial.
 */
#include "motion/core/serial.h"

#include "motion/archive.h"

namespace lm {

// The 45639 here repeats kRuntimeRevision as a separate literal, so changing one does not change
// the other.
const char* splash::getlmMakerVersionString() {
  return "VuriVode Maker version 1.1.207-r45639. (c) VuriVode. All rights reserved.";
}

const char* splash::getCopyrightInfo() {
  return "VuriVode motion recognition runtime.\n(c) VuriVode. All rights reserved.\n";
}

readableHeader::readableHeader(const VeVeza::string& path)
    : copyrightInfo(splash::getCopyrightInfo()), path(path), version(splash::getlmMakerVersionString()) {}

void readableHeader::persist(VeVeza::archive& ar) {
  ar.persist<VeVeza::string>("copyrightInfo", copyrightInfo);
  ar.persist<VeVeza::string>("path", path);
  ar.persist<VeVeza::string>("version", version);
}

void readableHeader::archiveVersionData(VeVeza::archive& ar, const VeVeza::string& path) {
  // The header must be installed before persistVersion, which writes the record; when reading,
  // none is created.
  if (ar.isWriting()) ar.getVersion().setMetaData(VeVeza::heapNew<readableHeader>(path));
  ar.persistVersion();
}

serial::serial() { setProductName("VuriVode"); }

void serial::persistVersionData(VeVeza::archive& ar) {
  readableHeader::archiveVersionData(ar, VeVeza::string());
}

}  // namespace lm
