/*
 * Checks the board table through literal expectations for its two boards, mega and esp32. Lookups
 * by id come first, and the later tests use the same lookups to fetch the profiles whose pin
 * labels, title and JSON form they compare. The tests share no state, so a changed label or key
 * order shows up as a mismatch in the test for that part.
 */
#include "circuit/boards.h"

#include <gtest/gtest.h>

namespace voltwise {
namespace {

TEST(BoardById, ExactIdOrFirstRow) {
  struct Case {
    const char* id;
    const char* expectedName;
  };
  // The whole id is compared, case and trailing blank included, so "ESP32" and "esp32 " miss and
  // end at the mega row.
  for (const Case& c : {Case{"esp32", "ESP32 Dev Module"}, Case{"mega", "Arduino Mega 2560"},
                        Case{"ESP32", "Arduino Mega 2560"}, Case{"", "Arduino Mega 2560"},
                        Case{"esp32 ", "Arduino Mega 2560"}}) {
    EXPECT_EQ(boardById(std::string_view(c.id)).name, c.expectedName) << c.id;
  }
  EXPECT_EQ(boardById(static_cast<const Json*>(nullptr)).id, "mega");
  Json number = 5;
  EXPECT_EQ(boardById(&number).id, "mega");
}

TEST(PinLabel, EveryNameOnBothBoards) {
  struct Case {
    const char* pin;
    const char* mega;
    const char* esp32;
  };
  for (const Case& c :
       {Case{"LED", "Pin 13", "GPIO 2"}, Case{"DOUT", "Pin 8", "GPIO 18"},
        Case{"DIN", "Pin 2", "GPIO 4"}, Case{"PWM", "Pin 9 ~", "GPIO 18"},
        Case{"ADC", "A0", "GPIO 34"}, Case{"VCC", "5V", "3V3"}, Case{"GND", "GND", "GND"}}) {
    EXPECT_EQ(pinLabel(c.pin, boardById("mega")), c.mega) << c.pin;
    EXPECT_EQ(pinLabel(c.pin, boardById("esp32")), c.esp32) << c.pin;
  }
  // Only the seven exact names have a label; lower case or a raw pin such as D13 yields nothing.
  EXPECT_EQ(pinLabel("gnd", boardById("mega")), std::nullopt);
  EXPECT_EQ(pinLabel("D13", boardById("mega")), std::nullopt);
}

TEST(BoardTitle, UpperCased) {
  EXPECT_EQ(boardTitle(boardById("mega")), "ARDUINO MEGA 2560");
  EXPECT_EQ(boardTitle(boardById("esp32")), "ESP32 DEV MODULE");
}

TEST(BoardProfileJson, KeysInTableOrderAndOptionalFieldsOnlyWhenPresent) {
  // Comparing the dumped text fixes the key order as well as the values.
  EXPECT_EQ(
      boardProfileJson(boardById("mega")).dump(),
      R"({"id":"mega","name":"Arduino Mega 2560","short":"Mega2560","fqbn":"arduino:avr:mega",)"
      R"("core":"arduino:avr","detectFqbn":"arduino:avr:mega","vcc":"5V","adcMax":1023,)"
      R"("pins":{"led":"LED_BUILTIN","dOut":"8","dIn":"2","pwm":"9","adc":"A0"},)"
      R"("labels":{"led":"Pin 13","dOut":"Pin 8","dIn":"Pin 2","pwm":"Pin 9 ~","adc":"A0"}})");
  Json esp32 = boardProfileJson(boardById("esp32"));
  EXPECT_EQ(esp32["coreIndexUrl"],
            "https://espressif.github.io/arduino-esp32/package_esp32_index.json");
  EXPECT_FALSE(esp32.contains("features"));
}

}  // namespace
}  // namespace voltwise
