#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zqv/protocol/t30/rates.h"

namespace zqv::t30 {

// Scan line width: 1728 picture elements on 215 mm, 2048 on 255 mm, 2432 on 303 mm.
enum class TWidth : std::uint8_t { A4, B4, A3 };
// Page length: 297 mm, 364 mm, or no limit.
enum class TLength : std::uint8_t { A4, B4, Unlimited };

std::int32_t Pixels(TWidth width);

// The minimum time a coded scan line may take, at normal (3.85 lines/mm) and fine (7.7) resolution.
struct TScanTime {
  std::int32_t NormalMs = 20;
  std::int32_t FineMs = 20;
  bool operator==(const TScanTime&) const = default;
};

// What a DIS or DTC says of the station that sends it.
struct TCapabilities {
  std::vector<TRate> Rates;  // the rates it receives at, from the modulations it names
  bool CanTransmit = false;  // it holds a document for polling
  bool CanReceive = true;
  bool Fine = false;            // 7.7 lines/mm
  bool TwoDimensional = false;  // MR coding
  TWidth Width = TWidth::A4;    // the widest it takes
  TLength Length = TLength::A4;
  TScanTime ScanTime;
  bool Ecm = false;
  bool Frames64 = false;  // it asks for error correction frames of 64 octets
  bool operator==(const TCapabilities&) const = default;
};

// What a DCS sets for the message that follows.
struct TSettings {
  TRate Rate = TRate::V27ter2400;
  bool Fine = false;
  bool TwoDimensional = false;
  TWidth Width = TWidth::A4;
  TLength Length = TLength::A4;
  std::int32_t ScanTimeMs = 20;  // for the chosen resolution
  bool Ecm = false;
  bool Frames64 = false;  // ECM frames of 64 octets in place of 256
  bool operator==(const TSettings&) const = default;
};

// The facsimile information field of a DIS or DTC, and back. Reading takes a field of any length
// (bits past its end are clear) and names every rate of each modulation it lists: the modulations
// a station names are the rates it has, since a field names no single rate.
std::vector<std::uint8_t> EncodeCapabilities(const TCapabilities& capabilities);
TCapabilities DecodeCapabilities(std::span<const std::uint8_t> field);

// The facsimile information field of a DCS, and back. A reserved rate code reads as 2400 bit/s,
// a scan time code of no meaning in a DCS as 20 ms.
std::vector<std::uint8_t> EncodeSettings(const TSettings& settings);
TSettings DecodeSettings(std::span<const std::uint8_t> field);

}  // namespace zqv::t30
