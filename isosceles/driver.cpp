#include "isosceles/driver.h"

#include <string>

#include "io/batch.h"
#include "isosceles/counter.h"

namespace isosceles {
namespace {

std::string readColours(io::Reader& in) {
  std::string s;
  const io::Position at = in.readToken(s, kCapacity, "the colour string");
  if (s.size() > static_cast<size_t>(kCapacity)) {
    in.fail(at, "the colour string is longer than " + std::to_string(kCapacity) + " characters");
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'B' && s[i] != 'W') {
      in.fail({at.line, at.column + static_cast<int64_t>(i)},
              "expected colour 'B' or 'W' for vertex " + std::to_string(i + 1) + ", found " +
                  io::quote(s.substr(i, 1)));
    }
  }
  return s;
}

void answerQueries(io::Reader& in, io::Writer& out) {
  in.readInt32("the vertex count");  // n is the colour string's length
  const int32_t q = in.readInt32("the number of queries");
  fastsolve(readColours(in));
  // Counted down, so that the largest q ends without the counter passing it.
  for (int32_t left = q; left > 0; --left) {
    const int32_t x = in.readInt32("a vertex number");
    if (x < 1 || x > n) {
      in.fail(in.lastToken(), "expected a vertex number in 1.." + std::to_string(n) + ", found " +
                                  std::to_string(x));
    }
    change(x - 1);
    out.putLine(answer());
  }
}

}  // namespace

int run(std::FILE* in, std::FILE* out, std::FILE* err) {
  io::Reader reader(in, kInputName);
  io::Writer writer(out, kOutputName);
  return io::runGuarded(writer, err, [&] { answerQueries(reader, writer); });
}

}  // namespace isosceles
