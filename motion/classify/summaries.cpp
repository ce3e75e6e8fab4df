/*
 * Sorts the motions of a set into groups of alike moves. Each motion is reduced to a magnitude, a
 * length, an orientation and an impulse code, and pairs of motions get a classifier score; groups
 * are picked one at a time from both, then merged where they come out alike. The summary and score
 * tables are indexed by position in the parent set and must grow with it, while the groups are
 * made anew whenever update finds upToDate false. The resulting group numbers are written into the
 * motions themselves.
 */
#include "motion/classify/summaries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "motion/classify/gaussianClassifier.h"
#include "motion/classify/segmenterFactoryOps.h"
#include "motion/consoleMsg.h"
#include "motion/core/segmenterFactory.h"

namespace lm {

namespace {

constexpr float kFltMax = FLT_MAX;
const char* const kRollLabels[] = {" (flat, ", " (coRight, ", " (coLeft, ", " (-- , "};
const char* const kPitchLabels[] = {"pointUp)", "pointDown)", "level)"};

// Does no checks: parentSet must be set and the index must lie within it.
const motion& member(const summarize& s, int32_t index) {
  return *(*s.parentSet)[static_cast<uint32_t>(index)];
}
uint32_t memberCount(const summarize& s) {
  return s.parentSet != nullptr ? static_cast<uint32_t>(s.parentSet->size()) : 0;
}

// Keeps the present segmenter while the threshold is unchanged. The empty list of sets means that
// building one here leaves the recorded motions alone.
void makeSegmenter(summarize& s) {
  if (s.segFactory != nullptr && s.segFactory->getStartThreshold() == s.segParameter) return;
  destroySegmenter(s);
  s.segFactory = VeVeza::heapNew<segmenterFactory>(s.segParameter);
  if (s.segFactory == nullptr) return;
  VeVeza::consoleList<motionSet*> noSets;
  VeVeza::consoleList<motion*> removed;
  s.cutSegmenter = newSegmenter(*s.segFactory, noSets, removed);
}

// Standard motions are scored as they are, others on copies cut to their move and freed here. Only
// a is tested, so both motions of a pair are expected to be of one kind. A pair that cannot be
// scored gets the largest float, which ranks it last, since chooseNextGroup prefers low scores.
float scorePair(summarize& s, const motion& a, const motion& b) {
  const auto* c = dynamic_cast<const gaussianXMotionClassifier*>(s.scoreClassifier);
  if (c == nullptr) return kFltMax;
  if (embeddedMotion::isStandard(&a)) return c->calcGaussianScores(a, b);
  motion* a2 = createUnembedded(a, s.segFactory, s.cutSegmenter);
  motion* b2 = createUnembedded(b, s.segFactory, s.cutSegmenter);
  const float score = (a2 != nullptr && b2 != nullptr) ? c->calcGaussianScores(*a2, *b2) : kFltMax;
  VeVeza::heapDelete(a2);
  VeVeza::heapDelete(b2);
  return score;
}

bool differ(const lmGroupSummary& S, const lmGroupSummary& T) {
  return semanticDiffMagnitude(S.maxGMag, T.maxGMag) || semanticDiffTime(S.maxGLen, T.maxGLen) ||
         semanticDiffOrient(S.initOrient, T.initOrient) || semanticDiffImpulse(S.initImpulse, T.initImpulse);
}

const lmGroupSummary& summaryOf(const summarize& s, int32_t index) {
  return s.motionSummaries[static_cast<uint32_t>(index)];
}

float pairScore(const summarize& s, int32_t a, int32_t b) {
  return s.pairScores[static_cast<uint32_t>(a)][static_cast<uint32_t>(b)];
}

}  // namespace

// Upkeep ----------------------------------------------------------------------------------------------

void makeSummary(motionSet& set, const VeVeza::string& name) {
  initializeAndCreate(set.gsProcSummary, &set, name);
}

void addSummarizedMotion(motionSet& set, motion* m) {
  set.push_back(m);
  set.gsProcSummary.upToDate = false;
  // A summary that was never given its tables (one read from data) is rebuilt whole by its next update.
  if (set.gsProcSummary.scoreClassifier == nullptr || set.gsProcSummary.parentSet != &set) return;
  addMotion(set.gsProcSummary, static_cast<int32_t>(set.size()) - 1);
}

void initializeAndCreate(summarize& s, const motionSet* set, const VeVeza::string& name) {
  // The parent must be in place before the tables are built, as their size comes from it. The
  // const is dropped because createSummary writes group numbers into the set's motions.
  s.parentSet = const_cast<motionSet*>(set);
  s.className = name;
  initializeTransients(s);
  update(s);
}

void destroySegmenter(summarize& s) {
  VeVeza::heapDelete(s.cutSegmenter);
  s.cutSegmenter = nullptr;
  VeVeza::heapDelete(s.segFactory);
  s.segFactory = nullptr;
}

// Builds the summaries and scores for the whole set; the grouping is left to update. Each
// unordered pair is scored once and stored both ways, so 4 motions cost 6 scorings.
void initializeTransients(summarize& s) {
  if (s.scoreClassifier == nullptr) s.scoreClassifier = VeVeza::heapNew<fancyGaussianClassifier>();
  s.upToDate = false;
  const uint32_t n = memberCount(s);
  s.classGestIndices.clear();
  for (uint32_t i = 0; i < n; ++i) s.classGestIndices.push_back(static_cast<int32_t>(i));
  if (s.pairScores.size() > n) s.pairScores.resize(n);
  while (s.pairScores.size() < n) s.pairScores.emplace_back(n, -1.0f);
  s.motionSummaries.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    summarizeMotion(member(s, static_cast<int32_t>(i)), s.motionSummaries[i], s.segParameter);
  // scorePair cuts embedded motions with this segmenter, so it is made before the pair loop.
  makeSegmenter(s);
  for (uint32_t j = 0; j < s.classGestIndices.size(); ++j) {
    for (uint32_t k = j + 1; k < s.classGestIndices.size(); ++k) {
      const int32_t a = s.classGestIndices[j];
      const int32_t b = s.classGestIndices[k];
      const float score = scorePair(s, member(s, a), member(s, b));
      auto& rowA = s.pairScores[static_cast<uint32_t>(a)];
      auto& rowB = s.pairScores[static_cast<uint32_t>(b)];
      // Rows kept from before may be shorter than the set.
      if (rowA.size() <= static_cast<uint32_t>(b)) rowA.resize(static_cast<uint32_t>(b) + 1, -1.0f);
      if (rowB.size() <= static_cast<uint32_t>(a)) rowB.resize(static_cast<uint32_t>(a) + 1, -1.0f);
      rowA[static_cast<uint32_t>(b)] = score;
      rowB[static_cast<uint32_t>(a)] = score;
    }
  }
}

void addMotion(summarize& s, int32_t index) {
  if (index < 0 || static_cast<uint32_t>(index) >= memberCount(s)) return;
  // The tables must hold exactly the set's first index motions; otherwise they are built again whole.
  if (s.motionSummaries.size() != static_cast<uint32_t>(index) ||
      s.pairScores.size() != static_cast<uint32_t>(index)) {
    initializeTransients(s);
    return;
  }
  s.motionSummaries.emplace_back();
  summarizeMotion(member(s, index), s.motionSummaries.back(), 0.0f);
  s.classGestIndices.push_back(index);
  makeSegmenter(s);
  // The new row gets index + 1 entries and each older row one more, which keeps a square table
  // square: adding index 3 turns 3 by 3 into 4 by 4.
  s.pairScores.emplace_back(static_cast<uint32_t>(index) + 1, -1.0f);
  for (int32_t i = 0; i < index; ++i) {
    const float score = scorePair(s, member(s, i), member(s, index));
    s.pairScores[static_cast<uint32_t>(i)].push_back(score);
    s.pairScores.back()[static_cast<uint32_t>(i)] = score;
  }
}

void update(summarize& s) {
  if (s.scoreClassifier == nullptr) initializeTransients(s);
  if (!s.upToDate) {
    // createSummary may have narrowed this list to the motions with tables, and it appends to the
    // group lists, so all of them are reset first.
    s.classGestIndices.clear();
    for (uint32_t i = 0; i < memberCount(s); ++i) s.classGestIndices.push_back(static_cast<int32_t>(i));
    s.groupMembership.gl.clear();
    s.lgs.clear();
    s.non0Orient.clear();
    s.non0Motions.clear();
    createSummary(s);
  }
  s.upToDate = true;
}

// One motion -----------------------------------------------------------------------------------------

motion* createUnembedded(const motion& m, segmenterFactory* factory, segmenter* seg) {
  const auto* e = dynamic_cast<const embeddedMotion*>(&m);
  embeddedMotion* copy = e != nullptr ? VeVeza::heapNew<embeddedMotion>(*e, false) : nullptr;
  if (copy == nullptr) return nullptr;
  // The start is moved on the copy, before unembed cuts it to its move, so the source keeps its
  // own bounds.
  if (factory != nullptr && seg != nullptr) shiftStart(*seg, 0, *copy);
  copy->unembed();
  return copy;
}

// Despite their names, maxGMag receives the mean length of the processed sample vectors, and
// maxGLen the raw span they cover divided by 200: raw positions 10 to 210 give 1.0. Orientation
// and impulse stay -1 when there are too few samples.
void summarizeMotion(const motion& source, lmGroupSummary& out, float segParameter) {
  const motion* m = &source;
  motion* cut = nullptr;
  if (!embeddedMotion::isStandard(&source)) {
    segmenterFactory factory(segParameter);
    VeVeza::consoleList<motionSet*> noSets;
    VeVeza::consoleList<motion*> removed;
    segmenter* seg = newSegmenter(factory, noSets, removed);
    cut = createUnembedded(source, &factory, seg);
    VeVeza::heapDelete(seg);
    if (cut != nullptr) m = cut;
  }
  float sum = 0.0f;
  for (const motionElement& e : m->gproc) sum += std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
  out.maxGMag = sum / static_cast<float>(std::max<size_t>(m->gproc.size(), 1));
  out.maxGLen = 0.0f;
  if (!m->proc2RawMap.empty()) {
    out.maxGLen = static_cast<float>(m->proc2RawMap.back() - m->proc2RawMap.front()) / 200.0f;
  }
  out.initOrient = -1;
  out.initImpulse = -1;
  if (m->graw.size() > 5 && m->gproc.size() > 1) {
    float gx = 0.0f, gy = 0.0f, gz = 0.0f;
    for (uint32_t i = 0; i < 5; ++i) {
      gx += m->graw[i].x;
      gy += m->graw[i].y;
      gz += m->graw[i].z;
    }
    gx /= 5.0f;
    gy /= 5.0f;
    gz /= 5.0f;
    // The average of the first five raw samples serves as the rest reading. Its length must be
    // near 1, as for gravity alone in units of g, or the orientation stays unknown.
    const float g = std::sqrt(gx * gx + gy * gy + gz * gz);
    if (g > 0.7f && g < 1.3f) out.initOrient = summarizeOrientation(gx, gy, gz, false);
    float ax = 0.0f, ay = 0.0f, az = 0.0f;
    if (m->gproc.size() == 2) {
      ax = m->gproc[1].x;
      ay = m->gproc[1].y;
      az = m->gproc[1].z;
    } else {
      const uint32_t mapSize = static_cast<uint32_t>(m->proc2RawMap.size());
      const int32_t after = mapSize > 1 ? m->proc2RawMap[1] : 0;
      // Averages processed samples from index 2 on while their raw positions lie less than 17 past
      // that of index 1. With the map 0, 4, 9, 15, 20, 23, j stops at 5 because 23 - 4 is 19, so
      // samples 2 to 4 are averaged.
      uint32_t j = 3;
      while (j < mapSize && j < m->gproc.size() && m->proc2RawMap[j] - after < 17) ++j;
      j = std::min<uint32_t>(j, static_cast<uint32_t>(m->gproc.size()));
      for (uint32_t i = 2; i < j; ++i) {
        ax += m->gproc[i].x;
        ay += m->gproc[i].y;
        az += m->gproc[i].z;
      }
      const float count = static_cast<float>(j > 2 ? j - 2 : 1);
      ax /= count;
      ay /= count;
      az /= count;
    }
    out.initImpulse = summarizeImpulse(gx, gy, gz, ax, ay, az, false);
  }
  VeVeza::heapDelete(cut);
}

// Packs roll (0 to 3) and pitch (0 to 2) into one code from 0 to 11, which createSummary takes
// apart again. For x = 0.3, y = 0.1, z = 0, roll is 2 and pitch is 2, giving 2 + 4 * 2 = 10.
orientationType summarizeOrientation(float x, float y, float z, bool print) {
  int32_t roll = 3;
  if (y <= -0.9f) {
    roll = 0;
  } else if (x > 0.2f && y < 0.5f) {
    roll = 2;
  } else if (x < -0.2f && y < 0.5f) {
    roll = 1;
  }
  const int32_t pitch = z < -0.3f ? 0 : (z > 0.2f ? 1 : 2);
  if (print) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s%s", kRollLabels[roll], kPitchLabels[pitch]);
    VeVeza::ikPrintF("%s", text);
    for (size_t i = std::strlen(text); i < 20; ++i) VeVeza::ikPrintF(" ");
  }
  return roll + 4 * pitch;
}

