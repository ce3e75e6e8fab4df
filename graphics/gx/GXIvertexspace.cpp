/*
 * Hands out aligned pieces of one block by advancing an offset; single pieces are not released.
 * The offset returns to 0 when a request does not fit or when GXI_SwitchVertexSpace runs, and
 * later pieces then overwrite earlier ones. Display-list buffers are separate heap blocks, freed
 * at once or from a linked list.
 */
#include "graphics/gx/GXIvertexspace.h"

#include "framework/MEMdyn.h"
#include "platform/gx/gx.h"

namespace {

constexpr uint32_t kSpaces = 1;

struct DLNode {
  void* buffer;
  DLNode* next;
};

uint8_t* vertexSpace = nullptr;
uint8_t g_iCurrentVertexSpace = 0;
uint32_t currentIndex[kSpaces] = {};
DLNode g_DLToFree = {nullptr, nullptr};
DLNode* g_DLToFreeCur = &g_DLToFree;

void NextSpace() {
  if (++g_iCurrentVertexSpace >= kSpaces) {
    g_iCurrentVertexSpace = 0;
    GXInvalidateVtxCache();
  }
  currentIndex[g_iCurrentVertexSpace] = 0;
}

}  // namespace

void* GXI_GetVertexSpace(uint32_t size, const char*, bool secondBank) {
  if (size > GXI_Cul_VertexSpaceSize) return nullptr;
  if (vertexSpace == nullptr) {
    vertexSpace = static_cast<uint8_t*>(secondBank ? _MEM_p_AllocAlign2(GXI_Cul_VertexSpaceSize, 32, "vertexSpace")
                                                   : _MEM_p_AllocAlign(GXI_Cul_VertexSpaceSize, 32, "vertexSpace"));
    if (vertexSpace == nullptr) return nullptr;
  }
  uint32_t& offset = currentIndex[g_iCurrentVertexSpace];
  if (offset + size > GXI_Cul_VertexSpaceSize) NextSpace();
  uint8_t* piece = vertexSpace + offset;
  // Rounding up keeps the next piece aligned: 33 bytes advance the offset by 64. The fit test can
  // use the unrounded size because the offset and the capacity are both multiples of 32.
  offset += (size + 31) & ~31u;
  return piece;
}

void GXI_SwitchVertexSpace() { NextSpace(); }

uint32_t GXI_VertexSpaceOffset() { return currentIndex[g_iCurrentVertexSpace]; }

void GXI_DL_Cleanup() {
  for (DLNode* n = g_DLToFree.next; n != nullptr;) {
    DLNode* next = n->next;
    _MEM_Free(n->buffer);
    _MEM_Free(n);
    n = next;
  }
  // The head node is static, so only its buffer is freed.
  _MEM_Free(g_DLToFree.buffer);
  g_DLToFree = {nullptr, nullptr};
  g_DLToFreeCur = &g_DLToFree;
}

void GXI_DL_FreeData(void** buffer) {
  if (buffer == nullptr || *buffer == nullptr) return;
  _MEM_Free(*buffer);
  *buffer = nullptr;
}
