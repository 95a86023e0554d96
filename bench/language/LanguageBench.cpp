// Speed and memory of the language engine: dictionary loading, look-ups,
// spelling suggestions (from the shipped lexicon), the entry-text packer and
// word counting.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>

#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "language/Shoco.h"
#include "language/WordList.h"
#include "support/DidWork.h"
#include "support/FreshProcess.h"

namespace {

// MakeWord uses these as the digits of a base 20 number, so the list must keep exactly twenty
// entries. No syllable is the start of another, so two different numbers can't spell the same
// word.
const char* const kSyllables[] = {"ka", "lo", "mer", "tin", "sa", "ve", "ron", "di", "pel", "an", "qu", "es",
                                  "tor", "ni", "bel", "ul", "ga", "shi", "ze", "wo"};

// Spells n in base 20, lowest digit first. For n = 7932 the digits are 12, 16 and 19, which gives
// "torgawo".
std::string MakeWord(uint32_t n)
{
    std::string w;
    // The test comes after the body so that 0 still gives a word, "ka", and not an empty string.
    do {
        w += kSyllables[n % 20];
        n /= 20;
    } while (n);
    return w;
}

// Makes the same list on every run, without a random generator. The numbers stay distinct while i
// * 7919 + 13 fits 32 bits, which holds up to about 542,000 words; past that they wrap round.
std::vector<std::string> Words(size_t count)
{
    std::vector<std::string> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i) v.push_back(MakeWord(uint32_t(i * 7919 + 13)));
    return v;
}

// A saved dictionary of 150,000 entries for the load and look-up benchmarks. The temporary folder
// is a member, so the file lasts as long as the fixture does.
struct DictionaryFixture {
    QTemporaryDir dir;
    QString path;
    std::vector<std::string> words;
    DictionaryFixture()
    {
        words = Words(150000);
        CDictionary d;
        for (size_t i = 0; i < words.size(); ++i) {
            std::string text;
            // Six words from elsewhere in the list, joined with commas. Entry 0 gets words 977,
            // 1954 and so on to 5862; the remainder wraps the index back to the start for later
            // entries.
            for (int k = 1; k <= 6; ++k) text += (k > 1 ? ", " : "") + words[(i * 31 + size_t(k) * 977) % words.size()];
            d.wordStore.AddEntry(words[i], text, int32_t(words[i].size()), 1, uint8_t(i % 2 ? 21 : 37));
        }
        path = dir.filePath("big.dic");
        d.Save(path);
    }
    // Built at the first call and kept until the process ends, so a run that needs no dictionary
    // doesn't pay for it. The fresh process gets only the path and doesn't build its own.
    static DictionaryFixture& Get()
    {
        static DictionaryFixture f;
        return f;
    }
};

// The load's time in this process, and the resident memory a load adds in a
// fresh process (here the heap freed by earlier loads would be reused).
void BM_LoadDictionary150k(benchmark::State& state)
{
    // Fetched before the loop, so that making and saving the file stays out of the measured time.
    auto& fx = DictionaryFixture::Get();
    int entries = 0;
    for (auto _ : state) {
        // A new object for each pass, so each load starts from an empty dictionary. It is freed at
        // the end of the pass, and that is timed too.
        auto d = std::make_unique<CDictionary>();
        d->Load(fx.path);
        entries = d->GetEntryCount();
    }
    // Runs loadDictionaryJob in another process; the name must be the one main registers. An empty
    // answer means that the load failed there.
    const std::string fresh = benchsupport::runFresh("load-dictionary", {fx.path.toStdString()});
    if (fresh.empty()) {
        state.SkipWithError("a fresh process could not load the dictionary");
        return;
    }
    state.counters["entries"] = entries;
    benchsupport::requireWork(state, entries, "entries loaded");
    state.counters["resident_growth_MB"] = benchsupport::valueOf(fresh, "growth_kb") / 1024.0;
    state.counters["fresh_load_ms"] = benchsupport::valueOf(fresh, "load_ms");
}

