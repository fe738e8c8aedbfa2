#pragma once

#include <QString>
#include <string>

// Modem text as the memo shows it: one byte one character; CR LF, the modem's line break,
// becomes a line break, and a lone CR (the end of an echoed command) shows nothing.
QString MemoText(const std::string& bytes);
