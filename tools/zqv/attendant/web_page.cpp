#include "tools/zqv/attendant/web_page.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "tools/zqv/attendant/call_log_store.h"
#include "tools/zqv/attendant/fax_pictures.h"
#include "tools/zqv/attendant/pcm_wav.h"
#include "tools/zqv/attendant/screening_rules.h"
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

// A form that POSTs the page's token with `fields` to `action`, as one button.
std::string Button(const std::string& action, const std::string& label, const std::string& token,
                   const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string html = "<form method=\"post\" action=\"" + action +
                     "\" class=\"inline\"><input type=\"hidden\" name=\"token\" value=\"" + token +
                     "\">";
  for (const auto& [name, value] : fields) {
    html += "<input type=\"hidden\" name=\"" + name + "\" value=\"" + Escaped(value) + "\">";
  }
  return html + "<button>" + Escaped(label) + "</button></form>";
}

std::optional<std::int64_t> IdOf(const std::string& text) {
  std::int64_t id = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

std::optional<CallerList> ListOf(const std::string& name) {
  if (name == "allow") return CallerList::Allow;
  if (name == "block") return CallerList::Block;
  return std::nullopt;
}

void Refuse(httplib::Response& response, int status, const char* why) {
  response.status = status;
  response.set_content(std::string(why) + "\n", "text/plain");
}

}  // namespace

struct WebPage::Server {
  httplib::Server http;
  std::thread thread;
  std::mutex mutex;  // the log's connection, one request at a time
  std::unique_ptr<CallLog> log;
  std::vector<fs::path> folders;  // every line's messages
  std::string token = NewToken();
  std::string host;
  int port = 0;

  Server(const std::string& db, const std::vector<fs::path>& messages)
      : log(OpenCallLog(db)), folders(messages) {}

  std::string Row(const LoggedRow& row) const {
    const CallRecord& c = row.call;
    const std::string id = std::to_string(row.id);
    // The outcome names the file kept; its folder is the same for every row.
    std::string outcome = c.outcome;
    if (const auto at = c.file.empty() ? std::string::npos : outcome.find(c.file);
        at != std::string::npos) {
      outcome.replace(at, c.file.size(), fs::path(c.file).filename().string());
    }
    std::string html =
        "<tr data-id=\"" + id + "\"><td class=\"time\">" + Escaped(c.time) + "</td><td>" +
        Escaped(c.line) + "</td><td class=\"caller\">" + Escaped(CallerText(c.number)) +
        (c.name.empty() ? "" : " " + Escaped(c.name)) + "</td><td>" + Escaped(c.rule) +
        "</td><td>" + Escaped(c.action) + "</td><td>" + Escaped(outcome) + "</td><td>";
    if (c.file.ends_with(".wav")) {
      html += "<audio controls preload=\"metadata\" src=\"/audio/" + id + "\"></audio>";
    } else if (c.file.ends_with(".tif")) {
      html += "<a href=\"/fax/" + id + ".pdf\">PDF</a>";
      for (int page = 1; page <= std::min(c.pages, 20); ++page) {
        const std::string png = "/fax/" + id + "/" + std::to_string(page) + ".png";
        html += " <a href=\"" + png + "\"><img class=\"page\" src=\"" + png + "\" alt=\"page " +
                std::to_string(page) + "\"></a>";
      }
    } else if (!c.file.empty()) {
      html += Escaped(fs::path(c.file).filename().string());
    }
    html += "</td><td class=\"buttons\">";
    if (IsListableNumber(c.number)) {
      html += Button("/block", "block", token, {{"number", c.number}});
      html += Button("/allow", "allow", token, {{"number", c.number}});
    }
    html += Button("/delete", "delete", token, {{"id", id}});
    return html + "</td></tr>\n";
  }

  std::string Lists() const {
    std::string html = "<h2>Lists</h2><div class=\"lists\">";
    for (const CallerList list : {CallerList::Allow, CallerList::Block}) {
      const std::string name = list == CallerList::Allow ? "allow" : "block";
      html += "<div class=\"list\" id=\"" + name + "-list\"><h3>" + name + "</h3><ul>";
      for (const std::string& entry : log->List(list)) {
        html += "<li><code>" + Escaped(entry) + "</code> " +
                Button("/unlist", "remove", token, {{"list", name}, {"entry", entry}}) + "</li>";
      }
      html +=
          "</ul><form method=\"post\" action=\"/list\"><input type=\"hidden\" name=\"token\" "
          "value=\"" +
          token + "\"><input type=\"hidden\" name=\"list\" value=\"" + name +
          "\"><input name=\"entry\" placeholder=\"555-1234, 800*, /SALES/\"> <button>add to " +
          name + "</button></form></div>";
    }
    return html + "</div>";
  }

  std::string Page(const httplib::Request& request) {
    const std::string number = request.get_param_value("number");
    const std::string action = request.get_param_value("action");
    std::lock_guard lock(mutex);
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Calls</title>"
        "<style>body{font-family:sans-serif;font-size:14px;margin:12px}td,th{padding:3px 8px;"
        "text-align:left;vertical-align:middle}td.time,td.buttons{white-space:nowrap}th{background:"
        "#346;color:#fff}tr:nth-child(even){background:#eef}"
        "table{border-collapse:collapse}form.inline{display:inline;margin-right:3px}"
        "img.page{height:56px;border:1px solid #999;vertical-align:middle}"
        ".lists{display:flex;gap:40px}audio{height:32px}</style></head><body><h1>Calls</h1>"
        "<form method=\"get\" action=\"/\">Number <input name=\"number\" value=\"" +
        Escaped(number) + "\"> Action <input name=\"action\" value=\"" + Escaped(action) +
        "\"> <button>Filter</button></form><table id=\"calls\"><tr><th>Time</th><th>Line</th>"
        "<th>Caller</th><th>Rule</th><th>Action</th><th>Outcome</th><th>Message or fax</th>"
        "<th></th></tr>\n";
    for (const LoggedRow& row : log->Newest(kMostRows)) {
      if (!number.empty() && row.call.number.find(number) == std::string::npos) continue;
      if (!action.empty() && row.call.action != action) continue;
      html += Row(row);
    }
    return html + "</table>" + Lists() + "</body></html>\n";
  }

