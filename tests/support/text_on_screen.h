// A text as the screen shows it: its lines found from the ink of a picture,
// and the whole text read back by OCR (Tesseract), the way a person reads it
// rather than the way the program meant it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "spawned_child.h"

extern char** environ;

// One line of glyphs: the rows and columns its ink spans.
struct InkLine {
    int top = 0, bottom = 0, left = 0, right = 0;
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

// The lines of text in a picture `width` x `height`: runs of rows with ink,
// parted by at least one row without.
inline std::vector<InkLine> inkLines(int width, int height, const std::function<bool(int x, int y)>& isInk) {
    std::vector<InkLine> lines;
    bool inLine = false;
    for (int y = 0; y < height; ++y) {
        int left = width, right = -1;
        for (int x = 0; x < width; ++x)
            if (isInk(x, y)) left = std::min(left, x), right = std::max(right, x);
        if (right < 0) {
            inLine = false;
            continue;
        }
        if (!inLine) lines.push_back(InkLine{y, y, left, right});
        InkLine& line = lines.back();
        line.bottom = y;
        line.left = std::min(line.left, left);
        line.right = std::max(line.right, right);
        inLine = true;
    }
    return lines;
}

// The text Tesseract reads in a picture of dark text on a light ground
// (`grey` from 0, black, to 255), its lines joined by one blank. The picture
// is enlarged three times, smoothly, with a white margin around it first:
// Tesseract reads larger glyphs best, and takes the blocky edges of a plain
// enlargement for strokes of their own ("|!" for "!"). "" if Tesseract
// cannot be run.
inline std::string readByOcr(int width, int height, const std::function<int(int x, int y)>& grey,
                             const std::string& folder) {
    constexpr int ENLARGED = 3, MARGIN = 20;
    const std::string picture = folder + "/ocr.pgm";
    {
        const auto at = [&](int x, int y) { return grey(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)); };
        std::ofstream out(picture, std::ios::binary);
        const int outWidth = width * ENLARGED + 2 * MARGIN, outHeight = height * ENLARGED + 2 * MARGIN;
        out << "P5\n" << outWidth << " " << outHeight << "\n255\n";
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x) {
                // Bilinear, between the centres of the original pixels.
                const double fx = (x - MARGIN + 0.5) / ENLARGED - 0.5, fy = (y - MARGIN + 0.5) / ENLARGED - 0.5;
                const bool margin = x < MARGIN || y < MARGIN || x >= outWidth - MARGIN || y >= outHeight - MARGIN;
                const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
                const double ax = fx - x0, ay = fy - y0;
                const double value = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x0 + 1, y0)) +
                                     ay * ((1 - ax) * at(x0, y0 + 1) + ax * at(x0 + 1, y0 + 1));
                out.put(static_cast<char>(margin ? 255 : std::clamp(static_cast<int>(value + 0.5), 0, 255)));
            }
    }
    // One block of text; the English model reads the German words letter by letter.
    const std::string text = outputOf({"tesseract", picture, "stdout", "--psm", "6", "-l", "eng"});
    std::string joined;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        if (!blank)
            joined += c;
        else if (!joined.empty() && joined.back() != ' ')
            joined += ' ';
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
}
