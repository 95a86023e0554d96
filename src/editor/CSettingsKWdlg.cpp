/*
 * Shows and edits a keyword list through eight banner and field pairs. The constructor only builds
 * the widgets; the caller sets m_KeywordList afterwards, and the first show fills banners and
 * fields from it. From then on there are two paths back to the list: a banner click writes label
 * and description straight away, while typed words stay in the fields until accept() has checked
 * them all. Without a list the dialog still opens, with empty fields.
 */
#include "editor/CSettingsKWdlg.h"

#include <cstdlib>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/DrawHelpers.h"
#include "controls/Statics.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "editor/CSettingsKWCustDlg.h"
#include "platform/StorableWords.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "project/UserKeywordList.h"

namespace {

const char kHelpText[] =
    "The user keywords are project-wide keywords that will highlight certain words as you use them in the text. "
    "(You need to check Highlight User Keywords in menu Spelling)\r\nIt is entirely up to you how to use it. For "
    "example highlight words you use way-too often, or highlight names of your characters etc. You can also "
    "customize the Labels (just click on a label above the keywords)";

// The banner's click: the custom-control notification with the category as id.
constexpr int kBannerClicked = 8;

} // namespace

CSettingsKWdlg::CSettingsKWdlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Custom Keyword Highlighting"));
    auto* grid = new QGridLayout;
    for (int place = 0; place < kCategories; ++place) {
        // The loop runs over screen places, but names, ids and both arrays go by category. Place
        // 2, for example, is row 1, left column, and shows category 4, so its widgets land in slot
        // 4.
        const int category = kPlaceCategory[size_t(place)];
        auto* banner = new tw::CTitleWnd(this);
        banner->setObjectName(QStringLiteral("Banner%1").arg(category));
        banner->setFixedHeight(banner->largeSize + 4);
        banner->notificationCode = kBannerClicked;
        // The id comes back as the second argument of notify and is passed on as the category to
        // customize.
        banner->setControlId(category);
        connect(banner, &tw::CTitleWnd::notify, this, [this](int code, int id) {
            if (code == kBannerClicked)
                CustomizeLabel(id);
        });
        auto* field = new QPlainTextEdit(this);
        field->setObjectName(QStringLiteral("Words%1").arg(category));
        auto* cell = new QVBoxLayout;
        cell->setSpacing(0);
        cell->addWidget(banner);
        cell->addWidget(field, 1);
        grid->addLayout(cell, place / 2, place % 2);
        m_banners[size_t(category)] = banner;
        m_fields[size_t(category)] = field;
    }
    m_help = new tw::CHelpStatic(this);
    m_help->setObjectName(QStringLiteral("Help"));
    const QFontMetrics fm(font());
    // Eight vertical dialog units make one font height, so the help is 38 units tall: a height of
    // 16 gives 16 * 38 / 8 = 76 pixels.
    m_help->setFixedHeight(fm.height() * 38 / 8);

    auto* save = new QPushButton(QStringLiteral("Save as default set for new projects"), this);
    save->setObjectName(QStringLiteral("SaveAsDefault"));
    // Push buttons in a dialog are auto-default by default; without this, Enter could trigger the
    // save while this button has the focus.
    save->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(save, &QPushButton::clicked, this, &CSettingsKWdlg::OnSaveAsDefault);
    connect(ok, &QPushButton::clicked, this, &CSettingsKWdlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingsKWdlg::reject);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid, 1);
    top->addWidget(m_help);
    top->addLayout(buttons);
    // 505 x 409 dialog units.
    resize(fm.averageCharWidth() * 505 / 4, fm.height() * 409 / 8);
}

tw::COLORREF CSettingsKWdlg::ButtonFace() const
{
    // The Active group is named so that the colour stays the same when the window is inactive.
    return tw::fromQColor(palette().color(QPalette::Active, QPalette::Button));
}

