#include "help/run_output.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "help/sketch_reader.h"
#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

// Where a row looks: at the sketch's own error or warning lines, or at any other line (the
// linker's and the upload tools').
enum class Source { SketchError, SketchWarning, ToolLine };

// Every word of a row is in the line it explains (an empty word is no word).
using Words = std::array<std::string_view, 2>;

struct Row {
  const char* kind;
  Source source;
  Words words;
  HintText text;
  // For the names the computer does not know: what to do when no likely name is found (a likely
  // name takes its place).
  HintText advice = {"", ""};
};

// ⟨line⟩ is the sketch line, ⟨name⟩ the unknown name, ⟨object⟩ what it was asked of, ⟨suggestion⟩
// the name it most likely meant.
constexpr HintText kMissingSemicolon = {
    "Line ⟨line⟩: a ; is missing at the end. Every instruction ends with a semicolon ;",
    "第 ⟨line⟩ 行:末尾少了一个 ;。每条指令最后都要有分号 ;"};
constexpr HintText kPortBusy = {
    "Another program is using the board's port (maybe the Serial Monitor). Close it, then press "
    "▶ Run again.",
    "有别的程序正在用板子的端口(可能是串口监视器)。把它关掉,再点 ▶ 运行。"};
// The board did not answer, or is not where the port says: one text, many ways to say it.
constexpr HintText kNotAnswering = {
    "The board didn't answer. Check that the USB cable is plugged in, pick the right port, and "
    "press ▶ Run again.",
    "板子没有回应。检查 USB 线插好了没有,选对端口,再点 ▶ 运行。"};

// In table order: the first row whose words a line holds explains it.
const Row kRows[] = {
    {"missingSemicolon", Source::SketchError, {"expected ';' before"}, kMissingSemicolon},
    {"missingSemicolon", Source::SketchError, {"expected ',' or ';' before"}, kMissingSemicolon},
    {"missingBraceAtEnd",
     Source::SketchError,
     {"expected '}' at end of input"},
     {"Line ⟨line⟩: the code ends too soon — a } is missing. Every { needs its own } to close it.",
      "第 ⟨line⟩ 行:代码结束得太早了 —— 少了一个 }。每个 { 都要有一个 } 把它关上。"}},
    {"missingParenthesis",
     Source::SketchError,
     {"expected ')' before"},
     {"Line ⟨line⟩: a ) is missing. Every ( needs its own ) to close it.",
      "第 ⟨line⟩ 行:少了一个 )。每个 ( 都要有一个 ) 把它关上。"}},
    {"notDeclared",
     Source::SketchError,
     {"was not declared in this scope"},
     {"Line ⟨line⟩: the computer doesn't know the word ⟨name⟩.",
      "第 ⟨line⟩ 行:电脑不认识 ⟨name⟩ 这个词。"},
     {" Check the spelling, or make it first (like int ⟨name⟩ = 0;) before you use it.",
      "检查一下拼写,或者先创建它(比如 int ⟨name⟩ = 0;)再用。"}},
    {"noMember",
     Source::SketchError,
     {"has no member named"},
     {"Line ⟨line⟩: ⟨object⟩ has no command called ⟨name⟩.",
      "第 ⟨line⟩ 行:⟨object⟩ 没有叫 ⟨name⟩ 的命令。"},
     {" Check the spelling.", "检查一下拼写。"}},
    {"ifAssignment",
     Source::SketchWarning,
     {"suggest parentheses around assignment"},
     {"Line ⟨line⟩: inside if ( ), one = puts a new value in. To compare, use two: ==",
      "第 ⟨line⟩ 行:if ( ) 里一个 = 是“放进去”的意思。要比较是否相等,得写两个:=="}},
    {"noSetup",
     Source::ToolLine,
     {"undefined reference to `setup"},
     {"Your code has no void setup() { }. Every sketch needs one, even an empty one — add it back.",
      "你的代码里没有 void setup() { }。每个程序都要有它,空的也行 —— 把它加回来。"}},
    {"noLoop",
     Source::ToolLine,
     {"undefined reference to `loop"},
     {"Your code has no void loop() { }. Every sketch needs one, even an empty one — add it back.",
      "你的代码里没有 void loop() { }。每个程序都要有它,空的也行 —— 把它加回来。"}},
    // esptool: "Failed to connect to ESP32: Wrong boot mode detected …" / "No serial data
    // received."
    {"esp32Boot",
     Source::ToolLine,
     {"Failed to connect to ESP32"},
     {"The ESP32 needs a little help: hold down its BOOT button, press ▶ Run, and let go when the "
      "upload starts.",
      "ESP32 需要你帮一下:按住板子上的 BOOT 键,点 ▶ 运行,看到开始上传再松手。"}},
    // avrdude and pyserial on Linux and macOS; Windows says a port in use is "Access is denied".
    {"portBusy", Source::ToolLine, {"open", "resource busy"}, kPortBusy},
    {"portBusy", Source::ToolLine, {"open", "Access is denied"}, kPortBusy},
    {"portDenied",
     Source::ToolLine,
     {"open", "Permission denied"},
     {"The computer didn't let this app use the board's port. Ask a grown-up to give it "
      "permission, then press ▶ Run again.",
      "电脑不让这个应用用板子的端口。请大人帮忙给它权限,再点 ▶ 运行。"}},
    // avrdude 6 and 7 (stk500v2 is the Mega's protocol), pyserial, and Windows' own words.
    {"boardNotAnswering", Source::ToolLine, {"stk500v2_recv", "timeout"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"stk500v2_ReceiveMessage", "timeout"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"stk500v2_getsync", "timeout"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"not in sync"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"programmer is not responding"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"open", "No such file or directory"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"open", "cannot find the file"}, kNotAnswering},
    {"boardNotAnswering", Source::ToolLine, {"the port doesn't exist"}, kNotAnswering},
};

