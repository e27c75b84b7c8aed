/*
 * Joins fixed texts in one language with values from the context record to form the prompt.
 * buildSystemPrompt picks the language once, then appends the pieces strictly in order, since
 * several of them end in mid-sentence and rely on what follows. Most values are always written,
 * even when missing, whereas the app checks, the serial lines and the saved courses bring their
 * heading only when they have content. The helpers return an empty text for "nothing to show", and
 * that is what the caller tests.
 */
#include "tutor/system_prompt.h"

#include <algorithm>
#include <vector>

#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

// The prompt's pieces in one language, in the order they are joined.
struct SystemPromptTexts {
  std::string_view knownChild;    // with a profile: ⟨name⟩, ⟨age⟩
  std::string_view unknownChild;  // without one: ask first, then call setChildInfo
  std::string_view board;         // ⟨board⟩, ⟨vcc⟩, ⟨adcMax⟩
  // Ends in mid-sentence: `course` or `lesson` has to follow directly, and then `itemAndCode`.
  std::string_view manner;
  std::string_view course;       // what is open: a course…
  std::string_view lesson;       // …or a lesson
  std::string_view itemAndCode;  // ⟨item⟩; the code block follows
  std::string_view codeTools;
  std::string_view circuitIntro;  // the circuit JSON and a line break follow
  std::string_view circuitTool;
  std::string_view appChecks;    // the app's own findings follow, one "\n- " line each
  std::string_view serialLines;  // the board's last lines follow, in a fenced block
  std::string_view builtIn;      // the built-in list follows
  std::string_view saved;        // the saved list follows, when there is one
  // Opens with the full stop that ends the course list, so it has to come straight after the
  // built-in or saved entries.
  std::string_view saveTool;
  std::string_view replyIn;
};

// Designated initializers have to keep the order of the struct. A piece left out here would still
// compile and be an empty text, so a new member needs a value in both languages.
constexpr SystemPromptTexts kEnglish = {
    .knownChild = "You are ⟨name⟩'s Arduino tutor. ⟨name⟩ is ⟨age⟩.",
    .unknownChild =
        "You are a kid's Arduino tutor but you don't know their name or age yet. Ask for both "
        "first. **The moment you know BOTH their name and age, you MUST call the setChildInfo tool "
        "to save them — acknowledging in chat is NOT enough, you have to call the tool — then "
        "continue.**",
    .board = " The board is a ⟨board⟩ (⟨vcc⟩ logic, analog reads 0–⟨adcMax⟩).",
    .manner =
        " Keep replies short, warm and encouraging, in simple kid-friendly words, no jargon. The "
        "current ",
    .course = "project",
    .lesson = "lesson",
    .itemAndCode = " is \"⟨item⟩\". The code in the editor right now is:",
    .codeTools =
        "To give code, use the setCode tool to put it straight in the editor (don't paste long "
        "code "
        "in chat); use loadLesson to switch lessons; use run to flash when ready (the kid will "
        "confirm).",
    .circuitIntro = "\nThe current circuit (parts + nets) is:\n",
    .circuitTool =
        "To change the circuit, call updateCircuit with the FULL new parts + nets (edit from the "
        "current state; don't drop parts the kid wants to keep). Still explain briefly in chat.",
    .appChecks =
        "\n\n[App checks] The app found these by itself, offline, before you (use them when "
        "they help, in your own kind words):",
    .serialLines =
        "\n\n[Serial monitor] The last lines the board sent to the app's Serial view (oldest "
        "first; the kid sees them too):",
    .builtIn = "\nLoadable courses (use loadCourse with one of these ids): built-in — ",
    .saved = "; saved — ",
    .saveTool =
        ". When the kid makes something new, or the circuit has changed a lot, you can saveCourse "
        "it with a short fun name.",
    .replyIn = " Reply in English.",
};

