/*
 * Turns a sketch's text into tokens and answers three questions from them: which pins are used,
 * how fast the serial line is and which names appear. Each public function builds its own
 * SketchFacts, whose constructor runs the Lexer once and then two passes that note declarations
 * and changes; the function then walks the token list and asks the facts what an argument stands
 * for. Names are matched by spelling over the whole sketch, with no notion of scope, and a name
 * with conflicting meanings counts as unknown. Tokens and map keys are views into the caller's
 * text, which has to outlive the facts; the results hold no such views.
 */
#include "help/sketch_reader.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace voltwise {
namespace {

enum class TokenKind { Name, Number, Punct };

// Owns no characters: `text` points into the sketch, so copying a token is cheap, but it must not
// outlive that buffer.
struct Token {
  TokenKind kind;
  std::string_view text;
  int line;
};

// What a #define gives a name; a name defined twice, undefined or given parameters is ambiguous.
struct Define {
  // The tokens after the name. Stays empty for a bare "#define X", which then resolves to nothing.
  std::vector<Token> value;
  bool ambiguous = false;
};

using Defines = std::unordered_map<std::string_view, Define>;

// Longest first, so that "<<=" is not read as "<<" and "=".
constexpr std::array<std::string_view, 22> kPunctuators = {
    "<<=", ">>=", "->", "::", "++", "--", "==", "!=", "<=", ">=", "+=",
    "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "&&", "||", "<<", ">>"};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || isDigit(c);
}

// Turns text into tokens; comments, string and character literals leave nothing behind. With
// `defines`, a line that starts with # is a directive: #define and #undef are recorded, the rest
// skipped. Total on any bytes.
class Lexer {
 public:
  // `line` is the number given to the first line of `text`, so that a directive's body can be read
  // by a second Lexer that counts on from the right place.
  Lexer(std::string_view text, int line) : text_(text), line_(line) {}

