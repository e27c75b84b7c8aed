// The tool list: word for word as the golden file holds it, and the schema rules every tool keeps.
#include "tutor/tutor_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace voltwise {
namespace {

// The folder comes from a macro that the build must define as a string.
const std::filesystem::path kToolsFile =
    std::filesystem::path(VOLTWISE_CORE_TESTDATA) / "tutor-tools.json";

// If the file cannot be opened, the text stays empty and Json::parse throws, so a missing golden
// file fails the test.
Json readJson(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

TEST(TutorTools, AreSentWordForWordAsTheGoldenFileHoldsThem) {
  // Both sides are parsed and written again, so the golden file's layout is free while its wording
  // and key order count.
  const Json expected = readJson(kToolsFile);
  ASSERT_EQ(expected.size(), 9u);
  const Json actual = Json::parse(tutorTools());
  // Must stop the test on a mismatch, because the loop indexes both lists by the same `i`.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(actual[i].dump(2), expected[i].dump(2)) << expected[i]["name"];
}

// Providers refuse or misread schemas outside this subset, and a model that may add properties
// invents them.
void expectSchemaRules(const Json& schema, const std::string& where) {
  static const std::set<std::string> kKeywords = {"type",     "description", "enum",
                                                  "required", "properties",  "additionalProperties",
                                                  "items",    "minItems"};
  for (const auto& [key, value] : schema.items()) {
    EXPECT_TRUE(kKeywords.contains(key)) << where << " uses " << key;
  }
  if (schema.contains("properties")) {
    EXPECT_EQ(schema["type"], "object") << where;
    EXPECT_EQ(schema["additionalProperties"], false) << where;
    // Property names are free, so only their schemas are checked for keywords. `where` grows into
    // a path such as updateCircuit.nets[].endpoints[].pin.
    for (const auto& [name, property] : schema["properties"].items())
      expectSchemaRules(property, where + "." + name);
    for (const Json& name : schema.value("required", Json::array()))
      EXPECT_TRUE(schema["properties"].contains(name)) << where << " requires " << name;
  }
  if (schema.contains("items")) expectSchemaRules(schema["items"], where + "[]");
  if (schema.contains("enum")) {
    EXPECT_FALSE(schema.contains("type")) << where;
  }
}

TEST(TutorTools, EveryObjectSchemaIsClosedAndUsesOnlyTheKnownKeywords) {
  for (const Json& tool : tutorToolSpecs()) {
    const std::string name = tool["name"];
    // Without this check, a schema lacking `properties` would silently skip the closed-object
    // checks.
    ASSERT_TRUE(tool["parameters"].contains("properties")) << name;
    expectSchemaRules(tool["parameters"], name);
  }
}

}  // namespace
}  // namespace voltwise
