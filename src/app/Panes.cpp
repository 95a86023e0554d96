#include "app/Panes.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/GlobalScale.h"
#include "itemviews/TraitsWnd.h"
#include "platform/Settings.h"

namespace {

// The lowest byte is red and the third is blue, the reverse of the usual RRGGBB notation: 0x2571C8
// gives red 200, green 113, blue 37.
QColor fromColorref(uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// g_nGlobFontSize is a percentage: a 10 point font at 120 becomes 12 points. A font set in pixels
// reports a point size of -1 and is left as it is. The panels call this at construction, so a
// later change of the scale does not reach them.
QFont scaledFont(const QWidget* w)
{
    QFont f = w->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * g_nGlobFontSize / 100.0);
    return f;
}

} // namespace

namespace shell {
PanelFactories& panelFactories()
{
    // Made on the first call, so code that registers a factory early does not depend on the order
    // in which static objects are set up.
    static PanelFactories f;
    return f;
}
} // namespace shell

StandInThesaurusPanel::StandInThesaurusPanel(QWidget* parent)
    : QWidget(parent), m_heading(new QLabel(this)), m_text(new QTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // A label does not paint its own background by default; without this the colour that ShowEntry
    // puts in the palette would not show.
    m_heading->setAutoFillBackground(true);
    m_heading->setFont(scaledFont(this));
    m_text->setReadOnly(true);
    m_text->setFont(scaledFont(this));
    layout->addWidget(m_heading);
    layout->addWidget(m_text, 1);
}

void StandInThesaurusPanel::ShowEntry(const QString& title, const QString& description, const QString& entry,
                                      const QString& baseTitle, const QString& baseClasses, const QString& baseEntry,
                                      bool nothingFound, bool truncated, uint32_t colour)
{
    // Kept apart from the labels, because the heading below also takes in the description and the
    // "not found" note.
    m_title = title;
    m_colour = colour;
    QString heading = title;
    if (!description.isEmpty())
        heading += QStringLiteral("  ") + description;
    if (nothingFound)
        heading += QStringLiteral("  (not found)");
    m_heading->setText(heading);
    QPalette pal = m_heading->palette();
    pal.setColor(QPalette::Window, fromColorref(colour));
    m_heading->setPalette(pal);
    QString body = entry;
    if (truncated)
        body += QStringLiteral("\nMore...");
    // The base word's entry is added only in the text view, so the outcome depends on cloudView at
    // the time of the call; changing the flag later does not alter text already shown.
    if (!cloudView && !baseTitle.isEmpty())
        body += QStringLiteral("\n\n") + baseTitle + QLatin1Char(' ') + baseClasses + QLatin1Char('\n') + baseEntry;
    m_text->setPlainText(body);
}

QString StandInThesaurusPanel::ShownText() const
{
    return m_text->toPlainText();
}

StandInAssistantPanel::StandInAssistantPanel(QWidget* parent)
    : QWidget(parent), m_heading(new QLabel(this)), m_text(new QTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_heading->setFont(scaledFont(this));
    m_text->setReadOnly(true);
    layout->addWidget(m_heading);
    layout->addWidget(m_text, 1);
}

void StandInAssistantPanel::SetAssistantInfo(const QString& name, const QString& description, const QString&)
{
    m_name = name;
    m_heading->setText(description.isEmpty() ? name : name + QStringLiteral(" - ") + description);
}

void StandInAssistantPanel::ShowAssistantPreview(const QString& preview, const QString& name, int)
{
    m_text->setPlainText(name + QLatin1Char('\n') + preview);
}

void StandInAssistantPanel::ShowWord(const QString& word)
{
    // An empty word leaves the previous text standing.
    if (!word.isEmpty())
        m_text->setPlainText(word);
}

namespace {

// The panes' style: the program's own, except that the pictures of a pane's
// title-bar buttons are made once. The style makes them afresh each time a
// pane asks for them or for their size, which a pane does at every layout of
// its title bar (several times before the window first shows).
class PaneStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of base, so it must not be a style that someone else owns.
    explicit PaneStyle(QStyle* base) : QProxyStyle(base) {}
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // Other pictures go straight to the base style, since they may depend on the option and
        // the widget.
        if (which != SP_TitleBarNormalButton && which != SP_TitleBarCloseButton && which != SP_DockWidgetCloseButton)
            return QProxyStyle::standardIcon(which, option, widget);
        // The key is the kind of picture alone: the option and widget of the first pane to ask
        // decide the icon for the rest.
        auto made = m_buttons.find(which);
        if (made == m_buttons.end())
            made = m_buttons.insert(which, QProxyStyle::standardIcon(which, option, widget));
        return *made;
    }

