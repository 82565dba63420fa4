/*
 * Reads an ASX playlist and chooses the single address the player will open. readAsxPlaylist opens
 * the path as a regular file, reads at most one byte past the size cap, and passes the bytes and
 * the playlist's folder to chooseAsxEntry. That function first refuses oversized text and
 * over-long attribute lists with a cheap byte scan. It then walks the XML with QXmlStreamReader,
 * refusing document types, entity references and deep nesting. The first ref inside an entry whose
 * href resolves to a usable address wins, but a parse error later in the text still discards it.
 */
#include "platform/player/asxplaylist.h"

#include "platform/player/sourceaddress.h"
#include "platform/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace marlo::platform {

namespace {

bool named(QStringView name, const char* wanted)
{
    // Case-insensitive, so "ASX", "Asx" and "asx" all match.
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

QString attribute(const QXmlStreamAttributes& attributes, const char* wanted)
{
    // The first attribute whose name matches wins; an absent attribute gives an empty string.
    for (const QXmlStreamAttribute& a : attributes) {
        if (named(a.name(), wanted))
            return a.value().toString().trimmed();
    }
    return {};
}

// The address a reference gives, when the player may open it; else empty.
QString playableReference(const QString& href, const QString& baseFolder)
{
    if (href.isEmpty())
        return {};
    QString path;
    const SourceAddress address = classifySourceAddress(href);
    // Network addresses are returned as classified, without any check on disk.
    if (address.kind == SourceAddressKind::Network)
        return address.text;
    if (address.kind == SourceAddressKind::Refused) {
        if (address.scheme != QLatin1String("file"))
            return {};
        const QUrl url(address.text);
        if (!url.isLocalFile() || !url.host().isEmpty())
            return {};
        path = url.toLocalFile();
    } else {
        // Other addresses are treated as paths relative to the playlist's folder; an absolute path
        // comes back unchanged.
        path = QDir(baseFolder).absoluteFilePath(address.text);
    }
    const QFileInfo info(path);
    // Empty files and other playlists are rejected, so a reference never leads into a further
    // playlist.
    if (!info.isFile() || info.size() <= 0 || isAsxPlaylist(path))
        return {};
    return info.absoluteFilePath();
}

// The most attributes on one element, found in one pass over the text: each
// "=" outside quoted values inside a tag starts one. Comments, processing
// instructions and character data are passed over; a document type
// declaration ends the count (the reader refuses it as it meets it). Only
// tags the reader would accept up to that point need to be counted right.
int mostAttributesOnAnElement(const QByteArray& xml)
{
    const char* p = xml.constData();
    const char* const end = p + xml.size();
    int most = 0;
    // Returns the position just past the closing text. An unclosed construct returns end, which
    // stops the scan.
    const auto skipPast = [&](const char* from, const char* closing) -> const char* {
        const QByteArrayView rest(from, end - from);
        const qsizetype at = rest.indexOf(QByteArrayView(closing));
        return at < 0 ? end : from + at + qstrlen(closing);
    };
    while (p < end) {
        // memchr jumps straight to the next '<'; when none is left, the scan is over.
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            break;
        const QByteArrayView markup(p, end - p);
        if (markup.startsWith("<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (markup.startsWith("<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (markup.startsWith("<?")) {
            p = skipPast(p + 2, "?>");
        } else if (markup.startsWith("<!")) {
            // Any other "<!" construct is a declaration, and the count ends there.
            break;
        } else {
            // Counts each '=' outside quotes up to the closing '>'. Quoted values may contain '='
            // or '>' without affecting the count, so <ref href="a=b>" x='1'> counts 2.
            int count = 0;
            char quote = 0;
            for (++p; p < end; ++p) {
                const char c = *p;
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    ++count;
                } else if (c == '>') {
                    break;
                }
            }
            most = std::max(most, count);
        }
    }
    return most;
}

} // namespace

bool isAsxPlaylist(const QString& source)
{
    return source.trimmed().endsWith(QLatin1String(".asx"), Qt::CaseInsensitive);
}

AsxChoice chooseAsxEntry(const QByteArray& xml, const QString& baseFolder)
{
    AsxChoice choice;
    // readAsxPlaylist reads one byte past the cap, so a file over the limit always fails this
    // check.
    if (xml.size() > kAsxMaxBytes) {
        choice.error = QStringLiteral("The playlist is too large.");
        return choice;
    }
    // The cheap scan runs before the XML reader sees the text, so an element with a huge attribute
    // list never reaches the reader's slow per-attribute check.
    if (mostAttributesOnAnElement(xml) > kAsxMaxAttributes) {
        choice.error = QStringLiteral("The playlist has an element with more than %1 attributes.").arg(kAsxMaxAttributes);
        return choice;
    }
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool sawRoot = false;
    bool inEntry = false;
    int entryDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Entity references are refused along with document types, so no entity is ever expanded.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            choice.error = QStringLiteral("The playlist declares a document type, which is not accepted.");
            return choice;
        }
        if (token == QXmlStreamReader::EndElement) {
            // An entry ends when the end element at its own depth arrives; depth drops for every
            // end element.
            if (inEntry && depth == entryDepth)
                inEntry = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Depth is counted before the name is checked: with a limit of 16, the 17th nested start
        // element fails, whatever its name.
        if (++depth > kAsxMaxDepth) {
            choice.error = QStringLiteral("The playlist is nested too deeply.");
            return choice;
        }
        const QStringView name = reader.name();
        // Only the outermost element has to be asx; names below it are free.
        if (depth == 1) {
            if (!named(name, "asx")) {
                choice.error = QStringLiteral("The file is not an ASX playlist.");
                return choice;
            }
            sawRoot = true;
        } else if (named(name, "entry")) {
            inEntry = true;
            entryDepth = depth;
        } else if (inEntry && named(name, "ref") && choice.address.isEmpty()) {
            choice.address = playableReference(attribute(reader.attributes(), "href"), baseFolder);
        }
    }
    // An error found after an address was chosen still fails the whole playlist, so the address is
    // cleared.
    if (reader.hasError()) {
        choice.address.clear();
        choice.error = QStringLiteral("The playlist is damaged: %1 (line %2).")
                           .arg(reader.errorString())
                           .arg(reader.lineNumber());
        return choice;
    }
    if (!sawRoot)
        choice.error = QStringLiteral("The file is not an ASX playlist.");
    else if (choice.address.isEmpty())
        choice.error = QStringLiteral("The playlist has no entry that can be played.");
    return choice;
}

AsxChoice readAsxPlaylist(const QString& path)
{
    AsxChoice choice;
    QFile file;
    const RegularFileOpen opened = openRegularFile(file, path);
    if (!opened.ok()) {
        choice.error = QStringLiteral("The playlist cannot be read: %1").arg(opened.reason);
        return choice;
    }
    // One byte more than the cap tells a file over it from one just at it.
    const QByteArray xml = file.read(kAsxMaxBytes + 1);
    // Relative references are resolved against the playlist's own absolute folder.
    return chooseAsxEntry(xml, QFileInfo(path).absolutePath());
}

} // namespace marlo::platform
