/*
 * Sorts a typed source text into empty, local file, network or refused, and turns that into the
 * URL, protocol whitelist and read time-out FFmpeg opens it with. For memory blocks and local
 * regular files, withSourceBytes lends a byte reader, which checks that the sample tables fit and
 * finds an edit list that splices the video. openMediaSource ties these steps together: it checks
 * the tables first, then opens a memory block with no protocol allowed or an address through its
 * target and options. On every failure after the first check, the context is freed and left null.
 */
#include "platform/player/sourceaddress.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/player/movtables.h"

#include <QFile>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace marlo::platform {

namespace {

// Compared against the lower-cased scheme by isNetworkScheme; the protocol a scheme added here
// names must also be in kNetworkProtocols, or FFmpeg's whitelist refuses it.
constexpr std::array kNetworkSchemes = {
    "http", "https", "rtsp", "rtsps", "rtmp", "rtmps", "rtmpt", "rtmpts", "rtmpe", "rtmpte",
    "mms",  "mmsh",  "mmst", "ftp",
};

// Every protocol a network stream may need underneath: transport, encryption,
// the RTMP and MMS variants and HLS's decryption layer, which only wraps
// another whitelisted protocol.
constexpr const char* kNetworkProtocols =
    "http,https,tls,tcp,udp,rtp,srtp,rtsp,rtsps,rtmp,rtmps,rtmpt,rtmpts,rtmpe,rtmpte,ffrtmphttp,"
    "ffrtmpcrypt,mmsh,mmst,ftp,httpproxy,crypto";

// A network read that brings nothing for this long fails (microseconds).
constexpr const char* kNetworkReadTimeout = "15000000";

// The scheme at the start of the text, lower case, or empty when the text
// does not start with one ("name:" with letters, digits, '+', '-', '.').
QString leadingScheme(const QString& text)
{
    // No colon (-1) or a colon in front (":x") gives no scheme.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return {};
    const QString scheme = text.left(colon);
    if (!scheme.at(0).isLetter() || scheme.at(0).unicode() > 0x7f)
        return {};
    for (QChar c : scheme) {
        // The ASCII check is needed because isLetterOrNumber also accepts letters outside ASCII.
        const bool allowed = c.unicode() < 0x80 &&
            (c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.'));
        if (!allowed)
            return {};
    }
    return scheme.toLower();
}

bool hasControlCharacters(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

bool isNetworkScheme(const QString& scheme)
{
    for (const char* known : kNetworkSchemes) {
        if (scheme == QLatin1String(known))
            return true;
    }
    return false;
}

SourceAddress classifySourceAddress(const QString& source)
{
    SourceAddress address;
    address.text = source.trimmed();
    if (address.text.isEmpty())
        return address;
    // An absolute path is a file whatever its name holds.
    if (address.text.startsWith(QLatin1Char('/'))) {
        address.kind = SourceAddressKind::LocalFile;
        return address;
    }
    // A relative name such as "clip:1.mp4" reads as the scheme "clip" and is refused, while
    // "./clip:1.mp4" stays local.
    address.scheme = leadingScheme(address.text);
    if (address.scheme.isEmpty()) {
        address.kind = SourceAddressKind::LocalFile;
        return address;
    }
    // Refused is the default from here on, so each early return below refuses.
    address.kind = SourceAddressKind::Refused;
    if (!isNetworkScheme(address.scheme) || hasControlCharacters(address.text))
        return address;
    const QUrl url(address.text, QUrl::StrictMode);
    // A URL that parses but has no host, such as "http:foo", stays refused.
    if (url.isValid() && !url.host().isEmpty())
        address.kind = SourceAddressKind::Network;
    return address;
}

QString refusedAddressText(const SourceAddress& address)
{
    // A network scheme reaches Refused only through control characters or a URL that is invalid or
    // has no host.
    if (isNetworkScheme(address.scheme))
        return QStringLiteral("The address \"%1\" is not a valid network address.").arg(address.text);
    return QStringLiteral("Addresses starting with \"%1:\" are not played. Type a network address "
                          "(http, https, rtsp, rtmp or mms) or open a video file.")
        .arg(address.scheme);
}

MediaOpenTarget mediaOpenTarget(const SourceAddress& address)
{
    MediaOpenTarget target;
    switch (address.kind) {
    case SourceAddressKind::LocalFile:
        // Through the file protocol, so a name with a colon stays a name.
        target.url = "file:" + QFile::encodeName(address.text);
        target.protocols = "file";
        break;
    case SourceAddressKind::Network:
        target.url = address.text.toUtf8();
        target.protocols = kNetworkProtocols;
        break;
    // These leave the URL empty, which openMediaSource answers with AVERROR(EINVAL).
    case SourceAddressKind::Empty:
    case SourceAddressKind::Refused:
        break;
    }
    return target;
}

AVDictionary* mediaOpenOptions(const MediaOpenTarget& target, const SourceAddress& address)
{
    AVDictionary* options = nullptr;
    // With no protocols and no network address, nothing is set and the dictionary stays null.
    if (!target.protocols.isEmpty())
        av_dict_set(&options, "protocol_whitelist", target.protocols.constData(), 0);
    if (address.kind == SourceAddressKind::Network) {
        av_dict_set(&options, "rw_timeout", kNetworkReadTimeout, 0);
    }
    return options;
}

bool withSourceBytes(const MediaSource& source, const std::function<void(const ByteReader&, std::int64_t)>& use)
{
    if (source.isMemory()) {
        const QByteArray& bytes = *source.block;
        const ByteReader read = [&bytes](std::int64_t at, std::uint8_t* out, std::int64_t length) -> std::int64_t {
            // The reader gives 0 at or past the end and fewer bytes near it: with 10 bytes, a read
            // of 4 at 8 gives 2.
            if (at < 0 || at >= bytes.size())
                return 0;
            const std::int64_t count = std::min<std::int64_t>(length, bytes.size() - at);
            std::memcpy(out, bytes.constData() + at, static_cast<std::size_t>(count));
            return count;
        };
        use(read, bytes.size());
        return true;
    }
    if (source.address.kind != SourceAddressKind::LocalFile)
        return false;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then turns it away as
    // not regular.
    const int fd = ::open(QFile::encodeName(source.address.text).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (regular) {
        const ByteReader read = [fd](std::int64_t at, std::uint8_t* out, std::int64_t length) {
            return readAt(fd, out, at, length);
        };
        use(read, status.st_size);
    }
    ::close(fd);
    return regular;
}

bool sourceTablesFit(const MediaSource& source)
{
    // A file that cannot be read here: the demuxer tells why.
    bool fits = true;
    // A network source never runs the lambda, so it counts as fitting.
    withSourceBytes(source, [&fits](const ByteReader& read, std::int64_t size) { fits = movTablesFit(read, size); });
    return fits;
}

MovEdits splicingVideoEdits(const MediaSource& source)
{
    MovEdits edits;
    withSourceBytes(source, [&edits](const ByteReader& read, std::int64_t size) { edits = movVideoEdits(read, size); });
    // A non-empty result therefore always means a splicing edit list.
    if (!editsSplice(edits))
        edits.entries.clear();
    return edits;
}

void addVideoOpenOptions(AVDictionary** options, const MediaSource& source)
{
    if (!splicingVideoEdits(source).entries.empty())
        av_dict_set(options, "ignore_editlist", "1", 0);
}

int openMediaSource(AVFormatContext** format, const MediaSource& source, bool forVideo)
{
    // A null context is returned untouched; every later failure leaves *format null.
    if (format == nullptr || *format == nullptr)
        return AVERROR(EINVAL);
    if (!sourceTablesFit(source)) {
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR_INVALIDDATA;
    }
    if (source.isMemory()) {
        AVDictionary* options = nullptr;
        // "none" lets the demuxer open no protocol for anything the data in memory refers to.
        av_dict_set(&options, "protocol_whitelist", "none", 0);
        if (forVideo)
            addVideoOpenOptions(&options, source);
        const int result = openMemoryInput(format, source.block, &options);
        av_dict_free(&options);
        return result;
    }
    const MediaOpenTarget target = mediaOpenTarget(source.address);
    if (target.url.isEmpty()) {
        avformat_free_context(*format);
        *format = nullptr;
        return AVERROR(EINVAL);
    }
    AVDictionary* options = mediaOpenOptions(target, source.address);
    if (forVideo)
        addVideoOpenOptions(&options, source);
    // avformat_open_input takes out the options it used; av_dict_free releases the rest.
    const int result = avformat_open_input(format, target.url.constData(), nullptr, &options);
    av_dict_free(&options);
    return result; // avformat_open_input frees the context on failure
}

} // namespace marlo::platform
