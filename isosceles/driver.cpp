#include "isosceles/driver.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "io/program.h"
#include "isosceles/counter.h"

namespace isosceles {
namespace {

std::string readColours(io::Reader& in) {
  std::string s;
  const io::Position at = in.readToken(s, kCapacity, "the colour string");
  if (s.size() > static_cast<size_t>(kCapacity)) {
    in.fail(at, "the colour string is longer than " + std::to_string(kCapacity) + " characters");
  }
  // First whether all are colours, with no branch on each (they are a coin toss), then where
  // the first that is not stands.
  unsigned others = 0;  // in a form the compiler turns into vector compares
  for (const char c : s) {
    others |= static_cast<unsigned>(c != 'B') & static_cast<unsigned>(c != 'W');
  }
  for (size_t i = 0; others != 0 && i < s.size(); ++i) {
    if (s[i] != 'B' && s[i] != 'W') {
      in.fail({at.line, at.column + static_cast<int64_t>(i)},
              "expected colour 'B' or 'W' for vertex " + std::to_string(i + 1) + ", found " +
                  io::quote(s.substr(i, 1)));
    }
  }
  return s;
}

int32_t readVertex(io::Reader& in) {
  const int32_t x = in.readInt32("a vertex number");
  if (x < 1 || x > n) {
    in.fail(in.lastToken(),
            "expected a vertex number in 1.." + std::to_string(n) + ", found " + std::to_string(x));
  }
  return x;
}

void answerQueries(io::Reader& in, io::Writer& out) {
  in.readInt32("the vertex count");  // n is the colour string's length
  const int32_t q = in.readInt32("the number of queries");
  fastsolve(readColours(in));
  // In batches: the reader takes the plain tokens in bulk, the counter flips a batch of
  // vertices with its sums in registers, and the answers go out in one loop. A token the
  // bulk read leaves (unusual, or bad) is read by the general path, with its message.
  // Counted down in 64 bits, so that the largest q ends without the count passing it.
  std::vector<int32_t> x(kBatch);
  std::vector<int64_t> answers(kBatch);
  for (int64_t left = q; left > 0;) {
    size_t got = in.readInt32s(x.data(), static_cast<size_t>(std::min(left, kBatch)), 1, n);
    if (got == 0) {
      x[0] = readVertex(in);
      got = 1;
    }
    for (size_t k = 0; k < got; ++k) --x[k];
    changeAll(x.data(), got, answers.data());
    out.putLines(answers.data(), got);
    left -= static_cast<int64_t>(got);
  }
}

}  // namespace

int core(std::FILE* in, std::FILE* out, std::FILE* err) {
  return io::guard(in, kInputName, out, kOutputName, err, answerQueries);
}

}  // namespace isosceles
