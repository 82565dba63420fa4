/*
 * Lays out the gallery's thumbnails in rows inside an inner panel that grows downward, and keeps
 * the highlight and the handed-on picture in the shared AppState. Load opens a session, each add
 * places the next thumbnail after the last one, and QueryUnload clears the list. ThumbsStarted is
 * cleared only by Load.
 */
#include "captures/quickshots.h"

namespace marlo::captures {

QuickShotsLogic::QuickShotsLogic(shell::AppState& state)
    : state_(state)
{
}

void QuickShotsLogic::Load()
{
    ThumbsStarted = false;
    state_.ThumbsOpen = true;
}

int QuickShotsLogic::mnuControlsAdd2(const QImage& picture)
{
    // The first add of a session gets the fixed first place and leaves the scroll range as it was.
    if (!ThumbsStarted && LastThumb == 0) {
        ThumbsStarted = true;
        thumbs_.assign(1, Thumb{gallery::kFirstThumb, picture, gallery::kPlainFrame});
        return 0;
    }

    // The thumbnail that was last until now gets its plain frame back, so a highlight on it ends
    // here while ThumbBitmap keeps its picture.
    thumbs_[static_cast<std::size_t>(LastThumb)].frame = gallery::kPlainFrame;
    ++LastThumb;
    const QRect previous = thumbs_.back().place;
    const int width = gallery::kFirstThumb.width();
    const int height = gallery::kFirstThumb.height();
    // Each place is the width plus kGap to the right of the previous one. In the 7470-wide panel
    // the lefts are 120, 1825, 3530, 5235 and 6940, and the sixth thumbnail wraps to left 8, top
    // 1825.
    QRect place(previous.left() + width + gallery::kGap, previous.top(), width, height);
    // Only the left edge is tested: the last thumbnail of a row may stick out.
    if (previous.left() + width + gallery::kGap > innerSize_.width() - gallery::kMargin) {
        place.moveTo(gallery::kRowLeft, previous.top() + height + gallery::kGap);
    } else if (previous.top() + height + gallery::kGap > innerSize_.height() - gallery::kMargin) {
        // The panel grows by one thumbnail height plus kRowGrowth, 1695 + 60 = 1755 twips, the
        // same step Resize adds to the scroll maximum for each counted row.
        innerSize_.rheight() += height + gallery::kRowGrowth;
        ++ThumbRows;
    }
    thumbs_.push_back(Thumb{place, picture, gallery::kPlainFrame});
    Resize();
    return LastThumb;
}

int QuickShotsLogic::Resize()
{
    const int height = thumbs_.empty() ? gallery::kFirstThumb.height() : thumbs_.back().place.height();
    // Only rows counted by growth add range: with ThumbRows 2 and 1695-twip thumbnails the maximum
    // is 2 x 1695 + 2 x 60 = 3510.
    scrollMaximum_ = height * ThumbRows + ThumbRows * gallery::kRowGrowth;
    return scrollMaximum_;
}

void QuickShotsLogic::highlight(int index)
{
    if (index < 0 || index >= static_cast<int>(thumbs_.size()))
        return;
    state_.ThumbBitmap = thumbs_[static_cast<std::size_t>(index)].picture;
    // The old highlight is cleared only while its index is still inside the list.
    if (state_.SelectedThumb >= 0 && state_.SelectedThumb < static_cast<int>(thumbs_.size()))
        thumbs_[static_cast<std::size_t>(state_.SelectedThumb)].frame = gallery::kPlainFrame;
    thumbs_[static_cast<std::size_t>(index)].frame = gallery::kHighlightFrame;
    state_.SelectedThumb = index;
}

bool QuickShotsLogic::openHighlighted()
{
    if (state_.ThumbBitmap.isNull())
        return false;
    state_.OpenFromThumb = true;
    return true;
}

const QImage* QuickShotsLogic::highlightedPicture() const
{
    const int index = state_.SelectedThumb;
    if (index < 0 || index >= static_cast<int>(thumbs_.size()))
        return nullptr;
    const Thumb& t = thumbs_[static_cast<std::size_t>(index)];
    return t.frame == gallery::kHighlightFrame && !t.picture.isNull() ? &t.picture : nullptr;
}

void QuickShotsLogic::QueryUnload()
{
    LastThumb = 0;
    ThumbRows = 0;
    state_.ThumbsOpen = false;
    // The thumbnails go with the window: nothing stays highlighted, and no
    // picture of the closed gallery is handed on.
    state_.SelectedThumb = 0;
    state_.ThumbBitmap = QImage();
    thumbs_.clear();
}

} // namespace marlo::captures
