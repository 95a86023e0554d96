#pragma once
// The "Custom Keyword Highlighting" dialog: the words of the eight keyword
// categories that highlight mode 1 marks, one field per category under a
// banner that previews the category's mark (a zigzag underline for the first
// two, a coloured box for the others). A click on a banner renames the
// category's label at once; OK stores the words; "Save as default set for new
// projects" writes the list as it stands (without the unconfirmed words) to
// the user's "default.kwd". Works directly on the project's list. Cancel,
// Escape and the close box ask before words typed in the fields go.
#include <array>

#include <QDialog>

#include "platform/ColorRef.h"

class QPlainTextEdit;
class UserKeywordList;
namespace tw {
class CHelpStatic;
class CTitleWnd;
} // namespace tw

class CSettingsKWdlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCategories = 8;
    // Category shown at each place, left then right, row by row.
    static constexpr std::array<int, kCategories> kPlaceCategory = {0, 1, 4, 6, 3, 2, 7, 5};

    explicit CSettingsKWdlg(QWidget* parent = nullptr);

    UserKeywordList* m_KeywordList = nullptr;
    // The fields' texts, by category.
    std::array<QString, kCategories> m_strWords;

    // Builds the banners and fills the fields from the list (exec() calls it).
    void OnInitDialog();
    void CustomizeLabel(int index);
    void OnSaveAsDefault();
    void accept() override;
    void reject() override;

    tw::CTitleWnd* Banner(int category) const { return m_banners[size_t(category)]; }
    QPlainTextEdit* WordField(int category) const { return m_fields[size_t(category)]; }
    // The colour of a field's background (COLORREF).
    tw::COLORREF FieldColor(int category) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetupSquiggleBanner(int index);
    void SetupBoxBanner(int index);
    void RefreshBannerTitles();
    void SetFieldColor(int category, tw::COLORREF color);
    tw::COLORREF ButtonFace() const;

    std::array<tw::CTitleWnd*, kCategories> m_banners{};
    std::array<QPlainTextEdit*, kCategories> m_fields{};
    tw::CHelpStatic* m_help = nullptr;
    bool m_initialised = false;
    std::array<QString, kCategories> m_opened;   // the fields as they were filled
};
