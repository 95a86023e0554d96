#pragma once
// The AI values kept in the per-user settings ("Settings" section), the
// protected form of API keys, the server kinds, and the rules of the server
// and context dialogs that need no window: the "Set" checks, model lists,
// the clone name and its model file, and the terminal that runs a command.
#include <QString>
#include <QStringList>

#include "platform/Settings.h"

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

// An API key as read from where it is kept (a setting, a chat's side file),
// with the text it was read from. A protected key that cannot be opened (the
// key file could not be read, or the key was sealed under another key file)
// reads as no key; its text stays here and is written back as it was stored
// until the writer gives a new key, so that the key opens again once it can.
struct StoredApiKey {
    QString key;    // the clear key; "" for none, or when it could not be opened
    QString text;   // the stored text it came from

    // Opens text. A key that cannot be opened is said once on screen, unless
    // the key file's own failed read is said already.
    static StoredApiKey Open(const QString& text);
    bool IsUnopened() const { return key.isEmpty() && !text.isEmpty(); }
    bool IsPlain() const { return !text.isEmpty() && !text.startsWith(QStringLiteral("dpapi:")); }
    // The text to store for newKey: the stored text as it was while newKey is
    // still the key it gave (a plain key of an earlier version is sealed from
    // then on, when it can be); another key sealed, "" for no key. A key that
    // cannot be sealed leaves the stored text as it was and *sealed false.
    QString TextFor(const QString& newKey, bool* sealed = nullptr) const;
};

// Reads a protected value; a plain key found there is written back protected.
StoredApiKey ReadProtectedSetting(const QString& name);
// Stores key under name in protected form. read: what the caller read there
// (ReadProtectedSetting); the key as read leaves the setting as it is. Without
// it the value there now is read first. False when the key could not be
// sealed (the setting keeps what it had) or the settings not written.
bool WriteProtectedSetting(const QString& name, const QString& key, const StoredApiKey& read);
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
    StoredApiKey cloudKeyRead;   // what Load read for cloudKey
    SettingsForm shown;          // what Load read for the rest

    // The usual address of each kind and the cloud's free model: offered for
    // an empty field (the dialog shows them greyed) and taken when the field
    // is used empty. Never shown as a stored value.
    static const LlmServerFields& Suggested();
    // These fields with every empty address and model given its suggestion.
    LlmServerFields WithSuggestions() const;
    static LlmServerFields Load();   // the stored per-kind values (not the kind); empty when none is stored
    // Stores the values changed since Load (the writer's edits, a caller's
    // server), each on top of what the settings hold then; a value left as
    // Load read it stays as stored, so the empty fields shown while the
    // settings could not be read are never written over the stored ones.
    // False when the settings could not be written: the reason in *error,
    // and no value is tried after the one refused. A key that cannot be
    // sealed is not stored (the stored one stays): *keySealed false.
    bool Store(QString* error = nullptr, bool* keySealed = nullptr);
    // Puts a caller's server into the fields of its kind. A cloud caller's
    // empty key (a cloud server is never set without one: its key could not
    // be opened) leaves the stored key in its field.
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
// Letters, digits and ". _ - : /" only, not empty and not starting with "-".
bool IsSafeModelName(const QString& name);
QString CloneModelName(const QString& model, int contextLength);
// "FROM name\nPARAMETER num_ctx n": no final line feed.
QString ModelFileText(const QString& model, int contextLength);
// The words of the command that creates the model newName from the model file:
// "ollama create -f file -- newName", the options ended before the name.
QStringList OllamaCreateCommand(const QString& newName, const QString& modelFile);

// Starts program and arguments in a terminal window ($TERMINAL, else
// x-terminal-emulator) without waiting, through the platform's process call.
// The window stays open after the command until the user presses Enter; no
// word of the command is read by a shell. False when it could not be started.
bool RunConsoleCommand(const QStringList& command);

} // namespace tw
