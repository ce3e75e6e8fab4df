// The gallery's fan: each time it ends a move it asks its decision context what to do next. Its mind's
// first row holds what it sees (the walker near, itself tired); the rule set's rules are asked in turn,
// the first whose predicates hold gives the behaviour set, the set filters its moves against the mind's
// memory (a spin's cooldown, a hop's plays in a row) and the fan draws one of those allowed by weight. The
// move's code names it; the mind's attributes and the fan's personality size it: a hop lifts it along the
// personality's lift keys to the hop height, a spin turns it the spin's turns, a wave rocks it, a rest
// squashes it and leaves it fresh again. The scripts say what it chooses and how each move went.
#include <cstring>
#include <new>

#include "demo/scripts/DemoFan.h"
#include "demo/scripts/DemoFind.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIObjectManager.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_collision.h"
#include "engine/script/AIfunctions_debug.h"
#include "engine/script/AIfunctions_decision.h"
#include "engine/script/AIfunctions_math.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_personality.h"
#include "engine/script/AIfunctions_placement.h"
#include "framework/MEMdyn.h"
#include "platform/os/os_report.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFrameSeconds = 1.0f / 60.0f;
// A wave rocks it this far (radians) to either side, twice; a rest squashes it to this much of its height.
constexpr float kWaveTilt = 0.35f, kRestSquash = 0.75f;
constexpr int32_t kMaxAllowed = kFanMoves;
// The control bit with which an object's messages are delivered.
constexpr uint32_t kScriptsRun = 0x40000;

// The fan's decision context: a mind of its own, made from the file's default mind, whose attribute
// copies it owns (the mind frees them with itself).
struct FanContext : AI_SystemContext {
  AIMind* mind = nullptr;
  ~FanContext() override { delete mind; }
};

struct Fan {
  bool open = false;
  OBJ_tdst_GameObject_* fan = nullptr;
  OBJ_tdst_GameObject_* walker = nullptr;
  OBJ_tdst_GameObject_* wand = nullptr;
  MATH_tdst_Matrix_ wandStanding{};
  AI_System* system = nullptr;
  FanContext* context = nullptr;
  AI_Personality* personality = nullptr;
  AI_RuleSet* rules = nullptr;
  AIChunkSet* moves = nullptr;  // all its moves: while the set is enabled it moves
  MATH_tdst_Matrix_ standing{};
  MATH_tdst_Vector_ home{};
  // Its bounding box as it stands; a rest squashes the box with it.
  MATH_tdst_Vector_ boxMin{}, boxMax{};
  int32_t values[kFanValues] = {};
  int32_t frame = 0;
  // The move under way (-1: none), its frame and length; what it has done so far.
  int32_t move = -1, moveFrame = 0, moveLength = 0;
  float lifted = 0.0f, turned = 0.0f, tilted = 0.0f, peak = 0.0f, wandPeak = 0.0f, lowest = 1.0f;
  bool told = false;        // what the walker last told: it is near
  bool walkerNear = false;  // what the fan last heard
  bool cheering = false;    // the move under way cheers the walker
  int32_t cheers = 0;       // cheers since the last rest
  uint32_t seed = 0x2545F491u;
};

Fan g_fan;

AIMind* Mind() { return g_fan.context != nullptr ? g_fan.context->mind : nullptr; }

