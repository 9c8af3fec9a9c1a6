// What every reader fuzz target shares: a scratch file that hands each input
// to a reader taking a file name, and a check that aborts (so the fuzzer keeps
// the input) when a reader leaves its record in a state no consumer may see.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace brommel::fuzz {

// One file per fuzzing process, rewritten on every run and removed at exit.
// It lives in /dev/shm where that exists, so runs do not touch a disk.
class ScratchFile {
 public:
  explicit ScratchFile(const char* Extension) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    if (dir == nullptr) dir = "/tmp";
    name_ = std::string(dir) + "/brommel-fuzz-" + std::to_string(getpid()) + Extension;
  }
  ~ScratchFile() { std::remove(name_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Replaces the file's contents with Bytes and returns its name. A file that
  // cannot be written is a fault of the harness, not a finding: it aborts.
  const std::string& Write(std::span<const std::uint8_t> Bytes) {
    std::FILE* file = std::fopen(name_.c_str(), "wb");
    if (file == nullptr ||
        (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), file) != Bytes.size()) ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "fuzz harness: cannot write %s\n", name_.c_str());
      std::abort();
    }
    return name_;
  }

 private:
  std::string name_;
};

// A broken invariant of a reader's output: report it and abort, which the
// fuzzer records as a crash with the input that caused it.
inline void Require(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "reader invariant broken: %s\n", What);
  std::abort();
}

}  // namespace brommel::fuzz
