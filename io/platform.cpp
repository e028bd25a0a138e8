#include "io/platform.h"

#include <sys/stat.h>

namespace io::platform {

int64_t regularFileSize(std::FILE* f) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace io::platform
