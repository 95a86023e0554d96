// The chat document's side file, its registry defaults and its saving.
#include <cstring>
#include <optional>
#include <tuple>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "ai/AiDoc.h"
#include "ai/AiSettings.h"
#include "platform/Archive.h"
#include "platform/FileIO.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "support/FailingReads.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

namespace {

// Bytes of the side file written out by hand.
struct Bytes {
    std::string b;
    Bytes& i32(int32_t v) { for (int i = 0; i < 4; ++i) b += char((uint32_t(v) >> (8 * i)) & 0xFF); return *this; }
    Bytes& u8(uint8_t v) { b += char(v); return *this; }
    Bytes& dbl(double v) { uint64_t u; std::memcpy(&u, &v, 8); for (int i = 0; i < 8; ++i) b += char((u >> (8 * i)) & 0xFF); return *this; }
    Bytes& str(const QString& s)
    {
        b += "\xFF\xFE\xFF";
        b += char(s.size());
        for (QChar c : s) { b += char(c.unicode() & 0xFF); b += char(c.unicode() >> 8); }
        return *this;
    }
    Bytes& emptyItemList() { return i32(0).i32(0).u8(0).u8(0); }
};

// The head every version shares, then the chat fields up to the model list.
Bytes head(int32_t version)
{
    Bytes b;
    b.i32(version).str("").i32(0).str("").emptyItemList();
    return b;
}

// The key field of a side file without tags, as it was stored.
QString storedKey(const QString& chatPath)
{
    const std::string bytes = twtest::readFile(tw::CAiDoc::MetaPath(chatPath));
    tw::ArchiveReader ar(bytes);
    ar.readI32(); ar.readString(); ar.readI32(); ar.readString();
    ar.readI32(); ar.readI32(); ar.readU8(); ar.readU8();   // the empty item list
    ar.readU8();
    ar.readString(); ar.readString(); ar.readString();
    return ar.readString();
}

class ChatDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::Settings::setFile(dir.file("Writer.ini"));
        tw::setSecretKeyFile(dir.file("keys/Writer.key"));
    }
    void TearDown() override
    {
        tw::Settings::setFile(QString());
        tw::setSecretKeyFile(QString());
    }
    // A chat file with a side file of these bytes.
    QString chat(const std::string& meta)
    {
        dir.write("chats/c.meta", meta);
        return dir.write("chats/c.chat", "");
    }
    twtest::TempDir dir;
};

} // namespace

TEST_F(ChatDocument, WritesTheSideFileFieldByField)
{
    tw::CAiDoc doc;
    doc.m_Title = "Plot";
    doc.m_AssistantName = "Ann";
    doc.m_ApiUrl = "http://127.0.0.1:11434";
    doc.m_Model = "m";
    doc.m_ApiType = 1;
    doc.m_ModelList = {"a", "b"};
    doc.m_bUseTopP = 1;
    doc.m_TopP = 0.95;
    doc.m_ContextLength = 8192;
    Bytes want;
    want.i32(44125).str("Plot").i32(0).str("").emptyItemList();
    want.u8(0).str("Ann").str("").str("http://127.0.0.1:11434").str("").str("m").i32(1);
    want.i32(2).str("a").str("b").i32(12).u8(1).i32(0).i32(1).dbl(1.0).dbl(0.95).i32(8192).u8(0);
    EXPECT_EQ(doc.MetaBytes(), want.b);
}

TEST_F(ChatDocument, KeepsTheKeyOnlyInProtectedForm)
{
    tw::CAiDoc doc;
    doc.m_ApiUrl = "https://openrouter.ai/api";
    doc.m_ApiKey = "sk-secret-123";
    const QString path = chat("");
    ASSERT_TRUE(doc.OnSaveDocument(path, nullptr));
    const std::string bytes = twtest::readFile(tw::CAiDoc::MetaPath(path));
    EXPECT_EQ(bytes.find("sk-secret"), std::string::npos);
    tw::ArchiveReader ar(bytes);
    ar.readI32(); ar.readString(); ar.readI32(); ar.readString();
    ar.readI32(); ar.readI32(); ar.readU8(); ar.readU8();   // the empty item list
    ar.readU8();
    ar.readString(); ar.readString(); ar.readString();
    EXPECT_TRUE(ar.readString().startsWith("dpapi:"));

    tw::Settings::setString("Settings", "Current_API", "");
    tw::CAiDoc back;
    back.LoadMeta(path);
    EXPECT_EQ(back.m_ApiKey, "sk-secret-123");
}

