#include "routecheck.h"

#include "fixture_video.h"

#include "platform/player/videodecoder.h"

#include <QCryptographicHash>
#include <QImage>

#include <algorithm>
#include <random>

namespace marlo::test {

namespace {

struct Shown {
    QByteArray hash; // of the picture's pixels; empty without a picture
    int number = -1;
    bool shown = false; // false: the call was refused
};

Shown shownBy(platform::VideoDecoder& decoder)
{
    const QImage image = decoder.currentImage();
    if (image.isNull())
        return {};
    return {QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()), QCryptographicHash::Sha1),
            frameNumberOf(image), true};
}

class Routes {
public:
    Routes(const QString& path, RouteCheck& check, const std::function<void(const std::string&)>& log)
        : path_(path), check_(check), log_(log)
    {
    }

    bool walk()
    {
        platform::VideoDecoder walker;
        check_.openResult = walker.open(path_);
        if (check_.openResult != 0)
            return false;
        check_.scanResult = walker.completeScan();
        walked_ = walkAll(walker, "walk");
        check_.walked = static_cast<std::int64_t>(walked_.size());
        check_.counted = walker.frameCount();
        for (const Shown& shown : walked_)
            check_.numbers.push_back(shown.number);
        // The walking decoder jumps back into what it walked.
        for (std::int64_t target : {check_.walked / 2, std::int64_t{1}, check_.walked - 1, check_.walked / 3})
            reach(walker, target, "walk-jump");
        return true;
    }

    // Walks again with a decoder of its own: every frame must show the
    // picture the first walk showed, or be refused again, whatever the
    // timing of the decoder's threads.
    void walkAgain()
    {
        platform::VideoDecoder walker;
        if (!openAgain(walker, "walk-again"))
            return;
        const std::vector<Shown> again = walkAll(walker, "walk-again");
        const std::size_t frames = std::max(again.size(), walked_.size());
        for (std::size_t frame = 0; frame < frames; ++frame) {
            const Shown shown = frame < again.size() ? again[frame] : Shown{};
            const bool walkedThere = frame < walked_.size() && walked_[frame].shown;
            const auto at = static_cast<std::int64_t>(frame);
            if (!shown.shown && walkedThere)
                mismatch(at, "walk-again", shown, "refused where the first walk showed a picture");
            else if (shown.shown && !walkedThere)
                mismatch(at, "walk-again", shown, "a picture where the first walk was refused");
            else if (shown.shown && shown.hash != walked_[frame].hash)
                mismatch(at, "walk-again", shown, "another picture");
        }
    }

    // Opens a decoder of a route's own and counts the frames; false when
    // the file that opened for the walk does not open again.
    bool openAgain(platform::VideoDecoder& decoder, const char* route)
    {
        if (decoder.open(path_) != 0) {
            mismatch(0, route, Shown{}, "the file did not open again");
            return false;
        }
        decoder.completeScan();
        return true;
    }

    void jumps(std::uint32_t seed, int count)
    {
        platform::VideoDecoder jumper;
        if (!openAgain(jumper, "jump"))
            return;
        const std::int64_t frames = std::max<std::int64_t>(check_.walked, jumper.frameCount());
        std::vector<std::int64_t> targets{frames / 2, frames - 1, 0, 5, frames / 3};
        std::mt19937 random(seed);
        for (int i = 0; i < count && frames > 0; ++i)
            targets.push_back(static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(frames)));
        // What a seek leaves to be made afterwards is made in part or whole
        // (given up after a few pictures) before the next jump.
        for (std::int64_t target : targets) {
            reach(jumper, target, "jump");
            fillSome(jumper, random);
        }
    }

    // Jumps to `targets` in turn on a fresh decoder; with `filled`, what each
    // jump left the decoder to make is made before the next one.
    void path(const std::vector<std::int64_t>& targets, bool filled)
    {
        const char* route = filled ? "path-filled" : "path";
        platform::VideoDecoder jumper;
        if (!openAgain(jumper, route))
            return;
        for (std::int64_t target : targets) {
            reach(jumper, target, route);
            while (filled && jumper.fillWanted())
                jumper.fill([] { return false; });
        }
    }

    void steps(std::uint32_t seed)
    {
        platform::VideoDecoder stepper;
        if (!openAgain(stepper, "step"))
            return;
        const std::int64_t frames = std::max<std::int64_t>(check_.walked, stepper.frameCount());
        if (frames <= 0)
            return;
        std::mt19937 random(seed ^ 0x5eed5eedU);
        std::int64_t at = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(frames));
        if (!reach(stepper, at, "step"))
            return;
        fillSome(stepper, random);
        for (int i = 0; i < 16 && at > 0; ++i) {
            if (!reach(stepper, --at, "step"))
                return;
        }
        for (int i = 0; i < 32 && at + 1 < frames; ++i) {
            if (!reach(stepper, ++at, "step"))
                return;
        }
        // From the last frame back to the first.
        at = std::max(check_.walked, stepper.frameCount()) - 1;
        if (!reach(stepper, at, "back"))
            return;
        while (at > 0) {
            if (!reach(stepper, --at, "back"))
                return;
        }
    }

