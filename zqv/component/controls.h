#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zqv {

// The base of every object the component hands to its events.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// An event handler bound to its receiver; called with the sender. Empty means not assigned.
using TNotifyEvent = std::function<void(TObject* sender)>;

// A component knows its owner; the owner does not free it here (the host keeps it by value).
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner) : owner_(owner) {}
  TComponent* Owner() const { return owner_; }

 private:
  TComponent* owner_;
};

// The style flags of a control.
enum class TControlStyleFlag : std::uint32_t {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,
  csOpaque = 1u << 6,
  csDoubleClicks = 1u << 7,
  csFixedWidth = 1u << 8,
  csFixedHeight = 1u << 9,
  csNoDesignVisible = 1u << 10,
  csReplicatable = 1u << 11,
  csNoStdEvents = 1u << 12,
};

class TControlStyle {
 public:
  TControlStyle() = default;
  TControlStyle(std::initializer_list<TControlStyleFlag> flags) {
    for (TControlStyleFlag flag : flags) bits_ |= static_cast<std::uint32_t>(flag);
  }
  bool Contains(TControlStyleFlag flag) const {
    return (bits_ & static_cast<std::uint32_t>(flag)) != 0;
  }
  bool operator==(const TControlStyle&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

// Raised when a named bitmap resource does not exist.
class EResNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture of 0xRRGGBB pixels, row by row.
class TBitmap {
 public:
  // Loads one of the pictures built into the library, by name.
  void LoadFromResourceName(const std::string& name);
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
  }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// What a control paints on: a pixel surface the size of the control.
class TCanvas {
 public:
  void Resize(std::int32_t width, std::int32_t height);
  void Draw(std::int32_t x, std::int32_t y, const TBitmap& picture);
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
  }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// A control with a canvas and a paint hook.
class TCustomControl : public TComponent {
 public:
  explicit TCustomControl(TComponent* owner);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  const TControlStyle& ControlStyle() const { return style_; }
  void SetControlStyle(TControlStyle style) { style_ = style; }
  TCanvas& Canvas() { return canvas_; }

  virtual void Paint() {}

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  bool visible_ = true;
  TControlStyle style_{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                       TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csSetCaption};
  TCanvas canvas_;
};

}  // namespace zqv
