#pragma once
// Who hears that a document was written to its own file, or that writing it
// failed. A save removes the document's recovery copy at once (its file holds
// the work now), and a window that could not be closed tells a failed write
// from the user's own choice to keep it open. Exported copies are not
// reported. Window thread only.
#include <QObject>
#include <QString>

class QWidget;

namespace tw {

class DocumentWrites : public QObject {
    Q_OBJECT
public:
    static DocumentWrites& instance();
    // Called by a document once its own file is written whole (side files too).
    static void NoteSaved(const QString& path);
    // Called by a document whose own file could not be written (the old file is whole).
    static void NoteFailed(const QString& path, const QString& reason);
    // Whether two paths name the same file (tw::sameFileOnDisk).
    static bool SamePath(const QString& a, const QString& b);
    // Tells the user that a document's own file could not be written. While a
    // close of that document watches its save (CloseWatch), the close's own
    // question says it with the reason, so the failure is said once.
    static void ReportFailure(QWidget* parent, const QString& path, const QString& text);

    // Watches the save a close asks of one document: whether its own file
    // failed to be written, and why.
    class CloseWatch {
    public:
        explicit CloseWatch(QString path);
        ~CloseWatch();
        CloseWatch(const CloseWatch&) = delete;
        CloseWatch& operator=(const CloseWatch&) = delete;
        bool Failed() const { return m_failed; }
        const QString& Reason() const { return m_reason; }

    private:
        friend class DocumentWrites;
        QString m_path;
        bool m_failed = false;
        QString m_reason;
        CloseWatch* m_outer;
    };

signals:
    void saved(const QString& path);
    void failed(const QString& path, const QString& reason);

private:
    CloseWatch* m_watch = nullptr;
};

} // namespace tw
