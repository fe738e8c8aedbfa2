#pragma once

// Running pvftools' converters on files, and the raw modem data (RMD) files they read and
// write: a 32-byte header ("RMD1", the modem type in 16 bytes, the compression method and the
// sample rate big-endian, the bits per sample, zeros), then the modem's bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zqv::testing_support {

// Whether every pvftools program the tests run is on the PATH.
inline bool HavePvftools() {
  for (const char* program : {"rmdtopvf", "pvftormd", "pvftolin", "lintopvf"}) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
  }
  return true;
}

#define ZQV_NEED_PVFTOOLS()                    \
  if (!::zqv::testing_support::HavePvftools()) \
  GTEST_SKIP() << "pvftools (mgetty-pvftools) is not installed: scripts/setup installs it"

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command line; true when it exits 0. A hung program is ended after 30 s.
inline bool RunProgram(const std::string& line) {
  const std::string command = "timeout -s KILL 30 " + line + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

inline std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

constexpr std::size_t kRmdHeaderSize = 32;

inline std::vector<std::uint8_t> RmdFile(std::uint16_t compression, std::uint8_t bitsPerSample,
                                         const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> file(kRmdHeaderSize + data.size(), 0);
  const std::string magicAndType = "RMD1V253modem";
  std::copy(magicAndType.begin(), magicAndType.end(), file.begin());
  file[20] = static_cast<std::uint8_t>(compression >> 8);
  file[21] = static_cast<std::uint8_t>(compression & 0xFF);
  file[22] = 8000 >> 8;
  file[23] = 8000 & 0xFF;
  file[24] = bitsPerSample;
  std::copy(data.begin(), data.end(), file.begin() + kRmdHeaderSize);
  return file;
}

// 16-bit samples as little-endian bytes and back.
inline std::vector<std::uint8_t> LittleBytes(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> bytes;
  for (const std::int16_t s : samples) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return bytes;
}

inline std::vector<std::int16_t> LittleSamples(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return samples;
}

// What rmdtopvf makes of a V.253 modem's bytes in a compression method, as 16-bit samples;
// empty when it fails.
inline std::vector<std::int16_t> PvftoolsDecode(const std::filesystem::path& dir,
                                                std::uint16_t compression,
                                                std::uint8_t bitsPerSample,
                                                const std::vector<std::uint8_t>& data) {
  const auto rmd = dir / "in.rmd";
  const auto lin = dir / "out.raw";
  WriteBytes(rmd, RmdFile(compression, bitsPerSample, data));
  std::filesystem::remove(lin);
  if (!RunProgram("rmdtopvf " + Quoted(rmd) + " | pvftolin -W -S -I > " + Quoted(lin))) return {};
  return LittleSamples(ReadBytes(lin));
}

// What pvftormd makes of 16-bit samples for a V.253 modem: the bytes after the header.
inline std::vector<std::uint8_t> PvftoolsEncode(const std::filesystem::path& dir,
                                                std::uint16_t compression,
                                                const std::vector<std::int16_t>& samples) {
  const auto lin = dir / "in.raw";
  const auto rmd = dir / "out.rmd";
  WriteBytes(lin, LittleBytes(samples));
  std::filesystem::remove(rmd);
  if (!RunProgram("lintopvf -W -S -I " + Quoted(lin) + " | pvftormd V253modem " +
                  std::to_string(compression) + " > " + Quoted(rmd))) {
    return {};
  }
  std::vector<std::uint8_t> bytes = ReadBytes(rmd);
  if (bytes.size() < kRmdHeaderSize) return {};
  return {bytes.begin() + kRmdHeaderSize, bytes.end()};
}

}  // namespace zqv::testing_support
