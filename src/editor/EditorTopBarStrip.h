#pragma once
// The strip across the top of a manuscript view where the document's top bar
// (title, pin, colour tag, revision marker, smart tags) goes. Until the bar
// itself is built the strip keeps its room and shows nothing; it holds what
// the view gives the bar, so the bar can take it over unchanged.
#include <QWidget>

class TraitsItemList;

class EditorTopBarStrip : public QWidget {
    Q_OBJECT
public:
    explicit EditorTopBarStrip(QWidget* parent = nullptr);

    void SetDocumentTitle(const QString& title, bool archived, const QString& folderName);
    // Clamped to 0..99 and 0..6, as the bar's steppers hold them.
    void SetRevision(int revision);
    void SetColorTag(int colorTag);
    // The document's smart tags (the bar edits this list).
    void SetTagList(TraitsItemList* tags) { m_tags = tags; }

    QString Title() const { return m_title; }
    bool IsArchived() const { return m_archived; }
    QString FolderName() const { return m_folderName; }
    int Revision() const { return m_revision; }
    int ColorTag() const { return m_colorTag; }
    TraitsItemList* TagList() const { return m_tags; }

private:
    QString m_title;
    bool m_archived = false;
    QString m_folderName;
    int m_revision = 0;
    int m_colorTag = 0;
    TraitsItemList* m_tags = nullptr;
};
