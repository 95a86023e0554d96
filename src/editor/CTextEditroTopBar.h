#pragma once
// The strip across the top of a manuscript view and of an AI chat view: the
// editable document title, the document icon, the pin that keeps the tab from
// being reused, the "Color Tag" and "Revision Marker" steppers and below them
// the row of the document's smart tags. Edits go back to the owner and,
// through the project host, to the project: typing renames the document on
// every keystroke, a stepper click stores both markers, and a clicked smart
// tag runs its action (SmartTagAction.h). Window thread only.
#include <QWidget>

#include "platform/ColorRef.h"

class CPNGImageWnd;
class TraitsItemList;
namespace tw {
class CRevCounterWnd;
class CTitleEdit;
class CTraitsRLWnd;
} // namespace tw

// What the bar asks of the view that owns it.
class TopBarOwner {
public:
    enum Kind { OtherOwner, ManuscriptOwner, ChatOwner };
    virtual ~TopBarOwner() = default;
    virtual Kind TopBarOwnerKind() const = 0;
    // The view's pinned flag, toggled by the pin.
    virtual int& TopBarPinned() = 0;
    // The file of the owner's document (the project item's key).
    virtual QString TopBarDocumentPath() const = 0;
    // The title typed in the bar: the owner renames its document and its project item.
    virtual void TopBarRename(const QString& title) = 0;
    // The selected text of a manuscript ("" for any other owner).
    virtual QString TopBarSelectedText() const { return {}; }
    // Enters a smart tag's text at the caret, over the selection.
    virtual void TopBarInsertText(const QString& /*text*/) {}
    // The smart tags were edited (the "Smart Tags" dialog ended with "Close").
    virtual void TopBarTagsEdited() {}
    // Where the writer types in the owner: the keys go back there after a
    // smart tag's command.
    virtual QWidget* TopBarTypingPlace() { return nullptr; }
};

class CTextEditroTopBar : public QWidget {
    Q_OBJECT
public:
    explicit CTextEditroTopBar(QWidget* parent = nullptr);
    ~CTextEditroTopBar() override;

    // Builds the controls; the owner and the sizes below are set before.
    void OnInitDialog();

    void SetDocumentTitle(const QString& title, bool archived, const QString& folderName);
    // The steppers' values, clamped to their ranges, without telling anyone.
    void SetCounters(int revision, int colorTag);
    // Shows a colour tag (0 or less: none) on the swatch and the row.
    void SetColorTag(int index);
    // The document's smart tags (the row shows and edits this list).
    void SetTagList(TraitsItemList* tags);
    TraitsItemList* TagList() const;

    // The "Smart Tags" dialog on the tag row; "Close" tells the owner.
    void EditSmartTags();
    // Runs the action of the tag at index when its trigger equals trigger
    // (0 single click, 1 double click); false when it ran none.
    bool ActivateSmartTag(int index, int trigger);

    TopBarOwner* m_Owner = nullptr;
    int m_nTitleFontHeight = 10;
    int m_nTitleRowHeight = 18;
    QString m_strDocIcon = QStringLiteral("editdoc.png");
    tw::COLORREF m_crBackground;
    bool m_SettingTitle = false;
    bool m_ShowPin = true;
    bool m_NotesIcon = false;

    tw::CTitleEdit* m_TitleEdit = nullptr;
    CPNGImageWnd* m_DocIcon = nullptr;
    CPNGImageWnd* m_PinImage = nullptr;
    tw::CRevCounterWnd* m_ColorTagCounter = nullptr;
    tw::CRevCounterWnd* m_RevisionCounter = nullptr;
    tw::CTraitsRLWnd* m_TagRow = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A key the tag row has no use for (all but Delete, which removes the
    // selected tag, and Tab) goes to where the writer types.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTitleChanged();
    void OnPin();
    void OnStepper();
    void OnTagRow(int code, int id);
    // After a command of the tag row: the keys go back to the owner's text,
    // unless the command took them elsewhere (another document, a window).
    void ReturnKeys();
    void Relayout();
};
