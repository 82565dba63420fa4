#pragma once

// The table of event kinds that a hook or a helper window passes on.

#include <vector>

namespace marlo::controls {

// Stands for every kind of event.
inline constexpr int kAllEvents = -1;

struct EventTable {
    // Entries in use; 0 none, -1 every kind.
    int count = 0;
    // -1 marks a free entry.
    std::vector<int> entries;

    bool wants(int type) const;
    // A kind listed already changes nothing; the first free entry is reused
    // before the table grows; kAllEvents makes the count -1.
    void add(int type);
    // Frees the first entry of the kind; kAllEvents sets the count to 0.
    void remove(int type);
};

} // namespace marlo::controls
