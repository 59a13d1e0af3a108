#include "platform/sdl/presenter.h"

#include <SDL.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/changed_regions.h"
#include "platform/pause_cue.h"
#include "platform/picture.h"

namespace platform {

namespace {

// What both paths share: the frame shown, the layout and scaler of the
// output's size, the palette tables, and the choice of what to draw.
class PartialPresenter : public Presenter {
 public:
  explicit PartialPresenter(FrameShape shape) : shape_(shape) {}

  void setPalette(const Palette& palette) override {
    std::memcpy(palette_, palette, sizeof palette_);
    tablesFor_.reset();
    repaint();
  }
  bool changed(const std::uint8_t* frame) const override {
    return repaintAll_ || std::memcmp(shown_.data(), frame, shown_.size()) != 0;
  }
  void repaint() override { repaintAll_ = true; }
  void setPaused(bool paused) override {
    paused_ = paused;
    repaint();
  }

  bool present(const std::uint8_t* frame) override {
    if (!changed(frame)) return false;
    const std::optional<Output> output = beginOutput();
    if (!output) return false;
    if (!scaler_ || outputWidth_ != output->width || outputHeight_ != output->height) {
      outputWidth_ = output->width;
      outputHeight_ = output->height;
      scaler_.emplace(layoutFrame(outputWidth_, outputHeight_, 0, shape_));
      repaintAll_ = true;
    }
    if (tablesFor_ != output->format) {
      pixels_ = pixelTable(palette_, output->format);
      tablesFor_ = output->format;
      repaintAll_ = true;
    }
    pushed_.clear();
    // The cue lies over all of the picture.
    if (paused_) repaintAll_ = true;
    const FrameLayout& layout = scaler_->layout();
    if (repaintAll_) {
      clearBars(layout, outputWidth_, outputHeight_, output->format.black(), output->pixels,
                output->pitch);
      scaler_->scale(frame, pixels_, {layout.x, layout.y, layout.width, layout.height},
                     output->pixels, output->pitch);
      if (paused_) drawPauseCue(layout, output->format, output->pixels, output->pitch);
      pushed_.push_back({0, 0, outputWidth_, outputHeight_});
    } else {
      findChangedRegions(frame, shown_.data(), regions_);
      for (const Rect& region : regions_) {
        const Rect reached = scaler_->outputOf(region);
        scaler_->scale(frame, pixels_, reached, output->pixels, output->pitch);
        pushed_.push_back(reached);
      }
    }
    std::memcpy(shown_.data(), frame, shown_.size());
    repaintAll_ = false;
    if (!finishOutput(pushed_)) repaintAll_ = true;
    return true;
  }
  std::uint64_t pushedAt() const override { return pushedAt_; }

 protected:
  struct Output {
    std::uint8_t* pixels;
    int pitch, width, height;
    PixelFormat format;
  };
  // The output's pixels, which keep what was drawn last; nullopt when there is
  // nowhere to draw now.
  virtual std::optional<Output> beginOutput() = 0;
  // Shows these rectangles of the output, noting the moment of the push;
  // false when the picture was lost.
  virtual bool finishOutput(const std::vector<Rect>& rects) = 0;
  void notePush() { pushedAt_ = SDL_GetPerformanceCounter(); }

 private:
  FrameShape shape_;
  Palette palette_{};
  std::optional<PixelFormat> tablesFor_;
  PixelTable pixels_{};
  std::array<std::uint8_t, FRAME_BYTES> shown_{};
  bool repaintAll_ = true;
  bool paused_ = false;
  int outputWidth_ = 0, outputHeight_ = 0;
  std::optional<FrameScaler> scaler_;
  std::vector<Rect> regions_, pushed_;
  std::uint64_t pushedAt_ = 0;
};

// The format of a 32-bit surface of 8-bit channels, if it is one.
std::optional<PixelFormat> formatOf(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4 || format.Rmask != 0xFFu << format.Rshift ||
      format.Gmask != 0xFFu << format.Gshift || format.Bmask != 0xFFu << format.Bshift) {
    return std::nullopt;
  }
  return PixelFormat{format.Rshift, format.Gshift, format.Bshift};
}

// The window's own surface: on X11 without framebuffer acceleration, a shared
// memory image that SDL pushes rectangle by rectangle, with no GL at all.
class SurfacePresenter final : public PartialPresenter {
 public:
  SurfacePresenter(SDL_Window* window, FrameShape shape)
      : PartialPresenter(shape), window_(window) {}

  bool usable() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    return surface != nullptr && formatOf(*surface->format).has_value();
  }
  void handle(const SDL_Event& event) override {
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      repaint();
    }
  }

 private:
  std::optional<Output> beginOutput() override {
    // After a resize SDL makes a new surface of the new size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return std::nullopt;
    const std::optional<PixelFormat> format = formatOf(*surface->format);
    if (!format) return std::nullopt;
    if (surface != surface_) repaint();
    surface_ = surface;
    return Output{static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->w,
                  surface->h, *format};
  }
  bool finishOutput(const std::vector<Rect>& rects) override {
    rects_.clear();
    for (const Rect& r : rects) rects_.push_back({r.x, r.y, r.width, r.height});
    notePush();
    return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) ==
           0;
  }

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  std::vector<SDL_Rect> rects_;
};

// SDL's renderer with vsync: the output is drawn in memory as on the surface
// path, the changed rectangles go into a streaming texture of the output's
// size, and the texture is shown whole.
class RendererPresenter final : public PartialPresenter {
 public:
  RendererPresenter(SDL_Window* window, FrameShape shape) : PartialPresenter(shape) {
    renderer_ =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  ~RendererPresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  }
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  bool usable() const { return renderer_ != nullptr; }
  void handle(const SDL_Event& event) override {
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
      dropTexture();
      repaint();
    }
    if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
      repaint();
    }
  }

 private:
  void dropTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  std::optional<Output> beginOutput() override {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
      return std::nullopt;
    }
    if (texture_ == nullptr || width != width_ || height != height_) {
      dropTexture();
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      if (texture_ == nullptr) return std::nullopt;
      width_ = width;
      height_ = height;
      pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      repaint();
    }
    return Output{reinterpret_cast<std::uint8_t*>(pixels_.data()), width_ * 4, width_, height_,
                  PixelFormat{16, 8, 0}};
  }
  bool finishOutput(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) {
      const SDL_Rect area{r.x, r.y, r.width, r.height};
      const std::uint32_t* from = pixels_.data() +
                                  static_cast<std::size_t>(r.y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(r.x);
      if (SDL_UpdateTexture(texture_, &area, from, width_ * 4) != 0) return false;
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    notePush();
    SDL_RenderPresent(renderer_);
    return true;
  }

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

std::unique_ptr<Presenter> openPresenter(SDL_Window* window, PresentPath path, FrameShape shape) {
  if (path == PresentPath::SURFACE) {
    auto presenter = std::make_unique<SurfacePresenter>(window, shape);
    if (presenter->usable()) return presenter;
    return nullptr;
  }
  auto presenter = std::make_unique<RendererPresenter>(window, shape);
  if (presenter->usable()) return presenter;
  return nullptr;
}

}  // namespace platform
