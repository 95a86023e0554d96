#include "thesaurus/SynonymDlg.h"

#include <optional>

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "controls/GlobalScale.h"
#include "controls/PictureCombo.h"
#include "controls/FirstPaint.h"
#include "controls/TitleControls.h"
#include "itemviews/TraitsWnd.h"
#include "platform/Settings.h"
#include "core/UserDiffData.h"
#include "platform/CodePage.h"
#include "platform/StorableWords.h"
#include "platform/UiHooks.h"
#include "platform/WaitCursor.h"
#include "thesaurus/CloudItems.h"
#include "thesaurus/EntryRefetch.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/FetchProgressDlg.h"
#include "thesaurus/WebSources.h"

CMenuTextEdit::CMenuTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
}

QString CMenuTextEdit::GetSelectedText() const
{
    QString s = textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char(' ')).trimmed();
    while (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s.trimmed();
}

void CMenuTextEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* cloud = menu.addAction(m_strCloudCaption);
    QAction* replace = menu.addAction(QStringLiteral("Replace in Text"));
    menu.addSeparator();
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    const bool selected = textCursor().hasSelection();
    cloud->setEnabled(selected);
    replace->setEnabled(selected);
    copy->setEnabled(selected);
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == cloud)
        emit notify(CmdCloud);
    else if (chosen == replace)
        emit notify(CmdReplace);
    else if (chosen == copy)
        QPlainTextEdit::copy();
}

// ---------------------------------------------------------------------------

CSynonymDlg::CSynonymDlg(const SynonymHost& host, QWidget* parent)
    : QWidget(parent), m_Host(host), m_TitleBanner(new tw::CTitleWnd(this)), m_SecondBanner(new tw::CTitleWnd(this)),
      m_MainEdit(new CMenuTextEdit(this)), m_SecondEdit(new CMenuTextEdit(this)), m_Cloud(new tw::CTraitsWnd(this)),
      m_Combo(new tw::CBlackComboBox(this)), m_SpellingTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("SynonymDlg"));
    m_MainEdit->setObjectName(QStringLiteral("MainText1002"));
    m_SecondEdit->setObjectName(QStringLiteral("SecondText1003"));
    m_Combo->setObjectName(QStringLiteral("Dictionaries1023"));
    m_Cloud->setObjectName(QStringLiteral("SynonymCloud"));
    m_TitleBanner->setObjectName(QStringLiteral("TitleBanner"));
    m_SecondBanner->setObjectName(QStringLiteral("SecondBanner"));

    m_TitleBanner->lineCount = 2;
    m_TitleBanner->notificationCode = 1;
    m_SecondBanner->lineCount = 1;
    m_SecondBanner->notificationCode = 2;
    // The banner's pictures are read once the pane is on the screen: no picture
    // is decoded before the window's first paint.
    tw::AfterFirstPaint(this, [this] {
        m_TitleBanner->LoadDictionaryPictures(QStringLiteral("cloud.png"), QStringLiteral("spell.png"));
        m_TitleBanner->update();
    });
    m_TitleBanner->pictureMode = 0;

    QFont font = tw::menuFont();
    font.setWeight(QFont::Normal);
    const int h = std::abs(QFontInfo(font).pixelSize());
    font.setPixelSize(std::max(1, int(int(h * 1.2) * g_nGlobFontSize / 100.0)));
    m_MainEdit->setFont(font);
    m_SecondEdit->setFont(font);

    m_Cloud->m_strCaption.clear();
    m_Cloud->m_bArrowMode = 1;
    m_Cloud->m_bDeleteByDrop = 0;
    m_Cloud->m_bShowAddBox = 0;
    m_Cloud->SetTextSize(g_nGlobFontSize);

    m_SpellingTimer->setSingleShot(true);
    m_SpellingTimer->setInterval(1000);
    connect(m_SpellingTimer, &QTimer::timeout, this, &CSynonymDlg::OnTimer);
    connect(m_Cloud, &tw::CTraitsWnd::notify, this, &CSynonymDlg::OnCloudNotify);
    connect(m_TitleBanner, &tw::CTitleWnd::notify, this, [this](int, int) { OnBannerClick(false); });
    connect(m_SecondBanner, &tw::CTitleWnd::notify, this, [this](int, int) { OnBannerClick(true); });
    connect(m_MainEdit, &CMenuTextEdit::notify, this, [this](int code) { OnEditCommand(m_MainEdit, code); });
    connect(m_SecondEdit, &CMenuTextEdit::notify, this, [this](int code) { OnEditCommand(m_SecondEdit, code); });
    connect(m_Combo, &QComboBox::currentIndexChanged, this, &CSynonymDlg::OnDictionaryComboChange);

    FillDictionaryCombo();
    m_Concise = 1;
    m_ColorView = tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("SynColorView"), 1) != 0;
    m_Suggestions = tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("SynSuggestions"), 1) != 0;
    if (m_Host.setConcise)
        m_Host.setConcise(m_Concise != 0);
    if (m_Host.setColorView)
        m_Host.setColorView(m_ColorView != 0);
    SetColorView(m_ColorView != 0);
    LayOut();
}

