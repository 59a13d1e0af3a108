/*
 * Gives the window one of two picture outputs behind a common interface: its own SDL surface, or
 * an SDL renderer fed through a streaming texture. For each frame begin() hands out pixels to draw
 * into, and put() then sends the changed rectangles to the screen; begin() comes first, as it
 * finds or makes what put() sends from. The fresh flag tells the drawer that the pixels are a new
 * buffer without the last picture. Window events pass through losesPicture(), whose true answer
 * calls for a full redraw.
 */
#include "platform/sdl/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace platform {

void WindowPicture::notePush() {
  pushedAt_ = SDL_GetPerformanceCounter();
}

bool isSoftwareRasterizer(std::string_view glRenderer) {
  std::string lower(glRenderer);
  // Matching is done in lower case, so "SwiftShader" is found by "swiftshader". The lambda takes
  // an unsigned char because tolower is undefined for negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa's rasterizers (llvmpipe, softpipe, swrast: "Software Rasterizer"),
  // its Vulkan one and Google's.
  for (const char* name :
       {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe", "swiftshader"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

namespace {

// The format of a 32-bit surface of 8-bit channels, if it is one.
std::optional<PixelFormat> formatOf(const SDL_PixelFormat& format) {
  // Each mask must be exactly eight bits at its shift: a red shift of 16 needs the mask
  // 0x00FF0000. A ten-bit channel at shift 20 has the mask 0x3FF00000, not 0x0FF00000, and is
  // refused.
  if (format.BytesPerPixel != 4 || format.Rmask != 0xFFu << format.Rshift ||
      format.Gmask != 0xFFu << format.Gshift || format.Bmask != 0xFFu << format.Bshift) {
    return std::nullopt;
  }
  return PixelFormat{format.Rshift, format.Gshift, format.Bshift};
}

bool exposesOrResizes(const SDL_Event& event) {
  return event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED);
}

// The window's own surface: on X11 without framebuffer acceleration, a shared
// memory image that SDL pushes rectangle by rectangle, with no GL at all.
class SurfacePicture final : public WindowPicture {
 public:
  explicit SurfacePicture(SDL_Window* window) : window_(window) {}

  // Checked once on opening; begin() tests the format again because the surface may be replaced
  // later.
  bool usable() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    return surface != nullptr && formatOf(*surface->format).has_value();
  }
  bool losesPicture(const SDL_Event& event) override { return exposesOrResizes(event); }
  std::string describe() const override { return "the window surface"; }

  std::optional<Pixels> begin() override {
    // After a resize SDL makes a new surface of the new size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return std::nullopt;
    const std::optional<PixelFormat> format = formatOf(*surface->format);
    if (!format) return std::nullopt;
    // surface_ is null before the first call, so the first surface counts as fresh.
    const bool fresh = surface != surface_;
    surface_ = surface;
    return Pixels{static_cast<std::uint8_t*>(surface->pixels),
                  surface->pitch,
                  surface->w,
                  surface->h,
                  *format,
                  fresh};
  }
  bool put(const std::vector<Rect>& rects) override {
    // A member, so its storage is reused from one frame to the next.
    rects_.clear();
    for (const Rect& r : rects) rects_.push_back({r.x, r.y, r.width, r.height});
    notePush();
    return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) ==
           0;
  }

 private:
  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  std::vector<SDL_Rect> rects_;
};

// SDL's renderer with vsync: the output is drawn in memory as on the surface
// path, the changed rectangles go into a streaming texture of the output's
// size, and the texture is shown whole.
class RendererPicture final : public WindowPicture {
 public:
  explicit RendererPicture(SDL_Window* window) {
    renderer_ =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The fallback asks for no vsync. If it fails too, renderer_ stays null and usable() turns the
    // object down.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr) name_ = info.name;
    // SDL's GL renderers leave their context current.
    if (name_.rfind("opengl", 0) == 0) {
      using GetString = const unsigned char* (*)(unsigned int);
      constexpr unsigned int GL_RENDERER = 0x1F01;
      // Looked up through SDL at run time, so the program needs no link to a GL library. If the
      // lookup or the call gives null, glRenderer_ stays empty and softwareGl() is false.
      if (auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
        if (const unsigned char* text = getString(GL_RENDERER)) {
          glRenderer_ = reinterpret_cast<const char*>(text);
        }
      }
    }
  }
  ~RendererPicture() override {
    // The texture goes first: destroying the renderer frees its textures, and the pointer would
    // then dangle.
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  }
  RendererPicture(const RendererPicture&) = delete;
  RendererPicture& operator=(const RendererPicture&) = delete;

  bool usable() const { return renderer_ != nullptr; }
  bool losesPicture(const SDL_Event& event) override {
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
      // With the texture gone, the next begin() makes another and reports it fresh.
      dropTexture();
      return true;
    }
    return exposesOrResizes(event);
  }
  std::string describe() const override {
    std::string text = "SDL's renderer " + name_;
    if (!glRenderer_.empty()) text += " on " + glRenderer_;
    return text;
  }
  bool softwareGl() const override { return isSoftwareRasterizer(glRenderer_); }

  std::optional<Pixels> begin() override {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0) {
      return std::nullopt;
    }
    bool fresh = false;
    if (texture_ == nullptr || width != width_ || height != height_) {
      dropTexture();
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   width, height);
      if (texture_ == nullptr) return std::nullopt;
      // The size is stored only once the texture exists; after a failure texture_ is null, so the
      // next begin() tries again.
      width_ = width;
      height_ = height;
      pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      fresh = true;
    }
    // The shifts are those of ARGB8888 in a 32-bit value, so full red is 0x00FF0000. The pitch is
    // in bytes: 1600 pixels across make 6400.
    return Pixels{reinterpret_cast<std::uint8_t*>(pixels_.data()),
                  width_ * 4,
                  width_,
                  height_,
                  PixelFormat{16, 8, 0},
                  fresh};
  }
  bool put(const std::vector<Rect>& rects) override {
    for (const Rect& r : rects) {
      const SDL_Rect area{r.x, r.y, r.width, r.height};
      // The rectangle's first pixel within the whole picture: at x 10, y 2 in a width of 1600 it
      // is pixel 2 * 1600 + 10 = 3210. The pitch below stays that of a full row, to step over the
      // pixels beside the rectangle.
      const std::uint32_t* from = pixels_.data() +
                                  static_cast<std::size_t>(r.y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(r.x);
      if (SDL_UpdateTexture(texture_, &area, from, width_ * 4) != 0) return false;
    }
    // The whole texture is copied even for a small change, as the back buffer is not kept after a
    // present.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // Noted before the present, which may block until the refresh; noted after it, the time would
    // include that wait.
    notePush();
    SDL_RenderPresent(renderer_);
    return true;
  }

 private:
  void dropTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // Null tells begin() to make a texture, and keeps the destructor from freeing this one twice.
    texture_ = nullptr;
  }

  SDL_Renderer* renderer_ = nullptr;
  std::string name_;        // SDL's name of the renderer: opengl, opengles2, software
  std::string glRenderer_;  // GL_RENDERER of a GL renderer
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace

// Tries only the path asked for; on nullptr the caller may ask for the other. A rejected picture
// is destroyed on return, along with whatever it had opened.
std::unique_ptr<WindowPicture> openWindowPicture(SDL_Window* window, PresentPath path) {
  if (path == PresentPath::SURFACE) {
    auto picture = std::make_unique<SurfacePicture>(window);
    if (picture->usable()) return picture;
    return nullptr;
  }
  auto picture = std::make_unique<RendererPicture>(window);
  if (picture->usable()) return picture;
  return nullptr;
}

}  // namespace platform
