#pragma once
// A dialog whose OK stores what it holds in the program's settings (Settings.h).
// Every OK of such a dialog comes to accept(), and so does every path that
// closes it as OK (a "Save" answered to the question before its typed values
// would go): the dialog takes its fields (TakeFields), then runs the store its
// opener gave it (SetStore) inside one settings group, so that its values are
// stored all together or none of them. A store that fails (the settings file
// cannot be read or written) is said over the dialog, headline first and the
// reason after, and the dialog stays open with what was typed: only a store
// that succeeded closes it as OK. Window thread only.
#include <functional>

#include <QDialog>
#include <QString>

namespace tw {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The opener's store of the values the dialog took: false with the reason
    // in *error when they could not be stored. It writes through Settings or a
    // SettingsForm; what it writes is gathered into the dialog's group.
    using Store = std::function<bool(QString* error)>;
    void SetStore(Store store) { m_store = std::move(store); }
    bool HasStore() const { return bool(m_store); }

    void accept() override;

    // What a failed store says: notSaved, the reason, and how to go on.
    static QString NotSavedMessage(const QString& notSaved, const QString& reason, const QString& button);

protected:
    // notSaved: the headline of a failed store ("The context settings were
    // not saved."); button: the caption of the button that stores ("OK").
    SettingsDialog(QWidget* parent, QString notSaved, QString button = QStringLiteral("OK"));

    // Takes the fields into the dialog's values; false keeps the dialog open
    // (having said why).
    virtual bool TakeFields() { return true; }
    // After a store that failed: what the opener may not read of this OK.
    virtual void StoreRefused() {}
    // After a store that succeeded, before the dialog closes.
    virtual void Stored() {}

private:
    Store m_store;
    QString m_notSaved;
    QString m_button;
};

} // namespace tw
