#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zqv::cli::testing {

// Headless Chromium driven through chromedriver's WebDriver protocol (JSON over HTTP on a
// loopback port). chromedriver runs in a process group of its own, with the browser it starts;
// the whole group is killed when this goes, whatever the test did.
class WebDriver {
 public:
  // Why there is no browser here, or empty.
  static std::string Missing();

  // `folder` takes the browser's profile and chromedriver's log. std::runtime_error when the
  // session cannot be had.
  explicit WebDriver(const std::filesystem::path& folder);
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  void Go(const std::string& url);
  // Runs the script in the page (`body` of a function); the JSON of what it returned. An async
  // script ends by calling its last argument.
  std::string Run(const std::string& body);
  std::string RunAsync(const std::string& body);
  // Clicks the first element the CSS selector finds; false when none is found.
  bool Click(const std::string& selector);

 private:
  void Stop();
  // The "value" of the answer to a command of the session.
  std::string Command(const std::string& method, const std::string& path, const std::string& json);

  pid_t pid_ = -1;
  int port_ = 0;
  std::optional<httplib::Client> http_;
  std::string session_;
};

// JSON text of a string, for scripts and commands.
std::string JsonQuoted(const std::string& text);

}  // namespace zqv::cli::testing
