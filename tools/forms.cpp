// Lists every choice of code by processor in this build, a line each form:
//   DISPATCH FORM runs|-|chosen
// (chosen: the form this processor runs; runs: one it runs too; -: one it does not run).
// Scripts read the forms' names from here rather than spell them again.
#include <cstdio>

#include "tools/dispatches.h"

int main() {
  for (const dispatches::Dispatch& d : dispatches::all()) {
    for (const dispatches::Listed& f : d.forms) {
      const bool chosen = d.chosen != nullptr && std::string(f.name) == d.chosen;
      std::printf("%s %s %s\n", d.name.c_str(), f.name, chosen ? "chosen" : f.runs ? "runs" : "-");
    }
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