// Measures how far the move departs from the rest reading along the rest direction, weighting the
// change on each axis by that axis's signed square. With rest (0, -1, 0) and move (0, -1.5, 0), r
// is (-1 * -0.5) / 1 = 0.5, which gives 12, up. Codes 12 to 14 follow on from the orientation
// codes.
impulseType summarizeImpulse(float gx, float gy, float gz, float ax, float ay, float az, bool print) {
  const float sx = gx < 0.0f ? -gx * gx : gx * gx;
  const float sy = gy < 0.0f ? -gy * gy : gy * gy;
  const float sz = gz < 0.0f ? -gz * gz : gz * gz;
  const float n = gx * gx + gy * gy + gz * gz;
  const float r = (sx * (ax - gx) + sy * (ay - gy) + sz * (az - gz)) / n;
  impulseType result = 14;
  if (r <= -0.25f) {
    result = 13;
  } else if (r >= 0.25f) {
    result = 12;
  }
  if (print) VeVeza::ikPrintF("%s", result == 12 ? " up   " : (result == 13 ? " down " : " --   "));
  return result;
}

// Grouping -------------------------------------------------------------------------------------------

bool semanticDiffMagnitude(float a, float b) {
  // With b = 1, values from 0.67 to 1.5 count as alike. The limits are not exact reciprocals, so
  // argument order matters near the edges: 1.495 against 1 is alike, 1 against 1.495 is not.
  return static_cast<double>(a) > 1.5 * static_cast<double>(b) || a < 0.67f * b;
}