// A context for the fan's object, in one of the system's two slots; the system counts it as a user.
FanContext* NewContext(AI_System* s, uint32_t level) {
  const AIMind* model = s->pst_DefaultMind;
  int32_t slot = s->apst_Contexts[0] == nullptr ? 0 : s->apst_Contexts[1] == nullptr ? 1 : -1;
  if (model == nullptr || slot < 0) return nullptr;
  auto* mind = dynamic_cast<AIMind*>(s->CreateObject(AI_eChunk_Mind));
  auto* context = new (std::nothrow) FanContext;
  if (mind == nullptr || context == nullptr) {
    delete mind;
    delete context;
    return nullptr;
  }
  context->mind = mind;
  mind->ul_NameCrc = model->ul_NameCrc;
  mind->ul_Level = level;
  bool ok = mind->st_Memory.Init(s->ul_MemorySize0, s->ul_MemorySize1);
  if (ok && model->ul_NbRows > 0) {
    mind->pst_Rows = static_cast<AIMind::Row*>(
        _MEM_p_Alloc(static_cast<uint32_t>(sizeof(AIMind::Row) * model->ul_NbRows), "fan mind"));
    ok = mind->pst_Rows != nullptr;
    if (ok) {
      std::memcpy(mind->pst_Rows, model->pst_Rows, sizeof(AIMind::Row) * model->ul_NbRows);
      mind->ul_NbRows = model->ul_NbRows;
    }
  }
  if (ok && model->ul_NbAttributes > 0) {
    mind->ppst_Attributes = static_cast<AIMindAttribute**>(
        _MEM_p_Alloc(static_cast<uint32_t>(sizeof(AIMindAttribute*) * model->ul_NbAttributes), "fan mind"));
    ok = mind->ppst_Attributes != nullptr;
    for (uint32_t i = 0; ok && i < model->ul_NbAttributes; ++i) {
      AIMindAttribute* a = model->GetAttribute(i);
      mind->ppst_Attributes[i] = a != nullptr ? a->AllocCopy(mind) : nullptr;
      mind->ul_NbAttributes = i + 1;
    }
  }
  if (!ok) {
    delete context;
    return nullptr;
  }
  s->apst_Contexts[slot] = context;
  ++s->ul_RefCount;
  return context;
}

// The walker's side: when it comes near the fan or goes, it posts the fan a message by the fan's key,
// with where it is and on which frame.
void WalkerTells() {
  MATH_tdst_Vector_ at;
  AI_EvalFunc_OBJGetPos_C(g_fan.walker, &at);
  const bool nearBy = at.x > kFanNearFromX;
  AIObjectManager* messages = AIObjectManager::GetInstance();
  if (nearBy == g_fan.told || messages == nullptr) return;
  g_fan.told = nearBy;
  AI_tdst_Message_ m{};
  m.i_Id = nearBy ? kFanMessageNear : kFanMessageGone;
  m.st_Vector1 = at;
  m.i_Int1 = g_fan.frame;
  messages->PostMessage(kFanKey, &m);
}

// The fan's side: it reads its box, the latest message first; the latest says where the walker is.
void Listen() {
  bool latest = true;
  for (AI_tdst_Message_* m = AI_EvalFunc_MSGGet_C(g_fan.fan); m != nullptr && m->i_Id != 0;
       m = AI_EvalFunc_MSGGet_C(g_fan.fan)) {
    if (latest && (m->i_Id == kFanMessageNear || m->i_Id == kFanMessageGone)) {
      g_fan.walkerNear = m->i_Id == kFanMessageNear;
      OSReport("demo: the fan hears the walker %s on its frame %d (told on frame %d, at x %.2f)\n",
               g_fan.walkerNear ? "come near" : "go away", g_fan.frame, m->i_Int1,
               static_cast<double>(m->st_Vector1.x));
      latest = false;
    }
    AI_EvalFunc_MSGClearMessage_C(m);
  }
}

// What the fan knows, in its mind's first row: the walker near, as it last heard; itself tired.
void SetPredicates() {
  AIMind* mind = Mind();
  if (mind == nullptr || mind->ul_NbRows == 0) return;
  auto bits = static_cast<int32_t>(mind->pst_Rows[0].aul_Predicates[0]);
  bits = g_fan.walkerNear ? AI_EvalFunc_MATHBitSet_C(bits, kFanNearBit)
                          : AI_EvalFunc_MATHBitReset_C(bits, kFanNearBit);
  bits = g_fan.cheers >= g_fan.values[kFanTiredAfter] ? AI_EvalFunc_MATHBitSet_C(bits, kFanTiredBit)
                                                      : AI_EvalFunc_MATHBitReset_C(bits, kFanTiredBit);
  mind->pst_Rows[0].aul_Predicates[0] = static_cast<uint32_t>(bits);
}

