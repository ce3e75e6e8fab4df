// The type table and the identifier tables of script data, and the link from identifiers to runtime
// indices.
#include <cstring>

#include "engine/script/AI.h"

// Each entry pairs an identifier with a size in bytes, and its position is the runtime index that
// AI_ResolveEnums links to it. Reordering or inserting entries therefore changes what already
// resolved data means. Type 41, for example, sits at index 7 and takes 52 bytes.
const AI_tdst_Type_ AI_gast_Types[AI_Cul_NbTypes] = {
    {32, 4},   {33, 4},   {34, 4},   {37, 12},  {38, 4},   {39, 4},   {40, 4},
    {41, 52},  {42, 4},   {43, 4},   {45, 4},   {46, 4},   {47, 4},   {48, 4},
    {49, 4},   {51, 8},   {53, 124}, {124, 12}, {125, 12}, {126, 12}, {127, 12},
    {128, 12}, {129, 12}, {130, 12}, {131, 12}, {132, 4},  {133, 12}, {134, 12},
};

// The identifiers of all five tables share one link array, so none may appear in two tables: the
// later one would overwrite the earlier index.
const uint16_t AI_gast_Categs[AI_Cul_NbCategs] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                  12, 13, 14, 25, 26, 27, 28, 29, 30, 31};

const uint16_t AI_gast_Keywords[AI_Cul_NbKeywords] = {
    2048, 2049, 2050, 2051, 2052, 2053, 2054, 2055, 2056, 2057, 2100, 2101, 2102, 2103, 2104, 2105, 2106,
    2107, 2108, 2109, 2110, 2111, 2112, 2113, 2114, 2115, 2200, 2201, 2202, 2203, 2204, 2205, 2206, 2207,
    2208, 2209, 2210, 2211, 2212, 2213, 2214, 2215, 2216, 2217, 2218, 2219, 2220, 2221, 2222, 2223, 2224,
    2225, 2226, 2227, 2228, 2229, 2230, 2231, 2232, 2300, 2301, 2302, 2304, 2305, 2306, 2350, 2351, 2400,
    2401, 2402, 2403, 2404, 2405, 2406, 2407, 2408, 2409, 2410, 2411, 2412, 2500, 2600, 2700, 2701, 2800,
};

// The library's function identifiers in the order of their runtime indices: a run from 4096, then the
// identifiers that lie above it and that event tracks' script keys call by identifier (6000 names no
// function). Script nodes are resolved but never interpreted, so the others only need to be distinct.
uint16_t AI_gast_Functions[AI_Cul_NbFunctions] = {};

namespace {

const uint16_t kCalledByKeys[] = {
    6000,  7104,  8054,  8056,  8064,  8067,  8100,  8104,  8105,  8106,  8107,  8108,  8109,  8110,
    8111,  8114,  8115,  8128,  8133,  8151,  8152,  8153,  8155,  8156,  8157,  8173,  8174,  8180,
    8189,  8210,  8473,  8474,  12500, 12505, 12518, 12524, 12525, 13001, 13003, 13013, 13026, 13201,
    13211, 13212, 13230, 15006, 15013, 15300, 15301, 15516, 15600, 15863, 15869, 15870, 15871, 15873,
    15875, 15876, 15877, 15878, 15879, 15881, 15883, 15884, 15885, 15887, 15888, 15889, 15890, 15891,
    15969, 15973, 15975, 15976, 15979, 15981, 15983, 15984, 15985, 16039, 16048, 16500,
};
// The key identifiers take the last indices, starting at kRun. Adding one while AI_Cul_NbFunctions
// stays the same shortens the run and moves the indices of those listed before it.
constexpr uint32_t kRun = AI_Cul_NbFunctions - sizeof(kCalledByKeys) / sizeof(kCalledByKeys[0]);
static_assert(4096 + kRun <= 6000, "the run from 4096 stays below the identifiers the keys call");

}  // namespace

const uint16_t AI_gast_Fields[AI_Cul_NbFields] = {512, 513, 514, 515, 516, 517, 518, 519, 520,
                                                  521, 522, 523, 550, 551, 552, 553, 554, 555,
                                                  556, 557, 558, 559, 560, 563, 564};

