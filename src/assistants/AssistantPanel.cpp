/*
 * Joins the search row, the banner and the word board of an assistant into one panel. User actions
 * go out through the callbacks in m_Host, each tested before use, so the panel also works with
 * some of them unset. Results come back through ShowWord, which reads the attached corpus and
 * updates the search box, view bar and board together. AttachCorpus must therefore come before
 * ShowWord, which does nothing without a corpus.
 */
#include "assistants/AssistantPanel.h"

#include <QKeyEvent>
#include <QPainter>

#include "assistants/AssistantWnd.h"
#include "assistants/LiveCorpus.h"
#include "assistants/PanelRules.h"
#include "controls/ColorControls.h"
#include "controls/GlobalScale.h"
#include "controls/OwnerButtons.h"
#include "controls/SmallControls.h"
#include "controls/TitleControls.h"
#include "core/UserDiffData.h"
#include "language/Dictionary.h"
#include "platform/CodePage.h"

namespace {

// The small pictures of the panel's buttons, drawn here: a strip of 16 x 16
// images on magenta (the icon buttons' transparent colour).
QImage iconStrip(bool graph)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (graph) {
        // The lines are drawn before the circles, so that the circles cover their ends.
        p.setPen(QPen(QColor(90, 90, 140), 1.2));
        p.drawLine(8, 8, 3, 3);
        p.drawLine(8, 8, 13, 4);
        p.drawLine(8, 8, 4, 13);
        p.drawLine(8, 8, 13, 12);
        p.setBrush(QColor(233, 152, 86));
        p.drawEllipse(QPointF(8, 8), 3, 3);
        p.setBrush(QColor(86, 181, 233));
        for (QPointF c : {QPointF(3, 3), QPointF(13, 4), QPointF(4, 13), QPointF(13, 12)})
            p.drawEllipse(c, 2, 2);
    } else {
        p.setPen(QColor(70, 90, 120));
        p.setBrush(QColor(255, 241, 200));
        // The half-pixel offsets put the one-pixel outline on pixel centres, which keeps it sharp
        // under antialiasing.
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(200, 113, 37));
        p.drawRect(QRectF(3.5, 5.5, 4, 2));
        p.setBrush(QColor(86, 181, 233));
        p.drawRect(QRectF(8.5, 5.5, 4, 2));
        p.setBrush(QColor(111, 86, 233));
        p.drawRect(QRectF(5.5, 9.5, 5, 2));
    }
    return img;
}

QImage magnifier()
{
    QImage img(32, 32, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(QPointF(13, 13), 7, 7);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18.5, 18.5), QPointF(26, 26));
    return img;
}

} // namespace

