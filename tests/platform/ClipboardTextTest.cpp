#include <gtest/gtest.h>

#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "platform/ClipboardText.h"
#include "support/WaitFor.h"

namespace {

struct ClipboardCase {
    const char* name;
    std::function<void(QClipboard*)> put;
    bool hasText;
};

QMimeData* mimeWith(const std::function<void(QMimeData*)>& fill)
{
    auto* data = new QMimeData;
    fill(data);
    return data;
}

// Whether Paste may be offered follows every change of the clipboard, made
// here or by another program, without asking the clipboard on each question.
// The cases take turns between text and none, so that a kept answer that no
// longer follows shows in the next case.
TEST(ClipboardTextTest, FollowsEveryChangeOfTheClipboard)
{
    const ClipboardCase cases[] = {
        {"plain text", [](QClipboard* c) { c->setText(QStringLiteral("Chapter one")); }, true},
        {"cleared", [](QClipboard* c) { c->clear(); }, false},
        {"text again", [](QClipboard* c) { c->setText(QStringLiteral("Chapter two")); }, true},
        {"a picture only", [](QClipboard* c) { c->setImage(QImage(4, 4, QImage::Format_RGB32)); }, false},
        {"text with rich text",
         [](QClipboard* c) {
             c->setMimeData(mimeWith([](QMimeData* d) {
                 d->setHtml(QStringLiteral("<b>bold</b>"));
                 d->setText(QStringLiteral("bold"));
             }));
         },
         true},
        {"another kind of data",
         [](QClipboard* c) {
             c->setMimeData(mimeWith([](QMimeData* d) { d->setData(QStringLiteral("application/x-other"), "x"); }));
         },
         false},
        {"a file's address",
         [](QClipboard* c) {
             c->setMimeData(mimeWith([](QMimeData* d) { d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}); }));
         },
         true},
        {"cleared at the end", [](QClipboard* c) { c->clear(); }, false},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    tw::clipboardHasText();   // follows from here on
    for (const ClipboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool changed = false;
        const QMetaObject::Connection seen =
            QObject::connect(clipboard, &QClipboard::dataChanged, [&changed] { changed = true; });
        c.put(clipboard);
        twtest::waitFor([&changed] { return changed; });
        QObject::disconnect(seen);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_EQ(data && data->hasText(), c.hasText) << "the clipboard itself";
        EXPECT_EQ(tw::clipboardHasText(), c.hasText);
    }
}

} // namespace
