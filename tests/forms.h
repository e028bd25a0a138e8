// What the tests of a dispatch's forms (io/dispatch.h) share: a form printed, and a
// parameterized test named, by the form's name.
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

struct FormName {
  template <typename Form>
  std::string operator()(const testing::TestParamInfo<Form>& param) const {
    return param.param.name;
  }
};

}  // namespace testing_support
