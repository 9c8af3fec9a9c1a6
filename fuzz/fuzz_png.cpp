// Fuzzes the picture import. A PNG whose chunk checksums do not match is
// refused at its first chunk, so most mutations of a seed would test nothing
// past that: the custom mutator below repairs the checksums of the chunks it
// can walk after most mutations (not all, so that the checksum errors stay
// reachable). LoadPng must either decode into StagingImage or throw DataError.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/data_error.h"
#include "formats/png_import.h"
#include "fuzz_support.h"

namespace {

constexpr std::size_t SignatureBytes = 8;
// A chunk: 4-byte big-endian data length, 4-byte type, data, 4-byte CRC of
// type and data.
constexpr std::size_t ChunkFrameBytes = 12;
// One mutation in this many keeps its broken checksums.
constexpr unsigned KeepBrokenChecksumsOneIn = 8;

std::uint32_t ReadBigEndian(std::span<const std::uint8_t, 4> Bytes) {
  return std::uint32_t{Bytes[0]} << 24 | std::uint32_t{Bytes[1]} << 16 |
         std::uint32_t{Bytes[2]} << 8 | Bytes[3];
}

void WriteBigEndian(std::span<std::uint8_t, 4> Bytes, std::uint32_t Value) {
  Bytes[0] = static_cast<std::uint8_t>(Value >> 24);
  Bytes[1] = static_cast<std::uint8_t>(Value >> 16);
  Bytes[2] = static_cast<std::uint8_t>(Value >> 8);
  Bytes[3] = static_cast<std::uint8_t>(Value);
}

// Rewrites the CRC of every whole chunk from the signature on, stopping at
// the first chunk whose stated length runs past the end.
void RepairChunkChecksums(std::span<std::uint8_t> File) {
  std::size_t at = SignatureBytes;
  while (File.size() - at >= ChunkFrameBytes) {  // at never passes the end
    const std::uint32_t length = ReadBigEndian(File.subspan(at).first<4>());
    if (length > File.size() - at - ChunkFrameBytes) return;
    const std::span<std::uint8_t> typeAndData = File.subspan(at + 4, 4 + length);
    const auto crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), typeAndData.data(), static_cast<uInt>(typeAndData.size())));
    WriteBigEndian(File.subspan(at + 8 + length).first<4>(), crc);
    at += ChunkFrameBytes + length;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* Data, std::size_t Size, std::size_t MaxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* Data, std::size_t Size,
                                               std::size_t MaxSize, unsigned int Seed) {
  const std::size_t size = LLVMFuzzerMutate(Data, Size, MaxSize);
  if (size > SignatureBytes && Seed % KeepBrokenChecksumsOneIn != 0) {
    RepairChunkChecksums({Data, size});
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static brommel::fuzz::ScratchFile file(".png");
  const std::string& name = file.Write({Data, Size});
  try {
    brommel::LoadPng(name);
  } catch (const brommel::DataError&) {
  }
  return 0;
}
