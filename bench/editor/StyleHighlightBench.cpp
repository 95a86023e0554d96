// Style highlighting on novel-length manuscripts: the whole-document
// re-highlight of every mode (with and without spelling) on 1 MB and 5 MB of
// prose with dialogue in curly quotes, paragraphs and accented names, and the
// cost of a typed character in the middle of the text through the editor's own
// key handling and notifications, beside the same keystroke with no mode on.
// The lexicon is the shipped "lexicon.pos" when TW_LEXICON names it, else a
// generated one of 100,000 words.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "assistants/LiveCorpus.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/EditorHost.h"
#include "language/PosLexicon.h"
#include "navigation/ProjectHost.h"
#include "platform/FileIO.h"
#include "project/ProjectModel.h"

namespace {

using S = QsciScintillaBase;

const char* const kCommon[] = {
    "the", "was", "she", "he", "and", "to", "a", "of", "in", "it", "her", "his", "that", "there", "with",
    "had", "said", "just", "very", "slowly", "quietly", "were", "been", "painted", "walked", "looked", "harbour",
    "boat", "water", "rope", "light", "evening", "Elin\xC3\xB3r", "Ren\xC3\xA9", "Zo\xC3\xAB", "caf\xC3\xA9",
    "na\xC3\xAFve", "really", "thought", "nodded", "grey", "old", "man", "day", "life", "for", "on", "at",
};

// Letters for the generated words.
std::string generatedWord(std::mt19937& rnd)
{
    static const char* syllables[] = {"ka", "lo", "mi", "ren", "tas", "vel", "dor", "ith", "an", "por", "sel",
                                      "gra", "un", "bre", "ost", "il", "ved", "ly", "ed", "ing"};
    std::string w;
    const int n = 1 + int(rnd() % 3);
    for (int i = 0; i < n; ++i)
        w += syllables[rnd() % 20];
    return w;
}

// About 6.4 bytes a word: prose paragraphs, every third one dialogue.
std::string novelText(size_t bytes)
{
    std::mt19937 rnd(17);
    std::string t;
    t.reserve(bytes + 400);
    int paragraph = 0;
    while (t.size() < bytes) {
        const bool dialogue = ++paragraph % 3 == 0;
        if (dialogue)
            t += "\xE2\x80\x9C";
        const int sentences = 2 + int(rnd() % 5);
        for (int s = 0; s < sentences; ++s) {
            const int n = 4 + int(rnd() % 22);
            for (int w = 0; w < n; ++w) {
                std::string word = rnd() % 3 ? kCommon[rnd() % (sizeof(kCommon) / sizeof(kCommon[0]))]
                                             : generatedWord(rnd);
                if (w == 0 && word[0] >= 'a' && word[0] <= 'z')
                    word[0] = char(word[0] - 32);
                t += word;
                if (w + 1 < n)
                    t += rnd() % 17 == 0 ? "\xE2\x80\x94" : (rnd() % 9 == 0 ? ", " : " ");
            }
            t += rnd() % 7 == 0 ? "?" : ".";
            if (dialogue && s == 0)
                t += "\xE2\x80\x9D she said. \xE2\x80\x9C";
            else
                t += ' ';
        }
        if (dialogue)
            t += "\xE2\x80\x9D";
        t += "\n\n";
    }
    t.resize(bytes);
    return t;
}

// The open project: its keyword lists.
struct BenchProjectHost : ProjectHost {
    ProjectModel* project = nullptr;
    ProjectModel* Project() override { return project; }
    void BuildDocumentTagList(TraitsItemList&, bool, int64_t*) override {}
    uint32_t RandomLightColor() override { return 0xFFFFFF; }
};

struct Fixture {
    QTemporaryDir dir;
    BenchProjectHost host;
    std::unique_ptr<CPosLexicon> lexicon;
    LiveCorpus corpus;
    ProjectModel project;
    QString path(int mb) const { return dir.filePath(QStringLiteral("novel%1.txt").arg(mb)); }

