/*
 * Path and file helpers for the video shell: file lengths and existence, spotting a video by its
 * last four characters, picking the accepted videos of a multi-file choice, and splitting a video
 * path into folder and name. Several of them leave their result in AppState fields (ApiResult,
 * NotAVideo, CurrentVideoName, ScratchPath) instead of returning it, so callers read those fields
 * after the call.
 */
#include "shell/marlobas.h"

#include "platform/programfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace marlo::shell {

namespace {

// The file's length in bytes; 0 for a missing file, a folder or an empty path.
qint64 fileLength(const QString& path)
{
    // An empty path is answered at once, without a file lookup.
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    // Folders and missing paths both give 0, so callers cannot tell them from an empty file.
    return info.isFile() ? info.size() : 0;
}

} // namespace

bool FileExists(AppState& state, const QString& path)
{
    // The length stays in ApiResult for callers that read it later, and a zero-byte file counts as
    // absent.
    state.ApiResult = fileLength(path);
    return state.ApiResult != 0;
}

bool FileExists(const QString& path)
{
    return fileLength(path) > 0;
}

bool isVideoName(const QString& path)
{
    // Trimming comes after the cut, so "a.avi " gives "avi " and then "avi", which matches no
    // ending, while "CLIP.MPEG" gives "mpeg", which does.
    const QString ending = path.right(4).toLower().trimmed();
    return std::any_of(kVideoEndings.begin(), kVideoEndings.end(),
                       [&ending](const char* video) { return ending == QLatin1String(video); });
}

void ClassifyVideoFile(AppState& state, const QString& path)
{
    state.NotAVideo = !isVideoName(path);
}

QStringList AcceptedVideoPaths(AppState& state)
{
    QStringList accepted;
    // Only entries that exist are read: a SelectedFileCount of 5 with 3 entries reads 3.
    const int count = std::min<int>(state.SelectedFileCount, static_cast<int>(state.SelectedFiles.size()));
    for (int i = 0; i < count; ++i) {
        const QString entry = state.SelectedFiles.at(i);
        if (entry.trimmed().isEmpty())
            continue;
        ClassifyVideoFile(state, entry);
        if (state.NotAVideo) {
            // NotAVideo is cleared again so that a skipped entry does not leave it set for the
            // caller.
            state.NotAVideo = false;
            continue;
        }
        accepted.append(QDir::isAbsolutePath(entry) ? entry : platform::joinPath(state.CurrentFolder, entry));
    }
    return accepted;
}

void SplitVideoPath(AppState& state, const QString& path)
{
    const QString trimmed = path.trimmed();
    // An address is a name for the player, not a path on disk.
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (url.match(trimmed).hasMatch())
        return;
    // The later of the two separators wins, so a mixed path splits right: "C:\clips/a.avi" splits
    // at index 8 into "C:\clips" and "a.avi".
    const qsizetype i = std::max(trimmed.lastIndexOf(QLatin1Char('\\')), trimmed.lastIndexOf(QLatin1Char('/')));
    if (i < 0)
        return;
    // Only the name is cut at a NUL; the folder part is kept whole.
    state.CurrentVideoName = StripAtNull(QStringView(trimmed).mid(i + 1));
    state.ScratchPath = trimmed.left(i);
}

QString StripAtNull(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return (nul < 0 ? text : text.left(nul)).toString();
}

QString ShortPathName(const QString& path)
{
    return path;
}

QString GetWindowsFolder()
{
    return platform::programFolder();
}

} // namespace marlo::shell
