# The desktop end-to-end tests: each case starts the test build under Xvfb and WebKitWebDriver
# (plumbing in desktop-driver.mjs) and is its own ctest entry, host.e2e.<case>.
find_program(VOLTWISE_XVFB Xvfb)
find_program(VOLTWISE_WEBDRIVER WebKitWebDriver)
if(NOT VOLTWISE_NODE OR NOT VOLTWISE_XVFB OR NOT VOLTWISE_WEBDRIVER)
  message(WARNING "node, Xvfb or WebKitWebDriver missing: the desktop end-to-end tests are not registered")
  return()
endif()
# A display of each test's own, chosen by Xvfb, so runs side by side never share one.
set(VOLTWISE_WITH_XVFB ${CMAKE_CURRENT_SOURCE_DIR}/e2e/with-xvfb.sh -screen 0 1600x1000x24 --)

# voltwise_desktop_tests(<file in e2e/> <case>...)
function(voltwise_desktop_tests file)
  foreach(case ${ARGN})
    add_test(NAME host.e2e.${case}
             COMMAND ${VOLTWISE_WITH_XVFB} ${VOLTWISE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${file} ${case}
                     --app $<TARGET_FILE:voltwise-test>
                     --fake-cli ${PROJECT_SOURCE_DIR}/tools/fake-arduino-cli
                     --relay-url ${VOLTWISE_RELAY_URL})
    set_tests_properties(host.e2e.${case} PROPERTIES TIMEOUT 180 RESOURCE_LOCK desktop_window)
  endforeach()
endfunction()

voltwise_desktop_tests(desktop.test.mjs page bridge window run_sketch save_dialog clipboard restart
                       single_window answer_after_close)
voltwise_desktop_tests(run.test.mjs run_two_boards run_compile_error run_no_board run_responsive)
# A pseudo-terminal is the board (Python's pty module holds its end).
voltwise_desktop_tests(serial.test.mjs serial_monitor serial_flood)
voltwise_desktop_tests(storage.test.mjs restart_keeps_course crash_reloads_course crash_loop_shows_help)
voltwise_desktop_tests(tutor.test.mjs tutor_reply_and_code tutor_circuit_and_run tutor_no_relay)

# The API key at rest, with a Secret Service the test starts (dbus-run-session, gnome-keyring) and
# with none.
voltwise_desktop_tests(secrets.test.mjs key_in_secret_service key_sealed_without_secret_service
                       refused_save_keeps_key)

# ▶ Run with the real-compiler stand-in; the first compile builds the Arduino core.
voltwise_desktop_tests(real-compiler.test.mjs real_compiler_lesson1)
set_tests_properties(host.e2e.real_compiler_lesson1 PROPERTIES TIMEOUT 600)

# ▶ Run without a board: the stand-in compiles for real, the page simulates the Mega.
voltwise_desktop_tests(simulator.test.mjs simulated_blink simulated_button simulated_nightlight)
set_tests_properties(host.e2e.simulated_blink host.e2e.simulated_button host.e2e.simulated_nightlight
                     PROPERTIES TIMEOUT 600)

# The self-update: the test build, installed in a folder of the test's own, updates itself to
# voltwise-test-next from a local server, with a release made by tools/release.py.
voltwise_desktop_tests(update.test.mjs update update_bad_signature)
set_tests_properties(host.e2e.update host.e2e.update_bad_signature PROPERTIES ENVIRONMENT
  "VOLTWISE_E2E_NEXT_APP=$<TARGET_FILE:voltwise-test-next>;VOLTWISE_E2E_VERSION=${PROJECT_VERSION};VOLTWISE_E2E_NEXT_VERSION=${VOLTWISE_NEXT_TEST_VERSION};VOLTWISE_E2E_RELEASE_TOOL=${PROJECT_SOURCE_DIR}/tools/release.py")

# Pictures of the window in both languages for looking at, not a test:
#   cmake --build --preset default --target desktop-screenshots   → build/desktop-screens/
add_custom_target(desktop-screenshots
  COMMAND ${CMAKE_COMMAND} -E env VOLTWISE_SCREENSHOTS=${CMAKE_BINARY_DIR}/desktop-screens
          ${VOLTWISE_WITH_XVFB} ${VOLTWISE_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/screenshots.mjs screens
          --app $<TARGET_FILE:voltwise-test>
          --fake-cli ${PROJECT_SOURCE_DIR}/tools/fake-arduino-cli
          --relay-url ${VOLTWISE_RELAY_URL}
  DEPENDS voltwise-test USES_TERMINAL VERBATIM)
