/*
 * Drives a modeless search window whose results live in the editor: a search sets the component's
 * target range, a hit narrows that target to the match, and the next step reads it back. FindNext
 * turns the target into a selection, and a later press continues from that selection, so the
 * dialog keeps no search position of its own. Replace first checks the selection against the
 * fields, swaps the text through ReplaceTarget and hands over to FindNext. ReplaceAll walks the
 * target forward from offset 0 and leaves the selection out of its search.
 */
#include "editor/FindReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <Qsci/qsciscintillabase.h>

#include "editor/TextReplace.h"
#include "platform/UiHooks.h"

using S = QsciScintillaBase;

FindReplaceDlg::FindReplaceDlg(QsciScintillaBase* editor, QWidget* parent) : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("FindReplaceDlg"));
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("FindWhat"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("ReplaceWith"));
    m_replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    m_replaceLabel->setBuddy(m_replace);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    findLabel->setBuddy(m_find);
    m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_up = new QRadioButton(QStringLiteral("&Up"), this);
    auto* down = new QRadioButton(QStringLiteral("&Down"), this);
    // Radio buttons under one parent exclude each other, so m_up alone tells the direction and
    // this button needs no member.
    down->setChecked(true);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("ReplaceResult"));

    auto* findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    // Kept as a member because Open has to make it the default button again.
    m_findNext = findNext;
    m_replaceButton = new QPushButton(QStringLiteral("&Replace"), this);
    m_replaceAllButton = new QPushButton(QStringLiteral("Replace &All"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);
    auto* direction = new QHBoxLayout;
    direction->addWidget(m_up);
    direction->addWidget(down);
    direction->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_wholeWord);
    left->addWidget(m_matchCase);
    left->addLayout(direction);
    left->addWidget(m_result);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {findNext, m_replaceButton, m_replaceAllButton, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    // The bool results of these slots are dropped here; the writer learns the outcome from
    // m_result, the selection and the beep.
    connect(findNext, &QPushButton::clicked, this, &FindReplaceDlg::FindNext);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceDlg::Replace);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceDlg::ReplaceAll);
    // Hides instead of destroying, so the texts and options are still there at the next Open.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    // Comes after the layouts are in place, since it hides widgets and then fits the window to
    // what is left.
    SetReplaceMode(false);
}

void FindReplaceDlg::Open(bool replace)
{
    m_result->clear();
    SetReplaceMode(replace);
    // The focus goes to the field before the window is shown: a button that
    // held it when the window was closed may be hidden now (Replace All in
    // Find), and the window manager's activation would pass it on to the
    // next button (Cancel).
    m_find->setFocus(Qt::OtherFocusReason);
    m_find->selectAll();
    // Buttons in a QDialog are auto-default: one that gets the focus takes over Enter, so the role
    // is given back to Find Next here.
    m_findNext->setDefault(true);
    show();
    raise();
    activateWindow();
    m_find->setFocus(Qt::ActiveWindowFocusReason);
    m_find->selectAll();
}

void FindReplaceDlg::SetReplaceMode(bool replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(m_replace), static_cast<QWidget*>(m_replaceLabel),
                       static_cast<QWidget*>(m_replaceButton), static_cast<QWidget*>(m_replaceAllButton)})
        w->setVisible(replace);
    adjustSize();
}

void FindReplaceDlg::SetFindText(const QString& text)
{
    m_find->setText(text);
    m_find->selectAll();
}

// With both boxes clear the result is 0: a literal search that ignores case and also matches
// inside words.
int FindReplaceDlg::SearchFlags() const
{
    return (m_wholeWord->isChecked() ? S::SCFIND_WHOLEWORD : 0) | (m_matchCase->isChecked() ? S::SCFIND_MATCHCASE : 0);
}

bool FindReplaceDlg::FindNext()
{
    m_result->clear();
    // The component searches bytes, so the length passed with the text must be the UTF-8 size, not
    // the QString's count of characters.
    const QByteArray what = m_find->text().toUtf8();
    if (what.isEmpty())
        return false;
    const long length = m_editor->SendScintilla(S::SCI_GETLENGTH);
    const bool up = m_up->isChecked();
    m_editor->SendScintilla(S::SCI_SETSEARCHFLAGS, SearchFlags());
    // A target whose start lies beyond its end makes Scintilla search backwards. With 20 to 25
    // selected, up searches from 20 to 0 and down from 25 to the end, so the selected match is not
    // found again. Neither direction wraps around.
    if (up) {
        m_editor->SendScintilla(S::SCI_SETTARGETSTART, m_editor->SendScintilla(S::SCI_GETSELECTIONSTART));
        m_editor->SendScintilla(S::SCI_SETTARGETEND, 0UL);
    } else {
        m_editor->SendScintilla(S::SCI_SETTARGETSTART, m_editor->SendScintilla(S::SCI_GETSELECTIONEND));
        m_editor->SendScintilla(S::SCI_SETTARGETEND, static_cast<unsigned long>(length));
    }
    const long found = m_editor->SendScintilla(S::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.constData());
    if (found < 0) {
        // Both values go into one arg call: with chained calls, a "%2" typed in the search field
        // would be filled in as well.
        NothingFound(QStringLiteral("\"%1\" was not found %2 the caret.")
                         .arg(m_find->text(), up ? QStringLiteral("above") : QStringLiteral("below")));
        return false;
    }
    const long end = m_editor->SendScintilla(S::SCI_GETTARGETEND);
    m_editor->SendScintilla(S::SCI_SETSEL, static_cast<unsigned long>(found), end);
    m_editor->SendScintilla(S::SCI_SCROLLCARET);
    return true;
}

