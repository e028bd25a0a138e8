// The choice of code by processor, for every dispatch of the programs: which form each one
// takes, and which forms this processor leaves untested.
#include "io/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/dispatches.h"

namespace {

using io::dispatch::Isa;

// The instruction set the environment says this processor has (the test presets that run
// on emulated processors name it), or nullptr.
const char* expectedIsa() { return std::getenv("IO_EXPECTED_ISA"); }

bool isaNamed(const std::string& name, Isa& isa) {
  for (const Isa i : {Isa::avx512, Isa::avx2, Isa::sse42, Isa::neon, Isa::portable}) {
    if (name == io::dispatch::nameOf(i)) {
      isa = i;
      return true;
    }
  }
  return false;
}

// On a processor of a known instruction set, each dispatch runs exactly the forms written
// for what that processor has and takes the first of them: a form's check that is wrongly
// false, or wrongly true, fails here.
TEST(Dispatch, TakesTheFirstFormOfTheProcessorsInstructionSet) {
  const char* const want = expectedIsa();
  if (want == nullptr)
    GTEST_SKIP() << "IO_EXPECTED_ISA names no instruction set for this processor";
  Isa has{};
  ASSERT_TRUE(isaNamed(want, has)) << want;
  for (const dispatches::Dispatch& d : dispatches::all()) {
    const char* first = nullptr;
    for (const dispatches::Listed& f : d.forms) {
      const bool runs = io::dispatch::within(f.isa, has);
      EXPECT_EQ(f.runs, runs) << d.name << " " << f.name << " on " << want;
      if (runs && first == nullptr) first = f.name;
    }
    if (first == nullptr) {
      EXPECT_EQ(d.chosen, nullptr) << d.name;
    } else {
      ASSERT_NE(d.chosen, nullptr) << d.name;
      EXPECT_STREQ(d.chosen, first) << d.name;
    }
  }
}

// Where every form of the build runs, each dispatch takes its preferred one. Elsewhere this
// skips, naming every form that this processor does not run, whose tests skipped here, so
// that a summary of skips tells which forms went untested on this processor.
TEST(Dispatch, TakesThePreferredFormWhereEveryFormRuns) {
  std::string untested;
  for (const dispatches::Dispatch& d : dispatches::all()) {
    for (const dispatches::Listed& f : d.forms) {
      if (!f.runs) untested += (untested.empty() ? "" : ", ") + d.name + " " + f.name;
    }
  }
  if (!untested.empty()) GTEST_SKIP() << "forms not tested on this processor: " << untested;
  for (const dispatches::Dispatch& d : dispatches::all()) {
    ASSERT_FALSE(d.forms.empty()) << d.name;
    EXPECT_STREQ(d.chosen, d.forms.front().name) << d.name;
  }
}

// Every table ends in the portable form, which runs everywhere, unless the build reads with
// one kernel alone (the reader's table then holds that kernel only).
TEST(Dispatch, EveryTableEndsInThePortableForm) {
  for (const dispatches::Dispatch& d : dispatches::all()) {
    ASSERT_FALSE(d.forms.empty()) << d.name;
#ifdef IO_KERNEL_ONLY
    if (d.name == "reader") continue;
#endif
    EXPECT_EQ(d.forms.back().isa, Isa::portable) << d.name;
    EXPECT_TRUE(d.forms.back().runs) << d.name;
  }
}

}  // namespace
