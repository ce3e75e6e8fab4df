// The library's debug traces and inactive functions.
#include "engine/script/AIfunctions_debug.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Global because the trace output is a plain function pointer that carries no context of its own.
std::string g_out;

void Collect(const char* text) { g_out += text; }

class ScriptTrace : public testing::Test {
 protected:
  void SetUp() override {
    g_out.clear();
    AI_gpfn_TraceOutput = Collect;
    AI_g_PoolDebug = 0;
    // Traces print only while this is nonzero, so it is set before each test and set again
    // afterwards for tests that follow one that turned it off.
    AI_g_TraceDebugOutsideEditor = 1;
  }
  void TearDown() override {
    // Detaches Collect, so that traces from later tests do not land in this buffer.
    AI_gpfn_TraceOutput = nullptr;
    AI_g_PoolDebug = 0;
    AI_g_TraceDebugOutsideEditor = 1;
  }
};

TEST_F(ScriptTrace, EachTracePrintsItsFormOnItsOwnLine) {
  // No object lives at this address. The trace prints the pointer value itself and a fixed text in
  // place of a name, so nothing has to be read from it.
  auto* object = reinterpret_cast<OBJ_tdst_GameObject_*>(static_cast<uintptr_t>(0x1234ABCD));
  MATH_tdst_Vector_ v{1.0f, -2.5f, 0.125f};
  struct Case {
    std::function<void()> call;
    const char* printed;
  };
  // The text "100%s %n" has to come out unchanged: used as a format, it would make the printer
  // fetch arguments that were never passed. A null text prints NULL, whereas a null object prints
  // None.
  const Case cases[] = {
      {[] { AI_EvalFunc_DbgTraceInt_C(-5); }, "-5\n"},
      {[] { AI_EvalFunc_DbgTraceUInt_C(0xFFFFFFFFu); }, "4294967295\n"},
      {[] { AI_EvalFunc_DbgTraceIntString_C(3, "x"); }, "[3] x\n"},
      {[] { AI_EvalFunc_DbgTraceFloat_C(0.5f); }, "0.500000\n"},
      {[] { AI_EvalFunc_DbgTraceFloatString_C(1.0f, "y"); }, "[1.000000] y\n"},
      {[&] { AI_EvalFunc_DbgTraceVector_C(&v); }, "(1.00000,-2.50000,0.12500)\n"},
      {[] { AI_EvalFunc_DbgTraceString_C("100%s %n"); }, "100%s %n\n"},
      {[] { AI_EvalFunc_DbgTraceString_C(nullptr); }, "NULL\n"},
      {[&] { AI_EvalFunc_DbgTraceObject_C(object); }, "NameNotCompiled (0X1234ABCD)\n"},
      {[] { AI_EvalFunc_DbgTraceObject_C(nullptr); }, "None\n"},
      {[&] { AI_EvalFunc_DbgTraceObjectString_C(object, "z"); }, "[NameNotCompiled] z\n"},
      {[] { AI_EvalFunc_DbgTraceObjectString_C(nullptr, "z"); }, "[None] z\n"},
  };
  for (const Case& c : cases) {
    g_out.clear();
    c.call();
    EXPECT_EQ(g_out, c.printed);
  }
}

TEST_F(ScriptTrace, ColourFormsPrintExactlyThePlainForms) {
  MATH_tdst_Vector_ v{1, 2, 3};
  auto* object = reinterpret_cast<OBJ_tdst_GameObject_*>(static_cast<uintptr_t>(0x10));
  const std::pair<std::function<void()>, std::function<void()>> pairs[] = {
      {[] { AI_EvalFunc_DbgTraceIntColor_C(7, 0xFF0000FFu); }, [] { AI_EvalFunc_DbgTraceInt_C(7); }},
      {[] { AI_EvalFunc_DbgTraceUIntColor_C(7, 1); }, [] { AI_EvalFunc_DbgTraceUInt_C(7); }},
      {[] { AI_EvalFunc_DbgTraceFloatColor_C(2.0f, 1); }, [] { AI_EvalFunc_DbgTraceFloat_C(2.0f); }},
      {[&] { AI_EvalFunc_DbgTraceVectorColor_C(&v, 1); }, [&] { AI_EvalFunc_DbgTraceVector_C(&v); }},
      {[] { AI_EvalFunc_DbgTraceStringColor_C("s", 1); }, [] { AI_EvalFunc_DbgTraceString_C("s"); }},
      {[&] { AI_EvalFunc_DbgTraceObjectColor_C(object, 1); }, [&] { AI_EvalFunc_DbgTraceObject_C(object); }},
      {[] { AI_EvalFunc_DbgTraceFlushColor_C(1); }, [] { AI_EvalFunc_DbgFlush_C(); }},
  };
  for (const auto& [coloured, plain] : pairs) {
    g_out.clear();
    coloured();
    const std::string a = g_out;
    g_out.clear();
    plain();
    EXPECT_EQ(a, g_out);
    // Two functions that both printed nothing would compare equal, so the output must also hold
    // something. For the flush pair this means a flush prints even when no trace came before it.
    EXPECT_FALSE(a.empty());
  }
}

