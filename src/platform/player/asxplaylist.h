#pragma once

#include <QByteArray>
#include <QString>

namespace marlo::platform {

// Limits on a playlist: a real one is a few kilobytes, a handful of levels.
constexpr qint64 kAsxMaxBytes = qint64{1} << 20;
constexpr int kAsxMaxDepth = 16;
// Attributes of one element: a real one has a handful. The XML reader checks
// each attribute of an element against all before it, so an element with a
// hundred thousand would take minutes.
constexpr int kAsxMaxAttributes = 64;

// The address a playlist leads to, or why it leads nowhere.
struct AsxChoice {
    QString address; // a local path or an accepted network address
    QString error;   // readable reason when address is empty
    bool ok() const { return !address.isEmpty(); }
};

// True when the source names a playlist (ends in ".asx", any case).
bool isAsxPlaylist(const QString& source);

// Reads an ".asx" playlist and picks the first entry whose reference is a
// local file that exists or an accepted network address. Relative references
// are taken from the playlist's folder. References to further playlists are
// not followed. Too large, too deeply nested, an element with too many
// attributes, malformed XML, or any document type declaration (the road to
// entity expansion) is an error, and so is a playlist that is not a regular
// file (a FIFO, a device): it is refused without waiting or reading.
AsxChoice readAsxPlaylist(const QString& path);
AsxChoice chooseAsxEntry(const QByteArray& xml, const QString& baseFolder);

} // namespace marlo::platform