private:
    // Mutable because standardIcon is const in QStyle yet fills this store.
    mutable QHash<int, QIcon> m_buttons;
};

// One for all panes, made from the program's style of the time; it goes
// with the application object.
QStyle* paneStyle()
{
    // A guarded pointer, since the application object deletes the style as its child; the pointer
    // then turns null instead of dangling.
    static QPointer<QStyle> shared;
    if (!shared) {
        // Makes a new style of the same name because the proxy will own it, and the application's
        // own style is not ours to give away. If the name cannot be created the result stays null,
        // and the panes keep the program's style.
        if (QStyle* base = QStyleFactory::create(QApplication::style()->name())) {
            shared = new PaneStyle(base);
            shared->setParent(qApp);
        }
    }
    return shared;
}

void setupPane(QDockWidget* pane, const QString& caption, int id)
{
    // setStyle does not take ownership, which is why one style can serve several panes.
    if (QStyle* style = paneStyle())
        pane->setStyle(style);
    pane->setWindowTitle(caption);
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so the ids
    // must be unique and stay the same between runs; 149 gives "pane149".
    pane->setObjectName(QStringLiteral("pane%1").arg(id));
    pane->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    pane->setAllowedAreas(Qt::AllDockWidgetAreas);
}

const QString kSettingsSection = QStringLiteral("Settings");
} // namespace

CLazyPane::CLazyPane(const QString& caption, int id, QWidget* parent) : QDockWidget(parent)
{
    setupPane(this, caption, id);
    // The placeholder that Contents() later replaces and deletes.
    setWidget(new QWidget(this));
}

CLazyPane::CLazyPane(const QString& caption, int id, std::function<QWidget*(QWidget* parent)> maker, QWidget* parent)
    : CLazyPane(caption, id, parent)
{
    m_maker = std::move(maker);
}

QWidget* CLazyPane::Contents()
{
    if (m_made)
        return widget();
    // Set before the maker runs, because the maker may come back here: Action() and Panel() call
    // Contents(). Such a call gets the placeholder instead of starting the maker a second time.
    m_made = true;
    QWidget* contents = m_maker ? m_maker(this) : nullptr;
    // Without a maker, or when it returns null, the pane stays empty for good, as m_made is
    // already set.
    if (!contents)
        contents = new QWidget(this);
    QWidget* placeholder = widget();
    setWidget(contents);
    // setWidget does not delete the widget it replaces, which would otherwise stay behind as a
    // hidden child of the pane.
    delete placeholder;
    emit contentsMade(contents);
    return contents;
}

COutputWnd::COutputWnd(QWidget* parent) : CLazyPane(QStringLiteral("Style Assistant"), 149, parent)
{
    SetMaker([this](QWidget* host) {
        if (shell::panelFactories().assistant)
            m_panel = shell::panelFactories().assistant(host);
        // Covers both a factory that is not registered and one that returned null, so m_panel is
        // set once the maker has run.
        if (!m_panel)
            m_panel = new StandInAssistantPanel(host);
        return m_panel->Widget();
    });
}

AssistantPanel* COutputWnd::Panel()
{
    Contents();
    return m_panel;
}

CPropertiesWnd::CPropertiesWnd(QWidget* parent) : CLazyPane(QStringLiteral("Thesaurus"), 150, parent)
{
    SetMaker([this](QWidget* host) { return MakeContents(host); });
}

bool CPropertiesWnd::SuggestionsSetting()
{
    // A missing setting counts as 1, so suggestions are on until the user switches them off; the
    // cloud view below works the same way.
    return tw::Settings::getInt(kSettingsSection, QStringLiteral("SynSuggestions"), 1) != 0;
}

bool CPropertiesWnd::CloudViewSetting()
{
    return tw::Settings::getInt(kSettingsSection, QStringLiteral("SynColorView"), 1) != 0;
}

