// io::guard, which every program's core runs its work under, on the faults the programs'
// own tests do not show: a write that fails after an input fault, in the middle of the work or
// at its end, and memory that runs out. (That the answers before a fault reach the file is
// tested with isosceles, which has such answers; what io::runProgram does with the files, end
// to end in tests/isosceles_program_test.cpp.)
#include "io/program.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/support.h"

// Allocations of exactly failSize bytes fail while it is not 0: in guard only the reader's
// block and the writer's buffer have their sizes.
namespace {
size_t failSize = 0;
}  // namespace

void* operator new(size_t size) {
  if (size == failSize && size != 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t /*size*/) noexcept { std::free(p); }

namespace {

using testing_support::RunResult;

constexpr const char* kFault = "in.txt:1:3: expected something else";

template <class Work>
int guarded(std::FILE* in, std::FILE* out, std::FILE* err, Work&& work) {
  return io::guard(in, "in.txt", out, "out.txt", err, work);
}

// Cores that write a few answers, then meet a fault; that write more answers than the writer's
// buffer holds, then meet one; and that write a few and end well.
int faultAfterAnswers(std::FILE* in, std::FILE* out, std::FILE* err) {
  return guarded(in, out, err, [](io::Reader&, io::Writer& w) {
    w.putLine(4);
    w.putLine(8);
    throw io::InputError(kFault);
  });
}

int faultAfterABufferOfAnswers(std::FILE* in, std::FILE* out, std::FILE* err) {
  return guarded(in, out, err, [](io::Reader&, io::Writer& w) {
    const std::vector<int64_t> lines(io::Writer::kDefaultBuffer, 7);  // 2 bytes each
    w.putLines(lines.data(), lines.size());
    throw io::InputError(kFault);
  });
}

int answersOnly(std::FILE* in, std::FILE* out, std::FILE* err) {
  return guarded(in, out, err, [](io::Reader&, io::Writer& w) { w.putLine(4); });
}

// One line that reports the output's failed write, whatever the system calls it.
::testing::AssertionResult isWriteFailure(const std::string& err) {
  if (err.rfind("out.txt: cannot write: ", 0) == 0 && err.find('\n') == err.size() - 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "not one line of a failed write: '" << err << "'";
}

// The fault comes first, then that the answers before it could not be written.
TEST(Guard, ReportsAFaultAndThenTheAnswersItCouldNotWrite) {
  const RunResult r = testing_support::runCoreFailingOutput(faultAfterAnswers, "");
  EXPECT_EQ(r.status, 1);
  const std::string first = std::string(kFault) + "\n";
  ASSERT_EQ(r.err.substr(0, first.size()), first) << r.err;
  EXPECT_TRUE(isWriteFailure(r.err.substr(first.size())));
}

// A write that fails is reported once, whether the work meets it (the buffer filled) or the
// last flush does; no later write is tried, so no second message comes.
TEST(Guard, ReportsAFailedWriteOnce) {
  for (const io::Core core : {faultAfterABufferOfAnswers, answersOnly}) {
    const RunResult r = testing_support::runCoreFailingOutput(core, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(isWriteFailure(r.err));
  }
}

// Memory that runs out where no core turns it into a message of its own: one line, and the
// answers before it kept.
TEST(Guard, ReportsRunningOutOfMemory) {
  const RunResult r = testing_support::runCore(
      [](std::FILE* in, std::FILE* out, std::FILE* err) {
        return guarded(in, out, err, [](io::Reader&, io::Writer& w) {
          w.putLine(4);
          throw std::bad_alloc();
        });
      },
      "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "4\n");
  EXPECT_EQ(r.err, "out of memory\n");
}

// No room for the reader's block or the writer's buffer, before any work: the same line and status,
// and nothing written.
size_t sizeToFail = 0;

int answersWithoutRoom(std::FILE* in, std::FILE* out, std::FILE* err) {
  failSize = sizeToFail;
  const int status = answersOnly(in, out, err);
  failSize = 0;
  return status;
}

TEST(Guard, ReportsNoRoomForTheReaderOrTheWriter) {
  for (const size_t size : {io::Reader::kDefaultBlock, io::Writer::kDefaultBuffer}) {
    sizeToFail = size;
    const RunResult r = testing_support::runCore(answersWithoutRoom, "");
    EXPECT_EQ(r.status, 1) << size;
    EXPECT_EQ(r.out, "") << size;
    EXPECT_EQ(r.err, "out of memory\n") << size;
  }
}

}  // namespace
