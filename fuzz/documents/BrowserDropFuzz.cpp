// Reads arbitrary bytes as what a drag from another program carries (a web
// browser's address list, HTML, text, its "text/x-moz-url" and picture data)
// and decodes the picture a drop gives. Nothing may crash; an address handed
// on is http or https, carried bytes stay within the transfer cap, and a
// decoded picture or a reason comes back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

#include "FuzzSeeds.h"
#include "documents/BrowserDrop.h"
#include "imaging/ISImageEx.h"

namespace {

// The formats a part of the input goes into, picked by its first byte.
const char* const kFormats[] = {
    "text/uri-list", "text/html", "text/plain", "text/x-moz-url", "image/png", "image/jpeg", "image/gif",
    "image/webp", "image/bmp", "application/x-qt-image", "text/x-moz-url-priv", "image/svg+xml",
};
constexpr size_t kFormatCount = sizeof(kFormats) / sizeof(kFormats[0]);
const std::string kSeparator("\n--part--\n");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;

    const std::string all(reinterpret_cast<const char*>(data), size);
    QMimeData mime;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(kSeparator, at);
        if (end == std::string::npos)
            end = all.size();
        if (end > at) {
            const char* format = kFormats[uint8_t(all[at]) % kFormatCount];
            mime.setData(QString::fromLatin1(format), QByteArray(all.data() + at + 1, qsizetype(end - at - 1)));
        }
        at = end + kSeparator.size();
    }
    (void)MayCarryPicture(&mime);
    const BrowserDrop drop = ReadBrowserDrop(&mime);
    for (const QString& f : drop.files)
        if (f.isEmpty())
            __builtin_trap();
    if (!drop.address.isEmpty()) {
        const QString scheme = QUrl(drop.address).scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            __builtin_trap();
    }
    if (size_t(drop.bytes.size()) > PictureFetchLimits().maxBytes)
        __builtin_trap();
    if (!drop.bytes.isEmpty()) {
        const DecodedPicture picture = DecodePicture(drop.bytes);
        if (!picture.picture == picture.error.isEmpty())
            __builtin_trap();
        if (picture.picture && (picture.picture->IsEmpty() || picture.picture->Width() < 2))
            __builtin_trap();
    }
    return 0;
}

// Drops as browsers and file managers make them (written by hand: a browser
// writes them), each part one format behind its selector byte: a picture
// with its page's HTML, a "data:" address, a moz-url, and a file list.
std::vector<std::string> twFuzzSeeds()
{
    auto part = [](int format, const std::string& bytes) { return std::string(1, char(format)) + bytes; };
    CISImageEx picture;
    picture.Create(4, 3, 24);
    picture.Fill(0x3366CC);
    std::string png;
    picture.SaveToDest(png, IMGTYPE_PNG);
    const QByteArray base64 = QByteArray::fromStdString(png).toBase64();
    std::u16string moz = u"https://pictures.example.org/mill.png\nThe mill";
    const std::string mozBytes(reinterpret_cast<const char*>(moz.data()), moz.size() * 2);
    return {
        part(1, "<html><body><a href=\"https://example.org/page\"><img src=\"https://example.org/mill.png\" "
                "alt=\"mill\"></a></body></html>") +
            kSeparator + part(0, "https://example.org/page\r\n") + kSeparator + part(4, png),
        part(2, "data:image/png;base64," + base64.toStdString()),
        part(3, mozBytes) + kSeparator + part(2, "https://pictures.example.org/mill.png"),
        part(0, "file:///home/writer/Pictures/mill.jpg\r\nfile:///home/writer/Pictures/sea.png\r\n"),
    };
}
