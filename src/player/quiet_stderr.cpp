// Standard error pointed at /dev/null and back, by file descriptor, so that
// libraries writing with their own stdio or straight to descriptor 2 are
// silenced alike. When anything fails the stream is simply left as it is.
#include "player/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace brommel {

QuietStandardError::QuietStandardError() {
  std::fflush(stderr);
  const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (Null < 0) return;
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_ >= 0 && dup2(Null, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(Null);
}

QuietStandardError::~QuietStandardError() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace brommel
