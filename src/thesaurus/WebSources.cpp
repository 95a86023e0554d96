/*
 * Reads the web sources file into section and key pairs and hands look-ups their addresses, form
 * texts, agents and markers from it. ActiveWebSources finds the file, compares its stamp with the
 * one last used, and parses it again only when that changed or the last read failed. Parse stores
 * values under "section.key", and the accessors fetch them through Stored and decode them as
 * Windows-1252 text or raw bytes. One mutex guards the current config, its stamp, the pin and the
 * failure text, while configs already handed out are read without it. The last functions word the
 * failure messages and encode a word for use in an address.
 */
#include "thesaurus/WebSources.h"
#include "thesaurus/WebFailure.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

#include "core/UserDiffData.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/UiHooks.h"

namespace {

// 1 << 20 is 1,048,576 bytes, the size limit passed to the reader.
constexpr qint64 kMaxConfigBytes = 1 << 20;

// The substitution table of the stored texts: the identity.
void buildTable(unsigned char table[256])
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
}

std::string unescape(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += c; break;
        }
    }
    return out;
}

std::mutex g_configMutex;
// Configs stay alive for the life of the program: a look-up in progress may
// still read an older one. A new one is made only when the file changes, or by
// a test.
WebSourceConfig* g_config = nullptr;
// Holding pointers matters here: when the vector grows it moves the pointers, not the configs, so
// references already given out stay valid.
std::vector<std::unique_ptr<WebSourceConfig>> g_allConfigs;

// Takes ownership and returns the lasting address. It takes no lock itself, so callers must hold
// g_configMutex.
WebSourceConfig* keep(std::unique_ptr<WebSourceConfig> config)
{
    g_allConfigs.push_back(std::move(config));
    return g_allConfigs.back().get();
}
// While set, the config given to SetActiveWebSources is used and the file is not looked at.
bool g_pinned = false;
// What the config was read from: the path, its time stamp and its size.
struct FileStamp {
    QString path;
    QDateTime modified;
    // A stamp without a path keeps -1 and no time, so it equals a default FileStamp. A file that
    // was not found is therefore remembered like one that was.
    qint64 size = -1;
    bool operator==(const FileStamp&) const = default;
};
FileStamp g_stamp;
// The last read of the file failed (path and reason, said once until it reads
// whole): no config stands for it, and the next look-up reads it again.
QString g_readFailure;
bool g_readFailureSaid = false;

// Says the failed read at the window thread's next turn (a look-up runs on a
// worker, under the config's lock).
void sayReadFailure(const QString& text)
{
    // The text is captured by value because the queued call runs after this function has returned.
    const auto say = [text] { tw::ui::notice(nullptr, text, tw::ui::MB_ICONWARNING); };
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, say, Qt::QueuedConnection);
    else
        say();
}

// Reads the file whole, up to the size a config may have.
bool readConfigFile(const QString& path, std::string& bytes, QString* error)
{
    return tw::readWholeFile(path, bytes, kMaxConfigBytes, error, tw::ReadFailure::CallerSays);
}

FileStamp stampOf(const QString& path)
{
    FileStamp s;
    s.path = path;
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        s.modified = info.lastModified();
        s.size = info.size();
    }
    return s;
}

} // namespace

std::string UnscrambleStringA(const std::string& stored)
{
    unsigned char table[256];
    buildTable(table);
    std::string plain;
    plain.reserve(stored.size());
    // The cast to unsigned char keeps bytes above 0x7F from becoming negative table indexes where
    // char is signed.
    for (char c : stored)
        plain += static_cast<char>(table[static_cast<unsigned char>(c)]);
    return plain;
}

QString UnscrambleString(const std::string& stored)
{
    return tw::cp::fromCp1252(UnscrambleStringA(stored));
}

