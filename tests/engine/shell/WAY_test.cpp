/*
 * Writes small archives of waypoint networks and link lists, loads them through the loader and
 * checks the records that come out. Bytes builds the file contents, BigWriter stores them under
 * keys, and the fixture's Open mounts the result. A load callback builds its record and queues
 * references for the keys in it; LOA_Resolve then fills the pointers, so these can be checked only
 * after it. Waypoints have no file here and must be registered under their keys before that step.
 * Length computation, reinit and freeing are tested on loaded records, a long chain on records
 * built by hand.
 */
#include "engine/shell/WAY.h"
#include "engine/shell/OBJload.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "shell_environment.h"
#include "tests/engine/base/archive_module.h"
#include "tools/bigwriter.h"

namespace {

// Little-endian file contents, field by field.
struct Bytes {
  // The bytes written so far. The writers return the object itself, so a file reads as one chain,
  // and `.s` at the end takes the contents.
  std::string s;
  Bytes& U32(uint32_t v) {
    // Lowest byte first: 0x500 becomes 00 05 00 00. The cast keeps just the low eight bits of the
    // shifted value.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Bytes& U16(uint16_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
    return *this;
  }
  Bytes& U8(uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  // A network or link-lists file opens with the archive's in-file header.
  static Bytes Headed() { return Bytes{tools::InFileHeader(1)}; }
};

// A game object with the parts the waypoint code reads: its flags, its extended record and its
// matrix. The object points at the other two members, so a Waypoint must stay where it was built;
// a copy would still point into the original.
struct Waypoint {
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_ExtraParts_ extended{};
  MATH_tdst_Matrix_ matrix{};
  Waypoint(float x, float y, float z) {
    object.ul_IdentityFlags = OBJ_IdFlag_Waypoint | OBJ_IdFlag_WaypointLinks | OBJ_IdFlag_Extended;
    object.pst_Extended = &extended;
    object.pst_GlobalMatrix = &matrix;
    // The position, from which the lengths of links are worked out.
    matrix.T = {x, y, z};
  }
};

// Gives each test a running framework, an archive module and an initialized waypoint module. A
// test adds its files to a writer, calls Open, and only then loads.
class WayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = archives_.Start(1 << 16);
    // The key maps are created only if they don't exist yet; Register and the loader both depend
    // on them.
    if (!manager_->MapsExist()) manager_->BeforeLoading();
    LOA_gb_SpeedMode = 0;
    WAY_InitModule();
  }
  void TearDown() override {
    // Reverse of SetUp: the waypoint module closes while the archive module it loads through is
    // still running.
    WAY_CloseModule();
    archives_.Stop();
    manager_ = nullptr;
  }
  // Builds the archive from what the writer holds at this moment, so all files have to be added
  // before the call.
  void Open(const tools::BigWriter& w) {
    archives_.Mount("way.bf", w.Build());
    ASSERT_NE(manager_->OpenArchive("way.bf", 1), nullptr);
  }
  // Files the object's address under the key, so that a network root or a link naming this key
  // resolves to the object without a load.
  void Register(uint32_t key, Waypoint* w) {
    manager_->AddAddressWithKey(key, reinterpret_cast<uintptr_t>(&w->object));
  }

  // Declared before archives_, so it is constructed first and destroyed last.
  shell_test::FrameworkScope framework_;
  archive_test::ArchiveModule archives_;
  // Not owned: it comes from archives_.Start and is cleared after Stop.
  BFManager* manager_ = nullptr;
};

