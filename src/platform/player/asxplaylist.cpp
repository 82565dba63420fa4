#include "platform/player/asxplaylist.h"

#include "platform/player/sourceaddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QXmlStreamReader>

namespace marlo::platform {

namespace {

bool named(QStringView name, const char* wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

QString attribute(const QXmlStreamAttributes& attributes, const char* wanted)
{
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
        path = QDir(baseFolder).absoluteFilePath(address.text);
    }
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || isAsxPlaylist(path))
        return {};
    return info.absoluteFilePath();
}

} // namespace

bool isAsxPlaylist(const QString& source)
{
    return source.trimmed().endsWith(QLatin1String(".asx"), Qt::CaseInsensitive);
}

AsxChoice chooseAsxEntry(const QByteArray& xml, const QString& baseFolder)
{
    AsxChoice choice;
    if (xml.size() > kAsxMaxBytes) {
        choice.error = QStringLiteral("The playlist is too large.");
        return choice;
    }
    QXmlStreamReader reader(xml);
    int depth = 0;
    bool sawRoot = false;
    bool inEntry = false;
    int entryDepth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            choice.error = QStringLiteral("The playlist declares a document type, which is not accepted.");
            return choice;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (inEntry && depth == entryDepth)
                inEntry = false;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > kAsxMaxDepth) {
            choice.error = QStringLiteral("The playlist is nested too deeply.");
            return choice;
        }
        const QStringView name = reader.name();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        choice.error = QStringLiteral("The playlist cannot be read: %1").arg(file.errorString());
        return choice;
    }
    // One byte more than the cap tells a file over it from one just at it.
    const QByteArray xml = file.read(kAsxMaxBytes + 1);
    return chooseAsxEntry(xml, QFileInfo(path).absolutePath());
}

} // namespace marlo::platform
