/*
 * Holds one borrowed operations table and gets a device's manager through it, or null without a
 * table or entry.
 */
#include "graphics/kit/TEXdevice.h"

namespace {
const TEX_tdst_DeviceOps_* s_pOps = nullptr;
}

void TEX_SetDeviceOps(const TEX_tdst_DeviceOps_* ops) { s_pOps = ops; }
const TEX_tdst_DeviceOps_* TEX_GetDeviceOps() { return s_pOps; }

TEX_tdst_Manager_* TEX_pst_GetManager(GDInterface* display) {
  return s_pOps != nullptr && s_pOps->pfn_GetManager != nullptr ? s_pOps->pfn_GetManager(display) : nullptr;
}