bool semanticDiffTime(float a, float b) { return a > 1.5f * b || a < 0.67f * b; }

bool semanticDiffOrient(orientationType a, orientationType b) { return a != b; }

bool semanticDiffImpulse(impulseType a, impulseType b) { return a != b; }

// Averages the scores of unlike and alike pairs apart, over motions not yet in a group, so the
// means shift as groups are taken out. A kind with no pairs yields 0.
void walkScoress(const summarize& s, const VeVeza::consoleList<int32_t>& assigned, float& diffMean,
                 float& sameMean) {
  diffMean = 0.0f;
  sameMean = 0.0f;
  int32_t diffCount = 0;
  int32_t sameCount = 0;
  const auto& idx = s.classGestIndices;
  for (uint32_t j = 0; j < idx.size(); ++j) {
    for (uint32_t k = j + 1; k < idx.size(); ++k) {
      const int32_t a = idx[j];
      const int32_t b = idx[k];
      if (assigned[static_cast<uint32_t>(a)] != 0 || assigned[static_cast<uint32_t>(b)] != 0) continue;
      if (differ(summaryOf(s, a), summaryOf(s, b))) {
        diffMean += pairScore(s, a, b);
        ++diffCount;
      } else {
        sameMean += pairScore(s, a, b);
        ++sameCount;
      }
    }
  }
  diffMean /= static_cast<float>(std::max(diffCount, 1));
  sameMean /= static_cast<float>(std::max(sameCount, 1));
}