// The maker of this pane. The order matters: the panel must exist before its flags are set, and
// the buttons before they are looked up by id and connected.
QWidget* CPropertiesWnd::MakeContents(QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(host);
    m_toolBar->setObjectName(QStringLiteral("toolbar185"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 15));
    if (shell::panelFactories().thesaurus)
        m_panel = shell::panelFactories().thesaurus(host);
    if (!m_panel)
        m_panel = new StandInThesaurusPanel(host);
    m_panel->suggestions = SuggestionsSetting();
    m_panel->cloudView = CloudViewSetting();

    struct Button { int id; const char* text; const char* tip; QStyle::StandardPixmap icon; };
    const Button buttons[] = {
        {154, "Deep Dive", "Synonyms", QStyle::SP_FileDialogContentsView},
        {151, "Swap Dictionaries", "Swap between Main and Last loaded", QStyle::SP_BrowserReload},
        {152, "Word Spelling", "Re-spell", QStyle::SP_DialogApplyButton},
        {0, nullptr, nullptr, QStyle::SP_CustomBase},
        {32996, "Lookup entry for General Thesaurus", "Re-Fetch Entry", QStyle::SP_ArrowDown},
        {32997, "Display Shortened Thesaurus", "Conciese Entries", QStyle::SP_FileDialogListView},
        {32998, "", "Display As Text", QStyle::SP_FileDialogDetailedView},
    };
    for (const Button& b : buttons) {
        // A null text marks the separator row.
        if (!b.text) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.tip));
        // The id kept as data is what ButtonOf searches for.
        a->setData(b.id);
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setStatusTip(QString::fromLatin1(b.text));
        a->setCheckable(b.id == 152 || b.id == 32997 || b.id == 32998);
    }
    connect(ButtonOf(154), &QAction::triggered, this, [this] { emit deepDiveRequested(); });
    connect(ButtonOf(151), &QAction::triggered, this, [this] { OnSwapDictionaries(); });
    connect(ButtonOf(152), &QAction::triggered, this, [this] { OnWordSpelling(); });
    connect(ButtonOf(32996), &QAction::triggered, this, [this] { m_panel->RefetchEntry(); });
    // "Search Web for Rhymes" has no button: it is in the context menu of the tool bar's strip.
    auto* rhymes = new QAction(QStringLiteral("Search Web for Rhymes"), host);
    // This action is not on the tool bar, so ButtonOf cannot find it; UpdateCommandStates looks it
    // up by this object name instead.
    rhymes->setObjectName(QStringLiteral("command32990"));
    rhymes->setStatusTip(QStringLiteral("Rhymes"));
    host->setContextMenuPolicy(Qt::ActionsContextMenu);
    host->addAction(rhymes);
    connect(rhymes, &QAction::triggered, this, [this] { m_panel->SearchWebForRhymes(); });
    // The click has already flipped the button's tick; the update then sets it from the panel,
    // which has the final say.
    connect(ButtonOf(32997), &QAction::triggered, this, [this] { m_panel->ToggleConciseEntries(); UpdateCommandStates(); });
    connect(ButtonOf(32998), &QAction::triggered, this, [this] { OnDisplayAsText(); });
    layout->addWidget(m_toolBar);
    layout->addWidget(m_panel->Widget(), 1);
    UpdateCommandStates();
    return host;
}

ThesaurusPanel* CPropertiesWnd::Panel()
{
    Contents();
    return m_panel;
}

QToolBar* CPropertiesWnd::ToolBar()
{
    Contents();
    return m_toolBar;
}

QAction* CPropertiesWnd::Action(int id)
{
    Contents();
    return ButtonOf(id);
}

