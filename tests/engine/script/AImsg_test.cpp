// Script messages: immediate delivery with callback 9, posted messages under a manual clock, object
// references with callback 12, keyed object messages, pooled messages and saved message blocks.
#include "engine/script/AImsg.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/script/AIObjectManager.h"
#include "engine/script/AIref.h"
#include "engine/script/FactoryData.h"
#include "engine/shell/ENGaihooks.h"
#include "engine/shell/OBJmain.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/shell/WORreinit.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"
#include "script_fixture.h"

namespace {

using script_test::ScriptTest;
using script_test::TestModel;
using script_test::TestObject;

int g_messages = 0;
// Counts deliveries: a message that is dropped or still queued leaves the counter alone, so the
// tests can tell the three outcomes apart.
int32_t OnMessage() {
  ++g_messages;
  return 0;
}

OBJ_tdst_GameObject_* g_departed = nullptr;
int g_unbinds = 0;
// The departing object is named by a global that is set only while the objects are being told, so
// it is copied here for the tests to check after the call.
int32_t OnUnbind() {
  ++g_unbinds;
  g_departed = AI_gpst_UnbindGameObject;
  // A bind asked for while the manager tells its objects is ignored.
  AI_gpo_ReferenceManager->fn_Bind(AI_gpst_CurrentGameObject, AI_gpst_UnbindGameObject);
  return 0;
}

class MessageTest : public ScriptTest {
 protected:
  // Both objects share one model, so either of them raises the same two callbacks and the counters
  // do not tell who was called. The counters are globals and must be zeroed for each test.
  void SetUp() override {
    ScriptTest::SetUp();
    g_messages = g_unbinds = 0;
    model_ = Model(13);
    SetCallback(model_, AI_C_Callback_Message, Function(&OnMessage));
    SetCallback(model_, AI_C_Callback_Unbind, Function(&OnUnbind));
    receiver_ = Object(model_);
    sender_ = Object(model_);
  }
  AI_tdst_Message_ Message(int32_t id) {
    AI_tdst_Message_ m;
    m.i_Id = id;
    return m;
  }
  TestModel* model_ = nullptr;
  TestObject* receiver_ = nullptr;
  TestObject* sender_ = nullptr;
};

TEST_F(MessageTest, ASendFillsTheBoxRaisesCallback9AndNamesTheCurrentObjectAsSender) {
  // The message itself names no sender; the send takes it from this global and writes it into the
  // caller's message as well as the box.
  AI_gpst_CurrentGameObject = &sender_->gao;
  AI_tdst_Message_ m = Message(7);
  AI_SendMessage(&receiver_->gao, &m);
  EXPECT_EQ(receiver_->box.ul_NbMessages, 1u);
  EXPECT_EQ(receiver_->box.ast_Messages[0].i_Id, 7);
  EXPECT_EQ(receiver_->box.ast_Messages[0].pst_Sender.Get(), &sender_->gao);
  EXPECT_EQ(m.pst_Sender.Get(), &sender_->gao) << "the caller's message takes the sender";
  EXPECT_EQ(g_messages, 1);
  // Receivers that cannot take messages drop them.
  receiver_->gao.ul_StatusAndControlFlags &= ~AI_Cul_CtrlScriptsRun;
  AI_SendMessage(&receiver_->gao, &m);
  EXPECT_EQ(receiver_->box.ul_NbMessages, 1u);
  EXPECT_EQ(AI_ul_PostedMessageCount(), 0u);
}

// A box holds five messages. Sending the sixth neither fails nor overwrites one: it joins the
// posted messages and is tried again on each pass.
TEST_F(MessageTest, ASixthMessageWaitsForRoomAndIsDroppedFiveSecondsAfterItWasDue) {
  AI_tdst_Message_ m = Message(1);
  for (int i = 0; i < 6; ++i) AI_SendMessage(&receiver_->gao, &m);
  EXPECT_EQ(receiver_->box.ul_NbMessages, 5u);
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u);
  Advance(1.0);
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u) << "the box is still full";
  // Lowering the count frees one slot, which the waiting message takes on the next pass. The
  // callback total becomes 6: five immediate deliveries and this late one.
  receiver_->box.ul_NbMessages = 4;
  AI_ProcessPostedMessages();
  EXPECT_EQ(receiver_->box.ul_NbMessages, 5u);
  EXPECT_EQ(g_messages, 6);
  // A full box for more than five seconds past the due time drops the message.
  AI_SendMessage(&receiver_->gao, &m);
  // The limit is exclusive. The message was due when it was sent, so at exactly 5.0 seconds it is
  // kept, and at 5.5 it is dropped undelivered.
  Advance(5.0);
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u);
  Advance(0.5);
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 0u);
}

