/*
 * Builds both prompts the same way: isChinese picks one of two constant texts, and fillIn puts the
 * single value in place of its marker. The marker has to be spelled exactly like the field name
 * given in the call, since fillIn leaves an unknown one standing in the prompt. Terminal names and
 * circuit rules are written out in each language, so a change to one text has to be repeated in
 * the other.
 */
#include "tutor/follow_up_prompts.h"

#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

// The braces are part of the text: they show the model the two endpoint forms.
constexpr std::string_view kCorrectionEnglish =
    "The updateCircuit you just called failed validation: ⟨errors⟩. Fix it and call updateCircuit "
    "again with the FULL parts+nets. Terminal names are fixed: led=anode/cathode, resistor=a/b, "
    "pushbutton=a/b, photoresistor=a/b, potentiometer=t1/wiper/t2, capacitor=pos/neg, "
    "npn=base/collector/emitter, buzzer=pos/neg; every net needs ≥2 endpoints and each endpoint is "
    "{pin} or {part,terminal}.";

constexpr std::string_view kCorrectionChinese =
    "刚才的 updateCircuit 没通过校验:⟨errors⟩。请修正后再调用一次 updateCircuit,给出完整的 "
    "parts+nets。端子名固定:led=anode/cathode、resistor=a/b、pushbutton=a/b、photoresistor=a/"
    "b、potentiometer=t1/wiper/t2、capacitor=pos/neg、npn=base/collector/emitter、buzzer=pos/"
    "neg;每条 net 至少 2 个端点,每个端点只能是 {pin} 或 {part,terminal}。";

constexpr std::string_view kGreetingEnglish =
    "The kid just opened \"⟨name⟩\" (its circuit + code are now loaded). In one or two warm "
    "sentences, greet them and ask what they'd like to do with it or learn about it. Don't paste "
    "code.";

constexpr std::string_view kGreetingChinese =
    "小朋友刚打开了「⟨name⟩」(电路图和代码都已经载入好了)。用一两句话热情地打个招呼,并问问 TA "
    "想用这个做点什么、或想了解这里的什么。别贴代码。";

}  // namespace

// The errors go in untranslated, so a Chinese prompt can carry English error texts.
std::string circuitCorrectionPrompt(std::string_view lang, std::string_view errors) {
  return fillIn(isChinese(lang) ? kCorrectionChinese : kCorrectionEnglish, {{"errors", errors}});
}

std::string openGreetingPrompt(std::string_view lang, std::string_view name) {
  return fillIn(isChinese(lang) ? kGreetingChinese : kGreetingEnglish, {{"name", name}});
}

}  // namespace voltwise
