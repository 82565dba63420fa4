#pragma once

#include "shell/appstate.h"

#include <QImage>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace marlo::editor {

// The graphic tools' undo steps, kept per capture window: each window holds
// up to four pictures, newest last; a fifth step drops that window's oldest.
// All windows' steps together stay under a memory cap, the oldest steps of any
// window going first. A window's steps go when it closes (forget).
class UndoHistory {
public:
    static constexpr int kStepsPerWindow = 4;
    static constexpr std::int64_t kDefaultCapBytes = std::int64_t{1} << 30; // 1 GiB

    explicit UndoHistory(std::int64_t capBytes = kDefaultCapBytes) : cap_(capBytes) {}

    void push(shell::KidHandle window, const QImage& picture);
    // The newest step of the window, taken out of the history; a null picture
    // when the window has none.
    QImage pop(shell::KidHandle window);
    int count(shell::KidHandle window) const;
    void forget(shell::KidHandle window);
    // The windows that hold steps.
    std::vector<shell::KidHandle> windows() const;
    std::int64_t bytes() const { return bytes_; }

private:
    struct Step {
        QImage picture;
        std::uint64_t order;
    };
    void dropOldest();

    std::int64_t cap_;
    std::int64_t bytes_ = 0;
    std::uint64_t next_ = 0;
    std::map<shell::KidHandle, std::deque<Step>> steps_;
};

} // namespace marlo::editor
