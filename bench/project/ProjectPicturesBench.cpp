// The memory a file's pictures take as each holder of pictures reads them:
// the project file (its tag lists), a dictionary and a colour palette (an
// item list's collection), each holding the same 4,096 x 4,096 R,G,B,A
// pictures (blocks as the program writes them, of a photo's smooth light and
// a little grain), four or eight of them. Each file is read in a fresh
// process as the program reads it (ProjectModel::Open, CDictionary::Load,
// TraitsItemList::LoadFromFile): peak_MB is the most the read added to the
// process's resident memory (VmHWM after, less VmRSS before), with the
// file's bytes and all; ms and cpu_ms until it answered; whole and smaller
// how many pictures were read whole and read smaller. Goal: every holder
// within kPeakLineMB, past which the benchmark fails (as it does when no
// picture was read).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "../tests/imaging/HugePictureFiles.h"
#include "core/UserDiffData.h"
#include "imaging/ISImageEx.h"
#include "items/TraitsItemList.h"
#include "language/Dictionary.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/ProjectModel.h"
#include "support/DidWork.h"
#include "support/FreshProcess.h"
#include "support/MachineLoad.h"

namespace {

constexpr double kPeakLineMB = 400;
constexpr uint32_t kSide = 4096;

enum Holder { kProjectFile, kDictionary, kPalette };
const char* const kHolderNames[] = {"project file", "dictionary", "colour palette"};
const char* const kFileNames[] = {"pictures.korrin", "pictures.dic", "pictures.clr"};

// A home of settings and data folders for the models, and answers to their
// questions, while it lives.
struct Home {
    QTemporaryDir dir;
    Home()
    {
        tw::Settings::setFile(dir.filePath(QStringLiteral("settings.ini")));
        CUserDiffData::SetDocumentsRootForTesting(dir.filePath(QStringLiteral("docs")));
        CUserDiffData::SetProgramFolderForTesting(dir.filePath(QStringLiteral("program")));
        tw::ui::Hooks h = tw::ui::hooks();
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDYES); };
        tw::ui::setHooks(h);
    }
};

// Small pictures, each of a width of its own, that stand in for the large
// ones until the file is written.
std::vector<std::unique_ptr<CISImageEx>> standIns(int count)
{
    std::vector<std::unique_ptr<CISImageEx>> pictures;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<CISImageEx>();
        p->Create(unsigned(i + 1), 1, 32);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// Writes the holder's file at path with count pictures whose block is
// `block`: the file is made with stand-ins, whose blocks are then replaced.
bool makeFile(Holder holder, int count, const QString& folder, const std::string& block, QString& path)
{
    const auto pictures = standIns(count);
    path = folder + u'/' + QString::fromLatin1(kFileNames[holder]);
    if (holder == kProjectFile) {
        ProjectModel made;
        if (!made.CreateProject(folder, QString::fromLatin1(kFileNames[holder])))
            return false;
        for (int i = 0; i < count; ++i)
            made.m_UserTags.AddImageItem(QStringLiteral("tag %1").arg(i), 0xE5E0D8, 0,
                                         made.m_UserTags.images.Add(*pictures[size_t(i)]));
        if (!made.Save())
            return false;
        path = made.m_FilePath;
    } else if (holder == kDictionary) {
        CDictionary made;
        for (const auto& p : pictures)
            made.AddImage(*p);
        if (!made.Save(path))
            return false;
    } else {
        TraitsItemList made;
        for (int i = 0; i < count; ++i)
            made.AddImageItem(QStringLiteral("swatch %1").arg(i), 0xE5E0D8, 0, made.images.Add(*pictures[size_t(i)]));
        if (!made.SaveToFile(path))
            return false;
    }
    std::string file;
    if (!tw::readWholeFile(path, file))
        return false;
    for (const auto& p : pictures) {
        tw::ArchiveWriter small;
        p->Serialize(small);
        const size_t at = file.find(small.data());
        if (at == std::string::npos)
            return false;
        file.replace(at, small.size(), block);
    }
    return tw::saveFileAtomic(path, file);
}

// The files, made once for the benchmark's run.
struct Files {
    QTemporaryDir dir;
    QString paths[3][2];   // holder, four or eight
    double fileMB[3][2] = {};
    bool ok = false;
    Files()
    {
        Home home;
        const std::string png = imgtest::PngRowByRow(kSide, kSide, 4, 1, false, PNG_ALL_FILTERS);
        const std::string block = imgtest::BlockArchive(int32_t(kSide), int32_t(kSide), 4, png);
        ok = !png.empty();
        for (int h = 0; h < 3 && ok; ++h)
            for (int k = 0; k < 2 && ok; ++k) {
                const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(h).arg(k));
                ok = QDir().mkpath(folder) && makeFile(Holder(h), k == 0 ? 4 : 8, folder, block, paths[h][k]);
                fileMB[h][k] = double(QFileInfo(paths[h][k]).size()) / double(1 << 20);
            }
    }
};

