#include "tools/zqv/console.h"

#include <unistd.h>

#include <cstdio>

namespace zqv::cli {
namespace {

void WriteLine(std::FILE* file, std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file);
  std::fputc('\n', file);
  std::fflush(file);
}

}  // namespace

Console::Console() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void Console::Out(std::string_view line) {
  EraseStatus();
  WriteLine(stdout, line);
  DrawStatus();
}

void Console::Note(std::string_view line) {
  EraseStatus();
  WriteLine(stderr, line);
  DrawStatus();
}

void Console::Status(std::string_view text) {
  if (!terminal_) return;
  status_ = text;
  EraseStatus();
  DrawStatus();
}

void Console::ClearStatus() {
  EraseStatus();
  status_.clear();
}

void Console::EraseStatus() {
  if (!terminal_ || status_.empty()) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void Console::DrawStatus() {
  if (!terminal_ || status_.empty()) return;
  std::fwrite(status_.data(), 1, status_.size(), stderr);
  std::fflush(stderr);
}

}  // namespace zqv::cli