CAssistantPanel::CAssistantPanel(QWidget* parent)
    : QWidget(parent), m_TitleBanner(new tw::CTitleWnd(this)), m_WordViewBar(new tw::CColorfulButton(this)),
      m_PickButton(new tw::CArrowButton(this)), m_SearchEdit(new tw::CTitleEdit(this)),
      m_SearchButton(new tw::CMonoButton(this)), m_Board(new CAssistantWnd(this)),
      m_SuggestButton(new tw::CIconButton(this)), m_WordBoardButton(new tw::CIconButton(this))
{
    setObjectName(QStringLiteral("AssistantPanel"));
    m_SearchEdit->setObjectName(QStringLiteral("SearchEdit1012"));
    m_SearchButton->setObjectName(QStringLiteral("Search1015"));
    m_SuggestButton->setObjectName(QStringLiteral("Suggest1016"));
    m_WordBoardButton->setObjectName(QStringLiteral("WordBoard1017"));
    m_PickButton->setObjectName(QStringLiteral("Pick1058"));
    m_Board->setObjectName(QStringLiteral("WordBoard"));

    // All sizes in the panel follow from this height. A message font of 15 pixels gives 18, and
    // the control height below is then 18 + 14 = 32.
    m_FontHeight = int(std::abs(QFontInfo(tw::messageFont()).pixelSize()) * 1.2);
    m_SuggestButton->SetToolTip(QStringLiteral("Assistant's Suggestions"));
    m_WordBoardButton->SetToolTip(QStringLiteral("Show/Hide Word Board"));
    m_SuggestButton->LoadImageList(iconStrip(true));
    m_WordBoardButton->LoadImageList(iconStrip(false));
    // The icon buttons are square, one control height wide.
    const int controlHeight = m_FontHeight + m_FontHeight * 80 / 100;
    // Sized before the first LayOut, which passes these widths on to LayOutPanel.
    m_SuggestButton->resize(controlHeight, controlHeight);
    m_WordBoardButton->resize(controlHeight, controlHeight);
    m_SearchEdit->SetFontHeight(m_FontHeight);
    m_SearchEdit->setBackgroundColor(0xF8EFE9);
    m_SearchButton->LoadImages(magnifier());
    m_SearchButton->setToolTip(QStringLiteral("Search Assistant"));
    m_PickButton->setToolTip(QStringLiteral("Select Assistant"));
    m_PickButton->baseColor = 0xFFFFFF;

    // g_nGlobFontSize is a percentage: at 150 a row height of 20 becomes 30. The division is
    // whole-number, so fractions are dropped.
    if (g_nGlobFontSize != 100) {
        m_Board->m_FontSize = m_Board->m_FontSize * g_nGlobFontSize / 100;
        m_Board->m_RowHeight = m_Board->m_RowHeight * g_nGlobFontSize / 100;
    }
    m_WordViewBar->caption = QStringLiteral("Word View");
    // The order of these items is the numbering of the word views. The index goes unchanged to the
    // host and to the board's m_ViewMode, and the same number comes back as selectedIndex, so
    // moving an item changes what a view number means.
    m_WordViewBar->AddItem(QStringLiteral("Simple"), 0xFFFFFF, 0);
    m_WordViewBar->AddItem(QStringLiteral("Colored"), 0xBDB2F4, 0);
    m_WordViewBar->AddItem(QStringLiteral("Buttonized"), 0xCBF4B2, 1);
    m_WordViewBar->AddItem(QStringLiteral("Categorized"), 0xB2E5F4, 2);
    // Needed once the items are in and before LayOut, which reads the bar's width.
    m_WordViewBar->CalcWidth();

    connect(m_WordViewBar, &tw::CColorfulButton::notify, this, [this](int index, int) {
        if (m_Host.setWordView)
            m_Host.setWordView(index);
        m_Board->m_ViewMode = index;
        m_Board->update();
    });
    connect(m_Board, &CAssistantWnd::notify, this, [this](int code, int) { OnBoardNotify(code); });
    connect(m_SearchButton, &QAbstractButton::clicked, this, &CAssistantPanel::OnSearch);
    connect(m_SuggestButton, &QAbstractButton::clicked, this, &CAssistantPanel::OnSuggestions);
    connect(m_WordBoardButton, &QAbstractButton::clicked, this, &CAssistantPanel::OnToggleWordBoard);
    connect(m_PickButton, &QAbstractButton::clicked, this, &CAssistantPanel::OnPickAssistant);
    // Lets eventFilter see Enter before the edit does.
    m_SearchEdit->installEventFilter(this);
    LayOut();
}

// The corpus is borrowed, not owned: the board keeps a pointer to its match list, so the corpus
// must live as long as the board shows it. The two texts are copied inside Read, and nothing
// refers to the CCorpus afterwards. Calling this again with the same corpus refreshes those
// copies.
void CAssistantPanel::AttachCorpus(LiveCorpus* corpus)
{
    m_Corpus = corpus;
    if (!corpus)
        return;
    m_Board->m_MatchList = &corpus->MatchList();
    m_Board->m_UnknownWordText = corpus->Read([](const CCorpus& c) { return c.m_strUnknownWord; });
    m_Board->m_SuggestionPrompt = corpus->Read([](const CCorpus& c) { return c.m_strSuggestionPrompt; });
}

