/*
 * Turns material descriptions into little-endian byte strings, each function filling a buffer of
 * its own. A finished record goes to GraphicObjectFile, which puts type and version in front; that
 * version must match the one the record was built for, because the record doesn't hold it.
 */
#include "tools/materialwriter.h"

#include "platform/host/bytes.h"

namespace tools {

std::string MultiTextureRecord(const MultiTextureDesc& d, DataForm form) {
  const bool bin = form == DataForm::kBinary;
  const uint32_t v = d.version;
  host::ByteBuffer b;
  if (!bin) b.U32LE(0);
  if (v < 11) {
    if (!bin) b.U32LE(0);
  } else {
    b.U32LE(d.color);
  }
  b.U32LE(d.constantColor);
  if (v >= 8) {
    b.U32LE(d.extraKey);
    b.F32LE(d.extraValue);
  } else if (!bin) {
    b.F32LE(0.0f);
  }
  if (!bin) b.F32LE(0.0f);
  b.U32LE(d.flags);
  // Tells the reader whether a first level follows; an empty list writes 0 and the loop below adds
  // nothing.
  b.U32LE(d.levels.empty() ? 0 : 1);
  b.U32LE(d.mask);
  if (v == 1 && d.version1Float && !bin) b.F32LE(0.0f);
  if (v >= 2 && !bin) b.F32LE(0.0f);
  for (size_t i = 0; i < d.levels.size(); ++i) {
    const MatLevel& l = d.levels[i];
    // Links to the next level: three levels write 1, 1, 0.
    b.U16LE(i + 1 < d.levels.size() ? 1 : 0);
    if (v >= 7)
      b.U32LE(l.additional);
    else
      b.U16LE(static_cast<uint16_t>(l.additional));
    b.U32LE(l.flags);
    b.U32LE(l.uvU);
    b.U32LE(l.uvV);
    if (v >= 10) b.U32LE(l.grid);
    if (v >= 9) {
      b.U8(l.extra);
      b.F32LE(l.fExtra);
      b.F32LE(l.centerV);
      b.F32LE(l.centerU);
    }
    if (v >= 3) b.U32LE(l.extended);
    b.U32LE(l.textureKey);
  }
  return b.data();
}

std::string MultiMaterialRecord(const std::vector<uint32_t>& keys) {
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(keys.size()));
  for (uint32_t k : keys) b.U32LE(k);
  return b.data();
}

std::string GraphicObjectFile(uint32_t type, uint32_t version, std::string_view record) {
  host::ByteBuffer b;
  b.U32LE(type);
  b.U32LE(version);
  b.Str(record);
  return b.data();
}

}  // namespace tools
