#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zqv::cli {

// Why a named file cannot be read, or nullopt when it can.
std::optional<std::string> UnreadableReason(const std::string& name);

// The list with each name that does not exist as given, but does in `folder`, replaced by
// that file's path.
std::string ResolveInFolder(const std::string& files, const std::filesystem::path& folder);

// How long the voice files play: each loaded and converted as the component does it.
// `unconvertible` gets the names that PrepareVoiceFile could not convert.
std::chrono::milliseconds VoiceFilesLength(const std::string& files,
                                           std::vector<std::string>* unconvertible = nullptr);

// How long the page files take on the line at 9600 bit/s.
std::chrono::milliseconds FaxFilesLength(const std::string& files);

}  // namespace zqv::cli
