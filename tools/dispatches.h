// Every choice of code by processor (io/dispatch.h) that the programs make, as one list:
// each dispatch with its forms in the order of its table and the form it chose. For the
// listing tool (tools/forms) and the tests of the choice, so that neither spells a form's
// name again.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "dropone/multiples.h"
#include "io/dispatch.h"
#include "io/kernel.h"
#include "isosceles/counter.h"

namespace dispatches {

struct Listed {
  io::dispatch::Isa isa;
  const char* name;
  bool runs;
};

struct Dispatch {
  std::string name;  // the step chosen for: reader, changeAll, allMultiples
  std::vector<Listed> forms;
  const char* chosen;  // the chosen form's name, or nullptr
};

template <typename Fn>
Dispatch listed(std::string name, std::span<const io::dispatch::Form<Fn>> forms,
                const io::dispatch::Form<Fn>* chosen) {
  Dispatch d{std::move(name), {}, chosen == nullptr ? nullptr : chosen->name};
  for (const io::dispatch::Form<Fn>& f : forms) d.forms.push_back({f.isa, f.name, f.runs()});
  return d;
}

inline std::vector<Dispatch> all() {
  return {listed("reader", io::kernel::all(), io::kernel::chosen()),
          listed("changeAll", isosceles::changeAllForms(), &isosceles::changeAllForm()),
          listed("allMultiples", dropone::multiplesForms(), &dropone::multiplesForm())};
}

}  // namespace dispatches
