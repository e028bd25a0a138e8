// What the tests of a dispatch's forms (io/dispatch.h) share: a form printed, and a
// parameterized test named, by the form's name, and the fixture that skips, with the reason,
// a form this processor does not run.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "io/dispatch.h"

namespace io::dispatch {
template <typename Fn>
void PrintTo(const Form<Fn>& form, std::ostream* out) {
  *out << form.name;
}
}  // namespace io::dispatch

namespace testing_support {

template <typename Form>
class FormTest : public testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    const Form& form = this->GetParam();
    if (!form.runs())
      GTEST_SKIP() << "the " << form.name << " form: this processor does not run it";
  }
};

struct FormName {
  template <typename Form>
  std::string operator()(const testing::TestParamInfo<Form>& param) const {
    return param.param.name;
  }
};

}  // namespace testing_support
