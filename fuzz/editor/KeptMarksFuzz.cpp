// Reads arbitrary bytes as the ".metakept" file of a recovery copy (the
// changes the editor followed for the marks of a side file it kept as it
// was) on its way into an editor: the chapter's recovery copy is opened in a
// real editor window, which goes on following its edits from what the file
// holds; the writer types, deletes, and saves, and the chapter's side file
// has its marks moved along the changes. Nothing may crash, overflow or
// allocate what the bytes do not back, and the save stores the text the
// editor shows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <Qsci/qsciscintillabase.h>

#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/MarkTrail.h"
#include "FuzzFiles.h"
#include "FuzzSeeds.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "project/RecoveryCopy.h"

namespace {

const std::string kText = "One two three.\nFour five.\nSix seven eight nine.\n";

struct Folder {
    QTemporaryDir dir;
    QString chapter, side, copy, kept;
    std::string sideBytes;   // the chapter's side file, with marks, as the editor saved it
};

// The application and a chapter with its side file, made once: the editor
// saves a side file with a marker and a bookmark.
const Folder& folder()
{
    static Folder f;
    static const bool made = [] {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        tw::Settings::setFile(f.dir.filePath(QStringLiteral("Writer.ini")));   // never the writer's own
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDOK); };
        tw::ui::setHooks(h);
        QDir().mkpath(f.dir.filePath(QStringLiteral("Texts")));
        QDir().mkpath(f.dir.filePath(QStringLiteral("Recovery")));
        f.chapter = f.dir.filePath(QStringLiteral("Texts/Chapter 1.txt"));
        f.side = f.dir.filePath(QStringLiteral("Texts/Chapter 1.meta"));
        f.copy = f.dir.filePath(QStringLiteral("Recovery/copy.txt"));
        f.kept = f.dir.filePath(QStringLiteral("Recovery/copy") + QLatin1String(tw::recovery::kSideFileKeptSuffix));
        if (!writeFile(f.chapter, kText))
            return false;
        {
            CQuorvelWriterView view(2);
            if (!view.OpenDocument(f.chapter))
                return false;
            view.FinishLoading();
            using S = QsciScintillaBase;
            CQuorvelWriterCtrl* ctrl = view.GetCtrl();
            ctrl->SendScintilla(S::SCI_SETINDICATORCURRENT, 10UL);
            ctrl->SendScintilla(S::SCI_INDICATORFILLRANGE, 4UL, 3L);
            ctrl->SendScintilla(S::SCI_MARKERADD, 1UL, 1L);
            ctrl->SendScintilla(S::SCI_APPENDTEXT, 1UL, " ");
            if (!view.SaveDocument())
                return false;
        }
        f.sideBytes = readFile(f.side);
        return writeFile(f.chapter, kText) && !f.sideBytes.empty();
    }();
    if (!made)
        __builtin_trap();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using S = QsciScintillaBase;
    const Folder& f = folder();
    // The chapter as it was when the copy was taken, the copy's text changed
    // since, and the followed changes from the input.
    if (!writeFile(f.chapter, kText) || !writeFile(f.side, f.sideBytes) ||
        !writeFile(f.copy, "One new line.\n" + kText) ||
        !writeFile(f.kept, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    CQuorvelWriterView view(2);
    if (!view.OpenRecoveryCopy(f.chapter, f.copy))
        return 0;
    view.FinishLoading();
    CQuorvelWriterCtrl* ctrl = view.GetCtrl();
    ctrl->SendScintilla(S::SCI_INSERTTEXT, 5UL, "late, ");
    ctrl->SendScintilla(S::SCI_DELETERANGE, 0UL, 4L);
    ctrl->SendScintilla(S::SCI_APPENDTEXT, 6UL, "\nTen.\n");
    const std::string shown(view.TextBytes());
    if (view.SaveDocument() && readFile(f.chapter) != shown)
        __builtin_trap();
    return 0;
}

// Followed changes as the editor stores them in a recovery copy: a copy
// that followed none ("1"), one that follows typing and a removal across a
// line end, for the chapter's text.
std::vector<std::string> twFuzzSeeds()
{
    MarkTrail trail;
    trail.Start(int(kText.size()), 4);
    const std::string started = trail.Save();
    MarkTrail::Around start;
    start.atLineStart = true;
    start.after = 'O';
    trail.Inserting(0, "One new line.\n", start);
    MarkTrail::Around inside;
    inside.line = 1;
    inside.before = 't';
    inside.after = ' ';
    trail.Removing(20, "e.\nFour", inside);
    return {std::string(1, '1'), started, trail.Save()};
}
