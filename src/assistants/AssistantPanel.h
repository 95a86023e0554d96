#pragma once
// The "Style Assistant" pane's contents: a search edit with the look-up
// phrase, "F" (search), "S" (deep dive into the phrase's word), "M" (show or
// hide the Word Board pane), the word-view bar, "..." (pick an assistant), the
// title banner of the loaded assistant and the word board below them.
//
// The panel acts on the main frame only through its host's functions, which
// the shell sets; a function left empty makes that action do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include <QWidget>

class CAssistantWnd;
class LiveCorpus;
namespace tw {
class CArrowButton;
class CColorfulButton;
class CIconButton;
class CMonoButton;
class CTitleEdit;
class CTitleWnd;
} // namespace tw

struct AssistantPanelHost {
    // Looks the word up at once (the main frame's look-up, forced).
    std::function<void(const std::string& word)> lookup;
    std::function<void(const QString& text, int mode)> insertText;
    // The deep-dive synonym dialog on the text, cross-referenced with the assistant.
    std::function<void(const QString& text)> deepDive;
    // Adds a word to the Word Board pane; empty while there is no Word Board panel.
    std::function<void(const QString& word, uint32_t colour)> addToWordBoard;
    std::function<void()> pickAssistant;
    std::function<void()> toggleWordBoard;
    // The open project's word view, read and written.
    std::function<int()> wordView;
    std::function<void(int view)> setWordView;
    // The part-of-speech tag of the last looked-up word.
    std::function<int()> lastTag;
};

class CAssistantPanel : public QWidget {
    Q_OBJECT
public:
    explicit CAssistantPanel(QWidget* parent = nullptr);

    AssistantPanelHost m_Host;
    LiveCorpus* m_Corpus = nullptr;
    tw::CTitleWnd* m_TitleBanner;
    tw::CColorfulButton* m_WordViewBar;
    tw::CArrowButton* m_PickButton;
    tw::CTitleEdit* m_SearchEdit;
    tw::CMonoButton* m_SearchButton;
    CAssistantWnd* m_Board;
    tw::CIconButton* m_SuggestButton;
    tw::CIconButton* m_WordBoardButton;
    QString m_SearchText;
    int m_FontHeight = 14;
    bool m_BannerHasPicture = false;

    // After an assistant loaded (or failed to, or while it loads).
    void SetAssistantInfo(const QString& name, const QString& description, const QString& picture);
    void ShowAssistantPreview(const QString& preview, const QString& name, int wordView);
    // After each look-up: the word as the assistant recorded it (8-bit).
    void ShowWord(const std::string& word);
    // Points the board at the assistant's match list and texts.
    void AttachCorpus(LiveCorpus* corpus);

    void OnSearch();
    void OnSuggestions();
    void OnToggleWordBoard();
    void OnPickAssistant();
    // A notification of the word board (code 100..400).
    void OnBoardNotify(int code);

    // The least height that shows the search row and a row of matches under
    // the board's heading.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayOut();
};
