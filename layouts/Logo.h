// The header logo's pixels: RGB, rows top to bottom, no padding, no alpha.
#pragma once

constexpr int kLogoWidth = 150;
constexpr int kLogoHeight = 56;

extern const unsigned char g_logoPixels[kLogoWidth * kLogoHeight * 3];
