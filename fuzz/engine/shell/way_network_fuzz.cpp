// Reads the input as a world's all-networks file, a network file and a waypoint's link-lists file, walks
// the loaded lists for their lengths and frees everything.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/WAY.h"
#include "framework/MEMdyn.h"
#include "fuzz/engine/base/archive_fuzz_support.h"
#include "tools/bigwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LOA_gb_SpeedMode = 0;
  BFManager& manager = fuzz_archive::StartInput();
  WAY_InitModule();

  const std::string file(reinterpret_cast<const char*>(data), size);
  tools::BigWriter writer;
  writer.AddFile(0x100, file);
  const std::string image = writer.Build();
  BIGfile_MountMemoryFileForTesting("way.bf", image.data(), image.size());
  if (manager.OpenArchive("way.bf", 1) != nullptr) {
    // Each loader parses the file; the references it records are dropped, as their targets are not here.
    auto* all = reinterpret_cast<WAY_tdst_AllNetworks_*>(WAY_ul_AllNetWorksCallback(0x100));
    LOA_ResetRing();
    WAY_RemoveAllNetworks(all);
    auto* network = reinterpret_cast<WAY_tdst_Network_*>(WAY_ul_NetWorkCallback(0x100));
    LOA_ResetRing();
    _MEM_Free(network);
    auto* links = reinterpret_cast<WAY_tdst_Struct_*>(WAY_ul_AllLinkListsCallback(0x100));
    LOA_ResetRing();
    // A waypoint holding the loaded lists, walked as the root of each list's (now unset) network.
    OBJ_tdst_GameObject_ waypoint{};
    OBJ_tdst_ExtraParts_ extended{};
    waypoint.pst_Extended = &extended;
    extended.pst_Links = links;
    WAY_tdst_Network_ net{&waypoint, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
    WAY_ComputePoundOneNetworkForObj(&net, nullptr);
    WAY_ReinitLinks(links, 0);
    WAY_FreeStruct(links);
  }
  WAY_CloseModule();
  manager.Shutdown();
  BIGfile_MountMemoryFileForTesting("way.bf", nullptr, 0);
  return 0;
}
