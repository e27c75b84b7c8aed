// arduino-cli.exe for the Windows build's tests: answers the command lines the host uses exactly
// as the stand-in beside it (`arduino-cli`, a Python script, whose help describes the environment
// variables and the scenario) does. Windows starts only real programs, so this one is C++.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// How long `waitFor` polls before it gives up with exit code 70, so a test that never creates its
// file cannot leave this process hanging.
constexpr DWORD kGateLimitMs = 120'000;
constexpr char kEmptyImage[] = ":00000001FF\n";
// Started with this as its only argument, the program is the helper a command leaves behind.
constexpr wchar_t kHelperFlag[] = L"--fake-helper";

// Asks for the size first, then converts. The length is passed explicitly, so no terminating zero
// is counted and nothing needs trimming. Empty text returns early because WideCharToMultiByte
// treats a zero length as an error.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// A `char8_t` string makes the path read as UTF-8; a plain `std::string` would be read in the ANSI
// code page and garble non-ASCII names.
fs::path pathOf(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// A variable set to nothing counts as unset, so an empty scenario falls back to "{}" in `run`
// instead of failing to parse.
std::optional<std::string> environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return utf8(value);
}

fs::path ownProgram() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A truncated name returns the full buffer size, so only a smaller length proves the path is
    // complete; otherwise the buffer doubles (260, 520, ...) and the call is repeated.
    if (length < buffer.size()) return fs::path(buffer.substr(0, length));
    buffer.resize(buffer.size() * 2);
  }
}

void appendLine(const std::string& file, const std::string& line) {
  std::ofstream(pathOf(file), std::ios::binary | std::ios::app) << line << '\n';
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parsed once, on first use. `run` comes here only for commands the scenario does not answer
// itself; an entry of `{}` means no output and exit code 0.
const json& defaults() {
  static const json answers = json::parse(R"({
    "board list": {"stdoutFile": "fixtures/board-list-current.json"},
    "config init": {"stdout": "Config file written to: ~/.arduino15/arduino-cli.yaml\n"},
    "config add": {},
    "core update-index": {"stdout": "Downloading index: package_index.tar.bz2 downloaded\n"},
    "core install": {"stdout": "Platform installed\n",
                     "stderr": "Downloading packages...\nInstalling platform...\n"},
    "compile": {"stdout": "Sketch uses 1490 bytes (0%) of program storage space. Maximum is 253952 bytes.\nGlobal variables use 9 bytes (0%) of dynamic memory, leaving 8183 bytes for local variables. Maximum is 8192 bytes.\n"},
    "upload": {"stderr": "avrdude: 1490 bytes of flash verified\n\navrdude done.  Thank you.\n"}
  })");
  return answers;
}

// The key that scenarios and `defaults` are looked up by: "core install arduino:avr" gives "core
// install", while "compile" keeps just its first word whatever options follow.
std::string commandKey(const std::vector<std::string>& args) {
  if (args.size() >= 2 && (args[0] == "board" || args[0] == "core" || args[0] == "config"))
    return args[0] + " " + args[1];
  return args.empty() ? "" : args[0];
}

std::string coreList(const json& installed) {
  if (installed.empty()) return "No platforms installed.\n";
  std::ostringstream rows;
  rows << "ID              Installed Latest Name\n";
  for (const auto& core : installed) {
    std::string id = core.get<std::string>();
    // Pads the id to the header's column: "arduino:avr" has 11 characters and gets 4 spaces, plus
    // the one before the version. The size test keeps the unsigned subtraction from wrapping for
    // ids longer than 15.
    rows << id << std::string(id.size() < 15 ? 15 - id.size() : 0, ' ') << " 1.8.6     1.8.6  "
         << id << " boards\n";
  }
  return rows.str();
}

