/*
 * Connects the manuscript view to the main frame in both directions. The callbacks placed in
 * editorHost() and the shell's services let editor code reach the frame, while the actions made
 * here send their command id to whichever manuscript view is active when they are triggered. One
 * lambda makes the actions and collects them in a list; the tool bar is then picked from that
 * list, so it has to be built after the menus. A second lambda asks the active view for each
 * action's state and is run again when a menu opens, the tab changes, a command has run or the
 * editor reports an update.
 */
#include "app/ManuscriptCommands.h"

#include <memory>

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include "app/AssistantWiring.h"
#include "app/ChildFrame.h"
#include "app/LanguageAccess.h"
#include "app/LookupPanesWiring.h"
#include "app/MainFrame.h"
#include "app/ShellServices.h"
#include "assistants/AssistantDialogs.h"
#include "editor/CQuorvelWriterCtrl.h"
#include "editor/CQuorvelWriterView.h"
#include "editor/CSpellExceptions.h"
#include "editor/EditorHost.h"
#include "language/PosLexicon.h"
#include "platform/CodePage.h"

namespace {

using V = CQuorvelWriterView;

// Gives null for a null frame, for no active child and for a child showing some other kind of
// widget, so callers test the result before use. It is looked up afresh each time because the
// active tab can change between two commands.
CQuorvelWriterView* ActiveManuscript(CMainFrame* frame)
{
    CChildFrame* child = frame ? frame->TabHost()->ActiveChild() : nullptr;
    return child ? qobject_cast<CQuorvelWriterView*>(child->ViewWidget()) : nullptr;
}

// Finds a menu by its exact title, ampersands included, so "&View" matches only a menu whose text
// is also "&View"; otherwise a new one is made. The before argument matters only for a new menu:
// an existing one keeps its place.
QMenu* TopMenu(CMainFrame* frame, const QString& title, QMenu* before = nullptr)
{
    for (QAction* a : frame->menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    auto* menu = new QMenu(title, frame->menuBar());
    // A null action makes insertMenu append at the end of the menu bar.
    frame->menuBar()->insertMenu(before ? before->menuAction() : nullptr, menu);
    return menu;
}

QMenu* SubMenu(QMenu* parent, const QString& title)
{
    for (QAction* a : parent->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return parent->addMenu(title);
}

struct Command {
    int id;
    const char* text;
    const char* tip;   // the tool bar's text; nullptr: menu only
};

} // namespace

void InstallManuscriptCommands(CMainFrame* frame)
{
    // The callbacks below are stored outside the frame and may be called after it is destroyed.
    // The guarded pointer is null by then, and they answer with null, false or an empty string, or
    // do nothing.
    QPointer<CMainFrame> f(frame);

    // --- what the view asks of the frame ---------------------------------------------
    EditorHost& host = editorHost();
    host.styleCorpus = [f]() -> const LiveCorpus* { return f ? LiveAssistantOf(f->Corpus()) : nullptr; };
    host.styleLexicon = [f]() -> const CPosLexicon* {
        // Not while the worker loads language data.
        if (!f || !f->LexiconReady())
            return nullptr;
        // Another implementation of the lexicon interface makes the cast null, and the caller gets
        // no lexicon, just as while loading.
        auto* pos = dynamic_cast<PosLexiconAccess*>(&f->Lexicon());
        return pos ? &pos->Get() : nullptr;
    };
    host.generatePhrase = [f](const std::string& previous, const std::string& word, int retry) {
        return f ? f->GeneratePhrase(previous, word, retry) : std::string();
    };
    host.addSpellingException = [f](const QString& word) { return f && f->AddSpellingException(word); };
    host.showSpellingCloud = [f](const std::string& word) {
        if (f)
            f->ShowSpellingCloud(word);
    };
    // The assistant's cross-referenced synonyms, as the assistant panel shows them.
    host.showDeepDiveSynonyms = [f](const QString& word) {
        if (f)
            ShowAssistantDeepDive(f, word);
    };
    host.addToWordBoard = [f](const QString& text) {
        if (f)
            f->AddToWordBoard(text);
    };
    // listText goes in and comes out: it is overwritten only when the dialog is accepted, so after
    // a cancel the caller still has its own text and gets false.
    shell::services().spellExceptions = [](QWidget* parent, const QString& word, QString& listText) {
        CSpellExceptions dlg(parent);
        dlg.m_Word = word;
        dlg.m_Exceptions = listText;
        if (assistants::runModal(dlg) != QDialog::Accepted)
            return false;
        listText = dlg.m_Exceptions;
        return true;
    };

    // --- menus and tool bar -----------------------------------------------------------------
    QList<QAction*> actions;
    // With a null menu the action is made and collected but not placed, for callers that insert it
    // ahead of existing entries. The frame owns it either way.
    const auto add = [&](QMenu* menu, const Command& c) {
        auto* a = new QAction(QString::fromLatin1(c.text), frame);
        a->setObjectName(QStringLiteral("ManuscriptCommand%1").arg(c.id));
        a->setData(c.id);
        if (c.tip)
            a->setToolTip(QString::fromLatin1(c.tip));
        // The id is copied into the lambda, since the Command is often a temporary that is gone
        // before the first click. The view is looked up on the click, so one action serves all
        // tabs.
        QObject::connect(a, &QAction::triggered, frame, [f, id = c.id] {
            if (CQuorvelWriterView* view = ActiveManuscript(f))
                view->OnCommand(id);
        });
        if (menu)
            menu->addAction(a);
        actions << a;
        return a;
    };

    // Fetched before "Markers", although it stands to its right, because a newly made "Markers"
    // menu is inserted in front of it.
    QMenu* spelling = TopMenu(frame, QStringLiteral("Spelling && Warnings"));
    QMenu* markers = TopMenu(frame, QStringLiteral("Markers"), spelling);
    // addMenu makes a new submenu each time, and add makes new actions, so a second call for the
    // same frame would double the entries.
    QMenu* bookmarks = markers->addMenu(QStringLiteral("Bookmarks"));
    add(bookmarks, {V::ID_TOGGLE_BOOKMARK, "Add", "Bookmark"});
    add(bookmarks, {V::ID_DELETE_BOOKMARK, "Delete", nullptr});
    add(bookmarks, {V::ID_NEXT_BOOKMARK, "Find Next", "Next Bookmark"});
    add(bookmarks, {V::ID_PREVIOUS_BOOKMARK, "Find Previous", "Previous Bookmark"});
    add(markers, {V::ID_LINE_NUMBERS, "Line Numbers", nullptr})->setCheckable(true);
    markers->addSeparator();
    add(markers, {V::ID_MARK_REWRITE, "Text Needs Rewrite", "Mark Red"});
    add(markers, {V::ID_MARK_REMOVAL, "Text Needs Removal", "Remove"});
    add(markers, {V::ID_MARK_CLARIFY, "Text Needs Clarification", "Mark Blue"});
    add(markers, {V::ID_MARK_SHORTEN, "Text Needs Shorten", "Mark Yellow"});
    add(markers, {V::ID_MARK_EXPAND, "Text Needs Expand", "Mark Green"});
    add(markers, {V::ID_REMOVE_MARKER, "Remove Editor's Marker", "Clear"});
    markers->addSeparator();
    add(markers, {V::ID_FIND_NEXT_MARKER, "Find Next Marker", "Next Marker"});

    spelling->addSeparator();
    const Command modes[] = {
        {V::ID_HIGHLIGHT_KEYWORDS, "Highlight User Keywords", "User Keywords"},
        {V::ID_HIGHLIGHT_ASSISTANT, "Highlight words flagged by Assistant ", "Disliked Words"},
        {V::ID_HIGHLIGHT_POS, "Highlight POS", "POS Highliter"},
        {V::ID_HIGHLIGHT_ARTICLES, "Highlight Articles and Nouns", "Articles and Nouns"},
        {V::ID_HIGHLIGHT_ADVERBS, "Highlight [-ly] Adverbs", nullptr},
        {V::ID_HIGHLIGHT_PASSIVE, "Highlight Passive voice", nullptr},
        {V::ID_HIGHLIGHT_READABILITY, "Highlight Readability", nullptr},
        {V::ID_HIGHLIGHT_STICKY, "Highlight Sticky Sentences", nullptr},
        {V::ID_HIGHLIGHT_WEAK, "Highlight Weak words", nullptr},
    };
    // No action group ties the modes together: Qt flips the tick of the clicked entry, and the
    // queued refresh below then sets each tick to what the view reports.
    for (const Command& c : modes)
        add(spelling, c)->setCheckable(true);
    spelling->addSeparator();
    add(spelling, {V::ID_SPELLING_UNDERLINE, "Underline Spelling Errors", "Spelling Errors"})->setCheckable(true);
    add(spelling, {V::ID_SPELLING_PAINT, "Paint Spelling Errors in red", "Spelling Errors"})->setCheckable(true);
    add(spelling, {V::ID_SPELLING_CLOUD, "Spelling Cloud", "Spuelling Cloud"});
    spelling->addSeparator();
    add(spelling, {V::ID_READABILITY_SETTINGS, "Readability Settings....", nullptr});
    // The shell's own "Add Word To Spelling Exceptions" entry goes to the active view.
    shell::setCommand(ID_SPELLING_EXCEPTION, [f] {
        if (CQuorvelWriterView* view = ActiveManuscript(f))
            view->OnCommand(V::ID_ADD_EXCEPTION);
    });

    QMenu* assistant = TopMenu(frame, QStringLiteral("Style Assistant"));
    QMenu* rudaze = SubMenu(assistant, QStringLiteral("Rudaze Zodizira"));
    // Null when the submenu is still empty; the inserts below then append instead.
    QAction* firstRudaze = rudaze->actions().value(0);
    QAction* type = add(nullptr, {V::ID_TYPE_PHRASE, "Type Phrase", nullptr});
    QAction* again = add(nullptr, {V::ID_TRY_AGAIN, "Back and Try Again", nullptr});
    // Both inserts go before the same old first entry, so the order becomes Type Phrase, Back and
    // Try Again, separator, old entries.
    rudaze->insertActions(firstRudaze, {type, again});
    rudaze->insertSeparator(firstRudaze);
    assistant->addSeparator();
    add(assistant, {V::ID_ASSISTANT_SUGGESTIONS, "Assistant's Suggestions", nullptr});
    add(assistant, {V::ID_ADD_TO_WORD_BOARD, "Add to Word Board", nullptr});
    add(assistant, {V::ID_ESTIMATE_TOKENS, "Estimate Tokens", nullptr});

    QMenu* view = TopMenu(frame, QStringLiteral("&View"));
    QAction* firstView = view->actions().value(0);
    QAction* zoomIn = add(nullptr, {V::ID_ZOOM_IN, "Zoom In", nullptr});
    QAction* zoomOut = add(nullptr, {V::ID_ZOOM_OUT, "Zoom Out", nullptr});
    QAction* zoomReset = add(nullptr, {V::ID_ZOOM_RESET, "Zoom Reset", nullptr});
    view->insertActions(firstView, {zoomIn, zoomOut, zoomReset});
    view->insertSeparator(firstView);

    QMenu* edit = TopMenu(frame, QStringLiteral("&Edit"), markers);
    edit->addSeparator();
    add(edit, {V::ID_SELECT_SENTENCE, "Select Sentence", "Sentence"});

    auto* bar = new QToolBar(QStringLiteral("Manuscript"), frame);
    bar->setObjectName(QStringLiteral("ManuscriptBar"));
    // An action joins the bar when its tool tip differs from its text. "Add" has the tip
    // "Bookmark" and gets a button; the bookmarks' "Delete" has no tip of its own, QAction answers
    // with its text, and it stays off.
    for (QAction* a : actions)
        if (!a->toolTip().isEmpty() && a->toolTip() != a->text())
            bar->addAction(a);
    // A button without a picture shows the icon text, so the bar reads "Mark Red" where the menu
    // reads "Text Needs Rewrite".
    for (QAction* a : bar->actions())
        a->setIconText(a->toolTip());
    frame->addToolBar(bar);

    // States come from the active manuscript view; without one every command is off.
    const auto refresh = [f, actions] {
        CQuorvelWriterView* v = ActiveManuscript(f);
        for (QAction* a : actions) {
            const V::CommandState st = v ? v->GetCommandState(a->data().toInt()) : V::CommandState{};
            a->setEnabled(st.enabled);
            if (a->isCheckable())
                a->setChecked(st.checked);
        }
    };
    refresh();
    for (QMenu* m : {markers, spelling, assistant, rudaze, view, edit, bookmarks})
        QObject::connect(m, &QMenu::aboutToShow, frame, refresh);
    QObject::connect(frame->TabHost(), &CMdiTabHost::activeChildChanged, frame, refresh);
    // Queued, so that the state is read from the event loop after the trigger's direct handler,
    // and with it the view's command, has returned.
    for (QAction* a : actions)
        QObject::connect(a, &QAction::triggered, frame, refresh, Qt::QueuedConnection);
    // The selection decides some states: follow the active editor's updates.
    auto followed = std::make_shared<QPointer<QObject>>();   // lives as long as the connection
    QObject::connect(frame->TabHost(), &CMdiTabHost::activeChildChanged, frame, [f, refresh, followed] {
        if (*followed)
            QObject::disconnect(*followed, nullptr, f, nullptr);
        CQuorvelWriterView* v = ActiveManuscript(f);
        *followed = v ? static_cast<QObject*>(v->GetCtrl()) : nullptr;
        if (v)
            QObject::connect(v->GetCtrl(), &QsciScintillaBase::SCN_UPDATEUI, f, [refresh](int) { refresh(); });
    });
}