// Indexed directly by identifier, so AI_Cul_MaxId must be at least the largest identifier in the
// tables; the writes in AI_ResolveEnums are not bounds-checked.
uint16_t AI_gaw_EnumLink[AI_Cul_MaxId + 1] = {};

// Must run before any lookup by identifier, since until then every link reads 0. The function
// table is filled first because its link loop below reads it.
void AI_ResolveEnums() {
  for (uint32_t i = 0; i < kRun; ++i) AI_gast_Functions[i] = static_cast<uint16_t>(4096 + i);
  for (uint32_t i = kRun; i < AI_Cul_NbFunctions; ++i) AI_gast_Functions[i] = kCalledByKeys[i - kRun];
  std::memset(AI_gaw_EnumLink, 0, sizeof(AI_gaw_EnumLink));
  for (uint32_t i = 0; i < AI_Cul_NbCategs; ++i)
    AI_gaw_EnumLink[AI_gast_Categs[i]] = static_cast<uint16_t>(i);
  for (uint32_t i = 0; i < AI_Cul_NbTypes; ++i)
    AI_gaw_EnumLink[AI_gast_Types[i].uw_Id] = static_cast<uint16_t>(i);
  for (uint32_t i = 0; i < AI_Cul_NbKeywords; ++i)
    AI_gaw_EnumLink[AI_gast_Keywords[i]] = static_cast<uint16_t>(i);
  for (uint32_t i = 0; i < AI_Cul_NbFunctions; ++i)
    AI_gaw_EnumLink[AI_gast_Functions[i]] = static_cast<uint16_t>(i);
  for (uint32_t i = 0; i < AI_Cul_NbFields; ++i)
    AI_gaw_EnumLink[AI_gast_Fields[i]] = static_cast<uint16_t>(i);
}

// An identifier that is out of range or in no table gives 0, which is also the index of each
// table's first entry, so 0 alone does not prove a match.
uint16_t AI_uw_EnumIndex(int32_t identifier) {
  if (identifier < 0 || identifier > static_cast<int32_t>(AI_Cul_MaxId)) return 0;
  return AI_gaw_EnumLink[identifier];
}

uint32_t AI_ul_TypeSizeOfIndex(uint32_t index) {
  return index < AI_Cul_NbTypes ? AI_gast_Types[index].uw_Size : 0;
}

uint16_t AI_uw_TypeIdOfIndex(uint32_t index) {
  return index < AI_Cul_NbTypes ? AI_gast_Types[index].uw_Id : 0;
}

// An unknown identifier resolves to index 0 and so gets the size of type 32, which is 4, not 0.
uint32_t AI_ul_TypeSizeOfId(int32_t identifier) { return AI_ul_TypeSizeOfIndex(AI_uw_EnumIndex(identifier)); }

// Expects the category's identifier, not its runtime index: 25 to 30 have the indices 14 to 19,
// which would fail this test.
bool AI_SpecialWParam(int32_t category) { return category >= 25 && category <= 30; }

// The variable's dimensions take 4 bytes each, ahead of the element bytes in the sum: 2 dimensions
// and 10 elements of 12 bytes give 8 + 120 = 128. Pass resolvedType as true only once w_Type holds
// a runtime index.
uint32_t AI_ul_VarSize(const AI_tdst_VarInfo_& var, bool resolvedType) {
  const uint64_t size = resolvedType ? AI_ul_TypeSizeOfIndex(static_cast<uint16_t>(var.w_Type))
                                     : AI_ul_TypeSizeOfId(var.w_Type);
  const uint64_t total = 4ull * AI_ul_VarDims(var) + size * AI_ul_VarCount(var);
  // Saturates instead of wrapping, so that an oversized variable cannot pass for a small one in a
  // caller's bounds check.
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// Both buffers must hold size bytes, as the variable lies at the same offset in each, and its type
// must already be resolved.
void AI_CopyVar(const AI_tdst_VarInfo_& var, char* destination, const char* source, uint32_t size) {
  if (destination == nullptr || source == nullptr) return;
  const uint64_t bytes = AI_ul_VarSize(var, true);
  // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 96, a
  // 12-byte variable exceeds the 4 bytes left and nothing is copied.
  if (var.ul_Offset > size || bytes > size - var.ul_Offset) return;
  std::memcpy(destination + var.ul_Offset, source + var.ul_Offset, static_cast<size_t>(bytes));
}