TEST_F(MessageTest, PostedMessagesComeDueByTheUnpausedClock) {
  struct Case {
    float delay;
    double before;  // seconds advanced before the first pass
    int delivered;  // after the first pass
  };
  // A message is due as soon as the clock reaches its time: with a delay of 2.0 nothing comes at
  // 1.9, but it does at exactly 2.0. A negative delay acts like zero, and both are delivered on
  // the first pass without the clock moving.
  const Case cases[] = {{2.0f, 1.9, 0}, {2.0f, 2.0, 1}, {-1.0f, 0.0, 1}, {0.0f, 0.0, 1}};
  for (const Case& c : cases) {
    // Each case must start from an empty queue: the first leaves its message undelivered, and it
    // would otherwise come due during the second and be counted there.
    AI_RemoveAllPostedMessages();
    receiver_->box.ul_NbMessages = 0;
    g_messages = 0;
    AI_tdst_Message_ m = Message(3);
    AI_PostMessage(&receiver_->gao, &m, c.delay);
    Advance(c.before);
    AI_ProcessPostedMessages();
    EXPECT_EQ(g_messages, c.delivered) << c.delay << " after " << c.before;
  }
  // A delivered entry stays one more pass and goes once the clock is past its due time.
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u);
  // The last case had no delay, so its due time equals the present clock. Removal needs the clock
  // to be strictly later, and the second pass must not deliver the entry again.
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u) << "the clock has not moved";
  Advance(0.01);
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 0u);
  EXPECT_EQ(g_messages, 1);
}

// Time spent paused is subtracted from the game time. After 1.5 and 1.0 seconds with one second of
// pause, only 1.5 seconds count and the 2.0 delay is still running; another 0.5 brings it exactly
// to its due time.
TEST_F(MessageTest, APauseDelaysPostedMessagesAndAClockGoingBackDropsThem) {
  AI_tdst_Message_ m = Message(3);
  AI_PostMessage(&receiver_->gao, &m, 2.0f);
  Advance(1.5);
  time_->m_PausedUs += 1000000;  // one second of pause
  Advance(1.0);
  AI_ProcessPostedMessages();
  EXPECT_EQ(g_messages, 0);
  Advance(0.5);
  AI_ProcessPostedMessages();
  EXPECT_EQ(g_messages, 1);
  Advance(0.01);
  AI_ProcessPostedMessages();
  ASSERT_EQ(AI_ul_PostedMessageCount(), 0u);
  AI_PostMessage(&receiver_->gao, &m, 2.0f);
  // Zeroing both counters puts the clock before the moment of posting. The entry is then discarded
  // instead of waiting for a due time that belongs to the old clock.
  time_->m_GameTimeUs = 0;
  time_->m_PausedUs = 0;
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 0u);
}

TEST_F(MessageTest, RemovingAnObjectRemovesWhatIsAddressedToItOrNamesItButNotWhatItSent) {
  AI_tdst_Message_ toIt = Message(1);
  AI_tdst_Message_ namingIt = Message(2);
  namingIt.pst_Object = &sender_->gao;
  AI_tdst_Message_ fromIt = Message(3);
  fromIt.pst_Sender = &sender_->gao;
  // The delays keep all three messages queued until the removal. The first has the object as its
  // receiver and the second carries it as its object, so both go; the third has it only as sender
  // and stays.
  AI_PostMessage(&sender_->gao, &toIt, 1.0f);
  AI_PostMessage(&receiver_->gao, &namingIt, 1.0f);
  AI_PostMessage(&receiver_->gao, &fromIt, 1.0f);
  AI_RemoveActorFromPostedMessages(&sender_->gao);
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u);
  // Killed receivers keep their entries.
  receiver_->gao.ul_StatusAndControlFlags |= AI_Cul_CtrlKilled;
  // Three seconds is two past the due time, inside the five-second limit for waiting messages. The
  // entry is therefore ready for delivery, and only the killed flag holds it back.
  Advance(3.0);
  AI_ProcessPostedMessages();
  EXPECT_EQ(AI_ul_PostedMessageCount(), 1u);
  EXPECT_EQ(g_messages, 0);
}

