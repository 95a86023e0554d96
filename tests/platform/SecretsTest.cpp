#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "platform/FileIO.h"
#include "platform/Secrets.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

// The program's warnings while it lives (what goes to the error stream).
class Warnings {
public:
    Warnings() { s_texts = &m_texts; m_previous = qInstallMessageHandler(&Warnings::record); }
    ~Warnings()
    {
        qInstallMessageHandler(m_previous);
        s_texts = nullptr;
    }
    QString All() const { return m_texts.join('\n'); }

private:
    static void record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (s_texts)
            s_texts->append(text);
    }
    static inline QStringList* s_texts = nullptr;
    QStringList m_texts;
    QtMessageHandler m_previous = nullptr;
};

class SecretKey : public ::testing::Test {
protected:
    void SetUp() override { tw::setSecretKeyFile(dir.file("keys/Writer.key")); }
    void TearDown() override { tw::setSecretKeyFile(dir.file("gone/Writer.key")); }
    twtest::TempDir dir;
};

} // namespace

TEST_F(SecretKey, RoundTripMakesAPrivateKeyFileOnFirstUse)
{
    const QString key = QString::fromUtf8("sk-ABC123_ünï✓");
    ASSERT_FALSE(QFile::exists(tw::secretKeyFile()));
    const QString stored = tw::protectSecret(key);
    ASSERT_TRUE(stored.startsWith("dpapi:"));
    EXPECT_FALSE(stored.contains("ABC123"));
    EXPECT_EQ(tw::unprotectSecret(stored), key);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tw::secretKeyFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh nonce each time; both open with the same key.
    const QString again = tw::protectSecret(key);
    EXPECT_NE(again, stored);
    EXPECT_EQ(tw::unprotectSecret(again), key);
}

TEST_F(SecretKey, PlainEmptyDamagedAndForeignValues)
{
    EXPECT_EQ(tw::protectSecret(""), "");
    EXPECT_EQ(tw::unprotectSecret(""), "");
    EXPECT_EQ(tw::unprotectSecret("sk-plain-legacy"), "sk-plain-legacy");

    const QString stored = tw::protectSecret("secret");
    QByteArray blob = QByteArray::fromBase64(stored.mid(6).toLatin1());
    QByteArray flipped = blob;
    flipped[flipped.size() - 1] = char(flipped[flipped.size() - 1] ^ 1);
    for (const QString& bad : {QString("dpapi:") + QString::fromLatin1(flipped.toBase64()),
                               QString("dpapi:") + QString::fromLatin1(blob.left(20).toBase64()),
                               QString("dpapi:not base64 !!"), QString("dpapi:")})
        EXPECT_EQ(tw::unprotectSecret(bad), "") << bad.toStdString();

    // Another master key (another user) cannot open it.
    tw::setSecretKeyFile(dir.file("other/Writer.key"));
    EXPECT_EQ(tw::unprotectSecret(stored), "");
    EXPECT_FALSE(QFile::exists(dir.file("other/Writer.key"))) << "reading must not make a key";
    const QString foreign = tw::protectSecret("secret");
    tw::setSecretKeyFile(dir.file("keys/Writer.key"));
    EXPECT_EQ(tw::unprotectSecret(foreign), "");
    EXPECT_EQ(tw::unprotectSecret(stored), "secret");
}

TEST_F(SecretKey, AnUnusableKeyFileIsNeverReplaced)
{
    const QString path = dir.write("bad/Writer.key", "short");
    tw::setSecretKeyFile(path);
    EXPECT_EQ(tw::protectSecret("secret"), "");
    EXPECT_EQ(twtest::readFile(path), "short");
}

// A key file the disk cannot give for a while is not a missing one: no new
// key is made over it (the secrets sealed under it would be lost for good),
// the writer is told once, and once it reads again the stored secrets open.
TEST_F(SecretKey, AKeyFileThatCannotBeReadIsSaidAndNeverReplaced)
{
    const QString stored = tw::protectSecret("sk-stored");
    const std::string key = twtest::readFile(tw::secretKeyFile());
    twtest::MessageBoxRecorder boxes;
    {
        const twtest::FailingReads failing(tw::secretKeyFile());
        EXPECT_EQ(tw::unprotectSecret(stored), "");
        EXPECT_EQ(tw::protectSecret("sk-new"), "");
        EXPECT_FALSE(tw::saveFileAtomic(tw::secretKeyFile(), "a new key"));
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(twtest::readFile(tw::secretKeyFile()), key);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(boxes.lastText().contains("Writer.key")) << boxes.lastText().toStdString();
    EXPECT_EQ(tw::unprotectSecret(stored), "sk-stored");
}

// A key file that cannot be used, for good (the wrong size) or for a moment
// (the disk refused the read): what is said keeps it, never advises removing
// it (every stored key would be lost), and no new key is written over it.
TEST_F(SecretKey, AKeyFileThatCannotBeUsedIsSaidAsKept)
{
    const QString stored = tw::protectSecret("sk-stored");
    const std::string key = twtest::readFile(tw::secretKeyFile());
    const struct {
        const char* name;
        std::string contents;   // what the key file holds
        bool readRefused;
    } cases[] = {
        {"wrong size", "short", false},
        {"read refused", key, true},
    };
    for (const auto& c : cases) {
        dir.write("keys/Writer.key", c.contents);
        twtest::MessageBoxRecorder boxes;
        Warnings warnings;
        {
            std::unique_ptr<twtest::FailingReads> failing;
            if (c.readRefused)
                failing = std::make_unique<twtest::FailingReads>(tw::secretKeyFile());
            EXPECT_EQ(tw::protectSecret("sk-new"), "") << c.name;
            EXPECT_EQ(tw::unprotectSecret(stored), "") << c.name;
        }
        EXPECT_EQ(twtest::readFile(tw::secretKeyFile()), c.contents) << c.name;
        EXPECT_TRUE(warnings.All().contains("Writer.key")) << c.name;
        EXPECT_TRUE(warnings.All().contains("kept as it is")) << warnings.All().toStdString();
        EXPECT_FALSE(warnings.All().contains("remove", Qt::CaseInsensitive)) << warnings.All().toStdString();
        EXPECT_FALSE(warnings.All().contains("new key", Qt::CaseInsensitive)) << warnings.All().toStdString();
        QCoreApplication::sendPostedEvents();
    }
}