  void run(std::vector<Token>& tokens, Defines* defines) {
    // True while the current line has held nothing but blanks and comments. Those branches leave
    // it alone, so an indented # or one after a block comment still opens a directive, while the #
    // in "x # y" does not.
    bool lineStart = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
        lineStart = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '\\' && peek(1) == '\n') {
        pos_ += 2;
        ++line_;
      } else if (c == '/' && peek(1) == '/') {
        skipLineComment();
      } else if (c == '/' && peek(1) == '*') {
        skipBlockComment();
      } else if (c == '#' && lineStart && defines != nullptr) {
        // Takes the whole directive, so its words never reach `tokens`. When `defines` is null
        // this branch is off and a # becomes an ordinary mark.
        directive(*defines);
        lineStart = true;
      } else {
        lineStart = false;
        if (c == '"') {
          skipQuoted('"');
        } else if (c == '\'') {
          skipQuoted('\'');
        } else if (isNameStart(c)) {
          name(tokens);
        } else if (isDigit(c) || (c == '.' && isDigit(peek(1)))) {
          number(tokens);
        } else {
          punct(tokens);
        }
      }
    }
  }

 private:
  // Gives '\0' past the end, which equals none of the characters the callers test for, so they
  // need no bounds check of their own.
  char peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  void countLines(size_t from, size_t to) {
    line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                         text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  }

  void skipLineComment() {
    const size_t end = text_.find('\n', pos_);
    // Stops on the newline instead of past it: run() has to see it to count the line, and
    // directive() to know that it has ended.
    pos_ = end == std::string_view::npos ? text_.size() : end;
  }

  void skipBlockComment() {
    const size_t end = text_.find("*/", pos_ + 2);
    const size_t stop = end == std::string_view::npos ? text_.size() : end + 2;
    countLines(pos_, stop);
    pos_ = stop;
  }

  // An unterminated literal ends at the line's end, as the compiler reads it.
  void skipQuoted(char quote) {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != quote && text_[pos_] != '\n') {
      // A backslash and the character after it are passed together, so \" does not end the
      // literal. If that character is a newline the literal goes on, and the line is counted here
      // because run() will not see it.
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) {
        if (text_[pos_ + 1] == '\n') ++line_;
        ++pos_;
      }
      ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] == quote) ++pos_;
  }

  // R"delim( … )delim": nothing inside is code.
  void skipRawString() {
    const size_t open = text_.find('(', pos_);
    // pos_ is on the quote, so the distance to "(" is the delimiter's length plus one. C++ allows
    // at most 16 characters there, hence 17; beyond that the text is read as an ordinary string.
    if (open == std::string_view::npos || open - pos_ > 17) {
      skipQuoted('"');
      return;
    }
    // For R"x(tone(7))x" the delimiter is "x" and the end to look for is )x", so the inner ")"
    // marks do not stop the search. No escapes are honoured, since a raw string has none.
    const std::string close = ")" + std::string(text_.substr(pos_ + 1, open - pos_ - 1)) + "\"";
    const size_t end = text_.find(close, open);
    const size_t stop = end == std::string_view::npos ? text_.size() : end + close.size();
    countLines(pos_, stop);
    pos_ = stop;
  }

  void name(std::vector<Token>& tokens) {
    const size_t start = pos_;
    while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    // The word has been consumed, so this is the character that touches it. With a blank between,
    // as in L "a", the word is a name like any other.
    const char next = peek(0);
    // Prefixes of literals belong to the literal: L"…", u8'…', R"(…)".
    if (next == '"' &&
        (word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R")) {
      skipRawString();
      return;
    }
    if ((next == '"' || next == '\'') &&
        (word == "L" || word == "u" || word == "U" || word == "u8")) {
      // Drops the prefix but leaves pos_ on the quote, so the next pass of run() skips the
      // literal.
      return;
    }
    tokens.push_back({TokenKind::Name, word, line_});
  }

  void number(std::vector<Token>& tokens) {
    const size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // A sign belongs to the number only right after an exponent letter: "1e+5" is one token,
      // while "9+1" is three. The first character has none before it, which '\0' stands for.
      const char before = pos_ > start ? text_[pos_ - 1] : '\0';
      if (isNameChar(c) || c == '.' || (c == '\'' && isNameChar(peek(1))) ||
          ((c == '+' || c == '-') &&
           (before == 'e' || before == 'E' || before == 'p' || before == 'P'))) {
        ++pos_;
      } else {
        break;
      }
    }
    tokens.push_back({TokenKind::Number, text_.substr(start, pos_ - start), line_});
  }

  void punct(std::vector<Token>& tokens) {
    // Most marks stand alone; only these start a longer one.
    constexpr std::string_view kStarts = "<>-:+=!*/%&|^";
    // Tries the longer marks in table order and takes the first that fits, so the order of
    // kPunctuators decides the split.
    if (kStarts.find(text_[pos_]) != std::string_view::npos) {
      for (std::string_view p : kPunctuators) {
        if (text_.substr(pos_, p.size()) == p) {
          tokens.push_back({TokenKind::Punct, text_.substr(pos_, p.size()), line_});
          pos_ += p.size();
          return;
        }
      }
    }
    // Takes one byte of any kind that no other branch claimed, so run() moves forward on every
    // pass and ends even on bytes that are not C++. A character of several bytes becomes several
    // marks.
    tokens.push_back({TokenKind::Punct, text_.substr(pos_, 1), line_});
    ++pos_;
  }

  // The directive runs to the end of its line, continued by a backslash or a block comment.
  void directive(Defines& defines) {
    const size_t start = pos_ + 1;
    // Kept because the loop below moves line_ on, past continuations and block comments, before
    // the body is read again.
    const int firstLine = line_;
    while (pos_ < text_.size() && text_[pos_] != '\n') {
      if (text_[pos_] == '\\' && peek(1) == '\n') {
        pos_ += 2;
        ++line_;
      } else if (text_[pos_] == '/' && peek(1) == '*') {
        skipBlockComment();
      } else if (text_[pos_] == '/' && peek(1) == '/') {
        skipLineComment();
      } else {
        ++pos_;
      }
    }
    // Still a view of the same text, without the #, so the names and values recorded from it
    // remain valid after this method returns.
    const std::string_view body = text_.substr(start, pos_ - start);
    std::vector<Token> words;
    Lexer(body, firstLine).run(words, nullptr);
    // Lets go of a lone #, of "#endif" and of "#include <x>", whose second token is a mark and not
    // a name.
    if (words.size() < 2 || words[1].kind != TokenKind::Name) return;
    const std::string_view macro = words[1].text;
    if (words[0].text == "undef") {
      // Creates the entry if there is none. The name is then known but has no usable value, and a
      // later #define of it cannot make it definite, because try_emplace finds it present.
      defines[macro].ambiguous = true;
      return;
    }
    if (words[0].text != "define") return;
    // Only a "(" that touches the name makes parameters: "C(x) 6" has them, "LED (13)" does not.
    // Tokens no longer show the gap, so the character after the name is read from the text, once
    // the test has shown that the name does not end the body.
    const bool functionLike = macro.data() + macro.size() < body.data() + body.size() &&
                              macro.data()[macro.size()] == '(';
    auto [entry, added] = defines.try_emplace(macro);
    if (!added || functionLike) {
      entry->second.ambiguous = true;
      return;
    }
    // Skips "define" and the name. "#define LED (13)" stores three tokens, and constant() strips
    // the parentheses later.
    entry->second.value.assign(words.begin() + 2, words.end());
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_;
};

