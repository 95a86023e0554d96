#pragma once
// Who hears that a document was written to its own file, or that writing it
// failed. A save removes the document's recovery copy at once (its file holds
// the work now), and a window that could not be closed tells a failed write
// from the user's own choice to keep it open. Exported copies are not
// reported. Window thread only.
#include <QObject>
#include <QString>

namespace tw {

class DocumentWrites : public QObject {
    Q_OBJECT
public:
    static DocumentWrites& instance();
    // Called by a document once its own file is written whole (side files too).
    static void NoteSaved(const QString& path);
    // Called by a document whose own file could not be written (the old file is whole).
    static void NoteFailed(const QString& path, const QString& reason);
    // Whether two paths name the same file (cleaned, letter case ignored).
    static bool SamePath(const QString& a, const QString& b);

signals:
    void saved(const QString& path);
    void failed(const QString& path, const QString& reason);
};

} // namespace tw
