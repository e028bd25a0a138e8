/*
 * Exits with whatever io::runBatch returns for gcd.in and gcd.out.
 */
#include "dropone/exhaustive.h"
#include "io/batch.h"

int main() {
  return io::runBatch(dropone::kInputName, "rt", dropone::kOutputName, "wt",
                      dropone::runExhaustive);
}
