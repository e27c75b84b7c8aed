/*
 * Compares the finished prompts with their full wording in both languages, then checks how odd
 * values and language codes are handled. Because the expected texts are spelled out here and not
 * built from the constants, a change of wording has to be made in both places.
 */
#include "tutor/follow_up_prompts.h"

#include <gtest/gtest.h>

namespace voltwise {
namespace {

TEST(FollowUpPrompts, CircuitCorrectionInBothLanguages) {
  // The "; " between the two errors and the non-ASCII "≥" have to come through unchanged.
  const char* errors = "net n1 needs ≥2 endpoints; unknown part kind: lamp";
  EXPECT_EQ(
      circuitCorrectionPrompt("en", errors),
      "The updateCircuit you just called failed validation: net n1 needs ≥2 endpoints; "
      "unknown part kind: lamp. Fix it and call updateCircuit again with the FULL parts+nets. "
      "Terminal names are fixed: led=anode/cathode, resistor=a/b, pushbutton=a/b, "
      "photoresistor=a/b, potentiometer=t1/wiper/t2, capacitor=pos/neg, "
      "npn=base/collector/emitter, buzzer=pos/neg; every net needs ≥2 endpoints and each "
      "endpoint is {pin} or {part,terminal}.");
  // Only the text around the errors changes with the language; the errors themselves stay in
  // English.
  EXPECT_EQ(
      circuitCorrectionPrompt("zh", errors),
      "刚才的 updateCircuit 没通过校验:net n1 needs ≥2 endpoints; unknown part kind: lamp。请修正"
      "后再调用一次 updateCircuit,给出完整的 parts+nets。端子名固定:led=anode/cathode、"
      "resistor=a/b、pushbutton=a/b、photoresistor=a/b、potentiometer=t1/wiper/t2、"
      "capacitor=pos/neg、npn=base/collector/emitter、buzzer=pos/neg;每条 net 至少 2 个端点,"
      "每个端点只能是 {pin} 或 {part,terminal}。");
}

TEST(FollowUpPrompts, GreetingInBothLanguages) {
  EXPECT_EQ(openGreetingPrompt("en", "Traffic light"),
            "The kid just opened \"Traffic light\" (its circuit + code are now loaded). In one or "
            "two warm sentences, greet them and ask what they'd like to do with it or learn about "
            "it. Don't paste code.");
  EXPECT_EQ(
      openGreetingPrompt("zh", "红绿灯"),
      "小朋友刚打开了「红绿灯」(电路图和代码都已经载入好了)。用一两句话热情地打个招呼,并问问 TA "
      "想用这个做点什么、或想了解这里的什么。别贴代码。");
}

// A name or error text is inserted as it is, even when it looks like a field of the text.
TEST(FollowUpPrompts, InsertValuesVerbatimAndFallBackToEnglish) {
  // An empty language gives the English text. The value looks like two markers, one of them the
  // very field being filled, so a second pass over the result would show up in the next check.
  EXPECT_EQ(openGreetingPrompt("", "⟨errors⟩ ⟨name⟩"), openGreetingPrompt("en", "⟨errors⟩ ⟨name⟩"));
  // The language is compared exactly, so "ZH" in capitals counts as English too.
  EXPECT_NE(openGreetingPrompt("ZH", "⟨errors⟩ ⟨name⟩").find("opened \"⟨errors⟩ ⟨name⟩\" (its"),
            std::string::npos);
  // An empty value still replaces its marker, leaving nothing between the colon and the full stop.
  EXPECT_NE(circuitCorrectionPrompt("en", "").find("validation: . Fix"), std::string::npos);
}

}  // namespace
}  // namespace voltwise