// Moves at least one motion into group as long as a listed motion is unassigned, which
// createSummary's loop relies on to finish its work.
void chooseNextGroup(const summarize& s, float diffMean, float sameMean,
                     VeVeza::consoleList<int32_t>& assigned, VeVeza::consolePersistList<int32_t>& group) {
  const auto& idx = s.classGestIndices;
  auto takeAll = [&] {
    for (int32_t i : idx) {
      if (assigned[static_cast<uint32_t>(i)] != 0) continue;
      group.push_back(i);
      assigned[static_cast<uint32_t>(i)] = 1;
    }
  };
  // When unlike pairs score hardly worse than alike ones, the scores cannot separate the motions
  // and the rest form one group: with sameMean 10 and diffMean 10.4, the limit is 10.5.
  if (diffMean < 1.05f * sameMean) {
    takeAll();
    return;
  }
  // Starting at the mean admits only alike pairs that score no worse than average.
  float bestScore = sameMean;
  int32_t seed = -1;
  VeVeza::string bestName("ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ");
  for (uint32_t j = 0; j < idx.size(); ++j) {
    for (uint32_t k = j + 1; k < idx.size(); ++k) {
      const int32_t a = idx[j];
      const int32_t b = idx[k];
      if (assigned[static_cast<uint32_t>(a)] != 0 || assigned[static_cast<uint32_t>(b)] != 0) continue;
      if (differ(summaryOf(s, a), summaryOf(s, b))) continue;
      const float d = pairScore(s, a, b);
      // The negated form also skips a NaN score.
      if (!(d <= bestScore)) continue;
      const metadata* ma = member(s, a).getMetadata();
      const metadata* mb = member(s, b).getMetadata();
      int32_t candidate = a;
      if (ma != nullptr && mb != nullptr) {
        if (std::strcmp(mb->getName().c_str(), ma->getName().c_str()) < 0) candidate = b;
        // Two infinite scores need their own test, because infinity minus infinity is NaN and
        // fails the tolerance check.
        const bool tie =
            std::fabs(d - bestScore) <= 1e-05f || (std::isinf(d) && d > 0 && std::isinf(bestScore));
        const metadata* mc = member(s, candidate).getMetadata();
        if (tie && std::strcmp(mc->getName().c_str(), bestName.c_str()) > 0) continue;
        bestName = mc->getName();
      } else {
        // Without metadata the first motion is taken; a later tie is compared with an empty name.
        bestName.clear();
      }
      seed = candidate;
      bestScore = d;
    }
  }
  // No pair qualified, as when a single motion is left or all remaining ones are unlike.
  if (seed < 0) {
    takeAll();
    return;
  }
  assigned[static_cast<uint32_t>(seed)] = 1;
  group.push_back(seed);
  for (int32_t x : idx) {
    if (x == seed || assigned[static_cast<uint32_t>(x)] != 0) continue;
    // Closeness to the seed alone decides here, without looking at the summaries: with sameMean 4,
    // motions scoring 3 and 4 join, and one scoring 5 waits for a later group.
    if (pairScore(s, seed, x) <= sameMean) {
      group.push_back(x);
      assigned[static_cast<uint32_t>(x)] = 1;
    }
  }
}