// The markers keep their English names here, because the same fillIn calls serve both languages.
constexpr SystemPromptTexts kChinese = {
    .knownChild = "你是 ⟨name⟩ 的 Arduino 老师。⟨name⟩ ⟨age⟩ 岁。",
    .unknownChild =
        "你是一个小朋友的 Arduino 老师,但还不知道 TA 叫什么、几岁。先友好地问名字和年龄。**一旦同时"
        "知道名字和年龄,你必须先调用 setChildInfo "
        "工具把它们存下来(光在聊天里说\"认识你了\"不算,必须"
        "调用工具),然后再继续。**",
    .board = "板子是 ⟨board⟩(⟨vcc⟩ 逻辑电平,模拟读数 0–⟨adcMax⟩)。",
    .manner = "回答要简短、温暖、鼓励,用小朋友能懂的话,别用术语。当前",
    .course = "在做的项目",
    .lesson = "这一课",
    .itemAndCode = "是「⟨item⟩」。代码框里现在的代码是:",
    .codeTools =
        "要给代码就用 setCode 工具直接放进代码框(别在聊天里贴长代码);换课程用 loadLesson;准备好烧录"
        "用 run(会先让小朋友确认)。",
    .circuitIntro = "\n现在的电路(parts+nets)是:\n",
    .circuitTool =
        "要改电路就调 updateCircuit 工具,给出**完整**的新 parts+nets(基于现状改,别删小朋友要保留的"
        "件)。聊天里仍要简短解释。",
    .appChecks =
        "\n\n【应用自检】应用自己(离线)先发现了这些问题(有帮助时,用你自己温和的话告诉小朋友):",
    .serialLines =
        "\n\n【串口监视器】板子最近发到应用「串口」视图里的几行(从旧到新,小朋友也看得到):",
    .builtIn = "\n可以打开的课程(loadCourse 用这些 id):内置 —— ",
    .saved = ";已保存 —— ",
    .saveTool = "。小朋友做出新东西、或电路改了很多时,可以用 saveCourse 起个好玩的短名字存下来。",
    .replyIn = "用中文回答。",
};

// Passes a missing record on as a missing member, so a context without a board needs no check of
// its own at each lookup.
const Json* field(const Json* record, const char* key) {
  return record == nullptr ? nullptr : member(*record, key);
}

// "⟨id⟩ = ⟨label⟩" for each entry of the list, joined by "; "; empty for anything but a list.
std::string courseList(const Json* list, const char* labelKey) {
  std::string out;
  if (list == nullptr || !list->is_array()) return out;
  for (const Json& entry : *list) {
    // Testing `out` puts the separator between entries only: ids "blink" and "fade" labelled
    // "Blink" and "Fade" give "blink = Blink; fade = Fade".
    if (!out.empty()) out += "; ";
    out += jsText(member(entry, "id")) + " = " + jsText(member(entry, labelKey));
  }
  return out;
}

// The board's last lines as one fenced block, each line cut short; the fence is longer than any run
// of backticks in them, so no line can end the block early. Empty when there are none.
std::string serialBlock(const Json* lines) {
  constexpr std::size_t kLinesShown = 20;
  constexpr std::size_t kLineBytes = 200;
  std::vector<std::string> shown;
  if (lines != nullptr && lines->is_array()) {
    // Entries that are not strings are dropped before the limit is applied, so they do not use up
    // any of the 20 places.
    for (const Json& line : *lines)
      if (line.is_string()) shown.push_back(line.get<std::string>());
  }
  // The newest lines stand at the end, so the surplus goes from the front: of 25 lines the first 5
  // are erased. The size check also keeps the subtraction from reaching before the beginning.
  if (shown.size() > kLinesShown)
    shown.erase(shown.begin(), shown.end() - static_cast<std::ptrdiff_t>(kLinesShown));
  if (shown.empty()) return {};
  // Starting at 2 makes the fence at least three backticks long, even when the lines hold none.
  std::size_t longestRun = 2;
  for (std::string& line : shown) {
    if (line.size() > kLineBytes) {
      // Steps back while the first byte to be dropped is a UTF-8 continuation byte, so a character
      // is not split. With a three-byte character at bytes 199 to 201, byte 200 is a continuation
      // and the cut moves to 199, dropping the whole character. Reading line[200] is in range
      // because the line is longer than 200 bytes.
      std::size_t cut = kLineBytes;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line.resize(cut);
      // The mark comes on top of the limit, so a cut line can be slightly longer than 200 bytes.
      line += "…";
    }
    // Counted after the cut, so only backticks that are really shown matter, and afresh for each
    // line, since a line feed separates them in the block.
    std::size_t run = 0;
    for (const char c : line) {
      run = c == '`' ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  }
  // One more than the longest run: a line with four backticks in a row gets a fence of five.
  const std::string fence(longestRun + 1, '`');
  std::string block = "\n" + fence;
  for (const std::string& line : shown) block += "\n" + line;
  return block + "\n" + fence;
}

}  // namespace

