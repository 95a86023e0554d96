/*
 * Turns a drop, a picture file or a web address into a decoded picture, or into a sentence that
 * tells the user why there is none. ReadBrowserDrop sorts a drop into local files, encoded bytes
 * or one address; files go on to LoadPictureFile, bytes to DecodePicture and an address to
 * FetchPicture, which hands its answer to DecodePicture as well. Failure codes of the image engine
 * become text in PictureReadProblem. The size cap in PictureFetchLimits is shared by carried
 * bytes, "data:" addresses and transfers. PictureFetcher runs FetchPicture on a worker and posts
 * the result back to the window thread.
 */
#include "documents/BrowserDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "imaging/ISImageEx.h"
#include "imaging/ImageFiles.h"
#include "platform/PostEvent.h"

namespace {

const QString kAgent = QStringLiteral("Tamblewick/3.0");

QString unescapeHtml(QString s)
{
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // The ampersand comes last, so that text escaped twice loses one level only: "&amp;lt;"
    // becomes "&lt;" and not "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The addresses a drop names, the picture's own first: a browser puts the
// picture's address in the HTML of the drop, while its address list may hold
// the link around the picture.
QStringList addressesOf(const QMimeData* data)
{
    QStringList out;
    if (data->hasHtml()) {
        // Group 1 holds the opening quote and \1 asks for the same one at the end, so an address
        // in double quotes may contain an apostrophe. Group 2 is the address, still HTML-escaped.
        static const QRegularExpression img(QStringLiteral(R"(<img\b[^>]*?\bsrc\s*=\s*(["'])(.*?)\1)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = img.match(data->html());
        if (m.hasMatch())
            out << unescapeHtml(m.captured(2)).trimmed();
    }
    for (const QUrl& url : data->urls())
        if (!url.isLocalFile())
            out << url.toString();
    if (data->hasFormat(QStringLiteral("text/x-moz-url"))) {
        // UTF-16: the address, a line break, the title.
        const QByteArray raw = data->data(QStringLiteral("text/x-moz-url"));
        // The byte count is halved because fromUtf16 counts 16-bit units; an odd last byte is
        // dropped. A carriage return before the line break goes with trimmed() below.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        out << text.section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    if (data->hasText()) {
        const QString text = data->text().trimmed();
        // Plain text counts as an address when it is one line with a scheme of two letters or
        // more. "C:/a.png" parses with the scheme "c", a drive letter, and is left out.
        if (!text.contains(QLatin1Char('\n')) && QUrl(text).scheme().size() > 1)
            out << text;
    }
    // An empty src or title line leaves blank entries. Without them the first entry, if there is
    // one, is the best address, which ReadBrowserDrop relies on.
    out.removeAll(QString());
    return out;
}

QString nameOf(const QString& address)
{
    // fileName() is the part of the path after the last slash, without the query: "/a/cat.png?w=2"
    // gives "cat.png". A path that ends in a slash gives nothing, hence the stock name.
    const QString file = QUrl(address).fileName();
    return file.isEmpty() ? QStringLiteral("Web picture") : file.left(100);
}

QString megabytes(std::size_t bytes)
{
    // One decimal appears only when the size is no whole number of megabytes: 20971520 bytes give
    // "20", 1572864 give "1.5".
    return QString::number(double(bytes) / double(1 << 20), 'f', bytes % (1 << 20) ? 1 : 0);
}

QString tooLarge()
{
    return QStringLiteral("The picture is larger than %1 MB.").arg(megabytes(PictureFetchLimits().maxBytes));
}

// A "data:image/...;base64," address: its bytes, or why not.
bool readDataAddress(const QString& address, QByteArray& bytes, QString& refused)
{
    const qsizetype comma = address.indexOf(QLatin1Char(','));
    // Only this lower-case copy of the head is compared; the base64 body keeps its case, which
    // carries data. Without a comma left(-1) returns the whole address, and the comma test below
    // refuses it.
    const QString head = address.left(comma).toLower();
    if (comma < 0 || !head.startsWith(QStringLiteral("data:image/")) || !head.endsWith(QStringLiteral(";base64"))) {
        refused = QStringLiteral("The dropped address holds no picture.");
        return false;
    }
    // Four base64 characters hold three bytes, so the size is estimated before anything is
    // decoded. A body of 8 characters counts 9 with the comma, and 9 / 4 * 3 gives 6 bytes.
    if (std::size_t(address.size() - comma) / 4 * 3 > PictureFetchLimits().maxBytes) {
        refused = tooLarge();
        return false;
    }
    // With this option a foreign character fails the decoding instead of being skipped. An empty
    // body decodes to nothing and is refused as damaged too.
    const auto decoded = QByteArray::fromBase64Encoding(address.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        refused = QStringLiteral("The picture in the dropped address is damaged.");
        return false;
    }
    bytes = decoded.decoded;
    return true;
}

} // namespace

CHTTPClient::Limits& PictureFetchLimits()
{
    // Built at the first call and then shared by reference, so a changed cap also shows in the
    // text of tooLarge. FetchPicture copies the limits into its client before the transfer starts.
    static CHTTPClient::Limits limits = [] {
        CHTTPClient::Limits l;
        l.maxBytes = std::size_t(20) << 20;
        return l;
    }();
    return limits;
}

// Looks at the kinds of data on offer and not at their content, so it may say yes to a plain word
// for which ReadBrowserDrop then returns an empty result.
bool MayCarryPicture(const QMimeData* data)
{
    if (!data)
        return false;
    if (data->hasUrls() || data->hasHtml() || data->hasText())
        return true;
    for (const QString& f : data->formats())
        if (f.startsWith(QStringLiteral("image/")) || f == QLatin1String("text/x-moz-url"))
            return true;
    return false;
}

BrowserDrop ReadBrowserDrop(const QMimeData* data)
{
    BrowserDrop d;
    if (!data)
        return d;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())   // "file://" and nothing is no file
            d.files << url.toLocalFile();
    // One local file is enough to settle the drop: picture data and web addresses that came with
    // it are ignored.
    if (!d.files.isEmpty())
        return d;

    const QStringList addresses = addressesOf(data);
    const QString firstAddress = addresses.value(0);
    // The picture itself, when the drop carries it.
    for (const QString& format : data->formats()) {
        if (!format.startsWith(QStringLiteral("image/")))
            continue;
        const QByteArray bytes = data->data(format);
        if (bytes.isEmpty())
            continue;
        // The first image format with any bytes decides. When it is over the cap the drop is
        // refused at once, without trying another format or the address.
        if (std::size_t(bytes.size()) > PictureFetchLimits().maxBytes) {
            d.refused = tooLarge();
            return d;
        }
        d.bytes = bytes;
        // The test also matches "https". A "data:" address has no file name worth showing, so it
        // gets the stock name.
        d.name = firstAddress.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) ? nameOf(firstAddress)
                                                                                        : QStringLiteral("Web picture");
        return d;
    }
    // The first http, https or data address ends the search; entries with other schemes are passed
    // over.
    for (const QString& address : addresses) {
        const QString scheme = QUrl(address).scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            d.address = address;
            d.name = nameOf(address);
            return d;
        }
        if (scheme == QLatin1String("data")) {
            // On failure readDataAddress has filled d.refused and left the bytes empty, so
            // returning either way is right and the later addresses are not tried.
            if (readDataAddress(address, d.bytes, d.refused))
                d.name = QStringLiteral("Web picture");
            return d;
        }
    }
    // With no address at all d.refused stays empty, which lets the caller tell a drop that holds
    // nothing from one that is refused.
    if (!firstAddress.isEmpty())
        d.refused = QStringLiteral("Only pictures at web addresses (http or https) can be fetched, not at:\n%1")
                        .arg(firstAddress.left(200));
    return d;
}

