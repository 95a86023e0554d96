#pragma once
// Options of the plain-text manuscript export, kept in the project file.
#include <cstdint>

#include <QString>
#include <QStringList>

namespace tw { class ArchiveReader; class ArchiveWriter; }

struct ExportSettings {
    QString chapterNumberOpenTag = QStringLiteral("<CN>");
    QString chapterNumberCloseTag = QStringLiteral("</CN>");
    QString titleOpenTag = QStringLiteral("<CT>");
    QString titleCloseTag = QStringLiteral("</CT>");
    QString endTag = QStringLiteral("<PB>");
    int32_t plainText = 1;
    int32_t allCapsTitle = 1;
    int32_t breakLines = 0;
    int32_t useChapterNumbering = 1;
    int32_t useDocumentTitle = 1;
    int32_t emptyLinesBeforeTitle = 4;
    int32_t emptyLinesAfterTitle = 2;
    int32_t indentFirstLine = 2;
    int32_t breakColumn = 60;
    int32_t indentTitle = 3;
    QString author;   // not stored
    QString title;    // not stored
    QStringList folders;

    // The export settings block. Reading drops repeated titles (exact
    // comparison) and keeps every distinct title, however many there are.
    void Write(tw::ArchiveWriter& ar) const;
    void Read(tw::ArchiveReader& ar);
};
