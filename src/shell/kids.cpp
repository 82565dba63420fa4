#include "shell/kids.h"

#include <algorithm>

namespace marlo::shell {

void RedimKids(AppState& state)
{
    const std::size_t size = static_cast<std::size_t>(std::max<int>(state.KidCount, 0)) + 1;
    auto& kids = state.Kids;
    // Move live entries that would fall off the end into free slots below.
    for (std::size_t i = size; i < kids.size(); ++i) {
        if (kids[i] == 0)
            continue;
        const auto freeSlot = std::find(kids.begin(), kids.begin() + static_cast<std::ptrdiff_t>(size), KidHandle{0});
        if (freeSlot == kids.begin() + static_cast<std::ptrdiff_t>(size))
            break; // more live windows than the count says; keep the rest
        *freeSlot = kids[i];
        kids[i] = 0;
    }
    // Never cut off a live entry, even when the count is off.
    std::size_t keep = size;
    for (std::size_t i = kids.size(); i > size; --i) {
        if (kids[i - 1] != 0) {
            keep = i;
            break;
        }
    }
    kids.resize(keep, 0);
}

std::int16_t AddKid(AppState& state, KidHandle child)
{
    auto& kids = state.Kids;
    if (std::find(kids.begin(), kids.end(), child) != kids.end())
        return 0;
    const std::size_t limit = static_cast<std::size_t>(std::max<int>(state.KidCount, 0));
    for (std::size_t i = 0; i < limit && i < kids.size(); ++i) {
        if (kids[i] == 0) {
            kids[i] = child;
            return 0;
        }
    }
    // No free slot below the count: the caller skipped RedimKids; grow.
    kids.push_back(child);
    return 0;
}

int RemoveKid(AppState& state, KidHandle child)
{
    int freed = 0;
    for (auto& slot : state.Kids) {
        if (slot == child && child != 0) {
            slot = 0;
            ++freed;
        }
    }
    return freed;
}

} // namespace marlo::shell
