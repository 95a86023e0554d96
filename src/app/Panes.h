#pragma once
// The docking panes' hosts and what the shell needs of their contents. The
// thesaurus pane dialog and the style-assistant panel belong to their own
// subsystems, which install them through shell::setPanelFactories(); until
// then plain stand-ins show the texts the shell hands them.
#include <cstdint>
#include <functional>

#include <QDockWidget>
#include <QPointer>
#include <QString>

class QLabel;
class QListWidget;
class QResizeEvent;
namespace tw { class CTraitsWnd; }
class QTextEdit;
class QToolBar;
class QAction;

class ThesaurusPanel {
public:
    virtual ~ThesaurusPanel() = default;
    virtual QWidget* Widget() = 0;
    virtual void ShowEntry(const QString& title, const QString& description, const QString& entry,
                           const QString& baseTitle, const QString& baseClasses, const QString& baseEntry,
                           bool nothingFound, bool truncated, uint32_t colour) = 0;
    virtual void SelectDictionaryName(const QString& fileName) = 0;
    virtual void SwitchDictionary(const QString& fileName) = 0;
    virtual void ReloadDictionaryList() = 0;
    // The web look-ups (re-fetching an entry, rhymes): available while a web
    // source is set up for them.
    virtual bool CanRefetchEntry() const { return false; }
    virtual bool CanSearchWebForRhymes() const { return false; }
    virtual void RefetchEntry() {}
    virtual void ToggleConciseEntries() {}
    virtual void SearchWebForRhymes() {}
    virtual void RefreshFromData() {}
    virtual void SetCloudVisible(bool cloud) { (void)cloud; }
    // The title and the entry text shown (line breaks as "\n").
    virtual QString ShownTitle() const = 0;
    virtual QString ShownText() const = 0;
    // State read by the pane's toolbar.
    virtual QString CurrentWord() const = 0;
    virtual QString LastLoadedDictionary() const = 0;
    virtual QString CurrentDictionary() const = 0;
    virtual bool ShowsMainThesaurus() const = 0;
    virtual bool ConciseEntries() const = 0;
    bool suggestions = false;   // "SynSuggestions"
    bool cloudView = true;      // "SynColorView"
};

class AssistantPanel {
public:
    virtual ~AssistantPanel() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetAssistantInfo(const QString& name, const QString& description, const QString& picture) = 0;
    virtual void ShowAssistantPreview(const QString& preview, const QString& name, int wordViewMode) = 0;
    virtual void ShowWord(const QString& word) = 0;
    // The name the banner shows.
    virtual QString ShownName() const = 0;
};

namespace shell {
struct PanelFactories {
    std::function<ThesaurusPanel*(QWidget* parent)> thesaurus;
    std::function<AssistantPanel*(QWidget* parent)> assistant;
    std::function<QWidget*(QWidget* parent)> folders;   // the project tree pane's contents
    std::function<QWidget*(QWidget* parent)> ai;        // the AI Assistant panel
};
PanelFactories& panelFactories();
} // namespace shell

