#pragma once
// The window in which "Load", "Merge" and "Remove" of the dictionary editor
// choose their file: the dictionaries of the user's and the shipped
// "Dictionaries" folders in one list, each marked with where it comes from (a
// name in both is the user's copy), and "Other File..." for any other file.
#include <QDialog>

#include "dictionary_editor/DictionaryEditorModel.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class CDictionaryChooserDlg : public QDialog {
    Q_OBJECT
public:
    CDictionaryChooserDlg(const dicted::DictionaryChoice& choice, QWidget* parent = nullptr);

    // The chosen file; "" until one was chosen.
    QString chosenPath() const { return m_path; }
    QTreeWidget* list() const { return m_list; }

    // Runs the window modally; the chosen path, or "" when cancelled.
    static QString choose(const dicted::DictionaryChoice& choice, QWidget* parent);

private:
    void onOpen();
    void onOtherFile();
    void onSelectionChanged();

    dicted::DictionaryChoice m_choice;
    QString m_path;
    QTreeWidget* m_list;
    QLabel* m_where;
    QPushButton* m_open;
};
