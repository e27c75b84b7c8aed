/*
 * Holds the bare-board picture to its exact text and checks the LED fill lookup with its
 * fallbacks. The picture is spelled out once, for the mega; both renderers are then compared with
 * emptyBoardPicture on every board, so they can't drift apart from it.
 */
#include "circuit/board_artwork.h"

#include <gtest/gtest.h>

#include "circuit/breadboard.h"
#include "circuit/schematic.h"

namespace voltwise {
namespace {

TEST(EmptyBoardPicture, IsTheBoardWithItsBuiltInLed) {
  // Compared as text, so a changed attribute order or number format fails here even if the drawing
  // looks the same.
  EXPECT_EQ(
      emptyBoardPicture(boardById("mega")),
      R"(<svg viewBox="0 0 460 150" font-family="monospace" width="100%" style="max-width:460px">)"
      R"(<rect x="60" y="22" width="320" height="100" rx="14" fill="#0e3a52" stroke="#38bdf8" stroke-width="2"/>)"
      R"(<text x="220" y="46" text-anchor="middle" fill="#7dd3fc" font-size="12" font-weight="bold">ARDUINO MEGA 2560</text>)"
      R"(<circle cx="290" cy="82" r="9" fill="#fde68a" stroke="#f59e0b" stroke-width="2"/>)"
      R"(<text x="290" y="64" text-anchor="middle" fill="#67e8f9" font-size="11" font-weight="bold">Pin 13</text>)"
      R"(<text x="220" y="138" text-anchor="middle" fill="#94a3b8" font-size="11">It's on the board — no wiring needed ✨</text>)"
      R"(</svg>)");
  // A model without parts is the bare board in both views, whatever its nets.
  for (const char* model :
       {R"({"schemaVersion": 1, "parts": [], "nets": []})",
        R"({"parts": [], "nets": [{"endpoints": [{"pin": "GND"}, {"pin": "VCC"}]}]})"}) {
    for (const BoardProfile& board : boardProfiles()) {
      // The renderers return an optional, so a picture that was refused fails this comparison too.
      EXPECT_EQ(renderSchematic(Json::parse(model), board), emptyBoardPicture(board)) << model;
      EXPECT_EQ(renderBreadboard(Json::parse(model), board), emptyBoardPicture(board)) << model;
    }
  }
}

TEST(LedFillColor, KnownColoursElseRed) {
  struct Case {
    const char* color;
    const char* fill;
  };
  // Each colour is JSON text: the inner quotes make a string, while the bare 3 parses to a number
  // and covers the wrong-type case. "Green" shows that case matters.
  for (const Case& c :
       {Case{R"("green")", "#86efac"}, Case{R"("blue")", "#93c5fd"}, Case{R"("yellow")", "#fde68a"},
        Case{R"("white")", "#f1f5f9"}, Case{R"("red")", "#fca5a5"}, Case{R"("Green")", "#fca5a5"},
        Case{R"(3)", "#fca5a5"}}) {
    const Json color = Json::parse(c.color);
    EXPECT_EQ(ledFillColor(&color), c.fill) << c.color;
  }
  EXPECT_EQ(ledFillColor(nullptr), "#fca5a5");
}

}  // namespace
}  // namespace voltwise
