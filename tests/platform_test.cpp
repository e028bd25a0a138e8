// The system queries behind the file checks and the writer's reservations: file identity
// whatever name leads to the file, and space reserved ahead that is freed again.
#include "io/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/writer.h"
#include "tests/support.h"

namespace {
namespace fs = std::filesystem;

using testing_support::File;

// A folder of its own for the test's files, removed at the end.
struct Folder {
  fs::path dir = testing_support::newScratchFolder();
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string file(const char* name, std::string_view bytes) const {
    std::string path = (dir / name).string();
    testing_support::writeFile(path, bytes);
    return path;
  }
};

TEST(Platform, TellsTheFileBehindAStreamWhateverItsName) {
  const Folder folder;
  const std::string a = folder.file("a", "1");
  const std::string b = folder.file("b", "1");  // the same bytes, another file
  const std::string link = (folder.dir / "link").string();
  fs::create_hard_link(a, link);
  File f(std::fopen(a.c_str(), "r"));
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(io::platform::isSameFile(f.get(), a.c_str()));
  EXPECT_TRUE(io::platform::isSameFile(f.get(), link.c_str()));
  EXPECT_FALSE(io::platform::isSameFile(f.get(), b.c_str()));
  EXPECT_FALSE(io::platform::isSameFile(f.get(), (folder.dir / "missing").string().c_str()));
}

// Output that outgrows the writer's buffer has its space reserved ahead; whatever way the
// writer goes (flushed, or dropped after a fault), nothing stays reserved past the file's end,
// and the bytes are the ones written.
TEST(Platform, FreesTheOutputSpaceItReservedAhead) {
  const Folder folder;
  const auto allocated = [](const std::string& path) {
    return std::pair<int64_t, int64_t>{static_cast<int64_t>(std::filesystem::file_size(path)),
                                       testing_support::allocatedBytes(path)};
  };
  for (const bool flushed : {true, false}) {
    const std::string path = folder.file(flushed ? "flushed" : "dropped", "");
    File f(std::fopen(path.c_str(), "w"));
    ASSERT_NE(f, nullptr);
    int64_t lines = 0;
    {
      io::Writer out(f.get(), "out");
      // Two and a half reserve steps of 13-byte lines.
      for (; lines * 13 < io::Writer::kReserveAhead * 5 / 2; ++lines)
        out.putLine(100000000000 + lines);
      std::fflush(f.get());
      const auto [size, blocks] = allocated(path);
      if (blocks < 0) GTEST_SKIP() << "the system does not tell the space a file has";
      if (blocks <= size) GTEST_SKIP() << "the file system reserves no space ahead here";
      if (flushed) out.flush();
    }
    std::fflush(f.get());
    const auto [size, blocks] = allocated(path);
    // Room for the last buffer and the file system's own (an extent tree of a few blocks on a
    // busy disk), far below a reserve step.
    EXPECT_LE(blocks, size + 64 * 1024) << (flushed ? "flushed" : "dropped");
    if (!flushed) continue;  // what was left in its buffer is lost with it
    f.reset();
    EXPECT_EQ(allocated(path).first, lines * 13);
    const std::string text = testing_support::readFile(path);
    EXPECT_EQ(text.substr(text.size() - 13), std::to_string(100000000000 + lines - 1) + "\n");
  }
}

}  // namespace
