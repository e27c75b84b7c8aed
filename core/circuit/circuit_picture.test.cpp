// Both circuit pictures: the golden files, which models draw and which do not, and the number and
// text escaping.
#include "circuit/circuit_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "circuit/breadboard.h"
#include "circuit/lessons.h"
#include "circuit/schematic.h"

namespace voltwise {
namespace {

// The folder comes from a macro that the build has to define as a string.
const std::filesystem::path kGoldenDir = std::filesystem::path(VOLTWISE_CORE_TESTDATA) / "golden";

std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps line endings untranslated, so golden files are compared byte for byte. A
  // file that cannot be opened reads as an empty text and then fails the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// cases.json names a model, a board and a view for every golden file <view>-<model>-<board>.svg.
// VOLTWISE_UPDATE_GOLDEN=1 rewrites the files instead of comparing; review the diff before
// committing it.
TEST(CircuitPictures, MatchTheGoldenFiles) {
  const Json cases = Json::parse(readFile(kGoldenDir / "cases.json"));
  // Only the variable's presence counts; setting it to 0 also rewrites the files.
  const bool update = std::getenv("VOLTWISE_UPDATE_GOLDEN") != nullptr;
  for (const Json& c : cases["cases"]) {
    const std::string modelName = c["model"];
    // The view "breadboard" with the model "button" and the board "mega" would give
    // breadboard-button-mega, the file's name without its extension.
    const std::string name =
        c["view"].get<std::string>() + "-" + modelName + "-" + c["board"].get<std::string>();
    const Json& model = cases["models"][modelName];
    // Ids outside the board table fall back to the mega row, so a mistyped board in the case file
    // would draw mega under the mistyped name.
    const BoardProfile& board = boardById(c["board"].get<std::string>());
    // Any view other than "schematic" is drawn as a breadboard.
    std::optional<std::string> svg =
        c["view"] == "schematic" ? renderSchematic(model, board) : renderBreadboard(model, board);
    // Has to stop the test, because the optional is dereferenced right after.
    ASSERT_TRUE(svg.has_value()) << name;
    if (update) {
      // The temporary stream closes at the end of the statement, so each file is complete before
      // the next case starts.
      std::ofstream(kGoldenDir / (name + ".svg"), std::ios::binary) << *svg;
    } else {
      EXPECT_EQ(*svg, readFile(kGoldenDir / (name + ".svg"))) << name;
    }
  }
  // The lesson circuits in the case file are the lessons' own.
  for (const char* lesson : {"blink", "button", "fade", "nightlight"})
    EXPECT_EQ(cases["models"][lesson], lessonCircuitModel(lesson)) << lesson;
}

// A broken model is drawn when a sensible picture exists and refused as a whole otherwise.
TEST(CircuitPictures, DrawWhatCanBeDrawnAndRefuseTheRest) {
  struct Case {
    const char* what;
    const char* model;
    bool schematicDraws;
    bool breadboardDraws;
  };
  // The two flags differ in one row only: a part with a value but no kind is enough for the
  // schematic, while the breadboard needs the kind to choose a symbol. Models without parts draw
  // as the bare board whatever their nets hold, which is why nets of 5 and the unknown pin D13
  // pass there. The last row shows that missing parts and empty nets are tolerated.
  const Case cases[] = {
      {"not a record", R"([])", false, false},
      {"null", R"(null)", false, false},
      {"parts not a list", R"({"parts": {}, "nets": []})", false, false},
      {"no parts, nets not a list", R"({"parts": [], "nets": 5})", true, true},
      {"no parts field", R"({"nets": [{"endpoints": [{"pin": "D13"}]}]})", true, true},
      {"no nets field", R"({"parts": [{"id": "r1", "kind": "resistor"}]})", true, true},
      {"nets not a list", R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": {}})", false,
       false},
      {"part not a record", R"({"parts": ["r1"], "nets": []})", false, false},
      {"part without id", R"({"parts": [{"kind": "led"}], "nets": []})", false, false},
      {"part with a number id", R"({"parts": [{"id": 7, "kind": "led"}], "nets": []})", false,
       false},
      {"part without kind or value", R"({"parts": [{"id": "x"}], "nets": []})", false, false},
      {"part with a value only", R"({"parts": [{"id": "x", "value": "5V"}], "nets": []})", true,
       false},
      {"part of an unknown kind", R"({"parts": [{"id": "m1", "kind": "motor"}], "nets": []})", true,
       true},
      {"net not a record", R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [3]})", false,
       false},
      {"net without endpoints",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"id": "n"}]})", false, false},
      {"endpoints not a list",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": "GND"}]})", false,
       false},
      {"endpoint not a record",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": [null]}]})", false,
       false},
      {"pin outside the seven",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": [{"pin": "gnd"}]}]})",
       false, false},
      {"pin null",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": [{"pin": null, "part": "r1"}]}]})",
       false, false},
      {"missing part and empty net",
       R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": []},
           {"endpoints": [{"part": "r9", "terminal": "a"}, {"part": 4}, {}]}]})",
       true, true},
  };
  for (const Case& c : cases) {
    const Json model = Json::parse(c.model);
    // Each model runs against every board, since whether it draws must depend on the model alone.
    for (const BoardProfile& board : boardProfiles()) {
      EXPECT_EQ(renderSchematic(model, board).has_value(), c.schematicDraws) << c.what;
      EXPECT_EQ(renderBreadboard(model, board).has_value(), c.breadboardDraws) << c.what;
    }
  }
}

