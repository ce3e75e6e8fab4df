#include "demo/stage_texts.h"

#include <string>

#include "tools/bigwriter.h"
#include "tools/worldwriter.h"

namespace demo {

namespace {

// English, French, Spanish, Italian, German and Dutch: the text files the locales read.
constexpr const char* kStageTitles[] = {"The stage", "La scene",   "El escenario",
                                        "Il palco",  "Die Buehne", "Het podium"};

// A text file of one entry: its count, then (text key, string offset) entries of 8 bytes, then the strings.
std::string TextFile(const char* title) {
  std::string r;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>(v >> (8 * i)));
  };
  u32(1);
  u32(kStageTextKey);
  u32(0);
  r += title;
  r.push_back('\0');
  return r;
}

}  // namespace

uint32_t AddStageTexts(tools::Level* level) {
  // The world keeps its text key only when the archive holds a file under the plain key: the English
  // texts stand there too.
  {
    tools::LoadStreamWriter stream;
    stream.AddFile(kStageTextKey, TextFile(kStageTitles[0]));
    level->AddLoadStream(kStageTextKey, stream.Build());
  }
  uint32_t language = 0;
  for (const char* title : kStageTitles) {
    // The key's binarized form: the language's file bit and its text-file language plus one.
    const uint32_t key = kStageTextKey | 0x80000u | ((language + 1) << 20);
    tools::LoadStreamWriter stream;
    stream.AddFile(key, TextFile(title));
    level->AddLoadStream(key, stream.Build());
    ++language;
  }
  return kStageTextKey;
}

}  // namespace demo
