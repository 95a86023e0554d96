#pragma once
// The three small dialogs of the image board, each with a colour wheel: the
// canvas settings (background colour, corkboard), the item properties (label,
// border, text size, shadow, colour) and the string (colour, size). Fields go
// in and come out as members; nothing changes on Cancel. The two with fields
// to type in ask before Cancel, Escape or the close box drops a change made
// in any of their fields.
#include <QDialog>

#include "documents/ImageBoardData.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
namespace tw {
class CColorWheelCtrl;
class CTitleEdit;
}

class CImageCanvasDlg : public QDialog {
    Q_OBJECT
public:
    CImageCanvasDlg(uint32_t color, int corkboard, QWidget* parent = nullptr);
    uint32_t m_crColor;
    int m_nCorkboard;
    void accept() override;
    // Cancel, Escape or the close box: a changed colour or background is
    // asked about first.
    void reject() override;

private:
    tw::CColorWheelCtrl* m_wheel;
    QRadioButton* m_solid;
    QRadioButton* m_cork;
    uint32_t m_crOpened;
};

class CImagePropsDlg : public QDialog {
    Q_OBJECT
public:
    CImagePropsDlg(const BoardItemProperties& properties, QWidget* parent = nullptr);
    BoardItemProperties m_props;
    void accept() override;
    // Cancel, Escape and the close box: a change made here (the label, the
    // border, the text size, the shadow, the colour) is not dropped without a
    // question (keep it / drop it / go back to editing).
    void reject() override;

private:
    // The properties as the fields hold them now.
    BoardItemProperties Fields() const;

    const BoardItemProperties m_opened;
    tw::CColorWheelCtrl* m_wheel;
    QPlainTextEdit* m_label;
    QRadioButton* m_simple;
    QRadioButton* m_white;
    tw::CTitleEdit* m_size;   // the program's 100 gives way whole to the writer's first text
    QCheckBox* m_shadow;
};

class CImageRopeDlg : public QDialog {
    Q_OBJECT
public:
    CImageRopeDlg(uint32_t color, int size, QWidget* parent = nullptr);
    uint32_t m_crColor;
    int m_nSize;
    void accept() override;
    // Cancel, Escape and the close box: a colour or size changed here is not
    // dropped without a question.
    void reject() override;

private:
    const uint32_t m_crOpened;
    tw::CColorWheelCtrl* m_wheel;
    tw::CTitleEdit* m_size;   // the program's 100 gives way whole to the writer's first text
};
