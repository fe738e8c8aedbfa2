// zqv-voiceprep: makes the voice files the modem plays, shows what it receives, and turns
// both back into PCM to listen to.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "modes.h"
#include "publish_output.h"
#include "tools/audio/gsm_wav.h"
#include "tools/audio/tool_error.h"

namespace {

constexpr const char* Usage =
    "Usage: zqv-voiceprep IN OUT\n"
    "  or:  zqv-voiceprep --modem IN OUT\n"
    "  or:  zqv-voiceprep --decode IN OUT\n"
    "\n"
    "Makes the voice files a voice modem plays, and turns them back into audio.\n"
    "\n"
    "  IN OUT           convert any audio libsndfile reads (WAV, FLAC, Ogg, ...; any rate\n"
    "                   and channel count) to an 8000 Hz mono Microsoft GSM 6.10 WAV file,\n"
    "                   the voice file the component plays\n"
    "  --modem IN OUT   write the voice data the modem receives for IN (38-byte frames);\n"
    "                   other audio is converted first, as by zqv-voiceprep IN OUT\n"
    "  --decode IN OUT  turn a GSM 6.10 WAV or voice data back into a 16-bit PCM WAV file\n"
    "  -h, --help       show this text\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

enum class TMode { Convert, Modem, Decode };

int UsageError(const std::string& message) {
  std::fprintf(stderr, "zqv-voiceprep: %s; see zqv-voiceprep --help\n", message.c_str());
  return 2;
}

// -h, --help or --version anywhere before "--" answers at once, as in every ZQV tool.
bool Asked(const std::vector<std::string>& args, std::initializer_list<const char*> names) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    for (const char* name : names) {
      if (arg == name) return true;
    }
  }
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  TMode mode = TMode::Convert;
  if (Asked(args, {"-h", "--help"})) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (Asked(args, {"--version"})) {
    std::fputs("zqv-voiceprep (ZQV) " ZQV_VERSION "\n", stdout);
    return 0;
  }
  if (!args.empty() && args[0] == "--modem") {
    mode = TMode::Modem;
    args.erase(args.begin());
  } else if (!args.empty() && args[0] == "--decode") {
    mode = TMode::Decode;
    args.erase(args.begin());
  }
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-') return UsageError("unknown option " + arg);
  }
  if (args.size() != 2) return UsageError("expected IN and OUT");
  const std::string& input = args[0];
  const std::string& output = args[1];
  if (SameFile(input, output)) {
    std::fprintf(stderr, "zqv-voiceprep: IN and OUT are the same file: %s\n", input.c_str());
    return 1;
  }

  try {
    switch (mode) {
      case TMode::Convert:
        zqv::voiceprep::PublishOutput(
            output, [&](const std::string& path) { zqv::audio::ConvertToGsmWav(input, path); });
        break;
      case TMode::Modem:
        zqv::voiceprep::WriteModemData(input, output);
        break;
      case TMode::Decode:
        zqv::voiceprep::DecodeToPcmWav(input, output);
        break;
    }
  } catch (const zqv::audio::TToolError& error) {
    std::fprintf(stderr, "zqv-voiceprep: %s\n", error.what());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zqv-voiceprep: %s\n", error.what());
    return 1;
  }
  return 0;
}