void CSynonymDlg::SetColorView(bool cloud)
{
    m_ColorView = cloud ? 1 : 0;
    m_SecondEdit->setVisible(!cloud);
    m_SecondBanner->setVisible(!cloud);
    m_MainEdit->setVisible(!cloud);
    m_Cloud->setVisible(cloud);
    if (!cloud) {
        m_MainEdit->setPlainText(m_MainText);
        m_SecondEdit->setPlainText(m_SecondText);
    }
}

void CSynonymDlg::ShowEntry(const QString& title, const QString& subtitle, const QString& mainText,
                            const QString& secondTitle, const QString& secondSubtitle, const QString& secondText,
                            int misspelled, int more, uint32_t bandColour)
{
    if (m_Host.setConcise)
        m_Host.setConcise(m_Concise != 0);
    m_Misspelled = misspelled;
    m_Title = title;
    if (misspelled)
        m_TitleBanner->pictureMode = 2;
    else if (!subtitle.isEmpty())
        m_TitleBanner->pictureMode = 1;
    m_TitleBanner->SetTitle(title, subtitle, misspelled ? 1 : 0, bandColour);
    m_MainText = mainText;
    m_SecondText = secondText;
    m_SpellingTimer->stop();
    if (mainText.isEmpty() && misspelled && m_Suggestions) {
        m_SpellingWord = title;
        m_SpellingTimer->start();
    }
    if (m_ColorView) {
        m_Cloud->m_crAccent = bandColour;
        QString text = mainText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral(","));
        BuildCloudItems(text);
        if (more)
            m_Cloud->List()->AddItem(QStringLiteral("More..."), 0xFFFFFF, 0, 0, 0);
        m_Cloud->update();
    } else {
        m_SecondBanner->SetTitle(secondTitle, secondSubtitle, 0, 0xFFFFFF);
        m_MainEdit->setPlainText(m_MainText);
        m_SecondEdit->setPlainText(m_SecondText);
    }
}

void CSynonymDlg::BuildCloudItems(const QString& text)
{
    BuildCloudItemList(text, *m_Cloud->List());
    m_Cloud->m_nSelected = -1;
    m_Cloud->m_nHover = -1;
    m_Cloud->m_bButtonDown = 0;
}

void CSynonymDlg::ToggleConciseEntries()
{
    m_Concise = m_Concise ? 0 : 1;
    if (m_Host.setConcise)
        m_Host.setConcise(m_Concise != 0);
    if (m_Host.startLookup)
        m_Host.startLookup(TitleLookupWord(m_Title));
}

void CSynonymDlg::ShowFullEntry()
{
    // This one look-up only: the next ShowEntry copies the pane's flag back.
    if (m_Host.setConcise)
        m_Host.setConcise(false);
    if (m_Host.startLookup)
        m_Host.startLookup(TitleLookupWord(m_Title));
}

void CSynonymDlg::OnTimer()
{
    m_SpellingTimer->stop();
    if (m_Host.spellingSuggestions)
        m_Host.spellingSuggestions(m_SpellingWord);
}

