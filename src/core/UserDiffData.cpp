/*
 * Turns file names into paths in two folder trees, one under the user's documents folder and one
 * beside the program, and merges the listings of both. The documents root is decided once per run
 * by GetDocumentsFolder() and kept in static variables behind one mutex, so objects of
 * CUserDiffData agree on it. Names from outside are cut to their file name or pass relativeName()
 * before lookUp() searches a folder or a path is built from them. A start that must delay writing
 * the decision to the settings calls HoldDocumentsFolderWrite() before the first use and
 * WriteHeldDocumentsFolder() later.
 */
#include "core/UserDiffData.h"
#include "core/DocumentsFolder.h"

#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace {

// Guards the static variables below. It is released before settings are read or written and before
// a message box opens: it is not recursive, so a call that came back into GetDocumentsFolder()
// with it held would deadlock.
std::mutex s_rootMutex;
// The root set by SetDocumentsRootForTesting(); when not empty it wins over the decided and the
// remembered folder.
QString s_documentsRoot;
QString s_programFolder;
QString s_decidedDocuments;   // the folder chosen once for this run
bool s_holdDocumentsWrite = false;   // see HoldDocumentsFolderWrite
QString s_heldDocuments;             // a first decision not written yet

const QString kProductFolder = QStringLiteral("Tamblewick");
const QString kSettings = QStringLiteral("Settings");
const QString kDocumentsSetting = QStringLiteral("DocumentsFolder");   // where the data lives, once decided

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Gives -1 when there is no separator, which GetFileNameFromPath() relies on: -1 + 1 starts at the
// first character. For "a/b\c" the result is 3, the later of the two kinds.
int lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Lower case for the letters A to Z only, as the listings compare names.
QString lowerAZ(QString s)
{
    // Adding 32 maps 'A' (65) to 'a' (97). Accented letters stay as they are, so names that differ
    // only in the case of such a letter count as different.
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

QString programFolder()
{
    {
        std::lock_guard g(s_rootMutex);
        if (!s_programFolder.isEmpty())
            return s_programFolder;
    }
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Qt knows the program's folder only once the application object exists. Before that the
    // system's link to the running program is resolved; canonicalPath() gives its folder without
    // the file name.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// folder joined with a relative path of safe components, or "" when the
// relative part is unsafe. An empty relative part gives the folder itself.
QString join(const QString& folder, const QString& relative)
{
    // An unknown folder stays unknown: the empty result is passed on, and lookUp() and
    // FileExists() take it as no file.
    if (folder.isEmpty())
        return {};
    if (relative.isEmpty())
        return folder;
    return tw::paths::childPathMulti(folder, relative);
}

bool isAbsoluteName(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (isSeparator(name[0]))
        return true;
    // The size is tested first because a one-character name has no name[1].
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter();
}

// A name from outside reduced to a relative path that stays inside a data
// folder: absolute names keep only their file name; "" when refused.
QString relativeName(const QString& name)
{
    // "C:\data\my.dic" becomes "my.dic", while a relative name keeps its subfolders. The join with
    // "/x" below serves only as a test: its path is thrown away, and an empty one means that a
    // component was refused.
    QString rel = isAbsoluteName(name) ? GetFileNameFromPath(name) : tw::paths::fromStored(name);
    if (rel.isEmpty() || join(QStringLiteral("/x"), rel).isEmpty())
        return {};
    return rel;
}

// The existing entry below folder for a relative path, each component matched
// ignoring case (the exact spelling wins); "" when there is none.
QString lookUp(const QString& folder, const QString& relative)
{
    if (folder.isEmpty() || relative.isEmpty())
        return {};
    QString current = folder;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each component is looked up in the folder found so far, so the result carries the spelling
    // on the disk: "extra/MY.dic" can give "Extra/my.dic". The first component without a match
    // ends the search.
    for (const QString& part : parts) {
        const QString found = tw::paths::findIgnoringCase(current, part);
        if (found.isEmpty())
            return {};
        current = tw::paths::childPath(current, found);
    }
    // This accepts a folder as well as a file, since FileExists() only asks whether something is
    // there.
    return FileExists(current) ? current : QString();
}

// Drops the leading stars, then the leading dots, once and in that order: "*.dic" gives "dic",
// "*.*" gives "*", and a lone "*" gives "", which matchesPattern() reads as names without a dot.
QString stripMask(QString mask)
{
    int i = 0;
    while (i < mask.size() && mask[i] == QLatin1Char('*'))
        ++i;
    while (i < mask.size() && mask[i] == QLatin1Char('.'))
        ++i;
    return mask.mid(i);
}

// The system search "*.<pattern>": "*" finds every file, an empty pattern the
// names without a dot, anything else the names whose extension matches it
// ignoring case (wildcards allowed).
bool matchesPattern(const QString& name, const QString& pattern)
{
    if (pattern == QLatin1String("*"))
        return true;
    // The last dot counts: "a.tar.gz" has the extension "gz", and ".hidden" has the extension
    // "hidden".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (pattern.isEmpty())
        return dot < 0;
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1);
    // Without a wildcard the texts are compared directly, which spares building an expression for
    // each file and takes characters such as "[" literally.
    if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
        return ext.compare(pattern, Qt::CaseInsensitive) == 0;
    // The converted expression is anchored at both ends, so "d*" matches "dic" but not "odd".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(ext).hasMatch();
}

const QString kDeletedMarker = QStringLiteral("_deleted_");

} // namespace

