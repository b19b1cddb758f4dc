// One line on standard error, written whole (see error_line.h).
#include "error_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace tvx {

void writeErrorLine(const std::string &text) {
  std::string line;
  try {
    line = text;
    if (line.empty() || line.back() != '\n') line += '\n';
  } catch (...) {
    return;
  }
  // Nothing of the stream's may be left to come after the line.
  std::fflush(stderr);
  const char *p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace tvx
