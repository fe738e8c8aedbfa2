#pragma once

#include <filesystem>

namespace zqv::relay {

// Serves one connection: reads "COM<n>\n", makes a pseudo-terminal linked as dosdevices/com<n>,
// answers "ok\n" and then relays bytes both ways until the connection closes, when the terminal
// vanishes and its link goes. Returns once the connection has been closed.
void ServeConnection(int socket, const std::filesystem::path& dosdevices);

}  // namespace zqv::relay
