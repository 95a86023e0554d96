// Words that the 8-bit code page (Windows-1252) cannot hold, wherever the
// program keeps text in that form: refused with the reason that names them,
// never stored with "?" in place of their letters, and the rest kept.
#include <functional>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "dictionary_editor/DictionaryEditorModel.h"
#include "language/Dictionary.h"
#include "platform/CodePage.h"
#include "project/ProjectModel.h"
#include "support/TestSupport.h"
#include "thesaurus/SynthThesaurusDlg.h"

namespace {

const QString kCity = QString::fromUtf8("Gda\xC5\x84sk");       // "Gdańsk": ń is not in the code page
const QString kBay = QString::fromUtf8("\xC5\x81\xC3\xB3" "d\xC5\xBA Bay");   // "Łódź Bay"

} // namespace

TEST(CodePageWords, AWordTheCodePageCannotHoldIsRefusedByNameAndNeverNarrowed)
{
    twtest::ensureApp();
    const struct {
        const char* where;
        QString word;   // the word the writer gave
        // Runs the command on it and answers what was stored or kept.
        std::function<QString(twtest::TempDir&)> run;
        QString kept;   // a word that must be stored beside it
    } cases[] = {
        {"the thesaurus synthesis' Import from CSV", kCity,
         [](twtest::TempDir& dir) {
             const QString csv = dir.write(
                 "cities.csv", ("port,(NN),harbour,haven\n" + kCity + ",(NN),city\ncity,(NN),town," + kCity + "\n")
                                   .toUtf8()
                                   .toStdString());
             CSynthThesaurusDlg dlg;
             twtest::FileDialogAnswer file(csv);
             dlg.OnImportCsv();
             QString stored;
             for (const char* head : {"port", "city", "gda?sk"})
                 for (const DictionaryEntry* e = dlg.m_Synth.m_Dictionary.wordStore.FindEntry(head); e;
                      e = dlg.m_Synth.m_Dictionary.wordStore.FindNextEntry())
                     stored += QString::fromLatin1(head) + u':' + tw::cp::fromCp1252(e->GetText()) + u'\n';
             return stored;
         },
         "harbour"},
        {"a Tools transform of the dictionary editor's entry", kCity,
         [](twtest::TempDir&) {
             dicted::DictionaryEditorModel m;
             m.m_EntryText = kCity + QStringLiteral(", Harbour");
             m.MakeEntryLowerCase();
             return m.m_EntryText;
         },
         "Harbour"},
        {"the project's text order", kBay,
         [](twtest::TempDir& dir) {
             ProjectModel m;
             EXPECT_TRUE(m.CreateProject(dir.file("Books") + "/", "novel.korrin"));
             for (int i = 0; i < m.m_Items.GetSize(); ++i)
                 if (m.m_Items.GetAt(i)->kind == 2 && !m.m_Items.GetAt(i)->isFolder)
                     m.m_Items.GetAt(i)->title = kBay;
             m.CreateNewItem(m.GetTypeFolderId(2));   // a second text, whose title it can hold
             EXPECT_TRUE(m.Save());
             EXPECT_TRUE(m.Save());   // said once, not at every save
             // What the order file holds, and the titles as the project keeps them.
             const QString order = QFileInfo(m.m_FilePath).absolutePath() + "/Texts/!fileorder.txt";
             QString stored = tw::cp::fromCp1252(twtest::readFile(order));
             for (int i = 0; i < m.m_Items.GetSize(); ++i)
                 stored += u'\n' + m.m_Items.GetAt(i)->title;
             return stored;
         },
         kBay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        twtest::TempDir dir;
        twtest::MessageBoxRecorder boxes;
        const QString stored = c.run(dir);
        const QString narrowed = tw::cp::fromCp1252(tw::cp::toCp1252(c.word));
        EXPECT_FALSE(stored.contains(narrowed, Qt::CaseInsensitive)) << stored.toStdString();
        EXPECT_TRUE(stored.contains(c.kept)) << stored.toStdString();
        EXPECT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(c.word)) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains("Windows-1252")) << boxes.lastText().toStdString();
    }
}
