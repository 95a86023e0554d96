#pragma once
// The "Thesaurus" pane's contents: the dictionary combo, a title banner with
// the looked-up word, and below it the entry either as a synonym cloud (the
// colour view) or as text with a second banner and text for the word's base
// form (the text view). The pane never looks words up itself: it asks its
// host, and the main frame answers through ShowEntry.
#include <cstdint>
#include <functional>
#include <string>

#include <QPlainTextEdit>
#include <QWidget>

#include "thesaurus/DictionaryChoice.h"

class QTimer;
class CDictionary;
class CPosLexicon;
namespace tw {
class CBlackComboBox;
class CTitleWnd;
class CTraitsWnd;
} // namespace tw

// A multi-line text with the context menu "Synonym Cloud...", "Replace in
// Text", and the usual copy; the first two come back as notify(1025 or 1026).
class CMenuTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    enum { CmdCloud = 1025, CmdReplace = 1026 };
    explicit CMenuTextEdit(QWidget* parent = nullptr);
    QString m_strCloudCaption = QStringLiteral("Synonym Cloud...");
    // The selection trimmed of blanks and trailing commas.
    QString GetSelectedText() const;

signals:
    void notify(int code);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
};

struct SynonymHost {
    // The main frame's deep dive on a word (previous word, preset filter).
    std::function<void(const QString& word, const QString& previous, int filter)> deepDive;
    std::function<void(const QString& text, int mode)> insertText;
    std::function<void(const QString& word)> spellingSuggestions;
    std::function<void(const QString& word)> startLookup;
    // The main frame's copies of the concise and colour-view flags.
    std::function<void(bool)> setConcise;
    std::function<void(bool)> setColorView;
    std::function<void(const QString& fileName)> selectThesaurus;
    // The ".dic" files of the Dictionaries folders and a data file's path.
    std::function<QStringList()> listDictionaries;
    std::function<QString(const QString& name)> findDataFile;
    // The web look-ups: the main frame's lexicon, and a change of its main
    // thesaurus and user additions run while its look-up worker is idle and held
    // (false when the main frame cannot be reached).
    std::function<const CPosLexicon*()> lexicon;
    std::function<bool(const std::function<void(CDictionary& thesaurus, CDictionary& user)>&)> withThesaurus;
};

class CSynonymDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSynonymDlg(const SynonymHost& host, QWidget* parent = nullptr);

    SynonymHost m_Host;
    tw::CTitleWnd* m_TitleBanner;
    tw::CTitleWnd* m_SecondBanner;
    CMenuTextEdit* m_MainEdit;
    CMenuTextEdit* m_SecondEdit;
    tw::CTraitsWnd* m_Cloud;
    tw::CBlackComboBox* m_Combo;
    QTimer* m_SpellingTimer;
    DictionaryChoice m_Dictionaries;

    QString m_MainText;
    QString m_SecondText;
    int m_Misspelled = 0;
    QString m_Title;
    QString m_SpellingWord;
    int m_LookupMaximum = 35;
    int m_Concise = 1;
    int m_Suggestions = 1;
    int m_ColorView = 1;

    void ShowEntry(const QString& title, const QString& subtitle, const QString& mainText, const QString& secondTitle,
                   const QString& secondSubtitle, const QString& secondText, int misspelled, int more,
                   uint32_t bandColour);
    void BuildCloudItems(const QString& text);
    void ToggleConciseEntries();
    void ShowFullEntry();
    void SetColorView(bool cloud);
    void OnTimer();

    // The web look-ups: "Re-Fetch Entry" (only while the main thesaurus is
    // selected) and "Search Web for Rhymes". Without a web source for them they
    // say so and change nothing; when every request failed they say why; a
    // failed save of the user additions is reported.
    void RefetchEntry();
    void SearchWebForRhymes();
    static bool CanSearchWebForRhymes();

    // The dictionary list.
    void FillDictionaryCombo();
    void OnDictionaryComboChange(int index);
    void ApplyDictionarySelection();
    void SwitchDictionary(const QString& name);
    void SelectDictionaryName(const QString& name);
    void ReloadDictionaryList();

    // Notifications of the cloud (code 8 or 4 with an event), the banners and the edits.
    void OnCloudNotify(int code, int id);
    void OnBannerClick(bool second);
    void OnEditCommand(CMenuTextEdit* edit, int code);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void LayOut();
    void SyncCombo();
    bool m_Filling = false;
};