// ---------------------------------------------------------------------------
// Free helpers

QString GetDocumentsFolder()
{
    {
        std::lock_guard g(s_rootMutex);
        if (!s_documentsRoot.isEmpty())
            return s_documentsRoot;
    }
    {
        std::lock_guard g(s_rootMutex);
        if (!s_decidedDocuments.isEmpty())
            return s_decidedDocuments;
    }
    // Settings and disk are read without the lock, so two threads may both get this far; the one
    // that stores its choice first decides for both.
    const QString remembered = tw::Settings::getString(kSettings, kDocumentsSetting);
    const QString chosen =
        ChooseDocumentsFolder(remembered, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                              QDir::homePath());
    // Remembered at the first start so that a Documents folder made later
    // does not start a second, empty data tree; a setting that cannot be
    // written is decided the same way at the next start as long as the data
    // stays where it is. A remembered folder that is missing (unmounted,
    // renamed) stays remembered: another one stands in for this run only.
    const bool standIn = !remembered.isEmpty() && !QFileInfo(remembered).isDir();
    // A settings file that cannot be read may remember another folder: the
    // one chosen stands in for this run, and nothing is written over the file.
    const bool unknown = remembered.isEmpty() && tw::Settings::unreadable();
    // Only a true first decision is written. A remembered folder that is merely missing, or a
    // settings file that cannot be read, must not be replaced by this run's choice.
    bool write = remembered.isEmpty() && !unknown;
    {
        std::lock_guard g(s_rootMutex);
        // Another thread may have decided since the first look. Returning its folder keeps the run
        // on one root and skips the write and the messages below.
        if (!s_decidedDocuments.isEmpty())
            return s_decidedDocuments;
        s_decidedDocuments = chosen;
        // While writing is held back, the run already uses the folder but only s_heldDocuments
        // notes that the setting is still to be written.
        if (write && s_holdDocumentsWrite) {
            s_heldDocuments = chosen;
            write = false;
        }
    }
    if (write)
        tw::Settings::setString(kSettings, kDocumentsSetting, chosen);
    // The messages come after the decision is stored, so a call made while a box is open gets the
    // folder at once instead of deciding again. At most one box appears, because this case needs
    // an empty remembered folder and the next one a folder that is not empty.
    if (unknown)
        tw::ui::messageBox(QStringLiteral("The settings file %1 could not be read, so the data folder it remembers is "
                                          "not known.\r\nFor this run the data goes to %2. The settings file is kept "
                                          "as it is: nothing is written over it, and the next start uses the folder "
                                          "it remembers when it can be read.")
                               .arg(QDir::toNativeSeparators(tw::Settings::fileName()),
                                    QDir::toNativeSeparators(chosen)),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    // Both texts go into one arg() call, which replaces all places in one pass: %1 is filled
    // twice, and a folder name that itself contains "%2" is left alone.
    if (standIn)
        tw::ui::messageBox(QStringLiteral("The data folder %1 cannot be found.\r\nFor this run the data goes to %2. "
                                          "The next start uses %1 again when it is there.")
                               .arg(QDir::toNativeSeparators(remembered), QDir::toNativeSeparators(chosen)),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
    return chosen;
}

// Has to come before the first GetDocumentsFolder() of the run, since a decision made earlier has
// already gone to the settings.
void HoldDocumentsFolderWrite()
{
    std::lock_guard g(s_rootMutex);
    s_holdDocumentsWrite = true;
}

void WriteHeldDocumentsFolder()
{
    QString held;
    {
        std::lock_guard g(s_rootMutex);
        s_holdDocumentsWrite = false;
        // The swap empties s_heldDocuments, so a second call writes nothing. Flag and folder
        // change under one lock: a decision is either picked up here or, made later, written by
        // GetDocumentsFolder() itself.
        held.swap(s_heldDocuments);
    }
    // Another start may have remembered one meanwhile: that one stays.
    if (!held.isEmpty() && tw::Settings::getString(kSettings, kDocumentsSetting).isEmpty() &&
        !tw::Settings::unreadable())
        tw::Settings::setString(kSettings, kDocumentsSetting, held);
}

// Tries in turn the remembered folder, documents with data in it, home with data in it, then plain
// documents, then home. With nothing remembered, an existing documents folder without the product
// folder loses to a home folder that has it. The home folder as last resort is returned without a
// test that it exists.
QString ChooseDocumentsFolder(const QString& remembered, const QString& documents, const QString& home)
{
    auto isDir = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); };
    auto holdsData = [&](const QString& path) { return isDir(path) && isDir(path + u'/' + kProductFolder); };
    if (isDir(remembered))
        return QDir::cleanPath(remembered);
    const QString docs = isDir(documents) ? QDir::cleanPath(documents) : QString();
    const QString root = QDir::cleanPath(home);
    // The folder that already holds the data wins over where a new user's
    // data would go.
    if (!docs.isEmpty() && holdsData(docs))
        return docs;
    if (holdsData(root))
        return root;
    return docs.isEmpty() ? root : docs;
}

