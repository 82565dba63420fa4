#pragma once

#include <QString>

namespace marlo::editor {

// The resize dialog's choice of a new width and height, without the window.
//
// The box the user types in leads: typing a width keeps what was typed and
// only the height is worked out from it (and the other way round); moving a
// slider writes its own box and works out the other side. Worked-out sides
// are nearest(value x ratio), halves to the even neighbour, at least 1.
// The width runs 1 .. max(16384, picture width), the height 1 .. the height
// of that widest width at the picture's ratio, at most 32767.
class ResizeLogic {
public:
    static constexpr int kWidestDefault = 16384;
    static constexpr int kLargest = 32767;

    // Prepares for a picture of this size; false (nothing prepared) for a
    // picture without width or height.
    bool init(int pictureWidth, int pictureHeight);

    // A box's text changed (by typing): 0 width, 1 height.
    void typed(int side, const QString& text);
    // A slider moved: 0 width, 1 height.
    void slid(int side, int value);
    // The aspect box was clicked: its new state; the height snaps to the ratio.
    void setAspect(bool keep);
    void setResample(bool resample) { resample_ = resample; }

    struct Accepted {
        bool ok = false;   // the dialog closes with this choice
        bool beep = false; // a box held 32767 or more
    };
    // Accept: a box at 32767 or more is set to "32767" and its slider to its
    // maximum, with a beep; the choice is taken when both boxes hold numbers
    // within their sliders' ranges.
    Accepted accept();

    int value(int side) const { return side == 0 ? width_ : height_; }
    int maximum(int side) const { return side == 0 ? widthMax_ : heightMax_; }
    const QString& text(int side) const { return side == 0 ? widthText_ : heightText_; }
    bool aspect() const { return aspect_; }
    bool resample() const { return resample_; }

    // nearest(a x b / c), halves to even; c > 0.
    static long long nearestRatio(long long a, long long b, long long c);
    // The number in a box: digits only, -1 when empty or above 32767.
    static int boxNumber(const QString& text);

private:
    int other(int side, int value) const;
    void setOther(int side, int value);

    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    int width_ = 1;
    int height_ = 1;
    int widthMax_ = kWidestDefault;
    int heightMax_ = kLargest;
    QString widthText_ = QStringLiteral("Width");
    QString heightText_ = QStringLiteral("Height");
    bool aspect_ = true;
    bool resample_ = false;
};

} // namespace marlo::editor