bool isPunct(const Token& token, std::string_view text) {
  return token.kind == TokenKind::Punct && token.text == text;
}

// Words that start or continue a declaration's type.
bool isTypeWord(std::string_view word) {
  // Built on the first call and kept, as the scan asks this for many tokens. The views point at
  // string literals, which last as long as the program.
  static const std::unordered_set<std::string_view> kWords = {
      "int",     "byte",      "uint8_t",    "short",    "long",    "unsigned",  "signed", "int8_t",
      "int16_t", "uint16_t",  "int32_t",    "uint32_t", "int64_t", "uint64_t",  "size_t", "word",
      "char",    "auto",      "pin_size_t", "boolean",  "bool",    "float",     "double", "void",
      "const",   "constexpr", "static",     "volatile", "String",  "gpio_num_t"};
  return kWords.contains(word);
}

bool isAssignment(std::string_view op) {
  // Contains ++ and -- so that the suffix form "pin++" is caught by the same look at the following
  // token as "pin = 5".
  static const std::unordered_set<std::string_view> kOps = {
      "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "++", "--"};
  return kOps.contains(op);
}

// A whole-number literal's value (any base, digit separators and suffixes allowed); nothing
// when it is not one or is above `limit`.
std::optional<long> integerValue(std::string_view text, long limit) {
  std::string digits;
  for (char c : text)
    if (c != '\'') digits += c;
  // Takes off suffixes in any mix, such as "UL". Neither letter is a digit in any base handled
  // here, so the value loses nothing.
  while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'U' || digits.back() == 'l' ||
                             digits.back() == 'L')) {
    digits.pop_back();
  }
  int base = 10;
  size_t start = 0;
  // Needs a digit after the prefix. A bare "0x" falls through to base 8, where the x is refused,
  // and a single "0" stays decimal.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    start = 2;
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
    base = 2;
    start = 2;
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    start = 1;
  }
  if (start >= digits.size()) return std::nullopt;
  long value = 0;
  for (size_t i = start; i < digits.size(); ++i) {
    const char c = digits[i];
    // Larger than any base, so a character that is no digit, such as the dot of "1.5", fails the
    // test below. So do the 8 of "08" and the 2 of "0b2".
    int digit = 99;
    if (isDigit(c)) digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    // Checked after each digit, not at the end, so the value never grows far: it is at most
    // `limit` before a step and about 16 times that after it, which fits a long for both limits in
    // use.
    if (value > limit) return std::nullopt;
  }
  return value;
}

// A variable as the sketch declares it: how often, with which value the only declaration gave.
struct Variable {
  // Counts every declaration of the name, in whatever function it stands; a value is trusted only
  // when this is exactly 1.
  int declarations = 0;
  std::vector<Token> value;  // the initializer of the one declaration, when it had one
  bool changed = false;
};

class SketchFacts {
 public:
  explicit SketchFacts(std::string_view code) {
    // The order matters: both passes read tokens_, and findChanges() also needs the variables and
    // the declared positions that findDeclarations() collects. tokens_ is not altered afterwards,
    // so spans into it stay valid.
    Lexer(code, 1).run(tokens_, &defines_);
    findDeclarations();
    findChanges();
  }

  const std::vector<Token>& tokens() const { return tokens_; }

