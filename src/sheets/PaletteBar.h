#pragma once
// A bar of colour swatches from an item list, with a "+" box that adds a
// colour through the colour dialog: the palettes of the sheet forms and the
// replace dialog. It stands where the item cloud's palette mode will be used.
#include <QWidget>

class TraitsItemList;

class CPaletteBar : public QWidget {
    Q_OBJECT
public:
    explicit CPaletteBar(QWidget* parent = nullptr);

    // The list shown; not owned.
    void SetList(TraitsItemList* list);
    TraitsItemList* List() const { return m_list; }
    // The colour of a swatch; 0 for an index out of range.
    uint32_t SwatchColor(int index) const;
    // The colour last added through the "+" box.
    uint32_t LastChosenColor() const { return m_lastChosen; }
    int SwatchAt(const QPoint& pt) const;   // -1 none, -2 the "+" box
    QRect SwatchRect(int index) const;      // index == count: the "+" box
    int LayoutHeight() const;

    // Loads a palette file (".clr") from the "Settings" data folder, the
    // user's copy first; the given swatches and then white when it cannot be read.
    static void LoadPalette(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count);
    // Saves the palette to the user's copy when it is marked modified.
    static void SavePalette(TraitsItemList& list, const QString& fileName);

signals:
    void swatchClicked(int index);
    // A colour was added: the list is marked modified.
    void paletteChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    TraitsItemList* m_list = nullptr;
    uint32_t m_lastChosen = 0;
};
