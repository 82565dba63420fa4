/*
 * Tests the settings store under hostile file conditions. A settings path that is not a regular
 * file must read as absent without blocking and must refuse writes. Very large files must be
 * parsed once across many reads, and edits made outside the store must be seen even when the size
 * is unchanged. Odd section names must read back as they were stored. storeAt gives every store
 * the same company and application names, and header writes the Options section line those names
 * produce, so hand-written files land where the store reads.
 */
#include "platform/settingsstore.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using marlo::platform::CRegSettings;
using marlo::test::finishesWithin;
using marlo::test::NotAFile;
using marlo::test::NotAFilePath;

namespace {

CRegSettings storeAt(const QString& file)
{
    CRegSettings s(file);
    s.setCompany(QStringLiteral("Fenwright Software"));
    s.setAppName(QStringLiteral("Marlo v2.1"));
    return s;
}

QByteArray header()
{
    // The section path joins Software, the company, the application and the section with
    // backslashes, inside brackets.
    return "[Software\\Fenwright Software\\Marlo v2.1\\Options]\n";
}

// Parameterised over the kinds of non-file: a FIFO, a link to /dev/zero, a link to a pipe, and a
// folder.
class SettingsFileNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(SettingsFileNotAFile, ReadsAsNoFileAtOnceAndIsNotWritten)
{
    QTemporaryDir dir;
    NotAFilePath odd(dir.filePath(QStringLiteral("Marlo.conf")), GetParam());
    ASSERT_TRUE(odd.made());
    CRegSettings s = storeAt(odd.path());
    QString ext;
    bool saved = true;
    // The read and the write must both end within kBlockedAfter; odd.release() is passed as the
    // way to unblock them, so a store that opened the FIFO or pipe and waited fails this check
    // instead of hanging the test.
    EXPECT_TRUE(finishesWithin(
        marlo::test::kBlockedAfter,
        [&] {
            ext = s.GetSetting("Options", "Ext", ".bmp");
            saved = s.SaveSetting("Options", "Ext", ".png");
        },
        [&] { odd.release(); }))
        << "the settings file is read only when it is a regular file";
    // The read falls back to the default and the save returns false; saved starts as true, so a
    // save that never ran also fails the check.
    EXPECT_EQ(ext, ".bmp");
    EXPECT_FALSE(saved);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SettingsFileNotAFile,
                         ::testing::Values(NotAFile::Fifo, NotAFile::LinkToDevZero, NotAFile::LinkToPipe,
                                           NotAFile::Folder),
                         [](const auto& param) { return marlo::test::notAFileName(param.param); });

// The start-up load reads some forty values; each read looks at the file.
constexpr int kStartupReads = 46;

TEST(SettingsFileLarge, TwoHundredThousandValuesAreParsedOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Marlo.conf"));
    QByteArray text = header();
    // 200000 filler lines make each parse costly, so parsing again on every GetSetting would show
    // up as more than one parse.
    for (int i = 0; i < 200000; ++i)
        text += "\"Filler" + QByteArray::number(i) + "\"=\"" + QByteArray::number(i) + "\"\n";
    // FILLER7 repeats Filler7 in other case; reading "filler7" shows that names match regardless
    // of case and that the later line wins.
    text += "\"Ext\"=\".png\"\n\"FILLER7\"=\"again\"\n";
    ASSERT_TRUE(marlo::test::writeFile(file, text));
    const CRegSettings s = storeAt(file);
    QString ext;
    for (int i = 0; i < kStartupReads; ++i)
        ext = s.GetSetting("Options", "Ext", ".bmp");
    const QString again = s.GetSetting("Options", "filler7");
    EXPECT_EQ(ext, ".png");
    EXPECT_EQ(again, "again"); // a later line for the same name still wins
    // parses() counts file parses: 46 reads of Ext plus one of filler7 must share a single parse
    // while the file is unchanged.
    EXPECT_EQ(s.file().parses(), 1);
}

TEST(SettingsFileLarge, MegabyteValuesAreParsedOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Marlo.conf"));
    QByteArray text = header();
    // Sixteen values of 1 << 20 bytes each make a file of about 16 MiB; 460 reads must still share
    // one parse.
    const QByteArray huge(1 << 20, 'x');
    for (int i = 0; i < 16; ++i)
        text += "\"Huge" + QByteArray::number(i) + "\"=\"" + huge + "\"\n";
    text += "\"Ext\"=\".jpg\"\n";
    ASSERT_TRUE(marlo::test::writeFile(file, text));
    const CRegSettings s = storeAt(file);
    QString ext;
    for (int i = 0; i < 10 * kStartupReads; ++i)
        ext = s.GetSetting("Options", "Ext", ".bmp");
    EXPECT_EQ(ext, ".jpg");
    // The last huge value comes back whole, at 1048576 characters.
    EXPECT_EQ(s.GetSetting("Options", "Huge15").size(), huge.size());
    EXPECT_EQ(s.file().parses(), 1);
}

TEST(SettingsFileChanges, AChangedFileIsReadAgainEvenAtTheSameSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Marlo.conf"));
    ASSERT_TRUE(marlo::test::writeFile(file, header() + "\"Ext\"=\".png\"\n"));
    CRegSettings s = storeAt(file);
    // A second store on the same file shows whether one store's later write is seen by a store
    // that had already read the old contents.
    const CRegSettings other = storeAt(file);
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".png");
    EXPECT_EQ(other.GetSetting("Options", "Ext"), ".png");

    // Edited in place by hand: same file, same length, a later time.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The new text is as long as the old (".tga" against ".png"), and the file time moves 5
        // seconds ahead, so only the time shows that the file changed.
        ASSERT_TRUE(f.write(header() + "\"Ext\"=\".tga\"\n") > 0);
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".tga");

    // Written by this store, then read by another that read the old file.
    ASSERT_TRUE(s.SaveSetting("Options", "Ext", ".gif"));
    EXPECT_EQ(s.GetSetting("Options", "Ext"), ".gif");
    EXPECT_EQ(other.GetSetting("Options", "Ext"), ".gif");

    // Removed: the defaults again.
    ASSERT_TRUE(QFile::remove(file));
    // The cached ".gif" must not be served once the file is gone.
    EXPECT_EQ(s.GetSetting("Options", "Ext", ".bmp"), ".bmp");
}

TEST(SettingsFileChanges, WhatAWriteKeepsIsWhatTheFileReadsBackAs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Marlo.conf"));
    CRegSettings s = storeAt(file);
    // A section name with a line break is written with a blank instead.
    ASSERT_TRUE(s.SaveSetting("Two\nLines", "Key", "1"));
    ASSERT_TRUE(s.SaveSetting("Options", "Ext", ".psd"));
    const CRegSettings fresh = storeAt(file);
    // Checks both the writing store and a fresh one, so memory and file agree; "options" and "EXT"
    // also show that section and key names match regardless of case.
    for (const CRegSettings* store : {&static_cast<const CRegSettings&>(s), &fresh}) {
        EXPECT_EQ(store->GetSetting("Two Lines", "Key"), "1");
        // The name with the line break finds nothing, since only the blank form was kept.
        EXPECT_EQ(store->GetSetting("Two\nLines", "Key", "none"), "none");
        EXPECT_EQ(store->GetSetting("options", "EXT"), ".psd");
    }
}

} // namespace
