#include "platform/player/decodercomplaints.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

namespace marlo::platform {
namespace {

// FFmpeg has one log callback for the process. The objects that take
// complaints are listed here, so that a context whose opaque is anything
// else (another part of the program may use it) is never read as one.
struct Listeners {
    std::mutex mutex;
    std::vector<DecoderComplaints*> live;
};

Listeners& listeners()
{
    static Listeners all;
    return all;
}

// The error concealment's note that it patched a picture up, which it
// gives as information only.
bool patchedUp(int level, const char* format)
{
    return level <= AV_LOG_INFO && format != nullptr && std::strncmp(format, "concealing ", 11) == 0;
}

bool heardAs(DecoderComplaints::Heard heard, bool error, bool patched)
{
    switch (heard) {
    case DecoderComplaints::Heard::Errors:
        return error;
    case DecoderComplaints::Heard::Patches:
        return patched;
    case DecoderComplaints::Heard::ErrorsAndPatches:
        return error || patched;
    }
    return false;
}

void logCallback(void* from, int level, const char* format, va_list arguments)
{
    const bool error = level <= AV_LOG_ERROR;
    const bool patched = patchedUp(level, format);
    if ((error || patched) && from != nullptr && *static_cast<const AVClass* const*>(from) == avcodec_get_class()) {
        const auto* context = static_cast<const AVCodecContext*>(from);
        if (context->opaque != nullptr) {
            Listeners& all = listeners();
            const std::lock_guard lock(all.mutex);
            const auto found = std::find(all.live.begin(), all.live.end(), context->opaque);
            if (found != all.live.end() && heardAs((*found)->heard(), error, patched))
                (*found)->complain(static_cast<std::int64_t>(static_cast<std::uint64_t>(context->reordered_opaque) >> 32));
        }
    }
    av_log_default_callback(from, level, format, arguments);
}

} // namespace

DecoderComplaints::DecoderComplaints()
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(&logCallback); });
    Listeners& all = listeners();
    const std::lock_guard lock(all.mutex);
    all.live.push_back(this);
}

DecoderComplaints::~DecoderComplaints()
{
    Listeners& all = listeners();
    const std::lock_guard lock(all.mutex);
    all.live.erase(std::remove(all.live.begin(), all.live.end(), this), all.live.end());
}

void DecoderComplaints::attach(AVCodecContext* context, Heard heard)
{
    heard_.store(heard, std::memory_order_relaxed);
    context->opaque = this;
}

void DecoderComplaints::complain(std::int64_t sequence)
{
    std::int64_t first = first_.load(std::memory_order_relaxed);
    while (sequence < first && !first_.compare_exchange_weak(first, sequence, std::memory_order_relaxed)) {
    }
}

} // namespace marlo::platform