bool FileExists(const QString& path)
{
    // True for folders too, and false for a link whose target is gone.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The trailing separator goes first, because a closing "\" would be taken as part of the name
    // where only "/" separates folders.
    return QFileInfo(RemoveTrailingBackslash(path)).isDir();
}

QString RemoveTrailingBackslash(QString path)
{
    // A path of one character is left alone so that the root "/" does not become empty. Only one
    // separator is cut: "a//" gives "a/".
    if (path.size() > 1 && isSeparator(path.back()))
        path.chop(1);
    return path;
}

QString AddTrailingBackslash(QString path)
{
    // An empty path stays empty; adding "/" would turn it into the root folder.
    if (!path.isEmpty() && !isSeparator(path.back()))
        path += QLatin1Char('/');
    return path;
}

QString CapitalizeFirstLetter(QString text)
{
    // Works on a to z only; any other first character, accented letters included, is left
    // unchanged.
    if (!text.isEmpty() && text[0] >= QLatin1Char('a') && text[0] <= QLatin1Char('z'))
        text[0] = QChar(text[0].unicode() - 32);
    return text;
}

QString GetFileNameFromPath(const QString& path)
{
    // Without a separator the whole text is the file name; a path that ends in one gives "".
    return path.mid(lastSeparator(path) + 1);
}

