#include "platform/settingsstore.h"

#include "platform/imaging/filecommit.h"
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

namespace marlo::platform {

namespace {

constexpr int kLockTimeoutMs = 3000;
// A lock file this old is looked at as possibly left behind. QLockFile then
// removes it only when no process holds the file lock on it (the owner takes
// that lock the moment it creates the file and keeps it until it is done),
// so a live writer, however slow, keeps its lock. This covers the owner that
// died before it could write its process id into the file, which would
// otherwise block every writer for a long time.
constexpr int kStaleLockMs = 1000;
// Pause between tries for the lock, drawn afresh each time from this range.
constexpr int kLockPauseMinMs = 2;
constexpr int kLockPauseMaxMs = 12;

// Takes the lock within kLockTimeoutMs. QLockFile's own waiting doubles its
// pause up to seconds, which leaves about five tries in the whole time-out
// and loses writes when a few copies write often. Here the tries go on for
// the whole time-out, a few milliseconds apart, with a random spread so that
// copies that met once do not keep meeting. Every try also takes over a lock
// whose owner has died, at once (QLockFile looks at the owner's process).
bool takeLock(QLockFile& lock)
{
    const QDeadlineTimer deadline(kLockTimeoutMs);
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        const qint64 pause = QRandomGenerator::global()->bounded(kLockPauseMinMs, kLockPauseMaxMs + 1);
        QThread::msleep(static_cast<unsigned long>(std::min(pause, deadline.remainingTime())));
    }
}

struct Value {
    QString name; // "" is the unnamed value
    QString data;
};

// Names and key paths are looked up by their case-folded form.
QString lookupKey(const QString& name)
{
    return name.toCaseFolded();
}

struct Section {
    QString keyPath;
    std::vector<Value> values;
    QHash<QString, std::size_t> byName;

    const Value* find(const QString& name) const
    {
        const auto it = byName.constFind(lookupKey(name));
        return it == byName.cend() ? nullptr : &values[*it];
    }
    // A name set again keeps its place and takes the new text.
    void set(const QString& name, const QString& data)
    {
        QString key = lookupKey(name);
        if (const auto it = byName.constFind(key); it != byName.cend()) {
            values[*it].data = data;
            return;
        }
        byName.insert(std::move(key), values.size());
        values.push_back(Value{name, data});
    }
};

} // namespace

struct RegistryFile::Document {
    std::vector<Section> sections;
    QHash<QString, std::size_t> byKeyPath;

    const Section* find(const QString& keyPath) const
    {
        const auto it = byKeyPath.constFind(lookupKey(keyPath));
        return it == byKeyPath.cend() ? nullptr : &sections[*it];
    }
    Section& section(const QString& keyPath)
    {
        QString key = lookupKey(keyPath);
        if (const auto it = byKeyPath.constFind(key); it != byKeyPath.cend())
            return sections[*it];
        byKeyPath.insert(std::move(key), sections.size());
        sections.push_back(Section{keyPath, {}, {}});
        return sections.back();
    }
};

namespace {

using Document = RegistryFile::Document;

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\0': out += QLatin1String("\\0"); break;
        default: out += c; break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted text starting at pos (which holds the opening quote); moves
// pos past the closing quote. A missing closing quote takes the rest.
QString unescape(QStringView line, qsizetype& pos)
{
    QString out;
    ++pos;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == QLatin1Char('"'))
            return out;
        if (c == QLatin1Char('\\') && pos < line.size()) {
            const QChar n = line[pos++];
            switch (n.unicode()) {
            case u'n': out += QLatin1Char('\n'); break;
            case u'r': out += QLatin1Char('\r'); break;
            case u't': out += QLatin1Char('\t'); break;
            case u'0': out += QChar(u'\0'); break;
            default: out += n; break;
            }
            continue;
        }
        out += c;
    }
    return out;
}

// Key paths may not carry line breaks into a section header.
QString headerSafe(QString keyPath)
{
    keyPath.replace(QLatin1Char('\n'), QLatin1Char(' '));
    keyPath.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return keyPath;
}

void parseValueLine(QStringView line, Section& section)
{
    Value v;
    qsizetype pos = 0;
    if (line.startsWith(QLatin1Char('"'))) {
        v.name = unescape(line, pos);
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            return;
        ++pos;
    } else {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            return;
        v.name = line.left(eq).trimmed().toString();
        if (v.name == QLatin1String("@"))
            v.name.clear();
        pos = eq + 1;
    }
    while (pos < line.size() && line[pos].isSpace())
        ++pos;
    if (pos < line.size() && line[pos] == QLatin1Char('"'))
        v.data = unescape(line, pos);
    else
        v.data = line.mid(pos).trimmed().toString(); // a hand-written bare value
    // A later line for the same name wins, as it would when typed twice.
    section.set(v.name, v.data);
}

// One pass over the text: each line is looked at once and each name found
// through a hash, so the time grows with the size of the file.
Document parse(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    Document doc;
    Section* current = nullptr;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView raw : lines) {
        QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
            const QString keyPath = (close > 0 ? line.mid(1, close - 1) : line.mid(1)).toString();
            current = &doc.section(keyPath);
            continue;
        }
        if (current != nullptr)
            parseValueLine(line, *current);
    }
    return doc;
}

