/*
 * Checks that ASX playlist reading refuses anything that is not a regular file without blocking,
 * and that attribute counts are limited in a way that takes about the same short time whatever the
 * shape of the XML. The helpers build attribute lists as raw text. The AsxPlaylistSize fixture
 * runs every chooseAsxEntry call under finishesWithin, so a slow parse fails the test instead of
 * hanging it.
 */
#include "platform/player/asxplaylist.h"
#include "player_test_files.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mp = marlo::platform;
using marlo::test::finishesWithin;
using marlo::test::NotAFile;
using marlo::test::NotAFilePath;
using marlo::test::writeTestFile;

namespace {

// Parameterised over the NotAFile kinds listed in the instantiation below; each run gets its own
// temporary folder.
class AsxPlaylistNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(AsxPlaylistNotAFile, IsRefusedAtOnceWithoutReading)
{
    QTemporaryDir folder;
    NotAFilePath odd(folder.filePath(QStringLiteral("list.asx")), GetParam());
    ASSERT_TRUE(odd.made());
    mp::AsxChoice choice;
    // If reading blocks on a FIFO or device, release() unblocks it once kBlockedAfter has passed,
    // so the failure is reported instead of the test hanging.
    EXPECT_TRUE(finishesWithin(marlo::test::kBlockedAfter, [&] { choice = mp::readAsxPlaylist(odd.path()); }, [&] { odd.release(); }))
        << "only a regular file is read as a playlist";
    EXPECT_FALSE(choice.ok());
    // The refusal must come from the file check with its fixed prefix, not from XML parsing of
    // whatever the path yielded.
    EXPECT_TRUE(choice.error.startsWith(QStringLiteral("The playlist cannot be read: "))) << choice.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AsxPlaylistNotAFile,
                         ::testing::Values(NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkToDevUrandom,
                                           NotAFile::LinkToPipe, NotAFile::Folder),
                         [](const auto& param) { return marlo::test::notAFileName(param.param); });

QByteArray attributes(int count, const char* prefix = "a")
{
    QByteArray out;
    // For example, attributes(2) gives ` a0="" a1=""`; the prefix lets the namespace test turn
    // these into n0, n1 and so on.
    for (int i = 0; i < count; ++i)
        out += ' ' + QByteArray(prefix) + QByteArray::number(i) + "=\"\"";
    return out;
}

// Attributes with names of three letters: 140,000 fit in the size cap.
QByteArray shortAttributes(int count)
{
    static const QByteArray letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        // The name is i written as three base-52 digits, least significant first: i = 53 gives
        // "bba". Names stay distinct up to 52 to the power three, 140608, so 140000 attributes
        // never repeat a name.
        const char name[] = {letters[i % 52], letters[i / 52 % 52], letters[i / 2704 % 52], 0};
        // Each attribute takes seven bytes, a space, three letters and ='', so 140000 of them come
        // to 980000 bytes.
        out += ' ' + QByteArray(name) + "=''";
    }
    return out;
}

QByteArray playlistWithEntryAttributes(int count)
{
    // Only the entry carries the extra attributes; its single ref still points at the fixture
    // clip.
    return "<asx><entry" + shortAttributes(count) + "><ref href=\"clip.mpg\"/></entry></asx>";
}

class AsxPlaylistSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        video = writeTestFile(folder.path(), QStringLiteral("clip.mpg"), QByteArray(64, 'v'));
    }
    mp::AsxChoice choose(const QByteArray& xml)
    {
        mp::AsxChoice choice;
        // The default-constructed choice is returned if the call did not finish, so callers'
        // checks on ok() or address still fail.
        EXPECT_TRUE(finishesWithin(marlo::test::kBlockedAfter, [&] { choice = mp::chooseAsxEntry(xml, folder.path()); }));
        return choice;
    }

    QTemporaryDir folder;
    QString video;
};

