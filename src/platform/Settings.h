#pragma once
// Per-user settings, kept by section and value name under the organisation
// "Brackenhyde" and the application "Writer" (the same sections and names as
// the rest of the program uses: "Settings", "Document", "Project", ...).
//
// Every call may come from any thread: one lock serialises access to the
// store, and each write is flushed at once so that another process (or a
// later start) sees it.
#include <QByteArray>
#include <QString>

namespace tw {

class Settings {
public:
    // Points the store at an INI file (tests use a temporary one). An empty path
    // returns to the normal per-user location.
    static void setFile(const QString& path);
    // The file that holds the settings.
    static QString fileName();
    // The folder of that file (the per-user secret key lives here too).
    static QString folder();

    // A missing value, or one that is not a whole number, gives the default.
    static int getInt(const QString& section, const QString& key, int def);
    static bool setInt(const QString& section, const QString& key, int value);

    static QString getString(const QString& section, const QString& key, const QString& def = QString());
    static bool setString(const QString& section, const QString& key, const QString& value);

    // Raw bytes; a missing value gives an empty array and found = false.
    static QByteArray getBinary(const QString& section, const QString& key, bool* found = nullptr);
    static bool setBinary(const QString& section, const QString& key, const QByteArray& value);

    static bool contains(const QString& section, const QString& key);
    // Removes one value; an empty key removes the whole section.
    static void remove(const QString& section, const QString& key);
};

} // namespace tw