void CSettingsKWdlg::showEvent(QShowEvent* event)
{
    // Filled before the base class handles the event, so the dialog appears with its contents in
    // place.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CSettingsKWdlg::OnInitDialog()
{
    // A dialog that is hidden and shown again gets another show event; filling twice would
    // overwrite words typed but not stored.
    if (m_initialised)
        return;
    m_initialised = true;
    // The fields use the menu font's pixel size enlarged by a fifth and cut to a whole number: 12
    // becomes 14. The lower bound of 1 below is there because Qt rejects a pixel size of zero or
    // less.
    const int h = int(std::abs(QFontInfo(tw::menuFont()).pixelSize()) * 1.2);
    for (QPlainTextEdit* field : m_fields) {
        QFont f = field->font();
        f.setPixelSize(std::max(1, h));
        field->setFont(f);
    }
    m_help->text = QString::fromLatin1(kHelpText);
    for (int i = 0; i < kCategories; ++i) {
        if (i < 2)
            SetupSquiggleBanner(i);
        else
            SetupBoxBanner(i);
        m_strWords[size_t(i)] = m_KeywordList ? m_KeywordList->GetCategoryWordsText(i) : QString();
        m_fields[size_t(i)]->setPlainText(m_strWords[size_t(i)]);
        // Read back from the field instead of copied from m_strWords, because the field turns CR
        // LF into a plain line feed. Compared with the original text, an untouched field of
        // several lines would count as edited in reject().
        m_opened[size_t(i)] = m_fields[size_t(i)]->toPlainText();
    }
}

void CSettingsKWdlg::SetFieldColor(int category, tw::COLORREF color)
{
    QPlainTextEdit* field = m_fields[size_t(category)];
    QPalette pal = field->palette();
    // Base is the palette role a text field paints its background with; FieldColor() reads the
    // same role.
    pal.setColor(QPalette::Base, tw::toQColor(color));
    field->setPalette(pal);
}

tw::COLORREF CSettingsKWdlg::FieldColor(int category) const
{
    return tw::fromQColor(m_fields[size_t(category)]->palette().color(QPalette::Base));
}

void CSettingsKWdlg::SetupSquiggleBanner(int index)
{
    tw::CTitleWnd* banner = m_banners[size_t(index)];
    banner->background = ButtonFace();
    const KeywordCategory* c = m_KeywordList ? m_KeywordList->GetCategory(index) : nullptr;
    // Without a category the banner keeps its default text and the field its palette colour; only
    // the background has been set.
    if (!c)
        return;
    banner->title = c->name;
    banner->subtitle = c->description;
    banner->underline = 1;
    banner->underlineColor = c->colour;
    banner->highlight = 0;
    SetFieldColor(index, 0xFFFFFF);
    banner->update();
}

void CSettingsKWdlg::SetupBoxBanner(int index)
{
    tw::CTitleWnd* banner = m_banners[size_t(index)];
    banner->background = ButtonFace();
    const KeywordCategory* c = m_KeywordList ? m_KeywordList->GetCategory(index) : nullptr;
    if (!c)
        return;
    banner->title = c->name;
    banner->subtitle = c->description;
    banner->underline = 0;
    banner->highlight = 1;
    // The field's colour below is mixed from this result, so the highlight has to be computed
    // first. Banner and field then show related shades of the category's colour.
    banner->highlightColor = tw::BlendColor(c->colour, ButtonFace(), 0.4);
    SetFieldColor(index, tw::BlendColor(banner->highlightColor, tw::COLORREF(0xFFFFFF), 0.2));
    banner->update();
}

void CSettingsKWdlg::RefreshBannerTitles()
{
    // Only the texts are renewed, as customizing changes nothing else; colours and underline stay
    // as the setup methods left them.
    for (int i = 0; i < kCategories; ++i) {
        if (const KeywordCategory* c = m_KeywordList ? m_KeywordList->GetCategory(i) : nullptr) {
            m_banners[size_t(i)]->title = c->name;
            m_banners[size_t(i)]->subtitle = c->description;
        }
        m_banners[size_t(i)]->update();
    }
}

void CSettingsKWdlg::CustomizeLabel(int index)
{
    // The pointer leads into the list itself, so the assignments after the dialog change the list
    // without a separate store step.
    KeywordCategory* c = m_KeywordList ? m_KeywordList->GetCategory(index) : nullptr;
    if (!c)
        return;
    CSettingsKWCustDlg dlg(this);
    dlg.m_strLabel = c->name;
    dlg.m_strDescription = c->description;
    // A label or description a new list starts with is the program's.
    static const UserKeywordList defaults;
    // Matched by the category's own index, not by its position in the list. Each flag is decided
    // separately: with a renamed label and an untouched description, only the description counts
    // as given.
    for (int i = 0; i < defaults.GetCategoryCount(); ++i)
        if (const KeywordCategory* d = defaults.GetCategory(i); d->index == c->index) {
            dlg.m_bGivenLabel = d->name == c->name;
            dlg.m_bGivenDescription = d->description == c->description;
        }
    if (!dlg.Run())
        return;
    // Stored at once: Cancel of this dialog keeps the new label.
    c->name = dlg.m_strLabel;
    c->description = dlg.m_strDescription;
    RefreshBannerTitles();
}

void CSettingsKWdlg::OnSaveAsDefault()
{
    if (!m_KeywordList)
        return;
    CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Settings"));
    // The folder is created before the path is used, as the first save may find none.
    data.CreateUserFolder();
    const QString path = data.GetUserFilePath(QStringLiteral("default.kwd"));
    QString error;
    // An empty path ends the test before SaveToFile() is tried. The message shows the error text
    // if there is one, otherwise the path.
    if (path.isEmpty() || !m_KeywordList->SaveToFile(path, &error)) {
        tw::ui::messageBox(this,
                           QStringLiteral("The default set for new projects could not be saved:\n%1")
                               .arg(error.isEmpty() ? path : error),
                           QString(), tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return;
    }
    tw::ui::messageBox(this, QStringLiteral("Saved as default for every new project"), QString(), tw::ui::MB_OK);
}

void CSettingsKWdlg::reject()
{
    bool edited = false;
    // Compares the present text with the filled one, so words typed and removed again raise no
    // question. Changed labels don't count here, as they are already in the list.
    for (int i = 0; i < kCategories; ++i)
        edited = edited || m_fields[size_t(i)]->toPlainText() != m_opened[size_t(i)];
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the keywords in this window.\r\n\r\nKeep the changes?")};
    // The lambda answers false whether accept() closed the dialog or a word kept it open; in both
    // cases QDialog::reject() must not follow and drop the words.
    if (tw::ui::mayDropTypedText(this, m_initialised && edited, question, [this] {
            accept();   // stays open, with a message, while a word cannot be stored
            return false;
        }))
        QDialog::reject();
}

void CSettingsKWdlg::accept()
{
    // Every field is checked before any is stored: a word the list cannot
    // hold keeps the dialog open with everything as typed.
    QStringList typed;
    for (const QPlainTextEdit* field : m_fields)
        typed << field->toPlainText();
    // Joined with line feeds so that the last word of one field and the first of the next don't
    // run together into one.
    if (!tw::wordsCanBeStored(this, typed.join(u'\n')))
        return;
    for (int i = 0; i < kCategories; ++i) {
        // The words as an edit control holds them: lines end with CR LF.
        QString text = m_fields[size_t(i)]->toPlainText();
        // Existing CR LF pairs are reduced to line feeds first; otherwise the next step would turn
        // "\r\n" into "\r\r\n".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
        // The member is set even without a list, so a caller can read the words by category after
        // OK.
        m_strWords[size_t(i)] = text;
        if (m_KeywordList)
            m_KeywordList->SetCategoryWords(i, text);
    }
    QDialog::accept();
}
