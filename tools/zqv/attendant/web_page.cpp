#include "tools/zqv/attendant/web_page.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "tools/zqv/attendant/call_log_store.h"
#include "tools/zqv/attendant/pcm_wav.h"
#include "tools/zqv/call_naming.h"

namespace zqv::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kMostRows = 500;

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c < 0x20 ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

std::string NewToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    token += part;
  }
  return token;
}

// Both the same length and the same bytes, compared in full whatever differs first.
bool SameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char differ = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return differ == 0;
}

// A number a button may put on a list: as the caller ID sent it, never a pattern.
bool IsListableNumber(const std::string& number) {
  if (number.empty() || number.size() > 64) return false;
  for (const char c : number) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '+' || c == '#';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

struct WebPage::Server {
  httplib::Server http;
  std::thread thread;
  std::mutex mutex;  // the log's connection, one request at a time
  std::unique_ptr<CallLog> log;
  fs::path messages;
  std::string token = NewToken();
  std::string host;
  int port = 0;

  Server(const std::string& db, const fs::path& folder) : log(OpenCallLog(db)), messages(folder) {}

  std::string Page(const httplib::Request& request) {
    const std::string number = request.get_param_value("number");
    const std::string action = request.get_param_value("action");
    std::vector<LoggedRow> rows;
    {
      std::lock_guard lock(mutex);
      rows = log->Newest(kMostRows);
    }
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Calls</title>"
        "<style>body{font-family:sans-serif}td,th{padding:2px 8px;text-align:left}"
        "tr:nth-child(even){background:#eee}</style></head><body><h1>Calls</h1>"
        "<form method=\"get\" action=\"/\">Number <input name=\"number\" value=\"" +
        Escaped(number) + "\"> Action <input name=\"action\" value=\"" + Escaped(action) +
        "\"> <button>Filter</button></form><table><tr><th>Time</th><th>Line</th><th>Caller</th>"
        "<th>Rule</th><th>Action</th><th>Outcome</th><th>Message</th><th></th></tr>\n";
    for (const LoggedRow& row : rows) {
      const CallRecord& c = row.call;
      if (!number.empty() && c.number.find(number) == std::string::npos) continue;
      if (!action.empty() && c.action != action) continue;
      html += "<tr data-id=\"" + std::to_string(row.id) + "\"><td>" + Escaped(c.time) +
              "</td><td>" + Escaped(c.line) + "</td><td>" + Escaped(CallerText(c.number)) +
              (c.name.empty() ? "" : " " + Escaped(c.name)) + "</td><td>" + Escaped(c.rule) +
              "</td><td>" + Escaped(c.action) + "</td><td>" + Escaped(c.outcome) + "</td><td>";
      if (c.file.ends_with(".wav")) {
        html += "<audio controls preload=\"metadata\" src=\"/audio/" + std::to_string(row.id) +
                "\"></audio>";
      } else if (!c.file.empty()) {
        html += Escaped(fs::path(c.file).filename().string());
      }
      html += "</td><td>";
      if (IsListableNumber(c.number)) {
        for (const char* list : {"block", "allow"}) {
          html += "<form method=\"post\" action=\"/" + std::string(list) +
                  "\" style=\"display:inline\"><input type=\"hidden\" name=\"token\" value=\"" +
                  token + "\"><input type=\"hidden\" name=\"number\" value=\"" + Escaped(c.number) +
                  "\"><button>" + list + "</button></form>";
        }
      }
      html += "</td></tr>\n";
    }
    return html + "</table></body></html>\n";
  }

  // A message, by its row's id alone: the file the row names, when it is in the folder.
  std::optional<std::string> Audio(const std::string& idText) {
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (ec != std::errc() || end != idText.data() + idText.size()) return std::nullopt;
    std::optional<std::string> file;
    {
      std::lock_guard lock(mutex);
      file = log->FileOf(id);
    }
    if (!file || !file->ends_with(".wav")) return std::nullopt;
    std::error_code e1, e2;
    const fs::path real = fs::canonical(*file, e1);
    const fs::path folder = fs::canonical(messages, e2);
    if (e1 || e2 || real.parent_path() != folder) return std::nullopt;
    return PcmWav(real.string());
  }

  void Change(const httplib::Request& request, httplib::Response& response, CallerList list) {
    if (!SameToken(request.get_param_value("token"), token)) {
      response.status = 403;
      response.set_content("no valid token\n", "text/plain");
      return;
    }
    const std::string number = request.get_param_value("number");
    if (!IsListableNumber(number)) {
      response.status = 400;
      response.set_content("not a number\n", "text/plain");
      return;
    }
    {
      std::lock_guard lock(mutex);
      log->AddToList(list, number);
    }
    response.set_redirect("/", 303);
  }

  void Routes() {
    // A page another site's name leads to (DNS rebinding) is not served.
    http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
      std::string named = request.get_header_value("Host");
      if (named.starts_with("[")) {
        named = named.substr(1, named.find(']') - 1);
      } else {
        named = named.substr(0, named.rfind(':'));
      }
      if (IsLoopback(named)) return httplib::Server::HandlerResponse::Unhandled;
      response.status = 403;
      response.set_content("not a loopback host\n", "text/plain");
      return httplib::Server::HandlerResponse::Handled;
    });
    http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Page(request), "text/html; charset=utf-8");
    });
    http.Get(R"(/audio/(\d+))",
             [this](const httplib::Request& request, httplib::Response& response) {
               const auto wav = Audio(request.matches[1]);
               if (!wav) {
                 response.status = 404;
                 response.set_content("no such message\n", "text/plain");
                 return;
               }
               response.set_content(*wav, "audio/wav");
             });
    http.Post("/block", [this](const httplib::Request& request, httplib::Response& response) {
      Change(request, response, CallerList::Block);
    });
    http.Post("/allow", [this](const httplib::Request& request, httplib::Response& response) {
      Change(request, response, CallerList::Allow);
    });
  }
};

WebPage::WebPage(const std::string& address, const std::string& db, const fs::path& messages) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw std::invalid_argument("--web needs HOST:PORT, not '" + address + "'");
  }
  std::string host = address.substr(0, colon);
  if (host.starts_with("[") && host.ends_with("]")) host = host.substr(1, host.size() - 2);
  const std::string portText = address.substr(colon + 1);
  int port = -1;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (ec != std::errc() || end != portText.data() + portText.size() || port < 0 || port > 65535) {
    throw std::invalid_argument("--web: '" + portText + "' is not a port");
  }
  if (!IsLoopback(host)) {
    throw std::invalid_argument(
        "--web: only a loopback address (127.0.0.1, ::1, localhost) is "
        "served, not '" +
        host + "'");
  }
  server_ = std::make_unique<Server>(db, messages);
  server_->host = host;
  server_->Routes();
  server_->port = port == 0 ? server_->http.bind_to_any_port(host)
                            : (server_->http.bind_to_port(host, port) ? port : -1);
  if (server_->port <= 0) throw std::runtime_error("--web: cannot listen on " + address);
  server_->thread = std::thread([s = server_.get()] { s->http.listen_after_bind(); });
}

WebPage::~WebPage() {
  server_->http.stop();
  server_->thread.join();
}

std::string WebPage::Url() const {
  const bool v6 = server_->host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + server_->host + "]" : server_->host) + ":" +
         std::to_string(server_->port) + "/";
}

}  // namespace zqv::cli
