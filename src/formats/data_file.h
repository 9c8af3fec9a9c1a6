// Reading a data file whole, within the limit of its kind (file_limits.h).
// Only a regular file, or a link to one, is read: a directory, FIFO, device or
// socket is refused before a byte is read, and files are opened so that a
// FIFO put in place meanwhile cannot block. A file above its limit is refused
// at once, and no read takes more than the size the open file had, so a file
// that grows meanwhile cannot make a reader hold more. Every refusal is a
// DataError naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brommel {

// The one wording of a data file that is not there.
constexpr const char* NoSuchFile = "no such file";

// An open data file of Size bytes; closes itself.
class DataFile {
 public:
  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  // Opens FileName to be read whole. Returns false when there is no such
  // file; throws DataError when it is not a regular file, cannot be opened or
  // holds more than Limit bytes.
  bool Open(const std::string& FileName, std::uint64_t Limit);
  // As Open, but a missing file is a DataError too.
  void OpenOrFail(const std::string& FileName, std::uint64_t Limit);
  std::size_t Size() const { return size_; }
  // Reads the whole file into the first Size() bytes of Buffer, which must
  // hold that many; throws DataError when it cannot be read or ends early.
  void ReadAll(std::span<std::byte> Buffer);

 private:
  std::string name_;
  int descriptor_ = -1;
  std::size_t size_ = 0;
};

// The whole file FileName as bytes; a missing file is a DataError.
void ReadDataFile(const std::string& FileName, std::uint64_t Limit,
                  std::vector<std::uint8_t>& Bytes);

}  // namespace brommel