  // The one token an expression stands for when the text fixes it for the whole sketch: the
  // expression itself (in parentheses or not), or what a #define given once or a variable that
  // never changes holds; nothing for anything else.
  std::optional<Token> constant(std::span<const Token> expr, int depth = 0) const {
    // Peels one pair each time round, so "((9))" becomes 9. Without closes(), "(a) + (b)" would
    // lose its outer marks and turn into nonsense.
    while (expr.size() >= 2 && isPunct(expr.front(), "(") && isPunct(expr.back(), ")") &&
           closes(expr)) {
      expr = expr.subspan(1, expr.size() - 2);
    }
    // Refuses an empty expression and sums alike. The depth limit ends chains that lead back to
    // themselves, such as "#define A B" with "#define B A", which would otherwise recurse without
    // end.
    if (expr.size() != 1 || depth > 16) return std::nullopt;
    const Token& token = expr.front();
    // Also lets a lone punctuation mark through, so callers have to check the kind of what they
    // get.
    if (token.kind != TokenKind::Name) return token;
    const std::string_view word = token.text;
    const bool ownName = defines_.contains(word) || variables_.contains(word);
    // A name the sketch does not declare stands for itself. This is how A0 and LED_BUILTIN reach
    // resolve(), and why a sketch's own variable called A0 takes precedence over the board's pin.
    if (!ownName) return token;
    if (defines_.contains(word) && variables_.contains(word)) return std::nullopt;
    if (auto found = defines_.find(word); found != defines_.end()) {
      if (found->second.ambiguous) return std::nullopt;
      return constant(found->second.value, depth + 1);
    }
    const Variable& variable = variables_.find(word)->second;
    // No initializer means no value: "int LED_BUILTIN;" makes that name unknown, not the built-in
    // pin.
    if (variable.declarations != 1 || variable.changed || variable.value.empty())
      return std::nullopt;
    return constant(variable.value, depth + 1);
  }

  std::optional<PinRef> resolve(std::span<const Token> expr) const {
    const std::optional<Token> token = constant(expr);
    if (!token) return std::nullopt;
    if (token->kind == TokenKind::Number) {
      // No board has this many pins: such a number is no pin at all.
      const std::optional<long> value = integerValue(token->text, 9999);
      if (!value) return std::nullopt;
      return PinRef{PinRef::Kind::Number, static_cast<int>(*value)};
    }
    if (token->kind != TokenKind::Name) return std::nullopt;
    if (token->text == "LED_BUILTIN") return PinRef{PinRef::Kind::BuiltinLed, 0};
    return analogPin(token->text);
  }

 private:
  // True when the first "(" of `expr` is closed by its last ")" (not "(a) + (b)").
  static bool closes(std::span<const Token> expr) {
    // For "(a) + (b)" the depth returns to 0 at index 2, and 3 is not the size 7, so the answer is
    // false. For "(4)" it does so at the last token.
    int depth = 0;
    for (size_t i = 0; i < expr.size(); ++i) {
      if (isPunct(expr[i], "(")) ++depth;
      if (isPunct(expr[i], ")") && --depth == 0) return i + 1 == expr.size();
    }
    return false;
  }

