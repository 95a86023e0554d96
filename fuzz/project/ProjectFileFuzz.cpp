// Reads arbitrary bytes as the body of a project file (item lists and their
// pictures included), from bytes the reader shares as the project's read
// does, and stores what was read: as a plain writer, a writer that only names
// its pictures (whether the project changed) and one that defers (the write
// on a worker) write it, the last two alike. Nothing may crash, and memory
// follows the bytes present.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "project/ProjectModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProjectModel m;
    try {
        tw::ArchiveReader r(std::make_shared<std::string>(reinterpret_cast<const char*>(data), size));
        m.Read(r);
    } catch (const tw::ArchiveError&) {
    }
    try {
        tw::ArchiveWriter w, named, later;
        m.Write(w);
        named.setIdentifying(true);
        m.Write(named);
        later.setDeferring(true);
        m.Write(later);
        std::string pieces;
        later.writeInPieces([&pieces](std::string_view piece) {
            pieces.append(piece);
            return true;
        });
        if (pieces != w.data())
            __builtin_trap();
    } catch (const tw::ArchiveError&) {
    }
    return 0;
}

// Project files as the project writes them: an empty one, and one with
// folders, documents, user tags with a picture, keywords and export settings.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    {
        ProjectModel empty;
        tw::ArchiveWriter w;
        empty.Write(w);
        seeds.push_back(w.take());
    }
    ProjectModel m;
    m.m_Author = QStringLiteral("A. Writer");
    m.m_BookTitle = QStringLiteral("The Mill");
    m.m_Name = QStringLiteral("Mill");
    ProjectItem* texts = m.m_Items.AddFolder(QStringLiteral("Manuscript"), 1, QStringLiteral("Texts"), 2, 1);
    ProjectItem* chapter = m.m_Items.AddDocument(texts, QStringLiteral("Chapter 1"), 2, QStringLiteral("Texts"),
                                                 QStringLiteral("chapter1.txt"), 2);
    chapter->tags = QStringLiteral("storm, sea");
    chapter->wordCount = 1200;
    ProjectItem* people = m.m_Items.AddFolder(QStringLiteral("Characters"), 6, QStringLiteral("Characters"), 6, 0);
    m.m_Items.AddDocument(people, QStringLiteral("Ada"), 6, QStringLiteral("Characters"), QStringLiteral("ada.chr"), 6);
    m.m_UserTags.AddItem(QStringLiteral("storm"), 0xC9F0F7, 0, 0, 2);
    CISImageEx picture;
    picture.Create(4, 4, 24);
    m.m_WordBoard.AddImageItem(QStringLiteral("#img"), 0xE1E1E1, 0, m.m_WordBoard.images.Add(picture));
    m.m_Keywords.AddCategory(0, QStringLiteral("Places"), QStringLiteral("Where it happens"), 0x80C0FF);
    m.m_Keywords.SetCategoryWords(0, QStringLiteral("mill, harbour"));
    m.m_LastDocument.folderName = QStringLiteral("Texts");
    m.m_LastDocument.fileName = QStringLiteral("chapter1.txt");
    tw::ArchiveWriter w;
    m.Write(w);
    seeds.push_back(w.take());
    return seeds;
}
