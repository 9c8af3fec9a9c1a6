// The one error type of every reader: a data file that cannot serve. It names
// the file, the line (0 where no line applies) and the reason, and its what()
// reads "FILE:LINE: REASON" (or "FILE: REASON").
#pragma once

#include <stdexcept>
#include <string>

namespace brommel {

class DataError : public std::runtime_error {
 public:
  DataError(std::string file, int line, std::string reason);

  const std::string& File() const { return file_; }
  int Line() const { return line_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  int line_;
  std::string reason_;
};

}  // namespace brommel
