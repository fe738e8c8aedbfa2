#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqv::audio {

// TToolError, with the system's reason, when the file cannot be read or written whole.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// Messages name the file `name`: the file it will become.
void WriteFileBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size,
                    const std::string& name);

}  // namespace zqv::audio