// Whether a weighted move of the set must wait out a cooldown.
bool HasCooldown(AIBehaviourSet* set, AIMind* mind) {
  if (auto* ref = dynamic_cast<AIBehaviourSetRef*>(set)) set = ref->Referenced();
  for (uint32_t i = 0; set != nullptr && i < set->st_Weighted.ul_Nb; ++i) {
    auto* w = dynamic_cast<WeightedChunkBase*>(g_fan.system->GetChunk(set->st_Weighted.pul_Indices[i]));
    float cooldown = 0.0f;
    if (w != nullptr) w->st_Cooldown.Get(mind, cooldown);
    if (cooldown > 0.0f) return true;
  }
  return false;
}

uint32_t Draw(uint32_t sum) {
  g_fan.seed = g_fan.seed * 1103515245u + 12345u;
  return static_cast<uint32_t>(AI_EvalFunc_MTHModuloInt_C(static_cast<int32_t>((g_fan.seed >> 16) & 0x7FFF),
                                                          static_cast<int32_t>(sum)));
}

void Remember(AIMemory::Table& table, uint32_t slot, AIChunk* chunk, float now) {
  if (slot < table.ul_Count) table.pf_LastDrawn[slot] = now;
  if (table.pst_LastPlayed == chunk) {
    ++table.ul_Plays;
  } else {
    table.pst_LastPlayed = chunk;
    table.ul_Plays = 1;
  }
}

void Start(int32_t move, uint32_t rule, int32_t allowed, uint32_t moves, uint32_t weights, uint32_t weightSum,
           float now);

// Asks the rules in turn; the first that holds and allows a move gives the next one.
void Choose() {
  AIMind* mind = Mind();
  if (mind == nullptr || g_fan.rules == nullptr || (g_fan.moves != nullptr && !g_fan.moves->IsOK(mind)))
    return;
  // The gallery's own time: a visit repeats, whatever the host's speed.
  const float now = static_cast<float>(g_fan.frame) * kFrameSeconds;
  for (uint32_t i = 0; i < g_fan.rules->st_Rules.ul_Nb; ++i) {
    auto* rule = dynamic_cast<AIRule*>(g_fan.system->GetChunk(g_fan.rules->st_Rules.pul_Indices[i]));
    if (rule == nullptr || rule->st_Children.ul_Nb == 0 || !rule->IsOK(mind)) continue;
    auto* set = dynamic_cast<AIBehaviourSet*>(g_fan.system->GetChunk(rule->st_Children.pul_Indices[0]));
    if (set == nullptr || !set->IsOK(mind)) continue;
    WeightedChunk<AIBehaviour>* allowed[kMaxAllowed];
    // A set without cooldowns allows the same moves at any time: the engine's clock may filter it. The
    // cooldowns are counted in the gallery's time.
    const int32_t n = HasCooldown(set, mind) ? set->FilterAt(mind, allowed, kMaxAllowed, 0, now)
                                             : set->Filter(mind, allowed, kMaxAllowed, 0);
    uint32_t weights[kMaxAllowed], sum = 0;
    for (int32_t k = 0; k < n; ++k) {
      allowed[k]->st_Weight.Get(mind, weights[k]);
      sum += weights[k];
    }
    if (n == 0 || sum == 0) continue;
    uint32_t pick = Draw(sum);
    int32_t k = 0;
    while (k + 1 < n && pick >= weights[k]) pick -= weights[k++];
    AIBehaviour* behaviour = allowed[k]->Get();
    const char* code = behaviour != nullptr ? behaviour->GetCode() : nullptr;
    int32_t move = -1;
    for (int32_t m = 0; m < kFanMoves && code != nullptr; ++m)
      if (AI_EvalFunc_STRING_IsEqualTo_C(code, kFanMoveName[m]) != 0) move = m;
    if (move < 0) continue;
    Remember(mind->st_Memory.ast_Tables[AI_eMemory_Behaviours], behaviour->uw_MemorySlot, behaviour, now);
    Remember(mind->st_Memory.ast_Tables[AI_eMemory_Rules], i, rule, now);
    Start(move, rule->ul_NameCrc, n, set->Size(), sum, set->GetWeightSum(), now);
    return;
  }
}

