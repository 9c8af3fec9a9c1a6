// Reading a data file whole: the kind of file is checked by name before it is
// opened and again on the open descriptor, so a file swapped in between is
// caught too; O_NONBLOCK makes opening a FIFO return at once instead of
// waiting for a writer. Reads stop at the size the open file had.
#include "formats/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/data_error.h"

namespace brommel {

namespace {

bool IsMissing(int Error) {
  return Error == ENOENT || Error == ENOTDIR;
}

// What a file that is not a regular file is, for the message.
const char* KindOf(mode_t Mode) {
  if (S_ISDIR(Mode)) return "a directory";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "of an unknown kind";
}

// Refuses anything but a regular file of at most Limit bytes.
void CheckStatus(const std::string& FileName, const struct stat& Status, std::uint64_t Limit) {
  if (!S_ISREG(Status.st_mode)) {
    throw DataError(FileName, 0, std::string("not a regular file but ") + KindOf(Status.st_mode));
  }
  const auto size = static_cast<std::uint64_t>(Status.st_size);
  if (size > Limit) {
    throw DataError(FileName, 0,
                    "the file has " + std::to_string(size) + " bytes, more than its limit of " +
                        std::to_string(Limit));
  }
}

[[noreturn]] void FailOpen(const std::string& FileName, int Error) {
  throw DataError(FileName, 0, std::string("cannot be opened: ") + std::strerror(Error));
}

}  // namespace

DataFile::~DataFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool DataFile::Open(const std::string& FileName, std::uint64_t Limit) {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  size_ = 0;
  name_ = FileName;
  struct stat status {};
  if (stat(FileName.c_str(), &status) != 0) {
    if (IsMissing(errno)) return false;
    FailOpen(FileName, errno);
  }
  CheckStatus(FileName, status, Limit);
  const int descriptor = open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    if (IsMissing(errno)) return false;
    FailOpen(FileName, errno);
  }
  descriptor_ = descriptor;
  if (fstat(descriptor_, &status) != 0) FailOpen(FileName, errno);
  CheckStatus(FileName, status, Limit);
  size_ = static_cast<std::size_t>(status.st_size);
  return true;
}

void DataFile::OpenOrFail(const std::string& FileName, std::uint64_t Limit) {
  if (!Open(FileName, Limit)) throw DataError(FileName, 0, NoSuchFile);
}

void DataFile::ReadAll(std::span<std::byte> Buffer) {
  if (Buffer.size() < size_) {
    throw DataError(name_, 0,
                    "the file has " + std::to_string(size_) + " bytes; room for " +
                        std::to_string(Buffer.size()));
  }
  std::size_t got = 0;
  while (got < size_) {
    const ssize_t n = read(descriptor_, Buffer.data() + got, size_ - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DataError(name_, 0, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) throw DataError(name_, 0, "the file became shorter while it was read");
    got += static_cast<std::size_t>(n);
  }
}

void ReadDataFile(const std::string& FileName, std::uint64_t Limit,
                  std::vector<std::uint8_t>& Bytes) {
  DataFile file;
  file.OpenOrFail(FileName, Limit);
  Bytes.resize(file.Size());
  file.ReadAll(std::as_writable_bytes(std::span(Bytes)));
}

}  // namespace brommel