  static std::optional<PinRef> analogPin(std::string_view word) {
    // Accepts A and one or two digits, so A123 fails on length. Whether a board has the pin is not
    // asked here.
    if (word.size() < 2 || word.size() > 3 || word[0] != 'A') return std::nullopt;
    int value = 0;
    for (char c : word.substr(1)) {
      if (!isDigit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    // Turns down "A05", which would otherwise give the same value as A5.
    if (word.size() == 3 && word[1] == '0') return std::nullopt;
    return PinRef{PinRef::Kind::Analog, value};
  }

  bool isTypeAt(size_t i) const {
    return i < tokens_.size() && tokens_[i].kind == TokenKind::Name && isTypeWord(tokens_[i].text);
  }

  // A type word followed (past * and &) by a name that is not one: that name is declared there.
  void findDeclarations() {
    for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
      if (!isTypeAt(i)) continue;
      size_t j = i + 1;
      while (j < tokens_.size() && (isPunct(tokens_[j], "*") || isPunct(tokens_[j], "&"))) ++j;
      // When another type word follows, the declaration is left to that word: in "const int x",
      // `const` is passed over and `int` declares x, so x counts once and not twice.
      if (j >= tokens_.size() || tokens_[j].kind != TokenKind::Name || isTypeAt(j)) continue;
      // Declarators separated by commas share the type: int a = 1, b = 2;
      while (j < tokens_.size()) {
        const size_t end = declarator(j);
        if (end >= tokens_.size() || !isPunct(tokens_[end], ",")) break;
        j = end + 1;
        // In a parameter list such as "int p, int v" a type follows the comma, so this chain ends
        // and the outer loop picks up v from its own type.
        if (j >= tokens_.size() || tokens_[j].kind != TokenKind::Name || isTypeAt(j)) break;
      }
    }
  }

  // Records the declaration of the name at `at`; gives the index of the token that ends it.
  size_t declarator(size_t at) {
    // Remembers the position so that findChanges() can tell the "=" of an initializer from a later
    // assignment; otherwise every initialized variable would count as changed.
    declared_.insert(at);
    Variable& variable = variables_[tokens_[at].text];
    ++variable.declarations;
    variable.value.clear();
    // Anything but "=" ends the declarator with no value. That covers "int x;", function names,
    // plain parameters and arrays like "c[] = {5}", where "[" comes first.
    if (at + 1 >= tokens_.size() || !isPunct(tokens_[at + 1], "=")) return at + 1;
    size_t end = at + 2;
    int depth = 0;
    for (; end < tokens_.size(); ++end) {
      const Token& token = tokens_[end];
      if (token.kind != TokenKind::Punct) continue;
      if (token.text == "(" || token.text == "[" || token.text == "{") ++depth;
      if (token.text == ")" || token.text == "]" || token.text == "}") {
        // A closing mark at depth 0 belongs to what surrounds the declaration, as in "void f(int
        // led = 9)", and so ends the value.
        if (depth == 0) break;
        --depth;
      }
      // Commas inside brackets are part of the value. In "a = 3, b = (4)" the value of a is 3 and
      // the scan stops at the comma, from where findDeclarations() goes on to b.
      if (depth == 0 && (token.text == "," || token.text == ";")) break;
    }
    variable.value.assign(tokens_.begin() + static_cast<std::ptrdiff_t>(at + 2),
                          tokens_.begin() + static_cast<std::ptrdiff_t>(end));
    return end;
  }

  // A name that is assigned, stepped or has its address taken can change while the sketch runs.
  void findChanges() {
    for (size_t k = 0; k < tokens_.size(); ++k) {
      const Token& token = tokens_[k];
      if (token.kind != TokenKind::Name) continue;
      auto found = variables_.find(token.text);
      if (found == variables_.end()) continue;
      const Token* before = k > 0 ? &tokens_[k - 1] : nullptr;
      const Token* after = k + 1 < tokens_.size() ? &tokens_[k + 1] : nullptr;
      // In "servo.pin = 3" the name belongs to something else, so the sketch's own variable `pin`
      // is left unchanged.
      if (before != nullptr &&
          (isPunct(*before, ".") || isPunct(*before, "->") || isPunct(*before, "::"))) {
        continue;
      }
      const bool assigned = after != nullptr && after->kind == TokenKind::Punct &&
                            isAssignment(after->text) && !declared_.contains(k);
      const bool stepped = before != nullptr && (isPunct(*before, "++") || isPunct(*before, "--"));
      // The token before the & decides: after a mark such as "=" it takes an address, as in "p =
      // &third", while after a name, a number, ")" or "]" it is read as the bitwise operator, as
      // in "mask & third".
      const bool addressTaken =
          before != nullptr && isPunct(*before, "&") &&
          (k < 2 || (tokens_[k - 2].kind == TokenKind::Punct && tokens_[k - 2].text != ")" &&
                     tokens_[k - 2].text != "]"));
      if (assigned || stepped || addressTaken) found->second.changed = true;
    }
  }

  std::vector<Token> tokens_;
  Defines defines_;
  std::unordered_map<std::string_view, Variable> variables_;
  std::unordered_set<size_t> declared_;  // token indices of declared names
};

struct CallName {
  std::string_view name;
  PinCall call;
};

constexpr std::array<CallName, 7> kCalls = {{
    {"pinMode", PinCall::PinMode},
    {"digitalWrite", PinCall::DigitalWrite},
    {"digitalRead", PinCall::DigitalRead},
    {"analogWrite", PinCall::AnalogWrite},
    {"analogRead", PinCall::AnalogRead},
    {"tone", PinCall::Tone},
    {"noTone", PinCall::NoTone},
}};

// Compares the spelling and does not go through constant(), so a #define that stands for OUTPUT
// gives Unknown, as do a number and a mode in parentheses.
PinModeArg modeOf(std::span<const Token> arg) {
  if (arg.size() != 1 || arg[0].kind != TokenKind::Name) return PinModeArg::Unknown;
  const std::string_view word = arg[0].text;
  if (word == "INPUT") return PinModeArg::Input;
  if (word == "OUTPUT") return PinModeArg::Output;
  if (word == "INPUT_PULLUP") return PinModeArg::InputPullup;
  if (word == "INPUT_PULLDOWN") return PinModeArg::InputPulldown;
  return PinModeArg::Unknown;
}

// The arguments of the call whose "(" is at `open`, split at the commas of its own level; empty
// when the call is never closed.
std::vector<std::span<const Token>> arguments(const std::vector<Token>& tokens, size_t open) {
  std::vector<std::span<const Token>> args;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind != TokenKind::Punct) continue;
    if (token.text == "(" || token.text == "[" || token.text == "{") ++depth;
    const bool closing = token.text == ")" || token.text == "]" || token.text == "}";
    if (closing && depth == 0) {
      // "()" gives no arguments at all, while a comma with nothing after it gives an empty last
      // one. The spans point into `tokens`, which has to outlive them.
      if (i > start || !args.empty()) args.emplace_back(tokens.data() + start, i - start);
      return args;
    }
    // Comes after the test for the call's own ")", so depth never drops below 0. With "(9,
    // digitalRead(2))" the inner pair goes up to 1 and back, and two arguments result.
    if (closing) --depth;
    if (depth == 0 && token.text == ",") {
      args.emplace_back(tokens.data() + start, i - start);
      start = i + 1;
    }
    // A semicolon at the call's own level means that the ")" is missing. Stopping here keeps the
    // following statements from being taken as arguments.
    if (depth == 0 && token.text == ";") break;
  }
  return {};
}

}  // namespace