TEST_F(WayTest, NetworksAndLinksLoadGetLengthsReinitAndFreeWithTheWorld) {
  // Network 0x200 (flags 5): A -> B, A -> C, B -> A. Network 0x201 (flags negative) has no root.
  tools::BigWriter w;
  // The entries are pairs of words with the key first. The four pairs hold 0x200, 0, 0x200 again
  // and 0x201, which leaves two networks.
  w.AddFile(0x100, Bytes{}.U32(0x200).U32(0).U32(0).U32(0).U32(0x200).U32(0).U32(0x201).U32(0).s);
  w.AddFile(0x200, Bytes::Headed().U32(0x500).U32(5).s);
  // A root key of 0xFFFFFFFF means no root. The top bit makes the flags negative, and then three
  // more words follow; the last two, 7 and 8, end up in ul_ValueA and ul_ValueB.
  w.AddFile(0x201, Bytes::Headed().U32(0xFFFFFFFFu).U32(0x80000000u).U32(0xAAAA).U32(7).U32(8).s);
  // One list for network 0x200 with two links. A link takes 9 bytes in the file: capacities (2),
  // key of the next point (4), value (1) and a last field (2).
  w.AddFile(0x300, Bytes::Headed()
                       .U32(1)
                       .U32(0x200)
                       .U32(2)
                       .U16(3)
                       .U32(0x501)
                       .U8(9)
                       .U16(0x1234)
                       .U16(1)
                       .U32(0x502)
                       .U8(4)
                       .U16(0)
                       .s);
  w.AddFile(0x301, Bytes::Headed().U32(1).U32(0x200).U32(1).U16(2).U32(0x500).U8(1).U16(0).s);
  Open(w);
  // Chosen for round distances: A to B is 5 (3-4-5 triangle) and A to C is 12.
  Waypoint a(0, 0, 0), b(3, 4, 0), c(0, 0, 12);
  Register(0x500, &a);
  Register(0x501, &b);
  Register(0x502, &c);

  WOR_tdst_World_ world{};
  // Only queues the reference together with the address of the pointer to fill. The network list
  // queues its own networks in turn when it is loaded, and the one LOA_Resolve call below brings
  // in the whole tree.
  _LOA_MakeFileRef(0x100, reinterpret_cast<uintptr_t*>(&world.pst_AllNetworks), WAY_ul_AllNetWorksCallback,
                   LOA_C_MustExist);
  _LOA_MakeFileRef(0x300, reinterpret_cast<uintptr_t*>(&a.extended.pst_Links), WAY_ul_AllLinkListsCallback,
                   LOA_C_MustExist);
  _LOA_MakeFileRef(0x301, reinterpret_cast<uintptr_t*>(&b.extended.pst_Links), WAY_ul_AllLinkListsCallback,
                   LOA_C_MustExist);
  LOA_Resolve();

  WAY_tdst_AllNetworks_* all = world.pst_AllNetworks;
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->ul_Num, 2u);  // the empty slot and the repeated key are skipped
  WAY_tdst_Network_* n0 = all->ppst_AllNetworks[0];
  WAY_tdst_Network_* n1 = all->ppst_AllNetworks[1];
  ASSERT_NE(n0, nullptr);
  ASSERT_NE(n1, nullptr);
  EXPECT_EQ(n0->pst_Root, &a.object);
  EXPECT_EQ(n0->l_Flags, 5);
  // Network 0x200 has non-negative flags, so its file carries no values and both fields stay at
  // 0xFFFFFFFF.
  EXPECT_EQ(n0->ul_ValueA, 0xFFFFFFFFu);
  EXPECT_EQ(n0->ul_ValueB, 0xFFFFFFFFu);
  EXPECT_EQ(n1->pst_Root, nullptr);
  EXPECT_EQ(n1->ul_ValueA, 7u);
  EXPECT_EQ(n1->ul_ValueB, 8u);

  WAY_tdst_LinkList_* la = WAY_pst_SearchLinkList(&a.object, n0);
  ASSERT_NE(la, nullptr);
  EXPECT_EQ(la->pst_Network, n0);  // the same record the world's list holds
  ASSERT_EQ(la->ul_Num, 2u);
  EXPECT_EQ(la->pst_Links[0].pst_Next, &b.object);
  EXPECT_EQ(la->pst_Links[0].uw_Capacities, 3);
  EXPECT_EQ(la->pst_Links[0].uc_Value, 9);
  EXPECT_EQ(la->pst_Links[0].uw_Dummy, 0x1234);
  EXPECT_EQ(la->pst_Links[1].pst_Next, &c.object);
  // Two ways to find nothing: A has link lists but none for n1, and C has no link lists at all.
  EXPECT_EQ(WAY_pst_SearchLinkList(&a.object, n1), nullptr);
  EXPECT_EQ(WAY_pst_SearchLinkList(&c.object, n0), nullptr);

  // The cycle A -> B -> A ends, and B's link back still gets its length.
  WAY_ComputePoundNetworks(&world);
  EXPECT_FLOAT_EQ(la->pst_Links[0].f_Pound, 5.0f);
  EXPECT_FLOAT_EQ(la->pst_Links[1].f_Pound, 12.0f);
  WAY_tdst_LinkList_* lb = WAY_pst_SearchLinkList(&b.object, n0);
  ASSERT_NE(lb, nullptr);
  EXPECT_FLOAT_EQ(lb->pst_Links[0].f_Pound, 5.0f);

  // A stop object ends the walk at its link: C is never reached past B's stop.
  la->pst_Links[1].f_Pound = 0;
  lb->pst_Links[0].f_Pound = 0;
  WAY_ComputePoundOneNetworkForObj(n0, &b.object);
  EXPECT_FLOAT_EQ(la->pst_Links[0].f_Pound, 5.0f);
  // A's link to C stays 0 although it starts at A: meeting the stop object ends the whole walk,
  // not just the branch towards B.
  EXPECT_FLOAT_EQ(la->pst_Links[1].f_Pound, 0.0f);
  EXPECT_FLOAT_EQ(lb->pst_Links[0].f_Pound, 0.0f);

  // Overwrites the current values; the reinit must bring back 3 and 9 as they were loaded from the
  // file.
  la->pst_Links[0].uw_Capacities = 0xFF;
  la->pst_Links[0].uc_Value = 0;
  WAY_ReinitLinks(a.extended.pst_Links, 0);
  EXPECT_EQ(la->pst_Links[0].uw_Capacities, 3);
  EXPECT_EQ(la->pst_Links[0].uc_Value, 9);

  // Freed records are forgotten by key, so a later load builds new ones.
  WAY_FreeStruct(a.extended.pst_Links);
  WAY_FreeStruct(b.extended.pst_Links);
  // Called after the link lists, which point at the network records, are gone. It removes the
  // networks as well as the list, as the missing keys 0x200 and 0x201 show.
  WAY_RemoveAllNetworks(world.pst_AllNetworks);
  for (uint32_t key : {0x100u, 0x200u, 0x201u, 0x300u, 0x301u})
    EXPECT_EQ(manager_->SearchAddressWithKey(key), 0xFFFFFFFFu) << key;
  WAY_RemoveAllNetworks(nullptr);
  WAY_FreeStruct(nullptr);
}

