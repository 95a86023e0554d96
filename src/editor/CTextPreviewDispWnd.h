#pragma once
// The export dialog's miniature page: one sample chapter laid out with the
// dialog's options, drawn at 2.5 times the window's size and shown reduced,
// so that it looks like a page. Window thread only.
#include <QWidget>

#include "project/ExportSettings.h"

class CTextPreviewDispWnd : public QWidget {
    Q_OBJECT
public:
    explicit CTextPreviewDispWnd(QWidget* parent = nullptr);

    QString m_PreviewText;
    // Copies of the dialog's tags and options (author, title and folders unused).
    ExportSettings m_Options;

    // Rebuilds m_PreviewText from the option copies.
    void BuildPreviewText();
    // The enlarged page's text rectangle for the current size.
    QRect TextRect() const;
    // The font the page is drawn in: the menu font at twice its height.
    QFont PageFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