// Answers in lines of a name and a number, which valueOf picks out by name, or with an empty
// string on failure. The dictionary is still alive at the second memory reading, so the difference
// includes what it holds.
std::string loadDictionaryJob(const std::vector<std::string>& args)
{
    // Read before the clock starts, as the second reading comes after the time is taken, so
    // neither counts towards load_ms.
    const long before = benchsupport::statusKb("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    CDictionary d;
    if (args.empty() || !d.Load(QString::fromStdString(args[0])))
        return {};
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const long after = benchsupport::statusKb("VmRSS");
    return "load_ms " + std::to_string(ms) + "\ngrowth_kb " + std::to_string(after - before) + "\n";
}
// The count is fixed at three, so the library doesn't repeat this slow load to settle on a number
// of its own.
BENCHMARK(BM_LoadDictionary150k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LookUp(benchmark::State& state)
{
    auto& fx = DictionaryFixture::Get();
    // Static because the library may call this function several times, for both arguments and
    // while it settles the iteration count. The entry count tells whether the load is already
    // done.
    static CDictionary d;
    if (d.GetEntryCount() == 0) d.Load(fx.path);
    const bool hits = state.range(0) != 0;
    std::vector<std::string> probes;
    // Hits step through the list by 37 and wrap at its end. Misses get "zq" added, a pair of
    // letters that no made word contains, since z is always followed by e.
    for (size_t i = 0; i < 4096; ++i) probes.push_back(hits ? fx.words[i * 37 % fx.words.size()] : fx.words[i] + "zq");
    size_t i = 0, found = 0;
    for (auto _ : state) {
        // The mask works as a remainder only because there are 4,096 probes, a power of two:
        // look-up 4096 uses probe 0 again.
        found += d.wordStore.FindEntry(probes[i++ & 4095]) != nullptr;
    }
    benchmark::DoNotOptimize(found);
    state.SetLabel(hits ? "hits" : "misses");
    benchsupport::requireWork(state, double(d.GetEntryCount()), "entries looked in");
    // With misses a count of zero is the expected result, so only hits are checked for words
    // found.
    if (hits)
        benchsupport::requireWork(state, double(found), "words found");
}
BENCHMARK(BM_LookUp)->Arg(1)->Arg(0);

// Suggestions for misspelt words as writers type them (a letter dropped,
// doubled, replaced by the key beside it, or two letters swapped), six of
// each length class, from the shipped lexicon and autocorrect table as the
// program loads them. Time: per word; every word gets suggestions.
void BM_SpellingSuggestions(benchmark::State& state)
{
    // Loaded once for all four length classes and never deleted, so the load stays out of the
    // timed loop.
    static const CPosLexicon* lx = [] {
        auto* l = new CPosLexicon(false);
        l->m_Autocorrect.Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/autocorrect.dcc"));
        // A failed load only prints a message here. The benchmark goes on, and requireWork at the
        // end judges it by the suggestions made.
        if (!l->Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/lexicon.pos")))
            std::fprintf(stderr, "no shipped lexicon under %s\n", TW_PROGRAM_DIR);
        return l;
    }();
    static const std::vector<std::vector<std::string>> classes = {
        {"teh", "adn", "wsa", "hte", "yuo", "nto"},
        {"recieved", "beleive", "freind", "thoguht", "wondow", "stopepd"},
        {"disappointmnet", "conversatoin", "extraordinery", "neccessarily", "remembrence", "acknowlege"},
        {"misunderstandng", "responsibilites", "characteristicaly", "disproportionatly", "internationnal",
         "uncomfortablly"},
    };
    static const char* const labels[] = {"3 letters", "6-8 letters", "10-14 letters", "14-17 letters"};
    // The argument picks both the word class and its label, so the two tables and the range 0 to 3
    // given at registration must change together.
    const std::vector<std::string>& words = classes[size_t(state.range(0))];
    size_t without = 0, suggested = 0;
    for (auto _ : state) {
        // Set back in each pass, so the counters describe one pass over the words and don't grow
        // with the number of iterations.
        without = suggested = 0;
        for (const std::string& word : words) {
            const std::string s = lx->GetSpellingSuggestions(word, true);
            benchmark::DoNotOptimize(s.data());
            without += s.empty();
            // Suggestions come as one string with commas between them: two commas mean three
            // suggestions. An empty string has to be told apart, or it would count as one.
            suggested += s.empty() ? 0 : size_t(std::count(s.begin(), s.end(), ',') + 1);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * words.size()));
    state.counters["us_per_word"] = benchmark::Counter(double(state.iterations() * words.size()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["suggestions_per_word"] = double(suggested) / double(words.size());
    state.counters["words_without"] = double(without);
    benchsupport::requireWork(state, double(suggested), "suggestions made");
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_SpellingSuggestions)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Suggestions for one run of letters of the length given (a key held down, a
// line pasted without spaces): the thesaurus pane and the spelling cloud ask
// for them on the window thread. Goal: 50 ms at most for any length. The
// process's peak memory is reported too (run one length alone to read it).
void BM_SpellingSuggestionsLongRun(benchmark::State& state)
{
    static const CPosLexicon* lx = [] {
        auto* l = new CPosLexicon(false);
        l->m_Autocorrect.Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/autocorrect.dcc"));
        l->Load(QStringLiteral(TW_PROGRAM_DIR "/Dictionaries/lexicon.pos"));
        return l;
    }();
    // Nothing after the loop checks that suggestions were made, so an empty lexicon has to stop
    // the benchmark here, or its quick answers would pass for a good time.
    if (lx->m_Words.GetCount() == 0) {
        state.SkipWithError("no shipped lexicon");
        return;
    }
    const std::string pattern = "incomprehensibilities";
    std::string run;
    // Repeats the 21 letters until there are enough, then cuts to the exact length. For 64 that is
    // four copies, 84 letters, cut back to 64; for 20 it is one copy less its last letter.
    while (run.size() < size_t(state.range(0)))
        run += pattern;
    run.resize(size_t(state.range(0)));
    size_t answered = 0;
    for (auto _ : state) {
        const std::string s = lx->GetSpellingSuggestions(run, true);
        benchmark::DoNotOptimize(s.data());
        ++answered;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives this figure in kilobytes. It is the peak of the whole process so far, so it
    // can't fall from one length to the next.
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["ms_per_word"] = benchmark::Counter(double(answered) * 1000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpellingSuggestionsLongRun)->Arg(20)->Arg(64)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);

// Repeats the text and cuts it at the exact byte, even inside a word: 64 bytes end in "thinking of
// t".
std::string SampleText(size_t bytes)
{
    static const char* const text =
        "the writer sat at the window and watched the rain, thinking of the letters she had never sent. "
        "Harriet's mother had warned her about the house on the hill, but the lamp was still burning there. ";
    std::string s;
    while (s.size() < bytes) s += text;
    s.resize(bytes);
    return s;
}

void BM_Pack(benchmark::State& state)
{
    const std::string in = SampleText(64);
    std::string out(in.size() * 2, '\0');
    size_t packed = 0;
    for (auto _ : state) {
        packed = ShocoCompress(in.data(), in.size(), out.data(), out.size());
        benchmark::DoNotOptimize(packed);
    }
    // Counts the bytes that go in, not the packed ones, so the speed can be compared with that of
    // BM_Unpack.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    benchsupport::requireWork(state, double(packed), "bytes packed");
}
BENCHMARK(BM_Pack);

void BM_Unpack(benchmark::State& state)
{
    const std::string in = SampleText(64);
    std::string packed(in.size() * 2, '\0');
    // Cut to the length really packed, so that the unpacker isn't given the unused end of the
    // buffer.
    packed.resize(ShocoCompress(in.data(), in.size(), packed.data(), packed.size()));
    std::string out(in.size(), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(ShocoDecompress(packed.data(), packed.size(), out.data(), out.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    benchsupport::requireWork(state, out == in, "the text unpacked");
}
BENCHMARK(BM_Unpack);

void BM_CountWords5MB(benchmark::State& state)
{
    // A 5 MB text over a vocabulary of 50,000 words.
    const auto vocab = Words(50000);
    // Pointers into vocab, which must therefore stay unchanged and alive until the counting is
    // over.
    std::vector<const std::string*> text;
    // The fixed seed gives the same text on every run, so times can be compared.
    std::mt19937 gen(7);
    size_t bytes = 0;
    while (bytes < 5u << 20) {
        const std::string& w = vocab[gen() % vocab.size()];
        text.push_back(&w);
        // The extra byte stands for the space after each word; the words themselves are not joined
        // into one text.
        bytes += w.size() + 1;
    }
    double counted = 0;
    for (auto _ : state) {
        // Starts empty in each pass, so adding new words is timed along with counting repeated
        // ones.
        CWordList list;
        for (const std::string* w : text) list.AddOrCount(*w);
        counted = double(list.GetSize());
        benchmark::DoNotOptimize(counted);
    }
    benchsupport::requireWork(state, counted, "different words counted");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_CountWords5MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before runJobIfAsked: the fresh process runs this same main, finds its job by name
    // and leaves before any benchmark starts.
    benchsupport::registerJob("load-dictionary", loadDictionaryJob);
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