TEST_F(WayTest, AllNetworksFileEdges) {
  tools::BigWriter w;
  w.AddFile(0x100, "");
  w.AddFile(0x101, Bytes{}.U32(0).U32(0).U32(0).U32(0).s);
  // Its own key is skipped, and a cut trailing entry is not counted.
  w.AddFile(0x102, Bytes{}.U32(0x200).U32(0).U32(0x102).U32(0).U32(0x200).s);
  Open(w);
  // The callbacks are called directly here and return the record's address as an integer. An empty
  // file still gives a record, with a count of 0 and no array.
  auto* empty = reinterpret_cast<WAY_tdst_AllNetworks_*>(WAY_ul_AllNetWorksCallback(0x100));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ul_Num, 0u);
  EXPECT_EQ(empty->ppst_AllNetworks, nullptr);
  WAY_RemoveAllNetworks(empty);
  auto* zeros = reinterpret_cast<WAY_tdst_AllNetworks_*>(WAY_ul_AllNetWorksCallback(0x101));
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(zeros->ppst_AllNetworks, nullptr);
  WAY_RemoveAllNetworks(zeros);
  // Taken beforehand, so that the check below counts only what this one load queues.
  const uint32_t pending = LOA_ul_GetPendingCount();
  auto* one = reinterpret_cast<WAY_tdst_AllNetworks_*>(WAY_ul_AllNetWorksCallback(0x102));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->ul_Num, 1u);
  EXPECT_EQ(LOA_ul_GetPendingCount(), pending + 1);
  LOA_Resolve();  // the network file is missing: the slot stays null
  EXPECT_EQ(one->ppst_AllNetworks[0], nullptr);
  WAY_RemoveAllNetworks(one);
  // A key without a file gives 0, unlike the empty file above, which gives a record.
  EXPECT_EQ(WAY_ul_AllNetWorksCallback(0x999), 0u);
}