// Stand-in contents.
class StandInThesaurusPanel : public QWidget, public ThesaurusPanel {
    Q_OBJECT
public:
    explicit StandInThesaurusPanel(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    void ShowEntry(const QString& title, const QString& description, const QString& entry, const QString& baseTitle,
                   const QString& baseClasses, const QString& baseEntry, bool nothingFound, bool truncated,
                   uint32_t colour) override;
    void SelectDictionaryName(const QString& fileName) override { m_current = fileName; m_last = fileName; }
    void SwitchDictionary(const QString& fileName) override { m_current = fileName; }
    void ReloadDictionaryList() override {}
    QString CurrentWord() const override { return m_title; }
    QString LastLoadedDictionary() const override { return m_last; }
    QString CurrentDictionary() const override { return m_current; }
    bool ShowsMainThesaurus() const override { return m_current == QStringLiteral("en_thesaurus.dic"); }
    bool ConciseEntries() const override { return true; }

    QString ShownTitle() const override { return m_title; }
    QString ShownText() const override;
    uint32_t ShownColour() const { return m_colour; }

private:
    QLabel* m_heading;
    QTextEdit* m_text;
    QString m_title;
    QString m_current = QStringLiteral("en_thesaurus.dic");
    QString m_last;
    uint32_t m_colour = 0;
};

class StandInAssistantPanel : public QWidget, public AssistantPanel {
    Q_OBJECT
public:
    explicit StandInAssistantPanel(QWidget* parent = nullptr);
    QWidget* Widget() override { return this; }
    void SetAssistantInfo(const QString& name, const QString& description, const QString& picture) override;
    void ShowAssistantPreview(const QString& preview, const QString& name, int wordViewMode) override;
    void ShowWord(const QString& word) override;
    QString ShownName() const override { return m_name; }

private:
    QLabel* m_heading;
    QTextEdit* m_text;
    QString m_name;
};

// A docking pane that makes what it shows when it is first needed. The main
// window asks for every pane's contents right after its first paint; whatever
// reads them earlier (Contents(), or a pane's Panel()) gets them made at once.
// Until then the pane holds an empty placeholder, so that the window can be
// built, laid out as the user left it and shown without building the panes'
// contents first. The pane's name, caption and place are there from the start.
class CLazyPane : public QDockWidget {
    Q_OBJECT
public:
    // maker makes the contents with the pane as their parent (null: an empty widget).
    CLazyPane(const QString& caption, int id, std::function<QWidget*(QWidget* parent)> maker,
              QWidget* parent = nullptr);
    bool HasContents() const { return m_made; }
    // The contents, made now when they are not made yet.
    QWidget* Contents();

signals:
    // The contents were just made (at the first call of Contents()).
    void contentsMade(QWidget* contents);

protected:
    // For panes that set their maker once they are constructed.
    CLazyPane(const QString& caption, int id, QWidget* parent);
    void SetMaker(std::function<QWidget*(QWidget* parent)> maker) { m_maker = std::move(maker); }

private:
    std::function<QWidget*(QWidget* parent)> m_maker;
    bool m_made = false;
};

// "Style Assistant" pane: hosts the style-assistant panel.
class COutputWnd : public CLazyPane {
    Q_OBJECT
public:
    explicit COutputWnd(QWidget* parent = nullptr);
    AssistantPanel* Panel();

private:
    AssistantPanel* m_panel = nullptr;
};

// "Thesaurus" pane: the thesaurus pane dialog under a small toolbar.
class CPropertiesWnd : public CLazyPane {
    Q_OBJECT
public:
    explicit CPropertiesWnd(QWidget* parent = nullptr);
    ThesaurusPanel* Panel();
    QToolBar* ToolBar();
    QAction* Action(int id);
    void UpdateCommandStates();
    // Toolbar commands.
    void OnSwapDictionaries();
    void OnWordSpelling();
    void OnDisplayAsText();
    // The user's choices the pane starts with ("SynSuggestions", "SynColorView").
    static bool SuggestionsSetting();
    static bool CloudViewSetting();

signals:
    void deepDiveRequested();
    void spellingSuggestionsRequested(const QString& word);
    void cloudViewChanged(bool cloud);

private:
    QWidget* MakeContents(QWidget* parent);
    // The toolbar's button of the command (the contents are made).
    QAction* ButtonOf(int id) const;

    ThesaurusPanel* m_panel = nullptr;
    QToolBar* m_toolBar = nullptr;
};

// "Word Board" pane: words the user collected while writing, in an item
// cloud (no caption, no add box, drop to delete, texts shortened after 20
// characters). A double-click on a word asks to insert it (wordActivated).
class CWordmemoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit CWordmemoryPanel(QWidget* parent = nullptr);
    // Adds the word (or finds it) and flashes it; nothing when the panel is hidden.
    void AddWord(const QString& word, uint32_t colour);
    QStringList Words() const;
    int FlashIndex() const { return m_flash; }
    tw::CTraitsWnd* Cloud() const { return m_cloud; }

signals:
    void wordActivated(const QString& word);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    tw::CTraitsWnd* m_cloud;
    int m_flash = -1;
};

class CWordMemoryWnd : public CLazyPane {
    Q_OBJECT
public:
    explicit CWordMemoryWnd(QWidget* parent = nullptr);
    CWordmemoryPanel* Panel();

signals:
    // The panel's wordActivated.
    void wordActivated(const QString& word);

private:
    CWordmemoryPanel* m_panel = nullptr;
};
