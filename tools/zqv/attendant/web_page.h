#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zqv::cli {

// The calls on a web page, served on its own threads from its own connection to the log:
// the calls newest first (filtered by number or action), each message with an audio player,
// and buttons that put a number on the block or allow list. Only a loopback address is taken;
// every change needs the page's token, and a message is served by its row's id alone, from
// the messages folder.
class WebPage {
 public:
  // `address` is HOST:PORT (port 0: any free one). std::invalid_argument for another host or
  // a bad form, std::runtime_error when the port cannot be had.
  WebPage(const std::string& address, const std::string& db, const std::filesystem::path& messages);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  // http://HOST:PORT/
  std::string Url() const;

 private:
  struct Server;
  std::unique_ptr<Server> server_;
};

}  // namespace zqv::cli
