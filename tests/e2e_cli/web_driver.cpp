#include "tests/e2e_cli/web_driver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace zqv::cli::testing {
namespace {

namespace fs = std::filesystem;

const char* const kDriver = "/usr/bin/chromedriver";
const char* const kBrowser = "/usr/bin/chromium";

// A loopback port free a moment ago.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(s);
  return port;
}

std::string ValueOf(const std::string& json) {
  const auto at = json.find("\"value\":");
  if (at == std::string::npos) return json;
  std::string value = json.substr(at + 8);
  // The answer is {"value":...}: what follows up to the last brace.
  const auto end = value.rfind('}');
  return end == std::string::npos ? value : value.substr(0, end);
}

}  // namespace

std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string WebDriver::Missing() {
  for (const char* program : {kDriver, kBrowser}) {
    if (::access(program, X_OK) != 0) return std::string("no ") + program + " here";
  }
  return {};
}

WebDriver::WebDriver(const fs::path& folder) : port_(FreePort()) {
  std::vector<std::string> args = {kDriver, "--port=" + std::to_string(port_),
                                   "--log-path=" + (folder / "chromedriver.log").string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  const std::string output = (folder / "chromedriver.out").string();
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  const int rc = ::posix_spawn(&pid_, kDriver, &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("chromedriver did not start");
  }
  http_.emplace("127.0.0.1", port_);
  http_->set_read_timeout(std::chrono::seconds(30));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    auto status = http_->Get("/status");
    if (status && status->body.find("\"ready\":true") != std::string::npos) break;
    if (std::chrono::steady_clock::now() > deadline) {
      Stop();
      throw std::runtime_error("chromedriver did not get ready");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string profile = (folder / "profile").string();
  const std::string capabilities =
      "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",\"goog:chromeOptions\":{"
      "\"binary\":\"" +
      std::string(kBrowser) +
      "\",\"args\":[\"--headless=new\",\"--no-sandbox\",\"--disable-gpu\","
      "\"--disable-dev-shm-usage\",\"--no-first-run\",\"--autoplay-policy=no-user-gesture-"
      "required\",\"--window-size=1200,900\",\"--user-data-dir=" +
      profile + "\"]}}}}";
  auto answer = http_->Post("/session", capabilities, "application/json");
  std::smatch id;
  const std::string body = answer ? answer->body : "";
  if (!std::regex_search(body, id, std::regex("\"sessionId\":\"([0-9a-f]+)\""))) {
    Stop();
    throw std::runtime_error("no browser session: " + body);
  }
  session_ = id[1];
}

WebDriver::~WebDriver() {
  Stop();
}

void WebDriver::Stop() {
  if (http_ && !session_.empty()) http_->Delete("/session/" + session_);
  session_.clear();
  if (pid_ > 0) {
    // The driver and every browser process it started.
    ::kill(-pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

std::string WebDriver::Command(const std::string& method, const std::string& path,
                               const std::string& json) {
  const std::string url = "/session/" + session_ + path;
  auto answer = method == "GET" ? http_->Get(url) : http_->Post(url, json, "application/json");
  if (!answer) throw std::runtime_error("chromedriver did not answer " + path);
  if (answer->status != 200) throw std::runtime_error(path + ": " + answer->body);
  return ValueOf(answer->body);
}

void WebDriver::Go(const std::string& url) {
  Command("POST", "/url", "{\"url\":" + JsonQuoted(url) + "}");
}

std::string WebDriver::Run(const std::string& body) {
  return Command("POST", "/execute/sync", "{\"script\":" + JsonQuoted(body) + ",\"args\":[]}");
}

std::string WebDriver::RunAsync(const std::string& body) {
  return Command("POST", "/execute/async", "{\"script\":" + JsonQuoted(body) + ",\"args\":[]}");
}

bool WebDriver::Click(const std::string& selector) {
  std::string found;
  try {
    found = Command("POST", "/element",
                    "{\"using\":\"css selector\",\"value\":" + JsonQuoted(selector) + "}");
  } catch (const std::runtime_error&) {
    return false;  // no such element
  }
  std::smatch id;
  if (!std::regex_search(found, id,
                         std::regex("\"element-6066-11e4-a52e-4f735466cecf\":\"([^\"]+)\""))) {
    return false;
  }
  Command("POST", "/element/" + std::string(id[1]) + "/click", "{}");
  return true;
}

}  // namespace zqv::cli::testing
