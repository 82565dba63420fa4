/*
 * Keeps undo pictures in one deque per window, each step stamped with a number that rises across
 * all windows. `bytes_` is the running size of every held picture and is shared by all windows.
 * `push` appends a step and trims that window to four, then evicts the globally oldest steps until
 * the total fits the cap. `pop` takes a window's newest step, and `forget` drops a whole window.
 */
#include "editor/undohistory.h"

namespace marlo::editor {

void UndoHistory::push(shell::KidHandle window, const QImage& picture)
{
    auto& steps = steps_[window];
    // The shared counter lets `dropOldest` compare the ages of steps from different windows.
    steps.push_back({picture, next_++});
    bytes_ += picture.sizeInBytes();
    if (static_cast<int>(steps.size()) > kStepsPerWindow) {
        bytes_ -= steps.front().picture.sizeInBytes();
        steps.pop_front();
    }
    // A picture bigger than the cap evicts itself. With a cap of 100 and an empty history, pushing
    // a 150-byte picture leaves 0 bytes and no steps.
    while (bytes_ > cap_ && bytes_ > 0)
        dropOldest();
}

void UndoHistory::dropOldest()
{
    auto oldest = steps_.end();
    // Steps are appended with rising order, so each deque's front is its oldest step and only the
    // fronts need comparing.
    for (auto it = steps_.begin(); it != steps_.end(); ++it) {
        if (!it->second.empty() && (oldest == steps_.end() || it->second.front().order < oldest->second.front().order))
            oldest = it;
    }
    if (oldest == steps_.end()) {
        // No steps remain, so the count is reset to end the eviction loop in `push`.
        bytes_ = 0;
        return;
    }
    bytes_ -= oldest->second.front().picture.sizeInBytes();
    oldest->second.pop_front();
    if (oldest->second.empty())
        steps_.erase(oldest);
}

QImage UndoHistory::pop(shell::KidHandle window)
{
    const auto found = steps_.find(window);
    if (found == steps_.end() || found->second.empty())
        return {};
    // The picture is moved out before `pop_back` destroys the step.
    QImage picture = std::move(found->second.back().picture);
    found->second.pop_back();
    bytes_ -= picture.sizeInBytes();
    if (found->second.empty())
        steps_.erase(found);
    return picture;
}

int UndoHistory::count(shell::KidHandle window) const
{
    const auto found = steps_.find(window);
    return found == steps_.end() ? 0 : static_cast<int>(found->second.size());
}

std::vector<shell::KidHandle> UndoHistory::windows() const
{
    std::vector<shell::KidHandle> held;
    for (const auto& [window, steps] : steps_)
        held.push_back(window);
    return held;
}

void UndoHistory::forget(shell::KidHandle window)
{
    const auto found = steps_.find(window);
    if (found == steps_.end())
        return;
    for (const Step& step : found->second)
        bytes_ -= step.picture.sizeInBytes();
    steps_.erase(found);
}

} // namespace marlo::editor
