#include "thesaurus/WebSources.h"

#include <QFile>
#include <QtGlobal>
#include <mutex>

#include "core/UserDiffData.h"
#include "platform/CodePage.h"

namespace {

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
WebSourceConfig* g_config = nullptr;

} // namespace

std::string UnscrambleStringA(const std::string& stored)
{
    unsigned char table[256];
    buildTable(table);
    std::string plain;
    plain.reserve(stored.size());
    for (char c : stored)
        plain += static_cast<char>(table[static_cast<unsigned char>(c)]);
    return plain;
}

QString UnscrambleString(const std::string& stored)
{
    return tw::cp::fromCp1252(UnscrambleStringA(stored));
}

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

bool WebSourceConfig::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.size() > kMaxConfigBytes) {
        if (error)
            *error = QStringLiteral("the file is too large");
        return false;
    }
    const QByteArray bytes = file.read(kMaxConfigBytes + 1);
    if (bytes.size() > kMaxConfigBytes) {
        if (error)
            *error = QStringLiteral("the file is too large");
        return false;
    }
    return Parse(bytes.toStdString(), error);
}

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

void WebSourceConfig::Set(const std::string& section, const std::string& key, const std::string& value)
{
    m_values[section + "." + key] = value;
}

const WebSourceConfig& ActiveWebSources()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (!g_config) {
        g_config = new WebSourceConfig;
        const QString path = CUserDiffData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"))
                                 .FindDataFile(QStringLiteral("websources.txt"));
        QString error;
        if (path.isEmpty())
            qWarning("The web sources file websources.txt was not found: web look-ups find nothing.");
        else if (!g_config->Load(path, &error))
            qWarning("The web sources file %s could not be read (%s): web look-ups find nothing.",
                     qPrintable(path), qPrintable(error));
    }
    return *g_config;
}

void SetActiveWebSources(const WebSourceConfig& config)
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    // The old config is kept alive: a look-up in progress may still read it.
    g_config = new WebSourceConfig(config);
}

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
        const QByteArray utf8 = tw::cp::fromCp1252(std::string_view(&c, 1)).toUtf8();
        for (char b : utf8)
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
