#pragma once
// A picture coming into a board or sheet canvas from outside: picture files
// (chosen or dropped), an encoded picture carried in a drop (a web browser's image data or a
// "data:" address), or the http(s) address of a picture on the web, which is
// fetched through the program's HTTP client with its size cap and time-outs.
// Pictures are decoded by the image engine with its limits, and every
// failure comes back with a sentence that says why. No windows.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/Thread.h"
#include "thesaurus/HTTPClient.h"

class QMimeData;
class CISImageEx;

struct BrowserDrop {
    QStringList files;   // local files, in the order of the drop
    QByteArray bytes;    // else an encoded picture carried in the drop
    QString address;     // else the http(s) address of a picture
    QString name;        // the item's name for bytes or an address
    QString refused;     // else why the drop cannot give a picture ("" when it holds nothing)
    bool HasPicture() const { return !files.isEmpty() || !bytes.isEmpty() || !address.isEmpty(); }
};

// What a drop offers, best first: local files, picture data, an address.
BrowserDrop ReadBrowserDrop(const QMimeData* data);
// Whether a drag may carry a picture (for accepting it while it moves).
bool MayCarryPicture(const QMimeData* data);

struct DecodedPicture {
    std::shared_ptr<CISImageEx> picture;   // null on failure
    QString error;                         // why not, for the user
};

// Decodes an encoded picture with the image engine's limits.
DecodedPicture DecodePicture(const QByteArray& bytes);

// Reads a picture file of any kind the image engine reads (whatever its
// name says); a folder, a missing file or one that is no picture comes back
// with a sentence that says why.
DecodedPicture LoadPictureFile(const QString& path);

// Runs a long job off the window thread while the window goes on answering;
// false when the user stopped it.
using OffThreadJob = std::function<bool(const QString& label, const std::function<void(std::atomic<bool>& stop)>& job)>;

// Reads picture files as LoadPictureFile does, through run when it is set (a
// worker, so that a picture that takes seconds to decode freezes nothing),
// else here. One result for each path, in order; empty when the reads were
// stopped.
std::vector<DecodedPicture> LoadPictureFiles(const QStringList& paths, const OffThreadJob& run);

// Why a picture could not be read, from the image engine's result (IMG_OK:
// it was read but is too small to show).
QString PictureReadProblem(int result);

// One message naming the files left out of a document and why ("name" and
// the sentence), one a line (at most 20, then how many more); empty when
// nothing was left out.
struct LeftOutFile {
    QString name;
    QString why;
};
QString LeftOutFilesMessage(const std::vector<LeftOutFile>& leftOut);

// The limits of a picture's transfer: the HTTP client's time-outs with a cap
// that fits pictures. Tests may change them.
CHTTPClient::Limits& PictureFetchLimits();

// Fetches and decodes the picture at an http(s) address; blocks, so call it
// off the window thread. stop is polled during the transfer.
DecodedPicture FetchPicture(const QString& address, const std::function<bool()>& stop = {});

// Fetches one picture on a worker that belongs to itself, and hands the
// result to done on the window thread unless the receiver is gone by then or
// the fetch was cancelled. Nobody waits for it: a window that closes cancels
// its fetches, and each ends on its own at the transfer's next check.
class PictureFetcher : public CThread {
public:
    // Set to cancel a fetch: the transfer ends and nothing is delivered.
    using Cancel = std::shared_ptr<std::atomic<bool>>;
    // Starts the fetch; null when no worker could be started (done never runs).
    static Cancel Begin(QString address, QObject* receiver, std::function<void(DecodedPicture)> done);

private:
    // Read on the window thread only.
    struct Mailbox {
        QPointer<QObject> receiver;
        std::function<void(DecodedPicture)> done;
    };
    PictureFetcher(QString address, std::shared_ptr<Mailbox> mailbox, Cancel cancel);
    void Run() override;

    QString m_address;
    std::shared_ptr<Mailbox> m_mailbox;
    Cancel m_cancel;
};
