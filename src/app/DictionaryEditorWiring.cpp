#include "app/DictionaryEditorWiring.h"

#include "app/LanguageAccess.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "dictionary_editor/ThesaurusDlg.h"

namespace {

// The modes the shell opens the editor in.
enum class Opening { MainThesaurus, Free, Lexicon, Traits };

// Runs the editor modally; returns the names of the files it wrote into the
// user's "Dictionaries" folder.
QStringList runEditor(CMainFrame* frame, QWidget* parent, Opening how, const QString& file)
{
    CThesaurusDlg dlg(parent);
    dicted::DictionaryEditorModel& m = dlg.model();
    m.m_MainThesaurus = &frame->Thesaurus();
    m.m_UserThesaurus = &frame->UserDictionary();
    if (frame->LexiconReady())
        if (auto* pos = dynamic_cast<PosLexiconAccess*>(&frame->Lexicon()))
            m.m_Lexicon = &pos->Get();
    m.m_MainThesaurusMode = 0;
    switch (how) {
    case Opening::MainThesaurus:
        m.m_Dictionary = &frame->Thesaurus();
        m.m_FileName = QStringLiteral("en_thesaurus.dic");
        m.m_MainThesaurusMode = 1;
        break;
    case Opening::Free:
        break;
    case Opening::Lexicon:
        m.m_OpenFile = m.m_FileName = QStringLiteral("lexicon.pos");
        m.m_FileLocked = 1;
        break;
    case Opening::Traits:
        m.m_OpenFile = file;
        m.m_TraitMode = 1;
        break;
    }
    dlg.exec();
    return m.m_WrittenFiles;
}

} // namespace

void InstallDictionaryEditorWiring(CMainFrame* frame)
{
    auto& s = shell::services();
    s.editMainThesaurus = [frame](QWidget* parent) { runEditor(frame, parent, Opening::MainThesaurus, {}); };
    s.dictionaryEditor = [frame](QWidget* parent, bool lexicon) {
        return runEditor(frame, parent, lexicon ? Opening::Lexicon : Opening::Free, {});
    };
    s.dictionaryEditorForWord = [frame](QWidget* parent, const QString& file) {
        return runEditor(frame, parent, Opening::Traits, file);
    };
}
