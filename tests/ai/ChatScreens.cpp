// Takes the screenshots of the chat's and the style-assistant builder's
// questions: Clear over a conversation, the builder's Load over an assistant
// in memory, its close question after a field was edited since the save, and
// the names the writer typed kept by a load. Each question is shot, then
// answered with Return (its default button).
// Usage: chat_screens <output folder>   (under an X server)
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ai/AiView.h"
#include "assistants/CreateCorpus.h"
#include "core/UserDiffData.h"
#include "platform/Settings.h"
#include "platform/UiDefaults.h"
#include "platform/UiHooks.h"

namespace {

QString g_out;

void shoot(QWidget* w, const char* name)
{
    QTest::qWait(300);
    const QString path = g_out + u'/' + QString::fromLatin1(name);
    if (!w->grab().save(path, "PNG"))
        std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
}

// Shoots the message box the next call brings up, then presses Return.
void shootQuestion(const char* name)
{
    QTimer::singleShot(500, [name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, name);
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: chat_screens <output folder>\n");
        return 2;
    }
    QApplication app(argc, argv);
    tw::ui::installWidgetDefaults();
    QTemporaryDir home;
    tw::Settings::setFile(home.filePath(QStringLiteral("Writer.conf")));
    CUserDiffData::SetDocumentsRootForTesting(home.filePath(QStringLiteral("Documents")));
    CUserDiffData::SetProgramFolderForTesting(home.filePath(QStringLiteral("Program")));
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    {
        const QString path = home.filePath(QStringLiteral("Harbour.chat"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("[###System:]You are an expert writing assistant.\n[###User:]Suggest a name for the lighthouse "
                "keeper.\n[###Assistant:]How about \"Orrin Vale\"?\n");
        f.close();
        tw::CAiView view;
        view.resize(1000, 640);
        view.OpenDocument(path);
        view.show();
        shoot(&view, "chat-before-clear.png");
        shootQuestion("chat-clear-question.png");
        view.OnCommand(tw::CAiView::ID_CLEAR);
        shoot(&view, "chat-after-return.png");
    }
    {
        QDir().mkpath(home.filePath(QStringLiteral("books")));
        const QString book = home.filePath(QStringLiteral("books/Tide by Ann Lee.txt"));
        QFile f(book);
        f.open(QIODevice::WriteOnly);
        f.write("The tide came in. She waited by the harbour wall until the boats were home.");
        f.close();
        const QString saved = home.filePath(QStringLiteral("Documents/Tide.ast"));
        QStringList answers{book, book, saved};
        tw::ui::Hooks h = tw::ui::hooks();
        h.fileDialog = [&answers](const tw::ui::FileDialogRequest&) {
            return answers.isEmpty() ? QStringList{} : QStringList{answers.takeFirst()};
        };
        tw::ui::setHooks(h);
        CCreateCorpus builder;
        builder.show();
        QTest::keyClicks(builder.authorEdit(), QStringLiteral("My Pen Name"));
        builder.loadButton()->click();
        shoot(&builder, "builder-typed-name-kept.png");
        shootQuestion("builder-load-question.png");
        builder.loadButton()->click();
        shoot(&builder, "builder-after-load-return.png");
        builder.saveButton()->click();
        QTest::keyClicks(builder.titleEdit(), QStringLiteral(" again"));
        shootQuestion("builder-close-question.png");
        builder.close();
        shoot(&builder, "builder-kept-open.png");
        builder.hide();
    }
    return 0;
}
