#include "platform/single_instance.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include "common/testing/test_folders.h"

namespace voltwise::host {
namespace {

using namespace std::chrono_literals;
using Start = SingleInstance::Start;

// The fixture gives each test a runtime folder of its own: the app's run folder is made in it.
class SingleInstanceTest : public testing::PrivateFoldersTest {
 protected:
  using Claimed = Result<SingleInstance::Claimed>;

  // Another start, made on a thread of its own while this thread runs the main loop, where the
  // running copy answers.
  static Claimed startAnother(Start start, std::chrono::milliseconds patience) {
    std::atomic<bool> done = false;
    std::optional<Claimed> claimed;
    std::thread other([&] {
      claimed = SingleInstance::claim(start, patience);
      done = true;
      g_main_context_wakeup(nullptr);
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    other.join();
    return std::move(*claimed);
  }

  static std::unique_ptr<SingleInstance> running() {
    Claimed claimed = SingleInstance::claim(Start::ordinary, 30s);
    if (!claimed.ok()) ADD_FAILURE() << claimed.error();
    auto* instance =
        claimed.ok() ? std::get_if<std::unique_ptr<SingleInstance>>(&claimed.value()) : nullptr;
    return instance ? std::move(*instance) : nullptr;
  }

  static bool shownElsewhere(const Claimed& claimed) {
    return claimed.ok() && std::holds_alternative<SingleInstance::ShownElsewhere>(claimed.value());
  }

  static std::string failureOf(const Claimed& claimed) {
    return claimed.ok() ? "no failure" : claimed.error();
  }
};

TEST_F(SingleInstanceTest, AnotherStartBringsTheRunningWindowToTheFrontAndEnds) {
  const std::unique_ptr<SingleInstance> first = running();
  ASSERT_TRUE(first);
  int shown = 0;
  first->listen([&shown] { ++shown; });
  for (int start = 1; start <= 2; ++start) {
    EXPECT_TRUE(shownElsewhere(startAnother(Start::ordinary, 30s)));
    EXPECT_EQ(shown, start);
  }
}

// While the running copy holds on, these starts wait (here for a short while only) and never
// become a second copy; once it has ended, they start.
TEST_F(SingleInstanceTest, StartsThatMustWaitForTheRunningCopyToEnd) {
  struct Case {
    const char* name;
    Start start;
    bool windowGone;  // the running copy is ending: its window has closed
    std::string failure;
  };
  const Case cases[] = {
      {"a restart's new copy", Start::afterRestart, false,
       "the copy of the app that restarted did not end"},
      {"a start while the running copy ends", Start::ordinary, true,
       "another copy of the app runs but does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SingleInstance> first = running();
    ASSERT_TRUE(first);
    int shown = 0;
    first->listen([&shown] { ++shown; });
    if (c.windowGone) first->stopListening();
    EXPECT_EQ(failureOf(startAnother(c.start, 300ms)), c.failure);
    EXPECT_EQ(shown, 0);

    first.reset();
    const Claimed next = startAnother(c.start, 30s);
    EXPECT_TRUE(next.ok() && std::holds_alternative<std::unique_ptr<SingleInstance>>(next.value()))
        << failureOf(next);
  }
}

// A copy that crashed left its socket behind: the next start takes over and answers on it.
TEST_F(SingleInstanceTest, ASocketLeftByACopyThatCrashedIsTakenOver) {
  const std::filesystem::path socketPath = runtimeDir() / "voltwise" / "instance.socket";
  std::filesystem::create_directories(socketPath.parent_path());
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(left);

  const std::unique_ptr<SingleInstance> first = running();
  ASSERT_TRUE(first);
  int shown = 0;
  first->listen([&shown] { ++shown; });
  EXPECT_TRUE(shownElsewhere(startAnother(Start::ordinary, 30s)));
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace voltwise::host
