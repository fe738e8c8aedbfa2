#include "zqv/worker/fax_dialect.h"

#include <algorithm>

#include "zqv/protocol/fax_receive_reports.h"

namespace zqv {
namespace {

constexpr char kXon = 0x11;

constexpr TFaxDialect kClass20{
    .name = "2.0",
    .capabilities = "+FCC",
    .localId = "+FLI",
    .bitOrderQuery = "AT+FBO?",
    .bitOrderWord = "+FBO:",
    .msbFirstUnlessSet = false,
    .session = "+FCS:",
    .callerId = "+FTI:",
    .calledId = "+FCI:",
    .pageStatus = "+FPS:",
    .hangup = "+FHS:",
    .pagesApart = false,
    .readyByte = 0,
    .idOnDial = false,
};

constexpr TFaxDialect kClass2{
    .name = "2",
    .capabilities = "+FDCC",
    .localId = "+FLID",
    .bitOrderQuery = "AT+FBOR?",
    .bitOrderWord = "+FBOR:",
    .msbFirstUnlessSet = true,
    .session = "+FDCS:",
    .callerId = "+FTSI:",
    .calledId = "+FCSI:",
    .pageStatus = "+FPTS:",
    .hangup = "+FHNG:",
    .pagesApart = true,
    .readyByte = kXon,
    .idOnDial = true,
};

}  // namespace

const TFaxDialect& Class20Dialect() {
  return kClass20;
}

const TFaxDialect& Class2Dialect() {
  return kClass2;
}

std::string SelectCommand(const TFaxDialect& dialect, const TVoiceTexts& texts) {
  if (dialect.name == kClass20.name) return std::string(texts.faxClass20);
  return "AT+FCLASS=" + std::string(dialect.name);
}

std::string NotSupportedText(const TFaxDialect& dialect) {
  return "CLASS " + std::string(dialect.name) + " not supported";
}

std::string SetupCommand(const TFaxDialect& dialect, const std::string& setup) {
  const std::string from = "AT" + std::string(kClass20.capabilities) + "=";
  if (!setup.starts_with(from)) return setup;
  return "AT" + std::string(dialect.capabilities) + "=" + setup.substr(from.size());
}

bool IsStationId(const std::string& id) {
  return id.size() <= 20 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= ' ' && c <= '~' && c != '"'; });
}

std::string LocalIdCommand(const TFaxDialect& dialect, const std::string& id) {
  return "AT" + std::string(dialect.localId) + "=\"" + id + "\"";
}

bool PagesMsbFirst(const TFaxDialect& dialect, const std::string& bitOrderAnswer) {
  const bool set = (BitOrderReport(bitOrderAnswer, dialect.bitOrderWord).value_or(0) & 1) != 0;
  return dialect.msbFirstUnlessSet ? !set : set;
}

std::string PostPageCommand(bool last) {
  return last ? "AT+FET=2" : "AT+FET=0";
}

}  // namespace zqv
