/*
 * Loads and saves lists of colour swatches, builds the bar that shows one, and lets such a bar
 * hand key presses to the control it colours. PassKeysTo attaches a KeyPasser to the bar as a
 * child object, and KeysOwner later finds that child again to tell which control answers the bar's
 * keys. The child itself is the only record of the link, so no table has to be kept in step.
 */
#include "sheets/SheetPalette.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

#include "controls/DrawHelpers.h"
#include "items/TraitsItemList.h"
#include "itemviews/TraitsWnd.h"

namespace SheetPalette {

namespace {

// Watches a bar's key presses and sends those of its control on to it.
class KeyPasser : public QObject {
public:
    KeyPasser(QWidget* bar, QWidget* control, const QList<ViewKey>& keys)
        : QObject(bar), m_control(control)
    {
        for (const ViewKey& k : keys) {
            const QKeyCombination key = k.key[0];
            // Only the first combination of each shortcut counts, and an empty shortcut combines
            // to 0. Delete and the Tab keys are left out so that the bar still receives them.
            if (key.toCombined() != 0 && key.key() != Qt::Key_Delete && key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab)
                m_keys.append(key);
        }
        bar->installEventFilter(this);
    }
    QWidget* Control() const { return m_control; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !m_control)
            return QObject::eventFilter(watched, e);
        const auto* key = static_cast<QKeyEvent*>(e);
        // The keypad flag is dropped because the comparison is exact: Ctrl and plus on the keypad
        // then matches a listed Ctrl and plus.
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        if (!m_keys.contains(pressed))
            return QObject::eventFilter(watched, e);
        QCoreApplication::sendEvent(m_control, e);
        // Returning true ends the event here, so the bar does not act on the same key as well.
        return true;
    }

private:
    // Turns null when the control is destroyed first; the filter then lets the bar handle its own
    // keys.
    QPointer<QWidget> m_control;
    QList<QKeyCombination> m_keys;
};

} // namespace

void PassKeysTo(tw::CTraitsWnd* bar, QWidget* control, const QList<ViewKey>& keys)
{
    // Not a leak: the bar is the parent and deletes the passer with itself.
    new KeyPasser(bar, control, keys);
}

QWidget* KeysOwner(QWidget* w)
{
    if (!w)
        return nullptr;
    for (QObject* child : w->children())
        if (const auto* passer = dynamic_cast<const KeyPasser*>(child); passer && passer->Control())
            return passer->Control();
    return w;
}

void Load(TraitsItemList& list, const QString& fileName, const uint32_t* colors, int count)
{
    std::vector<uint32_t> swatches(colors, colors + count);
    swatches.push_back(0xFFFFFF);
    list.LoadSettingsPaletteOr(fileName, swatches);
}

void Save(TraitsItemList& list, const QString& fileName)
{
    if (list.modified)
        list.SaveSettingsPalette(fileName);
}

tw::CTraitsWnd* CreateBar(QWidget* parent, TraitsItemList* list)
{
    auto* bar = new tw::CTraitsWnd(parent);
    bar->m_pList = list;
    bar->m_bPaletteMode = 1;
    bar->m_strCaption.clear();
    bar->m_crBack = tw::fromQColor(parent->palette().color(QPalette::Button));
    bar->SetTextSize(100);
    return bar;
}

uint32_t SwatchColor(const TraitsItemList& list, int index)
{
    if (index < 0 || index >= list.GetSize())
        return 0;
    return list.items[size_t(index)].color;
}

} // namespace SheetPalette