TEST_F(ChatDocument, ReadsSideFilesOfEveryShape)
{
    // A plain key of an earlier version, used as it is.
    Bytes full = head(44125);
    full.u8(1).str("A").str("U").str("http://h:1").str("plainkey").str("mod").i32(2);
    const Bytes beforeModels = full;
    full.i32(2).str("x").str("y");
    const Bytes cutInModels = [&] { Bytes b = beforeModels; b.i32(3).str("x"); return b; }();
    full.i32(14);
    Bytes markerZero = full;
    markerZero.u8(0);
    full.u8(1).i32(1).i32(1).dbl(0.5).dbl(0.25).i32(2048).u8(0);
    Bytes emptyUrl = head(44125);
    emptyUrl.u8(0).str("").str("").str("").str("").str("stored").i32(0).i32(0).i32(13).u8(0);

    struct Case {
        const char* what;
        std::string meta;
        QString registryUrl;
        QString url, key, model;
        int kind, font, context;
        double temperature;
        int dark;
        QStringList models;
    };
    const Case cases[] = {
        {"no side file", "", "", "", "", "", 3, 12, 16384, 1.0, 0, {}},
        {"older version: tags only", [&] { Bytes b = head(44124); b.u8(1).str("A"); return b.b; }(), "", "", "",
         "", 3, 12, 16384, 1.0, 0, {}},
        {"whole file", full.b, "", "http://h:1", "plainkey", "mod", 2, 14, 2048, 0.5, 1, {"x", "y"}},
        {"marker 0 ends the file", markerZero.b, "", "http://h:1", "plainkey", "mod", 2, 14, 16384, 1.0, 1,
         {"x", "y"}},
        // A damaged side file is kept aside (see ADamagedSideFileIsKeptAsideAndSaid): what came before the
        // damage stays, the lists go.
        {"cut in the model list", cutInModels.b, "", "http://h:1", "plainkey", "mod", 2, 12, 16384, 1.0, 1, {}},
        {"stored empty URL, registry URL kept", emptyUrl.b, "http://reg", "http://reg", "", "", 3, 13, 16384, 1.0,
         0, {}},
        {"stored empty URL, empty registry", emptyUrl.b, "", "", "", "stored", 0, 13, 16384, 1.0, 0, {}},
    };
    twtest::MessageBoxRecorder boxes;
    for (const Case& c : cases) {
        tw::Settings::setString("Settings", "Current_API", c.registryUrl);
        const QString path = c.meta.empty() ? dir.write("none/c.chat", "") : chat(c.meta);
        tw::CAiDoc doc;
        doc.LoadMeta(path);
        EXPECT_EQ(doc.m_ApiUrl, c.url) << c.what;
        EXPECT_EQ(doc.m_ApiKey, c.key) << c.what;
        EXPECT_EQ(doc.m_Model, c.model) << c.what;
        EXPECT_EQ(doc.m_ApiType, c.kind) << c.what;
        EXPECT_EQ(doc.m_FontSize, c.font) << c.what;
        EXPECT_EQ(doc.m_ContextLength, c.context) << c.what;
        EXPECT_EQ(doc.m_Temperature, c.temperature) << c.what;
        EXPECT_EQ(doc.m_TopP, c.temperature == 0.5 ? 0.25 : 1.0) << c.what;
        EXPECT_EQ(doc.m_bUseTemperature, c.temperature == 0.5 ? 1 : 0) << c.what;
        EXPECT_EQ(int(doc.m_bDarkTheme), c.dark) << c.what;
        EXPECT_EQ(doc.m_ModelList, c.models) << c.what;
        EXPECT_EQ(doc.m_Tags.GetSize(), 0) << c.what;
    }
}