void CAssistantPanel::LayOut()
{
    const board::PanelLayout l = board::LayOutPanel(width(), height(), m_FontHeight, m_SuggestButton->width(),
                                                    m_WordBoardButton->width(), m_WordViewBar->width);
    // In a very small panel a computed size can fall below zero; it is then held at 0.
    auto place = [](QWidget* w, const board::PanelPlace& p) { w->setGeometry(p.x, p.y, std::max(0, p.width),
                                                                             std::max(0, p.height)); };
    place(m_SearchEdit, l.edit);
    place(m_SearchButton, l.search);
    place(m_SuggestButton, l.suggest);
    place(m_WordBoardButton, l.wordBoard);
    place(m_WordViewBar, l.viewBar);
    place(m_PickButton, l.pick);
    place(m_TitleBanner, l.banner);
    place(m_Board, l.board);
    m_TitleBanner->update();
    m_SuggestButton->update();
    m_SearchButton->update();
}

QSize CAssistantPanel::minimumSizeHint() const
{
    // The layout's search row and margins (LayOutPanel) and two rows of the
    // board: its heading and a match.
    const int m = m_FontHeight / 2;
    // Must stay the same formula as the control height in the constructor. With a font height of
    // 18 the margin is 9 and the row 32, so the panel asks for 59 pixels plus two board rows. The
    // width of 0 sets no lower bound.
    const int row = m_FontHeight + m_FontHeight * 80 / 100;
    return {0, 3 * m + row + 2 * m_Board->m_RowHeight};
}

void CAssistantPanel::resizeEvent(QResizeEvent*)
{
    LayOut();
}

