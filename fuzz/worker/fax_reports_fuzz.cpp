// The fax responses the worker reads, from arbitrary modem bytes: session (+FCS) and page
// (+FPS) reports with any values around a hang-up status (+FHS), and a page answer cut
// anywhere between what came with the CONNECT and what came after the data. The first byte
// is the status, the second where the cut falls, the rest the report values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "zqv/protocol/hangup_status.h"
#include "zqv/protocol/response_text.h"

namespace {

using zqv::fuzz::Require;

std::string Report(int status) {
  const std::string digits = std::to_string(status);
  return "\r\n+FHS:" + (digits.size() < 2 ? "0" + digits : digits) + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int status = data[0];
  const std::string values(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string connect = "\r\nCONNECT\r\n";

  // What follows the first CONNECT, and nothing else.
  const std::string after = zqv::AfterConnect(values);
  const std::size_t at = values.find(connect);
  Require(at == std::string::npos ? after.empty() : after == values.substr(at + connect.size()));

  // Report values that hold no hang-up report of their own never change the status read.
  if (values.find("+FH") != std::string::npos) return 0;
  const std::string dial = "\r\n+FCO\r\n\r\n+FCS:" + values + "\r\n" + Report(status);
  Require(zqv::HangupCode(dial) == status);
  const std::string page = "\r\n+FPS:" + values + "\r\n" + Report(status) + "\r\nOK\r\n";
  Require(zqv::HangupCode(page) == status);
  Require(zqv::HangupText(page) == zqv::HangupText(Report(status)));

  // However much of the page answer came with the CONNECT, joined it reads the same.
  if (values.find(connect) != std::string::npos) return 0;
  const std::size_t cut = data[1] % (page.size() + 1);
  const std::string early = zqv::AfterConnect("\r\nOK\r\n" + connect + page.substr(0, cut));
  Require(zqv::HangupCode(early + page.substr(cut)) == status);
  return 0;
}