// Builds the pairs in a local map and moves them in only at the end. The old values are cleared
// first, so a text with a bad line leaves the config empty, never half filled. Where a key is
// repeated within a section, the last value wins.
bool WebSourceConfig::Parse(const std::string& text, QString* error)
{
    m_values.clear();
    std::map<std::string, std::string> values;
    std::string section;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Steps past the line break; after a last line without one, pos exceeds the size and the
        // loop ends.
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line[first] == '[') {
            const size_t close = line.find(']', first);
            if (close == std::string::npos || close == first + 1) {
                if (error)
                    *error = QStringLiteral("line %1: a section name must stand between [ and ]").arg(lineNumber);
                return false;
            }
            section = line.substr(first + 1, close - first - 1);
            continue;
        }
        // Only the first = splits the line, so a value may itself contain =. For " key = a=b" the
        // key is "key" and the value " a=b": blanks around the key go, those in the value stay.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == first || section.empty()) {
            if (error)
                *error = section.empty() && eq != std::string::npos
                             ? QStringLiteral("line %1: a key before the first section").arg(lineNumber)
                             : QStringLiteral("line %1: expected key=value").arg(lineNumber);
            return false;
        }
        std::string key = line.substr(first, eq - first);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        values[section + "." + key] = unescape(line.substr(eq + 1));
    }
    m_values = std::move(values);
    return true;
}

// A file that cannot be read leaves the present values alone, whereas one that fails to parse
// empties them.
bool WebSourceConfig::Load(const QString& path, QString* error)
{
    std::string bytes;
    if (!readConfigFile(path, bytes, error))
        return false;
    return Parse(bytes, error);
}

// A missing key yields a shared empty string, so callers can't tell it from an empty value. The
// reference points into the map and must not be held across Parse or Set.
const std::string& WebSourceConfig::Stored(const std::string& section, const std::string& key) const
{
    static const std::string none;
    const auto it = m_values.find(section + "." + key);
    return it == m_values.end() ? none : it->second;
}

std::string WebSourceConfig::Marker(int mode, const std::string& role) const
{
    return UnscrambleStringA(Stored("mode" + std::to_string(mode), role));
}

QString WebSourceConfig::Address(int mode) const
{
    return UnscrambleString(Stored("mode" + std::to_string(mode), "address"));
}

QString WebSourceConfig::Suffix(int mode) const
{
    return UnscrambleString(Stored("mode" + std::to_string(mode), "suffix"));
}

QString WebSourceConfig::Agent(const std::string& name) const
{
    return UnscrambleString(Stored("agents", name));
}

// An address of blanks alone counts as no source.
bool WebSourceConfig::HasSource(int mode) const
{
    return !Address(mode).trimmed().isEmpty();
}

std::string WebSourceConfig::Form(int mode) const
{
    return UnscrambleStringA(Stored("mode" + std::to_string(mode), "form"));
}

QString WebSourceConfig::ModeAgent(int mode) const
{
    return UnscrambleString(Stored("mode" + std::to_string(mode), "agent"));
}

void WebSourceConfig::Set(const std::string& section, const std::string& key, const std::string& value)
{
    m_values[section + "." + key] = value;
}