// 4000 entries name just 300 different keys. The result must hold each key once, in the order of
// first appearance.
TEST_F(WayTest, RepeatedKeysKeepTheirFirstPlace) {
  Bytes file;
  std::vector<uint32_t> expected;
  std::set<uint32_t> met;
  for (uint32_t i = 0; i < 4000; ++i) {
    // 7919 shares no factor with 300, so the first 300 steps give 300 different keys in mixed
    // order (0x1000, 0x1077, ...). From i = 300 on, the keys repeat.
    const uint32_t k = 0x1000 + (i * 7919u) % 300u;
    file.U32(k).U32(0);
    // insert reports true only the first time a key is seen, which builds the expected order.
    if (met.insert(k).second) expected.push_back(k);
  }
  tools::BigWriter w;
  w.AddFile(0x100, file.s);
  // Each network stores its own key as its flags, so a loaded record tells which file it came
  // from. The keys are small positive numbers, so no extra values are needed after the flags.
  for (uint32_t k : expected) w.AddFile(k, Bytes::Headed().U32(0).U32(static_cast<int32_t>(k)).s);
  Open(w);
  auto* all = reinterpret_cast<WAY_tdst_AllNetworks_*>(WAY_ul_AllNetWorksCallback(0x100));
  ASSERT_NE(all, nullptr);
  LOA_Resolve();
  ASSERT_EQ(all->ul_Num, expected.size());
  for (uint32_t i = 0; i < all->ul_Num; ++i) {
    ASSERT_NE(all->ppst_AllNetworks[i], nullptr);
    EXPECT_EQ(static_cast<uint32_t>(all->ppst_AllNetworks[i]->l_Flags), expected[i]);
  }
  WAY_RemoveAllNetworks(all);
}

