/*
 * Works out, from H.264 or H.265 headers alone, a key that orders compressed pictures by when they
 * are shown. The constructor reads parameter sets from the codec's extradata and notes the size of
 * each unit's length field (0 for units behind start codes). next then walks one packet's units:
 * it keeps any parameter sets it meets and parses the first usable slice header into a picture
 * order count. That count is joined with a period number, bumped at each IDR or BLA picture, into
 * one 64-bit key. The previous counts, the period and the last reference frame number carry over
 * from call to call, so calls follow the stream's order.
 */
#include "platform/player/showorder.h"

extern "C" {
#include <libavcodec/codec_par.h>
}

#include <algorithm>
#include <array>
#include <cstring>

namespace marlo::platform {

namespace {

// The bytes of a unit's payload with the emulation prevention bytes taken out.
void payloadOf(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out)
{
    // Each 0x03 that follows two zero bytes is dropped, and the zero count starts again. For
    // example, 00 00 03 01 becomes 00 00 01. The output is never longer than the input.
    out.resize(size);
    std::size_t kept = 0;
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        out[kept++] = data[i];
        zeros = data[i] == 0 ? zeros + 1 : 0;
    }
    out.resize(kept);
}

// Reads the fields of a payload; past its end every field reads 0 and
// the reader is no longer good.
class Bits {
public:
    explicit Bits(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool good() const { return good_; }

    std::uint32_t u(int count)
    {
        // Bits are read most significant first, so u(3) on 101 gives 5, and u(0) gives 0.
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 1) | bit();
        return value;
    }

    std::uint32_t ue()
    {
        // An Exp-Golomb code: count the zero bits up to a 1, then add n more bits to 2^n - 1. For
        // 00111 that is n = 2, then 11, so 3 + 3 = 6. More than 31 zeros could not fit in 32 bits,
        // so the reader fails.
        int zeros = 0;
        while (good_ && bit() == 0) {
            if (++zeros > 31) {
                good_ = false;
                return 0;
            }
        }
        return ((std::uint32_t{1} << zeros) - 1) + u(zeros);
    }

