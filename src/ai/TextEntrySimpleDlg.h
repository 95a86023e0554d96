#pragma once
// The tagged block editor: a list of chat blocks shown as one tagged text.
// "Ok" splits the edited text at its tags and replaces the caller's list
// (text above the first tag goes in front as a block of no role, kUntaggedText,
// shown there again and never sent; a text without tags is refused and the
// list kept). "Export" and "Import" write and read the marked text.
#include <vector>

#include <QDialog>

#include "ai/ChatBlocks.h"

namespace tw {

class TextRendererWnd;

class CTextEntrySimpleDlg : public QDialog {
    Q_OBJECT
public:
    CTextEntrySimpleDlg(std::vector<ChatBlock>* blocks, QWidget* parent = nullptr);

    void OnInitDialog();
    int RunModal();

    QString m_AssistantLabel;
    QString m_UserLabel;
    QString m_WindowTitle;
    QString m_DefaultText;
    std::vector<ChatBlock>* m_pBlocks;
    TextRendererWnd* m_TextWnd = nullptr;

    void OnOk();
    void OnExport();
    void OnImport();
    // Cancel, Escape and the close box ask first when the text was changed.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialised = false;
};

} // namespace tw
