#pragma once
// "EPUB to TXT": choose an EPUB book, convert it to a text file with the "tvq"
// converter, and open the text for editing. The same row sits in the style
// assistant builder (EpubRow, with the builder's two differences).
#include <functional>

#include <QDialog>
#include <QObject>
#include <QString>

class QLineEdit;
class QPushButton;

// Runs the converter on the book while the window stays responsive, with a
// progress window whose Cancel ends the converter. Every failure is reported in
// a message box. checkConverter: the converter's presence is tested first.
// True when the converter wrote the text. whileConverting, when given, runs on
// this thread once the converter has started (not at all when it did not).
bool RunEpubConverter(QWidget* parent, const QString& epubPath, const QString& textPath, bool checkConverter,
                      const std::function<void()>& whileConverting = {});
// The converter's time-out (tests shorten it); a generous default.
void SetEpubConverterTimeout(int milliseconds);

// The three buttons and the path edit of a conversion row, and what they do.
class EpubRow : public QObject {
    Q_OBJECT
public:
    // inBuilder: the builder's copy (the open dialog wants an existing file, and
    // a missing converter shows up as a failed start).
    EpubRow(QWidget* owner, QLineEdit* pathEdit, QPushButton* open, QPushButton* convert, QPushButton* edit,
            bool inBuilder);

    QString m_EpubPath;
    QString m_TextPath;

    void OnOpenEpub();
    void OnConvert();
    void OnEdit();

signals:
    // The converter wrote the text of m_EpubPath to m_TextPath.
    void converted();

private:
    QWidget* m_owner;
    QLineEdit* m_pathEdit;
    QPushButton* m_convert;
    QPushButton* m_edit;
    bool m_inBuilder;
};

class CConvertEpubDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConvertEpubDlg(QWidget* parent = nullptr);
    EpubRow& row() { return *m_row; }
    QLineEdit* pathEdit() const { return m_pathEdit; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* convertButton() const { return m_convert; }
    QPushButton* editButton() const { return m_edit; }

private:
    QLineEdit* m_pathEdit;
    QPushButton* m_open;
    QPushButton* m_convert;
    QPushButton* m_edit;
    EpubRow* m_row;
};
