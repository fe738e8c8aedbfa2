#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zqv::cli {

// The calls on a web page, served on its own threads from its own connection to the log:
// the calls newest first (filtered by number or action), each message with an audio player,
// each fax as a PDF and page pictures, buttons that put a number on the block or allow list
// or delete a call with its file, and the lists to edit. Only a loopback address is taken;
// every change is a POST with the page's token, and a file is served by its row's id alone,
// from a messages folder.
class WebPage {
 public:
  // `address` is HOST:PORT (port 0: any free one). std::invalid_argument for another host or
  // a bad form, std::runtime_error when the port cannot be had.
  WebPage(const std::string& address, const std::string& db,
          const std::vector<std::filesystem::path>& messages);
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