void CSynonymDlg::OnCloudNotify(int code, int id)
{
    const TraitsItemList* list = m_Cloud->List();
    const int i = m_Cloud->m_nSelected;
    const bool valid = i >= 0 && i < list->GetSize();
    const QString text = valid ? list->items[size_t(i)].text : QString();
    const int kind = valid ? list->items[size_t(i)].kind : 0;
    if (code == tw::kNotifyItem) {
        if (id >= 0 && id < list->GetSize() && list->items[size_t(id)].text == QLatin1String("More..."))
            ShowFullEntry();
        return;
    }
    if (code != tw::kNotifyEvent || !valid)
        return;
    if (id == tw::kEventArrow) {
        if (text == QLatin1String("More..."))
            ShowFullEntry();
        else if (m_Host.deepDive)
            m_Host.deepDive(text, DeepDiveWordOf(m_TitleBanner->title), kind);
    } else if (id == tw::kEventDoubleClick && kind != 100) {
        if (m_Host.insertText)
            m_Host.insertText(text, 0);
    }
}

void CSynonymDlg::OnBannerClick(bool second)
{
    if (second) {
        if (m_Host.deepDive)
            m_Host.deepDive(DeepDiveWordOf(m_SecondBanner->title), QString(), 0);
        return;
    }
    if (m_Misspelled) {
        if (m_Host.spellingSuggestions)
            m_Host.spellingSuggestions(m_Title);
    } else if (m_Host.deepDive) {
        m_Host.deepDive(DeepDiveWordOf(m_TitleBanner->title), QString(), 0);
    }
}

void CSynonymDlg::OnEditCommand(CMenuTextEdit* edit, int code)
{
    const QString selected = edit->GetSelectedText();
    if (selected.isEmpty())
        return;
    if (code == CMenuTextEdit::CmdCloud && m_Host.deepDive)
        m_Host.deepDive(selected, QString(), 0);
    else if (code == CMenuTextEdit::CmdReplace && m_Host.insertText)
        m_Host.insertText(selected, 0);
}

// --- the dictionary list ------------------------------------------------------

void CSynonymDlg::SyncCombo()
{
    m_Filling = true;
    m_Combo->clear();
    m_Combo->pictureNames.clear();
    m_Combo->defaultPicture = m_Dictionaries.m_DefaultPicture;
    for (const DictionaryItem& item : m_Dictionaries.m_Items)
        m_Combo->AddItem(item.text, item.picture.isEmpty() ? m_Dictionaries.m_DefaultPicture : item.picture);
    m_Combo->setCurrentIndex(m_Dictionaries.m_Selected);
    m_Filling = false;
}

void CSynonymDlg::FillDictionaryCombo()
{
    const QStringList listed = m_Host.listDictionaries ? m_Host.listDictionaries() : QStringList();
    m_Dictionaries.Fill(listed, m_Host.findDataFile);
    SyncCombo();
}

void CSynonymDlg::OnDictionaryComboChange(int index)
{
    if (m_Filling)
        return;
    m_MainText = m_MainEdit->toPlainText();
    m_SecondText = m_SecondEdit->toPlainText();
    m_Dictionaries.m_Selected = index;
    ApplyDictionarySelection();
}

void CSynonymDlg::ApplyDictionarySelection()
{
    const QString name = m_Dictionaries.Apply();
    if (!name.isEmpty() && m_Host.selectThesaurus)
        m_Host.selectThesaurus(name);
}

void CSynonymDlg::SwitchDictionary(const QString& name)
{
    if (!m_Dictionaries.SelectName(name))
        return;
    m_Filling = true;
    m_Combo->setCurrentIndex(m_Dictionaries.m_Selected);
    m_Filling = false;
    ApplyDictionarySelection();
}

void CSynonymDlg::SelectDictionaryName(const QString& name)
{
    if (!m_Dictionaries.SelectName(name))
        return;
    m_Filling = true;
    m_Combo->setCurrentIndex(m_Dictionaries.m_Selected);
    m_Filling = false;
}

void CSynonymDlg::ReloadDictionaryList()
{
    const QStringList listed = m_Host.listDictionaries ? m_Host.listDictionaries() : QStringList();
    m_Dictionaries.Reload(listed, m_Host.findDataFile);
    SyncCombo();
}

// --- layout -------------------------------------------------------------------