// Expects empty group lists, as update leaves them, and fills gl, lgs, non0Orient and non0Motions
// in step, one entry per group.
void createSummary(summarize& s) {
  VeVeza::consoleList<int32_t> assigned(memberCount(s), 0);
  // Motions beyond the tables (a set grown without them) are not grouped.
  VeVeza::consolePersistList<int32_t> covered;
  for (int32_t i : s.classGestIndices)
    if (static_cast<uint32_t>(i) < s.motionSummaries.size() &&
        static_cast<uint32_t>(i) < s.pairScores.size() && static_cast<uint32_t>(i) < assigned.size())
      covered.push_back(i);
  s.classGestIndices = covered;
  int64_t remaining = static_cast<int64_t>(s.classGestIndices.size());
  while (remaining > 0) {
    float diffMean = 0.0f;
    float sameMean = 0.0f;
    walkScoress(s, assigned, diffMean, sameMean);
    VeVeza::consolePersistList<int32_t> group;
    chooseNextGroup(s, diffMean, sameMean, assigned, group);
    if (group.empty()) break;
    remaining -= static_cast<int64_t>(group.size());
    s.groupMembership.gl.push_back(group);
  }
  for (const auto& g : s.groupMembership.gl) {
    s.non0Orient.push_back(0);
    s.non0Motions.push_back(0);
    groupSummary gs;
    gs.maxGMag = 0.0f;
    gs.minGMag = kFltMax;
    gs.maxGLen = 0.0f;
    gs.minGLen = kFltMax;
    gs.initOrient = -1;
    gs.initImpulse = -1;
    gs.numMembers = static_cast<int32_t>(g.size());
    int32_t noOrient = 0, flat = 0, rollBalance = 0, neitherRoll = 0, pitchBalance = 0, level = 0;
    int32_t up = 0, down = 0, neither = 0;
    int32_t& orientKnown = s.non0Orient.back();
    int32_t& impulseKnown = s.non0Motions.back();
    for (int32_t i : g) {
      const lmGroupSummary& S = summaryOf(s, i);
      gs.maxGMag = std::max(gs.maxGMag, S.maxGMag);
      gs.minGMag = std::min(gs.minGMag, S.maxGMag);
      if (S.initOrient == -1) {
        ++noOrient;
      } else if (S.initOrient >= 0 && S.initOrient <= 11) {
        // Undoes roll + 4 * pitch: 10 gives roll 2 and pitch 2. Rolls 1 and 2 cancel each other in
        // one balance, as do pitches 0 and 1.
        const int32_t roll = S.initOrient % 4;
        const int32_t pitch = S.initOrient / 4;
        if (roll == 0) ++flat;
        if (roll == 1) ++rollBalance;
        if (roll == 2) --rollBalance;
        if (roll == 3) ++neitherRoll;
        if (pitch == 0) ++pitchBalance;
        if (pitch == 1) --pitchBalance;
        if (pitch == 2) ++level;
      } else {
        VEVEZA_WARN("Woa.  Ori failed");
      }
      if (S.initOrient != -1) ++orientKnown;
      if (S.initImpulse == 12 || S.initImpulse == 13 || S.initImpulse == 14) {
        if (S.initImpulse == 12) ++up;
        if (S.initImpulse == 13) ++down;
        if (S.initImpulse == 14) ++neither;
        ++impulseKnown;
      }
      gs.maxGLen = std::max(gs.maxGLen, S.maxGLen);
      gs.minGLen = std::min(gs.minGLen, S.maxGLen);
    }
    // A direction wins when its lead is at least the number of neutral votes: 3 up, 1 down and 2
    // neutral give 2 >= 2, so up. Orientation can be settled in this branch because
    // summarizeMotion sets one only along with an impulse.
    if (impulseKnown > 0) {
      if (up - down >= neither) {
        gs.initImpulse = 12;
      } else if (down - up >= neither) {
        gs.initImpulse = 13;
      } else {
        gs.initImpulse = 14;
      }
      // The orientation stays -1 if motions without one outnumber the strongest vote. For rolls 1,
      // 1, 2 and pitches 2, 2, 0, level is 2 against a pitch balance of 1, and the roll balance is
      // 1, so the code is 1 + 4 * 2 = 9.
      const int32_t largest =
          std::max({level, std::abs(pitchBalance), std::abs(rollBalance), neitherRoll, flat});
      if (largest >= noOrient) {
        int32_t pitch = pitchBalance >= 0 ? 0 : 1;
        if (level > std::abs(pitchBalance)) pitch = 2;
        int32_t roll = rollBalance >= 0 ? 1 : 2;
        if (neitherRoll > std::abs(rollBalance) && neitherRoll > flat) {
          roll = 3;
        } else if (flat >= neitherRoll && flat > std::abs(rollBalance)) {
          roll = 0;
        }
        gs.initOrient = roll + 4 * pitch;
      }
    }
    s.lgs.push_back(gs);
  }
  // Runs before the group numbers are written below, since merging changes the groups' positions.
  semanticSqueeze(s);
  for (uint32_t g = 0; g < s.groupMembership.gl.size(); ++g) {
    for (int32_t i : s.groupMembership.gl[g]) {
      motion& m = *(*s.parentSet)[static_cast<uint32_t>(i)];
      bool found = false;
      // Ids are keyed by set, and an entry for this set is overwritten rather than doubled.
      for (auto& id : m.getGroupIDs()) {
        if (id.first == s.parentSet) {
          id.second = static_cast<int32_t>(g);
          found = true;
        }
      }
      if (!found) m.getGroupIDs().emplace_back(s.parentSet, static_cast<int32_t>(g));
    }
  }
}

