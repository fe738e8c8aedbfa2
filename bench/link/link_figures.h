#pragma once

#include <filesystem>

namespace zqv::bench {

// Each prints its rows. Every ratio comes from rounds in which the link and the plain program
// take turns, the order swapped every round, so that a busy machine weighs on both alike.
void Transmit(const std::filesystem::path& ports, int rounds);
void RoundTrip(const std::filesystem::path& ports, int rounds, int perRound);
void VoiceReceive(const std::filesystem::path& ports, int rounds);
void Decoder(int rounds);
void Idle(const std::filesystem::path& ports);

// One side alone, `count` times, for counting system calls and switches from outside.
void ProfileRoundTrips(const std::filesystem::path& ports, bool library, int count);
void ProfileTransmits(const std::filesystem::path& ports, bool library, int count);

}  // namespace zqv::bench
