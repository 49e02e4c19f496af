// The icons a window manager finds on a shown top-level window.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The window's _NET_WM_ICON on the X server, by size (square icons only),
// as 0xAARRGGBB per pixel, row by row; empty without a display or window.
std::map<int, std::vector<uint32_t>> windowManagerIcons(const char* title);
