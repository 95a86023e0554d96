// Screenshots of the editor's maintenance and picture commands: the vocabulary
// graph of the shipped thesaurus, "All Images" on a dictionary with pictures,
// and Clean Up's progress window. Usage: dictionary_ops_screens <output folder>
// [folder holding en_thesaurus.dic].
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/UserDiffData.h"
#include "dictionary_editor/EntryImages.h"
#include "dictionary_editor/ThesaurusDlg.h"
#include "platform/UiHooks.h"
#include "thesaurus/FetchProgressDlg.h"

namespace {

// Drives the real editor dialog without a user and saves grabs of its windows as PNG files. Two
// scopes in main each fill a local dictionary, hand its address to the dialog's model and call the
// model's commands inside dlg.run. settle keeps the event loop turning for a fixed time, so timers
// and repaints get their turn before a grab. Both scopes share one message box hook and a
// documents root in a temporary folder.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(QWidget& w, const QString& file)
{
    w.show();
    settle(2500);
    w.grab().save(file);
}

QString picture(const QTemporaryDir& dir, const QString& name, QColor colour, int w, int h)
{
    QImage q(w, h, QImage::Format_RGB888);
    q.fill(colour);
    QPainter p(&q);
    p.setBrush(Qt::white);
    // The ellipse takes the middle half of the picture in both directions: 1000 by 500 gives a box
    // at (250, 125) of 500 by 250.
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = dir.filePath(name);
    q.save(path);
    return path;
}

// The progress window photographed half-way through the regrouping.
class ShotProgress : public CFetchProgressDlg {
public:
    explicit ShotProgress(QString file) : m_file(std::move(file)) {}
    void Pump() override
    {
        CFetchProgressDlg::Pump();
        // The test for equality takes the picture once, at the fourteenth call; later calls only
        // count on.
        if (++m_pumps == 14) {
            settle(800);
            grab().save(m_file);
        }
    }

private:
    QString m_file;
    int m_pumps = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString data = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TW_SHIPPED_DICTIONARIES);
    QDir().mkpath(out);
    QTemporaryDir docs;
    CUserDiffData::SetDocumentsRootForTesting(docs.path());
    tw::ui::Hooks h;
    h.messageBox = [](const tw::ui::MessageBoxRequest&) { return int(tw::ui::IDYES); };
    tw::ui::setHooks(h);

    {   // "Count Vocabulary" on a copy of the shipped thesaurus, then Clean Up with its progress window
        // Declared before the dialog and so destroyed after it: the model keeps a plain pointer to
        // this dictionary.
        CDictionary thesaurus;
        thesaurus.Load(data + QStringLiteral("/en_thesaurus.dic"));
        thesaurus.secondFormat = 0;   // Clean Up refuses linked dictionaries
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_Dictionary = &thesaurus;
        m.m_FileName = QStringLiteral("thesaurus-copy.dic");
        m.m_MainThesaurusMode = 0;
        dlg.show();
        dlg.run([&] { m.OnCountVocabulary(); });
        shoot(dlg, out + QStringLiteral("/editor-count-vocabulary.png"));
        // Set only after Count Vocabulary has run, so the photographed window belongs to Clean Up.
        // The caller owns the window it gets; the lambda borrows out and dlg, which both outlive
        // the command.
        m.makeProgress = [&]() -> std::unique_ptr<FetchProgress> {
            auto window = std::make_unique<ShotProgress>(out + QStringLiteral("/clean-up-progress.png"));
            window->ShowModeless(&dlg);
            return window;
        };
        m.ctrlHeld = [] { return false; };
        dlg.run([&] { m.OnCleanUp(); });
        settle(500);
        shoot(dlg, out + QStringLiteral("/editor-cleaned.png"));
        // The cleaned copy is not saved here; the mark is cleared so that the dialog closes as an
        // unmodified one.
        m.m_Modified = 0;
        dlg.reject();
    }
    {   // pictures on a small dictionary, then "All Images"
        QTemporaryDir pics;
        CDictionary dict;
        // The third argument is the length of the head word, 6 for "castle" and 4 for "moat", and
        // changes with it.
        dict.wordStore.AddEntry("castle", "fortress, keep, citadel, stronghold", 6, 0, 21);
        dict.wordStore.AddEntry("moat", "ditch, trench", 4, 0, 21);
        dict.description = QStringLiteral("castle");
        CThesaurusDlg dlg;
        auto& m = dlg.model();
        m.m_Dictionary = &dict;
        m.m_FileName = QStringLiteral("castles.dic");
        m.m_MainThesaurusMode = 0;
        dlg.show();
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("castle");
            m.OnSearch();
            m.AddImageFile(picture(pics, QStringLiteral("a.png"), QColor(90, 60, 160), 1000, 500));
            m.ShowEntries("castle", 0);
        });
        shoot(dlg, out + QStringLiteral("/editor-picture-entry.png"));
        dlg.run([&] {
            m.m_SearchText = QStringLiteral("moat");
            m.OnSearch();
            m.AddImageFile(picture(pics, QStringLiteral("b.png"), QColor(30, 140, 90), 300, 400));
            m.OnAllImages();
        });
        shoot(dlg, out + QStringLiteral("/editor-all-images.png"));
        m.m_Modified = 0;
        dlg.reject();
    }
    return 0;
}
