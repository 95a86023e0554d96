// Building style assistants and using them, as a writer waits for it:
//
// - the shipped assistant, built from Jane Austen's six novels (the data of
//   r-cran-janeaustenr) with the shipped lexicon, in ms per MB of text, its
//   parse (shared by up to four threads) beside the same parse on one thread;
// - an assistant from a book through the builder dialog's commands, each
//   round in a fresh process, as a writer waits for it: an EPUB of about 5 MB
//   of text made here from the same novels ("Open EPUB", "Convert" with the
//   real converter program, "Load TXT book" up to the dialog answering with
//   the assistant built), and beside it the novels as a text file ("Load TXT
//   book"), in ms per MB of book text (goal: at most 50 ms per MB on two
//   processors), the window thread's longest wait seen from outside beside
//   the idle dialog's, the CPU time it all took, and the page faults of the
//   builder while converting and while loading and those of the converter;
// - FindSuggestions and PredictPhrase for the 50 most frequent words of that
//   assistant, each word with the words before it in one of its sentences as
//   the context at the caret: p50 and p99 of one call, in microseconds of the
//   calling thread's CPU time, beside the window thread's budget of 100 ms;
// - the window thread while the builder parses the novels and saves them: the
//   longest stall between two of its event rounds (budget: 100 ms), with the
//   work on the window thread pumping now and then as the builder once did,
//   beside the work on a worker as the builder does it now.
//
// The lexicon and the thesaurus are loaded once, outside the timings (the
// program has them loaded when the builder opens).
#include <benchmark/benchmark.h>

#include "support/MachineLoad.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <zip.h>

#include "RLazyLoad.h"
#include "assistants/AssistantDialogs.h"
#include "WindowPinger.h"
#include "assistants/Corpus.h"
#include "assistants/CorpusRandom.h"
#include "assistants/CreateCorpus.h"
#include "controls/JobWait.h"
#include "core/RandMT.h"
#include "core/UserDiffData.h"
#include "language/Dictionary.h"
#include "language/PosLexicon.h"
#include "platform/Cores.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "support/FreshProcess.h"
#include "support/NovelParagraphs.h"
#include "support/StallMeter.h"
#include "support/DidWork.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread: what a call costs the window thread, which
// other processes on the machine do not add to.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QString dictionaries() { return QStringLiteral(TW_PROGRAM_DIR "/Dictionaries"); }

const CPosLexicon& lexicon()
{
    static const std::unique_ptr<CPosLexicon> lex = [] {
        auto l = std::make_unique<CPosLexicon>(false);
        if (!l->Load(dictionaries() + QStringLiteral("/lexicon.pos")))
            std::fprintf(stderr, "no shipped lexicon in %s\n", qPrintable(dictionaries()));
        l->m_VerbTable.Load(dictionaries() + QStringLiteral("/verbs.verb"));
        return l;
    }();
    return *lex;
}

const CDictionary& thesaurus()
{
    static const std::unique_ptr<CDictionary> th = [] {
        auto t = std::make_unique<CDictionary>();
        if (!t->Load(dictionaries() + QStringLiteral("/en_thesaurus.dic")))
            std::fprintf(stderr, "no shipped thesaurus in %s\n", qPrintable(dictionaries()));
        return t;
    }();
    return *th;
}

// The text the shipped-assistant tool hands the builder.
const std::string& novelsText()
{
    static const std::string text = [] {
        std::string rdb, out;
        QString error;
        if (!tw::readWholeFile(QStringLiteral(TW_NOVELS_RDB), rdb, &error))
            return out;
        for (const auto& book : rdata::ReadCharacterVectors(rdb)) {
            for (const std::string& line : book) {
                out += line;
                out += '\n';
            }
            out += '\n';
        }
        return out;
    }();
    return text;
}

