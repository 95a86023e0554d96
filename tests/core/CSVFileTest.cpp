/*
 * Checks CSV writing and reading in both directions: rows go out through WriteRow, come back
 * through ReadRow, and the raw bytes are looked at in between. The text parser is tested on its
 * own with ParseLine and then serves as the yardstick for the file reader, whose records must
 * equal those parsed from the decoded text. Written rows reach the target only when the writer is
 * closed or destroyed, so the tests end the writer before reading them back.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "core/CSVFile.h"
#include "platform/CodePage.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Joining with a bar lets a record compare as one string, but a record without fields and one with
// a single empty field then look the same. Tests that must tell them apart compare the rows
// themselves.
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
    // The empty record and the record of one empty field must stay different. The parser drops an
    // empty field after a final comma, so the one ending the last record survives only if it is
    // written as a pair of quotes.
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
    // A comma or a quote puts the field in quotes and doubles the quotes inside; outer spaces
    // alone do not. The empty field at the end is written as two quotes.
    EXPECT_NE(bytes.find("plain,\"with, comma\",\"say \"\"hi\"\"\",  spaced  ,\"\"\r\n"), std::string::npos);

    CCSVFile in(path, CCSVFile::Mode::Read);
    // Six old fields are more than the five of the longest record, so a field left over from an
    // earlier row would show.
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
    // After a closing quote one character is skipped, whatever it is. In "a"x,b the x goes and an
    // empty field is left before the comma; in "a"xy,b that field is y. A final comma opens no
    // further field, so a lone comma gives one empty field.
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
    // False here means an empty line, not the end: the line feed is consumed and the fields of the
    // previous record stay. A caller has to look at the remaining text, because the end gives
    // false too.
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

// A file is read field by field from its bytes: every record comes out as the
// whole file decoded at once (UTF-8 when valid, else Windows-1252) and then
// parsed as text.
TEST(CSVFile, FileRecordsMatchTheWholeTextDecodedAndParsed)
{
    const std::string bom = "\xEF\xBB\xBF";
    const struct { const char* name; std::string bytes; } cases[] = {
        {"UTF-8 words and quotes", "caf\xC3\xA9,\"na\xC3\xAFve, \"\"quoted\"\"\",\xE2\x82\xAC 5\r\n\xF0\x9F\x98\x80,x\n"},
        {"a quoted line break", "\"one\r\n\xC3\xA9two\",b\r\nnext\r\n"},
        {"an open quote of long characters", "a,\"\xE6\x96\x87\xE5\xAD\x97\r\nb,\xC3\xA9\r\n"},
        {"an open quote to the end", "\"\xE6\x96\x87\xE5\xAD\x97 never closed"},
        {"Windows-1252", "caf\xE9,\"\x93q\x94\r\n\x80\",\x81\x8D\xFF\r\n"},
        {"Windows-1252, an open quote", "\"\xE9\xE9\r\nx,\xE9\r\n"},
        {"a byte-order mark", bom + "x,y\r\n"},
        {"two byte-order marks", bom + bom + "x\r\n"},
        {"three byte-order marks", bom + bom + bom + "x\r\n"},
        {"a mark before a quoted field", bom + "\"a,b\",c\r\n"},
        {"a mark inside", "a," + bom + "b,\"" + bom + "c\"\r\n" + bom + "\r\n"},
        {"a mark in Windows-1252", bom + "\xE9\r\n"},
        {"carriage returns", "a\rb,c\r\r\n\r\nd\r\r"},
        {"empty lines and separators", "\n\n,\n,,x\n\"\"\n"},
    };
    twtest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = tw::cp::decodeText(c.bytes);
        QStringList expected;
        QStringList fields;
        // The loop has no step of its own: ParseLineAt has to move pos past the line, also when it
        // returns false for an empty one.
        for (qsizetype pos = 0; pos < text.size();) {
            if (!CCSVFile::ParseLineAt(fields, text, pos))
                fields.clear();   // an empty line: an empty record
            expected << fields.join(QStringLiteral("|"));
        }
        EXPECT_EQ(readAll(dir.write("case.csv", c.bytes)), expected);
    }
}

// The estimate that sizes what an import makes ahead: for files without
// quotes it is the number of fields read that hold something, wherever the
// fields fall in the file's eight-byte words.
TEST(CSVFile, FilledFieldEstimateCountsTheFieldsThatHoldSomething)
{
    // The last case sets fields against the eight-byte words: the first 12345678 fills one and its
    // comma opens the next. It holds six filled fields, four in the first line and two in the
    // second.
    const std::string cases[] = {
        "",
        "a",
        ",,,\n,,\r\n\n",
        "a,b,,c\r\n,d\n",
        "ab,c\r\nd,,,e,fghijkl,m,no,\r\n,p\n,q,rs,t,u,vwxyz,,,A,B\r\n",
        "\xC3\xA9t\xC3\xA9,\xE2\x82\xAC,x\ny,\xF0\x9F\x98\x80\r\n\r\n,\r\n,,zz",
        "a\rb,c\r\r\n\r\nd\r\r",
        "12345678,1234567,123456789,12345678\n12345678,,,,,,,,x",
    };
    twtest::TempDir dir;
    for (const std::string& bytes : cases) {
        const QString path = dir.write("case.csv", bytes);
        CCSVFile in(path, CCSVFile::Mode::Read);
        qsizetype filled = 0;
        QStringList row;
        while (in.ReadRow(row))
            for (const QString& field : row)
                filled += !field.isEmpty();
        // A fresh reader, as the one above has already been read to its end.
        EXPECT_EQ(CCSVFile(path, CCSVFile::Mode::Read).FilledFieldEstimate(), filled) << bytes;
    }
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

    // Neither opening for writing nor WriteRow reports the missing folder; the error comes out at
    // Close.
    CCSVFile bad(dir.file("no/such/folder/x.csv"), CCSVFile::Mode::Write);
    bad.WriteRow({"x"});
    EXPECT_THROW(bad.Close(), CCSVFile::FileError);
}
