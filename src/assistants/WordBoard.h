#pragma once
// The assistant's word board without its window: the rows of matched
// sentences lined up on the looked-up word in four word views, the row of
// suggestion words when nothing matched, the preview of a freshly loaded
// assistant, and the mouse rules (click, double click, sideways drag, wheel).
// The window hands it a canvas to draw on and forwards its input; tests drive
// it with a canvas that records what would be drawn.
//
// Threads: window thread only. The match list is filled on the language
// worker; the board reads nothing of a list that is not ready and holds the
// list's lock for as long as it reads matched sentences.
#include <cstdint>
#include <string>
#include <vector>

#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

class CCorpusMatchList;

namespace board {

using Colour = uint32_t;   // 0x00BBGGRR

// A rectangle with exclusive right and bottom edges.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool isEmpty() const { return left >= right || top >= bottom; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The group of a part-of-speech tag: 37-42 verbs, 21-24 and 28 nouns, 29-31
// and 46 adverbs, 16-18 adjectives; any other tag is returned unchanged.
int TagToWordGroup(int tag);
// Each channel × k / 255, rounded to nearest.
Colour Darken(Colour c, int k);
// Each channel × f + o, truncated and cut at 255.
Colour Pastel(Colour c, double f, int o);
// a × x + b × (1 − x) per channel, truncated.
Colour Blend(Colour a, Colour b, double x);
// Each channel moved k/255 of the way to white.
Colour Lighten(Colour c, int k);
// "a", "the", "and" and "i" (lower-cased): words a drag never looks up.
bool IsSnapBackWord(const std::string& lower);
// The colour a board word gets on the Word Board pane.
Colour WordBoardColour(int tag);
// The preview's quotation word-wrapped at width in the font, as many whole
// lines as height holds (one at least): a quotation longer than that ends its
// last line shown with an ellipsis where it is cut. No line is wider than width.
// The preview as the board shows it: with a full stop at its end unless it
// ends as a sentence does, in quotation marks of the board's own unless it
// holds the book's (double ones, or a single one that opens it): a quote shows
// one pair of marks.
QString PreviewQuotation(const QString& preview);
QStringList FitPreviewLines(const QString& quotation, const QFont& font, int width, int height);

// What the board draws on. The window paints with a QPainter; tests record.
class Canvas {
public:
    virtual ~Canvas() = default;
    // Width of a text on one line in the board font, or the header font.
    virtual int TextWidth(const QString& text, bool header) = 0;
    virtual void Fill(const Rect& r, Colour c) = 0;
    virtual void Line(int x0, int y0, int x1, int y1, Colour c) = 0;
    // A word box: filled (rounded with the given corner size when radius > 0,
    // shrunk by `inset`), bordered when rounded, framed when frame is set;
    // the text in black, centred on one line. An empty text draws no text.
    virtual void WordBox(const Rect& r, const QString& text, Colour fill, Colour border, int inset, int radius,
                         bool framed, Colour frame) = 0;
    // Centred text in a colour, in the board or header font.
    virtual void Text(const Rect& r, const QString& text, Colour c, bool header) = 0;
    // The preview: the quotation word-wrapped in the area, the name right-aligned
    // to the quotation's right edge, gap pixels below it.
    virtual void Preview(const Rect& area, const QString& quotation, const QString& name, int gap) = 0;
};

// One clickable box of the last paint.
struct AssScreenBoxese {
    Rect box;
    int row = 0;
    int index = 0;
    QString text;
    int tag = 0;
};

// The notification codes the board sends its parent.
enum : int { kCodeLookup = 100, kCodeReplace = 200, kCodeWordBoard = 300, kCodeDeepDive = 400 };
// Context-menu commands.
enum : int { kMenuReplace = 1026, kMenuSuggestions = 1027, kMenuCopySentence = 1028 };

class WordBoard {
public:
    WordBoard();
    virtual ~WordBoard() = default;

    QString m_UnknownWordText = QStringLiteral("Unknown word");
    QString m_SuggestionPrompt = QStringLiteral("Suggestions:");
    CCorpusMatchList* m_MatchList = nullptr;
    std::vector<AssScreenBoxese> m_ScreenBoxes;
    int m_FontSize = 10;
    int m_RowHeight = 18;
    QPoint m_PressPoint, m_LastPoint;
    int m_Tracking = 0;
    Colour m_BackColor = 0xFFFFFF;
    int m_WordTag = 0;
    std::string m_CurrentWord;
    int m_ViewMode = 3;
    Rect m_MoreRect;
    int m_MorePressed = 0;
    int m_SelRow = -1, m_SelIndex = -1;
    QString m_SelText;
    int m_SelTag = 0;
    int m_Dragging = 0;
    int m_DragOffset = 0;
    std::string m_DropWord;
    QString m_PreviewText, m_AssistantName;
    // The scroll bar's state: offset (0 or negative) and range (the most negative offset).
    int m_ScrollOffset = 0;
    int m_ScrollRange = 0;
    int m_ScrollViewLength = 0;
    bool m_BarHover = false;
    Colour m_ButtonFace = 0xF0F0F0;

    // Font size and row height from the message font's pixel height h.
    void InitSizes(int messageFontHeight);
    // Everything from the look-up: view, tag and word; resets selection, drag and scroll.
    void ShowWord(const std::string& word, int tag, int view);

    // Draws the whole client and rebuilds the screen boxes and the "More..." rectangle.
    void Paint(Canvas& c, int width, int height);
    // The matched sentences of the list (0 when none or not ready).
    int MatchCount() const;

    // Input. Points are client coordinates; width is the client width.
    void OnLButtonDown(QPoint p);
    void OnRButtonDown(QPoint p);
    void OnMouseMove(QPoint p);
    void OnLButtonUp(QPoint p, int width);
    void OnLButtonDblClk();
    void OnMouseWheel(int delta);
    void OnMenuCommand(int id);
    // The sentence of the pressed box as plain text ("" when none): "Copy Sentence".
    std::string SelectedSentenceText() const;

protected:
    // --- host (the window overrides these) ---
    virtual void Post(int code) { (void)code; }
    virtual void Invalidate() {}
    // The scroll bar's share of the input: true when it took the press / wants a repaint.
    virtual bool ScrollBarPress(QPoint p) { (void)p; return false; }
    virtual bool ScrollBarMove(QPoint p) { (void)p; return false; }
    virtual void ScrollBarRelease() {}
    virtual void CopyToClipboard(const std::string& text) { (void)text; }

private:
    void DrawWordBox(Canvas& c, const QString& text, Rect& r, Colour fill, bool dim, bool highlight, int placement,
                     bool rounded, int extra);
    void AddScreenBox(const Rect& r, int row, int index, const QString& text, int tag);
    void DrawSentenceRows(Canvas& c, int width, int height);
    void DrawCategorizedRows(Canvas& c, int width, int height);
    void DrawNoMatch(Canvas& c, int width);
    void DrawPreview(Canvas& c, int width, int height);
    Colour GroupColour(int tag, Colour d) const;
    Colour CentreColour(int tag) const;
    Colour SideColour(int tag) const;
    void Press(QPoint p);
};

} // namespace board
