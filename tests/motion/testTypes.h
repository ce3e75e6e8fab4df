// Persistable types for the persistence tests: a node with a shared (non-owning) pointer, a derived
// node, and a stand-in of the motion core's readable header with the serializer that writes it.
#pragma once

#include <string>

#include "motion/archive.h"
#include "motion/persistList.h"
#include "motion/serializer.h"

namespace motiontest {

// Counts constructed minus destroyed nodes, derived ones included. Being inline, it is one counter
// for all test sources, so leak checks read 0 once everything is freed.
inline int liveNodes = 0;

class testNode : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(testNode)

 public:
  testNode() { ++liveNodes; }
  ~testNode() override { --liveNodes; }
  static const char* getTypeNameStatic() { return "testNode"; }
  // Serves both reading and writing. The order of the fields is the byte order, which the
  // hand-written buffers rely on: the value first, then the pointer.
  void persist(VeVeza::archive& ar) override {
    ar.persist("value", value);
    ar.persistPointer("other", other);
  }
  int32_t value = 0;
  testNode* other = nullptr;  // not owned
};

class testDerived : public testNode {
  VEVEZA_PERSISTENT_GLUE(testDerived)

 public:
  static const char* getTypeNameStatic() { return "testDerived"; }
  void persist(VeVeza::archive& ar) override {
    // The base fields go first, so the bytes of a derived node begin like those of a testNode.
    testNode::persist(ar);
    ar.persist("extra", extra);
  }
  float extra = 0.0f;
};

// Owns every node its list points to.
class testGraph : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(testGraph)

 public:
  // With ownership on, deleting the graph also deletes its nodes, and tests must not free a listed
  // node themselves.
  testGraph() { nodes.setOwnsElements(true); }
  static const char* getTypeNameStatic() { return "testGraph"; }
  void persist(VeVeza::archive& ar) override { ar.persist("nodes", nodes); }
  VeVeza::consolePersistList<testNode*> nodes;
};

class readableHeader : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(readableHeader)

 public:
  readableHeader() = default;
  explicit readableHeader(const char* p) : path(p) {}
  static const char* getTypeNameStatic() { return "readableHeader"; }
  void persist(VeVeza::archive& ar) override {
    ar.persist("copyrightInfo", copyrightInfo);
    ar.persist("path", path);
    ar.persist("version", versionText);
  }
  VeVeza::string copyrightInfo = "Test runtime.\nNo notice.\n";
  VeVeza::string path;
  VeVeza::string versionText = "r45639";
};

class testSerial : public VeVeza::bufferWithChecksumSerializer {
 public:
  testSerial() { setProductName("VuriVode"); }
  void persistVersionData(VeVeza::archive& ar) override {
    // Each write gets a fresh header object as metadata. When reading, the archive supplies it
    // from the bytes instead.
    if (ar.isWriting()) ar.getVersion().setMetaData(VeVeza::heapNew<readableHeader>(""));
    ar.persist("ver", ar.getVersion());
  }
};

// Must run before a buffer is read, since types are found by name and an unregistered one is
// unknown to the registry.
inline void registerTestTypes() {
  VeVeza::usePersistable<testNode>();
  VeVeza::usePersistable<testDerived>();
  VeVeza::usePersistable<testGraph>();
  VeVeza::usePersistable<readableHeader>();
}

}  // namespace motiontest