const Files& files()
{
    static const Files f;
    return f;
}

void BM_PicturesOfEveryHolder(benchmark::State& state)
{
    const int holder = int(state.range(0));
    const int k = state.range(1) == 4 ? 0 : 1;
    state.SetLabel(std::string(kHolderNames[holder]) + ", " + std::to_string(state.range(1)) + " pictures");
    if (!files().ok) {
        state.SkipWithError("the files could not be made");
        return;
    }
    double peak = 0, ms = 0, cpu = 0, whole = 0, smaller = 0;
    for (auto _ : state) {
        const std::string out = benchsupport::runFresh(
            "read-holder", {std::to_string(holder), files().paths[holder][k].toStdString()});
        if (out.empty()) {
            state.SkipWithError("the reading process failed");
            return;
        }
        peak = std::max(peak, benchsupport::valueOf(out, "peak_MB"));
        ms = std::max(ms, benchsupport::valueOf(out, "ms"));
        cpu = std::max(cpu, benchsupport::valueOf(out, "cpu_ms"));
        whole = benchsupport::valueOf(out, "whole");
        smaller = benchsupport::valueOf(out, "smaller");
    }
    state.counters["peak_MB"] = peak;
    state.counters["ms"] = ms;
    state.counters["cpu_ms"] = cpu;
    state.counters["whole"] = whole;
    state.counters["smaller"] = smaller;
    state.counters["file_MB"] = files().fileMB[holder][k];
    benchsupport::reportLoad(state);
    // A failed benchmark shows no counters: the figures go to the error output as well.
    for (const auto& [name, counter] : state.counters)
        std::fprintf(stderr, "%s %.1f\n", name.c_str(), double(counter));
    if (benchsupport::requireWork(state, whole + smaller, "pictures read") && peak > kPeakLineMB)
        state.SkipWithError(("the " + std::string(kHolderNames[holder]) + " took " + std::to_string(peak) +
                             " MB to read its pictures, past " + std::to_string(kPeakLineMB))
                                .c_str());
}
BENCHMARK(BM_PicturesOfEveryHolder)
    ->ArgNames({"holder", "pictures"})
    ->ArgsProduct({{kProjectFile, kDictionary, kPalette}, {4, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// How many of a collection's pictures were read whole and read smaller.
void count(const CImageCollection& images, int& whole, int& smaller)
{
    for (const auto& e : images.m_entries) {
        if (!e->m_image.IsPlaceholder())
            ++whole;
        else if (e->m_image.PlaceholderReason() == CISImageEx::KeptReason::Scaled)
            ++smaller;
    }
}

const bool kReadHolderJob = [] {
    benchsupport::registerJob("read-holder", [](const std::vector<std::string>& args) {
        const Holder holder = Holder(std::atoi(args.at(0).c_str()));
        const QString path = QString::fromStdString(args.at(1));
        int argc = 1;
        char name[] = "read-holder";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        Home home;
        // The models are made before the figures start: only the read counts.
        auto project = std::make_unique<ProjectModel>();
        auto dictionary = std::make_unique<CDictionary>();
        auto palette = std::make_unique<TraitsItemList>();
        if (!benchsupport::resetPeak())
            return std::string();
        const long before = benchsupport::statusKb("VmRSS");
        const double cpuBefore = benchsupport::cpuMs();
        const auto start = std::chrono::steady_clock::now();
        bool read = false;
        if (holder == kProjectFile) {
            project->Open(path);
            read = !project->m_FilePath.isEmpty();
        } else if (holder == kDictionary)
            read = dictionary->Load(path) == 1;
        else
            read = palette->LoadFromFile(path) == 1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = benchsupport::cpuMs() - cpuBefore;
        const long peak = benchsupport::statusKb("VmHWM");
        if (!read)
            return std::string();
        int whole = 0, smaller = 0;
        count(holder == kProjectFile ? project->m_UserTags.images
              : holder == kDictionary ? dictionary->images
                                      : palette->images,
              whole, smaller);
        return "peak_MB " + std::to_string(double(peak - before) / 1024.0) + "\nms " + std::to_string(ms) +
               "\ncpu_ms " + std::to_string(cpu) + "\nwhole " + std::to_string(whole) + "\nsmaller " +
               std::to_string(smaller) + "\n";
    });
    return true;
}();

} // namespace

TW_FRESH_BENCHMARK_MAIN()