// A binding is recorded on both sides, so unbinding one object has to clean up the lists and flags
// of its partners too.
TEST_F(MessageTest, UnbindingTellsEveryBoundObjectOnceAndClearsBothSides) {
  TestObject* c = Object(model_);
  auto* refs = AI_gpo_ReferenceManager;
  refs->fn_Bind(&receiver_->gao, &sender_->gao);
  // A repeated bind and a bind of an object to itself add nothing: of these four calls two
  // bindings remain, to the sender and to the third object.
  refs->fn_Bind(&receiver_->gao, &sender_->gao);
  refs->fn_Bind(&receiver_->gao, &c->gao);
  refs->fn_Bind(&receiver_->gao, &receiver_->gao);
  ASSERT_NE(refs->Bindings(&receiver_->gao), nullptr);
  EXPECT_EQ(refs->Bindings(&receiver_->gao)->size(), 2u);
  EXPECT_EQ(refs->Bindings(&sender_->gao)->size(), 1u);
  EXPECT_NE(sender_->gao.uw_Status2 & OBJ_Status2_Referenced, 0);
  refs->fn_UnbindAll(&receiver_->gao);
  EXPECT_EQ(g_unbinds, 2);
  EXPECT_EQ(g_departed, &receiver_->gao);
  EXPECT_EQ(AI_gpst_UnbindGameObject, nullptr);
  // OnUnbind tries to bind each partner to the departing object again. Had one of those requests
  // been honoured, a list or a flag would be left here.
  for (TestObject* o : {receiver_, sender_, c}) {
    EXPECT_EQ(refs->Bindings(&o->gao), nullptr);
    EXPECT_EQ(o->gao.uw_Status2 & OBJ_Status2_Referenced, 0);
  }
}

class ObjectMessageTest : public MessageTest {
 protected:
  AIObjectManager* manager() { return AIObjectManager::GetInstance(); }
};

TEST_F(ObjectMessageTest, KeyedMessagesWaitForRoomAndForTheirReceiversRecord) {
  // The object recorded under the all-ones key serves as default sender: the keyed messages below
  // name no sender and arrive with this one.
  manager()->AddObject(0xFFFFFFFF, &sender_->gao);
  manager()->AddObject(10, &receiver_->gao);
  // One free slot, so the first tick delivers one of the three messages for key 10 and keeps two.
  // Once the box is emptied, the second tick delivers both.
  receiver_->box.ul_NbMessages = 4;
  AI_tdst_Message_ m = Message(5);
  for (int i = 0; i < 3; ++i) manager()->PostMessage(10, &m);
  manager()->PostMessage(11, &m);  // no record under 11: waits, never delivered
  AIObjectManager::Tick();
  EXPECT_EQ(receiver_->box.ul_NbMessages, 5u);
  EXPECT_EQ(receiver_->box.ast_Messages[4].pst_Sender.Get(), &sender_->gao);
  EXPECT_EQ(receiver_->box.ast_Messages[4].i_Id, 5);
  EXPECT_EQ(manager()->QueuedCount(10), 2u);
  receiver_->box.ul_NbMessages = 0;
  AIObjectManager::Tick();
  EXPECT_EQ(manager()->QueuedCount(10), 0u);
  EXPECT_EQ(g_messages, 3);
  // Messages for a key without a record are counted apart from the queues of recorded objects, and
  // they do not make the manager report pending work.
  EXPECT_EQ(manager()->WaitingCount(11), 1u);
  EXPECT_EQ(manager()->IsPending(), 0u);
  AIObjectManager::Reset();
  EXPECT_EQ(manager()->WaitingCount(11), 0u);
  EXPECT_EQ(manager()->GetDefaultSender(), nullptr);
}