    Fixture()
    {
        for (int mb : {1, 5})
            tw::saveFileAtomic(path(mb), novelText(size_t(mb) << 20));
        lexicon = std::make_unique<CPosLexicon>(false);
        const QString shipped = qEnvironmentVariable("TW_LEXICON");
        if (shipped.isEmpty() || !lexicon->Load(shipped)) {
            std::mt19937 rnd(5);
            const uint8_t tagSets[][3] = {{21, 0, 0}, {24, 0, 0}, {22, 0, 0}, {16, 0, 0}, {29, 0, 0},
                                          {37, 41, 0}, {38, 40, 0}, {40, 38, 0}, {39, 0, 0}, {21, 49, 0}};
            for (int i = 0; i < 100000; ++i) {
                const std::string w = generatedWord(rnd) + (i % 3 ? generatedWord(rnd) : std::string());
                lexicon->m_Words.AddTaggedWord(w, 0, 2, tagSets[rnd() % 10]);
            }
            for (const char* w : kCommon)
                lexicon->m_Words.AddTaggedWord(w, 0, 2, tagSets[rnd() % 10]);
        }
        corpus.SetLexicon(lexicon.get());
        host.project = &project;
        setProjectHost(&host);
        project.m_Keywords.SetCategoryWords(0, QStringLiteral("harbour, just, really"));
        project.m_Keywords.SetCategoryWords(4, QStringLiteral("boat, rope"));
        editorHost().styleCorpus = [this]() -> const LiveCorpus* { return &corpus; };
        editorHost().styleLexicon = [this]() -> const CPosLexicon* { return lexicon.get(); };
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<CQuorvelWriterView> openNovel(int mb)
{
    auto view = std::make_unique<CQuorvelWriterView>(2);
    view->OpenDocument(fixture().path(mb));
    view->resize(900, 700);
    return view;
}

// Whole-document re-highlight: args mode, spelling mode, megabytes.
void BM_RehighlightDocument(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    const int n = int(view->Sci(S::SCI_GETLENGTH));
    for (auto _ : state)
        view->RehighlightRange(0, n);
    state.counters["MB"] = double(n) / (1 << 20);
}

// 200 characters typed in the middle of the text, as keys to the editor.
void BM_TypeInTheMiddle(benchmark::State& state)
{
    auto view = openNovel(int(state.range(2)));
    view->m_HighlightMode = int(state.range(0));
    view->m_SpellingMode = int(state.range(1));
    view->Rehighlight();
    CQuorvelWriterCtrl* ctrl = view->GetCtrl();
    const int middle = int(view->Sci(S::SCI_GETLENGTH)) / 2;
    const int at = int(view->Sci(S::SCI_POSITIONFROMLINE, view->Sci(S::SCI_LINEFROMPOSITION, middle)));
    const char typed[] = "and then the harbour was quiet ";
    for (auto _ : state) {
        state.PauseTiming();
        view->Sci(S::SCI_SETEMPTYSELECTION, at);
        state.ResumeTiming();
        for (int i = 0; i < 200; ++i) {
            const char c = typed[i % (sizeof(typed) - 1)];
            QKeyEvent press(QEvent::KeyPress, c == ' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier,
                            QString(QLatin1Char(c)));
            QApplication::sendEvent(ctrl, &press);
        }
        state.PauseTiming();
        view->Sci(S::SCI_DELETERANGE, at, 200);
        state.ResumeTiming();
    }
    // The time shown is for 200 keys: a keystroke takes a 200th of it.
}

void documentArgs(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 5}) {
        for (int mode = 0; mode <= 9; ++mode)
            b->Args({mode, 0, mb});
        for (int spelling : {1, 2})
            b->Args({0, spelling, mb});
        b->Args({2, 1, mb});
        b->Args({9, 2, mb});
    }
}

void typingArgs(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 5}) {
        b->Args({0, 0, mb});
        for (int mode = 1; mode <= 9; ++mode)
            b->Args({mode, 1, mb});
    }
}

BENCHMARK(BM_RehighlightDocument)->Apply(documentArgs)->ArgNames({"mode", "spelling", "MB"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeInTheMiddle)->Apply(typingArgs)->ArgNames({"mode", "spelling", "MB"})
    ->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
