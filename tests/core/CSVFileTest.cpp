#include <gtest/gtest.h>

#include <QFile>

#include "core/CSVFile.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

QStringList readAll(const QString& path)
{
    CCSVFile in(path, CCSVFile::Mode::Read);
    QStringList records;
    QStringList row;
    while (in.ReadRow(row))
        records << row.join(QStringLiteral("|"));
    return records;
}

} // namespace

TEST(CSVFile, RoundTripKeepsEveryFieldWhole)
{
    twtest::TempDir dir;
    const QString path = dir.file("table.csv");
    const QList<QStringList> records = {
        {"plain", "with, comma", "say \"hi\"", "  spaced  ", ""},
        {"line\nbreak", "cr\r\nlf", "\"", ",", "\"\""},
        {QString::fromUtf8("Ωmega 😀 文字"), QString::fromUtf8("café"), "end"},
        {},
        {""},
        {"last", ""},
    };
    {
        CCSVFile out(path, CCSVFile::Mode::Write);
        for (const auto& r : records)
            out.WriteRow(r);
        out.Close();
    }
    const std::string bytes = twtest::readFile(path);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find("plain,\"with, comma\",\"say \"\"hi\"\"\",  spaced  ,\"\"\r\n"), std::string::npos);

    CCSVFile in(path, CCSVFile::Mode::Read);
    QStringList row{"stale", "stale", "stale", "stale", "stale", "stale"};
    for (const auto& expected : records) {
        ASSERT_TRUE(in.ReadRow(row));
        EXPECT_EQ(row, expected);
    }
    EXPECT_FALSE(in.ReadRow(row));
    EXPECT_EQ(row, records.back()) << "unchanged at the end";
}

TEST(CSVFile, ParsingCases)
{
    struct Case { QString line; QStringList fields; };
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",", {""}},
        {"a,\"\"", {"a", ""}},
        {"\"abc", {"abc"}},
        {"\"a\"x,b", {"a", "", "b"}},
        {"\"a\"xy,b", {"a", "y", "b"}},
        {"a\"b,c", {"a\"b", "c"}},
        {"\"x\"\"y\",z", {"x\"y", "z"}},
        {" a , b ", {" a ", " b "}},
        {"a\rb", {"a\rb"}},
    };
    for (const Case& c : cases) {
        QString text = c.line;
        QStringList fields{"old1", "old2", "old3", "old4"};
        ASSERT_TRUE(CCSVFile::ParseLine(fields, text)) << c.line.toStdString();
        EXPECT_EQ(fields, c.fields) << c.line.toStdString();
        EXPECT_TRUE(text.isEmpty());
    }
}

TEST(CSVFile, ParseLineWalksATextAndStopsAtAnEmptyLine)
{
    QString text = "a,b\r\n\"multi\nline\",c\n\nafter";
    QStringList fields;
    ASSERT_TRUE(CCSVFile::ParseLine(fields, text));
    EXPECT_EQ(fields, (QStringList{"a", "b"}));
    ASSERT_TRUE(CCSVFile::ParseLine(fields, text));
    EXPECT_EQ(fields, (QStringList{"multi\nline", "c"}));
    EXPECT_FALSE(CCSVFile::ParseLine(fields, text));
    EXPECT_EQ(fields, (QStringList{"multi\nline", "c"}));
    EXPECT_EQ(text, "after");
    ASSERT_TRUE(CCSVFile::ParseLine(fields, text));
    EXPECT_EQ(fields, QStringList{"after"});
    EXPECT_FALSE(CCSVFile::ParseLine(fields, text));

    QString lines = "one\r\r\ntwo";
    EXPECT_EQ(CCSVFile::TakeFirstLine(lines), "one");
    EXPECT_EQ(lines, "two");
    EXPECT_EQ(CCSVFile::TakeFirstLine(lines), "two");
    EXPECT_EQ(lines, "");
}

TEST(CSVFile, ReadsOlderFilesAndBareLineFeeds)
{
    twtest::TempDir dir;
    // An 8-bit file of an earlier version: not UTF-8, so Windows-1252.
    const QString old = dir.write("old.csv", "caf\xE9,\x80 5\r\n\r\nlast,\"open");
    EXPECT_EQ(readAll(old), (QStringList{QString::fromUtf8("café|€ 5"), "", "last|open"}));
    // A quote that is never closed ends its field at the end of its line; the
    // records after it are read as they stand.
    const QString stray = dir.write("stray.csv", "a,\"open\r\nb,c\r\nd\r\n");
    EXPECT_EQ(readAll(stray), (QStringList{"a|open", "b|c", "d"}));
    QString text = "\"open\nnext,row";
    QStringList fields;
    ASSERT_TRUE(CCSVFile::ParseLine(fields, text));
    EXPECT_EQ(fields, QStringList{"open"});
    EXPECT_EQ(text, "next,row");
    const QString lf = dir.write("lf.csv", "\xEF\xBB\xBFx,\xC3\xA9\ny\n");
    EXPECT_EQ(readAll(lf), (QStringList{QString::fromUtf8("x|é"), "y"}));
    EXPECT_EQ(readAll(dir.write("empty.csv", "")), QStringList{});
}

TEST(CSVFile, FailuresAreReportedAndLeaveTheOldFileWhole)
{
    twtest::TempDir dir;
    EXPECT_THROW(CCSVFile(dir.file("missing.csv"), CCSVFile::Mode::Read), CCSVFile::FileError);

    const QString path = dir.write("keep.csv", "old\r\n");
    {
        CCSVFile out(path, CCSVFile::Mode::Write);
        out.WriteRow({"new"});
        // Not saved until closed: a reader still sees the old file whole.
        EXPECT_EQ(twtest::readFile(path), "old\r\n");
    }
    EXPECT_EQ(readAll(path), QStringList{"new"}) << "the destructor saves";

    CCSVFile bad(dir.file("no/such/folder/x.csv"), CCSVFile::Mode::Write);
    bad.WriteRow({"x"});
    EXPECT_THROW(bad.Close(), CCSVFile::FileError);
}