TEST_F(ObjectMessageTest, PoolsGrowByBlocksOfSixtyFourAndDropEmptyOnes) {
  std::vector<AIObjectMessage*> messages;
  for (int i = 0; i < 64; ++i) messages.push_back(manager()->AllocateMessage());
  EXPECT_EQ(manager()->MessagePoolCount(), 1u);
  messages.push_back(manager()->AllocateMessage());
  EXPECT_EQ(manager()->MessagePoolCount(), 2u);
  // The first 64 messages fill the first block, so freeing them empties it and it is given back.
  // The 65th lives in the second block and stays valid until it is freed itself.
  for (int i = 0; i < 64; ++i) manager()->FreeMessage(messages[i]);
  EXPECT_EQ(manager()->MessagePoolCount(), 1u);
  manager()->FreeMessage(messages[64]);
  EXPECT_EQ(manager()->MessagePoolCount(), 0u);
}

// Builds a saved block in big-endian order: a 12-byte header of magic, content flag and count,
// then 48 bytes per entry, made of the receiver's key, eight floats and three words, the last
// being the message id. The count is separate from the number of entries written, so a block can
// claim more than it holds.
std::string Block(uint32_t content, uint32_t count, uint32_t entries) {
  host::ByteBuffer b;
  b.U32BE(AI_Cul_MessageBlockMagic);
  b.U32BE(content);
  b.U32BE(count);
  for (uint32_t i = 0; i < entries; ++i) {
    b.U32BE(10);
    for (int f = 0; f < 8; ++f) b.F32BE(1.5f);
    b.U32BE(7);
    b.U32BE(8);
    b.U32BE(100 + i);
  }
  return b.data();
}

TEST_F(ObjectMessageTest, SavedMessageBlocksRebuildTheQueuesOrFailWhole) {
  manager()->AddObject(10, &receiver_->gao);
  struct Case {
    std::string block;
    int32_t result;
    size_t queued;
  };
  std::string badMagic = Block(1, 1, 1);
  badMagic[0] = 'X';
  // Sizes decide most of these cases. Two entries take 12 + 2 * 48 = 108 bytes, while a count of
  // three would need 156. A single entry needs 60, so 59 is too short, and 11 bytes do not even
  // hold the header.
  const Case cases[] = {
      {Block(1, 2, 2), 1, 2},
      {Block(0, 5, 0), 1, 0},                     // no content: success, nothing queued
      {Block(1, 3, 2), 0, 0},                     // room for two of three: fails and clears them
      {Block(1, 1, 1).substr(0, 12 + 47), 0, 0},  // one byte short of its entry
      {Block(1, 1, 1).substr(0, 11), 0, 0},       // shorter than its header
      {badMagic, 0, 0},
  };
  for (const Case& c : cases) {
    AI_tdst_Message_ m = Message(1);
    // The expected counts leave this message out, which shows that a refused block empties the
    // queue just as a good one does.
    manager()->PostMessage(10, &m);  // cleared by every load
    EXPECT_EQ(manager()->LoadContent(c.block.data(), static_cast<uint32_t>(c.block.size())), c.result);
    EXPECT_EQ(manager()->QueuedCount(10), c.queued);
  }
  // The 60 bytes are the header and one whole entry. The block is a temporary that is gone after
  // this statement, yet the message is delivered later, so the manager cannot rely on the caller's
  // buffer.
  manager()->LoadContent(Block(1, 1, 1).data(), 60);
  receiver_->box.ul_NbMessages = 0;
  AIObjectManager::Tick();
  const AI_tdst_Message_& got = receiver_->box.ast_Messages[0];
  EXPECT_EQ(got.i_Id, 100);
  EXPECT_EQ(got.i_Int1, 7);
  EXPECT_EQ(got.st_Vector2.z, 1.5f);
  EXPECT_EQ(got.pst_Object.word(), 0u);
}

TEST_F(ObjectMessageTest, TheSavedContextRestoresTheCurrentOneAndRequeuesItsMessages) {
  auto* factory = FactoryDataManagement::Manager::GetInstance();
  manager()->AddObject(10, &receiver_->gao);
  factory->AllocateUniverseBuffer(16);
  FactoryDataManagement::Context* saved = factory->pst_Saved;
  saved->pc_Universe[3] = 42;
  // Index 8191 is the last of the 8192 entries, so a copy that stopped early would miss it.
  saved->ppv_Pointers[8191] = &receiver_->gao;
  saved->ul_NbPointers = 8192;
  const std::string block = Block(1, 1, 1);
  ASSERT_TRUE(saved->SetMessages(block.data(), static_cast<uint32_t>(block.size())));
  // Restoring takes two calls: this one copies the saved context over the current one, and
  // RestoreMessages then turns the message block into queued messages.
  factory->RestoreContext();
  EXPECT_EQ(factory->pst_Current->pc_Universe[3], 42);
  EXPECT_EQ(factory->pst_Current->ppv_Pointers[8191], &receiver_->gao) << "the whole pointer table is copied";
  factory->RestoreMessages();
  EXPECT_EQ(manager()->QueuedCount(10), 1u);
  factory->ResetAll();
  EXPECT_EQ(factory->pst_Current->ul_NbPointers, 0u);
  EXPECT_EQ(factory->pst_Current->pc_Messages, nullptr);
}

}  // namespace

