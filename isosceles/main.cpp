#include "io/batch.h"
#include "isosceles/driver.h"

int main() {
  return io::runBatch(isosceles::kInputName, "r", isosceles::kOutputName, "w", isosceles::run);
}