void Start(int32_t move, uint32_t rule, int32_t allowed, uint32_t moves, uint32_t weights, uint32_t weightSum,
           float now) {
  AIMind* mind = Mind();
  g_fan.move = move;
  g_fan.cheering = rule == AI_crc32("CheerTheWalker");
  g_fan.moveFrame = 0;
  g_fan.moveLength = g_fan.values[move == kFanRest ? kFanRestFrames : kFanMoveFrames];
  g_fan.lifted = g_fan.turned = g_fan.tilted = 0.0f;
  g_fan.peak = g_fan.wandPeak = 0.0f;
  g_fan.lowest = 1.0f;
  AI_EvalFunc_OBJ_OrientTo_C(g_fan.fan, g_fan.walker);
  const AIChunk* played = mind->st_Memory.ast_Tables[AI_eMemory_Behaviours].pst_LastPlayed;
  OSReport(
      "demo: the fan %s: %s on its frame %d (%d allowed of %u, weighing %u of %u, %u in a row, drawn at %.2f "
      "s)\n",
      g_fan.cheering ? "cheers the walker" : "keeps calm", kFanMoveName[move], g_fan.frame, allowed, moves,
      weights, weightSum, mind->st_Memory.GetTimesPlayed(AI_eMemory_Behaviours, played),
      static_cast<double>(
          mind->st_Memory.GetLastTimeDrawn(AI_eMemory_Behaviours, static_cast<uint32_t>(move))));
  // The engine's debug trace of the choice.
  AI_EvalFunc_DbgPool_C();
  AI_EvalFunc_DbgTraceString_C(AI_EvalFunc_DbgFormatStrStr_C("fan: ", kFanMoveName[move]));
  AI_EvalFunc_DbgTraceFloat_C(now);
  AI_EvalFunc_DbgFlush_C();
}

// The hop's lift at frame f of the move, in percent: the personality's lift keys, joined by straight lines.
float Lift(int32_t f) {
  const AI_Personality* p = g_fan.personality;
  if (p == nullptr || p->uw_NbMoments == 0) return 0.0f;
  const AI_Personality::AI_st_Moment& keys = p->pst_Moments[0];
  for (uint32_t i = 1; i < keys.ul_NbPairs; ++i) {
    const int32_t f0 = keys.pl_Pairs[2 * i - 2], v0 = keys.pl_Pairs[2 * i - 1];
    const int32_t f1 = keys.pl_Pairs[2 * i], v1 = keys.pl_Pairs[2 * i + 1];
    if (f <= f1 && f1 > f0) {
      MATH_tdst_Vector_ a, b, at;
      AI_EvalFunc_CastVector_C(0.0f, 0.0f, static_cast<float>(v0), &a);
      AI_EvalFunc_CastVector_C(0.0f, 0.0f, static_cast<float>(v1), &b);
      AI_EvalFunc_MATHVecBlend_C(&a, &b, static_cast<float>(f - f0) / static_cast<float>(f1 - f0), &at);
      return at.z;
    }
  }
  return 0.0f;
}