QString PictureReadProblem(int result)
{
    switch (result) {
    case IMG_OK:
        // The two readers below also come here after a successful read, when the picture is empty
        // or less than 2 pixels wide.
        return QStringLiteral("The picture is too small to show.");
    case IMG_TOO_LARGE:
        return QStringLiteral("The picture is larger than the program can open.");
    case IMG_DAMAGED:
        return QStringLiteral("The picture is damaged or cut short.");
    case IMG_NO_MEMORY:
        return QStringLiteral("There is not enough memory for the picture.");
    case IMG_NO_DECODER:
        return DecoderProblem();
    case IMG_NOT_READ:
    case IMG_NO_FILE:
        return QStringLiteral("The file could not be read.");
    default:
        return QStringLiteral("This is not a picture the program can read.");
    }
}

DecodedPicture DecodePicture(const QByteArray& bytes)
{
    DecodedPicture out;
    auto picture = std::make_shared<CISImageEx>();
    // Empty input does not reach the image engine. Its code has no case in PictureReadProblem and
    // so gets the default sentence.
    const int rc = bytes.isEmpty() ? int(IMG_EMPTY_OR_UNKNOWN) : picture->LoadFromMemory(bytes.constData(), std::size_t(bytes.size()));
    if (rc == IMG_OK && !picture->IsEmpty() && picture->Width() >= 2)
        out.picture = std::move(picture);
    else
        out.error = PictureReadProblem(rc);
    return out;
}

DecodedPicture LoadPictureFile(const QString& path)
{
    DecodedPicture out;
    const QFileInfo file(path);
    // A folder also passes the existence test below, so it needs a test of its own to get a
    // fitting sentence.
    if (file.isDir()) {
        out.error = QStringLiteral("This is a folder, not a picture.");
        return out;
    }
    if (!file.exists()) {
        out.error = QStringLiteral("The file is not there.");
        return out;
    }
    auto picture = std::make_shared<CISImageEx>();
    const int rc = picture->Load(path);
    if (rc == IMG_OK && !picture->IsEmpty() && picture->Width() >= 2)
        out.picture = std::move(picture);
    else
        out.error = PictureReadProblem(rc);
    return out;
}

