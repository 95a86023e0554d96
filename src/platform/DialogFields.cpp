/*
 * Takes a snapshot of the values in a dialog's child widgets and compares later readings with it.
 * Take keeps the list that Read collects, Changed collects a new one and compares the two whole,
 * and FieldChanged compares one widget alone. Both sides come from valueOf, so like is compared
 * with like.
 */
#include "platform/DialogFields.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tw {

namespace {

// The value a field holds; invalid for a widget that holds none.
QVariant valueOf(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    // A button that cannot be checked matches no later cast either and stays out of the list.
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable())
        return b->isChecked();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex());
    if (auto* s = qobject_cast<const QAbstractSlider*>(w))
        return s->value();
    if (auto* p = qobject_cast<const QAbstractSpinBox*>(w))
        return p->text();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return t->toPlainText();
    if (auto* r = qobject_cast<const QTextEdit*>(w))
        return r->toPlainText();
    return {};
}

} // namespace

DialogFields::Values DialogFields::Read(const QWidget& dialog) const
{
    Values values;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (std::find(m_Ignored.begin(), m_Ignored.end(), w) != m_Ignored.end())
            continue;
        QVariant v = valueOf(w);
        if (v.isValid())
            values.emplace_back(w, std::move(v));
    }
    return values;
}

void DialogFields::Take(const QWidget& dialog)
{
    m_Values = Read(dialog);
    m_bTaken = true;
}

bool DialogFields::Changed(const QWidget& dialog) const
{
    // Widgets and order are compared along with values, so a field added, removed or first ignored
    // after Take counts as a change too.
    return m_bTaken && Read(dialog) != m_Values;
}

bool DialogFields::FieldChanged(const QWidget* field) const
{
    for (const auto& [w, v] : m_Values)
        if (w == field)
            return valueOf(field) != v;
    return true;
}

} // namespace tw
