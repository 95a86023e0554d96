#pragma once
// The AI values kept in the per-user settings ("Settings" section), the
// protected form of API keys, the server kinds, and the rules of the server
// and context dialogs that need no window: the "Set" checks, model lists,
// the clone name and its model file, and the terminal that runs a command.
#include <QString>
#include <QStringList>

namespace tw {

enum ApiType : int { kApiWebUi = 0, kApiOllama = 1, kApiLmStudio = 2, kApiCloud = 3 };

inline const QString kAiSection = QStringLiteral("Settings");
// OpenRouter's API base: the default cloud endpoint.
inline const QString kDefaultCloudUrl = QStringLiteral("https://openrouter.ai/api");
inline const QString kOpenRouterSite = QStringLiteral("https://openrouter.ai");
inline const QString kGoogleBaseUrl = QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai");
inline const QString kGoogleDomain = QStringLiteral("googleapis.");
inline const QString kMakerSite = QStringLiteral("https://tamblewick.org");
inline const QString kSetupGuideFile = QStringLiteral("AiSetupGuide.html");   // in "AISettings"

// "" for an empty key, else "dpapi:" + Base64 of the sealed key. Also "" when
// the key cannot be sealed: a key is never stored in the clear.
QString ProtectApiKey(const QString& key);
// "" for ""; a "dpapi:" value opened ("" when it cannot be); any other text is
// a plain key of an earlier version and comes back unchanged.
QString UnprotectApiKey(const QString& stored);
// Reads a protected value; a plain key found there is written back protected.
QString ReadProtectedSetting(const QString& name);
// False when the key could not be sealed or the settings not written.
bool WriteProtectedSetting(const QString& name, const QString& key);

// What the server dialog remembers for each kind.
struct LlmServerFields {
    int kind = kApiCloud;
    QString webUiUrl;
    QString ollamaUrl;
    QString ollamaModel;
    QString lmStudioUrl;
    QString lmStudioModel;
    QString cloudUrl;
    QString cloudKey;
    QString cloudModel;

    // The usual address of each kind and the cloud's free model: offered for
    // an empty field (the dialog shows them greyed) and taken when the field
    // is used empty. Never shown as a stored value.
    static const LlmServerFields& Suggested();
    // These fields with every empty address and model given its suggestion.
    LlmServerFields WithSuggestions() const;
    static LlmServerFields Load();   // the stored per-kind values (not the kind); empty when none is stored
    bool Store() const;
    // Puts a caller's server into the fields of its kind.
    void Override(int kind, const QString& url, const QString& key, const QString& model);
};

// The outcome of "Set" (or of the first part of "Test Connection").
struct LlmServerChoice {
    QString url, key, model;
    int kind = kApiCloud;
};
// The result fields of a kind: key "no_key", model "none" unless the kind has its own.
LlmServerChoice ChooseServer(const LlmServerFields& f);

enum class SetCheck { Accept, NotBaseUrl, NeedsKey };
// The "Set" checks in order. googleNotice: the URL newly points to Google.
SetCheck CheckServerChoice(const LlmServerChoice& choice, const QString& callerUrl, bool* googleNotice);
QString BaseUrlMessage();
QString GoogleNoticeMessage();
QString ApiKeyMessage();
// A key would travel unencrypted: plain HTTP (also a URL without a scheme) to
// a host other than this machine, read from the parsed address.
bool IsPlainRemoteHttp(const QString& url);
// A real key (not empty, not a placeholder) would travel unencrypted to url.
bool KeyTravelsInClear(const QString& url, const QString& key);
// The question asked before a request sends a key in the clear.
QString KeyInClearQuestion();
QString StripTrailingSlashes(QString url);

// One name a line ("\r\n" or "\n"), trimmed, empty ones dropped, sorted ignoring case.
QStringList ModelListFromText(const QString& text);
// Names holding the filter (case-sensitive); all when the filter is empty.
QStringList FilterModels(const QStringList& models, const QString& filter);

// The model name of an Ollama server without its tag (the part from the last colon).
QString OllamaBaseModel(const QString& model);
// Letters, digits and ". _ - : /" only (and not empty).
bool IsSafeModelName(const QString& name);
QString CloneModelName(const QString& model, int contextLength);
// "FROM name\nPARAMETER num_ctx n": no final line feed.
QString ModelFileText(const QString& model, int contextLength);

// Starts program and arguments in a terminal window ($TERMINAL, else
// x-terminal-emulator) without waiting, through the platform's process call.
// The window stays open after the command until the user presses Enter; no
// word of the command is read by a shell. False when it could not be started.
bool RunConsoleCommand(const QStringList& command);

} // namespace tw
