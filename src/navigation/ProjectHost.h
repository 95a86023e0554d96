#pragma once
// What the views, dialogs and panes of the document subsystems ask of the main
// frame about the open project: opening an item (by id or by link key),
// renaming it, setting its colour tag, the list of project documents for
// links and tags, reading an item as plain text (the AI context), the
// dictionary editor, and the refreshes of the tree and the tabs.
//
// The main frame installs itself with setProjectHost(); tests install a fake.
// projectHost() is never null: without an installed host it answers with a
// host that holds no project and does nothing. Window thread only.
#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

class ProjectModel;
class QWidget;
class TraitsItemList;

class ProjectHost {
public:
    virtual ~ProjectHost() = default;

    // The open project; null when the host holds none (the default host).
    virtual ProjectModel* Project() { return nullptr; }

    // Opens the item with this id: activates the tab that shows it, else reuses
    // an unpinned tab of the same kind (never when callerKind equals the item's
    // kind), else opens a new window. With noOptionDialog an option item
    // ("Project Title", "Keywords") shows nothing.
    virtual void OpenProjectItem(int /*id*/, int /*callerKind*/, bool /*noOptionDialog*/) {}
    // The first record with this link key, opened as above; 0 or an unknown key opens nothing.
    virtual void OpenItemByLinkKey(int32_t /*linkKey*/, int /*callerKind*/) {}
    // Stores the title in the item of the document at path and shows it in the tree.
    virtual void RenameProjectItem(const QString& /*documentPath*/, const QString& /*title*/) {}
    // Stores revision and colour tag in the item of the document at path; the
    // tree and the tab colours follow. Forms without a revision marker pass 0.
    virtual void SetItemColorTag(const QString& /*documentPath*/, int /*revision*/, int /*colorTag*/) {}
    // Fills list with one link item per project document (title, colour,
    // kind, link key, colour tag). Unless force is set, nothing happens while
    // the project's change stamp equals *savedStamp; *savedStamp then takes
    // the current stamp. Pass -1 (or a null pointer with force) to always build.
    virtual void BuildDocumentTagList(TraitsItemList& /*list*/, bool /*force*/, int64_t* /*savedStamp*/) {}
    // A random pale colour for untagged list entries (COLORREF).
    virtual uint32_t RandomLightColor() { return 0xE0D7D7; }
    // Removes the first plain user tag of the project with this text and colour.
    virtual void RemoveProjectTag(const QString& /*text*/, uint32_t /*colorref*/) {}
    // The item as plain text: texts, notes and chats as written, characters
    // and places as their text block, anything else "". An item whose record
    // names anything outside the project folder reads as "".
    virtual QString ReadItemAsText(int /*id*/) { return {}; }
    // Runs the dictionary editor on the main thesaurus with this start word; 1.
    virtual int ShowDictionaryEditor(const QString& /*word*/) { return 1; }
    // The project's title fields in the "Project Title" dialog; true on OK.
    virtual bool EditProjectTitle(QString& /*author*/, QString& /*title*/) { return false; }

    // Saves every modified open document without asking. Returns the files of
    // those that could not be saved (each said why): their changes are only on screen.
    virtual QStringList SaveModifiedDocuments() { return {}; }
    // Before a document's files are copied (a snapshot, an import): every
    // modified open document is saved, so that the copy holds what the writer
    // sees. False, said over parent with refusal as its headline ("No
    // snapshot was made of ..."), when a document that isCopied picks by its
    // path could not be saved: its file does not hold what is on screen, and
    // nothing is to be copied.
    bool SaveBeforeCopying(QWidget* parent, const std::function<bool(const QString& path)>& isCopied,
                           const QString& refusal);
    // Refreshes after a change of the project.
    virtual void SelectActiveDocumentInTree() {}
    virtual void UpdateTabColors() {}
    // Writes each item's title, revision and colour tag into its open view.
    virtual void RefreshOpenViews() {}
    // Creates a new item of kind in the folder with this id and opens it.
    virtual void AddNewProjectItem(int /*folderId*/, int /*kind*/) {}
    // Closes the open documents among them, then deletes the files and records
    // of the relative paths ("folder/file") of the Bin.
    virtual void ShredBinItems(const QStringList& /*relativePaths*/) {}
};

// The installed host, or the default host that does nothing. Never null.
ProjectHost* projectHost();
// Installs a host (null: the default one) and returns the previous one (null
// when it was the default).
ProjectHost* setProjectHost(ProjectHost* host);

// Installs a host for the life of a scope (tests).
class ScopedProjectHost {
public:
    explicit ScopedProjectHost(ProjectHost* host) : m_previous(setProjectHost(host)) {}
    ~ScopedProjectHost() { setProjectHost(m_previous); }
    ScopedProjectHost(const ScopedProjectHost&) = delete;
    ScopedProjectHost& operator=(const ScopedProjectHost&) = delete;

private:
    ProjectHost* m_previous;
};
