/*
 * Runs the one-pass core that never considers removing the last number.
 */
#include "dropone/linear.h"
#include "io/batch.h"

int main() {
  return io::runProgram(dropone::kInputName, "rt", dropone::kOutputName, "wt",
                        dropone::linearNoLastCore);
}
