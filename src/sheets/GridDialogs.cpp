/*
 * Builds three wordsheet dialogs: zoom and web search settings, a replace over the selection, and
 * a find window. The first two are filled from values given to their constructors and hand back
 * what the widgets hold through getters, without touching a sheet themselves. The find window
 * instead calls its owner grid at each click and stays open. In the settings dialog, m_Shown
 * records the fields once they are filled, and reject asks it later whether something changed. The
 * replace dialog saves an edited palette at once, whichever button ends the dialog.
 */
#include "sheets/GridDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "controls/ColorControls.h"
#include "controls/SmallControls.h"
#include "controls/TitleControls.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"
#include "itemviews/TraitsWnd.h"
#include "sheets/SheetPalette.h"

// --- settings -------------------------------------------------------------------

GridSearchSettings CGridSettingsDlg::Preset(int index)
{
    // The index is the place of the example button: 1 to 3 have their own case, while 0 and every
    // other number get the default search. The button captions and the loop in ShowSearch count
    // the same four presets, so a new one must be added in all three places.
    GridSearchSettings s;
    switch (index) {
    case 1:
        s.url = QStringLiteral("https://www.powerthesaurus.org/");
        s.suffix = QStringLiteral("/synonyms");
        s.replaceSpace = QStringLiteral("%20");
        break;
    case 2:
        s.url = QStringLiteral("https://en.wiktionary.org/wiki/");
        s.suffix = QString();
        // Replacing a space by a space leaves the words as they are; the preview then reads
        // "Search word".
        s.replaceSpace = QStringLiteral(" ");
        break;
    case 3:
        s.url = QStringLiteral("https://www.rhymezone.com/r/rhyme.cgi?typeofrhyme=perfect&Word=");
        s.suffix = QString();
        s.replaceSpace = QStringLiteral("%20");
        break;
    default:
        s.url = GridSearchSettings::DefaultUrl();
        s.suffix = QString();
        s.replaceSpace = QStringLiteral("+");
        break;
    }
    return s;
}

