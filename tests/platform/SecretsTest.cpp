#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>

#include "platform/FileIO.h"
#include "platform/Secrets.h"
#include "support/FailingReads.h"
#include "support/TestSupport.h"

namespace {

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