// Lets a scenario give bytes that are not valid UTF-8, which JSON text cannot carry: "4f0a"
// becomes 0x4F 0x0A. An odd last digit is dropped, and a pair that does not start with a hex digit
// throws, which ends in `wmain`'s exit code 70.
std::string fromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The "Hex" form wins over "File", and "File" over the plain text; with none of them the stream
// stays empty. A relative file is looked up beside this program, not in the working directory.
std::string streamBytes(const json& answer, const std::string& name) {
  if (answer.contains(name + "Hex")) return fromHex(answer[name + "Hex"].get<std::string>());
  if (answer.contains(name + "File"))
    return readAll(ownProgram().parent_path() / pathOf(answer[name + "File"].get<std::string>()));
  return answer.value(name, std::string());
}

void write(FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Flushed at once, so the reader has the output before the command waits, sleeps or floods the
  // other stream.
  std::fflush(stream);
}

// Alternates between the streams in 64 KiB pieces, so a caller that drains only one pipe blocks
// this process on the other. For 100000 bytes it writes 65536, then 34464; the count then goes
// negative, which ends that stream's share.
void flood(long long outBytes, long long errBytes) {
  const std::string chunk = std::string(65535, 'x') + "\n";
  while (outBytes > 0 || errBytes > 0) {
    if (outBytes > 0)
      write(stdout, chunk.substr(0, static_cast<size_t>(std::min<long long>(outBytes, 65536))));
    if (errBytes > 0)
      write(stderr, chunk.substr(0, static_cast<size_t>(std::min<long long>(errBytes, 65536))));
    outBytes -= 65536;
    errBytes -= 65536;
  }
}

void waitFor(const std::string& path) {
  const ULONGLONG deadline = GetTickCount64() + kGateLimitMs;
  while (!fs::exists(pathOf(path))) {
    if (GetTickCount64() > deadline) {
      write(stderr, "fake arduino-cli: " + path + " never appeared\n");
      std::exit(70);
    }
    Sleep(10);
  }
}

fs::path sketchFile(const std::vector<std::string>& args) {
  // The sketch folder is the last argument, and its file bears the folder's name: "work/Blink"
  // gives "work/Blink/Blink.ino". A command with no arguments is not mistaken for a folder.
  const fs::path folder = args.size() > 1 ? pathOf(args.back()) : fs::path();
  return folder / (folder.filename().native() + L".ino");
}

// A process that outlives the command, holding the named output streams open.
void leaveHelper(const json& helper) {
  const std::string holds = helper.value("holds", std::string("both"));
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE nowhere =
      CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nowhere;
  // A stream the helper does not hold goes to NUL, so its pipe can reach its end when the command
  // exits while the other stays open.
  startup.hStdOutput =
      holds == "stdout" || holds == "both" ? GetStdHandle(STD_OUTPUT_HANDLE) : nowhere;
  startup.hStdError =
      holds == "stderr" || holds == "both" ? GetStdHandle(STD_ERROR_HANDLE) : nowhere;
  // CreateProcessW passes on only handles marked inheritable, which this process's own standard
  // handles need not be.
  SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  // The quotes keep a program path with spaces in one piece. The string must be a writable one, as
  // CreateProcessW may modify it.
  std::wstring commandLine = L"\"" + ownProgram().native() + L"\" " + kHelperFlag + L" " +
                             std::to_wstring(helper.value("seconds", 600));
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &process)) {
    write(stderr, "fake arduino-cli: could not start its helper\n");
    std::exit(70);
  }
  if (helper.contains("pidFile"))
    std::ofstream(pathOf(helper["pidFile"].get<std::string>()), std::ios::binary)
        << process.dwProcessId;
  // Closing these handles does not end the helper; it runs on until its sleep is over.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(nowhere);
}

