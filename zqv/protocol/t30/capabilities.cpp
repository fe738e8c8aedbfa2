#include "zqv/protocol/t30/capabilities.h"

#include <algorithm>
#include <array>

namespace zqv::t30 {
namespace {

// Bit numbers as the field counts them: bit 1 is the lowest bit of the first octet.
constexpr int ReadyToTransmitBit = 9;
constexpr int ReceiveBit = 10;
constexpr int RateBit = 11;  // 11 to 14
constexpr int FineBit = 15;
constexpr int TwoDimensionalBit = 16;
constexpr int WidthBit = 17;     // 17, 18
constexpr int LengthBit = 19;    // 19, 20
constexpr int ScanTimeBit = 21;  // 21 to 23
constexpr int FirstExtendBit = 24;
constexpr int EcmBit = 27;
constexpr int FrameSizeBit = 28;
constexpr std::size_t FieldOctets = 4;

class TBits {
 public:
  explicit TBits(std::span<const std::uint8_t> field) : Field_(field) {}
  bool operator[](int bit) const {
    const auto octet = static_cast<std::size_t>((bit - 1) / 8);
    return octet < Field_.size() && ((Field_[octet] >> ((bit - 1) % 8)) & 1) != 0;
  }
  // Bits first..first+count-1, the first as the highest: the order the field's tables list them.
  int Code(int first, int count) const {
    int code = 0;
    for (int bit = first; bit < first + count; ++bit) code = (code << 1) | ((*this)[bit] ? 1 : 0);
    return code;
  }

 private:
  std::span<const std::uint8_t> Field_;
};

class TField {
 public:
  TField() : Octets_(FieldOctets, 0) { Set(FirstExtendBit); }
  void Set(int bit, bool on = true) {
    if (on) Octets_[static_cast<std::size_t>((bit - 1) / 8)] |= 1 << ((bit - 1) % 8);
  }
  void SetCode(int first, int count, int code) {
    for (int bit = first; bit < first + count; ++bit)
      Set(bit, ((code >> (count - 1 - (bit - first))) & 1) != 0);
  }
  std::vector<std::uint8_t> Octets() const { return Octets_; }

