#pragma once
// "Lookup Settings": edits the dictionary editor's look-up options. The editor
// copies its options in, gives the store its OK runs (SetStore, over
// settings()) and on OK takes them back. A "Max Words per POS type" that is
// not a whole number keeps the dialog open with a message. Cancel, Escape and
// the close box ask before options changed in it go.
#include <functional>

#include "platform/DialogFields.h"
#include "platform/SettingsDialog.h"
#include "thesaurus/FetchSettings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace tw {
class CTitleEdit;
}

class CFetchSettingsDlg : public tw::SettingsDialog {
    Q_OBJECT
public:
    CFetchSettingsDlg(const FetchSettings& settings, QWidget* parent = nullptr);
    FetchSettings settings() const { return m_Settings; }
    void reject() override;
    // Shows a button that empties the list of the words no web site knew
    // (it holds count words): after a yes to the question, empty() runs at
    // once, whatever the dialog ends with; it gives the reason of a failure.
    void OfferToEmptyNoSearchList(int count, std::function<bool(QString* error)> empty);

protected:
    bool TakeFields() override;

private:
    FetchSettings m_Settings;
    QCheckBox* m_ForceSearch;
    QCheckBox* m_ForceNonMulti;
    QCheckBox* m_VerifyLexicon;
    QCheckBox* m_MainFirst;
    QCheckBox* m_Recursive;
    QCheckBox* m_Pass[7];
    QCheckBox* m_IgnoreHyphenated;
    QCheckBox* m_Strict;
    QCheckBox* m_Antonyms;
    QCheckBox* m_SkipCapitalised;
    // The program's number of words gives way whole to the writer's first digits.
    tw::CTitleEdit* m_MaxWords;
    QLineEdit* m_Pause;
    QPushButton* m_EmptyNoSearch = nullptr;
    tw::DialogFields m_Shown;   // the options as the dialog opened on them
};

// Runs the dialog over the options (read through shown); its OK stores what
// changed, and on OK they are replaced. True on OK.
bool EditFetchSettings(FetchSettings& settings, tw::SettingsForm& shown, QWidget* parent);
