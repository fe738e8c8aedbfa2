#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zqv::t30 {

// Facsimile control field values as the octet goes on the wire (first bit sent = lowest bit).
// The lowest bit of a command or response is the X bit; these values have it clear.
namespace fcf {
constexpr std::uint8_t XBit = 0x01;
// Initial identification, from the called station (no X bit: its place tells DIS from DTC).
constexpr std::uint8_t DIS = 0x80;
constexpr std::uint8_t CSI = 0x40;
constexpr std::uint8_t NSF = 0x20;
// Command to send (polling).
constexpr std::uint8_t DTC = 0x81;
constexpr std::uint8_t CIG = 0x41;
constexpr std::uint8_t NSC = 0x21;
// Commands to receive.
constexpr std::uint8_t DCS = 0x82;
constexpr std::uint8_t TSI = 0x42;
constexpr std::uint8_t NSS = 0x22;
constexpr std::uint8_t CTC = 0x12;
// Pre-message responses.
constexpr std::uint8_t CFR = 0x84;
constexpr std::uint8_t FTT = 0x44;
constexpr std::uint8_t CTR = 0xC4;
// Post-message commands.
constexpr std::uint8_t EOM = 0x8E;
constexpr std::uint8_t MPS = 0x4E;
constexpr std::uint8_t EOP = 0x2E;
constexpr std::uint8_t PRI_EOM = 0x9E;
constexpr std::uint8_t PRI_MPS = 0x5E;
constexpr std::uint8_t PRI_EOP = 0x3E;
constexpr std::uint8_t PPS = 0xBE;
constexpr std::uint8_t EOR = 0xCE;
constexpr std::uint8_t RR = 0x6E;
// Post-message responses.
constexpr std::uint8_t MCF = 0x8C;
constexpr std::uint8_t RTP = 0xCC;
constexpr std::uint8_t RTN = 0x4C;
constexpr std::uint8_t PIP = 0xAC;
constexpr std::uint8_t PIN = 0x2C;
constexpr std::uint8_t PPR = 0xBC;
constexpr std::uint8_t RNR = 0xEC;
constexpr std::uint8_t ERR = 0x1C;
// Error correction: the page data frames and the end of a block's data (no X bit).
constexpr std::uint8_t FCD = 0x06;
constexpr std::uint8_t RCP = 0x86;
// Any time.
constexpr std::uint8_t DCN = 0xFA;
constexpr std::uint8_t CRP = 0x1A;
}  // namespace fcf

// One HDLC frame of the control procedure, without its flags and FCS.
struct TFrame {
  std::uint8_t Fcf = 0;
  std::vector<std::uint8_t> Info;  // the facsimile information field
  bool Final = true;

  // The FCF for matching against the values above: the X bit cleared, except in DIS, DTC and
  // their companions, where that bit tells DIS from DTC, CSI from CIG and NSF from NSC.
  std::uint8_t Kind() const;
  bool operator==(const TFrame&) const = default;
};

constexpr std::uint8_t AddressOctet = 0xFF;
constexpr std::uint8_t ControlOctet = 0x03;
constexpr std::uint8_t FinalBit = 0x10;

// Address, control (final bit set on the last frame of a group), FCF and the information.
std::vector<std::uint8_t> EncodeFrame(const TFrame& frame);

// The frame in address, control, FCF and information octets; an FCS the modem passed on is
// dropped first. Nothing when the address or control octet is wrong or the FCF is missing.
std::optional<TFrame> ParseFrame(std::span<const std::uint8_t> octets);

// The HDLC frame check sequence of the octets, in the order it is sent (low octet first).
std::uint16_t FrameCheck(std::span<const std::uint8_t> octets);

// The octets less their last two when those are the frame check of the rest.
std::span<const std::uint8_t> WithoutFrameCheck(std::span<const std::uint8_t> octets);

}  // namespace zqv::t30