 private:
  std::vector<std::uint8_t> Octets_;
};

// Rate codes, bits 11-14 read as b11 b12 b13 b14.
constexpr int DisV27ter = 0b0100;
constexpr int DisV29 = 0b1000;
constexpr int DisV17 = 0b0001;

struct TDcsRate {
  TRate Rate;
  int Code;
};
constexpr auto DcsRates = std::to_array<TDcsRate>({
    {TRate::V27ter2400, 0b0000},
    {TRate::V27ter4800, 0b0100},
    {TRate::V29_9600, 0b1000},
    {TRate::V29_7200, 0b1100},
    {TRate::V17_14400, 0b0001},
    {TRate::V17_12000, 0b0101},
    {TRate::V17_9600, 0b1001},
    {TRate::V17_7200, 0b1101},
});

struct TScanCode {
  TScanTime Time;
  int Code;  // bits 21-23 read as b21 b22 b23
};
constexpr auto ScanCodes = std::to_array<TScanCode>({
    {{20, 20}, 0b000},
    {{40, 40}, 0b001},
    {{10, 10}, 0b010},
    {{5, 5}, 0b100},
    {{10, 5}, 0b011},
    {{20, 10}, 0b110},
    {{40, 20}, 0b101},
    {{0, 0}, 0b111},
});

// Width bits 17, 18 and length bits 19, 20, read as pairs.
constexpr int WidthCode(TWidth width) {
  return width == TWidth::A4 ? 0b00 : width == TWidth::B4 ? 0b10 : 0b01;
}
constexpr TWidth WidthOf(int code) {
  return code == 0b10 ? TWidth::B4 : code == 0b01 ? TWidth::A3 : TWidth::A4;
}
constexpr int LengthCode(TLength length) {
  return length == TLength::A4 ? 0b00 : length == TLength::B4 ? 0b10 : 0b01;
}
constexpr TLength LengthOf(int code) {
  return code == 0b10 ? TLength::B4 : code == 0b01 ? TLength::Unlimited : TLength::A4;
}

bool Has(const std::vector<TRate>& rates, TRate rate) {
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

bool HasModulation(const std::vector<TRate>& rates, TModulation modulation) {
  return std::any_of(rates.begin(), rates.end(),
                     [modulation](TRate rate) { return Modulation(rate) == modulation; });
}

}  // namespace

std::int32_t Pixels(TWidth width) {
  return width == TWidth::A4 ? 1728 : width == TWidth::B4 ? 2048 : 2432;
}

std::vector<std::uint8_t> EncodeCapabilities(const TCapabilities& capabilities) {
  TField field;
  field.Set(ReadyToTransmitBit, capabilities.CanTransmit);
  field.Set(ReceiveBit, capabilities.CanReceive);
  const bool v27 = Has(capabilities.Rates, TRate::V27ter4800);
  const bool v29 = HasModulation(capabilities.Rates, TModulation::V29);
  // V.17 has a code only beside V.27 ter and V.29.
  const bool v17 = v27 && v29 && HasModulation(capabilities.Rates, TModulation::V17);
  field.SetCode(RateBit, 4, (v27 ? DisV27ter : 0) | (v29 ? DisV29 : 0) | (v17 ? DisV17 : 0));
  field.Set(FineBit, capabilities.Fine);
  field.Set(TwoDimensionalBit, capabilities.TwoDimensional);
  field.SetCode(WidthBit, 2, WidthCode(capabilities.Width));
  field.SetCode(LengthBit, 2, LengthCode(capabilities.Length));
  const auto scan = std::find_if(ScanCodes.begin(), ScanCodes.end(), [&](const TScanCode& row) {
    return row.Time == capabilities.ScanTime;
  });
  field.SetCode(ScanTimeBit, 3, scan != ScanCodes.end() ? scan->Code : 0b000);
  field.Set(EcmBit, capabilities.Ecm);
  field.Set(FrameSizeBit, capabilities.Ecm && capabilities.Frames64);
  return field.Octets();
}

TCapabilities DecodeCapabilities(std::span<const std::uint8_t> octets) {
  const TBits bits(octets);
  TCapabilities capabilities;
  capabilities.CanTransmit = bits[ReadyToTransmitBit];
  capabilities.CanReceive = bits[ReceiveBit];
  const bool v29 = bits[RateBit];
  const bool v27 = bits[RateBit + 1];
  const bool v17 = v29 && v27 && !bits[RateBit + 2] && bits[RateBit + 3];
  if (v17)
    capabilities.Rates.insert(capabilities.Rates.end(), {TRate::V17_14400, TRate::V17_12000,
                                                         TRate::V17_9600, TRate::V17_7200});
  if (v29) capabilities.Rates.insert(capabilities.Rates.end(), {TRate::V29_9600, TRate::V29_7200});
  if (v27) capabilities.Rates.push_back(TRate::V27ter4800);
  capabilities.Rates.push_back(TRate::V27ter2400);
  capabilities.Rates = FallbackOrder(capabilities.Rates, capabilities.Rates);  // fastest first
  capabilities.Fine = bits[FineBit];
  capabilities.TwoDimensional = bits[TwoDimensionalBit];
  capabilities.Width = WidthOf(bits.Code(WidthBit, 2));
  capabilities.Length = LengthOf(bits.Code(LengthBit, 2));
  const int scan = bits.Code(ScanTimeBit, 3);
  capabilities.ScanTime = std::find_if(ScanCodes.begin(), ScanCodes.end(), [scan](auto& row) {
                            return row.Code == scan;
                          })->Time;
  capabilities.Ecm = bits[EcmBit];
  capabilities.Frames64 = capabilities.Ecm && bits[FrameSizeBit];
  return capabilities;
}

std::vector<std::uint8_t> EncodeSettings(const TSettings& settings) {
  TField field;
  field.Set(ReceiveBit);
  field.SetCode(RateBit, 4,
                std::find_if(DcsRates.begin(), DcsRates.end(), [&](const TDcsRate& row) {
                  return row.Rate == settings.Rate;
                })->Code);
  field.Set(FineBit, settings.Fine);
  field.Set(TwoDimensionalBit, settings.TwoDimensional);
  field.SetCode(WidthBit, 2, WidthCode(settings.Width));
  field.SetCode(LengthBit, 2, LengthCode(settings.Length));
  // A DCS names one time, with the codes whose two resolutions agree.
  const auto scan = std::find_if(ScanCodes.begin(), ScanCodes.end(), [&](const TScanCode& row) {
    return row.Time.NormalMs == settings.ScanTimeMs && row.Time.FineMs == settings.ScanTimeMs;
  });
  field.SetCode(ScanTimeBit, 3, scan != ScanCodes.end() ? scan->Code : 0b000);
  field.Set(EcmBit, settings.Ecm);
  field.Set(FrameSizeBit, settings.Ecm && settings.Frames64);
  return field.Octets();
}

TSettings DecodeSettings(std::span<const std::uint8_t> octets) {
  const TBits bits(octets);
  TSettings settings;
  const int rate = bits.Code(RateBit, 4);
  const auto row = std::find_if(DcsRates.begin(), DcsRates.end(),
                                [rate](const TDcsRate& r) { return r.Code == rate; });
  settings.Rate = row != DcsRates.end() ? row->Rate : TRate::V27ter2400;
  settings.Fine = bits[FineBit];
  settings.TwoDimensional = bits[TwoDimensionalBit];
  settings.Width = WidthOf(bits.Code(WidthBit, 2));
  settings.Length = LengthOf(bits.Code(LengthBit, 2));
  const int scan = bits.Code(ScanTimeBit, 3);
  const auto time = std::find_if(ScanCodes.begin(), ScanCodes.end(), [scan](auto& r) {
    return r.Code == scan && r.Time.NormalMs == r.Time.FineMs;
  });
  settings.ScanTimeMs = time != ScanCodes.end() ? time->Time.NormalMs : 20;
  settings.Ecm = bits[EcmBit];
  settings.Frames64 = settings.Ecm && bits[FrameSizeBit];
  return settings;
}

}  // namespace zqv::t30
