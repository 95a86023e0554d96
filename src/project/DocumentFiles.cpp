#include "project/DocumentFiles.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "items/SideFile.h"
#include "project/ProjectFiles.h"

namespace tw {

namespace {

const QString kSideFile = QStringLiteral(".meta");

std::vector<DocumentKindFiles> makeKinds()
{
    const CompanionFile side{Companion::SideFile, kSideFile, true, true};
    // A pending side file is the save's own until the next opening decides
    // (finishInterruptedSave): it goes wherever the document goes, and never
    // into an export or a recovery copy, which are written whole.
    const CompanionFile pending{Companion::PendingSideFile, pendingSideFilePath(kSideFile), false, false};
    CompanionFile chatSide = side;
    chatSide.exported = false;   // an exported chat is its transcript alone
    const CompanionFile embedding{Companion::Embedding, QStringLiteral(".emb1"), false, true};
    return {
        {QStringLiteral("txt"), 2, QStringLiteral("Texts"), TitleIn::SideFile, QString(), ExportWrites::Document,
         {side, pending}},
        {QStringLiteral("tml"), 8, QStringLiteral("Timelines"), TitleIn::Header, QStringLiteral("Timeline"),
         ExportWrites::Document, {}},
        {QStringLiteral("img"), 3, QStringLiteral("Images"), TitleIn::Header, QStringLiteral("Image"),
         ExportWrites::Document, {}},
        {QStringLiteral("chr"), 6, QStringLiteral("Characters"), TitleIn::Header, QStringLiteral("Character"),
         ExportWrites::Document, {}},
        {QStringLiteral("xbl"), 15, QStringLiteral("Wordsheets"), TitleIn::Header, QStringLiteral("Wordsheet"),
         ExportWrites::Document, {}},
        {QStringLiteral("plc"), 12, QStringLiteral("Settings"), TitleIn::Header, QStringLiteral("Settings"),
         ExportWrites::Document, {}},
        {QStringLiteral("plb"), 16, QStringLiteral("Plots"), TitleIn::Header, QStringLiteral("Plot"),
         ExportWrites::Document, {}},
        {QStringLiteral("chat"), 17, QStringLiteral("Chat"), TitleIn::SideFile, QStringLiteral("AI Chat"),
         ExportWrites::Transcript, {chatSide, pending, embedding}},
    };
}

QString suffixOfRole(Companion role)
{
    switch (role) {
    case Companion::SideFile: return kSideFile;
    case Companion::PendingSideFile: return pendingSideFilePath(kSideFile);
    case Companion::Embedding: return QStringLiteral(".emb1");
    }
    return kSideFile;
}

QString withSuffix(const QString& path, const QString& suffix)
{
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const int dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + suffix;
}

} // namespace

const CompanionFile* DocumentKindFiles::Find(Companion role) const
{
    for (const CompanionFile& c : companions)
        if (c.role == role)
            return &c;
    return nullptr;
}

const std::vector<DocumentKindFiles>& documentKinds()
{
    static const std::vector<DocumentKindFiles> kinds = makeKinds();
    return kinds;
}

const DocumentKindFiles* documentKindOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const int dot = path.lastIndexOf(u'.');
    if (dot <= slash)
        return nullptr;
    const QString ext = path.mid(dot + 1);
    for (const DocumentKindFiles& k : documentKinds())
        if (ext.compare(k.extension, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString companionPath(const QString& documentPath, Companion role)
{
    return withSuffix(documentPath, suffixOfRole(role));
}

QString companionSuffix(Companion role)
{
    return suffixOfRole(role);
}

QStringList companionPaths(const QString& documentPath)
{
    QStringList paths;
    if (const DocumentKindFiles* kind = documentKindOf(documentPath))
        for (const CompanionFile& c : kind->companions)
            paths << withSuffix(documentPath, c.suffix);
    return paths;
}

QStringList exportedCompanionPaths(const QString& documentPath)
{
    QStringList paths;
    if (const DocumentKindFiles* kind = documentKindOf(documentPath))
        for (const CompanionFile& c : kind->companions)
            if (c.exported)
                paths << withSuffix(documentPath, c.suffix);
    return paths;
}

QStringList companionSuffixes()
{
    QStringList suffixes;
    for (const DocumentKindFiles& k : documentKinds())
        for (const CompanionFile& c : k.companions)
            if (!suffixes.contains(c.suffix))
                suffixes << c.suffix;
    return suffixes;
}

QString titleFilePath(const QString& documentPath)
{
    const DocumentKindFiles* kind = documentKindOf(documentPath);
    if (!kind)
        return {};
    switch (kind->title) {
    case TitleIn::SideFile: return companionPath(documentPath, Companion::SideFile);
    case TitleIn::Header: return documentPath;
    case TitleIn::Nowhere: return {};
    }
    return {};
}

QString storedTitle(const QString& documentPath, bool* unread, QString* reason, ReadFailure failure)
{
    if (unread)
        *unread = false;
    const QString file = titleFilePath(documentPath);
    return file.isEmpty() ? QString() : ReadArchiveTitle(file, unread, reason, failure);
}

bool copyDocumentFiles(const QString& from, const QString& to, QString* error, QString* failedFile, bool* readFailed)
{
    QStringList sources;
    QStringList targets;
    const QStringList fromCompanions = companionPaths(from);
    const QStringList toCompanions = companionPaths(to);
    for (qsizetype i = 0; i < fromCompanions.size() && i < toCompanions.size(); ++i)
        if (QFileInfo(fromCompanions[i]).isFile()) {
            sources << fromCompanions[i];
            targets << toCompanions[i];
        }
    sources << from;
    targets << to;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        bool readSide = false;
        if (CopyFileAtomic(sources[i], targets[i], error, &readSide))
            continue;
        for (qsizetype j = 0; j < i; ++j)
            QFile::remove(targets[j]);
        if (failedFile)
            *failedFile = readSide ? sources[i] : targets[i];
        if (readFailed)
            *readFailed = readSide;
        return false;
    }
    return true;
}

} // namespace tw