    std::int32_t se()
    {
        // The code maps to signed values 0, 1, -1, 2, -2 for the codes 0, 1, 2, 3, 4.
        const std::uint32_t code = ue();
        return (code & 1) != 0 ? static_cast<std::int32_t>((code + 1) / 2) : -static_cast<std::int32_t>(code / 2);
    }

private:
    std::uint32_t bit()
    {
        if (position_ >= bytes_.size() * 8) {
            good_ = false;
            return 0;
        }
        // The bit at position_ within its byte, counted from the top bit down.
        const std::uint32_t value = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
        ++position_;
        return value;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t position_ = 0;
    bool good_ = true;
};

// Profiles whose sequence parameter sets carry the chroma format and more.
bool highProfile(std::uint32_t profile)
{
    constexpr std::array kProfiles{100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u};
    return std::find(kProfiles.begin(), kProfiles.end(), profile) != kProfiles.end();
}

// Units are copied only up to these sizes, so a large slice is never read whole just for its
// header.
constexpr std::size_t kMostParameterSetBytes = 4096;
constexpr std::size_t kSliceHeaderBytes = 64; // enough for the fields up to the order count

// H.265 unit types.
constexpr int kHevcFirstIrap = 16; // BLA_W_LP
constexpr int kHevcIdrWithLeading = 19;
constexpr int kHevcIdrAlone = 20;
constexpr int kHevcLastIrap = 23;
constexpr int kHevcSequenceSet = 33;
constexpr int kHevcPictureSet = 34;

// Skips an H.265 profile_tier_level() with its profile.
void skipProfileTierLevel(Bits& bits, int subLayers)
{
    // Together these skip the 96 bits of the general profile and level.
    bits.u(8);  // profile space, tier, profile
    bits.u(32); // compatibility flags
    bits.u(32); // source flags and the first of the constraint bits
    bits.u(16);
    bits.u(8); // level
    std::vector<std::pair<bool, bool>> present;
    for (int i = 0; i < subLayers; ++i) {
        const bool profile = bits.u(1) != 0;
        present.emplace_back(profile, bits.u(1) != 0);
    }
    // When there are sub-layers, two-bit fields fill the flags out to eight entries.
    if (subLayers > 0) {
        for (int i = subLayers; i < 8; ++i)
            bits.u(2);
    }
    // Each sub-layer skips 88 bits for a profile and 8 bits for a level, as its flags say.
    for (const auto& [profile, level] : present) {
        if (profile) {
            bits.u(32);
            bits.u(32);
            bits.u(24);
        }
        if (level)
            bits.u(8);
    }
}


// Calls `take` with the place and length of each unit behind a start code
// in `data`, until it returns false.
template <typename Take>
void forEachUnit(const std::uint8_t* data, std::int64_t size, Take take)
{
    const std::uint8_t* const end = data + size;
    const auto startCode = [end](const std::uint8_t* from) {
        // memchr jumps to each zero byte. A zero followed by 00 01 marks a start code, and
        // otherwise the search resumes one byte later.
        for (const std::uint8_t* at = from; at + 3 <= end;) {
            const auto* zero = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
            if (zero == nullptr || zero + 3 > end)
                return end;
            if (zero[1] == 0 && zero[2] == 1)
                return zero;
            at = zero + 1;
        }
        return end;
    };
    for (const std::uint8_t* code = startCode(data); code < end;) {
        const std::uint8_t* const unit = code + 3;
        const std::uint8_t* const next = startCode(unit);
        const std::uint8_t* last = next;
        while (last > unit && last[-1] == 0) // the zero in front of a four-byte start code
            --last;
        // Empty units are skipped. A false answer from take ends the walk.
        if (last > unit && !take(unit - data, last - unit))
            return;
        code = next;
    }
}


} // namespace

ShowOrder::ShowOrder(const AVCodecParameters& codec)
{
    const std::uint8_t* extra = codec.extradata;
    const int size = codec.extradata_size;
    hevc_ = codec.codec_id == AV_CODEC_ID_HEVC;
    // A configuration record is recognised by the value 1 in its first byte and enough bytes for
    // its fixed header: 7 for H.264 and 23 for H.265.
    const bool avc = codec.codec_id == AV_CODEC_ID_H264 && extra != nullptr && size >= 7 && extra[0] == 1;
    const bool hvc = hevc_ && extra != nullptr && size >= 23 && extra[0] == 1;
    if (!avc && !hvc) {
        // Units behind start codes, with any parameter sets given ahead of
        // the stream kept the same way.
        lost_ = codec.codec_id != AV_CODEC_ID_H264 && !hevc_;
        // Here lengthSize_ stays 0, which makes next(data, size) find packet units by start codes
        // as well.
        if (!lost_ && extra != nullptr && size > 0) {
            forEachUnit(extra, size, [this, extra](std::int64_t at, std::int64_t length) {
                parameterSet(std::vector<std::uint8_t>(extra + at, extra + at + length));
                return true;
            });
        }
        return;
    }
    // Reads a big-endian two-byte length followed by that many bytes. A zero length or a run past
    // the extradata makes it return false, and the caller marks the order lost.
    const auto setAt = [&](int& at) {
        if (at + 2 > size)
            return false;
        const int length = (extra[at] << 8) | extra[at + 1];
        at += 2;
        if (length <= 0 || at + length > size)
            return false;
        parameterSet(std::vector<std::uint8_t>(extra + at, extra + at + length));
        at += length;
        return true;
    };
    if (avc) {
        // Sequence parameter sets, then picture ones, each behind a
        // two-byte length.
        lengthSize_ = (extra[4] & 0x03) + 1;
        int at = 5;
        for (int kind = 0; kind < 2 && !lost_; ++kind) {
            if (at >= size) {
                lost_ = true;
                break;
            }
            // The count of sequence sets is held in the low five bits, and the count of picture
            // sets in the whole byte.
            const int count = kind == 0 ? extra[at] & 0x1f : extra[at];
            ++at;
            for (int i = 0; i < count && !lost_; ++i)
                lost_ = !setAt(at);
        }
        return;
    }
    // Arrays of units of one type each.
    lengthSize_ = (extra[21] & 0x03) + 1;
    const int arrays = extra[22];
    int at = 23;
    for (int array = 0; array < arrays && !lost_; ++array) {
        if (at + 3 > size) {
            lost_ = true;
            break;
        }
        // The array's first byte is passed over, because parameterSet reads the type from each
        // unit's own header.
        const int count = (extra[at + 1] << 8) | extra[at + 2];
        at += 3;
        for (int i = 0; i < count && !lost_; ++i)
            lost_ = !setAt(at);
    }
}

void ShowOrder::parameterSet(const std::vector<std::uint8_t>& unit)
{
    // H.265 unit headers are two bytes and H.264 ones one. A unit with no payload after its header
    // is ignored.
    const std::size_t header = hevc_ ? 2 : 1;
    if (unit.size() <= header)
        return;
    std::vector<std::uint8_t> payload;
    payloadOf(unit.data() + header, unit.size() - header, payload);
    if (hevc_)
        hevcParameterSet((unit[0] >> 1) & 0x3f, payload);
    else
        avcParameterSet(unit[0] & 0x1f, payload);
}

void ShowOrder::avcParameterSet(int type, const std::vector<std::uint8_t>& payload)
{
    Bits bits(payload);
    if (type == 7) {
        const std::uint32_t profile = bits.u(8);
        bits.u(16); // constraint flags, level
        const std::uint32_t id = bits.ue();
        Sequence sequence;
        if (highProfile(profile)) {
            const std::uint32_t chroma = bits.ue();
            if (chroma == 3)
                sequence.separatePlanes = bits.u(1) != 0;
            bits.ue(); // bit depths
            bits.ue();
            bits.u(1);
            if (bits.u(1) != 0) { // scaling matrices
                // The scaling lists are parsed only to move past them: 8 lists, or 12 when the
                // chroma value is 3. The first six lists hold 16 entries and the rest 64.
                for (int list = 0; list < (chroma != 3 ? 8 : 12) && bits.good(); ++list) {
                    if (bits.u(1) == 0)
                        continue;
                    const int entries = list < 6 ? 16 : 64;
                    std::int32_t last = 8;
                    std::int32_t next = 8;
                    for (int j = 0; j < entries && bits.good(); ++j) {
                        if (next != 0)
                            next = (last + bits.se() + 256) % 256;
                        last = next == 0 ? last : next;
                    }
                }
            }
        }
        sequence.frameNumBits = static_cast<int>(bits.ue()) + 4;
        sequence.orderType = static_cast<int>(bits.ue());
        if (sequence.orderType == 0)
            sequence.orderLsbBits = static_cast<int>(bits.ue()) + 4;
        if (sequence.orderType == 1) {
            bits.u(1);
            bits.se();
            bits.se();
            const std::uint32_t cycle = bits.ue();
            for (std::uint32_t i = 0; i < cycle && bits.good(); ++i)
                bits.se();
        }
        // Only the order types 0 and 2 later yield a count. Type 1 makes avcPicture return
        // nothing.
        if (sequence.orderType <= 2) {
            bits.ue(); // reference frames
            sequence.gapsAllowed = bits.u(1) != 0;
            bits.ue(); // size in macroblocks
            bits.ue();
            sequence.framesOnly = bits.u(1) != 0;
        }
        // The id and bit-width limits keep the table small and every later shift within 64 bits.
        if (bits.good() && id < 32 && sequence.frameNumBits <= 16 && sequence.orderLsbBits <= 16)
            sequences_[static_cast<int>(id)] = sequence;
    } else if (type == 8) {
        const std::uint32_t id = bits.ue();
        Picture picture;
        picture.sequence = static_cast<int>(bits.ue());
        bits.u(1); // entropy coding
        picture.bottomOrderPresent = bits.u(1) != 0;
        if (bits.good() && id < 256)
            pictures_[static_cast<int>(id)] = picture;
    }
}

void ShowOrder::hevcParameterSet(int type, const std::vector<std::uint8_t>& payload)
{
    Bits bits(payload);
    if (type == kHevcSequenceSet) {
        bits.u(4); // video parameter set
        const int subLayers = static_cast<int>(bits.u(3));
        bits.u(1);
        skipProfileTierLevel(bits, subLayers);
        const std::uint32_t id = bits.ue();
        Sequence sequence;
        if (bits.ue() == 3)
            sequence.separatePlanes = bits.u(1) != 0;
        bits.ue(); // size
        bits.ue();
        if (bits.u(1) != 0) { // conformance window
            for (int i = 0; i < 4; ++i)
                bits.ue();
        }
        bits.ue(); // bit depths
        bits.ue();
        sequence.orderLsbBits = static_cast<int>(bits.ue()) + 4;
        // A set is stored only when the whole read stayed inside the payload.
        if (bits.good() && id < 16 && sequence.orderLsbBits <= 16)
            sequences_[static_cast<int>(id)] = sequence;
    } else if (type == kHevcPictureSet) {
        const std::uint32_t id = bits.ue();
        Picture picture;
        picture.sequence = static_cast<int>(bits.ue());
        // These are the fields the slice header parsing needs in order to reach the order count.
        picture.dependentSlices = bits.u(1) != 0;
        picture.outputFlag = bits.u(1) != 0;
        picture.extraBits = static_cast<int>(bits.u(3));
        if (bits.good() && id < 64)
            pictures_[static_cast<int>(id)] = picture;
    }
}

std::pair<const ShowOrder::Picture*, const ShowOrder::Sequence*> ShowOrder::parameterSets(std::uint32_t id) const
{
    // The picture parameter set a slice names, and the sequence one it names.
    const auto picture = pictures_.find(static_cast<int>(std::min<std::uint32_t>(id, 1u << 16)));
    if (picture == pictures_.end())
        return {nullptr, nullptr};
    const auto sequence = sequences_.find(picture->second.sequence);
    if (sequence == sequences_.end())
        return {nullptr, nullptr};
    return {&picture->second, &sequence->second};
}

std::int64_t ShowOrder::orderCount(std::int64_t lsb, int bits) const
{
    // The most significant part follows on from the previous reference
    // picture's count.
    const std::int64_t most = std::int64_t{1} << bits;
    // With 4 bits (16 values) and a previous lsb of 14, an lsb of 2 means the counter wrapped
    // forward, so msb grows by 16. A previous lsb of 2 and an lsb of 14 means a step back, so msb
    // falls by 16.
    std::int64_t msb = previousMsb_;
    if (lsb < previousLsb_ && previousLsb_ - lsb >= most / 2)
        msb += most;
    else if (lsb > previousLsb_ && lsb - previousLsb_ > most / 2)
        msb -= most;
    return msb;
}

bool ShowOrder::numbersOn(std::uint32_t frameNum, bool idr, bool reference, const Sequence& sequence)
{
    // An IDR picture is number 0. Without gaps allowed, any other picture
    // has the number of the reference picture before it (a second field)
    // or the next. A picture that drops all references (a memory
    // management operation this does not read) makes the next ones count
    // from 0 again, so 0 and 1 always pass.
    bool follows = true;
    if (idr) {
        follows = frameNum == 0;
    } else if (previousReference_ >= 0 && !sequence.gapsAllowed && sequence.orderType <= 2) {
        const auto previous = static_cast<std::uint32_t>(previousReference_);
        const std::uint32_t wrap = std::uint32_t{1} << sequence.frameNumBits;
        // With 4 frame-number bits and a previous reference of 15, frame number 0 passes as (15 +
        // 1) % 16.
        follows = frameNum == previous || frameNum == (previous + 1) % wrap || frameNum <= 1;
    }
    // Only reference pictures and IDR pictures move the number that later pictures are checked
    // against.
    if (idr || reference)
        previousReference_ = frameNum;
    return follows;
}

std::optional<std::int64_t> ShowOrder::avcPicture(int header, const std::vector<std::uint8_t>& payload)
{
    Bits bits(payload);
    bits.ue(); // first macroblock
    // Slice types 5 to 9 repeat 0 to 4, hence the % 5. The values 2 and 4 are the intra types.
    const std::uint32_t sliceType = bits.ue() % 5;
    intra_ = sliceType == 2 || sliceType == 4;
    const auto [picture, sequenceOf] = parameterSets(bits.ue());
    if (picture == nullptr)
        return std::nullopt;
    const Sequence& sequence = *sequenceOf;
    if (sequence.separatePlanes)
        bits.u(2);
    const std::uint32_t frameNum = bits.u(sequence.frameNumBits);
    if (!sequence.framesOnly && bits.u(1) != 0)
        return std::nullopt; // a field picture
    // A unit type of 5 is an IDR picture. Non-zero bits under 0x60 mark a reference picture.
    const bool idr = (header & 0x1f) == 5;
    randomAccess_ = idr;
    followsOn_ = numbersOn(frameNum, idr, (header & 0x60) != 0, sequence);
    if (idr)
        bits.ue();
    // A new period starts at each IDR picture, and also at the first picture while period_ is
    // still below 0.
    if (idr || period_ < 0) {
        ++period_;
        inPeriod_ = 0;
        previousMsb_ = 0;
        previousLsb_ = 0;
    }
    std::int64_t order = 0;
    if (sequence.orderType == 0) {
        const std::int64_t lsb = bits.u(sequence.orderLsbBits);
        const std::int64_t bottom = picture->bottomOrderPresent ? bits.se() : 0;
        const std::int64_t msb = orderCount(lsb, sequence.orderLsbBits);
        // The bottom field's offset can only lower the count, never raise it.
        order = msb + lsb + std::min<std::int64_t>(0, bottom);
        if ((header & 0x60) != 0) { // a reference picture
            previousMsb_ = msb;
            previousLsb_ = lsb;
        }
    } else if (sequence.orderType == 2) {
        // For order type 2 the count is the picture's index within its period, because such
        // streams are shown in decode order.
        order = inPeriod_; // shown in decode order
    } else {
        return std::nullopt;
    }
    if (!bits.good())
        return std::nullopt;
    // Pictures whose header failed to parse do not advance the index.
    ++inPeriod_;
    return order;
}

std::optional<std::int64_t> ShowOrder::hevcPicture(int type, int layer, const std::vector<std::uint8_t>& payload)
{
    Bits bits(payload);
    if (bits.u(1) == 0)
        return std::nullopt; // not the first segment of its picture
    const bool irap = type >= kHevcFirstIrap && type <= kHevcLastIrap;
    randomAccess_ = irap;
    if (irap)
        bits.u(1);
    const auto [picture, sequenceOf] = parameterSets(bits.ue());
    if (picture == nullptr)
        return std::nullopt;
    const Sequence& sequence = *sequenceOf;
    bits.u(picture->extraBits);
    bits.ue(); // slice type
    if (picture->outputFlag)
        bits.u(1);
    if (sequence.separatePlanes)
        bits.u(2);
    const bool idr = type == kHevcIdrWithLeading || type == kHevcIdrAlone;
    // An IDR slice carries no lsb field, so it counts as 0.
    const std::int64_t lsb = idr ? 0 : bits.u(sequence.orderLsbBits);
    // An IDR or BLA picture starts the count anew, and the first picture.
    const bool anew = (irap && type <= kHevcIdrAlone) || period_ < 0;
    if (anew) {
        ++period_;
        previousMsb_ = 0;
        previousLsb_ = 0;
    }
    const std::int64_t msb = anew ? 0 : orderCount(lsb, sequence.orderLsbBits);
    // Later counts follow on from the last picture of the lowest layer
    // that others may be made from (not a leading or sub-layer one).
    const bool subLayerOnly = type <= 14 && type % 2 == 0;
    const bool leading = type >= 6 && type <= 9;
    if (layer == 0 && !subLayerOnly && !leading) {
        previousMsb_ = msb;
        previousLsb_ = lsb;
    }
    if (!bits.good())
        return std::nullopt;
    return msb + lsb;
}

std::optional<std::int64_t> ShowOrder::next(const ByteReader& read, std::int64_t size)
{
    // lost_ is cleared only by a decoded slice. So once a packet yields no order, every later call
    // returns nothing.
    if (lost_ || lengthSize_ == 0)
        return std::nullopt;
    lost_ = true; // until a slice header has been read
    followsOn_ = true;
    std::int64_t at = 0;
    std::array<std::uint8_t, 4> field{};
    // The loop stops once only a length field or less is left in the packet.
    while (at + lengthSize_ < size) {
        if (read(at, field.data(), lengthSize_) < lengthSize_)
            return std::nullopt;
        std::int64_t length = 0;
        for (int i = 0; i < lengthSize_; ++i)
            length = (length << 8) | field[static_cast<std::size_t>(i)];
        at += lengthSize_;
        // A unit shorter than its header, or one that runs past the packet, ends the search with
        // no order.
        if (length < (hevc_ ? 2 : 1) || at + length > size)
            return std::nullopt;
        // An engaged Unit ends the search: either with a count, or with an empty value when the
        // slice could not be read. An empty Unit means a unit to pass over.
        if (const Unit unit = unitAt(read, at, length))
            return *unit;
        at += length;
    }
    return std::nullopt;
}

std::optional<std::int64_t> ShowOrder::next(const std::uint8_t* data, std::int64_t size)
{
    const ByteReader memory = memoryReader(data, size);
    // Length-prefixed streams, lost streams and null data go the way of ByteReader. Only
    // start-code streams walk the bytes here.
    if (lengthSize_ > 0 || lost_ || data == nullptr)
        return next(memory, size);
    lost_ = true; // until a slice header has been read
    followsOn_ = true;
    std::optional<std::int64_t> order;
    forEachUnit(data, size, [&](std::int64_t at, std::int64_t length) {
        const Unit unit = unitAt(memory, at, length);
        if (unit)
            order = *unit;
        // The walk stops at the first unit that settles the answer, whether or not it holds an
        // order.
        return !unit;
    });
    return order;
}

ShowOrder::Unit ShowOrder::unitAt(const ByteReader& read, std::int64_t at, std::int64_t length)
{
    const std::int64_t headerBytes = hevc_ ? 2 : 1;
    std::array<std::uint8_t, 2> header{};
    if (length < headerBytes || read(at, header.data(), headerBytes) < headerBytes)
        return Unit(std::in_place, std::nullopt);
    const int type = hevc_ ? (header[0] >> 1) & 0x3f : header[0] & 0x1f;
    const bool parameters = hevc_ ? type == kHevcSequenceSet || type == kHevcPictureSet : type == 7 || type == 8;
    const bool slice = hevc_ ? type <= kHevcLastIrap : type == 1 || type == 5;
    // The H.265 temporal id is stored plus one, so 1 here becomes layer 0.
    const int temporalLayer = hevc_ ? (header[1] & 0x07) - 1 : 0;
    // The six-bit layer id spans the two header bytes. Units of any layer but 0 are passed over.
    const bool baseLayer = !hevc_ || (((header[0] & 0x01) << 5) | (header[1] >> 3)) == 0;
    if (!baseLayer || !(parameters || slice))
        return std::nullopt;
    const std::size_t wanted = parameters ? kMostParameterSetBytes : kSliceHeaderBytes;
    unit_.resize(static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(wanted))));
    const std::int64_t got = read(at, unit_.data(), static_cast<std::int64_t>(unit_.size()));
    // A read that returns only the header, or less, ends the search with no order.
    if (got <= headerBytes)
        return Unit(std::in_place, std::nullopt);
    unit_.resize(static_cast<std::size_t>(got));
    if (parameters) {
        parameterSet(unit_);
        return std::nullopt;
    }
    payloadOf(unit_.data() + headerBytes, unit_.size() - static_cast<std::size_t>(headerBytes), payload_);
    const std::optional<std::int64_t> order =
        hevc_ ? hevcPicture(type, temporalLayer, payload_) : avcPicture(header[0], payload_);
    if (!order)
        return Unit(std::in_place, std::nullopt);
    lost_ = false;
    // The period sits in the high 32 bits. The count is offset by 2^31 so that a negative count
    // keeps the key rising. For example, period 1 with count -2 gives 2^32 + 2147483646, so keys
    // sort by period first and then by count.
    return (period_ << 32) + (*order + (std::int64_t{1} << 31));
}

} // namespace marlo::platform