void Step() {
  AIMind* mind = Mind();
  const float t = static_cast<float>(g_fan.moveFrame + 1) / static_cast<float>(g_fan.moveLength);
  switch (g_fan.move) {
    case kFanHop: {
      const float height = mind->GetAttributeValue(kFanHopHeight) * Lift(g_fan.moveFrame + 1) * 0.01f;
      MATH_tdst_Vector_ by;
      AI_EvalFunc_OBJMove_C(g_fan.fan, AI_EvalFunc_CastVector_C(0.0f, 0.0f, height - g_fan.lifted, &by));
      g_fan.lifted = height;
      MATH_tdst_Vector_ at;
      AI_EvalFunc_OBJGetPos_C(g_fan.fan, &at);
      if (at.z - g_fan.home.z > g_fan.peak) g_fan.peak = at.z - g_fan.home.z;
      // The wand hangs from the fan: it rises with it.
      if (g_fan.wand != nullptr) {
        AI_EvalFunc_OBJGetPos_C(g_fan.wand, &at);
        if (at.z - g_fan.wandStanding.T.z > g_fan.wandPeak) g_fan.wandPeak = at.z - g_fan.wandStanding.T.z;
      }
      break;
    }
    case kFanSpin: {
      // Eased in and out: half a cosine.
      const float angle =
          mind->GetAttributeValue(kFanSpinTurns) * kPi * (1.0f - AI_EvalFunc_MATHCosinus_C(kPi * t));
      AI_EvalFunc_OBJRotateLocalZ_C(g_fan.fan, angle - g_fan.turned);
      g_fan.turned = angle;
      break;
    }
    case kFanWave: {
      const float tilt = kWaveTilt * AI_EvalFunc_MATHSinus_C(4.0f * kPi * t);
      AI_EvalFunc_OBJRotateLocalY_C(g_fan.fan, tilt - g_fan.tilted);
      g_fan.tilted = tilt;
      break;
    }
    case kFanRest: {
      const float squash = 1.0f - (1.0f - kRestSquash) * AI_EvalFunc_MATHSinus_C(kPi * t);
      MATH_tdst_Vector_ scale;
      AI_EvalFunc_OBJ_ScaleSet_C(g_fan.fan, AI_EvalFunc_CastVector_C(1.0f, 1.0f, squash, &scale));
      MATH_tdst_Vector_ top = g_fan.boxMax;
      top.z = g_fan.boxMin.z + (g_fan.boxMax.z - g_fan.boxMin.z) * squash;
      AI_EvalFunc_BVMaxSet_C(g_fan.fan, &top);
      // How low it is now, from its box.
      MATH_tdst_Vector_ low, high;
      AI_EvalFunc_BVMinGet_C(g_fan.fan, &low);
      AI_EvalFunc_BVMaxGet_C(g_fan.fan, &high);
      const float height = (high.z - low.z) / (g_fan.boxMax.z - g_fan.boxMin.z);
      if (height < g_fan.lowest) g_fan.lowest = height;
      break;
    }
    default:
      break;
  }
  if (++g_fan.moveFrame < g_fan.moveLength) return;
  switch (g_fan.move) {
    case kFanHop:
      OSReport("demo: the fan's hop rose %.2f, its wand %.2f\n", static_cast<double>(g_fan.peak),
               static_cast<double>(g_fan.wandPeak));
      break;
    case kFanSpin:
      OSReport("demo: the fan's spin turned %.2f times\n", static_cast<double>(g_fan.turned / (2.0f * kPi)));
      break;
    case kFanRest:
      AI_EvalFunc_BVMaxSet_C(g_fan.fan, &g_fan.boxMax);
      OSReport("demo: the fan rested, down to %.2f of its height\n", static_cast<double>(g_fan.lowest));
      break;
    default:
      break;
  }
  if (g_fan.move == kFanRest)
    g_fan.cheers = 0;
  else if (g_fan.cheering)
    g_fan.cheers = AI_EvalFunc_MATH_IntMin_C(g_fan.cheers + 1, g_fan.values[kFanTiredAfter]);
  g_fan.move = -1;
}

}  // namespace

