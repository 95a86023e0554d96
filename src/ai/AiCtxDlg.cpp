#include "ai/AiCtxDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "ai/AiDialogHook.h"
#include "ai/AiSettings.h"
#include "controls/SmallControls.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "platform/FileIO.h"
#include "platform/TypedText.h"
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

QPushButton* makeButton(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* wrapped(const QString& text)
{
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    return l;
}

double parseNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

QString twoPlaces(double v) { return QString::asprintf("%.2f", v); }

// The values the dialog offers: its presets and defaults.
constexpr int kPresetTokens[] = {4096, 8192, 16384, 32768};
constexpr int kDefaultTokens = 4096;
constexpr double kDefaultTemperature = 1.0;
constexpr double kDefaultTopP = 1.0;
constexpr double kGeminiTopP = 0.95;
constexpr int kGeminiTokens = 8192;

} // namespace

CAiCtxDlg::CAiCtxDlg(QWidget* parent)
    : SettingsDialog(parent, QStringLiteral("The context settings were not saved."))
{
    setWindowTitle(QStringLiteral("Context and Interference"));
    auto* top = new QVBoxLayout(this);

    top->addWidget(sectionHeader(QStringLiteral("Context Length")));
    auto* ctxRow = new QHBoxLayout;
    m_Context = NewValueEdit(this);
    m_Context->setObjectName(QStringLiteral("contextLength"));
    ctxRow->addWidget(m_Context);
    ctxRow->addWidget(new QLabel(QStringLiteral("tokens")));
    const struct { const char* text; const char* name; int tokens; } presets[] = {
        {"4K", "preset4k", kPresetTokens[0]}, {"8K", "preset8k", kPresetTokens[1]},
        {"16k", "preset16k", kPresetTokens[2]}, {"32k", "preset32k", kPresetTokens[3]}};
    for (const auto& p : presets) {
        auto* b = makeButton(QString::fromLatin1(p.text), p.name);
        const int tokens = p.tokens;
        connect(b, &QPushButton::clicked, this, [this, tokens] { OnPreset(tokens); });
        ctxRow->addWidget(b);
    }
    top->addLayout(ctxRow);
    top->addWidget(wrapped(QStringLiteral("The maximum context length in tokens the model will receive. The entire "
                                          "conversation will be truncated from the top to this size.\nSending large "
                                          "context also cost more money for paid models.")));
    top->addWidget(new QLabel(QStringLiteral("4096 tokens is about 2500-2800 words")));

    top->addWidget(sectionHeader(QStringLiteral("Ollama Context Length")));
    top->addWidget(wrapped(QStringLiteral("Ollama context length is capped at 2048. You can clone a modelfile with "
                                          "increased context length, then use that modelfile instead.")));
    auto* cloneRow = new QHBoxLayout;
    auto* clone = makeButton(QStringLiteral("Clone Current Ollama Model"), "clone");
    cloneRow->addWidget(clone);
    cloneRow->addWidget(new QLabel(QStringLiteral("with Context Length")));
    m_CloneContext = new QLineEdit;
    m_CloneContext->setObjectName(QStringLiteral("cloneContextLength"));
    tw::showReadOnly(m_CloneContext);
    cloneRow->addWidget(m_CloneContext);
    cloneRow->addWidget(new QLabel(QStringLiteral("tokens")));
    top->addLayout(cloneRow);
    m_CloneName = new QLabel;
    m_CloneName->setObjectName(QStringLiteral("cloneName"));
    top->addWidget(m_CloneName);
    top->addWidget(wrapped(QStringLiteral(" Make sure the model you are clonning can actually  support the new "
                                          "context lenght.")));

    top->addWidget(sectionHeader(QStringLiteral("Parameters")));
    auto* params = new QGridLayout;
    m_OverrideTemp = new QCheckBox(QStringLiteral("Override Temperature"));
    m_OverrideTemp->setObjectName(QStringLiteral("overrideTemperature"));
    m_OverrideTopP = new QCheckBox(QStringLiteral("Override Top_P"));
    m_OverrideTopP->setObjectName(QStringLiteral("overrideTopP"));
    m_TempSlider = new QSlider(Qt::Horizontal);
    m_TempSlider->setObjectName(QStringLiteral("temperatureSlider"));
    m_TempSlider->setRange(0, 150);
    m_TopPSlider = new QSlider(Qt::Horizontal);
    m_TopPSlider->setObjectName(QStringLiteral("topPSlider"));
    m_TopPSlider->setRange(0, 100);
    m_TempEdit = NewValueEdit(this);
    m_TempEdit->setObjectName(QStringLiteral("temperature"));
    m_TopPEdit = NewValueEdit(this);
    m_TopPEdit->setObjectName(QStringLiteral("topP"));
    params->addWidget(m_OverrideTemp, 0, 0);
    params->addWidget(new QLabel(QStringLiteral("How much variance to introduce")), 0, 1, 1, 2);
    params->addWidget(m_TempSlider, 1, 0, 1, 2);
    params->addWidget(m_TempEdit, 1, 2);
    params->addWidget(m_OverrideTopP, 2, 0);
    params->addWidget(new QLabel(QStringLiteral("Maximum cummulative robability for the next token")), 2, 1, 1, 2);
    params->addWidget(m_TopPSlider, 3, 0, 1, 2);
    params->addWidget(m_TopPEdit, 3, 2);
    top->addLayout(params);

    auto* buttons = new QHBoxLayout;
    auto* def = makeButton(QStringLiteral("Default"), "default");
    auto* google = makeButton(QStringLiteral("Google Gemini Defaults"), "googleDefaults");
    auto* ok = makeButton(QStringLiteral("OK"), "ok");
    auto* cancel = makeButton(QStringLiteral("Cancel"), "cancel");
    ok->setDefault(true);
    buttons->addWidget(def);
    buttons->addWidget(google);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(clone, &QPushButton::clicked, this, &CAiCtxDlg::OnClone);
    connect(def, &QPushButton::clicked, this, &CAiCtxDlg::OnDefault);
    connect(google, &QPushButton::clicked, this, &CAiCtxDlg::OnGoogleDefaults);
    connect(ok, &QPushButton::clicked, this, &CAiCtxDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_OverrideTemp, &QCheckBox::clicked, this, [this] { ReadFields(); EnableParameterControls(); });
    connect(m_OverrideTopP, &QCheckBox::clicked, this, [this] { ReadFields(); EnableParameterControls(); });
    connect(m_TempSlider, &QSlider::valueChanged, this, [this](int pos) {
        if (m_bShowing)
            return;
        m_Temperature = pos / 100.0;
        m_bShowing = true;
        m_TempEdit->SetWindowText(twoPlaces(m_Temperature));
        m_bShowing = false;
    });
    connect(m_TopPSlider, &QSlider::valueChanged, this, [this](int pos) {
        if (m_bShowing)
            return;
        m_TopP = pos / 100.0;
        m_bShowing = true;
        m_TopPEdit->SetWindowText(twoPlaces(m_TopP));
        m_bShowing = false;
    });
    connect(m_TempEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_Temperature = std::clamp(parseNumber(text), 0.0, 1.5);
        m_bShowing = true;
        m_TempSlider->setValue(int(m_Temperature * 100));
        m_bShowing = false;
    });
    connect(m_TopPEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_TopP = std::clamp(parseNumber(text), 0.0, 1.0);
        m_bShowing = true;
        m_TopPSlider->setValue(int(m_TopP * 100));
        m_bShowing = false;
    });
    connect(m_Context, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_CloneContext->setText(text);
        m_CloneName->setText(QStringLiteral("New model: %1_%2")
                                 .arg(m_CurrentOllamaModel.isEmpty() ? QStringLiteral("model") : m_CurrentOllamaModel)
                                 .arg(text.trimmed().toInt()));
    });
    resize(560, 0);
}

void CAiCtxDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    QDialog::showEvent(event);
}

int CAiCtxDlg::RunModal()
{
    OnInitDialog();
    return runAiDialog(*this);
}

QString CAiCtxDlg::CloneLabel() const { return m_CloneName->text(); }

void CAiCtxDlg::OnInitDialog()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_CloneContextLength = m_ContextLength;
    UpdateCloneLabel();
    EnableParameterControls();
    ShowFields();
    if (!m_Caption.isEmpty())
        setWindowTitle(m_Caption);
    m_Shown.Take(*this);
}

void CAiCtxDlg::reject()
{
    const ui::TypedTextQuestion question{
        QStringLiteral("The context settings were changed.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    if (ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            OnOK();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

bool CAiCtxDlg::ReadFields()
{
    m_bOverrideTemperature = m_OverrideTemp->isChecked() ? 1 : 0;
    m_bOverrideTopP = m_OverrideTopP->isChecked() ? 1 : 0;
    bool ok = false;
    const int context = m_Context->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::messageBox(this, QStringLiteral("Please enter an integer."));
        m_Context->setFocus();
        return false;
    }
    m_ContextLength = context;
    m_CloneContextLength = m_CloneContext->text().trimmed().toInt();
    m_Temperature = parseNumber(m_TempEdit->text());
    m_TopP = parseNumber(m_TopPEdit->text());
    return true;
}

void CAiCtxDlg::ShowFields()
{
    m_bShowing = true;
    m_OverrideTemp->setChecked(m_bOverrideTemperature != 0);
    m_OverrideTopP->setChecked(m_bOverrideTopP != 0);
    m_Context->ShowValue(QString::number(m_ContextLength),
                         std::find(std::begin(kPresetTokens), std::end(kPresetTokens), m_ContextLength) !=
                             std::end(kPresetTokens));
    m_CloneContext->setText(QString::number(m_CloneContextLength));
    m_TempEdit->ShowValue(twoPlaces(m_Temperature), twoPlaces(m_Temperature) == twoPlaces(kDefaultTemperature));
    m_TopPEdit->ShowValue(twoPlaces(m_TopP), twoPlaces(m_TopP) == twoPlaces(kDefaultTopP) ||
                                                 twoPlaces(m_TopP) == twoPlaces(kGeminiTopP));
    m_TempSlider->setValue(int(m_Temperature * 100));
    m_TopPSlider->setValue(int(m_TopP * 100));
    m_bShowing = false;
    EnableParameterControls();
}

void CAiCtxDlg::EnableParameterControls()
{
    m_TempSlider->setEnabled(m_bOverrideTemperature != 0);
    m_TempEdit->setEnabled(m_bOverrideTemperature != 0);
    m_TopPSlider->setEnabled(m_bOverrideTopP != 0);
    m_TopPEdit->setEnabled(m_bOverrideTopP != 0);
}

void CAiCtxDlg::UpdateCloneLabel()
{
    m_CloneContextLength = m_ContextLength;
    m_CloneName->setText(QStringLiteral("New model: %1_%2")
                             .arg(m_CurrentOllamaModel.isEmpty() ? QStringLiteral("model") : m_CurrentOllamaModel)
                             .arg(m_ContextLength));
}

void CAiCtxDlg::OnPreset(int tokens)
{
    if (!ReadFields())
        return;
    m_ContextLength = tokens;
    m_CloneContextLength = tokens;
    UpdateCloneLabel();
    ShowFields();
}

void CAiCtxDlg::OnDefault()
{
    if (!ReadFields())
        return;
    m_ContextLength = kDefaultTokens;
    m_Temperature = kDefaultTemperature;
    m_TopP = kDefaultTopP;
    m_bOverrideTemperature = 0;
    m_bOverrideTopP = 0;
    UpdateCloneLabel();
    ShowFields();
}

void CAiCtxDlg::OnGoogleDefaults()
{
    if (!ReadFields())
        return;
    m_bOverrideTemperature = 1;
    m_Temperature = kDefaultTemperature;
    m_bOverrideTopP = 1;
    m_TopP = kGeminiTopP;
    m_ContextLength = kGeminiTokens;
    UpdateCloneLabel();
    ShowFields();
}

void CAiCtxDlg::OnClone()
{
    if (!ReadFields())
        return;
    m_CloneContextLength = m_ContextLength;
    if (m_ContextLength <= 2048) {
        ui::messageBox(this, QStringLiteral("Context must be greater than 2048"));
        return;
    }
    if (m_CurrentOllamaModel.isEmpty()) {
        ui::messageBox(this, QStringLiteral("You are not using Ollama right now. Check Server Settings."));
        return;
    }
    // The name goes into a command and a model file: nothing but a plain model name.
    if (!IsSafeModelName(m_CurrentOllamaModel)) {
        ui::messageBox(this, QStringLiteral("The model name \"%1\" cannot be cloned: a model name may hold only "
                                            "letters, digits and . _ - : / and may not start with -")
                                 .arg(m_CurrentOllamaModel));
        return;
    }
    const QString newName = CloneModelName(m_CurrentOllamaModel, m_ContextLength);
    if (ui::messageBox(this,
                       QStringLiteral("Clone a modelfile from %1 with context length %2 into new model %3?")
                           .arg(m_CurrentOllamaModel)
                           .arg(m_ContextLength)
                           .arg(newName),
                       QString(), ui::MB_YESNO | ui::MB_ICONQUESTION)
        != ui::IDYES)
        return;
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Settings"));
    data.CreateUserFolder();
    const QString path = data.GetUserFilePath(QStringLiteral("modelfile.txt"));
    const QString text = ModelFileText(m_CurrentOllamaModel, m_ContextLength);
    if (path.isEmpty() || !saveFileAtomic(path, text.toStdString(), nullptr)) {
        ui::messageBox(this, QStringLiteral("Can't write to file"));
        return;
    }
    // "--" ends the options: the model's name is the last word, never one of them.
    if (!RunConsoleCommand(OllamaCreateCommand(newName, path))) {
        ui::messageBox(this, QStringLiteral("The terminal for \"ollama create\" could not be started; the model was "
                                            "not cloned. Set the TERMINAL variable to your terminal program."));
        return;
    }
    m_ClonedModel = newName;
}

void CAiCtxDlg::OnOK()
{
    if (!m_ClonedModel.isEmpty())
        ui::messageBox(this, QStringLiteral("The new clonned Ollama modelfile will be used. Check Server Settings."));
    accept();
}

} // namespace tw
