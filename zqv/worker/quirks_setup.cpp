// The modem's identity, read at a V.253 open, and the quirks known for it.

#include "zqv/worker/fax_modem.h"

namespace zqv {

void TFaxModem::ReadIdentity() {
  identity_ = {};
  quirks_ = {};
  if (!quirksOn_ || voiceSet_->Dialect() != TDialect::V253) return;
  const struct {
    const char* command;
    std::string ModemIdentity::*field;
  } asks[] = {{"AT+GMI", &ModemIdentity::maker},
              {"AT+GMM", &ModemIdentity::model},
              {"AT+GMR", &ModemIdentity::revision}};
  for (const auto& ask : asks) {
    if (!Try(ask.command)) return;  // silence: nothing is known, nothing changes
    identity_.*ask.field = IdentityLine(FLastResponse);  // empty for an ERROR
  }
  quirks_ = QuirkEffectsFor(identity_);
}

}  // namespace zqv