std::string xmlEscaped(const std::string& s)
{
    std::string out;
    out.reserve(s.size() + 16);
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

struct GeneratedBook {
    QString folder;
    QString epubName = QStringLiteral("novels.epub");
    size_t epubBytes = 0;
    size_t textBytes = 0;   // paragraph text written into the chapters
};

// An EPUB of about 5 MB of text: the novels' paragraphs (repeated as needed) in
// chapters of about 100 KB, each an XHTML document with a heading.
const GeneratedBook& generatedBook()
{
    static QTemporaryDir dir;
    static const GeneratedBook book = [] {
        GeneratedBook b;
        b.folder = dir.path();
        const auto& paras = novel::Paragraphs();
        std::vector<std::string> chapters;
        std::string chapter;
        for (size_t i = 0; b.textBytes < (size_t(5) << 20) && !paras.empty(); ++i) {
            if (chapter.empty())
                chapter = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                          "<head><title>Chapter</title></head><body><h1>Chapter "
                          + std::to_string(chapters.size() + 1) + "</h1>\n";
            const std::string& p = paras[i % paras.size()];
            chapter += "<p>" + xmlEscaped(p) + "</p>\n";
            b.textBytes += p.size() + 2;
            if (chapter.size() > 100000) {
                chapters.push_back(chapter + "</body></html>\n");
                chapter.clear();
            }
        }
        if (!chapter.empty())
            chapters.push_back(chapter + "</body></html>\n");

        std::vector<std::pair<std::string, std::string>> entries;
        entries.push_back({"mimetype", "application/epub+zip"});
        entries.push_back({"META-INF/container.xml",
                           "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
                           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                           "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                           "</rootfiles></container>"});
        std::string manifest, spine;
        for (size_t i = 0; i < chapters.size(); ++i) {
            const std::string id = "c" + std::to_string(i);
            manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            entries.push_back({"OEBPS/" + id + ".xhtml", chapters[i]});
        }
        entries.push_back({"OEBPS/content.opf",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                           "version=\"2.0\"><metadata/><manifest>" + manifest + "</manifest><spine>" + spine
                               + "</spine></package>"});
        const std::string path = (b.folder + QStringLiteral("/") + b.epubName).toStdString();
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [name, data] : entries) {
            zip_source_t* s = z ? zip_source_buffer(z, data.data(), data.size(), 0) : nullptr;
            if (!s || zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE) < 0)
                std::fprintf(stderr, "cannot add %s to the book\n", name.c_str());
        }
        if (!z || zip_close(z) != 0)
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        b.epubBytes = size_t(QFile(QString::fromStdString(path)).size());
        return b;
    }();
    return book;
}

double perMB(double ms, size_t bytes) { return bytes ? ms / (double(bytes) / (1 << 20)) : 0; }

void BM_BuildShippedAssistant(benchmark::State& state)
{
    const CPosLexicon& lex = lexicon();
    const std::string& text = novelsText();
    QTemporaryDir dir;
    double split = 0, save = 0, oneThread = 0;
    for (auto _ : state) {
        CCorpus corpus;
        corpus.m_pLexicon = &lex;
        auto t0 = Clock::now();
        corpus.m_CorpusText = DecodeBookText(text, &corpus.m_CorpusMarks);
        corpus.SplitSentences();
        split += msSince(t0);
        corpus.m_strName = QStringLiteral("Ilsa Morrow");
        t0 = Clock::now();
        corpus.SaveFile(dir.filePath(QStringLiteral("Ilsa Morrow.ast")));
        save += msSince(t0);
        state.counters["sentences"] = corpus.GetSentenceCount();
        state.counters["pieces"] = corpus.m_ParseSharing.lastPieces;

        state.PauseTiming();
        CCorpus alone;
        alone.m_pLexicon = &lex;
        alone.m_ParseSharing.threads = 1;
        t0 = Clock::now();
        alone.m_CorpusText = DecodeBookText(text, &alone.m_CorpusMarks);
        alone.SplitSentences();
        oneThread += msSince(t0);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["MB"] = double(text.size()) / (1 << 20);
    state.counters["split_ms_per_MB"] = perMB(split / n, text.size());
    state.counters["split_one_thread_ms_per_MB"] = perMB(oneThread / n, text.size());
    state.counters["save_ms_per_MB"] = perMB(save / n, text.size());
    state.counters["total_ms_per_MB"] = perMB((split + save) / n, text.size());
    benchsupport::requireWork(state, state.counters["sentences"], "sentences split");
}
BENCHMARK(BM_BuildShippedAssistant)->Unit(benchmark::kMillisecond)->Iterations(3);

// The assistant built from the generated book, kept for the look-up benchmarks.
std::unique_ptr<CCorpus>& epubAssistant()
{
    static std::unique_ptr<CCorpus> corpus;
    return corpus;
}

// The novels as a plain-text book (lines wrapped, blank lines between paragraphs).
QString novelsTextFile(const QString& folder)
{
    const QString path = folder + QStringLiteral("/Novels by Jane Austen.txt");
    QString error;
    if (!QFile::exists(path) && !tw::saveFileAtomic(path, novelsText(), &error))
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return path;
}

// CPU time of this process's threads and of its children that have ended, in ms.
double cpuWithChildrenMs()
{
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u {};
        getrusage(who, &u);
        ms += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

// Page faults (minor and major) of this process's threads, or of its children
// that have ended: fresh memory and copy-on-write, which the load does not change.
double faultsOf(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

// --- the builder's commands, in a fresh process -------------------------------

// The job run in a fresh process: the builder dialog on the screen (the xcb
// platform under DISPLAY), the lexicon loaded as the program has it, and then
// the commands a writer gives, their dialogs answered through the hooks:
// for an EPUB "Open EPUB" and "Convert" (the real converter, under its
// progress window), then "Load TXT book", which reads the text and builds the
// assistant on a worker while the dialog shows its progress, up to the dialog
// answering with "Finished with ...". The longest wait of the window thread
// is watched from outside (an X ping), and that of the idle dialog beforehand
// is the floor. Then "Save", timed apart.
// args: epub|txt, the book, the text file to convert to, the assistant's file.
std::string builderCommandJob(const std::vector<std::string>& args)
{
    if (args.size() != 4)
        return {};
    const bool epub = args[0] == "epub";
    const QString book = QString::fromStdString(args[1]);
    const QString text = QString::fromStdString(args[2]);
    const QString saved = QString::fromStdString(args[3]);
    const bool onScreen = qEnvironmentVariableIsSet("DISPLAY");
    qputenv("QT_QPA_PLATFORM", onScreen ? "xcb" : "offscreen");
    int argc = 1;
    char name[] = "bench_assistants";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir home;
    tw::Settings::setFile(home.filePath(QStringLiteral("Writer.ini")));
    CUserDiffData::SetDocumentsRootForTesting(home.filePath(QStringLiteral("Documents")));
    CUserDiffData::SetProgramFolderForTesting(QStringLiteral(TW_PROGRAM_DIR));

    tw::ui::Hooks hooks = tw::ui::hooks();
    QStringList answers = epub ? QStringList{book, text, text, saved} : QStringList{book, saved};
    hooks.fileDialog = [&answers](const tw::ui::FileDialogRequest&) {
        return answers.isEmpty() ? QStringList{} : QStringList{answers.takeFirst()};
    };
    QStringList said;
    hooks.messageBox = [&said](const tw::ui::MessageBoxRequest& r) {
        said << r.text;
        return int(tw::ui::IDOK);
    };
    tw::ui::setHooks(hooks);

    CCreateCorpus dlg;
    dlg.m_Corpus.m_pLexicon = &lexicon();
    // The window thread idles in its event loop as the program's would.
    auto idleFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    dlg.show();
    idleFor(300);
    std::optional<benchsupport::WindowPinger> pinger;
    if (onScreen)
        pinger.emplace(dlg.winId());
    benchsupport::StallMeter timerMeter;   // when there is no screen to ping on
    auto longest = [&] { return pinger && pinger->ok() ? pinger->LongestMs() : timerMeter.LongestMs(); };

    // The floor: the idle dialog, watched as long as the commands take at most.
    idleFor(500);
    const double floorWait = longest();
    if (pinger)
        pinger->Restart();
    benchsupport::StallMeter commandMeter;

    const double cpu0 = cpuWithChildrenMs();
    const double faults0 = faultsOf(RUSAGE_SELF);
    const auto t0 = Clock::now();
    if (epub) {
        dlg.findChild<QPushButton*>(QStringLiteral("button1173"))->click();
        dlg.findChild<QPushButton*>(QStringLiteral("button1176"))->click();
    }
    const double convertMs = msSince(t0);
    const double faults1 = faultsOf(RUSAGE_SELF);
    const double windowCpu0 = threadCpuMs();
    dlg.loadButton()->click();
    const double loadWindowCpu = threadCpuMs() - windowCpu0;
    const double totalMs = msSince(t0);
    const double faults2 = faultsOf(RUSAGE_SELF);
    const double cpuMs = cpuWithChildrenMs() - cpu0;
    const double wait = pinger && pinger->ok() ? pinger->LongestMs() : commandMeter.LongestMs();
    if (!dlg.statusLine()->text().startsWith(QStringLiteral("Finished with"))) {
        std::fprintf(stderr, "the builder did not finish: %s / %s\n", qPrintable(dlg.statusLine()->text()),
                     qPrintable(said.join(QStringLiteral(" / "))));
        return {};
    }

    dlg.authorEdit()->setText(QStringLiteral("Novels"));
    const auto s0 = Clock::now();
    dlg.saveButton()->click();
    const double saveMs = msSince(s0);
    if (dlg.m_strSavedFileName.isEmpty())
        return {};

    std::string out;
    auto put = [&out](const char* key, double value) { out += std::string(key) + " " + std::to_string(value) + "\n"; };
    put("total_ms", totalMs);
    put("convert_ms", convertMs);
    put("load_ms", totalMs - convertMs);
    put("longest_wait_ms", wait);
    put("floor_wait_ms", floorWait);
    put("cpu_ms", cpuMs);
    put("load_window_cpu_ms", loadWindowCpu);
    put("convert_faults", faults1 - faults0);
    put("load_faults", faults2 - faults1);
    put("converter_faults", faultsOf(RUSAGE_CHILDREN));
    put("save_ms", saveMs);
    put("sentences", dlg.m_Corpus.GetSentenceCount());
    put("pinged", pinger && pinger->ok() ? 1 : 0);
    return out;
}

const bool kBuilderJob = (benchsupport::registerJob("builder-command", builderCommandJob), true);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// An assistant from a book through the builder's commands, each round in a
// fresh process, in ms per MB of the book's text: the EPUB (about 5 MB of text,
// converted by the real converter) or the same novels as a text file. Goal:
// at most 50 ms per MB on two processors (run under taskset -c 0,1; goal_met
// says whether the median met it), with the window thread's longest wait
// beside it and the idle dialog's as its floor.
constexpr double kGoalMsPerMB = 50;

void BM_AssistantFromEpub(benchmark::State& state)
{
    const bool epub = state.range(0) == 0;
    const GeneratedBook& book = generatedBook();
    const QString txt = novelsTextFile(book.folder);
    const QString bookPath = epub ? book.folder + QStringLiteral("/") + book.epubName : txt;
    const QString textPath = book.folder + QStringLiteral("/converted.txt");
    const QString astPath = book.folder + (epub ? QStringLiteral("/novels.ast") : QStringLiteral("/novels-txt.ast"));
    std::vector<double> total, convert, load, wait, floorWait, cpu, save, loads, convertFaults, loadFaults,
        converterFaults, loadWindowCpu;
    for (auto _ : state) {
        loads.push_back(benchsupport::machineLoad());
        const std::string printed = benchsupport::runFresh(
            "builder-command", {epub ? "epub" : "txt", bookPath.toStdString(), textPath.toStdString(),
                                astPath.toStdString()});
        if (printed.empty()) {
            state.SkipWithError("the builder's commands failed");
            return;
        }
        total.push_back(benchsupport::valueOf(printed, "total_ms"));
        convert.push_back(benchsupport::valueOf(printed, "convert_ms"));
        load.push_back(benchsupport::valueOf(printed, "load_ms"));
        wait.push_back(benchsupport::valueOf(printed, "longest_wait_ms"));
        floorWait.push_back(benchsupport::valueOf(printed, "floor_wait_ms"));
        cpu.push_back(benchsupport::valueOf(printed, "cpu_ms"));
        loadWindowCpu.push_back(benchsupport::valueOf(printed, "load_window_cpu_ms"));
        save.push_back(benchsupport::valueOf(printed, "save_ms"));
        convertFaults.push_back(benchsupport::valueOf(printed, "convert_faults"));
        loadFaults.push_back(benchsupport::valueOf(printed, "load_faults"));
        converterFaults.push_back(benchsupport::valueOf(printed, "converter_faults"));
        state.counters["pinged"] = benchsupport::valueOf(printed, "pinged");
        state.counters["sentences"] = benchsupport::valueOf(printed, "sentences");
    }
    benchsupport::requireWork(state, state.counters["sentences"], "sentences built");
    // The book's text as the builder reads it.
    const size_t textBytes = size_t(QFile(epub ? textPath : txt).size());
    if (!benchsupport::requireWork(state, double(textBytes), "bytes of book text"))
        return;
    state.counters["text_MB"] = double(textBytes) / (1 << 20);
    state.counters["total_ms_per_MB"] = perMB(median(total), textBytes);
    state.counters["goal_ms_per_MB"] = kGoalMsPerMB;
    state.counters["goal_met"] = perMB(median(total), textBytes) <= kGoalMsPerMB ? 1 : 0;
    state.counters["max_total_ms_per_MB"] = perMB(*std::max_element(total.begin(), total.end()), textBytes);
    if (epub)
        state.counters["convert_ms_per_MB"] = perMB(median(convert), textBytes);
    state.counters["load_ms_per_MB"] = perMB(median(load), textBytes);
    // The CPU the command took (the converter's included): on a machine shared
    // with other work the wall times above wait for it, this does not.
    state.counters["cpu_ms_per_MB"] = perMB(median(cpu), textBytes);
    state.counters["save_ms_per_MB"] = perMB(median(save), textBytes);
    // The window thread's own CPU while the book is loaded (its rounds and
    // paints), taken from the two processors the parse has.
    state.counters["load_window_cpu_ms"] = median(loadWindowCpu);
    // Page faults, which the machine's load does not change: the builder's
    // own while converting and while loading, and the converter's.
    if (epub) {
        state.counters["convert_faults"] = median(convertFaults);
        state.counters["converter_faults"] = median(converterFaults);
    }
    state.counters["load_faults"] = median(loadFaults);
    state.counters["longest_wait_ms"] = *std::max_element(wait.begin(), wait.end());
    state.counters["floor_wait_ms"] = *std::max_element(floorWait.begin(), floorWait.end());
    state.counters["load1"] = median(loads);
    state.counters["processors"] = tw::usableCores();
    state.SetLabel(epub ? "EPUB" : "TXT");

    if (epub) {
        // After the timed rounds: the assistant for the look-ups.
        auto corpus = std::make_unique<CCorpus>();
        corpus->m_pLexicon = &lexicon();
        if (corpus->LoadFile(astPath) == 1)
            epubAssistant() = std::move(corpus);
    }
}
BENCHMARK(BM_AssistantFromEpub)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Probe {
    std::string word, previous, context;
};

// The 50 most frequent indexed words, each with the words before its first
// occurrence that has three words before it (or its first occurrence).
std::vector<Probe> topWords(const CCorpus& corpus)
{
    std::unordered_map<std::string, int> counts;
    for (int slot = 2; slot < 16; ++slot)
        for (int i = 0; i < corpus.m_WordIndex.BucketSize(slot); ++i)
            ++counts[corpus.m_WordIndex.Text(corpus.m_WordIndex.At(slot, i))];
    std::vector<std::pair<int, std::string>> ranked;
    for (auto& [word, n] : counts)
        ranked.push_back({-n, word});
    std::sort(ranked.begin(), ranked.end());
    ranked.resize(std::min<size_t>(ranked.size(), 50));
    std::vector<Probe> out;
    for (const auto& [n, word] : ranked) {
        Probe p{word, {}, word};
        CorpusIndex::Cursor cursor;
        for (const CorpusIndex::Entry* e = corpus.m_WordIndex.FindFirst(word, cursor); e;
             e = corpus.m_WordIndex.FindNext(cursor)) {
            const SentenceView s = corpus.ViewAt(e->value);
            const int t = int(corpus.m_WordIndex.Token(*e));
            if (s.GetCount() == 0 || t < 1)
                continue;
            std::string context;
            for (int k = std::max(0, t - 3); k <= t; ++k) {
                int tag = 0;
                const std::string token = s.GetTokenText(k, tag);
                context += (token == "," || context.empty()) ? token : " " + token;
            }
            int tag = 0;
            p.previous = s.GetTokenText(t - 1, tag);
            p.context = context;
            if (t >= 3)
                break;
        }
        out.push_back(p);
    }
    return out;
}

void reportPercentiles(benchmark::State& state, std::vector<double> us)
{
    if (us.empty())
        return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
    // Both run on the window thread: no call may stall it for more than this.
    state.counters["budget_us"] = 100000;
}

void BM_FindSuggestionsTop50(benchmark::State& state)
{
    if (!epubAssistant()) {
        state.SkipWithError("the EPUB assistant was not built");
        return;
    }
    CCorpus& corpus = *epubAssistant();
    const CWordStore* th = &thesaurus().wordStore;
    const std::vector<Probe> probes = topWords(corpus);
    tw::seedCorpusRand(1);
    std::vector<double> us;
    for (auto _ : state) {
        for (const Probe& p : probes) {
            const double t0 = threadCpuMs();
            corpus.FindSuggestions(p.word, p.context, th);
            us.push_back((threadCpuMs() - t0) * 1000);
        }
    }
    benchsupport::requireWork(state, double(probes.size()), "words asked about");
    reportPercentiles(state, std::move(us));
}
BENCHMARK(BM_FindSuggestionsTop50)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PredictPhraseTop50(benchmark::State& state)
{
    if (!epubAssistant()) {
        state.SkipWithError("the EPUB assistant was not built");
        return;
    }
    CCorpus& corpus = *epubAssistant();
    const CWordStore* th = &thesaurus().wordStore;
    const std::vector<Probe> probes = topWords(corpus);
    CRandMT::SeedFromClock(1);
    std::vector<double> us;
    for (auto _ : state) {
        for (const Probe& p : probes) {
            const double t0 = threadCpuMs();
            benchmark::DoNotOptimize(corpus.PredictPhrase(p.previous, p.word, th, 2, 1, 0));
            us.push_back((threadCpuMs() - t0) * 1000);
        }
    }
    benchsupport::requireWork(state, double(probes.size()), "words asked about");
    reportPercentiles(state, std::move(us));
}
BENCHMARK(BM_PredictPhraseTop50)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WindowStallWhileBuilding(benchmark::State& state)
{
    const bool onWorker = state.range(0) != 0;
    const CPosLexicon& lex = lexicon();
    const std::string& text = novelsText();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("built.ast"));
    double worst = 0, sentences = 0;
    for (auto _ : state) {
        CCorpus corpus;
        corpus.m_pLexicon = &lex;
        benchsupport::StallMeter meter;
        if (onWorker) {
            JobProgress job;
            tw::RunJobInWindow(job, [&](JobProgress& j) {
                corpus.m_CorpusText = DecodeBookText(text, &corpus.m_CorpusMarks);
                CorpusProgress p = ProgressOf(j);
                corpus.SplitSentences(&p);
            }, {});
            assistants::runFileWork(nullptr, QStringLiteral("Saving..."),
                                    [&](CorpusProgress* p) { return corpus.SaveFile(path, nullptr, p); });
        } else {
            corpus.m_CorpusText = DecodeBookText(text, &corpus.m_CorpusMarks);
            CorpusProgress p;
            p.pump = [] { QApplication::processEvents(); };
            p.status = [](const QString&) {};
            corpus.SplitSentences(&p);
            corpus.SaveFile(path);
        }
        worst = std::max(worst, meter.LongestMs());
        sentences = corpus.GetSentenceCount();
    }
    state.counters["longest_stall_ms"] = worst;   // budget: 100
    state.counters["MB"] = double(text.size()) / (1 << 20);
    benchsupport::requireWork(state, sentences, "sentences built");
    state.SetLabel(onWorker ? "worker" : "window thread");
}
BENCHMARK(BM_WindowStallWhileBuilding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (benchsupport::runJobIfAsked(argc, argv))
        return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