TEST_F(ChatDocument, APlainKeyIsWrittenBackProtected)
{
    Bytes b = head(44125);
    b.u8(0).str("").str("").str("https://x.org").str("plainkey").str("m").i32(3).i32(0).i32(12).u8(0);
    const QString path = chat(b.b);
    tw::CAiDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.m_ApiKey, "plainkey");
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.SaveModified(nullptr));
    EXPECT_EQ(twtest::readFile(tw::CAiDoc::MetaPath(path)).find("plainkey"), std::string::npos);

    // The registry too: a plain "Current_APIkey" is used and rewritten.
    tw::Settings::setString("Settings", "Current_APIkey", "regkey");
    tw::CAiDoc fresh;
    EXPECT_EQ(fresh.m_ApiKey, "regkey");
    EXPECT_TRUE(tw::Settings::getString("Settings", "Current_APIkey").startsWith("dpapi:"));
}

// While the key file cannot be read, a stored key cannot be opened and reads
// as no key. The chat's next save writes it back as it was stored, whether it
// came from the side file or from the default server; a key given meanwhile
// is used, but cannot be sealed and is not stored over it. Once the key file
// reads again, the chat's key opens.
TEST_F(ChatDocument, AKeyThatCannotBeOpenedIsWrittenBackAsItWasStored)
{
    const QString sealed = tw::ProtectApiKey("sk-stored");
    ASSERT_TRUE(sealed.startsWith("dpapi:"));
    const struct { const char* what; bool inSideFile; QString given; } cases[] = {
        {"the side file's key", true, ""},
        {"the default server's key", false, ""},
        {"a key given while the key file cannot be read", true, "sk-given"},
    };
    for (const auto& c : cases) {
        tw::Settings::setFile(dir.file(QStringLiteral("%1.ini").arg(c.what)));
        if (!c.inSideFile) {
            tw::Settings::setString("Settings", "Current_API", "https://x.org/api");
            tw::Settings::setString("Settings", "Current_APIkey", sealed);
        }
        Bytes meta = head(44125);
        meta.u8(0).str("").str("").str(c.inSideFile ? "https://x.org/api" : "").str(c.inSideFile ? sealed : "");
        meta.str("m").i32(3).i32(0).i32(12).u8(0);
        const QString path = chat(meta.b);
        {
            const twtest::FailingReads failing(tw::secretKeyFile());
            twtest::MessageBoxRecorder boxes;   // the key file's failed read is said
            tw::CAiDoc doc;
            ASSERT_TRUE(doc.OnOpenDocument(path)) << c.what;
            EXPECT_EQ(doc.m_ApiUrl, "https://x.org/api") << c.what;
            EXPECT_EQ(doc.m_ApiKey, "") << c.what;
            if (!c.given.isEmpty())
                doc.SetServer(doc.m_ApiUrl, c.given, doc.m_Model, tw::kApiCloud);
            doc.m_bModified = 1;
            QString error;
            EXPECT_TRUE(doc.SaveModified(&error)) << c.what << ": " << error.toStdString();
            EXPECT_EQ(storedKey(path), sealed) << c.what;
            EXPECT_EQ(doc.m_ApiKey, c.given) << c.what;   // used while the chat is open
            QCoreApplication::sendPostedEvents();
        }
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path)) << c.what;
        EXPECT_EQ(back.m_ApiKey, "sk-stored") << c.what;
    }
}

// A key sealed under another key file (settings or chats from another
// computer) cannot be opened: that is said once on screen, however many
// chats hold such a key, and the key is written back as it was stored.
TEST_F(ChatDocument, AKeySealedUnderAnotherKeyFileIsSaidOnceAndKept)
{
    const QString elsewhere = tw::ProtectApiKey("sk-elsewhere");
    tw::setSecretKeyFile(dir.file("keys/Other.key"));
    // A key of this key file opens (what is said is said again after that).
    EXPECT_EQ(tw::StoredApiKey::Open(tw::ProtectApiKey("sk-here")).key, "sk-here");
    Bytes meta = head(44125);
    meta.u8(0).str("").str("").str("https://x.org/api").str(elsewhere).str("m").i32(3).i32(0).i32(12).u8(0);
    twtest::MessageBoxRecorder boxes;
    for (const char* name : {"one", "two"}) {
        const QString path = dir.write(QStringLiteral("chats/%1.chat").arg(name), "");
        dir.write(QStringLiteral("chats/%1.meta").arg(name), meta.b);
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << name;
        EXPECT_EQ(doc.m_ApiKey, "") << name;
        doc.m_bModified = 1;
        ASSERT_TRUE(doc.SaveModified(nullptr)) << name;
        EXPECT_EQ(storedKey(path), elsewhere) << name;
    }
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("could not be opened")) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.lastText().contains("Other.key")) << boxes.lastText().toStdString();
}

