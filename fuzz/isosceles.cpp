// Runs the isosceles core on the fuzzer's bytes as "triangles.in". An independent reading of
// the same bytes decides whether the input is good and, if not, where the first fault is; the
// run must agree: status, the fault's position, and every answer before it, each recounted
// from the colouring after the same flips (direct count while n is small, a fresh load else).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "isosceles/counter.h"
#include "isosceles/driver.h"

namespace {

using fuzzing::check;

constexpr int32_t kDirectMax = 64;        // recount every answer directly up to this n
constexpr int32_t kFinalDirectMax = 600;  // and the last one up to this n

struct Expected {
  std::string out;
  std::string faultAt;  // empty when the input is good
};

Expected expect(const uint8_t* data, size_t size) {
  const fuzzing::Tokens t = fuzzing::tokenize(data, size);
  Expected e;
  size_t k = 0;
  const auto at = [&](size_t i) {
    return i < t.list.size()
               ? fuzzing::where(isosceles::kInputName, t.list[i].line, t.list[i].column)
               : fuzzing::where(isosceles::kInputName, t.endLine, t.endColumn);
  };
  int32_t first = 0;
  int32_t q = 0;
  if (k >= t.list.size() || !fuzzing::parseInt32(t.list[k].bytes, first)) return {"", at(k)};
  ++k;
  if (k >= t.list.size() || !fuzzing::parseInt32(t.list[k].bytes, q)) return {"", at(k)};
  ++k;
  if (k >= t.list.size()) return {"", at(k)};
  std::string s = t.list[k].bytes;
  if (s.size() > static_cast<size_t>(isosceles::kCapacity)) return {"", at(k)};
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'B' && s[i] != 'W') {
      return {"", fuzzing::where(isosceles::kInputName, t.list[k].line,
                                 t.list[k].column + static_cast<int64_t>(i))};
    }
  }
  ++k;
  const auto n = static_cast<int32_t>(s.size());
  for (int32_t j = 0; j < q; ++j, ++k) {
    int32_t x = 0;
    if (k >= t.list.size() || !fuzzing::parseInt32(t.list[k].bytes, x) || x < 1 || x > n) {
      e.faultAt = at(k);
      break;
    }
    char& c = s[static_cast<size_t>(x - 1)];
    c = c == 'W' ? 'B' : 'W';
    int64_t count = 0;
    if (n <= kDirectMax) {
      count = isosceles::slowsolve(s);
    } else {
      isosceles::fastsolve(s);
      count = isosceles::answer();
    }
    e.out += std::to_string(count) + "\n";
  }
  if (n > kDirectMax && n <= kFinalDirectMax && !e.out.empty()) {
    check(isosceles::slowsolve(s) == isosceles::answer(), "a fresh load miscounts " + s);
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Expected want = expect(data, size);
  const fuzzing::RunResult got = fuzzing::runCore(isosceles::core, data, size);
  const std::vector<std::string> err = fuzzing::lines(got.err);
  if (want.faultAt.empty()) {
    check(got.status == 0, "good input refused: " + got.err);
    check(got.err.empty(), "a message for good input: " + got.err);
  } else {
    check(err.size() == 1 && got.err.back() == '\n', "not exactly one line on stderr: " + got.err);
    check(got.status == 1, "bad input accepted, expected a fault at " + want.faultAt);
    check(err[0].rfind(want.faultAt, 0) == 0,
          "fault reported at the wrong place: " + err[0] + " (expected " + want.faultAt + ")");
  }
  check(got.out == want.out, "wrong answers: got [" + got.out + "], expected [" + want.out + "]");
  return 0;
}
