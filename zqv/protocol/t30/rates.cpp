#include "zqv/protocol/t30/rates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace zqv::t30 {
namespace {

struct TRateRow {
  TRate Rate;
  std::int32_t BitRate;
  TModulation Modulation;
  std::int32_t LongCode;
  std::int32_t ShortCode;
};

// Fastest first; at one bit rate, V.17 first.
constexpr auto Rates = std::to_array<TRateRow>({
    {TRate::V17_14400, 14400, TModulation::V17, 145, 146},
    {TRate::V17_12000, 12000, TModulation::V17, 121, 122},
    {TRate::V17_9600, 9600, TModulation::V17, 97, 98},
    {TRate::V29_9600, 9600, TModulation::V29, 96, 96},
    {TRate::V17_7200, 7200, TModulation::V17, 73, 74},
    {TRate::V29_7200, 7200, TModulation::V29, 72, 72},
    {TRate::V27ter4800, 4800, TModulation::V27ter, 48, 48},
    {TRate::V27ter2400, 2400, TModulation::V27ter, 24, 24},
});

const TRateRow& Row(TRate rate) {
  return *std::find_if(Rates.begin(), Rates.end(),
                       [rate](const TRateRow& row) { return row.Rate == rate; });
}

std::optional<TRate> RateOfCode(std::int32_t code) {
  for (const TRateRow& row : Rates)
    if (row.LongCode == code || row.ShortCode == code) return row.Rate;
  return std::nullopt;
}

bool Has(const std::vector<TRate>& rates, TRate rate) {
  return std::find(rates.begin(), rates.end(), rate) != rates.end();
}

void Add(std::vector<TRate>& rates, std::int32_t code) {
  if (const auto rate = RateOfCode(code); rate && !Has(rates, *rate)) rates.push_back(*rate);
}

}  // namespace

std::int32_t BitRate(TRate rate) {
  return Row(rate).BitRate;
}
TModulation Modulation(TRate rate) {
  return Row(rate).Modulation;
}

std::int32_t ModemCode(TRate rate, bool longTraining) {
  return longTraining ? Row(rate).LongCode : Row(rate).ShortCode;
}

std::vector<TRate> ParseModemRates(std::string_view answer) {
  std::vector<TRate> rates;
  std::optional<std::int32_t> rangeStart;
  std::size_t i = 0;
  while (i < answer.size()) {
    if (!std::isdigit(static_cast<unsigned char>(answer[i]))) {
      ++i;
      continue;
    }
    std::int32_t value = 0;
    while (i < answer.size() && std::isdigit(static_cast<unsigned char>(answer[i]))) {
      if (value < 100000) value = value * 10 + (answer[i] - '0');
      ++i;
    }
    if (rangeStart) {
      for (const TRateRow& row : Rates) {
        if (row.LongCode >= *rangeStart && row.LongCode <= value) Add(rates, row.LongCode);
        if (row.ShortCode >= *rangeStart && row.ShortCode <= value) Add(rates, row.ShortCode);
      }
      rangeStart.reset();
    } else if (i < answer.size() && answer[i] == '-') {
      rangeStart = value;
      ++i;
    } else {
      Add(rates, value);
    }
  }
  std::sort(rates.begin(), rates.end(), [](TRate a, TRate b) {
    return std::find_if(Rates.begin(), Rates.end(), [a](auto& r) { return r.Rate == a; }) <
           std::find_if(
               Rates.begin(), Rates.end(), [b](auto& r) { return r.Rate == b; });
  });
  return rates;
}

std::vector<TRate> FallbackOrder(const std::vector<TRate>& ours, const std::vector<TRate>& theirs) {
  std::vector<TRate> order;
  for (const TRateRow& row : Rates)
    if (Has(ours, row.Rate) && Has(theirs, row.Rate)) order.push_back(row.Rate);
  return order;
}

}  // namespace zqv::t30
