#pragma once

#include "platform/player/playererror.h"
#include "platform/player/videoplayer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QString>

namespace marlo::test {

// Writes a small file for a test; its path, or empty when it failed.
inline QString writeTestFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

inline QByteArray readTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until the player's frames are counted; false after the time-out.
inline bool waitUntilCounted(platform::VideoPlayer& player, int timeoutMs = 30000)
{
    QSignalSpy counted(&player, &platform::VideoPlayer::framesCounted);
    if (player.frameCount() >= 0 || player.lastError() != platform::PlayerErrorCounting)
        return true;
    return counted.wait(timeoutMs);
}

} // namespace marlo::test
