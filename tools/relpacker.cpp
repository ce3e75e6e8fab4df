#include "tools/relpacker.h"

#include "platform/host/bytes.h"

namespace tools {

namespace {

constexpr uint32_t kSections = 2;  // section 0 is empty, as the platform's modules have it

uint32_t HeaderSize(uint32_t version) { return version >= 3 ? 76 : version == 2 ? 72 : 64; }

}  // namespace

std::string PackModule(std::string_view so, const ModuleOptions& o) {
  const uint32_t header = HeaderSize(o.version);
  const uint32_t sectionInfo = header;
  uint32_t at = sectionInfo + kSections * 8;
  const uint32_t nameOffset = at;
  at += static_cast<uint32_t>(o.name.size());
  auto symbol = [&at](const std::string& s) {
    if (s.empty()) return 0u;
    const uint32_t offset = at;
    at += static_cast<uint32_t>(s.size()) + 1;
    return offset;
  };
  const uint32_t prolog = symbol(o.prolog);
  const uint32_t epilog = symbol(o.epilog);
  const uint32_t unresolved = symbol(o.unresolved);
  const uint32_t code = (at + 31u) & ~31u;
  const uint32_t end = code + static_cast<uint32_t>(so.size());

  host::ByteBuffer b;
  b.U32BE(o.id);
  b.U32BE(0);
  b.U32BE(0);
  b.U32BE(kSections);
  b.U32BE(sectionInfo);
  b.U32BE(nameOffset);
  b.U32BE(static_cast<uint32_t>(o.name.size()));
  b.U32BE(o.version);
  b.U32BE(o.bssSize);
  b.U32BE(end);  // no relocations: the dynamic loader binds the code
  b.U32BE(end);  // no imports table, for the same reason
  b.U32BE(0);
  b.U32BE(0x01000000u);  // the prolog's, epilog's and unresolved handler's section: the code section
  b.U32BE(prolog);
  b.U32BE(epilog);
  b.U32BE(unresolved);
  if (o.version >= 2) {
    b.U32BE(o.align);
    b.U32BE(o.bssAlign);
  }
  if (o.version >= 3) b.U32BE(end);
  b.U32BE(0);
  b.U32BE(0);
  b.U32BE(code | 1u);
  b.U32BE(static_cast<uint32_t>(so.size()));
  b.Str(o.name);
  for (const std::string* s : {&o.prolog, &o.epilog, &o.unresolved})
    if (!s->empty()) {
      b.Str(*s);
      b.U8(0);
    }
  b.Pad(32);
  b.Bytes(so.data(), so.size());
  return b.data();
}

}  // namespace tools
