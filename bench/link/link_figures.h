#pragma once

#include <cstdint>
#include <filesystem>

namespace zqv::bench {

// Each prints its rows. Every ratio comes from rounds in which the link and the plain program
// take turns, the order swapped every round, so that a busy machine weighs on both alike.
void Transmit(const std::filesystem::path& ports, int rounds);
void RoundTrip(const std::filesystem::path& ports, int rounds, int perRound);
// Round trips of a link whose waits spin spinUs before they sleep, in turns with a link that
// does not spin and the plain program; with the process's CPU per round trip of each.
void SpinRoundTrip(const std::filesystem::path& ports, int rounds, int perRound,
                   std::uint32_t spinUs);
void VoiceReceive(const std::filesystem::path& ports, int rounds);
void Decoder(int rounds);
void Idle(const std::filesystem::path& ports);

// One side alone, `count` times, for counting system calls and switches from outside.
void ProfileRoundTrips(const std::filesystem::path& ports, bool library, int count);
void ProfileTransmits(const std::filesystem::path& ports, bool library, int count);

}  // namespace zqv::bench
