/*
 * Keeps the language model servers' settings and prepares what the dialogs and requests need from
 * them. LlmServerFields::Load reads the addresses, models and API key, Override lays a caller's
 * values over them, ChooseServer picks those of one server kind, and CheckServerChoice judges the
 * pick. StoredApiKey holds the opened key together with its stored text, so that Store can write
 * back unchanged what was not edited. The remaining functions handle model names and start a
 * console command for Ollama.
 */
#include "ai/AiSettings.h"

#include <algorithm>
#include <atomic>

#include <QCoreApplication>
#include <QDir>

#include "ai/LlmClient.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"
#include "platform/UnreadFiles.h"

namespace tw {

namespace {

// One flag for the whole process: of several keys that fail to open, the first to exchange it
// shows the notice. Open resets it once a sealed key opens.
std::atomic<bool> s_unopenedSaid{false};

// Once, at the window thread's next turn (never from inside a read): the
// stored keys that cannot be opened are kept, and how to use a server meanwhile.
void sayUnopenedKey()
{
    // A key file the disk would not give is said by its own read.
    if (isReadFailure(secretKeyFile()) || s_unopenedSaid.exchange(true))
        return;
    const auto say = [] {
        ui::notice(nullptr,
                   QStringLiteral("A stored API key could not be opened with the key file %1: it was sealed with "
                                  "another one (settings from another computer or user), or one of them is damaged."
                                  "\n\nThe key is kept as it is stored and used again once it can be opened. To use "
                                  "the server meanwhile, enter the key again in LLM Settings.")
                       .arg(QDir::toNativeSeparators(secretKeyFile())),
                   ui::MB_ICONWARNING);
    };
    // Queued, the notice runs from the application's event loop. Without an application there is
    // no loop to deliver it, so it is shown directly.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, say, Qt::QueuedConnection);
    else
        say();
}

} // namespace

QString ProtectApiKey(const QString& key)
{
    // An empty key stays an empty text. TextFor reads an empty result for a key that is not empty
    // as a failure to seal.
    return key.isEmpty() ? QString() : protectSecret(key);
}

QString UnprotectApiKey(const QString& stored)
{
    return unprotectSecret(stored);
}

StoredApiKey StoredApiKey::Open(const QString& text)
{
    // The stored text is kept beside the key, so a key that cannot be opened can still be written
    // back as it was.
    StoredApiKey k{UnprotectApiKey(text), text};
    if (k.IsUnopened())
        sayUnopenedKey();
    else if (!k.key.isEmpty() && !k.IsPlain())
        s_unopenedSaid = false;   // keys open again: the next that does not is said again
    return k;
}

// Gives the text to store for newKey. When sealing fails the old text comes back and sealed turns
// false, which tells the caller that the new key was not taken.
QString StoredApiKey::TextFor(const QString& newKey, bool* sealed) const
{
    if (sealed)
        *sealed = true;
    // Stands before the empty test: a stored text that opened to an empty key is unchanged here
    // and is kept, where the next test would erase it.
    if (newKey == key && !IsPlain())
        return text;
    if (newKey.isEmpty())
        return {};
    const QString made = ProtectApiKey(newKey);
    if (!made.isEmpty())
        return made;
    if (sealed)
        *sealed = newKey == key;   // a plain key that stays as it was is no new key lost
    return text;
}

StoredApiKey ReadProtectedSetting(const QString& name)
{
    StoredApiKey read = StoredApiKey::Open(Settings::getString(kAiSection, name));
    // A key still stored plain is sealed on its first read, and the text is read again so that it
    // matches the settings. If sealing fails, TextFor returns the plain text with sealed true,
    // nothing is written, and the key stays usable.
    if (read.IsPlain() && WriteProtectedSetting(name, read.key, read))
        read.text = Settings::getString(kAiSection, name);
    return read;
}

bool WriteProtectedSetting(const QString& name, const QString& key, const StoredApiKey& read)
{
    bool sealed = true;
    const QString text = read.TextFor(key, &sealed);
    // Nothing is written for a key that could not be sealed, so the stored one survives.
    if (!sealed)
        return false;
    if (text == read.text)
        return true;
    return Settings::setString(kAiSection, name, text);
}

bool WriteProtectedSetting(const QString& name, const QString& key)
{
    // Opens what is stored now, for callers that hold no earlier read; the comparison for an
    // unchanged key needs it.
    return WriteProtectedSetting(name, key, StoredApiKey::Open(Settings::getString(kAiSection, name)));
}

const LlmServerFields& LlmServerFields::Suggested()
{
    // Built on the first call and shared afterwards. The Ollama and LM Studio models get no
    // suggestion, since they depend on what the user has installed.
    static const LlmServerFields suggested = [] {
        LlmServerFields f;
        f.webUiUrl = QStringLiteral("http://127.0.0.1:5000");
        f.ollamaUrl = QStringLiteral("http://127.0.0.1:11434");
        f.lmStudioUrl = QStringLiteral("http://127.0.0.1:1234");
        f.cloudUrl = kDefaultCloudUrl;
        f.cloudModel = QStringLiteral("google/gemini-2.0-flash-exp:free");
        return f;
    }();
    return suggested;
}

LlmServerFields LlmServerFields::WithSuggestions() const
{
    const LlmServerFields& s = Suggested();
    LlmServerFields f = *this;
    // A field of blanks counts as empty. The cloud key is not in the list, so a missing key stays
    // missing and CheckServerChoice can ask for it.
    for (auto member : {&LlmServerFields::webUiUrl, &LlmServerFields::ollamaUrl, &LlmServerFields::ollamaModel,
                        &LlmServerFields::lmStudioUrl, &LlmServerFields::lmStudioModel, &LlmServerFields::cloudUrl,
                        &LlmServerFields::cloudModel})
        if ((f.*member).trimmed().isEmpty())
            f.*member = s.*member;
    return f;
}

LlmServerFields LlmServerFields::Load()
{
    LlmServerFields f;
    auto str = [&f](const char* name) { return f.shown.getString(kAiSection, QString::fromLatin1(name)); };
    f.webUiUrl = str("WebUI_API");
    f.ollamaUrl = str("Ollama_API");
    f.ollamaModel = str("Ollama_Model");
    f.lmStudioUrl = str("LMstudio_API");
    f.lmStudioModel = str("LMstudio_Model");
    f.cloudUrl = str("OpenAi_API");
    // The key goes through ReadProtectedSetting instead of shown, as it has to be opened, and the
    // whole read is kept because Store compares against its text.
    f.cloudKeyRead = ReadProtectedSetting(QStringLiteral("OpenAi_APIkey"));
    f.cloudKey = f.cloudKeyRead.key;
    f.cloudModel = str("OpenAi_Model");
    return f;
}

// The result and keySealed are separate answers: if the key cannot be sealed, its old text stays
// and the other fields are still saved, so a true result alone does not mean that the new key was
// stored.
bool LlmServerFields::Store(QString* error, bool* keySealed)
{
    auto put = [this, error](const char* name, const QString& v) {
        return shown.setString(kAiSection, QString::fromLatin1(name), v, error);
    };
    bool sealed = true;
    const QString keyText = cloudKeyRead.TextFor(cloudKey, &sealed);
    if (keySealed)
        *keySealed = sealed;
    // The fields of every kind go in one save: all of them, or none.
    SettingsGroup fields;
    // The chain stops at the first field that fails, so fields.store is reached when all of them
    // were accepted.
    return put("WebUI_API", webUiUrl) && put("Ollama_API", ollamaUrl) && put("Ollama_Model", ollamaModel) &&
           put("LMstudio_API", lmStudioUrl) && put("LMstudio_Model", lmStudioModel) && put("OpenAi_API", cloudUrl) &&
           (keyText == cloudKeyRead.text ||
            Settings::setString(kAiSection, QStringLiteral("OpenAi_APIkey"), keyText, error)) &&
           put("OpenAi_Model", cloudModel) && fields.store(error);
}

void LlmServerFields::Override(int k, const QString& url, const QString& key, const QString& model)
{
    switch (k) {
    case kApiWebUi: webUiUrl = url; break;
    case kApiOllama: ollamaUrl = url; ollamaModel = model; break;
    case kApiLmStudio: lmStudioUrl = url; lmStudioModel = model; break;
    case kApiCloud:
        cloudUrl = url;
        // An empty key means that the caller has none of its own, and the loaded one stays in use.
        if (!key.isEmpty())
            cloudKey = key;
        cloudModel = model;
        break;
    default: break;
    }
}

LlmServerChoice ChooseServer(const LlmServerFields& f)
{
    LlmServerChoice c;
    c.kind = f.kind;
    // Filler values for the kinds that have no key or model; KeyTravelsInClear knows "no_key" as
    // no real key. The cloud case overwrites both, even with an empty key, which CheckServerChoice
    // then reports.
    c.key = QStringLiteral("no_key");
    c.model = QStringLiteral("none");
    switch (f.kind) {
    case kApiWebUi: c.url = f.webUiUrl; break;
    case kApiOllama: c.url = f.ollamaUrl; c.model = f.ollamaModel; break;
    case kApiLmStudio: c.url = f.lmStudioUrl; c.model = f.lmStudioModel; break;
    default: c.url = f.cloudUrl; c.key = f.cloudKey; c.model = f.cloudModel; break;
    }
    return c;
}

SetCheck CheckServerChoice(const LlmServerChoice& c, const QString& callerUrl, bool* googleNotice)
{
    if (googleNotice)
        *googleNotice = false;
    // Google is exempt from the path test because its base address contains "/v1beta", which a
    // search for "/v1" would match.
    const bool google = c.url.contains(kGoogleDomain);
    if ((c.url.contains(QStringLiteral("/v1")) || c.url.contains(QStringLiteral("completions"))) && !google)
        return SetCheck::NotBaseUrl;
    if (c.kind == kApiCloud) {
        // The notice is raised just for an address that differs from callerUrl, so keeping the
        // same one does not repeat it. It is set even when the result is NeedsKey.
        if (google && c.url != callerUrl && googleNotice)
            *googleNotice = true;
        if (c.key.isEmpty())
            return SetCheck::NeedsKey;
    }
    return SetCheck::Accept;
}

QString BaseUrlMessage()
{
    return QStringLiteral("The Endpoint URL needs to be just a base URL (without any /v1/chat/....)\r\nFor example: ")
           + kDefaultCloudUrl;
}

QString GoogleNoticeMessage()
{
    return QStringLiteral("For Google Endpoint please set override in CTX button: \r\n\r\n- Temperature: 1.0\r\n"
                          "- top_p: 0.95\r\n\r\nIt seems google has currently some weird defaults for OpenAI API "
                          "if these are not specified.");
}

QString ApiKeyMessage()
{
    return QStringLiteral("You need to use your API key from your account at ") + kOpenRouterSite
           + QStringLiteral(", otherwise this will not work.\r\nPlease click the 'How to guide' button to see how to "
                            "set it up.");
}

bool IsPlainRemoteHttp(const QString& url)
{
    return LlmClient::IsPlainHttpToAnotherHost(url.toStdString());
}

bool KeyTravelsInClear(const QString& url, const QString& key)
{
    const QString k = key.trimmed();
    // These words fill the key field where no key is needed, so sending them unencrypted gives
    // nothing away.
    if (k.isEmpty() || k == QStringLiteral("no_key") || k == QStringLiteral("no-key"))
        return false;
    return IsPlainRemoteHttp(url);
}

QString KeyInClearQuestion()
{
    return QStringLiteral("This address does not use an encrypted connection (https): the API key would be sent "
                          "in the clear.\r\n\r\nUse it anyway?");
}

QString StripTrailingSlashes(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

QStringList ModelListFromText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList out;
    for (const QString& piece : t.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            out.append(name);
    }
    // Sorted without regard to case; the stable sort keeps names that differ just in case in their
    // incoming order. "b\r\n\r\nA" gives "A", "b". Duplicates stay.
    std::stable_sort(out.begin(), out.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QStringList FilterModels(const QStringList& models, const QString& filter)
{
    if (filter.isEmpty())
        return models;
    QStringList out;
    // Case counts here, unlike in the sorting: "llama" does not find "Llama".
    for (const QString& m : models)
        if (m.contains(filter, Qt::CaseSensitive))
            out.append(m);
    return out;
}

QString OllamaBaseModel(const QString& model)
{
    // Cuts the tag at the last colon: "llama3:8b" gives "llama3". A name without a colon comes
    // back whole.
    const int colon = model.lastIndexOf(u':');
    return colon < 0 ? model : model.left(colon);
}

bool IsSafeModelName(const QString& name)
{
    // A name that starts with "-" would reach a command as one of its options.
    if (name.isEmpty() || name.startsWith(u'-'))
        return false;
    // Plain ASCII ranges, so accented letters are refused along with blanks, quotes and line
    // breaks. A line break would start another instruction in ModelFileText.
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '-' || u == ':' || u == '/';
        if (!ok)
            return false;
    }
    return true;
}

QString CloneModelName(const QString& model, int contextLength)
{
    // "llama3:8b" with 8192 gives "llama3:8b_8192". The second arg searches the text with the name
    // already in it, so a name holding "%1" would be taken for a marker; IsSafeModelName refuses
    // "%".
    return QStringLiteral("%1_%2").arg(model).arg(contextLength);
}

QString ModelFileText(const QString& model, int contextLength)
{
    return QStringLiteral("FROM %1\nPARAMETER num_ctx %2").arg(model).arg(contextLength);
}

QStringList OllamaCreateCommand(const QString& newName, const QString& modelFile)
{
    // The "--" ends the options, so newName is read as a name whatever it starts with. Each word
    // is its own list element and needs no quoting.
    return {QStringLiteral("ollama"), QStringLiteral("create"), QStringLiteral("-f"), modelFile, QStringLiteral("--"),
            newName};
}

bool RunConsoleCommand(const QStringList& command)
{
    ui::ProcessRequest r;
    // The user's TERMINAL variable comes first; unset or blank, the Debian-style alternative name
    // is used.
    QString terminal = qEnvironmentVariable("TERMINAL");
    if (terminal.trimmed().isEmpty())
        terminal = QStringLiteral("x-terminal-emulator");
    r.program = terminal.trimmed();
    // A terminal closes the moment its command ends, before its output can be
    // read: a fixed script runs the command and keeps the window open until
    // Enter. The command's words reach it as arguments ("$@"), never as text
    // the shell reads.
    static const QString kHoldOpen = QStringLiteral(
        "\"$@\"; status=$?; echo; printf '%s' 'Press Enter to close this window.'; read -r _; exit $status");
    // After "sh -c script" the next word becomes $0 and is not part of "$@". The program name
    // fills that place; without it the command's first word, such as "ollama", would be lost.
    r.arguments = QStringList{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), kHoldOpen,
                              QStringLiteral("tamblewick")}
                  + command;
    r.wait = false;
    // True means that the terminal started. With wait off, the command's own exit status does not
    // come back here.
    return ui::runProcess(r).started;
}

} // namespace tw
