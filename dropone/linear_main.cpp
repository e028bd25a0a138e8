/*
 * Runs the one-pass core on the named input and output files.
 */
#include "dropone/linear.h"
#include "io/program.h"

int main() {
  return io::runProgram(dropone::kInputName, "rt", dropone::kOutputName, "wt", dropone::linearCore);
}
