// Links read from documents: what may reach the desktop opener.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "navigation/LinkTarget.h"
#include "support/TestSupport.h"

TEST(LinkTarget, OnlyWebAddressesAndDocumentsThatAreNoProgramsOpen)
{
    // The files are really created, because the answer depends on more than the text of the link:
    // a missing file, a folder and a link to a program are all refused.
    twtest::TempDir dir;
    const QString doc = dir.write(QStringLiteral("notes.txt"), "text");
    const QString tool = dir.write(QStringLiteral("tool.sh"), "#!/bin/sh\n");
    // The execute bit is added to the permissions the file already has. install.sh below does not
    // get it here and must be refused all the same.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    // Not executable, yet a desktop, Wine or a shell runs them.
    const QString launcher = dir.write(QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=sh\n");
    // The upper-case ending checks that .EXE is treated like .exe; Desktop.ICA does the same for
    // the session files.
    const QString wine = dir.write(QStringLiteral("setup.EXE"), "MZ\x90");
    const QString script = dir.write(QStringLiteral("install.sh"), "echo hi\n");
    // There is no ending to go by here, and a name without a known document ending is refused.
    const QString bare = dir.write(QStringLiteral("installer"), "#!/bin/sh\necho hi\n");
    const QString jar = dir.write(QStringLiteral("tool.jar"), "PK\x03\x04");
    // Remote sessions: a client logs on to another computer and runs what it says.
    const QString rdp = dir.write(QStringLiteral("office.rdp"), "full address:s:203.0.113.5\r\nalternate shell:s:cmd\r\n");
    const QString ica = dir.write(QStringLiteral("Desktop.ICA"), "[ApplicationServers]\nDesktop=\n[Desktop]\nAddress=203.0.113.5\n");
    const QString vnc = dir.write(QStringLiteral("host.vnc"), "[Connection]\nHost=203.0.113.5\n");
    const QString remmina = dir.write(QStringLiteral("work.remmina"), "[remmina]\nserver=203.0.113.5\nprotocol=RDP\n");
    const QString spice = dir.write(QStringLiteral("console.vv"), "[virt-viewer]\ntype=spice\nhost=203.0.113.5\n");
    // A harmless name linked to a program.
    const QString disguised = dir.file(QStringLiteral("letter.txt"));
    // The new link is letter.txt and points to tool.sh. Its own name would pass as a document, so
    // the refusal has to come from the file it leads to.
    QFile::link(tool, disguised);
    // Turns each "/" of the path into "\", the form a stored link may have; it must still lead to
    // the same file.
    QString stored = doc;
    stored.replace(u'/', u'\\');
    const struct { QString link; LinkTargetKind kind; } cases[] = {
        {QStringLiteral("https://example.org/a?b=c"), LinkTargetKind::Web},
        {QStringLiteral("  http://example.org "), LinkTargetKind::Web},
        {QStringLiteral("HTTP://example.org"), LinkTargetKind::Web},
        {doc, LinkTargetKind::Document},
        {QStringLiteral("  ") + doc, LinkTargetKind::Document},
        {stored, LinkTargetKind::Document},                               // written with "\"
        {QUrl::fromLocalFile(doc).toString(), LinkTargetKind::Refused},   // no "file:" addresses
        {QStringLiteral("file://") + doc, LinkTargetKind::Refused},
        {tool, LinkTargetKind::Refused},
        {launcher, LinkTargetKind::Refused},
        {wine, LinkTargetKind::Refused},
        {script, LinkTargetKind::Refused},
        {bare, LinkTargetKind::Refused},
        {jar, LinkTargetKind::Refused},
        {rdp, LinkTargetKind::Refused},
        {ica, LinkTargetKind::Refused},
        {vnc, LinkTargetKind::Refused},
        {remmina, LinkTargetKind::Refused},
        {spice, LinkTargetKind::Refused},
        {disguised, LinkTargetKind::Refused},
        {dir.path(), LinkTargetKind::Refused},
        {dir.file(QStringLiteral("missing.txt")), LinkTargetKind::Refused},
        {QStringLiteral("notes.txt"), LinkTargetKind::Refused},
        {QStringLiteral("javascript:alert(1)"), LinkTargetKind::Refused},
        {QStringLiteral("ftp://example.org/x"), LinkTargetKind::Refused},
        {QStringLiteral("smb://server/share/notes.txt"), LinkTargetKind::Refused},
        {QStringLiteral("http://"), LinkTargetKind::Refused},
        {QStringLiteral("/bin/sh"), LinkTargetKind::Refused},
        {QString(), LinkTargetKind::Refused},
    };
    for (const auto& c : cases) {
        QString target;
        EXPECT_EQ(ClassifyLinkTarget(c.link, &target), c.kind) << c.link.toStdString();
        if (c.kind == LinkTargetKind::Document) {
            // The caller gets the resolved path, not the text of the link: the plain, the indented
            // and the backslash form all give this one. The expected side is made canonical too,
            // as the temporary folder may itself be reached through a symbolic link.
            EXPECT_EQ(target, QFileInfo(doc).canonicalFilePath()) << c.link.toStdString();
        }
    }
}

// Only names known to be documents open: the connection files of remote
// session and VPN clients, and a type no list has heard of, stay closed.
TEST(LinkTarget, OnlyKnownDocumentTypesOpen)
{
    twtest::TempDir dir;
    // The name decides, not the contents: draft.odt and draft.docx hold the same four bytes as the
    // refused tool.jar of the test above. A new ending therefore stays refused until it is added
    // to the known document types, as future.nextclient shows; upper-case endings such as .TXT and
    // .JPG count as known.
    const struct { const char* name; const char* contents; LinkTargetKind kind; } cases[] = {
        {"session.xpra", "mode=ssh\nhost=203.0.113.5\nstart=xterm\n", LinkTargetKind::Refused},
        {"office.nxs", "<!DOCTYPE NXClientSettings>\n<NXClientSettings/>\n", LinkTargetKind::Refused},
        {"work.x2go", "[work]\nhost=203.0.113.5\ncommand=xterm\n", LinkTargetKind::Refused},
        {"console.spice", "[virt-viewer]\ntype=spice\nhost=203.0.113.5\n", LinkTargetKind::Refused},
        {"support.tvlink", "[TeamViewer]\nid=123\n", LinkTargetKind::Refused},
        {"office.ovpn", "client\nremote 203.0.113.5\nup /bin/sh\n", LinkTargetKind::Refused},
        {"future.nextclient", "host=203.0.113.5\n", LinkTargetKind::Refused},
        {"README", "plain words\n", LinkTargetKind::Refused},
        {"notes.TXT", "plain words\n", LinkTargetKind::Document},
        {"chapter.md", "# One\n", LinkTargetKind::Document},
        {"research.pdf", "%PDF-1.4\n", LinkTargetKind::Document},
        {"draft.odt", "PK\x03\x04", LinkTargetKind::Document},
        {"draft.docx", "PK\x03\x04", LinkTargetKind::Document},
        {"map.png", "\x89PNG\r\n\x1a\n", LinkTargetKind::Document},
        {"face.JPG", "\xff\xd8\xff", LinkTargetKind::Document},
        {"song.mp3", "ID3", LinkTargetKind::Document},
        {"scene.mp4", "....ftypisom", LinkTargetKind::Document},
        {"page.html", "<html><body>notes</body></html>", LinkTargetKind::Document},
    };
    for (const auto& c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), c.contents);
        // Called without the second argument, since only the kind matters here.
        EXPECT_EQ(ClassifyLinkTarget(path), c.kind) << c.name;
        // A document's name linked to one of the refused files opens nothing.
        if (c.kind == LinkTargetKind::Refused) {
            // For session.xpra this gives link-session.xpra.txt, whose last ending is an accepted
            // one, so only following the link can lead to the refusal.
            const QString link = dir.file(QStringLiteral("link-") + QString::fromLatin1(c.name) + QStringLiteral(".txt"));
            // Must stop the test on failure: a link that was not created would be refused as a
            // missing file, and the next check would pass without testing anything.
            ASSERT_TRUE(QFile::link(path, link));
            EXPECT_EQ(ClassifyLinkTarget(link), LinkTargetKind::Refused) << c.name;
        }
    }
}

