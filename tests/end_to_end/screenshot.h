// What a display shows, read back as a picture: an image file taken by the
// display's own screenshot tool, converted to a binary PPM by ImageMagick and
// read here. The tools run without the test's preload library.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width - 1; }
    int bottom() const { return y + height - 1; }
    bool operator==(const Rect& other) const {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Rect& other) const { return !(*this == other); }
};

// "x,y,w,h" as the window probe writes a place.
inline Rect rectFromText(const std::string& text) {
    Rect rect;
    char comma;
    std::istringstream(text) >> rect.x >> comma >> rect.y >> comma >> rect.width >> comma >> rect.height;
    return rect;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    int sum() const { return r + g + b; }
};

class Screenshot {
public:
    // Empty when the file cannot be read or converted.
    static Screenshot fromFile(const std::string& image) {
        Screenshot shot;
        const std::string ppm = image + ".ppm";
        if (std::system(("env -u LD_PRELOAD convert '" + image + "' '" + ppm + "'").c_str()) != 0) return shot;
        std::ifstream in(ppm, std::ios::binary);
        // The header's numbers, past any comment lines among them.
        const auto number = [&in] {
            for (in >> std::ws; in.peek() == '#'; in >> std::ws) in.ignore(1 << 20, '\n');
            int value = 0;
            in >> value;
            return value;
        };
        std::string magic;
        in >> magic;
        shot.width_ = number();
        shot.height_ = number();
        const int maximum = number();
        in.get();
        if (magic != "P6" || maximum != 255) return Screenshot();
        shot.rgb_.resize(static_cast<size_t>(shot.width_) * shot.height_ * 3);
        in.read(reinterpret_cast<char*>(shot.rgb_.data()), static_cast<std::streamsize>(shot.rgb_.size()));
        if (!in) return Screenshot();
        return shot;
    }

    bool empty() const { return rgb_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }

    Rgb at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
        return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
    }

    // Whether the two pictures differ anywhere inside `rect`.
    bool differsIn(const Screenshot& other, const Rect& rect) const {
        for (int y = rect.y; y <= rect.bottom(); ++y)
            for (int x = rect.x; x <= rect.right(); ++x)
                if (!(at(x, y) == other.at(x, y))) return true;
        return false;
    }

    // The darkest pixel inside `rect`, as the sum of its channels.
    int darkestIn(const Rect& rect) const {
        int darkest = 3 * 255;
        for (int y = rect.y; y <= rect.bottom(); ++y)
            for (int x = rect.x; x <= rect.right(); ++x) darkest = std::min(darkest, at(x, y).sum());
        return darkest;
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<unsigned char> rgb_;
};
