// The system prompt in both languages, with and without a profile, a course and saved courses.
#include "tutor/system_prompt.h"

#include <gtest/gtest.h>

#include <string>

namespace voltwise {
namespace {

// Compared as a whole with the built prompt, so a change of wording, spacing or line break there
// needs the same change here. Neighbouring literals join without a separator, which makes the
// blank at the end of a piece part of the text. The circuit line fixes how numbers are written:
// `y` goes in as 1.0 and comes out as 1, while 1e-7 stays 1e-7.
const char* const kEnglishWithProfile =
    "You are Mia's Arduino tutor. Mia is 9. The board is a Arduino Mega 2560 (5V logic, analog "
    "reads 0–1023). Keep replies short, warm and encouraging, in simple kid-friendly words, no "
    "jargon. The current lesson is \"Blink the LED\". The code in the editor right now is:\n"
    "```cpp\nvoid setup() {\n  pinMode(13, OUTPUT);\n}\n```\n"
    "To give code, use the setCode tool to put it straight in the editor (don't paste long code in "
    "chat); use loadLesson to switch lessons; use run to flash when ready (the kid will confirm).\n"
    "The current circuit (parts + nets) is:\n"
    R"({"schemaVersion":1,"parts":[{"id":"led1","kind":"led","color":"red","x":1.5,"y":1,"z":1e-7}],"nets":[]})"
    "\nTo change the circuit, call updateCircuit with the FULL new parts + nets (edit from the "
    "current "
    "state; don't drop parts the kid wants to keep). Still explain briefly in chat.\n"
    "Loadable courses (use loadCourse with one of these ids): built-in — blink = Blink the LED; "
    "fade = Fade in and out; saved — 1f0c = Disco; 9a2b = Night light. When the kid makes "
    "something "
    "new, or the circuit has changed a lot, you can saveCourse it with a short fun name. Reply in "
    "English.";

// An empty `code` still gets its fence, with one blank line inside. A null circuit is written as
// empty `parts` and `nets` without a `schemaVersion`, and an empty `saved` list leaves out the
// saved part after the built-in courses.
const char* const kChineseWithoutProfile =
    "你是一个小朋友的 Arduino 老师,但还不知道 TA "
    "叫什么、几岁。先友好地问名字和年龄。**一旦同时知道名字"
    "和年龄,你必须先调用 setChildInfo "
    "工具把它们存下来(光在聊天里说\"认识你了\"不算,必须调用工具),然"
    "后再继续。**板子是 ESP32 Dev Module(3V3 逻辑电平,模拟读数 0–4095)。回答要简短、温暖、鼓励,用小"
    "朋友能懂的话,别用术语。当前在做的项目是「我的彩灯」。代码框里现在的代码是:\n"
    "```cpp\n\n```\n"
    "要给代码就用 setCode 工具直接放进代码框(别在聊天里贴长代码);换课程用 loadLesson;准备好烧录用 "
    "run(会先让小朋友确认)。\n"
    "现在的电路(parts+nets)是:\n"
    R"({"parts":[],"nets":[]})"
    "\n要改电路就调 updateCircuit 工具,给出**完整**的新 "
    "parts+nets(基于现状改,别删小朋友要保留的件)。"
    "聊天里仍要简短解释。\n"
    "可以打开的课程(loadCourse 用这些 id):内置 —— blink = 闪烁的灯; fade = "
    "呼吸灯。小朋友做出新东西、"
    "或电路改了很多时,可以用 saveCourse 起个好玩的短名字存下来。用中文回答。";

// `courseName` is null, so the prompt names the lesson instead. `createdAt` and the board's `id`
// are passed in but must leave no trace, which comparing the whole prompt proves.
TEST(BuildSystemPrompt, EnglishWithAProfileALessonAndSavedCourses) {
  const Json context = Json::parse(R"({
    "lang": "en",
    "profile": {"name": "Mia", "age": 9, "createdAt": "2026-01-01T00:00:00.000Z"},
    "board": {"id": "mega", "name": "Arduino Mega 2560", "vcc": "5V", "adcMax": 1023},
    "courseName": null,
    "lessonTitle": "Blink the LED",
    "code": "void setup() {\n  pinMode(13, OUTPUT);\n}",
    "circuit": {"schemaVersion": 1,
                "parts": [{"id": "led1", "kind": "led", "color": "red", "x": 1.5, "y": 1.0, "z": 1e-7}],
                "nets": []},
    "lessons": [{"id": "blink", "title": "Blink the LED"}, {"id": "fade", "title": "Fade in and out"}],
    "saved": [{"id": "1f0c", "name": "Disco"}, {"id": "9a2b", "name": "Night light"}]
  })");
  EXPECT_EQ(buildSystemPrompt(context), kEnglishWithProfile);
}

// Both `courseName` and `lessonTitle` are given, and the course wins: the expected text names it
// as the open project, while the lesson's title appears only in the list of built-in courses.
TEST(BuildSystemPrompt, ChineseWithoutAProfileWithACourseAndNothingSaved) {
  const Json context = Json::parse(R"({
    "lang": "zh",
    "profile": null,
    "board": {"name": "ESP32 Dev Module", "vcc": "3V3", "adcMax": 4095},
    "courseName": "我的彩灯",
    "lessonTitle": "闪烁的灯",
    "code": "",
    "circuit": null,
    "lessons": [{"id": "blink", "title": "闪烁的灯"}, {"id": "fade", "title": "呼吸灯"}],
    "saved": []
  })");
  EXPECT_EQ(buildSystemPrompt(context), kChineseWithoutProfile);
}