TEST_F(ChatDocument, OpensOnlyLowerCaseChatFilesAndOffersTheTitleForExport)
{
    tw::CAiDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(dir.write("c.CHAT", "")));
    EXPECT_FALSE(doc.OnOpenDocument(dir.write("c.txt", "")));
    EXPECT_TRUE(doc.OnOpenDocument(dir.write("c.chat", "")));
    EXPECT_EQ(tw::CAiDoc::ExportFileName("Plot: notes"), "Plot");
    EXPECT_EQ(tw::CAiDoc::ExportFileName("a/b"), "a");
    EXPECT_EQ(tw::CAiDoc::ExportFileName(QString(300, 'x')).size(), 256);
}

// Each field of the server the writer sets, alone, is a change of the chat:
// saved, the chat opens again on it. The same server set again changes nothing.
TEST_F(ChatDocument, EachServerFieldChangedAloneIsStored)
{
    const struct {
        const char* what;
        QString url, key, model;
        int kind;
    } cases[] = {
        {"the address", "http://127.0.0.1:5001", "k", "m", tw::kApiOllama},
        {"the key", "http://127.0.0.1:5000", "k2", "m", tw::kApiOllama},
        {"the model", "http://127.0.0.1:5000", "k", "m2", tw::kApiOllama},
        {"the kind", "http://127.0.0.1:5000", "k", "m", tw::kApiLmStudio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.write("server/c.chat", "");
        QFile::remove(tw::CAiDoc::MetaPath(path));
        {
            tw::CAiDoc first;
            ASSERT_TRUE(first.OnOpenDocument(path));
            first.SetServer("http://127.0.0.1:5000", "k", "m", tw::kApiOllama);
            ASSERT_TRUE(first.SaveModified(nullptr));
        }
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.SetServer("http://127.0.0.1:5000", "k", "m", tw::kApiOllama);
        EXPECT_FALSE(doc.IsModified());
        doc.SetServer(c.url, c.key, c.model, c.kind);
        EXPECT_EQ(tw::Settings::getInt("Settings", "Current_APItype", 3), c.kind);
        EXPECT_TRUE(doc.IsModified());
        QString error;
        ASSERT_TRUE(doc.SaveModified(&error)) << error.toStdString();
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(back.m_ApiUrl, c.url);
        EXPECT_EQ(back.m_ApiKey, c.key);
        EXPECT_EQ(back.m_Model, c.model);
        EXPECT_EQ(back.m_ApiType, c.kind);
    }
}

// A smart tag the writer adds while the side file cannot be read, of the name
// of one the side file holds with another action, does not give way to that
// one: once the disk answers both are stored, the writer's under its name and
// the side file's under a free one, and the writer is told.
TEST_F(ChatDocument, ASameNamedTagOfASideFileReadAgainIsKeptBesideTheWritersAndSaid)
{
    const QString path = dir.write("chats/c.chat", "");
    const QString meta = tw::CAiDoc::MetaPath(path);
    const auto tag = [](const QString& name, int action, const QString& parameter) {
        TraitsItem t;
        t.text = name;
        t.color = TraitsItemList::kUserTagColor;
        t.extra1 = action;
        t.note = parameter;
        return t;
    };
    {
        tw::CAiDoc first;
        ASSERT_TRUE(first.OnOpenDocument(path));
        const TraitsItem page = tag("Anna", 2, "https://anna.example/");   // "Open Web Page"
        first.m_Tags.AppendItem(&page);
        ASSERT_TRUE(first.OnSaveDocument(path, nullptr));
    }
    twtest::MessageBoxRecorder boxes;
    tw::CAiDoc doc;
    std::optional<twtest::FailingReads> failing(std::in_place, meta);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.SideFileUnread());
    const TraitsItem text = tag("Anna", 1, "Anna Karenina");   // "Enter Text at cursor"
    doc.m_Tags.AppendItem(&text);
    QString error;
    EXPECT_FALSE(doc.SaveModified(&error));
    EXPECT_TRUE(error.contains("stored with the next save once the side file can be read")) << error.toStdString();
    failing.reset();

    const size_t before = boxes.requests().size();
    ASSERT_TRUE(doc.SaveModified(&error)) << error.toStdString();
    ASSERT_EQ(boxes.requests().size(), before + 1);
    EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(meta)) &&
                boxes.lastText().contains("\"Anna (2)\""))
        << boxes.lastText().toStdString();
    tw::CAiDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    std::vector<std::tuple<QString, int, QString>> tags;
    for (const TraitsItem& t : back.m_Tags.items)
        tags.emplace_back(t.text, t.extra1, t.note);
    EXPECT_EQ(tags, (std::vector<std::tuple<QString, int, QString>>{
                        {"Anna", 1, "Anna Karenina"},
                        {"Anna (2)", 2, "https://anna.example/"},
                    }));
}

