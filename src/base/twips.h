#pragma once
// Window layout is given in twips (1/1440 inch). At 96 dots per inch 15 twips make one pixel;
// the conversion to Qt's device-independent pixels happens here and nowhere else, and Qt scales
// those pixels for high-DPI screens.

#include <QRect>
#include <QSize>

namespace qn {

inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
    return (twips + (twips >= 0 ? kTwipsPerPixel / 2 : -kTwipsPerPixel / 2)) / kTwipsPerPixel;
}

constexpr QSize TwipsSize(int width, int height) {
    return QSize(TwipsToPixels(width), TwipsToPixels(height));
}

// Converts the edges, not the extent, so that neighbours that touch in twips touch in pixels.
constexpr QRect TwipsRect(int left, int top, int width, int height) {
    const int x = TwipsToPixels(left);
    const int y = TwipsToPixels(top);
    return QRect(x, y, TwipsToPixels(left + width) - x, TwipsToPixels(top + height) - y);
}

}  // namespace qn
