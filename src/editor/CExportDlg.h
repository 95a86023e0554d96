#pragma once
// The "Text Export" dialog of the manuscript export: which text folders go
// into the book and in which order (two clouds: available and included), the
// markup tags and layout options, the book's title and author (read-only,
// changed through the project title dialog), and a live miniature preview.
// Fields go in and come out through the members, named like the settings.
#include <functional>

#include <QDialog>

#include "items/TraitsItemList.h"
#include "project/ExportSettings.h"

class QCheckBox;
class QLineEdit;
namespace tw {
class CTitleEdit;
}
class QPushButton;
class ProjectModel;
class CTextPreviewDispWnd;
namespace tw {
class CHeadStatic;
class CTraitsWnd;
} // namespace tw

class CExportDlg : public QDialog {
    Q_OBJECT
public:
    // Folder item colours by kind: manuscript texts, notes, other texts.
    static constexpr uint32_t kManuscriptFolderColor = 0xB0B0E5;   // RGB(229, 176, 176)
    static constexpr uint32_t kNotesFolderColor = 0xB9E7F0;        // RGB(240, 231, 185)
    static constexpr uint32_t kTextFolderColor = 0xE5CEB0;         // RGB(176, 206, 229)

    explicit CExportDlg(QWidget* parent = nullptr);
    ~CExportDlg() override;

    // The project whose folders are offered (the main frame's).
    ProjectModel* m_pProject = nullptr;
    QStringList* m_pFolderNames = nullptr;
    TraitsItemList m_IncludedFolders;
    TraitsItemList m_AvailableFolders;
    // The options and tags (author and title shown read-only; folders unused).
    ExportSettings m_Options;

    // Builds the folder lists and shows the members (exec() calls it).
    void OnInitDialog();
    // Moves the members into the controls, or (save) the controls into the
    // members: false, after a message with the focus on the field, at the
    // first integer field that does not hold an acceptable number; the
    // fields before it are taken.
    bool UpdateData(bool save);
    void UpdatePreview();
    void EnableTagEdits();
    // A click in a cloud: the item moves to the end of the other cloud.
    void OnAvailableClicked(int index);
    void OnIncludedClicked(int index);
    void OnEditTitle();
    void accept() override;
    // Cancel, Escape and the close box: options changed in the fields are
    // kept (without exporting) or dropped as the writer says.
    void reject() override;
    // The options were kept by a reject: the opener stores m_Options.
    bool m_bKeepOptions = false;

    // The lists the two clouds show.
    TraitsItemList& AvailableList() const;
    TraitsItemList& IncludedList() const;
    CTextPreviewDispWnd* Preview() const { return m_Preview; }

    // Tests answer the modal run: called with the dialog after OnInitDialog;
    // true stands for "Export" having closed it.
    using RunHook = std::function<bool(CExportDlg& dialog)>;
    static void SetRunHook(RunHook hook);
    bool Run();

protected:
    void showEvent(QShowEvent* event) override;

private:
    tw::CTraitsWnd* m_AvailableCloud;
    tw::CTraitsWnd* m_IncludedCloud;
    CTextPreviewDispWnd* m_Preview;
    // The options' fields: a value that is the program's default gives way
    // whole to the writer's first text.
    tw::CTitleEdit *m_emptyBefore, *m_emptyAfter, *m_indentFirst, *m_indentTitle, *m_breakColumn;
    tw::CTitleEdit *m_numberOpen, *m_numberClose, *m_titleOpen, *m_titleClose, *m_pageBreak;
    QLineEdit *m_author, *m_title;
    QCheckBox *m_plain, *m_numbering, *m_docTitle, *m_allCaps, *m_break;
    bool m_initialised = false;
    QStringList m_opened;   // the fields as they were filled
    QStringList FieldState() const;
};

// The title the book is exported under: the project's book title, or its
// name while it has none.
QString ExportBookTitle(const ProjectModel& project, const QString& bookTitle);

// Runs the whole export for the project: the dialog on the project's export
// settings (whose author and title the caller has set), the save dialog, then
// the file. Nothing happens without a project; a file that cannot be written
// is reported with its reason and leaves nothing behind. A document open with
// changes not saved (a read-only file whose copy was not saved, a save that
// failed) goes into the book as it stands on screen.
void ExportProjectManuscript(QWidget* parent, ProjectModel* project);