// A small English context that the tests below change one thing of.
Json plainContext() {
  return Json::parse(R"({
    "lang": "en", "profile": {"name": "Mia", "age": 9},
    "board": {"name": "Arduino Mega 2560", "vcc": "5V", "adcMax": 1023},
    "courseName": null, "lessonTitle": "Blink", "code": "", "circuit": null,
    "lessons": [{"id": "blink", "title": "Blink"}], "saved": []})");
}

// Each line states one difference from the English prompt above; the rest stays as it is.
TEST(BuildSystemPrompt, NamesWhatIsOpenAndWhoIsLearning) {
  const Json base = plainContext();
  // A null `courseName` falls back to the lesson, but an empty one still counts as an open
  // project. An age is inserted as given, even as text. The circuit rows pin the JSON writing:
  // keys stay in the order received, non-ASCII text is not escaped, and numbers read as JavaScript
  // writes them, so 1e21 becomes 1e+21, -0.0 becomes 0, and 123456789012345678901 becomes
  // 123456789012345680000, the shortest digits of the nearest double padded with a zero.
  const struct {
    const char* change;  // JSON merged into the base context
    const char* contains;
  } cases[] = {
      {R"({})", "The current lesson is \"Blink\"."},
      {R"({"courseName": "Disco"})", "The current project is \"Disco\"."},
      {R"({"courseName": ""})", "The current project is \"\"."},
      {R"({"profile": null})",
       "You are a kid's Arduino tutor but you don't know their name or age"},
      {R"({"profile": {"name": "Leo", "age": "ten"}})",
       "You are Leo's Arduino tutor. Leo is ten. "},
      {R"({"lang": "fr"})", " Reply in English."},
      {R"({})", "built-in — blink = Blink. When the kid"},
      {R"({"saved": [{"id": "c1", "name": "Mine"}]})",
       "built-in — blink = Blink; saved — c1 = Mine. "},
      {R"({"code": "```\n"})", "right now is:\n```cpp\n```\n\n```\nTo give code"},
      {R"({"circuit": {"nets": [], "parts": [], "schemaVersion": 1}})",
       "\n{\"nets\":[],\"parts\":[],\"schemaVersion\":1}\n"},
      {R"({"circuit": {"parts": [{"id": "r1", "value": "220Ω \"big\"\n"}]}})",
       "\n{\"parts\":[{\"id\":\"r1\",\"value\":\"220Ω \\\"big\\\"\\n\"}]}\n"},
      {R"({"circuit": {"n": [1e21, 123456789012345678901, -0.0, 0.1, 5e-324]}})",
       "\n{\"n\":[1e+21,123456789012345680000,0,0.1,5e-324]}\n"},
  };
  for (const auto& c : cases) {
    Json context = base;
    // update() replaces top-level keys whole and does not merge the records inside them, so a
    // changed `profile` must bring both `name` and `age`. A null in the change is stored as null
    // instead of removing the key.
    context.update(Json::parse(c.change));
    EXPECT_NE(buildSystemPrompt(context).find(c.contains), std::string::npos)
        << c.change << "\n"
        << buildSystemPrompt(context);
  }
}

