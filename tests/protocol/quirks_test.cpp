#include "zqv/protocol/quirks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqv {
namespace {

TEST(Quirks, IdentityLineIsTheAnswersInformation) {
  const struct {
    const char* answer;
    const char* line;
  } cases[] = {
      {"AT+GMI\r\r\nCONEXANT\r\n\r\nOK\r\n", "CONEXANT"},  // echo first
      {"\r\nZoom Telephonics\r\n\r\nOK\r\n", "Zoom Telephonics"},
      {"\r\n+GMM: \"CX93001-EIS_V0.2002-V92\"\r\n\r\nOK\r\n", "CX93001-EIS_V0.2002-V92"},
      {"ATI3\r\r\nAT&T Paradyne  \r\nOK\r\n", "AT&T Paradyne"},  // a maker named AT is kept
      {"CONEXANT\rOK\r", "CONEXANT"},  // ATV1 off a V.253 modem's own framing
      {"\r\nERROR\r\n", ""},
      {"AT+GMR\r", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IdentityLine(c.answer), c.line) << c.answer;
}

TEST(Quirks, TheTableMatchesByMakerModelAndRevision) {
  using Names = std::vector<std::string>;
  const struct {
    ModemIdentity identity;
    Names names;
  } cases[] = {
      {{"Zoom Telephonics", "Model 3095 USB", "1.1"}, {"zoom-3095-end-codes"}},
      {{"ZOOM", "3095", ""}, {"zoom-3095-end-codes"}},  // case ignored, any revision
      {{"CONEXANT", "CX93001-EIS_V0.2002-V92", "V0.2002"}, {}},
      {{"Zoom Telephonics", "Model 3049", "1.1"}, {}},  // the maker alone is not the model
      {{"ZQV", "modemsim V.253 voice/fax modem", "1.0"}, {}},
      {{"", "3095", ""}, {}},  // the model alone is not the maker
      {{}, {}},
  };
  for (const auto& c : cases) {
    Names names;
    for (const Quirk* quirk : MatchingQuirks(c.identity)) names.emplace_back(quirk->name);
    EXPECT_EQ(names, c.names) << c.identity.maker << "/" << c.identity.model;
  }
  EXPECT_EQ(QuirkEffectsFor({"Zoom", "3095", ""}), (QuirkEffects{.endCodeAfterDlePair = true}));
  EXPECT_EQ(QuirkEffectsFor({"ZQV", "modemsim", "1.0"}), QuirkEffects{});
}

// Every entry says what it changes and names a public report, and changes something.
TEST(Quirks, EveryEntryNamesItsChangeAndItsReport) {
  for (const Quirk& quirk : QuirkTable()) {
    EXPECT_FALSE(quirk.name.empty());
    EXPECT_FALSE(quirk.changes.empty()) << quirk.name;
    EXPECT_TRUE(quirk.reported.starts_with("https://")) << quirk.name;
    EXPECT_NE(quirk.effects, QuirkEffects{}) << quirk.name;
    EXPECT_FALSE(quirk.maker.empty()) << quirk.name << ": an entry for every maker";
  }
}

}  // namespace
}  // namespace zqv
