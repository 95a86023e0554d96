// Screenshots of the dictionary editor: the shipped thesaurus with an entry
// graph, and the lexicon. Usage: dictionary_editor_screens <output folder>
// [folder holding en_thesaurus.dic and lexicon.pos].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "controls/WordGraph.h"
#include "core/UserDiffData.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "language/PosLexicon.h"
#include "platform/UiHooks.h"

namespace {

void settle(CThesaurusDlg& dlg, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    (void)dlg;
}

void shoot(CThesaurusDlg& dlg, const QString& file)
{
    dlg.show();
    settle(dlg, 2500);
    dlg.grab().save(file);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString data = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TW_SHIPPED_DICTIONARIES);
    QDir().mkpath(out);
    QTemporaryDir docs;
    CUserDiffData::SetDocumentsRootForTesting(docs.path());
    CUserDiffData::SetProgramFolderForTesting(QFileInfo(data).absolutePath());
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDNO); };
    tw::ui::setHooks(h);

    CDictionary thesaurus;
    thesaurus.Load(data + QStringLiteral("/en_thesaurus.dic"));
    CPosLexicon lexicon(false);
    lexicon.Load(data + QStringLiteral("/lexicon.pos"));
    {
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_Dictionary = &thesaurus;
        m.m_FileName = QStringLiteral("en_thesaurus.dic");
        m.m_MainThesaurusMode = 1;
        m.m_Lexicon = &lexicon;
        m.m_MainThesaurus = &thesaurus;
        m.m_UserThesaurus = &thesaurus;
        dlg.show();
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("light");
            m.OnSearch();
            m.OnSelectEntry(0);
        });
        shoot(dlg, out + QStringLiteral("/editor-thesaurus.png"));
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    {
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_OpenFile = m.m_FileName = QStringLiteral("lexicon.pos");
        m.m_MainThesaurusMode = 0;
        m.m_FileLocked = 1;
        m.m_Lexicon = &lexicon;
        dlg.show();
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("walk");
            m.OnSearch();
            m.OnSelectEntry(0);
        });
        shoot(dlg, out + QStringLiteral("/editor-lexicon.png"));
        dlg.model().m_Modified = 0;
        dlg.reject();
    }
    return 0;
}
