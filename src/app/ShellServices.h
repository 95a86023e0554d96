#pragma once
// The seams between the shell and the subsystems built on top of it. The shell
// calls the project model, the document views, the panes' contents and the
// dialogs of other subsystems only through what is declared here; each
// subsystem installs its own implementation at start-up (shell::services()),
// and until it does the shell uses the small stand-ins of this folder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include "navigation/DocumentView.h"

class QWidget;
class TraitsItemList;

// The open project as the shell sees it.
struct ShellProject {
    QString filePath;                 // the project file; empty when none is open
    QString assistantFile = QStringLiteral("Ilsa Morrow.ast");
    QString defaultAssistant;
    QString defaultThesaurus;
    int alwaysDefault = 0;            // "Always Open Project with the Default Assistant and Thesaurus"
    int wordViewMode = 0;
    QString author;
    QString title;
    QString notes;
    QString firstTextDocument;        // set by the open/create dialog for a new project
    QString lastDocument;             // the document to reopen
    QString spellingExceptions;       // the project's spelling exceptions, joined with ", "
    QString Folder() const;
};

// The fields of the project title dialog.
struct ProjectTitleFields {
    QString defaultAssistant, defaultThesaurus, author, title, notes;
    int alwaysDefault = 0;
};

class ProjectModel;
struct ProjectDialogResult {
    bool ok = false;
    QString path;                 // the chosen or new project file
    bool createdNew = false;
    bool knownListChanged = false;
    // A new project, created in a model of its own: the frame takes it over
    // after it has saved and closed the open project.
    std::shared_ptr<ProjectModel> created;
};

struct ServerSettings {
    QString url, key, model;
    int kind = 3;
    QStringList models;
    // The caller's store of a chosen server, run by the dialog's "Set" before
    // it closes: false with the reason in *error keeps the dialog open. A
    // dialog that does not run it leaves it to the caller after OK.
    std::function<bool(const ServerSettings& chosen, QString* error)> store;
};
struct ContextSettings {
    int maxTokens = 4096;
    bool overrideTemperature = false, overrideTopP = false;
    double temperature = 1.0, topP = 1.0;
    QString cloneBaseModel;       // the base model offered for cloning (Ollama), else ""
    QString clonedModel;          // out: the name of a model the dialog cloned, else ""
    // The caller's store of the values chosen, run by the dialog's OK before
    // it closes: false with the reason in *error keeps the dialog open.
    std::function<bool(const ContextSettings& chosen, QString* error)> store;
};
// The phrase prediction's settings (the "Vadore Settings" dialog).
struct PredictSettings {
    int phraseLengthIndex = 1;    // 0 short, 1 medium, 2 long
    int randomise = 1;
    // As ContextSettings::store.
    std::function<bool(const PredictSettings& chosen, QString* error)> store;
};

// What an opener asks of the deep-dive synonym dialog.
struct DeepDiveOptions {
    QString word;
    QString caption;                  // the heading; empty for the dialog's own
    QString title;                    // replaces the window title when not empty
    QString previousWord;             // a back node to it
    int presetFilter = 0;             // 21, 37, 16, 29, or 101 for "Other"
    QStringList presetWords;          // shown instead of the opening word's synonyms
    bool crossReferenced = false;     // the main thesaurus, only words the assistant uses
};

namespace shell {

struct Services {
    // The project model.
    std::function<bool(ShellProject&, const QString& path)> openProject;   // reads the project file
    std::function<bool(ShellProject&)> saveProject;
    // Project open/create dialog (modal). Gets the known-project list, may change it.
    std::function<ProjectDialogResult(QWidget* parent, ShellProject&, QStringList& known)> projectOpenCreate;
    // Project commands carried out by the project and editor modules.
    std::function<bool(QWidget*, ProjectTitleFields&)> projectTitle;
    // The spelling exceptions dialog: the word and the list text in, the list text out.
    std::function<bool(QWidget*, const QString& word, QString& listText)> spellExceptions;
    std::function<bool(QWidget*, ShellProject&)> userKeywords;
    std::function<void(QWidget*, ShellProject&)> exportManuscript;
    // Creates the modeless tag search window over the frame's search tags; it
    // writes both options back when it searches.
    std::function<QWidget*(QWidget* owner, TraitsItemList& tags, int& matchWhole, int& mode)> findTagDialog;
    // Imports a document of a known kind into the project and opens it.
    std::function<void(ShellProject&, const QString& path)> importFile;
    // Creates a new item of the kind in the project's folder for it and opens it.
    std::function<void(ShellProject&, int kind)> addNewProjectItem;

    // The active document tab changed (its file path; "" when none is left).
    std::function<void(const QString& path)> activeDocumentChanged;
    // A file dropped on the main window (without it, project files are opened).
    std::function<void(const QString& path)> dropFile;

    // Document views: makes the view of a document kind for a file (nullptr: the kind is not available).
    std::function<QWidget*(int kind, const QString& path, QWidget* parent)> createView;

    // Settings dialogs of other subsystems; each returns true on OK, once its
    // OK stored the values through the caller's store.
    std::function<bool(QWidget*, PredictSettings&)> predictSettings;
    std::function<bool(QWidget*, ServerSettings&)> serverSettings;
    std::function<bool(QWidget*, ContextSettings&)> contextSettings;
    // The global AI prompt templates, kept by the AI module (read at their first use).
    std::function<bool(const QString& path, QString* error)> saveGlobalTemplates;
    // The template editor writes the list through saveList at each change it makes.
    std::function<bool(QWidget*, int firstTemplate, std::function<bool(QString* error)> saveList)> editTemplates;
    std::function<void(QWidget*)> epubToTxt;

    // The text block of a character (6) or place (12) file, for the AI context;
    // "" when it cannot be read.
    std::function<QString(int kind, const QString& path)> exportSheetText;

    // Language tools.
    // The dictionary editor; both return the names of the files it wrote into
    // the user's "Dictionaries" folder.
    std::function<QStringList(QWidget*, bool lexiconMode)> dictionaryEditor;
    // The dictionary editor on a trait dictionary file of the "Dictionaries"
    // folders (character and place forms).
    std::function<QStringList(QWidget*, const QString& traitFile)> dictionaryEditorForWord;
    // The dictionary editor on the main frame's loaded main thesaurus, edited in place.
    std::function<void(QWidget*)> editMainThesaurus;
    // "Synthetize Thematic Thesaurus"; returns the names of the files it saved.
    std::function<QStringList(QWidget*)> synthThesaurus;
    std::function<QString(QWidget*)> createAssistant;                    // returns the saved file name
    std::function<bool(QWidget*, QString& path)> manageAssistants;
    // Returns 1 OK (file, picture set), 0 cancelled, 2 the user asked for a new assistant.
    std::function<int(QWidget*, QString& file, QString& picture)> selectAssistant;
    // The deep-dive synonym dialog; returns true with the chosen word and insert mode.
    std::function<bool(QWidget*, const DeepDiveOptions&, QString& chosen, int& mode)> deepDive;
};

Services& services();

// Menu commands the subsystems carry out themselves; the shell enables each
// menu entry only when one is installed.
void setCommand(int id, std::function<void()> handler);
std::function<void()> command(int id);

} // namespace shell