CGridSettingsDlg::CGridSettingsDlg(int zoom, const GridSearchSettings& search, QWidget* parent)
    : tw::SettingsDialog(parent, QStringLiteral("The web search settings were not saved."))
{
    setWindowTitle(QStringLiteral("Wordsheet Settings"));
    auto* layout = new QVBoxLayout(this);

    auto* size = new QGroupBox(QStringLiteral("Font and Cell Size"), this);
    auto* sizeRow = new QHBoxLayout(size);
    m_zoom = new QSlider(Qt::Horizontal, size);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    // The range has to be set before the value: a new QSlider ends at 99 and would cut a zoom of
    // 110 down to that. Afterwards the slider holds its value within the range, so a zoom of 240
    // shows, and is returned, as 200.
    m_zoom->setRange(50, 200);
    m_zoom->setValue(zoom);
    auto* reset = new QPushButton(QStringLiteral("Default"), size);
    reset->setObjectName(QStringLiteral("default"));
    sizeRow->addWidget(m_zoom, 1);
    sizeRow->addWidget(reset);
    layout->addWidget(size);
    // 110 is also the zoom a new CGridData starts with. Only the slider moves; the search fields
    // keep their text.
    connect(reset, &QPushButton::clicked, this, [this] { m_zoom->setValue(110); });

    auto* web = new QGroupBox(QStringLiteral("Web search - in right click menu (Global setting for ALL projects)"), this);
    auto* grid = new QGridLayout(web);
    m_url = tw::NewValueEdit(web);
    m_url->setObjectName(QStringLiteral("url"));
    m_suffix = tw::NewValueEdit(web);
    m_suffix->setObjectName(QStringLiteral("suffix"));
    m_replace = tw::NewValueEdit(web);
    m_replace->setObjectName(QStringLiteral("replaceSpace"));
    // Runs before the preview field exists, so the textChanged connection, whose slot writes to
    // m_preview, is made only further down.
    ShowSearch(search);
    m_preview = new QLineEdit(web);
    m_preview->setObjectName(QStringLiteral("preview"));
    tw::showReadOnly(m_preview);
    grid->addWidget(new QLabel(QStringLiteral("URL"), web), 0, 0);
    grid->addWidget(m_url, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Suffix"), web), 1, 0);
    grid->addWidget(m_suffix, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Replace Spaces With"), web), 2, 0);
    grid->addWidget(m_replace, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Usually + or %20"), web), 2, 2);
    grid->addWidget(m_preview, 3, 1, 1, 2);
    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel(QStringLiteral("Example: "), web));
    const char* captions[] = {"DuckDuckGo", "Power Thesaurus", "Wiktionary", "RhymeZone"};
    // i is both the place in captions and the index for Preset, so the two orders must agree. The
    // lambda copies i, since the loop variable is gone by the time a button is clicked.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), web);
        b->setObjectName(QStringLiteral("preset%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { ApplyPreset(i); });
        presets->addWidget(b);
    }
    grid->addLayout(presets, 4, 0, 1, 3);
    layout->addWidget(web);
    connect(m_replace, &QLineEdit::textChanged, this, &CGridSettingsDlg::UpdatePreview);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both buttons go to this class's own accept and reject, so Cancel passes through the question
    // about unsaved changes.
    connect(buttons, &QDialogButtonBox::accepted, this, &CGridSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGridSettingsDlg::reject);
    layout->addWidget(buttons);
    // The fields were filled before textChanged was connected, so the first preview has to be made
    // by hand.
    UpdatePreview();
    m_Shown.Ignore(m_preview);   // made from the others
    // Must stay after the last change the constructor makes to a field: reject compares with what
    // is taken here, and a field filled later would count as typed by the user.
    m_Shown.Take(*this);
}

int CGridSettingsDlg::Zoom() const
{
    return m_zoom->value();
}

// Gives the fields as they stand, neither trimmed nor checked; the check of the URL is in
// TakeFields.
GridSearchSettings CGridSettingsDlg::Search() const
{
    GridSearchSettings s;
    s.url = m_url->text();
    s.suffix = m_suffix->text();
    s.replaceSpace = m_replace->text();
    return s;
}

QString CGridSettingsDlg::Preview() const
{
    return m_preview->text();
}

void CGridSettingsDlg::UpdatePreview()
{
    // The sample has one space, so "+" gives "Search+word" and "%20" gives "Search%20word"; an
    // empty field joins the two words. URL and suffix play no part, which is why only m_replace is
    // connected to this slot.
    m_preview->setText(QStringLiteral("Search word").replace(u' ', m_replace->text()));
}

void CGridSettingsDlg::ShowSearch(const GridSearchSettings& search)
{
    // Tells whether a value equals that field in one of the four presets. Each field is looked up
    // by itself through the member pointer: a preset's URL with a suffix of the user's own gives
    // true for the first and false for the second.
    const auto fromPreset = [](QString GridSearchSettings::*field, const QString& value) {
        for (int i = 0; i < 4; ++i)
            if (Preset(i).*field == value)
                return true;
        return false;
    };
    m_url->ShowValue(search.url, fromPreset(&GridSearchSettings::url, search.url));
    m_suffix->ShowValue(search.suffix, fromPreset(&GridSearchSettings::suffix, search.suffix));
    m_replace->ShowValue(search.replaceSpace, fromPreset(&GridSearchSettings::replaceSpace, search.replaceSpace));
}

void CGridSettingsDlg::ApplyPreset(int index)
{
    const GridSearchSettings s = Preset(index);
    m_url->ShowGivenText(s.url);
    m_suffix->ShowGivenText(s.suffix);
    m_replace->ShowGivenText(s.replaceSpace);
    // Called directly, so the preview is right whether or not setting the field raised
    // textChanged.
    UpdatePreview();
}

bool CGridSettingsDlg::TakeFields()
{
    // Only the URL can be refused; suffix and space replacement are accepted as typed. The user
    // has seen the reason by the time this returns false.
    if (!GridWebSearch::IsAcceptableUrl(m_url->text())) {
        tw::ui::messageBox(this, QStringLiteral("The URL must be a web address starting with http:// or https://."),
                           QString(), tw::ui::MB_OK);
        return false;
    }
    return true;
}

void CGridSettingsDlg::reject()
{
    // Escape in a QDialog also arrives at reject, so it meets the same question as the Cancel
    // button.
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You changed the settings in this window.\r\n\r\nSave the changes?"), QStringLiteral("Save")};
    // The dialog is dropped only when this returns true. The save path answers false because
    // accept sees to the closing itself, and a QDialog::reject after it would end the dialog a
    // second time, as cancelled.
    if (tw::ui::mayDropTypedText(this, m_Shown.Changed(*this), question, [this] {
            accept();   // closes the dialog, or says why it cannot
            return false;
        }))
        QDialog::reject();
}

// --- replace in selection -----------------------------------------------------------

CGridSelRepDlg::CGridSelRepDlg(const GridReplaceSettings& settings, QWidget* parent)
    : QDialog(parent), m_color(settings.color)
{
    setWindowTitle(QStringLiteral("Selection Replace"));
    auto* layout = new QGridLayout(this);
    m_find = new QLineEdit(settings.findText, this);
    m_find->setObjectName(QStringLiteral("find"));
    m_replace = new QLineEdit(settings.replaceText, this);
    m_replace->setObjectName(QStringLiteral("replace"));
    m_case = new QCheckBox(QStringLiteral("Case Sensitive"), this);
    m_case->setObjectName(QStringLiteral("caseSensitive"));
    m_case->setChecked(settings.caseSensitive != 0);
    m_endOfWord = new QCheckBox(QStringLiteral("End of the Word"), this);
    m_endOfWord->setObjectName(QStringLiteral("endOfWord"));
    m_endOfWord->setChecked(settings.endOfWord != 0);
    m_delete = new QCheckBox(QStringLiteral("Delete Cell"), this);
    m_delete->setObjectName(QStringLiteral("deleteCell"));
    m_delete->setChecked(settings.deleteIfNoMatch != 0);
    m_colour = new QCheckBox(QStringLiteral("Color Cell"), this);
    m_colour->setObjectName(QStringLiteral("colorCell"));
    m_colour->setChecked(settings.colorIfMatch != 0);
    m_well = new tw::CColorWell(this, m_color);
    m_well->setMinimumSize(40, 20);
    // The list is filled before the bar is made from it. The bar gets a pointer to m_list, not a
    // copy, so the member has to stay in place while the bar is in use.
    SheetPalette::Load(m_list, QString::fromLatin1(kPaletteFile), kPaletteColors5, 5);
    m_palette = SheetPalette::CreateBar(this, &m_list);
    m_palette->setObjectName(QStringLiteral("palette"));
    m_palette->setMinimumHeight(m_palette->CalcLayoutExtent());

    layout->addWidget(new QLabel(QStringLiteral("Find What"), this), 0, 0);
    layout->addWidget(m_find, 0, 1, 1, 3);
    layout->addWidget(new QLabel(QStringLiteral("Replace With"), this), 1, 0);
    layout->addWidget(m_replace, 1, 1, 1, 3);
    layout->addWidget(m_case, 2, 1);
    layout->addWidget(m_endOfWord, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("If No Match then"), this), 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("If Match then"), this), 3, 2);
    layout->addWidget(m_delete, 4, 1);
    layout->addWidget(m_colour, 4, 2);
    layout->addWidget(m_well, 4, 3);
    layout->addWidget(m_palette, 5, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 6, 0, 1, 4);

    connect(m_case, &QCheckBox::toggled, this, &CGridSelRepDlg::UpdateEndOfWord);
    // A swatch click takes the colour the list has for that id; a palette change takes the bar's
    // last colour and writes the list to the file straight away, so Cancel does not undo it. Other
    // notifications leave the colour alone. Choosing a colour does not tick Color Cell.
    connect(m_palette, &tw::CTraitsWnd::notify, this, [this](int code, int id) {
        if (code == tw::kNotifyItem) {
            m_color = SheetPalette::SwatchColor(m_list, id);
        } else if (code == tw::kNotifyEvent) {   // the palette changed
            m_color = m_palette->m_crLast;
            SheetPalette::Save(m_list, QString::fromLatin1(kPaletteFile));
        } else {
            return;
        }
        // The well keeps its colour in a plain field, so it needs both the new value and a request
        // to repaint.
        m_well->color = m_color;
        m_well->update();
    });
    // The boxes were ticked before toggled was connected, so the starting state is set here.
    UpdateEndOfWord();
}

CGridSelRepDlg::~CGridSelRepDlg() = default;

bool CGridSelRepDlg::EndOfWordEnabled() const
{
    return m_endOfWord->isEnabled();
}

void CGridSelRepDlg::UpdateEndOfWord()
{
    // Only greys the box; its tick stays, so turning Case Sensitive off and on again brings back
    // the earlier choice.
    m_endOfWord->setEnabled(m_case->isChecked());
}

GridReplaceSettings CGridSelRepDlg::Settings() const
{
    // Ticks become 1 or 0, the form the constructor reads back with != 0. End of the Word is
    // reported as ticked even while greyed, and the colour is filled in even when Color Cell is
    // off.
    GridReplaceSettings s;
    s.color = m_color;
    s.findText = m_find->text();
    s.replaceText = m_replace->text();
    s.caseSensitive = m_case->isChecked() ? 1 : 0;
    s.endOfWord = m_endOfWord->isChecked() ? 1 : 0;
    s.deleteIfNoMatch = m_delete->isChecked() ? 1 : 0;
    s.colorIfMatch = m_colour->isChecked() ? 1 : 0;
    return s;
}

// --- find -----------------------------------------------------------------------------

CGridSimpleFindDlg::CGridSimpleFindDlg(CGridWnd* owner) : QDialog(owner), m_owner(owner)
{
    // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere is
    // dangling once the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("FInd"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    label->setBuddy(m_text);
    m_matchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    auto* next = new QPushButton(QStringLiteral("&Find Next"), this);
    next->setObjectName(QStringLiteral("findNext"));
    // Enter in the text field starts a search.
    next->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_text, 0, 1);
    layout->addWidget(next, 0, 2);
    layout->addWidget(m_matchCase, 1, 0, 1, 2);
    layout->addWidget(cancel, 1, 2);
    connect(next, &QPushButton::clicked, this, &CGridSimpleFindDlg::FindNextClicked);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Cancel and Escape end the window as its close box does (it is deleted on close).
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CGridSimpleFindDlg::~CGridSimpleFindDlg()
{
    // Gives the keyboard back to the grid when the window goes. The owner is tested first, here
    // and in FindNextClicked, because both also allow for having none.
    if (m_owner)
        m_owner->setFocus();
}

void CGridSimpleFindDlg::FindNextClicked()
{
    // The window stays open, so further clicks search again with whatever the field holds then.
    // The tick is passed as it is, true meaning match case; CGridData::FindNext takes the opposite
    // sense, ignoreCase.
    if (m_owner)
        m_owner->FindNext(m_text->text(), m_matchCase->isChecked());
}