namespace {

TEST_F(ObjectMessageTest, TheEngineReinitialisationRestoresTheSavedContextAndRequeuesItsMessages) {
  auto* factory = FactoryDataManagement::Manager::GetInstance();
  manager()->AddObject(10, &receiver_->gao);
  factory->AllocateUniverseBuffer(8);
  factory->pst_Saved->pc_Universe[0] = 5;
  factory->pst_Current->pc_Universe[0] = 9;
  const std::string block = Block(1, 2, 2);
  ASSERT_TRUE(factory->pst_Saved->SetMessages(block.data(), static_cast<uint32_t>(block.size())));
  AI_tdst_Message_ m = Message(1);
  // No object is recorded under key 11, so this message can only wait. It should vanish in the
  // reset, whereas the two in the saved block must come back.
  manager()->PostMessage(11, &m);
  // The factory context is restored with the universe's instance, so the universe needs one.
  AI_tdst_Instance_ universe{};
  WOR_gst_Universe.pst_UniverseInstance = &universe;
  ENG_Reinit();
  // The instance is a local of this test, so the universe must let go of it before the test
  // returns.
  WOR_gst_Universe.pst_UniverseInstance = nullptr;
  EXPECT_EQ(factory->pst_Current->pc_Universe[0], 5);
  EXPECT_EQ(manager()->WaitingCount(11), 0u) << "the keyed queues were reset";
  // The reset dropped the receiver's record too: the restored messages wait for the scripts to name it.
  EXPECT_EQ(manager()->WaitingCount(10), 2u);
}

}  // namespace

namespace {

// The instance comes from the engine's allocator because removing the object that owns it disposes
// of it. The memory is assigned as a whole before use, and the model's use is counted by hand to
// match the one given back on removal.
AI_tdst_Instance_* NewInstance(AI_tdst_Model_* model) {
  auto* i = static_cast<AI_tdst_Instance_*>(_MEM_p_Alloc(sizeof(AI_tdst_Instance_), "test"));
  *i = AI_tdst_Instance_{};
  i->pst_Model = model;
  ++model->uw_NbUses;
  return i;
}

TEST_F(MessageTest, DeletingAnObjectTellsTheObjectsBoundToItThroughCallback12) {
  // Objects of the object code, with the shell's own hooks.
  AI_SetObjectHooks(&ENG_gst_AIObjectHooks);
  ENG_FillObjectScriptHooks();
  OBJ_tdst_GameObject_* objects[2];
  for (auto*& o : objects) {
    o = OBJ_GameObject_Create(OBJ_IdFlag_Script | OBJ_IdFlag_Extended);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->pst_Extended, nullptr);
    o->ul_StatusAndControlFlags |= AI_Cul_CtrlScriptsRun;
    o->uc_MiscFlags |= AI_Cuc_MiscRefsResolved;
    o->pst_Extended->pst_Ai = NewInstance(&model_->model);
  }
  // Binding works both ways, so removing the first object raises the callback on the second. By
  // the time the second is removed it has no partner left, and the count stays at 1.
  AI_gpo_ReferenceManager->fn_Bind(objects[0], objects[1]);
  OBJ_GameObject_Remove(objects[0], 0);
  EXPECT_EQ(g_unbinds, 1);
  EXPECT_EQ(g_departed, objects[0]);
  EXPECT_EQ(AI_gpo_ReferenceManager->Bindings(objects[1]), nullptr);
  EXPECT_EQ(objects[1]->uw_Status2 & AI_Cuw_StatusBound, 0);
  OBJ_GameObject_Remove(objects[1], 0);
  EXPECT_EQ(g_unbinds, 1);
  EXPECT_EQ(model_->model.uw_NbUses, 0) << "each object's instance went with it";
}

}  // namespace
