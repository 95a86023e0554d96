// Builds the assistant that ships with the program, "Ilsa Morrow.ast", from Jane
// Austen's six novels (R package janeaustenr, read without R), with the
// program's own builder and the shipped lexicon; and paints "default.jpg", the
// picture of every assistant that has none of its own.
//
//   make_shipped_assistant <Rdata.rdb> <Dictionaries folder> <Assistants folder>
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "RLazyLoad.h"
#include "assistants/Corpus.h"
#include "language/PosLexicon.h"
#include "platform/FileIO.h"

namespace {

// Paragraphs of the novels as the builder reads a text file: lines in a
// paragraph joined by a line break, paragraphs by an empty line.
std::string novelsText(const QString& rdbPath)
{
    std::string rdb;
    QString error;
    if (!tw::readWholeFile(rdbPath, rdb, &error))
        throw rdata::Error("cannot read " + rdbPath.toStdString() + ": " + error.toStdString());
    std::string text;
    for (const auto& book : rdata::ReadCharacterVectors(rdb)) {
        for (const std::string& line : book) {
            text += line;
            text += '\n';
        }
        text += '\n';
    }
    return text;
}

void paintDefaultPicture(const QString& path)
{
    QImage image(320, 200, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 320, 200);
    sky.setColorAt(0.0, QColor(246, 240, 226));
    sky.setColorAt(1.0, QColor(222, 208, 182));
    p.fillRect(image.rect(), sky);
    // An open book.
    auto page = [&](bool left) {
        QPainterPath path;
        const qreal x0 = 160, x1 = left ? 60 : 260;
        path.moveTo(x0, 70);
        path.cubicTo((x0 + x1) / 2, 50, x1, 55, x1, 60);
        path.lineTo(x1, 160);
        path.cubicTo(x1, 155, (x0 + x1) / 2, 150, x0, 170);
        path.closeSubpath();
        p.setPen(QPen(QColor(120, 96, 70), 2));
        p.setBrush(QColor(253, 250, 242));
        p.drawPath(path);
        p.setPen(QPen(QColor(170, 150, 125), 1.5));
        for (int i = 0; i < 7; ++i) {
            const qreal y = 78 + i * 11;
            p.drawLine(QPointF(left ? 75 : 175, y + (left ? -2 : 2)), QPointF(left ? 145 : 245, y));
        }
    };
    page(true);
    page(false);
    // A quill across the right page.
    QPainterPath quill;
    quill.moveTo(292, 28);
    quill.cubicTo(262, 40, 230, 80, 212, 128);
    quill.cubicTo(240, 96, 270, 66, 292, 28);
    p.setPen(QPen(QColor(88, 70, 52), 1.5));
    p.setBrush(QColor(150, 120, 160));
    p.drawPath(quill);
    p.drawLine(QPointF(212, 128), QPointF(204, 146));
    p.end();
    if (!image.save(path, "JPG", 90))
        throw rdata::Error("cannot write " + path.toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_shipped_assistant <Rdata.rdb> <Dictionaries> <Assistants>\n");
        return 2;
    }
    const QString rdb = QString::fromLocal8Bit(argv[1]);
    const QString dictionaries = QString::fromLocal8Bit(argv[2]);
    const QString assistants = QString::fromLocal8Bit(argv[3]);
    try {
        QDir().mkpath(assistants);
        CPosLexicon lexicon(false);
        if (!lexicon.Load(dictionaries + QStringLiteral("/lexicon.pos")))
            throw rdata::Error("cannot read the lexicon in " + dictionaries.toStdString());
        lexicon.m_VerbTable.Load(dictionaries + QStringLiteral("/verbs.verb"));

        CCorpus corpus;
        corpus.m_pLexicon = &lexicon;
        corpus.m_CorpusText = DecodeBookText(novelsText(rdb), &corpus.m_CorpusMarks);
        corpus.SplitSentences();
        corpus.m_strName = QStringLiteral("Ilsa Morrow");
        corpus.m_strDescription = QStringLiteral("Jane Austen's six novels");
        QString error;
        if (!corpus.SaveFile(assistants + QStringLiteral("/Ilsa Morrow.ast"), &error))
            throw rdata::Error("cannot write the assistant: " + error.toStdString());
        paintDefaultPicture(assistants + QStringLiteral("/default.jpg"));
        std::printf("assistant: %d sentences, %d indexed words\n", corpus.GetSentenceCount(),
                    corpus.GetIndexCount());
    } catch (const rdata::Error& e) {
        std::fprintf(stderr, "make_shipped_assistant: %s\n", e.what());
        return 1;
    }
    return 0;
}
