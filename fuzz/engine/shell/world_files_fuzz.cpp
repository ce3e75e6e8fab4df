// Reads the input as each of the world data files: a world list (expanded), a world file, an object list
// loaded into a world, a game object file (alone and into a world), a group file and a group's object list.
// Each loader parses the file alone; the references it records are dropped, as their targets are not here,
// and what it made is freed.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/TAB.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/GRPmain.h"
#include "engine/shell/OBJload.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/WORinit.h"
#include "engine/shell/WORload.h"
#include "fuzz/engine/base/archive_fuzz_support.h"
#include "tools/bigwriter.h"
#include "tools/worldwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LOA_gb_SpeedMode = 0;
  BFManager& manager = fuzz_archive::StartInput();

  const std::string file(reinterpret_cast<const char*>(data), size);
  tools::BigWriter writer;
  writer.AddFile(0x100, file);
  // A nested list naming the first, so that list input can loop.
  writer.AddFile(0x101, tools::WorldListFile({{0x100, ".wol"}}));
  const std::string image = writer.Build();
  BIGfile_MountMemoryFileForTesting("worlds.bf", image.data(), image.size());
  if (manager.OpenArchive("worlds.bf", 1) != nullptr) {
    std::set<uint32_t> set;
    WOR_ExpandWorldList(0x100, &set, 0);
    WOR_ExpandWorldList(0x101, &set, 0);

    auto* world = reinterpret_cast<WOR_tdst_World_*>(WOR_ul_World_LoadCallback(0x100));
    LOA_ResetRing();
    WOR_gpst_WorldToLoadIn = nullptr;
    WOR_World_Destroy(world);

    WOR_tdst_World_* target = WOR_pst_World_Create();
    WOR_World_Init(target, 4, false);
    WOR_gpst_WorldToLoadIn = target;
    WOR_ul_GameObjectGroupCallback(0x100);
    LOA_ResetRing();
    WOR_gpst_WorldToLoadIn = nullptr;
    WOR_World_Destroy(target);

    // Alone, then into a world, whose pool gives the record.
    for (int inWorld = 0; inWorld < 2; ++inWorld) {
      WOR_tdst_World_* home = nullptr;
      if (inWorld != 0) {
        home = WOR_pst_World_Create();
        WOR_World_Init(home, 4, false);
        WOR_gpst_WorldToLoadIn = home;
      }
      if (auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(OBJ_ul_GameObjectCallback(0x100))) {
        // A file may say its matrices are someone else's; here nobody else holds them.
        o->ul_IdentityFlags &= ~OBJ_IdFlag_MatrixNotOwned;
        OBJ_GameObject_Delete(o, 0);
      }
      LOA_ResetRing();
      WOR_gpst_WorldToLoadIn = nullptr;
      WOR_World_Destroy(home);
    }
    OBJ_FreeGroup(reinterpret_cast<OBJ_tdst_Group_*>(GRP_ul_LoadGrpCallback(0x100)));
    LOA_ResetRing();
    OBJ_FreeGroupGrl(reinterpret_cast<TAB_tdst_PFtable_*>(OBJ_ul_World_LoadGolCallback(0x100)));
    LOA_ResetRing();
  }
  manager.Shutdown();
  BIGfile_MountMemoryFileForTesting("worlds.bf", nullptr, 0);
  return 0;
}
