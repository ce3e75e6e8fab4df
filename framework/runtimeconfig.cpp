// The start-up configuration's defaults.
#include "framework/runtimeconfig.h"

namespace Quor {

RunTimeConfig RunTimeConfig::g_CurrentConfig = {
    2,                  // m_DiscCacheMode
    15,                 // m_DiscThreadPriority
    0xFFFFFFFFu,        // m_DiscThreadAffinity
    "gcdvd:\0disk:\0",  // m_DiscDriveNames
    16,                 // m_DiscClusterCount
    32,                 // m_DiscBufferCount
    32,                 // m_DiscRequestCount
    2,                  // m_DiscBlockSizeKB
    2,                  // m_DiscRetryCount
    150,                // m_DiscInitArgument
    "disk:",            // m_GameAliasTarget
    "gcdvd:",           // m_DvdAliasTarget
    "disk:",            // m_HostAliasTarget
    16,                 // m_PadReadCount
    0x40000,            // m_DlMmapThreshold
    0x10000,            // m_DlGranularity
    0x200000,           // m_DlTrimThreshold
    0x20000,            // m_OSHeapSize
    0,                  // m_SysPageReserve
    0,                  // m_MemDebugFlags
    nullptr,            // m_MemoryHooker
    0x3000,             // m_DefaultStackSize
};
RunTimeConfig::LockFn RunTimeConfig::g_CbLockFunction = nullptr;

}  // namespace Quor
