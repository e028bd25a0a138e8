// The stream baseline that the programs are timed against: reads the same tokens as the
// program named by its argument with formatted extraction (stdio synchronisation off, cin
// untied) and writes one line per answer, a running total of as many digits as the real
// answers, with cout. It computes nothing else.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

void triangles() {
  int32_t n = 0;
  int32_t q = 0;
  std::string s;
  std::cin >> n >> q >> s;
  // The real answers are about len^2 / 8.
  auto total = static_cast<int64_t>(s.size()) * static_cast<int64_t>(s.size()) / 8;
  for (int32_t k = 0; k < q; ++k) {
    int32_t x = 0;
    std::cin >> x;
    total += x;
    std::cout << total << '\n';
  }
}

void gcd() {
  int32_t n = 0;
  std::cin >> n;
  int64_t total = 0;
  for (int32_t k = 0; k < n; ++k) {
    int32_t x = 0;
    std::cin >> x;
    total += x;
  }
  std::cout << n << ' ' << total % 1000 << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  const bool isTriangles = argc == 2 && std::strcmp(argv[1], "triangles") == 0;
  if (!isTriangles && !(argc == 2 && std::strcmp(argv[1], "gcd") == 0)) {
    std::fprintf(stderr, "usage: bench_stream triangles|gcd\n");
    return 2;
  }
  const char* inName = isTriangles ? "triangles.in" : "gcd.in";
  const char* outName = isTriangles ? "triangles.out" : "gcd.out";
  if (std::freopen(inName, "r", stdin) == nullptr ||
      std::freopen(outName, "w", stdout) == nullptr) {
    std::perror("bench_stream");
    return 1;
  }
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  if (isTriangles) {
    triangles();
  } else {
    gcd();
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