QString GetFileExtension(const QString& name)
{
    // A name without a dot comes back whole, as -1 + 1 is 0: "readme" gives "readme", not "".
    return name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
}

QString RemoveFileExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot only: "a.tar.gz" gives "a.tar".
    return dot < 0 ? name : name.left(dot);
}

QString GetFolderFromPath(const QString& path)
{
    const int sep = lastSeparator(path);
    // A bare file name has no folder part and is returned unchanged, not as "".
    if (sep < 0)
        return path;
    if (sep == 0)
        return path.left(1); // the root folder
    // The part before the separator may itself end in one: "a//b" is cut to "a/" and then to "a".
    return RemoveTrailingBackslash(path.left(sep));
}

QString GetProgramFolderFilePath(const QString& name)
{
    return join(programFolder(), name);
}

QString SanitizeFileName(QString text, const QString& replacement)
{
    // The dot is among these characters, so an extension does not survive: with "_" as replacement
    // "a+b.dic" becomes "a_b_dic". An empty replacement removes the characters.
    static const QString kUnsafe = QStringLiteral("+-*^&$%#~@:,;.\\/|!?()={}[]'\"><");
    for (QChar c : kUnsafe)
        text.replace(c, replacement);
    return text;
}

int ParseNumberedExtension(QString text)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char('.'))
        ++i;
    text = text.mid(i);
    // After the leading dots exactly three characters must be left, the first a digit; otherwise
    // the result is -1, as for "abc" and "1234".
    if (text.size() != 3 || text[0] < QLatin1Char('0') || text[0] > QLatin1Char('9'))
        return -1;
    int value = 0;
    // Reading stops at the first character that is no digit: "007" gives 7 and "12a" gives 12.
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