QByteArray serialize(const Document& doc)
{
    QString out = QStringLiteral("; Marlo per-user settings. One section per key path, one text value per line.\n");
    for (const Section& s : doc.sections) {
        out += QLatin1Char('\n');
        out += QLatin1Char('[') + headerSafe(s.keyPath) + QLatin1String("]\n");
        for (const Value& v : s.values) {
            out += v.name.isEmpty() ? QStringLiteral("@") : escape(v.name);
            out += QLatin1Char('=');
            out += escape(v.data);
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

} // namespace

RegistryFile::RegistryFile(QString path)
    : path_(std::move(path))
{
}

std::shared_ptr<const Document> RegistryFile::current() const
{
    QFile file;
    const RegularFileOpen opened = openRegularFile(file, path_);
    if (opened.result == FileOpenResult::Missing) {
        parsed_.reset();
        return std::make_shared<const Document>();
    }
    if (!opened.ok()) {
        parsed_.reset();
        return nullptr;
    }
    if (parsed_ == nullptr || parsedVersion_ != opened.version) {
        parsed_ = std::make_shared<const Document>(parse(file.readAll()));
        parsedVersion_ = opened.version;
        ++parses_;
    }
    return parsed_;
}

std::optional<QString> RegistryFile::read(const QString& keyPath, const QString& valueName) const
{
    const auto doc = current();
    if (!doc)
        return std::nullopt;
    const Section* section = doc->find(keyPath);
    if (section == nullptr)
        return std::nullopt;
    if (const Value* value = section->find(valueName))
        return value->data;
    return std::nullopt;
}

bool RegistryFile::write(const QString& keyPath, const QString& valueName, const QString& data)
{
    return writeMany(keyPath, {{valueName, data}});
}

bool RegistryFile::writeMany(const QString& keyPath, const std::vector<std::pair<QString, QString>>& values)
{
    const QFileInfo info(path_);
    if (!QDir().mkpath(info.absolutePath()))
        return false;

    // Another running copy may be writing at the same moment: take turns, and
    // start from what is on disk now rather than from anything read earlier.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!takeLock(lock))
        return false;

    const auto onDisk = current();
    if (!onDisk)
        return false;
    auto doc = std::make_shared<Document>(*onDisk);
    // The key path as the file will hold it, so that the document kept below
    // is the one that reading the file back would give.
    auto& section = doc->section(headerSafe(keyPath));
    for (const auto& [valueName, data] : values)
        section.set(valueName, data);

    // Through the one commit that every save uses: no temporary file of ours
    // outlives a crash, and a name that is not a regular file is refused.
    if (!commitFile(path_, serialize(*doc)).isEmpty())
        return false;
    // What was just written is what the next read would parse.
    if (const std::optional<FileVersion> written = regularFileVersion(path_)) {
        parsed_ = std::move(doc);
        parsedVersion_ = *written;
    } else {
        parsed_.reset();
    }
    return true;
}

CRegSettings::CRegSettings(const QString& storeFile)
    : file_(storeFile)
{
    setCompany({});
    setAppName({});
}

void CRegSettings::setCompany(const QString& newVal)
{
    company_ = newVal.isEmpty() ? QString::fromLatin1(kCompanyName) : newVal.trimmed();
}

void CRegSettings::setAppName(const QString& newVal)
{
    if (newVal.isEmpty()) {
        const QString running = QCoreApplication::applicationName();
        appName_ = running.isEmpty() ? QString::fromLatin1(kApplicationName) : running;
    } else {
        appName_ = newVal.trimmed();
    }
}

QString CRegSettings::SettingsKeyPath(const QString& Section) const
{
    QString path = QStringLiteral("Software\\") + company_ + QLatin1Char('\\') + appName_;
    if (!Section.isEmpty())
        path += QLatin1Char('\\') + Section;
    return path;
}

QString CRegSettings::GetSetting(const QString& Section, const QString& Key, const QString& Default) const
{
    const QString name = Key == QLatin1String("*") ? QString() : Key;
    const auto stored = file_.read(SettingsKeyPath(Section), name);
    if (!stored || stored->isEmpty())
        return Default;
    const qsizetype nul = stored->indexOf(QChar(u'\0'));
    return nul < 0 ? *stored : stored->left(nul);
}

bool CRegSettings::SaveSetting(const QString& Section, const QString& Key, const QString& Setting)
{
    return SaveSettings(Section, {{Key, Setting}});
}

bool CRegSettings::SaveSettings(const QString& Section, const std::vector<std::pair<QString, QString>>& settings)
{
    std::vector<std::pair<QString, QString>> named;
    named.reserve(settings.size());
    for (const auto& [key, setting] : settings)
        named.emplace_back(key == QLatin1String("*") ? QString() : key, setting);
    return file_.writeMany(SettingsKeyPath(Section), named);
}

} // namespace marlo::platform
