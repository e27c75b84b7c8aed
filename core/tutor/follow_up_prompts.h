// The prompts of the tutor's two hidden follow-up turns: sending a circuit that failed validation
// back with its errors, and asking for a greeting after the child opened a lesson or course.
// Language "zh" gives the Chinese text, anything else the English one.
#pragma once

#include <string>
#include <string_view>

namespace voltwise {

// `errors` is the validator's error texts joined by "; ".
std::string circuitCorrectionPrompt(std::string_view lang, std::string_view errors);

// `name` is the lesson's title or the course's name.
std::string openGreetingPrompt(std::string_view lang, std::string_view name);

}  // namespace voltwise
