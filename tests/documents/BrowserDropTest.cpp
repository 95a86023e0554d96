// What a drop from outside offers a board: local files, picture data, a web
// address (the picture's own before the link around it), refused addresses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "documents/BrowserDrop.h"
#include "imaging/ISImageEx.h"
#include "support/TestSupport.h"

namespace {

// A solid colour is enough here, as the tests look only at the size, the encoded bytes and whether
// they decode.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    // The buffer writes straight into bytes, so it has to be open for writing before the save.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lays the text out as raw UTF-16 code units, two bytes each, with no terminator. The byte array
// copies them, so the result outlives the text.
QByteArray mozUrl(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(BrowserDrop, TakesFilesThenPictureDataThenTheAddressOfThePicture)
{
    twtest::ensureApp();
    const QByteArray picture = png(30, 20);
    // What one drop carries and what must be read from it. An empty name is not checked, while an
    // empty refusedStart demands that nothing was refused.
    struct Case {
        const char* what;
        std::function<void(QMimeData&)> fill;
        QStringList files;
        bool bytes;
        QString address, name;
        QString refusedStart;
    };
    const Case cases[] = {
        {"local files win", [](QMimeData& m) {
             m.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl("http://example.org/b.png")});
         }, {"/tmp/a.png"}, false, {}, {}, {}},
        {"a file address without a file names none", [](QMimeData& m) {
             // Set as raw text so that the first entry has no path at all; it must be skipped, not
             // turned into an empty file name.
             m.setData("text/uri-list", "file://\r\nfile:///tmp/c.png\r\n");
         }, {"/tmp/c.png"}, false, {}, {}, {}},
        {"picture data with the page's address for a name", [&](QMimeData& m) {
             // The carried bytes win, so no address is expected. The name is the last part of the
             // path, unescaped and without its query: sea%20view.png?size=2 gives "sea view.png".
             m.setData("image/png", picture);
             m.setUrls({QUrl("https://example.org/pics/sea%20view.png?size=2")});
         }, {}, true, {}, "sea view.png", {}},
        {"the picture inside a link, not the link", [](QMimeData& m) {
             m.setUrls({QUrl("https://example.org/article.html")});
             // The &amp; in the source must come out as a plain &, and the name drops the query,
             // leaving cat.jpg.
             m.setHtml("<a href=\"https://example.org/article.html\"><img alt=\"x\" "
                       "src=\"https://img.example.org/cat.jpg?a=1&amp;b=2\"></a>");
         }, {}, false, "https://img.example.org/cat.jpg?a=1&b=2", "cat.jpg", {}},
        {"a Mozilla address", [](QMimeData& m) {
             // The address ends at the line break; the title after it is not used, even as the
             // name.
             m.setData("text/x-moz-url", mozUrl("http://example.org/owl.gif\nAn owl"));
         }, {}, false, "http://example.org/owl.gif", "owl.gif", {}},
        {"an address as text", [](QMimeData& m) { m.setText("  http://example.org/  "); },
         {}, false, "http://example.org/", "Web picture", {}},
        {"a data address", [&](QMimeData& m) {
             m.setText("data:image/png;base64," + QString::fromLatin1(picture.toBase64()));
         }, {}, true, {}, "Web picture", {}},
        {"a broken data address", [](QMimeData& m) { m.setText("data:image/png;base64,@@@"); },
         {}, false, {}, {}, "The picture in the dropped address is damaged."},
        {"another scheme", [](QMimeData& m) { m.setUrls({QUrl("ftp://example.org/a.png")}); },
         {}, false, {}, {}, "Only pictures at web addresses"},
        {"plain words", [](QMimeData& m) { m.setText("a few words"); }, {}, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        QMimeData mime;
        c.fill(mime);
        // Holds even for plain words and refused addresses: this check only lets a drop through,
        // and the read below decides.
        EXPECT_TRUE(MayCarryPicture(&mime)) << c.what;
        const BrowserDrop d = ReadBrowserDrop(&mime);
        EXPECT_EQ(d.files, c.files) << c.what;
        EXPECT_EQ(!d.bytes.isEmpty(), c.bytes) << c.what;
        if (c.bytes) {
            // The very same bytes, so carried data is handed on without being encoded again.
            EXPECT_EQ(d.bytes, picture) << c.what;
        }
        EXPECT_EQ(d.address, c.address) << c.what;
        if (!c.name.isEmpty()) {
            EXPECT_EQ(d.name, c.name) << c.what;
        }
        // The empty case is split off because any text starts with an empty prefix, which would
        // let an unexpected refusal pass.
        EXPECT_TRUE(c.refusedStart.isEmpty() ? d.refused.isEmpty() : d.refused.startsWith(c.refusedStart))
            << c.what << ": " << d.refused.toStdString();
    }
    EXPECT_FALSE(MayCarryPicture(nullptr));
}

TEST(BrowserDrop, PicturesAreDecodedWithTheEngineAndFailuresSayWhy)
{
    twtest::ensureApp();
    const DecodedPicture good = DecodePicture(png(30, 20));
    // Stops the test here on failure, as the next line follows the pointer.
    ASSERT_TRUE(good.picture);
    EXPECT_EQ(good.picture->Width(), 30u);
    EXPECT_TRUE(good.error.isEmpty());
    // A null error accepts any message, as long as there is one.
    const struct { QByteArray bytes; const char* error; } bad[] = {
        {QByteArray(), "This is not a picture the program can read."},
        {"<html><body>Not found</body></html>", "This is not a picture the program can read."},
        {png(1, 1), "The picture is too small to show."},
        {png(200, 100).left(120), nullptr},   // cut short: damaged (or unreadable)
    };
    for (const auto& b : bad) {
        const DecodedPicture d = DecodePicture(b.bytes);
        EXPECT_FALSE(d.picture) << b.bytes.left(20).toStdString();
        if (b.error)
            EXPECT_EQ(d.error, QString::fromLatin1(b.error));
        else
            EXPECT_FALSE(d.error.isEmpty());
    }
    // A WebP file whose header promises a 64 x 32 picture, with no picture data.
    twtest::TempDir dir;
    // The length is given because the literal holds zero bytes, and without it the string would
    // end at the first.
    const std::string headerOnly = std::string("RIFF\x12\0\0\0WEBPVP8L\x05\0\0\0\x2F\x3F\xC0\x07\0\0", 26);
    const DecodedPicture webp = LoadPictureFile(dir.write(QStringLiteral("header.webp"), headerOnly));
    EXPECT_FALSE(webp.picture);
    EXPECT_EQ(webp.error, QStringLiteral("The picture is damaged or cut short."));
    // Carried data over the cap is refused before it is decoded.
    const std::size_t cap = PictureFetchLimits().maxBytes;
    // The limit is shared by the whole process, so it is put back below; the check between is an
    // EXPECT, which lets the test reach that line even when it fails.
    PictureFetchLimits().maxBytes = 64;
    QMimeData mime;
    mime.setData("image/png", png(30, 20));
    EXPECT_TRUE(ReadBrowserDrop(&mime).refused.startsWith("The picture is larger than"));
    PictureFetchLimits().maxBytes = cap;
}
