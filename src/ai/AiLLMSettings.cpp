/*
 * Builds the server settings dialog and carries a server choice from the caller's result fields
 * through the controls and back. Opening it lays the caller's server over the stored fields of
 * every kind and shows them. From then on m_Fields is the working copy: a handler reads the
 * controls into it, changes it and writes it back to the screen, so typing is not lost between
 * steps. "Set" goes through accept(): TakeFields checks the entries and fills the result, the
 * store function set in the constructor saves, and Stored reports a key that could not be kept.
 * Requests to a server run on the calling thread and block the dialog until they return.
 */
#include "ai/AiLLMSettings.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "ai/LlmClient.h"
#include "controls/ColorControls.h"
#include "controls/Statics.h"
#include "core/UserDiffData.h"
#include "platform/TypedText.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

namespace tw {

namespace {

// A section header bar; it has no size of its own in a layout.
CHeadStatic* sectionHeader(const QString& text)
{
    auto* h = new CHeadStatic(text);
    h->setMinimumHeight(24);
    return h;
}

QString helpText()
{
    const QStringList lines = {
        QStringLiteral("This will let you connect to various local or cloud endpoints."),
        QStringLiteral("- If the model hasn\u2019t been yet loaded on your local server, the first message you send will "
                       "take a long time to process until the model is fully loaded. Always check the server or "
                       "command window for its status."),
        QStringLiteral("- Each Chat can have different API settings, allowing you to use multiple servers or even "
                       "multiple models (from the cloud) in different chat windows."),
        QStringLiteral("- Chats will be storred on your local machine regardless if you use local or cloud."),
        QStringLiteral("- Ollama uses a command-line interface to download models. For example, 'ollama pull mistral' "
                       "will download the Mistral model."),
        QStringLiteral("- OpenRouter offers free models, but you\u2019ll need to obtain an API key from their website "
                       "first, which is free."),
        QStringLiteral("- For Goole API use URL: ") + kGoogleBaseUrl
            + QStringLiteral(" Set in CTX button temperature 1.0 and top_p 0.95 because currently google has some "
                             "weird defaults."),
        QString(),
        QStringLiteral("Click the 'How to Help' button for a much more comprehensive guide."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QLineEdit* makeEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Auto-default is switched off because QDialog would otherwise let Enter press whichever button
// has the focus. With it off, Enter in a field or on another button presses the one default
// button, "Set"; the space bar still presses the focused one.
QPushButton* makeButton(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The box appears only when KeyTravelsInClear says so; otherwise the result is true at once.
// Closing the box without choosing Yes counts as a refusal, and the caller must then send nothing.
bool ConfirmKeyTravel(QWidget* parent, const QString& url, const QString& key)
{
    // A key over plain HTTP to another machine travels unencrypted: asked
    // before anything is sent.
    return !KeyTravelsInClear(url, key)
           || ui::messageBox(parent, KeyInClearQuestion(), QString(), ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES;
}

// accepted remembers one server, compared as exact text: after a yes for A and then for B, A is
// asked about again, and so is A written with an extra slash. The key is not compared, so a new
// key for the same URL raises no new question. A refusal leaves accepted alone, and the next call
// asks again.
bool ConfirmKeyTravelOnce(QWidget* parent, const QString& url, const QString& key, QString& accepted)
{
    if (!KeyTravelsInClear(url, key) || accepted == url)
        return true;
    if (!ConfirmKeyTravel(parent, url, key))
        return false;
    accepted = url;
    return true;
}

CAiLLMSettings::CAiLLMSettings(QWidget* parent)
    : SettingsDialog(parent, QStringLiteral("The server settings were not saved."), QStringLiteral("Set"))
{
    // m_bKeySealed is reset on each attempt so that a key problem of an earlier "Set" is not
    // reported for this one. The caller's m_StoreChoice runs only after the fields were stored,
    // and an unset one counts as success.
    SetStore([this](QString* error) {
        m_bKeySealed = true;
        return m_Fields.Store(error, &m_bKeySealed) && (!m_StoreChoice || m_StoreChoice(error));
    });
    setWindowTitle(QStringLiteral("LLM Settings"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    auto* group = new QButtonGroup(this);
    // The position in this array is the server kind: it becomes the button id that idClicked hands
    // to OnKindChosen, the index ReadFields puts into m_ApiType, and the index ShowFields checks.
    // The order must therefore stay in step with the kApi constants, or a click would enable the
    // fields of another engine.
    const char* kindTexts[4] = {"Ooba WebUI", "Ollama", "LM Studio", "Openrouter/OpenAI API"};
    for (int i = 0; i < 4; ++i) {
        m_Kinds[i] = new QRadioButton(QString::fromLatin1(kindTexts[i]));
        m_Kinds[i]->setObjectName(QStringLiteral("kind%1").arg(i));
        group->addButton(m_Kinds[i], i);
    }
    // idClicked comes from a click by the user and not from setChecked, so ShowFields can check a
    // button without clearing the model list through OnKindChosen.
    connect(group, &QButtonGroup::idClicked, this, &CAiLLMSettings::OnKindChosen);

    // A caller without a server: the fields below are only what was last
    // entered for each kind, nothing is in use until "Set".
    m_NoServer = new QLabel(QStringLiteral("No server is set here yet: the fields show what was last entered for "
                                           "each kind. Choose one and press Set to use it."));
    m_NoServer->setObjectName(QStringLiteral("noServer"));
    m_NoServer->setWordWrap(true);
    m_NoServer->setVisible(false);
    left->addWidget(m_NoServer);
    left->addWidget(sectionHeader(QStringLiteral("Local LLM Engines")));
    auto* local = new QGridLayout;
    int row = 0;
    auto label = [](const char* t) { return new QLabel(QString::fromLatin1(t)); };
    local->addWidget(m_Kinds[0], row++, 0, 1, 3);
    m_WebUiUrl = makeEdit("webUiUrl");
    local->addWidget(label("Endpoint URL"), row, 0);
    local->addWidget(m_WebUiUrl, row++, 1, 1, 2);
    local->addWidget(m_Kinds[1], row, 0, 1, 2);
    m_Cmd = makeButton(QStringLiteral("CMD"), "cmd");
    local->addWidget(m_Cmd, row++, 2);
    m_OllamaUrl = makeEdit("ollamaUrl");
    m_OllamaModel = makeEdit("ollamaModel");
    m_FetchOllama = makeButton(QStringLiteral("Fetch Models"), "fetchOllama");
    local->addWidget(label("Endpoint URL"), row, 0);
    local->addWidget(m_OllamaUrl, row++, 1, 1, 2);
    local->addWidget(label("Model"), row, 0);
    local->addWidget(m_OllamaModel, row, 1);
    local->addWidget(m_FetchOllama, row++, 2);
    local->addWidget(m_Kinds[2], row++, 0, 1, 3);
    m_LmUrl = makeEdit("lmStudioUrl");
    m_LmModel = makeEdit("lmStudioModel");
    m_FetchLm = makeButton(QStringLiteral("Fetch Models"), "fetchLmStudio");
    local->addWidget(label("Endpoint URL"), row, 0);
    local->addWidget(m_LmUrl, row++, 1, 1, 2);
    local->addWidget(label("Model"), row, 0);
    local->addWidget(m_LmModel, row, 1);
    local->addWidget(m_FetchLm, row++, 2);
    left->addLayout(local);

    left->addWidget(sectionHeader(QStringLiteral("Cloud LLM Providers")));
    auto* cloud = new QGridLayout;
    row = 0;
    cloud->addWidget(m_Kinds[3], row++, 0, 1, 3);
    m_CloudUrl = makeEdit("cloudUrl");
    cloud->addWidget(label("Endpoint URL"), row, 0);
    cloud->addWidget(m_CloudUrl, row, 1);
    cloud->addWidget(label("/v1/chat/"), row++, 2);
    m_CloudKey = new CColorEdit;
    m_CloudKey->setObjectName(QStringLiteral("cloudKey"));
    m_CloudKey->setEchoMode(QLineEdit::Password);
    cloud->addWidget(label("API Key"), row, 0);
    cloud->addWidget(m_CloudKey, row++, 1, 1, 2);
    m_CloudModel = makeEdit("cloudModel");
    m_FetchCloud = makeButton(QStringLiteral("Fetch Models"), "fetchCloud");
    cloud->addWidget(label("Model"), row, 0);
    cloud->addWidget(m_CloudModel, row, 1);
    cloud->addWidget(m_FetchCloud, row++, 2);
    left->addLayout(cloud);

    auto* help = new CHelpStatic;
    help->text = helpText();
    help->setMinimumHeight(150);
    left->addWidget(help, 1);

    right->addWidget(sectionHeader(QStringLiteral("Models")));
    auto* filterRow = new QHBoxLayout;
    m_FilterEdit = makeEdit("filter");
    auto* filter = makeButton(QStringLiteral("Filter"), "filterButton");
    auto* clear = makeButton(QStringLiteral("Clear"), "clearButton");
    filterRow->addWidget(m_FilterEdit, 1);
    filterRow->addWidget(filter);
    filterRow->addWidget(clear);
    right->addLayout(filterRow);
    m_List = new QListWidget;
    m_List->setObjectName(QStringLiteral("models"));
    right->addWidget(m_List, 1);

    auto* buttons = new QHBoxLayout;
    auto* howTo = makeButton(QStringLiteral("How to guide"), "howTo");
    auto* test = makeButton(QStringLiteral("Test Connection"), "testConnection");
    auto* set = makeButton(QStringLiteral("Set"), "set");
    auto* cancel = makeButton(QStringLiteral("Cancel"), "cancel");
    set->setDefault(true);
    buttons->addWidget(howTo);
    buttons->addWidget(test);
    buttons->addStretch(1);
    buttons->addWidget(set);
    buttons->addWidget(cancel);
    right->addLayout(buttons);

    connect(m_Cmd, &QPushButton::clicked, this, &CAiLLMSettings::OnCmd);
    connect(m_FetchOllama, &QPushButton::clicked, this, [this] { OnFetchModels(kApiOllama); });
    connect(m_FetchLm, &QPushButton::clicked, this, [this] { OnFetchModels(kApiLmStudio); });
    connect(m_FetchCloud, &QPushButton::clicked, this, [this] { OnFetchModels(kApiCloud); });
    connect(filter, &QPushButton::clicked, this, &CAiLLMSettings::OnFilter);
    connect(clear, &QPushButton::clicked, this, &CAiLLMSettings::OnClearFilter);
    // This signal also comes when code clears or refills the list, not just on a click;
    // OnSelectModel sorts those out with m_bShowing.
    connect(m_List, &QListWidget::currentRowChanged, this, [this](int) { OnSelectModel(); });
    connect(howTo, &QPushButton::clicked, this, &CAiLLMSettings::OnHowTo);
    connect(test, &QPushButton::clicked, this, &CAiLLMSettings::OnTestConnection);
    connect(set, &QPushButton::clicked, this, &CAiLLMSettings::OnSet);
    // reject is virtual, so this reaches the override below and its question about changed fields.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 560);
}

void CAiLLMSettings::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

int CAiLLMSettings::RunModal()
{
    // Filled before the hook gets the dialog, so that the hook finds the controls already holding
    // the caller's server.
    OnInitDialog();
    return runAiDialog(*this);
}

void CAiLLMSettings::OnInitDialog()
{
    // Both RunModal and showEvent come here, and a second pass would overwrite what was typed. The
    // caller must set the result fields, m_ApiType and m_Caption before the first of them, since
    // later changes are not picked up.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // The order matters: Load replaces the whole of m_Fields, so the caller's kind and server go
    // in after it. Without a caller URL the loaded values stay as they are and the notice about a
    // missing server shows.
    m_Fields = LlmServerFields::Load();
    m_Fields.kind = m_ApiType;
    if (!m_ResultUrl.isEmpty())
        m_Fields.Override(m_ApiType, m_ResultUrl, m_ResultKey, m_ResultModel);
    m_NoServer->setVisible(m_ResultUrl.isEmpty());
    m_CloudKey->setBackgroundColor(RGB(255, 251, 215));
    // What is stored shows as text; the usual values only as suggestions.
    const LlmServerFields& suggested = LlmServerFields::Suggested();
    m_WebUiUrl->setPlaceholderText(suggested.webUiUrl);
    m_OllamaUrl->setPlaceholderText(suggested.ollamaUrl);
    m_LmUrl->setPlaceholderText(suggested.lmStudioUrl);
    m_CloudUrl->setPlaceholderText(suggested.cloudUrl);
    m_CloudModel->setPlaceholderText(suggested.cloudModel);
    ShowFields();
    RefreshModelList();
    EnableEngineControls();
    if (!m_Caption.isEmpty())
        setWindowTitle(m_Caption);
    // The snapshot that reject compares with is taken last, once the controls are filled, or the
    // filling itself would count as an edit. The filter is left out because it is no setting:
    // typing there must not raise the question about saving.
    m_Shown.Ignore(m_FilterEdit);
    m_Shown.Take(*this);
}

void CAiLLMSettings::reject()
{
    const ui::TypedTextQuestion question{
        QStringLiteral("The server settings were changed.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    // The save action returns false even when "Set" succeeds: accept() has then already ended the
    // dialog, and a QDialog::reject after it would turn the result into a cancel.
    if (ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            OnSet();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

// Fields of all four kinds are read, disabled ones too, so values typed for one kind survive a
// switch to another. An empty field stays empty in m_Fields; suggestions are filled in only on
// copies made by WithSuggestions, and are not stored as if the user had typed them.
void CAiLLMSettings::ReadFields()
{
    for (int i = 0; i < 4; ++i)
        if (m_Kinds[i]->isChecked())
            m_ApiType = i;
    m_Fields.kind = m_ApiType;
    m_Fields.webUiUrl = m_WebUiUrl->text();
    m_Fields.ollamaUrl = m_OllamaUrl->text();
    m_Fields.ollamaModel = m_OllamaModel->text();
    m_Fields.lmStudioUrl = m_LmUrl->text();
    m_Fields.lmStudioModel = m_LmModel->text();
    m_Fields.cloudUrl = m_CloudUrl->text();
    // A pasted key often brings blanks or a line break along; no key has them.
    m_Fields.cloudKey = m_CloudKey->text().trimmed();
    m_Fields.cloudModel = m_CloudModel->text();
    m_Filter = m_FilterEdit->text();
}

void CAiLLMSettings::ShowFields()
{
    m_bShowing = true;
    // A kind outside 0 to 3 would index past m_Kinds, so it checks no button. ReadFields then
    // finds none checked and keeps the number it had.
    if (m_ApiType >= 0 && m_ApiType < 4)
        m_Kinds[m_ApiType]->setChecked(true);
    m_WebUiUrl->setText(m_Fields.webUiUrl);
    m_OllamaUrl->setText(m_Fields.ollamaUrl);
    m_OllamaModel->setText(m_Fields.ollamaModel);
    m_LmUrl->setText(m_Fields.lmStudioUrl);
    m_LmModel->setText(m_Fields.lmStudioModel);
    m_CloudUrl->setText(m_Fields.cloudUrl);
    m_CloudKey->setText(m_Fields.cloudKey);
    m_CloudModel->setText(m_Fields.cloudModel);
    m_FilterEdit->setText(m_Filter);
    m_bShowing = false;
}

// Only the chosen kind's controls can be used; the others are greyed but keep their text.
void CAiLLMSettings::EnableEngineControls()
{
    const int k = m_ApiType;
    m_WebUiUrl->setEnabled(k == kApiWebUi);
    // The casts give the braced list one element type; the loop could not deduce one from a mix of
    // edit and button pointers.
    for (QWidget* w : {static_cast<QWidget*>(m_OllamaUrl), static_cast<QWidget*>(m_OllamaModel),
                       static_cast<QWidget*>(m_FetchOllama), static_cast<QWidget*>(m_Cmd)})
        w->setEnabled(k == kApiOllama);
    for (QWidget* w : {static_cast<QWidget*>(m_LmUrl), static_cast<QWidget*>(m_LmModel),
                       static_cast<QWidget*>(m_FetchLm)})
        w->setEnabled(k == kApiLmStudio);
    for (QWidget* w : {static_cast<QWidget*>(m_CloudUrl), static_cast<QWidget*>(m_CloudKey),
                       static_cast<QWidget*>(m_CloudModel), static_cast<QWidget*>(m_FetchCloud)})
        w->setEnabled(k == kApiCloud);
}

// The typed text is read before anything else changes. The fetched names belong to the previous
// kind's server, so they are dropped; otherwise picking one would write it into the new kind's
// model field. The filter text stays for the next list.
void CAiLLMSettings::OnKindChosen(int kind)
{
    ReadFields();
    m_ApiType = kind;
    m_Fields.kind = kind;
    m_ModelArray.clear();
    RefreshModelList();
    EnableEngineControls();
}

void CAiLLMSettings::SetModelListFromText(const QString& text)
{
    m_ModelArray = ModelListFromText(text);
}

// m_ModelArray keeps the full list and only the widget is filtered, so a changed filter needs no
// new request. The flag is up meanwhile because clearing a list with a selected row changes the
// current row and calls OnSelectModel. A plain bool is enough, as this method and ShowFields do
// not call each other.
void CAiLLMSettings::RefreshModelList()
{
    m_bShowing = true;
    m_List->clear();
    m_List->addItems(FilterModels(m_ModelArray, m_Filter));
    m_bShowing = false;
}

// Gives the names on screen, after the filter, which can be fewer than m_ModelArray holds.
QStringList CAiLLMSettings::ListedModels() const
{
    QStringList out;
    for (int i = 0; i < m_List->count(); ++i)
        out << m_List->item(i)->text();
    return out;
}

// Asks with a copy that has the suggestions filled in, so an empty Ollama URL queries the
// suggested one while the field itself stays empty. The two local kinds pass the fixed word
// "no-key", which keeps the cloud key from going to them. Consent comes before the client is used,
// and on an error the method returns with the old list and filter untouched.
void CAiLLMSettings::OnFetchModels(int kind)
{
    ReadFields();
    const LlmServerFields fields = m_Fields.WithSuggestions();
    QString url, key = QStringLiteral("no-key"), model;
    if (kind == kApiOllama)
        url = fields.ollamaUrl;
    else if (kind == kApiLmStudio)
        url = fields.lmStudioUrl;
    else {
        url = fields.cloudUrl;
        key = fields.cloudKey;
        model = fields.cloudModel;
    }
    if (!ConfirmKeyTravel(this, url, key))
        return;
    LlmClient client(key.toStdString(), url.toStdString(), model.toStdString());
    const std::string text = client.ListModels();
    if (!client.lastError.empty()) {
        ui::messageBox(this, QString::fromStdString(client.lastError));
        return;
    }
    SetModelListFromText(QString::fromStdString(text));
    // Cleared before the refresh, which filters by this member and not by the edit field; an old
    // filter could hide all the new names. ShowFields then empties the field as well.
    m_Filter.clear();
    RefreshModelList();
    ShowFields();
}

void CAiLLMSettings::OnFilter()
{
    ReadFields();
    RefreshModelList();
}

// The member and the field are both emptied: with text left in the field, the next ReadFields
// would bring the old filter back.
void CAiLLMSettings::OnClearFilter()
{
    m_Filter.clear();
    m_FilterEdit->clear();
    RefreshModelList();
}

// Reads the controls first, because ShowFields at the end rewrites them all from m_Fields and
// would undo recent typing. The WebUI kind has no model field, so a pick changes nothing there.
void CAiLLMSettings::OnSelectModel()
{
    if (m_bShowing || !m_List->currentItem())
        return;
    ReadFields();
    const QString name = m_List->currentItem()->text();
    if (m_ApiType == kApiOllama)
        m_Fields.ollamaModel = name;
    else if (m_ApiType == kApiLmStudio)
        m_Fields.lmStudioModel = name;
    else if (m_ApiType == kApiCloud)
        m_Fields.cloudModel = name;
    ShowFields();
}

void CAiLLMSettings::FillResult()
{
    // A field left empty takes the suggestion it shows.
    const LlmServerChoice c = ChooseServer(m_Fields.WithSuggestions());
    m_ResultUrl = c.url;
    m_ResultKey = c.key;
    m_ResultModel = c.model;
}

// Tests what is typed now, saved or not, by way of the result fields. LM Studio is probed by
// listing its models, the other kinds by GetOllamaVersion.
void CAiLLMSettings::OnTestConnection()
{
    ReadFields();
    FillResult();
    if (!ConfirmKeyTravel(this, m_ResultUrl, m_ResultKey))
        return;
    LlmClient client(m_ResultKey.toStdString(), m_ResultUrl.toStdString(), m_ResultModel.toStdString());
    // The status is checked: an error page is no answer.
    const std::string text = m_ApiType == kApiLmStudio ? client.ListModels() : client.GetOllamaVersion(true);
    if (!client.lastError.empty())
        ui::messageBox(this, QString::fromStdString(client.lastError));
    else if (!text.empty())
        ui::messageBox(this, QStringLiteral("Response from the server received."));
}

void CAiLLMSettings::OnSet()
{
    accept();
}

// Returns false to keep the dialog open, each time after StoreRefused has put the URL back. The
// base URL is checked first, so an unusable one brings no Google notice; a missing key is reported
// after that notice, and the question about an unencrypted key comes last, when nothing else
// stands in the way.
bool CAiLLMSettings::TakeFields()
{
    ReadFields();
    // The checks come first: a "Set" they refuse stores nothing, so that
    // Cancel afterwards leaves every value as it was stored.
    m_CallerUrl = m_ResultUrl;
    FillResult();
    LlmServerChoice choice{m_ResultUrl, m_ResultKey, m_ResultModel, m_ApiType};
    bool google = false;
    const SetCheck check = CheckServerChoice(choice, m_CallerUrl, &google);
    if (check == SetCheck::NotBaseUrl) {
        ui::messageBox(this, BaseUrlMessage());
        StoreRefused();
        return false;
    }
    if (google)
        ui::messageBox(this, GoogleNoticeMessage());
    if (check == SetCheck::NeedsKey) {
        ui::messageBox(this, ApiKeyMessage());
        StoreRefused();
        return false;
    }
    if (!ConfirmKeyTravel(this, m_ResultUrl, m_ResultKey)) {
        StoreRefused();
        return false;
    }
    // Trimmed only once every check has passed, and only in the result: m_Fields keeps the URL as
    // it was typed.
    m_ResultUrl = StripTrailingSlashes(m_ResultUrl);
    return true;
}

void CAiLLMSettings::StoreRefused()
{
    // The caller reads nothing of a refused "Set"; the next one compares with its URL again.
    m_ResultUrl = m_CallerUrl;
}

// A key that could not be sealed is tracked apart from the store's own result, so it does not by
// itself undo the other saved values; the user is just told that the key is missing.
void CAiLLMSettings::Stored()
{
    if (!m_bKeySealed)
        ui::messageBox(this, QStringLiteral("The API key could not be stored safely and was not saved."),
                       QString(), ui::MB_OK | ui::MB_ICONWARNING);
}

void CAiLLMSettings::OnHowTo()
{
    const CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("AISettings"));
    QString guide = data.FindDataFile(kSetupGuideFile);
    // When the search finds nothing, the factory path is put together anyway, so that the message
    // below can name the place where the guide was expected.
    if (guide.isEmpty())
        guide = data.GetFactoryFolder() + u'/' + kSetupGuideFile;
    if (!QFileInfo::exists(guide)) {
        ui::messageBox(this, QStringLiteral("The setup guide is not there (%1): please go to ").arg(guide) + kMakerSite);
        return;
    }
    ui::openExternal(this, guide);   // says why and where when the desktop refuses
}

void CAiLLMSettings::OnCmd()
{
    // Not reported to the user, as for a console that could not start.
    RunConsoleCommand({QStringLiteral("ollama"), QStringLiteral("--help")});
}

} // namespace tw