// A side file kept because it could not be read, and then deleted, holds
// nothing of the writer's any more: the claim ends, and the next save stores
// the tags and settings the writer set (the promise "stored with the next
// save" is kept), so closing loses none of them.
TEST_F(ChatDocument, AKeptSideFileThatIsDeletedLetsTheNextSaveStoreTheWritersSettings)
{
    const QString path = dir.write("chats/c.chat", "");
    const QString meta = tw::CAiDoc::MetaPath(path);
    {
        tw::CAiDoc first;
        ASSERT_TRUE(first.OnOpenDocument(path));
        first.m_Tags.AddItem(QStringLiteral("Plot"), 0xE5E0D8, 0, 0, 0);
        ASSERT_TRUE(first.OnSaveDocument(path, nullptr));
    }
    twtest::MessageBoxRecorder boxes;
    tw::CAiDoc doc;
    std::optional<twtest::FailingReads> failing(std::in_place, meta);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.SideFileUnread());
    doc.m_Tags.AddItem(QStringLiteral("Cast"), 0xE5E0D8, 0, 0, 0);
    doc.ChangeSettings([&] { doc.m_FontSize = 19; });
    QString error;
    EXPECT_FALSE(doc.SaveModified(&error));
    EXPECT_TRUE(error.contains("stored with the next save once the side file can be read")) << error.toStdString();
    failing.reset();
    ASSERT_TRUE(QFile::remove(meta));

    error.clear();
    EXPECT_TRUE(doc.SaveModified(&error)) << error.toStdString();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.SideFileUnread());
    tw::CAiDoc back;
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_EQ(back.m_Tags.GetItemsAsCommaList(), "Cast");
    EXPECT_EQ(back.m_FontSize, 19);
    // It saves as any other chat from now on.
    back.m_Tags.AddItem(QStringLiteral("Gulls"), 0xE5E0D8, 0, 0, 0);
    back.m_Tags.modified = 1;
    EXPECT_TRUE(back.SaveModified(&error)) << error.toStdString();
    tw::CAiDoc last;
    ASSERT_TRUE(last.OnOpenDocument(path));
    EXPECT_EQ(last.m_Tags.GetItemsAsCommaList(), "Cast,Gulls");
}