// The app's own findings get one marked section after the circuit; with none to tell (no list, an
// empty one, or nothing but non-texts) the prompt is byte for byte the one without them.
TEST(BuildSystemPrompt, GivesTheAppsChecksASectionOnlyWhenTheyFoundSomething) {
  const Json base = plainContext();
  const std::string without = buildSystemPrompt(base);
  for (const char* help : {R"([])", R"([1, null, {"text": "x"}])", R"("Line 3: oops")", "null"}) {
    Json context = base;
    context["help"] = Json::parse(help);
    EXPECT_EQ(buildSystemPrompt(context), without) << help;
  }

  Json context = base;
  // The 5 is skipped without ending the list, so the findings on both sides of it become
  // neighbouring bullets. The expected text runs on into the course list, which pins the section's
  // place between circuit and courses.
  context["help"] =
      Json::parse(R"(["Line 7: a ; is missing.", 5, "The LED led1 has no resistor."])");
  EXPECT_NE(buildSystemPrompt(context).find(
                "Still explain briefly in chat.\n\n[App checks] The app found these by itself, "
                "offline, before you (use them when they help, in your own kind words):\n"
                "- Line 7: a ; is missing.\n- The LED led1 has no resistor.\nLoadable courses"),
            std::string::npos)
      << buildSystemPrompt(context);
  // Only the heading follows the language; the findings are copied as they came, here in English.
  context["lang"] = "zh";
  EXPECT_NE(buildSystemPrompt(context).find(
                "\n\n【应用自检】应用自己(离线)先发现了这些问题(有帮助时,用你自己温和的话告诉小朋"
                "友):\n- Line 7: a ; is missing.\n"),
            std::string::npos);
  EXPECT_TRUE(buildSystemPrompt(context).ends_with("用中文回答。"));
}

// The board's last lines get one marked section; with none the prompt is byte for byte the same.
// At most the last 20 lines, each cut at 200 bytes (never inside a character), in a fence no
// line can close.
TEST(BuildSystemPrompt, GivesTheBoardsLastLinesASectionOnlyWhenThereAreSome) {
  const Json base = plainContext();
  const std::string without = buildSystemPrompt(base);
  for (const char* serial : {R"([])", R"([1, null])", R"("512")", "null"}) {
    Json context = base;
    context["serial"] = Json::parse(serial);
    EXPECT_EQ(buildSystemPrompt(context), without) << serial;
  }

  Json context = base;
  context["help"] = Json::array({"Line 7: a ; is missing."});
  // With both lists present, the checks come before the serial section. The number 7 is skipped,
  // and the line holding three backticks forces a fence of four.
  context["serial"] = Json::array({"light: 0", 7, "```ok```"});
  EXPECT_NE(buildSystemPrompt(context).find(
                "- Line 7: a ; is missing.\n\n[Serial monitor] The last lines the board sent to "
                "the app's Serial view (oldest first; the kid sees them too):\n````\nlight: "
                "0\n```ok```\n````\nLoadable courses"),
            std::string::npos)
      << buildSystemPrompt(context);

  Json many = Json::array();
  for (int i = 1; i <= 25; ++i) many.push_back(std::to_string(i));
  many.push_back(std::string(199, 'x') + "é" + "tail");
  context = base;
  context["lang"] = "zh";
  context["serial"] = many;
  const std::string prompt = buildSystemPrompt(context);
  EXPECT_NE(
      prompt.find("【串口监视器】板子最近发到应用「串口」视图里的几行(从旧到新,小朋友也看得到):"
                  "\n```\n7\n8\n"),
      std::string::npos)
      << prompt;
  EXPECT_EQ(prompt.find("\n6\n"), std::string::npos);
  EXPECT_NE(prompt.find("\n25\n" + std::string(199, 'x') + "…\n```\n"), std::string::npos);
}

// Whatever the page hands over, a prompt comes back; missing values read as a template string
// would insert them.
TEST(BuildSystemPrompt, AnswersAnyInput) {
  // Text that does not parse, a JSON value that is no record and fields of the wrong type all end
  // in the English prompt without a profile. Checking both start and end shows that it was built
  // through to its last sentence.
  for (const char* text :
       {"", "not json", "null", "[]", R"({"lang": 5, "board": [], "lessons": {}})",
        R"({"lessons": [null, 3, {"id": 7}], "saved": "x"})"}) {
    const std::string prompt = buildSystemPromptText(text);
    EXPECT_TRUE(prompt.starts_with("You are a kid's Arduino tutor")) << text;
    EXPECT_TRUE(prompt.ends_with(" Reply in English.")) << text;
  }
  EXPECT_NE(buildSystemPromptText("{}").find("a undefined (undefined logic, analog reads "
                                             "0–undefined). Keep"),
            std::string::npos);
  // Course entries are not filtered the way help and serial lines are: null and 3 have no fields
  // to read, yet each still yields a pair of undefined values, and a numeric `id` is printed as 7.
  EXPECT_NE(buildSystemPromptText(R"({"lessons": [null, 3, {"id": 7}]})")
                .find("built-in — undefined = undefined; undefined = undefined; 7 = undefined."),
            std::string::npos);
  EXPECT_NE(buildSystemPromptText("{}").find("right now is:\n```cpp\nundefined\n```"),
            std::string::npos);
}

}  // namespace
}  // namespace voltwise