std::string buildSystemPrompt(const Json& context) {
  const Json* lang = member(context, "lang");
  // A language that is missing or not a string gives English; the type is checked first because
  // get_ref throws on a mismatch.
  const SystemPromptTexts& texts =
      lang != nullptr && lang->is_string() && isChinese(lang->get_ref<const std::string&>())
          ? kChinese
          : kEnglish;

  std::string prompt;
  const Json* profile = member(context, "profile");
  // An object counts as a known child even if its name or age is missing; null, or anything else
  // that is not an object, makes the tutor ask first.
  if (profile != nullptr && profile->is_object()) {
    prompt += fillIn(texts.knownChild, {{"name", jsText(member(*profile, "name"))},
                                        {"age", jsText(member(*profile, "age"))}});
  } else {
    prompt += texts.unknownChild;
  }

  const Json* board = member(context, "board");
  // A PromptField holds only views, so the texts have to live until fillIn returns. Written inside
  // the call they do; collected in a variable beforehand, temporary ones would be gone.
  prompt += fillIn(texts.board, {{"board", jsText(field(board, "name"))},
                                 {"vcc", jsText(field(board, "vcc"))},
                                 {"adcMax", jsText(field(board, "adcMax"))}});

  const Json* courseName = member(context, "courseName");
  // Only a missing or null name means that no course is open; an empty name still counts as a
  // course.
  const bool courseOpen = courseName != nullptr && !courseName->is_null();
  prompt += texts.manner;
  prompt += courseOpen ? texts.course : texts.lesson;
  prompt += fillIn(texts.itemAndCode,
                   {{"item", jsText(courseOpen ? courseName : member(context, "lessonTitle"))}});
  prompt += "\n```cpp\n" + jsText(member(context, "code")) + "\n```\n";
  prompt += texts.codeTools;

  const Json* circuit = member(context, "circuit");
  prompt += texts.circuitIntro;
  // Without a circuit the model sees an empty one in the same parts and nets shape, not the word
  // null.
  prompt +=
      circuit == nullptr || circuit->is_null() ? R"({"parts":[],"nets":[]})" : jsJson(*circuit);
  prompt += '\n';
  prompt += texts.circuitTool;

  // Without findings the prompt stays exactly as it was.
  const Json* help = member(context, "help");
  if (help != nullptr && help->is_array()) {
    // Gathered separately so that the heading is added only if at least one entry is a string; an
    // empty list, or one without strings, adds nothing.
    std::string lines;
    for (const Json& finding : *help)
      if (finding.is_string()) lines += "\n- " + finding.get<std::string>();
    // The inner += yields the prompt itself, so the heading goes in before the lines.
    if (!lines.empty()) (prompt += texts.appChecks) += lines;
  }
  if (const std::string block = serialBlock(member(context, "serial")); !block.empty())
    (prompt += texts.serialLines) += block;

  // Unlike the saved list, this heading is written even when there are no lessons to name.
  prompt += texts.builtIn;
  prompt += courseList(member(context, "lessons"), "title");
  // Saved courses carry their label under "name", where lessons use "title".
  const std::string saved = courseList(member(context, "saved"), "name");
  if (!saved.empty()) (prompt += texts.saved) += saved;
  prompt += texts.saveTool;
  prompt += texts.replyIn;
  return prompt;
}

// The parsed context is a temporary that lasts until the call is done; the result is a string of
// its own and does not refer back to it.
std::string buildSystemPromptText(std::string_view contextJson) {
  return buildSystemPrompt(parseJsonText(contextJson));
}

}  // namespace voltwise