void CSynonymDlg::LayOut()
{
    const int W = width() - 2;
    const int h1 = m_TitleBanner->largeSize * m_TitleBanner->lineCount;
    const int comboHeight = m_Combo->sizeHint().height();
    const int rest = height() - comboHeight - h1 - 4;
    const int half = rest / 2;
    m_Combo->setGeometry(0, 0, std::max(0, W - 2), comboHeight);
    int y = comboHeight + 2;
    m_TitleBanner->setGeometry(0, y, std::max(0, W), h1);
    y += h1;
    m_MainEdit->setGeometry(0, y, std::max(0, W), std::max(0, half));
    m_Cloud->setGeometry(0, y, std::max(0, W), std::max(0, rest));
    y += half;
    const int h2 = m_SecondBanner->largeSize * m_SecondBanner->lineCount;
    m_SecondBanner->setGeometry(0, y, std::max(0, W), h2);
    y += h2;
    m_SecondEdit->setGeometry(0, y, std::max(0, W), std::max(0, height() - y));
}

void CSynonymDlg::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void CSynonymDlg::RefetchEntry()
{
    if (m_Dictionaries.m_Selected >= 0 && m_Dictionaries.m_Current != DictionaryChoice::MainFile())
        return;
    // The user additions keep their head words in the code page: a word it
    // cannot hold is named and nothing is fetched or stored.
    const QString title = TitleLookupWord(m_Title);
    if (title.trimmed().isEmpty() || !tw::wordsCanBeStored(this, title))
        return;
    const std::string word = tw::cp::toCp1252(title);
    if (word.empty())
        return;
    if (!EntryRefetch::AnySourceSetUp()) {
        tw::ui::messageBox(this, NoWebSourceMessage(), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    m_LookupMaximum = tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("LookupMaxFetch"), 35);
    RefetchContext context;
    context.lexicon = m_Host.lexicon ? m_Host.lexicon() : nullptr;
    context.maximum = m_LookupMaximum;
    context.strict = tw::Settings::getInt(QStringLiteral("Settings"), QStringLiteral("LookupStrict"), 0);
    context.withThesaurus = m_Host.withThesaurus;
    CUserDiffData userData(QStringLiteral("Tamblewick"), QStringLiteral("Dictionaries"));
    userData.CreateUserFolder();
    const QString path = userData.GetUserFilePath(QStringLiteral("en_thesaurus.userdc"));
    context.userFilePath = path;
    RefetchResult result;
    const QPointer<CSynonymDlg> self(this);
    const SynonymHost host = m_Host;   // the job may outlive the pane (the events flow meanwhile)
    {
        CFetchProgressDlg progress;
        progress.ShowModeless(this);
        context.withThesaurus = host.withThesaurus;
        result = EntryRefetch(context).Run(word, progress);
        if (!self)
            return;
        if (m_Host.startLookup)
            m_Host.startLookup(tw::cp::fromCp1252(word));
    }
    if (result.merged && !result.saved)
        tw::ui::messageBox(this, QStringLiteral("The user additions could not be saved: %1\n%2").arg(path, result.error),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
    else if (!result.stopped && !result.fetched && result.asked > 0 && result.failed == result.asked)
        tw::ui::messageBox(this, WebLookupFailedMessage(result.failure), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
}

bool CSynonymDlg::CanSearchWebForRhymes()
{
    return CFetchData::ModeServed(5);
}

void CSynonymDlg::SearchWebForRhymes()
{
    const std::string word = tw::cp::toCp1252(TitleLookupWord(m_Title));
    if (!CanSearchWebForRhymes()) {
        tw::ui::messageBox(this, NoWebSourceMessage(), QString(), tw::ui::MB_OK | tw::ui::MB_ICONINFORMATION);
        return;
    }
    std::optional<tw::WaitCursor> wait(std::in_place);
    CFetchData fetcher;
    fetcher.m_Lexicon = m_Host.lexicon ? m_Host.lexicon() : nullptr;
    // Through the worker like every other look-up, so the window stays alive;
    // refused (nothing shown) while another look-up runs.
    const QPointer<CSynonymDlg> self(this);
    if (!fetcher.FetchMode5(word) || !self)
        return;   // refused, or the pane went while the events flowed
    wait.reset();
    if (fetcher.m_Outcome == CFetchData::Outcome::Failed) {
        tw::ui::messageBox(this, WebLookupFailedMessage(fetcher.m_Error), QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return;
    }
    m_MainText = tw::cp::fromCp1252(RhymesText(fetcher.m_Lists[0]));
    m_MainEdit->setPlainText(m_MainText);
    m_SecondEdit->setPlainText(m_SecondText);
}
