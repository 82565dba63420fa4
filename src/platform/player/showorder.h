#pragma once

#include "platform/player/movtables.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct AVCodecParameters;

namespace marlo::platform {

// Where the decoder shows the pictures of an H.264 or H.265 stream stored
// as MP4 keeps it (length-prefixed units, parameter sets in an avcC or hvcC
// record): the picture order count of each picture, read from its first
// slice header and counted on from each picture that starts the count anew
// (an IDR picture, or the first). Streams this does not follow (H.264 order
// counts of type 1, field pictures, parameter sets it cannot read) give
// nothing. Streams of units behind start codes are followed too, from the
// parameter sets in front of their pictures.
class ShowOrder {
public:
    explicit ShowOrder(const AVCodecParameters& codec);

    // The next picture in decode order, `size` bytes read through `read`:
    // a number that sorts the pictures as the decoder shows them, or
    // nothing when it cannot be told (the stream is then not followed on).
    std::optional<std::int64_t> next(const ByteReader& read, std::int64_t size);
    // The same for a picture in memory, its units behind lengths or behind
    // start codes as the stream keeps them.
    std::optional<std::int64_t> next(const std::uint8_t* data, std::int64_t size);

    // H.264: whether the picture read last numbers itself (its frame_num)
    // on from the reference pictures read before it. One that does not was
    // not made to follow them: a picture copied in from elsewhere.
    bool followsOn() const { return followsOn_; }
    // Whether the picture read last is one to start decoding at: an IDR
    // picture (H.264) or an IRAP one (H.265).
    bool randomAccess() const { return randomAccess_; }
    // H.264: whether the picture read last is made of intra slices (its
    // first slice is an I or SI one), as an IDR picture or the I picture
    // that starts an open group is.
    bool intra() const { return intra_; }

private:
    struct Sequence {
        int frameNumBits = 0; // H.264
        int orderType = 0;    // H.264
        int orderLsbBits = 0;
        bool framesOnly = true; // H.264
        bool gapsAllowed = false; // H.264: frame numbers may skip
        bool separatePlanes = false;
    };
    struct Picture {
        int sequence = 0;
        bool bottomOrderPresent = false; // H.264
        bool dependentSlices = false;    // H.265
        bool outputFlag = false;         // H.265
        int extraBits = 0;               // H.265
    };
    void parameterSet(const std::vector<std::uint8_t>& unit);
    void avcParameterSet(int type, const std::vector<std::uint8_t>& payload);
    void hevcParameterSet(int type, const std::vector<std::uint8_t>& payload);
    // What one unit gave: nothing when it was no slice of the picture (read
    // on), else the picture's order, or nothing inside when it could not be
    // told (the stream is then not followed on).
    using Unit = std::optional<std::optional<std::int64_t>>;
    Unit unitAt(const ByteReader& read, std::int64_t at, std::int64_t length);
    std::optional<std::int64_t> avcPicture(int header, const std::vector<std::uint8_t>& payload);
    bool numbersOn(std::uint32_t frameNum, bool idr, bool reference, const Sequence& sequence);
    std::optional<std::int64_t> hevcPicture(int type, int layer, const std::vector<std::uint8_t>& payload);
    std::pair<const Picture*, const Sequence*> parameterSets(std::uint32_t id) const;
    std::int64_t orderCount(std::int64_t lsb, int bits) const;

    bool hevc_ = false;
    int lengthSize_ = 0; // 0: units behind start codes
    bool lost_ = false;
    bool followsOn_ = true;
    bool randomAccess_ = false;
    bool intra_ = false;
    std::int64_t previousReference_ = -1; // frame_num of the last reference picture
    std::map<int, Sequence> sequences_;
    std::map<int, Picture> pictures_;
    std::int64_t period_ = -1;  // pictures that started the count anew, less one
    std::int64_t inPeriod_ = 0; // pictures since (H.264 order counts of type 2)
    // The start of the slice read last and its payload, kept for their room.
    std::vector<std::uint8_t> unit_;
    std::vector<std::uint8_t> payload_;
    std::int64_t previousMsb_ = 0;
    std::int64_t previousLsb_ = 0;
};

} // namespace marlo::platform
