// Silences standard error for the lifetime of a guard: the sound and display
// libraries print their own diagnostics while SDL probes for a device (eight
// lines from the sound library on a machine without a sound card, one from the
// display library without a session), and the player reports the outcome in
// its own single line instead.
#pragma once

namespace brommel {

class QuietStandardError {
 public:
  QuietStandardError();
  ~QuietStandardError();
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;  // the real standard error while silenced; -1 when not
};

}  // namespace brommel
