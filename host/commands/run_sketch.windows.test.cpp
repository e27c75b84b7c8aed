// run_sketch for a child whose Windows user name is Chinese, which puts Chinese characters into
// the temporary folder. The tool's builds break on such a sketch path (the fake refuses it as the
// real tool fails), so it must be given the sketch folder's short path.
#include <gtest/gtest.h>

#include "commands/testing/page_answer.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

class RunSketchOnWindows : public testing::FakeArduinoCliTest {};

TEST_F(RunSketchOnWindows, CompilesForAUserWhoseNameIsChinese) {
  const fs::path temp = runtimeDir() / "Users" / u8"张三" / "AppData" / "Local" / "Temp";
  fs::create_directories(temp);
  setEnv("TMP", utf8Of(temp));
  setEnv("TEMP", utf8Of(temp));

  const testing::PageAnswer outcome = testing::dispatch(
      "run_sketch", Json::parse(R"({"code":"// 点亮 LED\nvoid setup(){}\nvoid loop(){}",
                                    "fqbn":"arduino:avr:uno","core":"arduino:avr"})"));
  ASSERT_TRUE(outcome.value.is_string());
  EXPECT_TRUE(outcome.ok) << outcome.value.get<std::string>();
  EXPECT_NE(outcome.value.get<std::string>().find("✅ Compiled"), std::string::npos);
  EXPECT_EQ(lastSketch(), "// 点亮 LED\nvoid setup(){}\nvoid loop(){}");

  const std::string sketch = commandLines().back().back();
  const fs::path given(std::u8string(sketch.begin(), sketch.end()));
  EXPECT_TRUE(fs::equivalent(given.parent_path().parent_path(), temp / "voltwise")) << sketch;
  EXPECT_TRUE(fs::is_empty(temp / "voltwise")) << "the run's folder was left behind";
}

}  // namespace
}  // namespace voltwise::host
