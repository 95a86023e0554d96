// Thematic synthesis from a generated 1 MB book against the shipped thesaurus
// and lexicon, at each depth (what the user waits for after "Start"), and the
// import of a 100,000-row CSV table. The pump runs the window thread's events as
// the dialog does; its share of the time is reported.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "platform/FileIO.h"
#include "thesaurus/ThesaurusSynthesis.h"
#include "support/DidWork.h"

namespace {

CDictionary* thesaurus()
{
    static CDictionary* d = [] {
        auto* t = new CDictionary;
        t->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/en_thesaurus.dic"));
        return t;
    }();
    return d;
}

CPosLexicon* lexicon()
{
    static CPosLexicon* l = [] {
        auto* x = new CPosLexicon(true);
        x->Load(QStringLiteral(TW_SHIPPED_DICTIONARIES "/lexicon.pos"));
        return x;
    }();
    return l;
}

// Head words of the thesaurus, in store order.
std::vector<std::string> headWords(size_t limit)
{
    std::vector<std::string> words;
    for (int s = 3; s < 12; ++s) {
        const CWordBucket* b = thesaurus()->wordStore.GetBucket(s);
        for (int i = 0; i < b->GetSize(); i += 3) {
            std::string text = b->GetAt(i)->GetText();
            const size_t comma = text.find(',');
            words.push_back(text.substr(0, comma));   // a synonym stands for the head word
        }
    }
    if (words.size() > limit)
        words.resize(limit);
    return words;
}

// About 1 MB of sentences over a vocabulary of 30,000 words with a skewed
// frequency, as a novel's vocabulary is.
const std::string& book()
{
    static const std::string text = [] {
        const std::vector<std::string> words = headWords(30000);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 1);
        std::string out;
        int inSentence = 0;
        while (out.size() < 1000000) {
            const double x = u(rng);
            const std::string& w = words[size_t(x * x * x * double(words.size() - 1))];
            if (w.find(' ') != std::string::npos)
                continue;
            out += inSentence == 0 ? std::string(1, char(toupper(w[0]))) + w.substr(1) : w;
            out += ++inSentence == 12 ? ". " : " ";
            if (inSentence == 12)
                inSentence = 0;
        }
        return out;
    }();
    return text;
}

void BM_SynthesisOfABook(benchmark::State& st)
{
    ThesaurusSynthesis synth;
    synth.m_pThesaurus = thesaurus();
    synth.m_pSecondThesaurus = thesaurus();
    synth.m_pLexicon = lexicon();
    synth.AddBookText(book(), QStringLiteral("Book.txt"), false);
    synth.m_Depth = int(st.range(0));
    double pumping = 0;
    synth.host.pump = [&pumping] {
        const auto t0 = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        pumping += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double total = 0;
    for (auto _ : st) {
        pumping = 0;
        const auto t0 = std::chrono::steady_clock::now();
        synth.Start();
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    st.counters["index_words"] = synth.m_WordIndex.GetSize();
    st.counters["entries"] = synth.m_Dictionary.GetEntryCount();
    st.counters["unknown"] = synth.m_UnknownWords.GetSize();
    st.counters["s_per_pass"] = total / double(synth.m_Depth + 1);
    st.counters["pump_share"] = total > 0 ? pumping / total : 0;
    benchsupport::requireWork(st, st.counters["entries"], "entries made");
}
BENCHMARK(BM_SynthesisOfABook)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadingTheBook(benchmark::State& st)
{
    double words = 0;
    for (auto _ : st) {
        ThesaurusSynthesis synth;
        synth.m_pLexicon = lexicon();
        synth.AddBookText(book(), QStringLiteral("Book.txt"), false);
        words = double(synth.m_WordIndex.GetSize());
        benchmark::DoNotOptimize(words);
    }
    benchsupport::requireWork(st, words, "the book's words indexed");
}
BENCHMARK(BM_LoadingTheBook)->Unit(benchmark::kMillisecond)->Iterations(2);

// 100,000 rows of real head words and synonyms.
void BM_CsvImport(benchmark::State& st)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.csv"));
    {
        std::string csv;
        int rows = 0;
        const char* tags[] = {"(NN)", "(VB)", "(JJ)", "(RB)"};
        for (int s = 3; s < 16 && rows < 100000; ++s) {
            const CWordBucket* b = thesaurus()->wordStore.GetBucket(s);
            for (int i = 0; i < b->GetSize() && rows < 100000; ++i) {
                std::string text = b->GetAt(i)->GetText();
                const size_t comma = text.find(',');
                if (comma == std::string::npos || text.substr(0, comma).find(' ') != std::string::npos)
                    continue;
                csv += text.substr(0, comma) + "," + tags[rows % 4] + "," + text.substr(comma + 1) + "\r\n";
                ++rows;
            }
        }
        tw::saveFileAtomic(path, csv);
    }
    int entries = 0;
    for (auto _ : st) {
        ThesaurusSynthesis synth;
        synth.m_pThesaurus = thesaurus();
        synth.m_pSecondThesaurus = thesaurus();
        synth.m_pLexicon = lexicon();
        synth.m_DictionaryMode = int(st.range(0));
        synth.host.pump = [] { QCoreApplication::processEvents(); };
        synth.ImportCsv(path);
        entries = synth.m_Dictionary.GetEntryCount();
    }
    st.counters["entries"] = entries;
    benchsupport::requireWork(st, entries, "entries imported");
}
BENCHMARK(BM_CsvImport)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