TEST_F(ChatDocument, AFailedSaveKeepsTheChatModifiedAndSaysWhy)
{
    const QString path = dir.write("ro/c.chat", "");
    tw::CAiDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    doc.m_bModified = 1;
    // The side file's place is taken by a folder: it cannot be written.
    QDir().mkpath(tw::CAiDoc::MetaPath(path));
    QString error;
    EXPECT_FALSE(doc.SaveModified(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.IsModified());
}

// A side file the chat read whole, or wrote, is the chat's: a failed read of
// it by someone else (a snapshot) does not stop the chat's next save.
TEST_F(ChatDocument, AFailedReadOfTheSideFileByAnotherReaderDoesNotStopTheSave)
{
    twtest::MessageBoxRecorder boxes;
    const QString path = dir.write("chats/c.chat", "");
    const QString meta = tw::CAiDoc::MetaPath(path);
    for (const bool sideThereAtOpen : {true, false}) {
        SCOPED_TRACE(sideThereAtOpen ? "read whole at open" : "written by the first save");
        QFile::remove(meta);
        if (sideThereAtOpen) {
            tw::CAiDoc first;
            ASSERT_TRUE(first.OnOpenDocument(path));
            first.m_Model = "m";
            ASSERT_TRUE(first.OnSaveDocument(path, nullptr));
        }
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        if (!sideThereAtOpen)
            ASSERT_TRUE(doc.OnSaveDocument(path, nullptr));
        {
            const twtest::FailingReads failing(meta);
            std::string bytes;
            EXPECT_FALSE(tw::readWholeFile(meta, bytes));
        }
        QCoreApplication::sendPostedEvents();
        doc.m_Model = "next";
        doc.m_bModified = 1;
        QString error;
        EXPECT_TRUE(doc.SaveModified(&error)) << error.toStdString();
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(back.m_Model, "next");
    }
    ASSERT_EQ(boxes.requests().size(), 2u);   // each failed read said, and no refused save
    for (const auto& r : boxes.requests())
        EXPECT_TRUE(r.text.contains("keeps its own text")) << r.text.toStdString();
}

namespace {

// Where the UTF-16 text of a stored string starts in bytes.
size_t wideAt(const std::string& bytes, const QString& text)
{
    std::string wide;
    for (QChar c : text) {
        wide += char(c.unicode() & 0xFF);
        wide += char(c.unicode() >> 8);
    }
    return bytes.rfind(wide);   // the last: a tag's text is in the tag line too
}

// A chat whose side file holds tags, a server and a model list.
std::string taggedSideFile()
{
    tw::CAiDoc doc;
    doc.m_Tags.AddItem(QStringLiteral("Plot"), 0xE5E0D8, 0, 0, 0);
    doc.m_Tags.AddItem(QStringLiteral("Cast"), 0xE5E0D8, 0, 0, 0);
    doc.m_ApiUrl = "http://127.0.0.1:11434";
    doc.m_Model = "zq-one";
    doc.m_ModelList = {"zq-one", "zq-two"};
    doc.m_FontSize = 17;
    return doc.MetaBytes();
}

QStringList tagTexts(const tw::CAiDoc& doc)
{
    QStringList texts;
    doc.m_Tags.AppendTextsTo(texts);
    return texts;
}

} // namespace

// A side file that is cut short or does not parse is kept aside under a name
// of its own, as it was, and said: the chat opens without its smart tags and
// model list, and the next save writes a whole side file in its place, with
// the damaged one still beside it.
TEST_F(ChatDocument, ADamagedSideFileIsKeptAsideAndSaid)
{
    const std::string full = taggedSideFile();
    const struct {
        const char* what;
        std::string meta;
    } cases[] = {
        {"cut in the tags", full.substr(0, wideAt(full, "Cast") + 2)},
        {"cut in the model list", full.substr(0, wideAt(full, "zq-two") + 4)},
        {"cut before its last byte", full.substr(0, full.size() - 1)},
        {"not a side file", "these are not the chat's settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twtest::TempDir files;
        const QString path = files.write("chats/c.chat", "");
        const QString meta = files.write("chats/c.meta", c.meta);
        twtest::MessageBoxRecorder boxes;
        tw::CAiDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        const QStringList aside =
            QDir(files.file("chats")).entryList({QStringLiteral("c.meta.damaged-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << aside.join(", ").toStdString();
        const QString asidePath = files.file("chats/" + aside.front());
        EXPECT_EQ(twtest::readFile(asidePath), c.meta);
        EXPECT_FALSE(QFileInfo::exists(meta));
        ASSERT_EQ(boxes.requests().size(), 1u);
        EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(meta))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(aside.front())) << boxes.lastText().toStdString();
        EXPECT_EQ(doc.m_Tags.GetSize(), 0);
        EXPECT_TRUE(doc.m_ModelList.isEmpty());
        EXPECT_FALSE(doc.SideFileUnread());

        doc.m_Tags.AddItem(QStringLiteral("New"), 0xE5E0D8, 0, 0, 0);
        doc.m_bModified = 1;
        QString error;
        ASSERT_TRUE(doc.SaveModified(&error)) << error.toStdString();
        tw::CAiDoc back;
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(tagTexts(back), QStringList{"New"});
        EXPECT_EQ(twtest::readFile(asidePath), c.meta);
        EXPECT_EQ(boxes.requests().size(), 1u);
    }
}

// A side file larger than the chat reads (64 MB) is a failed read: the chat
// shows its defaults in its place, the file is kept as it is and said, and a
// save writes nothing over it.
TEST_F(ChatDocument, ASideFileTooLargeToReadIsKeptAndSaid)
{
    const std::string full = taggedSideFile();
    const QString path = dir.write("chats/c.chat", "");
    const QString meta = dir.write("chats/c.meta", full);
    const qint64 size = (qint64(64) << 20) + 1;
    ASSERT_TRUE(QFile::resize(meta, size));   // sparse: nothing is written
    twtest::MessageBoxRecorder boxes;
    tw::CAiDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains(QDir::toNativeSeparators(meta))) << boxes.lastText().toStdString();
    EXPECT_TRUE(boxes.lastText().contains("too large")) << boxes.lastText().toStdString();
    EXPECT_TRUE(doc.SideFileUnread());
    EXPECT_EQ(doc.m_Tags.GetSize(), 0);

    doc.m_bModified = 1;
    QString error;
    EXPECT_TRUE(doc.SaveModified(&error)) << error.toStdString();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(QFileInfo(meta).size(), size);
    QFile file(meta);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(qint64(full.size())).toStdString(), full);
}

// A new chat starts on the server the last chat was set to; before any chat
// had a server of its own, on the global assistant's server.
TEST_F(ChatDocument, ANewChatStartsOnTheLastChatsServerElseTheGlobalOne)
{
    const struct {
        const char* what;
        QString current, global;
        QString url, key, model;
        int kind;
    } cases[] = {
        {"only the global server", "", "http://127.0.0.1:11434", "http://127.0.0.1:11434", "sk-global", "g-model", 1},
        {"a chat's server set before", "https://chat.example/api", "http://127.0.0.1:11434",
         "https://chat.example/api", "sk-chat", "c-model", 3},
        {"no server anywhere", "", "", "", "", "", 3},
    };
    for (const auto& c : cases) {
        tw::Settings::setFile(dir.file(QStringLiteral("%1.ini").arg(c.what)));
        if (!c.current.isEmpty()) {
            tw::Settings::setString("Settings", "Current_API", c.current);
            tw::WriteProtectedSetting("Current_APIkey", "sk-chat");
            tw::Settings::setString("Settings", "Current_Model", "c-model");
            tw::Settings::setInt("Settings", "Current_APItype", 3);
        }
        if (!c.global.isEmpty()) {
            tw::Settings::setString("Settings", "GLBCurrent_API", c.global);
            tw::WriteProtectedSetting("GLBCurrent_APIkey", "sk-global");
            tw::Settings::setString("Settings", "GLBCurrent_Model", "g-model");
            tw::Settings::setInt("Settings", "GLBCurrent_APItype", 1);
        }
        tw::CAiDoc doc;
        doc.LoadMeta(dir.write("fresh/c.chat", ""));
        EXPECT_EQ(doc.m_ApiUrl, c.url) << c.what;
        EXPECT_EQ(doc.m_ApiKey, c.key) << c.what;
        EXPECT_EQ(doc.m_Model, c.model) << c.what;
        EXPECT_EQ(doc.m_ApiType, c.kind) << c.what;
    }
}

// The text size comes from the side file or the settings, both outside
// input: it is held to 8..50 points.
TEST_F(ChatDocument, FontSizeIsHeldToEightToFiftyPoints)
{
    const struct { int stored, used; } cases[] = {
        {INT32_MIN, 8}, {-3, 8}, {0, 8}, {7, 8}, {8, 8}, {21, 21}, {50, 50}, {51, 50}, {INT32_MAX, 50},
    };
    for (const auto& c : cases) {
        Bytes meta = head(44125);
        meta.u8(0).str("").str("").str("http://h:1").str("").str("m").i32(1).i32(0).i32(c.stored).u8(0);
        tw::CAiDoc fromFile;
        fromFile.LoadMeta(chat(meta.b));
        EXPECT_EQ(fromFile.m_FontSize, c.used) << c.stored;

        tw::Settings::setInt("Settings", "FontSize", c.stored);
        tw::CAiDoc fromSettings;
        EXPECT_EQ(fromSettings.m_FontSize, c.used) << c.stored;
    }
}