// Searches only within the selection and demands that the hit fill it: for "cat" with "cats"
// selected at 0 to 4 the hit ends at 3, so the answer is false. On true the target is left on the
// selection, which Replace relies on.
bool FindReplaceDlg::SelectionMatches()
{
    const QByteArray what = m_find->text().toUtf8();
    const long s = m_editor->SendScintilla(S::SCI_GETSELECTIONSTART);
    const long e = m_editor->SendScintilla(S::SCI_GETSELECTIONEND);
    if (what.isEmpty() || s == e)
        return false;
    m_editor->SendScintilla(S::SCI_SETSEARCHFLAGS, SearchFlags());
    m_editor->SendScintilla(S::SCI_SETTARGETSTART, static_cast<unsigned long>(s));
    m_editor->SendScintilla(S::SCI_SETTARGETEND, static_cast<unsigned long>(e));
    return m_editor->SendScintilla(S::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.constData()) == s &&
           m_editor->SendScintilla(S::SCI_GETTARGETEND) == e;
}

// Works on whatever target is set, so a successful search must come directly before it.
bool FindReplaceDlg::ReplaceTarget(const QByteArray& with)
{
    // One undo step; a read-only text asks once, and when it stays read-only
    // nothing was replaced.
    return ReplaceTextRange(m_editor, m_editor->SendScintilla(S::SCI_GETTARGETSTART),
                            m_editor->SendScintilla(S::SCI_GETTARGETEND), with);
}

// Without a matching selection this only finds, so a first press selects and a second replaces.
// The result is that of the following search: false may also mean that the last match was
// replaced.
bool FindReplaceDlg::Replace()
{
    if (SelectionMatches()) {
        if (!ReplaceTarget(m_replace->text().toUtf8()))
            return false;
        const long end = m_editor->SendScintilla(S::SCI_GETTARGETEND);
        // Collapses the selection behind the new text, so a downward search does not look into it.
        m_editor->SendScintilla(S::SCI_SETSEL, static_cast<unsigned long>(end), end);
    }
    return FindNext();
}

int FindReplaceDlg::ReplaceAll()
{
    const QByteArray what = m_find->text().toUtf8();
    const QByteArray with = m_replace->text().toUtf8();
    if (what.isEmpty())
        return 0;
    int count = 0;
    bool refused = false;
    // Both ways out of the loop are breaks, so SCI_ENDUNDOACTION is reached whatever happens; a
    // return inside would leave the undo step open.
    m_editor->SendScintilla(S::SCI_BEGINUNDOACTION);
    m_editor->SendScintilla(S::SCI_SETSEARCHFLAGS, SearchFlags());
    long from = 0;
    for (;;) {
        // Read anew in each pass, because a replacement may change the length.
        const long length = m_editor->SendScintilla(S::SCI_GETLENGTH);
        m_editor->SendScintilla(S::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
        m_editor->SendScintilla(S::SCI_SETTARGETEND, static_cast<unsigned long>(length));
        if (m_editor->SendScintilla(S::SCI_SEARCHINTARGET, uintptr_t(what.size()), what.constData()) < 0)
            break;
        if (!ReplaceTarget(with)) {
            refused = true;   // the text stays as it is
            break;
        }
        // Going on behind the inserted text keeps the loop finite: replacing "a" by "aa" in "aa"
        // matches at 0, then at 2, and stops after 2 replacements.
        from = m_editor->SendScintilla(S::SCI_GETTARGETEND);
        ++count;
    }
    m_editor->SendScintilla(S::SCI_ENDUNDOACTION);
    if (refused)
        m_result->setText(QStringLiteral("Nothing was replaced."));
    else if (count == 0)
        NothingFound(QStringLiteral("No match was found."));
    else if (count == 1)
        m_result->setText(QStringLiteral("1 match was replaced."));
    else
        m_result->setText(QStringLiteral("%1 matches were replaced.").arg(count));
    return count;
}

void FindReplaceDlg::NothingFound(const QString& why)
{
    // In the window's own line, where the writer looks, and with the beep.
    m_result->setText(why);
    tw::ui::beep(this, why, tw::ui::MB_ICONWARNING);
}
