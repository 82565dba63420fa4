/*
 * Keeps the state of a resize dialog: the picture's size, the largest width and height allowed,
 * the two boxes' current numbers and texts, and the keep-aspect and resample flags. init() must
 * succeed first. Typing in a box (typed) or moving a slider (slid) then sets one side, with side 0
 * the width and 1 the height. While the aspect is kept, the other side follows through
 * nearestRatio, and accept() checks both boxes at the end.
 */
#include "editor/resizelogic.h"

#include <algorithm>

namespace marlo::editor {

// Computes a * b / c rounded to nearest, with ties to even: 3 * 5 / 2 = 7.5 gives 8, and 5 * 1 / 2
// = 2.5 gives 2.
long long ResizeLogic::nearestRatio(long long a, long long b, long long c)
{
    const long long product = a * b;
    long long quotient = product / c;
    const long long twice = 2 * (product % c);
    if (twice > c || (twice == c && quotient % 2 != 0))
        ++quotient;
    return quotient;
}

// Returns -1 for an empty text, any character that is not a digit, or a number above kLargest.
// Checking inside the loop stops n from growing without bound on long texts.
int ResizeLogic::boxNumber(const QString& text)
{
    if (text.isEmpty())
        return -1;
    long long n = 0;
    for (const QChar ch : text) {
        if (!ch.isDigit())
            return -1;
        n = n * 10 + ch.digitValue();
        if (n > kLargest)
            return -1;
    }
    return static_cast<int>(n);
}

bool ResizeLogic::init(int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return false;
    pictureWidth_ = pictureWidth;
    pictureHeight_ = pictureHeight;
    // The height maximum follows the picture's aspect ratio at the width maximum. For example, a
    // 400x300 picture with widthMax_ 1000 gives 750.
    widthMax_ = std::max(kWidestDefault, pictureWidth);
    heightMax_ = static_cast<int>(
        std::clamp<long long>(nearestRatio(pictureHeight, widthMax_, pictureWidth), 1, kLargest));
    width_ = std::min(pictureWidth, widthMax_);
    height_ = std::min(pictureHeight, heightMax_);
    widthText_ = QString::number(width_);
    heightText_ = QString::number(height_);
    aspect_ = true;
    resample_ = false;
    return true;
}

int ResizeLogic::other(int side, int value) const
{
    const long long worked = side == 0 ? nearestRatio(value, pictureHeight_, pictureWidth_)
                                       : nearestRatio(value, pictureWidth_, pictureHeight_);
    return static_cast<int>(std::clamp<long long>(worked, 1, kLargest));
}

void ResizeLogic::setOther(int side, int value)
{
    const int otherSide = 1 - side;
    // When the matching value exceeds the other side's maximum, the other side is left as it was
    // rather than clamped.
    if (!aspect_ || value < 1 || value > maximum(otherSide))
        return;
    (otherSide == 0 ? width_ : height_) = value;
    (otherSide == 0 ? widthText_ : heightText_) = QString::number(value);
}

void ResizeLogic::typed(int side, const QString& text)
{
    (side == 0 ? widthText_ : heightText_) = text;
    const int n = boxNumber(text);
    if (n < 1 || n > maximum(side))
        return;
    (side == 0 ? width_ : height_) = n;
    setOther(side, other(side, n));
}

void ResizeLogic::slid(int side, int value)
{
    value = std::clamp(value, 1, maximum(side));
    (side == 0 ? width_ : height_) = value;
    (side == 0 ? widthText_ : heightText_) = QString::number(value);
    setOther(side, other(side, value));
}

void ResizeLogic::setAspect(bool keep)
{
    aspect_ = keep;
    // Returns early until init() has stored a width. Otherwise the height is recomputed from the
    // width whether keep is true or false.
    if (pictureWidth_ <= 0)
        return;
    height_ = std::clamp(other(0, width_), 1, heightMax_);
    heightText_ = QString::number(height_);
}

ResizeLogic::Accepted ResizeLogic::accept()
{
    Accepted result;
    for (int side : {0, 1}) {
        const QString& box = text(side);
        bool allDigits = !box.isEmpty() && std::all_of(box.begin(), box.end(), [](QChar c) { return c.isDigit(); });
        // A box of only digits is set to its maximum and the beep flag is raised, both when it
        // overflows and when it reads exactly kLargest. ok holds only when both boxes parse within
        // their maxima.
        if (allDigits && boxNumber(box) < 0) { // digits beyond 32767
            (side == 0 ? width_ : height_) = maximum(side);
            (side == 0 ? widthText_ : heightText_) = QString::number(kLargest);
            result.beep = true;
        } else if (boxNumber(box) == kLargest) {
            (side == 0 ? width_ : height_) = maximum(side);
            result.beep = true;
        }
    }
    const int w = boxNumber(widthText_);
    const int h = boxNumber(heightText_);
    result.ok = w >= 1 && w <= widthMax_ && h >= 1 && h <= heightMax_;
    return result;
}

} // namespace marlo::editor
