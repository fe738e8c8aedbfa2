#include "tools/document/memory_tiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace zqv::document {
namespace {

constexpr int MaxComplaints = 5;

struct TTiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct TOptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

struct TMemoryTiff::TState {
  std::vector<std::uint8_t> Bytes;
  std::size_t Position = 0;
  std::string Problems;
  int Complaints = 0;
  std::unique_ptr<TIFF, TTiffCloser> Tif;

  static TState& Of(thandle_t handle) { return *static_cast<TState*>(handle); }

  static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size) {
    TState& s = Of(handle);
    if (s.Position >= s.Bytes.size()) {
      return 0;
    }
    const std::size_t count = std::min(static_cast<std::size_t>(size), s.Bytes.size() - s.Position);
    std::memcpy(buffer, s.Bytes.data() + s.Position, count);
    s.Position += count;
    return static_cast<tmsize_t>(count);
  }

  static tmsize_t Write(thandle_t handle, void* buffer, tmsize_t size) {
    TState& s = Of(handle);
    const std::size_t end = s.Position + static_cast<std::size_t>(size);
    if (end > s.Bytes.size()) {
      s.Bytes.resize(end);
    }
    std::memcpy(s.Bytes.data() + s.Position, buffer, static_cast<std::size_t>(size));
    s.Position = end;
    return size;
  }

  static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    TState& s = Of(handle);
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t target = delta;
    if (whence == SEEK_CUR) {
      target = static_cast<std::int64_t>(s.Position) + delta;
    } else if (whence == SEEK_END) {
      target = static_cast<std::int64_t>(s.Bytes.size()) + delta;
    }
    if (target < 0) {
      return static_cast<toff_t>(-1);
    }
    s.Position = static_cast<std::size_t>(target);
    return static_cast<toff_t>(s.Position);
  }

  static int CloseFile(thandle_t) { return 0; }
  static toff_t Size(thandle_t handle) { return Of(handle).Bytes.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  static int Complain(TIFF*, void* user, const char* module, const char* format, va_list args) {
    TState& s = *static_cast<TState*>(user);
    // A damaged page makes a complaint a line; the first few tell enough.
    if (++s.Complaints > MaxComplaints) {
      return 1;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    s.Problems += (module != nullptr ? std::string(module) + ": " : std::string()) + text + "\n";
    if (s.Complaints == MaxComplaints) {
      s.Problems += "(further complaints left out)\n";
    }
    return 1;
  }

  void Open(const char* mode) {
    std::unique_ptr<TIFFOpenOptions, TOptionsDeleter> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &Complain, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &Complain, this);
    Tif.reset(TIFFClientOpenExt("memory", mode, this, &Read, &Write, &Seek, &CloseFile, &Size, &Map,
                                &Unmap, options.get()));
    if (!Tif) {
      throw std::runtime_error("libtiff cannot open the page: " + Problems);
    }
  }
};

TMemoryTiff::TMemoryTiff() : FState(std::make_unique<TState>()) {
  FState->Open("w");
}

TMemoryTiff::TMemoryTiff(std::vector<std::uint8_t> bytes) : FState(std::make_unique<TState>()) {
  FState->Bytes = std::move(bytes);
  FState->Open("r");
}

TMemoryTiff::~TMemoryTiff() = default;

TIFF* TMemoryTiff::Handle() const {
  return FState->Tif.get();
}

std::vector<std::uint8_t> TMemoryTiff::Close() {
  FState->Tif.reset();
  return std::move(FState->Bytes);
}

const std::string& TMemoryTiff::Problems() const {
  return FState->Problems;
}

}  // namespace zqv::document
