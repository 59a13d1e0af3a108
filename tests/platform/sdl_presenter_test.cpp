#include "platform/sdl/presenter.h"

#include <gtest/gtest.h>

namespace {

// GL_RENDERER strings as drivers give them: the rasterizers that run on the
// CPU are told from the graphics cards, also those whose compiler is LLVM.
TEST(SoftwareRasterizer, IsToldFromAGraphicsCard) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Google SwiftShader", true},
      {"LLVMPIPE (LLVM 19.1.7, 128 bits)", true},
      {"AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Intel(R) Xe Graphics)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::isSoftwareRasterizer(c.glRenderer), c.software) << c.glRenderer;
  }
}

}  // namespace