TEST_F(AsxPlaylistSize, AttributesAreCountedInOnePassBeforeTheXmlIsRead)
{
    // The element that holds one attribute more than allowed is refused, the
    // one at the limit is read; "=" and ">" inside values, comments and
    // character data are not attributes.
    EXPECT_EQ(choose(playlistWithEntryAttributes(mp::kAsxMaxAttributes)).address, video);
    // kAsxMaxAttributes on one element is read, one more is refused: the limit is inclusive.
    EXPECT_FALSE(choose(playlistWithEntryAttributes(mp::kAsxMaxAttributes + 1)).ok());
    // Only a and b are attributes here; the '=' runs inside the comment, the CDATA section, the
    // processing instruction and the character data must not be counted as attributes.
    const QByteArray quiet = "<asx><!--" + QByteArray(1000, '=') + "--><entry a='=>=' b=\"'='\"><![CDATA[" +
                             QByteArray(1000, '=') + "]]><?pi " + QByteArray(1000, '=') + "?>" +
                             QByteArray(1000, '=') + "<ref href=\"clip.mpg\"/></entry></asx>";
    EXPECT_EQ(choose(quiet).address, video);
}

TEST_F(AsxPlaylistSize, AMegabyteOfAttributesTakesAMomentWhateverTheirShape)
{
    // 140,000 attributes on one entry; elements at the limit all the way;
    // prefixed attributes under many namespaces. Each fills the size cap.
    QByteArray onOneEntry = playlistWithEntryAttributes(140000);
    QByteArray atTheLimit = "<asx>";
    // Elements each carrying exactly the allowed number of attributes, repeated until within 2000
    // bytes of the cap, which leaves room for the closing entry.
    while (atTheLimit.size() < mp::kAsxMaxBytes - 2000)
        atTheLimit += "<entry" + attributes(mp::kAsxMaxAttributes) + "/>";
    atTheLimit += "<entry><ref href=\"clip.mpg\"/></entry></asx>";
    QByteArray namespaces = "<asx>";
    // kAsxMaxDepth - 2 nested entries: with the asx root and the innermost x or ref elements, the
    // nesting reaches exactly kAsxMaxDepth. Each level declares kAsxMaxAttributes distinct
    // prefixes, numbered on from the level before.
    for (int level = 0; level < mp::kAsxMaxDepth - 2; ++level) {
        namespaces += "<entry";
        for (int i = 0; i < mp::kAsxMaxAttributes; ++i) {
            const QByteArray n = QByteArray::number(level * mp::kAsxMaxAttributes + i);
            namespaces += " xmlns:n" + n + "=\"urn:" + n + "\"";
        }
        namespaces += ">";
    }
    while (namespaces.size() < mp::kAsxMaxBytes - 2000)
        namespaces += "<x" + attributes(mp::kAsxMaxAttributes, "n").replace("=", ":a=") + "/>";
    namespaces += "<ref href=\"clip.mpg\"/>";
    for (int level = 0; level < mp::kAsxMaxDepth - 2; ++level)
        namespaces += "</entry>";
    namespaces += "</asx>";

    for (const QByteArray* xml : {&onOneEntry, &atTheLimit, &namespaces})
        ASSERT_LE(xml->size(), mp::kAsxMaxBytes);
    // 140000 attributes on one element is over the per-element limit, so refused; the other two
    // shapes keep every element at the limit and must be read.
    EXPECT_FALSE(choose(onOneEntry).ok());
    EXPECT_EQ(choose(atTheLimit).address, video);
    EXPECT_EQ(choose(namespaces).address, video);

    // And from a file, the way the player reads it.
    const QString path = writeTestFile(folder.path(), QStringLiteral("wide.asx"), onOneEntry);
    mp::AsxChoice fromFile;
    EXPECT_TRUE(finishesWithin(marlo::test::kBlockedAfter, [&] { fromFile = mp::readAsxPlaylist(path); }));
    EXPECT_FALSE(fromFile.ok());
}

} // namespace
