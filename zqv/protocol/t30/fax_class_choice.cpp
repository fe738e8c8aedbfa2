#include "zqv/protocol/t30/fax_class_choice.h"

#include <cctype>
#include <string>

namespace zqv::t30 {
namespace {

bool IsClassChar(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

}  // namespace

std::string_view ClassText(TServiceClass serviceClass) {
  switch (serviceClass) {
    case TServiceClass::Class1:
      return "1";
    case TServiceClass::Class1_0:
      return "1.0";
    case TServiceClass::Class2:
      return "2";
    case TServiceClass::Class2_0:
      return "2.0";
  }
  return "";
}

bool ListsClass(std::string_view answer, TServiceClass serviceClass) {
  const std::string_view wanted = ClassText(serviceClass);
  const bool whole = wanted.find('.') == std::string_view::npos;
  const std::string_view listing = answer;  // an echo ("AT+FCLASS=?") holds no class
  std::size_t i = 0;
  while (i < listing.size()) {
    if (!IsClassChar(listing[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < listing.size() && IsClassChar(listing[end])) ++end;
    const std::string_view token = listing.substr(i, end - i);
    i = end;
    if (token == wanted) return true;
    const std::size_t dash = token.find('-');
    if (whole && dash != std::string_view::npos && token.find('.') == std::string_view::npos) {
      const std::string from(token.substr(0, dash)), to(token.substr(dash + 1));
      if (from.empty() || to.empty() || from.size() > 3 || to.size() > 3) continue;
      const int value = wanted.front() - '0';
      if (std::stoi(from) <= value && value <= std::stoi(to)) return true;
    }
  }
  return false;
}

std::optional<TServiceClass> BestFaxClass(std::string_view answer, bool takeClass2) {
  for (const TServiceClass c :
       {TServiceClass::Class2_0, TServiceClass::Class1_0, TServiceClass::Class1}) {
    if (ListsClass(answer, c)) return c;
  }
  if (takeClass2 && ListsClass(answer, TServiceClass::Class2)) return TServiceClass::Class2;
  return std::nullopt;
}

}  // namespace zqv::t30
