// The byte floor that the programs are timed against: reads INPUT through stdio in 64 KiB
// blocks and writes OUTBYTES bytes to OUTPUT in 64 KiB blocks, computing nothing. Blocks of
// the reader's size stay in the L2 cache between the copy and the next read, which larger
// ones need not: with them the floor can be slower than a program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_floor INPUT OUTPUT OUTBYTES\n");
    return 2;
  }
  constexpr size_t kBlock = size_t{1} << 16;
  std::vector<char> buf(kBlock, '7');
  std::FILE* in = std::fopen(argv[1], "r");
  std::FILE* out = std::fopen(argv[2], "w");
  if (in == nullptr || out == nullptr) {
    std::perror("bench_floor");
    return 1;
  }
  unsigned long long seen = 0;  // kept so the reads cannot be optimised away
  size_t got;
  while ((got = std::fread(buf.data(), 1, kBlock, in)) > 0)
    seen += static_cast<unsigned char>(buf[0]);
  std::memset(buf.data(), '7', kBlock);
  for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
    const size_t len = left < kBlock ? static_cast<size_t>(left) : kBlock;
    if (std::fwrite(buf.data(), 1, len, out) != len) return 1;
    left -= len;
  }
  if (std::fclose(out) != 0) return 1;
  std::fclose(in);
  return seen == 1 ? 3 : 0;
}