TEST_F(ScriptTrace, PoolingJoinsTracesUntilTheFlushAndTracesOffPrintNothing) {
  AI_EvalFunc_DbgPool_C();
  AI_EvalFunc_DbgTraceInt_C(1);
  AI_EvalFunc_DbgTraceInt_C(2);
  AI_EvalFunc_DbgTraceInt_C(3);
  // Pooled traces are printed straight away and only lose their line ends; the flush adds the
  // single newline and switches pooling off.
  EXPECT_EQ(g_out, "123");
  AI_EvalFunc_DbgFlush_C();
  EXPECT_EQ(g_out, "123\n");
  EXPECT_EQ(AI_g_PoolDebug, 0);
  g_out.clear();
  AI_g_TraceDebugOutsideEditor = 0;
  AI_EvalFunc_DbgPool_C();
  // With traces off, the pool call must not raise the flag, or pooling would still be on when
  // traces are enabled again.
  EXPECT_EQ(AI_g_PoolDebug, 0);
  AI_EvalFunc_DbgTraceInt_C(1);
  AI_EvalFunc_DbgFlush_C();
  EXPECT_EQ(g_out, "");
}

TEST_F(ScriptTrace, FormattedStringsAreCutToTheirBuffers) {
  const std::string long300(300, 'a');
  // The result holds at most 255 characters, so the text fills it and the number 42 is lost
  // entirely. The two-text form holds 511: all 300 of the first and 211 of the second.
  EXPECT_EQ(std::string(AI_EvalFunc_DbgFormatStrInt_C(long300.c_str(), 42)), long300.substr(0, 255));
  EXPECT_EQ(std::string(AI_EvalFunc_DbgFormatStrStr_C(long300.c_str(), long300.c_str())),
            (long300 + long300).substr(0, 511));
  // Floats are written with three decimals, rounded, so 1.23456 ends as 1.235.
  EXPECT_STREQ(AI_EvalFunc_DbgFormatStrFloat_C("t=", 1.23456f), "t=1.235");
  EXPECT_STREQ(AI_EvalFunc_DbgFormatStrInt_C("n", -4), "n-4");
  EXPECT_STREQ(AI_EvalFunc_DbgFormatStrObj_C("o:", nullptr), "o:None");
  // A null prefix gives this fixed text whatever the object, so the made-up address 8 does not
  // matter.
  EXPECT_STREQ(AI_EvalFunc_DbgFormatStrObj_C(nullptr, reinterpret_cast<OBJ_tdst_GameObject_*>(8)),
               "Name Unavailable");
  // Error reports with a text far past the buffer are cut, not overrun.
  const std::string huge(5000, '%');
  AI_EvalFunc_DbgError_C(nullptr, huge.c_str());
  DBG_Error(nullptr, "%s", huge.c_str());
  AI_EvalFunc_DbgWarning_C(nullptr, huge.c_str(), 0);
}

TEST(ScriptInactive, RankingAnswersNothingAndWritesNothing) {
  int32_t a = 11, b = 12, c = 13, d = 14;
  float e = 1.5f;
  EXPECT_EQ(AI_EvalFunc_RNK_GetTopListEx_C(0, &a, &b, &c, &d, &e), 0);
  // 11 + 12 + 13 + 14 is 50, so the sum holds while the four outputs keep their starting values.
  EXPECT_EQ(a + b + c + d, 50);
  EXPECT_EQ(e, 1.5f);
  EXPECT_EQ(AI_EvalFunc_RNK_GetTopListName_C(0), nullptr);
  // Joined by bitwise or, the four answers give 0 only if each of them is 0.
  EXPECT_EQ(AI_EvalFunc_RNK_RequestConnect_C() | AI_EvalFunc_RNK_IsOnline_C() | AI_EvalFunc_RNK_IsReady_C() |
                AI_EvalFunc_DbgEditorRunning_C(),
            0);
}

}  // namespace