void ListFolderFiles(const QString& folder, const QString& mask, QStringList& result, const QString& title,
                     bool fullPaths)
{
    const QString stripped = stripMask(mask);
    const QString dir = RemoveTrailingBackslash(folder);
    // GetUserFolder() may be "" when no user folder can be formed; such a folder adds nothing to
    // the list.
    if (dir.isEmpty())
        return;

    // Numbered keeps names that end in a number, List tests the extension against several pieces,
    // and Plain leaves the whole choice to matchesPattern(). The first two set the pattern to "*"
    // so that this filter lets every name through to the switch below.
    enum class Mode { Numbered, List, Plain } mode = Mode::Plain;
    QStringList pieces;
    QString pattern = stripped;
    if (stripped == QLatin1String("999")) {
        mode = Mode::Numbered;
        pattern = QStringLiteral("*");
    } else if (stripped.indexOf(QLatin1Char(';')) > 0) {
        mode = Mode::List;
        pattern = QStringLiteral("*");
        const QStringList split = stripped.split(QLatin1Char(';'));
        // An empty last piece is dropped, so "*.dic;" asks for "dic" alone. "*.dic;*.dcc" arrives
        // here as "dic;*.dcc", and each piece is stripped to give "dic" and "dcc".
        for (int i = 0; i < split.size(); ++i)
            if (i + 1 < split.size() || !split[i].isEmpty())
                pieces << stripMask(lowerAZ(split[i]));
    }
    const QString lowTitle = lowerAZ(title);

    // Without the Hidden flag names that start with a dot would be left out. Sorting by name gives
    // the list a fixed order within each folder.
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!matchesPattern(name, pattern))
            continue;
        // The title must equal the whole name up to its last dot: "my" keeps "My.dic" but not
        // "my.old.dic".
        if (!lowTitle.isEmpty() && lowerAZ(RemoveFileExtension(name)) != lowTitle)
            continue;
        const QString entry = fullPaths ? dir + QLatin1Char('/') + name : name;
        switch (mode) {
        case Mode::Numbered: {
            const QString last3 = lowerAZ(name.right(3));
            // Asking for more than 0 leaves out names without a number (-1) and also "000".
            if (!last3.isEmpty() && ParseNumberedExtension(last3) > 0)
                result << entry;
            break;
        }
        case Mode::List: {
            const QString ext = lowerAZ(GetFileExtension(name));
            // The loop goes on after a match, so a name that fits two pieces is added twice;
            // CUserDiffData::ListFiles() drops the repeats, a direct caller sees them.
            for (const QString& piece : pieces) {
                if (piece == QLatin1String("999")) {
                    if (!ext.isEmpty() && ParseNumberedExtension(ext) >= 1)
                        result << entry;
                } else if (piece == ext) {
                    result << entry;
                }
            }
            break;
        }
        case Mode::Plain:
            result << entry;
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// CUserDiffData

CUserDiffData::CUserDiffData(QString productFolder, QString subFolder)
    : m_strProductFolder(std::move(productFolder))
    , m_strSubFolder(RemoveTrailingBackslash(tw::paths::fromStored(subFolder)))
{
    // This asks for the documents folder, so creating the first object of a run may decide the
    // data folder, write it to the settings and show a message box.
    CreateUserFolder();
}

CUserDiffData::~CUserDiffData() = default;

void CUserDiffData::SetDocumentsRootForTesting(const QString& folder)
{
    std::lock_guard g(s_rootMutex);
    s_documentsRoot = folder;
    // Forgetting the decision makes the next call choose again when the test root is empty. An
    // object whose own GetDocumentsFolder() has already run keeps the root it stored.
    s_decidedDocuments.clear();
}

void CUserDiffData::SetProgramFolderForTesting(const QString& folder)
{
    std::lock_guard g(s_rootMutex);
    s_programFolder = folder;
}

QString CUserDiffData::CreateUserFolder()
{
    const QString user = GetUserFolder();
    // mkpath() makes the missing parent folders as well. Its result is not looked at, so the
    // returned path is no proof that the folder exists.
    if (!user.isEmpty() && !FolderExists(user))
        QDir().mkpath(user);
    return user;
}

QString CUserDiffData::GetDocumentsFolder()
{
    // Once filled, this copy also serves GetUserFolder(), so the object stays with one root from
    // then on.
    if (m_strDocumentsFolder.isEmpty())
        m_strDocumentsFolder = ::GetDocumentsFolder();
    return m_strDocumentsFolder;
}

QString CUserDiffData::GetUserFolder() const
{
    // A const method cannot fill the member, so until it is set the shared decision is asked for
    // each time.
    const QString docs = m_strDocumentsFolder.isEmpty() ? ::GetDocumentsFolder() : m_strDocumentsFolder;
    const QString product = join(RemoveTrailingBackslash(docs), m_strProductFolder);
    // With an empty product name join() would return the documents folder itself, and data files
    // would land directly among the user's documents.
    if (product.isEmpty() || m_strProductFolder.isEmpty())
        return {};
    return join(product, m_strSubFolder);
}

QString CUserDiffData::GetFactoryFolder() const
{
    return join(programFolder(), m_strSubFolder);
}

QString CUserDiffData::FindDataFile(const QString& name) const
{
    const QString rel = relativeName(name);
    if (rel.isEmpty())
        return {};
    // The user folder is searched first, so a changed copy hides the factory file of the same
    // name. Subfolders in the name are kept here, unlike in GetUserFilePath().
    QString found = lookUp(GetUserFolder(), rel);
    if (found.isEmpty())
        found = lookUp(GetFactoryFolder(), rel);
    return found;
}

QString CUserDiffData::GetUserFilePath(const QString& name) const
{
    // Only the last component is used, so a name with folders in it still leads to a file directly
    // in the user folder.
    const QString file = GetFileNameFromPath(name);
    const QString user = GetUserFolder();
    if (!tw::paths::isSafeComponent(file) || user.isEmpty())
        return {};
    // An existing user copy spelt differently is the same file.
    const QString existing = tw::paths::findIgnoringCase(user, file);
    // With "My.dic" in the folder a request for "my.dic" returns the path of "My.dic", so saving
    // replaces that file instead of putting a second one beside it.
    return tw::paths::childPath(user, existing.isEmpty() ? file : existing);
}

int CUserDiffData::GetFileStatus(const QString& name) const
{
    const QString file = GetFileNameFromPath(name);
    if (!tw::paths::isSafeComponent(file))
        return 0;
    // The two copies are separate bits, 1 for the user's and 2 for the factory's, so both together
    // give 3.
    int status = 0;
    if (!lookUp(GetUserFolder(), file).isEmpty())
        status |= 1;
    if (!lookUp(GetFactoryFolder(), file).isEmpty())
        status |= 2;
    return status;
}

int CUserDiffData::DeleteOrRevertFile(const QString& path) const
{
    using namespace tw::ui;
    const QString display = CapitalizeFirstLetter(RemoveFileExtension(GetFileNameFromPath(path)));
    switch (GetFileStatus(path)) {
    // Only the factory copy exists, so there is nothing that may be removed; the answer is No
    // without a question.
    case 2:
        messageBox(QStringLiteral("Factory File\n'") + display
                       + QStringLiteral("' is a Factory installed file.\nFactory files cannot be removed but they "
                                        "can be changed (overwritten) with user modified data."),
                   MB_OK);
        return IDNO;
    // No is the default button, and any answer other than Yes, such as a closed box, is turned
    // into IDNO, so callers see just two values.
    case 1:
        return messageBox(QStringLiteral("Confirm Delete\nDo you want to delete the User file: '") + display
                              + QStringLiteral("' ?"),
                          MB_YESNO | MB_DEFBUTTON2) == IDYES
            ? IDYES
            : IDNO;
    // Both copies exist: once the caller removes the user copy after a Yes, FindDataFile() finds
    // the factory copy again.
    case 3:
        return messageBox(QStringLiteral("Confirm Revert to Factory\nDo you want to revert the file: '") + display
                              + QStringLiteral("' to original factory settings?"),
                          MB_YESNO | MB_DEFBUTTON2) == IDYES
            ? IDYES
            : IDNO;
    default:
        return IDNO;
    }
}

void CUserDiffData::ListFiles(const QString& mask, QStringList& result, const QString& title, bool fullPaths) const
{
    // Each folder's listing strips the mask itself; stripping twice would turn
    // "*.*" (every file) into "" (names without a dot).
    QStringList work;
    // The order matters: the pass below keeps the first entry of each name, which makes the user
    // copy win.
    ListFolderFiles(GetUserFolder(), mask, work, title, fullPaths);
    ListFolderFiles(GetFactoryFolder(), mask, work, title, fullPaths);

    // One entry per name, ignoring case; the first (the user copy) wins.
    {
        QSet<QString> seen;
        QStringList unique;
        // The key is the file name alone, since with full paths the two copies have different
        // folders.
        for (const QString& entry : work)
            if (const QString key = lowerAZ(GetFileNameFromPath(entry)); !seen.contains(key)) {
                seen.insert(key);
                unique << entry;
            }
        work = std::move(unique);
    }

    // Markers: a file named like another with "_deleted_" inserted hides it.
    QStringList hidden;
    // Going backwards keeps the indices still to be visited valid after removeAt().
    // "my_deleted_.dic" leaves the list itself and puts "my.dic" among the hidden names.
    for (int i = work.size() - 1; i >= 0; --i) {
        const QString name = GetFileNameFromPath(work[i]);
        if (name.contains(kDeletedMarker)) {
            hidden.prepend(QString(name).remove(kDeletedMarker));
            work.removeAt(i);
        }
    }
    for (const QString& h : hidden) {
        // A file named just "_deleted_" leaves an empty name, and since every text ends with an
        // empty one it would clear the whole list.
        if (h.isEmpty())
            continue;
        work.removeIf([&h](const QString& entry) { return entry.endsWith(h); });
    }
    result << work;
}