// Returns the config look-ups should use, reading the file under the lock when needed. The
// reference stays valid after the lock is released because keep never frees a config.
const WebSourceConfig& ActiveWebSources()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (g_pinned && g_config)
        return *g_config;
    const QString path = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"))
                             .FindDataFile(QStringLiteral("websources.txt"));
    // Taken before the read, so if the file is rewritten meanwhile with a new time or size, the
    // next call sees a different stamp and reads again.
    const FileStamp stamp = stampOf(path);
    // The failure text must be empty too; otherwise the empty config set after a failed read would
    // count as current.
    if (g_config && stamp == g_stamp && g_readFailure.isEmpty())
        return *g_config;
    auto config = std::make_unique<WebSourceConfig>();
    QString error;
    std::string bytes;
    if (path.isEmpty()) {
        qWarning("The web sources file websources.txt was not found: web look-ups find nothing.");
    } else if (!readConfigFile(path, bytes, &error)) {
        // Not the writer's "no sources": said, and never kept as the file's
        // config, so that the look-up after the disk answers reads it again.
        qWarning("The web sources file %s could not be read (%s): web look-ups find nothing until it can be.",
                 qPrintable(path), qPrintable(error));
        g_readFailure = QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(path), error);
        if (!g_readFailureSaid) {
            g_readFailureSaid = true;
            sayReadFailure(QStringLiteral("The web sources file could not be read:\n%1\n\nWeb look-ups find "
                                          "nothing until it can be read; the next look-up reads it again.")
                               .arg(g_readFailure));
        }
        // What it held before is not used either: the writer may have just
        // emptied an address to keep a look-up off the web.
        static WebSourceConfig* const none = keep(std::make_unique<WebSourceConfig>());
        // One shared empty config serves each failed read, so repeated failures don't add to the
        // kept list.
        g_config = none;
        g_stamp = FileStamp();
        return *g_config;
    } else if (!config->Parse(bytes, &error)) {
        qWarning("The web sources file %s is damaged (%s): web look-ups find nothing.", qPrintable(path),
                 qPrintable(error));
    }
    // Also reached for a file that is missing or damaged: its empty config is kept with the stamp,
    // so it is not parsed again until the stamp changes. Clearing the flag lets a later read
    // failure be announced afresh.
    g_readFailure.clear();
    g_readFailureSaid = false;
    g_config = keep(std::move(config));
    g_stamp = stamp;
    return *g_config;
}

void SetActiveWebSources(const WebSourceConfig& config)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    // Stores a copy, so the caller's object may go away or change afterwards.
    g_config = keep(std::make_unique<WebSourceConfig>(config));
    g_pinned = true;
}

void UseWebSourcesFile()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_pinned = false;
    // Without a current config the next ActiveWebSources call has to read the file, whatever its
    // stamp. The old configs stay in the kept list for look-ups still using them.
    g_config = nullptr;
    g_stamp = FileStamp();
    g_readFailure.clear();
    g_readFailureSaid = false;
}

QString NoWebSourceMessage()
{
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        // A failure noted before a config was pinned says nothing about the pinned one, so it is
        // passed over.
        if (!g_pinned && !g_readFailure.isEmpty())
            return QStringLiteral("The web sources file could not be read:\n%1\n\nWeb look-ups find nothing "
                                  "until it can be read.")
                .arg(g_readFailure);
    }
    return QStringLiteral("No web source is set up for this look-up.\n\nThe web sources are named in "
                          "\"websources.txt\" in the Dictionaries folder.");
}

QString WebLookupFailedMessage(const std::string& reason)
{
    if (IsOfflineFailure(reason))
        return QStringLiteral("The computer seems to be offline: %1. Nothing was changed.")
            .arg(QString::fromLatin1(kNameNotFound));
    return QStringLiteral("The web look-up failed: %1").arg(QString::fromUtf8(reason.data(), qsizetype(reason.size())));
}

// Percent-encodes a Windows-1252 word as UTF-8, with blank put in for each space as given. With
// blank "+", "ice cream" becomes "ice+cream". A control character, tab included, gives no result
// at all, while an empty word gives an empty string.
std::optional<QString> EncodeWordForAddress(const std::string& word, const QString& blank)
{
    QString out;
    for (char c : word) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return std::nullopt;
        if (c == ' ') {
            out += blank;
            continue;
        }
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                                || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += QLatin1Char(c);
            continue;
        }
        // One byte can become several in UTF-8: é is 0xE9 here, then C3 A9, and is written %C3%A9.
        // In the pattern the first % stays and %1 takes the two hex digits.
        const QByteArray utf8 = tw::cp::fromCp1252(std::string_view(&c, 1)).toUtf8();
        for (char b : utf8)
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