std::vector<PinUse> readSketchPins(std::string_view code) {
  const SketchFacts facts(code);
  const std::vector<Token>& tokens = facts.tokens();
  std::vector<PinUse> uses;
  // Moves on one token at a time, not past a call's arguments, so the digitalRead inside
  // "digitalWrite(9, digitalRead(2))" is found too, after the outer call.
  for (size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k].kind != TokenKind::Name || !isPunct(tokens[k + 1], "(")) continue;
    const auto call = std::find_if(kCalls.begin(), kCalls.end(),
                                   [&](const CallName& c) { return c.name == tokens[k].text; });
    if (call == kCalls.end()) continue;
    // Not a member of something else, and not the sketch declaring a function of that name.
    if (k > 0 && (isPunct(tokens[k - 1], ".") || isPunct(tokens[k - 1], "->") ||
                  isPunct(tokens[k - 1], "::") ||
                  (tokens[k - 1].kind == TokenKind::Name && isTypeWord(tokens[k - 1].text)))) {
      continue;
    }
    const std::vector<std::span<const Token>> args = arguments(tokens, k + 1);
    // Drops calls without a first argument as well as unfinished ones, since arguments() answers
    // both with an empty list.
    if (args.empty() || args[0].empty()) continue;
    // An unresolved pin does not drop the call; it is reported with an empty `pin`. `mode` keeps
    // its None unless the call is pinMode.
    PinUse use{.call = call->call, .pin = facts.resolve(args[0]), .line = tokens[k].line};
    if (call->call == PinCall::PinMode)
      use.mode = args.size() >= 2 ? modeOf(args[1]) : PinModeArg::Unknown;
    uses.push_back(use);
  }
  return uses;
}

long sketchSerialSpeed(std::string_view code) {
  const SketchFacts facts(code);
  const std::vector<Token>& tokens = facts.tokens();
  for (size_t k = 0; k + 3 < tokens.size(); ++k) {
    // Compares whole tokens, so blanks around the dot make no difference and Serial1 is a
    // different name.
    if (tokens[k].kind != TokenKind::Name || tokens[k].text != "Serial" ||
        !isPunct(tokens[k + 1], ".") || tokens[k + 2].text != "begin" ||
        !isPunct(tokens[k + 3], "(")) {
      continue;
    }
    const std::vector<std::span<const Token>> args = arguments(tokens, k + 3);
    const std::optional<Token> speed = args.empty() ? std::nullopt : facts.constant(args[0]);
    const std::optional<long> value = speed && speed->kind == TokenKind::Number
                                          ? integerValue(speed->text, kHighestSerialSpeed)
                                          : std::nullopt;
    // Returns at the first match even when its speed is unknown, so a later begin is not
    // consulted. Zero becomes the default here; "-9600" is two tokens and has already failed in
    // constant().
    return value && *value > 0 ? *value : kDefaultSerialSpeed;
  }
  return kDefaultSerialSpeed;
}

std::vector<std::string> sketchIdentifiers(std::string_view code) {
  const SketchFacts facts(code);
  std::vector<std::string> names;
  // Holds views while `names` gets copies, so the result does not depend on `code` afterwards.
  // Type words and keywords are Name tokens too and are listed with the rest.
  std::unordered_set<std::string_view> seen;
  for (const Token& token : facts.tokens())
    if (token.kind == TokenKind::Name && seen.insert(token.text).second)
      names.emplace_back(token.text);
  return names;
}

}  // namespace voltwise
