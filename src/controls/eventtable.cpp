/*
 * Keeps a set of event kinds in a vector whose first count entries are live, with kAllEvents
 * marking a freed slot; a count of -1 means every kind and 0 means none.
 */
#include "controls/eventtable.h"

#include <algorithm>

namespace marlo::controls {

bool EventTable::wants(int type) const
{
    if (count == 0)
        return false;
    if (count < 0)
        return true;
    // Entries past count are ignored, and the clamp keeps a count larger than the vector from
    // reading past its end.
    const auto used = std::min(static_cast<std::size_t>(count), entries.size());
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(used);
    return std::find(entries.begin(), end, type) != end;
}

void EventTable::add(int type)
{
    if (type == kAllEvents) {
        count = -1;
        return;
    }
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            int& entry = entries[static_cast<std::size_t>(i)];
            if (entry == kAllEvents) {
                entry = type;
                return;
            }
            if (entry == type)
                return;
        }
        // Trims any entries beyond count, so the new kind lands at index count.
        entries.resize(static_cast<std::size_t>(count));
        entries.push_back(type);
    } else {
        // A count of 0 or -1 restarts the table with this one kind, so adding to an every-kind
        // table narrows it to that kind.
        entries.assign(1, type);
    }
    count = static_cast<int>(entries.size());
}

void EventTable::remove(int type)
{
    if (type == kAllEvents) {
        count = 0;
        return;
    }
    const auto it = std::find(entries.begin(), entries.end(), type);
    // The slot is marked free rather than erased, so count stays and add reuses the slot.
    if (it != entries.end())
        *it = kAllEvents;
}

} // namespace marlo::controls
