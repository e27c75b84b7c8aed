#include "serial/serial_monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/testing/wait_until.h"
#include "serial/testing/pseudo_terminal.h"

namespace voltwise::host {
namespace {

using testing::PseudoTerminal;
using testing::waitUntil;

// A monitor on a pseudo-terminal, with what its listener heard.
struct Listening {
  explicit Listening(const PseudoTerminal& board, long speed = 9600) {
    Result<std::unique_ptr<SerialMonitor>> opened =
        SerialMonitor::open(board.port(), speed,
                            {[this] { ++wakes; },
                             [this](std::string reason) {
                               std::lock_guard lock(mutex);
                               ended = std::move(reason);
                             }});
    if (opened.ok()) monitor = std::move(opened).value();
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
  }

  // Takes lines until `count` have come (or the hang guard runs out).
  std::vector<std::string> takeLines(std::size_t count) {
    std::vector<std::string> lines;
    waitUntil([&] {
      for (std::string& line : monitor->take().lines) lines.push_back(std::move(line));
      return lines.size() >= count;
    });
    return lines;
  }

  std::optional<std::string> endedWith() {
    std::lock_guard lock(mutex);
    return ended;
  }

  std::atomic<int> wakes = 0;
  std::mutex mutex;
  std::optional<std::string> ended;
  std::unique_ptr<SerialMonitor> monitor;
};

// The speed the port was set to, as the terminal reports it.
speed_t speedOf(const std::string& port) {
  const FileDescriptor fd(::open(port.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
  termios settings{};
  tcgetattr(fd.get(), &settings);
  return cfgetispeed(&settings);
}

TEST(SerialMonitor, ReadsTheBoardsLinesAtTheSketchsSpeed) {
  for (const auto& [speed, code] : {std::pair{9600L, B9600}, std::pair{115200L, B115200}}) {
    PseudoTerminal board;
    Listening listening(board, speed);
    ASSERT_TRUE(listening.monitor);
    EXPECT_EQ(speedOf(board.port()), code) << speed;
    ASSERT_TRUE(board.send("512\r\n12 34\r\nlight:512,dark:3\r\n\xFFok\r\n"));
    EXPECT_EQ(listening.takeLines(4),
              (std::vector<std::string>{"512", "12 34", "light:512,dark:3", "\xEF\xBF\xBDok"}));
    EXPECT_GE(listening.wakes, 1);
  }
}

TEST(SerialMonitor, RefusesWhatItCannotListenTo) {
  struct Case {
    std::string port;
    long speed;
    const char* says;
  };
  PseudoTerminal board;
  const Case cases[] = {
      {"/nonexistent/ttyACM0", 9600, "/nonexistent/ttyACM0: No such file or directory"},
      {"/dev/null", 9600, "/dev/null: Inappropriate ioctl for device"},
      {board.port(), 250000, "the speed 250000 is not one this computer offers"},
  };
  const int descriptors = testing::openDescriptors();
  for (const Case& c : cases) {
    const Result<std::unique_ptr<SerialMonitor>> opened = SerialMonitor::open(c.port, c.speed, {});
    ASSERT_FALSE(opened.ok()) << c.port;
    EXPECT_NE(opened.error().find(c.says), std::string::npos) << opened.error();
  }
  EXPECT_EQ(testing::openDescriptors(), descriptors);
  EXPECT_FALSE(board.listenedTo());
}

// The board goes away: the monitor says so once, keeps the unfinished line for the taker, and
// leaves no thread or descriptor behind.
TEST(SerialMonitor, EndsWhenTheFarEndCloses) {
  const int descriptors = testing::openDescriptors();
  const int threads = testing::runningThreads();
  {
    PseudoTerminal board;
    Listening listening(board);
    ASSERT_TRUE(board.send("1\n2"));
    EXPECT_EQ(listening.takeLines(1), std::vector<std::string>{"1"});
    board.close();
    ASSERT_TRUE(waitUntil([&] { return listening.endedWith().has_value(); }));
    EXPECT_EQ(listening.monitor->take().lines, std::vector<std::string>{"2"});
  }
  EXPECT_EQ(testing::openDescriptors(), descriptors);
  EXPECT_TRUE(waitUntil([&] { return testing::runningThreads() == threads; }));
}

// Stopping closes the port at once, even while the monitor waits for a board that says nothing.
TEST(SerialMonitor, StopsAndClosesThePort) {
  PseudoTerminal board;
  const int threads = testing::runningThreads();
  auto listening = std::make_unique<Listening>(board);
  ASSERT_TRUE(waitUntil([&] { return board.listenedTo(); }));
  listening.reset();
  EXPECT_FALSE(board.listenedTo());
  EXPECT_EQ(testing::runningThreads(), threads);
}

std::size_t residentKib() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == "VmRSS:" && status >> word) return std::stoul(word);
  return 0;
}

// 1 MB/s of numbered lines for 10 s against a taker that only looks every 50 ms: it gets at most
// kKeptLines at a time and hears how many it missed, the newest line arrives, and memory stays
// bounded.
TEST(SerialMonitor, KeepsUpWithAFloodInBoundedMemory) {
  constexpr std::size_t kBytesPerTick = 10'000;  // every 10 ms: 1 MB/s
  constexpr int kTicks = 1000;                   // 10 s
  PseudoTerminal board;
  Listening listening(board, 115200);
  ASSERT_TRUE(listening.monitor);
  std::atomic<std::size_t> sent = 0;
  std::atomic<bool> done = false;
  std::size_t bytes = 0;
  const auto start = std::chrono::steady_clock::now();
  std::thread sender([&] {
    std::string chunk;
    for (int tick = 1; tick <= kTicks; ++tick) {
      chunk.clear();
      while (chunk.size() < kBytesPerTick) chunk += "reading " + std::to_string(sent++) + "\n";
      if (!board.send(chunk)) break;
      bytes += chunk.size();
      std::this_thread::sleep_until(start + tick * std::chrono::milliseconds(10));
    }
    done = true;
  });

  const std::size_t memoryBefore = residentKib();
  std::size_t memoryPeak = memoryBefore;
  std::size_t taken = 0;
  std::size_t missed = 0;
  std::size_t largestTake = 0;
  std::string last;
  auto takeAll = [&] {
    SerialMonitor::Lines lines = listening.monitor->take();
    taken += lines.lines.size();
    missed += lines.missed;
    largestTake = std::max(largestTake, lines.lines.size());
    if (!lines.lines.empty()) last = lines.lines.back();
    memoryPeak = std::max(memoryPeak, residentKib());
  };
  while (!done) {
    takeAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  sender.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(waitUntil([&] {
    takeAll();
    return taken + missed == sent;
  })) << taken
      << " + " << missed << " of " << sent;
  EXPECT_EQ(last, "reading " + std::to_string(sent - 1));
  EXPECT_LE(largestTake, SerialMonitor::kKeptLines);
  EXPECT_GT(missed, 0U);
  // The waiting lines are a few tens of kilobytes; the flood sent megabytes.
  EXPECT_LT(memoryPeak - memoryBefore, 4 * 1024U) << "KiB";
  std::cout << "flood: " << bytes << " bytes in " << seconds << " s, " << sent
            << " lines: " << taken << " taken, " << missed << " missed; resident memory grew by "
            << memoryPeak - memoryBefore << " KiB\n";
}

}  // namespace
}  // namespace voltwise::host