std::vector<DecodedPicture> LoadPictureFiles(const QStringList& paths, const OffThreadJob& run)
{
    // One slot for each path is made beforehand, so a result keeps the index of its path.
    std::vector<DecodedPicture> read(size_t(paths.size()));
    // The job holds paths and read by reference, so run must not return while the job is still
    // working.
    const auto job = [&paths, &read](std::atomic<bool>& stop) {
        const PictureReadStop readStop(&stop);
        for (qsizetype i = 0; i < paths.size() && !stop.load(); ++i)
            read[size_t(i)] = LoadPictureFile(paths[i]);
    };
    if (!run) {
        std::atomic<bool> never { false };
        job(never);
        return read;
    }
    const QString label = paths.size() == 1 ? QStringLiteral("Reading the picture %1...").arg(paths.front())
                                            : QStringLiteral("Reading the pictures...");
    // A stopped run drops the pictures already read as well, so the caller never gets a
    // half-filled list.
    if (!run(label, job))
        return {};
    return read;
}

QString LeftOutFilesMessage(const std::vector<LeftOutFile>& leftOut)
{
    if (leftOut.empty())
        return {};
    // Both values go into one arg() call, so a "%2" inside a file name is not taken for a
    // placeholder.
    if (leftOut.size() == 1)
        return QStringLiteral("\"%1\" is not added: %2").arg(leftOut.front().name, leftOut.front().why);
    constexpr size_t kShown = 20;
    QString text = QStringLiteral("These files are not added:");
    for (size_t i = 0; i < leftOut.size() && i < kShown; ++i)
        text += QStringLiteral("\n- \"%1\": %2").arg(leftOut[i].name, leftOut[i].why);
    // With 23 files, 20 are listed and the last line says "... and 3 more".
    if (leftOut.size() > kShown)
        text += QStringLiteral("\n... and %1 more").arg(leftOut.size() - kShown);
    return text;
}

DecodedPicture FetchPicture(const QString& address, const std::function<bool()>& stop)
{
    CHTTPClient client;
    client.m_Limits = PictureFetchLimits();
    client.m_ShouldStop = stop;
    DecodedPicture out;
    if (!client.Get(address, kAgent)) {
        // The cap is recognised by the client's exact error texts. If those change in the client,
        // the user sees the raw text instead of the sentence with the limit.
        QString why;
        // The client's own cap, or the announced length over it.
        if (client.m_LastError == "answer too long" || client.m_LastError == "Maximum file size exceeded")
            why = tooLarge();
        else if (client.m_LastError.empty())
            why = QStringLiteral("The server sent nothing.");
        else
            why = QString::fromStdString(client.m_LastError);
        // Address and reason are filled in together; in two steps, a "%20" in the address would be
        // taken for a placeholder by the second one.
        out.error = QStringLiteral("The picture could not be fetched from %1:\n%2").arg(address.left(200), why);
        return out;
    }
    out = DecodePicture(QByteArray::fromStdString(client.m_ResponseText));
    if (!out.picture)
        out.error = QStringLiteral("The picture from %1 could not be read:\n%2").arg(address.left(200), out.error);
    return out;
}

PictureFetcher::PictureFetcher(QString address, std::shared_ptr<Mailbox> mailbox, Cancel cancel)
    : m_address(std::move(address)), m_mailbox(std::move(mailbox)), m_cancel(std::move(cancel))
{
}

PictureFetcher::Cancel PictureFetcher::Begin(QString address, QObject* receiver,
                                             std::function<void(DecodedPicture)> done)
{
    // Mailbox and cancel flag are shared by pointer, because the worker may be gone when the
    // posted call runs, and the caller may drop its flag before either ends.
    auto mailbox = std::make_shared<Mailbox>();
    mailbox->receiver = receiver;
    mailbox->done = std::move(done);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The constructor is private, which std::make_unique could not reach, hence the plain new.
    std::unique_ptr<CThread> fetcher(new PictureFetcher(std::move(address), mailbox, cancel));
    if (!fetcher->Start())
        return nullptr;
    // From here the worker is no longer owned by this function; the returned flag is the caller's
    // one hold on it.
    CThread::HandOff(std::move(fetcher));
    return cancel;
}

void PictureFetcher::Run()
{
    // Two things end a transfer: a stop request to the thread itself and the flag that Begin
    // returned. After either, the result is dropped without being posted.
    const auto stop = [this] { return StopRequested() || m_cancel->load(); };
    DecodedPicture result = FetchPicture(m_address, stop);
    if (stop())
        return;
    // Handed over on the window thread; dropped when the receiver is gone by then.
    tw::postCall(QCoreApplication::instance(), [mailbox = m_mailbox, cancel = m_cancel, result = std::move(result)]() mutable {
        // The flag is read again because a cancel can arrive between the posting and this call.
        // The receiver is a QPointer, which turns null when the object is destroyed.
        if (mailbox->receiver && !cancel->load() && mailbox->done)
            mailbox->done(std::move(result));
    });
}