// A walk that made a nested call for each point would go 5000 calls deep here. The points lie one
// unit apart on a line.
TEST_F(WayTest, ALongChainIsWalkedToItsEnd) {
  constexpr uint32_t n = 5000;
  std::vector<std::unique_ptr<Waypoint>> points;
  for (uint32_t i = 0; i < n; ++i) points.push_back(std::make_unique<Waypoint>(static_cast<float>(i), 0, 0));
  WAY_tdst_Network_ net{&points[0]->object, 0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // The vectors get their full size at once, since the records below keep pointers to their
  // elements and growth would move them.
  std::vector<WAY_tdst_Link_> links(n);
  std::vector<WAY_tdst_LinkList_> lists(n);
  std::vector<WAY_tdst_Struct_> structs(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Each point links on to the next and back to the start, which is seen already.
    links[i] = {1, 1, -1.0f, &points[i + 1 < n ? i + 1 : 0]->object, 0, 0, 0};
    lists[i] = {&net, &links[i], 1};
    structs[i] = {&lists[i], 1};
    points[i]->extended.pst_Links = &structs[i];
  }
  WAY_ComputePoundOneNetworkForObj(&net, nullptr);
  // ASSERT rather than EXPECT, so that a broken walk reports the first bad link and not thousands.
  for (uint32_t i = 0; i + 1 < n; ++i) ASSERT_FLOAT_EQ(links[i].f_Pound, 1.0f) << i;
  // The closing link runs from x = 4999 back to x = 0, which shows that the walk reached the last
  // point and measured a link to one already seen.
  EXPECT_FLOAT_EQ(links[n - 1].f_Pound, static_cast<float>(n - 1));
}

// Damaged network and link-lists files are refused whole: no record and no reference is left behind.
TEST_F(WayTest, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    // Chooses the callback that reads the data: link lists if true, else a single network.
    bool linkLists;
    std::string data;
  };
  // Each entry breaks one rule of the format. Negative flags call for three more words, but "cut
  // in its values" has two. "Count past the file" claims 1000 links, 9000 bytes, and holds one.
  // The last link in "last link cut" has 7 of its 9 bytes. At 9 bytes a link, a count of
  // 0xFFFFFFFF gives a size that does not fit in 32 bits.
  const std::vector<Case> cases = {
      {"network without header", false, Bytes{}.U32(0x500).U32(5).s},
      {"network cut in its flags", false, Bytes::Headed().U32(0x500).U16(5).s},
      {"network cut in its values", false, Bytes::Headed().U32(0x500).U32(0x80000000u).U32(0).U32(1).s},
      {"links empty", true, Bytes::Headed().s},
      {"links: two lists, one present", true, Bytes::Headed().U32(2).U32(0x200).U32(0).s},
      {"links: count past the file", true,
       Bytes::Headed().U32(1).U32(0x200).U32(1000).U16(1).U32(2).U8(3).U16(4).s},
      {"links: huge count", true, Bytes::Headed().U32(1).U32(0x200).U32(0xFFFFFFFFu).s},
      {"links: huge list count", true, Bytes::Headed().U32(0xFFFFFFFFu).s},
      {"links: last link cut", true, Bytes::Headed().U32(1).U32(0x200).U32(1).U16(1).U32(2).U8(3).s},
  };
  tools::BigWriter w;
  for (uint32_t i = 0; i < cases.size(); ++i) w.AddFile(0x400 + i, cases[i].data);
  Open(w);
  for (uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Read anew for each case, so the comparison covers that file alone.
    const uint32_t pending = LOA_ul_GetPendingCount();
    const uintptr_t r =
        cases[i].linkLists ? WAY_ul_AllLinkListsCallback(0x400 + i) : WAY_ul_NetWorkCallback(0x400 + i);
    EXPECT_EQ(r, 0u);
    // An unchanged count shows that nothing was queued, even where the keys ahead of the damage
    // could be read. A queued reference would later be written into a record that does not exist.
    EXPECT_EQ(LOA_ul_GetPendingCount(), pending);
  }
  EXPECT_EQ(WAY_ul_NetWorkCallback(0x999), 0u);
  EXPECT_EQ(WAY_ul_AllLinkListsCallback(0x999), 0u);
}

// Zero counts are valid at both levels, and are told apart from damage: the callbacks return a
// record, with null where an array would be.
TEST_F(WayTest, EmptyLinkListsFileAndListsWithoutLinks) {
  tools::BigWriter w;
  w.AddFile(0x300, Bytes::Headed().U32(0).s);
  // Two lists of 8 bytes each, a network key and a link count of 0.
  w.AddFile(0x301, Bytes::Headed().U32(2).U32(0x200).U32(0).U32(0x201).U32(0).s);
  Open(w);
  auto* none = reinterpret_cast<WAY_tdst_Struct_*>(WAY_ul_AllLinkListsCallback(0x300));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ul_Num, 0u);
  EXPECT_EQ(none->pst_AllLinks, nullptr);
  WAY_FreeStruct(none);
  auto* two = reinterpret_cast<WAY_tdst_Struct_*>(WAY_ul_AllLinkListsCallback(0x301));
  ASSERT_NE(two, nullptr);
  ASSERT_EQ(two->ul_Num, 2u);
  EXPECT_EQ(two->pst_AllLinks[1].ul_Num, 0u);
  EXPECT_EQ(two->pst_AllLinks[1].pst_Links, nullptr);
  LOA_Resolve();  // the networks are not loaded: flag 9 takes only registered ones
  // In the first test the same kind of reference was filled, because the world's list brought
  // network 0x200 in during the same resolve.
  EXPECT_EQ(two->pst_AllLinks[0].pst_Network, nullptr);
  // Freeing must cope with lists that have neither a network nor links.
  WAY_FreeStruct(two);
}

}  // namespace