bool CAssistantPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_SearchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnSearch();
            // The key press ends here: neither the edit nor the panel's keyPressEvent gets it, so
            // one press makes one search.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CAssistantPanel::keyPressEvent(QKeyEvent* e)
{
    // Enter anywhere else in the panel does nothing at all.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // An accepted key press does not travel on to the parent widget, where it could set
        // something off.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Takes the given picture if the file exists, else the default one. With neither, an empty path
// clears the banner to plain colours, while a path whose file is missing leaves the banner's
// picture as it was. The title is set last in every case.
void CAssistantPanel::SetAssistantInfo(const QString& name, const QString& description, const QString& picture)
{
    auto show = [this](const QString& path) {
        m_TitleBanner->LoadPictureFile(path);
        // The text colour is picked from the loaded picture, so loading comes first; the pick
        // button then takes a pastel of that colour to match the banner.
        const tw::COLORREF text = m_TitleBanner->PickTextColor();
        m_TitleBanner->textColor = text;
        m_PickButton->baseColor = board::Pastel(text, 0.7, 76);
        m_PickButton->update();
        m_BannerHasPicture = true;
    };
    if (!picture.isEmpty() && FileExists(picture)) {
        show(picture);
    } else {
        const CUserDiffData data(QStringLiteral("Tamblewick"), QStringLiteral("Assistants"));
        const QString fallback = data.FindDataFile(QStringLiteral("default.jpg"));
        if (!fallback.isEmpty() && FileExists(fallback)) {
            show(fallback);
        } else if (picture.isEmpty()) {
            m_TitleBanner->picture.Free();
            m_TitleBanner->pictureMode = 0;
            m_TitleBanner->textOverPicture = 0;
            m_TitleBanner->textColor = 0xFFFFFF;
            m_PickButton->baseColor = 0xFFFFFF;
            m_PickButton->update();
            m_BannerHasPicture = false;
        }
    }
    m_TitleBanner->SetTitle(name, description, 0, 0xFFFFFF);
}

void CAssistantPanel::ShowAssistantPreview(const QString& preview, const QString& name, int wordView)
{
    m_WordViewBar->selectedIndex = wordView;
    m_WordViewBar->update();
    m_Board->m_ViewMode = wordView;
    // Scroll position, hover and current word belong to what was shown before and would be out of
    // place over the new preview.
    m_Board->m_ScrollOffset = 0;
    m_Board->m_BarHover = false;
    m_Board->m_PreviewText = preview;
    m_Board->m_AssistantName = name;
    m_Board->m_CurrentWord.clear();
    // Attached again to read the unknown-word text and the prompt afresh, since they come from the
    // corpus and may differ after another assistant was loaded.
    if (m_Corpus)
        AttachCorpus(m_Corpus);
    m_Board->update();
}

// Shows the result of a lookup already made: the phrase and the matches are taken from the corpus,
// and word goes only to the board. The search box is overwritten with the corpus's phrase, which
// may differ from what the user typed.
void CAssistantPanel::ShowWord(const std::string& word)
{
    if (!m_Corpus)
        return;
    m_SearchText = tw::cp::fromCp1252(m_Corpus->Read([](const CCorpus& c) { return c.m_LookupPhrase; }));
    m_Board->m_MatchList = &m_Corpus->MatchList();
    // Without a host callback, view and tag both fall back to 0.
    const int view = m_Host.wordView ? m_Host.wordView() : 0;
    const int tag = m_Host.lastTag ? m_Host.lastTag() : 0;
    // The tag of the word tints the search box: tag to word group, group to its colour, then a
    // pastel of it.
    m_SearchEdit->setBackgroundColor(board::Pastel(GetWordKindColor(board::TagToWordGroup(tag), 0xFFFFFF), 0.2, 204));
    m_WordViewBar->selectedIndex = view;
    m_WordViewBar->update();
    m_Board->ShowWord(word, tag, view);
    m_Board->update();
    m_SearchEdit->SetWindowText(m_SearchText);
    m_SearchEdit->setText(m_SearchText);
}

// Only asks the host for a lookup; the panel changes when ShowWord is called. Text that reduces to
// nothing starts no lookup.
void CAssistantPanel::OnSearch()
{
    const std::string text = board::ReduceSearchText(tw::cp::toCp1252(m_SearchEdit->GetTitleText()));
    if (text.empty())
        return;
    if (m_Host.lookup)
        m_Host.lookup(text);
}

void CAssistantPanel::OnSuggestions()
{
    // Unlike OnSearch, this passes the text on as typed, even when it is empty.
    m_SearchText = m_SearchEdit->GetTitleText();
    if (m_Host.deepDive)
        m_Host.deepDive(m_SearchText);
}

void CAssistantPanel::OnToggleWordBoard()
{
    if (m_Host.toggleWordBoard)
        m_Host.toggleWordBoard();
}

void CAssistantPanel::OnPickAssistant()
{
    if (m_Host.pickAssistant)
        m_Host.pickAssistant();
}

// Turns the board's codes into host calls. The board must have set the fields read here before it
// notifies: m_DropWord for a lookup, m_SelText for the others, and m_SelTag as well for the word
// board's colour. Unknown codes are ignored.
void CAssistantPanel::OnBoardNotify(int code)
{
    switch (code) {
    case board::kCodeLookup:
        if (m_Host.lookup)
            m_Host.lookup(m_Board->m_DropWord);
        break;
    case board::kCodeReplace:
        // An empty selection is held back here, so the host is not asked to insert nothing.
        if (!m_Board->m_SelText.isEmpty() && m_Host.insertText)
            m_Host.insertText(m_Board->m_SelText, 0);
        break;
    case board::kCodeWordBoard:
        if (m_Host.addToWordBoard)
            m_Host.addToWordBoard(m_Board->m_SelText, board::WordBoardColour(m_Board->m_SelTag));
        break;
    case board::kCodeDeepDive:
        if (m_Host.deepDive)
            m_Host.deepDive(m_Board->m_SelText);
        break;
    default: break;
    }
}