void OpenGalleryFan(WOR_tdst_World_* world, OBJ_tdst_GameObject_* walker) {
  g_fan = Fan();
  g_fan.walker = walker;
  g_fan.fan = DEMO_pst_FindVisibleAt(world, kFanX, kFanY, kGalleryFloor);
  OBJ_tdst_ExtraParts_* x = g_fan.fan != nullptr ? g_fan.fan->pst_Extended : nullptr;
  g_fan.system = AI_System::msp_AI_System;
  if (x == nullptr || walker == nullptr || g_fan.system == nullptr || g_fan.system->b_Loaded == 0 ||
      x->pst_Personalities == nullptr || x->pst_Personalities->ul_Count == 0) {
    OSReport("demo: the gallery's fan is missing its mind or its personality\n");
    return;
  }
  g_fan.personality = static_cast<AI_Personality*>(x->pst_Personalities->apst_Personalities[0]);
  const AI_Personality* p = g_fan.personality;
  for (int32_t v = 0; v < kFanValues; ++v)
    g_fan.values[v] = p != nullptr && v < p->uw_NbValues ? p->pl_Values[v] : kFanPersonality[v];
  const uint32_t rulesName = AI_crc32(kFanRules), movesName = AI_crc32(kFanMovesSet);
  for (uint32_t i = 0; i < g_fan.system->ul_NbChunks; ++i) {
    AIChunk* c = g_fan.system->GetChunk(i);
    if (c != nullptr && c->ul_NameCrc == rulesName) g_fan.rules = dynamic_cast<AI_RuleSet*>(c);
    if (c != nullptr && c->ul_NameCrc == movesName) g_fan.moves = dynamic_cast<AIChunkSet*>(c);
  }
  constexpr int32_t kBox = 1;
  if (g_fan.rules == nullptr || AI_EvalFunc_BVTypeGet_C(g_fan.fan) != kBox) {
    OSReport("demo: the gallery's fan has no rules or no box\n");
    return;
  }
  g_fan.context = NewContext(g_fan.system, static_cast<uint32_t>(g_fan.values[kFanLevel]));
  if (g_fan.context == nullptr) {
    OSReport("demo: the gallery's fan cannot think\n");
    return;
  }
  x->pst_SystemContext = g_fan.context;
  // It listens while the gallery is open: a message box, its messages delivered, its key known.
  AI_EvalFunc_MSGOn_C(g_fan.fan);
  if (AI_EvalFunc_OBJ_FlagsIdentityTest_C(g_fan.fan, OBJ_IdFlag_MessageBox) == 0)
    OSReport("demo: the gallery's fan has no message box\n");
  AI_EvalFunc_OBJ_FlagsControlSet_C(g_fan.fan, kScriptsRun, 0);
  if (AIObjectManager* messages = AIObjectManager::GetInstance()) messages->AddObject(kFanKey, g_fan.fan);
  AI_EvalFunc_OBJGetPos_C(g_fan.fan, &g_fan.home);
  g_fan.standing = *g_fan.fan->pst_GlobalMatrix;
  AI_EvalFunc_BVMinGet_C(g_fan.fan, &g_fan.boxMin);
  AI_EvalFunc_BVMaxGet_C(g_fan.fan, &g_fan.boxMax);
  // It takes up its wand: the wand hangs from it where it stands.
  g_fan.wand = DEMO_pst_FindVisibleAt(world, kFanWandX, kFanY, kGalleryFloor);
  if (g_fan.wand != nullptr) {
    g_fan.wandStanding = *g_fan.wand->pst_GlobalMatrix;
    AI_EvalFunc_OBJ_HierarchySet_C(g_fan.wand, g_fan.fan);
    OSReport("demo: the fan %s its wand\n",
             AI_EvalFunc_OBJ_HierarchyGet_C(g_fan.wand) == g_fan.fan ? "takes up" : "cannot take up");
  }
  g_fan.open = true;
  const AIMind* mind = Mind();
  AIMindAttribute* waveWeight = mind->GetAttribute(kFanWaveWeight);
  AIMindAttribute* cheerWord = mind->GetAttribute(kFanCheerWord);
  const char* cheer = cheerWord != nullptr ? cheerWord->GetValueString() : nullptr;
  // The personality's block holds its name, not terminated.
  const bool named = p != nullptr && p->pc_Block != nullptr;
  OSReport(
      "demo: the gallery's fan (%.*s, level %d) has %u attributes: energy %.2f, wave weight %u, hop %.2f, "
      "spin "
      "%.2f turns; it cheers \"%s\"\n",
      named ? static_cast<int>(p->ul_BlockSize) : 1, named ? p->pc_Block : "?", g_fan.values[kFanLevel],
      mind->ul_NbAttributes, static_cast<double>(mind->GetAttributeValue(kFanEnergy)),
      waveWeight != nullptr ? waveWeight->GetValueInteger(mind->ul_Level, 0) : 0u,
      static_cast<double>(mind->GetAttributeValue(kFanHopHeight)),
      static_cast<double>(mind->GetAttributeValue(kFanSpinTurns)), cheer != nullptr ? cheer : "");
  // Its energy is its level's, as the level calibrator holds it.
  if (mind->GetAttributeValue(kFanEnergy) != g_fan.system->GetLevelCalibratorValue(0, mind->ul_Level))
    OSReport("demo: the gallery's fan's energy is not its level's\n");
}