private:
    // Lets the decoder make what a request left it to make, giving up after
    // a random number of pictures (or not at all).
    static void fillSome(platform::VideoDecoder& decoder, std::mt19937& random)
    {
        const int pictures = static_cast<int>(random() % 8U);
        int asked = 0;
        for (int run = 0; run < 4 && decoder.fillWanted(); ++run)
            decoder.fill([&] { return pictures < 7 && ++asked > pictures; });
    }

    // Every number in turn from frame 0 up to the count (which the walk may
    // lower as it finds where the pictures end); a refused one is passed.
    std::vector<Shown> walkAll(platform::VideoDecoder& walker, const char* route)
    {
        std::vector<Shown> walked{shownBy(walker)};
        walked.back().shown = true;
        tell(route, 0, 0, walked.back());
        for (std::int64_t frame = 1; frame < walker.frameCount(); ++frame) {
            const int result = walker.showFrame(frame);
            if (result != 0) {
                tell(route, frame, result, Shown{});
                walked.push_back(Shown{});
                continue;
            }
            if (walker.currentFrame() != frame) {
                mismatch(frame, route, Shown{}, "the step landed on another frame");
                break;
            }
            walked.push_back(shownBy(walker));
            walked.back().shown = true;
            tell(route, frame, 0, walked.back());
        }
        walked.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(walked.size()), walker.frameCount())));
        return walked;
    }

    // Shows `target` on `decoder` and compares it with the walk; false when
    // the call was refused.
    bool reach(platform::VideoDecoder& decoder, std::int64_t target, const char* route)
    {
        if (target < 0)
            return false;
        const int result = decoder.showFrame(target);
        const bool walkedThere = target < check_.walked && walked_[static_cast<std::size_t>(target)].shown;
        if (result != 0) {
            tell(route, target, result, Shown{});
            check_.refused += walkedThere ? 1 : 0;
            return false;
        }
        const Shown shown = shownBy(decoder);
        tell(route, target, 0, shown);
        if (decoder.currentFrame() != target) {
            mismatch(target, route, shown, "landed on frame " + std::to_string(decoder.currentFrame()));
        } else if (!walkedThere) {
            ++check_.walkRefused;
        } else if (shown.hash != walked_[static_cast<std::size_t>(target)].hash) {
            mismatch(target, route, shown, "another picture");
        }
        return true;
    }

    void tell(const char* route, std::int64_t frame, int result, const Shown& shown)
    {
        if (!log_)
            return;
        std::string line = std::string(route) + " " + std::to_string(frame);
        if (result != 0)
            line += " refused " + std::to_string(result);
        else
            line += " #" + std::to_string(shown.number) + " " + shown.hash.toHex().left(8).toStdString();
        log_(line);
    }

    void mismatch(std::int64_t frame, const char* route, const Shown& shown, std::string what)
    {
        RouteMismatch m;
        m.frame = frame;
        m.route = route;
        if (frame >= 0 && frame < static_cast<std::int64_t>(walked_.size()))
            m.walkedNumber = walked_[static_cast<std::size_t>(frame)].number;
        m.shownNumber = shown.number;
        m.what = std::move(what);
        check_.mismatches.push_back(std::move(m));
    }

    QString path_;
    RouteCheck& check_;
    const std::function<void(const std::string&)>& log_;
    std::vector<Shown> walked_;
};

} // namespace

int numberShownAfter(const QString& path, const std::vector<std::int64_t>& requests)
{
    platform::VideoDecoder decoder;
    if (decoder.open(path) != 0)
        return -3;
    decoder.completeScan();
    int result = 0;
    for (std::int64_t frame : requests)
        result = decoder.showFrame(frame);
    if (requests.empty() || result != 0 || decoder.currentFrame() != requests.back())
        return -2;
    return shownBy(decoder).number;
}

RouteCheck checkRoutes(const QString& path, std::uint32_t seed, int jumps,
                       const std::function<void(const std::string&)>& log, int walks,
                       const std::vector<std::vector<std::int64_t>>& paths)
{
    RouteCheck check;
    Routes routes(path, check, log);
    if (!routes.walk())
        return check;
    routes.jumps(seed, jumps);
    routes.steps(seed);
    for (int i = 1; i < walks; ++i)
        routes.walkAgain();
    for (const auto& targets : paths) {
        routes.path(targets, false);
        routes.path(targets, true);
    }
    return check;
}

} // namespace marlo::test