TEST(LinkTarget, RefusedLinkIsNamedAndNeverHandedToTheOpener)
{
    twtest::TempDir dir;
    const QString program = dir.write(QStringLiteral("run.sh"), "#!/bin/sh\n");
    // This replaces the permissions instead of adding to them: the owner may read and run the
    // file.
    QFile(program).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    twtest::MessageBoxRecorder boxes;
    QStringList opened;
    // Starts from the hooks in force and changes one member, so the others go on working as
    // before.
    tw::ui::Hooks hooks = tw::ui::hooks();
    // Records the target instead of starting a program on the desktop. Returning true reports a
    // successful opening, which OpenLinkFromFile passes on for the web address below.
    hooks.openExternal = [&opened](const QString& t) {
        opened << t;
        return true;
    };
    const tw::ui::Hooks old = tw::ui::setHooks(hooks);
    EXPECT_FALSE(OpenLinkFromFile(nullptr, program));
    // The message has to contain the refused path, so the user can see which link was meant.
    EXPECT_TRUE(boxes.lastText().contains(program));
    EXPECT_TRUE(OpenLinkFromFile(nullptr, QStringLiteral("https://example.org")));
    // The hook refers to the local list opened, so it has to be taken out before the test ends.
    // The checks above are EXPECT, not ASSERT, so a failure does not skip this line.
    tw::ui::setHooks(old);
    // One entry proves both halves: the web address arrived unchanged and the program never
    // reached the opener.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org")});
}