void GalleryFanFrame(int32_t frame) {
  if (!g_fan.open) return;
  g_fan.frame = frame;
  Listen();
  WalkerTells();
  SetPredicates();
  if (g_fan.move < 0) Choose();
  if (g_fan.move >= 0) Step();
}

void CloseGalleryFan() {
  if (!g_fan.open) return;
  g_fan.open = false;
  // Back where it stood, upright, and it forgets: its context goes with the visit.
  *g_fan.fan->pst_GlobalMatrix = g_fan.standing;
  if (g_fan.wand != nullptr) {
    AI_EvalFunc_OBJ_HierarchyReset_C(g_fan.wand);
    *g_fan.wand->pst_GlobalMatrix = g_fan.wandStanding;
    OSReport("demo: the fan puts down its wand%s\n",
             AI_EvalFunc_OBJ_HierarchyGet_C(g_fan.wand) == nullptr ? "" : ", which still hangs from it");
  }
  AI_EvalFunc_BVMaxSet_C(g_fan.fan, &g_fan.boxMax);
  AI_EvalFunc_OBJSetPos_C(g_fan.fan, &g_fan.home);
  if (OBJ_tdst_ExtraParts_* x = g_fan.fan->pst_Extended) x->pst_SystemContext = nullptr;
  // Its rules and moves start afresh at the next visit.
  for (uint32_t i = 0; i < g_fan.rules->st_Rules.ul_Nb; ++i)
    if (AIChunk* rule = g_fan.system->GetChunk(g_fan.rules->st_Rules.pul_Indices[i])) rule->Reset();
  if (g_fan.moves != nullptr) g_fan.moves->Reset();
  // It stops listening; what the walker told it since waits in the queue for its next visit.
  AI_EvalFunc_OBJ_FlagsControlSet_C(g_fan.fan, 0, kScriptsRun);
  AI_EvalFunc_MSG_Off_C(g_fan.fan);
  AI_System* system = g_fan.system;
  system->DestroySystemContext(g_fan.context);
  g_fan.context = nullptr;
  OSReport("demo: the fan forgets the visit; the decision system keeps %u user%s\n", system->ul_RefCount,
           system->ul_RefCount == 1 ? "" : "s");
}

}  // namespace demo
