#include "tools/zqv/attendant/pcm_wav.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/audio/sound_file.h"

namespace zqv::cli {
namespace {

// A file in memory that libsndfile writes its WAV into.
struct MemoryFile {
  std::string bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? f->at
                                               : static_cast<sf_count_t>(f->bytes.size());
  f->at = std::max<sf_count_t>(0, base + offset);
  return f->at;
}

sf_count_t Read(void* to, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(size - f->at, 0, count);
  std::memcpy(to, f->bytes.data() + f->at, static_cast<std::size_t>(n));
  f->at += n;
  return n;
}

sf_count_t Write(const void* from, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto end = static_cast<std::size_t>(f->at + count);
  if (f->bytes.size() < end) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->at, from, static_cast<std::size_t>(count));
  f->at += count;
  return count;
}

sf_count_t Tell(void* user) {
  return static_cast<MemoryFile*>(user)->at;
}

struct CloseSound {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::optional<std::string> PcmWav(const std::string& file) {
  std::vector<short> samples;
  SF_INFO format{};
  try {
    audio::TSoundFile sound = audio::TSoundFile::OpenRead(file);
    format.channels = sound.Info().channels;
    format.samplerate = sound.Info().samplerate;
    std::vector<short> block(4096 * static_cast<std::size_t>(format.channels));
    while (const sf_count_t got = sound.ReadFrames(block.data(), 4096)) {
      samples.insert(samples.end(), block.begin(), block.begin() + got * format.channels);
    }
  } catch (const audio::TToolError&) {
    return std::nullopt;
  }
  format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  MemoryFile out;
  {
    std::unique_ptr<SNDFILE, CloseSound> wav(sf_open_virtual(&io, SFM_WRITE, &format, &out));
    if (!wav) return std::nullopt;
    const auto count = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(wav.get(), samples.data(), count) != count) return std::nullopt;
  }  // closing it writes the header's lengths
  return out.bytes;
}

}  // namespace zqv::cli
