#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zqv::audio {
class TempFolder;
}

// A fax's file list as the component sends it: each document (PDF, PNG, JPEG, TIFF, text)
// converted to page files in a private folder, with a header line, as the command-line tool
// converts it; T.4 page files and every other name left as given, for the component to send
// unchanged. The folder goes with this object.
class TFaxableFiles {
 public:
  // zqv::document::TDocumentRefused when a document cannot be converted.
  explicit TFaxableFiles(const std::string& files);
  ~TFaxableFiles();
  TFaxableFiles(const TFaxableFiles&) = delete;
  TFaxableFiles& operator=(const TFaxableFiles&) = delete;

  const std::string& List() const { return list_; }
  // The names given of the documents converted, and how many pages they made.
  const std::vector<std::string>& Converted() const { return converted_; }
  int Pages() const { return pages_; }

 private:
  std::unique_ptr<zqv::audio::TempFolder> folder_;
  std::string list_;
  std::vector<std::string> converted_;
  int pages_ = 0;
};
