// The display device's texture operations. They are the device's own; a table set here takes their place
// (tests, tools), and its null entries do nothing (a store reports 0, a request gives nothing). The
// texture manager of a device comes from the table.
#pragma once

#include <cstdint>

class GDInterface;
struct TEX_tdst_Data_;
struct TEX_tdst_File_Desc_;
struct TEX_tdst_Manager_;

struct TEX_tdst_DeviceOps_ {
  void (*pfn_LoadTexture)(GDInterface* display, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* desc,
                          int32_t index);
  // Non-zero when the device stored the texture itself.
  int32_t (*pfn_StoreTexture)(GDInterface* display, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* desc,
                              int32_t index);
  void (*pfn_UnloadTexture)(GDInterface* display, int32_t index);
  void (*pfn_UnloadPalette)(GDInterface* display, int32_t index);
  // Request of kind 34: the device's buffer of a stored procedural texture, or null.
  void* (*pfn_RequestProceduralBuffer)(GDInterface* display, uint32_t key);
  // The texture manager the device holds.
  TEX_tdst_Manager_* (*pfn_GetManager)(GDInterface* display);
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void TEX_SetDeviceOps(const TEX_tdst_DeviceOps_* ops);
const TEX_tdst_DeviceOps_* TEX_GetDeviceOps();
// The manager of a device (null for none).
TEX_tdst_Manager_* TEX_pst_GetManager(GDInterface* display);
