/*
 * Builds the texts and language data the editor benchmarks share and hands them out by reference
 * from function-local statics, so each is made on first use and reused for the rest of the
 * process. Manuscripts are cut from the joined novels, cached by size and written to a temporary
 * folder for views to open. InstallLanguage has to run before a view needs styles or spelling,
 * since it loads the lexicon and assistant and points the editor's hooks at them.
 */
#include "NovelFixture.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "assistants/LiveCorpus.h"
#include "editor/CQuorvelWriterDoc.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorHost.h"
#include "language/PosLexicon.h"
#include "platform/FileIO.h"
#include "support/NovelParagraphs.h"

namespace novel {

namespace {

QString programFile(const char* folder, const char* name)
{
    return QStringLiteral(TW_PROGRAM_DIR "/%1/%2").arg(QLatin1String(folder), QLatin1String(name));
}

// The paragraphs of the six novels, each followed by an empty line.
const std::string& novels()
{
    static const std::string text = [] {
        std::string out;
        for (const std::string& paragraph : Paragraphs())
            out += paragraph + "\n\n";
        return out;
    }();
    return text;
}

} // namespace

const std::string& Manuscript(size_t bytes)
{
    static std::map<size_t, std::string> made;
    // Map nodes don't move, so references returned earlier stay valid when another size is added.
    std::string& text = made[bytes];
    if (text.empty() && !novels().empty()) {
        while (text.size() < bytes)
            text += novels();
        // The cut falls after the last paragraph break starting at or before `bytes`: with breaks
        // at 90 and 130 and 100 bytes asked for, the text is 92 long. A break exactly at 100 gives
        // 102.
        const size_t end = text.rfind("\n\n", bytes);
        text.resize(end == std::string::npos ? bytes : end + 2);
    }
    return text;
}

QString ManuscriptFile(int megabytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Texts/Novel%1.txt").arg(megabytes));
    QDir().mkpath(QFileInfo(path).path());
    if (!QFileInfo::exists(path))
        tw::saveFileAtomic(path, Manuscript(size_t(megabytes) << 20));
    return path;
}

const std::string& OneParagraph(size_t bytes)
{
    static std::map<size_t, std::string> made;
    std::string& text = made[bytes];
    while (text.size() < bytes) {
        const size_t before = text.size();
        for (const std::string& p : Paragraphs()) {
            if (!text.empty())
                text += ' ';
            text += p;
            // Stops only after a whole paragraph, so the result may run past `bytes`: 40-byte
            // paragraphs and a request for 100 give 40, 81, then 122.
            if (text.size() >= bytes)
                break;
        }
        if (text.size() == before)
            break;   // no novels
    }
    return text;
}

int WordStartNear(const std::string& text, double fraction)
{
    // Below 400 bytes the clamp's lower bound of 200 would exceed its upper bound, size - 200.
    if (text.size() < 400)
        return 0;
    const size_t p = std::clamp(size_t(double(text.size()) * fraction), size_t(200), text.size() - 200);
    const size_t space = text.rfind(' ', p);
    return int(space == std::string::npos ? 0 : space + 1);
}

const CPosLexicon& ShippedLexicon()
{
    static const std::unique_ptr<CPosLexicon> lexicon = [] {
        auto l = std::make_unique<CPosLexicon>(false);
        l->m_VerbTable.Load(programFile("Dictionaries", "verbs.verb"));
        if (!l->Load(programFile("Dictionaries", "lexicon.pos")))
            std::fprintf(stderr, "no shipped lexicon under %s\n", TW_PROGRAM_DIR);
        return l;
    }();
    return *lexicon;
}

const LiveCorpus& ShippedAssistant()
{
    static const std::unique_ptr<LiveCorpus> corpus = [] {
        auto c = std::make_unique<LiveCorpus>();
        // This call completes the lexicon's static before the corpus's own, so at exit the corpus
        // is destroyed first.
        c->SetLexicon(&ShippedLexicon());
        if (!c->LoadFile(programFile("Assistants", "Ilsa Morrow.ast")))
            std::fprintf(stderr, "no shipped assistant under %s\n", TW_PROGRAM_DIR);
        return c;
    }();
    return *corpus;
}

void InstallLanguage()
{
    // Loaded here, before any timing.
    ShippedAssistant();
    // Static because the editor is given its address; later calls install the same host, with
    // whatever its project holds by then.
    static BenchProjectHost host;
    setProjectHost(&host);
    editorHost().styleCorpus = []() -> const LiveCorpus* { return &ShippedAssistant(); };
    editorHost().styleLexicon = []() -> const CPosLexicon* { return &ShippedLexicon(); };
}

void WaitForText(CQuorvelWriterView& view)
{
    // Sleeps until an event arrives, then checks again, so waiting burns no CPU.
    while (view.IsLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

long TextLength(CQuorvelWriterView& view)
{
    return view.Sci(QsciScintillaBase::SCI_GETLENGTH);
}

void AskForStyleAndSpelling(const QString& path)
{
    CQuorvelWriterView modes(2);
    modes.OpenDocument(path);
    WaitForText(modes);
    modes.GetDocument()->m_HighlightMode = 2;
    modes.GetDocument()->m_SpellingMode = 1;
    modes.GetDocument()->OnSaveDocument(path);
}

void SetUpBare(QsciScintillaBase& ctrl, bool wrap)
{
    using S = QsciScintillaBase;
    ctrl.SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    ctrl.SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, 11);
    ctrl.SendScintilla(S::SCI_STYLESETFONT, uintptr_t(S::STYLE_DEFAULT), "DejaVu Sans");
    // Copies the default style to all the others, so size and font must be set before it.
    ctrl.SendScintilla(S::SCI_STYLECLEARALL);
    ctrl.SendScintilla(S::SCI_SETWRAPMODE, wrap ? S::SC_WRAP_WHITESPACE : S::SC_WRAP_NONE);
}

double ThreadCpuMs()
{
    // Time spent blocked isn't counted, and two readings compare only when taken on the same
    // thread.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace novel