constexpr HintText kDidYouMean = {" Did you mean ⟨suggestion⟩? Big and small letters matter!",
                                  "你是想写 ⟨suggestion⟩ 吗?大小写也要一模一样哦!"};
constexpr HintText kMemberDidYouMean = {" Did you mean ⟨object⟩.⟨suggestion⟩?",
                                        "你是想写 ⟨object⟩.⟨suggestion⟩ 吗?"};

// Names every sketch can use, for guessing what a misspelt one meant.
constexpr std::string_view kArduinoNames[] = {"pinMode",
                                              "digitalWrite",
                                              "digitalRead",
                                              "analogWrite",
                                              "analogRead",
                                              "delay",
                                              "delayMicroseconds",
                                              "millis",
                                              "micros",
                                              "tone",
                                              "noTone",
                                              "pulseIn",
                                              "map",
                                              "constrain",
                                              "random",
                                              "randomSeed",
                                              "abs",
                                              "min",
                                              "max",
                                              "setup",
                                              "loop",
                                              "Serial",
                                              "HIGH",
                                              "LOW",
                                              "INPUT",
                                              "OUTPUT",
                                              "INPUT_PULLUP",
                                              "LED_BUILTIN",
                                              "true",
                                              "false",
                                              "attachInterrupt",
                                              "digitalPinToInterrupt",
                                              "String",
                                              "byte",
                                              "boolean"};
constexpr std::string_view kSerialNames[] = {
    "begin",      "end",        "available",       "read",       "peek",
    "write",      "print",      "println",         "flush",      "parseInt",
    "parseFloat", "readString", "readStringUntil", "setTimeout", "printf"};

struct SketchMessage {
  int line = 0;
  bool error = false;
  std::string text;  // after "error: " or "warning: ", quotes made plain
};

