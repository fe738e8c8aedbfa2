#include "test/memo_text.h"

QString MemoText(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    // Dropping every CR turns CR LF into LF also when the two arrive in separate pieces.
    if (c != '\r') text += QChar::fromLatin1(c);
  }
  return text;
}