  // The file of the row with this id, when it has the extension and lies in a messages folder.
  std::optional<std::string> FileOfRow(const std::string& idText, const char* extension) {
    const auto id = IdOf(idText);
    if (!id) return std::nullopt;
    std::optional<std::string> file;
    {
      std::lock_guard lock(mutex);
      file = log->FileOf(*id);
    }
    if (!file || !file->ends_with(extension)) return std::nullopt;
    std::error_code ec;
    const fs::path real = fs::canonical(*file, ec);
    if (ec) return std::nullopt;
    for (const fs::path& folder : folders) {
      const fs::path own = fs::canonical(folder, ec);
      if (!ec && real.parent_path() == own) return real.string();
    }
    return std::nullopt;
  }

  // A change: refused without the page's token; else `change` says what went wrong, or
  // nothing, and the browser goes back to the page.
  void Change(const httplib::Request& request, httplib::Response& response,
              const std::function<const char*()>& change) {
    if (!SameToken(request.get_param_value("token"), token)) {
      Refuse(response, 403, "no valid token");
      return;
    }
    const char* wrong = nullptr;
    {
      std::lock_guard lock(mutex);
      wrong = change();
    }
    if (wrong != nullptr) {
      Refuse(response, 400, wrong);
      return;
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
      Refuse(response, 403, "not a loopback host");
      return httplib::Server::HandlerResponse::Handled;
    });
    http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_content(Page(request), "text/html; charset=utf-8");
    });
    const auto serve = [](httplib::Response& response, const std::optional<std::string>& body,
                          const char* type) {
      if (!body) return Refuse(response, 404, "no such message or fax");
      response.set_content(*body, type);
    };
    http.Get(R"(/audio/(\d+))", [=, this](const httplib::Request& q, httplib::Response& r) {
      const auto file = FileOfRow(q.matches[1], ".wav");
      serve(r, file ? PcmWav(*file) : std::nullopt, "audio/wav");
    });
    http.Get(R"(/fax/(\d+)\.pdf)", [=, this](const httplib::Request& q, httplib::Response& r) {
      const auto file = FileOfRow(q.matches[1], ".tif");
      serve(r, file ? FaxPdf(*file) : std::nullopt, "application/pdf");
    });
    http.Get(
        R"(/fax/(\d+)/(\d{1,3})\.png)", [=, this](const httplib::Request& q, httplib::Response& r) {
          const auto file = FileOfRow(q.matches[1], ".tif");
          serve(r, file ? FaxPagePng(*file, std::stoi(q.matches[2])) : std::nullopt, "image/png");
        });
    for (const CallerList list : {CallerList::Block, CallerList::Allow}) {
      http.Post(list == CallerList::Block ? "/block" : "/allow",
                [this, list](const httplib::Request& q, httplib::Response& r) {
                  Change(q, r, [&]() -> const char* {
                    const std::string number = q.get_param_value("number");
                    if (!IsListableNumber(number)) return "not a number";
                    log->AddToList(list, number);
                    return nullptr;
                  });
                });
    }
    // Any entry the rules take (a number, a prefix, an expression), as the rules read it.
    http.Post("/list", [this](const httplib::Request& q, httplib::Response& r) {
      Change(q, r, [&]() -> const char* {
        const auto list = ListOf(q.get_param_value("list"));
        const std::string entry = q.get_param_value("entry");
        if (!list) return "no such list";
        if (entry.size() > 200) return "the entry is too long";
        try {
          CallerPattern pattern(entry);
        } catch (const std::invalid_argument&) {
          return "not a number, prefix or expression";
        }
        log->AddToList(*list, entry);
        return nullptr;
      });
    });
    http.Post("/unlist", [this](const httplib::Request& q, httplib::Response& r) {
      Change(q, r, [&]() -> const char* {
        const auto list = ListOf(q.get_param_value("list"));
        if (!list) return "no such list";
        log->RemoveFromList(*list, q.get_param_value("entry"));
        return nullptr;
      });
    });
    // The row, and the file it names when that is in a messages folder.
    http.Post("/delete", [this](const httplib::Request& q, httplib::Response& r) {
      if (!SameToken(q.get_param_value("token"), token)) return Refuse(r, 403, "no valid token");
      const std::string idText = q.get_param_value("id");
      const auto id = IdOf(idText);
      if (!id) return Refuse(r, 400, "no such call");
      std::optional<std::string> file;
      for (const char* extension : {".wav", ".tif"}) {
        if (!file) file = FileOfRow(idText, extension);
      }
      std::lock_guard lock(mutex);
      if (!log->Remove(*id)) return Refuse(r, 400, "no such call");
      std::error_code ec;
      if (file) fs::remove(*file, ec);
      r.set_redirect("/", 303);
    });
  }
};

WebPage::WebPage(const std::string& address, const std::string& db,
                 const std::vector<fs::path>& messages) {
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
