// The built GCD programs end to end: the example, every kind of bad input (status 1, one
// message, "gcd.out" created and left empty), a failed write, memory limits and a named pipe.
#include <gtest/gtest.h>
#include <sys/wait.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support.h"

namespace {

using testing_support::runBinary;
using testing_support::Scratch;

const std::vector<std::string> kPrograms = {DROPONE_EXHAUSTIVE, DROPONE_LINEAR,
                                            DROPONE_LINEAR_NOLAST};

Scratch withInput(std::string bytes) { return Scratch{std::move(bytes), false, false}; }

TEST(DroponeProgramEnds, AnswersTheExample) {
  for (const std::string& program : kPrograms) {
    const auto r = runBinary(program, "gcd.in", "gcd.out", withInput("5\n12 18 24 7 36\n"));
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_EQ(r.out, "4 6\n") << program;
    EXPECT_EQ(r.err, "") << program;
  }
}

struct BadInput {
  const char* name;
  Scratch scratch;
  std::string message;  // the whole stderr line
};

TEST(DroponeProgramEnds, RejectsBadInput) {
  const std::vector<BadInput> rows = {
      {"missing file", testing_support::noInputFile(),
       "gcd.in: cannot open: No such file or directory\n"},
      {"input is a folder", testing_support::inputFolder(),
       "gcd.in: cannot read: Is a directory\n"},
      {"empty", withInput(""), "gcd.in:1:1: expected the count of numbers n, found end of input\n"},
      {"ends early", withInput("5\n12 18 24\n"),
       "gcd.in:3:1: expected number 4 of 5, found end of input (3 numbers read)\n"},
      {"no numbers", withInput("2"),
       "gcd.in:1:2: expected number 1 of 2, found end of input (0 numbers read)\n"},
      {"huge n, short file", withInput("2000000000 1 2 3"),
       "gcd.in:1:17: expected number 4 of 2000000000, found end of input (3 numbers read)\n"},
      {"not a number", withInput("3\n1 x2 3\n"),
       "gcd.in:2:3: expected number 2 of 3 (an integer), found 'x2'\n"},
      {"n not a number", withInput("3.0 1 2 3"),
       "gcd.in:1:1: expected the count of numbers n (an integer), found '3.0'\n"},
      {"beyond 32 bits", withInput("3 1 2147483648 3"),
       "gcd.in:1:5: expected number 2 of 3 (a 32-bit integer), found '2147483648', which is "
       "out of range\n"},
      {"n = 1", withInput("1 5"), "gcd.in:1:1: n must be at least 2, found 1\n"},
      {"n = 0", withInput("0"), "gcd.in:1:1: n must be at least 2, found 0\n"},
      {"negative n", withInput("-4 1 2 3 4"), "gcd.in:1:1: n must be at least 2, found -4\n"},
      {"negative number", withInput("3\n4 -2147483648 8\n"),
       "gcd.in:2:3: number 2 must not be negative, found -2147483648\n"},
  };
  for (const BadInput& row : rows) {
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(std::string(row.name) + " / " + program);
      const auto r = runBinary(program, "gcd.in", "gcd.out", row.scratch);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, row.message);
      EXPECT_EQ(r.out, "");
    }
  }
}

// Creating the output must not truncate the input it leads to.
TEST(DroponeProgramEnds, RefusesAnOutputThatIsTheInput) {
  for (const auto link : {testing_support::Link::symbolic, testing_support::Link::hard}) {
    for (const std::string& program : kPrograms) {
      SCOPED_TRACE(program);
      const auto r = runBinary(program, "gcd.in", "gcd.out",
                               testing_support::outputLinkedToInput("3 2 4 8", link));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "gcd.out: is the same file as gcd.in\n");
      EXPECT_EQ(r.out, "3 2 4 8");  // the input, untouched
    }
  }
}