// Merges groups that look alike until no pair qualifies. Each merge removes one group, so the loop
// ends; the scan then restarts, because erasing shifts positions and invalidates the references.
void semanticSqueeze(summarize& s) {
  auto& gl = s.groupMembership.gl;
  bool merged = true;
  while (merged) {
    merged = false;
    for (uint32_t i = 0; i < gl.size() && !merged; ++i) {
      for (uint32_t k = i + 1; k < gl.size() && !merged; ++k) {
        groupSummary& G = s.lgs[i];
        groupSummary& H = s.lgs[k];
        const bool qualify =
            !semanticDiffMagnitude(G.maxGMag, H.maxGMag) && !semanticDiffMagnitude(G.minGMag, H.minGMag) &&
            !semanticDiffTime(G.maxGLen, H.maxGLen) && !semanticDiffTime(G.minGLen, H.minGLen) &&
            G.initOrient == H.initOrient && G.initImpulse == H.initImpulse;
        if (!qualify) continue;
        const bool overlap =
            !semanticDiffMagnitude(G.maxGMag, H.minGMag) && !semanticDiffMagnitude(G.minGMag, H.maxGMag) &&
            !semanticDiffTime(G.maxGLen, H.minGLen) && !semanticDiffTime(G.minGLen, H.maxGLen);
        // Containment lets a wide group and a narrow one merge where the overlap test fails.
        // Magnitudes 1.0 to 2.0 and 1.3 to 1.9 fail it, as 2.0 exceeds 1.5 * 1.3 = 1.95, yet the
        // first range holds the second; the lengths must nest the same way.
        const bool gHoldsH = G.maxGMag >= H.maxGMag && G.minGMag <= H.minGMag && G.maxGLen >= H.maxGLen &&
                             G.minGLen <= H.minGLen;
        const bool hHoldsG = H.maxGMag >= G.maxGMag && H.minGMag <= G.minGMag && H.maxGLen >= G.maxGLen &&
                             H.minGLen <= G.minGLen;
        if (!overlap && !gHoldsH && !hHoldsG) continue;
        // Everything is folded into the later group k before i is erased from all four lists,
        // which must stay aligned by group number.
        H.maxGMag = std::max(G.maxGMag, H.maxGMag);
        H.maxGLen = std::max(G.maxGLen, H.maxGLen);
        H.minGMag = std::min(G.minGMag, H.minGMag);
        H.minGLen = std::min(G.minGLen, H.minGLen);
        s.non0Orient[k] += s.non0Orient[i];
        s.non0Motions[k] += s.non0Motions[i];
        for (int32_t m : gl[i]) gl[k].push_back(m);
        H.numMembers = static_cast<int32_t>(gl[k].size());
        gl.erase(gl.begin() + i);
        s.lgs.erase(s.lgs.begin() + i);
        s.non0Orient.erase(s.non0Orient.begin() + i);
        s.non0Motions.erase(s.non0Motions.begin() + i);
        merged = true;
      }
    }
  }
}

}  // namespace lm