TEST(AppendNumber, WritesWhatJsNumberWrites) {
  // The fixed values sit where the number format or the code path changes: both zeros, the small
  // and large magnitudes around the switch to exponents, and 2^53, where the fast path ends. The
  // literal 9007199254740993.0 has no double of its own and becomes 2^53 as well. NaN and infinity
  // must reach jsNumber without being cast to an integer.
  std::vector<double> values = {0.0,
                                -0.0,
                                56,
                                -3,
                                1e-6,
                                9.99e-7,
                                1e-7,
                                1e21,
                                1e20,
                                2.5,
                                -0.5,
                                0.1,
                                340.0 / 6,
                                9007199254740992.0,
                                9007199254740993.0,
                                123456789012345680000.0,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
  // The fixed seed repeats the same sequence on every run of a build, so a failure can be
  // reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::uniform_real_distribution<double> range(-2000, 2000);
    double x = range(random);
    values.push_back(x);
    // Scaling by 1e-9 gives magnitudes up to about 2e-6, on both sides of the point where
    // exponents begin; scaling by 1e15 reaches about 2e18, far beyond the fast path.
    values.push_back(x * 1e-9);
    values.push_back(x * 1e15);
    // Follows the breadboard's formula for part centres. For i = 2 it takes three slots of 113.33
    // and gives 80 + 226.67 + 56.67 = 363.33, the last of three parts.
    values.push_back(80 + (i % 40) * (340.0 / (1 + i % 1000)) + (340.0 / (1 + i % 1000)) / 2);
  }
  for (double value : values) {
    std::string out;
    picture::appendNumber(out, value);
    // Comparing texts also works for NaN, which would not equal itself as a number. The first
    // mismatch ends the test, so a broken format does not print thousands of failures.
    ASSERT_EQ(out, jsNumber(value)) << value;
  }
}

TEST(EscapeSvgText, EntitiesForMarkupOnly) {
  EXPECT_EQ(escapeSvgText("a<b"), "a&lt;b");
  EXPECT_EQ(escapeSvgText("R&D <x> \"q\" 'q'"), "R&amp;D &lt;x&gt; \"q\" 'q'");
  // Text that already holds an entity is escaped once more, so callers should pass raw text and
  // escape it a single time.
  EXPECT_EQ(escapeSvgText("&lt;"), "&amp;lt;");
}

}  // namespace
}  // namespace voltwise
