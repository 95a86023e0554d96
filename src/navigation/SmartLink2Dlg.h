#pragma once
// "Smart Link": edits the links and tags of one plot board card. The
// project's documents (by kind), its user tags and a general item are
// offered at the top; a click adds the item to the card (or refreshes the
// card's item of the same name). The selected card item can be renamed
// (plain tags) and recoloured (plain tags, and links whose document has no
// colour tag). Every change goes straight into the card's list; there is no
// cancel.
#include <functional>

#include <QDialog>

#include "items/TraitsItemList.h"

class QLineEdit;
class QPushButton;
namespace tw { class CTitleEdit; class CTraitsMultiWnd; class CTraitsWnd; }

class CSmartLink2Dlg : public QDialog {
    Q_OBJECT
public:
    explicit CSmartLink2Dlg(QWidget* parent = nullptr);
    ~CSmartLink2Dlg() override;

    TraitsItemList* m_LinkList = nullptr;   // the card's list; set by the caller
    TraitsItem m_Current;                   // working copy of the selected card item
    int m_CurrentIndex = -1;                // its index in m_LinkList; -1 none
    int m_Updating = 0;                     // set while the dialog writes the name edit

    // Palette, clouds and the project's documents (called by DoModal; tests
    // call it before showing the dialog).
    void OnInitDialog();
    // Runs modally after OnInitDialog, or through the test hook.
    int DoModal();
    static void SetRunHook(std::function<int(CSmartLink2Dlg&)> hook);

    void RefreshCurrent();
    void OnRemoveAll();
    void OnNameChanged(const QString& text);

    tw::CTraitsMultiWnd* DocumentsCloud() const { return m_DocumentsCloud; }
    tw::CTraitsWnd* LinksCloud() const { return m_LinksCloud; }
    tw::CTraitsWnd* ColorCloud() const { return m_ColorCloud; }
    QLineEdit* NameEdit() const;
    TraitsItemList& Palette() { return m_Colors; }

private:
    void OnLinksNotify(int code, int id);
    void OnDocumentsNotify(int code, int id);
    void OnColorNotify(int code, int id);
    void SetCurrentIndex(int index);
    TraitsItem NewPlainTag(const QString& text) const;

    TraitsItemList m_Colors;
    tw::CTraitsMultiWnd* m_DocumentsCloud;
    // A tag still named as its add box named it shows the name as given text.
    tw::CTitleEdit* m_NameEdit;
    tw::CTraitsWnd* m_ColorCloud;
    tw::CTraitsWnd* m_LinksCloud;
    QPushButton* m_RemoveAll;
    QPushButton* m_Close;
};

// The plot board's "Smart Link" command: runs the dialog on a card's list.
void EditCardLinks(QWidget* parent, TraitsItemList* cardLinks);
