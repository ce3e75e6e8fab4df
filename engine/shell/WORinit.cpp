#include "engine/shell/WORinit.h"

#include "engine/shell/WORstruct.h"

WOR_tdst_Universe_ WOR_gst_Universe = {nullptr, {}, WOR_Cuc_NoChange};
WOR_tdst_World_* WOR_gpst_CurrentWorld = nullptr;
int32_t WOR_gb_FirstTrameAfterLoad = 0;
int32_t WOR_gb_SkipDisplayAfterLoad = 0;
uint32_t WOR_gul_StartWolKey = 0xFFFFFFFFu;
uint32_t WOR_gul_UniverseKey = 0xFFFFFFFFu;

void WOR_InitModule() {}
void WOR_CloseModule() {}
void WOR_Universe_CreateSingletons() {}
void WOR_Universe_DestroySingletons() {}

void WOR_Universe_Open(uint32_t key) { WOR_gul_UniverseKey = key; }

void WOR_Universe_Close(int32_t) { WOR_gst_Universe.uc_PendingChange = WOR_Cuc_OpenUniverse; }

void WOR_ResetKillGO() {}

void WOR_Render(WOR_tdst_World_*, GDInterface*) {}
