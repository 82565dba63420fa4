#include "recorders.h"

#include "fixture_video.h"
#include "platform/player/videoplayer.h"
#include "shell/startup.h"
#include "video/ui/videowindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace marlo::test {

RecordingMainHost::RecordingMainHost()
    : mdi_(new QMdiArea(&window_))
{
    // The MDI area fills the window except for a 40-pixel strip, and the window is shown before
    // any video window is put into the area.
    window_.resize(1000, 800);
    mdi_->resize(1000, 760);
    window_.show();
}

void RecordingMainHost::setStatus(int index, const QString& text)
{
    // at() throws for an index outside 0..3 rather than writing past the array; only index 0 is
    // also appended to the log.
    statusText.at(static_cast<std::size_t>(index)) = text;
    if (index == 0)
        status0Log << text;
}

void RecordingMessages::show(const shell::Message& message, std::function<void()> closed)
{
    // The callback is not run here; it stays queued until close() is called for this message.
    shown.push_back(message);
    pending_.push_back(std::move(closed));
}

void RecordingMessages::close(bool dontShowAgain)
{
    if (pending_.empty())
        return;
    // The callback is taken out and erased before it runs, so a callback that shows a new message
    // queues it behind the others.
    std::function<void()> closed = std::move(pending_.front());
    pending_.erase(pending_.begin());
    // Ticking the box only turns the message off when the message offers the box.
    if (state_.MessageHasCheckBox && dontShowAgain)
        state_.ShowMessageAgain = false;
    if (closed)
        closed();
}

VideoHarness::VideoHarness()
    : state(shell::makeAppState(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("config/m.conf"))))
{
    // The config folder must exist before settings are loaded from config/m.conf; the recorders
    // are put into the state before the video UI is built from it.
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    shell::LoadSettings(state);
    state.services.main = &host;
    state.services.messages = &messages;
    folder = dir.filePath(QStringLiteral("videos"));
    QDir().mkpath(folder);
    ui = std::make_unique<video::VideoUi>(state);
    commands().openVideosDialog = [this](shell::AppState& s) {
        ++dialogShown;
        if (nextChoice.isEmpty()) {
            // An empty choice cancels the dialog, and the selection is left as it was.
            s.OpenCancelled = true;
            return;
        }
        s.SelectedFiles = nextChoice;
        s.SelectedFileCount = static_cast<std::int32_t>(nextChoice.size());
        s.SelectedFolder = folder;
        s.CurrentFolder = folder;
    };
}

VideoHarness::~VideoHarness()
{
    // The UI is destroyed first, while the host and messages are still set in the state; only then
    // are the services cleared.
    ui.reset();
    state.services = {};
}

platform::VideoPlayer& VideoHarness::player() { return ui->loadVideoWindow().player(); }

QString VideoHarness::place(const QString& source, const QString& name)
{
    const QString target = QDir(folder).filePath(name);
    // QFile::copy does not overwrite an existing file, so the old target is removed first.
    QFile::remove(target);
    QFile::copy(source, target);
    return target;
}

void VideoHarness::open(const QStringList& names)
{
    nextChoice = names;
    commands().OpenVideoNow_Click();
}

void VideoHarness::store(const QString& key, const QString& value)
{
    state.Settings->SaveSetting(state.SettingsSection, key, value);
}

namespace {
FixtureVideo byName(const char* suffix)
{
    for (const FixtureVideo& video : fixtureVideos()) {
        if (video.suffix == QLatin1String(suffix))
            return video;
    }
    // No fixture with that ending gives an empty FixtureVideo.
    return {};
}
} // namespace

QString mpgVideo() { return numberedVideo(byName(".mpg")); }
QString aviVideo() { return numberedVideo(byName(".avi")); }
QString wmvVideo() { return numberedVideo(byName(".wmv")); }

QString longVideo()
{
    // The file is made from a generated 64x48 test pattern at 5 frames a second, cut at 500
    // frames.
    return fixtureFile(QStringLiteral("long_100s_5fps.avi"),
                       {"-f", "lavfi", "-i", "testsrc=s=64x48:r=5", "-frames:v", "500", "-c:v", "mpeg4", "-g", "10"});
}

} // namespace marlo::test
