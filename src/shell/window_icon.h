// The program's own 32 x 32 icon, drawn from icons/icon.svg at build time and built into the
// program: straight (not premultiplied) RGBA rows, top to bottom. The window shows it, and the tray
// takes the same image.
#pragma once

#include <cstddef>
#include <span>

namespace kelpa::shell {

inline constexpr int kWindowIconSize = 32;
inline constexpr size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

std::span<const unsigned char, kWindowIconBytes> window_icon_rgba();

}  // namespace kelpa::shell
