#pragma once

#include "platform/player/movtables.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct AVCodecParameters;

namespace marlo::platform {

// Where the decoder shows the pictures of an H.264 stream stored as MP4
// keeps it (length-prefixed units, parameter sets in an avcC record): the
// picture order count of each picture, read from its first slice header,
// counted on from each IDR picture. Streams this does not follow (order
// counts of type 1, field pictures, unreadable parameter sets) give nothing.
class H264ShowOrder {
public:
    explicit H264ShowOrder(const AVCodecParameters& codec);

    // The next picture in decode order, `size` bytes read through `read`:
    // a number that sorts the pictures as the decoder shows them, or
    // nothing when it cannot be told (the stream is then not followed on).
    std::optional<std::int64_t> next(const ByteReader& read, std::int64_t size);

private:
    struct Sequence {
        int frameNumBits = 0;
        int orderType = 0;
        int orderLsbBits = 0;
        bool framesOnly = true;
        bool separatePlanes = false;
    };
    struct Picture {
        int sequence = 0;
        bool bottomOrderPresent = false;
    };
    void parameterSet(const std::vector<std::uint8_t>& unit);

    int lengthSize_ = 0;
    bool lost_ = false;
    std::map<int, Sequence> sequences_;
    std::map<int, Picture> pictures_;
    std::int64_t period_ = -1;  // IDR pictures so far, less one
    std::int64_t inPeriod_ = 0; // pictures since the last IDR (order counts of type 2)
    std::int64_t previousMsb_ = 0;
    std::int64_t previousLsb_ = 0;
};

} // namespace marlo::platform
