#pragma once
// Per-user settings, kept by section and value name under the organisation
// "Brackenhyde" and the application "Writer" (the same sections and names as
// the rest of the program uses: "Settings", "Document", "Project", ...).
//
// Every call may come from any thread: one lock serialises access to the
// store. Each write rewrites the file at once through the atomic save (under a
// lock file beside it, so two programs never write at once), so that another
// process or a later start sees it. A write that fails (a full disk, no
// rights, a file that could not be read) returns false and keeps the old file
// and the old values. The file is the INI form Qt's settings classes use.
#include <functional>
#include <map>

#include <QByteArray>
#include <QString>
#include <QVariant>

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
    // A write that fails with error given puts the whole sentence for the
    // writer there ("The settings could not be saved to ...: why") and leaves
    // saying it to the caller; without it the failure reporter says it.
    static int getInt(const QString& section, const QString& key, int def);
    static bool setInt(const QString& section, const QString& key, int value, QString* error = nullptr);

    static QString getString(const QString& section, const QString& key, const QString& def = QString());
    static bool setString(const QString& section, const QString& key, const QString& value,
                          QString* error = nullptr);

    // Raw bytes; a missing value gives an empty array and found = false.
    static QByteArray getBinary(const QString& section, const QString& key, bool* found = nullptr);
    static bool setBinary(const QString& section, const QString& key, const QByteArray& value);

    // Called on the writing thread, outside the store's lock, with a sentence
    // for the user when a write fails; the next failures are passed on only
    // after a write succeeded again. Empty: only a warning in the log.
    static void setFailureReporter(std::function<void(const QString& message)> reporter);

    // True when the settings file is there but could not be read whole: its
    // values read as missing meanwhile, and nothing is written over it (every
    // write fails and is reported). The first read of a run leaves saying it
    // to whoever relies on a remembered value (the start says what it means
    // for the data folder); a read that fails later in the run is said on
    // screen, once until the file reads whole again.
    static bool unreadable();

    static bool contains(const QString& section, const QString& key);
    // Removes one value; an empty key removes the whole section. false when
    // the file could not be written.
    static bool remove(const QString& section, const QString& key);
};

// Several values stored as one: while a group lives, every write of its
// thread (Settings::set..., Settings::remove, SettingsForm) is gathered in it
// and read back by that thread's reads, and store() writes them all in one
// save of the file. After a failure or a kill at any moment of that save the
// file holds all of them or none. A group that ends without store(), or whose
// store fails, writes none of its values (a refused "Set" stores nothing). A
// group made while another lives on the thread joins it: its store() leaves
// the writing to the outer one, and its end without store() drops only what
// was gathered since it was made. Use it on the stack, on one thread, around
// the writes only: what anything else on the thread writes while it lives (a
// window's event while a question is open) joins it too.
class SettingsGroup {
public:
    SettingsGroup();
    ~SettingsGroup();
    SettingsGroup(const SettingsGroup&) = delete;
    SettingsGroup& operator=(const SettingsGroup&) = delete;
    // Writes what was gathered, in one save. False when the file could not be
    // written: nothing is stored, and the failure is said as for one value
    // (error, else the failure reporter). Once stored, a second call is true.
    bool store(QString* error = nullptr);

private:
    SettingsGroup* m_outer;
    size_t m_changesMark = 0;   // what the outer group held when this one began
    size_t m_doneMark = 0;
    bool m_stored = false;
};

// The values a window shows from the settings and stores back when the writer
// accepts it. The form remembers what it gave the window; a store writes only
// the values that differ from that, each on top of what the file holds at the
// store (read again then), and leaves every other value as the file has it. So
// what the program showed while the file could not be read (the defaults in
// place of the stored values) is never written back as the writer's: only what
// the writer changed is. A store while the file still cannot be read fails and
// is said (setFailureReporter), and changes nothing. Use one form for one
// window's values, on one thread.
class SettingsForm {
public:
    int getInt(const QString& section, const QString& key, int def);
    QString getString(const QString& section, const QString& key, const QString& def = QString());
    // True when the value is stored now, or is the one the form gave and so
    // was left as the file holds it. error: as for Settings::setInt.
    bool setInt(const QString& section, const QString& key, int value, QString* error = nullptr);
    bool setString(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
    // The window shows a value it made from what it read, as it would be
    // stored (a page made from stored margins): storing the same value again
    // leaves the key as the file has it.
    void Showed(const QString& section, const QString& key, int value);
    void Showed(const QString& section, const QString& key, const QString& value);
    // True when a value the form gave came from a file that could not be read.
    bool ShowedStandIns() const { return m_standIns; }

private:
    bool set(const QString& section, const QString& key, const QVariant& value, QString* error);
    std::map<QString, QVariant> m_given;   // by the key's full name in lower case
    bool m_standIns = false;
};

} // namespace tw