// A compile given --output-dir writes the program there, as the script's help says.
void writeImage(const std::vector<std::string>& args, const json& answer) {
  const auto option = std::find(args.begin(), args.end(), "--output-dir");
  // The option needs a value and a sketch path after it. In "compile --output-dir out Blink" it is
  // at index 1, below the limit of 2; an option not found equals `end()` and returns here too.
  if (args.size() < 3 || option >= args.end() - 2) return;
  const json image = answer.value("image", json(kEmptyImage));
  // An `image` of null stands for a build that leaves no program, even when `imageBytes` is given.
  if (image.is_null()) return;
  const fs::path folder = pathOf(*(option + 1));
  fs::create_directories(folder);
  const fs::path sketch = pathOf(args.back());
  std::ofstream out(folder / (sketch.filename().native() + L".ino.hex"), std::ios::binary);
  if (answer.contains("imageBytes"))
    out << std::string(answer["imageBytes"].get<size_t>(), '0');
  else
    out << image.get<std::string>();
}

void recordSketch(const std::string& key, const std::vector<std::string>& args) {
  // The host may remove its sketch folder after a run, so a test reads the code from here.
  const auto log = environment(L"FAKE_ARDUINO_CLI_SKETCHES");
  if (!log || (key != "compile" && key != "upload") || !fs::is_regular_file(sketchFile(args)))
    return;
  appendLine(*log, json{{"command", key}, {"sketch", readAll(sketchFile(args))}}.dump());
}

int run(const std::vector<std::string>& args) {
  // Logged before the scenario is parsed, so the command line is on record even if parsing throws.
  if (const auto log = environment(L"FAKE_ARDUINO_CLI_LOG")) appendLine(*log, json(args).dump());
  const json scenario = json::parse(environment(L"FAKE_ARDUINO_CLI_SCENARIO").value_or("{}"));
  const std::string key = commandKey(args);
  recordSketch(key, args);
  const json commands = scenario.value("commands", json::object());
  json answer;
  if (commands.contains(key)) {
    // The scenario's answer replaces the default whole; fields it leaves out are not filled in
    // from `defaults`.
    answer = commands[key];
  } else if (key == "core list") {
    answer = {{"stdout", coreList(scenario.value("installed", json::array({"arduino:avr"})))}};
  } else if ((key == "compile" || key == "upload") &&
             std::ranges::any_of(args.back(), [](char c) { return c & 0x80; })) {
    // As the real tool's builds break on such a path (its compiler reads the ANSI code page).
    answer = {{"stderr", "Error during build: the sketch path is not ASCII\n"}, {"exit", 1}};
  } else if ((key == "compile" || key == "upload") && !fs::is_regular_file(sketchFile(args))) {
    answer = {{"stderr", "Error opening sketch: no sketch file found\n"}, {"exit", 1}};
  } else if (defaults().contains(key)) {
    answer = defaults()[key];
  } else {
    std::string line;
    for (const auto& arg : args) line += (line.empty() ? "" : " ") + arg;
    answer = {{"stderr", "Error: unknown command \"" + line + "\"\n"}, {"exit", 1}};
  }

  // Output comes before the helper, the gate and the sleep, so a caller can read it while the
  // command is still running.
  write(stdout, streamBytes(answer, "stdout"));
  write(stderr, streamBytes(answer, "stderr"));
  flood(answer.value("floodStdout", 0LL), answer.value("floodStderr", 0LL));
  if (key == "compile") writeImage(args, answer);
  if (answer.contains("leaveHelper")) leaveHelper(answer["leaveHelper"]);
  if (answer.contains("waitFor")) waitFor(answer["waitFor"].get<std::string>());
  // Seconds, with fractions allowed: 0.25 sleeps 250 ms.
  Sleep(static_cast<DWORD>(answer.value("sleep", 0.0) * 1000));
  return answer.value("exit", 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == kHelperFlag) {
    Sleep(static_cast<DWORD>(std::stoul(argv[2]) * 1000));
    return 0;
  }
  // In text mode Windows would turn each "\n" into "\r\n" and so alter the bytes a scenario asks
  // for.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  try {
    return run(args);
  } catch (const std::exception& error) {
    write(stderr, std::string("fake arduino-cli: ") + error.what() + "\n");
    // A malformed scenario or a value of the wrong type ends here, with a code distinct from the 1
    // of the built-in failed answers.
    return 70;
  }
}
