#pragma once
// The grid control's dialogs: the wordsheet settings (cell size and web
// search), replace in selection, and the small modeless find dialog. Fields
// go in and come out as structs; the edits have object names for tests.
#include <QDialog>
#include <QPointer>

#include "items/TraitsItemList.h"
#include "platform/DialogFields.h"
#include "platform/SettingsDialog.h"
#include "sheets/GridWeb.h"
#include "sheets/GridWnd.h"

class QCheckBox;
class QLineEdit;
class QSlider;
namespace tw { class CColorWell; class CTitleEdit; class CTraitsWnd; }

// The web search part is the program's setting: its OK runs the store the
// opener gives it (SetStore); the cell size is the sheet's own.
class CGridSettingsDlg : public tw::SettingsDialog {
    Q_OBJECT
public:
    CGridSettingsDlg(int zoom, const GridSearchSettings& search, QWidget* parent = nullptr);
    int Zoom() const;
    GridSearchSettings Search() const;
    // The preview: "Search word" with its blank replaced.
    QString Preview() const;
    // The four presets (0 to 3), as their buttons set them.
    static GridSearchSettings Preset(int index);
    void ApplyPreset(int index);
    // Cancel, Escape and the close box ask before changed settings go.
    void reject() override;

protected:
    bool TakeFields() override;

private:
    void UpdatePreview();
    // Shows the search settings, a preset's values as given text.
    void ShowSearch(const GridSearchSettings& search);
    QSlider* m_zoom;
    // A value one of the presets puts there gives way whole to the writer's first text.
    tw::CTitleEdit* m_url;
    tw::CTitleEdit* m_suffix;
    tw::CTitleEdit* m_replace;
    QLineEdit* m_preview;
    tw::DialogFields m_Shown;   // the settings as the dialog opened on them
};

class CGridSelRepDlg : public QDialog {
    Q_OBJECT
public:
    CGridSelRepDlg(const GridReplaceSettings& settings, QWidget* parent = nullptr);
    ~CGridSelRepDlg() override;
    GridReplaceSettings Settings() const;
    tw::CTraitsWnd* Palette() const { return m_palette; }
    TraitsItemList& PaletteList() { return m_list; }
    uint32_t SelectedColor() const { return m_color; }
    bool EndOfWordEnabled() const;
    static constexpr const char* kPaletteFile = "gridfindcolors.clr";

private:
    void UpdateEndOfWord();
    TraitsItemList m_list;
    tw::CTraitsWnd* m_palette;
    tw::CColorWell* m_well;
    uint32_t m_color;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_case;
    QCheckBox* m_endOfWord;
    QCheckBox* m_delete;
    QCheckBox* m_colour;
};

class CGridSimpleFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CGridSimpleFindDlg(CGridWnd* owner);
    ~CGridSimpleFindDlg() override;
    // The owner is going away: the dialog never reaches it again.
    void ForgetOwner() { m_owner = nullptr; }
    CGridWnd* Owner() const { return m_owner; }
    void FindNextClicked();

private:
    QPointer<CGridWnd> m_owner;
    QLineEdit* m_text;
    QCheckBox* m_matchCase;
};