TEST(DroponeProgramEnds, ReportsAFailedWrite) {
  for (const std::string& program : kPrograms) {
    const Scratch s = testing_support::outputToFullDisk("3 2 4 8");
    const auto r = runBinary(program, "gcd.in", "gcd.out", s);
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(r.err.find("gcd.out"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  }
}

// AddressSanitizer reserves terabytes of address space, so a capped run cannot even start.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanCapAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCanCapAddressSpace = false;
#else
constexpr bool kCanCapAddressSpace = true;
#endif
#else
constexpr bool kCanCapAddressSpace = true;
#endif

// Runs program in a scratch folder holding gcd.in (`input`, then NUL bytes up to `size`
// when that is larger, as a sparse file), with its address space capped.
struct Limited {
  int status;
  std::string out, err;
};

Limited runLimited(const std::string& program, const std::string& input, int kib,
                   uintmax_t size = 0) {
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "limit-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
  const fs::path dir = tmpl;
  testing_support::writeFile((dir / "gcd.in").string(), input);
  if (size > input.size()) fs::resize_file(dir / "gcd.in", size);
  const std::string command = "cd '" + dir.string() + "' && ulimit -v " + std::to_string(kib) +
                              " && '" + program + "' 2>stderr.txt";
  const int raw = std::system(command.c_str());
  Limited r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            testing_support::readFile((dir / "gcd.out").string()),
            testing_support::readFile((dir / "stderr.txt").string())};
  fs::remove_all(dir);
  return r;
}

// An n that lies costs memory only for the numbers that came: in 64 MiB of address space a
// program that believed n = 2,000,000,000 (8 GB of numbers), or sized its room from a 16 GiB
// file (sparse, of NUL bytes), could not get as far as the message.
TEST(DroponeProgramEnds, AFalseCountCostsNoMemory) {
  if (!kCanCapAddressSpace) GTEST_SKIP() << "address space cannot be capped";
  std::string quoted = "'";
  for (int k = 0; k < 40; ++k) quoted += "\\x00";
  quoted += "...'";
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const auto r = runLimited(program, "2000000000 4 6 8", 64 * 1024);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "gcd.in:1:17: expected number 4 of 2000000000, found end of input (3 numbers "
              "read)\n");
    EXPECT_EQ(r.out, "");
    const auto sparse = runLimited(program, "2000000000 ", 64 * 1024, uintmax_t{16} << 30);
    EXPECT_EQ(sparse.status, 1);
    EXPECT_EQ(sparse.err,
              "gcd.in:1:12: expected number 1 of 2000000000 (an integer), found " + quoted + "\n");
    EXPECT_EQ(sparse.out, "");
  }
}

// n numbers "6", then a last number 5, so that removing the last is strictly best.
std::string manySixes(int32_t n) {
  std::string in = std::to_string(n) + "\n";
  in.reserve(in.size() + 2 * static_cast<size_t>(n));
  for (int32_t k = 1; k < n; ++k) in += "6 ";
  return in + "5\n";
}

// 4,000,000 numbers take 16 MB: in 20 MiB of address space the exhaustive program reports
// that it ran out holding them, with exit 1, and the linear programs, which hold none of
// them, answer.
TEST(DroponeProgramEnds, MemoryForTheNumbers) {
  if (!kCanCapAddressSpace) GTEST_SKIP() << "address space cannot be capped";
  const std::string in = manySixes(4000000);
  const int kib = 20 * 1024;
  const auto e = runLimited(DROPONE_EXHAUSTIVE, in, kib);
  EXPECT_EQ(e.status, 1);
  const std::string message = "gcd.in: out of memory holding ";
  EXPECT_EQ(e.err.substr(0, message.size()), message);
  EXPECT_EQ(e.err.find('\n'), e.err.size() - 1) << e.err;  // one line
  EXPECT_EQ(e.out, "");
  const auto l = runLimited(DROPONE_LINEAR, in, kib);
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_EQ(l.out, "4000000 6\n");
  const auto nl = runLimited(DROPONE_LINEAR_NOLAST, in, kib);
  EXPECT_EQ(nl.status, 0) << nl.err;
  EXPECT_EQ(nl.out, "1 1\n");
}

// "gcd.in" as a named pipe that another thread writes: the input has no size to plan by and
// is read once, in order. Under a capped address space (where it can be capped) the numbers
// could not be held.
TEST(DroponeProgramEnds, ReadsANamedPipe) {
#ifdef _WIN32
  GTEST_SKIP() << "named pipes are made with mkfifo, which is POSIX only";
#else
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "fifo-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const fs::path pipe = dir / "gcd.in";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string in = manySixes(4000000);
  std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading must not end the test
  std::thread writer([&] {
    const int fd = open(pipe.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < in.size();) {
      const ssize_t put = write(fd, in.data() + at, in.size() - at);
      if (put <= 0) break;
      at += static_cast<size_t>(put);
    }
    close(fd);
  });
  const std::string limit =
      kCanCapAddressSpace ? "ulimit -v " + std::to_string(20 * 1024) + " && " : "";
  const std::string command =
      "cd '" + dir.string() + "' && " + limit + "'" + DROPONE_LINEAR + "' 2>stderr.txt";
  const int raw = std::system(command.c_str());
  // Should the program not have opened the pipe, this open lets the writer's open return,
  // and its first write then fails.
  const int unblock = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  writer.join();
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  EXPECT_EQ(testing_support::readFile((dir / "gcd.out").string()), "4000000 6\n");
  EXPECT_EQ(testing_support::readFile((dir / "stderr.txt").string()), "");
  fs::remove_all(dir);
#endif
}

}  // namespace
