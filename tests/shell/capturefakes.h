/*
 * Provides test doubles for the shell services the capture code calls, plus a fixture that wires
 * them into a program state built on a temporary folder. The doubles record what they are asked,
 * answer at once from preset fields, and run any callback synchronously, so a capture finishes
 * inside the calling test. The frame source returns whatever picture the test put in it and notes
 * the time-out it was asked with. The fixture also counts calls to the front, hint and tools
 * hooks. Its store helper writes settings the capture code reads back.
 */
#pragma once

// Recording and scripted stand-ins for the services the capture commands use.

#include "shell/appstate.h"
#include "shell/capturehost.h"
#include "shell/services.h"
#include "shell/startup.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace marlo::test {

struct RecordingMessages : shell::Messages {
    std::vector<shell::Message> shown;
    void show(const shell::Message& message, std::function<void()> closed) override
    {
        shown.push_back(message);
        // The close callback runs at once, so code waiting for the message to be dismissed
        // continues inside the same call.
        if (closed)
            closed();
    }
};

struct ScriptedFileDialogs : shell::FileDialogs {
    QStringList answer; // what the next dialog returns
    std::vector<shell::FileDialogRequest> requests;
    QStringList choose(const shell::FileDialogRequest& request) override
    {
        requests.push_back(request);
        // Every request gets the same answer, and the requests are kept for later checks.
        return answer;
    }
    QString chooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
};

struct RecordingMainHost : shell::MainHost {
    std::array<QString, 4> statusText;
    std::map<int, bool> cmds;
    // at() throws for an index outside 0 to 3, so a status index beyond the four panels fails the
    // test instead of writing past the array.
    void setStatus(int index, const QString& text) override { statusText.at(static_cast<std::size_t>(index)) = text; }
    QString status(int index) const override { return statusText.at(static_cast<std::size_t>(index)); }
    void setCmdsEnabled(int index, bool enabled) override { cmds[index] = enabled; }
    void setCmd2Enabled(int, bool) override {}
    void setCmd3Enabled(int, bool) override {}
    QWidget* window() override { return nullptr; }
    QMdiArea* mdiArea() override { return nullptr; }
    QString label2; // the hint label's text and whether it shows
    bool label2Shown = false;
    void setLabel2(const QString& text) override { label2 = text; }
    void setLabel2Visible(bool visible) override { label2Shown = visible; }
    // -1 never set, 0 disabled, 1 enabled
    int cmd(int index) const
    {
        const auto found = cmds.find(index);
        // Only indices that were set appear in the map, which tells "never touched" apart from
        // "disabled".
        return found == cmds.end() ? -1 : static_cast<int>(found->second);
    }
};

struct FakeFrames : shell::FrameSource {
    QImage frame;
    int calls = 0;
    int lastTimeoutMs = -1;
    bool pending = false; // a null frame may still come
    QImage stillAsPicture(int timeoutMs) override
    {
        ++calls;
        lastTimeoutMs = timeoutMs;
        // The same picture comes back on every call. A null frame together with pending set stands
        // for a source that is still opening.
        return frame;
    }
    bool stillPending() const override { return pending; }
};

// A picture with a few colour bands, so saved files can be told apart.
inline QImage testFrame(int width = 160, int height = 90, QColor colour = QColor(40, 90, 160))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // With the default 160 x 90 size, the red band covers x 0 to 39, and the white block covers x
    // 80 to 119 and y 0 to 44.
    painter.fillRect(0, 0, width / 4, height, QColor(200, 40, 40));
    painter.fillRect(width / 2, 0, width / 4, height / 2, QColor(250, 250, 250));
    return image;
}

// A program state on a temporary program folder with its folders made and a
// settings store, and recorders in its services.
struct CaptureFixture {
    // dir is declared before state, so it already exists when state's initializer reads
    // dir.path().
    QTemporaryDir dir;
    shell::AppState state;
    RecordingMessages messages;
    ScriptedFileDialogs dialogs;
    RecordingMainHost main;
    FakeFrames frames;
    int frontShown = -1; // -1 never set
    int hintShown = -1;
    int toolsOpened = 0;
    int toolsClosed = 0;
    shell::CaptureServices services;

    CaptureFixture()
        : state(shell::makeAppState(dir.path() + QStringLiteral("/program"), dir.path() + QStringLiteral("/settings.conf")))
    {
        // CurrentFolder is set after loading, so the fixture's folder wins over anything the
        // loaded settings put there.
        shell::LoadSettings(state);
        state.CurrentFolder = dir.path();
        state.services.messages = &messages;
        state.services.fileDialogs = &dialogs;
        state.services.main = &main;
        frames.frame = testFrame();
        services.frames = &frames;
        // The hooks capture this, so they update this fixture's own counters; -1 stays until a
        // hook fires.
        services.setFrontVisible = [this](bool on) { frontShown = on ? 1 : 0; };
        services.setHintVisible = [this](bool on) { hintShown = on ? 1 : 0; };
        services.openTools = [this](shell::KidHandle) { ++toolsOpened; };
        services.closeTools = [this] { ++toolsClosed; };
    }

    void store(const char* key, const QString& value)
    {
        // Writes under the program's settings section, where the capture code reads its options on
        // each capture.
        state.Settings->SaveSetting(state.SettingsSection, QString::fromLatin1(key), value);
    }
    QString autoSave() const { return state.ProgramFolder + QStringLiteral("/AutoSave"); }
};

} // namespace marlo::test