// Searches the tool bar directly and does not build the contents, so m_toolBar must already exist.
// An unknown id gives null.
QAction* CPropertiesWnd::ButtonOf(int id) const
{
    for (QAction* a : m_toolBar->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

// Sets the buttons from the panel's current state and is called after each change made through
// this pane. It does not build the contents just to set their states.
void CPropertiesWnd::UpdateCommandStates()
{
    if (!HasContents())
        return;   // the buttons are set as they are made
    Action(151)->setEnabled(!m_panel->LastLoadedDictionary().isEmpty());
    Action(152)->setChecked(m_panel->suggestions);
    // Re-fetching and rhymes read the web: they need a web source.
    const bool sources = m_panel->CanRefetchEntry();
    // Needs both a web source and the main thesaurus as current dictionary. The tool tip names
    // just the missing source, so with a source and another dictionary the button is off under its
    // plain tip.
    Action(32996)->setEnabled(sources && m_panel->CurrentDictionary() == QStringLiteral("en_thesaurus.dic"));
    Action(32996)->setToolTip(sources ? QStringLiteral("Re-Fetch Entry")
                                      : QStringLiteral("Re-Fetch Entry (No web source is set up for this look-up)"));
    if (auto* rhymes = findChild<QAction*>(QStringLiteral("command32990"))) {
        const bool rhymeSource = m_panel->CanSearchWebForRhymes();
        rhymes->setEnabled(rhymeSource);
        rhymes->setToolTip(rhymeSource ? QStringLiteral("Search Web for Rhymes")
                                       : QStringLiteral("Search Web for Rhymes (No web source is set up for this look-up)"));
    }
    Action(32997)->setChecked(m_panel->ConciseEntries());
    // Inverted, because the button stands for the text view: it is ticked when the cloud is off.
    Action(32998)->setChecked(!m_panel->cloudView);
}

void CPropertiesWnd::OnSwapDictionaries()
{
    // Panel() builds the contents if need be, which is why m_panel can be used directly
    // afterwards.
    const QString last = Panel()->LastLoadedDictionary();
    if (last.isEmpty())
        return;
    // Goes back and forth: from the main thesaurus to the last loaded dictionary, and from any
    // other to the main one.
    m_panel->SwitchDictionary(m_panel->ShowsMainThesaurus() ? last : QStringLiteral("en_thesaurus.dic"));
    UpdateCommandStates();
}

void CPropertiesWnd::OnWordSpelling()
{
    ThesaurusPanel* panel = Panel();
    panel->suggestions = !panel->suggestions;
    tw::Settings::setInt(kSettingsSection, QStringLiteral("SynSuggestions"), panel->suggestions ? 1 : 0);
    // Switching on asks at once for suggestions for the word already shown; switching off emits
    // nothing.
    if (panel->suggestions)
        emit spellingSuggestionsRequested(panel->CurrentWord());
    UpdateCommandStates();
}

void CPropertiesWnd::OnDisplayAsText()
{
    ThesaurusPanel* panel = Panel();
    panel->cloudView = !panel->cloudView;
    tw::Settings::setInt(kSettingsSection, QStringLiteral("SynColorView"), panel->cloudView ? 1 : 0);
    emit cloudViewChanged(panel->cloudView);
    panel->SetCloudVisible(panel->cloudView);
    if (!panel->cloudView)
        panel->RefreshFromData();
    UpdateCommandStates();
}

CWordmemoryPanel::CWordmemoryPanel(QWidget* parent) : QWidget(parent), m_cloud(new tw::CTraitsWnd(this))
{
    m_cloud->m_strCaption.clear();
    m_cloud->m_bShowAddBox = 0;
    m_cloud->m_crAccent = 0x2571C8;
    m_cloud->m_nMaxTextLength = 20;
    m_cloud->SetTextSize(g_nGlobFontSize);
    // The cloud is not in a layout; resizeEvent keeps it as large as the panel.
    m_cloud->setGeometry(rect());
    connect(m_cloud, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        // The cloud reports several things through one signal; anything but a double click is
        // ignored here.
        if (code != tw::kNotifyEvent || id != tw::kEventDoubleClick)
            return;
        const TraitsItemList* list = m_cloud->List();
        const int i = m_cloud->m_nSelected;
        // The selection can be out of range, for instance when nothing is selected; the text is
        // then empty and no signal goes out.
        const QString text = i >= 0 && i < list->GetSize() ? list->items[size_t(i)].text : QString();
        if (!text.isEmpty())
            emit wordActivated(text);
    });
}

void CWordmemoryPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    m_cloud->setGeometry(0, 0, width(), height());
    m_cloud->update();
}

void CWordmemoryPanel::AddWord(const QString& word, uint32_t colour)
{
    // While the panel is hidden the word is dropped, not kept for later, so the board lists just
    // the words that came in while it was showing.
    if (!isVisible())
        return;
    // A word already on the board is flashed again through the index found here.
    const int index = m_cloud->List()->FindOrAddItem(word, colour);
    m_flash = index;
    m_cloud->StartFlash(index);
}

QStringList CWordmemoryPanel::Words() const
{
    QStringList words;
    m_cloud->List()->AppendTextsTo(words);
    return words;
}

CWordMemoryWnd::CWordMemoryWnd(QWidget* parent) : CLazyPane(QStringLiteral("Word Board"), 374, parent)
{
    SetMaker([this](QWidget* host) {
        m_panel = new CWordmemoryPanel(host);
        // Passes the panel's signal on as the pane's own, so others can connect to the pane before
        // the panel exists.
        connect(m_panel, &CWordmemoryPanel::wordActivated, this, &CWordMemoryWnd::wordActivated);
        return m_panel;
    });
}

CWordmemoryPanel* CWordMemoryWnd::Panel()
{
    Contents();
    return m_panel;
}
