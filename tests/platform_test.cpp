// The system queries behind the reader's bound and the file checks: sizes in 64 bits, so an
// input over 4 GiB is sized right, and file identity whatever name leads to the file.
#include "io/platform.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

TEST(Platform, SizesRegularFilesIn64Bits) {
  const Folder folder;
  const std::string small = folder.file("small", "12 34\n");
  const std::string empty = folder.file("empty", "");
  // Past 4 GiB by a few bytes: a 32-bit size would read 3. Sparse where the file system
  // allows it, so it costs no disk.
  const std::string big = (folder.dir / "big").string();
  const int64_t bigSize = (int64_t{1} << 32) + 3;
  {
    std::ofstream f(big, std::ios::binary);
    f.seekp(bigSize - 1);
    f.put('\n');
    ASSERT_TRUE(f.good());
  }
  const struct {
    std::string path;
    int64_t size;
  } cases[] = {{small, 6}, {empty, 0}, {big, bigSize}};
  for (const auto& c : cases) {
    for (const char* mode : {"rb", "r"}) {  // a text-mode stream has the same size
      File f(std::fopen(c.path.c_str(), mode));
      ASSERT_NE(f, nullptr) << c.path;
      EXPECT_EQ(io::platform::regularFileSize(f.get()), c.size) << c.path << " " << mode;
    }
  }
}

TEST(Platform, HasNoSizeForADevice) {
#ifdef _WIN32
  File f(std::fopen("NUL", "r"));
#else
  File f(std::fopen("/dev/null", "r"));
#endif
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(io::platform::regularFileSize(f.get()), -1);
}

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

#ifdef __linux__
// Output that outgrows the writer's block has its space reserved ahead; whatever way the
// writer goes (flushed, or dropped after a fault), nothing stays reserved past the file's end,
// and the bytes are the ones written.
TEST(Platform, FreesTheOutputSpaceItReservedAhead) {
  const Folder folder;
  const auto allocated = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return std::pair<int64_t, int64_t>{st.st_size, int64_t{st.st_blocks} * 512};
  };
  for (const bool flushed : {true, false}) {
    const std::string path = folder.file(flushed ? "flushed" : "dropped", "");
    File f(std::fopen(path.c_str(), "w"));
    ASSERT_NE(f, nullptr);
    int64_t lines = 0;
    {
      io::Writer out(f.get(), "out");
      // Two and a half reserve steps of 13-byte lines.
      for (; lines * 13 < io::Writer::kReserveStep * 5 / 2; ++lines)
        out.putLine(100000000000 + lines);
      std::fflush(f.get());
      const auto [size, blocks] = allocated(path);
      if (blocks <= size) GTEST_SKIP() << "the file system reserves no space ahead here";
      if (flushed) out.flush();
    }
    std::fflush(f.get());
    const auto [size, blocks] = allocated(path);
    EXPECT_LE(blocks, size + 4096) << (flushed ? "flushed" : "dropped");
    if (!flushed) continue;  // what was left in its block is lost with it
    f.reset();
    EXPECT_EQ(allocated(path).first, lines * 13);
    const std::string text = testing_support::readFile(path);
    EXPECT_EQ(text.substr(text.size() - 13), std::to_string(100000000000 + lines - 1) + "\n");
  }
}
#endif

}  // namespace
