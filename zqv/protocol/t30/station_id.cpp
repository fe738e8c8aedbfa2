#include "zqv/protocol/t30/station_id.h"

#include <algorithm>

namespace zqv::t30 {

std::vector<std::uint8_t> EncodeStationId(std::string_view id) {
  id = id.substr(0, StationIdLength);
  std::vector<std::uint8_t> field(id.rbegin(), id.rend());
  field.resize(StationIdLength, ' ');
  return field;
}

std::string DecodeStationId(std::span<const std::uint8_t> field) {
  std::string id(field.rbegin(), field.rend());
  const auto first = id.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return id.substr(first, id.find_last_not_of(' ') - first + 1);
}

}  // namespace zqv::t30