// Typographic quotes (a UTF-8 locale) read as the plain ones (the C locale).
std::string plainQuotes(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "‘" || text.substr(i, 3) == "’") {
      out += '\'';
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "…/sketch.ino:12:3: error: …" (Windows paths have a colon of their own, so the file is found by
// its ending).
std::optional<SketchMessage> sketchMessage(std::string_view line) {
  const size_t ino = line.find(".ino:");
  if (ino == std::string_view::npos) return std::nullopt;
  size_t pos = ino + 5;
  int number = 0;
  const size_t digitsStart = pos;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && number < 1000000)
    number = number * 10 + (line[pos++] - '0');
  if (pos == digitsStart || number == 0) return std::nullopt;
  for (auto [marker, error] :
       {std::pair<std::string_view, bool>{" error: ", true}, {" warning: ", false}}) {
    const size_t at = line.find(marker, pos);
    if (at == std::string_view::npos) continue;
    return SketchMessage{number, error, plainQuotes(line.substr(at + marker.size()))};
  }
  return std::nullopt;
}

// The texts between plain quotes: 'a' … 'b' gives {"a", "b"}.
std::vector<std::string> quotedTexts(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    const size_t open = text.find('\'', pos);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos) break;
    out.emplace_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return out;
}

bool hasAll(std::string_view line, const Words& words) {
  return std::all_of(words.begin(), words.end(), [&](std::string_view w) {
    return w.empty() || line.find(w) != std::string_view::npos;
  });
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// gcc points at the token after a missing ";": when that token starts its line, the ";" belongs
// at the end of the last line before it that holds code.
int semicolonLine(const SketchMessage& message, const std::vector<std::string_view>& code) {
  const size_t before = message.text.find("before ");
  const std::vector<std::string> tokens = before == std::string::npos
                                              ? std::vector<std::string>{}
                                              : quotedTexts(message.text.substr(before));
  if (tokens.empty() || tokens[0].empty() || message.line > static_cast<int>(code.size()))
    return message.line;
  if (!trimmed(code[static_cast<size_t>(message.line - 1)]).starts_with(tokens[0]))
    return message.line;
  for (int line = message.line - 1; line >= 1; --line) {
    const std::string_view text = trimmed(code[static_cast<size_t>(line - 1)]);
    if (!text.empty() && !text.starts_with("//")) return line;
  }
  return message.line;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Edits (insert, delete, change, swap two neighbours) from a to b, stopping early past `limit`.
size_t editDistance(std::string_view a, std::string_view b, size_t limit) {
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// True when every letter of `typed` appears in `word`, in order: letters were left out of it.
bool lettersLeftOut(std::string_view typed, std::string_view word) {
  size_t at = 0;
  for (char c : word)
    if (at < typed.size() && typed[at] == c) ++at;
  return at == typed.size();
}

// The one name `name` most likely meant: the same but for big and small letters, else the closest
// within a typo or two. Between equally close names, the one the child left letters out of wins
// (printn → println, not print); when that does not settle it, nothing is guessed.
std::optional<std::string> likelyMeant(std::string_view name,
                                       const std::vector<std::string>& candidates) {
  if (name.size() > 64) return std::nullopt;
  for (const std::string& candidate : candidates) {
    if (candidate == name || candidate.size() != name.size()) continue;
    if (std::equal(name.begin(), name.end(), candidate.begin(),
                   [](char x, char y) { return lower(x) == lower(y); })) {
      return candidate;
    }
  }
  const size_t limit = name.size() <= 3 ? 0 : name.size() <= 5 ? 1 : 2;
  std::vector<std::string> closest;
  size_t bestDistance = limit + 1;
  for (const std::string& candidate : candidates) {
    if (candidate == name) continue;
    const size_t distance = editDistance(name, candidate, limit);
    if (distance < bestDistance) closest.clear();
    if (distance <= bestDistance &&
        std::find(closest.begin(), closest.end(), candidate) == closest.end()) {
      bestDistance = distance;
      closest.push_back(candidate);
    }
  }
  if (closest.size() == 1) return closest.front();
  std::vector<std::string> shortened;
  for (const std::string& candidate : closest)
    if (lettersLeftOut(name, candidate)) shortened.push_back(candidate);
  if (shortened.size() == 1) return shortened.front();
  return std::nullopt;
}

class Explainer {
 public:
  Explainer(std::string_view code, std::string_view lang)
      : code_(linesOf(code)), source_(code), lang_(lang) {}

  std::optional<Hint> explain(std::string_view output) {
    std::optional<Hint> warning;
    for (std::string_view line : linesOf(output)) {
      if (std::optional<SketchMessage> message = sketchMessage(line)) {
        if (message->error) return explainSketch(*message, Source::SketchError);
        if (!warning) warning = explainSketch(*message, Source::SketchWarning);
        continue;
      }
      for (const Row& row : kRows) {
        if (row.source == Source::ToolLine && hasAll(line, row.words))
          return Hint{row.kind, 0, std::string(row.text.in(lang_))};
      }
    }
    return warning;
  }

 private:
  std::optional<Hint> explainSketch(const SketchMessage& message, Source source) const {
    for (const Row& row : kRows) {
      if (row.source != source || !hasAll(message.text, row.words)) continue;
      const std::string_view kind = row.kind;
      const int line = kind == "missingSemicolon" ? semicolonLine(message, code_) : message.line;
      const std::string lineText = std::to_string(line);
      if (kind != "notDeclared" && kind != "noMember")
        return Hint{std::string(kind), line, fillIn(row.text.in(lang_), {{"line", lineText}})};

      // 'name' was not declared [; did you mean 'other'] / 'class X' has no member named 'name'
      // [; did you mean 'other']: newer compilers suggest a name themselves.
      const std::vector<std::string> names = quotedTexts(message.text);
      const bool member = kind == "noMember";
      if (names.size() < (member ? 2U : 1U)) return std::nullopt;
      const std::string& name = member ? names[1] : names[0];
      const std::string object = member ? objectBefore(message.line, name, names[0]) : "";
      std::optional<std::string> meant;
      if (names.size() > (member ? 2U : 1U)) {
        meant = names.back();
      } else if (!member) {
        meant = likelyMeant(name, arduinoAndSketchNames());
      } else if (names[0].find("Serial") != std::string::npos || object.starts_with("Serial")) {
        meant = likelyMeant(name, {std::begin(kSerialNames), std::end(kSerialNames)});
      }
      const std::string suggestion = meant ? *meant : "";
      auto filled = [&](const HintText& text) {
        return fillIn(
            text.in(lang_),
            {{"line", lineText}, {"name", name}, {"object", object}, {"suggestion", suggestion}});
      };
      const HintText& after = !meant ? row.advice : member ? kMemberDidYouMean : kDidYouMean;
      return Hint{std::string(kind), line, filled(row.text) + filled(after)};
    }
    return std::nullopt;
  }

  std::vector<std::string> arduinoAndSketchNames() const {
    std::vector<std::string> names(std::begin(kArduinoNames), std::end(kArduinoNames));
    for (std::string& name : sketchIdentifiers(source_)) names.push_back(std::move(name));
    return names;
  }

  // The name before ".member" on the sketch line ("Serial" in Serial.printn); the class's name
  // when the line does not show it.
  std::string objectBefore(int line, const std::string& memberName,
                           const std::string& className) const {
    if (line >= 1 && line <= static_cast<int>(code_.size())) {
      const std::string_view text = code_[static_cast<size_t>(line - 1)];
      const size_t dot = text.find("." + memberName);
      if (dot != std::string_view::npos) {
        size_t start = dot;
        while (start > 0 && (std::isalnum(static_cast<unsigned char>(text[start - 1])) ||
                             text[start - 1] == '_'))
          --start;
        if (start < dot) return std::string(text.substr(start, dot - start));
      }
    }
    return className.starts_with("class ") ? className.substr(6) : className;
  }

  std::vector<std::string_view> code_;
  std::string_view source_;
  std::string_view lang_;
};

}  // namespace

std::optional<Hint> explainRunOutput(std::string_view output, std::string_view code,
                                     std::string_view lang) {
  return Explainer(code, lang).explain(output);
}

}  // namespace voltwise
