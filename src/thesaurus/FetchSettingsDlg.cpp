#include "thesaurus/FetchSettingsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {
QCheckBox* box(QWidget* parent, const char* text, int id, int value)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QStringLiteral("check%1").arg(id));
    b->setChecked(value != 0);
    return b;
}
int checked(const QCheckBox* b)
{
    return b->isChecked() ? 1 : 0;
}
bool readInt(const QLineEdit* e, int& value)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}
} // namespace

CFetchSettingsDlg::CFetchSettingsDlg(const FetchSettings& s, QWidget* parent)
    : tw::SettingsDialog(parent, QStringLiteral("The lookup settings were not saved.")), m_Settings(s)
{
    setWindowTitle(QStringLiteral("Lookup Settings"));
    m_ForceSearch = box(this, "Force Search even if entry exist*", 1048, s.forceSearch);
    m_ForceNonMulti = box(this, "Force Search non-multi items", 1148, s.forceNonMulti);
    m_ForceNonMulti->hide();   // its value comes only from the editor
    m_VerifyLexicon = box(this, "Verify with Lexicon first (will speed up web fetch, but omit archaic entries)", 1093,
                          s.verifyLexicon);
    m_MainFirst = box(this, "Use Main Thesurus First and skip web search if match found", 1139, s.mainThesaurusFirst);
    m_Recursive = box(this, "Recursive Index - Add found Words back to the Index*", 1159, s.recursiveIndex);
    const int passIds[7] = {1054, 1049, 1050, 1051, 1052, 1053, 1150};
    for (int p = 0; p < 7; ++p) {
        const QByteArray text = QStringLiteral("Use Web Pass %1").arg(p + 1).toLatin1();
        m_Pass[p] = box(this, text.constData(), passIds[p], s.pass[p]);
    }
    m_IgnoreHyphenated = box(this, "Ignore headwords with hyphens (-)", 1144, s.ignoreHyphenated);
    m_Strict = box(this, "Use Strict Rules", 1141, s.strictRules);
    m_Antonyms = box(this, "Get Antonyms", 1091, s.antonyms);
    m_SkipCapitalised = box(this, "Skip words with Capitals", 1157, s.skipCapitalised);
    m_MaxWords = tw::NewValueEdit(this);
    m_MaxWords->ShowValue(QString::number(s.maxWordsPerClass), s.maxWordsPerClass == FetchSettings{}.maxWordsPerClass);
    m_MaxWords->setObjectName(QStringLiteral("edit1012"));
    m_MaxWords->setMaximumWidth(60);
    m_Pause = new QLineEdit(QString::number(s.pauseMs), this);
    m_Pause->setObjectName(QStringLiteral("edit1001"));
    m_Pause->hide();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_ForceSearch);
    top->addWidget(m_ForceNonMulti);
    top->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(m_VerifyLexicon);
    layout->addWidget(m_MainFirst);
    layout->addWidget(m_Recursive);
    auto* heading = new tw::CHeadStatic(QStringLiteral("Web Fetch"), this);
    heading->setObjectName(QStringLiteral("head1142"));
    heading->setMinimumHeight(fontMetrics().height() + 8);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    for (int p = 0; p < 7; ++p)
        grid->addWidget(m_Pass[p], p, 0);
    auto* maxRow = new QHBoxLayout;
    maxRow->addWidget(m_MaxWords);
    maxRow->addWidget(new QLabel(QStringLiteral("Max Words per POS type"), this));
    maxRow->addStretch(1);
    grid->addLayout(maxRow, 0, 1);
    grid->addWidget(m_Pause, 1, 1);
    grid->addWidget(m_IgnoreHyphenated, 2, 1);
    grid->addWidget(m_Strict, 3, 1);
    grid->addWidget(m_Antonyms, 4, 1);
    grid->addWidget(m_SkipCapitalised, 5, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_EmptyNoSearch = new QPushButton(this);
    m_EmptyNoSearch->setObjectName(QStringLiteral("emptyNoSearch"));
    m_EmptyNoSearch->setAutoDefault(false);
    m_EmptyNoSearch->hide();
    auto* forget = new QHBoxLayout;
    forget->addWidget(m_EmptyNoSearch);
    forget->addStretch(1);
    layout->addLayout(forget);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("* will reset"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFetchSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);
    m_Shown.Take(*this);
}

void CFetchSettingsDlg::OfferToEmptyNoSearchList(int count, std::function<bool(QString*)> empty)
{
    auto label = [](int n) { return QStringLiteral("Forget the words no web site knew (%1)").arg(n); };
    m_EmptyNoSearch->setText(label(count));
    m_EmptyNoSearch->setToolTip(QStringLiteral("The crawls skip these words; forgotten, they are looked up again"));
    m_EmptyNoSearch->setEnabled(count > 0);
    m_EmptyNoSearch->show();
    disconnect(m_EmptyNoSearch, nullptr, this, nullptr);
    connect(m_EmptyNoSearch, &QPushButton::clicked, this, [this, count, empty, label] {
        if (tw::ui::messageBox(this,
                               QStringLiteral("Forget the %1 words that no web site knew, so that the crawls look "
                                              "them up again?")
                                   .arg(count),
                               QString(), tw::ui::MB_YESNO | tw::ui::MB_DEFBUTTON2 | tw::ui::MB_ICONQUESTION)
            != tw::ui::IDYES)
            return;
        QString error;
        if (!empty || !empty(&error)) {
            tw::ui::messageBox(this, QStringLiteral("The list could not be emptied: ") + error, QString(),
                               tw::ui::MB_OK | tw::ui::MB_ICONERROR);
            return;
        }
        m_EmptyNoSearch->setText(label(0));
        m_EmptyNoSearch->setEnabled(false);
    });
}

bool CFetchSettingsDlg::TakeFields()
{
    FetchSettings s = m_Settings;
    if (!readInt(m_MaxWords, s.maxWordsPerClass)) {
        tw::ui::messageBox(this, QStringLiteral("Please enter an integer."), QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        m_MaxWords->setFocus();
        return false;
    }
    if (!readInt(m_Pause, s.pauseMs)) {
        tw::ui::messageBox(this, QStringLiteral("Please enter an integer."), QString(), tw::ui::MB_OK | tw::ui::MB_ICONWARNING);
        return false;
    }
    s.forceSearch = checked(m_ForceSearch);
    s.forceNonMulti = checked(m_ForceNonMulti);
    s.verifyLexicon = checked(m_VerifyLexicon);
    s.mainThesaurusFirst = checked(m_MainFirst);
    s.recursiveIndex = checked(m_Recursive);
    for (int p = 0; p < 7; ++p)
        s.pass[p] = checked(m_Pass[p]);
    s.ignoreHyphenated = checked(m_IgnoreHyphenated);
    s.strictRules = checked(m_Strict);
    s.antonyms = checked(m_Antonyms);
    s.skipCapitalised = checked(m_SkipCapitalised);
    m_Settings = s;
    return true;
}

void CFetchSettingsDlg::reject()
{
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the lookup settings in this window.\r\n\r\nSave the changes?"),
        QStringLiteral("Save")};
    if (tw::ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            accept();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

bool EditFetchSettings(FetchSettings& settings, tw::SettingsForm& shown, QWidget* parent)
{
    CFetchSettingsDlg dlg(settings, parent);
    dlg.SetStore([&dlg, &shown](QString* error) { return StoreFetchSettings(dlg.settings(), shown, error); });
    if (dlg.exec() != QDialog::Accepted)
        return false;
    settings = dlg.settings();
    return true;
}
