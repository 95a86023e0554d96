/*
 * Shows a caller's list of chat blocks as one tagged text and writes the list back only when that
 * text is accepted. Setup runs once, from RunModal or the first show, and turns each block into a
 * tag followed by its text, so labels, title and default text have to be set before then. OnOk
 * goes the other way: it splits the text and replaces the list through m_pBlocks. Closing by any
 * other way passes through reject, which can hand over to OnOk. Import and export touch the editor
 * and files, not the caller's list.
 */
#include "ai/TextEntrySimpleDlg.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "ai/ChatStyles.h"
#include "ai/TextRendererWnd.h"
#include "ai/UnicodeText.h"
#include "core/UserDiffData.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace tw {
namespace {

QString embeddingsFolder()
{
    return CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Embeddings")).CreateUserFolder();
}

} // namespace

CTextEntrySimpleDlg::CTextEntrySimpleDlg(std::vector<ChatBlock>* blocks, QWidget* parent)
    : QDialog(parent), m_pBlocks(blocks)
{
    setWindowTitle(QStringLiteral("Embedding"));
    setFixedSize(890, 627);
    m_TextWnd = new TextRendererWnd(this);
    m_TextWnd->setObjectName(QStringLiteral("editor"));

    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    auto* importButton = new QPushButton(QStringLiteral("Import"), this);
    importButton->setObjectName(QStringLiteral("import"));
    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Enter away from "Ok".
    for (QPushButton* b : {exportButton, importButton, cancel})
        b->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(exportButton);
    bottom->addWidget(importButton);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_TextWnd, 1);
    layout->addLayout(bottom);

    connect(exportButton, &QPushButton::clicked, this, &CTextEntrySimpleDlg::OnExport);
    connect(importButton, &QPushButton::clicked, this, &CTextEntrySimpleDlg::OnImport);
    connect(ok, &QPushButton::clicked, this, &CTextEntrySimpleDlg::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CTextEntrySimpleDlg::OnInitDialog()
{
    // RunModal and showEvent both come here; a second run would append every block to the text
    // again.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    TextRenderer& r = m_TextWnd->m_Renderer;
    SetUpEntryEditor(r, logicalDpiY());
    if (!m_UserLabel.isEmpty())
        r.SetStyleLabel(kTagUser, m_UserLabel);
    if (!m_AssistantLabel.isEmpty())
        r.SetStyleLabel(kTagAssistant, m_AssistantLabel);
    r.Rules().commentId = 4;
    r.StartHighlighter();
    r.RequestHighlight(0, r.CellCount());
    // Without blocks the editor starts with a comment tag, so even an empty default text gives
    // OnOk one block to return.
    if (m_pBlocks && !m_pBlocks->empty()) {
        for (const ChatBlock& block : *m_pBlocks) {
            // Text kept from above the first tag stands there again.
            if (block.kind != kUntaggedText)
                r.AppendTag(block.kind);
            r.AppendText(block.text, 0);
        }
    } else {
        r.AppendTag(kTagComment);
        r.AppendText(m_DefaultText, 0);
    }
    // What was there when the dialog opened is not an edit to undo.
    r.ClearUndoHistory();
    // reject goes by this flag, so it is cleared after the filling and only later changes count.
    r.SetModified(false);
    m_TextWnd->Relayout();
    m_TextWnd->update();
    if (!m_WindowTitle.isEmpty())
        setWindowTitle(m_WindowTitle);
    m_TextWnd->setFocus();
}

int CTextEntrySimpleDlg::RunModal()
{
    OnInitDialog();
    return runAiDialog(*this);
}

void CTextEntrySimpleDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

void CTextEntrySimpleDlg::OnOk()
{
    TextRenderer& r = m_TextWnd->m_Renderer;
    // This check comes before the text above the first tag is added, so untagged text alone cannot
    // pass as a block.
    std::vector<ChatBlock> blocks = r.GetBlocks();
    if (blocks.empty()) {
        ui::messageBox(this,
                       QStringLiteral("You need to use at least one tag User/Assistant/System/Comment, not just text. "
                                      "Text without tag is going to be ignored."),
                       QString(), ui::MB_OK);
        // The dialog stays open with its text, and the caller's list is untouched.
        return;
    }
    // The text above the first tag belongs to no block: the list keeps it as
    // it was written, in front of the blocks, and it is never sent.
    const QString above = r.GetTextBeforeFirstTag();
    // "note" above a user tag with "Hi" gives two blocks, the untagged "note" and then the user's
    // "Hi". Blank space alone above the first tag is dropped.
    if (!above.trimmed().isEmpty())
        blocks.insert(blocks.begin(), ChatBlock{kUntaggedText, above, CountWords(above)});
    if (m_pBlocks)
        *m_pBlocks = std::move(blocks);
    accept();
}

void CTextEntrySimpleDlg::reject()
{
    const ui::TypedTextQuestion question{
        QStringLiteral("The text was changed.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    // QDialog::reject runs only on a true answer. The save path has already ended in OnOk, whose
    // accept must not be followed by a reject that would change the dialog's result.
    if (ui::mayDropTypedText(this, m_TextWnd && m_TextWnd->m_Renderer.IsModified(), question, [this] {
            OnOk();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

void CTextEntrySimpleDlg::OnExport()
{
    // Exporting leaves the modified flag alone, so closing afterwards still asks about changes.
    const QString path = ui::getSaveFileName(this, QStringLiteral("Export Embedded Text"), embeddingsFolder(),
                                             QStringLiteral("Text File (*.txt)"), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    QString error;
    if (!WriteUtf8TextFile(path, m_TextWnd->m_Renderer.GetMarkedText(), &error))
        ui::messageBox(this, QStringLiteral("The text could not be exported: %1\n%2").arg(path, error),
                       QStringLiteral("Error"), ui::MB_OK | ui::MB_ICONERROR);
}

void CTextEntrySimpleDlg::OnImport()
{
    const QString path = ui::getOpenFileName(this, QStringLiteral("Import Embedded Text"), embeddingsFolder(),
                                             QStringLiteral("Text Files (*.txt);;All Files (*)"));
    if (path.isEmpty())
        return;
    QString text;
    // An unreadable file and an empty one are treated alike, before the editor is touched.
    if (!ReadUnicodeTextFile(path, text) || text.isEmpty()) {
        ui::messageBox(this, QStringLiteral("The file holds no text that could be read: %1\nNothing was changed.").arg(path),
                       QStringLiteral("Import"), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    TextRenderer& r = m_TextWnd->m_Renderer;
    // An editor holding only blank space is replaced without asking; otherwise "No" is the default
    // button.
    if (!r.GetPlainText().trimmed().isEmpty()
        && ui::messageBox(this, QStringLiteral("Replace the text in the editor with the file's?"), QStringLiteral("Import"),
                          ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2)
               != ui::IDYES)
        return;
    r.ReplaceWithString(text);   // one undo step
    r.RequestHighlight(0, r.CellCount());
    m_TextWnd->Relayout();
    m_TextWnd->update();
}

} // namespace tw
