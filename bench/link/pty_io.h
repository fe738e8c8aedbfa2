#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "modemsim/transport/unique_fd.h"

namespace zqv::bench {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d);

// A fresh directory for COM names, made the ports directory of this process.
std::filesystem::path MakePortsDir();

// The data as the link puts it on the wire: every DLE doubled, DLE ETX at the end.
std::string Stuffed(const std::string& data);

// The terminal side of a pseudo-terminal opened as a plain program would: non-blocking, not the
// controlling terminal. Throws when it cannot be opened.
sim::UniqueFd OpenTerminal(const std::filesystem::path& device);

// Reads from fd until `count` bytes came or nothing came for five seconds; returns the count.
std::size_t Drain(int fd, std::size_t count);

// Writes all of `bytes` to the non-blocking fd, `piece` bytes a write, polling when it is full.
void WriteAll(int fd, const std::string& bytes, std::size_t piece);

// Names the calling thread (at most 15 characters), so that profiles tell it apart.
void NameThread(const char* name);

}  // namespace zqv::bench
